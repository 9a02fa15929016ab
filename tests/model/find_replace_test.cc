// Finding and replacing in cells: what matches under each option, the order
// hits come in, and what a replacement leaves in the cell.
#include "model/find_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/cell_style.h"
#include "model/formula_link.h"
#include "model/history.h"
#include "model_fixture.h"
#include "platform/errors.h"

namespace numira {
namespace {

class FindReplaceTest : public WorkbookTest {
 protected:
  // History is on so that the tests can count the undo steps added by replacements.
  FindReplaceTest() { book->SetHistoryEnabled(true); }
  // Types the text into the cell as the user would.
  Cell* Typed(int32_t row, int32_t column, std::u16string_view text,
              std::u16string_view format = {}) {
    Cell* cell = CellAt(row, column);
    // The number format is set before typing, so the text is read under it.
    if (!format.empty()) cell->Style().DataFormat().SetFormatCode(format);
    cell->EnterText(text);
    return cell;
  }
};

// One row of WhatMatches: what is typed into B6 with an optional format, the search text, the
// options, and whether the cell should match.
struct MatchCase {
  const char16_t* typed;
  const char16_t* format;  // number format code, or empty
  const char16_t* what;
  FindLookIn look_in;
  bool match_case;
  bool whole_cell;
  bool matches;
};

constexpr FindLookIn kFormulas = FindLookIn::kFormulas;
constexpr FindLookIn kValues = FindLookIn::kValues;

TEST_F(FindReplaceTest, WhatMatches) {
  // A1 = 5, so =SOMMA(A1;2) in the cases below computes to 7.
  Typed(0, 0, u"5");  // A1, read by the formulas below
  // Case folding treats À as the same letter in another case but not as A, so CITTÀ finds Città
  // only without match_case and citta never finds città; typed numbers use a decimal comma and a
  // dot for thousands.
  const MatchCase kCases[] = {
      // Case, and accents that are letters of their own.
      {u"Città", u"", u"CITTÀ", kFormulas, false, false, true},
      {u"Città", u"", u"CITTÀ", kFormulas, true, false, false},
      {u"Città", u"", u"Città", kFormulas, true, false, true},
      {u"città", u"", u"citta", kFormulas, false, false, false},
      {u"perché no", u"", u"PERCHÉ", kValues, false, false, true},
      {u"Perché", u"", u"perche", kValues, false, false, false},
      // Part of the cell, or the whole cell.
      {u"Roma", u"", u"rom", kFormulas, false, false, true},
      {u"Roma", u"", u"rom", kFormulas, false, true, false},
      {u"Roma", u"", u"ROMA", kFormulas, false, true, true},
      // Wildcards, and "~" making them plain.
      {u"Rossi Mario", u"", u"r?ssi*", kFormulas, false, true, true},
      {u"Rossi Mario", u"", u"ro*io", kFormulas, false, true, true},
      {u"Rossi Mario", u"", u"ro*ia", kFormulas, false, true, false},
      {u"banana", u"", u"an?n", kFormulas, false, false, true},
      {u"banana", u"", u"a*", kFormulas, false, true, false},
      {u"5*3", u"", u"~*", kFormulas, false, false, true},
      {u"53", u"", u"~*", kFormulas, false, false, false},
      {u"Chi?", u"", u"i~?", kFormulas, false, true, false},
      {u"Chi?", u"", u"chi~?", kFormulas, false, true, true},
      {u"Chi", u"", u"chi~?", kFormulas, false, false, false},
      {u"dire \"sì\"", u"", u"\"sì\"", kFormulas, false, false, true},
      // Numbers: as stored among formulas, as shown among values.
      {u"1234,5", u"#,##0.00", u"1234,5", kFormulas, false, false, true},
      {u"1234,5", u"#,##0.00", u"1.234,50", kFormulas, false, false, false},
      {u"1234,5", u"#,##0.00", u"1.234,50", kValues, false, true, true},
      {u"1234,5", u"#,##0.00", u"1234,5", kValues, false, false, false},
      {u"0,25", u"0%", u"25%", kValues, false, true, true},
      {u"0,25", u"0%", u"25", kFormulas, false, false, true},
      // Formulas: their text among formulas, their result among values.
      {u"=SOMMA(A1;2)", u"", u"somma", kFormulas, false, false, true},
      {u"=SOMMA(A1;2)", u"", u"=SOMMA(A1;2)", kFormulas, false, true, true},
      {u"=SOMMA(A1;2)", u"", u"somma", kValues, false, false, false},
      {u"=SOMMA(A1;2)", u"", u"7", kValues, false, true, true},
      {u"=SOMMA(A1;2)", u"", u"7", kFormulas, false, false, false},
      {u"=1/0", u"", u"#div/0!", kValues, false, true, true},
      // Errors typed are found by their Italian text.
      {u"#N/D", u"", u"#N/D", kFormulas, false, true, true},
  };
  // Each case is typed into B6 and freed afterwards, so no case sees another's cell; the failure
  // message shows the typed text and the look-in option.
  for (const MatchCase& c : kCases) {
    Cell* cell = Typed(5, 1, c.typed, c.format);
    FindOptions options;
    options.look_in = c.look_in;
    options.match_case = c.match_case;
    options.whole_cell = c.whole_cell;
    CellFinder finder(c.what, options);
    EXPECT_EQ(finder.Matches(cell), c.matches)
        << std::string(c.typed,
                       c.typed + std::char_traits<char16_t>::length(c.typed))
        << " / " << static_cast<int>(c.look_in);
    sheet->FreeCell(cell);
  }
}

TEST_F(FindReplaceTest, EmptyTextAndBlankCellsFindNothing) {
  Typed(0, 0, u"x");
  CellAt(1, 1);  // a blank cell
  // An empty search text finds nothing, and * matches the non-empty A1 but skips the blank cell
  // B2.
  EXPECT_TRUE(CellFinder(u"", {}).FindAll(sheet).empty());
  EXPECT_EQ(CellFinder(u"*", {}).FindAll(sheet),
            (std::vector<FindHit>{{sheet, 0, 0}}));
}

TEST_F(FindReplaceTest, HitsComeByRowsOrByColumnsAndWrapAround) {
  // Hits go in A1, C1, B2 and A4, while C3 holds other text.
  for (auto [row, column] : {std::pair{0, 0}, {0, 2}, {1, 1}, {3, 0}})
    Typed(row, column, u"chiave");
  Typed(2, 2, u"altro");
  struct OrderCase {
    bool by_columns;
    FindHit from;
    std::vector<FindHit> expected;  // FindAll; FindNext from `from`
    FindHit next;
  };
  // By rows the order is A1, C1, B2, A4; by columns it runs down column A, then B, then C, giving
  // A1, A4, B2, C1.
  const OrderCase kCases[] = {
      {false,
       {sheet, 0, 0},
       {{sheet, 0, 0}, {sheet, 0, 2}, {sheet, 1, 1}, {sheet, 3, 0}},
       {sheet, 0, 2}},
      {true,
       {sheet, 0, 0},
       {{sheet, 0, 0}, {sheet, 3, 0}, {sheet, 1, 1}, {sheet, 0, 2}},
       {sheet, 3, 0}},
      // From the last hit round to the first; from an empty cell onwards.
      {false, {sheet, 3, 0}, {}, {sheet, 0, 0}},
      {false, {sheet, 0, 1}, {}, {sheet, 0, 2}},
      {true, {sheet, 2, 0}, {}, {sheet, 3, 0}},
      {true, {sheet, 5, 5}, {}, {sheet, 0, 0}},
  };
  // An empty expected list skips the FindAll check and tests FindNext only; from A4 by rows it
  // wraps to A1, and from F6 by columns, past every hit, it wraps to A1.
  for (const OrderCase& c : kCases) {
    FindOptions options;
    options.by_columns = c.by_columns;
    CellFinder finder(u"CHIAVE", options);
    if (!c.expected.empty()) {
      EXPECT_EQ(finder.FindAll(sheet), c.expected);
    }
    std::optional<FindHit> next = finder.FindNext(c.from);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->row, c.next.row) << c.from.row << "," << c.from.column;
    EXPECT_EQ(next->column, c.next.column);
  }
  // The only hit is found again from itself.
  CellFinder only(u"altro", {});
  // With a single hit, wrapping around comes back to the start cell itself.
  EXPECT_EQ(only.FindNext({sheet, 2, 2}), (FindHit{sheet, 2, 2}));
  // With no hit at all, FindNext returns an empty optional.
  EXPECT_FALSE(CellFinder(u"assente", {}).FindNext({sheet, 0, 0}));
}

TEST_F(FindReplaceTest, WorkbookSearchGoesThroughTheOtherSheets) {
  Sheet* second = book->AppendSheet(u"Secondo");
  Sheet* hidden = book->AppendSheet(u"Nascosto");
  Sheet* third = book->AppendSheet(u"Terzo");
  second->CreateCell(4, 4)->EnterText(u"Lupo");
  hidden->CreateCell(0, 0)->EnterText(u"lupo");
  hidden->SetVisible(false);
  third->CreateCell(0, 0)->EnterText(u"lupo");
  Typed(1, 0, u"lupo");
  FindOptions sheet_only;
  // Without whole_workbook only the given sheet is searched, and Lupo matches lupo because case is
  // ignored.
  EXPECT_EQ(CellFinder(u"lupo", sheet_only).FindAll(second),
            (std::vector<FindHit>{{second, 4, 4}}));
  FindOptions everywhere;
  everywhere.whole_workbook = true;
  CellFinder finder(u"lupo", everywhere);
  // With whole_workbook the search starts on the given sheet, goes on through the later sheets and
  // wraps to earlier ones, skipping the hidden sheet.
  EXPECT_EQ(
      finder.FindAll(second),
      (std::vector<FindHit>{{second, 4, 4}, {third, 0, 0}, {sheet, 1, 0}}));
  EXPECT_EQ(finder.FindNext({second, 4, 4}), (FindHit{third, 0, 0}));
  EXPECT_EQ(finder.FindNext({third, 0, 0}), (FindHit{sheet, 1, 0}));
  // From the last hit, FindNext wraps back to the first sheet searched.
  EXPECT_EQ(finder.FindNext({sheet, 1, 0}), (FindHit{second, 4, 4}));
}

TEST_F(FindReplaceTest, AnAreaLimitsTheSearch) {
  Typed(0, 0, u"uno");
  Typed(5, 5, u"uno");
  FindOptions options;
  // Of takes column, row, column, row, so D4:I9 contains F6 but not A1.
  options.area = CellArea::Of(3, 3, 8, 8);
  EXPECT_EQ(CellFinder(u"uno", options).FindAll(sheet),
            (std::vector<FindHit>{{sheet, 5, 5}}));
}

// One row of the replacement test: the typed text, what to find, what to put in its place, the
// options, and the expected edit text, value kind and shown text.
struct ReplaceCase {
  const char16_t* typed;
  const char16_t* what;
  const char16_t* with;
  bool match_case;
  bool whole_cell;
  const char16_t* edit_text;  // what the cell then holds as typed
  CellValueKind kind;
  const char16_t* shown;
};

TEST_F(FindReplaceTest, ReplacingKeepsWhatKindOfCellItIs) {
  Typed(0, 0, u"5");  // A1
  // A1 = 5, so =MEDIA(A1;2) shows 3,5 and =SOMMA(B1;2) shows 2 with B1 empty; a?a matches ana in
  // banana to give bona, and n* from the first n takes the rest to give baX.
  const ReplaceCase kCases[] = {
      {u"mela rossa", u"rossa", u"verde", false, false, u"mela verde",
       CellValueKind::kString, u"mela verde"},
      {u"mela Rossa e rossa", u"ROSSA", u"blu", false, false, u"mela blu e blu",
       CellValueKind::kString, u"mela blu e blu"},
      {u"mela Rossa e rossa", u"rossa", u"blu", true, false,
       u"mela Rossa e blu", CellValueKind::kString, u"mela Rossa e blu"},
      // A text that now reads as a number or a formula stays a text.
      {u"abc", u"abc", u"123", false, false, u"123", CellValueKind::kString,
       u"123"},
      {u"x1", u"x", u"=", false, false, u"=1", CellValueKind::kString, u"=1"},
      // A number is read again as typed.
      {u"123", u"2", u"5", false, false, u"153", CellValueKind::kFloat, u"153"},
      {u"12,5", u",", u"", false, false, u"125", CellValueKind::kFloat, u"125"},
      // A formula is parsed again and computed.
      {u"=SOMMA(A1;2)", u"somma", u"MEDIA", false, false, u"=MEDIA(A1;2)",
       CellValueKind::kFormula, u"3,5"},
      {u"=SOMMA(A1;2)", u"A1", u"B1", false, false, u"=SOMMA(B1;2)",
       CellValueKind::kFormula, u"2"},
      // Wildcards replace what they match; a final "*" takes the rest.
      {u"banana", u"a?a", u"o", false, false, u"bona", CellValueKind::kString,
       u"bona"},
      {u"banana", u"n*", u"X", false, false, u"baX", CellValueKind::kString,
       u"baX"},
      {u"5*3", u"~*", u"x", false, false, u"5x3", CellValueKind::kString,
       u"5x3"},
      // The whole cell.
      {u"Roma", u"roma", u"Milano", false, true, u"Milano",
       CellValueKind::kString, u"Milano"},
      {u"Perché", u"PERCHÉ", u"Poiché", false, true, u"Poiché",
       CellValueKind::kString, u"Poiché"},
  };
  // Each case is typed into B6 and freed afterwards, so the cases stay independent.
  for (const ReplaceCase& c : kCases) {
    Cell* cell = Typed(5, 1, c.typed);
    FindOptions options;
    options.match_case = c.match_case;
    options.whole_cell = c.whole_cell;
    CellFinder finder(c.what, options);
    std::u16string label(c.typed);
    // ReplaceInCell returns true only when it changed the cell.
    EXPECT_TRUE(ReplaceInCell(finder, cell, c.with))
        << std::string(label.begin(), label.end());
    EXPECT_EQ(cell->EditText(), c.edit_text);
    EXPECT_EQ(cell->ValueKind(), c.kind);
    EXPECT_EQ(cell->GetDisplayValue().text, c.shown);
    sheet->FreeCell(cell);
  }
}

TEST_F(FindReplaceTest, NothingToReplaceChangesNothing) {
  Cell* cell = Typed(0, 0, u"Roma");
  int undo = book->history().UndoCount();
  FindOptions whole;
  whole.whole_cell = true;
  // Whole-cell rom does not match Roma and Milano is absent, so neither call edits the cell or
  // adds an undo step.
  EXPECT_FALSE(ReplaceInCell(CellFinder(u"rom", whole), cell, u"x"));
  EXPECT_FALSE(ReplaceInCell(CellFinder(u"Milano", {}), cell, u"x"));
  EXPECT_EQ(cell->EditText(), u"Roma");
  EXPECT_EQ(book->history().UndoCount(), undo);
}

TEST_F(FindReplaceTest, ReplaceAllIsOneUndoStep) {
  Typed(0, 0, u"5");
  // A2 computes 5 + 1 = 6 before the replacement.
  Typed(1, 0, u"=SOMMA(A1;1)");
  Typed(2, 0, u"somma di tutto");
  Typed(0, 3, u"SOMMARIO");
  Sheet* other = book->AppendSheet(u"Altro");
  other->CreateCell(0, 0)->EnterText(u"somma");
  int undo = book->history().UndoCount();
  FindOptions options;
  // Case is ignored by default, so A2, A3 and D1 each contain somma and count once; without
  // whole_workbook the other sheet is not searched.
  EXPECT_EQ(ReplaceAll(*book, sheet, CellFinder(u"somma", options), u"MEDIA"),
            3);
  EXPECT_EQ(sheet->cell(1, 0)->EditText(), u"=MEDIA(A1;1)");
  // MEDIA(5;1) is 3, so the formula was parsed and computed again.
  EXPECT_EQ(sheet->cell(1, 0)->GetDisplayValue().text, u"3");
  EXPECT_EQ(sheet->cell(2, 0)->EditText(), u"MEDIA di tutto");
  EXPECT_EQ(sheet->cell(0, 3)->EditText(), u"MEDIARIO");
  EXPECT_EQ(other->cell(0, 0)->EditText(), u"somma");  // another sheet
  // The three replacements form one undo step described as Replace, and one Undo brings all three
  // back.
  EXPECT_EQ(book->history().UndoCount(), undo + 1);
  EXPECT_EQ(book->history().UndoActions(undo)->Description(), u"Replace");
  book->history().Undo();
  EXPECT_EQ(sheet->cell(1, 0)->EditText(), u"=SOMMA(A1;1)");
  EXPECT_EQ(sheet->cell(1, 0)->GetDisplayValue().text, u"6");
  EXPECT_EQ(sheet->cell(2, 0)->EditText(), u"somma di tutto");
  EXPECT_EQ(sheet->cell(0, 3)->EditText(), u"SOMMARIO");

  options.whole_workbook = true;
  // With whole_workbook the other sheet's cell is replaced too, giving 4.
  EXPECT_EQ(ReplaceAll(*book, sheet, CellFinder(u"somma", options), u"x"), 4);
  EXPECT_EQ(other->cell(0, 0)->EditText(), u"x");
}

TEST_F(FindReplaceTest, LockedCellsOfAProtectedSheetStayAsTheyAre) {
  Typed(0, 0, u"rosso");
  Cell* open = Typed(1, 0, u"rosso");
  // A1 stays locked by default; only A2 is unlocked before the sheet is protected.
  open->Style().SetLocked(false);
  sheet->SetProtected(true);
  CellFinder finder(u"rosso", {});
  // Protection does not hide cells from the search; it only stops replacement in locked ones, so
  // ReplaceAll counts 1.
  EXPECT_EQ(finder.FindAll(sheet).size(), 2u);  // found, as they are shown
  EXPECT_FALSE(ReplaceInCell(finder, sheet->cell(0, 0), u"blu"));
  EXPECT_EQ(ReplaceAll(*book, sheet, finder, u"blu"), 1);
  EXPECT_EQ(sheet->cell(0, 0)->EditText(), u"rosso");
  EXPECT_EQ(sheet->cell(1, 0)->EditText(), u"blu");
}

TEST_F(FindReplaceTest, AFormulaThatWouldBreakStopsTheWholeReplacement) {
  Typed(0, 0, u"5");
  Typed(1, 0, u"a;b");
  Typed(2, 0, u"=SOMMA(A1;2)");
  int undo = book->history().UndoCount();
  CellFinder finder(u";", {});
  try {
    // Replacing ; with ;( keeps A2 as text but would turn A3 into =SOMMA(A1;(2), which cannot be
    // parsed; the error names A3, and even the valid change to A2 is not made.
    ReplaceAll(*book, sheet, finder, u";(");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.message().find(u"A3"), std::u16string::npos);
  }
  EXPECT_EQ(sheet->cell(1, 0)->EditText(), u"a;b");
  EXPECT_EQ(sheet->cell(2, 0)->EditText(), u"=SOMMA(A1;2)");
  // The failed replacement leaves no undo step.
  EXPECT_EQ(book->history().UndoCount(), undo);
  // A single-cell replacement that breaks a formula throws as well and leaves the formula as it
  // was.
  EXPECT_THROW(ReplaceInCell(finder, sheet->cell(2, 0), u";("), Error);
  EXPECT_EQ(sheet->cell(2, 0)->EditText(), u"=SOMMA(A1;2)");
}

}  // namespace
}  // namespace numira
