// Numira: start-up. The interface texts become Italian and the file formats
// register before any workbook exists; then the main window is created,
// shown (maximised) and the message loop runs until it closes.
#include <QApplication>

#include "app/app_texts.h"
#include "app/error_handler.h"
#include "app/main_window.h"
#include "formats/formats.h"
#include "platform/resources.h"

int main(int argc, char** argv) {
  numira::TranslateCoreTexts();
  numira::TranslateApplicationTexts();
  numira::RegisterStandardFileFormats();

  numira::NumiraApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("numira"));
  // No display name: the platform would add it to every window title, and
  // the main window's title is "Numira [file name]".
  QApplication::setApplicationVersion(QStringLiteral(NUMIRA_VERSION));

  numira::MainWindow window;
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  window.SetCommandLine(arguments);
  window.show();
  return QApplication::exec();
}
