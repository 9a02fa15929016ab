// Finding and replacing text in the cells of a sheet or of the workbook, as
// the find and replace dialog asks for it.
#ifndef NUMIRA_MODEL_FIND_REPLACE_H_
#define NUMIRA_MODEL_FIND_REPLACE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/types.h"

namespace numira {

class Cell;
class Sheet;
class Workbook;

enum class FindLookIn : uint8_t {
  kFormulas,  // what the cell holds as typed: a formula's text, a number's
              // plain decimal text
  kValues,    // what the cell shows, formatted
};

// The text sought reads "*" as any run of characters, "?" as one character
// and "~" as making the next "*" or "?" plain.
struct FindOptions {
  bool whole_workbook = false;  // else the given sheet only
  bool by_columns = false;      // else row by row
  FindLookIn look_in = FindLookIn::kFormulas;
  bool match_case = false;
  bool whole_cell = false;  // the text must match the whole cell
  // Limits a sheet's search to an area (a selection of several cells).
  std::optional<CellArea> area;
};

struct FindHit {
  Sheet* sheet = nullptr;
  int32_t row = 0;
  int32_t column = 0;
  bool operator==(const FindHit&) const = default;
};

// One search: the compiled text sought with its options.
class CellFinder {
 public:
  // An empty text finds nothing.
  CellFinder(std::u16string_view what, const FindOptions& options);
  ~CellFinder();
  CellFinder(const CellFinder&) = delete;
  CellFinder& operator=(const CellFinder&) = delete;

  const FindOptions& options() const { return options_; }
  // Whether the cell's text (as `look_in` says) holds a match.
  bool Matches(Cell* cell) const;
  // The first hit after (row, column) of `from.sheet` in the search order,
  // going on through the later sheets (with whole_workbook) and round to
  // the start; the starting cell itself comes last.
  std::optional<FindHit> FindNext(const FindHit& from) const;
  // Every hit, in the search order, from the start of `sheet` (and of the
  // sheets after it, round to the one before it, with whole_workbook).
  std::vector<FindHit> FindAll(Sheet* sheet) const;
  // `text` with every match replaced by `with` (the whole text when the
  // whole cell must match); nothing when nothing matches.
  std::optional<std::u16string> ReplaceIn(std::u16string_view text,
                                          std::u16string_view with) const;

 private:
  struct Pattern;
  // The text of a cell that is searched.
  std::u16string SearchedText(Cell* cell) const;
  bool TextMatches(std::u16string_view text) const;
  // The sheets searched, starting with `first`.
  std::vector<Sheet*> Sheets(Sheet* first) const;
  // The existing, non-blank cells of a sheet's searched area, in order.
  std::vector<Cell*> OrderedCells(Sheet* sheet) const;

  FindOptions options_;
  std::unique_ptr<Pattern> pattern_;
};

// Replaces the matches in the cell's typed text (formulas are looked in
// whatever the options say): a formula is parsed again, a text stays a
// text, anything else is read as typed. False when nothing matched or the
// cell cannot change (part of an array formula). A replaced formula that no
// longer parses throws an Error naming the cell and changes nothing.
bool ReplaceInCell(const CellFinder& finder, Cell* cell,
                   std::u16string_view with);

// Every replacement of the search, from `sheet`, as one undo step; the
// number of cells changed. A formula that would not parse throws an Error
// naming its cell before anything changes.
int ReplaceAll(Workbook& workbook, Sheet* sheet, const CellFinder& finder,
               std::u16string_view with);

}  // namespace numira

#endif  // NUMIRA_MODEL_FIND_REPLACE_H_
