// Saving a widget's picture for the screenshot tests.
#ifndef NUMIRA_TESTS_APP_SCREENSHOT_SUPPORT_H_
#define NUMIRA_TESTS_APP_SCREENSHOT_SUPPORT_H_

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace numira {

// Grabs the widget into NUMIRA_SCREENSHOT_DIR/name.
inline void SaveScreenshot(QWidget* widget, const QString& name) {
  QDir().mkpath(QStringLiteral(NUMIRA_SCREENSHOT_DIR));
  QPixmap picture = widget->grab();
  ASSERT_FALSE(picture.isNull());
  QString path = QStringLiteral(NUMIRA_SCREENSHOT_DIR "/") + name;
  ASSERT_TRUE(picture.save(path)) << path.toStdString();
}

// Grabs the screen around the widget's window, with the popups over it
// (function lists, tips), into NUMIRA_SCREENSHOT_DIR/name; the window alone
// where the platform has no screen to grab.
inline void SaveScreenScreenshot(QWidget* widget, const QString& name) {
  QDir().mkpath(QStringLiteral(NUMIRA_SCREENSHOT_DIR));
  QWidget* window = widget->window();
  QPixmap picture;
  if (QScreen* screen = window->screen()) {
    QRect frame = window->frameGeometry();
    picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(),
                                 frame.height());
  }
  if (picture.isNull()) picture = window->grab();
  ASSERT_FALSE(picture.isNull());
  QString path = QStringLiteral(NUMIRA_SCREENSHOT_DIR "/") + name;
  ASSERT_TRUE(picture.save(path)) << path.toStdString();
}

}  // namespace numira

#endif  // NUMIRA_TESTS_APP_SCREENSHOT_SUPPORT_H_
