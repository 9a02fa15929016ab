// The main window: it owns the one workbook for its whole life and the
// document state (file name, modified flag), builds the ribbon, the
// backstage view, the formula bar, the grid and the sheet tabs, and carries
// the shell's commands.
#ifndef NUMIRA_APP_MAIN_WINDOW_H_
#define NUMIRA_APP_MAIN_WINDOW_H_

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "app/dialogs.h"
#include "app/recent_files.h"

class QAction;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace numira {

class BackstageView;
class FormulaBar;
class GridView;
class HomeCommands;
class QtCellMeasurer;
class Ribbon;
class RibbonGallery;
class RibbonTab;
class SheetTabs;
class Workbook;
class UrlOpener;
struct CommandLinePlan;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  Workbook& workbook() { return *workbook_; }
  const QString& DocumentFileName() const { return document_file_name_; }
  bool Modified() const { return modified_; }
  bool OpenCompleted() const { return open_completed_; }
  bool ConfigurationFound() const { return configuration_found_; }
  RecentFiles& Recent() { return recent_; }

  // Title from the document's name; the document enters the recent list.
  void UpdateCaption();

  // The shell's commands (each runs inside the general error handler).
  void NewDocument();
  void Open();
  void OpenRecent(const QString& path);
  void Save();
  void SaveAs();
  // Writes the workbook's printed pages into a PDF file the user names.
  void ExportToPdf();
  // The print dialog, then the chosen pages to the printer.
  void Print();
  void Exit();
  void Undo();
  void Redo();
  void About();
  void OpenWebSite();
  // Writes "=NAME(" into the focused cell and starts editing it.
  void InsertFunction(const QString& name);
  // A variable of the "Variabili" tab: writes its name into the focused
  // cell, or the top-left cell of its merged area, as one undo step, and
  // starts editing it.
  void InsertVariable(const QString& name);

  // The arguments the first showing of the window processes.
  void SetCommandLine(const QStringList& arguments) {
    command_line_ = arguments;
  }
  void ProcessCommandLine(const QStringList& arguments);

  void ShowBackstage();
  void HideBackstage();
  bool IsBackstageVisible() const;
  // The keyboard goes back to the grid (after a command, a dialog, the
  // backstage), unless an edit a command started holds it.
  void FocusGrid();

  // Parts, for the commands of later work and for tests.
  Ribbon* ribbon() const { return ribbon_; }
  RibbonTab* HomeTab() const { return home_tab_; }
  // The Home tab's commands.
  HomeCommands* Home() const { return home_commands_; }
  RibbonTab* FormulasTab() const { return formulas_tab_; }
  RibbonTab* VariablesTab() const { return variables_tab_; }
  GridView* grid() const { return grid_; }
  FormulaBar* formula_bar() const { return formula_bar_; }
  SheetTabs* sheet_tabs() const { return sheet_tabs_; }
  BackstageView* backstage() const { return backstage_; }
  RibbonGallery* OpenGallery() const { return open_gallery_; }
  RibbonGallery* RecentGallery() const { return recent_gallery_; }
  RibbonGallery* MostUsedGallery() const { return most_used_gallery_; }
  // The gallery of a function category (1..12).
  RibbonGallery* CategoryGallery(int category) const {
    return category_galleries_[category];
  }
  QProgressBar* ProgressBar() const { return progress_; }
  bool IsBusy() const { return busy_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs its commands through RunCommand and marks layout changes.
  friend class HomeCommands;
  void CreateActions();
  void CreateRibbon();
  void CreateBackstage();
  void CreateCentralArea();
  void BindWorkbook();
  // Window creation after the widgets exist: configuration, names, sizes.
  void Initialize();
  void FillFunctionGalleries();
  void FillRecentList();
  void OnFirstShow();
  // Runs a command unless a load or save is running; an edit in progress
  // is entered first.
  void RunCommand(const std::function<void()>& command,
                  bool commit_edit = true);
  bool AskToSave();
  void OpenPath(const QString& path);
  // Opens the plan's template, then carries out its switches in order.
  void RunCommandLineSteps(const CommandLinePlan& plan);
  // The workbook's load and save by file name, followed by UpdateCaption.
  void LoadDocument(const QString& path);
  void SaveDocument(const QString& path);
  void BeginBusy(const QString& text);
  void EndBusy();
  void Progress(int percent);
  void ScheduleRefresh();
  void RefreshViews();
  void UpdateActions();

  class WorkbookEvents;
  std::unique_ptr<WorkbookEvents> workbook_events_;
  std::unique_ptr<Workbook> workbook_;
  std::unique_ptr<QtCellMeasurer> measurer_;
  std::unique_ptr<UrlOpener> url_opener_;
  RecentFiles recent_;
  QString document_file_name_;
  bool modified_ = false;
  bool open_completed_ = false;
  bool decimal_key_pending_ = false;
  bool configuration_found_ = false;
  bool busy_ = false;
  bool first_show_done_ = false;
  bool refresh_pending_ = false;
  qint64 last_progress_events_ = 0;
  QStringList command_line_;

  QAction* action_new_ = nullptr;
  QAction* action_open_ = nullptr;
  QAction* action_save_ = nullptr;
  QAction* action_save_as_ = nullptr;
  QAction* action_exit_ = nullptr;
  QAction* action_about_ = nullptr;
  QAction* action_undo_ = nullptr;
  QAction* action_redo_ = nullptr;

  QStackedWidget* stack_ = nullptr;
  QWidget* main_page_ = nullptr;
  Ribbon* ribbon_ = nullptr;
  RibbonTab* home_tab_ = nullptr;
  RibbonTab* formulas_tab_ = nullptr;
  RibbonTab* variables_tab_ = nullptr;
  RibbonGallery* most_used_gallery_ = nullptr;
  std::array<RibbonGallery*, 13> category_galleries_{};
  BackstageView* backstage_ = nullptr;
  QToolButton* open_page_ = nullptr;
  RibbonGallery* open_gallery_ = nullptr;
  RibbonGallery* recent_gallery_ = nullptr;
  GridView* grid_ = nullptr;
  FormulaBar* formula_bar_ = nullptr;
  SheetTabs* sheet_tabs_ = nullptr;
  QLabel* status_label_ = nullptr;
  QProgressBar* progress_ = nullptr;
  HomeCommands* home_commands_ = nullptr;
};

// The file dialogs' filters.
QList<FileFilter> OpenFileFilters();
QList<FileFilter> SaveFileFilters();

}  // namespace numira

#endif  // NUMIRA_APP_MAIN_WINDOW_H_
