/*
 * Reads formula text as typed, in A1 syntax, straight from its characters and without a parse.
 * QuotedCharacters first marks strings in double quotes and sheet names in apostrophes, and most
 * functions skip what it marks, so nothing inside quotes counts as a reference, bracket or
 * separator. ReadReference combines ReadSheetPrefix with one or two ReadCorner calls into a
 * ReferenceSpan. FindReferenceSpans and ResolveGoToText rely on it, and CycleAbsolute rewrites
 * corners that ReadCorner reads. The other functions look only at the characters around the caret
 * or count brackets.
 */
#include "formula/formula_editing.h"

#include "formula/formula.h"
#include "model/defined_names.h"
#include "model/format_settings.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira {
namespace {

// ASCII only, so other letters never start a column or a function name here.
bool IsAsciiLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsFormula(std::u16string_view text, const FormatSettings& s) {
  // The equal operator comes from the settings and may be longer than one character; when it is
  // empty no text is a formula, and every function that checks IsFormula returns its fallback.
  const std::u16string& eq = s.operators[FormulaOperator::kEqual];
  return !eq.empty() && text.substr(0, eq.size()) == eq;
}

// What may follow a cell reference (besides the end of the text).
bool EndsReference(char16_t c, const FormatSettings& s) {
  switch (c) {
    case u')':
    case u'}':
    case u' ':
    case u'%':
    case u'&':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'/':
    case u':':
    case u';':
    case u'<':
    case u'=':
    case u'>':
    case u'^':
      return true;
    default:
      // The two separators depend on the settings, so they are compared only after the fixed set
      // of characters fails to match.
      return c == s.list_separator || c == s.array_row_separator;
  }
}

// Marks where texts in double quotes and sheet names in apostrophes lie,
// so that nothing inside them is taken for a reference or a separator.
// quoted[i] is true for every character of such a text, quotes included;
// `open` tells that the last one has no closing quote.
struct Quoting {
  std::vector<bool> quoted;
  bool open = false;
};

// A doubled mark inside a run stands for one mark and does not close it: in "a""b" the inner pair
// is skipped and all six characters are marked. A run with no closing mark covers the text to its
// end. `open` is overwritten by each run, so it reports only the last one.
Quoting QuotedCharacters(std::u16string_view text) {
  Quoting q;
  q.quoted.assign(text.size(), false);
  for (size_t i = 0; i < text.size();) {
    char16_t mark = text[i];
    if (mark != u'"' && mark != u'\'') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < text.size()) {
      if (text[j] == mark) {
        if (j + 1 < text.size() && text[j + 1] == mark) {
          j += 2;
          continue;
        }
        break;
      }
      ++j;
    }
    q.open = j >= text.size();
    size_t end = std::min(j + 1, text.size());
    for (size_t k = i; k < end; ++k) q.quoted[k] = true;
    i = end;
  }
  return q;
}

// One corner of an A1 reference: "$A$1", "B7", a column "C" or a row "12".
struct Corner {
  bool column_absolute = false, row_absolute = false;
  bool has_column = false, has_row = false;
  int32_t column = 0, row = 0;
  size_t length = 0;
};

// Reads a corner at pos; false when none stands there.
bool ReadCorner(std::u16string_view t, size_t pos, Corner* c) {
  size_t i = pos;
  *c = Corner();
  // A "$" before letters marks the column; before digits, the row.
  if (i + 1 < t.size() && t[i] == u'$' && IsAsciiLetter(t[i + 1])) {
    c->column_absolute = true;
    ++i;
  }
  size_t letters = 0;
  int64_t column = 0;
  // A fourth letter may be read so that "ABCD1" fails at the next check instead of being read as
  // "ABC". Letters count in bijective base 26: "AB" gives 1*26+2 = 28, which is column index 27.
  while (i < t.size() && IsAsciiLetter(t[i]) && letters < 4) {
    column = column * 26 + (AsciiUpper(t[i]) - u'A' + 1);
    ++i;
    ++letters;
  }
  if (letters > 3) return false;
  if (letters > 0) {
    if (column - 1 > kMaxColumn) return false;
    c->has_column = true;
    c->column = static_cast<int32_t>(column - 1);
  }
  size_t before_row = i;
  if (i < t.size() && t[i] == u'$') {
    c->row_absolute = true;
    ++i;
  }
  int64_t row = 0;
  size_t digits = 0;
  // Reading stops after eight digits, and a ninth digit fails the corner instead of splitting the
  // number. Row 0 fails too, because rows are stored from 0 as the number minus one.
  while (i < t.size() && IsAsciiDigit(t[i]) && digits < 8) {
    row = row * 10 + (t[i] - u'0');
    ++i;
    ++digits;
  }
  if (digits > 0) {
    if (row < 1 || row - 1 > kMaxRow || (i < t.size() && IsAsciiDigit(t[i])))
      return false;
    c->has_row = true;
    c->row = static_cast<int32_t>(row - 1);
  } else {
    // A "$" with no row after it belongs to nothing.
    if (c->row_absolute) return false;
    // With no digits the position goes back before any "$", so a column like "C" has length 1.
    i = before_row;
  }
  if (!c->has_column && !c->has_row) return false;
  c->length = i - pos;
  return true;
}

// A sheet prefix at pos ("Foglio2!" or "'Conti 2024'!"): the sheet and the
// length of the prefix; false when none, or when it names no sheet.
bool ReadSheetPrefix(std::u16string_view t, size_t pos, const FormatSettings& s,
                     const Workbook& workbook, Sheet** sheet, size_t* length) {
  // A quoted name turns a doubled apostrophe into one and fails when it is unterminated. An
  // unquoted name runs up to "!" or a delimiter. It is a prefix only when "!" follows it and the
  // workbook has a sheet of that name.
  std::u16string name;
  size_t i = pos;
  if (i < t.size() && t[i] == u'\'') {
    ++i;
    for (;;) {
      if (i >= t.size()) return false;
      if (t[i] == u'\'') {
        if (i + 1 < t.size() && t[i + 1] == u'\'') {
          name.push_back(u'\'');
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      name.push_back(t[i++]);
    }
  } else {
    while (i < t.size() && t[i] != u'!' && !s.IsDelimiter(t[i]))
      name.push_back(t[i++]);
  }
  if (name.empty() || i >= t.size() || t[i] != u'!') return false;
  *sheet = workbook.FindSheet(name);
  if (*sheet == nullptr) return false;
  *length = i + 1 - pos;
  return true;
}

// A reference at pos (sheet prefix, corner, ":" and a second corner);
// false when none starts there.
bool ReadReference(std::u16string_view t, size_t pos, const FormatSettings& s,
                   const Workbook& workbook, ReferenceSpan* span) {
  size_t i = pos;
  Sheet* sheet = nullptr;
  size_t prefix = 0;
  // A failed prefix leaves i at pos, so the corner is read from the start.
  if (ReadSheetPrefix(t, i, s, workbook, &sheet, &prefix)) i += prefix;
  Corner first, second;
  if (!ReadCorner(t, i, &first)) return false;
  i += first.length;
  bool area = false;
  if (i < t.size() && t[i] == u':') {
    size_t j = i + 1;
    Sheet* second_sheet = nullptr;
    size_t second_prefix = 0;
    if (ReadSheetPrefix(t, j, s, workbook, &second_sheet, &second_prefix))
      j += second_prefix;
    // Both corners must be of the same kind ("A1:B2", "A:C", "3:5"). In "A1:C" there is no area,
    // so the reference is "A1" alone, since ":" may end a reference.
    if (ReadCorner(t, j, &second) && second.has_column == first.has_column &&
        second.has_row == first.has_row) {
      area = true;
      i = j + second.length;
    }
  }
  // A lone column or row is no reference; a cell needs both parts.
  if (!area && !(first.has_column && first.has_row)) return false;
  // This rejects words that only begin like references: "A1B", or "LOG10" followed by "(".
  if (i < t.size() && !EndsReference(t[i], s)) return false;
  if (!area) second = first;
  CellArea a;
  // A whole column spans every row and a whole row spans every column: "3:5" gives left 0, right
  // kMaxColumn, top 2, bottom 4.
  a.left = first.has_column ? first.column : 0;
  a.right = second.has_column ? second.column : kMaxColumn;
  if (!first.has_column) a.right = kMaxColumn;
  a.top = first.has_row ? first.row : 0;
  a.bottom = second.has_row ? second.row : kMaxRow;
  if (!first.has_row) a.bottom = kMaxRow;
  span->start = pos;
  span->length = i - pos;
  span->sheet = sheet;
  span->area = a.Normalized();
  return true;
}

}  // namespace

std::vector<ReferenceSpan> FindReferenceSpans(std::u16string_view text,
                                              const Workbook& workbook) {
  const FormatSettings& s = workbook.format_settings();
  std::vector<ReferenceSpan> spans;
  // Formulas in R1C1 syntax yield no spans.
  if (!IsFormula(text, s) || s.r1c1_reference) return spans;
  std::vector<bool> quoted = QuotedCharacters(text).quoted;
  size_t i = s.operators[FormulaOperator::kEqual].size();
  // References are tried only at the start or after a delimiter, so the "G10" inside "LOG10" is
  // never taken for one.
  bool after_delimiter = true;
  while (i < text.size()) {
    char16_t c = text[i];
    // A text in double quotes is skipped whole, whatever it contains.
    if (c == u'"') {
      while (i < text.size() && quoted[i]) ++i;
      after_delimiter = true;
      continue;
    }
    ReferenceSpan span;
    if (after_delimiter && ReadReference(text, i, s, workbook, &span)) {
      spans.push_back(span);
      i = span.end();
      after_delimiter = false;
      continue;
    }
    if (c == u'\'') {
      // A quoted name that is no sheet prefix.
      while (i < text.size() && quoted[i]) ++i;
      // The skipped apostrophe run did not start a sheet prefix that ReadReference accepted.
      after_delimiter = false;
      continue;
    }
    // "!" never makes the next character a candidate, whatever IsDelimiter says of it.
    after_delimiter = s.IsDelimiter(c) && c != u'!';
    ++i;
  }
  return spans;
}

std::optional<ReferenceSpan> ResolveGoToText(std::u16string_view text,
                                             const Workbook& workbook,
                                             Sheet* current) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  const FormatSettings& s = workbook.format_settings();
  if (!s.r1c1_reference) {
    // The text is read after the equal operator, as it would be in a formula. The span's start is
    // then moved back to be relative to the trimmed text.
    std::u16string formula = s.operators[FormulaOperator::kEqual];
    const size_t start = formula.size();
    formula += text;
    ReferenceSpan span;
    if (ReadReference(formula, start, s, workbook, &span) &&
        span.end() == formula.size()) {
      if (span.sheet == nullptr) span.sheet = current;
      span.start -= start;
      return span;
    }
  }
  DefinedNames* names = workbook.defined_names();
  // A name scoped to the current sheet wins over a workbook-wide name with the same text.
  DefinedName* name = names->Find(text, current);
  if (name == nullptr) name = names->Find(text, nullptr);
  ReferenceSpan span;
  Sheet* sheet = nullptr;
  if (name == nullptr || !name->IsCellReference(&span.area, &sheet))
    return std::nullopt;
  span.sheet = sheet != nullptr ? sheet : current;
  // start stays 0, so the span covers the whole trimmed text.
  span.length = text.size();
  return span;
}

bool CanPointAt(std::u16string_view text, size_t caret,
                const FormatSettings& s) {
  size_t eq = s.operators[FormulaOperator::kEqual].size();
  // The caret must not stand inside the equal operator or past the end of the text.
  if (!IsFormula(text, s) || caret < eq || caret > text.size()) return false;
  std::vector<bool> quoted = QuotedCharacters(text).quoted;
  // What follows must end an operand.
  if (caret < text.size()) {
    char16_t next = text[caret];
    if (!(next == u' ' || EndsReference(next, s))) return false;
  }
  size_t j = caret;
  while (j > eq && text[j - 1] == u' ') --j;
  if (j == eq) return true;  // right after the "="
  char16_t before = text[j - 1];
  switch (before) {
    case u'(':
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'^':
    case u'&':
    case u'<':
    case u'>':
    case u'=':
    case u':':
    case u',':
      // An operator inside quotes is text, not an operator. "," is accepted even when the list
      // separator is another character.
      return !quoted[j - 1];
    default:
      return before == s.list_separator && !quoted[j - 1];
  }
}

std::u16string PointedReferenceText(const Sheet* sheet, const CellArea& area) {
  std::u16string out;
  // A sheet prefix needs an explicit "!" after the name text. Rows are stored from 0, so row 0 is
  // written as "1".
  if (sheet != nullptr) out = SheetNameText(sheet) + u"!";
  auto cell = [&](int32_t row, int32_t column) {
    out += ColumnName(column);
    out += AsciiToUtf16(std::to_string(row + 1));
  };
  cell(area.top, area.left);
  if (!area.IsSingleCell()) {
    out += u':';
    cell(area.bottom, area.right);
  }
  return out;
}

std::u16string CycleAbsolute(std::u16string_view reference) {
  // The corners start after the last "!" that is not inside quotes.
  std::vector<bool> quoted = QuotedCharacters(reference).quoted;
  size_t start = 0;
  // Only the last unquoted "!" counts: in "'a!b'!C3" the corners start after the second one.
  for (size_t i = 0; i < reference.size(); ++i) {
    if (reference[i] == u'!' && !quoted[i]) start = i + 1;
  }
  std::vector<Corner> corners;
  std::vector<size_t> positions;
  size_t i = start;
  // At most two corners joined by one ":" are accepted; any other character leaves the text
  // unchanged.
  while (i < reference.size()) {
    Corner c;
    if (!ReadCorner(reference, i, &c)) return std::u16string(reference);
    corners.push_back(c);
    positions.push_back(i);
    i += c.length;
    if (i == reference.size()) break;
    if (reference[i] != u':' || corners.size() == 2)
      return std::u16string(reference);
    ++i;
  }
  // An empty text, or nothing after the prefix, is returned unchanged.
  if (corners.empty()) return std::u16string(reference);
  // A1 -> $A$1 -> A$1 -> $A1 -> A1, on the parts the corner has.
  const Corner& f = corners.front();
  bool column_abs = f.column_absolute, row_abs = f.row_absolute;
  // Every corner is written with the first corner's new flags: "$A$1:B2" becomes "A$1:B$2".
  if (f.has_column && f.has_row) {
    if (!column_abs && !row_abs) {
      column_abs = row_abs = true;
    } else if (column_abs && row_abs) {
      column_abs = false;
    } else if (!column_abs && row_abs) {
      column_abs = true;
      row_abs = false;
    } else {
      column_abs = false;
    }
  } else if (f.has_column) {
    // A whole column or a whole row only toggles its one "$": "A" becomes "$A", and "$A" becomes
    // "A".
    column_abs = !column_abs;
  } else {
    row_abs = !row_abs;
  }
  std::u16string out(reference.substr(0, start));
  for (size_t k = 0; k < corners.size(); ++k) {
    const Corner& c = corners[k];
    if (k > 0) out += u':';
    if (c.has_column) {
      if (column_abs) out += u'$';
      out += ColumnName(c.column);
    }
    if (c.has_row) {
      if (row_abs) out += u'$';
      out += AsciiToUtf16(std::to_string(c.row + 1));
    }
  }
  return out;
}

std::optional<CallAtCaret> FindCallAtCaret(std::u16string_view text,
                                           size_t caret,
                                           const FormatSettings& s) {
  if (!IsFormula(text, s) || caret > text.size()) return std::nullopt;
  std::vector<bool> quoted = QuotedCharacters(text).quoted;
  struct Frame {
    std::u16string name;  // empty for plain parentheses and arrays
    // argument counts the list separators met inside this frame before the caret.
    size_t argument = 0;
  };
  std::vector<Frame> frames;
  for (size_t i = s.operators[FormulaOperator::kEqual].size(); i < caret; ++i) {
    if (quoted[i]) continue;
    char16_t c = text[i];
    if (c == u'(') {
      // The call's name is the run of characters before "(", back to a delimiter, "!" or a quoted
      // character. It is empty when "(" follows an operator.
      size_t b = i;
      while (b > 0 && !quoted[b - 1] && !s.IsDelimiter(text[b - 1]) &&
             text[b - 1] != u'!')
        --b;
      frames.push_back({std::u16string(text.substr(b, i - b)), 0});
    } else if (c == u'{') {
      frames.push_back({});
    } else if (c == u')' || c == u'}') {
      // A closing bracket with no opening one is ignored.
      if (!frames.empty()) frames.pop_back();
    } else if (c == s.list_separator && !frames.empty()) {
      // A separator inside a plain parenthesis or an array counts for that frame, not for the call
      // around it.
      ++frames.back().argument;
    }
  }
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    if (!it->name.empty() && IsAsciiLetter(it->name.front()))
      return CallAtCaret{it->name, it->argument};
    if (!it->name.empty()) break;
  }
  // Inside plain parentheses the enclosing call still holds the caret.
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    if (!it->name.empty() && IsAsciiLetter(it->name.front()))
      return CallAtCaret{it->name, it->argument};
  }
  return std::nullopt;
}

size_t NameStartBefore(std::u16string_view text, size_t caret,
                       const FormatSettings& s) {
  if (!IsFormula(text, s) || caret > text.size()) return caret;
  std::vector<bool> quoted = QuotedCharacters(text).quoted;
  size_t eq = s.operators[FormulaOperator::kEqual].size();
  size_t b = caret;
  // The walk goes back over name characters and stops at a quoted character, a delimiter, "!", "$"
  // or the equal operator.
  while (b > eq && !quoted[b - 1] && !s.IsDelimiter(text[b - 1]) &&
         text[b - 1] != u'!' && text[b - 1] != u'$')
    --b;
  // No characters before the caret, or a run that starts with something other than a letter such
  // as "12", means no name is being typed.
  if (b == caret || !IsAsciiLetter(text[b])) return caret;
  // After a sheet prefix, a "$" or an area's ":" it is part of a
  // reference.
  if (b > eq && (text[b - 1] == u'!' || text[b - 1] == u'$' ||
                 text[b - 1] == u':' || quoted[b - 1]))
    return caret;
  return b;
}

std::u16string WithOpenCallsClosed(std::u16string_view text) {
  Quoting quoting = QuotedCharacters(text);
  // A text in quotes left open is no call left open.
  if (quoting.open) return std::u16string(text);
  const std::vector<bool>& quoted = quoting.quoted;
  int open = 0;
  // Only unquoted brackets count. A ")" with no opening one leaves the text unchanged, and so does
  // an unclosed "{". "=(A1+(B1" gets two closing parentheses.
  for (size_t i = 0; i < text.size(); ++i) {
    if (quoted[i]) continue;
    if (text[i] == u'(') ++open;
    if (text[i] == u')' && --open < 0) return std::u16string(text);
  }
  std::u16string out(text);
  out.append(static_cast<size_t>(open), u')');
  return out;
}

}  // namespace numira
