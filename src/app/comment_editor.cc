/*
 * Edits, deletes and shows the comments of the current sheet's cells, and draws the shown ones
 * over the grid. EditComment, DeleteComments and SetCommentShown each read the focused cell or the
 * selection, make their change inside RunGuarded under an ActionScope so that it forms one undo
 * step, then refresh the grid. CommentLayer is a transparent child of the grid's viewport: an
 * event filter keeps it the viewport's size and turns tooltip events into the hint of the cell
 * under the mouse, and its paint pass draws every visible comment box beside its cell.
 * InstallCommentView creates the layer, and the viewport, as its parent, owns it.
 */
#include "app/comment_editor.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/error_handler.h"
#include "app/grid_renderer.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "model/containers.h"
#include "model/hyperlinks.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/user.h"

namespace numira {
namespace {

// The fill of both the editor's text area and the painted boxes; kCommentLine is the pen of the
// box outline and of its connector line.
const QColor kCommentFill(255, 255, 225);
const QColor kCommentLine(90, 90, 90);

// Modal editor for a comment's plain text; the caller reads Text() only after the dialog was
// accepted.
class CommentDialog : public QDialog {
 public:
  CommentDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CommentEditor"));
    setWindowTitle(AppText(sCommentEditCaption));
    auto* column = new QVBoxLayout(this);
    edit_ = new QPlainTextEdit(text, this);
    edit_->setObjectName(QStringLiteral("CommentText"));
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, kCommentFill);
    edit_->setPalette(palette);
    // The cursor starts after the text, so typing continues the prefilled author line or the
    // existing comment.
    edit_->moveCursor(QTextCursor::End);
    column->addWidget(edit_, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok =
        buttons->addButton(AppText(sOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    buttons->addButton(AppText(sCancel), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    resize(320, 200);
  }
  QString Text() const { return edit_->toPlainText(); }

 private:
  QPlainTextEdit* edit_;
};

// The comment anchored to the focused cell, or nullptr when it has none, as the callers' checks
// expect.
DrawingObject* FocusedComment(Sheet& sheet) {
  return sheet.drawing_objects().CommentOf(sheet.selection().focused_row,
                                           sheet.selection().focused_column);
}

// Rebuilds the grid's layout and schedules a repaint of the viewport, so a changed, added or
// removed comment shows at once.
void Refresh(MainWindow* window) {
  window->grid()->Refresh();
  window->grid()->viewport()->update();
}

// Where a shown comment's box lies in the view: beside its cell, with the
// size the comment has.
QRect CommentBox(const GridRenderer& renderer, DrawingObject& comment,
                 QRect* cell_rect) {
  // Callers pass only comments that have a cell.
  Cell* cell = comment.cell();
  *cell_rect = renderer.CellRect(cell->RowIndex(), cell->ColumnIndex());
  PixelRect bounds = comment.GetBounds();
  int zoom = renderer.Zoom();
  // Each side is clamped in unscaled pixels before the zoom percentage is applied: a 300 by 15
  // comment at 150% zoom gives 450 wide and 20 * 150 / 100 = 30 high.
  int width = static_cast<int>(std::clamp<int64_t>(bounds.width(), 40, 2000)) *
              zoom / 100;
  int height =
      static_cast<int>(std::clamp<int64_t>(bounds.height(), 20, 2000)) * zoom /
      100;
  // The box starts 12 pixels right of the cell and 8 above its top; paintEvent's connector ends at
  // the box's top left plus 8, which is level with the cell's top edge.
  return QRect(cell_rect->right() + 12, cell_rect->top() - 8, width, height);
}

// Paints the comments shown all the time above the grid (and below the
// in-place editor); passes the mouse through.
class CommentLayer : public QWidget {
 public:
  explicit CommentLayer(GridView* grid)
      : QWidget(grid->viewport()), grid_(grid), viewport_(grid->viewport()) {
    setObjectName(QStringLiteral("CommentLayer"));
    // Clicks and drags go through the layer to the grid beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(grid->viewport()->rect());
    // Stacked below the viewport's other children, so the in-place editor stays on top of the
    // comment boxes.
    lower();
    // Filtering the viewport's events lets the layer follow resizes and answer tooltip events
    // without subclassing the viewport.
    grid->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The viewport outlives the grid's own destructor: its events are
    // told apart without calling on the grid.
    if (watched == viewport_) {
      if (event->type() == QEvent::Resize) {
        setGeometry(viewport_->rect());
      } else if (event->type() == QEvent::ToolTip) {
        // True when a hint was shown, which consumes the event.
        return ShowHint(static_cast<QHelpEvent*>(event));
      }
    }
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    Sheet* sheet = grid_->sheet();
    if (sheet == nullptr || sheet->drawing_objects().CommentCount() == 0)
      return;
    GridRenderer& renderer = grid_->renderer();
    // Painting only when the renderer is laid out for this same sheet keeps CellRect from
    // measuring another sheet's cells.
    if (renderer.sheet() != sheet) return;
    QPainter p(this);
    // The clip leaves out the row and column headers, so boxes scrolled under them are cut off
    // there.
    p.setClipRect(QRect(renderer.HeaderWidth(), renderer.HeaderHeight(),
                        width(), height()));
    DrawingObjects& containers = sheet->drawing_objects();
    for (int i = 0; i < containers.Count(); ++i) {
      DrawingObject* c = containers.item(i);
      if (c->kind() != ContainerKind::kComment || !c->visible || !c->cell())
        continue;
      QRect cell_rect;
      QRect box = CommentBox(renderer, *c, &cell_rect);
      // An empty cell rectangle, or a box wholly outside the layer, skips that comment.
      if (cell_rect.isEmpty() || !box.intersects(rect())) continue;
      p.setPen(kCommentLine);
      p.drawLine(cell_rect.topRight(), box.topLeft() + QPoint(0, 8));
      p.setBrush(kCommentFill);
      // Shrinking by one pixel keeps the outline's right and bottom edges inside the box.
      p.drawRect(box.adjusted(0, 0, -1, -1));
      p.setPen(Qt::black);
      QFont font = p.font();
      // The text scales with the zoom: 11 pixels at 100%, 11 * 150 / 100 = 16 at 150%, and never
      // below 8, so at 50% the 5 becomes 8.
      font.setPixelSize(std::max(8, 11 * renderer.Zoom() / 100));
      p.setFont(font);
      p.drawText(box.adjusted(4, 3, -4, -3), Qt::TextWordWrap,
                 ToQString(c->PlainText()));
    }
  }

 private:
  // The hint of the cell under the mouse: its comment when that is not
  // shown anyway, else its hyperlink's screen tip or address.
  bool ShowHint(QHelpEvent* help) {
    Sheet* sheet = grid_->sheet();
    if (sheet == nullptr) return false;
    GridHit hit = grid_->renderer().HitTest(help->pos());
    QString text;
    if (hit.kind == GridHitKind::kCell) {
      DrawingObject* comment =
          sheet->drawing_objects().CommentOf(hit.row, hit.column);
      // A visible comment is already painted, so its text is not repeated as a hint; a hidden
      // comment takes precedence over a hyperlink on the same cell.
      if (comment && !comment->visible) {
        text = ToQString(comment->PlainText());
      } else if (Hyperlink* link =
                     sheet->hyperlinks().FindAt(hit.row, hit.column)) {
        std::u16string tip = link->ScreenTip();
        // An empty screen tip falls back to the link's own value.
        text = ToQString(tip.empty() ? link->Value() : tip);
      }
    }
    if (text.isEmpty()) {
      // Hiding clears a hint left from another cell; returning false lets the viewport handle the
      // event itself.
      QToolTip::hideText();
      return false;
    }
    QToolTip::showText(help->globalPos(), text, grid_->viewport());
    return true;
  }

  GridView* grid_;
  QWidget* viewport_;
};

}  // namespace

// Any cell edit in progress is committed first; if the commit is refused, the comment editor is
// not opened.
void EditComment(MainWindow* window) {
  GridView* grid = window->grid();
  if (grid->IsEditing() && !grid->CommitEditing()) return;
  Workbook& book = window->workbook();
  Sheet* sheet = book.current_sheet();
  if (sheet == nullptr) return;
  DrawingObject* comment = FocusedComment(*sheet);
  // A new comment starts with the user's display name followed by a colon and a line break.
  QString before = comment
                       ? ToQString(comment->PlainText())
                       : ToQString(UserDisplayName()) + QStringLiteral(":\n");
  CommentDialog dialog(before, window);
  if (Dialogs().ExecDialog(&dialog) != QDialog::Accepted) return;
  std::u16string text = ToU16(dialog.Text());
  // An unchanged existing text adds no undo step; with no comment yet, accepting always creates
  // one, even with the prefilled text untouched.
  if (comment && comment->PlainText() == text) return;
  // The ActionScope groups creation, text and visibility into one history step of kind
  // kEditComment.
  RunGuarded([&] {
    ActionScope action(&book, HistoryActionKind::kEditComment);
    if (comment == nullptr) {
      int32_t row = sheet->selection().focused_row;
      int32_t column = sheet->selection().focused_column;
      comment =
          sheet->drawing_objects().AddComment(sheet->CreateCell(row, column));
      comment->BeginChanging();
      // A new comment shows while the mouse rests on its cell.
      comment->visible = false;
    } else {
      comment->BeginChanging();
    }
    // The text is set between BeginChanging and EndChanging in both branches.
    comment->SetText(text);
    comment->EndChanging();
  });
  Refresh(window);
}

void DeleteComments(MainWindow* window) {
  Workbook& book = window->workbook();
  Sheet* sheet = book.current_sheet();
  if (sheet == nullptr) return;
  const auto& selection = sheet->selection();
  bool any = false;
  DrawingObjects& containers = sheet->drawing_objects();
  // The search stops at the first comment lying in any selected area; its only purpose is to skip
  // an empty undo step.
  for (int i = 0; i < containers.Count() && !any; ++i) {
    Cell* cell = containers.item(i)->cell();
    if (containers.item(i)->kind() != ContainerKind::kComment || !cell)
      continue;
    for (const CellArea& area : selection.areas)
      any |= area.Contains(cell->RowIndex(), cell->ColumnIndex());
  }
  // A selection holding no comment leaves the history untouched.
  if (!any) return;
  RunGuarded([&] {
    ActionScope action(&book, HistoryActionKind::kDeleteComments);
    for (const CellArea& area : selection.areas) sheet->DeleteComments(area);
  });
  Refresh(window);
}

void SetCommentShown(MainWindow* window, bool shown) {
  Workbook& book = window->workbook();
  Sheet* sheet = book.current_sheet();
  if (sheet == nullptr) return;
  DrawingObject* comment = FocusedComment(*sheet);
  // No comment, or one already in the asked state, adds no undo step.
  if (comment == nullptr || comment->visible == shown) return;
  RunGuarded([&] {
    ActionScope action(&book, HistoryActionKind::kEditComment);
    comment->BeginChanging();
    comment->visible = shown;
    comment->Changed();
    comment->EndChanging();
  });
  Refresh(window);
}

// No pointer is kept: the viewport, as parent, deletes the layer with itself.
void InstallCommentView(GridView* grid) { new CommentLayer(grid); }

}  // namespace numira
