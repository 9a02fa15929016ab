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
class SpreadSheet;
class SpreadSheetCellStyle;
class SpreadSheetFormula;
class SpreadSheetTableRow;
class SpreadSheetTableView;
struct DisplayValue;

class SpreadSheetCell {
 public:
  SpreadSheetCell(SpreadSheetTableRow* row, int32_t column, uint32_t style_id)
      : row_(row), style_id_(style_id), column_(static_cast<uint16_t>(column)) {
    value_.i64 = 0;
  }
  SpreadSheetCell(const SpreadSheetCell&) = delete;
  SpreadSheetCell& operator=(const SpreadSheetCell&) = delete;

  // Position.
  int32_t RowIndex() const;
  int32_t ColumnIndex() const { return column_; }
  int32_t index() const { return column_; }  // key in the row's list
  void set_index(int32_t column) { column_ = static_cast<uint16_t>(column); }
  SpreadSheetTableRow* row() const { return row_; }
  SpreadSheetTableView* sheet() const;
  SpreadSheet* workbook() const;

  // Value.
  CellValueKind ValueKind() const { return static_cast<CellValueKind>(kind_); }
  bool IsBlank() const { return kind_ == cvkBlank; }
  bool GetBoolean() const;
  ErrorCode GetErrorCode() const;
  int64_t GetCurrency() const;
  double GetFloat() const;
  double GetDateTime() const { return GetFloat(); }
  int32_t GetInteger() const;
  SharedString* GetSharedString() const {
    return kind_ == cvkString ? value_.string : nullptr;
  }
  SpreadSheetFormula* GetFormula() const {
    return kind_ == cvkFormula ? value_.formula : nullptr;
  }

  void SetBoolean(bool value);
  void SetErrorCode(ErrorCode code);
  void SetCurrency(int64_t times_10000);
  void SetFloat(double value);
  void SetDateTime(double serial);
  void SetInteger(int32_t value);
  void SetSharedString(SharedString* value);
  // The cell takes ownership of the formula and tells it its cell.
  void SetFormula(SpreadSheetFormula* formula);
  // Stores the text as it is, never interpreting it.
  void SetString(std::u16string_view text);
  // Interprets typed text: errors, numbers, currency, booleans, dates and,
  // with check_formula, formulas; anything else is stored as a string.
  void EnterText(std::u16string_view text, bool check_formula = true);
  Variant GetVariant() const;
  void SetVariant(const Variant& value);
  // The plain text form (search, the shell, composition).
  std::u16string GetText() const;
  // The formatted display text and its attributes, cached per cell.
  const DisplayValue& GetDisplayValue();
  void ClearValue();
  // Moves the cell (clamped to the grid); fails when the target is taken.
  void SetPosition(int32_t row, int32_t column);

  // Style: a facade over the cell's handle (copy on write).
  SpreadSheetCellStyle Style();
  CellStyleHandle* StyleHandle() const;
  uint32_t style_id() const { return style_id_; }

  // The top-left cell of the merged area this cell lies in, when it is not
  // that cell itself; nullptr otherwise.
  SpreadSheetCell* MergeOwner() const;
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
  friend class SpreadSheetTableView;
  friend class SpreadSheetTableRow;
  friend class SpreadSheetCellStyle;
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
    SpreadSheetFormula* formula;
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

  SpreadSheetTableRow* row_;
  Value value_;
  uint32_t style_id_;
  uint16_t column_;
  uint8_t kind_ = cvkBlank;
  uint8_t flags_ = 0;
};

// Converts typed text into a value (numbers, currency, booleans, dates) under
// the given workbook's settings; false when the text is none of them.
class SpreadSheetFormatSettings;
bool TryTextToValue(std::u16string_view text,
                    const SpreadSheetFormatSettings& settings, Variant* value);

// The variant's plain text in the user's regional settings (numbers in
// shortest form, booleans "True"/"False", errors their shown text).
std::u16string VariantToText(const Variant& value);

}  // namespace numira

#endif  // NUMIRA_MODEL_CELL_H_
