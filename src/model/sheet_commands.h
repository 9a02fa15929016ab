// Undo steps of renaming and moving a sheet.
#ifndef NUMIRA_MODEL_SHEET_COMMANDS_H_
#define NUMIRA_MODEL_SHEET_COMMANDS_H_

#include <memory>
#include <string>

namespace numira {

class HistoryCommand;
class Sheet;

// The sheet had the caption `old_caption` before.
std::unique_ptr<HistoryCommand> SheetRenamedCommand(Sheet* sheet,
                                                    std::u16string old_caption);
// The sheet stood at `old_index` before.
std::unique_ptr<HistoryCommand> SheetMovedCommand(Sheet* sheet, int old_index);
// The sheet was added: undo takes it out of the workbook (keeping it), redo
// puts it back.
std::unique_ptr<HistoryCommand> SheetInsertedCommand(Sheet* sheet);
// The sheet, taken out of the workbook, stood at `index`: undo puts it
// back, redo takes it out again.
std::unique_ptr<HistoryCommand> SheetDeletedCommand(
    std::unique_ptr<Sheet> sheet, int index);

}  // namespace numira

#endif  // NUMIRA_MODEL_SHEET_COMMANDS_H_
