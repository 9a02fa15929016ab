/*
 * Builds the bar above the grid from a name box, an fx label and a formula line, and keeps both
 * lines in step with the GridView it was given. Typing in the formula line starts or feeds the
 * grid's in-place edit, and the grid's EditTextChanged signal copies text back, so both editors
 * show one text. SelectionChanged calls Update to refresh both lines. eventFilter gives the grid
 * first refusal on key presses and maps Escape, Enter and Tab to cancelling or committing the
 * edit.
 */
#include "app/formula_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "app/app_texts.h"
#include "app/grid_view.h"
#include "app/qt_text.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"

namespace numira {

namespace {

// "AB12" to (row, column); false when it is no cell reference.
bool ParseCell(const QString& text, int32_t* row, int32_t* column) {
  qsizetype i = 0;
  int64_t c = 0;
  while (i < text.size() && text[i].isLetter() && text[i].unicode() < 128) {
    // Letters are read as a bijective base-26 number: "AB" gives 1*26+2 = 28, which is column
    // index 27 after the final minus one.
    c = c * 26 + (text[i].toUpper().unicode() - u'A' + 1);
    // Checked after every letter, so a long run of letters is rejected before the number can
    // overflow.
    if (c > kMaxColumn + 1) return false;
    ++i;
  }
  // Text with no letters, or with letters and no digits (such as "AB"), is rejected.
  if (i == 0 || i == text.size()) return false;
  int64_t r = 0;
  for (; i < text.size(); ++i) {
    if (!text[i].isDigit() || text[i].unicode() >= 128) return false;
    r = r * 10 + (text[i].unicode() - u'0');
    if (r > kMaxRow + 1) return false;
  }
  // Rows are 1-based in the text, so "A0" is rejected.
  if (r < 1) return false;
  *row = static_cast<int32_t>(r - 1);
  *column = static_cast<int32_t>(c - 1);
  return true;
}

}  // namespace

std::optional<CellArea> ParseAreaReference(const QString& text) {
  // Dollar signs are dropped wherever they stand, so "$B$2" parses like "B2"; two colons give
  // three parts and fail.
  QStringList parts = text.trimmed().remove(u'$').split(u':');
  if (parts.isEmpty() || parts.size() > 2) return std::nullopt;
  int32_t r1, c1, r2, c2;
  if (!ParseCell(parts[0], &r1, &c1)) return std::nullopt;
  r2 = r1;
  c2 = c1;
  // A single reference becomes a one-cell area by reusing its corner.
  if (parts.size() == 2 && !ParseCell(parts[1], &r2, &c2)) return std::nullopt;
  return CellArea{c1, r1, c2, r2}.Normalized();
}

QString CellReferenceText(int32_t row, int32_t column, bool r1c1) {
  // With 0-based row 4 and column 1 this gives "R5C2".
  if (r1c1) return QStringLiteral("R%1C%2").arg(row + 1).arg(column + 1);
  return ToQString(ColumnName(column)) + QString::number(row + 1);
}

FormulaBar::FormulaBar(GridView* grid, QWidget* parent)
    : QWidget(parent), grid_(grid) {
  setObjectName(QStringLiteral("FormulaBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 3, 4, 3);
  row->setSpacing(6);
  name_box_ = new QLineEdit(this);
  name_box_->setObjectName(QStringLiteral("NameBox"));
  name_box_->setToolTip(AppText(sNameBox));
  name_box_->setFixedWidth(110);
  row->addWidget(name_box_);
  fx_ = new QLabel(QStringLiteral("<i>fx</i>"), this);
  fx_->setToolTip(AppText(sFormulaBar));
  row->addWidget(fx_);
  formula_ = new QLineEdit(this);
  formula_->setObjectName(QStringLiteral("FormulaEdit"));
  formula_->setToolTip(AppText(sFormulaBar));
  row->addWidget(formula_, 1);
  formula_->installEventFilter(this);
  name_box_->installEventFilter(this);
  grid_->SetBarEditor(formula_);

  // textEdited fires only for user changes, so the setText calls elsewhere in this class do not
  // come back here.
  connect(formula_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (grid_->IsEditing()) {
      grid_->Editor()->setText(text);
    } else {
      grid_->StartEditing(text, true, false);
    }
  });
  connect(name_box_, &QLineEdit::returnPressed, this,
          &FormulaBar::GoToNameBoxReference);
  connect(grid_, &GridView::SelectionChanged, this, &FormulaBar::Update);
  connect(grid_, &GridView::EditTextChanged, this, [this](const QString& text) {
    // Comparing first keeps the bar's caret where it is when the text already matches.
    if (formula_->text() != text) formula_->setText(text);
  });
}

void FormulaBar::Update() {
  Sheet* sheet = grid_->sheet();
  if (sheet == nullptr) {
    name_box_->clear();
    formula_->clear();
    return;
  }
  bool r1c1 = sheet->workbook()->view_options().r1c1_reference;
  // Leaves the box alone while the user is typing a reference into it.
  if (!name_box_->hasFocus()) {
    name_box_->setText(
        CellReferenceText(grid_->FocusedRow(), grid_->FocusedColumn(), r1c1));
  }
  // During an edit the bar shows the edit's text, which EditTextChanged supplies.
  if (!grid_->IsEditing()) {
    formula_->setText(
        grid_->CellEditText(grid_->FocusedRow(), grid_->FocusedColumn()));
    formula_->setCursorPosition(0);
  }
}

void FormulaBar::GoToNameBoxReference() {
  std::optional<CellArea> area = ParseAreaReference(name_box_->text());
  if (area) {
    // A running edit is committed before the selection leaves its cell.
    if (grid_->IsEditing()) grid_->CommitEditing();
    grid_->SelectCell(area->top, area->left);
    if (!area->IsSingleCell()) grid_->SelectArea(*area, area->top, area->left);
  }
  // Runs even for text that is no reference, so Update then puts the focused cell's reference
  // back.
  grid_->setFocus();
  Update();
}

bool FormulaBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool shift = key->modifiers() & Qt::ShiftModifier;
  if (watched == formula_ && grid_->HandleEditKey(key, true)) return true;
  switch (key->key()) {
    case Qt::Key_Escape:
      if (watched == formula_) grid_->CancelEditing();
      grid_->setFocus();
      Update();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // As in the cell: the entry goes in and the focus moves on.
      if (watched != formula_) return false;  // the name box's own
      // Shift+Enter commits and moves up; Enter moves down.
      grid_->CommitAndMove(shift ? -1 : 1, 0);
      // Focus stays in the bar only if the edit is still running.
      if (!grid_->IsEditing()) grid_->setFocus();
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (watched != formula_) return false;
      // Backtab or Shift+Tab moves left; Tab moves right.
      grid_->CommitAndMove(0, shift || key->key() == Qt::Key_Backtab ? -1 : 1);
      if (!grid_->IsEditing()) grid_->setFocus();
      return true;
    default:
      return false;
  }
}

}  // namespace numira
