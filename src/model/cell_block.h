// A block of cells taken from a sheet by value (what cut and copy keep),
// and how it is written back: all of it or its formulas, values or formats,
// transposed, skipping its blanks, or combined with the cells it lands on.
#ifndef NUMIRA_MODEL_CELL_BLOCK_H_
#define NUMIRA_MODEL_CELL_BLOCK_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/cell_style.h"
#include "model/types.h"
#include "platform/variant.h"

namespace numira {

class Sheet;

// A style kept by value, so that the block outlives the workbook's pools
// (a new document or an opened file replaces them).
struct StyleSnapshot {
  HorzAlign align_horz = HorzAlign::kGeneral;
  int32_t indent = 0;
  VertAlign align_vert = VertAlign::kTop;
  int32_t rotation = 0;
  uint8_t flags = 0;
  std::unique_ptr<FontHandle> font;
  std::unique_ptr<BrushHandle> brush;
  BorderSides borders;
  std::u16string format_code;

  static StyleSnapshot Of(const CellStyleHandle& h);
  void ApplyTo(CellStyle& style) const;
};

struct CellSnapshot {
  enum class Kind : uint8_t { kNone, kValue, kFormula };
  int32_t row = 0;  // relative to the block's top-left
  int32_t column = 0;
  Kind kind = Kind::kNone;
  Variant value;           // a formula's: its result when it was taken
  std::u16string formula;  // with "=", in the block's formula notation
  int32_t array_columns = 0;
  int32_t array_rows = 0;
  StyleSnapshot style;
};

struct CellBlock {
  CellArea area;  // where it was taken
  // Formulas of a cut block keep pointing at the same cells; a copy's
  // relative references move with the target.
  bool cut = false;
  std::vector<CellSnapshot> cells;  // the existing cells, row by row
  std::vector<CellArea> merged;     // relative to the block's top-left
};

// Takes the cells of an area. Formulas kept as their file wrote them travel
// as values, as do the cells of an array formula the area cuts.
CellBlock TakeCellBlock(Sheet& sheet, const CellArea& area, bool cut);

enum class PasteWhat : uint8_t { kAll, kFormulas, kValues, kFormats };
enum class PasteOperation : uint8_t {
  kNone,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
};
struct PasteSpecial {
  PasteWhat what = PasteWhat::kAll;
  PasteOperation operation = PasteOperation::kNone;
  bool skip_blanks = false;  // empty cells of the block leave the target
  bool transpose = false;    // the block's rows become columns
};

// The area the block covers with its top-left at (top, left).
CellArea PastedArea(const CellBlock& block, int32_t top, int32_t left,
                    bool transpose);

// Writes the block with its top-left at (top, left); the caller checks the
// target and opens the undo step. Without skipping and operation every
// cell of the area takes what the block has there (nothing where the block
// has nothing). An operation combines numbers: the target's number (blank
// is 0) with the block's (blank is 0, a formula gives its value); a target
// formula becomes =(formula)+number; a block's text, boolean or error is
// pasted as it is, and a target holding one is left alone.
void PasteCellBlock(Sheet& sheet, const CellBlock& block, int32_t top,
                    int32_t left, const PasteSpecial& how = {});

}  // namespace numira

#endif  // NUMIRA_MODEL_CELL_BLOCK_H_
