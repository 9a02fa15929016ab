// Formula text to token chains, by recursive descent over this grammar.
//
// The text read is what follows the "=", once PrepareText has taken out
// the blanks it does not need and the line breaks. Letters match in any
// case (the parser reads an upper-cased copy); strings and names keep the
// case they were typed in. Two syntaxes share the grammar: the workbook's
// own, as the user types it (Italian function and error names, the
// regional list separator, ";" here, and decimal separator, ","; array
// rows apart by ":" when the list separator is ";"), and the file syntax
// (English names, "," between arguments, "." for decimals, ";" between
// array rows, "~" for the union besides ","). Below, LIST, ROW and DECIMAL
// stand for these separators of the settings in use.
//
//   formula     = group ;                                     (Parse)
//   group       = expression | list ;                         (ParseGroup)
//       a list when LIST follows the first expression, as in (A1;B1)
//   list        = [ expression ] { LIST [ expression ] } ;    (ParseList)
//       an element left out is an omitted argument: SOMMA(1;;2)
//
//   expression  = level1 ;                                (ParseExpression)
//   level1      = level2 { op1 level2 } ;
//   op1         = "&" | "=" | "<>" | "<" | "<=" | ">" | ">="
//               | ":" | union | intersection ;
//   union       = "," | "~" ;        "," only where it is no LIST
//   intersection = blank ;           only between two references:
//       a blank anywhere else is dropped ("A1 +B1" adds)
//   level2      = level3 { ( "+" | "-" ) level3 } ;
//   level3      = level4 { ( "*" | "/" ) level4 } ;
//   level4      = unary { "^" unary } ;
//   unary       = { "+" | "-" } percent ;
//       a sign binds tighter than "^" (-A1^2 squares -A1) and folds into
//       a number literal right after it (-5 is one literal; in --5 the
//       second sign folds)
//   percent     = operand { "%" } ;
//       The binary operators are left-associative. The expression is read
//       as a flat run of operands and operators, checked to alternate
//       (CheckOperands), and put in postfix order by a shunting-yard.
//
//   operand     = string | "(" group ")" | array | error | call
//               | boolean | number | defined-name | reference
//               | unknown-name ;                          (ParseOperand)
//       tried in this order: the first rule that reads the text wins
//   string      = '"' { character | '""' } '"' ;          (ParseString)
//       not followed by "!": that is a quoted sheet name
//   array       = "{" array-list "}" ;                    (ParseArray)
//   array-list  = [ element ] { ( LIST | ROW ) [ element ] } ;
//   element     = an expression whose operands are only
//                 string | error | boolean | number | unknown-name ;
//       (an unknown name's arguments read as anywhere else)
//   error       = "#NULL!" | "#DIV/0!" | "#VALUE!" | "#REF!" | "#NAME?"
//               | "#NUM!" | "#N/A" ;                       (ParseError)
//       or their Italian texts (#VALORE!, #RIF!, #NOME?, #N/D); followed
//       by the end or a delimiter other than ":"
//   call        = function-name "(" [ list ] ")" ;   (ParseFunctionCall)
//       a name the function table knows, in the files also after "_xlfn."
//   boolean     = "TRUE" | "FALSE" ;                     (ParseBoolean)
//       followed by the end or a delimiter, in both syntaxes
//   number      = mantissa [ exponent ] ;                 (ParseNumber)
//   mantissa    = { digit } [ DECIMAL { digit } ] ;   at least one digit
//   exponent    = "E" [ "+" | "-" ] digit { digit } ;
//       followed by the end, ")", "}", LIST, ROW in an array, or the first
//       character of an operator but ":"; a whole number up to 2^31 - 1
//       is an integer; one beyond the range of floats is a syntax error
//   defined-name = [ prefix ] name ;                  (ParseDefinedName)
//       a name the workbook defines: for the sheet given, else for the
//       formula's sheet, else for the whole workbook
//   reference   = [ prefix ] cell [ ":" [ prefix ] cell ]
//               | [ prefix ] lines ;                    (ParseReference)
//   prefix      = sheet "!" | "#REF!" ;               (ParseSheetPrefix)
//   sheet       = sheet-name | "'" quoted-name "'" | '"' quoted-name '"'
//               | [ "'" ] "[" digits "]" [ sheet-name ] [ "'" ] ;
//       a sheet of the workbook (a quote inside a quoted name doubled), a
//       sheet of external workbook number n; "#REF!" is a sheet gone
//   cell        = a1-cell | r1c1-cell | "#REF!" ;             (ParseCell)
//   a1-cell     = [ "$" ] letter [ letter [ letter ] ]
//                 [ "$" ] digit { digit } ;                 (ParseA1Cell)
//       followed by the end, a blank, LIST or one of )}%&*+,-/:;<=>^ (or
//       "~" in files)
//   r1c1-cell   = "R" [ offset | digits ] "C" [ offset | digits ] ;
//   offset      = "[" [ "+" | "-" ] digits "]" ;          (ParseR1C1Part)
//       digits alone are absolute, an offset or nothing is relative
//   lines       = columns | rows ;                       (ParseWholeLines)
//   columns     = [ "$" ] letters ":" [ "$" ] letters       (A1)
//               | "C" [ offset | digits ] ":" "C" [ offset | digits ] ;
//   rows        = [ "$" ] digits ":" [ "$" ] digits         (A1)
//               | "R" [ offset ] ":" "R" [ offset ] ;  (R1:R3 is no range)
//       Numbers in references beyond 100,000,000 are syntax errors; up to
//       there, past the grid, they evaluate to #REF!.
//   unknown-name = [ "[" digits "]!" ] name [ "(" [ list ] ")" ] ;
//       any other run of characters up to a delimiter, blanks inside
//       included: #NAME? when evaluated, with its arguments a call of an
//       unknown function                                (ParseUnknownName)
//
// Brackets "(" and "{" must pair with ")" and "}" across the whole text,
// strings and quoted names left aside, and nest at most kMaxFormulaNesting
// deep; a text longer than kMaxFormulaLength is refused whole
// (syntax_check.cc).
#include "formula/parser.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "formula/formula.h"
#include "formula/formula_parser.h"
#include "formula/function_repository.h"
#include "platform/text.h"

namespace numira {
namespace parser_internal {
namespace {

// The upper-cased text of a parse, reused from formula to formula.
thread_local std::u16string upper_buffer;
thread_local bool upper_buffer_busy = false;

std::u16string& UpperBuffer(std::u16string* own) {
  if (upper_buffer_busy) return *own;
  upper_buffer_busy = true;
  return upper_buffer;
}

using Tokens = std::vector<FormulaToken>;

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

}  // namespace

FormulaParser::FormulaParser(Formula* formula, const FormatSettings& settings)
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

FormulaParser::~FormulaParser() {
  if (&up_ != &own_up_) upper_buffer_busy = false;
}

// formula = group
void FormulaParser::Parse(std::u16string_view body) {
  SetText(body);
  Tokens& out = formula_->mutable_tokens();
  out.reserve(text_.size() / 2 + 4);
  try {
    CheckBrackets();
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

// group = expression | list
void FormulaParser::ParseGroup(size_t begin, size_t end, Tokens& out) {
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

// list = [expression] {LIST [expression]}, and in an array ROW between
// elements too. Appends each element as a container; returns their count.
uint16_t FormulaParser::ParseList(size_t begin, size_t end, Tokens& out,
                                  bool in_array) {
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

// The passes of the expression rule over the tokens as read.
namespace {

bool IsSign(const FormulaToken& t) {
  return t.kind == TokenKind::kOperation &&
         (t.op() == FormulaOperator::kUnaryPlus ||
          t.op() == FormulaOperator::kUnaryMinus);
}

bool IsBlank(const FormulaToken& t) {
  return t.kind == TokenKind::kOperation && t.small == kBlank;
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

// unary: + and - are signs with nothing before them, or after an operator.
// Blanks between do not count: 1+ -2 has a sign, A1 -B1 a subtraction.
void MarkSigns(const std::vector<Item>& items, Tokens& buf) {
  const FormulaToken* prev = nullptr;
  for (const Item& item : items) {
    FormulaToken& t = buf[item.start];
    if (IsBlank(t)) continue;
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
}

// intersection: blanks go; one between two references is their
// intersection.
void DropBlanks(const std::vector<Item>& items, Tokens& buf,
                std::vector<Item>& kept) {
  for (size_t i = 0; i < items.size(); ++i) {
    const FormulaToken& t = buf[items[i].start];
    if (IsBlank(t)) {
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
}

// A sign directly before a number literal of the other sign folds into it.
void FoldSigns(const std::vector<Item>& kept, Tokens& buf,
               std::vector<Item>& items) {
  for (size_t i = 0; i < kept.size(); ++i) {
    FormulaToken& t = buf[kept[i].start];
    if (IsSign(t) && i + 1 < kept.size() &&
        IsNumericLiteral(buf[kept[i + 1].start])) {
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
}

// The levels of the expression rule, by a shunting-yard into postfix order:
// an operator first emits the ones before it that bind at least as tightly.
void AppendPostfix(const std::vector<Item>& items, const Tokens& buf,
                   std::vector<size_t>& stack, Tokens& out) {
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
    bool sign = IsSign(t);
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
}

}  // namespace

// expression = operands and operators by precedence. Reads up to `end` or
// the next separator; appends the postfix chain to `out` and returns where
// it stopped.
size_t FormulaParser::ParseExpression(size_t pos, size_t end, Tokens& out,
                                      bool in_array) {
  NestingGuard nesting(&depth_);
  if (nesting.too_deep()) Fail(pos);
  ExpressionScratch& scratch = ScratchAt(depth_);
  Tokens& buf = scratch.buf;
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
    size_t item_pos = pos;
    if (!ParseOperand(pos, end, buf, in_array) || pos == item_pos) Fail(pos);
    items.push_back({start, buf.size() - start, item_pos});
  }
  MarkSigns(items, buf);
  DropBlanks(items, buf, scratch.kept);
  items.clear();
  FoldSigns(scratch.kept, buf, items);
  CheckOperands(items, buf, pos);
  AppendPostfix(items, buf, scratch.stack, out);
  return pos;
}

// operand, and the operators between operands, which the expression reads
// in the same run. A rule is tried only where its first character allows
// it. Array constants hold literals only.
bool FormulaParser::ParseOperand(size_t& pos, size_t end, Tokens& buf,
                                 bool in_array) {
  const char16_t c = up_[pos];
  const bool string = c == u'"';
  const bool error = c == u'#';
  const bool op = c >= 128 || operator_start_[c];
  const bool boolean = c == u'F' || c == u'T';
  const bool number = IsAsciiDigit(c) || c == settings_.decimal_separator;
  if (in_array) {
    return (string && ParseString(pos, end, buf)) ||
           (error && ParseError(pos, end, buf)) ||
           (op && ParseOperator(pos, end, buf)) ||
           (boolean && ParseBoolean(pos, end, buf)) ||
           (number && ParseNumber(pos, end, buf, in_array)) ||
           ParseUnknownName(pos, end, buf);
  }
  return (string && ParseString(pos, end, buf)) ||
         (c == u'(' && ParseParentheses(pos, end, buf)) ||
         (c == u'{' && ParseArray(pos, end, buf)) ||
         (error && ParseError(pos, end, buf)) ||
         (op && ParseOperator(pos, end, buf)) ||
         ParseFunctionCall(pos, end, buf) ||
         (boolean && ParseBoolean(pos, end, buf)) ||
         (number && ParseNumber(pos, end, buf, in_array)) ||
         ParseDefinedName(pos, end, buf) || ParseReference(pos, end, buf) ||
         ParseUnknownName(pos, end, buf);
}

// "(" group ")"
bool FormulaParser::ParseParentheses(size_t& pos, size_t end, Tokens& buf) {
  if (up_[pos] != u'(') return false;
  size_t close = MatchClosing(pos, end);
  if (close == std::u16string::npos) Fail(end);
  size_t head = buf.size();
  buf.emplace_back(TokenKind::kParentheses);
  if (close > pos + 1) {
    NestingGuard nesting(&depth_);
    if (nesting.too_deep()) Fail(pos);
    ParseGroup(pos + 1, close, buf);
  }
  buf[head].span = static_cast<uint32_t>(buf.size() - head);
  pos = close + 1;
  return true;
}

// array = "{" array-list "}"
bool FormulaParser::ParseArray(size_t& pos, size_t end, Tokens& buf) {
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

// call = function-name "(" [list] ")"
bool FormulaParser::ParseFunctionCall(size_t& pos, size_t end, Tokens& buf) {
  size_t paren = pos;
  while (paren < end && up_[paren] != u'(') {
    char16_t c = up_[paren];
    // Names hold letters, digits, dots and underscores only.
    if (c != u'.' && c != u'_' && IsDelimiter(c)) return false;
    ++paren;
  }
  if (paren >= end || paren == pos) return false;
  std::u16string_view name = text_.substr(pos, paren - pos);
  const FunctionInfo* info =
      FunctionsRepository::Instance().FindByName(name, english_);
  if (info == nullptr && english_ && name.size() > 6 &&
      SameText(name.substr(0, 6), u"_xlfn.")) {
    info = FunctionsRepository::Instance().FindByName(name.substr(6), true);
  }
  if (info == nullptr) return false;
  size_t head = buf.size();
  FormulaToken t(TokenKind::kFunction);
  t.function = info;
  buf.push_back(t);
  ParseArguments(pos, paren, end, head, buf);
  return true;
}

// unknown-name "(" [list] ")": the call of a function nobody knows, read
// as any other so that it prints back and evaluates to #NAME?.
void FormulaParser::ParseUnknownFunction(size_t& pos, size_t paren, size_t end,
                                         std::u16string_view name,
                                         Tokens& buf) {
  size_t head = buf.size();
  FormulaToken t(TokenKind::kUnknownFunction);
  t.index = AddString(name);
  buf.push_back(t);
  ParseArguments(pos, paren, end, head, buf);
}

void FormulaParser::ParseArguments(size_t& pos, size_t paren, size_t end,
                                   size_t head, Tokens& buf) {
  size_t close = MatchClosing(paren, end);
  if (close == std::u16string::npos) Fail(end);
  {
    NestingGuard nesting(&depth_);
    if (nesting.too_deep()) Fail(pos);
    buf[head].count = ParseList(paren + 1, close, buf, false);
  }
  buf[head].span = static_cast<uint32_t>(buf.size() - head);
  pos = close + 1;
}

std::u16string PrepareText(std::u16string_view body, const FormatSettings& s,
                           std::vector<size_t>* origin) {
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

}  // namespace parser_internal

bool ParseFormulaText(std::u16string_view text, Formula* formula,
                      const FormatSettings& settings) {
  const std::u16string& eq = settings.operators[FormulaOperator::kEqual];
  if (text.empty() || text.substr(0, eq.size()) != eq) return false;
  std::u16string body =
      parser_internal::PrepareText(text.substr(eq.size()), settings);
  formula->ClearChain();
  uint32_t error_position;
  if (IsFormulaTooLong(text)) {
    // Its first character past the limit, or the last one kept when the
    // blanks removed leave fewer.
    error_position = static_cast<uint32_t>(
        std::min(kMaxFormulaLength + 1, std::max<size_t>(body.size(), 1)));
  } else {
    parser_internal::FormulaParser parser(formula, settings);
    parser.Parse(body);
    error_position = parser.error_position();
  }
  formula->SetParsed(std::move(body), ErrorCode::kNone, error_position);
  return true;
}

}  // namespace numira
