/*
 * Lays out one axis of the grid view, rows or columns, as a list of entries sorted by pixel
 * position. Build places the frozen items from pixel `start`, adds the separator, then places
 * scrolled items from the first scrolled index until `extent` is covered, leaving out items whose
 * zoomed size is 0. EntryAt, Find and the other lookups search that list. Span also places indexes
 * outside the list from the sheet's item distances. Build must run before any lookup, and the
 * SheetItems it is given is read again by every later size or distance query.
 */
#include "app/grid_layout.h"

#include <algorithm>
#include <cstdlib>

#include "model/table_items.h"

namespace numira {

// ZoomSize rounds to the nearest pixel, so a size of 1 at 10 % zoom gives (10 + 50) / 100 = 0, and
// that item is then left out just like a hidden one.
int32_t AxisLayout::ItemSize(int32_t index) const {
  return ZoomSize(items_->GetItemSize(index), zoom_);
}

void AxisLayout::Build(const SheetItems* items, int32_t frozen_last,
                       int32_t first, int32_t start, int32_t extent, int zoom,
                       int32_t separator) {
  items_ = items;
  zoom_ = zoom;
  start_ = start;
  extent_ = extent;
  const int32_t max_index = items->MaxIndex();
  // A frozen index past the sheet's last item is cut to MaxIndex, so the frozen loop never asks
  // for sizes beyond the sheet.
  frozen_last_ = std::min(frozen_last, max_index);
  entries_.clear();
  int32_t pos = start;
  // Frozen items also stop once the view is full; frozen_count_ then counts only the frozen
  // entries actually laid out, not frozen_last_ + 1.
  for (int32_t i = 0; i <= frozen_last_ && pos < extent; ++i) {
    int32_t size = ItemSize(i);
    if (size <= 0) continue;
    entries_.push_back({i, pos, size});
    pos += size;
  }
  frozen_count_ = entries_.size();
  // The separator is added whenever items are frozen, even when none of them got an entry (for
  // example, all hidden).
  if (frozen_last_ >= 0) pos += separator;
  scrolled_start_ = pos;
  // The first scrolled index never falls inside the frozen range: with frozen_last 2 and a
  // requested first of 0, scrolling starts at index 3.
  first_ = std::clamp(first, frozen_last_ + 1, max_index);
  for (int32_t i = first_; i <= max_index && pos < extent; ++i) {
    int32_t size = ItemSize(i);
    if (size <= 0) continue;
    entries_.push_back({i, pos, size});
    pos += size;
  }
}

// Positions increase along the list, so upper_bound finds the first entry starting after `pos`,
// and only the entry before it can hold `pos`. A pixel in a header, in the separator or past the
// last entry gives nullptr.
const AxisEntry* AxisLayout::EntryAt(int32_t pos) const {
  auto it =
      std::upper_bound(entries_.begin(), entries_.end(), pos,
                       [](int32_t p, const AxisEntry& e) { return p < e.pos; });
  if (it == entries_.begin()) return nullptr;
  --it;
  return pos < it->end() ? &*it : nullptr;
}

// A linear scan in layout order, so where two grips overlap, the earlier edge (the frozen side
// first) is returned.
const AxisEntry* AxisLayout::EdgeNear(int32_t pos, int32_t tolerance) const {
  for (const AxisEntry& e : entries_) {
    if (std::abs(pos - e.end()) <= tolerance) return &e;
  }
  return nullptr;
}

// Searches only the segment an index can belong to: indexes up to frozen_last_ among the frozen
// entries, all others among the scrolled ones. Each segment is sorted by index.
const AxisEntry* AxisLayout::Find(int32_t index) const {
  auto in = [&](size_t from, size_t to) -> const AxisEntry* {
    auto it = std::lower_bound(
        entries_.begin() + static_cast<ptrdiff_t>(from),
        entries_.begin() + static_cast<ptrdiff_t>(to), index,
        [](const AxisEntry& e, int32_t i) { return e.index < i; });
    if (it != entries_.begin() + static_cast<ptrdiff_t>(to) &&
        it->index == index)
      return &*it;
    return nullptr;
  };
  if (index <= frozen_last_) return in(0, frozen_count_);
  return in(frozen_count_, entries_.size());
}

void AxisLayout::Span(int32_t index, int64_t* begin, int64_t* end) const {
  if (const AxisEntry* e = Find(index)) {
    *begin = e->pos;
    *end = e->end();
    return;
  }
  const bool frozen = index <= frozen_last_;
  auto seg_begin =
      entries_.begin() + static_cast<ptrdiff_t>(frozen ? 0 : frozen_count_);
  auto seg_end =
      entries_.begin() +
      static_cast<ptrdiff_t>(frozen ? frozen_count_ : entries_.size());
  // `inside` means the index lies strictly between the segment's first and last laid-out indexes,
  // so its only reason for having no entry is a zero size.
  bool inside = seg_begin != seg_end && index > seg_begin->index &&
                index < (seg_end - 1)->index;
  // The empty-span shortcut applies within the laid-out run only. Scrolled indexes before first_
  // fall through and are placed backwards from scrolled_start_.
  if (frozen || index >= first_) {
    if (inside) {
      // A hidden item between two laid-out ones: an empty span before the
      // next one.
      auto next = std::lower_bound(
          seg_begin, seg_end, index,
          [](const AxisEntry& e, int32_t i) { return e.index < i; });
      *begin = *end = next->pos;
      return;
    }
  }
  int64_t size = ItemSize(index);
  // A frozen item begins at start_ plus the zoomed distance of the items before it: a distance of
  // 60 at zoom 200 puts it 120 pixels after start_.
  if (frozen) {
    *begin = start_ + items_->GetDistance(0, index - 1) * zoom_ / 100;
  } else if (index < first_) {
    int64_t distance = items_->GetDistance(index, first_ - 1);
    *begin = scrolled_start_ - distance * zoom_ / 100;
  } else {
    // Past the laid-out items, the position continues from the last scrolled entry's end, or from
    // scrolled_start_ when nothing scrolled was laid out, by the zoomed distance of the items in
    // between.
    bool any = entries_.size() > frozen_count_;
    int32_t last = any ? entries_.back().index : first_ - 1;
    int64_t last_end = any ? entries_.back().end() : scrolled_start_;
    int64_t distance =
        index > last + 1 ? items_->GetDistance(last + 1, index - 1) : 0;
    *begin = last_end + distance * zoom_ / 100;
  }
  *end = *begin + size;
}

// Walks back over the scrolled entries only, so a frozen entry is never returned.
int32_t AxisLayout::LastFullyVisible() const {
  for (size_t i = entries_.size(); i > frozen_count_; --i) {
    if (entries_[i - 1].end() <= extent_) return entries_[i - 1].index;
  }
  return first_;
}

// At least 1, so a page step always moves, even when the first scrolled item alone is taller or
// wider than the view.
int32_t AxisLayout::ScrolledPageCount() const {
  int32_t count = 0;
  for (size_t i = frozen_count_; i < entries_.size(); ++i) {
    if (entries_[i].end() <= extent_) ++count;
  }
  return std::max(count, 1);
}

// Grows a run backwards from `index` while the zoomed sizes fit in the scrolled room, never
// entering the frozen range; `index` itself counts even if it alone overflows. With room 100 and
// items of 30, index 10 gives 8 (30 + 30 + 30 = 90; adding index 7 would make 120). Hidden items
// add 0 and are always absorbed.
int32_t AxisLayout::FirstToShowLast(int32_t index) const {
  int32_t room = extent_ - scrolled_start_;
  int32_t first = index;
  int32_t used = ItemSize(index);
  while (first - 1 > frozen_last_) {
    int32_t size = ItemSize(first - 1);
    if (used + size > room) break;
    used += size;
    --first;
  }
  return first;
}

}  // namespace numira
