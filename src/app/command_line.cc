// The command line, processed once when the main window is first shown: a
// workbook named first is opened as the template; the switches after it
// fill the "Variabili" tab, compose the workbook and name the output. The
// plan and its runner are the composer's (compose/command_line.h), the same
// that numira-cli runs; the window is their host.
#include "compose/command_line.h"

#include <QDir>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/ribbon.h"
#include "app/variables_tab.h"

namespace numira {
namespace {

// A path from the command line as a document name. A relative one is taken
// from the folder the program was started in and kept whole, so that the
// recent list can open it from anywhere.
QString DocumentPath(const std::string& path) {
  QString name = QString::fromUtf8(path);
  if (name.isEmpty() || !QDir::isRelativePath(name)) return name;
  return QDir::current().absoluteFilePath(name);
}

}  // namespace

void MainWindow::ProcessCommandLine(const QStringList& arguments) {
  if (arguments.isEmpty()) return;
  std::vector<std::string> utf8;
  for (const QString& argument : arguments)
    utf8.push_back(ToFileName(argument));
  RunCommandLineSteps(ParseCommandLine(utf8));
}

void MainWindow::RunCommandLineSteps(const CommandLinePlan& plan) {
  // What the composer's steps ask of this window.
  class WindowHost : public CommandLineHost {
   public:
    explicit WindowHost(MainWindow* window) : window_(window) {}

    Workbook& workbook() override { return *window_->workbook_; }

    // A template that fails to load leaves the document and its name as
    // they were (OpenPath), and the error stops the command line.
    void OpenTemplate(const std::string& path) override {
      window_->OpenPath(DocumentPath(path));
    }

    void ShowVariablesTab() override {
      window_->ribbon_->SetTabVisible(window_->variables_tab_, true);
    }

    void AddVariablesMenus(const VariablesRibbon& ribbon) override {
      MainWindow* window = window_;
      FillVariablesTab(window->variables_tab_, ribbon,
                       [window](const QString& name) {
                         window->RunCommand(
                             [window, name] { window->InsertVariable(name); });
                       });
    }

    // Nothing is saved here: the save command writes the document under
    // this name without asking.
    void SetOutputName(const std::string& path) override {
      window_->document_file_name_ = DocumentPath(path);
      window_->UpdateCaption();
      window_->modified_ = true;
    }

   private:
    MainWindow* window_;
  };
  WindowHost host(this);
  RunCommandLine(plan, host);
}

}  // namespace numira
