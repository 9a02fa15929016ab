// The "Variabili" ribbon tab: hidden until a variables file is read, then
// one menu per table of the file in the group "Elenco variabili", each
// holding an expanded gallery of the table's variable names. A click on a
// name writes it into the focused cell (MainWindow::InsertVariable).
#ifndef NUMIRA_APP_VARIABLES_TAB_H_
#define NUMIRA_APP_VARIABLES_TAB_H_

#include <functional>

class QString;

namespace numira {

class RibbonTab;
enum class IconId;
struct VariablesRibbon;

// Sets the caption of the tab's first group when the file names its
// program, and appends one menu per table at the end of that group (after
// the menus of files read before). `on_click` receives the name of the
// variable clicked.
void FillVariablesTab(RibbonTab* tab, const VariablesRibbon& ribbon,
                      const std::function<void(const QString&)>& on_click);

// The icon of a table's menu: the images 97 to 100 in turn.
IconId VariablesMenuIcon(int image_index);

}  // namespace numira

#endif  // NUMIRA_APP_VARIABLES_TAB_H_
