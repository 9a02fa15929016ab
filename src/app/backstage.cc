/*
 * Builds a full-window view with a fixed-width green column of buttons on the left and a stacked
 * content area on the right. The constructor lays out a back button, a gap and a stretch, and
 * records the column's item count in link_insert_, which is one past the stretch. Each added page
 * is inserted just before the stretch and moves that index on, while link buttons are appended
 * after it. Command pages run their command and then emit CloseRequested. Content pages are
 * checkable and switch the stack through ShowPage. Escape and the back button also emit
 * CloseRequested, so closing is left to whoever listens to it.
 */
#include "app/backstage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app_texts.h"
#include "app/icons.h"

namespace numira {

namespace {
// The style sheet selects widgets by object name, so the column, content and back button must keep
// the names the constructor gives them; the checked style marks the content page being shown.
const char kStyle[] = R"(
QWidget#BackstageColumn { background: #217346; }
QWidget#BackstageColumn QToolButton {
  color: white; background: transparent; border: none; text-align: left;
  padding: 9px 22px; font-size: 11pt;
}
QWidget#BackstageColumn QToolButton:hover { background: #2a8a56; }
QWidget#BackstageColumn QToolButton:checked { background: #0e5c2f; }
QWidget#BackstageColumn QToolButton#BackstageBack { padding: 12px 16px; }
QWidget#BackstageContent { background: white; }
)";
}  // namespace

BackstageView::BackstageView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Backstage"));
  setStyleSheet(kStyle);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* column_widget = new QWidget(this);
  column_widget->setObjectName(QStringLiteral("BackstageColumn"));
  // A plain QWidget paints its style-sheet background only with WA_StyledBackground set.
  column_widget->setAttribute(Qt::WA_StyledBackground);
  column_widget->setFixedWidth(230);
  column_ = new QVBoxLayout(column_widget);
  column_->setContentsMargins(0, 0, 0, 12);
  column_->setSpacing(0);
  auto* back = new QToolButton(column_widget);
  back->setObjectName(QStringLiteral("BackstageBack"));
  back->setIcon(MakeIcon(IconId::kBack));
  back->setIconSize(QSize(28, 28));
  back->setToolTip(AppText(sBackstageBack));
  connect(back, &QToolButton::clicked, this, &BackstageView::CloseRequested);
  column_->addWidget(back);
  column_->addSpacing(8);
  column_->addStretch(1);
  // After the back button, the spacing and the stretch, the count is 3; the first page goes in at
  // index 2, ahead of the stretch, and link_insert_ becomes 4.
  link_insert_ = column_->count();
  row->addWidget(column_widget);

  contents_ = new QStackedWidget(this);
  contents_->setObjectName(QStringLiteral("BackstageContent"));
  contents_->setAttribute(Qt::WA_StyledBackground);
  // An empty placeholder at index 0 keeps the right side blank until a content page is shown.
  contents_->addWidget(new QWidget(contents_));
  row->addWidget(contents_, 1);
}

QToolButton* BackstageView::NewEntry(const QString& caption,
                                     const QString& object_name) {
  auto* button = new QToolButton(this);
  button->setObjectName(object_name);
  button->setText(caption);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

QToolButton* BackstageView::AddCommandPage(const QString& caption,
                                           const QString& object_name,
                                           std::function<void()> command) {
  QToolButton* button = NewEntry(caption, object_name);
  // Pages go before the stretch that separates them from the links.
  column_->insertWidget(link_insert_ - 1, button);
  // Keeps link_insert_ one past the stretch, so the next page lands right after this one.
  ++link_insert_;
  pages_.append(button);
  // A null entry keeps page_contents_ index-aligned with pages_ and marks a page that ShowPage
  // ignores.
  page_contents_.append(nullptr);
  connect(button, &QToolButton::clicked, this, [this, command] {
    // The view closes after the page's command, whatever its outcome.
    struct Closer {
      BackstageView* view;
      // Emitting from a destructor ties the signal to leaving this scope, so it fires both when
      // command() returns and while an exception unwinds.
      ~Closer() { emit view->CloseRequested(); }
    } closer{this};
    command();
  });
  return button;
}

QToolButton* BackstageView::AddContentPage(const QString& caption,
                                           const QString& object_name,
                                           QWidget* content) {
  QToolButton* button = NewEntry(caption, object_name);
  // Only checkable buttons take part in ShowPage's checked-state sweep, so command pages and links
  // never look selected.
  button->setCheckable(true);
  column_->insertWidget(link_insert_ - 1, button);
  ++link_insert_;
  pages_.append(button);
  page_contents_.append(content);
  // QStackedWidget::addWidget reparents the content into the stack.
  contents_->addWidget(content);
  connect(button, &QToolButton::clicked, this,
          [this, button] { ShowPage(button); });
  return button;
}

QToolButton* BackstageView::AddLinkButton(const QString& caption,
                                          const QString& object_name,
                                          std::function<void()> command) {
  QToolButton* button = NewEntry(caption, object_name);
  // Links are appended after the stretch, which pushes them to the bottom of the column.
  column_->addWidget(button);
  // Unlike a command page, a link leaves the view open.
  connect(button, &QToolButton::clicked, this, [command] { command(); });
  return button;
}

void BackstageView::ShowPage(QToolButton* page) {
  qsizetype index = pages_.indexOf(page);
  // An unknown button or a command page changes nothing, and current_ keeps its old value.
  if (index < 0 || page_contents_[index] == nullptr) return;
  for (QToolButton* other : pages_) {
    // Every other content page is unchecked, so only the page being shown stays checked.
    if (other->isCheckable()) other->setChecked(other == page);
  }
  contents_->setCurrentWidget(page_contents_[index]);
  current_ = page;
}

void BackstageView::keyPressEvent(QKeyEvent* event) {
  // Escape closes the view like the back button; every other key goes to QWidget's default
  // handling.
  if (event->key() == Qt::Key_Escape) {
    emit CloseRequested();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace numira
