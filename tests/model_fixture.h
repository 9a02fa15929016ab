// A workbook under Italian settings with the interface translated, as the
// application runs it.
#ifndef NUMIRA_TESTS_MODEL_FIXTURE_H_
#define NUMIRA_TESTS_MODEL_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>

#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"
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

class WorkbookTest : public ItalianTest {
 protected:
  WorkbookTest() : book(std::make_unique<Workbook>()), sheet(book->sheet(0)) {}
  Cell* CellAt(int32_t row, int32_t column) {
    return sheet->CreateCell(row, column);
  }

  std::unique_ptr<Workbook> book;
  Sheet* sheet;
};

}  // namespace numira

#endif  // NUMIRA_TESTS_MODEL_FIXTURE_H_
