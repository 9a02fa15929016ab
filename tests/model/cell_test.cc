/*
 * Checks how sheet cells are created, addressed and moved, how typed and set values land in their
 * kinds under Italian settings, which data formats dates and currency pick, how values print as
 * plain text, and how shared strings are counted. Every test runs on the WorkbookTest book, sheet
 * and counting observer, reaching cells through CellAt and sheet->cell. Change notifications are
 * counted through that observer, and nested BeginUpdate/EndUpdate pairs batch them. The
 * typed-entry test pins the clock with SetFixedNowForTesting and releases it with -1 at its end.
 */
#include <gtest/gtest.h>

#include "model/cell_style.h"
#include "model/shared_strings.h"
#include "model_fixture.h"
#include "platform/clock.h"
#include "platform/errors.h"

namespace numira {
namespace {

using CellTest = WorkbookTest;

// Creating (3,2) makes indexes 0..3 and 0..2 exist, so the row count is 4 and the column count is
// 3. A second CreateCell returns the same pointer.
TEST_F(CellTest, CreateCellMakesRowColumnAndCellOnce) {
  EXPECT_EQ(sheet->cell(3, 2), nullptr);
  Cell* cell = sheet->CreateCell(3, 2);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(sheet->CreateCell(3, 2), cell);
  EXPECT_EQ(sheet->cell(3, 2), cell);
  EXPECT_EQ(cell->RowIndex(), 3);
  EXPECT_EQ(cell->ColumnIndex(), 2);
  EXPECT_EQ(sheet->rows().Count(), 4);
  EXPECT_EQ(sheet->columns().Count(), 3);
  EXPECT_TRUE(cell->IsBlank());
  EXPECT_EQ(sizeof(Cell), 24u);
}

// Growing row 0 to 1000 cells around column 500 must not move the cell taken first: its pointer
// still matches sheet->cell and keeps the value 1.
TEST_F(CellTest, CellAddressesStayValidWhileTheRowGrows) {
  Cell* first = CellAt(0, 500);
  first->SetFloat(1);
  for (int c = 0; c < 1000; ++c) CellAt(0, c);
  EXPECT_EQ(sheet->cell(0, 500), first);
  EXPECT_EQ(first->GetFloat(), 1);
}

struct EnterCase {
  const char16_t* text;
  CellValueKind kind;
  // For kError this holds the expected error code; strings are compared against the typed text
  // instead.
  double number;  // for numeric kinds
};

TEST_F(CellTest, EnterTextConvertsTypedValuesUnderItalianSettings) {
  SetFixedNowForTesting(45000);
  // Under Italian settings "1.5" and "10%" stay text, error names match in any case while "#N/A"
  // stays text, and "Vero" is text where "TRUE" is a boolean. "(5 €)" is a negative currency.
  const EnterCase cases[] = {
      {u"5", CellValueKind::kFloat, 5},
      {u"1.234,5", CellValueKind::kFloat, 1234.5},
      {u"-0,25", CellValueKind::kFloat, -0.25},
      {u"1,5E3", CellValueKind::kFloat, 1500},
      {u"10%", CellValueKind::kString, 0},
      {u"1.5", CellValueKind::kString, 0},
      {u"#N/D", CellValueKind::kError, 7},
      {u"#valore!", CellValueKind::kError, 3},
      {u"#N/A", CellValueKind::kString, 0},
      {u"TRUE", CellValueKind::kBoolean, 1},
      {u"false", CellValueKind::kBoolean, 0},
      {u"Vero", CellValueKind::kString, 0},
      {u"a=b", CellValueKind::kString, 0},
      {u"\"x\"", CellValueKind::kString, 0},
      {u"", CellValueKind::kBlank, 0},
      {u"(5 €)", CellValueKind::kCurrency, -5},
      {u"-1.234,50 €", CellValueKind::kCurrency, -1234.5},
      {u"15/03/2023", CellValueKind::kDateTime, 45000},
      {u"18:00", CellValueKind::kDateTime, 0.75},
      {u"hello", CellValueKind::kString, 0},
  };
  for (const EnterCase& c : cases) {
    Cell* cell = CellAt(0, 0);
    // A previous string is set first, so each case also shows that EnterText replaces it; ""
    // leaves the cell blank.
    cell->SetString(u"previous");
    cell->EnterText(c.text, false);
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(cell->ValueKind(), c.kind);
    if (c.kind == CellValueKind::kError) {
      EXPECT_EQ(static_cast<int>(cell->GetErrorCode()), c.number);
    } else if (c.kind != CellValueKind::kString &&
               c.kind != CellValueKind::kBlank) {
      EXPECT_DOUBLE_EQ(cell->GetFloat(), c.number);
    } else if (c.kind == CellValueKind::kString) {
      EXPECT_EQ(cell->GetSharedString()->text(), c.text);
    }
  }
  SetFixedNowForTesting(-1);
}

TEST_F(CellTest, CurrencyEntryAndDateValuesPickTheirFormats) {
  Cell* cell = CellAt(0, 0);
  cell->EnterText(u"(5 €)");
  // Currency is stored scaled by 10000: -5 becomes -50000, and 52500 later prints as 5,25.
  EXPECT_EQ(cell->GetCurrency(), -50000);
  EXPECT_EQ(cell->Style().DataFormat().FormatCodeID(), 7);

  struct Case {
    double serial;
    int format_id;
  } cases[] = {{0.5, 20}, {45000, 14}, {45000.25, 22}};
  int column = 1;
  for (const Case& c : cases) {
    Cell* d = CellAt(0, column++);
    d->SetDateTime(c.serial);
    EXPECT_EQ(d->ValueKind(), CellValueKind::kDateTime);
    EXPECT_EQ(d->Style().DataFormat().FormatCodeID(), c.format_id) << c.serial;
  }
  // A cell already formatted as a date keeps its format.
  Cell* kept = CellAt(1, 0);
  kept->Style().DataFormat().SetFormatCodeID(15);
  kept->SetDateTime(45000.25);
  EXPECT_EQ(kept->Style().DataFormat().FormatCodeID(), 15);
}

TEST_F(CellTest, VariantsKeepTheirKinds) {
  Cell* cell = CellAt(0, 0);
  cell->SetVariant(Variant(int32_t{5}));
  EXPECT_EQ(cell->ValueKind(), CellValueKind::kInteger);
  cell->SetVariant(Variant(5.0));
  EXPECT_EQ(cell->ValueKind(), CellValueKind::kFloat);
  // Text inside a variant is parsed: "1,5" becomes the float 1.5, not a string.
  cell->SetVariant(Variant(u"1,5"));
  EXPECT_EQ(cell->ValueKind(), CellValueKind::kFloat);
  EXPECT_EQ(cell->GetFloat(), 1.5);
  cell->SetVariant(Variant(ErrorCode::kDiv0));
  EXPECT_EQ(cell->GetErrorCode(), ErrorCode::kDiv0);
  EXPECT_EQ(cell->GetVariant(), Variant(ErrorCode::kDiv0));
  cell->SetVariant(Variant::Null());
  EXPECT_TRUE(cell->IsBlank());
}

TEST_F(CellTest, GetTextGivesThePlainForm) {
  Cell* cell = CellAt(0, 0);
  EXPECT_EQ(cell->GetText(), u"");
  cell->SetErrorCode(ErrorCode::kValue);
  EXPECT_EQ(cell->GetText(), u"");
  cell->SetBoolean(true);
  EXPECT_EQ(cell->GetText(), u"TRUE");
  cell->SetBoolean(false);
  EXPECT_EQ(cell->GetText(), u"FALSE");
  cell->SetFloat(1234.5);
  EXPECT_EQ(cell->GetText(), u"1234,5");
  cell->SetInteger(-7);
  EXPECT_EQ(cell->GetText(), u"-7");
  cell->SetCurrency(52500);
  EXPECT_EQ(cell->GetText(), u"5,25");
  cell->SetDateTime(45000.75);
  // 0,75 of a day is 18 hours, so 45000,75 prints with 18:00:00.
  EXPECT_EQ(cell->GetText(), u"15/03/2023 18:00:00");
  cell->SetString(u"Città");
  EXPECT_EQ(cell->GetText(), u"Città");
}

TEST_F(CellTest, TheSameValueTwiceRaisesOneDataChange) {
  seen = CountingObserver();
  Cell* cell = CellAt(0, 0);
  cell->SetFloat(3);
  EXPECT_EQ(seen.data_changes, 1);
  // Setting an equal value raises no change, so two calls of each setter add one change per value,
  // 2 in all.
  cell->SetFloat(3);
  EXPECT_EQ(seen.data_changes, 1);
  cell->SetString(u"x");
  cell->SetString(u"x");
  EXPECT_EQ(seen.data_changes, 2);
}

TEST_F(CellTest, BulkChangesInsideAnUpdateRaiseOneDataChange) {
  seen = CountingObserver();
  book->BeginUpdate();
  for (int r = 0; r < 100; ++r) CellAt(r, r % 7)->SetFloat(r);
  sheet->BeginUpdate();
  CellAt(200, 0)->SetString(u"nested");
  sheet->EndUpdate();
  EXPECT_EQ(seen.data_changes, 0);
  // The nested sheet update raises nothing; only the outer EndUpdate reports one change for all
  // 101 writes.
  book->EndUpdate();
  EXPECT_EQ(seen.data_changes, 1);
}

TEST_F(CellTest, StringsAreSharedAndReferenceCounted) {
  Cell* a = CellAt(0, 0);
  Cell* b = CellAt(1, 0);
  Cell* c = CellAt(2, 0);
  a->SetString(u"abc");
  b->SetString(u"abc");
  c->SetString(u"ABC");
  EXPECT_EQ(a->GetSharedString(), b->GetSharedString());
  EXPECT_NE(a->GetSharedString(), c->GetSharedString());
  EXPECT_EQ(a->GetSharedString()->ref_count(), 2);
  EXPECT_EQ(book->SharedStrings().GetUniqueCount(), 2u);
  a->SetFloat(1);
  b->ClearValue();
  c->SetString(u"ABC");
  // Once a and b drop "abc", its entry leaves the table, and setting c to the same "ABC" adds
  // none.
  EXPECT_EQ(book->SharedStrings().GetUniqueCount(), 1u);
}

TEST_F(CellTest, SetPositionMovesAndRefusesOccupiedTargets) {
  Cell* a = CellAt(0, 0);
  a->SetFloat(1);
  CellAt(5, 5)->SetFloat(2);
  try {
    // Moving onto an occupied cell throws an Error naming the index and leaves the cell at (0,0).
    a->SetPosition(5, 5);
    FAIL() << "moved onto an occupied cell";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), u"Cell with \"5\" index already exists");
  }
  EXPECT_EQ(sheet->cell(0, 0), a);
  // Out-of-range targets are clamped, 2000000 to kMaxRow and -5 to 0, and the old slot is emptied.
  a->SetPosition(2000000, -5);
  EXPECT_EQ(a->RowIndex(), kMaxRow);
  EXPECT_EQ(a->ColumnIndex(), 0);
  EXPECT_EQ(sheet->cell(kMaxRow, 0), a);
  EXPECT_EQ(sheet->cell(0, 0), nullptr);
}

}  // namespace
}  // namespace numira
