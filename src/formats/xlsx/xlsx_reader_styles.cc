// The theme's colours and the styles part: palette, number formats, fonts,
// fills, borders, the named cell styles, cell formats with their named
// styles' fallbacks and the differential formats, each made unique in the
// workbook's pools. Theme colours stay theme colours (with the colour they
// show), so that a save names them again.
#include <algorithm>
#include <cmath>

#include "formats/xlsx/xlsx_reader_internal.h"
#include "model/cell_style.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira::xlsx {
namespace {

// Turns the theme part and the styles part into the workbook's pooled style objects. ReadStyles
// sets the order: the palette first so indexed colours resolve, then number formats, fonts, fills
// and borders into the reader's id lists, then the style and cell xf records. The first cell
// format becomes the workbook default before ReadNamedStyles builds the named styles, and only
// then are the cell formats and the differential formats built. ReadColor reads the theme slots
// that ReadTheme fills, so the theme has to be read before the styles for theme colours to show
// their colour. The small lookup functions map attribute values to enums without regard to case,
// each with a fallback for unknown names.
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
  // ReadFill filters out empty and "none" types before calling, so only an unrecognised pattern
  // name reaches the solid fallback.
  for (const auto& [n, style] : kNames) {
    if (EqualsIgnoreCase(name, n)) return style;
  }
  return kFillSolid;
}

BorderStyle BorderStyleOf(std::string_view name) {
  static constexpr std::pair<const char*, BorderStyle> kNames[] = {
      {"hair", BorderStyle::kHair},
      {"dotted", BorderStyle::kDotted},
      {"dashDotDot", BorderStyle::kDashDotDot},
      {"dashDot", BorderStyle::kDashDot},
      {"dashed", BorderStyle::kDashed},
      {"thin", BorderStyle::kThin},
      {"mediumDashDotDot", BorderStyle::kMediumDashDotDot},
      {"slantDashDot", BorderStyle::kSlantedDashDot},
      {"mediumDashDot", BorderStyle::kMediumDashDot},
      {"mediumDashed", BorderStyle::kMediumDashed},
      {"medium", BorderStyle::kMedium},
      {"thick", BorderStyle::kThick},
      {"double", BorderStyle::kDouble},
      {"none", BorderStyle::kNone},
  };
  // Matching is on the whole name, so the order of the table does not matter: "medium" never
  // matches "mediumDashed".
  for (const auto& [n, style] : kNames) {
    if (EqualsIgnoreCase(name, n)) return style;
  }
  // An empty or unknown style name gives kDefault, which is kept apart from an explicit "none".
  return BorderStyle::kDefault;
}

HorzAlign HorzAlignOf(std::string_view name) {
  // centerContinuous has no model value of its own and reads as plain center.
  static constexpr std::pair<const char*, HorzAlign> kNames[] = {
      {"left", HorzAlign::kLeft},
      {"center", HorzAlign::kCenter},
      {"right", HorzAlign::kRight},
      {"fill", HorzAlign::kFill},
      {"justify", HorzAlign::kJustify},
      {"distributed", HorzAlign::kDistributed},
      {"centerContinuous", HorzAlign::kCenter},
  };
  for (const auto& [n, align] : kNames) {
    if (EqualsIgnoreCase(name, n)) return align;
  }
  // An empty or unknown name gives general alignment.
  return HorzAlign::kGeneral;
}

VertAlign VertAlignOf(std::string_view name) {
  static constexpr std::pair<const char*, VertAlign> kNames[] = {
      {"top", VertAlign::kTop},
      {"center", VertAlign::kCenter},
      {"justify", VertAlign::kJustify},
      {"distributed", VertAlign::kDistributed},
  };
  for (const auto& [n, align] : kNames) {
    if (EqualsIgnoreCase(name, n)) return align;
  }
  // Bottom is the fallback for unknown and empty names, and the table leaves it out because
  // "bottom" itself gives the same result.
  return VertAlign::kBottom;
}

// An underline element: its "val" names the style, and every style
// underlines but "none"; absent means single. A boolean written there is
// read as one.
bool UnderlineValue(pugi::xml_node node) {
  const char* v = Attribute(node, "val");
  if (v == nullptr) return true;
  // Spaces around the value are ignored, so " none " still turns the underline off.
  if (EqualsIgnoreCase(TrimSpaces(v), "none")) return false;
  // Any other string that is not a boolean, such as "double", counts as underlined; only a false
  // boolean switches it off.
  return BooleanValue(v).value_or(true);
}

}  // namespace

// --- Theme -------------------------------------------------------------------

void Reader::ReadTheme(std::string_view part_name) {
  // Without a theme part the current theme, and its from_file flag, stay as they are.
  if (!PartExists(part_name)) return;
  XMLDocument doc;
  LoadTree(part_name, doc);
  pugi::xml_node elements = Child(doc.root(), "themeElements");
  pugi::xml_node scheme = Child(elements, "clrScheme");
  // Without a colour scheme nothing changes, not even the theme name or its fonts.
  if (!scheme) return;
  WorkbookTheme& theme = book_.cell_styles().theme();
  theme.from_file = true;
  theme.name = FromUtf8(StringAttribute(doc.root(), "name"));
  theme.color_scheme_name = FromUtf8(StringAttribute(scheme, "name"));
  // Each of the 12 slots is looked up by its slot name; a missing entry gives null children and
  // lands in the "not specified" warning with the default colour.
  for (int i = 0; i < 12; ++i) {
    pugi::xml_node entry = Child(scheme, WorkbookTheme::SlotName(i));
    pugi::xml_node srgb = Child(entry, "srgbClr");
    pugi::xml_node sys = Child(entry, "sysClr");
    ThemeColorSlot& slot = theme.colors[static_cast<size_t>(i)];
    // Cleared for every slot so that an sRGB slot never keeps a system name from the theme it
    // replaces.
    slot.system.clear();
    std::optional<uint32_t> rgb;
    if (srgb) {
      rgb = ParseHexColor(StringAttribute(srgb, "val"));
      if (!rgb) {
        Warning(FormatText(u"The \"%s\" color value is not supported",
                           FromUtf8(StringAttribute(srgb, "val"))));
      }
    } else if (sys) {
      std::string_view val = StringAttribute(sys, "val");
      slot.system = std::string(val);
      // lastClr gives the colour that the system name showed; without it, window and windowText
      // get white and black, so sysClr val="windowText" alone gives 0x000000.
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
    } else {
      Warning(u"Color value is not specified");
    }
    // A slot whose colour could not be read still gets kDefaultColor, so theme references to it
    // resolve to automatic instead of keeping an older colour.
    slot.rgb = rgb ? ColorFromRgb(*rgb) : kDefaultColor;
  }
  pugi::xml_node fonts = Child(elements, "fontScheme");
  // Only the latin typeface is read; a font element without one leaves the previous name in place.
  auto typeface = [&](std::string_view which, std::u16string& name) {
    if (const char* face =
            Attribute(Child(Child(fonts, which), "latin"), "typeface")) {
      name = FromUtf8(face);
    }
  };
  typeface("majorFont", theme.major_font);
  typeface("minorFont", theme.minor_font);
}

uint32_t Reader::SchemeColor(std::string_view name) const {
  // Maps the drawing scheme names onto the slot names; phClr resolves to accent1 here.
  static constexpr std::pair<const char*, const char*> kAliases[] = {
      {"tx1", "dk1"}, {"tx2", "dk2"},       {"bg1", "lt1"},
      {"bg2", "lt2"}, {"phClr", "accent1"},
  };
  std::string_view key = name;
  // Matching ignores case: "TX1" becomes "dk1", which is then found among the twelve slot names. A
  // name that is neither an alias nor a slot gives kDefaultColor.
  for (const auto& [alias, target] : kAliases) {
    if (EqualsIgnoreCase(name, alias)) key = target;
  }
  const WorkbookTheme& theme = book_.cell_styles().theme();
  for (int i = 0; i < 12; ++i) {
    if (EqualsIgnoreCase(key, WorkbookTheme::SlotName(i)))
      return theme.colors[static_cast<size_t>(i)].rgb;
  }
  return kDefaultColor;
}

// --- Colours -----------------------------------------------------------------

ColorRef Reader::ReadColor(pugi::xml_node node, bool text) {
  // An empty ColorRef stands for automatic or no colour; rgb is checked first, then theme, then
  // indexed.
  if (!node) return {};
  if (const char* rgb = Attribute(node, "rgb")) {
    std::string_view value = TrimSpaces(rgb);
    if (value == "00000000") return {};  // no colour
    if (std::optional<uint32_t> v = ParseHexColor(value))
      return {ColorFromRgb(*v)};
    Warning(FormatText(u"The \"%s\" color value is not supported",
                       FromUtf8(value)));
    return {};
  }
  if (Attribute(node, "theme") != nullptr) {
    // The attribute is present but may not parse; the -1 default then leads to the invalid-index
    // warning.
    int64_t index = IntAttribute(node, "theme", -1);
    if (index < 0 || index >= 12) {
      Warning(FormatText(u"The \"%d\" color index is invalid", index));
      return {};
    }
    // Clamping turns infinite tints into -1 or 1 but leaves NaN as it is, which the next line
    // replaces with 0.
    double tint = std::clamp(NumberAttribute(node, "tint", 0), -1.0, 1.0);
    if (!std::isfinite(tint)) tint = 0;
    const ThemeColorSlot& slot =
        book_.cell_styles().theme().colors[static_cast<size_t>(index)];
    // The theme index and the tint are kept beside the resolved colour, so the reference can be
    // written as a theme colour again.
    ColorRef ref{slot.rgb, {static_cast<int8_t>(index), tint}};
    // Text in the system's text colour shows as automatic.
    if (text && tint == 0 && EqualsIgnoreCase(slot.system, "windowText"))
      ref.color = kDefaultColor;
    // Automatic colour stays untinted; every other colour is passed through ApplyTint with the
    // clamped tint.
    if (ref.color != kDefaultColor) ref.color = ApplyTint(ref.color, tint);
    return ref;
  }
  if (Attribute(node, "indexed") != nullptr) {
    int64_t index = IntAttribute(node, "indexed", -1);
    // A palette read from the styles part replaces the built-in one entirely: an index outside it
    // reads as automatic, with no warning.
    if (!palette_.empty()) {
      return {index >= 0 && static_cast<uint64_t>(index) < palette_.size()
                  ? palette_[static_cast<size_t>(index)]
                  : kDefaultColor};
    }
    // Without a file palette the first 8 indexes alias the next 8: indexed 10 and indexed 2 both
    // reduce to 2, and 63 reduces to 55, the last built-in entry.
    int64_t reduced = index >= 8 ? index - 8 : index;
    if (reduced >= 0 && reduced < 56)
      return {DefaultPaletteColor(static_cast<int>(reduced))};
    // Indexes 64 and 65 reduce to 56 and 57 and read as automatic; negative indexes and indexes
    // from 66 up get the warning.
    if (reduced == 56 || reduced == 57) return {};  // system
    Warning(FormatText(u"The \"%d\" color index is invalid", index));
    return {};
  }
  return {};  // automatic, or nothing said
}

void Reader::ReadPalette(pugi::xml_node root) {
  pugi::xml_node indexed = Child(Child(root, "colors"), "indexedColors");
  // Appends without clearing palette_; an entry that does not parse keeps its place as automatic,
  // so the indexes after it do not shift.
  ForEachChild(indexed, "rgbColor", [&](pugi::xml_node c) {
    std::optional<uint32_t> rgb = ParseHexColor(StringAttribute(c, "rgb"));
    palette_.push_back(rgb ? ColorFromRgb(*rgb) : kDefaultColor);
  });
}

// --- Fonts, fills, borders
// -----------------------------------------------------

std::unique_ptr<FontHandle> Reader::ReadFont(pugi::xml_node node,
                                             const FontHandle& base) {
  // Starts from a copy of base, so every property the element does not mention keeps the value it
  // has in base.
  auto font = base.Clone();
  // What the element leaves out stays out when the font is written again.
  font->omitted |= kFontNameOmitted | kFontSizeOmitted | kFontCharsetOmitted;
  // Every child is visited whatever its name; unknown elements fall through to the style-bit
  // branch and change nothing.
  ForEachChild(node, "", [&](pugi::xml_node c) {
    std::string_view name = LocalName(c.name());
    if (EqualsIgnoreCase(name, "sz")) {
      // A missing val keeps the base size; after rounding, 0.2 becomes 1 and 500 becomes 409.
      double size = NumberAttribute(c, "val", font->size);
      // Whole points; halves to the even neighbour.
      font->size =
          static_cast<int32_t>(std::clamp(std::nearbyint(size), 1.0, 409.0));
      font->omitted &= ~kFontSizeOmitted;
    } else if (EqualsIgnoreCase(name, "name") ||
               EqualsIgnoreCase(name, "rFont")) {
      // A name element without val leaves both the name and its omitted flag alone.
      if (const char* v = Attribute(c, "val")) {
        // The text is put through CutText and then cut to 255 UTF-16 units.
        font->name = CutText(FromUtf8(v)).substr(0, 255);
        font->omitted &= ~kFontNameOmitted;
      }
    } else if (EqualsIgnoreCase(name, "charset")) {
      // A missing val gives 1; values outside 0..255 are clamped.
      font->charset = static_cast<uint8_t>(
          std::clamp<int64_t>(IntAttribute(c, "val", 1), 0, 255));
      font->omitted &= ~kFontCharsetOmitted;
    } else if (EqualsIgnoreCase(name, "color")) {
      // Read as a text colour, so an untinted windowText theme colour becomes automatic.
      ColorRef color = ReadColor(c, true);
      font->color = color.color;
      font->theme_color = color.theme;
    } else if (EqualsIgnoreCase(name, "family")) {
      // A missing val gives 0; values are clamped to 0..14.
      font->family = static_cast<int8_t>(
          std::clamp<int64_t>(IntAttribute(c, "val", 0), 0, 14));
    } else if (EqualsIgnoreCase(name, "scheme")) {
      std::string_view v = StringAttribute(c, "val");
      // Any other value, a missing one included, sets the scheme to none.
      font->scheme = EqualsIgnoreCase(v, "major")   ? kFontSchemeMajor
                     : EqualsIgnoreCase(v, "minor") ? kFontSchemeMinor
                                                    : kFontSchemeNone;
    } else if (EqualsIgnoreCase(name, "vertAlign")) {
      std::string_view v = StringAttribute(c, "val");
      font->vert_align = EqualsIgnoreCase(v, "superscript") ? kFontSuperscript
                         : EqualsIgnoreCase(v, "subscript") ? kFontSubscript
                                                            : kFontBaseline;
    } else {
      uint8_t bit = 0;
      if (EqualsIgnoreCase(name, "b")) bit = kFontBold;
      if (EqualsIgnoreCase(name, "i")) bit = kFontItalic;
      if (EqualsIgnoreCase(name, "u")) bit = kFontUnderline;
      if (EqualsIgnoreCase(name, "strike")) bit = kFontStrikeOut;
      // An element that matches none of the four names leaves the style bits untouched.
      if (bit != 0) {
        // b, i and strike are booleans whose absent val means true.
        bool on = bit == kFontUnderline ? UnderlineValue(c)
                                        : BoolAttribute(c, "val", true);
        // Each element sets or clears only its own bit, so <b val="0"/> removes bold inherited
        // from base.
        font->style =
            on ? (font->style | bit) : static_cast<uint8_t>(font->style & ~bit);
      }
    }
  });
  return font;
}

FontHandle* Reader::InternFont(std::unique_ptr<FontHandle> font) {
  // The pointer returned is the one the pool hands back for this font.
  return book_.cell_styles().fonts().Intern(std::move(font));
}

BrushHandle* Reader::ReadFill(pugi::xml_node fill) {
  // A fill with neither child, or a pattern with no type or "none", interns an empty brush.
  auto brush = std::make_unique<BrushHandle>();
  if (pugi::xml_node pattern = Child(fill, "patternFill")) {
    std::string_view type = StringAttribute(pattern, "patternType");
    if (!type.empty() && !EqualsIgnoreCase(type, "none")) {
      brush->style = FillStyleOf(type);
      ColorRef fg = ReadColor(Child(pattern, "fgColor"));
      ColorRef bg = ReadColor(Child(pattern, "bgColor"));
      if (brush->style == kFillSolid) {
        // A solid fill paints its pattern colour; the model keeps the
        // painted colour as the background and has no use for a pattern
        // colour then.
        const ColorRef& painted = fg.IsSet() ? fg : bg;
        brush->background_color = painted.color;
        brush->background_theme = painted.theme;
      } else {
        brush->foreground_color = fg.color;
        brush->foreground_theme = fg.theme;
        brush->background_color = bg.color;
        brush->background_theme = bg.theme;
      }
    }
  } else if (pugi::xml_node gradient = Child(fill, "gradientFill")) {
    // No gradients in the model: the first stop's colour stands in.
    pugi::xml_node stop = Child(gradient, "stop");
    // A gradient without stops reads null nodes and gives an automatic background.
    ColorRef color = ReadColor(Child(stop, "color"));
    brush->background_color = color.color;
    brush->background_theme = color.theme;
  }
  return book_.cell_styles().brushes().Intern(std::move(brush));
}

BordersHandle* Reader::ReadBorder(pugi::xml_node border) {
  auto borders = std::make_unique<BordersHandle>();
  // Each side falls back to its alternate element name (start for left, end for right); a side
  // found under neither name keeps its default-constructed values.
  auto side = [&](BorderSide s, std::string_view name, std::string_view alt) {
    pugi::xml_node n = Child(border, name);
    if (!n && !alt.empty()) n = Child(border, alt);
    if (!n) return;
    // A missing style attribute gives kDefault through BorderStyleOf.
    borders->sides[s].style = BorderStyleOf(StringAttribute(n, "style"));
    ColorRef color = ReadColor(Child(n, "color"));
    borders->sides[s].color = color.color;
    borders->sides[s].theme = color.theme;
  };
  side(BorderSide::kLeft, "left", "start");
  side(BorderSide::kTop, "top", "");
  side(BorderSide::kRight, "right", "end");
  side(BorderSide::kBottom, "bottom", "");
  return book_.cell_styles().borders().Intern(std::move(borders));
}

// --- Cell formats
// --------------------------------------------------------------

FormatHandle* Reader::NumberFormat(int64_t id) {
  // Ids declared in numFmts are looked up before predefined ones, so a file can redefine a
  // predefined id.
  auto it = custom_formats_.find(id);
  if (it != custom_formats_.end()) return it->second;
  FormatPool& formats = book_.cell_styles().formats();
  if (id >= 0 && id <= kMaxColumn) {
    if (FormatHandle* h = formats.Predefined(static_cast<int32_t>(id)))
      return h;
  }
  // An id with no predefined format falls back to the pool's default format.
  return formats.default_handle();
}

XfRecord Reader::ReadXf(pugi::xml_node xf) const {
  XfRecord r;
  // Absent ids stay nullopt so BuildCellFormat can tell "not said" from 0; present ids that do not
  // parse become -1.
  auto id = [&](std::string_view name) -> std::optional<int64_t> {
    if (Attribute(xf, name) == nullptr) return std::nullopt;
    return IntAttribute(xf, name, -1);
  };
  // Apply flags likewise stay empty when absent; a present value goes through ParseBoolean.
  auto flag = [&](std::string_view name) -> std::optional<bool> {
    if (const char* v = Attribute(xf, name)) return ParseBoolean(v);
    return std::nullopt;
  };
  r.font_id = id("fontId");
  r.fill_id = id("fillId");
  r.border_id = id("borderId");
  r.format_id = id("numFmtId");
  // An absent xfId means 0, the first style format.
  r.style_xf = IntAttribute(xf, "xfId", 0);
  r.apply_font = flag("applyFont");
  r.apply_fill = flag("applyFill");
  r.apply_border = flag("applyBorder");
  r.apply_format = flag("applyNumberFormat");
  r.apply_alignment = flag("applyAlignment");
  r.apply_protection = flag("applyProtection");
  // The nodes are kept unread until the handle is built, so the XML document must outlive the
  // record.
  r.alignment = Child(xf, "alignment");
  r.protection = Child(xf, "protection");
  return r;
}

void Reader::ApplyAlignment(CellStyleHandle& h, pugi::xml_node alignment) {
  // Without an element the handle keeps the alignment it was created with.
  if (!alignment) return;
  // Both axes are set whenever the element exists, so an element that gives only vertical resets
  // horizontal to general.
  h.align_horz = HorzAlignOf(StringAttribute(alignment, "horizontal"));
  h.align_vert = VertAlignOf(StringAttribute(alignment, "vertical"));
  int64_t indent = IntAttribute(alignment, "indent", 0);
  // The level is capped at 250 before conversion, and the pixel result is clamped again to 0..250.
  if (indent > 0) {
    h.indent = std::clamp(widths_.IndentLevelsToPixels(static_cast<int32_t>(
                              std::min<int64_t>(indent, 250))),
                          0, 250);
  }
  // The raw attribute value is kept, clamped to 0..255.
  h.rotation = static_cast<int32_t>(
      std::clamp<int64_t>(IntAttribute(alignment, "textRotation", 0), 0, 255));
  // These flags are only ever set here; a false value leaves what the handle already has.
  if (BoolAttribute(alignment, "shrinkToFit", false))
    h.flags |= kStyleShrinkToFit;
  if (BoolAttribute(alignment, "wrapText", false)) h.flags |= kStyleWordWrap;
}

void Reader::ApplyProtection(CellStyleHandle& h, pugi::xml_node protection) {
  if (!protection) return;
  // Only an explicit locked="0" unlocks, so a protection element that does not mention locked
  // leaves the cell locked.
  if (!BoolAttribute(protection, "locked", true))
    h.flags &= static_cast<uint8_t>(~kStyleLocked);
  if (BoolAttribute(protection, "hidden", false)) h.flags |= kStyleHidden;
}

CellStyleHandle* Reader::BuildCellFormat(
    const XfRecord& xf, const std::vector<XfRecord>& style_xfs) {
  // The named style the format derives from gives what the format itself
  // does not say, for the parts the style applies. What the format says
  // wins, also when it asks for the defaults (applyAlignment="1" without an
  // alignment): a cell unlocked or aligned only by its style is not.
  const XfRecord* style =
      xf.style_xf >= 0 && static_cast<uint64_t>(xf.style_xf) < style_xfs.size()
          ? &style_xfs[static_cast<size_t>(xf.style_xf)]
          : nullptr;
  // An xfId outside the style formats means no named style: nothing is inherited and style_format
  // stays unset. pick takes the format's own id, else the style's id when the style has one and
  // applies that part, else 0. With fontId absent and style fontId=3: applyFont absent gives 3,
  // applyFont="0" gives 0.
  auto pick = [&](const std::optional<int64_t>& own,
                  std::optional<int64_t> XfRecord::*inherited,
                  std::optional<bool> XfRecord::*applies) -> int64_t {
    if (own) return *own;
    if (style && (style->*inherited) && (style->*applies).value_or(true))
      return *(style->*inherited);
    return 0;
  };
  auto from_style = [&](pugi::xml_node own, const std::optional<bool>& apply,
                        pugi::xml_node XfRecord::*inherited,
                        std::optional<bool> XfRecord::*applies) {
    // The format's own node wins; applyX="1" without a node asks for the defaults, so the null
    // node is returned; otherwise the style's node is used when the style applies that part.
    if (own || apply.value_or(false) || !style ||
        !(style->*applies).value_or(true)) {
      return own;
    }
    return style->*inherited;
  };
  CellStylePool& pool = book_.cell_styles();
  FontHandle* font =
      fonts_.At(pick(xf.font_id, &XfRecord::font_id, &XfRecord::apply_font));
  // A font id outside the font list falls back to the first font.
  if (font == nullptr && !fonts_.empty()) font = fonts_.At(0);
  auto h = pool.CreateHandle(
      font,
      NumberFormat(
          pick(xf.format_id, &XfRecord::format_id, &XfRecord::apply_format)),
      borders_.At(
          pick(xf.border_id, &XfRecord::border_id, &XfRecord::apply_border)),
      fills_.At(pick(xf.fill_id, &XfRecord::fill_id, &XfRecord::apply_fill)));
  ApplyAlignment(
      *h, from_style(xf.alignment, xf.apply_alignment, &XfRecord::alignment,
                     &XfRecord::apply_alignment));
  ApplyProtection(
      *h, from_style(xf.protection, xf.apply_protection, &XfRecord::protection,
                     &XfRecord::apply_protection));
  // Set only when the xfId pointed at an existing style format.
  if (style) h->style_format = static_cast<uint32_t>(xf.style_xf);
  return pool.Intern(std::move(h));
}

void Reader::ReadNamedStyles(pugi::xml_node root,
                             const std::vector<XfRecord>& style_xfs) {
  // Style formats are cleared and rebuilt only when the file has some.
  if (style_xfs.empty()) return;  // the one "Normal" style stays
  CellStylePool& pool = book_.cell_styles();
  NamedCellStyles& named = pool.named_styles();
  named.Clear();
  for (const XfRecord& xf : style_xfs) {
    // A style format holds its own attributes, and which parts it applies.
    FontHandle* font = fonts_.At(xf.font_id.value_or(0));
    if (font == nullptr && !fonts_.empty()) font = fonts_.At(0);
    auto h = pool.CreateHandle(font, NumberFormat(xf.format_id.value_or(0)),
                               borders_.At(xf.border_id.value_or(0)),
                               fills_.At(xf.fill_id.value_or(0)));
    ApplyAlignment(*h, xf.alignment);
    ApplyProtection(*h, xf.protection);
    // applies marks the groups the style applies (an absent flag counts as applying); said marks
    // the groups whose flag was written. applyFont="0" leaves the font bit out of applies but sets
    // it in said.
    uint8_t applies = 0, said = 0;
    auto group = [&](const std::optional<bool>& apply, StyleGroup bit) {
      if (apply.value_or(true)) applies |= bit;
      if (apply) said |= bit;
    };
    group(xf.apply_font, kStyleGroupFont);
    group(xf.apply_fill, kStyleGroupFill);
    group(xf.apply_border, kStyleGroupBorder);
    group(xf.apply_format, kStyleGroupNumberFormat);
    group(xf.apply_alignment, kStyleGroupAlignment);
    group(xf.apply_protection, kStyleGroupProtection);
    // Formats are added in file order, so each one's position matches the xfId that cell formats
    // and cellStyle entries use.
    named.AddFormat(pool.Intern(std::move(h)), applies, said);
  }
  ForEachChild(Child(root, "cellStyles"), "cellStyle", [&](pugi::xml_node n) {
    NamedCellStyle style;
    style.name = CutText(FromUtf8(StringAttribute(n, "name"))).substr(0, 255);
    int64_t format = IntAttribute(n, "xfId", 0);
    // An xfId outside the style formats falls back to the first one.
    style.format =
        format >= 0 && static_cast<uint64_t>(format) < named.formats().size()
            ? static_cast<uint32_t>(format)
            : 0;
    // -1 means no builtin id; iLevel below is clamped to -1..7 the same way.
    style.builtin_id = static_cast<int32_t>(
        std::clamp<int64_t>(IntAttribute(n, "builtinId", -1), -1, 255));
    style.outline_level = static_cast<int32_t>(
        std::clamp<int64_t>(IntAttribute(n, "iLevel", -1), -1, 7));
    style.hidden = BoolAttribute(n, "hidden", false);
    style.custom_builtin = BoolAttribute(n, "customBuiltin", false);
    named.AddStyle(std::move(style));
  });
}

CellStyleHandle* Reader::CellFormat(int64_t index) const {
  CellStyleHandle* h = cell_formats_.At(index);
  // An index outside the cell formats is reported through Error.
  if (h == nullptr)
    Error(FormatText(u"The \"%d\" style index is invalid", index));
  return h;
}

// --- The styles part
// -----------------------------------------------------------

void Reader::ReadStyles(std::string_view part_name) {
  XMLDocument doc;
  // With no part name the document stays empty, every list below stays empty, and the defaults are
  // used.
  if (!part_name.empty()) LoadTree(part_name, doc);
  pugi::xml_node root = doc.root();
  // Read before anything that reads colours, so indexed references see the file's palette.
  ReadPalette(root);
  CellStylePool& pool = book_.cell_styles();

  ForEachChild(Child(root, "numFmts"), "numFmt", [&](pugi::xml_node n) {
    int64_t id = IntAttribute(n, "numFmtId", -1);
    std::u16string code = FromUtf8(StringAttribute(n, "formatCode"));
    FormatHandle* handle = nullptr;
    // A code spelled "General" in any case maps to predefined format 0.
    if (EqualsIgnoreCase(ToUtf8(code), "general")) {
      handle = pool.formats().Predefined(0);
    } else if (FormatHandle* predefined =
                   pool.formats().PredefinedByCode(code)) {
      handle = predefined;
    } else {
      auto h = std::make_unique<FormatHandle>();
      h->code = CutText(std::move(code)).substr(0, 255);
      // -1 marks a format that has no predefined id.
      h->id = -1;
      handle = pool.formats().Intern(std::move(h));
    }
    held_formats_.Add(handle);
    // A repeated numFmtId replaces the earlier mapping.
    custom_formats_[id] = handle;
  });

  ForEachChild(Child(root, "fonts"), "font", [&](pugi::xml_node n) {
    // Each font starts from a default-constructed base, not from the previous font.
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
    // AddRef and Release bracket SetHandle, so this code keeps its own hold on the handle while it
    // is installed.
    first->AddRef();
    CellStyle(&book_).SetHandle(first);
    first->Release();
  } else if (!fonts_.empty()) {
    // With no cell formats only the default font is changed.
    CellStyle(&book_).Font().Assign(*fonts_.At(0));
  }
  // After the default style: a style format equal to it is its handle.
  ReadNamedStyles(root, style_xfs);
  for (const XfRecord& xf : xfs)
    cell_formats_.Add(BuildCellFormat(xf, style_xfs));
  // At least one cell format is kept, so index 0 always finds a handle.
  if (cell_formats_.empty()) cell_formats_.Add(pool.default_handle());

  ForEachChild(Child(root, "dxfs"), "dxf", [&](pugi::xml_node n) {
    // Differential formats wait for conditional formatting to use them.
    auto h = pool.CreateHandle();
    // Each part is set only when the dxf contains it, so the parts it leaves out stay unset on the
    // handle.
    if (pugi::xml_node font = Child(n, "font"))
      h->SetFont(InternFont(ReadFont(font, FontHandle())));
    if (pugi::xml_node fill = Child(n, "fill")) h->SetBrush(ReadFill(fill));
    if (pugi::xml_node border = Child(n, "border"))
      h->SetBorders(ReadBorder(border));
    if (pugi::xml_node format = Child(n, "numFmt")) {
      auto f = std::make_unique<FormatHandle>();
      // Unlike numFmts entries, these codes are neither matched against predefined codes nor cut
      // to length.
      f->code = FromUtf8(StringAttribute(format, "formatCode"));
      f->id = -1;
      h->SetFormat(pool.formats().Intern(std::move(f)));
    }
    // Added in file order, so the positions match the indexes that refer to them.
    differential_formats_.Add(pool.Intern(std::move(h)));
  });
}

}  // namespace numira::xlsx
