#include "formula/parser.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "formula/formula.h"
#include "functions/repository.h"
#include "model/defined_names.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/convert.h"
#include "platform/text.h"

namespace numira {
namespace {

char16_t SimpleUpper(char16_t c) {
  if (c < 0x80)
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  UChar32 u = u_toupper(c);
  return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

bool IsLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }

// Thrown to abandon a parse (the error is already recorded).
struct SyntaxError {};

// A token under construction: the head and its children, contiguous.
struct Item {
  size_t start;  // in the parser's buffer
  size_t length;
  size_t pos;  // in the text, where the token was read
  const FormulaToken& head(const std::vector<FormulaToken>& buf) const {
    return buf[start];
  }
};

// The upper-cased text of a parse, reused from formula to formula.
thread_local std::u16string upper_buffer;
thread_local bool upper_buffer_busy = false;

std::u16string& UpperBuffer(std::u16string* own) {
  if (upper_buffer_busy) return *own;
  upper_buffer_busy = true;
  return upper_buffer;
}

// Row and column numbers, absolute or relative, beyond the grid are read
// (they give #RIF! when evaluated) up to this bound, far enough from the
// limits of int32_t that moving the references cannot overflow.
constexpr int64_t kMaxReferenceNumber = 100000000;
// External workbook numbers ("[3]Foglio!A1") fill an int32_t.
constexpr int64_t kMaxExternalNumber = INT32_MAX;

// Reads the digits at `pos` into `value`, moving past all of them. A number
// above `limit` leaves `value` at limit + 1, never wrapping, and returns
// false.
bool ScanDigits(std::u16string_view text, size_t& pos, size_t end,
                int64_t limit, int64_t* value) {
  int64_t v = 0;
  for (; pos < end && IsAsciiDigit(text[pos]); ++pos) {
    if (v <= limit) v = v * 10 + (text[pos] - u'0');
  }
  *value = std::min(v, limit + 1);
  return v <= limit;
}

class Parser {
 public:
  Parser(Formula* formula, const FormatSettings& settings)
      : formula_(formula),
        settings_(settings),
        workbook_(formula->workbook()),
        english_(!settings.IsControl()),
        anchor_row_(formula->AnchorRow()),
        anchor_column_(formula->AnchorColumn()),
        up_(UpperBuffer(&own_up_)) {
    for (const std::u16string& op : settings.operators) {
      if (!op.empty() && op[0] < 128) operator_start_[op[0]] = true;
    }
    if (english_) operator_start_[kFileUnion] = true;
  }

  ~Parser() {
    if (&up_ != &own_up_) upper_buffer_busy = false;
  }

  void Parse(std::u16string_view body);
  uint32_t error_position() const { return error_pos_; }

 private:
  // Records the first syntax error and abandons the parse.
  [[noreturn]] void Fail(size_t pos) {
    if (error_pos_ == 0) {
      error_pos_ = static_cast<uint32_t>(
          pos < text_.size() ? pos + 1 : std::max<size_t>(text_.size(), 1));
    }
    throw SyntaxError();
  }
  bool At(size_t pos, size_t end, char16_t c) const {
    return pos < end && up_[pos] == c;
  }
  // Other programs write their own union operator "~" into files, between
  // references (AREAS((A1:B2~C3:D4))); the file syntax reads it as the union.
  static constexpr char16_t kFileUnion = u'~';
  bool IsDelimiter(char16_t c) const {
    return settings_.IsDelimiter(c) || (english_ && c == kFileUnion);
  }
  // Records, for the reference being read, the first number out of range.
  void NumberOutOfRange(size_t pos) {
    big_number_at_ = std::min(big_number_at_, pos);
  }
  size_t MatchClosing(size_t open, size_t end) const;
  size_t SkipQuoted(size_t pos, size_t end) const;

  // Expressions and lists; each appends its postfix chain to `out`.
  size_t ParseExpression(size_t pos, size_t end, std::vector<FormulaToken>& out,
                         bool in_array);
  // A syntax error unless the tokens of an expression, which stopped at
  // `stop`, alternate between operands and operators.
  void CheckOperands(const std::vector<Item>& items,
                     const std::vector<FormulaToken>& buf, size_t stop);
  // [begin, end) as an expression, or as a list when a list separator
  // follows the first expression.
  void ParseGroup(size_t begin, size_t end, std::vector<FormulaToken>& out);
  // Appends the elements of [begin, end) as containers; returns their count.
  uint16_t ParseList(size_t begin, size_t end, std::vector<FormulaToken>& out,
                     bool in_array);

  // Token readers: return true when they accepted; append to buf.
  bool ReadString(size_t& pos, size_t end, std::vector<FormulaToken>& buf);
  bool ReadParentheses(size_t& pos, size_t end, std::vector<FormulaToken>& buf);
  bool ReadArray(size_t& pos, size_t end, std::vector<FormulaToken>& buf);
  bool ReadError(size_t& pos, size_t end, std::vector<FormulaToken>& buf);
  bool ReadOperator(size_t& pos, size_t end, std::vector<FormulaToken>& buf);
  bool ReadFunction(size_t& pos, size_t end, std::vector<FormulaToken>& buf);
  bool ReadNumber(size_t& pos, size_t end, std::vector<FormulaToken>& buf,
                  bool in_array);
  bool ReadDefinedName(size_t& pos, size_t end, std::vector<FormulaToken>& buf);
  bool ReadReference(size_t& pos, size_t end, std::vector<FormulaToken>& buf);
  bool ReadUnknownName(size_t& pos, size_t end, std::vector<FormulaToken>& buf);

  bool ReadSheetPrefix(size_t& pos, size_t end, SheetLink* link);
  bool ReadCell(size_t& pos, size_t end, ReferenceComponent* row,
                ReferenceComponent* column);
  bool ReadA1Cell(size_t& pos, size_t end, ReferenceComponent* row,
                  ReferenceComponent* column);
  bool ReadR1C1Part(size_t& pos, size_t end, char16_t letter,
                    ReferenceComponent* c, bool* present);
  bool ReadColumnLetters(size_t& pos, size_t end, ReferenceComponent* c);
  bool ReadRowNumber(size_t& pos, size_t end, ReferenceComponent* c);
  bool CellEndsAt(size_t pos, size_t end) const;
  bool ErrorTextAt(size_t pos, size_t end, int* code, size_t* length) const;
  uint32_t AddString(std::u16string_view s) {
    formula_->mutable_strings().emplace_back(s);
    return static_cast<uint32_t>(formula_->mutable_strings().size() - 1);
  }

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

// Scratch vectors of one nesting level, reused from formula to formula.
struct ExpressionScratch {
  std::vector<FormulaToken> buf;
  std::vector<Item> items, kept;
  std::vector<size_t> stack;
};

ExpressionScratch& ScratchAt(int depth) {
  thread_local std::vector<std::unique_ptr<ExpressionScratch>> pool;
  while (static_cast<int>(pool.size()) <= depth) {
    pool.push_back(std::make_unique<ExpressionScratch>());
  }
  ExpressionScratch& s = *pool[depth];
  s.buf.clear();
  s.items.clear();
  s.kept.clear();
  s.stack.clear();
  return s;
}

struct DepthGuard {
  DepthGuard(int* depth, Parser* /*p*/, bool* too_deep) : depth_(depth) {
    if (++*depth_ > kMaxFormulaNesting) *too_deep = true;
  }
  ~DepthGuard() { --*depth_; }
  int* depth_;
};

size_t Parser::SkipQuoted(size_t pos, size_t end) const {
  // pos is on an opening quote ("'" or '"'); returns the position after the
  // closing one (doubled quotes stand for one), or npos when none.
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

size_t Parser::MatchClosing(size_t open, size_t end) const {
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

void Parser::Parse(std::u16string_view body) {
  text_ = body;
  up_.resize(text_.size());
  for (size_t i = 0; i < text_.size(); ++i) up_[i] = SimpleUpper(text_[i]);
  has_bang_ = text_.find(u'!') != std::u16string::npos;
  std::vector<FormulaToken>& out = formula_->mutable_tokens();
  out.reserve(text_.size() / 2 + 4);
  try {
    // Brackets must balance (strings and quoted names skipped).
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
    if (text_.empty()) return;
    ParseGroup(0, text_.size(), out);
    // The chain was reserved from the text's length; formulas stay for the
    // life of the workbook, so they keep only what they use.
    if (out.capacity() > out.size()) out.shrink_to_fit();
  } catch (const SyntaxError&) {
    out.clear();
    formula_->mutable_strings().clear();
    formula_->mutable_refs().clear();
  }
}

void Parser::ParseGroup(size_t begin, size_t end,
                        std::vector<FormulaToken>& out) {
  size_t start = out.size();
  size_t stop = ParseExpression(begin, end, out, false);
  if (stop < end && up_[stop] == settings_.list_separator) {
    out.resize(start);
    FormulaToken list(TokenKind::kList);
    out.push_back(list);
    list.count = ParseList(begin, end, out, false);
    out[start].count = list.count;
    out[start].span = static_cast<uint32_t>(out.size() - start);
    return;
  }
  if (stop != end) Fail(stop);
}

uint16_t Parser::ParseList(size_t begin, size_t end,
                           std::vector<FormulaToken>& out, bool in_array) {
  uint16_t count = 0;
  if (begin == end) return 0;
  size_t pos = begin;
  // The count must not wrap: a list holds fewer than 0xFFFF elements.
  auto counted = [&] {
    if (++count == 0xFFFF) Fail(pos);
  };
  auto add_null = [&] {
    size_t c = out.size();
    out.emplace_back(TokenKind::kContainer);
    out.emplace_back(TokenKind::kNull);
    out[c].span = 2;
    counted();
  };
  while (true) {
    size_t c = out.size();
    out.emplace_back(TokenKind::kContainer);
    pos = ParseExpression(pos, end, out, in_array);
    if (out.size() == c + 1) out.emplace_back(TokenKind::kNull);
    out[c].span = static_cast<uint32_t>(out.size() - c);
    counted();
    if (pos >= end) break;
    char16_t ch = up_[pos];
    if (ch == settings_.list_separator) {
      ++pos;
      while (pos < end && up_[pos] == settings_.list_separator) {
        add_null();
        ++pos;
      }
      if (pos >= end) {
        add_null();
        break;
      }
    } else if (in_array && ch == settings_.array_row_separator) {
      out.emplace_back(TokenKind::kRowSeparator);
      ++pos;
    } else {
      Fail(pos);
    }
  }
  return count;
}

bool IsNumericLiteral(const FormulaToken& t) {
  return t.kind == TokenKind::kInteger || t.kind == TokenKind::kFloat ||
         t.kind == TokenKind::kCurrency || t.kind == TokenKind::kDateTime;
}

bool LiteralIsNegative(const FormulaToken& t) {
  switch (t.kind) {
    case TokenKind::kInteger:
      return t.integer < 0;
    case TokenKind::kCurrency:
      return t.currency < 0;
    default:
      return t.number < 0;
  }
}

void NegateLiteral(FormulaToken& t) {
  switch (t.kind) {
    case TokenKind::kInteger:
      if (t.integer == INT32_MIN) {
        t.kind = TokenKind::kFloat;
        t.number = 2147483648.0;
      } else {
        t.integer = -t.integer;
      }
      break;
    case TokenKind::kCurrency:
      t.currency = -t.currency;
      break;
    default:
      t.number = -t.number;
  }
}

// A blank between tokens, removed after tokenizing.
constexpr uint8_t kAttribute = 0xFF;

size_t Parser::ParseExpression(size_t pos, size_t end,
                               std::vector<FormulaToken>& out, bool in_array) {
  bool too_deep = false;
  DepthGuard guard(&depth_, this, &too_deep);
  if (too_deep) Fail(pos);
  ExpressionScratch& scratch = ScratchAt(depth_);
  std::vector<FormulaToken>& buf = scratch.buf;
  std::vector<Item>& items = scratch.items;
  if (pos < end && (up_[pos] == settings_.list_separator ||
                    (in_array && up_[pos] == settings_.array_row_separator))) {
    out.emplace_back(TokenKind::kNull);
    return pos;
  }
  while (pos < end) {
    char16_t ch = up_[pos];
    if (ch == settings_.list_separator) break;
    if (in_array && ch == settings_.array_row_separator) break;
    size_t start = buf.size();
    size_t items_start_pos = pos;
    bool read;
    if (in_array) {
      // Array constants hold literals only.
      read = ReadString(pos, end, buf) || ReadError(pos, end, buf) ||
             ReadOperator(pos, end, buf) ||
             ReadNumber(pos, end, buf, in_array) ||
             ReadUnknownName(pos, end, buf);
    } else {
      read = ReadString(pos, end, buf) || ReadParentheses(pos, end, buf) ||
             ReadArray(pos, end, buf) || ReadError(pos, end, buf) ||
             ReadOperator(pos, end, buf) || ReadFunction(pos, end, buf) ||
             ReadNumber(pos, end, buf, in_array) ||
             ReadDefinedName(pos, end, buf) || ReadReference(pos, end, buf) ||
             ReadUnknownName(pos, end, buf);
    }
    if (!read || pos == items_start_pos) Fail(pos);
    items.push_back({start, buf.size() - start, items_start_pos});
  }
  // Unary signs: + and - with nothing before them, or after an operator.
  // Blanks between do not count: 1+ -2 has a sign, A1 -B1 a subtraction.
  const FormulaToken* prev = nullptr;
  for (const Item& item : items) {
    FormulaToken& t = buf[item.start];
    bool blank = t.kind == TokenKind::kOperation && t.small == kAttribute;
    if (blank) continue;
    if (t.kind == TokenKind::kOperation &&
        (t.op() == FormulaOperator::kAdd ||
         t.op() == FormulaOperator::kSubtract)) {
      bool unary =
          prev == nullptr || (prev->kind == TokenKind::kOperation &&
                              (OperatorPriority(prev->op()) > 0 ||
                               (t.op() == FormulaOperator::kSubtract &&
                                prev->op() == FormulaOperator::kUnaryMinus)));
      if (unary)
        t.set_op(t.op() == FormulaOperator::kAdd
                     ? FormulaOperator::kUnaryPlus
                     : FormulaOperator::kUnaryMinus);
    }
    prev = &t;
  }
  // Blanks go; one between two references is their intersection.
  std::vector<Item>& kept = scratch.kept;
  for (size_t i = 0; i < items.size(); ++i) {
    const FormulaToken& t = buf[items[i].start];
    if (t.kind == TokenKind::kOperation && t.small == kAttribute) {
      if (!kept.empty() && i + 1 < items.size() &&
          buf[kept.back().start].kind == TokenKind::kReference &&
          buf[items[i + 1].start].kind == TokenKind::kReference) {
        buf[items[i].start].set_op(FormulaOperator::kIntersect);
        kept.push_back(items[i]);
      }
      continue;
    }
    kept.push_back(items[i]);
  }
  // A sign directly before a number literal of the other sign folds into it.
  items.clear();
  for (size_t i = 0; i < kept.size(); ++i) {
    FormulaToken& t = buf[kept[i].start];
    if (t.kind == TokenKind::kOperation &&
        (t.op() == FormulaOperator::kUnaryPlus ||
         t.op() == FormulaOperator::kUnaryMinus) &&
        i + 1 < kept.size() && IsNumericLiteral(buf[kept[i + 1].start])) {
      FormulaToken& literal = buf[kept[i + 1].start];
      bool negative = LiteralIsNegative(literal);
      if ((t.op() == FormulaOperator::kUnaryMinus) != negative &&
          !(t.op() == FormulaOperator::kUnaryPlus && !negative)) {
        NegateLiteral(literal);
        continue;
      }
    }
    items.push_back(kept[i]);
  }
  CheckOperands(items, buf, pos);
  // Shunting-yard into postfix order.
  std::vector<size_t>& stack = scratch.stack;
  auto emit = [&](const Item& item) {
    out.insert(out.end(), buf.begin() + static_cast<ptrdiff_t>(item.start),
               buf.begin() + static_cast<ptrdiff_t>(item.start + item.length));
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const FormulaToken& t = buf[items[i].start];
    int priority =
        t.kind == TokenKind::kOperation ? OperatorPriority(t.op()) : -1;
    if (priority < 0) {
      emit(items[i]);
      continue;
    }
    // A sign has no operand on its left to finish first: in -+A1 the "+"
    // applies before the "-".
    bool sign = t.op() == FormulaOperator::kUnaryPlus ||
                t.op() == FormulaOperator::kUnaryMinus;
    while (!stack.empty() && !sign) {
      const FormulaToken& top = buf[items[stack.back()].start];
      int top_priority = OperatorPriority(top.op());
      if (top_priority < priority) break;
      emit(items[stack.back()]);
      stack.pop_back();
    }
    stack.push_back(i);
  }
  while (!stack.empty()) {
    emit(items[stack.back()]);
    stack.pop_back();
  }
  return pos;
}

void Parser::CheckOperands(const std::vector<Item>& items,
                           const std::vector<FormulaToken>& buf, size_t stop) {
  // Operands and binary operators alternate; signs stand only before an
  // operand and "%" only after one.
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

bool Parser::ReadString(size_t& pos, size_t end,
                        std::vector<FormulaToken>& buf) {
  if (up_[pos] != u'"') return false;
  std::u16string value;
  size_t i = pos + 1;
  while (true) {
    if (i >= end) Fail(pos);
    if (text_[i] == u'"') {
      if (i + 1 < end && text_[i + 1] == u'"') {
        value.push_back(u'"');  // a doubled quote stands for one
        i += 2;
        continue;
      }
      break;
    }
    value.push_back(text_[i]);
    ++i;
  }
  if (i + 1 < end && up_[i + 1] == u'!') return false;  // a quoted sheet name
  FormulaToken t(TokenKind::kString);
  t.index = AddString(value);
  buf.push_back(t);
  pos = i + 1;
  return true;
}

bool Parser::ReadParentheses(size_t& pos, size_t end,
                             std::vector<FormulaToken>& buf) {
  if (up_[pos] != u'(') return false;
  size_t close = MatchClosing(pos, end);
  if (close == std::u16string::npos) Fail(end);
  size_t head = buf.size();
  buf.emplace_back(TokenKind::kParentheses);
  if (close > pos + 1) {
    bool too_deep = false;
    DepthGuard guard(&depth_, this, &too_deep);
    if (too_deep) Fail(pos);
    ParseGroup(pos + 1, close, buf);
  }
  buf[head].span = static_cast<uint32_t>(buf.size() - head);
  pos = close + 1;
  return true;
}

bool Parser::ReadArray(size_t& pos, size_t end,
                       std::vector<FormulaToken>& buf) {
  if (up_[pos] != u'{') return false;
  size_t close = MatchClosing(pos, end);
  if (close == std::u16string::npos) Fail(end);
  size_t head = buf.size();
  buf.emplace_back(TokenKind::kArray);
  uint16_t count = ParseList(pos + 1, close, buf, true);
  buf[head].count = count;
  buf[head].span = static_cast<uint32_t>(buf.size() - head);
  pos = close + 1;
  return true;
}

bool Parser::ErrorTextAt(size_t pos, size_t end, int* code,
                         size_t* length) const {
  if (up_[pos] != u'#') return false;
  for (int c = 1; c < kErrorCodeCount; ++c) {
    std::u16string_view e = settings_.ErrorTextOf(static_cast<ErrorCode>(c));
    if (e.empty() || end - pos < e.size()) continue;
    bool same = true;
    for (size_t k = 0; k < e.size() && same; ++k)
      same = up_[pos + k] == SimpleUpper(e[k]);
    if (same) {
      *code = c;
      *length = e.size();
      return true;
    }
  }
  return false;
}

bool Parser::ReadError(size_t& pos, size_t end,
                       std::vector<FormulaToken>& buf) {
  int code;
  size_t length;
  if (!ErrorTextAt(pos, end, &code, &length)) return false;
  size_t after = pos + length;
  if (after < end && (!IsDelimiter(up_[after]) || up_[after] == u':'))
    return false;
  FormulaToken t(TokenKind::kError);
  t.small = static_cast<uint8_t>(code);
  buf.push_back(t);
  pos = after;
  return true;
}

bool Parser::ReadOperator(size_t& pos, size_t end,
                          std::vector<FormulaToken>& buf) {
  char16_t first = up_[pos];
  if (first < 128 && !operator_start_[first]) return false;
  if (english_ && first == kFileUnion) {
    FormulaToken t(TokenKind::kOperation);
    t.set_op(FormulaOperator::kUnion);
    buf.push_back(t);
    ++pos;
    return true;
  }
  int best = -1;
  size_t best_length = 0;
  for (int op = 0; op < kOperationCount; ++op) {
    const std::u16string& text =
        settings_.operators[static_cast<FormulaOperator>(op)];
    if (text.empty() || text.size() <= best_length || end - pos < text.size())
      continue;
    if (std::u16string_view(up_).substr(pos, text.size()) != text) continue;
    best = op;
    best_length = text.size();
  }
  if (best < 0) return false;
  FormulaToken t(TokenKind::kOperation);
  t.small = best == static_cast<int>(FormulaOperator::kIntersect)
                ? kAttribute
                : static_cast<uint8_t>(best);
  buf.push_back(t);
  pos += best_length;
  return true;
}

bool Parser::ReadFunction(size_t& pos, size_t end,
                          std::vector<FormulaToken>& buf) {
  size_t paren = pos;
  while (paren < end && up_[paren] != u'(') {
    char16_t c = up_[paren];
    // Names hold letters, digits, dots and underscores only.
    if (c != u'.' && c != u'_' && IsDelimiter(c)) return false;
    ++paren;
  }
  if (paren >= end || paren == pos) return false;
  std::u16string_view name =
      std::u16string_view(text_).substr(pos, paren - pos);
  const FunctionInfo* info =
      FunctionsRepository::Instance().FindByName(name, english_);
  if (info == nullptr && english_ && name.size() > 6 &&
      SameText(name.substr(0, 6), u"_xlfn.")) {
    info = FunctionsRepository::Instance().FindByName(name.substr(6), true);
  }
  if (info == nullptr) return false;
  size_t close = MatchClosing(paren, end);
  if (close == std::u16string::npos) Fail(end);
  size_t head = buf.size();
  FormulaToken t(TokenKind::kFunction);
  t.function = info;
  buf.push_back(t);
  {
    bool too_deep = false;
    DepthGuard guard(&depth_, this, &too_deep);
    if (too_deep) Fail(pos);
    buf[head].count = ParseList(paren + 1, close, buf, false);
  }
  buf[head].span = static_cast<uint32_t>(buf.size() - head);
  pos = close + 1;
  return true;
}

bool Parser::ReadNumber(size_t& pos, size_t end, std::vector<FormulaToken>& buf,
                        bool in_array) {
  // TRUE and FALSE, in any case.
  for (const char16_t* word : {u"FALSE", u"TRUE"}) {
    if (up_[pos] != word[0]) continue;
    std::u16string_view w(word);
    if (end - pos >= w.size() &&
        std::u16string_view(up_).substr(pos, w.size()) == w &&
        (pos + w.size() == end || IsDelimiter(up_[pos + w.size()]))) {
      FormulaToken t(TokenKind::kBoolean);
      t.small = w == u"TRUE";
      buf.push_back(t);
      pos += w.size();
      return true;
    }
  }
  size_t i = pos;
  bool digits = false, decimal = false, exponent = false;
  while (i < end) {
    char16_t c = up_[i];
    if (IsAsciiDigit(c)) {
      digits = true;
    } else if (c == settings_.decimal_separator && !decimal && !exponent) {
      decimal = true;
    } else if (c == u'E' && digits && !exponent) {
      exponent = true;
      if (i + 1 < end && (up_[i + 1] == u'+' || up_[i + 1] == u'-')) ++i;
    } else {
      break;
    }
    ++i;
  }
  if (!digits) return false;
  if (i < end) {
    char16_t c = up_[i];
    bool ok = c == u')' || c == u'}' || c == settings_.list_separator ||
              (in_array && c == settings_.array_row_separator);
    if (!ok) {
      for (const std::u16string& op : settings_.operators) {
        if (!op.empty() && op[0] == c) ok = true;
      }
      ok = ok || (english_ && c == kFileUnion);
    }
    if (!ok || (c == u':' && !(in_array && c == settings_.array_row_separator)))
      return false;
  }
  std::u16string_view literal = std::u16string_view(up_).substr(pos, i - pos);
  FormulaToken t(TokenKind::kFloat);
  if (!decimal && !exponent && literal.size() <= 10) {
    int64_t v = 0;
    for (char16_t c : literal) v = v * 10 + (c - u'0');
    if (v <= INT32_MAX) {
      t.kind = TokenKind::kInteger;
      t.integer = static_cast<int32_t>(v);
      buf.push_back(t);
      pos = i;
      return true;
    }
  }
  double d = 0;
  if (!TryTextToFloat(literal, NumberSyntax{settings_.decimal_separator, 0},
                      &d)) {
    // A whole number that does not convert is beyond the range of floats.
    if (!exponent || IsAsciiDigit(literal.back())) Fail(pos);
    return false;
  }
  t.number = d;
  buf.push_back(t);
  pos = i;
  return true;
}

bool Parser::ReadSheetPrefix(size_t& pos, size_t end, SheetLink* link) {
  if (!has_bang_) return false;
  size_t p = pos;
  char16_t quote = 0;
  if (up_[p] == u'\'' || up_[p] == u'"') quote = up_[p++];
  int code;
  size_t length;
  if (p < end && ErrorTextAt(p, end, &code, &length) && code == 4 &&
      p + length < end && !IsDelimiter(up_[p + length])) {
    link->kind = SheetLink::kInvalid;
    pos = p + length;
    return true;
  }
  if (p < end && up_[p] == u'[') {
    size_t close = p + 1;
    int64_t n = 0;
    bool in_range = ScanDigits(up_, close, end, kMaxExternalNumber, &n);
    if (close < end && up_[close] == u']' && close > p + 1) {
      if (!in_range) Fail(p + 1);
      size_t bang = close + 1;
      while (bang < end && up_[bang] != u'!') ++bang;
      if (bang >= end) return false;
      link->kind = SheetLink::kExternal;
      link->external_index = static_cast<int32_t>(n);
      size_t name_end = bang;
      if (quote && name_end > close + 1 && up_[name_end - 1] == quote)
        --name_end;
      if (name_end > close + 1) {
        link->external_sheet = AddString(
            std::u16string_view(text_).substr(close + 1, name_end - close - 1));
      }
      pos = bang + 1;
      return true;
    }
  }
  std::u16string name;
  size_t bang;
  if (quote) {
    size_t i = p;
    while (i < end) {
      if (up_[i] == quote) {
        if (i + 1 < end && up_[i + 1] == quote) {
          name.push_back(text_[i]);
          i += 2;
          continue;
        }
        break;
      }
      name.push_back(text_[i++]);
    }
    if (i + 1 >= end || up_[i + 1] != u'!') return false;
    bang = i + 1;
  } else {
    bang = p;
    while (bang < end && up_[bang] != u'!') {
      char16_t c = up_[bang];
      // An unquoted sheet name holds no formula punctuation.
      if (c != u'.' && c != u'_' && IsDelimiter(c)) return false;
      ++bang;
    }
    if (bang >= end || bang == p) return false;
    name = text_.substr(p, bang - p);
  }
  Sheet* sheet = workbook_->FindSheet(name);
  if (sheet == nullptr) return false;
  link->kind = SheetLink::kSheet;
  link->sheet = sheet;
  pos = bang + 1;
  return true;
}

bool Parser::CellEndsAt(size_t pos, size_t end) const {
  if (pos >= end) return true;
  char16_t c = up_[pos];
  return std::u16string_view(u" )}%&*+,-/:;<=>^").find(c) !=
             std::u16string_view::npos ||
         c == settings_.list_separator || (english_ && c == kFileUnion);
}

bool Parser::ReadColumnLetters(size_t& pos, size_t end, ReferenceComponent* c) {
  size_t p = pos;
  c->flags = 0;
  if (p < end && up_[p] == u'$') {
    c->flags |= ReferenceComponent::kAbsolute;
    ++p;
  }
  int32_t v = 0;
  size_t start = p;
  while (p < end && IsLetter(up_[p]) && p - start < 3)
    v = v * 26 + (up_[p++] - u'A' + 1);
  if (p == start || (p < end && IsLetter(up_[p]))) return false;
  c->value = v - 1;
  pos = p;
  return true;
}

bool Parser::ReadRowNumber(size_t& pos, size_t end, ReferenceComponent* c) {
  size_t p = pos;
  c->flags = 0;
  if (p < end && up_[p] == u'$') {
    c->flags |= ReferenceComponent::kAbsolute;
    ++p;
  }
  int64_t v = 0;
  size_t start = p;
  if (!ScanDigits(up_, p, end, kMaxReferenceNumber, &v)) {
    NumberOutOfRange(start);
  }
  if (p == start || v < 1) return false;
  c->value = static_cast<int32_t>(v - 1);
  pos = p;
  return true;
}

bool Parser::ReadA1Cell(size_t& pos, size_t end, ReferenceComponent* row,
                        ReferenceComponent* column) {
  size_t p = pos;
  if (!ReadColumnLetters(p, end, column) || !ReadRowNumber(p, end, row))
    return false;
  if (!CellEndsAt(p, end)) return false;
  pos = p;
  return true;
}

bool Parser::ReadR1C1Part(size_t& pos, size_t end, char16_t letter,
                          ReferenceComponent* c, bool* present) {
  *present = false;
  if (pos >= end || up_[pos] != letter) return true;
  size_t p = pos + 1;
  c->flags = 0;
  c->value = 0;
  if (p < end && up_[p] == u'[') {
    size_t close = p + 1;
    bool negative = false;
    if (close < end && (up_[close] == u'-' || up_[close] == u'+')) {
      negative = up_[close] == u'-';
      ++close;
    }
    int64_t v = 0;
    size_t digits = close;
    if (!ScanDigits(up_, close, end, kMaxReferenceNumber, &v)) {
      NumberOutOfRange(digits);
    }
    if (close == digits || close >= end || up_[close] != u']') return false;
    c->value = static_cast<int32_t>(negative ? -v : v);
    p = close + 1;
  } else if (p < end && IsAsciiDigit(up_[p])) {
    int64_t v = 0;
    size_t digits = p;
    if (!ScanDigits(up_, p, end, kMaxReferenceNumber, &v)) {
      NumberOutOfRange(digits);
    }
    if (v < 1) return false;
    c->flags = ReferenceComponent::kAbsolute;
    c->value = static_cast<int32_t>(v - 1);
  }
  *present = true;
  pos = p;
  return true;
}

bool Parser::ReadCell(size_t& pos, size_t end, ReferenceComponent* row,
                      ReferenceComponent* column) {
  int code;
  size_t length;
  if (ErrorTextAt(pos, end, &code, &length) && code == 4) {
    row->flags = column->flags = ReferenceComponent::kInvalid;
    pos += length;
    return true;
  }
  if (!settings_.r1c1_reference) return ReadA1Cell(pos, end, row, column);
  size_t p = pos;
  bool has_r, has_c;
  if (!ReadR1C1Part(p, end, u'R', row, &has_r) || !has_r) return false;
  if (!ReadR1C1Part(p, end, u'C', column, &has_c) || !has_c) return false;
  if (!CellEndsAt(p, end)) return false;
  pos = p;
  return true;
}

bool Parser::ReadReference(size_t& pos, size_t end,
                           std::vector<FormulaToken>& buf) {
  size_t p = pos;
  FormulaReference ref;
  if (!ReadSheetPrefix(p, end, &ref.link1)) p = pos;
  size_t cell_start = p;
  // A number out of range in what is read as a reference is a syntax error;
  // in a piece that is not kept, it is nobody's.
  const size_t npos = std::u16string::npos;
  big_number_at_ = npos;
  bool ok = ReadCell(p, end, &ref.row1, &ref.column1);
  size_t big_number_at = ok ? big_number_at_ : npos;
  if (ok && p < end && up_[p] == u':') {
    size_t q = p + 1;
    SheetLink second;
    if (!ReadSheetPrefix(q, end, &second)) q = p + 1;
    ReferenceComponent r2, c2;
    big_number_at_ = npos;
    if (q < end && ReadCell(q, end, &r2, &c2)) {
      ref.row2 = r2;
      ref.column2 = c2;
      ref.link2 = second;
      ref.is_area = true;
      p = q;
      big_number_at = std::min(big_number_at, big_number_at_);
    }
  }
  if (!ok) {
    // Whole columns (A:C) or rows (1:3), or their R1C1 forms.
    p = cell_start;
    ReferenceComponent a, b;
    size_t q = p;
    bool done = false;
    if (!settings_.r1c1_reference) {
      // Letters hold no numbers: only rows can be out of range.
      big_number_at_ = npos;
      if (ReadColumnLetters(q, end, &a) && q < end && up_[q] == u':') {
        ++q;
        if (ReadColumnLetters(q, end, &b) && CellEndsAt(q, end)) {
          ref.column1 = a;
          ref.column2 = b;
          ref.row1.flags = ref.row2.flags = ReferenceComponent::kWhole;
          done = true;
        }
      }
      if (!done) q = p;
      if (!done && ReadRowNumber(q, end, &a) && q < end && up_[q] == u':') {
        ++q;
        if (ReadRowNumber(q, end, &b) && CellEndsAt(q, end)) {
          ref.row1 = a;
          ref.row2 = b;
          ref.column1.flags = ref.column2.flags = ReferenceComponent::kWhole;
          done = true;
        }
      }
    } else {
      for (char16_t letter : {u'R', u'C'}) {
        q = p;
        big_number_at_ = npos;
        bool present1, present2;
        if (!ReadR1C1Part(q, end, letter, &a, &present1) || !present1) continue;
        if (letter == u'R' && a.absolute()) continue;  // R1:R3 is not a range
        if (q >= end || up_[q] != u':') continue;
        ++q;
        if (!ReadR1C1Part(q, end, letter, &b, &present2) || !present2) continue;
        if (letter == u'R' && b.absolute()) continue;
        if (!CellEndsAt(q, end)) continue;
        ReferenceComponent whole;
        whole.flags = ReferenceComponent::kWhole;
        if (letter == u'R') {
          ref.row1 = a;
          ref.row2 = b;
          ref.column1 = ref.column2 = whole;
        } else {
          ref.column1 = a;
          ref.column2 = b;
          ref.row1 = ref.row2 = whole;
        }
        done = true;
        break;
      }
    }
    if (!done) return false;
    ref.is_area = true;
    p = q;
    big_number_at = big_number_at_;
  }
  if (big_number_at != npos) Fail(big_number_at);
  // A1 positions become offsets from the anchor unless absolute.
  if (!settings_.r1c1_reference) {
    auto relative = [](ReferenceComponent& c, int32_t anchor) {
      if (!(c.flags &
            (ReferenceComponent::kAbsolute | ReferenceComponent::kWhole |
             ReferenceComponent::kInvalid))) {
        c.value -= anchor;
      }
    };
    relative(ref.row1, anchor_row_);
    relative(ref.column1, anchor_column_);
    if (ref.is_area) {
      relative(ref.row2, anchor_row_);
      relative(ref.column2, anchor_column_);
    }
  }
  if (ref.link1.kind == SheetLink::kNone && formula_->cell() == nullptr) {
    ref.link1.kind = SheetLink::kSheet;
    ref.link1.sheet =
        formula_->sheet() ? formula_->sheet() : workbook_->current_sheet();
    if (ref.link1.sheet == nullptr) ref.link1.kind = SheetLink::kInvalid;
  }
  formula_->mutable_refs().push_back(ref);
  FormulaToken t(TokenKind::kReference);
  t.index = static_cast<uint32_t>(formula_->mutable_refs().size() - 1);
  buf.push_back(t);
  pos = p;
  return true;
}

bool Parser::ReadDefinedName(size_t& pos, size_t end,
                             std::vector<FormulaToken>& buf) {
  DefinedNames* names = workbook_->defined_names();
  if (names == nullptr || names->Count() == 0) return false;
  size_t p = pos;
  SheetLink link;
  if (!ReadSheetPrefix(p, end, &link)) p = pos;
  size_t e = p;
  while (e < end && !IsDelimiter(up_[e])) ++e;
  if (e == p) return false;
  std::u16string_view name = std::u16string_view(text_).substr(p, e - p);
  DefinedName* found = nullptr;
  if (link.kind == SheetLink::kSheet) {
    found = names->Find(name, link.sheet);
  } else if (link.kind == SheetLink::kNone) {
    if (formula_->sheet()) found = names->Find(name, formula_->sheet());
    if (!found) found = names->Find(name, nullptr);
  }
  if (!found) return false;
  FormulaToken t(TokenKind::kDefinedName);
  t.index = AddString(name);
  t.small = link.kind == SheetLink::kSheet;
  if (t.small) {
    FormulaReference holder;
    holder.link1 = link;
    formula_->mutable_refs().push_back(holder);
    t.count = static_cast<uint16_t>(formula_->mutable_refs().size() - 1);
  }
  buf.push_back(t);
  pos = e;
  return true;
}

bool Parser::ReadUnknownName(size_t& pos, size_t end,
                             std::vector<FormulaToken>& buf) {
  size_t p = pos;
  if (up_[p] == u'[') {
    size_t close = p + 1;
    while (close < end && IsAsciiDigit(up_[close])) ++close;
    if (close < end && up_[close] == u']' && close + 1 < end &&
        up_[close + 1] == u'!') {
      p = close + 2;
    }
  }
  size_t e = p;
  while (e < end && (!IsDelimiter(up_[e]) || up_[e] == u' ')) ++e;
  while (e > p && up_[e - 1] == u' ') --e;
  if (e == p) return false;
  std::u16string_view name = std::u16string_view(text_).substr(pos, e - pos);
  if (e < end && up_[e] == u'(') {
    size_t close = MatchClosing(e, end);
    if (close == std::u16string::npos) Fail(end);
    size_t head = buf.size();
    FormulaToken t(TokenKind::kUnknownFunction);
    t.index = AddString(name);
    buf.push_back(t);
    {
      bool too_deep = false;
      DepthGuard guard(&depth_, this, &too_deep);
      if (too_deep) Fail(pos);
      buf[head].count = ParseList(e + 1, close, buf, false);
    }
    buf[head].span = static_cast<uint32_t>(buf.size() - head);
    pos = close + 1;
    return true;
  }
  FormulaToken t(TokenKind::kUnknownName);
  t.index = AddString(name);
  buf.push_back(t);
  pos = e;
  return true;
}

// Removes the blanks the text does not need, and line breaks, outside
// string literals. `origin`, when given, receives the index in `body` of
// every character kept.
std::u16string PrepareText(std::u16string_view body, const FormatSettings& s,
                           std::vector<size_t>* origin = nullptr) {
  std::u16string_view t = Trim(body);
  const size_t lead = static_cast<size_t>(t.data() - body.data());
  std::u16string out;
  out.reserve(t.size());
  bool in_string = false;
  for (size_t i = 0; i < t.size(); ++i) {
    char16_t c = t[i];
    if (c == u'"') in_string = !in_string;
    if (!in_string) {
      if (c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') {
        ++i;
        continue;
      }
      if (c == u' ' && !out.empty()) {
        char16_t before = out.back();
        if (before == u':' || before == u'(' || before == u'{' ||
            before == s.list_separator || before == u'!') {
          continue;
        }
        size_t j = i;
        while (j < t.size() && t[j] == u' ') ++j;
        if (j < t.size() && (t[j] == u':' || t[j] == u')' || t[j] == u'}'))
          continue;
      }
    }
    out.push_back(c);
    if (origin) origin->push_back(lead + i);
  }
  return out;
}

}  // namespace

bool IsFormulaTooLong(std::u16string_view text) {
  if (text.starts_with(u'=')) text.remove_prefix(1);
  return text.size() > kMaxFormulaLength;
}

bool ParseFormulaText(std::u16string_view text, Formula* formula,
                      const FormatSettings& settings) {
  const std::u16string& eq = settings.operators[FormulaOperator::kEqual];
  if (text.empty() || text.substr(0, eq.size()) != eq) return false;
  std::u16string body = PrepareText(text.substr(eq.size()), settings);
  formula->ClearChain();
  uint32_t error_position;
  if (IsFormulaTooLong(text)) {
    // Its first character past the limit, or the last one kept when the
    // blanks removed leave fewer.
    error_position = static_cast<uint32_t>(
        std::min(kMaxFormulaLength + 1, std::max<size_t>(body.size(), 1)));
  } else {
    Parser parser(formula, settings);
    parser.Parse(body);
    error_position = parser.error_position();
  }
  formula->SetParsed(std::move(body), ErrorCode::kNone, error_position);
  return true;
}

std::optional<size_t> FindSyntaxError(std::u16string_view text,
                                      Workbook* workbook) {
  const FormatSettings& settings = workbook->format_settings();
  const std::u16string& eq = settings.operators[FormulaOperator::kEqual];
  if (text.empty() || text.substr(0, eq.size()) != eq) return std::nullopt;
  if (IsFormulaTooLong(text)) return eq.size() + kMaxFormulaLength;
  std::u16string_view body = text.substr(eq.size());
  std::vector<size_t> origin;
  std::u16string prepared = PrepareText(body, settings, &origin);
  Formula formula(workbook, nullptr);
  Parser parser(&formula, settings);
  parser.Parse(prepared);
  if (parser.error_position() == 0) return std::nullopt;
  // The parser gives an error at the end of the text the position of its
  // last character.
  size_t at = parser.error_position() - 1;
  if (at + 1 >= origin.size()) return text.size();
  return eq.size() + origin[at];
}

}  // namespace numira
