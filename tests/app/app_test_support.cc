/*
 * Fakes the user's side of the GUI tests: ScriptedDialogs answers each dialog call from queues the
 * test fills beforehand and records what was asked or shown, while AppTest installs those dialogs,
 * a configuration file and a temporary folder before any window exists. A test calls CreateWindow
 * before using the window helpers, since each of them reads `window_`. The key helpers build
 * synthetic key events and send them to whichever widget has the focus at that moment, so focus
 * changes made by one key (such as the grid opening its editor) steer the keys after it.
 */
#include "app_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QTest>

#include "app/grid_view.h"
#include "app/qt_text.h"
#include "model/cell.h"
#include "model/display_value.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {

QString ScriptedDialogs::GetOpenFileName(QWidget*,
                                         const QList<FileFilter>& filters) {
  // The filters are recorded before the queue is checked, so a test can inspect them even when the
  // dialog ends up cancelled.
  last_open_filters = filters;
  // An empty queue returns an empty name, which callers take as a cancelled dialog.
  if (open_names.empty()) return {};
  QString name = open_names.front();
  open_names.pop_front();
  return name;
}

QString ScriptedDialogs::GetSaveFileName(QWidget*,
                                         const QList<FileFilter>& filters,
                                         const QString& default_suffix,
                                         const QString& proposed) {
  // Each call overwrites these three fields, so they describe only the latest save dialog.
  last_save_filters = filters;
  last_default_suffix = default_suffix;
  last_proposed_name = proposed;
  if (save_names.empty()) return {};
  QString name = save_names.front();
  save_names.pop_front();
  return name;
}

// This shares the `answers` queue with ConfirmYesNoCancel, so answers are consumed in the order
// the questions come, whichever kind they are. The default-button flag is ignored.
bool ScriptedDialogs::ConfirmOkCancel(QWidget*, const QString& text, bool) {
  questions << text;
  if (answers.empty()) return false;
  Answer answer = answers.front();
  answers.pop_front();
  // Only kYes counts as OK; kNo and kCancel both give false.
  return answer == Answer::kYes;
}

UiDialogs::Answer ScriptedDialogs::ConfirmYesNoCancel(QWidget*,
                                                      const QString& text,
                                                      Answer) {
  questions << text;
  if (answers.empty()) return Answer::kCancel;  // as if the box were closed
  Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

void ScriptedDialogs::ShowInformation(QWidget*, const QString& text) {
  informations << text;
}

void ScriptedDialogs::ShowError(QWidget*, const QString& text) {
  errors << text;
}

void ScriptedDialogs::ShowException(QWidget*, const QString& title,
                                    const QString& text) {
  exceptions << title + QStringLiteral(": ") + text;
}

int ScriptedDialogs::ExecDialog(QDialog* dialog) {
  // The title is recorded before any scripted action runs.
  dialogs << dialog->windowTitle();
  if (!dialog_actions.empty()) {
    std::function<int(QDialog*)> act = std::move(dialog_actions.front());
    dialog_actions.pop_front();
    // Each action is used for one dialog only. It gets the dialog while it is still shown, and its
    // return value becomes the dialog's result.
    return act(dialog);
  }
  // With no action queued the dialog is never executed, and Accepted is returned at once.
  return QDialog::Accepted;
}

bool ScriptedDialogs::AskPassword(QWidget*, QString* password) {
  // A fixed title is recorded, so `dialogs` also lists the password prompts in the order they
  // appeared.
  dialogs << QStringLiteral("Protezione con password");
  // When cancelled, `*password` is left untouched.
  if (passwords.empty()) return false;
  *password = passwords.front();
  passwords.pop_front();
  return true;
}

bool ScriptedDialogs::RunPrintDialog(QWidget*, QPrinter* printer) {
  dialogs << QStringLiteral("Stampa");
  if (print_setups.empty()) return false;
  std::function<bool(QPrinter*)> setup = std::move(print_setups.front());
  print_setups.pop_front();
  // The setup function's return value is the dialog's result, so it can also leave the printer
  // unchanged and still report acceptance.
  return setup(printer);
}

void AppTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  // The scripted dialogs must be installed before any window exists, so that no real modal box can
  // block a test.
  SetDialogs(&dialogs_);
  WriteConfiguration();
  // Each test starts with an empty recent list.
  QFile::remove(RecentFiles::DefaultStore());
}

// The window is destroyed while the scripted dialogs are still installed, so anything it asks
// while closing is answered from the script.
void AppTest::TearDown() {
  window_.reset();
  SetDialogs(nullptr);
  qunsetenv("NUMIRA_CONFIG");
}

void AppTest::WriteConfiguration() {
  // The file lives in the per-test temporary folder. BinPath points to a "bin" subfolder there,
  // which this function does not create.
  QString path = TempPath(QStringLiteral("numira.conf"));
  QFile file(path);
  // An ASSERT inside a void helper ends only this helper, so NUMIRA_CONFIG is then left unset.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Numira]\nBinPath=" + TempPath(QStringLiteral("bin")).toUtf8() +
             "\n");
  file.close();
  qputenv("NUMIRA_CONFIG", path.toUtf8());
}

void AppTest::CreateWindow() {
  window_ = std::make_unique<MainWindow>();
  window_->show();
  window_->activateWindow();
  // This waits up to 2000 ms for the offscreen window to become active.
  EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), 2000));
  Flush();
  // The grid receives the focus last, so the keys that follow go to it.
  window_->grid()->setFocus();
}

QAction* AppTest::Action(const char* name) const {
  // The action is looked up by object name, and the result is null when no action has that name.
  return window_->findChild<QAction*>(QString::fromLatin1(name));
}

GridView* AppTest::Grid() const { return window_->grid(); }

Sheet* AppTest::sheet() const { return window_->workbook().current_sheet(); }

Cell* AppTest::CellAt(int row, int column) const {
  return sheet()->cell(row, column);
}

QString AppTest::Shown(int row, int column) const {
  Cell* cell = CellAt(row, column);
  // A missing cell and a cell that shows nothing both give an empty string.
  return cell ? ToQString(cell->GetDisplayValue().text) : QString();
}

void AppTest::ClickCell(int row, int column, Qt::KeyboardModifiers modifiers) {
  // The click lands on the cell's centre in viewport coordinates, which the grid itself computes.
  QPoint center = Grid()->CellCenter(row, column);
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, modifiers, center);
}

void TypeText(QWidget* widget, const QString& text) {
  // The target is chosen again for each character: the first key can open a cell editor, and from
  // then on the editor has the focus. `widget` is used only when nothing has the focus.
  for (QChar ch : text) {
    if (ch.unicode() < 128) {
      QTest::keyClick(
          QApplication::focusWidget() ? QApplication::focusWidget() : widget,
          static_cast<char>(ch.unicode()));
    } else {
      // QTest maps only ASCII characters to keys.
      QTest::sendKeyEvent(
          QTest::Click,
          QApplication::focusWidget() ? QApplication::focusWidget() : widget,
          Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
}

namespace {

struct ItalianKey {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAltGr = Qt::GroupSwitchModifier;

// Where the character sits on an Italian keyboard.
ItalianKey ItalianKeyOf(QChar ch) {
  char16_t c = ch.unicode();
  if (c >= u'a' && c <= u'z') return {Qt::Key(Qt::Key_A + (c - u'a')), {}};
  if (c >= u'A' && c <= u'Z') return {Qt::Key(Qt::Key_A + (c - u'A')), kShift};
  if (c >= u'0' && c <= u'9') return {Qt::Key(Qt::Key_0 + (c - u'0')), {}};
  switch (c) {
    case u' ':
      return {Qt::Key_Space, {}};
    case u',':
      return {Qt::Key_Comma, {}};
    case u'.':
      return {Qt::Key_Period, {}};
    case u'-':
      return {Qt::Key_Minus, {}};
    case u'+':
      return {Qt::Key_Plus, {}};
    case u'<':
      return {Qt::Key_Less, {}};
    case u'\\':
      return {Qt::Key_Backslash, {}};
    case u'\'':
      return {Qt::Key_Apostrophe, {}};
    case u'\u00e8':
      return {Qt::Key_Egrave, {}};
    case u'\u00e0':
      return {Qt::Key_Agrave, {}};
    case u'\u00f2':
      return {Qt::Key_Ograve, {}};
    case u'\u00ec':
      return {Qt::Key_Igrave, {}};
    case u'\u00f9':
      return {Qt::Key_Ugrave, {}};
    case u';':
      return {Qt::Key_Semicolon, kShift};
    case u':':
      return {Qt::Key_Colon, kShift};
    case u'_':
      return {Qt::Key_Underscore, kShift};
    case u'!':
      return {Qt::Key_Exclam, kShift};
    case u'"':
      return {Qt::Key_QuoteDbl, kShift};
    case u'\u00a3':
      return {Qt::Key_sterling, kShift};
    case u'$':
      return {Qt::Key_Dollar, kShift};
    case u'%':
      return {Qt::Key_Percent, kShift};
    case u'&':
      return {Qt::Key_Ampersand, kShift};
    case u'/':
      return {Qt::Key_Slash, kShift};
    case u'(':
      return {Qt::Key_ParenLeft, kShift};
    case u')':
      return {Qt::Key_ParenRight, kShift};
    case u'=':
      return {Qt::Key_Equal, kShift};
    case u'?':
      return {Qt::Key_Question, kShift};
    case u'^':
      return {Qt::Key_AsciiCircum, kShift};
    case u'*':
      return {Qt::Key_Asterisk, kShift};
    case u'>':
      return {Qt::Key_Greater, kShift};
    case u'\u00e9':
      return {Qt::Key_Eacute, kShift};
    case u'@':
      return {Qt::Key_At, kAltGr};
    case u'#':
      return {Qt::Key_NumberSign, kAltGr};
    case u'[':
      return {Qt::Key_BracketLeft, kAltGr};
    case u']':
      return {Qt::Key_BracketRight, kAltGr};
    case u'{':
      return {Qt::Key_BraceLeft, kAltGr | kShift};
    case u'}':
      return {Qt::Key_BraceRight, kAltGr | kShift};
    case u'\u20ac':
      return {Qt::Key(0x20ac), kAltGr};  // Qt names no key for it
    default:
      break;
  }
  // An unmapped character records a test failure but still returns a key, so the typing goes on.
  ADD_FAILURE() << "no Italian key for U+" << std::hex << int(c);
  return {Qt::Key_unknown, {}};
}

QWidget* KeyTarget() {
  // When no widget has the focus, the active window is used instead, and that may also be null.
  QWidget* w = QApplication::focusWidget();
  return w ? w : QApplication::activeWindow();
}

// One key event to whichever widget has the keyboard now.
void SendKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers,
             const QString& text = QString()) {
  QWidget* target = KeyTarget();
  // With no target the event is dropped without any failure.
  if (target == nullptr) return;
  QKeyEvent event(type, key, modifiers, text);
  QApplication::sendEvent(target, &event);
}

}  // namespace

void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  SendKey(QEvent::KeyPress, key, modifiers);
  SendKey(QEvent::KeyRelease, key, modifiers);
  // A single pass of event processing runs the handlers of both events.
  QCoreApplication::processEvents();
}

// For example, '{' needs AltGr and Shift; with `altgr_as_ctrl_alt` set, it becomes Shift, Ctrl and
// Alt.
void TypeItalian(const QString& text, bool altgr_as_ctrl_alt) {
  for (QChar ch : text) {
    ItalianKey k = ItalianKeyOf(ch);
    Qt::KeyboardModifiers mods = k.modifiers;
    if ((mods & kAltGr) && altgr_as_ctrl_alt)
      mods = (mods & ~kAltGr) | Qt::ControlModifier | Qt::AltModifier;
    // The modifier keys go down first, each an event of its own.
    Qt::KeyboardModifiers held;
    // Each modifier's press carries only the modifiers already held, not its own flag, the way a
    // real keyboard reports it.
    auto press = [&](Qt::Key key, Qt::KeyboardModifier flag) {
      SendKey(QEvent::KeyPress, key, held);
      held |= flag;
    };
    // Modifiers go down in this order (Shift, AltGr, Ctrl, Alt) and come up in the reverse order
    // below.
    if (mods & Qt::ShiftModifier) press(Qt::Key_Shift, Qt::ShiftModifier);
    if (mods & kAltGr) press(Qt::Key_AltGr, Qt::GroupSwitchModifier);
    if (mods & Qt::ControlModifier) press(Qt::Key_Control, Qt::ControlModifier);
    if (mods & Qt::AltModifier) press(Qt::Key_Alt, Qt::AltModifier);
    // The character key carries the full modifier set and the character as its text, both on press
    // and on release.
    SendKey(QEvent::KeyPress, k.key, mods, QString(ch));
    SendKey(QEvent::KeyRelease, k.key, mods, QString(ch));
    auto release = [&](Qt::Key key, Qt::KeyboardModifier flag) {
      // The flag is cleared before sending, so each release reports only the modifiers still held.
      held &= ~flag;
      SendKey(QEvent::KeyRelease, key, held);
    };
    if (mods & Qt::AltModifier) release(Qt::Key_Alt, Qt::AltModifier);
    if (mods & Qt::ControlModifier)
      release(Qt::Key_Control, Qt::ControlModifier);
    if (mods & kAltGr) release(Qt::Key_AltGr, Qt::GroupSwitchModifier);
    if (mods & Qt::ShiftModifier) release(Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::processEvents();
  }
}

void AppTest::TypeInto(int row, int column, const QString& text) {
  // The click selects the cell. The first typed key then goes to the focused widget, and Return
  // commits the entry.
  ClickCell(row, column);
  TypeText(QApplication::focusWidget(), text);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  Flush();
}

void AppTest::Flush() const {
  // Three passes let events posted by handlers in one pass run in a later pass.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QString AppTest::TempPath(const QString& name) const {
  // The path lies in the fixture's temporary folder, which QTemporaryDir removes when the fixture
  // is destroyed.
  return dir_.filePath(name);
}

}  // namespace numira
