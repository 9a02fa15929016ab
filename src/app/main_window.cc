/*
 * Builds the main window and routes its commands. The window owns the workbook, its measurer and a
 * URL opener, and binds a WorkbookEvents observer. That observer marks the document modified and
 * merges notifications into one queued RefreshViews. Construction order matters: the actions exist
 * before the ribbon collects them, and the ribbon and backstage exist before the central area lays
 * them out in its stack. Every command runs through RunCommand, which refuses while a load or save
 * is busy, commits an open cell edit, then refreshes the views and refocuses the grid. An
 * application-wide event filter rewrites the keypad's decimal key.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/about_dialog.h"
#include "app/app_texts.h"
#include "app/backstage.h"
#include "app/config.h"
#include "app/error_handler.h"
#include "app/formula_bar.h"
#include "app/grid_renderer.h"
#include "app/grid_view.h"
#include "app/home_tab.h"
#include "app/icons.h"
#include "app/maker_info.h"
#include "app/qt_text.h"
#include "app/ribbon.h"
#include "app/sheet_tabs.h"
#include "functions/function_table.h"
#include "model/history.h"
#include "model/hyperlinks.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "model/workbook_observer.h"
#include "platform/locale.h"

namespace numira {

// Follows web and e-mail hyperlinks through the desktop, never a shell.
class UrlOpener : public HyperlinkOpener {
 public:
  // The target is converted to a QString, and the result of OpenExternalAddress is returned
  // unchanged.
  bool Open(const std::u16string& target) override {
    return OpenExternalAddress(ToQString(target));
  }
};

namespace {

// Both values are applied to the workbook in Initialize.
constexpr uint32_t kGridLineColor = RgbColor(212, 212, 212);
constexpr int32_t kDefaultColumnWidth = 64;

// The gallery names of the function categories 1..12.
const char* const kGalleryNames[13] = {
    "",
    "RibbonGalleryItemCOMPATIBLE",
    "RibbonGalleryItemDATA",
    "RibbonGalleryItemMATH",
    "RibbonGalleryItemFINANCE",
    "RibbonGalleryItemINFO",
    "RibbonGalleryItemRICERCA",
    "RibbonGalleryItemLOGICA",
    "RibbonGalleryItemSTAT",
    "RibbonGalleryItemTEXT",
    "RibbonGalleryItemCUBO",
    "RibbonGalleryItemDATABASE",
    "RibbonGalleryItemINGEGNERIA",
};

// Categories without an icon of their own, and any unknown number, get the "more functions"
// picture.
IconId CategoryIcon(int category) {
  switch (category) {
    case kFunctionCategoryFinancial:
      return IconId::kFinance;
    case kFunctionCategoryLogical:
      return IconId::kLogical;
    case kFunctionCategoryText:
      return IconId::kText;
    case kFunctionCategoryDateTime:
      return IconId::kDateTime;
    case kFunctionCategoryStatistical:
      return IconId::kStatistical;
    case kFunctionCategoryInformation:
      return IconId::kInformation;
    case kFunctionCategoryMath:
      return IconId::kMath;
    case kFunctionCategoryLookup:
      return IconId::kLookup;
    default:
      return IconId::kMoreFunctions;
  }
}

}  // namespace

// The combined filter comes first and accepts both extensions.
QList<FileFilter> OpenFileFilters() {
  return {
      {AppText(sFilterAllFiles),
       {QStringLiteral("*.XLS"), QStringLiteral("*.XLSX")}},
      {AppText(sFilterExcel), {QStringLiteral("*.XLSX")}},
      {AppText(sFilterExcel97), {QStringLiteral("*.XLS")}},
  };
}

// Saving offers no combined entry: one of the two formats has to be picked.
QList<FileFilter> SaveFileFilters() {
  return {
      {AppText(sFilterExcel), {QStringLiteral("*.XLSX")}},
      {AppText(sFilterExcel97), {QStringLiteral("*.XLS")}},
  };
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      workbook_(std::make_unique<Workbook>()),
      measurer_(std::make_unique<QtCellMeasurer>()),
      url_opener_(std::make_unique<UrlOpener>()) {
  setObjectName(QStringLiteral("MainForm"));
  // The workbook as designed: history on, one empty sheet, bound events.
  workbook_->SetHistoryEnabled(true);
  workbook_->SetMeasurer(measurer_.get());
  workbook_->SetHyperlinkOpener(url_opener_.get());
  // CreateActions must come before CreateRibbon, which puts the action pointers on the quick
  // access bar. CreateRibbon and CreateBackstage must come before CreateCentralArea, which places
  // ribbon_ in the layout and backstage_ in the stack.
  CreateActions();
  CreateRibbon();
  CreateBackstage();
  CreateCentralArea();
  home_commands_ = new HomeCommands(this);
  home_commands_->Build();
  BindWorkbook();
  resize(1280, 800);
  setWindowTitle(AppText(sAppTitle));
  ribbon_->SetCurrentTab(home_tab_);
  backstage_->ShowPage(open_page_);
  // Installed on the whole application so that key presses to any widget pass through eventFilter.
  // It is removed in the destructor.
  qApp->installEventFilter(this);
  // Initialize runs through RunGuarded, the same wrapper RunCommand uses.
  RunGuarded([this] { Initialize(); });
  RefreshViews();
  UpdateActions();
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  // The views go before the workbook they show.
  delete stack_;
  stack_ = nullptr;
  // Detaching the observer keeps further workbook notifications from reaching this window while it
  // is torn down.
  workbook_->SetObserver(nullptr);
}

void MainWindow::Initialize() {
  // Without a configuration the error is shown and the method returns early. Then the installation
  // folder, the recent-file store, the function galleries, maximising and the grid settings are
  // all skipped. configuration_found_ records which case happened.
  AppConfiguration config = ReadConfiguration(ConfigurationFilePath());
  configuration_found_ = config.found;
  if (!config.found) {
    ShowError(AppText(sMissingConfiguration));
    return;
  }
  SetInstallationFolder(config.bin_path);
  recent_.SetStore(RecentFiles::DefaultStore());
  setWindowTitle(AppText(sAppTitle));
  workbook_->sheet(0)->SetCaption(u"Foglio1");
  ribbon_->SetCurrentTab(home_tab_);
  modified_ = false;
  document_file_name_.clear();
  FillFunctionGalleries();
  backstage_->ShowPage(open_page_);
  setWindowState(windowState() | Qt::WindowMaximized);
  // These settings go to the view options and to the current sheet, which at this point is the
  // workbook's single sheet.
  workbook_->view_options().grid_line_color = kGridLineColor;
  workbook_->current_sheet()->options().default_column_width =
      kDefaultColumnWidth;
}

void MainWindow::CreateActions() {
  // Each action is parented to the window and added to it, so its shortcut works wherever the
  // focus is in the window. Its trigger goes through RunCommand. An empty key sequence leaves the
  // action without a shortcut.
  auto make = [this](const char* name, ResourceId caption, IconId icon,
                     QKeySequence shortcut, std::function<void()> command,
                     bool commit_edit = true) -> QAction* {
    auto* action = new QAction(MakeIcon(icon), AppText(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this,
            [this, command, commit_edit] { RunCommand(command, commit_edit); });
    addAction(action);
    return action;
  };
  action_new_ = make("ActionNUOVO", sActionNew, IconId::kNew, QKeySequence::New,
                     [this] { NewDocument(); });
  action_open_ = make("ActionAPRI", sActionOpen, IconId::kOpen,
                      QKeySequence::Open, [this] { Open(); });
  action_save_ = make("ActionSALVA", sActionSave, IconId::kSave,
                      QKeySequence::Save, [this] { Save(); });
  action_save_as_ = make("ActionSALVACONNOME", sActionSaveAs, IconId::kSaveAs,
                         QKeySequence(), [this] { SaveAs(); });
  action_undo_ = make(
      "ActionUNDO", sActionUndo, IconId::kUndo,
      QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { Undo(); }, false);
  action_redo_ = make(
      "ActionREDO", sActionRedo, IconId::kRedo,
      QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { Redo(); }, false);
  action_exit_ = make("ActionESCI", sActionExit, IconId::kExit, QKeySequence(),
                      [this] { Exit(); });
  action_about_ = make("ActionABOUT", sActionAbout, IconId::kAbout,
                       QKeySequence(), [this] { About(); });
  // The print action is not kept in a member. It stays a child of the window, found by its object
  // name.
  make("ActionSTAMPA", sPagePrint, IconId::kSave, QKeySequence::Print,
       [this] { Print(); });
}

void MainWindow::CreateRibbon() {
  ribbon_ = new Ribbon(this);
  ribbon_->SetApplicationButtonText(AppText(sFileButton));
  connect(ribbon_, &Ribbon::ApplicationButtonClicked, this,
          [this] { ShowBackstage(); });
  for (QAction* action :
       {action_new_, action_open_, action_save_, action_save_as_, action_undo_,
        action_redo_, action_exit_}) {
    ribbon_->AddQuickAccessAction(action);
  }
  home_tab_ =
      ribbon_->AddTab(AppText(sTabHome), QStringLiteral("RibbonTabHome"));
  formulas_tab_ = ribbon_->AddTab(AppText(sTabFormulas),
                                  QStringLiteral("RibbonTabFormule"));
  variables_tab_ = ribbon_->AddTab(AppText(sTabVariables),
                                   QStringLiteral("RibbonTabVariabili"));
  // Shown when a variables file is read.
  ribbon_->SetTabVisible(variables_tab_, false);
  variables_tab_->AddGroup(AppText(sGroupVariablesList));

  // The function library: one menu per category, each holding a gallery.
  RibbonGroup* library =
      formulas_tab_->AddGroup(AppText(sGroupFunctionLibrary));
  // Creates a menu-style gallery and stores it through slot so its items can be filled later. A
  // click passes the clicked item's caption to InsertFunction through RunCommand. Returns the menu
  // that holds the gallery.
  auto gallery_menu = [this](const QString& caption, const char* name,
                             QWidget* parent, RibbonGallery** slot) {
    auto* gallery = new RibbonGallery(RibbonGallery::Style::kMenu);
    gallery->setObjectName(QString::fromLatin1(name));
    connect(gallery, &RibbonGallery::ItemClicked, this,
            [this, gallery](int index) {
              // The caption is read at click time and copied into the command.
              QString caption = gallery->ItemCaption(index);
              RunCommand([this, caption] { InsertFunction(caption); });
            });
    *slot = gallery;
    return MakeGalleryMenu(caption, gallery, parent);
  };
  QString most_used = ToQString(kMostUsedFunctionsCaption);
  library->AddLargeMenuButton(
      most_used, MakeIcon(IconId::kMostUsed),
      gallery_menu(most_used, "RibbonGalleryItemMOREUSED", this,
                   &most_used_gallery_));
  // order holds category numbers, each used as an index into kGalleryNames and
  // category_galleries_. For example, 10 entries give 6 own menus and 4 sub-menus. The subtraction
  // needs at least four entries, since size_t would wrap below that.
  std::span<const uint8_t> order = FunctionGalleryOrder();
  // All but the last four have a menu of their own; those four are
  // sub-menus of "Altre funzioni".
  size_t own_menus = order.size() - 4;
  for (size_t i = 0; i < own_menus; ++i) {
    int category = order[i];
    QString caption = ToQString(FunctionCategoryCaption(category));
    library->AddLargeMenuButton(
        caption, MakeIcon(CategoryIcon(category)),
        gallery_menu(caption, kGalleryNames[category], this,
                     &category_galleries_[category]));
  }
  QString more_caption = ToQString(kMoreFunctionsCaption);
  auto* more = new QMenu(more_caption, this);
  more->setObjectName(QStringLiteral("MenuAltreFunzioni"));
  // These last categories become sub-menus of one further large button.
  for (size_t i = own_menus; i < order.size(); ++i) {
    int category = order[i];
    QString caption = ToQString(FunctionCategoryCaption(category));
    QMenu* sub = gallery_menu(caption, kGalleryNames[category], more,
                              &category_galleries_[category]);
    more->addMenu(sub);
  }
  library->AddLargeMenuButton(more_caption, MakeIcon(IconId::kMoreFunctions),
                              more);
}

void MainWindow::CreateBackstage() {
  backstage_ = new BackstageView(this);
  connect(backstage_, &BackstageView::CloseRequested, this,
          [this] { HideBackstage(); });
  // Wraps a backstage page's command so it runs through RunCommand like every other command.
  auto command = [this](std::function<void()> body) {
    return [this, body] { RunCommand(body); };
  };
  backstage_->AddCommandPage(AppText(sPageNew), QStringLiteral("PageNuovo"),
                             command([this] { NewDocument(); }));

  // "Apri": the two galleries side by side.
  auto* open_content = new QWidget;
  auto* open_column = new QVBoxLayout(open_content);
  open_column->setContentsMargins(36, 28, 36, 28);
  auto* heading = new QLabel(AppText(sPageOpen), open_content);
  QFont heading_font = heading->font();
  heading_font.setPointSizeF(heading_font.pointSizeF() * 2.2);
  heading->setFont(heading_font);
  open_column->addWidget(heading);
  auto* galleries = new QHBoxLayout;
  // The two items are added in a fixed order, recent documents at index 0 and folder at index 1.
  // The click handler below depends on that order.
  open_gallery_ = new RibbonGallery(RibbonGallery::Style::kList, open_content);
  open_gallery_->setObjectName(QStringLiteral("bwgcAPRI"));
  open_gallery_->setFixedWidth(280);
  open_gallery_->AddGroup();
  open_gallery_
      ->AddItem(AppText(sRecentDocuments), AppText(sRecentDocumentsHint))
      ->setIcon(MakeIcon(IconId::kRecent));
  open_gallery_->AddItem(AppText(sFolder), AppText(sFolderHint))
      ->setIcon(MakeIcon(IconId::kFolder));
  recent_gallery_ =
      new RibbonGallery(RibbonGallery::Style::kList, open_content);
  recent_gallery_->setObjectName(QStringLiteral("bwgcMRU"));
  // Hidden until the recent documents item is clicked.
  recent_gallery_->hide();
  galleries->addWidget(open_gallery_, 0, Qt::AlignTop);
  galleries->addWidget(recent_gallery_, 1, Qt::AlignTop);
  open_column->addLayout(galleries, 1);
  // Every click first hides the recent list. Index 0 refills and shows it. Index 1 runs Open and
  // closes the backstage only when open_completed_ is set after the command.
  connect(open_gallery_, &RibbonGallery::ItemClicked, this, [this](int index) {
    recent_gallery_->hide();
    if (index == 0) {
      FillRecentList();
      recent_gallery_->show();
    } else if (index == 1) {
      RunCommand([this] { Open(); });
      if (open_completed_) HideBackstage();
    }
  });
  connect(recent_gallery_, &RibbonGallery::ItemClicked, this,
          [this](int index) {
            // The hint is where FillRecentList stores each entry's path.
            QString path = recent_gallery_->ItemHint(index);
            RunCommand([this, path] { OpenRecent(path); });
            if (open_completed_) HideBackstage();
          });
  // Kept so that ShowBackstage and the constructor can return to this page.
  open_page_ = backstage_->AddContentPage(
      AppText(sPageOpen), QStringLiteral("PageApri"), open_content);

  backstage_->AddCommandPage(AppText(sPageSave), QStringLiteral("PageSalva"),
                             command([this] { Save(); }));
  backstage_->AddCommandPage(AppText(sPageSaveAs),
                             QStringLiteral("PageSalvaConNome"),
                             command([this] { SaveAs(); }));
  backstage_->AddCommandPage(AppText(sPageExportPdf),
                             QStringLiteral("PageEsportaPDF"),
                             command([this] { ExportToPdf(); }));
  backstage_->AddCommandPage(AppText(sPagePrint), QStringLiteral("PageStampa"),
                             command([this] { Print(); }));
  backstage_->AddCommandPage(AppText(sPageAbout),
                             QStringLiteral("PageInformazioni"),
                             command([this] { About(); }));
  backstage_->AddCommandPage(AppText(sPageClose), QStringLiteral("PageChiudi"),
                             command([this] { Exit(); }));
  backstage_
      ->AddLinkButton(QString::fromLatin1(kMakerWebAddress),
                      QStringLiteral("btnSitoOrvane"),
                      [this] { RunCommand([this] { OpenWebSite(); }); })
      ->setIcon(MakeIcon(IconId::kWeb));
}

void MainWindow::CreateCentralArea() {
  stack_ = new QStackedWidget(this);
  // The stack has two pages, the main page and the backstage. The ribbon lives inside the main
  // page, so it disappears while the backstage is shown.
  main_page_ = new QWidget(stack_);
  auto* column = new QVBoxLayout(main_page_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Top to bottom: ribbon, formula bar, grid (the only stretching row), then the sheet tabs,
  // pushed left by a stretch.
  column->addWidget(ribbon_);
  grid_ = new GridView(main_page_);
  grid_->SetWorkbook(workbook_.get());
  formula_bar_ = new FormulaBar(grid_, main_page_);
  column->addWidget(formula_bar_);
  column->addWidget(grid_, 1);
  sheet_tabs_ = new SheetTabs(main_page_);
  sheet_tabs_->SetWorkbook(workbook_.get());
  auto* tabs_row = new QHBoxLayout;
  tabs_row->setContentsMargins(0, 0, 0, 0);
  tabs_row->addWidget(sheet_tabs_);
  tabs_row->addStretch(1);
  column->addLayout(tabs_row);
  stack_->addWidget(main_page_);
  stack_->addWidget(backstage_);
  setCentralWidget(stack_);
  // Undo and redo are enabled while editing, so their state is updated whenever editing starts or
  // stops.
  connect(grid_, &GridView::EditingChanged, this, [this] { UpdateActions(); });

  status_label_ = new QLabel(AppText(sReady), this);
  statusBar()->addWidget(status_label_, 1);
  // Hidden until BeginBusy. As a permanent widget it stays at the status bar's right end.
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("LoadSaveProgress"));
  progress_->setRange(0, 100);
  progress_->setFixedWidth(220);
  progress_->hide();
  statusBar()->addPermanentWidget(progress_);
}

// The window's side of its workbook's notifications.
class MainWindow::WorkbookEvents : public WorkbookObserver {
 public:
  explicit WorkbookEvents(MainWindow* window) : window_(window) {}

  // Only data changes mark the document modified. Layout and active-sheet changes just schedule a
  // refresh, and history changes update the actions at once.
  void DataChanged() override {
    window_->modified_ = true;
    window_->ScheduleRefresh();
  }
  void LayoutChanged() override { window_->ScheduleRefresh(); }
  void ActiveSheetChanged() override { window_->ScheduleRefresh(); }
  void HistoryChanged() override { window_->UpdateActions(); }
  void Progress(int percent) override { window_->Progress(percent); }
  bool Confirm(std::u16string_view question) override {
    return Dialogs().ConfirmOkCancel(window_, ToQString(question), true);
  }
  // On cancel the output is left untouched. Otherwise the text is converted into *password and the
  // dialog's QString is then overwritten.
  PasswordAnswer RequestPassword(std::u16string* password) override {
    QString text;
    if (!Dialogs().AskPassword(window_, &text))
      return PasswordAnswer::kCancelled;
    *password = ToU16(text);
    // The dialog's copy goes as soon as it is handed over.
    text.fill(u'\0');
    return PasswordAnswer::kGiven;
  }
  void CircularReference(std::u16string_view warning) override {
    // Shown once the change that caused it has finished.
    QString text = ToQString(warning);
    MainWindow* window = window_;
    // Queued with the window as context, so the message is dropped if the window is gone. The text
    // is captured by value because warning may not outlive this call.
    QTimer::singleShot(0, window, [window, text] {
      Dialogs().ShowException(window, AppText(sAppTitle), text);
    });
  }

 private:
  MainWindow* window_;
};

void MainWindow::BindWorkbook() {
  // The observer is created once and reused on later calls.
  if (!workbook_events_)
    workbook_events_ = std::make_unique<WorkbookEvents>(this);
  workbook_->SetObserver(workbook_events_.get());
}

// Merges notifications: three DataChanged calls in one turn queue a single refresh. RefreshViews
// clears the flag, so if it runs directly first, the queued lambda finds the flag false and does
// nothing.
void MainWindow::ScheduleRefresh() {
  if (refresh_pending_) return;
  refresh_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (refresh_pending_) RefreshViews();
  });
}

void MainWindow::RefreshViews() {
  refresh_pending_ = false;
  // The flag is cleared even while busy, so a refresh asked for during a load or save is dropped
  // rather than queued again.
  if (busy_) return;
  grid_->Refresh();
  sheet_tabs_->Update();
  formula_bar_->Update();
  UpdateActions();
}

void MainWindow::UpdateActions() {
  // Checks grid_ and home_commands_ so the method tolerates being called before those exist.
  bool editing = grid_ && grid_->IsEditing();
  History& history = workbook_->history();
  action_undo_->setEnabled(editing || history.UndoCount() > 0);
  action_redo_->setEnabled(editing || history.RedoCount() > 0);
  if (home_commands_) home_commands_->UpdateState();
}

// --- Start-up --------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show schedules OnFirstShow; later shows, after the window is hidden and shown
  // again, do not.
  if (first_show_done_) return;
  first_show_done_ = true;
  // After the window has appeared, so that a long load shows its progress.
  QTimer::singleShot(0, this, [this] { OnFirstShow(); });
}

void MainWindow::OnFirstShow() {
  RunGuarded([this] {
    // The command-line files are processed once, after the window is visible, through RunGuarded.
    if (!command_line_.isEmpty()) ProcessCommandLine(command_line_);
  });
  RefreshViews();
  // The user types into the grid from the start.
  FocusGrid();
}

// --- Keys --------------------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only keys to widgets inside this window are handled; other windows get theirs unchanged.
    if (widget && widget->window() == this) {
      auto* key = static_cast<QKeyEvent*>(event);
      // The keypad's decimal key types the regional decimal separator.
      decimal_key_pending_ =
          (key->modifiers() & Qt::KeypadModifier) &&
          (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma ||
           key->key() == Qt::Key_Delete) &&
          !key->text().isEmpty();
      // If the key already types the separator, the event passes on as it is. Otherwise a copy
      // carrying the separator is sent to the same widget and the original is swallowed. With ','
      // as separator, a keypad '.' arrives as ','. The copy passes through this filter again, but
      // its text now equals the separator, so it is not replaced a second time.
      if (decimal_key_pending_) {
        QString separator(QChar(UserSettings().decimal_separator));
        if (key->text() != separator) {
          QKeyEvent replaced(QEvent::KeyPress, key->key(), key->modifiers(),
                             separator, key->isAutoRepeat());
          QApplication::sendEvent(watched, &replaced);
          return true;
        }
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- Busy state
// -----------------------------------------------------------------

void MainWindow::BeginBusy(const QString& text) {
  // The grid is marked busy too. last_progress_events_ is reset to 0, so the first Progress call
  // always processes events.
  busy_ = true;
  grid_->SetBusy(true);
  status_label_->setText(text);
  progress_->setValue(0);
  progress_->show();
  last_progress_events_ = 0;
}

void MainWindow::EndBusy() {
  busy_ = false;
  progress_->hide();
  status_label_->setText(AppText(sReady));
  grid_->SetBusy(false);
}

void MainWindow::Progress(int percent) {
  if (!busy_) return;
  // Values outside 0..100 are clamped: 120 shows as 100, and -5 as 0.
  progress_->setValue(std::clamp(percent, 0, 100));
  // Keeps the window painted; user input waits until the load or save is
  // over, so no command can start meanwhile.
  qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Events are processed at most once every 40 ms, however often progress is reported.
  if (now - last_progress_events_ >= 40) {
    last_progress_events_ = now;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void MainWindow::RunCommand(const std::function<void()>& command,
                            bool commit_edit) {
  // A command that arrives during a load or save is dropped; it is not queued.
  if (busy_) return;
  RunGuarded([&] {
    // If the open cell edit cannot be committed, the command does not run. The views are still
    // refreshed and the grid refocused below.
    if (commit_edit && grid_->IsEditing() && !grid_->CommitEditing()) return;
    command();
  });
  RefreshViews();
  FocusGrid();
}

void MainWindow::FocusGrid() {
  // While the backstage is visible the grid is hidden, so focus stays where it is.
  if (IsBackstageVisible()) return;
  // A command that started an edit keeps the keyboard in its editor.
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr &&
      (focus == grid_->Editor() || focus == formula_bar_->FormulaEdit()) &&
      grid_->IsEditing())
    return;
  grid_->setFocus();
}

// --- Backstage
// ------------------------------------------------------------------

void MainWindow::ShowBackstage() {
  // Refused while busy, or when an open cell edit fails to commit. The recent list is rebuilt
  // before the backstage appears.
  if (busy_) return;
  if (grid_->IsEditing() && !grid_->CommitEditing()) return;
  RunGuarded([this] { FillRecentList(); });
  backstage_->ShowPage(open_page_);
  stack_->setCurrentWidget(backstage_);
  backstage_->setFocus();
}

void MainWindow::HideBackstage() {
  stack_->setCurrentWidget(main_page_);
  FocusGrid();
}

bool MainWindow::IsBackstageVisible() const {
  return stack_->currentWidget() == backstage_;
}

void MainWindow::FillRecentList() {
  // The list is rebuilt from scratch each time: one heading, then one item per entry in the order
  // recent_ gives them. The path also serves as the item's hint.
  recent_gallery_->Clear();
  recent_gallery_->AddGroup(AppText(sRecentDocuments));
  for (const QString& path : recent_.Entries()) {
    recent_gallery_->AddItem(RecentCaption(path), path, RecentDescription(path))
        ->setIcon(MakeIcon(IconId::kNew));
  }
}

}  // namespace numira
