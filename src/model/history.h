// The edit history: every recorded change is a reversible command, commands
// group into actions, and one action is one undo step.
#ifndef NUMIRA_MODEL_HISTORY_H_
#define NUMIRA_MODEL_HISTORY_H_

#include <memory>
#include <string>
#include <vector>

#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {

class History;
class HistoryAction;

class HistoryCommand {
 public:
  virtual ~HistoryCommand() = default;
  // Runs once when the command joins its action.
  virtual void Initialize(Workbook& /*workbook*/) {}
  // The kind of action a stand-alone command of this kind opens.
  virtual HistoryActionKind ActionKind() const {
    return HistoryActionKind::kPlain;
  }
  // Whether `other` may join the action this command began.
  virtual bool CompatibleWith(const HistoryCommand& /*other*/) const {
    return false;
  }
  virtual void Undo(Workbook& workbook) = 0;
  // Most commands exchange one kept state with the model: the same both ways.
  virtual void Redo(Workbook& workbook) { Undo(workbook); }
  virtual bool IsCellCommand() const { return false; }
  virtual bool IsStyleCommand() const { return false; }
  // Approximate memory the command keeps (benchmarks).
  virtual size_t MemoryUsage() const { return sizeof(*this); }
};

class HistoryAction {
 public:
  HistoryAction(HistoryActionKind kind, Workbook* workbook);
  HistoryActionKind kind() const { return kind_; }
  // The fixed text naming the step ("Cell Editing", "Cells Merge"...).
  std::u16string Description() const;
  bool AcceptsCommand(const HistoryCommand& command) const;
  int CommandCount() const { return static_cast<int>(commands_.size()); }
  HistoryCommand* Commands(int index) const { return commands_[index].get(); }
  Sheet* sheet() const { return sheet_; }

 private:
  friend class History;
  void Undo(Workbook& workbook);
  void Redo(Workbook& workbook);
  HistoryActionKind kind_;
  Sheet* sheet_;
  Selection selection_;
  std::vector<std::unique_ptr<HistoryCommand>> commands_;
};

class History : public ChangeRecorder {
 public:
  explicit History(Workbook* workbook) : workbook_(workbook) {}
  ~History() override;

  // Records one command (freed when not recording or refused).
  void AddCommand(std::unique_ptr<HistoryCommand> command);
  void BeginAction(HistoryActionKind kind) override;
  void EndAction() override { EndAction(false); }
  void EndAction(bool cancel);
  void Undo(int count = 1);
  void Redo(int count = 1);
  void Clear();
  // Suspends recording; the Unlock that ends the last Lock clears the lists.
  void Lock() { ++lock_count_; }
  void Unlock();
  bool IsLocked() const;
  bool IsProcessing() const { return processing_count_ > 0; }
  bool IsRecording() const override { return !IsLocked() && !IsProcessing(); }
  int UndoCount() const { return static_cast<int>(undo_.size()); }
  int RedoCount() const { return static_cast<int>(redo_.size()); }
  HistoryAction* UndoActions(int index) const;
  HistoryAction* RedoActions(int index) const;
  // Memory kept by all recorded commands (benchmarks).
  size_t MemoryUsage() const;

  // ChangeRecorder: the model reports each change before it makes it.
  void CellValueChanging(Cell* cell) override;
  void CellStyleChanging(Cell* cell) override;
  void CellCreating(Sheet* sheet, int32_t row, int32_t column) override;
  void CellDeleting(Cell* cell) override;
  void ItemStyleChanging(SheetItem* item) override;
  void ItemChanging(SheetItem* item) override;
  void MergeChanging(Sheet* sheet, const CellArea& area, bool adding) override;
  void HyperlinkChanging(Hyperlinks* list, int index, bool adding,
                         bool deleting) override;
  void ContainerChanging(DrawingObject* container,
                         ContainerChange change) override;
  void NameChanging(const std::u16string& caption, Sheet* scope) override;

 private:
  void Changed();
  void Replay(bool undo, int count);

  Workbook* workbook_;
  std::vector<std::unique_ptr<HistoryAction>> undo_;
  std::vector<std::unique_ptr<HistoryAction>> redo_;
  HistoryAction* current_ = nullptr;
  std::unique_ptr<HistoryAction> open_;  // the action of an open BeginAction
  int lock_count_ = 0;
  int processing_count_ = 0;
  int depth_ = 0;
};

}  // namespace numira

#endif  // NUMIRA_MODEL_HISTORY_H_
