// The Format Cells dialog: number format, alignment, font, border, fill and
// protection of the selected cells.
#ifndef NUMIRA_APP_FORMAT_CELLS_DIALOG_H_
#define NUMIRA_APP_FORMAT_CELLS_DIALOG_H_

namespace numira {

class MainWindow;

// The page the dialog opens on.
enum class FormatCellsPage {
  kNumber,
  kAlignment,
  kFont,
  kBorder,
  kFill,
  kProtection
};

// Opens the dialog (through the window's UiDialogs) with the focused cell's
// style; OK applies the changed properties to every selected cell as one
// undo step.
void ShowFormatCellsDialog(MainWindow* window, FormatCellsPage page);

}  // namespace numira

#endif  // NUMIRA_APP_FORMAT_CELLS_DIALOG_H_
