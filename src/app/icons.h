// The application's icons, drawn in code so that they scale and need no
// image files.
#ifndef NUMIRA_APP_ICONS_H_
#define NUMIRA_APP_ICONS_H_

class QIcon;
class QPixmap;

namespace numira {

enum class IconId {
  kNew,
  kOpen,
  kSave,
  kSaveAs,
  kUndo,
  kRedo,
  kExit,
  kAbout,
  kWeb,
  kBack,
  kRecent,
  kFolder,
  kMostUsed,
  kFinance,
  kLogical,
  kText,
  kDateTime,
  kStatistical,
  kInformation,
  kMath,
  kLookup,
  kMoreFunctions,
  kVariables,
  // The menus of the "Variabili" tab's tables, in turn.
  kVariablesMenu97,
  kVariablesMenu98,
  kVariablesMenu99,
  kVariablesMenu100,
};

QIcon MakeIcon(IconId id);
// The about box's picture.
QPixmap MakeLogo(int size);

}  // namespace numira

#endif  // NUMIRA_APP_ICONS_H_
