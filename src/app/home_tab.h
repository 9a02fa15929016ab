// The commands of the "Home" ribbon tab: clipboard, font, alignment, the
// cell format menu, clearing and the window's zoom and frozen panes. Every
// command acts on each selected area of the active sheet and is one undo
// step; the buttons follow the focused cell.
#ifndef NUMIRA_APP_HOME_TAB_H_
#define NUMIRA_APP_HOME_TAB_H_

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/resources.h"

class QAction;
class QComboBox;
class QFontComboBox;
class QMenu;
class QToolButton;

namespace numira {

class CellClipboard;
class MainWindow;
class RibbonGallery;
class Sheet;
enum class HorzAlign : uint8_t;
enum class VertAlign : uint8_t;
enum class HomeIconId;

// The border presets of the borders menu, in the menu's order.
enum class BorderPreset {
  kBottom,
  kTop,
  kLeft,
  kRight,
  kNone,
  kAll,
  kOutside,
  kThickBox,
  kBottomDouble,
  kThickBottom,
  kTopAndBottom,
  kTopAndThickBottom,
  kTopAndDoubleBottom,
};

enum class MergeKind { kMergeAndCenter, kMergeAcross, kMergeCells };

class HomeCommands : public QObject {
  Q_OBJECT
 public:
  explicit HomeCommands(MainWindow* window);
  ~HomeCommands() override;

  // Fills the window's Home tab with its groups.
  void Build();
  // Checks, combos and colours follow the focused cell.
  void UpdateState();
  CellClipboard& clipboard() { return *clipboard_; }

  // The commands (each runs through the window's command runner).
  void Cut();
  void Copy();
  void Paste();
  // The paste special dialog (Ctrl+Alt+V): what to paste, an operation,
  // skipping blanks, transposing.
  void AskPasteSpecial();
  void SetFontName(const QString& name);
  void SetFontSize(int size);
  void StepFontSize(bool grow);
  void ToggleFontStyle(uint8_t bit);
  void ApplyBorders(BorderPreset preset);
  void SetFillColor(uint32_t color);
  void SetFontColor(uint32_t color);
  void SetVerticalAlignment(VertAlign align);
  void SetHorizontalAlignment(HorzAlign align);
  void StepIndent(int levels);
  void ToggleWrapText();
  void Merge(MergeKind kind);
  void Unmerge();
  // The row height or column width dialog, applied to the selection.
  void AskItemSize(bool columns);
  void AskDefaultWidth();
  void AutoFit(bool columns);
  void SetItemsVisible(bool columns, bool visible);
  void HideSheet();
  void AskUnhideSheet();
  void AskRenameSheet();
  void Clear(uint32_t flags);
  // Structural edits of the selection (structure_commands.cc): cells with
  // the shift dialog (unless whole rows or columns are selected), the
  // selection's rows or columns, the current sheet; sorting by the focused
  // column.
  void InsertOrDeleteCells(bool deleting);
  void InsertOrDeleteLines(bool columns, bool deleting);
  void InsertSheet();
  void DeleteSheet();
  // A copy of the current sheet after it.
  void CopySheet();
  void SortSelection(bool descending);
  // The sort dialog: up to three keys with their orders, a header row and
  // case sensitivity, for the rows of the selection.
  void AskCustomSort();
  // The find and replace dialog on its Find (or Replace) tab
  // (find_commands.cc).
  void ShowFindReplace(bool replace);
  // The go-to dialog: a defined name or a reference typed is selected.
  void ShowGoTo();
  void StepZoom(int delta);
  void SetZoom(int percent);
  // Freezes the rows above and the columns left of (row, column); -1 for
  // none.
  void Freeze(int32_t rows_before, int32_t columns_before);
  void FreezeAtFocus();

  // Sizes offered by the size combo; growing and shrinking step through them.
  static int NextFontSize(int size, bool grow);

 private:
  QAction* MakeAction(const char* name, ResourceId caption, ResourceId hint,
                      HomeIconId icon, std::function<void()> command);
  QAction* MakeMenuAction(QMenu* menu, const char* name, ResourceId caption,
                          ResourceId hint, std::function<void()> command);
  void Run(const std::function<void()>& command);
  QMenu* MakeColorMenu(const char* name, bool fill);
  void BuildClipboardGroup();
  void BuildFontGroup();
  void BuildAlignmentGroup();
  void BuildCellsGroup();
  void BuildEditingGroup();
  void BuildWindowGroup();
  Sheet* sheet() const;
  void MarkModified();
  // Shows a found cell: its sheet becomes current and the cell is selected.
  void SelectFound(Sheet* sheet, int32_t row, int32_t column);

  MainWindow* window_;
  std::unique_ptr<CellClipboard> clipboard_;
  // What the find dialog remembers from one opening to the next.
  struct FindMemory {
    QString what;
    QString with;
    bool options_shown = false;
    bool whole_workbook = false;
    bool by_columns = false;
    bool look_in_values = false;
    bool match_case = false;
    bool whole_cell = false;
  };
  FindMemory find_memory_;
  bool updating_ = false;
  uint32_t fill_color_;
  uint32_t font_color_;

  QAction* paste_ = nullptr;
  QFontComboBox* font_name_ = nullptr;
  QComboBox* font_size_ = nullptr;
  QAction* bold_ = nullptr;
  QAction* italic_ = nullptr;
  QAction* underline_ = nullptr;
  QAction* strike_out_ = nullptr;
  QAction* fill_ = nullptr;
  QAction* font_color_action_ = nullptr;
  QAction* align_top_ = nullptr;
  QAction* align_middle_ = nullptr;
  QAction* align_bottom_ = nullptr;
  QAction* align_left_ = nullptr;
  QAction* align_center_ = nullptr;
  QAction* align_right_ = nullptr;
  QAction* wrap_ = nullptr;
  QAction* merge_and_center_ = nullptr;
};

}  // namespace numira

#endif  // NUMIRA_APP_HOME_TAB_H_
