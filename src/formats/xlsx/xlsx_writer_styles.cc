// The styles part: the cell formats met in the sheets and the named cell
// styles, with the fonts, fills, borders and number formats they use, each
// listed once. Theme colours are written as theme colours, and what a font
// left out stays out.
#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "formats/xlsx/xlsx_common.h"
#include "formats/xlsx/xlsx_writer_internal.h"
#include "model/handles.h"
#include "model/workbook.h"
#include "numfmt/predefined_formats.h"

namespace numira::xlsx {
namespace {

// Builds the styles part and the theme part of an XLSX save. The cell formats that FormatIndex
// gathered in `formats_` come first, then the named styles' formats. Each one is passed through
// StyleListings, which gives every font, fill, border and custom number format an index in order
// of first use. Only after all indexes exist are the lists and the xf records written, so every xf
// can refer to entries already listed. A cell format gets an apply flag for each part where it
// differs from its named style; a named style's format writes back the flags it recorded.
// AppendFont and AppendColor also serve rich-text runs, and ThemeXml writes the theme colours and
// fonts with a fixed format scheme.
const char* FillName(uint8_t style) {
  static const char* kNames[] = {
      "solid",           "darkGray",      "mediumGray",     "lightGray",
      "gray125",         "gray0625",      "darkHorizontal", "darkVertical",
      "darkDown",        "darkUp",        "darkGrid",       "darkTrellis",
      "lightHorizontal", "lightVertical", "lightDown",      "lightUp",
      "lightGrid",       "lightTrellis",
  };
  // The fill style is used directly as an index, so 4 gives "gray125"; any value past the table
  // falls back to "solid".
  return style < std::size(kNames) ? kNames[style] : "solid";
}

const char* BorderName(BorderStyle style) {
  // Index 0 holds nullptr, so that style, like any value past the table, gives no name;
  // WriteBorders then leaves out the style attribute.
  static const char* kNames[] = {
      nullptr,        "hair",          "dotted",       "dashDotDot",
      "dashDot",      "dashed",        "thin",         "mediumDashDotDot",
      "slantDashDot", "mediumDashDot", "mediumDashed", "medium",
      "thick",        "double",        "none",
  };
  size_t i = static_cast<size_t>(style);
  return i < std::size(kNames) ? kNames[i] : nullptr;
}

const char* HorzName(HorzAlign align) {
  static const char* kNames[] = {"general", "left",    "center",     "right",
                                 "fill",    "justify", "distributed"};
  size_t i = static_cast<size_t>(align);
  // An alignment past the table reads as "general", which CloseXf treats as the default.
  return i < std::size(kNames) ? kNames[i] : "general";
}

const char* VertName(VertAlign align) {
  static const char* kNames[] = {"top", "center", "bottom", "justify",
                                 "distributed"};
  size_t i = static_cast<size_t>(align);
  // An alignment past the table reads as "bottom", the same value CloseXf leaves out.
  return i < std::size(kNames) ? kNames[i] : "bottom";
}

// Distinct handles in order of first use.
template <class T>
class Listing {
 public:
  // emplace inserts only when the handle is new, so a repeated handle gets its first index back:
  // handles a, b, a give 0, 1, 0, and items() holds a, b.
  int32_t Index(const T* h) {
    auto [it, added] = index_.emplace(h, static_cast<int32_t>(items_.size()));
    if (added) items_.push_back(h);
    return it->second;
  }
  const std::vector<const T*>& items() const { return items_; }

 private:
  std::unordered_map<const T*, int32_t> index_;
  std::vector<const T*> items_;
};

}  // namespace

// A cached index is used when the id has one; -1 marks an id not yet given a cellXfs index, and
// then the handle is looked up by id and registered.
int32_t Writer::FormatIndex(uint32_t style_id) {
  if (style_id < format_of_id_.size() && format_of_id_[style_id] >= 0)
    return format_of_id_[style_id];
  return FormatIndex(book_.cell_styles().ById(style_id));
}

int32_t Writer::FormatIndex(CellStyleHandle* handle) {
  uint32_t id = handle->id();
  // New slots are filled with -1. For example, id 5 then id 2 grow the vector to 6 entries, and
  // the two ids get indexes 0 and 1.
  if (id >= format_of_id_.size()) format_of_id_.resize(id + 1, -1);
  if (format_of_id_[id] < 0) {
    format_of_id_[id] = static_cast<int32_t>(formats_.size());
    formats_.push_back(handle);
  }
  return format_of_id_[id];
}

void Writer::AppendColor(XMLBuilder& x, std::string_view element,
                         uint32_t color, const ThemeColor& theme) {
  // A theme colour takes precedence, and the plain colour value is not written at all.
  if (theme.IsSet()) {
    x.Open(element).Attr("theme", static_cast<int32_t>(theme.index));
    if (theme.tint != 0) {
      // The shortest text that reads back as the same tint.
      char text[32];
      auto [end, error] = std::to_chars(text, text + sizeof text, theme.tint);
      // If to_chars fails, the tint attribute is dropped while the theme index is still written.
      if (error == std::errc())
        x.Attr("tint", std::string_view(text, static_cast<size_t>(end - text)));
    }
    x.CloseEmpty();
    return;
  }
  // kDefaultColor stands for an automatic colour, so no element is written.
  if (color == kDefaultColor) return;
  char rgb[9];
  // The alpha byte is always FF and only the low 24 bits of the colour are kept; the buffer holds
  // 8 hex digits plus the terminator, so 0x336699 gives "FF336699".
  std::snprintf(rgb, sizeof rgb, "FF%06X", RgbFromColor(color) & 0xFFFFFF);
  x.Open(element).Attr("rgb", std::string_view(rgb)).CloseEmpty();
}

void Writer::AppendFont(XMLBuilder& x, const FontHandle& font,
                        std::string_view name_element) {
  // Children are written in a fixed order: b, i, strike, u, vertAlign, sz, color, the name
  // element, family, charset, scheme.
  if (font.style & kFontBold) x.Raw("<b/>");
  if (font.style & kFontItalic) x.Raw("<i/>");
  if (font.style & kFontStrikeOut) x.Raw("<strike/>");
  if (font.style & kFontUnderline) x.Raw("<u/>");
  if (font.vert_align != kFontVertAlignUnset) {
    // Values 0 and 1 both map to "baseline", and any value above 3 is clamped to "subscript".
    static const char* kVertAlign[] = {"baseline", "baseline", "superscript",
                                       "subscript"};
    x.Open("vertAlign")
        .Attr("val", kVertAlign[std::min<uint8_t>(font.vert_align, 3)])
        .CloseEmpty();
  }
  // The omitted bits keep size, name and charset absent when the font as read left them out.
  if (!(font.omitted & kFontSizeOmitted))
    x.Open("sz").Attr("val", font.size).CloseEmpty();
  AppendColor(x, "color", font.color, font.theme_color);
  if (!(font.omitted & kFontNameOmitted))
    x.Open(name_element).Attr("val", font.name).CloseEmpty();
  // A negative family means none is given, and no element is written.
  if (font.family >= 0)
    x.Open("family")
        .Attr("val", static_cast<int32_t>(font.family))
        .CloseEmpty();
  if (!(font.omitted & kFontCharsetOmitted)) {
    x.Open("charset")
        .Attr("val", static_cast<int32_t>(font.charset))
        .CloseEmpty();
  }
  if (font.scheme != kFontSchemeUnset) {
    // Values 0 and 1 both give "none", and anything above 3 is clamped to "minor".
    static const char* kSchemes[] = {"none", "none", "major", "minor"};
    x.Open("scheme")
        .Attr("val", kSchemes[std::min<uint8_t>(font.scheme, 3)])
        .CloseEmpty();
  }
}

namespace {

// Whether a cell format's part is what its named style gives: then the
// format need not apply its own.
bool SameGroup(const CellStyleHandle& a, const CellStyleHandle& b,
               StyleGroup group) {
  // Font, borders and number format are compared as handles, not by contents; two empty brushes
  // count as the same fill even when they are different handles. A group not listed counts as the
  // same.
  switch (group) {
    case kStyleGroupFont:
      return a.font() == b.font();
    case kStyleGroupFill:
      return a.brush() == b.brush() ||
             (a.brush()->IsEmpty() && b.brush()->IsEmpty());
    case kStyleGroupBorder:
      return a.borders() == b.borders();
    case kStyleGroupNumberFormat:
      return a.format() == b.format();
    case kStyleGroupAlignment:
      return a.SameAlignment(b);
    case kStyleGroupProtection:
      return a.SameProtection(b);
    default:
      return true;
  }
}

// The apply flags in the order Excel writes them.
constexpr std::pair<StyleGroup, const char*> kApplyFlags[] = {
    {kStyleGroupNumberFormat, "applyNumberFormat"},
    {kStyleGroupFont, "applyFont"},
    {kStyleGroupFill, "applyFill"},
    {kStyleGroupBorder, "applyBorder"},
    {kStyleGroupAlignment, "applyAlignment"},
    {kStyleGroupProtection, "applyProtection"},
};

// A cell format's indexes into the lists of the styles part.
struct XfIds {
  // Index positions in the fonts, fills and borders lists; format is the numFmtId itself, not a
  // list position.
  int32_t font, fill, border, format;
};

// The fonts, fills, borders and custom number formats cell formats use,
// each listed once in order of first use.
struct StyleListings {
  Listing<FontHandle> fonts;
  Listing<BrushHandle> fills;
  Listing<BordersHandle> borders;
  Listing<FormatHandle> custom;

  // Of registers a format's font, fill, border and number format in the listings and returns the
  // ids its xf refers to.
  XfIds Of(const CellStyleHandle* h) {
    XfIds xf;
    xf.font = fonts.Index(h->font());
    const BrushHandle* brush = h->brush();
    // An empty brush maps to fill 0. Listed fills start at 2 because the two fixed fills take 0
    // and 1, so the first non-empty brush gets fill 2.
    xf.fill = brush->IsEmpty() ? 0 : fills.Index(brush) + 2;
    xf.border = borders.Index(h->borders());
    const FormatHandle* format = h->format();
    // A built-in id is used as it stands unless it is negative or a currency format. Those are
    // numbered from 164 in listing order, so the second custom format gets 165.
    if (format->id >= 0 && !IsCurrencyFormatId(format->id)) {
      xf.format = format->id;
    } else {
      xf.format = 164 + custom.Index(format);
    }
    return xf;
  }
};

void WriteNumFmts(XMLBuilder& x, const Listing<FormatHandle>& custom) {
  // Without custom formats the numFmts element is left out entirely.
  if (custom.items().empty()) return;
  x.Open("numFmts")
      .Attr("count", static_cast<int64_t>(custom.items().size()))
      .CloseStart();
  // The ids 164 + i match the ones Of handed out, because both follow the same listing order.
  for (size_t i = 0; i < custom.items().size(); ++i) {
    x.Open("numFmt")
        .Attr("numFmtId", static_cast<int64_t>(164 + i))
        .Attr("formatCode", custom.items()[i]->code)
        .CloseEmpty();
  }
  x.End("numFmts");
}

void WriteFonts(XMLBuilder& x, const Listing<FontHandle>& fonts) {
  x.Open("fonts")
      .Attr("count", static_cast<int64_t>(fonts.items().size()))
      .CloseStart();
  for (const FontHandle* font : fonts.items()) {
    x.Raw("<font>");
    Writer::AppendFont(x, *font, "name");
    x.Raw("</font>");
  }
  x.End("fonts");
}

// The two fills every styles part starts with, then the cells' fills.
void WriteFills(XMLBuilder& x, const Listing<BrushHandle>& fills) {
  // The count includes the two fixed fills written before the listed ones.
  x.Open("fills")
      .Attr("count", static_cast<int64_t>(fills.items().size() + 2))
      .CloseStart();
  x.Raw("<fill><patternFill patternType=\"none\"/></fill>");
  x.Raw("<fill><patternFill patternType=\"gray125\"/></fill>");
  for (const BrushHandle* brush : fills.items()) {
    bool solid = brush->style == kFillSolid;
    x.Raw("<fill>");
    x.Open("patternFill").Attr("patternType", FillName(brush->style));
    x.CloseStart();
    // A solid fill paints its pattern colour.
    if (solid) {
      Writer::AppendColor(x, "fgColor", brush->background_color,
                          brush->background_theme);
    } else {
      Writer::AppendColor(x, "fgColor", brush->foreground_color,
                          brush->foreground_theme);
    }
    // bgColor is written for every pattern, so a solid fill writes its background colour twice.
    Writer::AppendColor(x, "bgColor", brush->background_color,
                        brush->background_theme);
    x.End("patternFill");
    x.Raw("</fill>");
  }
  x.End("fills");
}

void WriteBorders(XMLBuilder& x, const Listing<BordersHandle>& borders) {
  x.Open("borders")
      .Attr("count", static_cast<int64_t>(borders.items().size()))
      .CloseStart();
  for (const BordersHandle* b : borders.items()) {
    x.Raw("<border>");
    // Sides are written in the fixed order left, right, top, bottom, and each border ends with an
    // empty diagonal.
    static constexpr std::pair<BorderSide, const char*> kSides[] = {
        {BorderSide::kLeft, "left"},
        {BorderSide::kRight, "right"},
        {BorderSide::kTop, "top"},
        {BorderSide::kBottom, "bottom"}};
    for (const auto& [side, name] : kSides) {
      const BorderLine& line = b->sides[side];
      x.Open(name);
      if (const char* style = BorderName(line.style)) x.Attr("style", style);
      // A side with an automatic colour and no theme colour becomes an empty element.
      if (line.color == kDefaultColor && !line.theme.IsSet()) {
        x.CloseEmpty();
      } else {
        x.CloseStart();
        Writer::AppendColor(x, "color", line.color, line.theme);
        x.End(name);
      }
    }
    x.Raw("<diagonal/></border>");
  }
  x.End("borders");
}

// An xf's start with its indexes; its attributes follow.
void OpenXf(XMLBuilder& x, const XfIds& xf) {
  x.Open("xf")
      .Attr("numFmtId", xf.format)
      .Attr("fontId", xf.font)
      .Attr("fillId", xf.fill)
      .Attr("borderId", xf.border);
}

// The rest of an xf: its alignment and protection children, if any.
void CloseXf(XMLBuilder& x, const CellStyleHandle* h,
             const ExcelColumnWidthHelper& widths) {
  // The children go into a separate buffer so the xf can close as an empty element when it has
  // none.
  std::string inner;
  XMLBuilder c(inner);
  // Alignment is written only when something differs from the defaults: general, bottom, no
  // indent, no rotation, and neither wrap nor shrink.
  bool aligned = h->align_horz != HorzAlign::kGeneral ||
                 h->align_vert != VertAlign::kBottom || h->indent != 0 ||
                 h->rotation != 0 ||
                 (h->flags & (kStyleShrinkToFit | kStyleWordWrap));
  if (aligned) {
    c.Open("alignment");
    if (h->align_horz != HorzAlign::kGeneral)
      c.Attr("horizontal", HorzName(h->align_horz));
    if (h->align_vert != VertAlign::kBottom)
      c.Attr("vertical", VertName(h->align_vert));
    if (h->indent != 0) {
      // The stored indent is converted into indent levels through the column width helper, and the
      // attribute is written only when at least one level results.
      int32_t levels = widths.IndentPixelsToLevels(h->indent);
      if (levels > 0) c.Attr("indent", levels);
    }
    if (h->rotation != 0) c.Attr("textRotation", h->rotation);
    if (h->flags & kStyleShrinkToFit) c.Attr("shrinkToFit", "1");
    if (h->flags & kStyleWordWrap) c.Attr("wrapText", "1");
    c.CloseEmpty();
  }
  // Locked and not hidden is the default, so protection is written only for an unlocked or hidden
  // format.
  if (!(h->flags & kStyleLocked) || (h->flags & kStyleHidden)) {
    c.Open("protection");
    if (!(h->flags & kStyleLocked)) c.Attr("locked", "0");
    if (h->flags & kStyleHidden) c.Attr("hidden", "1");
    c.CloseEmpty();
  }
  if (inner.empty()) {
    x.CloseEmpty();
  } else {
    x.CloseStart();
    x.Raw(inner);
    x.End("xf");
  }
}

// The named styles' formats, applying what they said they apply.
void WriteCellStyleXfs(XMLBuilder& x, const NamedCellStyles& named,
                       const std::vector<XfIds>& style_xfs,
                       const ExcelColumnWidthHelper& widths) {
  // With no named style formats, a single default xf is written so that xfId 0 in cellXfs still
  // refers to an entry.
  if (style_xfs.empty()) {
    x.Raw(
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
        "fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
    return;
  }
  x.Open("cellStyleXfs")
      .Attr("count", static_cast<int64_t>(style_xfs.size()))
      .CloseStart();
  for (size_t i = 0; i < style_xfs.size(); ++i) {
    // Position i in named.formats() matches style_xfs[i], because StylesXml built style_xfs from
    // the same list in the same order.
    const StyleFormat& f = named.formats()[i];
    OpenXf(x, style_xfs[i]);
    for (const auto& [group, name] : kApplyFlags) {
      // Only the groups the style recorded get a flag, carrying the recorded value, which may be
      // false.
      if (f.said & group) x.Bool(name, f.applies & group);
    }
    CloseXf(x, f.handle, widths);
  }
  x.End("cellStyleXfs");
}

// The cell formats apply each part in which they differ from their named
// style, or which the style does not give.
void WriteCellXfs(XMLBuilder& x, const std::vector<CellStyleHandle*>& formats,
                  const std::vector<XfIds>& xfs, const NamedCellStyles& named,
                  const ExcelColumnWidthHelper& widths) {
  x.Open("cellXfs")
      .Attr("count", static_cast<int64_t>(formats.size()))
      .CloseStart();
  for (size_t i = 0; i < formats.size(); ++i) {
    const CellStyleHandle* h = formats[i];
    const StyleFormat* style = named.FormatOf(*h);
    OpenXf(x, xfs[i]);
    // The xfId is the named style's position in named.formats(), found by pointer difference; a
    // format with no named style points at entry 0.
    uint32_t style_index =
        style ? static_cast<uint32_t>(style - named.formats().data()) : 0;
    x.Attr("xfId", static_cast<int64_t>(style_index));
    for (const auto& [group, name] : kApplyFlags) {
      // A flag is set to "1" when there is no named style, when the style does not apply that
      // group, or when the part differs from the style's; these flags are never written as 0.
      if (!style || !style->Applies(group) ||
          !SameGroup(*h, *style->handle, group)) {
        x.Attr(name, "1");
      }
    }
    CloseXf(x, h, widths);
  }
  x.End("cellXfs");
}

// The named styles; "Normal" alone when the workbook has no style formats.
void WriteCellStyles(XMLBuilder& x, const NamedCellStyles& named,
                     bool has_style_xfs) {
  // This matches the single default xf that WriteCellStyleXfs writes when there are no style
  // formats.
  if (!has_style_xfs) {
    x.Raw(
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles>");
    return;
  }
  // With style formats but no named styles, the cellStyles element is left out.
  if (named.styles().empty()) return;
  x.Open("cellStyles")
      .Attr("count", static_cast<int64_t>(named.styles().size()))
      .CloseStart();
  for (const NamedCellStyle& style : named.styles()) {
    x.Open("cellStyle").Attr("name", style.name);
    // style.format is a position in cellStyleXfs.
    x.Attr("xfId", static_cast<int64_t>(style.format));
    if (style.builtin_id >= 0) x.Attr("builtinId", style.builtin_id);
    if (style.outline_level >= 0) x.Attr("iLevel", style.outline_level);
    if (style.hidden) x.Attr("hidden", "1");
    if (style.custom_builtin) x.Attr("customBuiltin", "1");
    x.CloseEmpty();
  }
  x.End("cellStyles");
}

}  // namespace

std::string Writer::StylesXml() {
  // The cell formats first: the first one's font is the default font.
  StyleListings listings;
  std::vector<XfIds> xfs;
  xfs.reserve(formats_.size());
  // The named styles' formats are registered after the cell formats, so their fonts, fills and
  // borders follow the cells' in each list. Every index must be assigned before any list is
  // written.
  for (const CellStyleHandle* h : formats_) xfs.push_back(listings.Of(h));
  const NamedCellStyles& named = book_.cell_styles().named_styles();
  std::vector<XfIds> style_xfs;
  for (const StyleFormat& f : named.formats())
    style_xfs.push_back(listings.Of(f.handle));

  std::string out;
  XMLBuilder x(out);
  x.Declaration();
  x.Open("styleSheet").Attr("xmlns", kMainNamespace).CloseStart();
  // The elements follow the order the SpreadsheetML schema requires: numFmts, fonts, fills,
  // borders, cellStyleXfs, cellXfs, cellStyles, dxfs.
  WriteNumFmts(x, listings.custom);
  WriteFonts(x, listings.fonts);
  WriteFills(x, listings.fills);
  WriteBorders(x, listings.borders);
  WriteCellStyleXfs(x, named, style_xfs, widths_);
  WriteCellXfs(x, formats_, xfs, named, widths_);
  WriteCellStyles(x, named, !style_xfs.empty());
  // No differential formats are written; the element is always empty.
  x.Raw("<dxfs count=\"0\"/>");
  x.End("styleSheet");
  return out;
}

void Writer::AppendRunFont(XMLBuilder& x, const FontHandle& font) {
  // A run whose font says nothing has no rPr (which may not be empty).
  std::string properties;
  XMLBuilder p(properties);
  // In a run the font name goes into rFont rather than name.
  AppendFont(p, font, "rFont");
  // The buffer stays empty only when the font has no style bits and no vertAlign, omits size, name
  // and charset, has an automatic colour, a negative family and no scheme.
  if (properties.empty()) return;
  x.Raw("<rPr>");
  x.Raw(properties);
  x.Raw("</rPr>");
}

std::string Writer::ThemeXml() const {
  const WorkbookTheme& theme = book_.cell_styles().theme();
  std::string out;
  XMLBuilder x(out);
  x.Declaration();
  x.Open("a:theme").Attr("xmlns:a", kDrawingMainNamespace);
  if (!theme.name.empty()) x.Attr("name", theme.name);
  x.CloseStart();
  x.Raw("<a:themeElements>");
  x.Open("a:clrScheme").Attr("name", theme.color_scheme_name).CloseStart();
  // The scheme lists dark before light; slots number light first.
  static constexpr int kSchemeOrder[12] = {1, 0, 3, 2, 4,  5,
                                           6, 7, 8, 9, 10, 11};
  // The slots come out in the order 1, 0, 3, 2, then 4 through 11.
  for (int slot : kSchemeOrder) {
    const ThemeColorSlot& color = theme.colors[static_cast<size_t>(slot)];
    std::string element = std::string("a:") + WorkbookTheme::SlotName(slot);
    char rgb[7];
    // An automatic colour is written as 000000; the buffer holds six hex digits plus the
    // terminator.
    std::snprintf(rgb, sizeof rgb, "%06X",
                  color.rgb == kDefaultColor ? 0 : RgbFromColor(color.rgb));
    x.Open(element).CloseStart();
    // A system colour keeps its RGB value in lastClr.
    if (!color.system.empty()) {
      x.Open("a:sysClr")
          .Attr("val", color.system)
          .Attr("lastClr", std::string_view(rgb));
    } else {
      x.Open("a:srgbClr").Attr("val", std::string_view(rgb));
    }
    x.CloseEmpty();
    x.End(element);
  }
  x.End("a:clrScheme");
  // The font scheme and the format scheme both reuse the colour scheme's name.
  x.Open("a:fontScheme").Attr("name", theme.color_scheme_name).CloseStart();
  for (const auto& [element, face] :
       {std::pair{"a:majorFont", &theme.major_font},
        std::pair{"a:minorFont", &theme.minor_font}}) {
    x.Open(element).CloseStart();
    x.Open("a:latin").Attr("typeface", *face).CloseEmpty();
    // East Asian and complex-script typefaces are always left empty.
    x.Raw("<a:ea typeface=\"\"/><a:cs typeface=\"\"/>");
    x.End(element);
  }
  x.End("a:fontScheme");
  // A plain format scheme: cells do not use it, drawings fall back on it.
  std::string fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  // 9525 EMU is 0.75 pt, at 12700 EMU per point.
  std::string line = "<a:ln w=\"9525\">" + fill + "</a:ln>";
  std::string effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
  x.Open("a:fmtScheme").Attr("name", theme.color_scheme_name).CloseStart();
  // Each style list holds three identical entries.
  x.Raw("<a:fillStyleLst>" + fill + fill + fill + "</a:fillStyleLst>");
  x.Raw("<a:lnStyleLst>" + line + line + line + "</a:lnStyleLst>");
  x.Raw("<a:effectStyleLst>" + effect + effect + effect +
        "</a:effectStyleLst>");
  x.Raw("<a:bgFillStyleLst>" + fill + fill + fill + "</a:bgFillStyleLst>");
  x.End("a:fmtScheme");
  x.Raw("</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/>");
  x.End("a:theme");
  return out;
}

}  // namespace numira::xlsx
