// Test main of the GUI tests: Italian texts and the file formats, an
// application object, and a private configuration folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/app_texts.h"
#include "app/error_handler.h"
#include "formats/formats.h"
#include "platform/resources.h"

int main(int argc, char** argv) {
  QTemporaryDir config_home;
  qputenv("XDG_CONFIG_HOME", config_home.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  numira::TranslateCoreTexts();
  numira::TranslateApplicationTexts();
  numira::RegisterStandardFileFormats();
  numira::NumiraApplication app(argc, argv);
  QApplication::setApplicationDisplayName(numira::AppText(numira::sAppTitle));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
