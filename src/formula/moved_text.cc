#include "formula/moved_text.h"

#include "formula/formula.h"
#include "model/types.h"

namespace numira {
namespace {

bool IsAsciiLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Characters that continue a word: a name, a number, a function or sheet
// name, a reference.
bool IsWordChar(char16_t c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == u'_' || c == u'.' ||
         c == u'\\' || c == u'?' || c == u'$' || c >= 0x80;
}

// Position after the quoted text opening at `pos` (doubled quotes stand for
// one), or npos.
size_t SkipQuoted(std::u16string_view text, size_t pos) {
  char16_t q = text[pos];
  for (size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] != q) continue;
    if (i + 1 < text.size() && text[i + 1] == q) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return std::u16string_view::npos;
}

// Position after the bracketed text opening at `pos` (brackets nest), or
// npos.
size_t SkipBrackets(std::u16string_view text, size_t pos) {
  int level = 0;
  for (size_t i = pos; i < text.size(); ++i) {
    if (text[i] == u'[') ++level;
    if (text[i] == u']' && --level == 0) return i + 1;
  }
  return std::u16string_view::npos;
}

// The row digits of `word` when it is an A1 cell reference: "$"?, one to
// three letters, "$"?, a row number without leading zero.
bool RowOfWord(std::u16string_view word, size_t* digits_at, int32_t* row) {
  size_t i = 0;
  if (i < word.size() && word[i] == u'$') ++i;
  size_t letters = i;
  while (i < word.size() && IsAsciiLetter(word[i])) ++i;
  if (i == letters || i - letters > 3) return false;
  if (i < word.size() && word[i] == u'$') ++i;
  size_t digits = i;
  if (i == word.size() || word.size() - i > 7 || word[i] == u'0') return false;
  int32_t value = 0;
  for (; i < word.size(); ++i) {
    if (!IsDigit(word[i])) return false;
    value = value * 10 + (word[i] - u'0');
  }
  if (value > kMaxRow + 1) return false;
  *digits_at = digits;
  *row = value - 1;
  return true;
}

}  // namespace

bool FindRowMentions(std::u16string_view text, std::vector<RowMention>* out) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    char16_t c = text[i];
    if (c == u'"' || c == u'\'') {
      i = SkipQuoted(text, i);
      if (i == std::u16string_view::npos) return false;
      continue;
    }
    if (c == u'[') {
      i = SkipBrackets(text, i);
      if (i == std::u16string_view::npos) return false;
      continue;
    }
    if (!IsWordChar(c)) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < text.size() && IsWordChar(text[i])) ++i;
    // A function's or a sheet's name, or the book of an external one.
    if (i < text.size() &&
        (text[i] == u'(' || text[i] == u'!' || text[i] == u'[')) {
      continue;
    }
    size_t digits;
    int32_t row;
    std::u16string_view word = text.substr(start, i - start);
    if (!RowOfWord(word, &digits, &row)) continue;
    RowMention m;
    m.pos = static_cast<uint32_t>(start + digits);
    m.length = static_cast<uint32_t>(word.size() - digits);
    m.row = row;
    m.absolute = word[digits - 1] == u'$';
    out->push_back(m);
  }
  return true;
}

bool MentionsMatchReferences(const Formula& formula, int32_t anchor_row,
                             std::span<const RowMention> mentions) {
  if (formula.HasSyntaxError()) return false;
  size_t next = 0;
  auto corner = [&](const ReferenceComponent& row) {
    if (row.whole()) return true;  // a whole column shows no row
    if (row.invalid() || next == mentions.size()) return false;
    const RowMention& m = mentions[next++];
    return m.absolute == row.absolute() && m.row == row.Effective(anchor_row);
  };
  const std::vector<FormulaReference>& refs = formula.refs();
  for (const FormulaToken& t : formula.tokens()) {
    if (t.kind != TokenKind::kReference) continue;
    if (t.index >= refs.size()) return false;
    const FormulaReference& r = refs[t.index];
    if (!corner(r.row1) || (r.is_area && !corner(r.row2))) return false;
  }
  return next == mentions.size();
}

bool IsMovedText(std::u16string_view from,
                 std::span<const RowMention> from_rows, std::u16string_view to,
                 std::span<const RowMention> to_rows, int32_t rows) {
  if (from_rows.size() != to_rows.size()) return false;
  size_t a = 0, b = 0;
  for (size_t k = 0; k < from_rows.size(); ++k) {
    const RowMention& f = from_rows[k];
    const RowMention& t = to_rows[k];
    if (from.substr(a, f.pos - a) != to.substr(b, t.pos - b)) return false;
    if (f.absolute != t.absolute) return false;
    if (f.absolute ? t.row != f.row : t.row - f.row != rows) return false;
    a = f.pos + f.length;
    b = t.pos + t.length;
  }
  return from.substr(a) == to.substr(b);
}

}  // namespace numira
