// The workbook's cell formats: FONT, FORMAT and XF records become the
// model's interned handles once the globals are read.
#include <algorithm>
#include <cmath>

#include "formats/xls/xls_reader_internal.h"
#include "formats/xlsx/xlsx_common.h"
#include "model/handles.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira::xls {
namespace {

// Indexed by the 4-bit line style of each border side. MakeCellStyle skips style 0 and any style
// of 14 or more, so these 14 entries cover every style it reads.
constexpr BorderStyle kBorderStyles[] = {
    BorderStyle::kDefault,          BorderStyle::kThin,
    BorderStyle::kMedium,           BorderStyle::kDashed,
    BorderStyle::kDotted,           BorderStyle::kThick,
    BorderStyle::kDouble,           BorderStyle::kHair,
    BorderStyle::kMediumDashed,     BorderStyle::kDashDot,
    BorderStyle::kMediumDashDot,    BorderStyle::kDashDotDot,
    BorderStyle::kMediumDashDotDot, BorderStyle::kSlantedDashDot,
};

// Fill patterns by the format's number (1 solid ... 18 gray0625).
constexpr FillStyle kFillStyles[] = {
    kFillSolid,         kFillSolid,        kFillMediumGray,
    kFillDarkGray,      kFillLightGray,    kFillDarkHorizontal,
    kFillDarkVertical,  kFillDarkDown,     kFillDarkUp,
    kFillDarkGrid,      kFillDarkTrellis,  kFillLightHorizontal,
    kFillLightVertical, kFillLightDown,    kFillLightUp,
    kFillLightGrid,     kFillLightTrellis, kFillGray125,
    kFillGray0625,
};

// Indexed by the low three bits of the alignment word, so all eight values have an entry. Index 6
// maps to centre, the same as index 2.
constexpr HorzAlign kHorzAligns[] = {
    HorzAlign::kGeneral, HorzAlign::kLeft,        HorzAlign::kCenter,
    HorzAlign::kRight,   HorzAlign::kFill,        HorzAlign::kJustify,
    HorzAlign::kCenter,  HorzAlign::kDistributed,
};

}  // namespace

// Palette indexes: 0..7 the fixed colours, 8..63 the palette, anything
// else (64 and 65 are the system's colours, 0x7FFF automatic) the default.
uint32_t Reader::PaletteColor(uint32_t index, uint32_t automatic) const {
  // Indexes below 8 come from the shared fixed table, not from the workbook's PALETTE. Index 10,
  // for example, reads palette_[2], so palette_ must hold at least 56 entries (8..63).
  if (index < 8) return xlsx::DefaultPaletteColor(static_cast<int>(index));
  if (index < 64) return palette_[index - 8];
  return automatic;
}

// Builds a font from a FONT record and interns it, so equal fonts end up as one pooled handle, and
// returns that pooled handle.
FontHandle* Reader::MakeFont(const FontRecord& f) {
  auto font = std::make_unique<FontHandle>();
  font->name = f.name.empty() ? u"Arial" : f.name;
  // The height is in twentieths of a point. For example, 230 gives 11.5, which lround makes 12. A
  // height of 0 becomes 1, and anything above 8180 becomes 409.
  font->size =
      std::clamp(static_cast<int32_t>(std::lround(f.height / 20.0)), 1, 409);
  uint8_t style = 0;
  // Any weight above 400 counts as bold, so 700 is bold and 400 is not.
  if (f.weight > 400) style |= kFontBold;
  if (f.options & 0x02) style |= kFontItalic;
  if (f.options & 0x08) style |= kFontStrikeOut;
  if (f.underline) style |= kFontUnderline;
  font->style = style;
  font->color = PaletteColor(f.color, kDefaultColor);
  // A charset of 0 is stored as 1, so the model never holds 0.
  font->charset = f.charset == 0 ? 1 : f.charset;
  // 0: no family said.
  if (f.family > 0 && f.family <= 14)
    font->family = static_cast<int8_t>(f.family);
  return book_.cell_styles().fonts().Intern(std::move(font));
}

// Looks first in the workbook's own FORMAT records. An id without one falls back to the pool's
// predefined format for that id, or else to the pool's default.
FormatHandle* Reader::MakeFormat(uint16_t id) {
  FormatPool& formats = book_.cell_styles().formats();
  auto it = formats_.find(id);
  if (it == formats_.end()) {
    FormatHandle* h = formats.Predefined(id);
    return h ? h : formats.default_handle();
  }
  const std::u16string& code = it->second;
  // An empty code or "General" maps to predefined format 0 instead of a custom copy.
  if (code.empty() || SameText(code, u"General")) return formats.Predefined(0);
  if (FormatHandle* predefined = formats.PredefinedByCode(code))
    return predefined;
  auto h = std::make_unique<FormatHandle>();
  // Custom codes are cut to 255 characters, and id -1 marks them as not predefined.
  h->code = code.substr(0, 255);
  h->id = -1;
  return formats.Intern(std::move(h));
}

CellStyleHandle* Reader::MakeCellStyle(const XfRecord& xf) {
  CellStylePool& pool = book_.cell_styles();
  // The font number skips 4: XF font 3 maps to font_handles_[3], and XF font 5 maps to
  // font_handles_[4]. This holds because font_handles_ keeps the FONT records in order with no
  // gap.
  size_t font_index = xf.font >= 4 ? xf.font - 1u : xf.font;
  // An out-of-range font falls back to the first font. With no fonts at all, the font is null.
  FontHandle* font = font_index < font_handles_.size()
                         ? font_handles_[font_index]
                         : (font_handles_.empty() ? nullptr : font_handles_[0]);
  auto borders = std::make_unique<BordersHandle>();
  const BorderSide kSides[] = {BorderSide::kLeft, BorderSide::kRight,
                               BorderSide::kTop, BorderSide::kBottom};
  // These are the colour indexes for left, right, top and bottom, in the same order as kSides.
  // Left and right come from bits 16-22 and 23-29 of border_styles; top and bottom come from the
  // low 14 bits of fill_word.
  const uint32_t colors[] = {(xf.border_styles >> 16) & 0x7F,
                             (xf.border_styles >> 23) & 0x7F,
                             xf.fill_word & 0x7F, (xf.fill_word >> 7) & 0x7F};
  for (int i = 0; i < 4; ++i) {
    // Each side's style is one nibble: bits 0-3 left, 4-7 right, 8-11 top, 12-15 bottom.
    uint32_t line = (xf.border_styles >> (4 * i)) & 0x0F;
    // Sides with no line or an unknown style keep the BordersHandle defaults, and their colour is
    // not read.
    if (line == 0 || line >= std::size(kBorderStyles)) continue;
    BorderLine& side = borders->sides[kSides[i]];
    side.style = kBorderStyles[line];
    side.color = PaletteColor(colors[i], kDefaultColor);
  }
  auto brush = std::make_unique<BrushHandle>();
  // The pattern is the top six bits of fill_word. A pattern of 0, or of 19 or more, leaves the
  // brush at its defaults.
  uint32_t pattern = xf.fill_word >> 26;
  if (pattern > 0 && pattern < std::size(kFillStyles)) {
    brush->style = kFillStyles[pattern];
    uint32_t fore = PaletteColor(xf.fill_colors & 0x7F, kDefaultColor);
    uint32_t back = PaletteColor((xf.fill_colors >> 7) & 0x7F, kDefaultColor);
    if (brush->style == kFillSolid) {
      // The model keeps the painted colour of a solid fill as its
      // background.
      brush->background_color = fore;
    } else {
      brush->foreground_color = fore;
      brush->background_color = back;
    }
  }
  // Borders and brush are interned first, so cells with equal borders or fills share one handle.
  auto h = pool.CreateHandle(font, MakeFormat(xf.format),
                             pool.borders().Intern(std::move(borders)),
                             pool.brushes().Intern(std::move(brush)));
  h->align_horz = kHorzAligns[xf.alignment & 7];
  uint32_t vertical = (xf.alignment >> 4) & 7;
  // Values 0..4 are cast straight to VertAlign, and 5..7 become bottom.
  h->align_vert =
      vertical <= 4 ? static_cast<VertAlign>(vertical) : VertAlign::kBottom;
  int32_t levels = xf.indent & 0x0F;
  // Only the low four bits are indent levels. Level 0 leaves the handle's indent untouched; other
  // levels become pixels by the default font's widths, clamped to 0..250.
  if (levels > 0)
    h->indent = std::clamp(widths_.IndentLevelsToPixels(levels), 0, 250);
  h->rotation = xf.rotation;
  uint8_t flags = 0;
  if (xf.type & 1) flags |= kStyleLocked;
  if (xf.type & 2) flags |= kStyleHidden;
  if (xf.alignment & 0x08) flags |= kStyleWordWrap;
  if (xf.indent & 0x10) flags |= kStyleShrinkToFit;
  h->flags = flags;
  // Intern may hand back an existing equal style. Each call adds one reference to whatever handle
  // comes back.
  CellStyleHandle* style = pool.Intern(std::move(h));
  style->AddRef();
  return style;
}

// An XF index beyond the table gets the pool's default style instead of failing.
CellStyleHandle* Reader::StyleOf(uint16_t xf) const {
  if (xf < styles_.size()) return styles_[xf];
  return book_.cell_styles().default_handle();
}

}  // namespace numira::xls
