// The styles part: the cell formats met in the sheets, with the fonts,
// fills, borders and number formats they use, each listed once.
#include <unordered_map>

#include "formats/xlsx/xlsx_common.h"
#include "formats/xlsx/xlsx_writer_internal.h"
#include "model/handles.h"
#include "model/workbook.h"
#include "numfmt/predefined_formats.h"

namespace numira::xlsx {
namespace {

const char* FillName(uint8_t style) {
  static const char* kNames[] = {
      "solid",           "darkGray",      "mediumGray",     "lightGray",
      "gray125",         "gray0625",      "darkHorizontal", "darkVertical",
      "darkDown",        "darkUp",        "darkGrid",       "darkTrellis",
      "lightHorizontal", "lightVertical", "lightDown",      "lightUp",
      "lightGrid",       "lightTrellis",
  };
  return style < std::size(kNames) ? kNames[style] : "solid";
}

const char* BorderName(SpreadSheetCellBorderStyle style) {
  static const char* kNames[] = {
      nullptr,        "hair",          "dotted",       "dashDotDot",
      "dashDot",      "dashed",        "thin",         "mediumDashDotDot",
      "slantDashDot", "mediumDashDot", "mediumDashed", "medium",
      "thick",        "double",        "none",
  };
  return style < std::size(kNames) ? kNames[style] : nullptr;
}

const char* HorzName(uint8_t align) {
  static const char* kNames[] = {"general", "left",    "center",     "right",
                                 "fill",    "justify", "distributed"};
  return align < std::size(kNames) ? kNames[align] : "general";
}

const char* VertName(uint8_t align) {
  static const char* kNames[] = {"top", "center", "bottom", "justify",
                                 "distributed"};
  return align < std::size(kNames) ? kNames[align] : "bottom";
}

// Distinct handles in order of first use.
template <class T>
class Listing {
 public:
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

int32_t Writer::FormatIndex(uint32_t style_id) {
  if (style_id < format_of_id_.size() && format_of_id_[style_id] >= 0)
    return format_of_id_[style_id];
  return FormatIndex(book_.CellStyles().ById(style_id));
}

int32_t Writer::FormatIndex(CellStyleHandle* handle) {
  uint32_t id = handle->id();
  if (id >= format_of_id_.size()) format_of_id_.resize(id + 1, -1);
  if (format_of_id_[id] < 0) {
    format_of_id_[id] = static_cast<int32_t>(formats_.size());
    formats_.push_back(handle);
  }
  return format_of_id_[id];
}

void Writer::AppendColor(XMLBuilder& x, std::string_view element,
                         uint32_t color) {
  if (color == kDefaultColor) return;
  char rgb[9];
  std::snprintf(rgb, sizeof rgb, "FF%06X", RgbFromColor(color) & 0xFFFFFF);
  x.Open(element).Attr("rgb", std::string_view(rgb)).CloseEmpty();
}

void Writer::AppendFont(XMLBuilder& x, const FontHandle& font,
                        std::string_view name_element) {
  AppendColor(x, "color", font.color);
  x.Open("sz").Attr("val", font.size).CloseEmpty();
  x.Open(name_element).Attr("val", font.name).CloseEmpty();
  x.Open("charset")
      .Attr("val", static_cast<int32_t>(font.charset))
      .CloseEmpty();
  if (font.style & kFontBold) x.Raw("<b/>");
  if (font.style & kFontItalic) x.Raw("<i/>");
  if (font.style & kFontUnderline) x.Raw("<u/>");
  if (font.style & kFontStrikeOut) x.Raw("<strike/>");
}

std::string Writer::StylesXml() {
  Listing<FontHandle> fonts;
  Listing<BrushHandle> fills;
  Listing<BordersHandle> borders;
  Listing<FormatHandle> custom;
  struct Xf {
    int32_t font, fill, border, format;
  };
  std::vector<Xf> xfs;
  xfs.reserve(formats_.size());
  for (const CellStyleHandle* h : formats_) {
    Xf xf;
    xf.font = fonts.Index(h->font());
    const BrushHandle* brush = h->brush();
    xf.fill = brush->IsEmpty() ? 0 : fills.Index(brush) + 2;
    xf.border = borders.Index(h->borders());
    const FormatHandle* format = h->format();
    if (format->id >= 0 && !IsCurrencyFormatId(format->id)) {
      xf.format = format->id;
    } else {
      xf.format = 164 + custom.Index(format);
    }
    xfs.push_back(xf);
  }

  std::string out;
  XMLBuilder x(out);
  x.Declaration();
  x.Open("styleSheet").Attr("xmlns", kMainNamespace).CloseStart();
  if (!custom.items().empty()) {
    x.Open("numFmts")
        .Attr("count", static_cast<int64_t>(custom.items().size()))
        .CloseStart();
    for (size_t i = 0; i < custom.items().size(); ++i) {
      x.Open("numFmt")
          .Attr("numFmtId", static_cast<int64_t>(164 + i))
          .Attr("formatCode", custom.items()[i]->code)
          .CloseEmpty();
    }
    x.End("numFmts");
  }

  x.Open("fonts")
      .Attr("count", static_cast<int64_t>(fonts.items().size()))
      .CloseStart();
  for (const FontHandle* font : fonts.items()) {
    x.Raw("<font>");
    AppendFont(x, *font, "name");
    x.Raw("</font>");
  }
  x.End("fonts");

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
    AppendColor(x, "fgColor",
                solid ? brush->background_color : brush->foreground_color);
    AppendColor(x, "bgColor", brush->background_color);
    x.End("patternFill");
    x.Raw("</fill>");
  }
  x.End("fills");

  x.Open("borders")
      .Attr("count", static_cast<int64_t>(borders.items().size()))
      .CloseStart();
  for (const BordersHandle* b : borders.items()) {
    x.Raw("<border>");
    static constexpr std::pair<BorderSide, const char*> kSides[] = {
        {bsLeft, "left"},
        {bsRight, "right"},
        {bsTop, "top"},
        {bsBottom, "bottom"}};
    for (const auto& [side, name] : kSides) {
      const BorderLine& line = b->sides[side];
      x.Open(name);
      if (const char* style = BorderName(line.style)) x.Attr("style", style);
      if (line.color == kDefaultColor) {
        x.CloseEmpty();
      } else {
        x.CloseStart();
        AppendColor(x, "color", line.color);
        x.End(name);
      }
    }
    x.Raw("<diagonal/></border>");
  }
  x.End("borders");

  x.Raw(
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
      "fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
  x.Open("cellXfs")
      .Attr("count", static_cast<int64_t>(formats_.size()))
      .CloseStart();
  for (size_t i = 0; i < formats_.size(); ++i) {
    const CellStyleHandle* h = formats_[i];
    const Xf& xf = xfs[i];
    x.Open("xf")
        .Attr("numFmtId", xf.format)
        .Attr("fontId", xf.font)
        .Attr("fillId", xf.fill)
        .Attr("borderId", xf.border)
        .Attr("xfId", "0")
        .Attr("applyNumberFormat", "1")
        .Attr("applyFont", "1")
        .Attr("applyFill", "1")
        .Attr("applyBorder", "1")
        .Attr("applyAlignment", "1")
        .Attr("applyProtection", "1");
    std::string inner;
    XMLBuilder c(inner);
    bool aligned = h->align_horz != ssahGeneral ||
                   h->align_vert != ssavBottom || h->indent != 0 ||
                   h->rotation != 0 ||
                   (h->flags & (kStyleShrinkToFit | kStyleWordWrap));
    if (aligned) {
      c.Open("alignment");
      if (h->align_horz != ssahGeneral)
        c.Attr("horizontal", HorzName(h->align_horz));
      if (h->align_vert != ssavBottom)
        c.Attr("vertical", VertName(h->align_vert));
      if (h->indent != 0) {
        int32_t levels = widths_.IndentPixelsToLevels(h->indent);
        if (levels > 0) c.Attr("indent", levels);
      }
      if (h->rotation != 0) c.Attr("textRotation", h->rotation);
      if (h->flags & kStyleShrinkToFit) c.Attr("shrinkToFit", "1");
      if (h->flags & kStyleWordWrap) c.Attr("wrapText", "1");
      c.CloseEmpty();
    }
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
  x.End("cellXfs");
  x.Raw(
      "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
      "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/>");
  x.End("styleSheet");
  return out;
}

}  // namespace numira::xlsx
