// Screenshots of formatting for a person to look at: a sheet with number
// formats, fonts, fills, borders, a hyperlink and a shown comment, and each
// page of the Format Cells dialog. The pictures go to the build folder
// (screenshots/*.png).
#include <QDialog>
#include <QMenu>
#include <QTabWidget>
#include <functional>
#include <memory>

#include "app/cell_context_menu.h"
#include "app/comment_editor.h"
#include "app/format_cells_dialog.h"
#include "app/grid_view.h"
#include "app/hyperlink_dialog.h"
#include "app_test_support.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/containers.h"
#include "model/hyperlinks.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "screenshot_support.h"

namespace numira {
namespace {

// Shows the dialog long enough to take its picture, then cancels it.
class PictureDialogs : public ScriptedDialogs {
 public:
  // Records the dialog's title so the test can count how many dialogs reached this point, runs the
  // picture hook if one is set, and returns Rejected as if the user cancelled, whatever the hook
  // did.
  int ExecDialog(QDialog* dialog) override {
    dialogs << dialog->windowTitle();
    if (on_exec) on_exec(dialog);
    return QDialog::Rejected;
  }
  // Called with each dialog as it opens. The test reassigns it before each dialog so every picture
  // gets its own file name. When it is empty, only the title is recorded.
  std::function<void(QDialog*)> on_exec;
};

class FormatScreenshotTest : public AppTest {
 protected:
  // After the base set-up, the fixture's pictures_ is installed as the dialog runner, so a dialog
  // the window opens goes through ExecDialog instead of waiting for a user.
  void SetUp() override {
    AppTest::SetUp();
    SetDialogs(&pictures_);
  }
  // Creates the cell and enters the text as typed input rather than as a stored value, so
  // "1234,5678" is read with the comma as the decimal mark. Returns the cell so its style can be
  // changed next.
  Cell* Put(int row, int column, std::u16string_view text) {
    Cell* cell = sheet()->CreateCell(row, column);
    cell->EnterText(text);
    return cell;
  }

  // Lives as long as the fixture, so the pointer handed over in SetUp stays valid for the whole
  // test.
  PictureDialogs pictures_;
};

TEST_F(FormatScreenshotTest, FormattedSheetAndDialogPages) {
  CreateWindow();
  // A normal window state at a fixed size gives pictures of the same size on each run. The Flush
  // lets the resize be laid out before anything is drawn.
  window_->setWindowState(Qt::WindowNoState);
  window_->resize(1280, 760);
  Flush();
  // One sample per line: the label goes to column A, the value is typed into column B, and the
  // code becomes B's number format.
  struct Row {
    const char16_t* label;
    const char16_t* value;
    const char16_t* code;
  } rows[] = {
      {u"Generale", u"1234,5678", u"GENERAL"},
      {u"Numero", u"-1234,5", u"#,##0.00;[Red]-#,##0.00"},
      {u"Valuta", u"1234,5", u"#,##0.00 \"€\""},
      {u"Percentuale", u"0,125", u"0.0%"},
      {u"Frazione", u"1,75", u"# ?/?"},
      {u"Scientifico", u"123456789", u"0.00E+00"},
      {u"Data", u"46000", u"dddd d mmmm yyyy"},
      {u"Ora", u"0,6354", u"h:mm:ss"},
      {u"Personalizzato", u"1,5", u"0.000 \"kg\""},
  };
  Put(0, 0, u"Formato");
  Put(0, 1, u"Valore");
  // A1 and B1 get the same header style.
  for (int c = 0; c < 2; ++c) {
    CellStyle style = sheet()->cell(0, c)->Style();
    style.BeginUpdate();
    style.Font().SetStyleBit(kFontBold, true);
    style.Font().SetColor(RgbColor(255, 255, 255));
    style.Brush().SetBackgroundColor(RgbColor(33, 115, 70));
    style.SetAlignHorz(HorzAlign::kCenter);
    style.Borders(BorderSide::kBottom)
        .Assign({RgbColor(0, 0, 0), BorderStyle::kMedium});
    style.EndUpdate();
  }
  // Starts at 1 so the nine samples fill rows 1 to 9 under the header. Row 9, the "0.000 \"kg\""
  // sample, is the one the number and protection pages open on later.
  int r = 1;
  for (const Row& row : rows) {
    Put(r, 0, row.label);
    CellStyle style = Put(r, 1, row.value)->Style();
    style.BeginUpdate();
    style.DataFormat().SetFormatCode(row.code);
    // Thin side borders in the default colour and a dotted grey bottom draw each value row as a
    // framed box.
    style.Borders(BorderSide::kLeft)
        .Assign({kDefaultColor, BorderStyle::kThin});
    style.Borders(BorderSide::kRight)
        .Assign({kDefaultColor, BorderStyle::kThin});
    style.Borders(BorderSide::kBottom)
        .Assign({RgbColor(160, 160, 160), BorderStyle::kDotted});
    style.EndUpdate();
    ++r;
  }
  {
    // A12 combines a background colour, a pattern colour and a pattern style, with italic 13-point
    // text. The font and fill pages open on it.
    CellStyle style = Put(11, 0, u"Riempimento a motivo")->Style();
    style.BeginUpdate();
    style.Brush().SetBackgroundColor(RgbColor(255, 242, 204));
    style.Brush().SetForegroundColor(RgbColor(191, 144, 0));
    style.Brush().SetStyle(kFillLightDown);
    style.Font().SetStyleBit(kFontItalic, true);
    style.Font().SetSize(13);
    style.EndUpdate();
  }
  {
    // A13 holds wrapped, centred text inside a red double frame on all four sides. The alignment
    // and border pages open on it, and row 12 is heightened later so the wrap shows.
    CellStyle style = Put(12, 0, u"Testo a capo centrato")->Style();
    style.BeginUpdate();
    style.SetWordWrap(true);
    style.SetAlignHorz(HorzAlign::kCenter);
    style.SetAlignVert(VertAlign::kCenter);
    for (BorderSide side : {BorderSide::kLeft, BorderSide::kTop,
                            BorderSide::kRight, BorderSide::kBottom})
      style.Borders(side).Assign({RgbColor(192, 0, 0), BorderStyle::kDouble});
    style.EndUpdate();
  }
  Put(13, 0, u"Sito Numira");
  // The link is attached to the same cell, A14, that holds the label text.
  Hyperlink* link = sheet()->hyperlinks().Add(13, 0);
  link->SetValue(u"https://numira.example");
  // The note is attached to B5, the percentage sample. Making it visible draws it in the picture
  // without the pointer hovering over the cell.
  DrawingObject* comment =
      sheet()->drawing_objects().AddComment(sheet()->CreateCell(4, 1));
  comment->SetText(u"Revisore:\nControllare il valore.");
  comment->visible = true;
  // Widths of 150 and 190 leave room for the longest labels and formatted values. The 40 given to
  // row 12 gives the wrapped text in A13 a second line.
  sheet()->columns().GetOrCreateItem(0)->SetSize(150);
  sheet()->columns().GetOrCreateItem(1)->SetSize(190);
  sheet()->rows().GetOrCreateItem(12)->SetSize(40);
  // B3, the negative red-format sample, is selected so the picture shows a selection frame.
  Grid()->SelectCell(2, 1);
  Flush();
  SaveScreenshot(Grid(), QStringLiteral("format_sheet.png"));

  // Each page of the dialog, opened on a cell that shows it at work.
  const char* names[] = {"number", "alignment", "font",
                         "border", "fill",      "protection"};
  // Indexed by page, like names. The loop casts the index to FormatCellsPage, so these three
  // arrays have to follow that enum's order for each file to carry the right name.
  const int rows_of_pages[] = {9, 12, 11, 12, 11, 9};
  const int columns_of_pages[] = {1, 0, 0, 0, 0, 1};
  for (int page = 0; page < 6; ++page) {
    Grid()->SelectCell(rows_of_pages[page], columns_of_pages[page]);
    Flush();
    // Captures page by reference. It runs while ShowFormatCellsDialog is still executing, so page
    // still holds this pass's value.
    pictures_.on_exec = [&](QDialog* dialog) {
      // The dialog is shown and flushed so it is painted before being grabbed. It is hidden
      // afterwards so the next picture holds only the next dialog.
      dialog->show();
      Flush();
      SaveScreenshot(dialog, QStringLiteral("format_cells_%1.png")
                                 .arg(QString::fromLatin1(names[page])));
      dialog->hide();
    };
    ShowFormatCellsDialog(window_.get(), static_cast<FormatCellsPage>(page));
    Flush();
  }
  // Six recorded titles show that each page call reached the dialog runner.
  EXPECT_EQ(pictures_.dialogs.size(), 6);

  // The hyperlink dialog on the link, the comment editor on the comment.
  Grid()->SelectCell(13, 0);
  pictures_.on_exec = [&](QDialog* dialog) {
    dialog->show();
    Flush();
    SaveScreenshot(dialog, QStringLiteral("hyperlink_dialog.png"));
    dialog->hide();
  };
  // A14 is selected, so the hyperlink dialog opens on the link added above.
  EditHyperlink(window_.get());
  Grid()->SelectCell(4, 1);
  pictures_.on_exec = [&](QDialog* dialog) {
    dialog->show();
    Flush();
    SaveScreenshot(dialog, QStringLiteral("comment_editor.png"));
    dialog->hide();
  };
  EditComment(window_.get());
  // Eight is the six Format Cells pages plus the hyperlink dialog and the comment editor.
  EXPECT_EQ(pictures_.dialogs.size(), 8);

  // The context menu of the commented cell.
  Grid()->SelectCell(4, 1);
  Flush();
  // The unique_ptr owns the menu and deletes it when the test ends.
  std::unique_ptr<QMenu> menu(CreateCellContextMenu(window_.get(), nullptr));
  // popup takes a screen position, so the centre of B5 is mapped from viewport to global
  // coordinates.
  menu->popup(Grid()->viewport()->mapToGlobal(Grid()->CellCenter(4, 1)));
  Flush();
  SaveScreenshot(menu.get(), QStringLiteral("cell_context_menu.png"));
  menu->hide();
}

}  // namespace
}  // namespace numira
