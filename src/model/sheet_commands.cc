#include "model/sheet_commands.h"

#include <utility>

#include "model/history.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

// Formulas name sheets by pointer, so a caption or a place is all a sheet
// command brings back; both exchange the kept state with the sheet's.
class RenameCommand : public HistoryCommand {
 public:
  RenameCommand(Sheet* sheet, std::u16string caption)
      : sheet_(sheet), caption_(std::move(caption)) {}
  void Undo(Workbook&) override {
    std::u16string now = sheet_->Caption();
    sheet_->SetCaption(caption_);
    caption_ = std::move(now);
  }

 private:
  Sheet* sheet_;
  std::u16string caption_;
};

class MoveCommand : public HistoryCommand {
 public:
  MoveCommand(Sheet* sheet, int index) : sheet_(sheet), index_(index) {}
  void Undo(Workbook& book) override {
    int now = book.IndexOfSheet(sheet_);
    if (now < 0) return;
    book.MoveSheet(sheet_, index_);
    index_ = now;
  }

 private:
  Sheet* sheet_;
  int index_;
};

// A sheet in or out of the workbook: the command keeps it while it is out,
// so that its cells, and the references the other commands of its step
// bring back, are the same objects.
class PresenceCommand : public HistoryCommand {
 public:
  PresenceCommand(Sheet* sheet, std::unique_ptr<Sheet> detached, int index)
      : sheet_(sheet), detached_(std::move(detached)), index_(index) {}
  void Undo(Workbook& book) override {
    if (detached_) {
      book.AttachSheet(std::move(detached_), index_);
    } else {
      index_ = book.IndexOfSheet(sheet_);
      if (index_ >= 0) detached_ = book.DetachSheet(sheet_);
    }
  }

 private:
  Sheet* sheet_;
  std::unique_ptr<Sheet> detached_;
  int index_;
};

}  // namespace

std::unique_ptr<HistoryCommand> SheetInsertedCommand(Sheet* sheet) {
  return std::make_unique<PresenceCommand>(sheet, nullptr, -1);
}

std::unique_ptr<HistoryCommand> SheetDeletedCommand(
    std::unique_ptr<Sheet> sheet, int index) {
  Sheet* raw = sheet.get();
  return std::make_unique<PresenceCommand>(raw, std::move(sheet), index);
}

std::unique_ptr<HistoryCommand> SheetRenamedCommand(
    Sheet* sheet, std::u16string old_caption) {
  return std::make_unique<RenameCommand>(sheet, std::move(old_caption));
}

std::unique_ptr<HistoryCommand> SheetMovedCommand(Sheet* sheet, int old_index) {
  return std::make_unique<MoveCommand>(sheet, old_index);
}

}  // namespace numira
