// Formulas in BIFF8 workbooks: parsed expressions, a byte string of tokens in
// postfix order. Decoding turns the bytes into formula text in the file
// syntax (English names, "," between arguments), which the formula parser
// then reads like any file's formula; encoding walks a formula's token
// chain and writes the bytes back.
#ifndef NUMIRA_FORMATS_XLS_BIFF_FORMULA_H_
#define NUMIRA_FORMATS_XLS_BIFF_FORMULA_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace numira {

class Formula;
class Sheet;
enum class ErrorCode : uint8_t;

// The BIFF8 error byte of an error code and back (nullopt: no error).
uint8_t BiffErrorByte(ErrorCode code);
std::optional<ErrorCode> ErrorOfBiffByte(uint8_t byte);

struct BiffDecodeContext {
  // The cell the formula belongs to (0, 0 for a defined name).
  int32_t anchor_row = 0;
  int32_t anchor_column = 0;
  // The sheet prefix ("Data!", "'My sheet'!", "First:Last!") of an
  // EXTERNSHEET index; nullopt when it names no sheet of this workbook.
  std::function<std::optional<std::u16string>(uint16_t index)> sheet_prefix;
  // The text of a NAME record (1-based); nullopt when there is none.
  std::function<std::optional<std::u16string>(uint16_t index)> name;
  // The text of an external name of an EXTERNSHEET index (1-based).
  std::function<std::optional<std::u16string>(uint16_t sheet_index,
                                              uint16_t index)>
      external_name;
  // 8-bit string characters in the workbook's code page.
  std::function<std::u16string(std::span<const uint8_t>)> decode_8bit;
};

// Whether an expression is a reference to a shared or array formula
// (ptgExp alone): the record that follows gives the formula.
bool IsBiffFormulaReference(std::span<const uint8_t> expression);

// The expression as formula text in the file syntax, without "=".
// `expression` holds the token bytes; `extra` the data that follows them in
// the record (array constants' elements). Nothing when the bytes cannot be
// decoded (an unknown token, a short expression, an unbalanced stack).
std::optional<std::u16string> DecodeBiffFormula(
    std::span<const uint8_t> expression, std::span<const uint8_t> extra,
    const BiffDecodeContext& context);

// The expression's shape, for telling expressions that are one formula
// moved: its bytes with each reference's rows and columns as the decoder
// reads them, relative ones as offsets from the cell (row, column). Two
// expressions of one shape decode, each at its own cell, to texts the
// parser reads as the same chain. False (and `shape` unspecified) when an
// expression holds a token the decoder does not read.
bool BiffFormulaShape(std::span<const uint8_t> expression,
                      std::span<const uint8_t> extra, int32_t row,
                      int32_t column, std::vector<uint8_t>* shape);

struct BiffEncodeContext {
  // The EXTERNSHEET index of a sheet, or -1 when it has none.
  std::function<int(const Sheet* sheet)> sheet_index;
  // The 1-based NAME index of a defined name of that caption for a formula
  // of that sheet, or 0 when there is none.
  std::function<int(std::u16string_view caption, const Sheet* sheet)>
      name_index;
  // The 1-based NAME index that names an add-in function (the functions the
  // format's built-in table lacks, and unknown ones).
  std::function<int(std::u16string_view function_name)> function_name_index;
  // Relative references keep their relative flags; defined names write
  // every reference absolute.
  bool relative_flags = true;
  bool cell_formula = true;
};

struct BiffExpression {
  std::vector<uint8_t> tokens;
  // Array constants' elements, written after the expression.
  std::vector<uint8_t> extra;
};

// The formula's chain as BIFF8 bytes. References outside the format's grid
// become #REF!.
BiffExpression EncodeBiffFormula(const Formula& formula,
                                 const BiffEncodeContext& context);

}  // namespace numira

#endif  // NUMIRA_FORMATS_XLS_BIFF_FORMULA_H_
