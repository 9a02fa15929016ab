// Everything that asks the user something or tells them something goes
// through UiDialogs, so that tests can answer in place of the user. The real
// implementation uses QFileDialog and QMessageBox.
#ifndef NUMIRA_APP_DIALOGS_H_
#define NUMIRA_APP_DIALOGS_H_

#include <QString>
#include <QStringList>

class QDialog;
class QDialogButtonBox;
class QPrinter;
class QWidget;

namespace numira {

// One file-dialog filter: the text shown and its patterns ("*.XLSX").
struct FileFilter {
  QString caption;
  QStringList patterns;
};

// OK and Cancel buttons that accept and reject `dialog`; the caller places
// the box in its layout.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

// The extension of a filter's files, lower-case, without the dot ("xls").
QString FilterSuffix(const FileFilter& filter);

class UiDialogs {
 public:
  enum class Answer { kYes, kNo, kCancel };

  virtual ~UiDialogs() = default;
  // Empty when the dialog was cancelled. The first filter is selected.
  virtual QString GetOpenFileName(QWidget* parent,
                                  const QList<FileFilter>& filters) = 0;
  // The filter whose files end in `default_suffix` is selected first (else
  // the first); a name typed without extension takes the selected filter's.
  // `proposed` is the name the dialog starts with.
  virtual QString GetSaveFileName(QWidget* parent,
                                  const QList<FileFilter>& filters,
                                  const QString& default_suffix,
                                  const QString& proposed = QString()) = 0;
  // OK chosen.
  virtual bool ConfirmOkCancel(QWidget* parent, const QString& text,
                               bool ok_is_default) = 0;
  // Closing the box counts as Cancel.
  virtual Answer ConfirmYesNoCancel(QWidget* parent, const QString& text,
                                    Answer default_button) = 0;
  virtual void ShowInformation(QWidget* parent, const QString& text) = 0;
  // Preceded by the system beep.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // The general error handler's box: the title given and a stop icon.
  virtual void ShowException(QWidget* parent, const QString& title,
                             const QString& text) = 0;
  // Runs a modal dialog (the about box).
  virtual int ExecDialog(QDialog* dialog) = 0;
  // The print dialog: printer, its properties, page set-up, copies and
  // the page range (all, current page, selection, from-to); never printing
  // to a file. False when cancelled.
  virtual bool RunPrintDialog(QWidget* parent, QPrinter* printer) = 0;
  // The password that opens an encrypted file, typed hidden; false when
  // cancelled.
  virtual bool AskPassword(QWidget* parent, QString* password) = 0;
};

// The dialogs of Qt.
class QtDialogs : public UiDialogs {
 public:
  QString GetOpenFileName(QWidget* parent,
                          const QList<FileFilter>& filters) override;
  QString GetSaveFileName(QWidget* parent, const QList<FileFilter>& filters,
                          const QString& default_suffix,
                          const QString& proposed = QString()) override;
  bool ConfirmOkCancel(QWidget* parent, const QString& text,
                       bool ok_is_default) override;
  Answer ConfirmYesNoCancel(QWidget* parent, const QString& text,
                            Answer default_button) override;
  void ShowInformation(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
  void ShowException(QWidget* parent, const QString& title,
                     const QString& text) override;
  int ExecDialog(QDialog* dialog) override;
  bool RunPrintDialog(QWidget* parent, QPrinter* printer) override;
  bool AskPassword(QWidget* parent, QString* password) override;
};

// The message routines' text rule: a non-empty text that does not end with
// ".", "?" or "!" gains a final ".".
QString CompleteMessageText(const QString& text);

// Qt's form of a filter list: "Text (*.XLSX *.xlsx);;...". File names on
// Linux are case-sensitive, so each pattern is offered in both cases.
QString QtFilterString(const QList<FileFilter>& filters);

// The process-wide dialogs (the real ones unless a test replaced them).
UiDialogs& Dialogs();
void SetDialogs(UiDialogs* dialogs);  // nullptr: back to the real ones

// The shell's four message routines: the text is completed by
// CompleteMessageText and shown over the active window.
bool ConfirmOkCancel(const QString& text, bool ok_is_default = true);
UiDialogs::Answer ConfirmYesNoCancel(
    const QString& text,
    UiDialogs::Answer default_button = UiDialogs::Answer::kYes);
void ShowInformation(const QString& text);
void ShowError(const QString& text);

}  // namespace numira

#endif  // NUMIRA_APP_DIALOGS_H_
