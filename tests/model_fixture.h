// A workbook under Italian settings with the interface translated, as the
// application runs it.
#ifndef NUMIRA_TESTS_MODEL_FIXTURE_H_
#define NUMIRA_TESTS_MODEL_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>

#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "model/workbook_observer.h"
#include "platform/locale.h"
#include "platform/resources.h"

namespace numira {

class ItalianTest : public ::testing::Test {
 protected:
  ItalianTest() : settings_(RegionalSettings::Italian()) {
    TranslateCoreTexts();
  }

 private:
  ScopedRegionalSettings settings_;
};

// Counts what a workbook tells its observer.
struct CountingObserver : WorkbookObserver {
  void DataChanged() override { ++data_changes; }
  void LayoutChanged() override { ++layout_changes; }
  void ActiveSheetChanged() override { ++active_sheet_changes; }
  void HistoryChanged() override { ++history_changes; }
  void CircularReference(std::u16string_view) override { ++circular_warnings; }
  int data_changes = 0;
  int layout_changes = 0;
  int active_sheet_changes = 0;
  int history_changes = 0;
  int circular_warnings = 0;
};

// A workbook of one sheet; `seen` counts its notifications.
class WorkbookTest : public ItalianTest {
 protected:
  WorkbookTest() : book(std::make_unique<Workbook>()), sheet(book->sheet(0)) {
    book->SetObserver(&seen);
  }
  Cell* CellAt(int32_t row, int32_t column) {
    return sheet->CreateCell(row, column);
  }

  CountingObserver seen;
  std::unique_ptr<Workbook> book;
  Sheet* sheet;
};

}  // namespace numira

#endif  // NUMIRA_TESTS_MODEL_FIXTURE_H_
