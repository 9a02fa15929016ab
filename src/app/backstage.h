// The backstage view: a full-window page behind the ribbon's application
// button, with a column of pages on the left (each runs a command or shows
// its content on the right) and, after the pages, link buttons.
#ifndef NUMIRA_APP_BACKSTAGE_H_
#define NUMIRA_APP_BACKSTAGE_H_

#include <QList>
#include <QWidget>
#include <functional>

class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace numira {

class BackstageView : public QWidget {
  Q_OBJECT
 public:
  explicit BackstageView(QWidget* parent = nullptr);

  // A page whose click runs the command and then closes the view.
  QToolButton* AddCommandPage(const QString& caption,
                              const QString& object_name,
                              std::function<void()> command);
  // A page that shows its content.
  QToolButton* AddContentPage(const QString& caption,
                              const QString& object_name, QWidget* content);
  // A button after the pages.
  QToolButton* AddLinkButton(const QString& caption, const QString& object_name,
                             std::function<void()> command);
  // Shows a content page's content (the page shown first when opening).
  void ShowPage(QToolButton* page);
  QToolButton* CurrentPage() const { return current_; }
  QList<QToolButton*> Pages() const { return pages_; }

 signals:
  void CloseRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QToolButton* NewEntry(const QString& caption, const QString& object_name);

  QVBoxLayout* column_;
  int link_insert_ = 0;
  QStackedWidget* contents_;
  QList<QToolButton*> pages_;
  QList<QWidget*> page_contents_;  // nullptr for command pages
  QToolButton* current_ = nullptr;
};

}  // namespace numira

#endif  // NUMIRA_APP_BACKSTAGE_H_
