// The icons of the Home tab's commands, drawn in code like the others.
#ifndef NUMIRA_APP_HOME_ICONS_H_
#define NUMIRA_APP_HOME_ICONS_H_

#include <cstdint>

class QIcon;

namespace numira {

enum class HomeIconId {
  kPaste,
  kCut,
  kCopy,
  kGrowFont,
  kShrinkFont,
  kBold,
  kItalic,
  kUnderline,
  kStrikeOut,
  kBorders,
  kFillColor,
  kFontColor,
  kAlignTop,
  kAlignMiddle,
  kAlignBottom,
  kAlignLeft,
  kAlignCenter,
  kAlignRight,
  kDecreaseIndent,
  kIncreaseIndent,
  kWrapText,
  kMerge,
  kFormat,
  kClear,
  kZoomOut,
  kZoomIn,
  kZoom100,
  kFreeze,
  kFind,
};

QIcon MakeHomeIcon(HomeIconId id);
// A colour button's icon: its glyph over a bar of the chosen colour
// (0x00BBGGRR; the default colour shows the automatic colour).
QIcon MakeColorIcon(HomeIconId id, uint32_t color);
// A square of one colour, for the colour galleries.
QIcon MakeSwatchIcon(uint32_t color);

}  // namespace numira

#endif  // NUMIRA_APP_HOME_ICONS_H_
