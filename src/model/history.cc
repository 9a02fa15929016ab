#include "model/history.h"

#include <algorithm>
#include <optional>

#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/containers.h"
#include "model/defined_names.h"
#include "model/handles.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/shared_strings.h"
#include "model/table_items.h"

namespace numira {

// What history commands may touch inside a cell.
class CellValueAccess {
 public:
  // A cell's value in 32 bytes: kind, the raw bits, and a shared string or
  // a formula's text when there is one.
  struct FormulaState {
    std::u16string text;  // in the workbook's own syntax
    int32_t array_columns = 0, array_rows = 0;
    // A file's formula kept as written comes back as it was (its text, in
    // the file's syntax, would not parse).
    std::optional<FormulaAsWritten> as_written;
  };
  struct Snapshot {
    uint8_t kind = cvkBlank;
    int64_t bits = 0;
    SharedString* string = nullptr;  // one reference while kept
    std::unique_ptr<FormulaState> formula;

    Snapshot() = default;
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    Snapshot(Snapshot&& o) noexcept { *this = std::move(o); }
    Snapshot& operator=(Snapshot&& o) noexcept {
      std::swap(kind, o.kind);
      std::swap(bits, o.bits);
      std::swap(string, o.string);
      std::swap(formula, o.formula);
      return *this;
    }
    ~Snapshot() {
      if (string) string->Release();
    }
  };

  static Snapshot Take(SpreadSheetCell* cell) {
    Snapshot s;
    s.kind = cell->kind_;
    s.bits = cell->value_.i64;
    if (cell->kind_ == cvkString) {
      s.string = cell->value_.string;
      s.string->AddRef();
      s.bits = 0;
    } else if (cell->kind_ == cvkFormula) {
      SpreadSheetFormula* f = cell->value_.formula;
      s.formula = std::make_unique<FormulaState>();
      if (const FormulaAsWritten* kept = f->as_written()) {
        s.formula->text = f->Text(cell->workbook()->ControlFormatSettings());
        s.formula->as_written = *kept;
        s.bits = 0;
        return s;
      }
      s.formula->text = f->AsText(cell->workbook()->ControlFormatSettings());
      s.formula->array_columns = f->array_columns();
      s.formula->array_rows = f->array_rows();
      s.bits = 0;
    }
    return s;
  }

  static void Load(SpreadSheetCell* cell, const Snapshot& s) {
    SpreadSheetCell::Value v;
    v.i64 = s.bits;
    switch (s.kind) {
      case cvkBlank:
        cell->ClearValue();
        return;
      case cvkString:
        cell->SetSharedString(s.string);
        return;
      case cvkFormula: {
        SpreadSheet* book = cell->workbook();
        auto* f = new SpreadSheetFormula(book, cell);
        if (s.formula->as_written) {
          f->KeepAsWritten(s.formula->text, *s.formula->as_written);
          cell->SetFormula(f);
          return;
        }
        ParseFormulaText(s.formula->text, f, book->ControlFormatSettings());
        cell->SetFormula(f);
        if (s.formula->array_columns > 0) {
          f->SetArrayArea(s.formula->array_columns, s.formula->array_rows);
        }
        return;
      }
      default:
        if (cell->SameValue(static_cast<CellValueKind>(s.kind), v)) return;
        cell->StoreValue(static_cast<CellValueKind>(s.kind), v);
        cell->Changed();
    }
  }
};

namespace {

struct CellTarget {
  SpreadSheetTableView* sheet;
  int32_t row;
  int32_t column;
  bool operator==(const CellTarget&) const = default;
};

CellTarget TargetOf(SpreadSheetCell* cell) {
  return {cell->sheet(), cell->RowIndex(), cell->ColumnIndex()};
}

// Commands about one cell: its value, its creation, its style.
class CellTargetCommand : public HistoryCommand {
 public:
  // The cell the command is about, or nullptr (rows and columns).
  virtual const CellTarget* Cell() const = 0;
  // Edits of one cell made one after another form one step.
  bool CompatibleWith(const HistoryCommand& other) const override {
    auto* o = dynamic_cast<const CellTargetCommand*>(&other);
    if (!o || !Cell() || !o->Cell()) return false;
    return *Cell() == *o->Cell();
  }
};

class CellCommand : public CellTargetCommand {
 public:
  explicit CellCommand(CellTarget t) : t_(t) {}
  HistoryActionKind ActionKind() const override {
    return HistoryActionKind::kEditCell;
  }
  bool IsCellCommand() const override { return true; }
  const CellTarget* Cell() const override { return &t_; }
  const CellTarget& target() const { return t_; }

 protected:
  CellTarget t_;
};

class ChangeCellCommand : public CellCommand {
 public:
  ChangeCellCommand(SpreadSheetCell* cell)
      : CellCommand(TargetOf(cell)), kept_(CellValueAccess::Take(cell)) {}
  void Undo(SpreadSheet&) override {
    SpreadSheetCell* cell = t_.sheet->CreateCell(t_.row, t_.column);
    CellValueAccess::Snapshot now = CellValueAccess::Take(cell);
    CellValueAccess::Load(cell, kept_);
    kept_ = std::move(now);
  }
  size_t MemoryUsage() const override {
    return sizeof(*this) +
           (kept_.formula
                ? sizeof(CellValueAccess::FormulaState) +
                      kept_.formula->text.capacity() * sizeof(char16_t)
                : 0);
  }

 private:
  CellValueAccess::Snapshot kept_;
};

class CreateCellCommand : public CellCommand {
 public:
  using CellCommand::CellCommand;
  void Initialize(SpreadSheet&) override {
    cell_existed_ = t_.sheet->Cells(t_.row, t_.column) != nullptr;
    row_existed_ = t_.sheet->Row(t_.row) != nullptr;
    column_existed_ = t_.sheet->Column(t_.column) != nullptr;
  }
  void Undo(SpreadSheet&) override {
    if (cell_existed_) return;
    SpreadSheetCell* cell = t_.sheet->Cells(t_.row, t_.column);
    if (cell && cell->IsAnchored()) return;
    if (cell) t_.sheet->FreeCell(cell);
    if (!row_existed_) {
      SpreadSheetTableRow* row = t_.sheet->Row(t_.row);
      if (row && row->cells().empty()) t_.sheet->Rows().FreeItem(row);
    }
    if (!column_existed_) {
      SpreadSheetTableColumn* column = t_.sheet->Column(t_.column);
      bool used = false;
      for (SpreadSheetTableItem* r : t_.sheet->Rows().list().items()) {
        if (static_cast<SpreadSheetTableRow*>(r)->Cells(t_.column)) used = true;
      }
      if (column && !used) t_.sheet->Columns().FreeItem(column);
    }
  }
  void Redo(SpreadSheet&) override {
    if (!cell_existed_) t_.sheet->CreateCell(t_.row, t_.column);
  }

 private:
  bool cell_existed_ = true, row_existed_ = true, column_existed_ = true;
};

// The style of a cell, or of a row or column.
class ChangeStyleCommand : public CellTargetCommand {
 public:
  ChangeStyleCommand(SpreadSheetCell* cell)
      : cell_(TargetOf(cell)), is_cell_(true), handle_(cell->StyleHandle()) {
    handle_->AddRef();
  }
  ChangeStyleCommand(SpreadSheetTableItem* item)
      : cell_{item->sheet(), item->index(), item->index()},
        is_cell_(false),
        is_rows_(item->owner()->is_rows()),
        handle_(item->StyleHandle()) {
    handle_->AddRef();
  }
  ~ChangeStyleCommand() override { handle_->Release(); }
  HistoryActionKind ActionKind() const override {
    return is_cell_ ? HistoryActionKind::kEditCell
                    : HistoryActionKind::kChangeRowColumnItem;
  }
  bool IsStyleCommand() const override { return true; }
  bool IsCellCommand() const override { return is_cell_; }
  const CellTarget* Cell() const override {
    return is_cell_ ? &cell_ : nullptr;
  }
  void Undo(SpreadSheet&) override { Exchange(); }

 protected:
  void Exchange() {
    CellStyleHandle* now;
    if (is_cell_) {
      SpreadSheetCell* cell = cell_.sheet->CreateCell(cell_.row, cell_.column);
      now = cell->StyleHandle();
      now->AddRef();
      cell->Style().SetHandle(handle_);
    } else {
      SpreadSheetTableItems& items =
          is_rows_ ? cell_.sheet->Rows() : cell_.sheet->Columns();
      SpreadSheetTableItem* item = items.GetOrCreateItem(cell_.row);
      now = item->StyleHandle();
      now->AddRef();
      item->Style().SetHandle(handle_);
    }
    handle_->Release();
    handle_ = now;
  }
  CellTarget cell_;  // for items: row and column both hold the index
  bool is_cell_;
  bool is_rows_ = false;
  CellStyleHandle* handle_;
};

class DeleteCellCommand : public ChangeStyleCommand {
 public:
  using ChangeStyleCommand::ChangeStyleCommand;
  void Undo(SpreadSheet&) override { Exchange(); }
  void Redo(SpreadSheet&) override {
    Exchange();
    if (SpreadSheetCell* cell = cell_.sheet->Cells(cell_.row, cell_.column)) {
      cell_.sheet->FreeCell(cell);
    }
  }
};

class ChangeItemCommand : public HistoryCommand {
 public:
  explicit ChangeItemCommand(SpreadSheetTableItem* item)
      : sheet_(item->sheet()),
        is_rows_(item->owner()->is_rows()),
        index_(item->index()),
        size_(item->stored_size()),
        uses_default_(item->UsesDefaultSize()),
        custom_(item->IsCustomSize()),
        visible_(item->Visible()),
        handle_(item->StyleHandle()) {
    handle_->AddRef();
  }
  ~ChangeItemCommand() override { handle_->Release(); }
  HistoryActionKind ActionKind() const override {
    return HistoryActionKind::kChangeRowColumnItem;
  }
  void Undo(SpreadSheet&) override {
    SpreadSheetTableItems& items =
        is_rows_ ? sheet_->Rows() : sheet_->Columns();
    SpreadSheetTableItem* item = items.GetOrCreateItem(index_);
    int32_t size = item->stored_size();
    bool uses_default = item->UsesDefaultSize(), custom = item->IsCustomSize(),
         visible = item->Visible();
    CellStyleHandle* handle = item->StyleHandle();
    handle->AddRef();
    item->Restore(size_, uses_default_, custom_, visible_);
    item->Style().SetHandle(handle_);
    handle_->Release();
    handle_ = handle;
    size_ = size;
    uses_default_ = uses_default;
    custom_ = custom;
    visible_ = visible;
  }

 private:
  SpreadSheetTableView* sheet_;
  bool is_rows_;
  int32_t index_;
  int32_t size_;
  bool uses_default_, custom_, visible_;
  CellStyleHandle* handle_;
};

class MergeCellsCommand : public HistoryCommand {
 public:
  MergeCellsCommand(SpreadSheetTableView* sheet, const CellArea& area,
                    bool adding)
      : sheet_(sheet) {
    (adding ? new_ : old_) = area;
  }
  HistoryActionKind ActionKind() const override {
    return HistoryActionKind::kMergeCells;
  }
  void Undo(SpreadSheet&) override {
    SpreadSheetMergedCellList& list = sheet_->MergedCells();
    if (new_.IsValid()) {
      for (const auto& m : list.items()) {
        if (m->area() == new_) {
          list.Delete(m.get());
          break;
        }
      }
    }
    if (old_.IsValid()) list.Add(old_);
    std::swap(old_, new_);
  }

 private:
  SpreadSheetTableView* sheet_;
  CellArea old_{-1, -1, -1, -1};
  CellArea new_{-1, -1, -1, -1};
};

class HyperlinkCommand : public HistoryCommand {
 public:
  HyperlinkCommand(SpreadSheetHyperlinks* list, int index, bool adding,
                   bool deleting)
      : list_(list), index_(index), adding_(adding), deleting_(deleting) {
    if (!adding) {
      SpreadSheetHyperlink* link = list->Items(index);
      data_ = link->data();
      area_ = link->Area();
    }
  }
  HistoryActionKind ActionKind() const override {
    return HistoryActionKind::kChangeHyperlink;
  }
  void Undo(SpreadSheet&) override {
    if (adding_) {
      Remove();
    } else if (deleting_) {
      Recreate();
    } else if (index_ < list_->Count()) {
      list_->Items(index_)->Exchange(&data_, &area_);
    }
  }
  void Redo(SpreadSheet&) override {
    if (adding_) {
      Recreate();
    } else if (deleting_) {
      Remove();
    } else if (index_ < list_->Count()) {
      list_->Items(index_)->Exchange(&data_, &area_);
    }
  }

 private:
  void Remove() {
    if (index_ >= list_->Count()) return;
    SpreadSheetHyperlink* link = list_->Items(index_);
    data_ = link->data();
    area_ = link->Area();
    list_->Delete(link);
  }
  void Recreate() {
    SpreadSheetHyperlink* link = list_->Add(area_);
    HyperlinkData data = data_;
    CellArea area = area_;
    link->Exchange(&data, &area);
    link->SetIndex(index_);  // the cells' look comes back by its own commands
  }
  SpreadSheetHyperlinks* list_;
  int index_;
  bool adding_, deleting_;
  HyperlinkData data_;
  CellArea area_;
};

// Where a container's cells sit: cells may be freed and made again, so the
// command keeps positions and finds the cells when it restores.
struct ContainerCells {
  int32_t r1 = -1, c1 = -1, r2 = -1, c2 = -1, r = -1, c = -1;
  static ContainerCells Of(const SpreadSheetContainer& k) {
    ContainerCells p;
    if (k.anchor1().cell) {
      p.r1 = k.anchor1().cell->RowIndex();
      p.c1 = k.anchor1().cell->ColumnIndex();
    }
    if (k.anchor2().cell) {
      p.r2 = k.anchor2().cell->RowIndex();
      p.c2 = k.anchor2().cell->ColumnIndex();
    }
    if (k.cell()) {
      p.r = k.cell()->RowIndex();
      p.c = k.cell()->ColumnIndex();
    }
    return p;
  }
  void Rebind(SpreadSheetContainer* k, SpreadSheetTableView* sheet) const {
    auto at = [&](int32_t row, int32_t column) {
      return row >= 0 ? sheet->CreateCell(row, column) : nullptr;
    };
    k->RebindCells(at(r1, c1), at(r2, c2), at(r, c));
  }
};

class ContainerCommand : public HistoryCommand {
 public:
  ContainerCommand(SpreadSheetContainer* c, ContainerChange change)
      : list_(c->owner()), index_(c->Index()), change_(change) {
    if (change == ContainerChange::kCreate) index_ = list_->Count() - 1;
    if (change == ContainerChange::kDelete || change == ContainerChange::kEdit)
      Keep(c->Clone(), *c);
  }
  HistoryActionKind ActionKind() const override {
    return HistoryActionKind::kChangeContainer;
  }
  void Undo(SpreadSheet&) override {
    Apply(change_ == ContainerChange::kCreate);
  }
  void Redo(SpreadSheet&) override {
    Apply(change_ == ContainerChange::kDelete);
  }

 private:
  void Keep(std::unique_ptr<SpreadSheetContainer> state,
            const SpreadSheetContainer& from) {
    cells_ = ContainerCells::Of(from);
    state_ = std::move(state);
  }
  // Removes the container (remove) or brings it back, or exchanges states.
  void Apply(bool remove) {
    if (change_ == ContainerChange::kEdit) {
      if (index_ >= list_->Count() || !state_) return;
      SpreadSheetContainer* c = list_->Items(index_);
      std::unique_ptr<SpreadSheetContainer> now = c->Clone();
      ContainerCells now_cells = ContainerCells::Of(*c);
      cells_.Rebind(state_.get(), list_->sheet());
      c->Assign(*state_);
      state_ = std::move(now);
      cells_ = now_cells;
      return;
    }
    if (remove) {
      if (index_ >= list_->Count()) return;
      SpreadSheetContainer* c = list_->Items(index_);
      ContainerCells cells = ContainerCells::Of(*c);
      Keep(list_->Take(c), *c);
      cells_ = cells;
      return;
    }
    if (!state_) return;
    cells_.Rebind(state_.get(), list_->sheet());
    list_->Insert(std::move(state_), index_);
  }
  SpreadSheetContainers* list_;
  int index_;
  ContainerChange change_;
  std::unique_ptr<SpreadSheetContainer> state_;
  ContainerCells cells_;
};

// A defined name's existence and formula text.
class NameCommand : public HistoryCommand {
 public:
  NameCommand(SpreadSheet* book, std::u16string caption,
              SpreadSheetTableView* scope)
      : caption_(std::move(caption)), scope_(scope) {
    if (SpreadSheetDefinedName* n =
            book->DefinedNames()->Find(caption_, scope_)) {
      exists_ = true;
      reference_ = n->Reference();
    }
  }
  void Undo(SpreadSheet& book) override {
    SpreadSheetDefinedNames* names = book.DefinedNames();
    SpreadSheetDefinedName* n = names->Find(caption_, scope_);
    bool exists = n != nullptr;
    std::u16string reference = n ? n->Reference() : std::u16string();
    if (!exists_) {
      if (n) names->Delete(n);
    } else if (n) {
      n->SetReference(reference_);
    } else {
      names->Add(caption_, reference_, scope_);
    }
    exists_ = exists;
    reference_ = reference;
  }

 private:
  std::u16string caption_;
  SpreadSheetTableView* scope_;
  bool exists_ = false;
  std::u16string reference_;
};

}  // namespace

// --- Actions
// ---------------------------------------------------------------------

HistoryAction::HistoryAction(HistoryActionKind kind, SpreadSheet* workbook)
    : kind_(kind), sheet_(workbook->CurrentSheet()) {
  if (sheet_) selection_ = sheet_->Selection();
}

std::u16string HistoryAction::Description() const {
  static const char16_t* kTexts[] = {u"",
                                     u"Cell Editing",
                                     u"Edit Comment",
                                     u"Show/Hide Details",
                                     u"Cells Merge",
                                     u"Clear Cell(s)",
                                     u"Delete Cells",
                                     u"Delete Comment",
                                     u"Fill Cells",
                                     u"Move Cells",
                                     u"Insert Cells",
                                     u"Format Cells",
                                     u"Replace",
                                     u"Sort Cells",
                                     u"Cut Cells",
                                     u"Paste Cells",
                                     u"Group",
                                     u"Change Group",
                                     u"Ungroup",
                                     u"Drag and Drop",
                                     u"Change Row/Column",
                                     u"Change Container",
                                     u"Change Conditional Formatting",
                                     u"Change Hyperlink",
                                     u"Auto Fill"};
  return kTexts[static_cast<int>(kind_)];
}

bool HistoryAction::AcceptsCommand(const HistoryCommand& command) const {
  return !(kind_ == HistoryActionKind::kInsertCells &&
           command.IsStyleCommand());
}

void HistoryAction::Undo(SpreadSheet& workbook) {
  if (sheet_ && workbook.IndexOfSheet(sheet_) >= 0) {
    workbook.SetCurrentSheetIndex(sheet_->Index());
  }
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
    (*it)->Undo(workbook);
}

void HistoryAction::Redo(SpreadSheet& workbook) {
  if (sheet_ && workbook.IndexOfSheet(sheet_) >= 0) {
    workbook.SetCurrentSheetIndex(sheet_->Index());
  }
  for (auto& c : commands_) c->Redo(workbook);
}

// --- The history
// -----------------------------------------------------------------

SpreadSheetHistory::~SpreadSheetHistory() = default;

bool SpreadSheetHistory::IsLocked() const {
  return lock_count_ > 0 || workbook_->IsDestroying() ||
         !workbook_->OptionsBehavior().history;
}

void SpreadSheetHistory::Changed() {
  if (!workbook_->IsDestroying() && workbook_->OnHistoryChanged)
    workbook_->OnHistoryChanged();
}

void SpreadSheetHistory::Unlock() {
  if (--lock_count_ == 0 && !IsProcessing()) Clear();
}

void SpreadSheetHistory::Clear() {
  bool had = !undo_.empty() || !redo_.empty();
  current_ = nullptr;
  undo_.clear();
  redo_.clear();
  if (had) Changed();
}

HistoryAction* SpreadSheetHistory::UndoActions(int index) const {
  return index >= 0 && index < UndoCount() ? undo_[index].get() : nullptr;
}

HistoryAction* SpreadSheetHistory::RedoActions(int index) const {
  return index >= 0 && index < RedoCount() ? redo_[index].get() : nullptr;
}

void SpreadSheetHistory::AddCommand(std::unique_ptr<HistoryCommand> command) {
  if (!IsRecording()) return;
  if (current_ && !current_->AcceptsCommand(*command)) return;
  if (current_ == nullptr || depth_ == 0) {
    current_ = nullptr;
    if (!undo_.empty()) {
      HistoryAction* last = undo_.back().get();
      if (last->CommandCount() > 0 &&
          last->Commands(0)->CompatibleWith(*command)) {
        current_ = last;
      }
    }
    if (current_ == nullptr) {
      undo_.push_back(
          std::make_unique<HistoryAction>(command->ActionKind(), workbook_));
      current_ = undo_.back().get();
      Changed();
    }
    redo_.clear();
  }
  HistoryCommand* raw = command.get();
  current_->commands_.push_back(std::move(command));
  raw->Initialize(*workbook_);
}

void SpreadSheetHistory::BeginAction(HistoryActionKind kind) {
  ++depth_;
  if (IsProcessing()) return;
  if (IsLocked()) {
    current_ = nullptr;
    return;
  }
  if (depth_ == 1) {
    open_ = std::make_unique<HistoryAction>(kind, workbook_);
    current_ = open_.get();
  }
  redo_.clear();
}

void SpreadSheetHistory::EndAction(bool cancel) {
  if (depth_ == 0) return;
  if (--depth_ > 0) return;
  if (open_) {
    if (open_->CommandCount() > 0 && !cancel) {
      undo_.push_back(std::move(open_));
      Changed();
    }
    open_.reset();
  }
  current_ = nullptr;
}

void SpreadSheetHistory::Undo(int count) { Replay(true, count); }
void SpreadSheetHistory::Redo(int count) { Replay(false, count); }

void SpreadSheetHistory::Replay(bool undo, int count) {
  auto& from = undo ? undo_ : redo_;
  auto& to = undo ? redo_ : undo_;
  if (count <= 0 || from.empty()) return;
  current_ = nullptr;
  ++lock_count_;
  ++processing_count_;
  bool was_running = workbook_->IsUndoRedoRunning();
  workbook_->SetUndoRedoRunning(true);
  struct Restore {
    SpreadSheetHistory* h;
    bool running;
    ~Restore() {
      --h->lock_count_;
      h->processing_count_ = 0;
      h->workbook_->SetUndoRedoRunning(running);
      h->workbook_->EndUpdate();
      h->Changed();
    }
  };
  workbook_->BeginUpdate();
  Restore restore{this, was_running};
  workbook_->Changed(SpreadSheetTableView::kChangedData |
                     SpreadSheetTableView::kChangedLayout);
  for (int i = 0; i < count && !from.empty(); ++i) {
    HistoryAction* action = from.back().get();
    SpreadSheetTableViewSelection before;
    if (action->sheet_) before = action->sheet_->Selection();
    if (undo) {
      action->Undo(*workbook_);
    } else {
      action->Redo(*workbook_);
    }
    if (action->sheet_ && workbook_->IndexOfSheet(action->sheet_) >= 0) {
      action->sheet_->Selection() = action->selection_;
      action->selection_ = before;
    }
    to.push_back(std::move(from.back()));
    from.pop_back();
  }
}

size_t SpreadSheetHistory::MemoryUsage() const {
  size_t total = 0;
  for (const auto* list : {&undo_, &redo_}) {
    for (const auto& a : *list) {
      total += sizeof(HistoryAction) + a->commands_.capacity() * sizeof(void*);
      for (const auto& c : a->commands_)
        total += c->MemoryUsage() + 16;  // allocation header
    }
  }
  return total;
}

void SpreadSheetHistory::CellValueChanging(SpreadSheetCell* cell) {
  AddCommand(std::make_unique<ChangeCellCommand>(cell));
}

void SpreadSheetHistory::CellStyleChanging(SpreadSheetCell* cell) {
  AddCommand(std::make_unique<ChangeStyleCommand>(cell));
}

void SpreadSheetHistory::CellCreating(SpreadSheetTableView* sheet, int32_t row,
                                      int32_t column) {
  AddCommand(
      std::make_unique<CreateCellCommand>(CellTarget{sheet, row, column}));
}

void SpreadSheetHistory::CellDeleting(SpreadSheetCell* cell) {
  AddCommand(std::make_unique<DeleteCellCommand>(cell));
}

void SpreadSheetHistory::ItemStyleChanging(SpreadSheetTableItem* item) {
  AddCommand(std::make_unique<ChangeStyleCommand>(item));
}

void SpreadSheetHistory::ItemChanging(SpreadSheetTableItem* item) {
  AddCommand(std::make_unique<ChangeItemCommand>(item));
}

void SpreadSheetHistory::MergeChanging(SpreadSheetTableView* sheet,
                                       const CellArea& area, bool adding) {
  AddCommand(std::make_unique<MergeCellsCommand>(sheet, area, adding));
}

void SpreadSheetHistory::HyperlinkChanging(SpreadSheetHyperlinks* list,
                                           int index, bool adding,
                                           bool deleting) {
  AddCommand(std::make_unique<HyperlinkCommand>(list, index, adding, deleting));
}

void SpreadSheetHistory::ContainerChanging(SpreadSheetContainer* container,
                                           ContainerChange change) {
  if (change == ContainerChange::kIndex) return;  // drawing order changes stay
  AddCommand(std::make_unique<ContainerCommand>(container, change));
}

void SpreadSheetHistory::NameChanging(const std::u16string& caption,
                                      SpreadSheetTableView* scope) {
  AddCommand(std::make_unique<NameCommand>(workbook_, caption, scope));
}

}  // namespace numira
