// Screenshots of the window for a person to look at: a peer's workbook
// opened from the command line, its "Dati" sheet and the "Formule" tab.
// A formula being written with its coloured references, the function
// list and the argument tip. The pictures go to the build folder
// (screenshots/*.png).
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "app/function_tips.h"
#include "app/grid_view.h"
#include "app/ribbon.h"
#include "app/sheet_tabs.h"
#include "app_test_support.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "screenshot_support.h"

namespace numira {
namespace {

using ScreenshotTest = AppTest;

TEST_F(ScreenshotTest, PeerWorkbook) {
  CreateWindow();
  window_->setWindowState(Qt::WindowNoState);
  window_->resize(1600, 900);
  Flush();
  QString file = QStringLiteral(NUMIRA_PEER_DATA_DIR "/corpus/lo_values.xlsx");
  window_->ProcessCommandLine({file});
  Flush();
  EXPECT_EQ(window_->windowTitle().toStdString(), "Numira [lo_values.xlsx]");
  Workbook& book = window_->workbook();
  Sheet* dati = book.FindSheet(u"Dati");
  ASSERT_NE(dati, nullptr);
  book.SetCurrentSheetIndex(book.IndexOfSheet(dati));
  Flush();
  SaveScreenshot(window_.get(), QStringLiteral("dati.png"));

  ClickCell(2, 1);
  Flush();
  window_->ribbon()->SetCurrentTab(window_->FormulasTab());
  Flush();
  SaveScreenshot(window_.get(), QStringLiteral("formule.png"));

  // The statistical functions' gallery, opened.
  auto* button = window_->FormulasTab()->findChild<QToolButton*>(
      QStringLiteral("Statistiche"));
  ASSERT_NE(button, nullptr);
  button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
  Flush();
  SaveScreenshot(button->menu(), QStringLiteral("gallery_statistiche.png"));
  button->menu()->hide();

  // Every sheet of the workbook.
  for (int i = 0; i < book.visible_sheet_count(); ++i) {
    book.SetCurrentSheetIndex(book.IndexOfSheet(book.visible_sheet(i)));
    Flush();
    SaveScreenshot(Grid(), QStringLiteral("sheet_%1.png").arg(i));
  }
}

// A formula being written: its references in colour in the cell and on the
// grid, the list of function names, the argument tip.
TEST_F(ScreenshotTest, FormulaBeingWritten) {
  CreateWindow();
  window_->setWindowState(Qt::WindowNoState);
  window_->resize(1200, 700);
  Flush();
  Sheet* sheet = window_->workbook().current_sheet();
  for (int r = 0; r < 6; ++r) {
    sheet->CreateCell(r, 0)->SetFloat(r * 10 + 5);
    sheet->CreateCell(r, 1)->SetFloat(r + 1);
  }
  Flush();
  ClickCell(7, 3);
  TypeItalian(QStringLiteral("=SOMMA(A1:A6)/B2+MEDIA(B1:B6)*A3"));
  Flush();
  SaveScreenScreenshot(Grid(), QStringLiteral("formula_references.png"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ClickCell(7, 3);
  TypeItalian(QStringLiteral("=som"));
  Flush();
  ASSERT_TRUE(Grid()->tips().List()->isVisible());
  SaveScreenScreenshot(Grid(), QStringLiteral("function_list.png"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  TypeItalian(QStringLiteral("A1:A6;"));
  Flush();
  ASSERT_TRUE(Grid()->tips().ArgumentTip()->isVisible());
  SaveScreenScreenshot(Grid(), QStringLiteral("argument_tip.png"));
}

}  // namespace
}  // namespace numira
