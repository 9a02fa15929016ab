// What makes a formula's text a syntax error besides a rule that cannot
// read it: its length, brackets that do not pair, operators without their
// operands; and where in the text as typed the error lies.
#include <algorithm>
#include <vector>

#include "formula/formula.h"
#include "formula/formula_parser.h"
#include "formula/parser.h"
#include "model/workbook.h"

namespace numira {
namespace parser_internal {

void FormulaParser::Fail(size_t pos) {
  if (error_pos_ == 0) {
    error_pos_ = static_cast<uint32_t>(
        pos < text_.size() ? pos + 1 : std::max<size_t>(text_.size(), 1));
  }
  throw SyntaxError();
}

// pos is on an opening quote ("'" or '"'); returns the position after the
// closing one (doubled quotes stand for one), or npos when none.
size_t FormulaParser::SkipQuoted(size_t pos, size_t end) const {
  char16_t q = up_[pos];
  size_t i = pos + 1;
  while (i < end) {
    if (up_[i] == q) {
      if (i + 1 < end && up_[i + 1] == q) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return std::u16string::npos;
}

// The bracket that closes the one at `open` ("(" or "{"), or npos.
size_t FormulaParser::MatchClosing(size_t open, size_t end) const {
  char16_t o = up_[open];
  char16_t c = o == u'(' ? u')' : u'}';
  int level = 0;
  for (size_t i = open; i < end;) {
    char16_t ch = up_[i];
    if (ch == u'"' || ch == u'\'') {
      i = SkipQuoted(i, end);
      if (i == std::u16string::npos) return i;
      continue;
    }
    if (ch == o) ++level;
    if (ch == c && --level == 0) return i;
    ++i;
  }
  return std::u16string::npos;
}

// Brackets must pair up (strings and quoted names skipped), and quotes
// must close.
void FormulaParser::CheckBrackets() {
  std::vector<char16_t> stack;
  for (size_t i = 0; i < up_.size();) {
    char16_t ch = up_[i];
    if (ch == u'"' || ch == u'\'') {
      size_t next = SkipQuoted(i, up_.size());
      if (next == std::u16string::npos) Fail(up_.size());
      i = next;
      continue;
    }
    if (ch == u'(' || ch == u'{') stack.push_back(ch == u'(' ? u')' : u'}');
    if (ch == u')' || ch == u'}') {
      if (stack.empty() || stack.back() != ch) Fail(i);
      stack.pop_back();
    }
    ++i;
  }
  if (!stack.empty()) Fail(up_.size());
}

// Operands and binary operators alternate; signs stand only before an
// operand and "%" only after one. The expression stopped at `stop`.
void FormulaParser::CheckOperands(const std::vector<Item>& items,
                                  const Tokens& buf, size_t stop) {
  bool want_operand = true;
  for (const Item& item : items) {
    const FormulaToken& t = buf[item.start];
    if (t.kind != TokenKind::kOperation) {
      if (!want_operand) Fail(item.pos);  // two operands side by side
      want_operand = false;
    } else if (t.op() == FormulaOperator::kUnaryPlus ||
               t.op() == FormulaOperator::kUnaryMinus) {
      if (!want_operand) Fail(item.pos);
    } else if (t.op() == FormulaOperator::kPercent) {
      if (want_operand) Fail(item.pos);
    } else {
      if (want_operand) Fail(item.pos);  // a binary operator with no left
      want_operand = true;
    }
  }
  // An operator with no operand after it: the expression stopped short.
  if (want_operand && !items.empty()) Fail(stop);
}

}  // namespace parser_internal

bool IsFormulaTooLong(std::u16string_view text) {
  if (text.starts_with(u'=')) text.remove_prefix(1);
  return text.size() > kMaxFormulaLength;
}

std::optional<size_t> FindSyntaxError(std::u16string_view text,
                                      Workbook* workbook) {
  const FormatSettings& settings = workbook->format_settings();
  const std::u16string& eq = settings.operators[FormulaOperator::kEqual];
  if (text.empty() || text.substr(0, eq.size()) != eq) return std::nullopt;
  if (IsFormulaTooLong(text)) return eq.size() + kMaxFormulaLength;
  std::u16string_view body = text.substr(eq.size());
  std::vector<size_t> origin;
  std::u16string prepared =
      parser_internal::PrepareText(body, settings, &origin);
  Formula formula(workbook, nullptr);
  parser_internal::FormulaParser parser(&formula, settings);
  parser.Parse(prepared);
  if (parser.error_position() == 0) return std::nullopt;
  // The parser gives an error at the end of the text the position of its
  // last character.
  size_t at = parser.error_position() - 1;
  if (at + 1 >= origin.size()) return text.size();
  return eq.size() + origin[at];
}

}  // namespace numira
