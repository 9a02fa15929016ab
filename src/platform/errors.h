// Exceptions of the model and the file formats. Messages are resource texts
// (English unless translated) kept as UTF-16; what() gives them in UTF-8.
#ifndef NUMIRA_PLATFORM_ERRORS_H_
#define NUMIRA_PLATFORM_ERRORS_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace numira {

class SpreadSheetError : public std::runtime_error {
 public:
  explicit SpreadSheetError(std::u16string_view message);
  const std::u16string& message() const { return message_; }

 private:
  std::u16string message_;
};

// No format for a file, or no reader or writer.
class SpreadSheetFormatError : public SpreadSheetError {
  using SpreadSheetError::SpreadSheetError;
};
// A reader met broken or hostile content.
class SpreadSheetReaderError : public SpreadSheetError {
  using SpreadSheetError::SpreadSheetError;
};
class SpreadSheetCannotChangePartOfArrayError : public SpreadSheetError {
  using SpreadSheetError::SpreadSheetError;
};
class SpreadSheetCircularReferencesError : public SpreadSheetError {
  using SpreadSheetError::SpreadSheetError;
};

// The user's refusal in a confirmation: ends an operation without a message.
class SilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace numira

#endif  // NUMIRA_PLATFORM_ERRORS_H_
