/*
 * Shows two popups beside a formula edit: a list of function names that begin with the name typed
 * at the caret, and a tip with the argument names of the call the caret stands in, the current
 * argument in bold. Update runs both and hides everything when no formula is being edited;
 * UpdateTip shows the tip only while the list is hidden. HandleKey lets the visible list take
 * navigation keys, and Accept replaces the typed name with the chosen one. name_start_ holds where
 * the typed name begins, or -1 while no name is offered.
 */
#include "app/function_tips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <optional>

#include "app/grid_view.h"
#include "app/qt_text.h"
#include "formula/formula_editing.h"
#include "formula/function_repository.h"
#include "functions/argument_names.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira {
namespace {

// The list is sized for at most this many rows, and Page Up or Page Down moves by one less.
constexpr int kVisibleNames = 10;

void MakePopup(QWidget* popup) {
  // Frameless tool-tip windows that open without taking focus, so typing stays in the editor.
  popup->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  popup->setAttribute(Qt::WA_ShowWithoutActivating);
  popup->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

FunctionTips::FunctionTips(GridView* grid)
    : grid_(grid), list_(new QListWidget(grid)), tip_(new QLabel(grid)) {
  list_->setObjectName(QStringLiteral("FunctionList"));
  MakePopup(list_);
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QObject::connect(list_, &QListWidget::itemClicked, list_,
                   [this] { Accept(); });
  tip_->setObjectName(QStringLiteral("ArgumentTip"));
  MakePopup(tip_);
  tip_->setTextFormat(Qt::RichText);
  tip_->setStyleSheet(QStringLiteral(
      "QLabel { background: #ffffe1; color: black; border: 1px solid #767676;"
      " padding: 2px 4px; }"));
}

FunctionTips::~FunctionTips() = default;

void FunctionTips::Hide() {
  list_->hide();
  tip_->hide();
  // -1 makes Accept do nothing until a list is filled again.
  name_start_ = -1;
  // Clearing the text closed by Escape lets the list come back in the next edit.
  dismissed_text_.clear();
}

void FunctionTips::Update() {
  if (!grid_->IsEditing() || !grid_->IsEditingFormula()) {
    Hide();
    return;
  }
  UpdateList();
  UpdateTip();
}

void FunctionTips::UpdateList() {
  QLineEdit* line = grid_->ActiveEditor();
  const FormatSettings& settings = grid_->workbook()->format_settings();
  std::u16string text = ToU16(line->text());
  const size_t caret = static_cast<size_t>(line->cursorPosition());
  size_t start = NameStartBefore(text, caret, settings);
  // Only a name that ends at the caret is being typed.
  bool typing = start < caret &&
                (caret == text.size() || settings.IsDelimiter(text[caret]));
  // After Escape the list stays closed for as long as the text equals the one it was closed on.
  if (!typing || line->text() == dismissed_text_) {
    list_->hide();
    name_start_ = -1;
    return;
  }
  dismissed_text_.clear();
  // Names are matched against the upper-cased prefix, so "su" is looked up as "SU".
  std::u16string prefix = UpperCase(text.substr(start, caret - start));
  // The highlighted name is kept after refilling if it still matches.
  QString current =
      list_->currentItem() ? list_->currentItem()->text() : QString();
  list_->clear();
  const FunctionsRepository& repository = FunctionsRepository::Instance();
  for (size_t i = 0; i < repository.Count(); ++i) {
    const FunctionInfo& info = repository.Item(i);
    // compare gives zero when the name begins with the prefix; entries whose name_resource is 0
    // are left out.
    if (info.name_resource == 0 || info.name.compare(0, prefix.size(), prefix))
      continue;
    list_->addItem(ToQString(info.name));
  }
  if (list_->count() == 0) {
    list_->hide();
    name_start_ = -1;
    return;
  }
  name_start_ = static_cast<int>(start);
  QList<QListWidgetItem*> same = list_->findItems(current, Qt::MatchExactly);
  list_->setCurrentItem(same.isEmpty() ? list_->item(0) : same.front());
  int row_height = list_->sizeHintForRow(0);
  // Height shows up to kVisibleNames rows: 25 matches at 20 pixels a row give 20 * 10 + 4 = 204.
  list_->resize(list_->sizeHintForColumn(0) + 28,
                row_height * std::min(list_->count(), kVisibleNames) + 4);
  PlaceBelowCaret(list_);
  list_->show();
  list_->raise();
}

QString FunctionTips::ArgumentTipText() const {
  QLineEdit* line = grid_->ActiveEditor();
  const FormatSettings& settings = grid_->workbook()->format_settings();
  std::u16string text = ToU16(line->text());
  std::optional<CallAtCaret> call = FindCallAtCaret(
      text, static_cast<size_t>(line->cursorPosition()), settings);
  if (!call) return {};
  const FunctionInfo* info =
      FunctionsRepository::Instance().FindByName(call->name, false);
  // An unknown function, or one without argument names, gives no tip.
  if (info == nullptr || !HasArgumentNames(info->english)) return {};
  std::vector<FunctionArgument> arguments = FunctionArguments(info->english);
  size_t current = call->argument;
  // Past the last argument a repeated last argument stays bold: with two arguments, the second
  // repeated, and the caret in the fifth (index 4), index 1 is bold.
  if (!arguments.empty() && current >= arguments.size() &&
      arguments.back().repeated)
    current = arguments.size() - 1;
  // The workbook's list separator is used, followed by a space.
  const QString separator = QString(QChar(settings.list_separator)) + u' ';
  QString html = ToQString(info->name).toHtmlEscaped() + u'(';
  for (size_t i = 0; i < arguments.size(); ++i) {
    const FunctionArgument& a = arguments[i];
    // Escaped because the label shows rich text.
    QString piece = ToQString(a.name).toHtmlEscaped();
    if (a.optional) piece = u'[' + piece + u']';
    if (i == current) piece = QStringLiteral("<b>") + piece + "</b>";
    if (i > 0) html += separator;
    html += piece;
    if (a.repeated) html += separator + QStringLiteral("...");
  }
  return html + u')';
}

void FunctionTips::UpdateTip() {
  // While names are listed, no tip shows.
  QString html = list_->isVisible() ? QString() : ArgumentTipText();
  if (html.isEmpty()) {
    tip_->hide();
    return;
  }
  // Setting and resizing only on a change avoids a new layout on each keystroke.
  if (tip_->text() != html) {
    tip_->setText(html);
    tip_->adjustSize();
  }
  PlaceBelowCaret(tip_);
  tip_->show();
  tip_->raise();
}

bool FunctionTips::HandleKey(QKeyEvent* event) {
  // While the list is hidden every key goes on to the editor.
  if (!list_->isVisible()) return false;
  int row = list_->currentRow();
  switch (event->key()) {
    case Qt::Key_Up:
      list_->setCurrentRow(std::max(0, row - 1));
      return true;
    case Qt::Key_Down:
      list_->setCurrentRow(std::min(list_->count() - 1, row + 1));
      return true;
    case Qt::Key_PageUp:
      list_->setCurrentRow(std::max(0, row - (kVisibleNames - 1)));
      return true;
    case Qt::Key_PageDown:
      list_->setCurrentRow(
          std::min(list_->count() - 1, row + (kVisibleNames - 1)));
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Accept();
      return true;
    case Qt::Key_Escape:
      // Closes the list only; the list stays closed until the text changes.
      dismissed_text_ = grid_->ActiveEditor()->text();
      list_->hide();
      UpdateTip();
      return true;
    default:
      return false;
  }
}

void FunctionTips::Accept() {
  QListWidgetItem* item = list_->currentItem();
  QLineEdit* line = grid_->ActiveEditor();
  // Does nothing without a highlighted name or a typed name to replace.
  if (item == nullptr || name_start_ < 0) return;
  QString name = item->text() + u'(';
  QString text = line->text();
  int caret = line->cursorPosition();
  // Only the part from name_start_ to the caret is replaced: "=su|" with SUM chosen becomes
  // "=SUM(" and the caret follows the parenthesis.
  text.replace(name_start_, caret - name_start_, name);
  int at = name_start_ + static_cast<int>(name.size());
  list_->hide();
  name_start_ = -1;
  grid_->SetEditText(text, at);
}

void FunctionTips::PlaceBelowCaret(QWidget* popup) {
  QLineEdit* line = grid_->ActiveEditor();
  QRect caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // Screen coordinates, since the popups are top-level windows: below the line's bottom edge, at
  // the caret's left.
  QPoint at = line->mapToGlobal(QPoint(caret.left(), line->height() + 1));
  popup->move(at);
}

}  // namespace numira
