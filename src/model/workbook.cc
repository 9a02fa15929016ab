/*
 * Implements the workbook: it owns the sheets and shared pools, keeps the active-sheet index and
 * the visible-sheet list in step through inserts, moves, copies and deletes, batches change
 * notifications, and loads and saves files. Undoable sheet operations open an ActionScope and
 * record one command. The follow-up changes run under NoRecording, so undoing that command takes
 * them back too. Changes collect as flags in pending_, and ProcessChanges delivers them only when
 * no update lock, load, calculation or destruction is active. A load reads into a fresh workbook
 * and swaps its content in only after the read returns; a save lends the format its own settings
 * for the write.
 */
#include "model/workbook.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "formula/controller.h"
#include "formula/formula.h"
#include "model/cell_style.h"
#include "model/containers.h"
#include "model/defined_names.h"
#include "model/file_format.h"
#include "model/formula_link.h"
#include "model/handles.h"
#include "model/history.h"
#include "model/merged_cells.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/sheet_commands.h"
#include "model/table_items.h"
#include "model/workbook_observer.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/save_file.h"
#include "platform/text.h"

namespace numira {
namespace {

// Keeps a run of changes out of the history without clearing it (the
// changes belong to a command recorded as a whole).
class NoRecording {
 public:
  // Saves the flag it finds, so nested scopes unwind correctly: an inner one restores false, the
  // outermost restores the original value, also on exceptions.
  explicit NoRecording(Workbook* book)
      : book_(book), was_(book->behavior_options().history) {
    book_->behavior_options().history = false;
  }
  ~NoRecording() { book_->behavior_options().history = was_; }
  NoRecording(const NoRecording&) = delete;
  NoRecording& operator=(const NoRecording&) = delete;

 private:
  Workbook* book_;
  bool was_;
};

}  // namespace

namespace {

// Marked noreturn so callers can treat the call as the end of their path.
[[noreturn]] void Unsupported() {
  throw FormatError(GetResourceText(sUnsupportedDocumentFormat));
}

// Passes a workbook's progress on to another workbook's observer.
class ProgressForwarder : public WorkbookObserver {
 public:
  // The target may be null; every forwarded call checks it, and a password request then gets
  // kNoAnswer.
  explicit ProgressForwarder(WorkbookObserver* target) : target_(target) {}
  void Progress(int percent) override {
    if (target_ != nullptr) target_->Progress(percent);
  }
  PasswordAnswer RequestPassword(std::u16string* password) override {
    return target_ != nullptr ? target_->RequestPassword(password)
                              : PasswordAnswer::kNoAnswer;
  }

 private:
  WorkbookObserver* target_;
};

// Recording is off inside; the end of the outermost lock clears the history.
class HistoryLock {
 public:
  explicit HistoryLock(History* history) : history_(history) {
    history_->Lock();
  }
  ~HistoryLock() { history_->Unlock(); }

 private:
  History* history_;
};

// Restores a flag when the scope ends, also on exceptions.
class FlagScope {
 public:
  // Used for processing_, loading_ and saving_, so an exception thrown inside the scope cannot
  // leave the flag set.
  FlagScope(bool* flag, bool value) : flag_(flag), saved_(*flag) {
    *flag_ = value;
  }
  ~FlagScope() { *flag_ = saved_; }

 private:
  bool* flag_;
  bool saved_;
};

}  // namespace

// A new workbook always has one default-named sheet, and AppendSheet moves the index from -1 to 0.
// recorder_ points at the history, so recording is governed only by behavior_options_.history.
Workbook::Workbook()
    : cell_styles_(std::make_unique<CellStylePool>(UserSettings())),
      shared_strings_(std::make_unique<SharedStringTable>()),
      images_(std::make_unique<SharedImages>()),
      recalculator_(std::make_unique<Recalculator>(this)),
      defined_names_(std::make_unique<DefinedNames>(this)),
      history_(std::make_unique<History>(this)) {
  recorder_ = history_.get();
  AppendSheet();
}

// Returns early when nothing changes, so the history is cleared only on a real switch.
void Workbook::SetHistoryEnabled(bool enabled) {
  if (behavior_options_.history == enabled) return;
  behavior_options_.history = enabled;
  history_->Clear();
}

Workbook::~Workbook() {
  // Set first so that any Changed call during teardown returns at once in ProcessChanges; the
  // password buffer is wiped before it is freed.
  destroying_ = true;
  SetFilePassword({});
  history_->Clear();
  defined_names_->Clear();
  while (!sheets_.empty()) sheets_.pop_back();
}

void Workbook::Recalculate() {
  // The lock holds back the layout notification until EndUpdate. Only the layout flag is set, so
  // no second recalculation follows.
  UpdateLock<Workbook> lock(this);
  recalculator_->RecalculateAll();
  Changed(Sheet::kChangedLayout);
}

// --- Sheets ----------------------------------------------------------------

Sheet* Workbook::current_sheet() const {
  // Covers -1 (none), the -2 marker used to force a notification, and indices left stale by
  // removals.
  if (current_sheet_index_ < 0 || current_sheet_index_ >= this->sheet_count())
    return nullptr;
  return sheets_[current_sheet_index_].get();
}

// Searches downward from the requested index for a visible sheet, and falls back to the first
// visible one. With no visible sheet the result is -1. Example: sheets 0 visible, 1 and 2 hidden,
// index 2 gives 0.
void Workbook::SetCurrentSheetIndex(int index) {
  int target = -1;
  for (int i = std::min(index, this->sheet_count() - 1); i >= 0; --i) {
    if (sheets_[i]->Visible()) {
      target = i;
      break;
    }
  }
  if (target < 0 && !visible_sheets_.empty())
    target = IndexOfSheet(visible_sheets_.front());
  // Callers set current_sheet_index_ to -2 beforehand so that an unchanged index number still
  // notifies when a different sheet now sits there.
  if (target == current_sheet_index_ &&
      (target < 0 || sheets_[target]->Visible()))
    return;
  current_sheet_index_ = target;
  Changed(Sheet::kChangedLayout);
  if (observer_) observer_->ActiveSheetChanged();
}

int Workbook::IndexOfSheet(const Sheet* sheet) const {
  for (int i = 0; i < this->sheet_count(); ++i) {
    if (sheets_[i].get() == sheet) return i;
  }
  return -1;
}

Sheet* Workbook::FindSheet(std::u16string_view name) const {
  for (const auto& sheet : sheets_) {
    if (SameText(sheet->Caption(), name)) return sheet.get();
  }
  return nullptr;
}

// An empty name gives the resource pattern with 1, 2, ... until a name is free. Otherwise the name
// is cut to 31 characters. If that is taken, the stem is shortened by a characters and numbers are
// tried while the whole fits in 31. Example: a taken 31-character name tries its first 30
// characters plus 1 to 9, then its first 29 plus 1 to 99.
std::u16string Workbook::MakeSheetName(std::u16string_view name) const {
  if (name.empty()) {
    std::u16string_view pattern = GetResourceText(sDefaultSheetCaption);
    for (int n = 1;; ++n) {
      std::u16string candidate = FormatText(pattern, n);
      if (!FindSheet(candidate)) return candidate;
    }
  }
  std::u16string cut(name.substr(0, std::min<size_t>(name.size(), 31)));
  if (!FindSheet(cut)) return cut;
  for (size_t a = 1; a < 31; ++a) {
    std::u16string stem(name.substr(0, 31 - a));
    for (int n = 1;; ++n) {
      std::u16string candidate = stem + IntegerToText(n);
      if (candidate.size() > 31) break;
      if (!FindSheet(candidate)) return candidate;
    }
  }
  // Reached only when every candidate is taken, so the result can duplicate an existing caption.
  return cut;
}

// Adds the sheet at the end with no caption and no history entry; callers name and place it.
Sheet* Workbook::CreateSheet() {
  sheets_.push_back(std::make_unique<Sheet>(this));
  RebuildVisibleList();
  return sheets_.back().get();
}

// A name already in use returns that sheet unchanged. The HistoryLock means an append is not
// undoable, and the history is cleared when the outermost lock ends.
Sheet* Workbook::AppendSheet(std::u16string_view name) {
  if (!name.empty()) {
    if (Sheet* existing = FindSheet(name)) return existing;
  }
  std::u16string caption = MakeSheetName(name);
  HistoryLock history(history_.get());
  Sheet* sheet = CreateSheet();
  sheet->SetCaption(caption);
  if (current_sheet_index_ == -1) current_sheet_index_ = 0;
  Changed(Sheet::kChangedLayout);
  return sheet;
}

// The insertion command is recorded before the move, and the move runs quietly. A single undo step
// therefore removes the sheet wherever it ended up. The clamp uses count - 1 because the new sheet
// is already counted.
Sheet* Workbook::InsertSheetAt(int position, std::u16string_view name) {
  if (behavior_options_.protected_structure) return nullptr;
  if (position == -1) position = current_sheet_index_;
  if (!name.empty()) {
    if (Sheet* existing = FindSheet(name)) return existing;
  }
  ActionScope action(this, HistoryActionKind::kPlain);
  Sheet* sheet = CreateSheet();
  sheet->SetCaption(MakeSheetName(name));
  if (IsRecording()) history_->AddCommand(SheetInsertedCommand(sheet));
  {
    // The new sheet's place is part of its insertion.
    NoRecording quiet(this);
    MoveSheet(sheet, std::clamp(position, 0, this->sheet_count() - 1));
  }
  SetCurrentSheetIndex(sheet->Index());
  Changed(Sheet::kChangedLayout);
  return sheet;
}

// Unknown sheets are ignored. The origin index is recorded before the move. The active sheet is
// tracked by pointer, so it stays the same sheet. Example: A, B, C with B active; moving A to 2
// gives B, C, A and an index of 0.
void Workbook::MoveSheet(Sheet* sheet, int index) {
  int from = IndexOfSheet(sheet);
  if (from < 0) return;
  index = std::clamp(index, 0, this->sheet_count() - 1);
  if (from == index) return;
  if (IsRecording()) history_->AddCommand(SheetMovedCommand(sheet, from));
  Sheet* current = this->current_sheet();
  auto owned = std::move(sheets_[from]);
  sheets_.erase(sheets_.begin() + from);
  sheets_.insert(sheets_.begin() + index, std::move(owned));
  RebuildVisibleList();
  current_sheet_index_ = IndexOfSheet(current);
  Changed(Sheet::kChangedLayout);
}

// The formulas and names that detaching rewrites are recorded before DetachSheet, while they still
// hold their old form. This includes formulas on the deleted sheet itself.
void Workbook::DeleteSheet(Sheet* sheet) {
  int index = IndexOfSheet(sheet);
  if (index < 0) return;
  ActionScope action(this, HistoryActionKind::kPlain);
  UpdateLock<Workbook> lock(this);
  if (IsRecording()) {
    // What the deletion changes in place is recorded first: the formulas
    // naming the sheet (its own too) and the names it scopes or that name it.
    for (const auto& s : sheets_) {
      s->ForEachCell(CellArea::Whole(), [&](Cell* cell) {
        Formula* f = cell->GetFormula();
        if (f != nullptr && f->RefersToSheet(sheet)) RecordCellValue(cell);
      });
    }
    // Names are recorded by caption and scope, since the same caption can exist at different
    // scopes.
    for (int i = 0; i < defined_names_->Count(); ++i) {
      DefinedName* name = defined_names_->item(i);
      if (name->Scope() == sheet ||
          (name->formula() && name->formula()->RefersToSheet(sheet)))
        RecordName(name->Caption(), name->Scope());
    }
  }
  // The command takes ownership of the detached sheet so undo can attach it again. When nothing
  // records, the sheet is destroyed when owned leaves scope.
  std::unique_ptr<Sheet> owned = DetachSheet(sheet);
  if (IsRecording())
    history_->AddCommand(SheetDeletedCommand(std::move(owned), index));
}

// The caption is the source's plus " (2)", passed through MakeSheetName, so a taken or overlong
// result is shortened and numbered. Only the insertion is recorded; the copied content comes and
// goes with the sheet.
Sheet* Workbook::CopySheet(Sheet* source) {
  int index = IndexOfSheet(source);
  if (index < 0 || behavior_options_.protected_structure) return nullptr;
  ActionScope action(this, HistoryActionKind::kPlain);
  UpdateLock<Workbook> lock(this);
  Sheet* copy = CreateSheet();
  copy->SetCaption(MakeSheetName(source->Caption() + u" (2)"));
  if (IsRecording()) history_->AddCommand(SheetInsertedCommand(copy));
  {
    // The copy's content comes and goes with the copy.
    NoRecording quiet(this);
    MoveSheet(copy, index + 1);
    copy->options() = source->options();
    // Rows are copied first, then columns; `to` picks the matching collection on the copy.
    for (SheetItems* items : {&source->rows(), &source->columns()}) {
      SheetItems& to =
          items == &source->rows() ? copy->rows() : copy->columns();
      for (SheetItem* item : items->list().items()) {
        SheetItem* made = to.GetOrCreateItem(item->index());
        made->Restore(item->stored_size(), item->UsesDefaultSize(),
                      item->IsCustomSize(), item->Visible());
        made->SetFilePoints(item->FilePoints());
        // Items with the default style keep the copy's default instead of taking an explicit
        // handle.
        if (!item->HasDefaultStyle())
          made->Style().SetHandle(item->StyleHandle());
      }
    }
    source->ForEachCell(CellArea::Whole(), [&](Cell* cell) {
      Cell* made = copy->CreateCell(cell->RowIndex(), cell->ColumnIndex());
      made->Style().SetHandle(cell->StyleHandle());
      Formula* formula = cell->GetFormula();
      // Cells without a formula copy their value unless blank; a blank cell still carries its
      // style.
      if (formula == nullptr) {
        if (!cell->IsBlank()) made->SetVariant(cell->GetVariant());
        return;
      }
      // Only links of kind kSheet that point at the source are redirected; references to other
      // sheets keep their target.
      Formula* clone = CloneFormulaFor(formula, made, false);
      // What named the original names the copy.
      for (FormulaReference& r : clone->mutable_refs()) {
        for (SheetLink* link : {&r.link1, &r.link2}) {
          if (link->kind == SheetLink::kSheet && link->sheet == source)
            link->sheet = copy;
        }
      }
      made->SetFormula(clone);
      if (formula->is_array())
        clone->SetArrayArea(formula->array_columns(), formula->array_rows());
    });
    for (const auto& merged : source->merged_areas().items())
      copy->merged_areas().Add(merged->area());
    if (source->FrozenRow() >= 0 || source->FrozenColumn() >= 0)
      copy->FreezePanes(source->FrozenRow(), source->FrozenColumn());
  }
  SetCurrentSheetIndex(copy->Index());
  return copy;
}

// Returns null for a sheet not in the list. The recalculator and the names are told before the
// sheet leaves the list. The sheet object itself survives in the returned pointer.
std::unique_ptr<Sheet> Workbook::DetachSheet(Sheet* sheet) {
  int index = IndexOfSheet(sheet);
  if (index < 0) return nullptr;
  Sheet* current = this->current_sheet();
  recalculator_->SheetDeleted(sheet);
  defined_names_->SheetDeleted(sheet);
  std::unique_ptr<Sheet> owned = std::move(sheets_[index]);
  sheets_.erase(sheets_.begin() + index);
  RebuildVisibleList();
  // When the active sheet went, -2 forces a notification. Example: deleting the active sheet at
  // index 1 slides the next sheet into 1, so the number stays the same while the sheet changes.
  if (current == sheet || current_sheet_index_ >= this->sheet_count()) {
    // The active sheet went: snap to a neighbour and tell the view.
    current_sheet_index_ = -2;
    SetCurrentSheetIndex(std::min(index, this->sheet_count() - 1));
  } else {
    current_sheet_index_ = IndexOfSheet(current);
  }
  Changed(Sheet::kChangedData | Sheet::kChangedLayout);
  return owned;
}

void Workbook::AttachSheet(std::unique_ptr<Sheet> sheet, int index) {
  // The upper bound is count, not count - 1, because inserting at the end is allowed. The attached
  // sheet becomes active, or the nearest visible sheet below it if it is hidden.
  index = std::clamp(index, 0, this->sheet_count());
  Sheet* raw = sheet.get();
  sheets_.insert(sheets_.begin() + index, std::move(sheet));
  RebuildVisibleList();
  current_sheet_index_ = -2;
  SetCurrentSheetIndex(IndexOfSheet(raw));
  Changed(Sheet::kChangedData | Sheet::kChangedLayout);
}

// Kept in sheet order; every structural change calls this before the current index is recomputed.
void Workbook::RebuildVisibleList() {
  visible_sheets_.clear();
  for (const auto& s : sheets_) {
    if (s->Visible()) visible_sheets_.push_back(s.get());
  }
}

// Re-runs the selection so that a hidden active sheet gives way to a visible one below it, or to
// the first visible one.
void Workbook::SheetVisibilityChanged() {
  RebuildVisibleList();
  SetCurrentSheetIndex(current_sheet_index_);
}

// Leaves zero sheets with the index at 0, so current_sheet() returns null until a sheet is added.
// The default style takes a fresh handle's values. The HistoryLock empties the history.
void Workbook::ResetContent() {
  UpdateLock<Workbook> lock(this);
  HistoryLock history(history_.get());
  defined_names_->Clear();
  while (!sheets_.empty()) sheets_.pop_back();
  visible_sheets_.clear();
  load_warnings_.clear();
  auto fresh = cell_styles_->CreateHandle();
  cell_styles_->default_handle()->CopyFrom(*fresh);
  cell_styles_->ResetNamedStyles();
  current_sheet_index_ = 0;
  Changed(Sheet::kChangedData | Sheet::kChangedLayout);
}

CellStyle Workbook::DefaultCellStyle() { return CellStyle(this); }

CellStyleHandle* Workbook::DefaultStyleHandle() const {
  return cell_styles_->default_handle();
}

void Workbook::OptionsViewChanged() {
  // Displayed texts depend on R1C1 and the date system, so every display is invalidated after the
  // settings refresh.
  control_settings_.Refresh(view_options_.r1c1_reference,
                            view_options_.date_time_system);
  for (const auto& s : sheets_) s->InvalidateAllDisplays();
  Changed(Sheet::kChangedLayout);
}

// --- Change notification ---------------------------------------------------

void Workbook::BeginUpdate() { ++update_lock_; }

void Workbook::EndUpdate() {
  // Only the outermost EndUpdate processes, so nested locks produce one delivery.
  if (--update_lock_ == 0) ProcessChanges();
}

// While processing is blocked, flags stay in pending_ and are handled by the next ProcessChanges
// that runs.
void Workbook::Changed(uint32_t flags) {
  pending_ |= flags;
  ProcessChanges();
}

// processing_ makes calls from sheets, the recalculator or observers only add flags. Those flags
// are handled in the next pass. After 16 passes, whatever is still pending waits for a later call.
// A data change always implies a layout change.
void Workbook::ProcessChanges() {
  if (update_lock_ > 0 || processing_ || loading_ || destroying_ ||
      calculating_)
    return;
  FlagScope processing(&processing_, true);
  for (int pass = 0; pass < 16; ++pass) {
    // Sheets process their own changes first, and these may add flags to pending_; with nothing
    // pending the loop ends.
    for (const auto& s : sheets_) s->ProcessChanges();
    if (pending_ == 0) break;
    uint32_t flags = pending_;
    pending_ = 0;
    if (flags & Sheet::kChangedData) {
      for (const auto& s : sheets_) s->InvalidateZeroDisplays();
      if (behavior_options_.automatic_calculation)
        recalculator_->RecalculateAll();
      flags |= Sheet::kChangedLayout;
      if (observer_) observer_->DataChanged();
    }
    if ((flags & Sheet::kChangedLayout) && observer_)
      observer_->LayoutChanged();
  }
  // The circular-reference check runs after every unblocked processing, even when no flags were
  // pending.
  if (recalculator_->CheckCircularReferences() && observer_)
    observer_->CircularReference(GetResourceText(sCircularReferenceWarning));
}

// --- Files -----------------------------------------------------------------

void Workbook::SetFilePassword(std::u16string_view password) {
  // Overwrites the old characters in place before assign replaces them, so they do not stay in
  // that buffer.
  OPENSSL_cleanse(file_password_.data(),
                  file_password_.size() * sizeof(char16_t));
  file_password_.assign(password);
}

PasswordAnswer Workbook::RequestPassword(std::u16string* password) {
  return observer_ != nullptr ? observer_->RequestPassword(password)
                              : PasswordAnswer::kNoAnswer;
}

// Only the date system, R1C1 and the iterative calculation settings move with the content.
// Automatic calculation, history, protection, the observer, the history and the password stay with
// each workbook. Afterwards the back pointers are reset in the sheets, the recalculator and its
// formulas, and the names and their formulas.
void Workbook::SwapContent(Workbook& other) {
  std::swap(cell_styles_, other.cell_styles_);
  std::swap(shared_strings_, other.shared_strings_);
  std::swap(images_, other.images_);
  std::swap(sheets_, other.sheets_);
  std::swap(visible_sheets_, other.visible_sheets_);
  std::swap(load_warnings_, other.load_warnings_);
  std::swap(current_sheet_index_, other.current_sheet_index_);
  std::swap(view_options_.date_time_system,
            other.view_options_.date_time_system);
  std::swap(view_options_.r1c1_reference, other.view_options_.r1c1_reference);
  std::swap(behavior_options_.iterative_calculation,
            other.behavior_options_.iterative_calculation);
  std::swap(behavior_options_.iterative_calculation_max_count,
            other.behavior_options_.iterative_calculation_max_count);
  std::swap(recalculator_, other.recalculator_);
  std::swap(defined_names_, other.defined_names_);
  for (Workbook* book : {this, &other}) {
    for (const auto& s : book->sheets_) s->workbook_ = book;
    book->recalculator_->set_workbook(book);
    book->recalculator_->ForEachFormula(
        [book](Formula* f) { f->set_workbook(book); });
    book->defined_names_->set_workbook(book);
    for (int i = 0; i < book->defined_names_->Count(); ++i) {
      if (Formula* f = book->defined_names_->item(i)->formula()) {
        f->set_workbook(book);
      }
    }
  }
  control_settings_.Refresh(view_options_.r1c1_reference,
                            view_options_.date_time_system);
}

// The whole file is read into memory, and the format is chosen from both the name and the data.
void Workbook::LoadFromFile(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in) {
    throw Error(
        FromUtf8("Cannot open \"" + file_name + "\": " + std::strerror(errno)));
  }
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
  // Only bad() signals a read error; reaching the end of the file sets the fail bits, which is
  // expected here.
  if (in.bad()) {
    throw Error(FromUtf8("Cannot read \"" + file_name + "\""));
  }
  const FileFormat* format = FindFileFormatForLoading(file_name, data);
  if (format == nullptr) Unsupported();
  LoadFromStream(data, *format);
}

void Workbook::ReportProgress(int percent) {
  if (observer_ != nullptr) observer_->Progress(percent);
}

// ResetContent drops the constructor's default sheet, so the reader starts empty. The password is
// copied so the reader can use it. If Read throws, fresh is destroyed and this workbook is
// untouched.
void Workbook::LoadFromStream(std::span<const uint8_t> data,
                              const FileFormat& format) {
  if (!format.HasReader()) Unsupported();
  // Read into a fresh workbook; this one changes only when the read worked.
  // It reports its progress as this one's; its other notifications concern
  // nobody yet.
  ProgressForwarder progress(observer_);
  Workbook fresh;
  fresh.ResetContent();
  fresh.SetObserver(&progress);
  fresh.SetFilePassword(file_password_);
  std::unique_ptr<FormatSettings> settings = format.CreateFormatSettings();
  {
    FlagScope loading(&fresh.loading_, true);
    UpdateLock<Workbook> fresh_lock(&fresh);
    if (settings) fresh.format_settings_ = settings.get();
    format.Read(fresh, data);
    // Must point back at fresh's own settings before the swap, because format_settings_ is not
    // swapped and fresh still owns the settings object.
    fresh.format_settings_ = &fresh.control_settings_;
  }
  UpdateLock<Workbook> lock(this);
  // Clears the history when the load ends, since old undo steps refer to the replaced content.
  // loading_ stops processing on half-swapped state.
  HistoryLock history(history_.get());
  {
    FlagScope loading(&loading_, true);
    SwapContent(fresh);
    // Takes the password the reader ended with, so a load that asked for one keeps the one that
    // worked.
    SetFilePassword(fresh.file_password_);
  }
  for (const auto& s : sheets_) {
    s->InvalidateAllDisplays();
    s->ApplyRowsBestFit(true);
  }
  // With automatic calculation the data change below recalculates when
  // the update ends; a second pass here would compute every formula twice.
  if (!behavior_options_.automatic_calculation) recalculator_->RecalculateAll();
  Changed(Sheet::kChangedData | Sheet::kChangedLayout);
}

// The previous settings pointer is restored on both the normal and the exception path; the lock
// and saving_ unwind by their destructors.
void Workbook::SaveToStream(OutputStream& stream, const FileFormat& format) {
  if (!format.HasWriter()) Unsupported();
  UpdateLock<Workbook> lock(this);
  FlagScope saving(&saving_, true);
  std::unique_ptr<FormatSettings> settings = format.CreateFormatSettings();
  const FormatSettings* saved = format_settings_;
  if (settings) format_settings_ = settings.get();
  try {
    format.Write(*this, stream);
  } catch (...) {
    format_settings_ = saved;
    throw;
  }
  format_settings_ = saved;
}

// The format comes from the extension alone and is checked before any temporary file is made. The
// stream is closed inside the callback, before SaveFileSafely continues.
void Workbook::SaveToFile(const std::string& file_name) {
  const FileFormat* format =
      FindFileFormatByExtension(FileExtension(file_name));
  if (format == nullptr || !format->HasWriter()) Unsupported();
  // A failed or interrupted save leaves the previous file as it was.
  SaveFileSafely(file_name, [&](const std::string& temp) {
    FileOutputStream out(temp);
    SaveToStream(out, *format);
    out.Close();
  });
}

}  // namespace numira
