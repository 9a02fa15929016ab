/*
 * Implements UiDialogs with Qt's dialogs and provides the shell's message routines. Dialogs()
 * returns the replacement set by SetDialogs, else a static QtDialogs, and every free routine goes
 * through it with the active window as parent and the text completed by CompleteMessageText. File
 * filters become Qt's filter string through QtFilterString, and FilterSuffix maps a filter back to
 * its extension, which the save dialog uses to choose its filter and default suffix.
 */
#include "app/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>

#include "app/app_texts.h"
#include "app/home_texts.h"

namespace numira {

namespace {

// Null means the real dialogs; a set pointer is not owned here.
UiDialogs* g_dialogs = nullptr;

// kCancel, and any value outside the switch, become Cancel.
QMessageBox::StandardButton ToButton(UiDialogs::Answer answer) {
  switch (answer) {
    case UiDialogs::Answer::kYes:
      return QMessageBox::Yes;
    case UiDialogs::Answer::kNo:
      return QMessageBox::No;
    case UiDialogs::Answer::kCancel:
      break;
  }
  return QMessageBox::Cancel;
}

// The message boxes carry the application's title.
QString Title() { return AppText(sAppTitle); }

}  // namespace

// "File not found" becomes "File not found.", "Save?" stays as it is, and an empty text stays
// empty.
QString CompleteMessageText(const QString& text) {
  if (text.isEmpty()) return text;
  QChar last = text.back();
  if (last == u'.' || last == u'?' || last == u'!') return text;
  return text + u'.';
}

QString QtFilterString(const QList<FileFilter>& filters) {
  QStringList parts;
  for (const FileFilter& filter : filters) {
    QStringList patterns;
    for (const QString& pattern : filter.patterns) {
      patterns << pattern;
      // "*.XLSX" yields "*.XLSX *.xlsx"; a pattern that is already lower-case is not doubled.
      if (pattern.toLower() != pattern) patterns << pattern.toLower();
    }
    parts << QStringLiteral("%1 (%2)").arg(filter.caption, patterns.join(u' '));
  }
  return parts.join(QStringLiteral(";;"));
}

QString QtDialogs::GetOpenFileName(QWidget* parent,
                                   const QList<FileFilter>& filters) {
  QString filter = QtFilterString(filters);
  // Passing the first filter's section as the selected one makes the dialog start on it.
  QString selected = filter.section(QStringLiteral(";;"), 0, 0);
  return QFileDialog::getOpenFileName(parent, AppText(sOpenDialogTitle), {},
                                      filter, &selected);
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
  auto* box = new QDialogButtonBox(dialog);
  box->addButton(AppText(sOk), QDialogButtonBox::AcceptRole);
  box->addButton(AppText(sCancelButton), QDialogButtonBox::RejectRole);
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

QString FilterSuffix(const FileFilter& filter) {
  if (filter.patterns.isEmpty()) return {};
  const QString& pattern = filter.patterns.front();
  // lastIndexOf gives -1 without a dot, so mid(0) keeps the whole pattern: "*.XLS" gives "xls",
  // "README" gives "readme".
  return pattern.mid(pattern.lastIndexOf(u'.') + 1).toLower();
}

QString QtDialogs::GetSaveFileName(QWidget* parent,
                                   const QList<FileFilter>& filters,
                                   const QString& default_suffix,
                                   const QString& proposed) {
  QFileDialog dialog(parent, AppText(sSaveDialogTitle));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // QtFilterString emits one section per filter in order, so names[i] belongs to filters[i].
  QStringList names = QtFilterString(filters).split(QStringLiteral(";;"));
  dialog.setNameFilters(names);
  QString suffix = default_suffix.toLower();
  for (int i = 0; i < filters.size(); ++i) {
    // When several filters match the suffix, the last one is left selected, since each match
    // selects again.
    if (FilterSuffix(filters[i]) == suffix) dialog.selectNameFilter(names[i]);
  }
  dialog.setDefaultSuffix(suffix);
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  // Choosing a format gives a name typed without extension that format's.
  QObject::connect(&dialog, &QFileDialog::filterSelected,
                   [&](const QString& name) {
                     qsizetype i = names.indexOf(name);
                     if (i >= 0)
                       dialog.setDefaultSuffix(FilterSuffix(filters[i]));
                   });
  // A cancelled dialog or one that returns no file gives an empty name.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().front();
}

bool QtDialogs::ConfirmOkCancel(QWidget* parent, const QString& text,
                                bool ok_is_default) {
  return QMessageBox::question(
             parent, Title(), text, QMessageBox::Ok | QMessageBox::Cancel,
             ok_is_default ? QMessageBox::Ok : QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

UiDialogs::Answer QtDialogs::ConfirmYesNoCancel(QWidget* parent,
                                                const QString& text,
                                                Answer default_button) {
  QMessageBox::StandardButton button = QMessageBox::question(
      parent, Title(), text,
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
      ToButton(default_button));
  // Any other button, including closing the box, maps to kCancel.
  if (button == QMessageBox::Yes) return Answer::kYes;
  if (button == QMessageBox::No) return Answer::kNo;
  return Answer::kCancel;
}

void QtDialogs::ShowInformation(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, Title(), text);
}

void QtDialogs::ShowError(QWidget* parent, const QString& text) {
  QApplication::beep();
  QMessageBox::critical(parent, Title(), text);
}

void QtDialogs::ShowException(QWidget* parent, const QString& title,
                              const QString& text) {
  // Uses the caller's title instead of the application's, and does not beep.
  QMessageBox::critical(parent, title, text);
}

int QtDialogs::ExecDialog(QDialog* dialog) { return dialog->exec(); }

bool QtDialogs::AskPassword(QWidget* parent, QString* password) {
  // The password is overwritten even when the dialog is cancelled; only the returned flag tells a
  // cancel apart from an empty entry.
  bool ok = false;
  *password = QInputDialog::getText(parent, AppText(sPasswordTitle),
                                    AppText(sPasswordPrompt),
                                    QLineEdit::Password, QString(), &ok);
  return ok;
}

bool QtDialogs::RunPrintDialog(QWidget* parent, QPrinter* printer) {
  QPrintDialog dialog(printer, parent);
  // setOptions replaces all options, and PrintToFile is not among these, so printing to a file is
  // not offered.
  dialog.setOptions(QAbstractPrintDialog::PrintPageRange |
                    QAbstractPrintDialog::PrintCurrentPage |
                    QAbstractPrintDialog::PrintSelection |
                    QAbstractPrintDialog::PrintCollateCopies |
                    QAbstractPrintDialog::PrintShowPageSize);
  return dialog.exec() == QDialog::Accepted;
}

UiDialogs& Dialogs() {
  // Built on the first call and used whenever no replacement is set.
  static QtDialogs real;
  return g_dialogs ? *g_dialogs : real;
}

// The caller keeps the replacement alive until it resets the pointer to nullptr.
void SetDialogs(UiDialogs* dialogs) { g_dialogs = dialogs; }

bool ConfirmOkCancel(const QString& text, bool ok_is_default) {
  return Dialogs().ConfirmOkCancel(QApplication::activeWindow(),
                                   CompleteMessageText(text), ok_is_default);
}

UiDialogs::Answer ConfirmYesNoCancel(const QString& text,
                                     UiDialogs::Answer default_button) {
  return Dialogs().ConfirmYesNoCancel(
      QApplication::activeWindow(), CompleteMessageText(text), default_button);
}

void ShowInformation(const QString& text) {
  Dialogs().ShowInformation(QApplication::activeWindow(),
                            CompleteMessageText(text));
}

void ShowError(const QString& text) {
  Dialogs().ShowError(QApplication::activeWindow(), CompleteMessageText(text));
}

}  // namespace numira
