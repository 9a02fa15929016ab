// Grid coordinates, areas and the value kinds shared by the whole model.
#ifndef NUMIRA_MODEL_TYPES_H_
#define NUMIRA_MODEL_TYPES_H_

#include <algorithm>
#include <cstdint>

#include "platform/color.h"
#include "platform/tri_state.h"

namespace numira {

// Both limits are the last 0-based indices: 1048576 rows and 16384 columns.
constexpr int32_t kMaxRow = 1048575;
constexpr int32_t kMaxColumn = 16383;

// A rectangle of cells, all bounds inclusive.
struct CellArea {
  int32_t left = 0;
  int32_t top = 0;
  // A default-built area has right below left and bottom below top, so IsValid is false for it.
  int32_t right = -1;
  int32_t bottom = -1;

  static CellArea Of(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {left, top, right, bottom};
  }
  // Takes row before column, while the fields store column bounds first.
  static CellArea Cell(int32_t row, int32_t column) {
    return {column, row, column, row};
  }
  static CellArea Whole() { return {0, 0, kMaxColumn, kMaxRow}; }

  bool IsValid() const {
    return left >= 0 && top >= 0 && right >= left && bottom >= top;
  }
  // Valid and not beyond the last row or column.
  bool IsInGrid() const {
    return IsValid() && right <= kMaxColumn && bottom <= kMaxRow;
  }
  bool IsSingleCell() const { return left == right && top == bottom; }
  int32_t Width() const { return right - left + 1; }
  int32_t Height() const { return bottom - top + 1; }
  bool Contains(int32_t row, int32_t column) const {
    return row >= top && row <= bottom && column >= left && column <= right;
  }
  bool Contains(const CellArea& other) const {
    return other.left >= left && other.right <= right && other.top >= top &&
           other.bottom <= bottom;
  }
  bool Intersects(const CellArea& other) const {
    return other.left <= right && other.right >= left && other.top <= bottom &&
           other.bottom >= top;
  }
  // Swaps bounds given in reverse order, for example from a selection dragged up or left.
  CellArea Normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right),
            std::max(top, bottom)};
  }
  // Clamps each bound on its own and does not reorder them, so the result may still be invalid.
  CellArea Clamped() const {
    return {std::clamp(left, 0, kMaxColumn), std::clamp(top, 0, kMaxRow),
            std::clamp(right, 0, kMaxColumn), std::clamp(bottom, 0, kMaxRow)};
  }
  // Gives the bounding box. United with a default-built area, the result stretches to row 0 and
  // column 0, because that area's left and top are 0.
  CellArea United(const CellArea& o) const {
    return {std::min(left, o.left), std::min(top, o.top),
            std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  friend bool operator==(const CellArea&, const CellArea&) = default;
};

// The kind of value a cell holds; the numbers are stored and exchanged.
enum class CellValueKind : uint8_t {
  kBlank = 0,
  kBoolean = 1,
  kError = 2,
  kCurrency = 3,
  kFloat = 4,
  kDateTime = 5,
  kInteger = 6,
  kString = 7,
  kFormula = 8,
};

}  // namespace numira

#endif  // NUMIRA_MODEL_TYPES_H_
