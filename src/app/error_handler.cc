/*
 * Turns exceptions into messages and shows them. ExceptionMessage maps an exception to text.
 * ReportCurrentException rethrows the exception being handled so a SilentAbort is dropped, and
 * shows any other one over the active window. NumiraApplication::notify wraps each event dispatch
 * so that an escaping exception gets reported.
 */
#include "app/error_handler.h"

#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/qt_text.h"
#include "platform/errors.h"

namespace numira {

QString ExceptionMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const SilentAbort&) {
    return {};
  } catch (const Error& e) {
    return ToQString(e.message());
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return AppText(sUnknownError);
  }
}

void ReportCurrentException() {
  std::exception_ptr error = std::current_exception();
  try {
    // Rethrowing is the only way to test the exception's type; the same pointer is passed on to
    // ExceptionMessage afterwards.
    std::rethrow_exception(error);
  } catch (const SilentAbort&) {
    return;  // a refusal: nothing to say
  } catch (...) {
  }
  QString message = ExceptionMessage(error);
  Dialogs().ShowException(QApplication::activeWindow(), AppText(sAppTitle),
                          message);
}

NumiraApplication::NumiraApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool NumiraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportCurrentException();
    // The failed event counts as not handled, and the program goes on.
    return false;
  }
}

}  // namespace numira
