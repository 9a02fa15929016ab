/*
 * Finds and replaces text in cells with a compiled wildcard pattern. CellFinder holds the options
 * and the pattern. Matches, FindNext and FindAll walk each searched sheet's non-blank cells in row
 * or column order, and ReplaceIn rewrites one text. ReplaceInCell and ReplaceAll build each cell's
 * new text with NewText, which skips locked cells of protected sheets and array-formula cells and
 * throws when a replaced formula no longer parses. They then store the text inside one undo
 * action; ReplaceAll builds every text before it stores any, so a throw leaves every cell
 * unchanged.
 */
#include "model/find_replace.h"

#include <algorithm>

#include "formula/parser.h"
#include "formula/wildcard.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/formula_link.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {

struct CellFinder::Pattern {
  WildcardPattern wildcard;
};

CellFinder::CellFinder(std::u16string_view what, const FindOptions& options)
    : options_(options) {
  // With an empty text pattern_ stays null, and every search and replacement returns nothing.
  if (what.empty()) return;
  pattern_ = std::make_unique<Pattern>(Pattern{WildcardPattern(
      what, WildcardPattern::Options{.ignore_case = !options.match_case,
                                     .doubled_quotes = false})});
}

CellFinder::~CellFinder() = default;

std::u16string CellFinder::SearchedText(Cell* cell) const {
  if (options_.look_in == FindLookIn::kFormulas) return cell->EditText();
  return cell->GetDisplayValue().text;
}

bool CellFinder::TextMatches(std::u16string_view text) const {
  if (!pattern_ || text.empty()) return false;
  std::u16string upper;
  // Without match case the text is upper-cased with its character positions kept, for the pattern
  // compiled with ignore_case.
  if (!options_.match_case) {
    UpperCaseKeepingPositions(text, &upper);
    text = upper;
  }
  // Whole cell: the pattern must cover the full text. Otherwise a match anywhere will do, and Find
  // returns a negative position when there is none.
  if (options_.whole_cell) return pattern_->wildcard.Matches(text);
  return pattern_->wildcard.Find(text, 0) >= 0;
}

bool CellFinder::Matches(Cell* cell) const {
  return cell != nullptr && !cell->IsBlank() && TextMatches(SearchedText(cell));
}

std::vector<Sheet*> CellFinder::Sheets(Sheet* first) const {
  if (!options_.whole_workbook) return {first};
  Workbook* book = first->workbook();
  std::vector<Sheet*> sheets;
  int start = book->IndexOfSheet(first);
  // The modulo wraps round from first's index. With four sheets and first at index 2, the order is
  // 2, 3, 0, 1.
  for (int i = 0; i < book->sheet_count(); ++i) {
    Sheet* sheet = book->sheet((start + i) % book->sheet_count());
    // Hidden sheets cannot show what is found in them.
    if (sheet == first || sheet->Visible()) sheets.push_back(sheet);
  }
  return sheets;
}

std::vector<Cell*> CellFinder::OrderedCells(Sheet* sheet) const {
  // The area limits only a single-sheet search; across the workbook every sheet is searched whole.
  CellArea area = options_.area && !options_.whole_workbook ? *options_.area
                                                            : CellArea::Whole();
  std::vector<Cell*> cells;
  sheet->ForEachCellFast(area, [&](Cell* cell) {
    if (!cell->IsBlank()) cells.push_back(cell);
  });
  if (options_.by_columns) {
    // stable_sort keeps the order the walk gave within each column.
    std::stable_sort(cells.begin(), cells.end(), [](Cell* a, Cell* b) {
      return a->ColumnIndex() < b->ColumnIndex();
    });
  }
  return cells;
}

std::optional<FindHit> CellFinder::FindNext(const FindHit& from) const {
  if (!pattern_ || from.sheet == nullptr) return std::nullopt;
  // Position keys in the search order.
  auto key = [this](int32_t row, int32_t column) {
    // The major coordinate goes in the high 32 bits, so keys compare in search order. Row by row,
    // (2,5) gives 2<<32|5 and comes before (3,0) at 3<<32.
    return options_.by_columns ? (static_cast<int64_t>(column) << 32) | row
                               : (static_cast<int64_t>(row) << 32) | column;
  };
  const int64_t start = key(from.row, from.column);
  auto hit = [](Cell* cell) {
    return FindHit{cell->sheet(), cell->RowIndex(), cell->ColumnIndex()};
  };
  // The start sheet splits at the first key after the start. The cells after it come first, then
  // the other sheets from index 1 on (index 0 is the start sheet). The start sheet's earlier cells
  // come last, the start cell among them.
  std::vector<Cell*> first = OrderedCells(from.sheet);
  auto after = std::find_if(first.begin(), first.end(), [&](Cell* c) {
    return key(c->RowIndex(), c->ColumnIndex()) > start;
  });
  for (auto it = after; it != first.end(); ++it) {
    if (Matches(*it)) return hit(*it);
  }
  std::vector<Sheet*> sheets = Sheets(from.sheet);
  for (size_t i = 1; i < sheets.size(); ++i) {
    for (Cell* cell : OrderedCells(sheets[i])) {
      if (Matches(cell)) return hit(cell);
    }
  }
  for (auto it = first.begin(); it != after; ++it) {
    if (Matches(*it)) return hit(*it);
  }
  return std::nullopt;
}

std::vector<FindHit> CellFinder::FindAll(Sheet* sheet) const {
  std::vector<FindHit> hits;
  if (!pattern_ || sheet == nullptr) return hits;
  for (Sheet* s : Sheets(sheet)) {
    for (Cell* cell : OrderedCells(s)) {
      if (Matches(cell))
        hits.push_back({s, cell->RowIndex(), cell->ColumnIndex()});
    }
  }
  return hits;
}

std::optional<std::u16string> CellFinder::ReplaceIn(
    std::u16string_view text, std::u16string_view with) const {
  // Positions found in the upper-cased copy slice the original text, which is why the upper-casing
  // must keep positions.
  if (!pattern_ || text.empty()) return std::nullopt;
  std::u16string upper;
  std::u16string_view searched = text;
  if (!options_.match_case) {
    UpperCaseKeepingPositions(text, &upper);
    searched = upper;
  }
  // A whole-cell match replaces the entire text with `with`.
  if (options_.whole_cell) {
    if (!pattern_->wildcard.Matches(searched)) return std::nullopt;
    return std::u16string(with);
  }
  std::u16string result;
  size_t from = 0;
  bool found = false;
  // Each match copies the unmatched text before it and then `with`. Example: pattern "a?" in
  // "xaby" with "Z" matches positions 1 to 3, giving "xZ"; the next search fails, and the tail "y"
  // makes "xZy".
  while (from < searched.size()) {
    size_t end = 0;
    int64_t at = pattern_->wildcard.FindSpan(searched, from, &end);
    if (at < 0) break;
    found = true;
    auto start = static_cast<size_t>(at);
    result.append(text.substr(from, start - from));
    result.append(with);
    // Copying one character and stepping past it keeps an empty match from repeating at the same
    // place forever.
    if (end == start) {  // an empty match: keep the character and go on
      if (start >= text.size()) {
        from = start;
        break;
      }
      result.push_back(text[start]);
      end = start + 1;
    }
    from = end;
  }
  if (!found) return std::nullopt;
  // min keeps the tail's start within the text.
  result.append(text.substr(std::min(from, text.size())));
  return result;
}

namespace {

// A cell that a replacement may change: not a locked cell of a protected
// sheet, not part of an array formula.
bool Replaceable(Cell* cell) {
  if (cell->sheet()->Protected() && (cell->StyleHandle()->flags & kStyleLocked))
    return false;
  CellArea area;
  // A formula cell is refused when its formula spans an array area. Any other cell is refused when
  // it shows an element of another cell's array formula.
  if (Formula* formula = cell->GetFormula())
    return !FormulaArrayArea(formula, &area);
  Variant element;
  return !ArrayElementAt(cell->sheet(), cell->RowIndex(), cell->ColumnIndex(),
                         &element);
}

bool IsFormulaText(const Cell* cell, std::u16string_view text) {
  const std::u16string& equal =
      cell->workbook()->format_settings().operators[FormulaOperator::kEqual];
  // A text cell is never treated as a formula. Other text counts as one when it starts with the
  // workbook's equal operator and has more after it.
  return cell->ValueKind() != CellValueKind::kString &&
         text.starts_with(equal) && text.size() > equal.size();
}

// The cell's new typed text, or nothing; throws when it would be a formula
// that does not parse.
std::optional<std::u16string> NewText(const CellFinder& finder, Cell* cell,
                                      std::u16string_view with) {
  if (cell == nullptr || cell->IsBlank() || !Replaceable(cell))
    return std::nullopt;
  std::optional<std::u16string> text = finder.ReplaceIn(cell->EditText(), with);
  // Only formula text is checked for syntax errors. The message names the cell by its column name
  // and one-based row; row index 4 shows as 5.
  if (text && IsFormulaText(cell, *text) &&
      FindSyntaxError(*text, cell->workbook())) {
    throw Error(FormatText(
        GetResourceText(sReplaceBreaksFormula),
        ColumnName(cell->ColumnIndex()) +
            IntegerToText(static_cast<int64_t>(cell->RowIndex()) + 1)));
  }
  return text;
}

void Store(Cell* cell, const std::u16string& text) {
  // A text cell keeps the new text as a string. Any other cell takes it as typed, so numbers and
  // formulas are read again.
  if (cell->ValueKind() == CellValueKind::kString) {
    cell->SetString(text);
  } else {
    cell->EnterText(text);
  }
}

}  // namespace

bool ReplaceInCell(const CellFinder& finder, Cell* cell,
                   std::u16string_view with) {
  std::optional<std::u16string> text = NewText(finder, cell, with);
  if (!text) return false;
  // The store forms a single undo action of the replace kind.
  ActionScope action(cell->workbook(), HistoryActionKind::kReplace);
  Store(cell, *text);
  return true;
}

int ReplaceAll(Workbook& workbook, Sheet* sheet, const CellFinder& finder,
               std::u16string_view with) {
  // Every new text is made (and checked) before anything changes.
  std::vector<std::pair<FindHit, std::u16string>> changes;
  for (const FindHit& hit : finder.FindAll(sheet)) {
    // Cells are looked up again by position, and hits that NewText turns down are left out.
    Cell* cell = hit.sheet->cell(hit.row, hit.column);
    if (std::optional<std::u16string> text = NewText(finder, cell, with))
      changes.push_back({hit, std::move(*text)});
  }
  // With nothing to change, no undo action is opened.
  if (changes.empty()) return 0;
  ActionScope action(&workbook, HistoryActionKind::kReplace);
  UpdateLock<Workbook> lock(&workbook);
  for (const auto& [hit, text] : changes)
    Store(hit.sheet->cell(hit.row, hit.column), text);
  return static_cast<int>(changes.size());
}

}  // namespace numira
