/*
 * The Insert/Edit Hyperlink dialog and the commands that add, change, open and remove the links of
 * the current sheet. A link target is one of three kinds: a web address, a place in the workbook,
 * or an e-mail address. The kinds list row, the stacked page index and the HyperlinkKind cast to
 * int all share one numbering. EditHyperlink runs the dialog and applies what it returns as one
 * undo step. The free helper functions build the value text that the dialog stores in a link.
 */
#include "app/hyperlink_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/error_handler.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/display_value.h"
#include "model/hyperlinks.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {

// Builds "=Sheet!Reference" and trims the reference; an empty sheet gives "=Reference". Sheet
// "Costs" with reference " B2 " gives "=Costs!B2". Sheet "Q1 Data" gives "='Q1 Data'!B2". Sheet
// "Bob's" gives "='Bob''s'!B2", because inner quotes are doubled.
QString DocumentHyperlinkValue(const QString& sheet, const QString& reference) {
  QString value = QStringLiteral("=");
  if (!sheet.isEmpty()) {
    // A name left unquoted must begin with a letter, an underscore or a code point from U+00C0 up.
    // After that it may hold only word characters, dots or that range. A leading digit, a space or
    // an apostrophe forces quoting.
    static const QRegularExpression kPlain(QStringLiteral(
        "^[A-Za-z_\\x{00C0}-\\x{FFFF}][\\w.\\x{00C0}-\\x{FFFF}]*$"));
    if (kPlain.match(sheet).hasMatch()) {
      value += sheet;
    } else {
      QString quoted = sheet;
      quoted.replace(QStringLiteral("'"), QStringLiteral("''"));
      value += QStringLiteral("'") + quoted + QStringLiteral("'");
    }
    value += QStringLiteral("!");
  }
  return value + reference.trimmed();
}

QString EmailHyperlinkValue(const QString& address, const QString& subject) {
  QString value = address.trimmed();
  if (!value.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
    value.prepend(QStringLiteral("mailto:"));
  if (!subject.trimmed().isEmpty())
    value += QStringLiteral("?subject=") + subject.trimmed();
  return value;
}

QString CompleteWebAddress(const QString& address) {
  QString value = address.trimmed();
  if (value.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
    value.prepend(QStringLiteral("http://"));
  return value;
}

namespace {

// This differs from QDialog::Accepted (1) and Rejected (0), so EditHyperlink can tell the remove
// button apart from OK and Cancel.
constexpr int kRemoveLink = 2;  // the dialog's result for "remove link"

// A cell reference (A1, $B$2, A1:C3) as the dialog accepts it.
bool IsCellReference(const QString& text) {
  // Each corner is one to three letters and one to seven digits, each part optionally preceded by
  // "$". Letters of either case match. Defined names such as "Total" fail.
  static const QRegularExpression kReference(QStringLiteral(
      "^\\$?[A-Za-z]{1,3}\\$?[0-9]{1,7}(:\\$?[A-Za-z]{1,3}\\$?[0-9]{1,7})?$"));
  return kReference.match(text.trimmed()).hasMatch();
}

class HyperlinkDialog : public QDialog {
 public:
  // A null link means a new link is being inserted. cell_text seeds the display text only in that
  // case.
  HyperlinkDialog(Workbook& book, Sheet& sheet, const Hyperlink* link,
                  const QString& cell_text, QWidget* parent)
      : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("HyperlinkDialog"));
    setWindowTitle(
        AppText(link ? sHyperlinkEditCaption : sHyperlinkInsertCaption));
    auto* column = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("HyperlinkText"));
    top->addRow(AppText(sHyperlinkTextToDisplay), text_);
    tip_ = new QLineEdit(this);
    tip_->setObjectName(QStringLiteral("HyperlinkScreenTip"));
    top->addRow(AppText(sHyperlinkScreenTip), tip_);
    column->addLayout(top);

    auto* row = new QHBoxLayout;
    auto* kinds_column = new QVBoxLayout;
    kinds_column->addWidget(new QLabel(AppText(sHyperlinkLinkTo), this));
    kinds_ = new QListWidget(this);
    kinds_->setObjectName(QStringLiteral("HyperlinkKinds"));
    kinds_->addItem(AppText(sHyperlinkKindAddress));
    kinds_->addItem(AppText(sHyperlinkKindDocument));
    kinds_->addItem(AppText(sHyperlinkKindEmail));
    kinds_->setFixedWidth(190);
    kinds_column->addWidget(kinds_, 1);
    row->addLayout(kinds_column);
    pages_ = new QStackedWidget(this);

    auto* address_page = new QWidget(pages_);
    auto* address_form = new QFormLayout(address_page);
    address_ = new QLineEdit(address_page);
    address_->setObjectName(QStringLiteral("HyperlinkAddress"));
    address_form->addRow(AppText(sHyperlinkAddress), address_);
    pages_->addWidget(address_page);

    auto* document_page = new QWidget(pages_);
    auto* document_form = new QFormLayout(document_page);
    reference_ = new QLineEdit(QStringLiteral("A1"), document_page);
    reference_->setObjectName(QStringLiteral("HyperlinkReference"));
    document_form->addRow(AppText(sHyperlinkCellReference), reference_);
    sheet_ = new QComboBox(document_page);
    sheet_->setObjectName(QStringLiteral("HyperlinkSheet"));
    // Visible sheets come first and defined names after them, so the one combo can target either.
    for (int i = 0; i < book.visible_sheet_count(); ++i)
      sheet_->addItem(ToQString(book.visible_sheet(i)->Caption()));
    DefinedNames* names = book.defined_names();
    for (int i = 0; names && i < names->Count(); ++i) {
      sheet_->addItem(ToQString(names->item(i)->ToString()));
    }
    sheet_->setCurrentText(ToQString(sheet.Caption()));
    document_form->addRow(AppText(sHyperlinkSheet), sheet_);
    pages_->addWidget(document_page);

    auto* email_page = new QWidget(pages_);
    auto* email_form = new QFormLayout(email_page);
    email_ = new QLineEdit(email_page);
    email_->setObjectName(QStringLiteral("HyperlinkEmail"));
    email_form->addRow(AppText(sHyperlinkEmailAddress), email_);
    subject_ = new QLineEdit(email_page);
    subject_->setObjectName(QStringLiteral("HyperlinkSubject"));
    email_form->addRow(AppText(sHyperlinkSubject), subject_);
    pages_->addWidget(email_page);
    row->addWidget(pages_, 1);
    column->addLayout(row, 1);

    auto* buttons = new QDialogButtonBox(this);
    // The remove button exists only when an existing link is being edited.
    if (link) {
      QPushButton* remove = buttons->addButton(AppText(sHyperlinkRemove),
                                               QDialogButtonBox::ResetRole);
      remove->setObjectName(QStringLiteral("HyperlinkRemove"));
      connect(remove, &QPushButton::clicked, this,
              [this] { done(kRemoveLink); });
    }
    ok_ = buttons->addButton(AppText(sOk), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("OkButton"));
    ok_->setDefault(true);
    buttons->addButton(AppText(sCancel), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    // The accepted signal goes to the overridden accept below, which validates before closing.
    connect(buttons, &QDialogButtonBox::accepted, this,
            &HyperlinkDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // The fields start from the link, or from the cell for a new one.
    text_->setText(link ? ToQString(link->DisplayText()) : cell_text);
    // While this flag is true, the display text mirrors Value() as the target fields change.
    // textEdited fires only on user typing, so the first manual edit stops the mirroring.
    follow_text_ = text_->text().isEmpty();
    int kind = 0;
    if (link) {
      tip_->setText(ToQString(link->ScreenTip()));
      QString value = ToQString(link->Value());
      // The enum value doubles as list row and page index. This needs HyperlinkKind to follow the
      // list order: address, document, e-mail.
      kind = static_cast<int>(link->Kind());
      if (link->Kind() == HyperlinkKind::kEmail) {
        // mid(7) drops the seven characters of "mailto:". Any "?subject=" part is cut off here,
        // and the subject field is filled from the link's data instead.
        QString address = value.mid(7);
        int subject_at = address.indexOf(QStringLiteral("?subject="), 0,
                                         Qt::CaseInsensitive);
        if (subject_at >= 0) address = address.left(subject_at);
        email_->setText(address);
        subject_->setText(ToQString(link->data().subject));
      } else if (link->Kind() == HyperlinkKind::kDocument) {
        // This reverses DocumentHyperlinkValue. "='Q1 Data'!B2" splits at the last "!" into sheet
        // "Q1 Data" and reference "B2". A bare cell reference keeps the current sheet. Anything
        // else is taken as a defined name with an empty reference.
        QString target = value.startsWith(u'=') ? value.mid(1) : value;
        int bang = target.lastIndexOf(u'!');
        if (bang >= 0) {
          QString name = target.left(bang);
          if (name.startsWith(u'\'') && name.endsWith(u'\'') &&
              name.size() >= 2) {
            name = name.mid(1, name.size() - 2)
                       .replace(QStringLiteral("''"), QStringLiteral("'"));
          }
          sheet_->setCurrentText(name);
          reference_->setText(target.mid(bang + 1));
        } else if (IsCellReference(target)) {
          reference_->setText(target);
        } else {
          sheet_->setCurrentText(target);
          reference_->clear();
        }
      } else {
        address_->setText(value);
      }
    }
    // The initial values are set before any signal is connected, so filling the fields neither
    // turns off follow_text_ nor triggers refreshes.
    kinds_->setCurrentRow(kind);
    pages_->setCurrentIndex(kind);
    connect(kinds_, &QListWidget::currentRowChanged, this, [this](int row) {
      if (row >= 0) pages_->setCurrentIndex(row);
      UpdateOk();
    });
    connect(text_, &QLineEdit::textEdited, this,
            [this] { follow_text_ = false; });
    // Every edit of a target field re-mirrors the display text when follow_text_ is set, then
    // re-checks OK.
    for (QLineEdit* edit : {address_, reference_, email_, subject_}) {
      connect(edit, &QLineEdit::textChanged, this, [this] {
        if (follow_text_) text_->setText(Value());
        UpdateOk();
      });
    }
    connect(sheet_, &QComboBox::currentTextChanged, this, [this] {
      if (follow_text_) text_->setText(Value());
      UpdateOk();
    });
    UpdateOk();
    resize(560, 300);
  }

  // The value text the link gets.
  QString Value() const {
    switch (kinds_->currentRow()) {
      // An empty reference with a defined name selected gives "=Name", unquoted. Otherwise the
      // value is built as sheet plus reference.
      case 1: {
        QString target = sheet_->currentText();
        if (reference_->text().trimmed().isEmpty() && IsDefinedName(target)) {
          return QStringLiteral("=") + target;
        }
        return DocumentHyperlinkValue(target, reference_->text());
      }
      case 2:
        // A blank address yields an empty value, which disables OK.
        return email_->text().trimmed().isEmpty()
                   ? QString()
                   : EmailHyperlinkValue(email_->text(), subject_->text());
      default:
        return CompleteWebAddress(address_->text());
    }
  }
  QString DisplayText() const { return text_->text(); }
  QString ScreenTip() const { return tip_->text(); }

  // Only document links are validated here. The reference must look like a cell reference, or be
  // empty with a defined name selected. On failure the error is shown and the dialog stays open.
  void accept() override {
    if (kinds_->currentRow() == 1 && !IsCellReference(reference_->text()) &&
        !(reference_->text().trimmed().isEmpty() &&
          IsDefinedName(sheet_->currentText()))) {
      ShowError(AppText(sHyperlinkInvalidReference));
      return;
    }
    QDialog::accept();
  }

 private:
  // Uses an exact, case-sensitive comparison against each defined name's text.
  bool IsDefinedName(const QString& text) const {
    DefinedNames* names = book_.defined_names();
    for (int i = 0; names && i < names->Count(); ++i) {
      if (ToQString(names->item(i)->ToString()) == text) return true;
    }
    return false;
  }
  // A document value always starts with "=", so OK stays enabled on that page and the check falls
  // to accept.
  void UpdateOk() { ok_->setEnabled(!Value().isEmpty()); }

  Workbook& book_;
  QLineEdit* text_;
  QLineEdit* tip_;
  QListWidget* kinds_;
  QStackedWidget* pages_;
  QLineEdit* address_;
  QLineEdit* reference_;
  QComboBox* sheet_;
  QLineEdit* email_;
  QLineEdit* subject_;
  QPushButton* ok_;
  bool follow_text_ = false;
};

// The selected area holding the focused cell (the cell itself when none).
CellArea FocusedArea(Sheet& sheet) {
  const auto& selection = sheet.selection();
  for (const CellArea& area : selection.areas) {
    if (area.Contains(selection.focused_row, selection.focused_column))
      return area;
  }
  return CellArea::Cell(selection.focused_row, selection.focused_column);
}

// Emitting SelectionChanged lets listeners of the selection re-read the focused cell after its
// link changed.
void Refresh(MainWindow* window) {
  window->grid()->Refresh();
  emit window->grid()->SelectionChanged();
}

}  // namespace

// An in-place edit is committed first, and nothing happens if the commit fails. Only the displayed
// text of a non-formula cell seeds a new link's display text.
void EditHyperlink(MainWindow* window) {
  GridView* grid = window->grid();
  if (grid->IsEditing() && !grid->CommitEditing()) return;
  Workbook& book = window->workbook();
  Sheet* sheet = book.current_sheet();
  if (sheet == nullptr) return;
  int32_t row = sheet->selection().focused_row;
  int32_t column = sheet->selection().focused_column;
  Hyperlink* link = sheet->hyperlinks().FindAt(row, column);
  QString cell_text;
  if (Cell* cell = sheet->cell(row, column)) {
    if (cell->ValueKind() != CellValueKind::kFormula)
      cell_text = ToQString(cell->GetDisplayValue().text);
  }
  HyperlinkDialog dialog(book, *sheet, link, cell_text, window);
  int result = Dialogs().ExecDialog(&dialog);
  if (result == kRemoveLink) {
    RemoveHyperlinks(window);
    return;
  }
  if (result != QDialog::Accepted) return;
  std::u16string value = ToU16(dialog.Value());
  // An empty value is ignored, so a blank web address or e-mail never creates a link.
  if (value.empty()) return;
  std::u16string text = ToU16(dialog.DisplayText());
  std::u16string tip = ToU16(dialog.ScreenTip());
  // An unchanged link returns before ActionScope is created, so no undo step is recorded. Every
  // other change, including creating the link, falls inside one kChangeHyperlink step.
  RunGuarded([&] {
    if (link && link->Value() == value && link->DisplayText() == text &&
        link->ScreenTip() == tip) {
      return;  // nothing changed: no undo step
    }
    ActionScope action(&book, HistoryActionKind::kChangeHyperlink);
    UpdateLock<Workbook> lock(&book);
    if (link == nullptr) link = sheet->hyperlinks().Add(FocusedArea(*sheet));
    if (link->Value() != value) link->SetValue(value);
    // An empty display text leaves the existing one as it is rather than clearing it.
    if (!text.empty() && link->DisplayText() != text)
      link->SetDisplayText(text);
    if (link->ScreenTip() != tip) link->SetScreenTip(tip);
  });
  Refresh(window);
}

// Only the link covering the focused cell is opened. Unlike editing, an in-place edit is not
// committed first.
void OpenHyperlink(MainWindow* window) {
  Workbook& book = window->workbook();
  Sheet* sheet = book.current_sheet();
  if (sheet == nullptr) return;
  Hyperlink* link = sheet->hyperlinks().FindAt(
      sheet->selection().focused_row, sheet->selection().focused_column);
  if (link == nullptr) return;
  // Addresses go to the desktop's opener, never through a shell.
  RunGuarded([&] { link->Execute(book.hyperlink_opener()); });
  Refresh(window);
}

void RemoveHyperlinks(MainWindow* window) {
  GridView* grid = window->grid();
  if (grid->IsEditing() && !grid->CommitEditing()) return;
  Workbook& book = window->workbook();
  Sheet* sheet = book.current_sheet();
  if (sheet == nullptr) return;
  Hyperlinks& links = sheet->hyperlinks();
  const auto& selection = sheet->selection();
  Hyperlink* focused =
      links.FindAt(selection.focused_row, selection.focused_column);
  // This check avoids an empty undo step. A link counts when it covers the focused cell or when
  // its top-left cell lies in a selected area. With a link on A1:C3 and only B2 selected, A1 lies
  // outside B2, but the focused lookup still finds the link.
  bool any = focused != nullptr;
  for (int i = 0; !any && i < links.Count(); ++i) {
    CellArea area = links.item(i)->Area();
    for (const CellArea& selected : selection.areas)
      any |= selected.Contains(area.top, area.left);
  }
  if (!any) return;
  RunGuarded([&] {
    ActionScope action(&book, HistoryActionKind::kChangeHyperlink);
    UpdateLock<Workbook> lock(&book);
    // The focused link is deleted on its own, so it goes even when its top-left cell lies outside
    // every selected area.
    if (focused) links.Delete(focused);
    for (const CellArea& area : selection.areas) links.DeleteInArea(area);
  });
  Refresh(window);
}

}  // namespace numira
