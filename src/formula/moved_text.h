// Recognising a formula text that is another one moved along its column.
//
// Files written by many programs repeat a formula down a column one cell at
// a time: "SUM(A1:I1)", "SUM(A2:I2)", ... Such a text is the formula above
// it moved by the rows between them, so a reader can copy the parsed
// formula instead of parsing its like again. A text qualifies when it has
// the same characters as the model's, save the row numbers of relative A1
// references, each of which differs by the move; and when the model's row
// numbers are exactly the rows of its parsed references, so that nothing
// this scan takes for a reference (a sheet called "AB1", a name) is read
// otherwise by the parser.
#ifndef NUMIRA_FORMULA_MOVED_TEXT_H_
#define NUMIRA_FORMULA_MOVED_TEXT_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace numira {

class Formula;

// The digits of a row number in an A1 cell reference ("$B$12": "12").
struct RowMention {
  uint32_t pos = 0;  // of the first digit
  uint32_t length = 0;
  int32_t row = 0;  // 0-based
  bool absolute = false;
};

// The row numbers of the A1 references in a formula text, in order: a run of
// one to three letters and then digits, each optionally after "$", standing
// alone (not a function name, a sheet name, part of a longer word or inside
// quotes or brackets). False when the text cannot be followed: an
// unterminated quote or bracket, or a row number out of range.
bool FindRowMentions(std::u16string_view text, std::vector<RowMention>* out);

// Whether `mentions` are exactly the rows of the formula's references, in
// order, for a formula anchored at `anchor_row`.
bool MentionsMatchReferences(const Formula& formula, int32_t anchor_row,
                             std::span<const RowMention> mentions);

// Whether `to` is `from` moved by `rows` rows: equal outside the row
// numbers; absolute rows equal, relative ones `rows` apart.
bool IsMovedText(std::u16string_view from,
                 std::span<const RowMention> from_rows, std::u16string_view to,
                 std::span<const RowMention> to_rows, int32_t rows);

}  // namespace numira

#endif  // NUMIRA_FORMULA_MOVED_TEXT_H_
