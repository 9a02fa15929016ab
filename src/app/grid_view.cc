/*
 * The grid widget of the program: it keeps a scroll origin (top_row_, left_column_) and a
 * selection on the workbook's current sheet, turns keys, wheel and mouse into selection changes,
 * scrolling, in-place edits and row or column resizing, and lets a GridRenderer lay out and paint
 * the viewport. CellEditor, a QLineEdit child of the viewport, hands Tab, Enter, Esc and arrows
 * back to GridView, which runs the edit together with an optional formula bar line,
 * FormulaPointing and FunctionTips. An edit is open exactly while edit_row_ is not negative;
 * edit_sheet_, edit_column_ and unchanged_text_ belong to it. Every change of the origin, the
 * viewport size or the shown sheet must go through Relayout before CellRect or HitTest is asked
 * again, and Refresh is the step that brings view and model back in line after any model change.
 */
#include "app/grid_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "app/app_texts.h"
#include "app/cell_context_menu.h"
#include "app/comment_editor.h"
#include "app/dialogs.h"
#include "app/error_handler.h"
#include "app/formula_pointing.h"
#include "app/function_tips.h"
#include "app/grid_navigation.h"
#include "app/grid_renderer.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "formula/formula.h"
#include "formula/formula_editing.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/resources.h"

namespace numira {

// The in-place editor: a frameless line over the edited cell. Enter, Tab
// and (unless the caret moves) the arrows end the edit; Esc cancels it.
class CellEditor : public QLineEdit {
 public:
  CellEditor(GridView* grid, QWidget* parent) : QLineEdit(parent), grid_(grid) {
    setObjectName(QStringLiteral("CellEditor"));
    setFrame(false);
    setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; border: 1px solid #217346;"
        " padding: 0px 1px; }"));
    // Stays hidden until StartEditing or PlaceEditor shows it over the edited cell.
    hide();
  }

  // A key the grid received during the edit while the keyboard was
  // elsewhere.
  void HandleKey(QKeyEvent* key) { event(key); }
  // Composed text (dead keys, an input method) that began on the grid.
  void HandleInputMethod(QInputMethodEvent* input) { inputMethodEvent(input); }

 protected:
  // Tab and Backtab are taken here, because the widget's default event handling would use them to
  // move the focus before keyPressEvent ever saw them.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        // The grid gets the first say (the function tips may want the key); only a key it leaves
        // unused commits the edit.
        if (grid_->HandleEditKey(key, false)) return true;
        // Shift+Tab can arrive either as Backtab or as Tab with Shift held; both step one column
        // to the left.
        bool back = key->key() == Qt::Key_Backtab ||
                    (key->modifiers() & Qt::ShiftModifier);
        grid_->CommitAndMove(0, back ? -1 : 1);
        return true;
      }
    }
    return QLineEdit::event(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // F2, F4, the tips' keys and pointing arrows are handled by the grid before the line's own key
    // handling.
    if (grid_->HandleEditKey(event, false)) {
      event->accept();
      return;
    }
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter commits and moves down, Shift+Enter up; when the formula check fails,
        // CommitAndMove leaves the edit open and nothing moves.
        grid_->CommitAndMove(shift ? -1 : 1, 0);
        return;
      case Qt::Key_Escape:
        grid_->CancelEditing();
        return;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Left:
      case Qt::Key_Right:
        // Outside caret mode an arrow that pointing did not take (HandleEditKey returned false
        // above) ends the edit and moves like an arrow in the grid.
        if (!grid_->caret_mode_) {
          // ArrowStep turns the key into a row and column step for CommitAndMove.
          GridPoint step = ArrowStep(event->key());
          grid_->CommitAndMove(step.row, step.column);
          return;
        }
        // In caret mode the arrows fall through to the line and move its caret.
        break;
      default:
        break;
    }
    QLineEdit::keyPressEvent(event);
    // Every key of an edit ends here: one the line does not use (Shift
    // alone, F5, ...) must not travel on to the grid, which would hand it
    // back.
    event->accept();
  }

 private:
  GridView* grid_;
};

GridView::GridView(QWidget* parent)
    : QAbstractScrollArea(parent),
      renderer_(std::make_unique<GridRenderer>()),
      scroll_timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("GridView"));
  setFocusPolicy(Qt::StrongFocus);
  // Dead keys and input methods compose text on the grid too.
  setAttribute(Qt::WA_InputMethodEnabled);
  setFrameShape(QFrame::NoFrame);
  viewport()->setMouseTracking(true);
  // The renderer paints the whole viewport, or a grabbed picture stands in for it, so Qt need not
  // clear the background first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A child of the viewport, so its geometry uses the same coordinates as the renderer's CellRect.
  editor_ = new CellEditor(this, viewport());
  // eventFilter watches its focus to know which line the user is typing in.
  editor_->installEventFilter(this);
  pointing_ = std::make_unique<FormulaPointing>(this);
  tips_ = std::make_unique<FunctionTips>(this);
  // Only during an edit: the editor widens with its text, the formula bar hears of it and pointing
  // and tips follow the new text.
  connect(editor_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!IsEditing()) return;
    PlaceEditor();
    emit EditTextChanged(text);
    OnEditTextChanged();
  });
  connect(editor_, &QLineEdit::cursorPositionChanged, this, [this] {
    if (IsEditing() && ActiveEditor() == editor_) tips_->Update();
  });
  // While a selection drag is outside the cell area, AutoScroll steps one row or column every 60
  // ms.
  scroll_timer_->setInterval(60);
  connect(scroll_timer_, &QTimer::timeout, this, &GridView::AutoScroll);
  InstallCommentView(this);
}

GridView::~GridView() = default;

void GridView::SetWorkbook(Workbook* workbook) {
  // ResetView cancels any edit and drops all remembered scroll positions of the former workbook.
  workbook_ = workbook;
  ResetView();
}

Sheet* GridView::sheet() const {
  // Always the workbook's current sheet, which can change without the view being told; Refresh
  // notices it by comparing with shown_sheet_.
  return workbook_ ? workbook_->current_sheet() : nullptr;
}

QLineEdit* GridView::Editor() const { return editor_; }

void GridView::SetBarEditor(QLineEdit* bar) {
  // The bar joins the edit: the filter records when it takes the focus, and its caret moves update
  // the tips.
  bar_editor_ = bar;
  bar->installEventFilter(this);
  connect(bar, &QLineEdit::cursorPositionChanged, this, [this] {
    if (IsEditing() && ActiveEditor() == bar_editor_) tips_->Update();
  });
}

QLineEdit* GridView::ActiveEditor() const {
  // The bar is the line in use once it has had the focus during the edit, and always while another
  // sheet than the edited one is shown, since PlaceEditor then hides the in-cell line.
  if (bar_editor_ != nullptr &&
      (active_editor_ == bar_editor_ || edit_sheet_ != sheet()))
    return bar_editor_;
  return editor_;
}

bool GridView::IsEditingFormula() const {
  if (!IsEditing() || workbook_ == nullptr) return false;
  // The equal sign is the workbook's configured operator, so an empty one means no text counts as
  // a formula; editor_ is read because it always carries the edit text, whichever line is in use.
  const std::u16string& eq =
      workbook_->format_settings().operators[FormulaOperator::kEqual];
  return !eq.empty() && editor_->text().startsWith(ToQString(eq));
}

void GridView::SetEditText(const QString& text, int caret) {
  if (!IsEditing()) return;
  // Taken before setText, so the caret is set on the line that was in use.
  QLineEdit* line = ActiveEditor();
  editor_->setText(text);  // the formula bar follows
  // Compared first so the bar is set only when it does not already hold the text, sparing a second
  // round of change signals.
  if (bar_editor_ != nullptr && bar_editor_->text() != text)
    bar_editor_->setText(text);
  line->setCursorPosition(caret);
  tips_->Update();
}

void GridView::OnEditTextChanged() {
  pointing_->TextChanged();
  tips_->Update();
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
  // Only the two edit lines during an edit matter here; the event is always passed on.
  if (IsEditing() && (watched == editor_ || watched == bar_editor_)) {
    if (event->type() == QEvent::FocusIn) {
      // The line that takes the focus becomes the one ActiveEditor returns until the other takes
      // it back.
      active_editor_ = static_cast<QLineEdit*>(watched);
      tips_->Update();
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() ==
                   Qt::ActiveWindowFocusReason) {
      // The tips float over other programs' windows otherwise.
      tips_->Hide();
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

bool GridView::HandleEditKey(QKeyEvent* event, bool from_bar) {
  // Returns true when the key was used. Tips come first; keys with Ctrl or Alt are never taken, so
  // the lines keep their shortcuts.
  if (!IsEditing()) return false;
  if (tips_->HandleKey(event)) return true;
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (mods & (Qt::ControlModifier | Qt::AltModifier)) return false;
  switch (event->key()) {
    case Qt::Key_F4:
      // F4 goes to FormulaPointing at the caret, in either line.
      pointing_->CycleAtCaret();
      return true;
    case Qt::Key_F2:
      // Between moving the caret and pointing with the arrows.
      if (!from_bar) caret_mode_ = !caret_mode_;
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // In the bar and in caret mode arrows move the caret; otherwise pointing decides and may
      // decline, and the caller then commits and moves.
      if (from_bar || caret_mode_) return false;
      GridPoint step = ArrowStep(event->key());
      return pointing_->Arrow(step.row, step.column, mods & Qt::ShiftModifier);
    }
    default:
      return false;
  }
}

// --- Layout and scrolling ----------------------------------------------------

void GridView::Relayout() {
  // The renderer lays out from the scroll origin and the viewport size; its rows, columns,
  // CellRect and HitTest answer from this layout until the next call.
  renderer_->Layout(sheet(), viewport()->size(), top_row_, left_column_);
  if (IsEditing()) {
    PlaceEditor();
    tips_->Update();  // they follow the editor
  }
}

void GridView::UpdateScrollBars() {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  // setRange and setValue can call scrollContentsBy; the flag keeps it from reading half-set bars
  // and laying out again.
  updating_scroll_bars_ = true;
  CellArea used = sheet->UsedArea();
  const auto& selection = sheet->selection();
  // The page counts come from the current layout, so Relayout must have run for the current origin
  // and size.
  int32_t rows_page = renderer_->rows().ScrolledPageCount();
  int32_t columns_page = renderer_->columns().ScrolledPageCount();
  int32_t row_min = std::max(0, sheet->FrozenRow() + 1);
  int32_t column_min = std::max(0, sheet->FrozenColumn() + 1);
  // The bars reach one page past the furthest of the used area, the focus and the current origin,
  // capped at the sheet's limit. Example with no frozen rows: used bottom 50, focused row 10, top
  // 0, page 30 gives a range 0..80.
  int32_t row_max = std::min<int32_t>(
      kMaxRow,
      std::max({used.bottom, selection.focused_row, top_row_}) + rows_page);
  int32_t column_max = std::min<int32_t>(
      kMaxColumn,
      std::max({used.right, selection.focused_column, left_column_}) +
          columns_page);
  // The max keeps the range from turning over when the first unfrozen item lies beyond that end.
  verticalScrollBar()->setRange(row_min, std::max(row_min, row_max));
  verticalScrollBar()->setPageStep(rows_page);
  verticalScrollBar()->setValue(top_row_);
  horizontalScrollBar()->setRange(column_min, std::max(column_min, column_max));
  horizontalScrollBar()->setPageStep(columns_page);
  horizontalScrollBar()->setValue(left_column_);
  updating_scroll_bars_ = false;
}

void GridView::ScrollTo(int32_t top_row, int32_t left_column) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  // The origin never lies inside the frozen rows or columns: with frozen row 2 the top row is at
  // least 3; a frozen row of -1 gives 0.
  top_row_ = std::clamp(top_row, std::max(0, sheet->FrozenRow() + 1), kMaxRow);
  left_column_ = std::clamp(left_column, std::max(0, sheet->FrozenColumn() + 1),
                            kMaxColumn);
  Relayout();
  UpdateScrollBars();
  viewport()->update();
}

void GridView::scrollContentsBy(int /*dx*/, int /*dy*/) {
  // The offsets are ignored: the bars count rows and columns, not pixels, so their values are read
  // as the new origin.
  if (updating_scroll_bars_ || busy_) return;
  top_row_ = verticalScrollBar()->value();
  left_column_ = horizontalScrollBar()->value();
  Relayout();
  viewport()->update();
}

void GridView::SaveScrollPosition() {
  if (shown_sheet_) {
    // Keyed by the sheet pointer, with the column in x and the row in y.
    scroll_positions_[shown_sheet_] = QPoint(left_column_, top_row_);
  }
}

void GridView::RestoreScrollPosition() {
  Sheet* sheet = this->sheet();
  // The current sheet becomes the shown one; a sheet never seen before starts at its first
  // unfrozen row and column.
  shown_sheet_ = sheet;
  auto it = scroll_positions_.find(sheet);
  if (it != scroll_positions_.end()) {
    left_column_ = it->second.x();
    top_row_ = it->second.y();
  } else {
    top_row_ = sheet ? std::max(0, sheet->FrozenRow() + 1) : 0;
    left_column_ = sheet ? std::max(0, sheet->FrozenColumn() + 1) : 0;
  }
}

void GridView::Refresh() {
  // While busy the sheets may be in flux; SetBusy refreshes once it ends.
  if (busy_) return;
  Sheet* sheet = this->sheet();
  bool sheet_changed = sheet != shown_sheet_;
  if (sheet_changed && IsEditing() && !IsEditingFormula()) {
    // A text typed is entered where it was typed; a formula goes on being
    // edited, and may point at the sheet shown.
    CommitEditing();
    // CommitEditing refreshes on its own, and its EndEdit turns the workbook back to the sheet of
    // the edit.
    return;
  }
  if (sheet_changed) {
    SaveScrollPosition();
    RestoreScrollPosition();
  }
  if (sheet) {
    // Freezing may have changed since the origin was set, so it is pushed out of the frozen panes
    // again.
    top_row_ = std::max(top_row_, sheet->FrozenRow() + 1);
    left_column_ = std::max(left_column_, sheet->FrozenColumn() + 1);
    const auto& selection = sheet->selection();
    extend_row_ = std::clamp(extend_row_, 0, kMaxRow);
    extend_column_ = std::clamp(extend_column_, 0, kMaxColumn);
    if (sheet_changed) {
      // A newly shown sheet extends from its own focus, not from the corner left on the previous
      // one.
      extend_row_ = selection.focused_row;
      extend_column_ = selection.focused_column;
    }
  }
  // The renderer leaves the edited cell's text out only on the sheet where the edit lives.
  renderer_->SetEditedCell(sheet == edit_sheet_ ? edit_row_ : -1,
                           sheet == edit_sheet_ ? edit_column_ : -1);
  Relayout();
  UpdateScrollBars();
  viewport()->update();
  // A formula edit kept across a sheet change lets pointing take up the sheet now shown.
  if (sheet_changed && IsEditing()) pointing_->Refresh();
  if (sheet_changed) emit SelectionChanged();
}

void GridView::ResetView() {
  // Any edit is dropped unwritten, and the scroll positions of the old sheets are forgotten.
  if (IsEditing()) CancelEditing();
  scroll_positions_.clear();
  // With no shown sheet Refresh treats the current sheet as newly shown, restoring its default
  // origin and its extend corner.
  shown_sheet_ = nullptr;
  top_row_ = 0;
  left_column_ = 0;
  Refresh();
  // Refresh emits only when the sheet changed, so this covers a view that has no sheet at all.
  emit SelectionChanged();
}

void GridView::SetBusy(bool busy) {
  if (busy == busy_) return;
  if (busy) {
    // Grabbed before busy_ is set, so the grab paints the real grid; paintEvent shows this picture
    // until the busy time ends.
    busy_picture_ = viewport()->grab();
    busy_ = true;
  } else {
    busy_ = false;
    busy_picture_ = QPixmap();
    shown_sheet_ = nullptr;  // the sheets may be new ones
    scroll_positions_.clear();
    Refresh();
  }
}

void GridView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Otherwise the page counts follow the new size through Relayout and UpdateScrollBars.
  if (busy_) return;
  Relayout();
  UpdateScrollBars();
}

void GridView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  if (busy_) {
    if (!busy_picture_.isNull()) p.drawPixmap(0, 0, busy_picture_);
    return;
  }
  // The view always shows the selection; the renderer's own default is not relied on.
  renderer_->SetSelectionVisible(true);
  renderer_->Paint(p, event->rect());
  // The guide line of a column or row being resized.
  if (drag_ == Drag::kColumnSize) {
    p.fillRect(QRect(drag_position_, 0, 1, viewport()->height()),
               QColor(33, 115, 70));
  } else if (drag_ == Drag::kRowSize) {
    p.fillRect(QRect(0, drag_position_, viewport()->width(), 1),
               QColor(33, 115, 70));
  }
}

void GridView::EnsureVisible(int32_t row, int32_t column) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  int32_t top = top_row_, left = left_column_;
  const AxisLayout& rows = renderer_->rows();
  const AxisLayout& columns = renderer_->columns();
  // Frozen rows and columns are always on screen, so only the scrolled part is looked at.
  if (row > sheet->FrozenRow()) {
    if (row < top) {
      top = row;
    } else if (row > rows.LastFullyVisible() || rows.Find(row) == nullptr ||
               rows.Find(row)->end() > rows.extent()) {
      top = std::max(top, rows.FirstToShowLast(row));
    }
  }
  if (column > sheet->FrozenColumn()) {
    if (column < left) {
      left = column;
    } else if (column > columns.LastFullyVisible() ||
               columns.Find(column) == nullptr ||
               columns.Find(column)->end() > columns.extent()) {
      left = std::max(left, columns.FirstToShowLast(column));
    }
  }
  // ScrollTo, and so a relayout, runs only when the origin really moves.
  if (top != top_row_ || left != left_column_) ScrollTo(top, left);
}

QPoint GridView::CellCenter(int32_t row, int32_t column) {
  // Scrolls first, so the rectangle is taken from a layout that shows the cell.
  EnsureVisible(row, column);
  return renderer_->CellRect(row, column).center();
}

// --- Selection ---------------------------------------------------------------

int32_t GridView::FocusedRow() const {
  Sheet* sheet = this->sheet();
  return sheet ? sheet->selection().focused_row : 0;
}

int32_t GridView::FocusedColumn() const {
  Sheet* sheet = this->sheet();
  return sheet ? sheet->selection().focused_column : 0;
}

CellArea GridView::ExpandMerged(const CellArea& area) const {
  Sheet* sheet = this->sheet();
  // With no merged areas the expansion is skipped.
  if (sheet == nullptr || sheet->merged_areas().Count() == 0) return area;
  return sheet->merged_areas().ExpandArea(area);
}

void GridView::SelectArea(const CellArea& area, int32_t focus_row,
                          int32_t focus_column, bool add) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  auto& selection = sheet->selection();
  // With add (Ctrl-click) the earlier areas stay and the new one is added after them.
  if (!add) selection.areas.clear();
  selection.areas.push_back(area);
  selection.focused_row = focus_row;
  selection.focused_column = focus_column;
  // The extend corner is the one opposite the focus: rows 2..5 with focus in row 2 give extend row
  // 5. Callers may set it again afterwards.
  extend_row_ = focus_row == area.top ? area.bottom : area.top;
  extend_column_ = focus_column == area.left ? area.right : area.left;
  viewport()->update();
  emit SelectionChanged();
}

void GridView::SelectCell(int32_t row, int32_t column) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  row = std::clamp(row, 0, kMaxRow);
  column = std::clamp(column, 0, kMaxColumn);
  // A click or move into a merged area selects all of it, with the focus on its top-left cell.
  CellArea area = sheet->merged_areas().GetMergedArea(column, row);
  SelectArea(area, area.top, area.left);
  // The extend corner stays on the cell asked for, so a Shift step continues from there rather
  // than from the merged area's corner.
  extend_row_ = row;
  extend_column_ = column;
  EnsureVisible(area.top, area.left);
}

void GridView::SelectAll() {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  const auto& selection = sheet->selection();
  int32_t row = selection.focused_row, column = selection.focused_column;
  // The focus stays where it was.
  SelectArea(CellArea::Whole(), row, column);
}

void GridView::ExtendTo(int32_t row, int32_t column) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  auto& selection = sheet->selection();
  row = std::clamp(row, 0, kMaxRow);
  column = std::clamp(column, 0, kMaxColumn);
  // The rectangle spans the focus and the new corner; it is united with the focused merged area
  // and then widened over every merged area it cuts, so no merged area is ever half selected.
  CellArea area =
      CellArea{selection.focused_column, selection.focused_row, column, row}
          .Normalized();
  area = ExpandMerged(area.United(sheet->merged_areas().GetMergedArea(
      selection.focused_column, selection.focused_row)));
  // Only the last area, the one being extended, is replaced; earlier Ctrl areas stay.
  if (selection.areas.empty()) {
    selection.areas.push_back(area);
  } else {
    selection.areas.back() = area;
  }
  extend_row_ = row;
  extend_column_ = column;
  EnsureVisible(row, column);
  viewport()->update();
  emit SelectionChanged();
}

void GridView::MoveFocus(int d_row, int d_column, bool extend) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  if (extend) {
    // Extending steps the moving corner, not the focus.
    ExtendTo(StepVisible(sheet->rows(), extend_row_, d_row),
             StepVisible(sheet->columns(), extend_column_, d_column));
    return;
  }
  const auto& selection = sheet->selection();
  CellArea here = sheet->merged_areas().GetMergedArea(selection.focused_column,
                                                      selection.focused_row);
  // A step starts from the merged area's far edge in its direction, so it leaves the area: focus
  // in merged rows 3..5 goes to row 6 on Down and to row 2 on Up.
  int32_t from_row = d_row > 0 ? here.bottom : here.top;
  int32_t from_column = d_column > 0 ? here.right : here.left;
  int32_t row = d_row ? StepVisible(sheet->rows(), from_row, d_row)
                      : selection.focused_row;
  int32_t column = d_column
                       ? StepVisible(sheet->columns(), from_column, d_column)
                       : selection.focused_column;
  // When the step could not move from that edge, the focus keeps its row or column instead of
  // jumping to the other side of the merged area.
  if (d_row && row == from_row) row = selection.focused_row;
  if (d_column && column == from_column) column = selection.focused_column;
  SelectCell(row, column);
}

void GridView::Advance(int d_row, int d_column) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  auto& selection = sheet->selection();
  // A single multi-cell selection holding the focus keeps the selection and only moves the focus
  // inside it.
  if (selection.areas.size() == 1 && !selection.areas[0].IsSingleCell() &&
      selection.areas[0].Contains(selection.focused_row,
                                  selection.focused_column)) {
    // Within the selection, wrapping at its edges.
    const CellArea a = selection.areas[0];
    int32_t row = selection.focused_row, column = selection.focused_column;
    if (d_row != 0) {
      // Enter runs down the columns: in rows 1..3 and columns 1..2, focus (3,1) goes to (1,2), and
      // (3,2) wraps back to (1,1).
      row += d_row;
      if (row > a.bottom) {
        row = a.top;
        column = column + 1 > a.right ? a.left : column + 1;
      } else if (row < a.top) {
        row = a.bottom;
        column = column - 1 < a.left ? a.right : column - 1;
      }
    } else {
      // Tab runs along the rows the same way; d_row is looked at first, so a call with both steps
      // moves by rows.
      column += d_column;
      if (column > a.right) {
        column = a.left;
        row = row + 1 > a.bottom ? a.top : row + 1;
      } else if (column < a.left) {
        column = a.right;
        row = row - 1 < a.top ? a.bottom : row - 1;
      }
    }
    selection.focused_row = row;
    selection.focused_column = column;
    EnsureVisible(row, column);
    viewport()->update();
    emit SelectionChanged();
    return;
  }
  // Otherwise Enter and Tab move like a plain arrow.
  MoveFocus(d_row, d_column, false);
}

// --- Editing
// -------------------------------------------------------------------

bool GridView::IsEditing() const { return edit_row_ >= 0; }

QString GridView::CellEditText(int32_t row, int32_t column) const {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return {};
  Cell* cell = sheet->cell(row, column);
  // A cell that does not exist edits as empty text.
  return cell == nullptr ? QString() : ToQString(cell->EditText());
}

void GridView::StartEditing(const QString& text, bool caret_mode,
                            bool focus_editor) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr || busy_) return;
  // A running edit only takes the new text and, if asked, the focus; its cell and mode stay.
  if (IsEditing()) {
    editor_->setText(text);
    if (focus_editor) editor_->setFocus();
    return;
  }
  const auto& selection = sheet->selection();
  // The edit is anchored at the top-left cell of the merged area holding the focus.
  CellArea area = sheet->merged_areas().GetMergedArea(selection.focused_column,
                                                      selection.focused_row);
  EnsureVisible(area.top, area.left);
  edit_sheet_ = sheet;
  // Cleared for every new edit; StartEditingCurrent sets it afterwards when the edit starts from
  // the cell's own content.
  unchanged_text_.reset();
  edit_row_ = area.top;
  edit_column_ = area.left;
  caret_mode_ = caret_mode;
  // The in-cell line is used unless focus_editor is false and the bar already has the focus.
  active_editor_ =
      focus_editor || bar_editor_ == nullptr || !bar_editor_->hasFocus()
          ? static_cast<QLineEdit*>(editor_)
          : bar_editor_;
  // The edited cell and its font are set before the text, so the textChanged handler's PlaceEditor
  // measures the new text in the cell's own font.
  renderer_->SetEditedCell(edit_row_, edit_column_);
  editor_->setFont(renderer_->CellFont(edit_row_, edit_column_));
  editor_->setText(text);
  editor_->setCursorPosition(static_cast<int>(text.size()));
  PlaceEditor();
  editor_->show();
  if (focus_editor) editor_->setFocus();
  viewport()->update();
  emit EditingChanged(true);
  // setText emits no textChanged when the text equals what the hidden line last held, so the new
  // text is announced here in any case.
  emit EditTextChanged(text);
}

void GridView::StartEditingCurrent() {
  // Inside a merged area the edit goes to its top-left cell, and so starts
  // from that cell's content.
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  // The focused cell's merged area gives the cell whose content StartEditing will edit.
  CellArea area =
      sheet->merged_areas().GetMergedArea(FocusedColumn(), FocusedRow());
  bool was_editing = IsEditing();
  QString content = CellEditText(area.top, area.left);
  StartEditing(content, true);
  // Only a fresh edit records the content; a running edit keeps whatever it recorded.
  if (!was_editing && IsEditing()) unchanged_text_ = content;
}

void GridView::PlaceEditor() {
  if (!IsEditing()) return;
  // A formula pointed on another sheet is edited in the formula bar.
  if (sheet() != edit_sheet_) {
    bool had_focus = editor_->hasFocus();
    editor_->hide();
    if (had_focus && bar_editor_ != nullptr) {
      bar_editor_->setFocus();
      bar_editor_->setCursorPosition(editor_->cursorPosition());
    }
    return;
  }
  if (!editor_->isVisible()) {
    editor_->show();
    // Coming back to the edited sheet, the line takes the focus again only when it was the one in
    // use.
    if (active_editor_ == editor_) editor_->setFocus();
  }
  QRect rect = renderer_->CellRect(edit_row_, edit_column_);
  if (rect.isEmpty())
    rect = QRect(renderer_->HeaderWidth(), renderer_->HeaderHeight(), 64, 20);
  int wanted = editor_->fontMetrics().horizontalAdvance(editor_->text()) + 12;
  int room = std::max(rect.width(), viewport()->width() - rect.left());
  // The line widens with its text (plus 12 pixels), never narrower than the cell and never past
  // the viewport's right edge unless the cell itself is wider. Example: a 64-pixel cell at x 100
  // in a 500-pixel viewport with 300 pixels of text gets 312.
  int width = std::clamp(wanted, rect.width(), room);
  int height = std::max(rect.height(), editor_->fontMetrics().height() + 2);
  // Moved up and left by one pixel and widened by one, so its one-pixel border lies on the grid
  // lines around the cell.
  editor_->setGeometry(rect.left() - 1, rect.top() - 1, width + 1, height + 1);
}

void GridView::ApplyText(Sheet* sheet, int32_t row, int32_t column,
                         const QString& text) {
  if (sheet == nullptr) return;
  std::u16string value = ToU16(text);
  // The whole write is one history action.
  ActionScope action(workbook_, HistoryActionKind::kEditCell);
  Cell* cell = sheet->cell(row, column);
  // Empty text clears the value of an existing cell and creates no new one.
  if (value.empty()) {
    if (cell) cell->ClearValue();
    return;
  }
  if (cell == nullptr) cell = sheet->CreateCell(row, column);
  cell->EnterText(value, true);
}

bool GridView::CheckFormula(QString* text) {
  std::u16string typed = ToU16(*text);
  // A position is returned only on an error; it counts from zero.
  std::optional<size_t> error = FindSyntaxError(typed, workbook_);
  if (!error) return true;
  std::u16string closed = WithOpenCallsClosed(typed);
  // When the text closing the calls still left open has no syntax error, that text is entered
  // instead of the one typed.
  if (closed != typed && !FindSyntaxError(closed, workbook_)) {
    *text = ToQString(closed);
    return true;
  }
  // The user is told at once, and goes on editing where the error is.
  QLineEdit* line = ActiveEditor();
  tips_->Hide();
  // The message shows the position counting from one while the caret goes to the zero-based index.
  ShowError(AppText(sFormulaSyntaxError).arg(static_cast<int>(*error) + 1));
  line->setFocus();
  line->setCursorPosition(static_cast<int>(*error));
  // The edit stays open; the caller must not write or move.
  return false;
}

void GridView::EndEdit() {
  Sheet* sheet = edit_sheet_;
  // Taken before the line is hidden, since hiding the focused line moves the focus. The bar counts
  // only while another sheet is shown, when it stands in for the cell's line.
  bool had_focus = editor_->hasFocus() ||
                   (bar_editor_ != nullptr && bar_editor_->hasFocus() &&
                    this->sheet() != edit_sheet_);
  // Every edit field is cleared here, so callers must copy the sheet, row and column first, as
  // CommitEditing does.
  edit_row_ = edit_column_ = -1;
  edit_sheet_ = nullptr;
  unchanged_text_.reset();
  active_editor_ = nullptr;
  caret_mode_ = false;
  renderer_->SetEditedCell(-1, -1);
  editor_->hide();
  tips_->Hide();
  pointing_->Reset();
  // The workbook goes back to the sheet of the edit, if that sheet is still in the workbook.
  if (sheet != nullptr && sheet != this->sheet() &&
      workbook_->IndexOfSheet(sheet) >= 0) {
    workbook_->SetCurrentSheetIndex(workbook_->IndexOfSheet(sheet));
  }
  if (had_focus) setFocus();
}

bool GridView::CommitEditing() {
  if (!IsEditing()) return true;
  // The text of the cell's line is used; the bar only mirrors it.
  QString text = editor_->text();
  // The cell's own content entered unchanged changes nothing (a formula
  // kept as its file wrote it stays so).
  if (unchanged_text_ && text == *unchanged_text_) {
    EndEdit();
    emit EditingChanged(false);
    Refresh();
    emit SelectionChanged();
    return true;
  }
  // A formula with a syntax error that closing calls cannot mend keeps the edit open and returns
  // false.
  if (IsEditingFormula() && !CheckFormula(&text)) return false;
  Sheet* sheet = edit_sheet_;
  int32_t row = edit_row_, column = edit_column_;
  // The edit ends before the write, so ApplyText and the following Refresh already see no open
  // edit.
  EndEdit();
  // RunGuarded's result is what the commit returns.
  bool ok = RunGuarded([&] { ApplyText(sheet, row, column, text); });
  emit EditingChanged(false);
  Refresh();
  emit SelectionChanged();
  return ok;
}

void GridView::CancelEditing() {
  if (!IsEditing()) return;
  EndEdit();
  Refresh();
  emit EditingChanged(false);
  emit SelectionChanged();
}

void GridView::CommitAndMove(int d_row, int d_column) {
  // Nothing moves when the commit failed; after a commit on another sheet EndEdit has already
  // turned back to it, so the move happens there.
  if (!CommitEditing()) return;
  Advance(d_row, d_column);
}

void GridView::ClearSelectionContents() {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  // One history action and one update lock cover all selected areas.
  RunGuarded([&] {
    ActionScope action(workbook_, HistoryActionKind::kClearCells);
    UpdateLock<Workbook> lock(workbook_);
    for (const CellArea& area : sheet->selection().areas) {
      sheet->ClearCells(area, kClearValues);
    }
  });
  Refresh();
  emit SelectionChanged();
}

// --- Keyboard
// ------------------------------------------------------------------

bool GridView::event(QEvent* event) {
  // Tab and Backtab go straight to keyPressEvent, as in CellEditor, instead of moving the focus to
  // the next widget.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void GridView::keyPressEvent(QKeyEvent* event) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr || busy_) return;
  if (IsEditing()) {
    // Keys that reach the grid during an edit belong to the editor; it
    // takes each one once and passes none back.
    if (!editor_->hasFocus()) editor_->HandleKey(event);
    event->accept();
    return;
  }
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  const bool alt = mods & Qt::AltModifier;
  auto arrow = [&](int d_row, int d_column) {
    // Ctrl jumps to the data edge from the focus, or from the moving corner when Shift extends.
    if (ctrl) {
      GridPoint from = shift ? GridPoint{extend_row_, extend_column_}
                             : GridPoint{FocusedRow(), FocusedColumn()};
      GridPoint to = DataEdge(*sheet, from, d_row, d_column);
      if (shift) {
        ExtendTo(to.row, to.column);
      } else {
        SelectCell(to.row, to.column);
      }
    } else {
      MoveFocus(d_row, d_column, shift);
    }
  };
  switch (event->key()) {
    case Qt::Key_Up:
      arrow(-1, 0);
      return;
    case Qt::Key_Down:
      arrow(1, 0);
      return;
    case Qt::Key_Left:
      arrow(0, -1);
      return;
    case Qt::Key_Right:
      arrow(0, 1);
      return;
    case Qt::Key_Tab:
      // Shift+Tab can come as Tab with Shift.
      Advance(0, shift ? -1 : 1);
      return;
    case Qt::Key_Backtab:
      Advance(0, -1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Advance(shift ? -1 : 1, 0);
      return;
    case Qt::Key_Home: {
      // Home goes to the first unfrozen column of the focused row, Ctrl+Home also to the first
      // unfrozen row.
      int32_t row = ctrl ? std::max(0, sheet->FrozenRow() + 1) : FocusedRow();
      int32_t column = std::max(0, sheet->FrozenColumn() + 1);
      // From inside the frozen columns Home goes to column 0: with columns 0..1 frozen, focus in
      // column 5 goes to column 2, focus in column 1 to column 0.
      if (!ctrl && FocusedColumn() <= sheet->FrozenColumn()) column = 0;
      if (shift) {
        ExtendTo(row, column);
      } else {
        SelectCell(row, column);
      }
      return;
    }
    case Qt::Key_End:
      // End alone does nothing; Ctrl+End goes to the bottom-right cell of the used area.
      if (ctrl) {
        CellArea used = sheet->UsedArea();
        if (shift) {
          ExtendTo(used.bottom, used.right);
        } else {
          SelectCell(used.bottom, used.right);
        }
      }
      return;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
      int step = event->key() == Qt::Key_PageDown ? 1 : -1;
      if (ctrl) {
        // The next or previous sheet.
        int count = workbook_->visible_sheet_count();
        // Only visible sheets count, and the step stops at the first and last one without
        // wrapping.
        for (int i = 0; i < count; ++i) {
          if (workbook_->visible_sheet(i) != sheet) continue;
          int next = i + step;
          if (next >= 0 && next < count) {
            workbook_->SetCurrentSheetIndex(
                workbook_->IndexOfSheet(workbook_->visible_sheet(next)));
          }
          break;
        }
        return;
      }
      if (alt) {
        // Alt pages sideways by the number of scrolled columns in view, moving the view and the
        // focus by the same count.
        int32_t page = renderer_->columns().ScrolledPageCount();
        int32_t column =
            StepVisible(sheet->columns(), FocusedColumn(), step * page);
        ScrollTo(top_row_,
                 StepVisible(sheet->columns(), left_column_, step * page));
        SelectCell(FocusedRow(), column);
        return;
      }
      int32_t page = renderer_->rows().ScrolledPageCount();
      int32_t row = StepVisible(sheet->rows(), FocusedRow(), step * page);
      // View and focus move by the same page, so the focused row keeps its place on screen; Shift
      // extends and keeps the extend column.
      ScrollTo(StepVisible(sheet->rows(), top_row_, step * page), left_column_);
      if (shift) {
        ExtendTo(row, extend_column_);
      } else {
        SelectCell(row, FocusedColumn());
      }
      return;
    }
    case Qt::Key_F2:
      StartEditingCurrent();
      return;
    case Qt::Key_F9:
      RunGuarded([&] { workbook_->Recalculate(); });
      Refresh();
      emit SelectionChanged();
      return;
    case Qt::Key_Delete:
      ClearSelectionContents();
      return;
    case Qt::Key_Backspace:
      // Starts an empty edit, so committing it clears the cell.
      StartEditing(QString(), false);
      return;
    case Qt::Key_A:
      if (ctrl) {
        SelectAll();
        return;
      }
      break;
    default:
      break;
  }
  QString text = event->text();
  // A printable character starts an edit that replaces the content with that character; Ctrl
  // shortcuts do not.
  if (!text.isEmpty() && text.front().isPrint() &&
      !(ctrl && !alt)) {  // AltGr arrives as Ctrl+Alt
    StartEditing(text, false);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void GridView::inputMethodEvent(QInputMethodEvent* event) {
  if (sheet() == nullptr || busy_) return;
  if (!IsEditing()) {
    // Composition starts an edit as a typed character does.
    if (event->commitString().isEmpty() && event->preeditString().isEmpty())
      return;
    StartEditing(QString(), false);
  }
  // The editor gets the event whether the edit just started or was running.
  editor_->HandleInputMethod(event);
}

QVariant GridView::inputMethodQuery(Qt::InputMethodQuery query) const {
  // During an edit the line answers, so a candidate window follows its caret.
  if (IsEditing()) return editor_->inputMethodQuery(query);
  if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle) {
    QRect cell = renderer_->CellRect(FocusedRow(), FocusedColumn());
    // Without an edit, the input method's window is placed at the focused cell, mapped from the
    // viewport to this widget's coordinates.
    return QRect(viewport()->mapTo(this, cell.topLeft()), cell.size());
  }
  if (query == Qt::ImEnabled) return true;
  return QAbstractScrollArea::inputMethodQuery(query);
}

void GridView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // During an edit the keyboard belongs to its line (a click that points
  // gives the grid the focus for a moment).
  if (IsEditing() && drag_ != Drag::kPoint) ActiveEditor()->setFocus();
  viewport()->update();
}

void GridView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void GridView::contextMenuEvent(QContextMenuEvent* event) {
  auto* window = qobject_cast<MainWindow*>(this->window());
  if (sheet() == nullptr || busy_ || window == nullptr) return;
  // From the keyboard the menu opens for the focused cell at its centre, scrolling it into view
  // first.
  int32_t row = FocusedRow(), column = FocusedColumn();
  QPoint at = viewport()->mapToGlobal(CellCenter(row, column));
  if (event->reason() != QContextMenuEvent::Keyboard) {
    GridHit hit = renderer_->HitTest(event->pos());
    if (hit.kind == GridHitKind::kRowHeader ||
        hit.kind == GridHitKind::kColumnHeader) {
      bool columns = hit.kind == GridHitKind::kColumnHeader;
      // A mouse click on a header opens the header menu for that column or row, elsewhere than on
      // a cell no menu opens; the selection is not changed by the right click.
      ShowHeaderContextMenu(window, columns, columns ? hit.column : hit.row,
                            event->globalPos());
      return;
    }
    if (hit.kind != GridHitKind::kCell) return;
    row = hit.row;
    column = hit.column;
    at = event->globalPos();
  }
  ShowCellContextMenu(window, row, column, at);
}

// --- Mouse
// ---------------------------------------------------------------------

void GridView::mousePressEvent(QMouseEvent* event) {
  Sheet* sheet = this->sheet();
  // Only the left button is handled.
  if (sheet == nullptr || busy_ || event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  if (IsEditing()) {
    GridHit hit = renderer_->HitTest(pos);
    if (hit.kind == GridHitKind::kCell) {
      CellArea area = sheet->merged_areas().GetMergedArea(hit.column, hit.row);
      // During an edit a click on a cell may point a reference into the formula; the edit then
      // stays open and a kPoint drag begins.
      if (pointing_->Press(area.top, area.left,
                           event->modifiers() & Qt::ShiftModifier)) {
        drag_ = Drag::kPoint;
        last_mouse_ = pos;
        ActiveEditor()->setFocus();
        return;
      }
    }
    // Any other click ends the edit first; when the formula check fails, the click is dropped.
    if (!CommitEditing()) return;
  }
  setFocus();
  last_mouse_ = pos;
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  // A plain click on a hyperlink cell follows the link on release, unless the drag has moved the
  // extend corner.
  clicked_link_ = false;
  GridHit hit = renderer_->HitTest(pos);
  const auto& rows = renderer_->rows().entries();
  const auto& columns = renderer_->columns().entries();
  switch (hit.kind) {
    case GridHitKind::kCell:
      if (shift) {
        ExtendTo(hit.row, hit.column);
      } else {
        CellArea area =
            sheet->merged_areas().GetMergedArea(hit.column, hit.row);
        SelectArea(area, area.top, area.left, ctrl);
        extend_row_ = hit.row;
        extend_column_ = hit.column;
        clicked_link_ =
            !ctrl && sheet->hyperlinks().FindAt(hit.row, hit.column) != nullptr;
      }
      drag_ = Drag::kCells;
      break;
    case GridHitKind::kColumnHeader: {
      // A column header selects the whole column with the focus on the first row in view.
      int32_t top = rows.empty() ? 0 : rows.front().index;
      if (shift) {
        // Shift replaces the last area with the columns from the focused one to the clicked one;
        // the focus stays.
        int32_t from = FocusedColumn();
        auto& selection = sheet->selection();
        CellArea area{std::min(from, hit.column), 0, std::max(from, hit.column),
                      kMaxRow};
        if (selection.areas.empty()) selection.areas.push_back(area);
        selection.areas.back() = area;
        viewport()->update();
        emit SelectionChanged();
      } else {
        SelectArea(CellArea{hit.column, 0, hit.column, kMaxRow}, top,
                   hit.column, ctrl);
      }
      drag_ = Drag::kColumns;
      break;
    }
    case GridHitKind::kRowHeader: {
      // A row header selects the whole row with the focus on the first column in view.
      int32_t left = columns.empty() ? 0 : columns.front().index;
      if (shift) {
        int32_t from = FocusedRow();
        auto& selection = sheet->selection();
        CellArea area{0, std::min(from, hit.row), kMaxColumn,
                      std::max(from, hit.row)};
        if (selection.areas.empty()) selection.areas.push_back(area);
        selection.areas.back() = area;
        viewport()->update();
        emit SelectionChanged();
      } else {
        SelectArea(CellArea{0, hit.row, kMaxColumn, hit.row}, hit.row, left,
                   ctrl);
      }
      drag_ = Drag::kRows;
      break;
    }
    case GridHitKind::kCorner:
      SelectAll();
      break;
    case GridHitKind::kColumnEdge: {
      // The drag starts from the item's current size in view pixels, and the guide line starts at
      // the pointer.
      const AxisEntry* e = renderer_->columns().Find(hit.column);
      drag_ = Drag::kColumnSize;
      drag_index_ = hit.column;
      drag_origin_ = pos.x();
      drag_size_ = e ? e->size : 0;
      drag_position_ = pos.x();
      viewport()->update();
      break;
    }
    case GridHitKind::kRowEdge: {
      const AxisEntry* e = renderer_->rows().Find(hit.row);
      drag_ = Drag::kRowSize;
      drag_index_ = hit.row;
      drag_origin_ = pos.y();
      drag_size_ = e ? e->size : 0;
      drag_position_ = pos.y();
      viewport()->update();
      break;
    }
    case GridHitKind::kNone:
      break;
  }
}

void GridView::DragTo(const QPoint& point) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  const AxisLayout& rows = renderer_->rows();
  const AxisLayout& columns = renderer_->columns();
  // Without a laid-out row or column nothing can be hit.
  if (rows.entries().empty() || columns.entries().empty()) return;
  // The point is held inside the cell area, so a drag outside the view picks the edge cell.
  QPoint p(
      std::clamp(point.x(), renderer_->HeaderWidth(), viewport()->width() - 1),
      std::clamp(point.y(), renderer_->HeaderHeight(),
                 viewport()->height() - 1));
  const AxisEntry* row = rows.EntryAt(p.y());
  const AxisEntry* column = columns.EntryAt(p.x());
  // Past the last laid-out item, the last item counts.
  int32_t r = row ? row->index : rows.entries().back().index;
  int32_t c = column ? column->index : columns.entries().back().index;
  auto& selection = sheet->selection();
  if (drag_ == Drag::kPoint) {
    pointing_->DragTo(r, c);
  } else if (drag_ == Drag::kCells) {
    // Only a change of the corner extends, so a move within the same cell emits nothing.
    if (r != extend_row_ || c != extend_column_) ExtendTo(r, c);
  } else if (drag_ == Drag::kColumns) {
    int32_t from = selection.focused_column;
    // A column drag selects whole columns from the focused column to the one under the pointer;
    // the row drag below does the same for rows.
    CellArea area{std::min(from, c), 0, std::max(from, c), kMaxRow};
    if (!selection.areas.empty() && selection.areas.back() != area) {
      selection.areas.back() = area;
      viewport()->update();
      emit SelectionChanged();
    }
  } else if (drag_ == Drag::kRows) {
    int32_t from = selection.focused_row;
    CellArea area{0, std::min(from, r), kMaxColumn, std::max(from, r)};
    if (!selection.areas.empty() && selection.areas.back() != area) {
      selection.areas.back() = area;
      viewport()->update();
      emit SelectionChanged();
    }
  }
}

void GridView::AutoScroll() {
  // Any other drag stops the timer.
  if (drag_ != Drag::kCells && drag_ != Drag::kColumns &&
      drag_ != Drag::kRows && drag_ != Drag::kPoint) {
    scroll_timer_->stop();
    return;
  }
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  int32_t top = top_row_, left = left_column_;
  // Each tick steps one row or column toward the pointer; a column drag does not scroll up over
  // the header and a row drag does not scroll left over it.
  if (last_mouse_.y() >= viewport()->height()) {
    top = StepVisible(sheet->rows(), top, 1);
  } else if (last_mouse_.y() < renderer_->HeaderHeight() &&
             drag_ != Drag::kColumns) {
    top = StepVisible(sheet->rows(), top, -1);
  }
  if (last_mouse_.x() >= viewport()->width()) {
    left = StepVisible(sheet->columns(), left, 1);
  } else if (last_mouse_.x() < renderer_->HeaderWidth() &&
             drag_ != Drag::kRows) {
    left = StepVisible(sheet->columns(), left, -1);
  }
  if (top != top_row_ || left != left_column_) ScrollTo(top, left);
  // Extends the selection to the newly shown edge cell.
  DragTo(last_mouse_);
}

void GridView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Recorded even while busy, so AutoScroll always works from the latest pointer position.
  last_mouse_ = pos;
  if (busy_) return;
  switch (drag_) {
    case Drag::kNone: {
      GridHit hit = renderer_->HitTest(pos);
      // With no drag the cursor shows what a press here would do.
      Qt::CursorShape shape = Qt::ArrowCursor;
      if (hit.kind == GridHitKind::kColumnEdge) shape = Qt::SplitHCursor;
      if (hit.kind == GridHitKind::kRowEdge) shape = Qt::SplitVCursor;
      if (hit.kind == GridHitKind::kCell && sheet() &&
          sheet()->hyperlinks().FindAt(hit.row, hit.column))
        shape = Qt::PointingHandCursor;
      viewport()->setCursor(shape);
      return;
    }
    case Drag::kColumnSize:
      // drag_origin_ - drag_size_ is the item's leading edge, so the guide line never passes it:
      // origin 200 and size 64 keep it at 136 or more.
      drag_position_ = std::max(pos.x(), drag_origin_ - drag_size_);
      viewport()->update();
      return;
    case Drag::kRowSize:
      drag_position_ = std::max(pos.y(), drag_origin_ - drag_size_);
      viewport()->update();
      return;
    default:
      break;
  }
  bool outside = pos.x() < renderer_->HeaderWidth() ||
                 pos.y() < renderer_->HeaderHeight() ||
                 pos.x() >= viewport()->width() ||
                 pos.y() >= viewport()->height();
  // The timer runs only while the pointer is outside the cell area.
  if (outside && !scroll_timer_->isActive()) scroll_timer_->start();
  if (!outside) scroll_timer_->stop();
  int32_t before_row = extend_row_, before_column = extend_column_;
  DragTo(pos);
  // Once the drag has moved the corner, the release no longer follows a link.
  if (before_row != extend_row_ || before_column != extend_column_)
    clicked_link_ = false;
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
  scroll_timer_->stop();
  Drag drag = drag_;
  // Cleared first, so no later path leaves a drag running.
  drag_ = Drag::kNone;
  if (busy_) return;
  const QPoint pos = event->position().toPoint();
  if (drag == Drag::kColumnSize) {
    // The new view size is the old one plus the pointer's move, never below 0: size 64, origin
    // 200, release at 230 gives 94.
    ResizeItems(true, drag_index_,
                std::max(0, drag_size_ + pos.x() - drag_origin_));
  } else if (drag == Drag::kRowSize) {
    ResizeItems(false, drag_index_,
                std::max(0, drag_size_ + pos.y() - drag_origin_));
  } else if (drag == Drag::kPoint) {
    // Returns the keyboard to the edit after the pointing drag.
    if (IsEditing()) ActiveEditor()->setFocus();
  } else if (drag == Drag::kCells && clicked_link_) {
    clicked_link_ = false;
    Sheet* sheet = this->sheet();
    // The release point is tested again, and the link of the cell under it is followed.
    GridHit hit = renderer_->HitTest(pos);
    if (sheet && hit.kind == GridHitKind::kCell) {
      if (Hyperlink* link = sheet->hyperlinks().FindAt(hit.row, hit.column)) {
        RunGuarded([&] { link->Execute(workbook_->hyperlink_opener()); });
        Refresh();
        emit SelectionChanged();
      }
    }
  }
  viewport()->update();
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (busy_ || event->button() != Qt::LeftButton) return;
  // During an edit the second click of a double click is one more click.
  if (IsEditing()) return;
  GridHit hit = renderer_->HitTest(event->position().toPoint());
  switch (hit.kind) {
    case GridHitKind::kColumnEdge:
      // The press before the double click started a drag; it is dropped here.
      drag_ = Drag::kNone;
      BestFit(true, hit.column);
      break;
    case GridHitKind::kRowEdge:
      drag_ = Drag::kNone;
      BestFit(false, hit.row);
      break;
    case GridHitKind::kCell:
      drag_ = Drag::kNone;
      StartEditingCurrent();
      break;
    default:
      break;
  }
}

void GridView::wheelEvent(QWheelEvent* event) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr || busy_) return;
  QPoint delta = event->angleDelta();
  if (event->modifiers() & Qt::ControlModifier) {
    // Each Ctrl+wheel event zooms by 10 % whatever its size, within 10 to 400 %.
    int zoom = sheet->options().zoom_factor + (delta.y() > 0 ? 10 : -10);
    sheet->options().zoom_factor = std::clamp(zoom, 10, 400);
    if (IsEditing()) {
      // The edit line takes the font of the new zoom.
      editor_->setFont(renderer_->CellFont(edit_row_, edit_column_));
    }
    Refresh();
    return;
  }
  int rows = -delta.y() / 40;  // three rows per notch
  int columns = -delta.x() / 40;
  // Deltas under 40, as small trackpad moves give, scroll nothing; larger ones are cut down to
  // whole steps.
  if (rows == 0 && columns == 0) return;
  ScrollTo(rows ? StepVisible(sheet->rows(), top_row_, rows) : top_row_,
           columns ? StepVisible(sheet->columns(), left_column_, columns)
                   : left_column_);
}

// --- Sizes
// -----------------------------------------------------------------------

void GridView::ResizeItems(bool columns, int32_t index, int32_t view_size) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr || index < 0) return;
  int zoom = renderer_->Zoom();
  // View pixels become sizes at 100 %, rounded: 94 pixels at zoom 150 give (9400 + 75) / 150 = 63.
  int32_t size = static_cast<int32_t>(
      (static_cast<int64_t>(view_size) * 100 + zoom / 2) / zoom);
  // Whole selected columns (rows) holding the index change together.
  std::vector<int32_t> targets;
  for (const CellArea& a : sheet->selection().areas) {
    bool whole = columns ? (a.top == 0 && a.bottom == kMaxRow)
                         : (a.left == 0 && a.right == kMaxColumn);
    int32_t first = columns ? a.left : a.top;
    int32_t last = columns ? a.right : a.bottom;
    // Only whole rows or columns that hold the index count, and a run of more than 1025 items is
    // left out.
    if (!whole || index < first || index > last || last - first > 1024)
      continue;
    for (int32_t i = first; i <= last; ++i) targets.push_back(i);
  }
  // With no such area only the dragged item changes.
  if (targets.empty()) targets.push_back(index);
  RunGuarded([&] {
    // All sizes change in one history action under one update lock.
    ActionScope action(workbook_, HistoryActionKind::kChangeRowColumnItem);
    UpdateLock<Workbook> lock(workbook_);
    SheetItems& items = columns ? sheet->columns() : sheet->rows();
    for (int32_t i : targets) items.GetOrCreateItem(i)->SetSize(size);
  });
  Refresh();
}

void GridView::BestFit(bool columns, int32_t index) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr || index < 0) return;
  RunGuarded([&] {
    ActionScope action(workbook_, HistoryActionKind::kChangeRowColumnItem);
    UpdateLock<Workbook> lock(workbook_);
    SheetItems& items = columns ? sheet->columns() : sheet->rows();
    // The item is created when missing, then sized to fit its content.
    items.GetOrCreateItem(index)->ApplyBestFit();
  });
  Refresh();
}

}  // namespace numira
