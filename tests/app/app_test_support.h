// What the GUI tests share: dialogs that answer from a script, and a fixture
// with a configured main window.
#ifndef NUMIRA_TESTS_APP_APP_TEST_SUPPORT_H_
#define NUMIRA_TESTS_APP_APP_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>

#include "app/dialogs.h"
#include "app/main_window.h"

class QAction;

namespace numira {

class GridView;
class Cell;
class Sheet;

// Answers the dialogs in place of the user, from queues filled by the
// test; records what was shown.
class ScriptedDialogs : public UiDialogs {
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
  // Sets the printer up as the user would in the dialog; without one the
  // dialog counts as cancelled.
  bool RunPrintDialog(QWidget* parent, QPrinter* printer) override;
  std::deque<std::function<bool(QPrinter*)>> print_setups;
  bool AskPassword(QWidget* parent, QString* password) override;
  // Typed at the password prompts in turn; an empty queue cancels.
  std::deque<QString> passwords;

  std::deque<QString> open_names;
  std::deque<QString> save_names;
  std::deque<Answer> answers;
  QList<FileFilter> last_open_filters;
  QList<FileFilter> last_save_filters;
  QString last_default_suffix;
  QString last_proposed_name;
  QStringList questions;
  QStringList informations;
  QStringList errors;
  QStringList exceptions;  // "title: text"
  QStringList dialogs;     // window titles of modal dialogs run
  // Plays the user's part in the next modal dialogs (clicks, keys) and
  // gives the result; without it every dialog is accepted as it opens.
  std::deque<std::function<int(QDialog*)>> dialog_actions;
};

// Types the text into the focused widget, one key per character.
void TypeText(QWidget* widget, const QString& text);

// Types the text as on an Italian keyboard, into whichever widget has the
// focus at each key: every character with the key and the modifiers that
// layout needs (Shift for ; : ( ) " = > and capitals, AltGr for @ # [ ] €),
// the modifier keys pressed and released around it as a user's are. AltGr
// arrives as Ctrl+Alt when `altgr_as_ctrl_alt` (as some platforms report
// it), else as the group switch.
void TypeItalian(const QString& text, bool altgr_as_ctrl_alt = false);
// Presses and releases one key on whichever widget has the focus, with no
// text: keys such as Shift, F5 or Pause.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A configured main window, shown offscreen.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes the configuration file and points NUMIRA_CONFIG at it.
  void WriteConfiguration();
  void CreateWindow();

  QAction* Action(const char* name) const;
  GridView* Grid() const;
  Sheet* sheet() const;
  Cell* CellAt(int row, int column) const;
  QString Shown(int row, int column) const;  // display text, "" when none
  // Clicks the cell, types the text and presses Enter.
  void TypeInto(int row, int column, const QString& text);
  void ClickCell(int row, int column,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Flush() const;  // runs pending events (deferred refreshes)
  QString TempPath(const QString& name) const;

  QTemporaryDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace numira

#endif  // NUMIRA_TESTS_APP_APP_TEST_SUPPORT_H_
