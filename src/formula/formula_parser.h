// The formula parser's own class, shared by its source files: parser.cc
// (the grammar and its recursive descent), parser_operands.cc (the operand
// rules and the scanning of characters) and syntax_check.cc (what makes a
// text a syntax error). Other code calls the functions of parser.h.
#ifndef NUMIRA_FORMULA_FORMULA_PARSER_H_
#define NUMIRA_FORMULA_FORMULA_PARSER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formula/formula.h"
#include "formula/parser.h"

namespace numira {

class Workbook;

namespace parser_internal {

// Thrown to abandon a parse (the error is already recorded).
struct SyntaxError {};

// A token under construction: the head and its children, contiguous.
struct Item {
  size_t start;  // in the parser's buffer
  size_t length;
  size_t pos;  // in the text, where the token was read
};

// The parser's operator for a blank between tokens: it becomes an
// intersection between two references and is dropped anywhere else.
constexpr uint8_t kBlank = 0xFF;

// Other programs write their own union operator "~" into files, between
// references (AREAS((A1:B2~C3:D4))); the file syntax reads it as the union.
constexpr char16_t kFileUnion = u'~';

// The text as a parse reads it: without the blanks it does not need and
// without line breaks, outside string literals. `origin`, when given,
// receives the index in `body` of every character kept.
std::u16string PrepareText(std::u16string_view body,
                           const FormatSettings& settings,
                           std::vector<size_t>* origin = nullptr);

// One parse of one formula text. Each Parse* member reads one rule of the
// grammar written at the top of parser.cc, from `pos` up to `end`. The
// operand rules return false, with no token appended and `pos` unchanged,
// when the text there is not theirs, so that the next rule may try it; a
// text that can be nothing else is a syntax error (Fail).
class FormulaParser {
 public:
  FormulaParser(Formula* formula, const FormatSettings& settings);
  ~FormulaParser();
  FormulaParser(const FormulaParser&) = delete;
  FormulaParser& operator=(const FormulaParser&) = delete;

  // Fills the formula's chain from `body` (the text after the "=", as
  // PrepareText leaves it), or leaves it empty after a syntax error.
  void Parse(std::u16string_view body);
  // 1 + the index of the character a syntax error was found at; 0 for none.
  uint32_t error_position() const { return error_pos_; }

 private:
  using Tokens = std::vector<FormulaToken>;

  // The rules of the grammar (parser.cc).
  void ParseGroup(size_t begin, size_t end, Tokens& out);
  uint16_t ParseList(size_t begin, size_t end, Tokens& out, bool in_array);
  size_t ParseExpression(size_t pos, size_t end, Tokens& out, bool in_array);
  bool ParseOperand(size_t& pos, size_t end, Tokens& buf, bool in_array);
  bool ParseParentheses(size_t& pos, size_t end, Tokens& buf);
  bool ParseArray(size_t& pos, size_t end, Tokens& buf);
  bool ParseFunctionCall(size_t& pos, size_t end, Tokens& buf);
  void ParseUnknownFunction(size_t& pos, size_t paren, size_t end,
                            std::u16string_view name, Tokens& buf);
  // The arguments between `paren` and its closing bracket, as containers
  // after the call's head token at `head`; `pos` moves past the bracket.
  void ParseArguments(size_t& pos, size_t paren, size_t end, size_t head,
                      Tokens& buf);

  // The operand rules (parser_operands.cc).
  bool ParseString(size_t& pos, size_t end, Tokens& buf);
  bool ParseError(size_t& pos, size_t end, Tokens& buf);
  bool ParseOperator(size_t& pos, size_t end, Tokens& buf);
  bool ParseBoolean(size_t& pos, size_t end, Tokens& buf);
  bool ParseNumber(size_t& pos, size_t end, Tokens& buf, bool in_array);
  bool ParseDefinedName(size_t& pos, size_t end, Tokens& buf);
  bool ParseReference(size_t& pos, size_t end, Tokens& buf);
  bool ParseWholeLines(size_t& pos, size_t end, FormulaReference* ref);
  bool ParseUnknownName(size_t& pos, size_t end, Tokens& buf);
  bool ParseSheetPrefix(size_t& pos, size_t end, SheetLink* link);
  bool ParseCell(size_t& pos, size_t end, ReferenceComponent* row,
                 ReferenceComponent* column);
  bool ParseA1Cell(size_t& pos, size_t end, ReferenceComponent* row,
                   ReferenceComponent* column);
  bool ParseR1C1Part(size_t& pos, size_t end, char16_t letter,
                     ReferenceComponent* c, bool* present);
  bool ParseColumnLetters(size_t& pos, size_t end, ReferenceComponent* c);
  bool ParseRowNumber(size_t& pos, size_t end, ReferenceComponent* c);

  // Scanning characters (parser_operands.cc).
  void SetText(std::u16string_view body);
  bool IsDelimiter(char16_t c) const {
    return settings_.IsDelimiter(c) || (english_ && c == kFileUnion);
  }
  bool CellEndsAt(size_t pos, size_t end) const;
  bool NumberEndsAt(size_t pos, size_t end, bool in_array) const;
  bool ErrorTextAt(size_t pos, size_t end, int* code, size_t* length) const;
  // Records, for the reference being read, the first number out of range.
  void NumberOutOfRange(size_t pos) {
    big_number_at_ = std::min(big_number_at_, pos);
  }
  uint32_t AddString(std::u16string_view s) {
    formula_->mutable_strings().emplace_back(s);
    return static_cast<uint32_t>(formula_->mutable_strings().size() - 1);
  }

  // Syntax checks (syntax_check.cc).
  // Records the first syntax error and abandons the parse.
  [[noreturn]] void Fail(size_t pos);
  void CheckBrackets();
  void CheckOperands(const std::vector<Item>& items, const Tokens& buf,
                     size_t stop);
  size_t SkipQuoted(size_t pos, size_t end) const;
  size_t MatchClosing(size_t open, size_t end) const;

  Formula* formula_;
  const FormatSettings& settings_;
  Workbook* workbook_;
  bool english_;
  int32_t anchor_row_;
  int32_t anchor_column_;
  std::u16string_view text_;  // source text as typed
  std::u16string& up_;        // upper-cased, same length
  std::u16string own_up_;     // up_ of a parse nested in another one
  uint32_t error_pos_ = 0;
  // Where the reference being read holds a number out of range, or npos.
  size_t big_number_at_ = std::u16string::npos;
  int depth_ = 0;
  bool has_bang_ = false;  // the text holds a "!" (sheet prefixes possible)
  bool operator_start_[128] = {};
};

// Counts one level of nesting (an expression, brackets, a call's
// arguments) for as long as it lives.
class NestingGuard {
 public:
  explicit NestingGuard(int* depth) : depth_(depth) { ++*depth_; }
  ~NestingGuard() { --*depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool too_deep() const { return *depth_ > kMaxFormulaNesting; }

 private:
  int* depth_;
};

}  // namespace parser_internal
}  // namespace numira

#endif  // NUMIRA_FORMULA_FORMULA_PARSER_H_
