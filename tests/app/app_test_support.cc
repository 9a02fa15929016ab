#include "app_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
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
  last_open_filters = filters;
  if (open_names.empty()) return {};
  QString name = open_names.front();
  open_names.pop_front();
  return name;
}

QString ScriptedDialogs::GetSaveFileName(QWidget*,
                                         const QList<FileFilter>& filters,
                                         const QString& default_suffix) {
  last_save_filters = filters;
  last_default_suffix = default_suffix;
  if (save_names.empty()) return {};
  QString name = save_names.front();
  save_names.pop_front();
  return name;
}

bool ScriptedDialogs::ConfirmOkCancel(QWidget*, const QString& text, bool) {
  questions << text;
  if (answers.empty()) return false;
  Answer answer = answers.front();
  answers.pop_front();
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
  dialogs << dialog->windowTitle();
  return QDialog::Accepted;
}

void AppTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  SetDialogs(&dialogs_);
  WriteConfiguration();
  // Each test starts with an empty recent list.
  QFile::remove(RecentFiles::DefaultStore());
}

void AppTest::TearDown() {
  window_.reset();
  SetDialogs(nullptr);
  qunsetenv("NUMIRA_CONFIG");
}

void AppTest::WriteConfiguration() {
  QString path = TempPath(QStringLiteral("numira.conf"));
  QFile file(path);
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
  EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), 2000));
  Flush();
  window_->grid()->setFocus();
}

QAction* AppTest::Action(const char* name) const {
  return window_->findChild<QAction*>(QString::fromLatin1(name));
}

GridView* AppTest::Grid() const { return window_->grid(); }

SpreadSheetTableView* AppTest::Sheet() const {
  return window_->workbook().CurrentSheet();
}

SpreadSheetCell* AppTest::Cell(int row, int column) const {
  return Sheet()->Cells(row, column);
}

QString AppTest::Shown(int row, int column) const {
  SpreadSheetCell* cell = Cell(row, column);
  return cell ? ToQString(cell->GetDisplayValue().text) : QString();
}

void AppTest::ClickCell(int row, int column, Qt::KeyboardModifiers modifiers) {
  QPoint center = Grid()->CellCenter(row, column);
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, modifiers, center);
}

void TypeText(QWidget* widget, const QString& text) {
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

void AppTest::TypeInto(int row, int column, const QString& text) {
  ClickCell(row, column);
  TypeText(QApplication::focusWidget(), text);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  Flush();
}

void AppTest::Flush() const {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QString AppTest::TempPath(const QString& name) const {
  return dir_.filePath(name);
}

}  // namespace numira
