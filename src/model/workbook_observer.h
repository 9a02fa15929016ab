// What a workbook tells the one who shows it.

#pragma once

#include <string>
#include <string_view>

namespace numira {

// How a password request ended.
enum class PasswordAnswer : unsigned char {
  kNoAnswer,  // nobody was there to ask
  kCancelled,
  kGiven,
};

// Receives a workbook's notifications; every method does nothing unless
// overridden. A workbook has at most one observer (Workbook::SetObserver),
// which must outlive it or be removed first.
class WorkbookObserver {
 public:
  virtual ~WorkbookObserver() = default;

  // Cell contents changed (after the recalculation they caused).
  virtual void DataChanged() {}
  // Sizes, styles or anything else the view lays out changed.
  virtual void LayoutChanged() {}
  // Another sheet became the current one.
  virtual void ActiveSheetChanged() {}
  // The undo or redo list changed.
  virtual void HistoryChanged() {}
  // Progress of a load or save, 0..100.
  virtual void Progress(int /*percent*/) {}
  // Raised once when changes create circular references (the text is the
  // warning to show); again only after they went away and came back.
  virtual void CircularReference(std::u16string_view /*warning*/) {}
  // Asks whether an edit may go on (OK) or not (Cancel); yes when nobody
  // is there to answer.
  virtual bool Confirm(std::u16string_view /*question*/) { return true; }
  // Asks for the password that opens an encrypted file.
  virtual PasswordAnswer RequestPassword(std::u16string* /*password*/) {
    return PasswordAnswer::kNoAnswer;
  }
};

}  // namespace numira
