// The command line as the window processes it when first shown: the
// template, the switches of the report composer, the "Variabili" tab and
// the errors they may meet.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <string>

#include "app/grid_view.h"
#include "app/icons.h"
#include "app/qt_text.h"
#include "app/ribbon.h"
#include "app/variables_tab.h"
#include "app_test_support.h"
#include "model/cell.h"
#include "model/history.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

// Five tables: the menus take the images 97, 98, 99, 100 and 97 again.
constexpr char kVariables[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Variabili>
  <SOFTWARE>Gestionale</SOFTWARE>
  <TABELLE>
    <Cliente>
      <V NOME="[CLIENTE]" VALORE="Rossi"/>
      <V><NOME>[CITTA]</NOME><VALORE>Forlì</VALORE></V>
    </Cliente>
    <Fattura><V NOME="[NUMERO]" VALORE="7"/></Fattura>
    <Righe/>
    <Totali/>
    <Note><V NOME="[NOTA]" VALORE=""/></Note>
  </TABELLE>
  <CELLE>
    <dati><C RIGA="4" COLONNA="2" VALORE="3,5"/></dati>
  </CELLE>
</Variabili>
)";

// The placeholder appears twice, so that the tests can check that every occurrence is replaced.
const QString kLetter = QStringLiteral("Spett. [CLIENTE], [CLIENTE]");

class CommandLineTest : public AppTest {
 protected:
  // A window started with these arguments, as the program starts it.
  void Start(const QStringList& arguments) {
    // The old window goes first, so only one main window exists. The arguments are set before
    // show(), which is when they are processed.
    window_.reset();
    window_ = std::make_unique<MainWindow>();
    window_->SetCommandLine(arguments);
    window_->show();
    window_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), 2000));
    Flush();
  }

  // The bytes are written into the test's temporary folder, and the QFile closes the file when it
  // goes out of scope.
  QString Write(const QString& name, const QByteArray& bytes) {
    QString path = TempPath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // A template of two sheets, saved with the second one active: the first
  // sheet holds the letter, the second the same placeholder, kept.
  QString Template() {
    // The second sheet is left current so that the tests can check the composer still works on the
    // first sheet. The lower-case "[cliente]" checks that placeholders match only in the case
    // given, and the number 2024 must stay a number.
    Workbook book;
    Sheet* first = book.sheet(0);
    first->SetCaption(u"Foglio1");
    first->CreateCell(0, 0)->SetString(ToU16(kLetter));
    first->CreateCell(1, 0)->SetString(u"[cliente]");
    first->CreateCell(2, 0)->SetFloat(2024);
    Sheet* dati = book.AppendSheet(u"Dati");
    dati->CreateCell(0, 0)->SetString(u"[CLIENTE]");
    book.SetCurrentSheetIndex(1);
    QString path = TempPath(QStringLiteral("modello.xlsx"));
    book.SaveToFile(ToFileName(path));
    return path;
  }

  QString Variables() {
    return Write(QStringLiteral("variabili.xml"), QByteArray(kVariables));
  }

  static QString Text(Sheet* sheet, int row, int column) {
    Cell* cell = sheet->cell(row, column);
    // "(none)" tells a missing cell apart from a cell with empty text.
    return cell ? ToQString(cell->GetText()) : QStringLiteral("(none)");
  }
  Sheet* SheetNamed(std::u16string_view name) const {
    return window_->workbook().FindSheet(name);
  }

  bool TabShown() const {
    return window_->ribbon()->IsTabVisible(window_->VariablesTab());
  }
  RibbonGroup* VariablesGroup() const {
    // The tab's first group holds one menu button per table, in the order the files list them.
    return window_->VariablesTab()->Groups().front();
  }
  QList<QToolButton*> Menus() const { return VariablesGroup()->Buttons(); }
  QStringList MenuCaptions() const {
    QStringList captions;
    for (QToolButton* button : Menus()) captions << button->text();
    return captions;
  }
  static RibbonGallery* GalleryOf(QToolButton* menu_button) {
    // The gallery is looked up among the children of the button's menu.
    return menu_button->menu()->findChild<RibbonGallery*>();
  }
  // Opens the table's menu and clicks the variable, as the user does.
  void ClickVariable(int table, const QString& name) {
    QToolButton* button = Menus()[table];
    QMenu* menu = button->menu();
    // The menu opens under the button, as a user's click would open it, and Flush lets the gallery
    // lay out its items before one of them is clicked.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    Flush();
    RibbonGallery* gallery = GalleryOf(button);
    int index = static_cast<int>(gallery->Captions().indexOf(name));
    // A failing ASSERT here returns only from this helper; the test itself carries on.
    ASSERT_GE(index, 0) << name.toStdString();
    QTest::mouseClick(gallery->Item(index), Qt::LeftButton);
    Flush();
    // Clicking an item must also close the menu.
    EXPECT_FALSE(menu->isVisible());
  }
  QString Exceptions() const {
    return dialogs_.exceptions.join(QStringLiteral(" | "));
  }
};

// The switches are recognised in any case; this test spells them in lower case. CELLE's RIGA 4
// COLONNA 2 becomes cell(4, 2), and "3,5" is read with a decimal comma as 3.5. After composing,
// the first sheet becomes current even though the template was saved with the second sheet active.
TEST_F(CommandLineTest, TemplateThenLowerCaseSwitchesComposeTheFirstSheet) {
  QString model = Template();
  QString output = TempPath(QStringLiteral("uscita.xlsx"));
  Start({model, QStringLiteral("/variabiliandcomponi:") + Variables(),
         QStringLiteral("/output:") + output});
  ASSERT_TRUE(dialogs_.exceptions.isEmpty()) << Exceptions().toStdString();

  Sheet* first = SheetNamed(u"Foglio1");
  Sheet* dati = SheetNamed(u"Dati");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(dati, nullptr);
  EXPECT_EQ(Text(first, 0, 0), QStringLiteral("Spett. Rossi, Rossi"));
  EXPECT_EQ(Text(first, 1, 0), QStringLiteral("[cliente]"));
  EXPECT_EQ(first->cell(2, 0)->ValueKind(), CellValueKind::kFloat);
  // Only the first sheet is composed; CELLE wrote into "dati" all the same.
  EXPECT_EQ(Text(dati, 0, 0), QStringLiteral("[CLIENTE]"));
  ASSERT_NE(dati->cell(4, 2), nullptr);
  EXPECT_EQ(dati->cell(4, 2)->ValueKind(), CellValueKind::kFloat);
  EXPECT_DOUBLE_EQ(dati->cell(4, 2)->GetFloat(), 3.5);
  EXPECT_EQ(window_->workbook().current_sheet_index(), 0);
  EXPECT_EQ(Shown(0, 0), QStringLiteral("Spett. Rossi, Rossi"));

  // The output name is the document's: shown, recent, modified, unsaved.
  EXPECT_EQ(window_->DocumentFileName(), output);
  // The title shows only the file name, not its folder.
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira [uscita.xlsx]"));
  EXPECT_TRUE(window_->Modified());
  // The output comes first in the recent list, ahead of the template that was opened.
  EXPECT_EQ(window_->Recent().Entries(), QStringList({output, model}));
  EXPECT_FALSE(QFileInfo::exists(output));

  // The save command writes it there without asking for a name.
  Action("ActionSALVA")->trigger();
  Flush();
  // No filters were recorded, which shows the save dialog was never asked for.
  EXPECT_TRUE(dialogs_.last_save_filters.isEmpty());
  EXPECT_TRUE(dialogs_.exceptions.isEmpty()) << Exceptions().toStdString();
  EXPECT_FALSE(window_->Modified());
  Workbook saved;
  saved.LoadFromFile(ToFileName(output));
  EXPECT_EQ(Text(saved.FindSheet(u"Foglio1"), 0, 0),
            QStringLiteral("Spett. Rossi, Rossi"));
  // The template on disk still holds the placeholders.
  Workbook kept;
  kept.LoadFromFile(ToFileName(model));
  EXPECT_EQ(Text(kept.FindSheet(u"Foglio1"), 0, 0), kLetter);
}

// Without variable files the tab stays hidden and has no menus. Two files, given with switches in
// different case, add their tables in file order. The group caption carries the SOFTWARE value.
TEST_F(CommandLineTest, TheTabListsTheTablesOfEveryFile) {
  Start({});
  EXPECT_FALSE(TabShown());
  EXPECT_TRUE(Menus().isEmpty());

  QString second =
      Write(QStringLiteral("altre.xml"),
            "<Variabili><TABELLE><Altro><V NOME='[ALTRO]'/></Altro></TABELLE>"
            "</Variabili>");
  Start({QStringLiteral("/VARIABILI:") + Variables(),
         QStringLiteral("/Variabili:") + second});
  ASSERT_TRUE(dialogs_.exceptions.isEmpty()) << Exceptions().toStdString();
  EXPECT_TRUE(TabShown());
  EXPECT_EQ(VariablesGroup()->Caption(),
            QStringLiteral("Elenco variabili Gestionale"));
  EXPECT_EQ(MenuCaptions(), QStringList({"Cliente", "Fattura", "Righe",
                                         "Totali", "Note", "Altro"}));
  EXPECT_EQ(GalleryOf(Menus()[0])->Captions(),
            QStringList({"[CLIENTE]", "[CITTA]"}));
  // The hint of an item is the variable's name itself.
  EXPECT_EQ(GalleryOf(Menus()[0])->ItemHint(1), QStringLiteral("[CITTA]"));
  EXPECT_EQ(GalleryOf(Menus()[1])->Captions(), QStringList({"[NUMERO]"}));
  // An empty table still gets a menu, with no items in it.
  EXPECT_EQ(GalleryOf(Menus()[2])->ItemCount(), 0);
  // The icons 97 to 100 in turn, counted within each file's tables.
  auto image = [&](int menu) {
    return Menus()[menu]->icon().pixmap(32, 32).toImage();
  };
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) EXPECT_NE(image(a), image(b)) << a << b;
  }
  EXPECT_EQ(image(4), image(0));
  EXPECT_EQ(image(5), image(0));
  // Reading the files composed nothing and changed nothing.
  EXPECT_FALSE(window_->Modified());
  EXPECT_EQ(window_->workbook().history().UndoCount(), 0);
}

// The images cycle through four icons, so 101 wraps back to the icon of 97.
TEST(VariablesTabTest, MenuImagesTakeTheFourIconsInTurn) {
  EXPECT_EQ(VariablesMenuIcon(97), IconId::kVariablesMenu97);
  EXPECT_EQ(VariablesMenuIcon(98), IconId::kVariablesMenu98);
  EXPECT_EQ(VariablesMenuIcon(99), IconId::kVariablesMenu99);
  EXPECT_EQ(VariablesMenuIcon(100), IconId::kVariablesMenu100);
  EXPECT_EQ(VariablesMenuIcon(101), IconId::kVariablesMenu97);
}

TEST_F(CommandLineTest, AnOutputValueIsCutAt999Characters) {
  // The value is "/tmp/" (5 characters) plus 1195 x's, 1200 characters in all. Cut at 999, it
  // keeps "/tmp/" and 994 x's, and the title shows those 994 x's as the file name.
  QString value = QStringLiteral("/tmp/") + QString(1195, u'x');
  ASSERT_EQ(value.size(), 1200);
  // A named template that does not exist is skipped without a word.
  Start({TempPath(QStringLiteral("manca.XLSX")),
         QStringLiteral("/OUTPUT:") + value});
  EXPECT_TRUE(dialogs_.exceptions.isEmpty()) << Exceptions().toStdString();
  EXPECT_EQ(window_->DocumentFileName(), value.left(999));
  EXPECT_EQ(
      window_->windowTitle(),
      QStringLiteral("Numira [") + QString(994, u'x') + QStringLiteral("]"));
  EXPECT_TRUE(window_->Modified());
  EXPECT_FALSE(TabShown());
}

// A relative name is made absolute against the current directory, while the title shows only the
// file name.
TEST_F(CommandLineTest, ARelativeOutputNameIsKeptWhole) {
  Start({QStringLiteral("/OUTPUT:relazione.xlsx")});
  EXPECT_EQ(window_->DocumentFileName(),
            QFileInfo(QStringLiteral("relazione.xlsx")).absoluteFilePath());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira [relazione.xlsx]"));
}

// The click writes the name as a string into the focused cell and opens the editor on it. Escape
// leaves the cell as it is, so history has gained exactly one step, and undoing that step empties
// the cell.
TEST_F(CommandLineTest, AClickWritesTheNameIntoTheFocusedCell) {
  Start({QStringLiteral("/VARIABILI:") + Variables()});
  ASSERT_EQ(Menus().size(), 5);
  ClickCell(1, 2);
  int steps = window_->workbook().history().UndoCount();
  ClickVariable(0, QStringLiteral("[CITTA]"));
  EXPECT_EQ(Text(sheet(), 1, 2), QStringLiteral("[CITTA]"));
  EXPECT_EQ(CellAt(1, 2)->ValueKind(), CellValueKind::kString);
  EXPECT_TRUE(window_->Modified());
  // The grid has the keyboard and edits the cell.
  ASSERT_TRUE(Grid()->IsEditing());
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("[CITTA]"));
  EXPECT_TRUE(Grid()->Editor()->hasFocus());
  QTest::keyClick(Grid()->Editor(), Qt::Key_Escape);
  Flush();
  EXPECT_EQ(window_->workbook().history().UndoCount(), steps + 1);
  Action("ActionUNDO")->trigger();
  Flush();
  EXPECT_EQ(Shown(1, 2), QString());

  // A click while a cell is being edited enters that edit first.
  ClickCell(6, 0);
  TypeText(Grid(), QStringLiteral("abc"));
  ASSERT_TRUE(Grid()->IsEditing());
  ClickVariable(1, QStringLiteral("[NUMERO]"));
  EXPECT_EQ(Text(sheet(), 6, 0), QStringLiteral("[NUMERO]"));
  QTest::keyClick(Grid()->Editor(), Qt::Key_Escape);
  Action("ActionUNDO")->trigger();
  Flush();
  EXPECT_EQ(Shown(6, 0), QStringLiteral("abc"));
}

// CellArea::Of(1, 1, 3, 3) covers rows and columns 1 to 3. With the focus on C3, the name replaces
// "vecchio" in B2, and C3 gets nothing.
TEST_F(CommandLineTest, InAMergedAreaTheNameGoesToItsTopLeftCell) {
  Start({QStringLiteral("/VARIABILI:") + Variables()});
  sheet()->merged_areas().Add(CellArea::Of(1, 1, 3, 3));  // B2:D4
  sheet()->CreateCell(1, 1)->SetString(u"vecchio");
  Flush();
  Grid()->SelectArea(CellArea::Of(1, 1, 3, 3), 2, 2);  // focused on C3
  ClickVariable(0, QStringLiteral("[CLIENTE]"));
  EXPECT_EQ(Text(sheet(), 1, 1), QStringLiteral("[CLIENTE]"));
  EXPECT_NE(Text(sheet(), 2, 2), QStringLiteral("[CLIENTE]"));
  // The edit opens on B2 with its new text, so entering it keeps the name.
  ASSERT_TRUE(Grid()->IsEditing());
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("[CLIENTE]"));
  QTest::keyClick(Grid()->Editor(), Qt::Key_Return);
  Flush();
  EXPECT_EQ(Text(sheet(), 1, 1), QStringLiteral("[CLIENTE]"));
}

struct BadFileCase {
  const char* what;
  const char* content;  // nullptr: the file does not exist
  const char* message;  // a part of the message shown
  bool menus;           // the file's menus were added before the error
};

// The `what` field of each case names the instantiated test.
class BadFileTest : public CommandLineTest,
                    public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, IsReportedAndTheWindowGoesOn) {
  const BadFileCase& c = GetParam();
  QString model = Template();
  QString file = TempPath(QStringLiteral("errato.xml"));
  // With no content the file is never written, and the path names a missing file.
  if (c.content) Write(QStringLiteral("errato.xml"), QByteArray(c.content));
  Start({model, QStringLiteral("/VARIABILIANDCOMPONI:") + file,
         QStringLiteral("/OUTPUT:") + TempPath(QStringLiteral("uscita.xlsx"))});
  // Exactly one exception is shown. Its title "Numira" comes first, because ScriptedDialogs
  // records "title: text".
  ASSERT_EQ(dialogs_.exceptions.size(), 1) << Exceptions().toStdString();
  QString shown = dialogs_.exceptions[0];
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Numira: ")))
      << shown.toStdString();
  QString message = QString::fromUtf8(c.message);
  // "%1" in a message stands for the variables file's path.
  if (message.contains(QStringLiteral("%1"))) message = message.arg(file);
  EXPECT_TRUE(shown.contains(message)) << shown.toStdString();
  // The tab is shown; the switches after the failing one are not carried
  // out; the workbook is as the template was.
  EXPECT_TRUE(TabShown());
  // A file that parses, with a table before its bad CELLE entry, has already added that table's
  // menu; a missing file or a file that is not XML adds none.
  EXPECT_EQ(Menus().size(), c.menus ? 1 : 0);
  // The name stays the template's, because the /OUTPUT switch after the failing one never ran.
  EXPECT_EQ(window_->DocumentFileName(), model);
  EXPECT_FALSE(window_->Modified());
  EXPECT_EQ(Text(SheetNamed(u"Foglio1"), 0, 0), kLetter);
  // And the program goes on.
  TypeInto(5, 0, QStringLiteral("avanti"));
  EXPECT_EQ(Shown(5, 0), QStringLiteral("avanti"));
}

// One table, T, holding [CLIENTE] = Rossi, which the last test reuses.
constexpr char kTable[] =
    "<TABELLE><T><V NOME='[CLIENTE]' VALORE='Rossi'/></T></TABELLE>";

// "1.5" is rejected because values are read with the regional decimal comma, as the "3,5" accepted
// in the first test shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFileTest,
    ::testing::Values(
        BadFileCase{"missing_file", nullptr,
                    "Cannot open \"%1\": No such file or directory", false},
        BadFileCase{"not_xml", "questo non è XML",
                    "Il file delle variabili \"%1\" non è un documento XML "
                    "valido",
                    false},
        BadFileCase{"row_not_a_whole_number",
                    "<Variabili><TABELLE><T><V NOME='[CLIENTE]' "
                    "VALORE='Rossi'/></T></TABELLE><CELLE><Foglio1><C "
                    "RIGA='uno' COLONNA='0' VALORE='1'/></Foglio1></CELLE>"
                    "</Variabili>",
                    "'uno' is not a valid integer value", true},
        BadFileCase{"value_not_a_regional_number",
                    "<Variabili><TABELLE><T><V NOME='[CLIENTE]' "
                    "VALORE='Rossi'/></T></TABELLE><CELLE><Foglio1><C "
                    "RIGA='0' COLONNA='0' VALORE='1.5'/></Foglio1></CELLE>"
                    "</Variabili>",
                    "'1.5' is not a valid floating point value", true},
        BadFileCase{"column_outside_the_sheet",
                    "<Variabili><TABELLE><T><V NOME='[CLIENTE]' "
                    "VALORE='Rossi'/></T></TABELLE><CELLE><Foglio1><C "
                    "RIGA='0' COLONNA='16384' VALORE='1'/></Foglio1></CELLE>"
                    "</Variabili>",
                    "indica RIGA 0 e COLONNA 16384, fuori dal foglio", true}),
    [](const auto& info) { return std::string(info.param.what); });

// A template that fails to load shows one exception and stops there: no later switch runs.
TEST_F(CommandLineTest, ATemplateThatFailsToLoadStopsTheCommandLine) {
  QString broken = Write(QStringLiteral("rotto.XLSX"), "no workbook here");
  Start({broken, QStringLiteral("/VARIABILI:") + Variables(),
         QStringLiteral("/OUTPUT:") + TempPath(QStringLiteral("uscita.xlsx"))});
  ASSERT_EQ(dialogs_.exceptions.size(), 1) << Exceptions().toStdString();
  // No switch ran, and the document does not take the failed name.
  EXPECT_FALSE(TabShown());
  EXPECT_TRUE(Menus().isEmpty());
  // The failed template's name is not taken as the document name, is not added to the recent list,
  // and the window keeps a single-sheet workbook.
  EXPECT_TRUE(window_->DocumentFileName().isEmpty());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira"));
  EXPECT_FALSE(window_->Modified());
  EXPECT_FALSE(window_->Recent().Entries().contains(broken));
  EXPECT_EQ(window_->workbook().sheet_count(), 1);
  // Typing into a cell afterwards shows that the window still responds.
  TypeInto(0, 0, QStringLiteral("1"));
  EXPECT_EQ(Shown(0, 0), QStringLiteral("1"));
}

// A root other than Variabili still shows the tab, but with no menus. The caption has no SOFTWARE
// suffix, although this file has one. The tables are still used for composing.
TEST_F(CommandLineTest, AnotherRootShowsAnEmptyTabAndStillComposes) {
  QString model = Template();
  QString file =
      Write(QStringLiteral("altro.xml"),
            QByteArray("<Altro><SOFTWARE>X</SOFTWARE>") + kTable + "</Altro>");
  Start({model, QStringLiteral("/VARIABILIANDCOMPONI:") + file});
  EXPECT_TRUE(dialogs_.exceptions.isEmpty()) << Exceptions().toStdString();
  EXPECT_TRUE(TabShown());
  EXPECT_TRUE(Menus().isEmpty());
  EXPECT_EQ(VariablesGroup()->Caption(), QStringLiteral("Elenco variabili"));
  EXPECT_EQ(Text(SheetNamed(u"Foglio1"), 0, 0),
            QStringLiteral("Spett. Rossi, Rossi"));
  EXPECT_TRUE(window_->Modified());
  // With no /OUTPUT switch, the document keeps the template's name while being marked modified.
  EXPECT_EQ(window_->DocumentFileName(), model);
}

}  // namespace
}  // namespace numira
