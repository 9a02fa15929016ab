// Exceptions of the model and the file formats. Messages are resource texts
// (English unless translated) kept as UTF-16; what() gives them in UTF-8.
#ifndef NUMIRA_PLATFORM_ERRORS_H_
#define NUMIRA_PLATFORM_ERRORS_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace numira {

class Error : public std::runtime_error {
 public:
  explicit Error(std::u16string_view message);
  const std::u16string& message() const { return message_; }

 private:
  std::u16string message_;
};

// No format for a file, or no reader or writer.
class FormatError : public Error {
  using Error::Error;
};
// A reader met broken or hostile content.
class ReaderError : public Error {
  using Error::Error;
};
class PartOfArrayError : public Error {
  using Error::Error;
};
class CircularReferenceError : public Error {
  using Error::Error;
};

// The user's refusal in a confirmation: ends an operation without a message.
class SilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace numira

#endif  // NUMIRA_PLATFORM_ERRORS_H_
