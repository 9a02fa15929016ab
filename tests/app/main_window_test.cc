// The main window as it starts: configuration, names, sizes, the ribbon and
// the function galleries; the message routines' text rule.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "app/about_dialog.h"
#include "app/app_texts.h"
#include "app/config.h"
#include "app/formula_bar.h"
#include "app/grid_view.h"
#include "app/qt_text.h"
#include "app/ribbon.h"
#include "app/sheet_tabs.h"
#include "app_test_support.h"
#include "formula/function_repository.h"
#include "functions/function_table.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

// Collects each button's visible text in list order, so a whole row of ribbon buttons can be
// compared with one QStringList, order included.
QStringList ButtonTexts(const QList<QToolButton*>& buttons) {
  QStringList texts;
  for (QToolButton* button : buttons) texts << button->text();
  return texts;
}

// Addresses from workbooks reach the desktop only with the schemes
// hyperlinks are made of; nothing else is handed on.
TEST(ExternalAddressTest, RefusesOtherSchemesAndMalformedAddresses) {
  // Each address here must be refused: other schemes, an empty string, a relative file name and a
  // host containing a blank. Streaming the address names the failing case in the output.
  for (const char* address :
       {"javascript:alert(1)", "vbscript:msgbox", "data:text/html,x",
        "smb://server/share", "ms-settings:", "", "relative/name.xlsx",
        "http://exa mple.com"}) {
    EXPECT_FALSE(OpenExternalAddress(QString::fromUtf8(address))) << address;
  }
}

// In these cases a text ending in ".", "?" or "!" is shown unchanged, an empty text stays empty,
// and any other ending, including a digit as in "versione 1", gets a full stop.
TEST(MessageTextTest, FullStopRule) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Chiavi di registro mancanti", "Chiavi di registro mancanti."},
      {"Salvare le modifiche apportate?", "Salvare le modifiche apportate?"},
      {"Annullare il download del service pack?",
       "Annullare il download del service pack?"},
      {"Fatto!", "Fatto!"},
      {"Già finito.", "Già finito."},
      {"", ""},
      {"versione 1", "versione 1."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompleteMessageText(QString::fromUtf8(c.text)).toStdString(),
              c.shown);
  }
}

// Each pattern is listed in upper then lower case. The open filters start with an entry combining
// both formats, which the save filters lack, so the save string has two entries instead of three.
TEST(FileFilterTest, PatternsInBothCases) {
  QList<FileFilter> filters = OpenFileFilters();
  ASSERT_EQ(filters.size(), 3);
  EXPECT_EQ(QtFilterString(filters).toStdString(),
            "Tutti i files (*.XLS *.xls *.XLSX *.xlsx);;"
            "File Microsoft Excel (*.XLSX *.xlsx);;"
            "File Microsoft Excel (97-2003) (*.XLS *.xls)");
  EXPECT_EQ(QtFilterString(SaveFileFilters()).toStdString(),
            "File Microsoft Excel (*.XLSX *.xlsx);;"
            "File Microsoft Excel (97-2003) (*.XLS *.xls)");
}

// Checks the state right after CreateWindow when a configuration is found: no error dialog, the
// installation folder taken from the test's temporary "bin" path, a single sheet Foglio1, the grey
// grid colour, column width 64, a maximised window, and an unmodified, unnamed document with
// history on. MissingConfiguration below shows several of these values differ without a
// configuration.
TEST_F(AppTest, StartsAsDesigned) {
  CreateWindow();
  EXPECT_TRUE(window_->ConfigurationFound());
  EXPECT_TRUE(dialogs_.errors.isEmpty());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira"));
  EXPECT_EQ(InstallationFolder(), TempPath(QStringLiteral("bin")));
  Workbook& book = window_->workbook();
  ASSERT_EQ(book.sheet_count(), 1);
  EXPECT_EQ(ToQString(book.sheet(0)->Caption()), QStringLiteral("Foglio1"));
  EXPECT_EQ(book.view_options().grid_line_color, RgbColor(212, 212, 212));
  EXPECT_EQ(book.current_sheet()->options().default_column_width, 64);
  EXPECT_TRUE(window_->windowState() & Qt::WindowMaximized);
  EXPECT_FALSE(window_->Modified());
  EXPECT_TRUE(window_->DocumentFileName().isEmpty());
  EXPECT_TRUE(book.behavior_options().history);
  // Ribbon: Home first, Formule beside it, Variabili hidden.
  Ribbon* ribbon = window_->ribbon();
  EXPECT_EQ(ribbon->CurrentTab(), window_->HomeTab());
  EXPECT_EQ(ribbon->ApplicationButton()->text(), QStringLiteral("FILE"));
  EXPECT_EQ(window_->FormulasTab()->Caption(), QStringLiteral("Formule"));
  EXPECT_EQ(window_->VariablesTab()->Caption(), QStringLiteral("Variabili"));
  EXPECT_TRUE(ribbon->IsTabVisible(window_->FormulasTab()));
  EXPECT_FALSE(ribbon->IsTabVisible(window_->VariablesTab()));
  // Quick access toolbar, in order.
  QStringList quick;
  // Actions are compared by objectName rather than text, so the order check is independent of
  // captions; a few captions are checked separately below.
  for (QAction* action : ribbon->QuickAccessActions())
    quick << action->objectName();
  EXPECT_EQ(quick, (QStringList{"ActionNUOVO", "ActionAPRI", "ActionSALVA",
                                "ActionSALVACONNOME", "ActionUNDO",
                                "ActionREDO", "ActionESCI"}));
  EXPECT_EQ(Action("ActionNUOVO")->text(), QStringLiteral("Nuovo documento"));
  EXPECT_EQ(Action("ActionSALVACONNOME")->text(),
            QStringLiteral("Salva con nome ..."));
  EXPECT_EQ(Action("ActionUNDO")->text(), QStringLiteral("Annulla"));
  EXPECT_EQ(Action("ActionREDO")->text(), QStringLiteral("Ripeti"));
  EXPECT_EQ(Action("ActionESCI")->text(), QStringLiteral("Esci"));
  // The sheet tabs and the name box.
  EXPECT_EQ(window_->sheet_tabs()->count(), 1);
  EXPECT_EQ(window_->sheet_tabs()->tabText(0), QStringLiteral("Foglio1"));
  // The name box starts on A1, the first cell of the only sheet.
  EXPECT_EQ(window_->formula_bar()->NameBox()->text(), QStringLiteral("A1"));
}

// The Formule tab holds a single group whose ten buttons come in this fixed order; only the last
// one, "Altre funzioni", is required to carry a menu, and that menu has four entries.
TEST_F(AppTest, FunctionMenusInOrder) {
  CreateWindow();
  QList<RibbonGroup*> groups = window_->FormulasTab()->Groups();
  ASSERT_EQ(groups.size(), 1);
  EXPECT_EQ(groups[0]->Caption(), QStringLiteral("Libreria di funzioni"));
  EXPECT_EQ(
      ButtonTexts(groups[0]->Buttons()),
      (QStringList{"Più utilizzate", "Finanze", "Logica", "Testo", "Data e ora",
                   "Statistiche", "Informazioni", "Matematica e trigonometria",
                   "Ricerca e riferimento", "Altre funzioni"}));
  QMenu* more = groups[0]->Buttons().back()->menu();
  ASSERT_NE(more, nullptr);
  QStringList submenus;
  for (QAction* action : more->actions()) submenus << action->text();
  EXPECT_EQ(submenus,
            (QStringList{"Compatibilità", "Cubo", "Database", "Ingegneria"}));
}

TEST_F(AppTest, GalleriesListTheRepository) {
  CreateWindow();
  EXPECT_EQ(window_->MostUsedGallery()->Captions(),
            (QStringList{"CONTA.NUMERI", "MAX", "MEDIA", "MIN", "SOMMA"}));
  // Category 8 is the gallery named RibbonGalleryItemSTAT. MAX appears there and in the most used
  // gallery, while MAX.VALORI appears only in the category gallery, so the most used gallery holds
  // just its five names and not whole categories.
  RibbonGallery* statistics = window_->CategoryGallery(8);
  EXPECT_EQ(statistics->objectName(), QStringLiteral("RibbonGalleryItemSTAT"));
  EXPECT_TRUE(statistics->Captions().contains(QStringLiteral("MAX")));
  EXPECT_TRUE(statistics->Captions().contains(QStringLiteral("MAX.VALORI")));
  EXPECT_FALSE(window_->MostUsedGallery()->Captions().contains(
      QStringLiteral("MAX.VALORI")));
  // Every function of categories 1..12 is in exactly its gallery, in
  // repository (alphabetical) order.
  FunctionsRepository& repository = FunctionsRepository::Instance();
  int total = 0;
  // For each category the expected list is built by walking the repository in its own order and
  // keeping that category's names, so each gallery must match both membership and order. A
  // category may not be empty, and two equal adjacent captions would mean a name was added twice
  // in a row.
  for (int category = 1; category <= kFunctionCategoryCount; ++category) {
    RibbonGallery* gallery = window_->CategoryGallery(category);
    QStringList expected;
    for (size_t i = 0; i < repository.Count(); ++i) {
      if (repository.Item(i).category == category)
        expected << ToQString(repository.Item(i).name);
    }
    EXPECT_EQ(gallery->Captions(), expected) << category;
    EXPECT_FALSE(expected.isEmpty()) << category;
    for (int k = 0; k < gallery->ItemCount(); ++k) {
      EXPECT_FALSE(k > 0 &&
                   gallery->Captions()[k - 1] == gallery->Captions()[k]);
    }
    total += gallery->ItemCount();
  }
  // The sum over all galleries catches a repository that matches the galleries yet holds very few
  // functions, which the per-category checks alone would let pass.
  EXPECT_GE(total, 450);
}

TEST_F(AppTest, GalleryClickStartsTheCall) {
  CreateWindow();
  ClickCell(3, 2);  // C4
  auto* button = window_->FormulasTab()->findChild<QToolButton*>(
      QStringLiteral("Più utilizzate"));
  ASSERT_NE(button, nullptr);
  // The menu is popped up so the gallery items are shown and can take the click.
  button->menu()->popup(QPoint(0, 0));
  Flush();
  RibbonGallery* gallery = window_->MostUsedGallery();
  int somma = static_cast<int>(gallery->Captions().indexOf("SOMMA"));
  ASSERT_GE(somma, 0);
  // Clicking SOMMA must close the menu and start editing the focused cell with "=SOMMA(" in both
  // the cell editor and the formula bar.
  QTest::mouseClick(gallery->Item(somma), Qt::LeftButton);
  Flush();
  EXPECT_FALSE(button->menu()->isVisible());
  ASSERT_TRUE(Grid()->IsEditing());
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("=SOMMA("));
  EXPECT_EQ(window_->formula_bar()->FormulaEdit()->text(),
            QStringLiteral("=SOMMA("));
  // The user goes on typing the arguments.
  QTest::keyClicks(Grid()->Editor(), QStringLiteral("1;2;3,5)"));
  QTest::keyClick(Grid()->Editor(), Qt::Key_Return);
  Flush();
  EXPECT_FALSE(Grid()->IsEditing());
  // The arguments use ";" as separator and "," as decimal mark, so 1+2+3,5 is shown as "6,5" while
  // the cell keeps the formula as typed.
  EXPECT_EQ(Shown(3, 2), QStringLiteral("6,5"));
  EXPECT_EQ(Grid()->CellEditText(3, 2), QStringLiteral("=SOMMA(1;2;3,5)"));
}

// NUMIRA_CONFIG is pointed at a missing file before CreateWindow, so the window starts without
// configuration; exactly one error is shown, the same text the FullStopRule case completes with a
// full stop.
TEST_F(AppTest, MissingConfiguration) {
  qputenv("NUMIRA_CONFIG", TempPath(QStringLiteral("nowhere.conf")).toUtf8());
  CreateWindow();
  EXPECT_FALSE(window_->ConfigurationFound());
  EXPECT_EQ(dialogs_.errors, QStringList{"Chiavi di registro mancanti."});
  // The steps after it did not run.
  EXPECT_EQ(window_->MostUsedGallery()->ItemCount(), 0);
  for (int category = 1; category <= kFunctionCategoryCount; ++category)
    EXPECT_EQ(window_->CategoryGallery(category)->ItemCount(), 0);
  EXPECT_FALSE(window_->windowState() & Qt::WindowMaximized);
  EXPECT_NE(window_->workbook().view_options().grid_line_color,
            RgbColor(212, 212, 212));
  // Without configuration the sheet keeps width 85 instead of the 64 seen in StartsAsDesigned, and
  // the recent files list has no store.
  EXPECT_EQ(window_->workbook().current_sheet()->options().default_column_width,
            85);
  EXPECT_FALSE(window_->Recent().HasStore());
  // The program goes on: cells can be edited.
  TypeInto(0, 0, QStringLiteral("2"));
  EXPECT_EQ(Shown(0, 0), QStringLiteral("2"));
}

// The BinPath value holds a shell command substitution that would create the marker file if it
// were executed. Reading must return the value exactly as written and leave the marker absent. A
// file that does not exist gives found false.
TEST_F(AppTest, ConfigurationIsData) {
  // A configuration that tries to run something is only read.
  QString marker = TempPath(QStringLiteral("ran"));
  QFile file(TempPath(QStringLiteral("odd.conf")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Numira]\nBinPath=$(touch " + marker.toUtf8() + ")\n");
  file.close();
  AppConfiguration config = ReadConfiguration(file.fileName());
  EXPECT_TRUE(config.found);
  EXPECT_EQ(config.bin_path, QStringLiteral("$(touch ") + marker + u')');
  EXPECT_FALSE(QFile::exists(marker));
  EXPECT_FALSE(ReadConfiguration(TempPath(QStringLiteral("none"))).found);
}

TEST_F(AppTest, KeypadDecimalKeyTypesTheSeparator) {
  CreateWindow();
  ClickCell(0, 0);
  // The first key goes to the grid and later ones to the focus widget, which by then is the cell
  // editor whose text is checked.
  QTest::keyClick(Grid(), Qt::Key_1);
  // With KeypadModifier the full stop key types the decimal separator ",", while the main
  // keyboard's full stop stays "."; the extra "." is removed with Backspace before the cell is
  // committed as 1,2.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Period,
                  Qt::KeypadModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("1,2"));
  // The main keyboard's full stop stays a full stop.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Period);
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("1,2."));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  Flush();
  EXPECT_EQ(Shown(0, 0), QStringLiteral("1,2"));
}

// A1 depends on B1, and entering =A1 in B1 closes the loop. Exactly one exception message is
// recorded, prefixed "Numira: " and mentioning "circular", and B1 still keeps its formula.
TEST_F(AppTest, CircularReferenceWarning) {
  CreateWindow();
  TypeInto(0, 0, QStringLiteral("=B1+1"));
  TypeInto(0, 1, QStringLiteral("=A1"));
  Flush();
  ASSERT_EQ(dialogs_.exceptions.size(), 1);
  EXPECT_TRUE(dialogs_.exceptions[0].startsWith(QStringLiteral("Numira: ")));
  EXPECT_TRUE(dialogs_.exceptions[0].contains(QStringLiteral("circular")));
  // The change is kept and the program goes on.
  EXPECT_EQ(Grid()->CellEditText(0, 1), QStringLiteral("=A1"));
}

}  // namespace
}  // namespace numira
