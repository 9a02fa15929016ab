// The ribbon: an application button, a quick access toolbar, a bar of tabs
// and, under it, the selected tab's groups of large and small buttons with
// their captions. Menus may hold galleries: groups of captioned items.
#ifndef NUMIRA_APP_RIBBON_H_
#define NUMIRA_APP_RIBBON_H_

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QIcon;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace numira {

// Groups of items, each a flat button with a caption and a hint; shown in a
// menu (several columns) or in the backstage view (one column with hints).
class RibbonGallery : public QWidget {
  Q_OBJECT
 public:
  enum class Style { kMenu, kList };
  explicit RibbonGallery(Style style = Style::kMenu, QWidget* parent = nullptr);

  // A new group; items go to the last group.
  void AddGroup(const QString& caption = {});
  // Appends an item to the last group (a group is made when there is none).
  QPushButton* AddItem(const QString& caption, const QString& hint = {},
                       const QString& description = {});
  void Clear();
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  QPushButton* Item(int index) const { return items_[index].button; }
  QString ItemCaption(int index) const { return items_[index].caption; }
  QString ItemHint(int index) const { return items_[index].hint; }
  QStringList Captions() const;
  // Items per column of a menu gallery.
  static constexpr int kRowsPerColumn = 22;

 signals:
  void ItemClicked(int index);

 private:
  struct Group {
    QLabel* label;
    QWidget* body;
    QGridLayout* grid;
    int count = 0;
  };
  struct Entry {
    QString caption;
    QString hint;
    QPushButton* button;
  };
  Style style_;
  QVBoxLayout* layout_;
  QList<Group> groups_;
  QList<Entry> items_;
};

// A menu holding one gallery (shown expanded).
QMenu* MakeGalleryMenu(const QString& caption, RibbonGallery* gallery,
                       QWidget* parent);

class RibbonGroup : public QFrame {
  Q_OBJECT
 public:
  explicit RibbonGroup(const QString& caption, QWidget* parent = nullptr);
  QToolButton* AddLargeButton(QAction* action);
  // A large button that opens a menu.
  QToolButton* AddLargeMenuButton(const QString& caption, const QIcon& icon,
                                  QMenu* menu);
  // Small buttons stack three to a column.
  QToolButton* AddSmallButton(QAction* action);
  // Any other control (a panel of combo boxes, say), in a column of its own.
  void AddWidget(QWidget* widget);
  QString Caption() const;
  void SetCaption(const QString& caption);
  QList<QToolButton*> Buttons() const { return buttons_; }

 private:
  QHBoxLayout* row_;
  QVBoxLayout* small_column_ = nullptr;
  int small_count_ = 0;
  QLabel* caption_;
  QList<QToolButton*> buttons_;
};

class RibbonTab : public QWidget {
  Q_OBJECT
 public:
  explicit RibbonTab(const QString& caption, QWidget* parent = nullptr);
  RibbonGroup* AddGroup(const QString& caption);
  QList<RibbonGroup*> Groups() const { return groups_; }
  QString Caption() const { return caption_; }

 private:
  QString caption_;
  QHBoxLayout* layout_;
  QList<RibbonGroup*> groups_;
};

class Ribbon : public QWidget {
  Q_OBJECT
 public:
  explicit Ribbon(QWidget* parent = nullptr);

  QToolButton* ApplicationButton() const { return app_button_; }
  void SetApplicationButtonText(const QString& text);
  void AddQuickAccessAction(QAction* action);
  QList<QAction*> QuickAccessActions() const { return quick_actions_; }

  RibbonTab* AddTab(const QString& caption, const QString& object_name);
  void SetTabVisible(RibbonTab* tab, bool visible);
  bool IsTabVisible(RibbonTab* tab) const;
  void SetCurrentTab(RibbonTab* tab);
  RibbonTab* CurrentTab() const;
  QList<RibbonTab*> Tabs() const { return tabs_; }
  QTabBar* TabBar() const { return tab_bar_; }

 signals:
  void ApplicationButtonClicked();

 private:
  int IndexOf(RibbonTab* tab) const;

  QToolButton* app_button_;
  QHBoxLayout* quick_layout_;
  QList<QAction*> quick_actions_;
  QTabBar* tab_bar_;
  QStackedWidget* pages_;
  QList<RibbonTab*> tabs_;
};

}  // namespace numira

#endif  // NUMIRA_APP_RIBBON_H_
