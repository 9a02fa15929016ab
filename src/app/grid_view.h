// The grid view of the workbook's active sheet: scrolling by rows and
// columns, selection with mouse and keyboard, in-place editing through the
// model's typed-input rules, column and row resizing from the headers.
#ifndef NUMIRA_APP_GRID_VIEW_H_
#define NUMIRA_APP_GRID_VIEW_H_

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "model/types.h"

class QLineEdit;
class QTimer;

namespace numira {

class GridRenderer;
class Workbook;
class Sheet;
class CellEditor;
class FormulaPointing;
class FunctionTips;

class GridView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit GridView(QWidget* parent = nullptr);
  ~GridView() override;

  void SetWorkbook(Workbook* workbook);
  Workbook* workbook() const { return workbook_; }
  Sheet* sheet() const;
  GridRenderer& renderer() { return *renderer_; }

  // The model changed: lay out again and repaint.
  void Refresh();
  // A new document: scroll positions and edits are forgotten.
  void ResetView();
  // While the workbook is loaded or saved, the view shows the picture it
  // had and reads nothing from the model.
  void SetBusy(bool busy);

  // Selection.
  int32_t FocusedRow() const;
  int32_t FocusedColumn() const;
  void SelectCell(int32_t row, int32_t column);
  // Replaces the selection by one area (or adds it) with its focused cell.
  void SelectArea(const CellArea& area, int32_t focus_row, int32_t focus_column,
                  bool add = false);
  void SelectAll();
  // Moves the focused cell (extend: grows the selection instead).
  void MoveFocus(int d_row, int d_column, bool extend);
  void EnsureVisible(int32_t row, int32_t column);
  int32_t TopRow() const { return top_row_; }
  int32_t LeftColumn() const { return left_column_; }
  void ScrollTo(int32_t top_row, int32_t left_column);
  // The centre of a cell in viewport coordinates (tests click there).
  QPoint CellCenter(int32_t row, int32_t column);

  // In-place editing of the focused cell.
  bool IsEditing() const;
  // Starts editing with `text`; with `caret_mode` the arrow keys move the
  // caret instead of ending the edit. `focus_editor` false keeps the
  // keyboard where it is (typing in the formula bar).
  void StartEditing(const QString& text, bool caret_mode,
                    bool focus_editor = true);
  // F2: the cell's own content.
  void StartEditingCurrent();
  // Enters the editor's text into the cell; false when that failed (the
  // error was shown).
  bool CommitEditing();
  void CancelEditing();
  // Enters the edit, then moves the focused cell (Enter, Tab, arrows).
  void CommitAndMove(int d_row, int d_column);
  QLineEdit* Editor() const;
  // The text editing a cell starts from: the formula, or the value.
  QString CellEditText(int32_t row, int32_t column) const;

  // The formula bar's line, which edits the same text as the cell's.
  void SetBarEditor(QLineEdit* bar);
  QLineEdit* BarEditor() const { return bar_editor_; }
  // The line the user edits in: the cell's or the formula bar's (always
  // the bar's while another sheet is shown).
  QLineEdit* ActiveEditor() const;
  bool IsEditingFormula() const;
  // Where the edit goes: a formula may be pointed on other sheets while it
  // is typed, so the edited cell's sheet need not be the one shown.
  Sheet* EditSheet() const { return edit_sheet_; }
  int32_t EditRow() const { return edit_row_; }
  int32_t EditColumn() const { return edit_column_; }
  // Replaces the edited text (both lines) and puts the caret of the active
  // one at `caret`.
  void SetEditText(const QString& text, int caret);
  // Keys that mean the same in either line: the function list's, F4,
  // F2 (caret or pointing arrows) and, in the cell's line, the arrows that
  // point. True when the key was taken.
  bool HandleEditKey(QKeyEvent* event, bool from_bar);
  FunctionTips& tips() { return *tips_; }
  FormulaPointing& pointing() { return *pointing_; }

 signals:
  // The focused cell or the selection moved, or the active sheet changed.
  void SelectionChanged();
  // The edited text changed (the formula bar follows it).
  void EditTextChanged(const QString& text);
  void EditingChanged(bool editing);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Which line the user edits in.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The cells' context menu (cell_context_menu.h).
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  friend class CellEditor;
  enum class Drag {
    kNone,
    kCells,
    kColumns,
    kRows,
    kColumnSize,
    kRowSize,
    kPoint  // an area pointed for the formula being edited
  };

  void Relayout();
  void UpdateScrollBars();
  void PlaceEditor();
  // Moves within a multi-cell selection (Enter and Tab), or plainly.
  void Advance(int d_row, int d_column);
  void ExtendTo(int32_t row, int32_t column);
  void DragTo(const QPoint& point);
  void AutoScroll();
  void ApplyText(Sheet* sheet, int32_t row, int32_t column,
                 const QString& text);
  // The edited text changed: colours, pointing and tips follow.
  void OnEditTextChanged();
  // Ends the edit's state (after it was entered or abandoned); returns to
  // the edited cell's sheet when another one is shown.
  void EndEdit();
  // The edit's text, with parentheses left open closed when that makes it
  // a formula; false (and the user told where) for a syntax error.
  bool CheckFormula(QString* text);
  void ClearSelectionContents();
  void ResizeItems(bool columns, int32_t index, int32_t view_size);
  void BestFit(bool columns, int32_t index);
  void SaveScrollPosition();
  void RestoreScrollPosition();
  CellArea ExpandMerged(const CellArea& area) const;

  Workbook* workbook_ = nullptr;
  std::unique_ptr<GridRenderer> renderer_;
  CellEditor* editor_ = nullptr;
  QLineEdit* bar_editor_ = nullptr;
  QLineEdit* active_editor_ = nullptr;
  Sheet* edit_sheet_ = nullptr;
  // The content an edit of the cell's own content (F2) started from.
  std::optional<QString> unchanged_text_;
  std::unique_ptr<FormulaPointing> pointing_;
  std::unique_ptr<FunctionTips> tips_;
  int32_t top_row_ = 0;
  int32_t left_column_ = 0;
  int32_t edit_row_ = -1;
  int32_t edit_column_ = -1;
  bool caret_mode_ = false;
  // The corner of the last area opposite the focused cell (Shift+moves).
  int32_t extend_row_ = 0;
  int32_t extend_column_ = 0;
  Drag drag_ = Drag::kNone;
  int32_t drag_index_ = -1;
  int drag_origin_ = 0;
  int drag_size_ = 0;
  int drag_position_ = 0;
  QPoint last_mouse_;
  bool clicked_link_ = false;
  QTimer* scroll_timer_;
  bool busy_ = false;
  QPixmap busy_picture_;
  bool updating_scroll_bars_ = false;
  const Sheet* shown_sheet_ = nullptr;
  std::unordered_map<const Sheet*, QPoint> scroll_positions_;
};

}  // namespace numira

#endif  // NUMIRA_APP_GRID_VIEW_H_
