// The Format Cells dialog and the cells' context menu driven like a user:
// the dialog's pages read the focused cell and change only what the user
// changed, as one undo step; hyperlinks and comments from the menu.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <functional>

#include "app/cell_context_menu.h"
#include "app/format_cells_dialog.h"
#include "app/grid_view.h"
#include "app/hyperlink_dialog.h"
#include "app/qt_text.h"
#include "app_test_support.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/containers.h"
#include "model/history.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

// Lets a test act inside a modal dialog before it closes.
class DrivenDialogs : public ScriptedDialogs {
 public:
  // Each dialog's title is recorded. With no action waiting, the dialog answers Rejected, as if
  // cancelled. The action is moved out and cleared before it runs, so it serves only this one
  // dialog and not the next.
  int ExecDialog(QDialog* dialog) override {
    dialogs << dialog->windowTitle();
    if (!on_exec) return QDialog::Rejected;
    auto action = std::move(on_exec);
    on_exec = nullptr;
    return action(dialog);
  }
  // This is set by a test before the dialog opens and consumed by the next ExecDialog call.
  std::function<int(QDialog*)> on_exec;
};

class RecordingOpener : public HyperlinkOpener {
 public:
  // The target is recorded instead of opened. Returning true reports the open as succeeded.
  bool Open(const std::u16string& target) override {
    opened.push_back(target);
    return true;
  }
  std::vector<std::u16string> opened;
};

template <class T>
T* Child(QObject* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// The number page's categories, in list order.
enum Category {
  kGeneral,
  kNumber,
  kCurrency,
  kAccounting,
  kDate,
  kTime,
  kPercentage,
  kFraction,
  kScientific,
  kText,
  kCustom,
};

class FormatCellsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The driven dialogs replace the default ones, and the recording opener receives every link
    // the workbook opens outside itself.
    SetDialogs(&driven_);
    CreateWindow();
    window_->workbook().SetHyperlinkOpener(&opener_);
  }

  void Select(const CellArea& area, bool add = false) {
    // The focus goes to the area's top-left cell. With add set, the area joins the existing
    // selection instead of replacing it.
    Grid()->SelectArea(area, area.top, area.left, add);
    Flush();
  }
  int UndoCount() { return window_->workbook().history().UndoCount(); }
  void Undo() {
    Action("ActionUNDO")->trigger();
    Flush();
  }
  // A reference to the stored handle is returned, so a test can compare addresses to see whether a
  // cell was given a new style handle.
  const CellStyleHandle& StyleAt(int row, int column) {
    return *sheet()->GetCellStyle(row, column);
  }
  // Opens the dialog on a page; `act` changes the controls and answers.
  void RunDialog(FormatCellsPage page, std::function<int(QDialog*)> act) {
    // The flag shows that the dialog really passed through ExecDialog. Without it, a dialog that
    // never opened would leave the act unchecked and the test would still pass.
    bool ran = false;
    driven_.on_exec = [&](QDialog* dialog) {
      ran = true;
      return act(dialog);
    };
    ShowFormatCellsDialog(window_.get(), page);
    Flush();
    EXPECT_TRUE(ran);
  }
  // A fresh context menu of the selection; the item named, or null.
  QAction* MenuItem(const char* name) {
    // A new menu is built for each call, and reset deletes the previous one. A null result is how
    // tests see that the menu no longer offers an item.
    menu_.reset(CreateCellContextMenu(window_.get(), nullptr));
    return menu_->findChild<QAction*>(QString::fromLatin1(name));
  }
  void TriggerMenuItem(const char* name, std::function<int(QDialog*)> act) {
    QAction* item = MenuItem(name);
    ASSERT_NE(item, nullptr) << name;
    // A null act leaves on_exec untouched, which suits items that open no dialog.
    if (act) driven_.on_exec = std::move(act);
    item->trigger();
    Flush();
  }

  DrivenDialogs driven_;
  RecordingOpener opener_;
  std::unique_ptr<QMenu> menu_;
};

// --- Number page -------------------------------------------------------------

TEST_F(FormatCellsTest, CustomCodeShowsInSampleThenInCell) {
  // "1,5" is typed with a decimal comma, and the same comma appears in the shown "1,500 kg".
  TypeInto(0, 0, QStringLiteral("1,5"));
  ClickCell(0, 0);
  int undo = UndoCount();
  QString sample;
  RunDialog(FormatCellsPage::kNumber, [&](QDialog* dialog) {
    Child<QListWidget>(dialog, "NumberCategories")->setCurrentRow(kCustom);
    QLineEdit* code = Child<QLineEdit>(dialog, "NumberCustomCode");
    // Selecting the code first makes the typed code replace the one the Custom category put in the
    // field. The sample is read before the dialog is accepted.
    code->selectAll();
    QTest::keyClicks(code, QStringLiteral("0.000 \"kg\""));
    sample = Child<QLabel>(dialog, "NumberSample")->text();
    return QDialog::Accepted;
  });
  EXPECT_EQ(sample.toStdString(), "1,500 kg");
  EXPECT_EQ(Shown(0, 0).toStdString(), "1,500 kg");
  EXPECT_EQ(ToQString(StyleAt(0, 0).format()->code).toStdString(),
            "0.000 \"kg\"");
  // Accepting applies the code as one undo step. Undo brings the cell back to its General "1,5".
  EXPECT_EQ(UndoCount(), undo + 1);
  Undo();
  EXPECT_EQ(Shown(0, 0).toStdString(), "1,5");
}

TEST_F(FormatCellsTest, SampleFollowsTheTypedCode) {
  struct Case {
    const char* typed;  // the cell's value as typed
    const char* code;
    const char* sample;
  } cases[] = {
      {"1234,5", "#,##0.00", "1.234,50"},
      {"0,5", "0%", "50%"},
      {"1,5", "# ?/?", "1 1/2"},
      {"-5", "0;0", "5"},
      {"abc", "0;-0;0;\"T: \"@", "T: abc"},
      {"40981", "dd/mm/yyyy", "13/03/2012"},
  };
  for (const Case& c : cases) {
    TypeInto(1, 1, QString::fromUtf8(c.typed));
    ClickCell(1, 1);
    QString sample;
    RunDialog(FormatCellsPage::kNumber, [&](QDialog* dialog) {
      Child<QListWidget>(dialog, "NumberCategories")->setCurrentRow(kCustom);
      Child<QLineEdit>(dialog, "NumberCustomCode")
          ->setText(QString::fromUtf8(c.code));
      sample = Child<QLabel>(dialog, "NumberSample")->text();
      // Rejected closes the dialog without applying, so each case starts again from the typed
      // value alone.
      return QDialog::Rejected;
    });
    EXPECT_EQ(sample.toStdString(), c.sample) << c.code;
  }
}

TEST_F(FormatCellsTest, CategoriesBuildTheirCodes) {
  struct Case {
    Category category;
    // -1 means the control is not touched, so the category's default number of decimals or type
    // stays.
    int decimals;      // -1: leave
    bool thousands;    // number only
    int type;          // -1: leave
    const char* code;  // the cell's code afterwards
    const char* shown;
  } cases[] = {
      {kNumber, 3, true, 0, "#,##0.000", "-1.234,500"},
      {kNumber, 1, false, 1, "0.0;[Red]0.0", "1234,5"},
      {kPercentage, 1, false, -1, "0.0%", "-123450,0%"},
      {kScientific, 2, false, -1, "0.00E+00", "-1,23E+03"},
      {kFraction, -1, false, 3, "# ?/2", "-1234 1/2"},
      {kText, -1, false, -1, "@", "-1234,5"},
      {kGeneral, -1, false, -1, "GENERAL", "-1234,5"},
  };
  for (const Case& c : cases) {
    TypeInto(2, 2, QStringLiteral("-1234,5"));
    ClickCell(2, 2);
    RunDialog(FormatCellsPage::kNumber, [&](QDialog* dialog) {
      Child<QListWidget>(dialog, "NumberCategories")->setCurrentRow(c.category);
      if (c.decimals >= 0)
        Child<QSpinBox>(dialog, "NumberDecimals")->setValue(c.decimals);
      if (c.category == kNumber)
        Child<QCheckBox>(dialog, "NumberThousands")->setChecked(c.thousands);
      if (c.type >= 0)
        Child<QListWidget>(dialog, "NumberTypes")->setCurrentRow(c.type);
      return QDialog::Accepted;
    });
    EXPECT_EQ(ToQString(StyleAt(2, 2).format()->code).toStdString(), c.code)
        << c.code;
    EXPECT_EQ(Shown(2, 2).toStdString(), c.shown) << c.code;
  }
}

TEST_F(FormatCellsTest, DialogOpensWithTheFocusedCellsStyle) {
  TypeInto(3, 1, QStringLiteral("2"));
  {
    CellStyle style = CellAt(3, 1)->Style();
    // The style is changed straight on the model, between BeginUpdate and EndUpdate, so the dialog
    // has something other than defaults to read.
    style.BeginUpdate();
    style.DataFormat().SetFormatCode(u"0.000%");
    style.Font().SetStyleBit(kFontItalic, true);
    style.Font().SetSize(14);
    style.SetAlignHorz(HorzAlign::kCenter);
    style.SetWordWrap(true);
    style.SetLocked(false);
    style.EndUpdate();
  }
  ClickCell(3, 1);
  RunDialog(FormatCellsPage::kFont, [&](QDialog* dialog) {
    // The dialog opens on the font page but fills every page from the focused cell. So 0.000%
    // shows as the Percentage category with 3 decimals, and italic as FontStyle row 1.
    EXPECT_EQ(Child<QTabWidget>(dialog, "FormatCellsPages")->currentIndex(),
              static_cast<int>(FormatCellsPage::kFont));
    EXPECT_EQ(Child<QListWidget>(dialog, "NumberCategories")->currentRow(),
              kPercentage);
    EXPECT_EQ(Child<QSpinBox>(dialog, "NumberDecimals")->value(), 3);
    EXPECT_EQ(Child<QListWidget>(dialog, "FontStyle")->currentRow(), 1);
    EXPECT_EQ(Child<QComboBox>(dialog, "FontSize")->currentText(),
              QStringLiteral("14"));
    EXPECT_EQ(Child<QComboBox>(dialog, "AlignHorizontal")->currentIndex(),
              static_cast<int>(HorzAlign::kCenter));
    EXPECT_TRUE(Child<QCheckBox>(dialog, "AlignWrap")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "ProtectionLocked")->isChecked());
    return QDialog::Rejected;
  });
}

// --- Borders
// -------------------------------------------------------------------

TEST_F(FormatCellsTest, BorderPageSetsABoxBorder) {
  Select(CellArea::Of(1, 1, 3, 3));  // B2:D4
  int undo = UndoCount();
  RunDialog(FormatCellsPage::kBorder, [&](QDialog* dialog) {
    QListWidget* styles = Child<QListWidget>(dialog, "BorderLineStyles");
    // The row is chosen by the line style stored in its UserRole data, so the test does not depend
    // on where kMedium sits in the list.
    for (int i = 0; i < styles->count(); ++i) {
      if (styles->item(i)->data(Qt::UserRole).toInt() ==
          static_cast<int>(BorderStyle::kMedium))
        styles->setCurrentRow(i);
    }
    // The Outline preset checks only the outer edges, so the inside horizontal line stays off.
    Child<QPushButton>(dialog, "BorderPresetOutline")->click();
    EXPECT_TRUE(Child<QAbstractButton>(dialog, "BorderTop")->isChecked());
    EXPECT_FALSE(
        Child<QAbstractButton>(dialog, "BorderInsideHorizontal")->isChecked());
    return QDialog::Accepted;
  });
  EXPECT_EQ(UndoCount(), undo + 1);
  auto side = [&](int row, int column, BorderSide s) {
    return StyleAt(row, column).borders()->sides[s].style;
  };
  struct Case {
    int row, column;
    BorderSide side;
    bool medium;
  } cases[] = {
      {1, 1, BorderSide::kLeft, true},   {1, 1, BorderSide::kTop, true},
      {1, 1, BorderSide::kRight, false}, {1, 1, BorderSide::kBottom, false},
      {1, 2, BorderSide::kTop, true},    {1, 3, BorderSide::kRight, true},
      {2, 2, BorderSide::kLeft, false},  {2, 2, BorderSide::kTop, false},
      {2, 2, BorderSide::kRight, false}, {2, 2, BorderSide::kBottom, false},
      {3, 3, BorderSide::kRight, true},  {3, 3, BorderSide::kBottom, true},
      {3, 1, BorderSide::kLeft, true},   {3, 1, BorderSide::kBottom, true},
      {2, 1, BorderSide::kTop, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(side(c.row, c.column, c.side) == BorderStyle::kMedium, c.medium)
        << c.row << "," << c.column << " side " << int(c.side);
  }
  Undo();
  // The one undo step takes away every border the dialog added.
  EXPECT_EQ(side(1, 1, BorderSide::kLeft), BorderStyle::kDefault);
  EXPECT_EQ(side(3, 3, BorderSide::kBottom), BorderStyle::kDefault);
}

TEST_F(FormatCellsTest, BorderInsideAndSingleEdges) {
  Select(CellArea::Of(1, 1, 2, 2));  // B2:C3
  RunDialog(FormatCellsPage::kBorder, [&](QDialog* dialog) {
    // The Inside preset on B2:C3 draws the lines between the cells. With no line style chosen, the
    // line is thin, so B2's right and bottom and C3's left and top come out thin.
    Child<QPushButton>(dialog, "BorderPresetInside")->click();
    Child<QAbstractButton>(dialog, "BorderLeft")->click();
    return QDialog::Accepted;
  });
  auto style = [&](int row, int column, BorderSide s) {
    return StyleAt(row, column).borders()->sides[s].style;
  };
  EXPECT_EQ(style(1, 1, BorderSide::kRight), BorderStyle::kThin);
  EXPECT_EQ(style(1, 1, BorderSide::kBottom), BorderStyle::kThin);
  EXPECT_EQ(style(2, 2, BorderSide::kLeft), BorderStyle::kThin);
  EXPECT_EQ(style(2, 2, BorderSide::kTop), BorderStyle::kThin);
  EXPECT_EQ(style(1, 1, BorderSide::kLeft), BorderStyle::kThin);
  EXPECT_EQ(style(2, 1, BorderSide::kLeft), BorderStyle::kThin);
  EXPECT_EQ(style(1, 1, BorderSide::kTop), BorderStyle::kDefault);
  EXPECT_EQ(style(2, 2, BorderSide::kRight), BorderStyle::kDefault);
  EXPECT_EQ(style(2, 2, BorderSide::kBottom), BorderStyle::kDefault);
  // A second click on an edge with the same line takes it away.
  RunDialog(FormatCellsPage::kBorder, [&](QDialog* dialog) {
    // The reopened dialog reads the left edge back as set. Clicking it again with the same line
    // clears it on both B2 and B3, while the inner lines stay.
    EXPECT_TRUE(Child<QAbstractButton>(dialog, "BorderLeft")->isChecked());
    Child<QAbstractButton>(dialog, "BorderLeft")->click();
    return QDialog::Accepted;
  });
  EXPECT_EQ(style(1, 1, BorderSide::kLeft), BorderStyle::kDefault);
  EXPECT_EQ(style(2, 1, BorderSide::kLeft), BorderStyle::kDefault);
  EXPECT_EQ(style(1, 1, BorderSide::kRight), BorderStyle::kThin);
}

// --- Other pages
// ---------------------------------------------------------------

TEST_F(FormatCellsTest, PagesApplyToEverySelectedArea) {
  TypeInto(0, 0, QStringLiteral("uno"));
  TypeInto(4, 4, QStringLiteral("due"));
  Select(CellArea::Of(0, 0, 1, 0));                // A1:B1
  // The two areas make up one selection, and each change below must reach all four cells.
  Select(CellArea::Of(4, 4, 4, 5), /*add=*/true);  // E5:E6
  int undo = UndoCount();
  RunDialog(FormatCellsPage::kAlignment, [&](QDialog* dialog) {
    // The dialog holds every page whatever page it opens on, so controls from several pages are
    // changed in one run.
    Child<QComboBox>(dialog, "AlignHorizontal")
        ->setCurrentIndex(static_cast<int>(HorzAlign::kRight));
    Child<QComboBox>(dialog, "AlignVertical")
        ->setCurrentIndex(static_cast<int>(VertAlign::kTop));
    Child<QCheckBox>(dialog, "AlignWrap")->setChecked(true);
    // The -45 degrees typed here is expected to be stored as a rotation of 135.
    Child<QSpinBox>(dialog, "AlignDegrees")->setValue(-45);
    // FontStyle row 3 gives bold plus italic. The underline and strike-out controls then add their
    // own bits to the font style.
    Child<QListWidget>(dialog, "FontStyle")->setCurrentRow(3);
    Child<QComboBox>(dialog, "FontSize")->setEditText(QStringLiteral("16"));
    Child<QComboBox>(dialog, "FontUnderline")->setCurrentIndex(1);
    Child<QCheckBox>(dialog, "FontStrikeOut")->setChecked(true);
    Child<QComboBox>(dialog, "FillPatternStyle")->setCurrentIndex(kFillLightUp);
    Child<QCheckBox>(dialog, "ProtectionLocked")->setChecked(false);
    Child<QCheckBox>(dialog, "ProtectionHidden")->setChecked(true);
    // The fill colour from the colour grid (red, the 17th swatch).
    Child<QAbstractButton>(
        dialog->findChild<QWidget*>(QStringLiteral("FillBackgroundColor")),
        "Color16")
        ->click();
    return QDialog::Accepted;
  });
  // All the pages' changes across both areas make up a single undo step.
  EXPECT_EQ(UndoCount(), undo + 1);
  for (auto [row, column] : {std::pair{0, 0}, {0, 1}, {4, 4}, {5, 4}}) {
    const CellStyleHandle& s = StyleAt(row, column);
    EXPECT_EQ(s.align_horz, HorzAlign::kRight);
    EXPECT_EQ(s.align_vert, VertAlign::kTop);
    EXPECT_TRUE(s.flags & kStyleWordWrap);
    EXPECT_FALSE(s.flags & kStyleLocked);
    EXPECT_TRUE(s.flags & kStyleHidden);
    EXPECT_EQ(s.rotation, 135);
    EXPECT_EQ(s.font()->size, 16);
    EXPECT_EQ(s.font()->style,
              kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut);
    EXPECT_EQ(s.brush()->style, kFillLightUp);
    EXPECT_EQ(s.brush()->background_color, RgbColor(255, 0, 0));
  }
  // C3 and C1 lie outside both areas and keep the default font and alignment.
  EXPECT_EQ(StyleAt(2, 2).font()->style, 0);
  EXPECT_EQ(StyleAt(0, 2).align_horz, HorzAlign::kGeneral);
}

TEST_F(FormatCellsTest, MergeFromTheAlignmentPage) {
  Select(CellArea::Of(0, 0, 2, 1));  // A1:C2
  int undo = UndoCount();
  RunDialog(FormatCellsPage::kAlignment, [&](QDialog* dialog) {
    Child<QCheckBox>(dialog, "AlignMerge")->setChecked(true);
    return QDialog::Accepted;
  });
  // A1:C2 becomes one merged area in a single undo step.
  EXPECT_EQ(sheet()->merged_areas().Count(), 1);
  EXPECT_EQ(UndoCount(), undo + 1);
  ClickCell(0, 0);
  RunDialog(FormatCellsPage::kAlignment, [&](QDialog* dialog) {
    // The reopened dialog shows the focused A1 as merged, and unchecking the box removes the
    // merge.
    EXPECT_TRUE(Child<QCheckBox>(dialog, "AlignMerge")->isChecked());
    Child<QCheckBox>(dialog, "AlignMerge")->setChecked(false);
    return QDialog::Accepted;
  });
  EXPECT_EQ(sheet()->merged_areas().Count(), 0);
}

// OK without a change and Cancel after changes leave the sheet alone.
TEST_F(FormatCellsTest, NoChangeOrCancelChangesNothing) {
  TypeInto(1, 1, QStringLiteral("3,25"));
  {
    // The values set here must all come back unchanged through an OK that changes nothing.
    CellStyle style = CellAt(1, 1)->Style();
    style.BeginUpdate();
    style.DataFormat().SetFormatCode(u"#,##0.00 \"m\"");
    style.Font().SetStyleBit(kFontBold, true);
    style.Borders(BorderSide::kTop)
        .Assign({RgbColor(0, 0, 255), BorderStyle::kDouble});
    style.Brush().SetBackgroundColor(RgbColor(200, 220, 255));
    style.SetRotation(255);
    style.SetAlignHorzIndent(40);
    style.EndUpdate();
  }
  Select(CellArea::Of(1, 1, 2, 2));
  const CellStyleHandle* before = &StyleAt(1, 1);
  const CellStyleHandle* neighbour = &StyleAt(2, 2);
  int undo = UndoCount();
  // Each page in turn, from the first up to kProtection, is opened twice. OK with no change must
  // add no undo step, and Cancel after many changes must add none either.
  for (int page = 0; page <= static_cast<int>(FormatCellsPage::kProtection);
       ++page) {
    RunDialog(static_cast<FormatCellsPage>(page),
              [](QDialog*) { return QDialog::Accepted; });
    EXPECT_EQ(UndoCount(), undo) << page;
    RunDialog(static_cast<FormatCellsPage>(page), [](QDialog* dialog) {
      Child<QListWidget>(dialog, "NumberCategories")->setCurrentRow(kText);
      Child<QListWidget>(dialog, "FontStyle")->setCurrentRow(0);
      Child<QPushButton>(dialog, "BorderPresetOutline")->click();
      Child<QCheckBox>(dialog, "AlignMerge")->setChecked(true);
      Child<QCheckBox>(dialog, "ProtectionLocked")->setChecked(false);
      return QDialog::Rejected;
    });
    EXPECT_EQ(UndoCount(), undo) << page;
  }
  // The same handle addresses show that neither cell was given a new style.
  EXPECT_EQ(&StyleAt(1, 1), before);
  EXPECT_EQ(&StyleAt(2, 2), neighbour);
  EXPECT_EQ(sheet()->merged_areas().Count(), 0);
  EXPECT_EQ(Shown(1, 1).toStdString(), "3,25 m");
}

// --- Context menu
// --------------------------------------------------------------

TEST_F(FormatCellsTest, RightClickSelectsTheCellAndOpensTheMenu) {
  Select(CellArea::Of(0, 0, 1, 1));
  // D5 at (4,3) lies outside the A1:B2 selection, so the right click there moves the focus to it.
  QPoint at = Grid()->CellCenter(4, 3);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                          Grid()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(Grid()->viewport(), &event);
  Flush();
  EXPECT_EQ(Grid()->FocusedRow(), 4);
  EXPECT_EQ(Grid()->FocusedColumn(), 3);
  QMenu* shown = nullptr;
  // The menu is a top-level widget and is found by its object name and visibility.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QStringLiteral("CellContextMenu") &&
        widget->isVisible())
      shown = static_cast<QMenu*>(widget);
  }
  ASSERT_NE(shown, nullptr);
  QStringList names;
  // Separators are skipped so that only the named items are compared, in menu order.
  for (QAction* action : shown->actions()) {
    if (!action->isSeparator()) names << action->objectName();
  }
  EXPECT_EQ(names.join(u' ').toStdString(),
            "MenuCut MenuCopy MenuPaste MenuPasteSpecial MenuInsertCells "
            "MenuDeleteCells "
            "MenuClearContents MenuInsertComment MenuFormatCells "
            "MenuInsertHyperlink");
  shown->close();
  Flush();
  // A right click inside the selection keeps it.
  Select(CellArea::Of(0, 0, 2, 2));
  at = Grid()->CellCenter(1, 1);
  QContextMenuEvent inside(QContextMenuEvent::Mouse, at,
                           Grid()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(Grid()->viewport(), &inside);
  Flush();
  EXPECT_EQ(sheet()->selection().areas.front(), CellArea::Of(0, 0, 2, 2));
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QStringLiteral("CellContextMenu"))
      widget->close();
  }
  Flush();
}

TEST_F(FormatCellsTest, FormatCellsFromTheMenu) {
  TypeInto(0, 0, QStringLiteral("7"));
  ClickCell(0, 0);
  TriggerMenuItem("MenuFormatCells", [](QDialog* dialog) {
    // The menu's Format Cells opens on page 0, the number page.
    EXPECT_EQ(Child<QTabWidget>(dialog, "FormatCellsPages")->currentIndex(), 0);
    Child<QListWidget>(dialog, "NumberCategories")->setCurrentRow(kCustom);
    Child<QLineEdit>(dialog, "NumberCustomCode")->setText("00.0");
    return QDialog::Accepted;
  });
  // The code "00.0" pads 7 to two integer digits and one decimal.
  EXPECT_EQ(Shown(0, 0).toStdString(), "07,0");
}

TEST_F(FormatCellsTest, HyperlinkInsertedAndRemovedFromTheMenu) {
  ClickCell(1, 1);
  int undo = UndoCount();
  TriggerMenuItem("MenuInsertHyperlink", [](QDialog* dialog) {
    QTest::keyClicks(Child<QLineEdit>(dialog, "HyperlinkAddress"),
                     QStringLiteral("www.example.com"));
    EXPECT_EQ(Child<QLineEdit>(dialog, "HyperlinkText")->text(),
              QStringLiteral("http://www.example.com"));
    Child<QLineEdit>(dialog, "HyperlinkScreenTip")->setText("Il sito");
    return QDialog::Accepted;
  });
  Hyperlink* link = sheet()->hyperlinks().FindAt(1, 1);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(ToQString(link->Value()).toStdString(), "http://www.example.com");
  EXPECT_EQ(ToQString(link->ScreenTip()).toStdString(), "Il sito");
  EXPECT_EQ(Shown(1, 1).toStdString(), "http://www.example.com");
  // A new link underlines the cell's font, and the whole insert is one undo step.
  EXPECT_TRUE(StyleAt(1, 1).font()->style & kFontUnderline);
  EXPECT_EQ(UndoCount(), undo + 1);

  // Once the cell has a link, the menu offers Open, Edit and Remove instead of Insert.
  EXPECT_EQ(MenuItem("MenuInsertHyperlink"), nullptr);
  TriggerMenuItem("MenuOpenHyperlink", nullptr);
  ASSERT_EQ(opener_.opened.size(), 1u);
  EXPECT_EQ(ToQString(opener_.opened[0]).toStdString(),
            "http://www.example.com");

  // Removing the link is its own undo step and takes the underline away. The first undo brings the
  // link back, and the second removes the inserted link and leaves the cell empty.
  TriggerMenuItem("MenuRemoveHyperlink", nullptr);
  EXPECT_EQ(sheet()->hyperlinks().FindAt(1, 1), nullptr);
  EXPECT_EQ(UndoCount(), undo + 2);
  EXPECT_FALSE(StyleAt(1, 1).font()->style & kFontUnderline);
  Undo();
  ASSERT_NE(sheet()->hyperlinks().FindAt(1, 1), nullptr);
  Undo();
  EXPECT_EQ(sheet()->hyperlinks().FindAt(1, 1), nullptr);
  EXPECT_EQ(Shown(1, 1).toStdString(), "");
}

TEST_F(FormatCellsTest, HyperlinkKindsFromTheDialog) {
  struct Case {
    int kind;
    const char* field;
    const char* text;
    const char* value;
  } cases[] = {
      {0, "HyperlinkAddress", "https://numira.example/doc?id=1",
       "https://numira.example/doc?id=1"},
      {1, "HyperlinkReference", "C5", "=C5"},
      {2, "HyperlinkEmail", "info@example.com", "mailto:info@example.com"},
  };
  int row = 0;
  for (const Case& c : cases) {
    ClickCell(row, 0);
    TriggerMenuItem("MenuInsertHyperlink", [&](QDialog* dialog) {
      // Kind 0 is a web address, 1 a place in the workbook, stored as "=C5", and 2 an e-mail
      // address, stored with "mailto:". Each case goes in the next row of column A.
      Child<QListWidget>(dialog, "HyperlinkKinds")->setCurrentRow(c.kind);
      Child<QLineEdit>(dialog, c.field)->setText(QString::fromUtf8(c.text));
      return QDialog::Accepted;
    });
    Hyperlink* link = sheet()->hyperlinks().FindAt(row, 0);
    ASSERT_NE(link, nullptr) << c.value;
    EXPECT_EQ(static_cast<int>(link->Kind()), c.kind);
    EXPECT_EQ(ToQString(link->Value()).toStdString(), c.value);
    ++row;
  }
  // A place in the workbook opens there, not through the opener. (A click
  // would follow the link, so the cells are selected from the keyboard's
  // side.)
  Grid()->SelectCell(1, 0);
  // The reference link in A2 moves the focus to C5, row 4 column 2, and the opener is not called.
  TriggerMenuItem("MenuOpenHyperlink", nullptr);
  EXPECT_EQ(Grid()->FocusedRow(), 4);
  EXPECT_EQ(Grid()->FocusedColumn(), 2);
  EXPECT_TRUE(opener_.opened.empty());
  // Editing keeps the link and changes its target in one step.
  Grid()->SelectCell(2, 0);
  int undo = UndoCount();
  TriggerMenuItem("MenuEditHyperlink", [](QDialog* dialog) {
    EXPECT_EQ(Child<QLineEdit>(dialog, "HyperlinkEmail")->text(),
              QStringLiteral("info@example.com"));
    // The subject is added to the mailto value in a single undo step.
    Child<QLineEdit>(dialog, "HyperlinkSubject")->setText("Offerta");
    return QDialog::Accepted;
  });
  EXPECT_EQ(
      ToQString(sheet()->hyperlinks().FindAt(2, 0)->Value()).toStdString(),
      "mailto:info@example.com?subject=Offerta");
  EXPECT_EQ(UndoCount(), undo + 1);
}

TEST_F(FormatCellsTest, CommentInsertedShownAndDeleted) {
  ClickCell(2, 2);
  int undo = UndoCount();
  // Cancelling the editor adds nothing.
  TriggerMenuItem("MenuInsertComment",
                  [](QDialog*) { return QDialog::Rejected; });
  EXPECT_EQ(sheet()->drawing_objects().CommentOf(2, 2), nullptr);
  EXPECT_EQ(UndoCount(), undo);

  TriggerMenuItem("MenuInsertComment", [](QDialog* dialog) {
    Child<QPlainTextEdit>(dialog, "CommentText")
        ->setPlainText(QStringLiteral("Nota di prova"));
    return QDialog::Accepted;
  });
  DrawingObject* comment = sheet()->drawing_objects().CommentOf(2, 2);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(ToQString(comment->PlainText()).toStdString(), "Nota di prova");
  // A new comment starts hidden, and showing it from the menu counts as an undo step.
  EXPECT_FALSE(comment->visible);
  EXPECT_EQ(UndoCount(), undo + 1);

  EXPECT_EQ(MenuItem("MenuInsertComment"), nullptr);
  TriggerMenuItem("MenuShowComment", nullptr);
  EXPECT_TRUE(sheet()->drawing_objects().CommentOf(2, 2)->visible);
  EXPECT_NE(MenuItem("MenuHideComment"), nullptr);
  EXPECT_EQ(UndoCount(), undo + 2);

  TriggerMenuItem("MenuEditComment", [](QDialog* dialog) {
    EXPECT_EQ(Child<QPlainTextEdit>(dialog, "CommentText")->toPlainText(),
              QStringLiteral("Nota di prova"));
    Child<QPlainTextEdit>(dialog, "CommentText")->setPlainText("Altra nota");
    return QDialog::Accepted;
  });
  EXPECT_EQ(ToQString(sheet()->drawing_objects().CommentOf(2, 2)->PlainText())
                .toStdString(),
            "Altra nota");
  EXPECT_EQ(UndoCount(), undo + 3);

  // Deleting is the fourth step. Undo restores the comment with its last edited text.
  TriggerMenuItem("MenuDeleteComment", nullptr);
  EXPECT_EQ(sheet()->drawing_objects().CommentOf(2, 2), nullptr);
  EXPECT_EQ(UndoCount(), undo + 4);
  Undo();
  ASSERT_NE(sheet()->drawing_objects().CommentOf(2, 2), nullptr);
  EXPECT_EQ(ToQString(sheet()->drawing_objects().CommentOf(2, 2)->PlainText())
                .toStdString(),
            "Altra nota");
}

TEST_F(FormatCellsTest, HintsShowCommentsAndScreenTips) {
  DrawingObject* comment =
      sheet()->drawing_objects().AddComment(sheet()->CreateCell(2, 2));
  comment->SetText(u"Da verificare");
  comment->visible = false;
  Hyperlink* link = sheet()->hyperlinks().Add(4, 1);
  link->SetValue(u"https://numira.example");
  Flush();
  // The hint shown over a cell; "-" (a hint shown before) when the cell
  // has none to show.
  auto hint_at = [&](int row, int column) {
    QPoint at = Grid()->CellCenter(row, column);
    QPoint global = Grid()->viewport()->mapToGlobal(at);
    QToolTip::showText(global, QStringLiteral("-"), Grid()->viewport());
    QHelpEvent help(QEvent::ToolTip, at, global);
    QApplication::sendEvent(Grid()->viewport(), &help);
    Flush();
    return QToolTip::text();
  };
  EXPECT_EQ(hint_at(2, 2).toStdString(), "Da verificare");
  // With no screen tip, the link's address is the hint. Once a screen tip is set, it takes the
  // address's place.
  EXPECT_EQ(hint_at(4, 1).toStdString(), "https://numira.example");
  link->SetScreenTip(u"Il sito");
  EXPECT_EQ(hint_at(4, 1).toStdString(), "Il sito");
  // A cell with neither a comment nor a link leaves the preset "-" in place.
  EXPECT_EQ(hint_at(6, 6).toStdString(), "-");
  // A comment shown all the time needs no hint.
  comment->visible = true;
  EXPECT_EQ(hint_at(2, 2).toStdString(), "-");
  // This closes the tooltip left open by the last probe.
  QToolTip::hideText();
}

TEST_F(FormatCellsTest, MenuKeyOpensTheMenuOnTheFocusedCell) {
  Select(CellArea::Of(1, 1, 3, 3));
  // A keyboard context menu has no pointer position, so the position given is not used. The
  // selection stays and the menu still opens.
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0),
                          Grid()->viewport()->mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(Grid()->viewport(), &event);
  Flush();
  EXPECT_EQ(sheet()->selection().areas.front(), CellArea::Of(1, 1, 3, 3));
  bool shown = false;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QStringLiteral("CellContextMenu") &&
        widget->isVisible()) {
      shown = true;
      widget->close();
    }
  }
  EXPECT_TRUE(shown);
  Flush();
}

TEST_F(FormatCellsTest, HyperlinkValueTexts) {
  // A plain sheet name is used as it is. A name with a space or an apostrophe is put in quotes,
  // with the apostrophe doubled.
  EXPECT_EQ(DocumentHyperlinkValue("Foglio2", "B3").toStdString(),
            "=Foglio2!B3");
  EXPECT_EQ(DocumentHyperlinkValue("Dati 2024", "A1:C3").toStdString(),
            "='Dati 2024'!A1:C3");
  EXPECT_EQ(DocumentHyperlinkValue("L'anno", "A1").toStdString(),
            "='L''anno'!A1");
  // The address and the subject are trimmed, and "mailto:" is added only when it is missing.
  EXPECT_EQ(EmailHyperlinkValue(" a@b.it ", "").toStdString(), "mailto:a@b.it");
  EXPECT_EQ(EmailHyperlinkValue("mailto:a@b.it", " Ciao ").toStdString(),
            "mailto:a@b.it?subject=Ciao");
  EXPECT_EQ(CompleteWebAddress("www.numira.it").toStdString(),
            "http://www.numira.it");
  EXPECT_EQ(CompleteWebAddress("https://numira.it").toStdString(),
            "https://numira.it");
}

}  // namespace
}  // namespace numira
