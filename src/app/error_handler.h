// The general error handler: an exception raised by a command, a load, a
// save or the window's start-up is shown in a box titled with the
// application's title, and the program goes on. A SilentAbort (the user's
// refusal) ends the command without a message.
#ifndef NUMIRA_APP_ERROR_HANDLER_H_
#define NUMIRA_APP_ERROR_HANDLER_H_

#include <QApplication>
#include <exception>

namespace numira {

// Shows the exception being handled (call from a catch block).
void ReportCurrentException();

// The message an exception shows; empty for a SilentAbort.
QString ExceptionMessage(std::exception_ptr error);

// Runs a command; an exception is reported and false returned.
template <class F>
bool RunGuarded(F&& command) {
  try {
    command();
    return true;
  } catch (...) {
    ReportCurrentException();
    return false;
  }
}

// The application object: every event handler runs inside the general
// error handler, so a failing handler never ends the program.
class NumiraApplication : public QApplication {
 public:
  NumiraApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace numira

#endif  // NUMIRA_APP_ERROR_HANDLER_H_
