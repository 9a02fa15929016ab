// The theme's colours and the styles part: palette, number formats, fonts,
// fills, borders, cell formats with their cell-style fallbacks and the
// differential formats, each made unique in the workbook's pools.
#include <algorithm>
#include <cmath>

#include "formats/xlsx/xlsx_reader_internal.h"
#include "model/cell_style.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira::xlsx {
namespace {

// The colours of the default theme, for packages that bring none (RGB; the
// dark text colour is the automatic one).
constexpr uint32_t kDefaultThemeRgb[12] = {
    0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
    0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080,
};
constexpr const char* kThemeNames[12] = {
    "lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
    "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink",
};

uint8_t FillStyleOf(std::string_view name) {
  static constexpr std::pair<const char*, FillStyle> kNames[] = {
      {"solid", kFillSolid},
      {"darkGray", kFillDarkGray},
      {"mediumGray", kFillMediumGray},
      {"lightGray", kFillLightGray},
      {"gray125", kFillGray125},
      {"gray0625", kFillGray0625},
      {"darkHorizontal", kFillDarkHorizontal},
      {"darkVertical", kFillDarkVertical},
      {"darkDown", kFillDarkDown},
      {"darkUp", kFillDarkUp},
      {"darkGrid", kFillDarkGrid},
      {"darkTrellis", kFillDarkTrellis},
      {"lightHorizontal", kFillLightHorizontal},
      {"lightVertical", kFillLightVertical},
      {"lightDown", kFillLightDown},
      {"lightUp", kFillLightUp},
      {"lightGrid", kFillLightGrid},
      {"lightTrellis", kFillLightTrellis},
  };
  for (const auto& [n, style] : kNames) {
    if (EqualsIgnoreCase(name, n)) return style;
  }
  return kFillSolid;
}

SpreadSheetCellBorderStyle BorderStyleOf(std::string_view name) {
  static constexpr std::pair<const char*, SpreadSheetCellBorderStyle> kNames[] =
      {
          {"hair", sscbsHair},
          {"dotted", sscbsDotted},
          {"dashDotDot", sscbsDashDotDot},
          {"dashDot", sscbsDashDot},
          {"dashed", sscbsDashed},
          {"thin", sscbsThin},
          {"mediumDashDotDot", sscbsMediumDashDotDot},
          {"slantDashDot", sscbsSlantedDashDot},
          {"mediumDashDot", sscbsMediumDashDot},
          {"mediumDashed", sscbsMediumDashed},
          {"medium", sscbsMedium},
          {"thick", sscbsThick},
          {"double", sscbsDouble},
          {"none", sscbsNone},
      };
  for (const auto& [n, style] : kNames) {
    if (EqualsIgnoreCase(name, n)) return style;
  }
  return sscbsDefault;
}

uint8_t HorzAlignOf(std::string_view name) {
  static constexpr std::pair<const char*, HorzAlign> kNames[] = {
      {"left", ssahLeft},
      {"center", ssahCenter},
      {"right", ssahRight},
      {"fill", ssahFill},
      {"justify", ssahJustify},
      {"distributed", ssahDistributed},
      {"centerContinuous", ssahCenter},
  };
  for (const auto& [n, align] : kNames) {
    if (EqualsIgnoreCase(name, n)) return align;
  }
  return ssahGeneral;
}

uint8_t VertAlignOf(std::string_view name) {
  static constexpr std::pair<const char*, VertAlign> kNames[] = {
      {"top", ssavTop},
      {"center", ssavCenter},
      {"justify", ssavJustify},
      {"distributed", ssavDistributed},
  };
  for (const auto& [n, align] : kNames) {
    if (EqualsIgnoreCase(name, n)) return align;
  }
  return ssavBottom;
}

// An element whose "val" switches a flag on: absent means on, "none",
// "false" and 0 mean off, any other value (underline styles included) on.
bool FlagValue(pugi::xml_node node) {
  const char* v = Attribute(node, "val");
  if (v == nullptr) return true;
  std::string_view text = TrimSpaces(v);
  if (EqualsIgnoreCase(text, "none") || EqualsIgnoreCase(text, "false"))
    return false;
  if (std::optional<int64_t> n = ParseInteger(text)) return *n != 0;
  return true;
}

}  // namespace

// --- Theme -------------------------------------------------------------------

void Reader::ReadTheme(std::string_view part_name) {
  if (!PartExists(part_name)) return;
  XMLDocument doc;
  LoadTree(part_name, doc);
  pugi::xml_node scheme =
      Child(Child(doc.root(), "themeElements"), "clrScheme");
  if (!scheme) return;
  for (int i = 0; i < 12; ++i) {
    pugi::xml_node entry = Child(scheme, kThemeNames[i]);
    pugi::xml_node srgb = Child(entry, "srgbClr");
    pugi::xml_node sys = Child(entry, "sysClr");
    std::optional<uint32_t> rgb;
    if (srgb) {
      rgb = ParseHexColor(StringAttribute(srgb, "val"));
      if (!rgb) {
        Warning(FormatText(u"The \"%s\" color value is not supported",
                           FromUtf8(StringAttribute(srgb, "val"))));
      }
    } else if (sys) {
      std::string_view val = StringAttribute(sys, "val");
      rgb = ParseHexColor(StringAttribute(sys, "lastClr"));
      if (!rgb) {
        if (EqualsIgnoreCase(val, "window")) {
          rgb = 0xFFFFFF;
        } else if (EqualsIgnoreCase(val, "windowText")) {
          rgb = 0x000000;
        } else {
          Warning(FormatText(u"The \"%s\" color value is not supported",
                             FromUtf8(val)));
        }
      }
      // The system's text colour is what cells show as automatic.
      if (EqualsIgnoreCase(val, "windowText")) {
        scheme_colors_[kThemeNames[i]] = ColorFromRgb(rgb.value_or(0));
        theme_colors_[i] = kDefaultColor;
        continue;
      }
    } else {
      Warning(u"Color value is not specified");
    }
    uint32_t color = rgb ? ColorFromRgb(*rgb) : kDefaultColor;
    theme_colors_[i] = color;
    scheme_colors_[kThemeNames[i]] = color;
  }
}

uint32_t Reader::SchemeColor(std::string_view name) const {
  static constexpr std::pair<const char*, const char*> kAliases[] = {
      {"tx1", "dk1"}, {"tx2", "dk2"},       {"bg1", "lt1"},
      {"bg2", "lt2"}, {"phClr", "accent1"},
  };
  std::string key(name);
  for (const auto& [alias, target] : kAliases) {
    if (EqualsIgnoreCase(name, alias)) key = target;
  }
  auto it = scheme_colors_.find(key);
  if (it != scheme_colors_.end()) return it->second;
  for (int i = 0; i < 12; ++i) {
    if (EqualsIgnoreCase(key, kThemeNames[i]))
      return ColorFromRgb(kDefaultThemeRgb[i]);
  }
  return kDefaultColor;
}

// --- Colours -----------------------------------------------------------------

uint32_t Reader::ReadColor(pugi::xml_node node) {
  if (!node) return kDefaultColor;
  if (const char* rgb = Attribute(node, "rgb")) {
    std::string_view text = TrimSpaces(rgb);
    if (text == "00000000") return kDefaultColor;  // no colour
    if (std::optional<uint32_t> v = ParseHexColor(text))
      return ColorFromRgb(*v);
    Warning(
        FormatText(u"The \"%s\" color value is not supported", FromUtf8(text)));
    return kDefaultColor;
  }
  if (Attribute(node, "theme") != nullptr) {
    int64_t index = IntAttribute(node, "theme", -1);
    if (index < 0 || index >= 12) {
      Warning(FormatText(u"The \"%d\" color index is invalid", index));
      return kDefaultColor;
    }
    uint32_t color = theme_colors_[static_cast<size_t>(index)];
    if (color == kDefaultColor && !scheme_colors_.count(kThemeNames[index]))
      color =
          index == 1 ? kDefaultColor : ColorFromRgb(kDefaultThemeRgb[index]);
    double tint = NumberAttribute(node, "tint", 0);
    if (color != kDefaultColor && tint != 0) color = ApplyTint(color, tint);
    return color;
  }
  if (Attribute(node, "indexed") != nullptr) {
    int64_t index = IntAttribute(node, "indexed", -1);
    if (!palette_.empty()) {
      return index >= 0 && static_cast<uint64_t>(index) < palette_.size()
                 ? palette_[static_cast<size_t>(index)]
                 : kDefaultColor;
    }
    int64_t reduced = index >= 8 ? index - 8 : index;
    if (reduced >= 0 && reduced < 56)
      return DefaultPaletteColor(static_cast<int>(reduced));
    if (reduced == 56 || reduced == 57) return kDefaultColor;  // system
    Warning(FormatText(u"The \"%d\" color index is invalid", index));
    return kDefaultColor;
  }
  return kDefaultColor;  // automatic, or nothing said
}

void Reader::ReadPalette(pugi::xml_node root) {
  pugi::xml_node indexed = Child(Child(root, "colors"), "indexedColors");
  ForEachChild(indexed, "rgbColor", [&](pugi::xml_node c) {
    std::optional<uint32_t> rgb = ParseHexColor(StringAttribute(c, "rgb"));
    palette_.push_back(rgb ? ColorFromRgb(*rgb) : kDefaultColor);
  });
}

// --- Fonts, fills, borders
// -----------------------------------------------------

std::unique_ptr<FontHandle> Reader::ReadFont(pugi::xml_node node,
                                             const FontHandle& base) {
  auto font = base.Clone();
  ForEachChild(node, "", [&](pugi::xml_node c) {
    std::string_view name = LocalName(c.name());
    if (EqualsIgnoreCase(name, "sz")) {
      double size = NumberAttribute(c, "val", font->size);
      // Whole points; halves to the even neighbour.
      font->size =
          static_cast<int32_t>(std::clamp(std::nearbyint(size), 1.0, 409.0));
    } else if (EqualsIgnoreCase(name, "name") ||
               EqualsIgnoreCase(name, "rFont")) {
      if (const char* v = Attribute(c, "val"))
        font->name = CutText(FromUtf8(v)).substr(0, 255);
    } else if (EqualsIgnoreCase(name, "charset")) {
      font->charset = static_cast<uint8_t>(
          std::clamp<int64_t>(IntAttribute(c, "val", 1), 0, 255));
    } else if (EqualsIgnoreCase(name, "color")) {
      font->color = ReadColor(c);
    } else {
      uint8_t bit = 0;
      if (EqualsIgnoreCase(name, "b")) bit = kFontBold;
      if (EqualsIgnoreCase(name, "i")) bit = kFontItalic;
      if (EqualsIgnoreCase(name, "u")) bit = kFontUnderline;
      if (EqualsIgnoreCase(name, "strike")) bit = kFontStrikeOut;
      if (bit != 0) {
        font->style = FlagValue(c) ? (font->style | bit)
                                   : static_cast<uint8_t>(font->style & ~bit);
      }
    }
  });
  return font;
}

FontHandle* Reader::InternFont(std::unique_ptr<FontHandle> font) {
  return book_.CellStyles().fonts().Intern(std::move(font));
}

BrushHandle* Reader::ReadFill(pugi::xml_node fill) {
  auto brush = std::make_unique<BrushHandle>();
  if (pugi::xml_node pattern = Child(fill, "patternFill")) {
    std::string_view type = StringAttribute(pattern, "patternType");
    if (!type.empty() && !EqualsIgnoreCase(type, "none")) {
      brush->style = FillStyleOf(type);
      uint32_t fg = ReadColor(Child(pattern, "fgColor"));
      uint32_t bg = ReadColor(Child(pattern, "bgColor"));
      if (brush->style == kFillSolid) {
        // A solid fill paints its pattern colour; the model keeps the
        // painted colour as the background and has no use for a pattern
        // colour then.
        brush->background_color = fg != kDefaultColor ? fg : bg;
      } else {
        brush->foreground_color = fg;
        brush->background_color = bg;
      }
    }
  } else if (pugi::xml_node gradient = Child(fill, "gradientFill")) {
    // No gradients in the model: the first stop's colour stands in.
    pugi::xml_node stop = Child(gradient, "stop");
    brush->background_color = ReadColor(Child(stop, "color"));
  }
  return book_.CellStyles().brushes().Intern(std::move(brush));
}

BordersHandle* Reader::ReadBorder(pugi::xml_node border) {
  auto borders = std::make_unique<BordersHandle>();
  auto side = [&](BorderSide s, std::string_view name, std::string_view alt) {
    pugi::xml_node n = Child(border, name);
    if (!n && !alt.empty()) n = Child(border, alt);
    if (!n) return;
    borders->sides[s].style = BorderStyleOf(StringAttribute(n, "style"));
    borders->sides[s].color = ReadColor(Child(n, "color"));
  };
  side(bsLeft, "left", "start");
  side(bsTop, "top", "");
  side(bsRight, "right", "end");
  side(bsBottom, "bottom", "");
  return book_.CellStyles().borders().Intern(std::move(borders));
}

// --- Cell formats
// --------------------------------------------------------------

FormatHandle* Reader::NumberFormat(int64_t id) {
  auto it = custom_formats_.find(id);
  if (it != custom_formats_.end()) return it->second;
  FormatPool& formats = book_.CellStyles().formats();
  if (id >= 0 && id <= kMaxColumn) {
    if (FormatHandle* h = formats.Predefined(static_cast<int32_t>(id)))
      return h;
  }
  return formats.default_handle();
}

XfRecord Reader::ReadXf(pugi::xml_node xf) const {
  XfRecord r;
  auto id = [&](std::string_view name) -> std::optional<int64_t> {
    if (Attribute(xf, name) == nullptr) return std::nullopt;
    return IntAttribute(xf, name, -1);
  };
  auto flag = [&](std::string_view name) -> std::optional<bool> {
    if (const char* v = Attribute(xf, name)) return ParseBoolean(v);
    return std::nullopt;
  };
  r.font_id = id("fontId");
  r.fill_id = id("fillId");
  r.border_id = id("borderId");
  r.format_id = id("numFmtId");
  r.style_xf = IntAttribute(xf, "xfId", 0);
  r.apply_font = flag("applyFont");
  r.apply_fill = flag("applyFill");
  r.apply_border = flag("applyBorder");
  r.apply_format = flag("applyNumberFormat");
  r.apply_alignment = flag("applyAlignment");
  r.apply_protection = flag("applyProtection");
  r.alignment = Child(xf, "alignment");
  r.protection = Child(xf, "protection");
  return r;
}

CellStyleHandle* Reader::BuildCellFormat(
    const XfRecord& xf, const std::vector<XfRecord>& style_xfs) {
  static const XfRecord kNoStyle;
  const XfRecord& style =
      xf.style_xf >= 0 && static_cast<uint64_t>(xf.style_xf) < style_xfs.size()
          ? style_xfs[static_cast<size_t>(xf.style_xf)]
          : kNoStyle;
  // What the format leaves out, or does not apply, its cell style gives.
  auto pick = [&](const std::optional<int64_t>& own,
                  const std::optional<bool>& apply,
                  const std::optional<int64_t>& inherited) -> int64_t {
    if (own && apply.value_or(true)) return *own;
    if (inherited) return *inherited;
    return own.value_or(0);
  };
  CellStylePool& pool = book_.CellStyles();
  auto h = pool.CreateHandle(
      fonts_.At(pick(xf.font_id, xf.apply_font, style.font_id)),
      NumberFormat(pick(xf.format_id, xf.apply_format, style.format_id)),
      borders_.At(pick(xf.border_id, xf.apply_border, style.border_id)),
      fills_.At(pick(xf.fill_id, xf.apply_fill, style.fill_id)));
  if (fonts_.At(pick(xf.font_id, xf.apply_font, style.font_id)) == nullptr &&
      !fonts_.empty()) {
    h->SetFont(fonts_.At(0));
  }
  pugi::xml_node alignment = xf.alignment && xf.apply_alignment.value_or(true)
                                 ? xf.alignment
                                 : style.alignment;
  if (alignment) {
    h->align_horz = HorzAlignOf(StringAttribute(alignment, "horizontal"));
    h->align_vert = VertAlignOf(StringAttribute(alignment, "vertical"));
    int64_t indent = IntAttribute(alignment, "indent", 0);
    if (indent > 0) {
      h->indent = std::clamp(widths_.IndentLevelsToPixels(static_cast<int32_t>(
                                 std::min<int64_t>(indent, 250))),
                             0, 250);
    }
    h->rotation = static_cast<int32_t>(std::clamp<int64_t>(
        IntAttribute(alignment, "textRotation", 0), 0, 255));
    if (BoolAttribute(alignment, "shrinkToFit", false))
      h->flags |= kStyleShrinkToFit;
    if (BoolAttribute(alignment, "wrapText", false)) h->flags |= kStyleWordWrap;
  }
  // The format's own protection counts unless it says not to apply it (some
  // producers never write applyProtection); its cell style's only when it
  // asks for it.
  pugi::xml_node protection;
  if (xf.protection && xf.apply_protection.value_or(true)) {
    protection = xf.protection;
  } else if (!xf.protection && xf.apply_protection.value_or(false)) {
    protection = style.protection;
  }
  if (protection) {
    if (!BoolAttribute(protection, "locked", true))
      h->flags &= static_cast<uint8_t>(~kStyleLocked);
    if (BoolAttribute(protection, "hidden", false)) h->flags |= kStyleHidden;
  }
  return pool.Intern(std::move(h));
}

CellStyleHandle* Reader::CellFormat(int64_t index) const {
  CellStyleHandle* h = cell_formats_.At(index);
  if (h == nullptr)
    Error(FormatText(u"The \"%d\" style index is invalid", index));
  return h;
}

// --- The styles part
// -----------------------------------------------------------

void Reader::ReadStyles(std::string_view part_name) {
  XMLDocument doc;
  if (!part_name.empty()) LoadTree(part_name, doc);
  pugi::xml_node root = doc.root();
  ReadPalette(root);
  CellStylePool& pool = book_.CellStyles();

  ForEachChild(Child(root, "numFmts"), "numFmt", [&](pugi::xml_node n) {
    int64_t id = IntAttribute(n, "numFmtId", -1);
    std::u16string code = FromUtf8(StringAttribute(n, "formatCode"));
    FormatHandle* handle = nullptr;
    if (EqualsIgnoreCase(ToUtf8(code), "general")) {
      handle = pool.formats().Predefined(0);
    } else if (FormatHandle* predefined =
                   pool.formats().PredefinedByCode(code)) {
      handle = predefined;
    } else {
      auto h = std::make_unique<FormatHandle>();
      h->code = CutText(std::move(code)).substr(0, 255);
      h->id = -1;
      handle = pool.formats().Intern(std::move(h));
    }
    held_formats_.Add(handle);
    custom_formats_[id] = handle;
  });

  ForEachChild(Child(root, "fonts"), "font", [&](pugi::xml_node n) {
    fonts_.Add(InternFont(ReadFont(n, FontHandle())));
  });
  // The first font measures the column widths.
  if (!fonts_.empty()) widths_.SetFont(*fonts_.At(0));
  ForEachChild(Child(root, "fills"), "fill",
               [&](pugi::xml_node n) { fills_.Add(ReadFill(n)); });
  ForEachChild(Child(root, "borders"), "border",
               [&](pugi::xml_node n) { borders_.Add(ReadBorder(n)); });

  std::vector<XfRecord> style_xfs;
  ForEachChild(Child(root, "cellStyleXfs"), "xf",
               [&](pugi::xml_node n) { style_xfs.push_back(ReadXf(n)); });
  std::vector<XfRecord> xfs;
  ForEachChild(Child(root, "cellXfs"), "xf",
               [&](pugi::xml_node n) { xfs.push_back(ReadXf(n)); });
  if (!xfs.empty()) {
    // The first cell format is the workbook's default cell style (its font
    // the default font): what cells without a format show, and what the
    // writer writes first.
    CellStyleHandle* first = BuildCellFormat(xfs.front(), style_xfs);
    first->AddRef();
    SpreadSheetCellStyle(&book_).SetHandle(first);
    first->Release();
  } else if (!fonts_.empty()) {
    SpreadSheetCellStyle(&book_).Font().Assign(*fonts_.At(0));
  }
  for (const XfRecord& xf : xfs)
    cell_formats_.Add(BuildCellFormat(xf, style_xfs));
  if (cell_formats_.empty()) cell_formats_.Add(pool.default_handle());

  ForEachChild(Child(root, "dxfs"), "dxf", [&](pugi::xml_node n) {
    // Differential formats wait for conditional formatting to use them.
    auto h = pool.CreateHandle();
    if (pugi::xml_node font = Child(n, "font"))
      h->SetFont(InternFont(ReadFont(font, FontHandle())));
    if (pugi::xml_node fill = Child(n, "fill")) h->SetBrush(ReadFill(fill));
    if (pugi::xml_node border = Child(n, "border"))
      h->SetBorders(ReadBorder(border));
    if (pugi::xml_node format = Child(n, "numFmt")) {
      auto f = std::make_unique<FormatHandle>();
      f->code = FromUtf8(StringAttribute(format, "formatCode"));
      f->id = -1;
      h->SetFormat(pool.formats().Intern(std::move(f)));
    }
    differential_formats_.Add(pool.Intern(std::move(h)));
  });
}

}  // namespace numira::xlsx
