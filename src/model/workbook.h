// The workbook: an ordered list of sheets, the shared style pools and
// strings, format settings, options, change notification and file I/O.
#ifndef NUMIRA_MODEL_WORKBOOK_H_
#define NUMIRA_MODEL_WORKBOOK_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/format_settings.h"
#include "model/types.h"

namespace numira {

class CellStylePool;
class CellStyleHandle;
class OutputStream;
class SharedStringTable;
class Cell;
class CellStyle;
class DefinedNames;
class FileFormat;
class Recalculator;
class WorkbookObserver;
enum class PasswordAnswer : unsigned char;
class SharedImages;
class History;
class DrawingObject;
class Hyperlinks;
class HyperlinkOpener;
class SheetItem;
class Sheet;

// The kinds of undo steps, each with a description for the user.
enum class HistoryActionKind : uint8_t {
  kPlain,
  kEditCell,
  kEditComment,
  kExpandGroup,
  kMergeCells,
  kClearCells,
  kDeleteCells,
  kDeleteComments,
  kFillCells,
  kMoveCells,
  kInsertCells,
  kFormatCells,
  kReplace,
  kSorting,
  kCutToClipboard,
  kPasteFromClipboard,
  kAddGroup,
  kChangeGroup,
  kDeleteGroup,
  kDragAndDrop,
  kChangeRowColumnItem,
  kChangeContainer,
  kChangeConditionalFormatting,
  kChangeHyperlink,
  kAutoFill,
};

enum class ContainerChange : uint8_t { kCreate, kDelete, kEdit, kIndex };

// Receives every model change before it is made, so that it can be undone.
// The edit history implements it; with none set, nothing is recorded.
class ChangeRecorder {
 public:
  virtual ~ChangeRecorder() = default;
  virtual bool IsRecording() const = 0;
  virtual void CellValueChanging(Cell* cell) = 0;
  virtual void CellStyleChanging(Cell* cell) = 0;
  virtual void CellCreating(Sheet* sheet, int32_t row, int32_t column) = 0;
  virtual void CellDeleting(Cell* cell) = 0;
  virtual void ItemStyleChanging(SheetItem* item) = 0;
  virtual void ItemChanging(SheetItem* item) = 0;
  virtual void BeginAction(HistoryActionKind kind) = 0;
  virtual void EndAction() = 0;
  virtual void MergeChanging(Sheet* sheet, const CellArea& area,
                             bool adding) = 0;
  virtual void HyperlinkChanging(Hyperlinks* list, int index, bool adding,
                                 bool deleting) = 0;
  virtual void ContainerChanging(DrawingObject* container,
                                 ContainerChange change) = 0;
  // A defined name is created, changed or deleted.
  virtual void NameChanging(const std::u16string& caption, Sheet* scope) = 0;
};

struct BehaviorOptions {
  bool automatic_calculation = true;
  bool deleting = true;
  bool drag_filling = true;
  bool drag_moving = true;
  bool editing = true;
  bool enter_key_navigation = false;
  bool formatting = true;
  bool history = false;
  bool inserting = true;
  bool iterative_calculation = false;
  int32_t iterative_calculation_max_count = 0;
  bool protected_structure = false;  // workbook structure protected
};

struct ViewOptions {
  bool antialiasing = true;
  bool cell_auto_height = true;
  uint32_t comment_mark_color = kDefaultColor;
  DateTimeSystem date_time_system = DateTimeSystem::k1900;
  uint32_t frozen_pane_separator_color = kDefaultColor;
  int32_t frozen_pane_separator_width = 1;
  uint32_t grid_line_color = kDefaultColor;
  bool grid_lines = true;
  bool headers = true;
  bool horizontal_scroll_bar = true;
  bool r1c1_reference = false;
  bool show_formulas = false;
  bool vertical_scroll_bar = true;
  bool zero_values = true;
};

// What the view supplies to measure cell texts for best fit.
class CellMeasurer {
 public:
  virtual ~CellMeasurer() = default;
  // Height in pixels the cell's text needs at the given column width.
  virtual int32_t MeasureHeight(Cell* cell, int32_t width) = 0;
  // Width in pixels the cell's text needs.
  virtual int32_t MeasureWidth(Cell* cell) = 0;
};

class Workbook {
 public:
  Workbook();
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // Sheets.
  Sheet* sheet(int index) const { return sheets_[index].get(); }
  int sheet_count() const { return static_cast<int>(sheets_.size()); }
  Sheet* visible_sheet(int index) const { return visible_sheets_[index]; }
  int visible_sheet_count() const {
    return static_cast<int>(visible_sheets_.size());
  }
  int current_sheet_index() const { return current_sheet_index_; }
  void SetCurrentSheetIndex(int index);
  Sheet* current_sheet() const;
  // The sheet of that name (compared without case), or a new one.
  Sheet* AppendSheet(std::u16string_view name = {});
  // A new sheet at a position (-1: the current sheet's), one undo step;
  // nullptr when the workbook structure is protected.
  Sheet* InsertSheetAt(int position, std::u16string_view name = {});
  Sheet* FindSheet(std::u16string_view name) const;
  // One undo step: references to the sheet become #RIF!, and undo brings
  // the sheet back with every reference as it was.
  void DeleteSheet(Sheet* sheet);
  // A copy of the sheet right after it, one undo step: cells, styles, rows,
  // columns, merged areas and options; its formulas that named the
  // original name the copy. nullptr when the structure is protected.
  Sheet* CopySheet(Sheet* source);
  // Internal: takes a sheet out of the list (references to it become
  // #RIF!) and puts one back, as deleting and its undo do.
  std::unique_ptr<Sheet> DetachSheet(Sheet* sheet);
  void AttachSheet(std::unique_ptr<Sheet> sheet, int index);
  int IndexOfSheet(const Sheet* sheet) const;
  void MoveSheet(Sheet* sheet, int index);
  // Back to no sheets, no names, the default style reset and no history.
  void ResetContent();

  // Shared resources.
  CellStylePool& cell_styles() { return *cell_styles_; }
  SharedStringTable& SharedStrings() { return *shared_strings_; }
  // The workbook-wide default cell style.
  CellStyle DefaultCellStyle();
  CellStyleHandle* DefaultStyleHandle() const;

  BehaviorOptions& behavior_options() { return behavior_options_; }
  ViewOptions& view_options() { return view_options_; }
  const ViewOptions& view_options() const { return view_options_; }
  // Call after changing OptionsView's R1C1 or date system.
  void OptionsViewChanged();

  // The settings values and formulas are read and shown with: the control
  // settings, or a file format's plain settings while it reads or writes.
  const FormatSettings& format_settings() const { return *format_settings_; }
  WorkbookFormatSettings& own_format_settings() { return control_settings_; }
  DateTimeSystem date_system() const { return view_options_.date_time_system; }

  // Change notification.
  void BeginUpdate();
  void EndUpdate();
  bool IsLocked() const { return update_lock_ > 0; }
  void Changed(uint32_t flags);
  void ProcessChanges();
  bool IsLoading() const { return loading_; }
  bool IsSaving() const { return saving_; }
  bool IsDestroying() const { return destroying_; }
  // True while the formula engine computes (changes wait).
  bool IsCalculating() const { return calculating_; }
  void SetCalculating(bool v) { calculating_ = v; }
  // True while the history replays an action.
  bool IsUndoRedoRunning() const { return undo_redo_running_; }
  void SetUndoRedoRunning(bool v) { undo_redo_running_ = v; }

  // Who is told of changes, progress and circular references; may be null.
  void SetObserver(WorkbookObserver* observer) { observer_ = observer; }
  WorkbookObserver* observer() const { return observer_; }
  // Tells the observer how far a load or save has come, 0..100.
  void ReportProgress(int percent);

  // The view's text measurer for best fit; may be null (no measuring).
  void SetMeasurer(CellMeasurer* measurer) { measurer_ = measurer; }
  CellMeasurer* measurer() const { return measurer_; }

  // Files. A load reads into a fresh workbook and takes its content only
  // when the whole read succeeded; a save writes a temporary file beside the
  // target and renames it over the target only when the write succeeded.
  void LoadFromFile(const std::string& file_name);
  void SaveToFile(const std::string& file_name);
  void LoadFromStream(std::span<const uint8_t> data, const FileFormat& format);
  void SaveToStream(OutputStream& stream, const FileFormat& format);
  // What the last load had to tell without refusing the file (formulas
  // kept as written, say), one line each, for the window or the command
  // line to show. A failed load leaves the previous list with the previous
  // content.
  const std::vector<std::u16string>& LoadWarnings() const {
    return load_warnings_;
  }
  // Used by readers.
  void AddLoadWarning(std::u16string text) {
    load_warnings_.push_back(std::move(text));
  }

  // The password a save encrypts the file with (empty: none). Never saved
  // in the clear; a load that needed a password sets it to the one that
  // worked. Wiped from memory when replaced.
  std::u16string_view file_password() const { return file_password_; }
  void SetFilePassword(std::u16string_view password);
  // Asks the observer for the password of a file being loaded.
  PasswordAnswer RequestPassword(std::u16string* password);

  // Undo recording.
  History& history() { return *history_; }
  ChangeRecorder* recorder() const { return recorder_; }
  // Turning the history on or off clears it.
  void SetHistoryEnabled(bool enabled);
  bool IsRecording() const {
    // The option first: most edits happen with the history off (loading,
    // composing, the engine's own tests).
    return behavior_options_.history && recorder_ != nullptr &&
           recorder_->IsRecording();
  }
  void RecordCellValue(Cell* cell) {
    if (IsRecording()) recorder_->CellValueChanging(cell);
  }
  void RecordCellStyle(Cell* cell) {
    if (IsRecording()) recorder_->CellStyleChanging(cell);
  }
  void RecordItemStyle(SheetItem* item) {
    if (IsRecording()) recorder_->ItemStyleChanging(item);
  }
  void RecordItem(SheetItem* item) {
    if (IsRecording()) recorder_->ItemChanging(item);
  }
  void RecordMerge(Sheet* sheet, const CellArea& area, bool adding) {
    if (IsRecording()) recorder_->MergeChanging(sheet, area, adding);
  }
  void RecordHyperlink(Hyperlinks* list, int index, bool adding,
                       bool deleting = false) {
    if (IsRecording())
      recorder_->HyperlinkChanging(list, index, adding, deleting);
  }
  void RecordContainer(DrawingObject* container, ContainerChange change) {
    if (IsRecording()) recorder_->ContainerChanging(container, change);
  }
  void RecordName(const std::u16string& caption, Sheet* scope) {
    if (IsRecording()) recorder_->NameChanging(caption, scope);
  }
  // Groups the commands that follow into one undo step (nestable).
  void OpenAction(HistoryActionKind kind) {
    if (recorder_) recorder_->BeginAction(kind);
  }
  void CloseAction() {
    if (recorder_) recorder_->EndAction();
  }

  // Pictures' images, stored once each.
  SharedImages& Images() { return *images_; }
  // What follows web and e-mail hyperlinks (the application's shell).
  void SetHyperlinkOpener(HyperlinkOpener* opener) {
    hyperlink_opener_ = opener;
  }
  HyperlinkOpener* hyperlink_opener() const { return hyperlink_opener_; }

  // Formulas and names.
  Recalculator* recalculator() const { return recalculator_.get(); }
  DefinedNames* defined_names() const { return defined_names_.get(); }
  // Recalculates now (the F9 key), whatever the calculation mode.
  void Recalculate();

  // Internal.
  void SheetVisibilityChanged();
  void SwapContent(Workbook& other);

 private:
  friend class Sheet;
  Sheet* CreateSheet();
  std::u16string MakeSheetName(std::u16string_view name) const;
  void RebuildVisibleList();

  std::unique_ptr<CellStylePool> cell_styles_;
  std::unique_ptr<SharedStringTable> shared_strings_;
  std::unique_ptr<SharedImages> images_;
  std::unique_ptr<Recalculator> recalculator_;
  std::unique_ptr<DefinedNames> defined_names_;
  std::unique_ptr<History> history_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::vector<Sheet*> visible_sheets_;
  std::vector<std::u16string> load_warnings_;
  std::u16string file_password_;
  int current_sheet_index_ = -1;
  BehaviorOptions behavior_options_;
  ViewOptions view_options_;
  WorkbookFormatSettings control_settings_;
  const FormatSettings* format_settings_ = &control_settings_;
  int update_lock_ = 0;
  uint32_t pending_ = 0;
  bool processing_ = false;
  bool loading_ = false;
  bool saving_ = false;
  bool destroying_ = false;
  bool calculating_ = false;
  bool undo_redo_running_ = false;
  CellMeasurer* measurer_ = nullptr;
  WorkbookObserver* observer_ = nullptr;
  ChangeRecorder* recorder_ = nullptr;
  HyperlinkOpener* hyperlink_opener_ = nullptr;
};

// One undo step around an operation that makes several changes; closed also
// when the operation fails.
class ActionScope {
 public:
  ActionScope(Workbook* workbook, HistoryActionKind kind)
      : workbook_(workbook) {
    workbook_->OpenAction(kind);
  }
  ~ActionScope() { workbook_->CloseAction(); }
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;

 private:
  Workbook* workbook_;
};

// Scoped BeginUpdate/EndUpdate.
template <class T>
class UpdateLock {
 public:
  explicit UpdateLock(T* target) : target_(target) { target_->BeginUpdate(); }
  ~UpdateLock() { target_->EndUpdate(); }
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  T* target_;
};

}  // namespace numira

#endif  // NUMIRA_MODEL_WORKBOOK_H_
