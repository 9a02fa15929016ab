/*
 * Builds the ribbon's widgets and their layouts. Ribbon stacks a quick access row, a row holding
 * the application button and a QTabBar, and a QStackedWidget of RibbonTab pages. The bar index,
 * the position in tabs_ and the page are kept equal, and every lookup from a tab to its index
 * relies on that. RibbonTab lines up RibbonGroups. Each group lays out large buttons, columns of
 * up to three small buttons and other widgets in one row above its caption. RibbonGallery fills
 * grids of flat buttons in groups, and MakeGalleryMenu places a gallery in a QMenu. A click closes
 * the menus and reports the item's index.
 */
#include "app/ribbon.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace numira {

namespace {

// This is the height of every group. The page stack is 6 pixels taller (100) to hold the tab's
// 2-pixel top and bottom margins and the stack's 1-pixel top and bottom borders.
constexpr int kGroupHeight = 94;
// Namespaced classes appear as numira--Ribbon and numira--RibbonGroup because Qt style sheets
// write "::" as "--". The #names match object names set in the code below.
const char kRibbonStyle[] = R"(
numira--Ribbon { background: #f3f3f3; }
QTabBar#RibbonTabBar { background: transparent; }
QTabBar#RibbonTabBar::tab {
  background: transparent; border: 1px solid transparent;
  padding: 4px 14px; margin-right: 1px; color: #303030;
}
QTabBar#RibbonTabBar::tab:selected {
  background: #fbfbfb; border: 1px solid #d4d4d4; border-bottom-color: #fbfbfb;
  color: #217346;
}
QTabBar#RibbonTabBar::tab:hover:!selected { color: #217346; }
QStackedWidget#RibbonPages {
  background: #fbfbfb; border-top: 1px solid #d4d4d4;
  border-bottom: 1px solid #d4d4d4;
}
QToolButton#ApplicationButton {
  background: #217346; color: white; border: none; padding: 4px 16px;
  font-weight: bold;
}
QToolButton#ApplicationButton:hover { background: #2a8a56; }
numira--RibbonGroup { border: none; border-right: 1px solid #e1e1e1; }
QLabel#RibbonGroupCaption { color: #666666; }
numira--RibbonGroup QToolButton, QWidget#QuickAccessToolbar QToolButton {
  border: 1px solid transparent; border-radius: 2px; padding: 1px;
}
numira--RibbonGroup QToolButton:hover, QWidget#QuickAccessToolbar QToolButton:hover {
  background: #dff0e6; border-color: #9fd5b7;
}
numira--RibbonGroup QToolButton::menu-indicator { image: none; }
)";

const char kGalleryStyle[] = R"(
QPushButton {
  border: 1px solid transparent; text-align: left; padding: 3px 10px;
  background: transparent;
}
QPushButton:hover { background: #dff0e6; border-color: #9fd5b7; }
QLabel#GalleryGroupCaption {
  background: #eeeeee; color: #444444; font-weight: bold; padding: 3px 6px;
}
)";

// Closes the menu a gallery sits in and the menus that opened it.
void CloseMenus(QWidget* widget) {
  QWidget* window = widget->window();
  // The walk goes outward: each hidden menu's parent widget leads to the window that opened it. It
  // stops at the first window that is not a QMenu, or at a menu without a parent, because
  // qobject_cast of nullptr gives nullptr.
  while (auto* menu = qobject_cast<QMenu*>(window)) {
    menu->hide();
    QWidget* parent = menu->parentWidget();
    window = parent ? parent->window() : nullptr;
    // Without this break, a menu whose parent's window is the menu itself would be visited
    // forever.
    if (window == menu) break;
  }
}

}  // namespace

// --- RibbonGallery ---------------------------------------------------------

RibbonGallery::RibbonGallery(Style style, QWidget* parent)
    : QWidget(parent), style_(style), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(2, 2, 2, 2);
  layout_->setSpacing(2);
  // The trailing stretch keeps groups packed at the top. AddGroup inserts before it, at count() -
  // 1.
  layout_->addStretch(1);
  setStyleSheet(kGalleryStyle);
}

void RibbonGallery::AddGroup(const QString& caption) {
  Group group;
  group.label = new QLabel(caption, this);
  group.label->setObjectName(QStringLiteral("GalleryGroupCaption"));
  // A group made without a caption, such as the one AddItem creates when there is none, shows no
  // caption bar.
  group.label->setVisible(!caption.isEmpty());
  group.body = new QWidget(this);
  group.grid = new QGridLayout(group.body);
  group.grid->setContentsMargins(0, 0, 0, 0);
  group.grid->setSpacing(0);
  // Before the trailing stretch.
  layout_->insertWidget(layout_->count() - 1, group.label);
  layout_->insertWidget(layout_->count() - 1, group.body);
  groups_.append(group);
}

QPushButton* RibbonGallery::AddItem(const QString& caption, const QString& hint,
                                    const QString& description) {
  if (groups_.isEmpty()) AddGroup();
  Group& group = groups_.back();
  auto* button = new QPushButton(group.body);
  // The caption becomes the object name, so findChild can locate the button by its caption.
  button->setObjectName(caption);
  button->setFlat(true);
  button->setToolTip(hint);
  button->setFocusPolicy(Qt::NoFocus);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // List style uses one column, with the description on a second line under the caption and a
  // taller button for a 32-pixel icon.
  if (style_ == Style::kList) {
    button->setText(description.isEmpty() ? caption
                                          : caption + u'\n' + description);
    button->setMinimumHeight(48);
    button->setIconSize(QSize(32, 32));
    group.grid->addWidget(button, group.count, 0);
  } else {
    button->setText(caption);
    // Menu style fills columns top to bottom. The 23rd item of a group (count 22) goes to row 0 of
    // column 1.
    group.grid->addWidget(button, group.count % kRowsPerColumn,
                          group.count / kRowsPerColumn);
  }
  ++group.count;
  // The index counts items across all groups, so it matches Item, ItemCaption and ItemHint and the
  // index in ItemClicked.
  int index = static_cast<int>(items_.size());
  items_.append({caption, hint, button});
  connect(button, &QPushButton::clicked, this, [this, index] {
    // The menus are hidden before the signal is emitted, so handlers run with them already closed.
    CloseMenus(this);
    emit ItemClicked(index);
  });
  return button;
}

void RibbonGallery::Clear() {
  for (Group& group : groups_) {
    delete group.label;
    // Deleting each body also deletes the buttons that are its children, along with their click
    // connections. After the lists are cleared, item indices start again at 0.
    delete group.body;
  }
  groups_.clear();
  items_.clear();
}

QStringList RibbonGallery::Captions() const {
  QStringList captions;
  for (const Entry& entry : items_) captions << entry.caption;
  return captions;
}

QMenu* MakeGalleryMenu(const QString& caption, RibbonGallery* gallery,
                       QWidget* parent) {
  auto* menu = new QMenu(caption, parent);
  auto* action = new QWidgetAction(menu);
  // The menu becomes the gallery's parent and owner. QWidgetAction then shows the gallery as the
  // menu's content.
  gallery->setParent(menu);
  action->setDefaultWidget(gallery);
  menu->addAction(action);
  return menu;
}

// --- RibbonGroup -----------------------------------------------------------

RibbonGroup::RibbonGroup(const QString& caption, QWidget* parent)
    : QFrame(parent) {
  // The caption doubles as the object name for lookups.
  setObjectName(caption);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 2, 4, 1);
  column->setSpacing(0);
  row_ = new QHBoxLayout;
  row_->setSpacing(1);
  // A stretch factor of 1 gives the button row all the height the caption label does not take.
  column->addLayout(row_, 1);
  caption_ = new QLabel(caption, this);
  caption_->setObjectName(QStringLiteral("RibbonGroupCaption"));
  caption_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  column->addWidget(caption_);
  setFixedHeight(kGroupHeight);
}

QToolButton* RibbonGroup::AddLargeButton(QAction* action) {
  auto* button = new QToolButton(this);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setIconSize(QSize(32, 32));
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  row_->addWidget(button);
  // Clearing small_column_ makes the next small button open a fresh column to the right of this
  // button, instead of joining an earlier column.
  small_column_ = nullptr;
  buttons_.append(button);
  return button;
}

QToolButton* RibbonGroup::AddLargeMenuButton(const QString& caption,
                                             const QIcon& icon, QMenu* menu) {
  auto* button = new QToolButton(this);
  button->setObjectName(caption);
  button->setText(caption);
  button->setIcon(icon);
  button->setMenu(menu);
  // InstantPopup opens the menu on any press, because the button has no default action to run.
  button->setPopupMode(QToolButton::InstantPopup);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setIconSize(QSize(32, 32));
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  // Passing the menu's own window flags keeps it a popup window while the button takes ownership.
  // setParent without flags would reset them and make the menu a child widget.
  menu->setParent(button, menu->windowFlags());
  row_->addWidget(button);
  small_column_ = nullptr;
  buttons_.append(button);
  return button;
}

QToolButton* RibbonGroup::AddSmallButton(QAction* action) {
  // A new column starts when none is open or the open one holds three. For example, the fourth
  // small button in a row starts a second column.
  if (small_column_ == nullptr || small_count_ == 3) {
    small_column_ = new QVBoxLayout;
    small_column_->setSpacing(0);
    small_column_->addStretch(1);
    row_->addLayout(small_column_);
    small_count_ = 0;
  }
  auto* button = new QToolButton(this);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIconSize(QSize(16, 16));
  // Inserting before the column's trailing stretch packs the buttons at its top.
  small_column_->insertWidget(small_column_->count() - 1, button);
  ++small_count_;
  buttons_.append(button);
  return button;
}

void RibbonGroup::AddWidget(QWidget* widget) {
  // The widget is reparented into the group but is not listed in buttons_.
  widget->setParent(this);
  row_->addWidget(widget);
  small_column_ = nullptr;
}

QString RibbonGroup::Caption() const { return caption_->text(); }
void RibbonGroup::SetCaption(const QString& caption) {
  caption_->setText(caption);
}

// --- RibbonTab -------------------------------------------------------------

RibbonTab::RibbonTab(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption), layout_(new QHBoxLayout(this)) {
  layout_->setContentsMargins(2, 2, 2, 2);
  layout_->setSpacing(0);
  layout_->addStretch(1);
}

RibbonGroup* RibbonTab::AddGroup(const QString& caption) {
  auto* group = new RibbonGroup(caption, this);
  // Groups go before the trailing stretch, so they stay left-aligned in the order they were added.
  layout_->insertWidget(layout_->count() - 1, group);
  groups_.append(group);
  return group;
}

// --- Ribbon ----------------------------------------------------------------

Ribbon::Ribbon(QWidget* parent) : QWidget(parent) {
  // WA_StyledBackground lets the style sheet's background rule paint on this plain QWidget
  // subclass.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(kRibbonStyle);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* quick = new QWidget(this);
  quick->setObjectName(QStringLiteral("QuickAccessToolbar"));
  quick_layout_ = new QHBoxLayout(quick);
  quick_layout_->setContentsMargins(4, 2, 4, 2);
  quick_layout_->setSpacing(1);
  quick_layout_->addStretch(1);
  column->addWidget(quick);

  auto* tabs_row = new QHBoxLayout;
  tabs_row->setContentsMargins(0, 0, 0, 0);
  tabs_row->setSpacing(4);
  app_button_ = new QToolButton(this);
  app_button_->setObjectName(QStringLiteral("ApplicationButton"));
  connect(app_button_, &QToolButton::clicked, this,
          &Ribbon::ApplicationButtonClicked);
  tabs_row->addWidget(app_button_);
  tab_bar_ = new QTabBar(this);
  tab_bar_->setObjectName(QStringLiteral("RibbonTabBar"));
  tab_bar_->setDrawBase(false);
  tab_bar_->setExpanding(false);
  tabs_row->addWidget(tab_bar_);
  tabs_row->addStretch(1);
  column->addLayout(tabs_row);

  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("RibbonPages"));
  pages_->setFixedHeight(kGroupHeight + 6);
  column->addWidget(pages_);
  connect(tab_bar_, &QTabBar::currentChanged, this, [this](int index) {
    // The bounds check covers currentChanged reporting -1 when the bar becomes empty.
    if (index >= 0 && index < tabs_.size())
      pages_->setCurrentWidget(tabs_[index]);
  });
}

void Ribbon::SetApplicationButtonText(const QString& text) {
  app_button_->setText(text);
}

void Ribbon::AddQuickAccessAction(QAction* action) {
  auto* button = new QToolButton(this);
  button->setDefaultAction(action);
  button->setAutoRaise(true);
  button->setIconSize(QSize(16, 16));
  // The "Quick" prefix keeps this button's object name apart from the action's own name.
  button->setObjectName(QStringLiteral("Quick") + action->objectName());
  quick_layout_->insertWidget(quick_layout_->count() - 1, button);
  quick_actions_.append(action);
}

RibbonTab* Ribbon::AddTab(const QString& caption, const QString& object_name) {
  auto* tab = new RibbonTab(caption, pages_);
  tab->setObjectName(object_name);
  // The page and the tabs_ entry are added before the bar's tab. Adding the first tab emits
  // currentChanged(0), and the handler looks that index up in tabs_.
  pages_->addWidget(tab);
  tabs_.append(tab);
  tab_bar_->addTab(caption);
  return tab;
}

int Ribbon::IndexOf(RibbonTab* tab) const {
  // This returns -1 for a tab not in this ribbon. The callers below then do nothing, or report it
  // as not visible.
  return static_cast<int>(tabs_.indexOf(tab));
}

void Ribbon::SetTabVisible(RibbonTab* tab, bool visible) {
  int index = IndexOf(tab);
  // A hidden tab keeps its index, its page and its place in tabs_.
  if (index >= 0) tab_bar_->setTabVisible(index, visible);
}

bool Ribbon::IsTabVisible(RibbonTab* tab) const {
  int index = IndexOf(tab);
  return index >= 0 && tab_bar_->isTabVisible(index);
}

void Ribbon::SetCurrentTab(RibbonTab* tab) {
  int index = IndexOf(tab);
  if (index < 0) return;
  tab_bar_->setCurrentIndex(index);
  // The stack is set directly as well, so it follows even when the bar emits no currentChanged
  // because the index was already current.
  pages_->setCurrentWidget(tab);
}

RibbonTab* Ribbon::CurrentTab() const {
  int index = tab_bar_->currentIndex();
  // This returns nullptr while the ribbon has no tabs.
  return index >= 0 && index < tabs_.size() ? tabs_[index] : nullptr;
}

}  // namespace numira
