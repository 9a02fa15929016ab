// A cell of a sheet: 24 bytes holding its value, its style handle id and the
// link to its row. Cells live in their sheet's pool, so their addresses are
// stable for as long as they exist.
#ifndef NUMIRA_MODEL_CELL_H_
#define NUMIRA_MODEL_CELL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "model/types.h"
#include "platform/variant.h"

namespace numira {

class CellStyleHandle;
class SharedString;
class Workbook;
class CellStyle;
class Formula;
class Row;
class Sheet;
struct DisplayValue;

class Cell {
 public:
  Cell(Row* row, int32_t column, uint32_t style_id)
      : row_(row), style_id_(style_id), column_(static_cast<uint16_t>(column)) {
    value_.i64 = 0;
  }
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;

  // Position.
  int32_t RowIndex() const;
  int32_t ColumnIndex() const { return column_; }
  int32_t index() const { return column_; }  // key in the row's list
  void set_index(int32_t column) { column_ = static_cast<uint16_t>(column); }
  Row* row() const { return row_; }
  Sheet* sheet() const;
  Workbook* workbook() const;

  // Value.
  CellValueKind ValueKind() const { return static_cast<CellValueKind>(kind_); }
  bool IsBlank() const { return kind_ == CellValueKind::kBlank; }
  bool GetBoolean() const;
  ErrorCode GetErrorCode() const;
  int64_t GetCurrency() const;
  double GetFloat() const;
  double GetDateTime() const { return GetFloat(); }
  int32_t GetInteger() const;
  SharedString* GetSharedString() const {
    return kind_ == CellValueKind::kString ? value_.string : nullptr;
  }
  Formula* GetFormula() const {
    return kind_ == CellValueKind::kFormula ? value_.formula : nullptr;
  }

  void SetBoolean(bool value);
  void SetErrorCode(ErrorCode code);
  void SetCurrency(int64_t times_10000);
  void SetFloat(double value);
  void SetDateTime(double serial);
  void SetInteger(int32_t value);
  void SetSharedString(SharedString* value);
  // The cell takes ownership of the formula and tells it its cell.
  void SetFormula(Formula* formula);
  // Stores the text as it is, never interpreting it.
  void SetString(std::u16string_view text);
  // Interprets typed text: errors, numbers, currency, booleans, dates and,
  // with check_formula, formulas; anything else is stored as a string.
  void EnterText(std::u16string_view text, bool check_formula = true);
  Variant GetVariant() const;
  void SetVariant(const Variant& value);
  // The plain text form (search, the shell, composition).
  std::u16string GetText() const;
  // The text the editor starts from: a formula with its "=", an error's
  // text, else the plain text form.
  std::u16string EditText() const;
  // The formatted display text and its attributes, cached per cell.
  const DisplayValue& GetDisplayValue();
  void ClearValue();
  // Moves the cell (clamped to the grid); fails when the target is taken.
  void SetPosition(int32_t row, int32_t column);

  // Style: a facade over the cell's handle (copy on write).
  CellStyle Style();
  CellStyleHandle* StyleHandle() const;
  uint32_t style_id() const { return style_id_; }

  // The top-left cell of the merged area this cell lies in, when it is not
  // that cell itself; nullptr otherwise.
  Cell* MergeOwner() const;
  bool HasMergeOwner() const { return flags_ & kFlagMergeOwned; }

  // Called by the formula engine when the formula's result changed.
  void FormulaResultChanged();
  // Kept by merged areas and drawing objects.
  void SetMergeOwned(bool owned) {
    flags_ = owned ? (flags_ | kFlagMergeOwned) : (flags_ & ~kFlagMergeOwned);
  }
  bool IsAnchored() const { return flags_ & kFlagAnchored; }
  void SetAnchored(bool anchored) {
    flags_ = anchored ? (flags_ | kFlagAnchored) : (flags_ & ~kFlagAnchored);
  }

 private:
  friend class Sheet;
  friend class Row;
  friend class CellStyle;
  friend class CellValueAccess;

  enum Flags : uint8_t {
    kFlagMergeOwned = 1,     // inside a merged area, not its top-left cell
    kFlagDisplayCached = 2,  // has an entry in the sheet's display cache
    kFlagAnchored = 4,       // a drawing object is anchored to the cell
  };

  union Value {
    bool boolean;
    ErrorCode error;
    int64_t currency;
    double number;
    int32_t integer;
    SharedString* string;
    Formula* formula;
    int64_t i64;
  };

  // The element an array formula shows in this cell, when it covers it.
  bool InArrayFormula(Variant* value) const;
  // Common setter protocol: compare, record, release the old value, store,
  // notify.
  bool SameValue(CellValueKind kind, const Value& v) const;
  void StoreValue(CellValueKind kind, Value v);
  void ReleaseValue();
  void Changed();
  // The style id changes without notification (the facade notifies).
  void SetStyleId(uint32_t id) { style_id_ = id; }

  Row* row_;
  Value value_;
  uint32_t style_id_;
  uint16_t column_;
  CellValueKind kind_ = CellValueKind::kBlank;
  uint8_t flags_ = 0;
};

// Converts typed text into a value (numbers, currency, booleans, dates) under
// the given workbook's settings; false when the text is none of them.
class FormatSettings;
[[nodiscard]] bool TryTextToValue(std::u16string_view text,
                                  const FormatSettings& settings,
                                  Variant* value);

}  // namespace numira

#endif  // NUMIRA_MODEL_CELL_H_
