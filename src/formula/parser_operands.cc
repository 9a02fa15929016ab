// The operand rules of the formula grammar (see parser.cc): strings,
// errors, operators, booleans, numbers, references with their sheets, and
// names; and the scanning of characters they share.
#include <unicode/uchar.h>

#include <algorithm>

#include "formula/formula.h"
#include "formula/formula_parser.h"
#include "model/defined_names.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/convert.h"
#include "platform/text.h"

namespace numira {
namespace parser_internal {
namespace {

// The parse matches on a copy of the text upper-cased character by
// character: ASCII letters plainly, any other character by its simple
// Unicode mapping, as wide-string upper-casing has it (so "ſ" reads as
// "S").
char16_t UpperForMatching(char16_t c) {
  if (c < 0x80) return AsciiUpper(c);
  UChar32 u = u_toupper(c);
  return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

bool IsLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }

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

// Steps over a "$" at `p`; true when there was one.
bool TakeAbsoluteMark(std::u16string_view text, size_t& p, size_t end) {
  if (p >= end || text[p] != u'$') return false;
  ++p;
  return true;
}

}  // namespace

// --- Scanning characters ----------------------------------------------------

void FormulaParser::SetText(std::u16string_view body) {
  text_ = body;
  up_.resize(text_.size());
  for (size_t i = 0; i < text_.size(); ++i) {
    up_[i] = UpperForMatching(text_[i]);
  }
  has_bang_ = text_.find(u'!') != std::u16string::npos;
}

// Whether a cell reference may end at `pos`: what follows it cannot go on
// as a name.
bool FormulaParser::CellEndsAt(size_t pos, size_t end) const {
  if (pos >= end) return true;
  char16_t c = up_[pos];
  return std::u16string_view(u" )}%&*+,-/:;<=>^").find(c) !=
             std::u16string_view::npos ||
         c == settings_.list_separator || (english_ && c == kFileUnion);
}

// Whether a number literal may end at `pos`.
bool FormulaParser::NumberEndsAt(size_t pos, size_t end, bool in_array) const {
  if (pos >= end) return true;
  char16_t c = up_[pos];
  bool ok = c == u')' || c == u'}' || c == settings_.list_separator ||
            (in_array && c == settings_.array_row_separator);
  if (!ok) {
    for (const std::u16string& op : settings_.operators) {
      if (!op.empty() && op[0] == c) ok = true;
    }
    ok = ok || (english_ && c == kFileUnion);
  }
  // A number before ":" starts a range of rows.
  return ok &&
         !(c == u':' && !(in_array && c == settings_.array_row_separator));
}

bool FormulaParser::ErrorTextAt(size_t pos, size_t end, int* code,
                                size_t* length) const {
  if (up_[pos] != u'#') return false;
  for (int c = 1; c < kErrorCodeCount; ++c) {
    std::u16string_view e = settings_.ErrorTextOf(static_cast<ErrorCode>(c));
    if (e.empty() || end - pos < e.size()) continue;
    bool same = true;
    for (size_t k = 0; k < e.size() && same; ++k)
      same = up_[pos + k] == UpperForMatching(e[k]);
    if (same) {
      *code = c;
      *length = e.size();
      return true;
    }
  }
  return false;
}

// --- Literals and operators -------------------------------------------------

// string = '"' {character | '""'} '"', not followed by "!"
bool FormulaParser::ParseString(size_t& pos, size_t end, Tokens& buf) {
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

// error = one of the settings' error texts
bool FormulaParser::ParseError(size_t& pos, size_t end, Tokens& buf) {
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

// The longest of the settings' operator texts at `pos`; a blank reads as
// kBlank, for the expression to make it an intersection or drop it.
bool FormulaParser::ParseOperator(size_t& pos, size_t end, Tokens& buf) {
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
                ? kBlank
                : static_cast<uint8_t>(best);
  buf.push_back(t);
  pos += best_length;
  return true;
}

// boolean = "TRUE" | "FALSE", in any case
bool FormulaParser::ParseBoolean(size_t& pos, size_t end, Tokens& buf) {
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
  return false;
}

// number = mantissa [exponent]
bool FormulaParser::ParseNumber(size_t& pos, size_t end, Tokens& buf,
                                bool in_array) {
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
  if (!digits || !NumberEndsAt(i, end, in_array)) return false;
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

// --- References -------------------------------------------------------------

// sheet "!": a sheet of the workbook, of an external workbook, or "#REF!"
bool FormulaParser::ParseSheetPrefix(size_t& pos, size_t end, SheetLink* link) {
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
        link->external_sheet =
            AddString(text_.substr(close + 1, name_end - close - 1));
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

// ["$"] letter [letter [letter]], not followed by a fourth letter
bool FormulaParser::ParseColumnLetters(size_t& pos, size_t end,
                                       ReferenceComponent* c) {
  size_t p = pos;
  c->flags = TakeAbsoluteMark(up_, p, end) ? ReferenceComponent::kAbsolute : 0;
  int32_t v = 0;
  size_t start = p;
  while (p < end && IsLetter(up_[p]) && p - start < 3)
    v = v * 26 + (up_[p++] - u'A' + 1);
  if (p == start || (p < end && IsLetter(up_[p]))) return false;
  c->value = v - 1;
  pos = p;
  return true;
}

// ["$"] digit {digit}, at least 1
bool FormulaParser::ParseRowNumber(size_t& pos, size_t end,
                                   ReferenceComponent* c) {
  size_t p = pos;
  c->flags = TakeAbsoluteMark(up_, p, end) ? ReferenceComponent::kAbsolute : 0;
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

// a1-cell = column letters, row number
bool FormulaParser::ParseA1Cell(size_t& pos, size_t end,
                                ReferenceComponent* row,
                                ReferenceComponent* column) {
  size_t p = pos;
  if (!ParseColumnLetters(p, end, column) || !ParseRowNumber(p, end, row))
    return false;
  if (!CellEndsAt(p, end)) return false;
  pos = p;
  return true;
}

// `letter` ("R" or "C") [offset | digits]. Without its letter there is no
// part: true with `present` false.
bool FormulaParser::ParseR1C1Part(size_t& pos, size_t end, char16_t letter,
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

// cell = a1-cell | r1c1-cell | "#REF!"
bool FormulaParser::ParseCell(size_t& pos, size_t end, ReferenceComponent* row,
                              ReferenceComponent* column) {
  int code;
  size_t length;
  if (ErrorTextAt(pos, end, &code, &length) && code == 4) {
    row->flags = column->flags = ReferenceComponent::kInvalid;
    pos += length;
    return true;
  }
  if (!settings_.r1c1_reference) return ParseA1Cell(pos, end, row, column);
  size_t p = pos;
  bool has_r, has_c;
  if (!ParseR1C1Part(p, end, u'R', row, &has_r) || !has_r) return false;
  if (!ParseR1C1Part(p, end, u'C', column, &has_c) || !has_c) return false;
  if (!CellEndsAt(p, end)) return false;
  pos = p;
  return true;
}

// reference = [sheet "!"] cell [":" [sheet "!"] cell] | [sheet "!"] lines
bool FormulaParser::ParseReference(size_t& pos, size_t end, Tokens& buf) {
  size_t p = pos;
  FormulaReference ref;
  if (!ParseSheetPrefix(p, end, &ref.link1)) p = pos;
  size_t cell_start = p;
  // A number out of range in what is read as a reference is a syntax error;
  // in a piece that is not kept, it is nobody's.
  const size_t npos = std::u16string::npos;
  big_number_at_ = npos;
  bool ok = ParseCell(p, end, &ref.row1, &ref.column1);
  size_t big_number_at = ok ? big_number_at_ : npos;
  if (ok && p < end && up_[p] == u':') {
    size_t q = p + 1;
    SheetLink second;
    if (!ParseSheetPrefix(q, end, &second)) q = p + 1;
    ReferenceComponent r2, c2;
    big_number_at_ = npos;
    if (q < end && ParseCell(q, end, &r2, &c2)) {
      ref.row2 = r2;
      ref.column2 = c2;
      ref.link2 = second;
      ref.is_area = true;
      p = q;
      big_number_at = std::min(big_number_at, big_number_at_);
    }
  }
  if (!ok) {
    p = cell_start;
    if (!ParseWholeLines(p, end, &ref)) return false;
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

// lines = whole columns (A:C) or rows (1:3), or their R1C1 forms. Fills
// `ref` as an area; leaves big_number_at_ for the lines read.
bool FormulaParser::ParseWholeLines(size_t& pos, size_t end,
                                    FormulaReference* ref) {
  const size_t npos = std::u16string::npos;
  size_t p = pos;
  ReferenceComponent a, b;
  size_t q = p;
  bool done = false;
  if (!settings_.r1c1_reference) {
    // Letters hold no numbers: only rows can be out of range.
    big_number_at_ = npos;
    if (ParseColumnLetters(q, end, &a) && q < end && up_[q] == u':') {
      ++q;
      if (ParseColumnLetters(q, end, &b) && CellEndsAt(q, end)) {
        ref->column1 = a;
        ref->column2 = b;
        ref->row1.flags = ref->row2.flags = ReferenceComponent::kWhole;
        done = true;
      }
    }
    if (!done) q = p;
    if (!done && ParseRowNumber(q, end, &a) && q < end && up_[q] == u':') {
      ++q;
      if (ParseRowNumber(q, end, &b) && CellEndsAt(q, end)) {
        ref->row1 = a;
        ref->row2 = b;
        ref->column1.flags = ref->column2.flags = ReferenceComponent::kWhole;
        done = true;
      }
    }
  } else {
    for (char16_t letter : {u'R', u'C'}) {
      q = p;
      big_number_at_ = npos;
      bool present1, present2;
      if (!ParseR1C1Part(q, end, letter, &a, &present1) || !present1) continue;
      if (letter == u'R' && a.absolute()) continue;  // R1:R3 is not a range
      if (q >= end || up_[q] != u':') continue;
      ++q;
      if (!ParseR1C1Part(q, end, letter, &b, &present2) || !present2) continue;
      if (letter == u'R' && b.absolute()) continue;
      if (!CellEndsAt(q, end)) continue;
      ReferenceComponent whole;
      whole.flags = ReferenceComponent::kWhole;
      if (letter == u'R') {
        ref->row1 = a;
        ref->row2 = b;
        ref->column1 = ref->column2 = whole;
      } else {
        ref->column1 = a;
        ref->column2 = b;
        ref->row1 = ref->row2 = whole;
      }
      done = true;
      break;
    }
  }
  if (!done) return false;
  ref->is_area = true;
  pos = q;
  return true;
}

// --- Names ------------------------------------------------------------------

// defined-name = [sheet "!"] name
bool FormulaParser::ParseDefinedName(size_t& pos, size_t end, Tokens& buf) {
  DefinedNames* names = workbook_->defined_names();
  if (names == nullptr || names->Count() == 0) return false;
  size_t p = pos;
  SheetLink link;
  if (!ParseSheetPrefix(p, end, &link)) p = pos;
  size_t e = p;
  while (e < end && !IsDelimiter(up_[e])) ++e;
  if (e == p) return false;
  std::u16string_view name = text_.substr(p, e - p);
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

// unknown-name = ["[" digits "]!"] name ["(" [list] ")"]
bool FormulaParser::ParseUnknownName(size_t& pos, size_t end, Tokens& buf) {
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
  std::u16string_view name = text_.substr(pos, e - pos);
  if (e < end && up_[e] == u'(') {
    ParseUnknownFunction(pos, e, end, name, buf);
    return true;
  }
  FormulaToken t(TokenKind::kUnknownName);
  t.index = AddString(name);
  buf.push_back(t);
  pos = e;
  return true;
}

}  // namespace parser_internal
}  // namespace numira
