// Where the rows and columns of a sheet fall in the grid view: the frozen
// items first, then the scrolled ones from the first scrolled index, until
// the viewport is covered. Only what is visible is laid out, so the cost
// does not depend on the size of the sheet.
#ifndef NUMIRA_APP_GRID_LAYOUT_H_
#define NUMIRA_APP_GRID_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace numira {

class SheetItems;

// A size in sheet pixels at a zoom factor in percent.
inline int32_t ZoomSize(int32_t size, int zoom) {
  return static_cast<int32_t>((static_cast<int64_t>(size) * zoom + 50) / 100);
}

struct AxisEntry {
  int32_t index;  // row or column
  int32_t pos;    // first view pixel
  int32_t size;   // view pixels (never 0: hidden items are left out)
  int32_t end() const { return pos + size; }
};

class AxisLayout {
 public:
  // Lays out the frozen items 0..frozen_last (-1: none), a separator of
  // `separator` pixels after them, then the items from `first` on, from
  // pixel `start` until pixel `extent` is reached.
  void Build(const SheetItems* items, int32_t frozen_last, int32_t first,
             int32_t start, int32_t extent, int zoom, int32_t separator);

  const std::vector<AxisEntry>& entries() const { return entries_; }
  // entries()[0, frozen_count()) are the frozen items.
  size_t frozen_count() const { return frozen_count_; }
  int32_t frozen_last() const { return frozen_last_; }
  int32_t first_scrolled() const { return first_; }
  // First pixel of the scrolled part (after the frozen items and separator).
  int32_t scrolled_start() const { return scrolled_start_; }
  int32_t start() const { return start_; }
  int32_t extent() const { return extent_; }
  int zoom() const { return zoom_; }

  // The entry holding a view pixel, or nullptr.
  const AxisEntry* EntryAt(int32_t pos) const;
  // The first entry whose far edge lies within `tolerance` pixels of a view
  // pixel (a header's resize grip), or nullptr.
  const AxisEntry* EdgeNear(int32_t pos, int32_t tolerance) const;
  // The laid-out entry of an index, or nullptr.
  const AxisEntry* Find(int32_t index) const;
  // The view span [begin, end) of any index, also outside the viewport
  // (a hidden index gives an empty span). Scrolled indexes before `first`
  // lie before scrolled_start().
  void Span(int32_t index, int64_t* begin, int64_t* end) const;
  // The last index whose item is wholly inside the viewport (or the first
  // scrolled index when none is).
  int32_t LastFullyVisible() const;
  // The first scrolled index that shows `index` as the last wholly visible
  // item of the scrolled part.
  int32_t FirstToShowLast(int32_t index) const;
  // Items wholly visible in the scrolled part.
  int32_t ScrolledPageCount() const;

 private:
  int32_t ItemSize(int32_t index) const;

  const SheetItems* items_ = nullptr;
  std::vector<AxisEntry> entries_;
  size_t frozen_count_ = 0;
  int32_t frozen_last_ = -1;
  int32_t first_ = 0;
  int32_t start_ = 0;
  int32_t scrolled_start_ = 0;
  int32_t extent_ = 0;
  int zoom_ = 100;
};

}  // namespace numira

#endif  // NUMIRA_APP_GRID_LAYOUT_H_
