// A parsed formula: its postfix token chain in one contiguous array, the
// source text, the parse error, the array-formula area, and the cached
// result. A formula belongs to a cell or to a defined name.
#ifndef NUMIRA_FORMULA_FORMULA_H_
#define NUMIRA_FORMULA_FORMULA_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/format_settings.h"
#include "model/types.h"
#include "platform/variant.h"

namespace numira {

class Workbook;
class Cell;
class Sheet;
class DefinedName;
struct FunctionInfo;
class FormulaResult;
class ValueArray;

enum class TokenKind : uint8_t {
  kOperation,        // small = FormulaOperator
  kParentheses,      // children: the inner chain
  kString,           // index into strings
  kBoolean,          // small = 0/1
  kInteger,          // integer
  kFloat,            // number
  kCurrency,         // currency (value x 10000)
  kDateTime,         // number (serial)
  kError,            // small = ErrorCode
  kNull,             // an omitted argument
  kContainer,        // one argument or list element: children = its chain
  kRowSeparator,     // between rows of a list or array
  kList,             // children: containers and row separators
  kArray,            // an array constant {...}: as a list
  kFunction,         // function; children: the argument containers
  kUnknownName,      // index into strings; evaluates to #NAME?
  kUnknownFunction,  // index into strings; children: argument containers
  kDefinedName,  // index into strings (name as typed); ref index: sheet prefix
  kReference,    // index into refs
};

// Binding strength of an operator in the shunting-yard: & and the
// comparisons 1, + - 2, * / 3, ^ 4, unary signs 6; % and operands -1.
int OperatorPriority(FormulaOperator op);

// One component of a reference: absolute index, or offset from the anchor.
struct ReferenceComponent {
  enum : uint8_t { kAbsolute = 1, kWhole = 2, kInvalid = 4 };
  uint8_t flags = 0;
  int32_t value = 0;

  bool absolute() const { return flags & kAbsolute; }
  bool whole() const { return flags & kWhole; }
  bool invalid() const { return flags & kInvalid; }
  // The index this component designates for a formula anchored at `anchor`:
  // -1 when invalid, INT32_MAX for a whole row or column.
  int32_t Effective(int32_t anchor) const {
    if (flags & kInvalid) return -1;
    if (flags & kWhole) return INT32_MAX;
    return (flags & kAbsolute) ? value : anchor + value;
  }
};

// The sheet a reference corner points at.
struct SheetLink {
  enum Kind : uint8_t { kNone, kSheet, kInvalid, kExternal };
  Kind kind = kNone;
  Sheet* sheet = nullptr;
  int32_t external_index = 0;            // 1-based, for kExternal
  uint32_t external_sheet = UINT32_MAX;  // index into strings, or none
};

struct FormulaReference {
  ReferenceComponent row1, column1, row2, column2;
  SheetLink link1, link2;
  bool is_area = false;
};

struct FormulaToken {
  TokenKind kind;
  uint8_t small = 0;
  uint16_t count = 0;  // children that are containers
  uint32_t span = 1;   // slots taken by the token and its children
  union {
    double number;
    int32_t integer;
    int64_t currency;
    uint32_t index;
    const FunctionInfo* function;
  };
  FormulaToken() : kind(TokenKind::kNull), currency(0) {}
  explicit FormulaToken(TokenKind k) : kind(k), currency(0) {}
  // Operators and the unary ones; -1 for operands.
  int Priority() const;
  // The operator of a kOperation token.
  FormulaOperator op() const { return static_cast<FormulaOperator>(small); }
  void set_op(FormulaOperator op) { small = static_cast<uint8_t>(op); }
};

// The result a formula computed: its value (an error as Variant(ErrorCode)),
// and for array formulas and array results the array.
struct FormulaValue {
  Variant value;
  std::shared_ptr<const ValueArray> array;
  bool circular = false;  // forced to 0 by a circular reference
};

// The parsed form of a formula: the postfix token chain, and the texts and
// references its tokens point into. Copies of a formula (a column filled
// down, a file's shared formulas) share one until one of them changes.
struct FormulaChain {
  std::vector<FormulaToken> tokens;
  std::vector<std::u16string> strings;
  std::vector<FormulaReference> refs;
};

// A formula a file gave that the parser rejects (a syntax this program does
// not read, a text beyond the length limit), kept as the file wrote it
// until the user changes its cell. It refers to nothing and is never
// computed: its value is the one the file cached, and saving writes its
// text, that value and its grouping back unchanged. Its text cannot follow
// structural edits or move with a copy; moving the cell keeps it as it is,
// which still names the same cells.
struct FormulaAsWritten {
  // How the file grouped the formula: the master of a shared formula (which
  // gives its text to the followers of the same index on its sheet), such
  // a follower (whose own text the file never wrote: it shows its
  // master's), or an array formula.
  enum class Group : uint8_t { kNone, kSharedMaster, kSharedFollower, kArray };
  Variant value;  // the value the file cached; an error as Variant(ErrorCode)
  Group group = Group::kNone;
  int64_t shared_index = -1;
  // The shared or array area (the file's ref) as offsets from the formula's
  // cell.
  CellArea area{0, 0, 0, 0};
};

// A sheet's name as formulas write it: between apostrophes (doubled
// inside) unless it is a plain word.
std::u16string SheetNameText(const Sheet* sheet);

class Formula {
 public:
  // A formula of a cell, or (with cell == nullptr) of a defined name, which
  // is anchored at A1.
  Formula(Workbook* workbook, Cell* cell);
  ~Formula();
  Formula(const Formula&) = delete;
  Formula& operator=(const Formula&) = delete;

  Workbook* workbook() const { return workbook_; }
  void set_workbook(Workbook* workbook) { workbook_ = workbook; }
  Cell* cell() const { return cell_; }
  void AttachToCell(Cell* cell);
  // The sheet references without a prefix point at.
  Sheet* sheet() const;
  int32_t AnchorRow() const;
  int32_t AnchorColumn() const;

  // Parse state.
  ErrorCode error_code() const { return error_code_; }
  uint32_t error_position() const { return error_position_; }
  bool HasSyntaxError() const { return error_position_ != 0; }

  // "=" and the chain printed under the settings (or the stored source
  // text after a syntax error).
  std::u16string AsText(const FormatSettings& settings) const;
  // The chain printed without the "=".
  std::u16string Text(const FormatSettings& settings) const;

  // Array formulas span an area; the formula sits in its top-left cell.
  bool is_array() const { return is_array_; }
  void SetArrayArea(int32_t columns, int32_t rows);
  int32_t array_columns() const { return array_columns_; }
  int32_t array_rows() const { return array_rows_; }
  CellArea ArrayArea() const;

  // Result.
  const FormulaValue& Result();
  bool HasCachedResult() const { return has_cached_; }
  void Invalidate();
  // The value of one cell of an array formula's area.
  [[nodiscard]] Variant ValueAt(int32_t row, int32_t column);

  // The chain, perhaps shared with copies of the formula. The mutable_
  // forms first give the formula a chain of its own.
  const std::vector<FormulaToken>& tokens() const { return chain().tokens; }
  const std::vector<std::u16string>& strings() const { return chain().strings; }
  const std::vector<FormulaReference>& refs() const { return chain().refs; }
  std::vector<FormulaToken>& mutable_tokens() { return OwnChain().tokens; }
  std::vector<std::u16string>& mutable_strings() { return OwnChain().strings; }
  std::vector<FormulaReference>& mutable_refs() { return OwnChain().refs; }
  // Drops the chain (before parsing a new text).
  void ClearChain() { chain_.reset(); }

  // Per-pass caches of function tokens (indexed by token position). Only
  // formulas that run more than once in a pass keep them: a defined name's,
  // one entered again through a circular reference, one whose evaluation was
  // deferred and is retried. Any other formula calls each function once, and
  // CallCacheOf gives it none.
  struct CallCache {
    bool valid = false;
    FormulaValue value;
  };
  CallCache* CallCacheOf(uint32_t token_index);
  void KeepCallCaches() { keeps_call_caches_ = true; }
  void ResetCallCaches();

  // Depth of evaluation nesting (circular references).
  int32_t depth = 0;
  // The result under construction while the formula evaluates.
  FormulaResult* evaluating = nullptr;
  // Position in the controller's list.
  int32_t list_index = -1;
  // Owner of a defined name's formula.
  DefinedName* defined_name = nullptr;

  // Shares the chain of another formula (references keep their offsets).
  void CopyTokensFrom(const Formula& other);

  // Used by the parser.
  void SetParsed(std::u16string source, ErrorCode code, uint32_t position);

  // Keeps a file's formula as written: `text` in the file's syntax without
  // the "=". It counts as a formula with a syntax error.
  void KeepAsWritten(std::u16string text, FormulaAsWritten as_written);
  // What a formula kept as written carries; nullptr for any other formula.
  const FormulaAsWritten* as_written() const {
    return source_ && source_->as_written ? &*source_->as_written : nullptr;
  }

  // References to a sheet that is going away become invalid (#REF!).
  void SheetDeleted(Sheet* sheet);
  bool RefersToSheet(const Sheet* sheet) const;

 private:
  friend class Recalculator;
  Workbook* workbook_;
  Cell* cell_;
  const FormulaChain& chain() const { return chain_ ? *chain_ : kNoChain; }
  FormulaChain& OwnChain();
  static const FormulaChain kNoChain;

  std::shared_ptr<FormulaChain> chain_;  // null: no tokens
  // Only for a formula without a chain to print: the text as typed after a
  // syntax error, or as a file wrote it (with what else it kept).
  struct Source {
    std::u16string text;
    std::optional<FormulaAsWritten> as_written;
  };
  std::unique_ptr<Source> source_;
  // The cached result, kept in the formula (read for every cell that
  // refers to it).
  FormulaValue cached_;
  void SetCached(FormulaValue value) {
    cached_ = std::move(value);
    has_cached_ = true;
  }
  std::unique_ptr<std::vector<CallCache>> call_caches_;
  uint32_t error_position_ = 0;
  int32_t array_columns_ = 0;
  int32_t array_rows_ = 0;
  ErrorCode error_code_ = ErrorCode::kNone;
  bool is_array_ = false;
  bool has_cached_ = false;
  bool keeps_call_caches_ = false;
};

}  // namespace numira

#endif  // NUMIRA_FORMULA_FORMULA_H_
