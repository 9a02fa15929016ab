/*
 * Implements the formula object: how it joins the recalculator and its sheet's list of array
 * formulas, how it shares its token chain with copies, how it prints that chain back to text, and
 * the functions the cell model calls. The parser fills a chain and reports through SetParsed.
 * Printer walks the postfix tokens, using each token's span to step over its children, and builds
 * text on a stack. Results always come from the recalculator. Clones share the source's chain, and
 * each gets a private copy only when its references are edited, through OwnChain.
 */
#include "formula/formula.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formula/controller.h"
#include "formula/evaluator.h"
#include "formula/function_repository.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/formula_link.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/convert.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {

// Any operator not listed here falls to the default of 1. Percent returns -1, the same value
// operands get.
int OperatorPriority(FormulaOperator op) {
  switch (op) {
    case FormulaOperator::kAdd:
    case FormulaOperator::kSubtract:
      return 2;
    case FormulaOperator::kMultiply:
    case FormulaOperator::kDivide:
      return 3;
    case FormulaOperator::kPower:
      return 4;
    case FormulaOperator::kUnaryPlus:
    case FormulaOperator::kUnaryMinus:
      return 6;
    case FormulaOperator::kPercent:
      return -1;
    default:
      return 1;
  }
}

// Every token that is not an operation gets -1, so operands and the percent operator rank alike.
int FormulaToken::Priority() const {
  return kind == TokenKind::kOperation ? OperatorPriority(op()) : -1;
}

Formula::Formula(Workbook* workbook, Cell* cell)
    : workbook_(workbook), cell_(cell) {}

// A formula counts as registered only while list_index is not negative. An array formula removes
// itself from its sheet's list so that the list holds no pointer to a deleted formula.
Formula::~Formula() {
  if (list_index >= 0 && workbook_->recalculator()) {
    workbook_->recalculator()->Unregister(this);
  }
  if (is_array_ && cell_) {
    auto& list = cell_->sheet()->array_formulas();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

// The formula is registered after cell_ is set, so the recalculator sees the new anchor and sheet.
void Formula::AttachToCell(Cell* cell) {
  cell_ = cell;
  workbook_->recalculator()->Register(this);
}

// The cell's sheet comes first, then the defined name's scope. A formula with neither yields
// nullptr.
Sheet* Formula::sheet() const {
  if (cell_) return cell_->sheet();
  if (defined_name) return defined_name->Scope();
  return nullptr;
}

// A formula without a cell is anchored at row 0, column 0, so its relative offsets act as indices
// from A1.
int32_t Formula::AnchorRow() const { return cell_ ? cell_->RowIndex() : 0; }
int32_t Formula::AnchorColumn() const {
  return cell_ ? cell_->ColumnIndex() : 0;
}

// A position of 0 means the parse succeeded. Call caches are dropped because they are indexed by
// token position, and Invalidate discards the old result.
void Formula::SetParsed(std::u16string source, ErrorCode code,
                        uint32_t position) {
  // The text is printed from the tokens; only a formula that did not parse
  // shows its source as typed.
  if (position != 0) {
    source_ = std::make_unique<Source>(Source{std::move(source), {}});
  } else {
    source_.reset();
  }
  error_code_ = code;
  error_position_ = position;
  call_caches_.reset();
  Invalidate();
}

// The chain is dropped, so the formula refers to nothing, and a nonzero error position makes Text
// print the kept text.
void Formula::KeepAsWritten(std::u16string text, FormulaAsWritten as_written) {
  chain_.reset();
  source_ =
      std::make_unique<Source>(Source{std::move(text), std::move(as_written)});
  error_code_ = ErrorCode::kNone;
  // The parser rejected it (or would, for its length) somewhere.
  error_position_ = 1;
  call_caches_.reset();
  Invalidate();
}

// chain() returns this empty chain when chain_ is null, so the token, string and reference
// accessors give empty vectors.
const FormulaChain Formula::kNoChain;

// Copy-on-write: when two formulas share a chain (use_count 2), the one asking for mutable access
// gets its own copy and the other keeps the original.
FormulaChain& Formula::OwnChain() {
  if (!chain_) {
    chain_ = std::make_shared<FormulaChain>();
  } else if (chain_.use_count() > 1) {
    chain_ = std::make_shared<FormulaChain>(*chain_);
  }
  return *chain_;
}

// The chain pointer is shared, not copied. Source is a unique_ptr, so its contents are copied.
void Formula::CopyTokensFrom(const Formula& other) {
  chain_ = other.chain_;
  source_.reset();
  if (other.source_) source_ = std::make_unique<Source>(*other.source_);
  error_code_ = other.error_code_;
  error_position_ = other.error_position_;
  call_caches_.reset();
  Invalidate();
}

// The formula is always removed from the list first, so it never appears twice. It is added back
// only if both sizes are positive; SetArrayArea(0, 5) clears the array state.
void Formula::SetArrayArea(int32_t columns, int32_t rows) {
  bool array = columns > 0 && rows > 0;
  if (cell_) {
    auto& list = cell_->sheet()->array_formulas();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (array) list.push_back(this);
  }
  is_array_ = array;
  array_columns_ = array ? columns : 0;
  array_rows_ = array ? rows : 0;
  Invalidate();
}

// max(..., 1) makes a formula that is not an array cover just its anchor. Anchor row 4, column 2,
// with 3 columns and 2 rows, gives {2, 4, 4, 5}.
CellArea Formula::ArrayArea() const {
  int32_t r = AnchorRow(), c = AnchorColumn();
  return {c, r, c + std::max(array_columns_, 1) - 1,
          r + std::max(array_rows_, 1) - 1};
}

void Formula::Invalidate() {
  has_cached_ = false;
  cached_ = FormulaValue();
  if (cell_) cell_->FormulaResultChanged();
}

const FormulaValue& Formula::Result() {
  return workbook_->recalculator()->ObtainResult(this);
}

Variant Formula::ValueAt(int32_t row, int32_t column) {
  return workbook_->recalculator()->ReadArrayElement(this, row, column);
}

// No cache is given unless KeepCallCaches was called or the formula belongs to a defined name. The
// vector is refilled whenever its size differs from the token count, which wipes every entry.
// token_index must be below tokens().size().
Formula::CallCache* Formula::CallCacheOf(uint32_t token_index) {
  if (!keeps_call_caches_ && defined_name == nullptr) return nullptr;
  if (!call_caches_) call_caches_ = std::make_unique<std::vector<CallCache>>();
  if (call_caches_->size() != tokens().size())
    call_caches_->assign(tokens().size(), CallCache());
  return &(*call_caches_)[token_index];
}

// Entries are cleared but the vector keeps its size, so the next pass reuses it.
void Formula::ResetCallCaches() {
  if (!call_caches_) return;
  for (CallCache& c : *call_caches_) {
    c.valid = false;
    c.value = FormulaValue();
  }
}

// mutable_refs gives this formula its own chain first, so formulas that shared the chain keep
// their links. Each corner that named the sheet becomes kInvalid and prints as the reference
// error.
void Formula::SheetDeleted(Sheet* sheet) {
  if (!RefersToSheet(sheet)) return;
  bool changed = false;
  for (FormulaReference& r : mutable_refs()) {
    for (SheetLink* link : {&r.link1, &r.link2}) {
      if (link->kind == SheetLink::kSheet && link->sheet == sheet) {
        link->kind = SheetLink::kInvalid;
        link->sheet = nullptr;
        changed = true;
      }
    }
  }
  if (changed) Invalidate();
}

// Only pointers are compared; the link kind is not checked.
bool Formula::RefersToSheet(const Sheet* sheet) const {
  for (const FormulaReference& r : refs()) {
    if (r.link1.sheet == sheet || r.link2.sheet == sheet) return true;
  }
  return false;
}

// --- Printing ----------------------------------------------------------------

namespace {

// Literal numbers: fixed notation with up to 15 significant digits, or the
// exponent form for very large and very small magnitudes.
std::u16string FormatFormulaNumber(double x, char16_t decimal) {
  // Both zero and negative zero print as "0". Infinities and NaN print as the #NUM! text.
  if (x == 0) return u"0";
  if (!std::isfinite(x)) return u"#NUM!";
  double a = std::fabs(x);
  char buf[48];
  // "%.14e" gives 15 significant digits: 1234.5 becomes "1.23450000000000e+03".
  std::snprintf(buf, sizeof buf, "%.14e", x);
  std::string s(buf);
  bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  size_t e = s.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (s[i] != '.') digits.push_back(s[i]);
  }
  // The digits are the mantissa without its point, so "123450000000000" with exponent 3. Trailing
  // zeros are then trimmed, giving "12345".
  int exponent = std::stoi(s.substr(e + 1));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::u16string out;
  if (negative) out.push_back(u'-');
  // Magnitudes above 1e11 or below 1e-10 use the exponent form, so 1.5e12 prints as "1.5E+12".
  if (a > 1e11 || a < 1e-10) {
    out.push_back(static_cast<char16_t>(digits[0]));
    if (digits.size() > 1) {
      out.push_back(decimal);
      for (size_t i = 1; i < digits.size(); ++i)
        out.push_back(static_cast<char16_t>(digits[i]));
    }
    out += exponent < 0 ? u"E-" : u"E+";
    int ae = std::abs(exponent);
    if (ae < 10) out.push_back(u'0');
    out += AsciiToUtf16(std::to_string(ae));
    return out;
  }
  // 0.0025 has digits "25" and exponent -3. The loop adds two zeros after "0.", giving "0.0025".
  if (exponent < 0) {
    out += u"0";
    out.push_back(decimal);
    for (int i = -1; i > exponent; --i) out.push_back(u'0');
    for (char c : digits) out.push_back(static_cast<char16_t>(c));
    return out;
  }
  // The integer part takes exponent+1 digits and pads with zeros: "12" with exponent 3 gives
  // "1200". Any leftover digits follow the decimal separator.
  for (int i = 0; i <= exponent; ++i) {
    out.push_back(i < static_cast<int>(digits.size())
                      ? static_cast<char16_t>(digits[i])
                      : u'0');
  }
  if (static_cast<int>(digits.size()) > exponent + 1) {
    out.push_back(decimal);
    for (size_t i = exponent + 1; i < digits.size(); ++i) {
      out.push_back(static_cast<char16_t>(digits[i]));
    }
  }
  return out;
}

// Printer rebuilds source text from the postfix chain. It adds no brackets of its own except
// around a union, because grouping is kept as parentheses tokens.
class Printer {
 public:
  Printer(const Formula& f, const FormatSettings& s) : f_(f), s_(s) {}

  // `bracketed`: the chain is the inside of a parentheses token, whose
  // brackets already keep a union that ends it from reading as a list.
  std::u16string Chain(uint32_t begin, uint32_t end,
                       bool bracketed = false) const {
    // An operand pushes its text. A unary operator or percent pops one entry, and any other
    // operator pops two. The chain 1 2 3 * + becomes "2*3" and then "1+2*3". Pop returns empty
    // text on an empty stack, and leftover pieces are joined in order.
    std::vector<std::u16string> stack;
    const auto& tokens = f_.tokens();
    for (uint32_t i = begin; i < end; i += tokens[i].span) {
      const FormulaToken& t = tokens[i];
      if (t.kind == TokenKind::kOperation) {
        std::u16string right = Pop(stack);
        switch (t.op()) {
          case FormulaOperator::kUnaryPlus:
            stack.push_back(std::move(right));
            break;
          case FormulaOperator::kUnaryMinus:
            stack.push_back(s_.operators[FormulaOperator::kUnaryMinus] + right);
            break;
          case FormulaOperator::kPercent:
            stack.push_back(right + s_.operators[FormulaOperator::kPercent]);
            break;
          default: {
            std::u16string left = Pop(stack);
            std::u16string joined = left + s_.operators[t.op()] + right;
            // A union written with the list separator needs brackets, or it
            // would read back as two arguments.
            if (t.op() == FormulaOperator::kUnion &&
                s_.operators[FormulaOperator::kUnion].size() == 1 &&
                s_.operators[FormulaOperator::kUnion][0] == s_.list_separator &&
                !(bracketed && i + t.span == end)) {
              // The brackets are skipped when the union is the last operator inside a parentheses
              // token, whose own brackets already enclose it.
              joined = u"(" + joined + u")";
            }
            stack.push_back(std::move(joined));
          }
        }
        continue;
      }
      stack.push_back(Operand(i));
    }
    std::u16string out;
    for (auto& piece : stack) out += piece;
    return out;
  }

 private:
  static std::u16string Pop(std::vector<std::u16string>& stack) {
    if (stack.empty()) return {};
    std::u16string s = std::move(stack.back());
    stack.pop_back();
    return s;
  }

  // The elements of a list, array or argument list.
  std::u16string Elements(uint32_t index) const {
    // Each child container is printed from k+1, which skips the container token itself. A row
    // separator resets `first`, so no list separator follows it: {1,2;3}.
    const auto& tokens = f_.tokens();
    const FormulaToken& head = tokens[index];
    std::u16string out;
    bool first = true;
    for (uint32_t k = index + 1; k < index + head.span; k += tokens[k].span) {
      if (tokens[k].kind == TokenKind::kRowSeparator) {
        out.push_back(s_.array_row_separator);
        first = true;
        continue;
      }
      if (!first) out.push_back(s_.list_separator);
      first = false;
      out += Chain(k + 1, k + tokens[k].span);
    }
    return out;
  }

  // Operands that have children (parentheses, lists, arrays, functions) print those children
  // through Chain or Elements.
  std::u16string Operand(uint32_t i) const {
    const FormulaToken& t = f_.tokens()[i];
    switch (t.kind) {
      case TokenKind::kParentheses:
        return u"(" + Chain(i + 1, i + t.span, true) + u")";
      case TokenKind::kString: {
        std::u16string out = u"\"";
        for (char16_t c : f_.strings()[t.index]) {
          out.push_back(c);
          // Quotes inside a string are doubled: a"b prints as "a""b".
          if (c == u'"') out.push_back(u'"');
        }
        return out + u"\"";
      }
      case TokenKind::kBoolean:
        return t.small ? u"TRUE" : u"FALSE";
      case TokenKind::kInteger:
        return IntegerToText(t.integer);
      case TokenKind::kFloat:
        return FormatFormulaNumber(t.number, s_.decimal_separator);
      case TokenKind::kCurrency:
        // Currency is stored times 10000, so 12345 prints as 1.2345.
        return FormatFormulaNumber(static_cast<double>(t.currency) / 10000.0,
                                   s_.decimal_separator);
      case TokenKind::kDateTime:
        return DateTimeToText(t.number, s_.regional);
      case TokenKind::kError:
        return std::u16string(s_.ErrorTextOf(static_cast<ErrorCode>(t.small)));
      case TokenKind::kNull:
      case TokenKind::kRowSeparator:
        return {};
      case TokenKind::kContainer:
        return Chain(i + 1, i + t.span);
      case TokenKind::kList:
        return Elements(i);
      case TokenKind::kArray:
        return u"{" + Elements(i) + u"}";
      case TokenKind::kFunction: {
        const FunctionInfo* info = t.function;
        std::u16string name;
        // A name resource takes precedence. Otherwise IsControl() picks between the name and the
        // english name.
        if (info->name_resource != 0) {
          name = s_.FunctionNameOf(info->name_resource);
        } else {
          name = s_.IsControl() ? info->name : info->english;
        }
        return name + u"(" + Elements(i) + u")";
      }
      case TokenKind::kUnknownName:
        return f_.strings()[t.index];
      case TokenKind::kUnknownFunction:
        return f_.strings()[t.index] + u"(" + Elements(i) + u")";
      case TokenKind::kDefinedName: {
        std::u16string out;
        // A nonzero small means the name has a sheet prefix, taken from link1 of refs[count].
        if (t.small) out = Link(f_.refs()[t.count].link1);
        return out + f_.strings()[t.index];
      }
      case TokenKind::kReference:
        return Reference(f_.refs()[t.index]);
      default:
        return {};
    }
  }

  std::u16string Link(const SheetLink& link) const {
    switch (link.kind) {
      case SheetLink::kSheet:
        return SheetNameText(link.sheet) + u"!";
      case SheetLink::kInvalid:
        return RefError();
      case SheetLink::kExternal: {
        // An external link prints as [n], then the sheet name from strings if one is set, then
        // "!".
        std::u16string out = u"[" + IntegerToText(link.external_index) + u"]";
        if (link.external_sheet != UINT32_MAX)
          out += f_.strings()[link.external_sheet];
        return out + u"!";
      }
      default:
        return {};
    }
  }

  // A reference to cells that went away, as the syntax writes the error
  // (so that the text reads back under the same settings).
  std::u16string RefError() const {
    return std::u16string(s_.ErrorTextOf(ErrorCode::kRef));
  }

  // A whole row or column prints nothing for that part. In R1C1, an absolute value 4 prints R5, a
  // relative -2 prints R[-2], and 0 prints a bare R. In A1, an anchor row of 9 with offset -2
  // gives index 7, which prints "8".
  std::u16string Component(const ReferenceComponent& c, bool row,
                           int32_t anchor) const {
    if (c.whole()) return {};
    if (s_.r1c1_reference) {
      std::u16string out(1, row ? u'R' : u'C');
      if (c.absolute()) return out + IntegerToText(int64_t{c.value} + 1);
      int32_t offset = c.value;
      if (offset != 0) out += u"[" + IntegerToText(offset) + u"]";
      return out;
    }
    std::u16string out;
    if (c.absolute()) out.push_back(u'$');
    int32_t index = c.Effective(anchor);
    return out + (row ? IntegerToText(int64_t{index} + 1) : ColumnName(index));
  }

  std::u16string A1OrR1C1(const ReferenceComponent& row,
                          const ReferenceComponent& column) const {
    int32_t ar = f_.AnchorRow(), ac = f_.AnchorColumn();
    if (row.invalid() || column.invalid()) return RefError();
    if (s_.r1c1_reference)
      return Component(row, true, ar) + Component(column, false, ac);
    // A1 cannot write a row before 1 or a column before A, so a relative reference that lands
    // below zero prints the error. R1C1 writes the offset and needs no such check.
    if ((!row.whole() && row.Effective(ar) < 0) ||
        (!column.whole() && column.Effective(ac) < 0)) {
      return RefError();
    }
    return Component(column, false, ac) + Component(row, true, ar);
  }

  std::u16string Reference(const FormulaReference& r) const {
    std::u16string out;
    // Formulas of defined names carry their sheet explicitly.
    out += Link(r.link1);
    out += A1OrR1C1(r.row1, r.column1);
    if (r.is_area) {
      out += s_.area_separator;
      // The second sheet is written only when it is set and differs from the first, as in
      // Sheet1!A1:Sheet3!B2.
      if (r.link2.kind != SheetLink::kNone &&
          !(r.link2.kind == r.link1.kind && r.link2.sheet == r.link1.sheet)) {
        out += Link(r.link2);
      }
      out += A1OrR1C1(r.row2, r.column2);
    }
    return out;
  }

  const Formula& f_;
  const FormatSettings& s_;
};

}  // namespace

std::u16string SheetNameText(const Sheet* sheet) {
  const std::u16string& name = sheet->Caption();
  // Quoting is needed when the sheet says so, the name is empty, it starts with a digit, or it
  // holds any character other than _, ., ASCII digits and letters, and non-ASCII characters. Bob's
  // Sheet prints as 'Bob''s Sheet'.
  bool quote = sheet->NeedsQuotes() || name.empty() || IsAsciiDigit(name[0]);
  for (char16_t c : name) {
    if (!(c == u'_' || c == u'.' || IsAsciiDigit(c) ||
          (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80)) {
      quote = true;
    }
  }
  if (!quote) return name;
  std::u16string out = u"'";
  for (char16_t c : name) {
    out.push_back(c);
    if (c == u'\'') out.push_back(u'\'');
  }
  out += u"'";
  return out;
}

std::u16string Formula::Text(const FormatSettings& settings) const {
  // After a syntax error, the kept text is printed, or empty text if none was kept.
  if (error_position_ != 0) return source_ ? source_->text : u"";
  return Printer(*this, settings)
      .Chain(0, static_cast<uint32_t>(tokens().size()));
}

std::u16string Formula::AsText(const FormatSettings& settings) const {
  return settings.operators[FormulaOperator::kEqual] + Text(settings);
}

// --- The seam the model calls
// --------------------------------------------------

void DestroyFormula(Formula* formula) { delete formula; }

void AttachFormula(Formula* formula, Cell* cell) {
  formula->AttachToCell(cell);
}

// For an array result, the cell shows the top-left element.
Variant FormulaResultValue(Formula* formula) {
  const FormulaValue& r = formula->Result();
  if (r.array) return r.array->At(0, 0);
  return r.value;
}

std::u16string FormulaText(const Formula* formula) {
  return formula->Text(formula->workbook()->format_settings());
}

// The copy shares the source's chain. The caller owns the returned pointer.
Formula* CloneFormulaFor(const Formula* formula, Cell* target,
                         bool keep_targets) {
  auto copy = std::make_unique<Formula>(target->workbook(), target);
  copy->CopyTokensFrom(*formula);
  // Relative components are shifted so that the copy names the same cells. A source at row 2 with
  // offset +3 (row 5), cloned to row 7, gets dr = -5 and offset -2, which is still row 5.
  // mutable_refs copies the chain first, so the source is untouched.
  if (keep_targets) {
    int32_t dr = formula->AnchorRow() - target->RowIndex();
    int32_t dc = formula->AnchorColumn() - target->ColumnIndex();
    auto shift = [](ReferenceComponent& c, int32_t d) {
      if (!(c.flags &
            (ReferenceComponent::kAbsolute | ReferenceComponent::kWhole |
             ReferenceComponent::kInvalid))) {
        c.value += d;
      }
    };
    for (FormulaReference& r : copy->mutable_refs()) {
      shift(r.row1, dr);
      shift(r.column1, dc);
      shift(r.row2, dr);
      shift(r.column2, dc);
    }
  }
  return copy.release();
}

bool ArrayElementAt(Sheet* sheet, int32_t row, int32_t column, Variant* value) {
  Recalculator* controller = sheet->workbook()->recalculator();
  Formula* f = controller->ArrayFormulaAt(sheet, row, column);
  // The anchor cell holds the formula itself, so only the other cells of the area read an element.
  if (f == nullptr || (f->AnchorRow() == row && f->AnchorColumn() == column)) {
    return false;
  }
  *value = controller->ReadArrayElement(f, row, column);
  return true;
}

bool FormulaArrayArea(const Formula* formula, CellArea* area) {
  if (!formula->is_array()) return false;
  *area = formula->ArrayArea();
  return true;
}

Formula* ParseFormulaForCell(Cell* cell, std::u16string_view text) {
  Workbook* workbook = cell->workbook();
  auto formula = std::make_unique<Formula>(workbook, cell);
  // On a failed parse the unique_ptr deletes the formula and nullptr is returned.
  if (!ParseFormulaText(text, formula.get(), workbook->format_settings()))
    return nullptr;
  // Typed areas are normalised: the first corner is not after the second.
  int32_t ar = cell->RowIndex(), ac = cell->ColumnIndex();
  for (FormulaReference& r : formula->mutable_refs()) {
    if (!r.is_area) continue;
    // Whole components, swapped along with their flags, put the first corner first: B5:A2 becomes
    // A2:B5. Whole or invalid components are left in place.
    auto order = [](ReferenceComponent& a, ReferenceComponent& b,
                    int32_t anchor) {
      if (a.whole() || b.whole() || a.invalid() || b.invalid()) return;
      if (a.Effective(anchor) > b.Effective(anchor)) std::swap(a, b);
    };
    order(r.row1, r.row2, ar);
    order(r.column1, r.column2, ac);
  }
  return formula.release();
}

}  // namespace numira
