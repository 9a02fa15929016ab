// The document commands: new, open, save, save as, exit, the unsaved-changes
// question, the recent list and the backstage view.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/about_dialog.h"
#include "app/backstage.h"
#include "app/grid_view.h"
#include "app/qt_text.h"
#include "app/recent_files.h"
#include "app/ribbon.h"
#include "app_test_support.h"
#include "formula/formula.h"
#include "model/cell.h"
#include "model/print_options.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "xlsx/xlsx_test_util.h"

namespace numira {
namespace {

using Answer = UiDialogs::Answer;

class DocumentTest : public AppTest {
 protected:
  // Each test starts from a freshly created main window, so the fake dialogs, the document and the
  // modified flag never carry over from one test to the next.
  void SetUp() override {
    AppTest::SetUp();
    CreateWindow();
  }
  // Flush runs after the trigger so that any work the command posts to the event loop has finished
  // before the test checks the window or the fake dialogs.
  void Trigger(const char* action) {
    Action(action)->trigger();
    Flush();
  }
  // A saved workbook with 42 in A1.
  QString SavedWorkbook(const QString& name) {
    // Row 0, column 0 is A1. The queued name is the answer the fake save-as dialog gives, and the
    // test expects the modified flag to be cleared once that save succeeds. The returned path is
    // the same one that was queued.
    TypeInto(0, 0, QStringLiteral("42"));
    dialogs_.save_names.push_back(TempPath(name));
    Trigger("ActionSALVACONNOME");
    EXPECT_FALSE(window_->Modified());
    return TempPath(name);
  }
};

// The expected captions all equal the file name with its last four characters dropped:
// "Offerta.xlsx" gives "Offerta.", "Offerta.xls" gives "Offerta", and "a.x" gives "". Descriptions
// join the path parts with " » ", keep a drive letter with its colon, and drop the leading slash.
TEST(RecentFilesTest, CaptionsAndDescriptions) {
  struct Case {
    const char* path;
    const char* caption;
    const char* description;
  } cases[] = {
      {"C:\\Dati\\Offerta.xlsx", "Offerta.", "C: » Dati » Offerta.xlsx"},
      {"C:\\Dati\\Offerta.xls", "Offerta", "C: » Dati » Offerta.xls"},
      {"/home/anna/conti/Bilancio 2024.xlsx", "Bilancio 2024.",
       "home » anna » conti » Bilancio 2024.xlsx"},
      {"/tmp/a.x", "", "tmp » a.x"},
  };
  for (const Case& c : cases) {
    QString path = QString::fromUtf8(c.path);
    EXPECT_EQ(RecentCaption(path).toStdString(), c.caption) << c.path;
    EXPECT_EQ(RecentDescription(path).toStdString(), c.description) << c.path;
  }
}

// The list keeps at most ten entries with the newest first. Adding a path that is already listed
// moves it to the front instead of adding it twice.
TEST(RecentFilesTest, TenMostRecentFirstWithoutDuplicates) {
  QTemporaryDir dir;
  RecentFiles recent;
  recent.Add(QStringLiteral("/x/ignored.xlsx"));  // no store yet: kept nowhere
  EXPECT_TRUE(recent.Entries().isEmpty());
  recent.SetStore(dir.filePath(QStringLiteral("recent.conf")));
  // Twelve adds, file0 to file11, overflow the ten places. The list becomes file11 down to file2,
  // and file0 and file1 fall off the end.
  for (int i = 0; i < 12; ++i)
    recent.Add(QStringLiteral("/dati/file%1.xlsx").arg(i));
  QStringList entries = recent.Entries();
  ASSERT_EQ(entries.size(), 10);
  EXPECT_EQ(entries.front(), QStringLiteral("/dati/file11.xlsx"));
  EXPECT_EQ(entries.back(), QStringLiteral("/dati/file2.xlsx"));
  // file5 is already listed, so it moves to the front. The size stays at 10 and file5 appears only
  // once.
  recent.Add(QStringLiteral("/dati/file5.xlsx"));
  entries = recent.Entries();
  EXPECT_EQ(entries.size(), 10);
  EXPECT_EQ(entries.front(), QStringLiteral("/dati/file5.xlsx"));
  EXPECT_EQ(entries.count(QStringLiteral("/dati/file5.xlsx")), 1);
  // Kept in the store: another list on the same store reads it.
  RecentFiles again;
  // A second list reads the same store and sees the same entries in the same order. This shows
  // each Add writes the list to the store.
  again.SetStore(dir.filePath(QStringLiteral("recent.conf")));
  EXPECT_EQ(again.Entries(), entries);
}

TEST_F(DocumentTest, SaveEditReopen) {
  QString path = SavedWorkbook(QStringLiteral("conti.xlsx"));
  EXPECT_TRUE(QFileInfo(path).isFile());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira [conti.xlsx]"));
  EXPECT_EQ(window_->DocumentFileName(), path);
  // The save dialog was asked for "xlsx" as its default suffix, and its first filter was the
  // workbook filter.
  EXPECT_EQ(dialogs_.last_default_suffix, QStringLiteral("xlsx"));
  EXPECT_EQ(dialogs_.last_save_filters.front().caption,
            QStringLiteral("File Microsoft Excel"));
  // Edit and save under the same name, without a dialog.
  TypeInto(1, 0, QStringLiteral("=A1/4"));
  EXPECT_TRUE(window_->Modified());
  Trigger("ActionSALVA");
  EXPECT_FALSE(window_->Modified());
  // The only queued name was consumed by the earlier save-as, so an empty queue here shows the
  // plain save opened no dialog.
  EXPECT_TRUE(dialogs_.save_names.empty());
  // A new document, then the file again.
  Trigger("ActionNUOVO");
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira"));
  // A new document has no cell at A1, a single default sheet caption and the default column width
  // of 64.
  EXPECT_EQ(CellAt(0, 0), nullptr);
  EXPECT_EQ(ToQString(sheet()->Caption()), QStringLiteral("Foglio1"));
  EXPECT_EQ(sheet()->options().default_column_width, 64);
  dialogs_.open_names.push_back(path);
  Trigger("ActionAPRI");
  EXPECT_TRUE(window_->OpenCompleted());
  EXPECT_FALSE(window_->Modified());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira [conti.xlsx]"));
  EXPECT_EQ(Shown(0, 0), QStringLiteral("42"));
  // 42 / 4 = 10.5. It is shown with a comma as the decimal separator, while the edit text keeps
  // the formula as typed.
  EXPECT_EQ(Shown(1, 0), QStringLiteral("10,5"));
  EXPECT_EQ(Grid()->CellEditText(1, 0), QStringLiteral("=A1/4"));
  EXPECT_EQ(dialogs_.last_open_filters.front().caption,
            QStringLiteral("Tutti i files"));
  EXPECT_TRUE(dialogs_.exceptions.isEmpty())
      << dialogs_.exceptions.join(";").toStdString();
  // After a completed open, the progress bar is hidden again and the window is no longer busy.
  EXPECT_TRUE(window_->ProgressBar()->isHidden());
  EXPECT_FALSE(window_->IsBusy());
}

// "Salva con nome" writes the Excel 97-2003 format when the name ends in
// .xls, and the file opens again with its values and formulas; a peer's
// .xls opens too.
TEST_F(DocumentTest, SaveAsAndOpenTheOlderFormat) {
  // The .xls name alone selects the older format. The test then checks that format by the first
  // eight bytes of the file.
  QString path = SavedWorkbook(QStringLiteral("conti.xls"));
  TypeInto(1, 0, QStringLiteral("=A1/4"));
  Trigger("ActionSALVA");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(8).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
  file.close();
  // The save dialog offers two filters, and the second one is the older format.
  EXPECT_EQ(dialogs_.last_save_filters.size(), 2);
  EXPECT_EQ(dialogs_.last_save_filters[1].caption,
            QStringLiteral("File Microsoft Excel (97-2003)"));
  Trigger("ActionNUOVO");
  dialogs_.open_names.push_back(path);
  Trigger("ActionAPRI");
  EXPECT_TRUE(window_->OpenCompleted());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira [conti.xls]"));
  EXPECT_EQ(Shown(0, 0), QStringLiteral("42"));
  EXPECT_EQ(Shown(1, 0), QStringLiteral("10,5"));
  EXPECT_EQ(Grid()->CellEditText(1, 0), QStringLiteral("=A1/4"));
  // The macro is joined to the literal at compile time to give a path into the peer corpus. That
  // file was written by a different program, not by this application.
  dialogs_.open_names.push_back(
      QStringLiteral(NUMIRA_PEER_DATA_DIR "/corpus/xlwt_basic.xls"));
  Trigger("ActionAPRI");
  EXPECT_TRUE(window_->OpenCompleted());
  EXPECT_EQ(ToQString(sheet()->Caption()), QStringLiteral("Foglio1"));
  EXPECT_EQ(Shown(0, 0), QStringLiteral("Articolo"));
  EXPECT_TRUE(dialogs_.exceptions.isEmpty())
      << dialogs_.exceptions.join(";").toStdString();
}

// A file with a formula the parser cannot read opens; the window says which
// cells keep what the file wrote, and they stay so until the user changes
// them: F2 and Enter change nothing, a copy carries the value.
TEST_F(DocumentTest, FormulasKeptAsWrittenAreToldAndStayAsWritten) {
  QString path = TempPath(QStringLiteral("tenuta.xlsx"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The package holds one sheet: A1 holds 2, and B1 has an unbalanced formula text with 5 as its
    // saved value.
    std::string bytes = xlsx_test::MakePackage(
        {{"xl/worksheets/sheet1.xml",
          xlsx_test::SheetXml(
              "<row r=\"1\"><c r=\"A1\"><v>2</v></c>"
              "<c r=\"B1\"><f>SUM((A1</f><v>5</v></c></row>")}});
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  dialogs_.open_names.push_back(path);
  Trigger("ActionAPRI");
  ASSERT_TRUE(window_->OpenCompleted());
  // Exactly one information message is shown after the open. It lists each kept cell as
  // sheet!cell, here Foglio1!B1.
  ASSERT_EQ(dialogs_.informations.size(), 1);
  EXPECT_EQ(dialogs_.informations[0].toStdString(),
            "Le formule che non si possono leggere restano come le ha scritte "
            "il file, con i valori salvati: Foglio1!B1.");
  // B1 shows the saved value 5, not a result worked out from A1.
  EXPECT_EQ(Shown(0, 1), QStringLiteral("5"));
  ClickCell(0, 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  Flush();
  EXPECT_TRUE(dialogs_.errors.isEmpty());
  // After F2 and Enter with no change, the cell still holds the formula as written, no error is
  // reported, and the document stays unmodified.
  ASSERT_NE(CellAt(0, 1)->GetFormula(), nullptr);
  EXPECT_NE(CellAt(0, 1)->GetFormula()->as_written(), nullptr);
  EXPECT_FALSE(window_->Modified());
  // Copied and pasted, the kept formula arrives as its value.
  ClickCell(0, 1);
  Trigger("ActionCopy");
  ClickCell(2, 2);
  Trigger("ActionPaste");
  // Pasting into C3 gives a plain value with no formula. The kept formula text does not travel
  // with the copy.
  EXPECT_EQ(CellAt(2, 2)->GetFormula(), nullptr);
  EXPECT_EQ(Shown(2, 2), QStringLiteral("5"));
}

TEST_F(DocumentTest, FailedLoadKeepsTheDocument) {
  QString path = SavedWorkbook(QStringLiteral("buono.xlsx"));
  // An unsaved change on top of the saved file. The failed open must keep this change too.
  TypeInto(2, 2, QStringLiteral("non salvato"));
  QString broken = TempPath(QStringLiteral("rotto.xlsx"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file holds 19 bytes of plain text, which no workbook reader accepts.
  file.write("this is no workbook");
  file.close();
  dialogs_.open_names.push_back(broken);
  Trigger("ActionAPRI");
  // The failed open is reported through exactly one exception message. The message begins with the
  // application name.
  ASSERT_EQ(dialogs_.exceptions.size(), 1);
  EXPECT_TRUE(dialogs_.exceptions[0].startsWith(QStringLiteral("Numira: ")));
  EXPECT_FALSE(window_->OpenCompleted());
  EXPECT_TRUE(window_->Modified());
  EXPECT_EQ(window_->DocumentFileName(), path);
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira [buono.xlsx]"));
  EXPECT_EQ(Shown(2, 2), QStringLiteral("non salvato"));
  // The broken file is untouched and not in the recent list.
  EXPECT_EQ(QFileInfo(broken).size(), 19);
  EXPECT_FALSE(window_->Recent().Entries().contains(broken));
}

TEST_F(DocumentTest, FailedSaveKeepsTheModifiedFlag) {
  TypeInto(0, 0, QStringLiteral("1"));
  // The folder part of this path does not exist, so the write fails.
  QString target = TempPath(QStringLiteral("missing/folder/x.xlsx"));
  dialogs_.save_names.push_back(target);
  Trigger("ActionSALVACONNOME");
  EXPECT_EQ(dialogs_.exceptions.size(), 1);
  EXPECT_TRUE(window_->Modified());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira"));
  // The name chosen stays, so a later save tries it again.
  EXPECT_EQ(window_->DocumentFileName(), target);
  // An unknown extension is refused and nothing is written.
  dialogs_.save_names.push_back(TempPath(QStringLiteral("x.ods")));
  Trigger("ActionSALVACONNOME");
  EXPECT_EQ(dialogs_.exceptions.size(), 2);
  EXPECT_FALSE(QFileInfo::exists(TempPath(QStringLiteral("x.ods"))));
  EXPECT_TRUE(window_->Modified());
}

TEST_F(DocumentTest, FailedSaveKeepsTheFileOnDisk) {
  QString path = SavedWorkbook(QStringLiteral("tenuto.xlsx"));
  QByteArray before;
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    before = file.readAll();
  }
  TypeInto(0, 0, QStringLiteral("43"));
  // The folder refuses new files: the temporary file cannot be made.
  QFile::setPermissions(dir_.path(),
                        QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  Trigger("ActionSALVA");
  // Write rights come back before any check or skip, so the temporary folder can still be removed
  // whatever the outcome.
  QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner |
                                         QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
  // Folder permissions do not hold back the root user. If the save succeeded anyway, nothing about
  // a failure can be checked, so the test is skipped.
  if (dialogs_.exceptions.isEmpty()) GTEST_SKIP() << "running as root";
  EXPECT_TRUE(window_->Modified());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file on disk is byte for byte what it was before the failed save.
  EXPECT_EQ(file.readAll(), before);
}

// Each case pairs the answer given to the unsaved-changes question with whether the command that
// asked then goes ahead.
struct QuestionCase {
  Answer answer;
  bool goes_on;  // the new document (or exit) happens
};

class UnsavedQuestionTest : public DocumentTest,
                            public ::testing::WithParamInterface<QuestionCase> {
};

TEST_P(UnsavedQuestionTest, New) {
  QString path = SavedWorkbook(QStringLiteral("domanda.xlsx"));
  TypeInto(0, 0, QStringLiteral("43"));
  // One queued answer is enough: the document already has a name, so answering yes saves without a
  // save-as dialog.
  dialogs_.answers.push_back(GetParam().answer);
  Trigger("ActionNUOVO");
  // The question is asked exactly once, with this text.
  EXPECT_EQ(dialogs_.questions,
            QStringList{QStringLiteral("Salvare le modifiche apportate?")});
  if (GetParam().goes_on) {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira"));
    EXPECT_EQ(CellAt(0, 0), nullptr);
    EXPECT_FALSE(window_->Modified());
  } else {
    EXPECT_EQ(Shown(0, 0), QStringLiteral("43"));
    EXPECT_TRUE(window_->Modified());
  }
  // Only "Yes" wrote the file.
  Workbook check;
  // The file is read back with a separate workbook. Only the yes answer wrote 43; no and cancel
  // leave the saved 42.
  check.LoadFromFile(ToFileName(path));
  EXPECT_EQ(ToQString(check.sheet(0)->cell(0, 0)->GetText()),
            GetParam().answer == Answer::kYes ? QStringLiteral("43")
                                              : QStringLiteral("42"));
}

TEST_P(UnsavedQuestionTest, Exit) {
  SavedWorkbook(QStringLiteral("uscita.xlsx"));
  TypeInto(0, 0, QStringLiteral("43"));
  dialogs_.answers.push_back(GetParam().answer);
  Trigger("ActionESCI");
  EXPECT_EQ(dialogs_.questions.size(), 1);
  // When the exit goes ahead the window is hidden. A cancel leaves it visible.
  EXPECT_EQ(window_->isVisible(), !GetParam().goes_on);
}

// Both yes and no go on with the command, and only cancel stops it.
INSTANTIATE_TEST_SUITE_P(Answers, UnsavedQuestionTest,
                         ::testing::Values(QuestionCase{Answer::kYes, true},
                                           QuestionCase{Answer::kNo, true},
                                           QuestionCase{Answer::kCancel,
                                                        false}));

// With no unsaved changes, neither the new command nor exit asks anything. Exit then hides the
// window at once.
TEST_F(DocumentTest, NoQuestionWithoutChanges) {
  Trigger("ActionNUOVO");
  EXPECT_TRUE(dialogs_.questions.isEmpty());
  Trigger("ActionESCI");
  EXPECT_TRUE(dialogs_.questions.isEmpty());
  EXPECT_FALSE(window_->isVisible());
}

// The document has no name yet, so answering yes opens save-as. No name is queued, so that dialog
// is cancelled, and the command that asked is abandoned with the document and its modified flag
// kept.
TEST_F(DocumentTest, YesWithACancelledSaveAsKeepsTheDocument) {
  TypeInto(0, 0, QStringLiteral("1"));
  dialogs_.answers.push_back(Answer::kYes);
  // No name: the save-as dialog is cancelled.
  Trigger("ActionNUOVO");
  EXPECT_EQ(Shown(0, 0), QStringLiteral("1"));
  EXPECT_TRUE(window_->Modified());
  // The same holds for exit: the cancelled save-as keeps the window open.
  dialogs_.answers.push_back(Answer::kYes);
  Trigger("ActionESCI");
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(DocumentTest, RecentListInTheBackstage) {
  QString first = SavedWorkbook(QStringLiteral("primo.xlsx"));
  dialogs_.save_names.push_back(TempPath(QStringLiteral("secondo.xlsx")));
  Trigger("ActionSALVACONNOME");
  Trigger("ActionNUOVO");
  // The newest save comes first in the recent list. Starting a new document does not change the
  // list.
  EXPECT_EQ(window_->Recent().Entries(),
            (QStringList{TempPath(QStringLiteral("secondo.xlsx")), first}));

  QTest::mouseClick(window_->ribbon()->ApplicationButton(), Qt::LeftButton);
  Flush();
  ASSERT_TRUE(window_->IsBackstageVisible());
  // The backstage opens on the "Apri" page. The recent gallery stays hidden until its item in the
  // open gallery is clicked.
  EXPECT_EQ(window_->backstage()->CurrentPage()->text(),
            QStringLiteral("Apri"));
  RibbonGallery* recent = window_->RecentGallery();
  EXPECT_TRUE(recent->isHidden());
  EXPECT_EQ(window_->OpenGallery()->Captions(),
            (QStringList{"Documenti recenti", "Cartella"}));
  QTest::mouseClick(window_->OpenGallery()->Item(0), Qt::LeftButton);
  Flush();
  EXPECT_FALSE(recent->isHidden());
  ASSERT_EQ(recent->ItemCount(), 2);
  // Captions follow the four-character rule tested above, while each item's hint is the full path.
  EXPECT_EQ(recent->Captions(), (QStringList{"secondo.", "primo."}));
  EXPECT_EQ(recent->ItemHint(1), first);
  // A click opens the document and closes the backstage view.
  QTest::mouseClick(recent->Item(1), Qt::LeftButton);
  Flush();
  EXPECT_FALSE(window_->IsBackstageVisible());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira [primo.xlsx]"));
  // Opening from the list moves that file back to the front.
  EXPECT_EQ(window_->Recent().Entries().front(), first);
  EXPECT_EQ(Shown(0, 0), QStringLiteral("42"));
}

// What a poppler tool prints for a file.
QString PopplerOutput(const QString& tool, const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("/usr/bin/") + tool, arguments);
  process.waitForFinished(30000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(DocumentTest, ExportToPdfFromTheBackstage) {
  SavedWorkbook(QStringLiteral("Offerta.xlsx"));  // 42 in A1
  TypeInto(1, 1, QStringLiteral("Totale"));
  // The codes &P and &N in the footer become the page number and the page count, which the PDF
  // text must show as "Pagina 1 di 1".
  sheet()->print_options().header_footer.common_footer.SetSection(
      1, u"Pagina &P di &N");
  const QString pdf = TempPath(QStringLiteral("esportato.pdf"));
  dialogs_.save_names.push_back(pdf);
  QTest::mouseClick(window_->ribbon()->ApplicationButton(), Qt::LeftButton);
  Flush();
  auto* page = window_->backstage()->findChild<QToolButton*>(
      QStringLiteral("PageEsportaPDF"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->text(), QStringLiteral("Esporta in PDF"));
  QTest::mouseClick(page, Qt::LeftButton);
  Flush();
  EXPECT_FALSE(window_->IsBackstageVisible());
  // The proposed name is the document's name with a .PDF suffix, in the same folder as the
  // document.
  EXPECT_EQ(dialogs_.last_proposed_name,
            TempPath(QStringLiteral("Offerta.PDF")));
  EXPECT_EQ(dialogs_.last_save_filters.front().caption,
            QStringLiteral("File PDF"));
  ASSERT_TRUE(QFileInfo(pdf).isFile());
  // The external tool's output is searched, so the test depends on pdfinfo and pdftotext being
  // installed under /usr/bin.
  QString info = PopplerOutput(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(
      info.contains(QRegularExpression(QStringLiteral("Title: +Offerta.xlsx"))))
      << info.toStdString();
  // The \b keeps "Pages: 1" from also matching a count such as 10.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +1\\b"))))
      << info.toStdString();
  EXPECT_TRUE(
      info.contains(QRegularExpression(QStringLiteral("PDF version: +1.4"))))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
  QString text =
      PopplerOutput(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("42"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Totale"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Pagina 1 di 1")))
      << text.toStdString();
  // A document never saved proposes no name; with nothing to print it
  // writes no file and says so.
  Trigger("ActionSALVA");
  Trigger("ActionNUOVO");
  const QString empty = TempPath(QStringLiteral("vuoto.pdf"));
  dialogs_.save_names.push_back(empty);
  QTest::mouseClick(window_->ribbon()->ApplicationButton(), Qt::LeftButton);
  Flush();
  // The page button found earlier is clicked again. The backstage keeps the same button while it
  // is closed and reopened.
  QTest::mouseClick(page, Qt::LeftButton);
  Flush();
  // The new document has never been saved, so no name is proposed. It has nothing to print, so no
  // file is written and an exception reports it.
  EXPECT_TRUE(dialogs_.last_proposed_name.isEmpty());
  EXPECT_FALSE(QFileInfo(empty).exists());
  ASSERT_FALSE(dialogs_.exceptions.isEmpty());
  EXPECT_TRUE(dialogs_.exceptions.back().contains(
      QStringLiteral("Non c'è nulla da stampare.")))
      << dialogs_.exceptions.back().toStdString();
}

// Printing goes through the print dialog; the printer here writes a PDF
// file, so that the pages it received can be counted and read.
TEST_F(DocumentTest, PrintTheChosenPages) {
  SavedWorkbook(QStringLiteral("Stampe.xlsx"));
  // Rows 2 to 120 hold the values 2 to 120, and A1 holds 42. That makes 120 filled rows.
  for (int r = 1; r < 120; ++r)  // three A4 pages of rows
    sheet()->CreateCell(r, 0)->SetFloat(r + 1);
  const QString all = TempPath(QStringLiteral("tutte.pdf"));
  // Each queued function stands for one print dialog: it sets up the printer it is given and
  // returns true to accept the dialog.
  dialogs_.print_setups.push_back([&](QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(all);
    return true;
  });
  // Ctrl+P on the window opens the print dialog, which uses the queued setup.
  QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
  Flush();
  ASSERT_TRUE(QFileInfo(all).isFile());
  EXPECT_TRUE(
      PopplerOutput(QStringLiteral("pdfinfo"), {all})
          .contains(QRegularExpression(QStringLiteral("Pages: +3\\b"))));
  // Pages 2 to 3 only.
  const QString range = TempPath(QStringLiteral("intervallo.pdf"));
  dialogs_.print_setups.push_back([&](QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(range);
    printer->setPrintRange(QPrinter::PageRange);
    printer->setFromTo(2, 3);
    return true;
  });
  QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
  Flush();
  QString text =
      PopplerOutput(QStringLiteral("pdftotext"), {range, QStringLiteral("-")});
  // The value 2 sits on the first page, so it must be missing from a print of pages 2 to 3. The
  // last row, 120, must be present.
  EXPECT_FALSE(text.contains(QStringLiteral("\n2\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("120"))) << text.toStdString();
  // The selection alone: A1:A3.
  sheet()->selection().areas.assign(1, CellArea{0, 0, 0, 2});
  const QString selection = TempPath(QStringLiteral("selezione.pdf"));
  dialogs_.print_setups.push_back([&](QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(selection);
    printer->setPrintRange(QPrinter::Selection);
    return true;
  });
  QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
  Flush();
  text = PopplerOutput(QStringLiteral("pdftotext"),
                       {selection, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("42"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("3"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("120"))) << text.toStdString();
  // Cancelling the dialog prints nothing.
  const int shown =
      static_cast<int>(dialogs_.dialogs.count(QStringLiteral("Stampa")));
  QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
  Flush();
  // The dialog was shown once more, and cancelling it raised no error.
  EXPECT_EQ(dialogs_.dialogs.count(QStringLiteral("Stampa")), shown + 1);
  EXPECT_TRUE(dialogs_.exceptions.isEmpty());
}

// An encrypted workbook asks for its password: a wrong one is refused with
// the message and the open document kept, cancelling says nothing.
TEST_F(DocumentTest, EncryptedWorkbookAsksForItsPassword) {
  const QString path =
      QStringLiteral(NUMIRA_PEER_DATA_DIR "/corpus/enc_agile.xlsx");
  SavedWorkbook(QStringLiteral("aperto.xlsx"));  // 42 in A1
  // The wrong password is queued for the password dialog that the encrypted file brings up when it
  // is opened.
  dialogs_.passwords.push_back(QStringLiteral("sbagliata"));
  dialogs_.open_names.push_back(path);
  Trigger("ActionAPRI");
  // The refused password ends the open, and the document that was already open stays, with its
  // value and title.
  EXPECT_FALSE(window_->OpenCompleted());
  ASSERT_EQ(dialogs_.exceptions.size(), 1);
  EXPECT_TRUE(dialogs_.exceptions.back().contains(
      QStringLiteral("La password fornita non è valida.")))
      << dialogs_.exceptions.back().toStdString();
  EXPECT_EQ(Shown(0, 0), QStringLiteral("42"));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira [aperto.xlsx]"));

  // With no password queued, the password dialog is cancelled, the open ends and no message is
  // added.
  dialogs_.open_names.push_back(path);  // no password: cancelled
  Trigger("ActionAPRI");
  EXPECT_FALSE(window_->OpenCompleted());
  EXPECT_EQ(dialogs_.exceptions.size(), 1);  // nothing more said
  EXPECT_EQ(Shown(0, 0), QStringLiteral("42"));

  dialogs_.passwords.push_back(QStringLiteral("Segreto1"));
  dialogs_.open_names.push_back(path);
  Trigger("ActionAPRI");
  EXPECT_TRUE(window_->OpenCompleted());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira [enc_agile.xlsx]"));
  // Three opens of the encrypted file give three password dialogs: the wrong password, the
  // cancelled one and the right one.
  EXPECT_EQ(dialogs_.dialogs.count(QStringLiteral("Protezione con password")),
            3);
}

TEST_F(DocumentTest, MissingRecentFileLeavesTheBackstageOpen) {
  QString path = SavedWorkbook(QStringLiteral("sparito.xlsx"));
  Trigger("ActionNUOVO");
  // The file is deleted after it was saved, so the recent list still holds it.
  ASSERT_TRUE(QFile::remove(path));
  window_->ShowBackstage();
  QTest::mouseClick(window_->OpenGallery()->Item(0), Qt::LeftButton);
  ASSERT_EQ(window_->RecentGallery()->ItemCount(), 1);
  QTest::mouseClick(window_->RecentGallery()->Item(0), Qt::LeftButton);
  Flush();
  // Opening the deleted file reports one exception, and the backstage stays open so that the user
  // can choose another entry.
  EXPECT_EQ(dialogs_.exceptions.size(), 1);
  EXPECT_TRUE(window_->IsBackstageVisible());
  EXPECT_FALSE(window_->OpenCompleted());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira"));
}

TEST_F(DocumentTest, BackstagePagesRunTheirCommands) {
  window_->ShowBackstage();
  QStringList pages;
  // The page buttons are read in their order in the backstage.
  for (QToolButton* page : window_->backstage()->Pages()) pages << page->text();
  EXPECT_EQ(pages, (QStringList{"Nuovo", "Apri", "Salva", "Salva con nome",
                                "Esporta in PDF", "Stampa",
                                "Informazioni su Numira", "Chiudi"}));
  // Finds a backstage child by its object name. It returns null when no child has that name.
  auto page = [&](const char* name) {
    return window_->backstage()->findChild<QToolButton*>(
        QString::fromLatin1(name));
  };
  QTest::mouseClick(page("PageInformazioni"), Qt::LeftButton);
  Flush();
  ASSERT_EQ(dialogs_.dialogs.size(), 1);
  // The about dialog's title includes the build version text.
  EXPECT_EQ(dialogs_.dialogs[0],
            QStringLiteral("Informazioni sul prodotto [Build ") +
                FileVersionText() + u']');
  EXPECT_FALSE(window_->IsBackstageVisible());
  // "Cartella" with a cancelled dialog keeps the view open.
  window_->ShowBackstage();
  // The second open item is "Cartella". No open name is queued, so its dialog is cancelled and the
  // backstage remains visible.
  QTest::mouseClick(window_->OpenGallery()->Item(1), Qt::LeftButton);
  Flush();
  EXPECT_TRUE(window_->IsBackstageVisible());
  // "Salva" with a cancelled dialog still closes it.
  QTest::mouseClick(page("PageSalva"), Qt::LeftButton);
  Flush();
  EXPECT_FALSE(window_->IsBackstageVisible());
  EXPECT_NE(page("btnSitoOrvane"), nullptr);
  window_->ShowBackstage();
  // "Chiudi" runs exit. The document is unmodified, so nothing is asked and the window is hidden.
  QTest::mouseClick(page("PageChiudi"), Qt::LeftButton);
  Flush();
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(DocumentTest, AboutBox) {
  AboutDialog about;
  EXPECT_EQ(about.TitleLabel()->text(), QStringLiteral("Numira"));
  EXPECT_EQ(about.VersionLabel()->text(), QStringLiteral("versione 1.01e"));
  EXPECT_TRUE(about.windowTitle().startsWith(
      QStringLiteral("Informazioni sul prodotto [Build ")));
  // The build version text has three dots, so it has four parts.
  EXPECT_EQ(FileVersionText().count(u'.'), 3);
  bool maker = false;
  for (QLabel* label : about.findChildren<QLabel*>())
    maker = maker || label->text() == QStringLiteral("è un prodotto Orvane");
  EXPECT_TRUE(maker);
}

TEST_F(DocumentTest, PeerWorkbookFromTheCommandLine) {
  QString file = QStringLiteral(NUMIRA_PEER_DATA_DIR "/corpus/lo_values.xlsx");
  // The second argument starts with a slash, and the file named before it is still opened.
  window_->ProcessCommandLine({file, QStringLiteral("/ALTRO")});
  Flush();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira [lo_values.xlsx]"));
  EXPECT_FALSE(window_->Modified());
  EXPECT_EQ(window_->Recent().Entries().front(), file);
  // The sheet is looked up by name, and its B1 (row 0, column 1) must show 42.
  Sheet* dati = window_->workbook().FindSheet(u"Dati");
  ASSERT_NE(dati, nullptr);
  ASSERT_NE(dati->cell(0, 1), nullptr);
  EXPECT_EQ(ToQString(dati->cell(0, 1)->GetDisplayValue().text),
            QStringLiteral("42"));
  // A named workbook that does not exist is skipped silently.
  window_->ProcessCommandLine({TempPath(QStringLiteral("manca.XLSX"))});
  EXPECT_TRUE(dialogs_.exceptions.isEmpty());
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Numira [lo_values.xlsx]"));
}

TEST_F(DocumentTest, ProgressWhileSaving) {
  TypeInto(0, 0, QStringLiteral("1"));
  int shown = 0;
  auto* bar = window_->ProgressBar();
  // Counts progress updates with a value above zero that arrive while the bar is visible and the
  // window is busy. More than one such update shows that progress was reported during the save
  // itself.
  QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
    if (value > 0 && bar->isVisible() && window_->IsBusy()) ++shown;
  });
  dialogs_.save_names.push_back(TempPath(QStringLiteral("progresso.xlsx")));
  Trigger("ActionSALVACONNOME");
  EXPECT_GT(shown, 0);
  // Once the save finishes, the bar is hidden and the window is no longer busy.
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(window_->IsBusy());
}

}  // namespace
}  // namespace numira
