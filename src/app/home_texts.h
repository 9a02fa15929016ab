// The texts of the Home tab's commands: captions, hints, menu entries and
// the messages and dialogs of those commands. Their identifiers have a block
// of their own among the application's resource texts.
#ifndef NUMIRA_APP_HOME_TEXTS_H_
#define NUMIRA_APP_HOME_TEXTS_H_

#include "platform/resources.h"

namespace numira {

enum : ResourceId {
  kFirstHomeResource = kFirstApplicationResource + 600,
  // Groups.
  sGroupClipboard = kFirstHomeResource,
  sGroupFont,
  sGroupAlignment,
  sGroupCells,
  sGroupEditing,
  sGroupWindow,
  // Clipboard.
  sPaste,
  sPasteHint,
  sCut,
  sCutHint,
  sCopy,
  sCopyHint,
  // Font.
  sFontName,
  sFontSize,
  sBold,
  sBoldHint,
  sItalic,
  sItalicHint,
  sUnderline,
  sUnderlineHint,
  sStrikeOut,
  sStrikeOutHint,
  sBorders,
  sAllBorders,
  sBottomBorder,
  sBottomDoubleBorder,
  sThickBottomBorder,
  sLeftBorder,
  sNoBorder,
  sOutsideBorders,
  sThickBoxBorder,
  sRightBorder,
  sTopAndBottomBorder,
  sTopAndDoubleBottomBorder,
  sTopAndThickBottomBorder,
  sTopBorder,
  sMoreBorders,
  sFillColor,
  sFillColorHint,
  sFontColor,
  sFontColorHint,
  sAutomaticColor,
  sNoFill,
  sMoreColors,
  sThemeColors,
  sStandardColors,
  // Alignment.
  sAlignTop,
  sAlignMiddle,
  sAlignBottom,
  sAlignLeft,
  sAlignCenter,
  sAlignRight,
  sDecreaseIndent,
  sIncreaseIndent,
  sWrapText,
  sWrapTextHint,
  sMergeMenu,
  sMergeAndCenter,
  sMergeAcross,
  sMergeCells,
  sUnmergeCells,
  // Cells.
  sFormatMenu,
  sCellSize,
  sRowHeight,
  sAutoFitRowHeight,
  sColumnWidth,
  sAutoFitColumnWidth,
  sDefaultWidth,
  sVisibility,
  sHideAndUnhide,
  sHideRows,
  sHideColumns,
  sHideSheet,
  sUnhideRows,
  sUnhideColumns,
  sUnhideSheet,
  sOrganizeSheets,
  sRenameSheet,
  sProtection,
  sFormatCells,
  sRowHeightPrompt,
  sColumnWidthPrompt,
  sDefaultWidthPrompt,
  sRenameSheetPrompt,
  sUnhideSheetPrompt,
  sLastVisibleSheet,
  sMergeLosesValues,
  // Editing.
  sClearMenu,
  sClearAll,
  sClearFormats,
  sClearContents,
  sClearComments,
  sClearHyperlinks,
  // Window.
  sZoomOut,
  sZoom100,
  sFreezeMenu,
  sFreezePanes,
  sFreezeTopRow,
  sFreezeFirstColumn,
  sUnfreezePanes,
  sFreezePanesHint,
  sFreezeTopRowHint,
  sFreezeFirstColumnHint,
  sUnfreezePanesHint,
  sCancelButton,
  kLastHomeResource,
};

// Defines the English texts and sets the Italian ones (called by the
// application's translation step).
void TranslateHomeTexts();

}  // namespace numira

#endif  // NUMIRA_APP_HOME_TEXTS_H_
