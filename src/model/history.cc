/*
 * Records each model change as a reversible command before the change happens, and groups commands
 * into actions that form single undo steps. Each ChangeRecorder call builds one command that
 * captures what it needs. AddCommand then places that command in one of three actions: the action
 * opened by BeginAction, the last undo action when that action's first command accepts it, or a
 * new action. An action's Undo runs its commands newest first and its Redo runs them in recorded
 * order. Most commands swap their kept state with the model, so one method serves both directions.
 * Replay moves actions between the undo and redo lists while locking recording, so the changes the
 * commands make are not recorded again.
 */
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
#include "model/workbook_observer.h"

namespace numira {

// What history commands may touch inside a cell.
class CellValueAccess {
 public:
  // A cell's value in 32 bytes: kind, the raw bits, and a shared string or
  // a formula's text when there is one.
  struct FormulaState {
    std::u16string text;  // in the workbook's own syntax
    // Zero columns means the formula had no array area, and Load then sets none.
    int32_t array_columns = 0, array_rows = 0;
    // A file's formula kept as written comes back as it was (its text, in
    // the file's syntax, would not parse).
    std::optional<FormulaAsWritten> as_written;
  };
  // Move-only because it owns one reference on `string`; a copy would release that reference
  // twice.
  struct Snapshot {
    CellValueKind kind = CellValueKind::kBlank;
    int64_t bits = 0;
    SharedString* string = nullptr;  // one reference while kept
    std::unique_ptr<FormulaState> formula;

    Snapshot() = default;
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    // The new object starts blank with null pointers, so swapping leaves the source empty and its
    // destructor releases nothing.
    Snapshot(Snapshot&& o) noexcept { *this = std::move(o); }
    // Swaps instead of releasing: the old contents of this object go to `o` and are released when
    // `o` is destroyed. In ChangeCellCommand::Undo, the previous kept_ ends up in the local `now`
    // and is released at the end of that scope.
    Snapshot& operator=(Snapshot&& o) noexcept {
      std::swap(kind, o.kind);
      std::swap(bits, o.bits);
      std::swap(string, o.string);
      std::swap(formula, o.formula);
      return *this;
    }
    ~Snapshot() {
      // Gives back the reference that Take added.
      if (string) string->Release();
    }
  };

  // Copies the kind and raw value bits. A shared string gets its own reference. A formula is
  // captured as text, so it can be rebuilt after the cell or formula is gone. For strings and
  // formulas the bits are cleared, so the snapshot holds no pointer value in `bits`.
  static Snapshot Take(Cell* cell) {
    Snapshot s;
    s.kind = cell->kind_;
    s.bits = cell->value_.i64;
    if (cell->kind_ == CellValueKind::kString) {
      s.string = cell->value_.string;
      s.string->AddRef();
      s.bits = 0;
    } else if (cell->kind_ == CellValueKind::kFormula) {
      Formula* f = cell->value_.formula;
      s.formula = std::make_unique<FormulaState>();
      // A formula kept as written stores its text and the kept form and no array size; Load hands
      // both back through KeepAsWritten without parsing.
      if (const FormulaAsWritten* kept = f->as_written()) {
        s.formula->text = f->Text(cell->workbook()->own_format_settings());
        s.formula->as_written = *kept;
        s.bits = 0;
        return s;
      }
      // The text is written with the workbook's own format settings, so ParseFormulaText in Load
      // reads it back with the same settings.
      s.formula->text = f->AsText(cell->workbook()->own_format_settings());
      s.formula->array_columns = f->array_columns();
      s.formula->array_rows = f->array_rows();
      s.bits = 0;
    }
    return s;
  }

  // Writes a snapshot into the cell. Blank clears the value, and a string reuses the kept shared
  // string. A formula is rebuilt as a new Formula from the kept text, so the snapshot stays usable
  // for later calls. Any other kind stores the raw bits.
  static void Load(Cell* cell, const Snapshot& s) {
    Cell::Value v;
    v.i64 = s.bits;
    switch (s.kind) {
      case CellValueKind::kBlank:
        cell->ClearValue();
        return;
      case CellValueKind::kString:
        cell->SetSharedString(s.string);
        return;
      case CellValueKind::kFormula: {
        Workbook* book = cell->workbook();
        auto* f = new Formula(book, cell);
        if (s.formula->as_written) {
          f->KeepAsWritten(s.formula->text, *s.formula->as_written);
          cell->SetFormula(f);
          return;
        }
        ParseFormulaText(s.formula->text, f, book->own_format_settings());
        cell->SetFormula(f);
        // The array area is applied after the formula is set on the cell, and only when the
        // snapshot recorded one.
        if (s.formula->array_columns > 0) {
          f->SetArrayArea(s.formula->array_columns, s.formula->array_rows);
        }
        return;
      }
      default:
        // When the stored value already matches, the method returns early, so no Changed
        // notification is sent for a no-op.
        if (cell->SameValue(static_cast<CellValueKind>(s.kind), v)) return;
        cell->StoreValue(static_cast<CellValueKind>(s.kind), v);
        cell->Changed();
    }
  }
};

namespace {

// Commands find cells by position, not by pointer, because a cell may be freed and created again
// between undo and redo. The defaulted equality compares sheet, row and column.
struct CellTarget {
  Sheet* sheet;
  int32_t row;
  int32_t column;
  bool operator==(const CellTarget&) const = default;
};

CellTarget TargetOf(Cell* cell) {
  return {cell->sheet(), cell->RowIndex(), cell->ColumnIndex()};
}

// Commands about one cell: its value, its creation, its style.
class CellTargetCommand : public HistoryCommand {
 public:
  // The cell the command is about, or nullptr (rows and columns).
  virtual const CellTarget* cell_target() const = 0;
  // Edits of one cell made one after another form one step.
  bool CompatibleWith(const HistoryCommand& other) const override {
    // Only two commands that both name the same cell are compatible. Row and column style commands
    // return nullptr, so they never merge. Example: two value edits of the same cell made outside
    // any BeginAction go into one action, because the second one matches the first command of the
    // last undo action.
    auto* o = dynamic_cast<const CellTargetCommand*>(&other);
    if (!o || !cell_target() || !o->cell_target()) return false;
    return *cell_target() == *o->cell_target();
  }
};

class CellCommand : public CellTargetCommand {
 public:
  explicit CellCommand(CellTarget t) : t_(t) {}
  HistoryActionKind ActionKind() const override {
    return HistoryActionKind::kEditCell;
  }
  bool IsCellCommand() const override { return true; }
  const CellTarget* cell_target() const override { return &t_; }
  const CellTarget& target() const { return t_; }

 protected:
  CellTarget t_;
};

// Keeps the cell's value from before the change. The inherited Redo calls Undo, so each call swaps
// kept_ with the cell's current value.
class ChangeCellCommand : public CellCommand {
 public:
  ChangeCellCommand(Cell* cell)
      : CellCommand(TargetOf(cell)), kept_(CellValueAccess::Take(cell)) {}
  void Undo(Workbook&) override {
    // CreateCell is used because the cell may have been freed after the command was recorded.
    Cell* cell = t_.sheet->CreateCell(t_.row, t_.column);
    CellValueAccess::Snapshot now = CellValueAccess::Take(cell);
    CellValueAccess::Load(cell, kept_);
    // The value read just now becomes the kept one, so the next call brings it back.
    kept_ = std::move(now);
  }
  size_t MemoryUsage() const override {
    // Counts the formula state and its text buffer only; the shared string is not counted.
    return sizeof(*this) +
           (kept_.formula
                ? sizeof(CellValueAccess::FormulaState) +
                      kept_.formula->text.capacity() * sizeof(char16_t)
                : 0);
  }

 private:
  CellValueAccess::Snapshot kept_;
};

// Removes on undo only what the creation added. Initialize runs when the command joins its action,
// before the cell exists, and records what already existed.
class CreateCellCommand : public CellCommand {
 public:
  using CellCommand::CellCommand;
  void Initialize(Workbook&) override {
    cell_existed_ = t_.sheet->cell(t_.row, t_.column) != nullptr;
    row_existed_ = t_.sheet->row(t_.row) != nullptr;
    column_existed_ = t_.sheet->column(t_.column) != nullptr;
  }
  void Undo(Workbook&) override {
    // Skips the cell if it existed before or is still anchored. It frees the cell first, so that
    // the row can be found empty and freed, and then the column if no row has a cell in it.
    if (cell_existed_) return;
    Cell* cell = t_.sheet->cell(t_.row, t_.column);
    if (cell && cell->IsAnchored()) return;
    if (cell) t_.sheet->FreeCell(cell);
    if (!row_existed_) {
      Row* row = t_.sheet->row(t_.row);
      if (row && row->cells().empty()) t_.sheet->rows().FreeItem(row);
    }
    if (!column_existed_) {
      Column* column = t_.sheet->column(t_.column);
      bool used = false;
      // Every row is scanned, because the column item alone does not say whether any cell still
      // sits in that column.
      for (SheetItem* r : t_.sheet->rows().list().items()) {
        if (static_cast<Row*>(r)->cell(t_.column)) used = true;
      }
      if (column && !used) t_.sheet->columns().FreeItem(column);
    }
  }
  void Redo(Workbook&) override {
    if (!cell_existed_) t_.sheet->CreateCell(t_.row, t_.column);
  }

 private:
  // All flags start true, so Undo and Redo do nothing until Initialize has recorded the real
  // state.
  bool cell_existed_ = true, row_existed_ = true, column_existed_ = true;
};

// The style of a cell, or of a row or column.
class ChangeStyleCommand : public CellTargetCommand {
 public:
  // Holds one reference on the style handle from before the change; Exchange swaps it with the
  // current handle.
  ChangeStyleCommand(Cell* cell)
      : cell_(TargetOf(cell)), is_cell_(true), handle_(cell->StyleHandle()) {
    handle_->AddRef();
  }
  // For a row or column item, the item's index goes into both row and column, and is_rows_ picks
  // the container.
  ChangeStyleCommand(SheetItem* item)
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
  const CellTarget* cell_target() const override {
    return is_cell_ ? &cell_ : nullptr;
  }
  void Undo(Workbook&) override { Exchange(); }

 protected:
  // Takes a reference on the current handle before replacing it, so that handle stays held by the
  // command after the cell or item drops it. It then releases the kept handle, which is now held
  // by its new owner. Each call therefore leaves the command with exactly one reference.
  void Exchange() {
    CellStyleHandle* now;
    if (is_cell_) {
      Cell* cell = cell_.sheet->CreateCell(cell_.row, cell_.column);
      now = cell->StyleHandle();
      now->AddRef();
      cell->Style().SetHandle(handle_);
    } else {
      SheetItems& items =
          is_rows_ ? cell_.sheet->rows() : cell_.sheet->columns();
      SheetItem* item = items.GetOrCreateItem(cell_.row);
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

// Kept style of a deleted cell. Undo recreates the cell through Exchange and gives the style back.
// Redo swaps the style back into the command and then frees the cell, so a later Undo can restore
// it again.
class DeleteCellCommand : public ChangeStyleCommand {
 public:
  using ChangeStyleCommand::ChangeStyleCommand;
  void Undo(Workbook&) override { Exchange(); }
  void Redo(Workbook&) override {
    Exchange();
    if (Cell* cell = cell_.sheet->cell(cell_.row, cell_.column)) {
      cell_.sheet->FreeCell(cell);
    }
  }
};

// Keeps a row or column's stored size, default and custom size flags, visibility and style. Undo
// reads the current values, restores the kept ones and keeps the current ones, so the inherited
// Redo swaps them back.
class ChangeItemCommand : public HistoryCommand {
 public:
  explicit ChangeItemCommand(SheetItem* item)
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
  void Undo(Workbook&) override {
    SheetItems& items = is_rows_ ? sheet_->rows() : sheet_->columns();
    // GetOrCreateItem is used because the item may have been freed since recording.
    SheetItem* item = items.GetOrCreateItem(index_);
    int32_t size = item->stored_size();
    bool uses_default = item->UsesDefaultSize(), custom = item->IsCustomSize(),
         visible = item->Visible();
    CellStyleHandle* handle = item->StyleHandle();
    // The current handle gets a reference before SetHandle replaces it, so it can be kept for the
    // next call.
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
  Sheet* sheet_;
  bool is_rows_;
  int32_t index_;
  int32_t size_;
  bool uses_default_, custom_, visible_;
  CellStyleHandle* handle_;
};

// Only one side is filled at recording: new_ when a merge is added, old_ when one is removed. Undo
// deletes the merge equal to new_, adds old_, then swaps the two, so the next call does the
// reverse. Example: adding A1:B2 records new_ as A1:B2. Undo deletes it and leaves old_ as A1:B2,
// and redo adds it back.
class MergeCellsCommand : public HistoryCommand {
 public:
  MergeCellsCommand(Sheet* sheet, const CellArea& area, bool adding)
      : sheet_(sheet) {
    (adding ? new_ : old_) = area;
  }
  HistoryActionKind ActionKind() const override {
    return HistoryActionKind::kMergeCells;
  }
  void Undo(Workbook&) override {
    MergedAreas& list = sheet_->merged_areas();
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
  Sheet* sheet_;
  // Bounds of -1 mark the side that has no area.
  CellArea old_{-1, -1, -1, -1};
  CellArea new_{-1, -1, -1, -1};
};

// Works by index, because links are deleted and created again. Adding captures nothing until the
// link is removed. Deleting and editing capture the link's data and area at recording time.
class HyperlinkCommand : public HistoryCommand {
 public:
  HyperlinkCommand(Hyperlinks* list, int index, bool adding, bool deleting)
      : list_(list), index_(index), adding_(adding), deleting_(deleting) {
    if (!adding) {
      Hyperlink* link = list->item(index);
      data_ = link->data();
      area_ = link->Area();
    }
  }
  HistoryActionKind ActionKind() const override {
    return HistoryActionKind::kChangeHyperlink;
  }
  void Undo(Workbook&) override {
    if (adding_) {
      Remove();
    } else if (deleting_) {
      Recreate();
    } else if (index_ < list_->Count()) {
      list_->item(index_)->Exchange(&data_, &area_);
    }
  }
  void Redo(Workbook&) override {
    if (adding_) {
      Recreate();
    } else if (deleting_) {
      Remove();
    } else if (index_ < list_->Count()) {
      list_->item(index_)->Exchange(&data_, &area_);
    }
  }

 private:
  // Captures the link's current data and area before deleting it, so Recreate can rebuild the
  // link.
  void Remove() {
    if (index_ >= list_->Count()) return;
    Hyperlink* link = list_->item(index_);
    data_ = link->data();
    area_ = link->Area();
    list_->Delete(link);
  }
  // Add appends the link at the end. Copies of the kept data are swapped in, so data_ and area_
  // survive for a later Remove. SetIndex then moves the link back to its recorded position.
  void Recreate() {
    Hyperlink* link = list_->Add(area_);
    HyperlinkData data = data_;
    CellArea area = area_;
    link->Exchange(&data, &area);
    link->SetIndex(index_);  // the cells' look comes back by its own commands
  }
  Hyperlinks* list_;
  int index_;
  bool adding_, deleting_;
  HyperlinkData data_;
  CellArea area_;
};

// Where a container's cells sit: cells may be freed and made again, so the
// command keeps positions and finds the cells when it restores.
struct ContainerCells {
  // A row of -1 means that anchor had no cell.
  int32_t r1 = -1, c1 = -1, r2 = -1, c2 = -1, r = -1, c = -1;
  static ContainerCells Of(const DrawingObject& k) {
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
  // CreateCell makes each kept position exist again; an absent anchor passes nullptr.
  void Rebind(DrawingObject* k, Sheet* sheet) const {
    auto at = [&](int32_t row, int32_t column) {
      return row >= 0 ? sheet->CreateCell(row, column) : nullptr;
    };
    k->RebindCells(at(r1, c1), at(r2, c2), at(r, c));
  }
};

class ContainerCommand : public HistoryCommand {
 public:
  ContainerCommand(DrawingObject* c, ContainerChange change)
      : list_(c->owner()), index_(c->Index()), change_(change) {
    // For a creation, the command takes the last position in the list as the container's index.
    if (change == ContainerChange::kCreate) index_ = list_->Count() - 1;
    // Deletions and edits keep a clone and its cell positions from recording time.
    if (change == ContainerChange::kDelete || change == ContainerChange::kEdit)
      Keep(c->Clone(), *c);
  }
  HistoryActionKind ActionKind() const override {
    return HistoryActionKind::kChangeContainer;
  }
  // Undo removes a created container, and Redo removes a deleted one. Otherwise the container is
  // brought back, or, for edits, its state is swapped.
  void Undo(Workbook&) override { Apply(change_ == ContainerChange::kCreate); }
  void Redo(Workbook&) override { Apply(change_ == ContainerChange::kDelete); }

 private:
  void Keep(std::unique_ptr<DrawingObject> state, const DrawingObject& from) {
    cells_ = ContainerCells::Of(from);
    state_ = std::move(state);
  }
  // Removes the container (remove) or brings it back, or exchanges states.
  void Apply(bool remove) {
    // Clones the current container and records its positions. It rebinds the kept clone's anchors
    // to cells at the kept positions, assigns the clone to the container, and keeps the current
    // clone for the next call.
    if (change_ == ContainerChange::kEdit) {
      if (index_ >= list_->Count() || !state_) return;
      DrawingObject* c = list_->item(index_);
      std::unique_ptr<DrawingObject> now = c->Clone();
      ContainerCells now_cells = ContainerCells::Of(*c);
      cells_.Rebind(state_.get(), list_->sheet());
      c->Assign(*state_);
      state_ = std::move(now);
      cells_ = now_cells;
      return;
    }
    if (remove) {
      if (index_ >= list_->Count()) return;
      DrawingObject* c = list_->item(index_);
      // Positions are read before Take. Keep receives the detached container as the new state_,
      // and then these positions replace the ones Keep read.
      ContainerCells cells = ContainerCells::Of(*c);
      Keep(list_->Take(c), *c);
      cells_ = cells;
      return;
    }
    // Nothing happens without a kept state. Insert moves the kept container back to its recorded
    // index, so state_ stays empty until the next removal.
    if (!state_) return;
    cells_.Rebind(state_.get(), list_->sheet());
    list_->Insert(std::move(state_), index_);
  }
  DrawingObjects* list_;
  int index_;
  ContainerChange change_;
  std::unique_ptr<DrawingObject> state_;
  ContainerCells cells_;
};

// A defined name's existence and formula text.
class NameCommand : public HistoryCommand {
 public:
  // Records whether the name exists in this scope and its reference text.
  NameCommand(Workbook* book, std::u16string caption, Sheet* scope)
      : caption_(std::move(caption)), scope_(scope) {
    if (DefinedName* n = book->defined_names()->Find(caption_, scope_)) {
      exists_ = true;
      reference_ = n->Reference();
    }
  }
  void Undo(Workbook& book) override {
    // Applies the kept state: it deletes the name if it did not exist, resets its reference if it
    // exists, and adds it back if it is missing. It then keeps the state read before, so a second
    // call reverses the first.
    DefinedNames* names = book.defined_names();
    DefinedName* n = names->Find(caption_, scope_);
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
  Sheet* scope_;
  bool exists_ = false;
  std::u16string reference_;
};

}  // namespace

// --- Actions
// ---------------------------------------------------------------------

HistoryAction::HistoryAction(HistoryActionKind kind, Workbook* workbook)
    : kind_(kind), sheet_(workbook->current_sheet()) {
  // Actions remember the current sheet and its selection at creation, which Replay restores.
  if (sheet_) selection_ = sheet_->selection();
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
  // The table is indexed by the kind's integer value, so its entries follow the enum order; entry
  // 0 is empty text.
  return kTexts[static_cast<int>(kind_)];
}

bool HistoryAction::AcceptsCommand(const HistoryCommand& command) const {
  // Insert-cells actions refuse style commands, and AddCommand then drops them.
  return !(kind_ == HistoryActionKind::kInsertCells &&
           command.IsStyleCommand());
}

void HistoryAction::Undo(Workbook& workbook) {
  // Switches to the action's sheet only if that sheet is still in the workbook. Commands then run
  // newest first, so each one sees the state that the later commands left.
  if (sheet_ && workbook.IndexOfSheet(sheet_) >= 0) {
    workbook.SetCurrentSheetIndex(sheet_->Index());
  }
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
    (*it)->Undo(workbook);
}

void HistoryAction::Redo(Workbook& workbook) {
  if (sheet_ && workbook.IndexOfSheet(sheet_) >= 0) {
    workbook.SetCurrentSheetIndex(sheet_->Index());
  }
  for (auto& c : commands_) c->Redo(workbook);
}

// --- The history
// -----------------------------------------------------------------

History::~History() = default;

bool History::IsLocked() const {
  // Recording is off under an explicit Lock, while the workbook is being destroyed, or when the
  // history option is off.
  return lock_count_ > 0 || workbook_->IsDestroying() ||
         !workbook_->behavior_options().history;
}

void History::Changed() {
  if (!workbook_->IsDestroying() && workbook_->observer())
    workbook_->observer()->HistoryChanged();
}

void History::Unlock() {
  // Replay lowers lock_count_ directly rather than through Unlock, so its temporary lock never
  // clears the lists.
  if (--lock_count_ == 0 && !IsProcessing()) Clear();
}

void History::Clear() {
  // Observers are notified only when something was actually removed.
  bool had = !undo_.empty() || !redo_.empty();
  current_ = nullptr;
  undo_.clear();
  redo_.clear();
  if (had) Changed();
}

HistoryAction* History::UndoActions(int index) const {
  return index >= 0 && index < UndoCount() ? undo_[index].get() : nullptr;
}

HistoryAction* History::RedoActions(int index) const {
  return index >= 0 && index < RedoCount() ? redo_[index].get() : nullptr;
}

void History::AddCommand(std::unique_ptr<HistoryCommand> command) {
  // A command that is not recorded or is refused is destroyed when this method returns.
  if (!IsRecording()) return;
  if (current_ && !current_->AcceptsCommand(*command)) return;
  // Outside an open BeginAction, each command re-decides its action: it joins the last undo action
  // if that action's first command accepts it, and otherwise opens a new action of the command's
  // kind. Any new stand-alone change clears redo.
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
  // Initialize runs after the command is in the action, while the model still holds the state
  // before the change.
  raw->Initialize(*workbook_);
}

void History::BeginAction(HistoryActionKind kind) {
  // Nested calls only raise depth_; only the outermost call opens an action. While replaying, the
  // depth is still counted so EndAction stays balanced.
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
  // Redo is cleared even if the action later ends empty and is dropped.
  redo_.clear();
}

void History::EndAction(bool cancel) {
  // Unmatched calls are ignored. Only the outermost EndAction closes the action. An empty or
  // cancelled action is discarded, but the model keeps its changes.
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

void History::Undo(int count) { Replay(true, count); }
void History::Redo(int count) { Replay(false, count); }

// Moves up to `count` actions from one list to the other, newest first. Raising both counters
// stops the changes the commands make from being recorded. The Restore guard undoes the setup on
// every exit, including when a command throws.
void History::Replay(bool undo, int count) {
  auto& from = undo ? undo_ : redo_;
  auto& to = undo ? redo_ : undo_;
  if (count <= 0 || from.empty()) return;
  current_ = nullptr;
  ++lock_count_;
  ++processing_count_;
  bool was_running = workbook_->IsUndoRedoRunning();
  workbook_->SetUndoRedoRunning(true);
  struct Restore {
    History* h;
    bool running;
    ~Restore() {
      --h->lock_count_;
      h->processing_count_ = 0;
      h->workbook_->SetUndoRedoRunning(running);
      h->workbook_->EndUpdate();
      h->Changed();
    }
  };
  // BeginUpdate comes before the guard is built, so the guard's EndUpdate always pairs with it.
  workbook_->BeginUpdate();
  Restore restore{this, was_running};
  workbook_->Changed(Sheet::kChangedData | Sheet::kChangedLayout);
  for (int i = 0; i < count && !from.empty(); ++i) {
    HistoryAction* action = from.back().get();
    // Puts back the selection kept with the action and keeps the selection from before this
    // replay. Undo and redo therefore each return the selection the other left.
    Selection before;
    if (action->sheet_) before = action->sheet_->selection();
    if (undo) {
      action->Undo(*workbook_);
    } else {
      action->Redo(*workbook_);
    }
    if (action->sheet_ && workbook_->IndexOfSheet(action->sheet_) >= 0) {
      action->sheet_->selection() = action->selection_;
      action->selection_ = before;
    }
    to.push_back(std::move(from.back()));
    from.pop_back();
  }
}

size_t History::MemoryUsage() const {
  // Estimate: each action's size plus its command pointer array, and each command's own estimate
  // plus 16 bytes of allocation overhead.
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

void History::CellValueChanging(Cell* cell) {
  AddCommand(std::make_unique<ChangeCellCommand>(cell));
}

void History::CellStyleChanging(Cell* cell) {
  AddCommand(std::make_unique<ChangeStyleCommand>(cell));
}

void History::CellCreating(Sheet* sheet, int32_t row, int32_t column) {
  AddCommand(
      std::make_unique<CreateCellCommand>(CellTarget{sheet, row, column}));
}

void History::CellDeleting(Cell* cell) {
  AddCommand(std::make_unique<DeleteCellCommand>(cell));
}

void History::ItemStyleChanging(SheetItem* item) {
  AddCommand(std::make_unique<ChangeStyleCommand>(item));
}

void History::ItemChanging(SheetItem* item) {
  AddCommand(std::make_unique<ChangeItemCommand>(item));
}

void History::MergeChanging(Sheet* sheet, const CellArea& area, bool adding) {
  AddCommand(std::make_unique<MergeCellsCommand>(sheet, area, adding));
}

void History::HyperlinkChanging(Hyperlinks* list, int index, bool adding,
                                bool deleting) {
  AddCommand(std::make_unique<HyperlinkCommand>(list, index, adding, deleting));
}

void History::ContainerChanging(DrawingObject* container,
                                ContainerChange change) {
  // Changes of drawing order are not recorded.
  if (change == ContainerChange::kIndex) return;  // drawing order changes stay
  AddCommand(std::make_unique<ContainerCommand>(container, change));
}

void History::NameChanging(const std::u16string& caption, Sheet* scope) {
  AddCommand(std::make_unique<NameCommand>(workbook_, caption, scope));
}

}  // namespace numira
