// SparseList: items kept in ascending order of their index, with no entry
// for an index never used. A cursor remembers the last item found, so walks
// in order cost constant time per step. The list does not own its items.
#ifndef NUMIRA_MODEL_SPARSE_LIST_H_
#define NUMIRA_MODEL_SPARSE_LIST_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace numira {

// Item must answer `int32_t index() const` and `void set_index(int32_t)`.
template <class Item>
class SparseList {
 public:
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  Item* at(size_t pos) const { return items_[pos]; }
  Item* first() const { return items_.empty() ? nullptr : items_.front(); }
  Item* last() const { return items_.empty() ? nullptr : items_.back(); }
  // The last index + 1; 0 when empty. Not the number of items.
  int32_t Count() const {
    return items_.empty() ? 0 : items_.back()->index() + 1;
  }

  // Position of the first item whose index is >= i (size() when none).
  size_t LowerBound(int32_t i) const {
    size_t n = items_.size();
    if (n == 0 || items_.back()->index() < i) return n;
    if (items_.front()->index() >= i) return 0;
    // Sequential access: the cursor or the item after it usually answers.
    size_t c = cursor_ < n ? cursor_ : n - 1;
    if (items_[c]->index() >= i && (c == 0 || items_[c - 1]->index() < i))
      return c;
    if (c + 1 < n && items_[c]->index() < i && items_[c + 1]->index() >= i)
      return c + 1;
    auto it = std::lower_bound(
        items_.begin(), items_.end(), i,
        [](const Item* a, int32_t v) { return a->index() < v; });
    return static_cast<size_t>(it - items_.begin());
  }

  Item* Find(int32_t i) const {
    size_t pos = LowerBound(i);
    if (pos < items_.size() && items_[pos]->index() == i) {
      cursor_ = static_cast<uint32_t>(pos);
      return items_[pos];
    }
    return nullptr;
  }

  // Inserts an item whose index is not in the list yet.
  void Insert(Item* item) { InsertAt(LowerBound(item->index()), item); }

  // Room for n items without growing again.
  void Reserve(size_t n) { items_.reserve(n); }

  // Inserts at a position found with LowerBound.
  void InsertAt(size_t pos, Item* item) {
    if (pos == items_.size() && items_.size() == items_.capacity()) {
      // Grow by half rather than double: rows and cells are many.
      items_.reserve(std::max<size_t>(4, items_.size() + items_.size() / 2));
    }
    items_.insert(items_.begin() + static_cast<ptrdiff_t>(pos), item);
    cursor_ = static_cast<uint32_t>(pos);
  }

  // Removes an item (does not free it).
  void Remove(Item* item) {
    size_t pos = LowerBound(item->index());
    if (pos < items_.size() && items_[pos] == item) {
      items_.erase(items_.begin() + static_cast<ptrdiff_t>(pos));
      if (cursor_ > 0 && cursor_ >= pos) --cursor_;
    }
  }

  // Calls f(item) for every item with from <= index <= to, ascending or
  // descending. f may remove (and free) the item it is given.
  template <class F>
  void ForEachInRange(int32_t from, int32_t to, bool forward, F&& f) {
    if (items_.empty() || to < from) return;
    if (forward) {
      size_t pos = LowerBound(from);
      while (pos < items_.size() && items_[pos]->index() <= to) {
        Item* item = items_[pos];
        f(item);
        if (pos < items_.size() && items_[pos] == item) ++pos;
      }
      cursor_ = static_cast<uint32_t>(
          std::min(pos, items_.size() - (items_.empty() ? 0 : 1)));
    } else {
      size_t end = LowerBound(to + 1);  // one past the last candidate
      while (end > 0 && items_[end - 1]->index() >= from) {
        Item* item = items_[end - 1];
        f(item);
        // Whether or not the item went away, the next candidate lies before it.
        --end;
        if (end > items_.size()) end = items_.size();
      }
      cursor_ = static_cast<uint32_t>(end);
    }
  }

  template <class F>
  void ForEach(F&& f) {
    if (!items_.empty())
      ForEachInRange(items_.front()->index(), items_.back()->index(), true, f);
  }

  // Adds delta to the index of every item with index >= from.
  void ShiftIndexes(int32_t from, int32_t delta) {
    for (size_t pos = LowerBound(from); pos < items_.size(); ++pos) {
      items_[pos]->set_index(items_[pos]->index() + delta);
    }
  }

  // Releases spare capacity (after bulk creation).
  void Trim() {
    if (items_.capacity() > items_.size() + items_.size() / 4 + 2)
      items_.shrink_to_fit();
  }
  void Clear() {
    items_.clear();
    cursor_ = 0;
  }
  std::vector<Item*>& items() { return items_; }
  const std::vector<Item*>& items() const { return items_; }

 private:
  std::vector<Item*> items_;
  mutable uint32_t cursor_ = 0;
};

// A chunk of kHugeChunkBytes, aligned so that the system may back it with
// one huge page; nullptr when it cannot be had. Freed by FreeHugeChunk.
inline constexpr size_t kHugeChunkBytes = size_t{2} << 20;
void* AllocateHugeChunk();
void FreeHugeChunk(void* chunk);
// The bytes of such chunks mapped now (they are not part of the heap).
size_t HugeChunkBytesInUse();

// Fixed-size objects in chunks, recycled through a free list: no per-object
// allocation header, stable addresses. Chunks double in size up to a huge
// page, so that a sheet of millions of cells is not paid for page by page.
template <class T, size_t kFirstChunk = 1024>
class ObjectPool {
 public:
  ObjectPool() = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;
  ~ObjectPool() {
    for (const Chunk& chunk : chunks_) FreeChunk(chunk);
  }

  template <class... Args>
  T* New(Args&&... args) {
    void* p;
    if (free_ != nullptr) {
      p = free_;
      free_ = free_->next;
    } else {
      if (chunks_.empty() || used_ == chunks_.back().count) AddChunk();
      p = &chunks_.back().items[used_++];
    }
    ++live_;
    return new (p) T(std::forward<Args>(args)...);
  }

  void Delete(T* t) {
    t->~T();
    Slot* s = reinterpret_cast<Slot*>(t);
    s->next = free_;
    free_ = s;
    --live_;
  }
  size_t live() const { return live_; }

 private:
  union Slot {
    Slot* next;
    alignas(T) unsigned char storage[sizeof(T)];
  };
  struct Chunk {
    Slot* items;
    size_t count;
    bool huge;
  };
  static constexpr size_t kMaxChunk = kHugeChunkBytes / sizeof(Slot);

  void AddChunk() {
    size_t count = chunks_.empty() ? kFirstChunk : chunks_.back().count * 2;
    count = std::min(count, kMaxChunk);
    bool huge = count == kMaxChunk;
    void* memory = huge ? AllocateHugeChunk() : nullptr;
    if (memory == nullptr) {
      huge = false;
      memory = ::operator new(sizeof(Slot) * count);
    }
    chunks_.push_back(Chunk{static_cast<Slot*>(memory), count, huge});
    used_ = 0;
  }
  static void FreeChunk(const Chunk& chunk) {
    if (chunk.huge) {
      FreeHugeChunk(chunk.items);
    } else {
      ::operator delete(chunk.items);
    }
  }

  std::vector<Chunk> chunks_;
  size_t used_ = 0;
  Slot* free_ = nullptr;
  size_t live_ = 0;
};

}  // namespace numira

#endif  // NUMIRA_MODEL_SPARSE_LIST_H_
