// Drawing parts (pictures, shapes, text boxes with their images) and
// comments with their VML boxes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formats/xlsx/xlsx_common.h"
#include "formats/xlsx/xlsx_writer_internal.h"
#include "model/cell.h"
#include "model/containers.h"
#include "model/handles.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira::xlsx {
namespace {

// One pixel in English Metric Units, the unit of the drawing part's offsets and sizes: 914400 EMU
// per inch over 96 pixels per inch; a 100 px offset becomes 952500.
constexpr int64_t kEmuPerPixel = 9525;

// The row or column holding a pixel position, and the offset into it.
std::pair<int32_t, int32_t> ItemAt(const SheetItems& items, int64_t position) {
  // Finds the last item whose start position is at or before the pixel, so positions must grow
  // with the index; anything at or before zero maps to the first item with no offset.
  if (position <= 0) return {0, 0};
  int32_t low = 0, high = items.MaxIndex();
  while (low < high) {
    // Rounds mid up so that `low = mid` always moves the search forward; with low 3 and high 4,
    // rounding down would pick 3 again and loop forever.
    int32_t mid = low + (high - low + 1) / 2;
    if (items.GetPosition(mid) <= position) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  // The offset is the distance from the found item's start; for an item starting at 120, pixel 130
  // gives {index, 10}.
  return {low, static_cast<int32_t>(position - items.GetPosition(low))};
}

// Six uppercase hex digits of the colour's low 24 bits, with no '#'; the 8-byte buffer holds them
// and the terminator.
std::string HexColor(uint32_t color) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", RgbFromColor(color) & 0xFFFFFF);
  return text;
}

// Points at 96 pixels per inch, that is three quarters of a pixel, with two decimals: 100 px gives
// "75.00pt".
std::string Points(int64_t pixels) {
  char text[32];
  std::snprintf(text, sizeof text, "%0.2fpt", pixels * 0.75);
  return text;
}

// Writes an xdr marker named by `name`, with children in the schema's order col, colOff, row,
// rowOff; the offsets go from pixels to EMU, so dx 2 becomes 19050.
void Marker(XMLBuilder& x, std::string_view name, int32_t row, int32_t column,
            int32_t dx, int32_t dy) {
  x.Raw("<xdr:");
  x.Raw(name);
  x.Raw(">");
  auto part = [&](std::string_view element, int64_t value) {
    x.Raw("<xdr:");
    x.Raw(element);
    x.Raw(">");
    std::string digits;
    AppendInteger(digits, value);
    x.Raw(digits);
    x.Raw("</xdr:");
    x.Raw(element);
    x.Raw(">");
  };
  part("col", column);
  part("colOff", int64_t{dx} * kEmuPerPixel);
  part("row", row);
  part("rowOff", int64_t{dy} * kEmuPerPixel);
  x.Raw("</xdr:");
  x.Raw(name);
  x.Raw(">");
}

void SolidFill(XMLBuilder& x, uint32_t color) {
  x.Raw("<a:solidFill>");
  x.Open("a:srgbClr").Attr("val", HexColor(color)).CloseEmpty();
  x.Raw("</a:solidFill>");
}

// --- Drawing part ---

// The anchor element of an object with its placement (from and to, or
// from and ext, or pos and ext); returns the element's name for its end.
std::string OpenAnchor(XMLBuilder& x, const DrawingObject& c,
                       const PixelRect& bounds) {
  // A two-cell anchor needs both anchor points tied to cells, and a one-cell anchor needs the
  // first; otherwise the object falls back to an absolute anchor built from its pixel bounds.
  const ContainerAnchorPoint& a1 = c.anchor1();
  const ContainerAnchorPoint& a2 = c.anchor2();
  if (c.anchor_type() == AnchorType::kTwoCell && a1.cell && a2.cell) {
    x.Open("xdr:twoCellAnchor").Attr("editAs", "twoCell").CloseStart();
    Marker(x, "from", a1.cell->RowIndex(), a1.cell->ColumnIndex(), a1.offset_x,
           a1.offset_y);
    Marker(x, "to", a2.cell->RowIndex(), a2.cell->ColumnIndex(), a2.offset_x,
           a2.offset_y);
    return "xdr:twoCellAnchor";
  }
  if (c.anchor_type() == AnchorType::kOneCell && a1.cell) {
    x.Open("xdr:oneCellAnchor").CloseStart();
    Marker(x, "from", a1.cell->RowIndex(), a1.cell->ColumnIndex(), a1.offset_x,
           a1.offset_y);
    // In the one-cell case the second anchor point's offsets serve as the object's width and
    // height in pixels.
    x.Open("xdr:ext")
        .Attr("cx", int64_t{a2.offset_x} * kEmuPerPixel)
        .Attr("cy", int64_t{a2.offset_y} * kEmuPerPixel)
        .CloseEmpty();
    return "xdr:oneCellAnchor";
  }
  x.Open("xdr:absoluteAnchor").CloseStart();
  x.Open("xdr:pos")
      .Attr("x", bounds.left * kEmuPerPixel)
      .Attr("y", bounds.top * kEmuPerPixel)
      .CloseEmpty();
  x.Open("xdr:ext")
      .Attr("cx", bounds.width() * kEmuPerPixel)
      .Attr("cy", bounds.height() * kEmuPerPixel)
      .CloseEmpty();
  return "xdr:absoluteAnchor";
}

// xdr:cNvPr: the object's id, names and link.
void WriteNonVisualProperties(XMLBuilder& x, const DrawingObject& c, int id,
                              WriterRelationships& rels) {
  // The caller passes a fresh id for each object in the drawing.
  x.Open("xdr:cNvPr").Attr("id", id);
  // The name may be empty.
  x.Attr("name", c.name);
  if (!c.description.empty()) x.Attr("descr", c.description);
  if (!c.title.empty()) x.Attr("title", c.title);
  // With a link, cNvPr needs a child, so the start tag is closed open and ended explicitly; the
  // link target gets its own relationship id in the drawing's relationships.
  if (c.hyperlink && !c.hyperlink->value.empty()) {
    x.CloseStart();
    std::string rid = rels.Add("hyperlink", ToUtf8(c.hyperlink->value), true);
    x.Open("a:hlinkClick").Attr("r:id", rid).CloseEmpty();
    x.End("xdr:cNvPr");
  } else {
    x.CloseEmpty();
  }
}

// a:xfrm.
void WriteTransform(XMLBuilder& x, const DrawingObject& c,
                    const PixelRect& bounds) {
  const ContainerTransform& t = c.transform();
  x.Open("a:xfrm");
  // Rotation is written in 60000ths of a degree, rounded, and only when nonzero: 45 degrees gives
  // 2700000.
  if (t.rotation_angle != 0)
    x.Attr("rot", static_cast<int64_t>(std::llround(t.rotation_angle * 60000)));
  if (t.flip_horizontally) x.Attr("flipH", "1");
  if (t.flip_vertically) x.Attr("flipV", "1");
  x.CloseStart();
  // The offset and extent use the same pixel bounds as an absolute anchor, converted to EMU.
  x.Open("a:off")
      .Attr("x", bounds.left * kEmuPerPixel)
      .Attr("y", bounds.top * kEmuPerPixel)
      .CloseEmpty();
  x.Open("a:ext")
      .Attr("cx", bounds.width() * kEmuPerPixel)
      .Attr("cy", bounds.height() * kEmuPerPixel)
      .CloseEmpty();
  x.End("a:xfrm");
}

// a:prstGeom.
void WritePresetGeometry(XMLBuilder& x, const DrawingObject& c) {
  // Any shape type other than a rounded rectangle or an ellipse is written as a plain rectangle.
  const char* prst = c.shape.type == ShapeType::kRoundRect ? "roundRect"
                     : c.shape.type == ShapeType::kEllipse ? "ellipse"
                                                           : "rect";
  x.Open("a:prstGeom").Attr("prst", prst).CloseStart();
  x.Raw("<a:avLst/></a:prstGeom>");
}

// xdr:pic: the picture whose image relationship is image_id.
void WritePicture(XMLBuilder& x, const DrawingObject& c, int id,
                  const std::string& image_id, WriterRelationships& rels,
                  const PixelRect& bounds) {
  x.Raw("<xdr:pic><xdr:nvPicPr>");
  WriteNonVisualProperties(x, c, id, rels);
  x.Raw("<xdr:cNvPicPr>");
  x.Open("a:picLocks");
  // Each restriction bit becomes one lock attribute; an object with no restrictions gets an empty
  // a:picLocks.
  if (c.restrictions & kNoChangeAspectRatio) x.Attr("noChangeAspect", "1");
  if (c.restrictions & kNoMove) x.Attr("noMove", "1");
  if (c.restrictions & kNoResize) x.Attr("noResize", "1");
  if (c.restrictions & kNoRotation) x.Attr("noRot", "1");
  if (c.restrictions & kNoCrop) x.Attr("noCrop", "1");
  x.CloseEmpty();
  x.Raw("</xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill>");
  x.Open("a:blip").Attr("r:embed", image_id).CloseEmpty();
  // The source rectangle is written only when some crop value is nonzero, in the order left, top,
  // right, bottom.
  if (c.crop[0] || c.crop[1] || c.crop[2] || c.crop[3]) {
    x.Open("a:srcRect")
        .Attr("l", c.crop[0])
        .Attr("t", c.crop[1])
        .Attr("r", c.crop[2])
        .Attr("b", c.crop[3])
        .CloseEmpty();
  }
  x.Raw("<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>");
  WriteTransform(x, c, bounds);
  WritePresetGeometry(x, c);
  x.Raw("</xdr:spPr></xdr:pic>");
}

// The fill and a:ln of a shape.
void WriteShapeFillAndLine(XMLBuilder& x, const ShapeStyle& shape) {
  // kDefaultColor stands for "no colour", so such a fill is written as a:noFill.
  if (shape.fill_color != kDefaultColor) {
    SolidFill(x, shape.fill_color);
  } else {
    x.Raw("<a:noFill/>");
  }
  // Without a line colour the outline is written as an empty line, and the width and dash are not
  // written.
  if (shape.line_color == kDefaultColor) {
    x.Raw("<a:ln><a:noFill/></a:ln>");
    return;
  }
  // The width is at least one pixel, so a width of 0 still gives 9525 EMU.
  x.Open("a:ln")
      .Attr("w", int64_t{std::max(1, shape.line_width)} * kEmuPerPixel)
      .CloseStart();
  SolidFill(x, shape.line_color);
  static const char* kDashes[] = {"solid", "dash", "dot", "dashDot",
                                  "lgDashDotDot"};
  // Styles above 4 are clamped to the last entry, which keeps the index inside the five-entry
  // table.
  x.Open("a:prstDash")
      .Attr("val", kDashes[std::min<uint8_t>(shape.line_style, 4)])
      .CloseEmpty();
  x.End("a:ln");
}

// a:p: one line of a text box, in the box's font.
void WriteParagraph(XMLBuilder& x, std::u16string_view line, const char* algn,
                    const FontHandle* font) {
  x.Raw("<a:p>");
  x.Open("a:pPr").Attr("algn", algn).CloseEmpty();
  // An empty line gets only its paragraph properties and no run, which still keeps a blank line in
  // the box.
  if (!line.empty()) {
    x.Raw("<a:r>");
    x.Open("a:rPr").Attr("lang", "it-IT");
    if (font) {
      // The size goes in hundredths of a point, so an 11 pt font gives 1100.
      x.Attr("sz", font->size * 100);
      if (font->style & kFontBold) x.Attr("b", "1");
      if (font->style & kFontItalic) x.Attr("i", "1");
      // The start tag is left open only when the font adds children (colour, typeface); without a
      // font a:rPr is closed empty.
      x.CloseStart();
      if (font->color != kDefaultColor) SolidFill(x, font->color);
      x.Open("a:latin").Attr("typeface", font->name).CloseEmpty();
      x.End("a:rPr");
    } else {
      x.CloseEmpty();
    }
    x.Element("a:t", line);
    x.Raw("</a:r>");
  }
  x.Raw("</a:p>");
}

// xdr:txBody: the insets and alignment of a text box, a paragraph a line.
void WriteTextBody(XMLBuilder& x, const DrawingObject& c) {
  const TextBoxStyle& tb = c.text_box;
  x.Raw("<xdr:txBody>");
  // The padding is in pixels in the order left, top, right, bottom, converted to EMU insets;
  // vertical alignment 1 is centre, 2 bottom, anything else top.
  x.Open("a:bodyPr")
      .Attr("lIns", int64_t{tb.padding[0]} * kEmuPerPixel)
      .Attr("tIns", int64_t{tb.padding[1]} * kEmuPerPixel)
      .Attr("rIns", int64_t{tb.padding[2]} * kEmuPerPixel)
      .Attr("bIns", int64_t{tb.padding[3]} * kEmuPerPixel)
      .Attr("wrap", tb.word_wrap ? "square" : "none")
      .Attr("anchor", tb.align_vert == 1   ? "ctr"
                      : tb.align_vert == 2 ? "b"
                                           : "t");
  // Auto-size needs a child element, so a:bodyPr is closed open only in that case.
  if (tb.auto_size) {
    x.CloseStart();
    x.Raw("<a:spAutoFit/></a:bodyPr>");
  } else {
    x.CloseEmpty();
  }
  x.Raw("<a:lstStyle/>");
  std::u16string text = c.PlainText();
  std::u16string_view rest = text;
  // Horizontal alignment 1 is centre, 2 right, 3 justified, anything else left.
  const char* algn = tb.align_horz == 1   ? "ctr"
                     : tb.align_horz == 2 ? "r"
                     : tb.align_horz == 3 ? "just"
                                          : "l";
  // Splits the text at each '\n', one paragraph per piece; empty text gives one empty paragraph,
  // and a trailing newline gives an empty last paragraph.
  for (;;) {
    size_t eol = rest.find(u'\n');
    WriteParagraph(x, rest.substr(0, eol), algn, c.font());
    // substr with npos took the whole rest above, so the last piece has already been written when
    // no newline is left.
    if (eol == std::u16string_view::npos) break;
    rest = rest.substr(eol + 1);
  }
  x.Raw("</xdr:txBody>");
}

// xdr:sp: a shape or a text box.
void WriteShape(XMLBuilder& x, const DrawingObject& c, int id,
                WriterRelationships& rels, const PixelRect& bounds) {
  bool text_box = c.kind() == ContainerKind::kTextBox;
  // Both attributes are written empty.
  x.Open("xdr:sp").Attr("macro", "").Attr("textlink", "").CloseStart();
  x.Raw("<xdr:nvSpPr>");
  WriteNonVisualProperties(x, c, id, rels);
  x.Open("xdr:cNvSpPr");
  if (text_box) x.Attr("txBox", "1");
  x.CloseEmpty();
  x.Raw("</xdr:nvSpPr><xdr:spPr>");
  WriteTransform(x, c, bounds);
  WritePresetGeometry(x, c);
  WriteShapeFillAndLine(x, c.shape);
  x.Raw("</xdr:spPr>");
  // Only text boxes carry a text body; other shapes end after their properties.
  if (text_box) WriteTextBody(x, c);
  x.Raw("</xdr:sp>");
}

// --- Comments: VML boxes ---

// x:Anchor: the box's corners as column, offset, row, offset.
std::string VmlAnchor(Sheet* sheet, const DrawingObject& c,
                      const PixelRect& b) {
  // The VML anchor lists the column, x offset, row and y offset of the top-left corner, then the
  // same for the bottom-right corner.
  int32_t c1, o1, r1, p1, c2, o2, r2, p2;
  if (c.anchor_type() == AnchorType::kTwoCell && c.anchor1().cell &&
      c.anchor2().cell) {
    c1 = c.anchor1().cell->ColumnIndex();
    o1 = c.anchor1().offset_x;
    r1 = c.anchor1().cell->RowIndex();
    p1 = c.anchor1().offset_y;
    c2 = c.anchor2().cell->ColumnIndex();
    o2 = c.anchor2().offset_x;
    r2 = c.anchor2().cell->RowIndex();
    p2 = c.anchor2().offset_y;
  } else {
    // Without a usable two-cell anchor the corners come from the pixel bounds, mapped to the row
    // or column that holds each edge.
    std::tie(c1, o1) = ItemAt(sheet->columns(), b.left);
    std::tie(r1, p1) = ItemAt(sheet->rows(), b.top);
    std::tie(c2, o2) = ItemAt(sheet->columns(), b.right);
    std::tie(r2, p2) = ItemAt(sheet->rows(), b.bottom);
  }
  // Eight ints with their separators fit well inside 160 bytes.
  char anchor[160];
  std::snprintf(anchor, sizeof anchor, "%d, %d, %d, %d, %d, %d, %d, %d", c1, o1,
                r1, p1, c2, o2, r2, p2);
  return anchor;
}

// x:ClientData: how the box moves, where it is, its alignment and cell.
void WriteVmlClientData(XMLBuilder& v, Sheet* sheet, const DrawingObject& c,
                        const PixelRect& b) {
  v.Raw("<x:ClientData ObjectType=\"Note\">");
  // Boxes that are not two-cell anchored get SizeWithCells, and absolutely placed boxes also get
  // MoveWithCells.
  if (c.anchor_type() != AnchorType::kTwoCell) v.Raw("<x:SizeWithCells/>");
  if (c.anchor_type() == AnchorType::kAbsolute) v.Raw("<x:MoveWithCells/>");
  v.Raw("<x:Anchor>");
  v.Raw(VmlAnchor(sheet, c, b));
  v.Raw("</x:Anchor><x:AutoFill>False</x:AutoFill>");
  static const char* kHorz[] = {"Left", "Center", "Right"};
  static const char* kVert[] = {"Top", "Center", "Bottom"};
  v.Raw("<x:TextHAlign>");
  // Alignment values above 2 are clamped to the last table entry, as in the vertical case below.
  v.Raw(kHorz[std::min<uint8_t>(c.text_box.align_horz, 2)]);
  v.Raw("</x:TextHAlign><x:TextVAlign>");
  v.Raw(kVert[std::min<uint8_t>(c.text_box.align_vert, 2)]);
  v.Raw("</x:TextVAlign>");
  std::string cell_row, cell_column;
  // c.cell() is dereferenced without a check; WriteComments passes only comments that have a cell.
  AppendInteger(cell_row, c.cell()->RowIndex());
  AppendInteger(cell_column, c.cell()->ColumnIndex());
  v.Raw("<x:Row>" + cell_row + "</x:Row><x:Column>" + cell_column +
        "</x:Column>");
  if (c.visible) v.Raw("<x:Visible/>");
  v.Raw("</x:ClientData>");
}

// v:shape: the box of the z-th comment of the sheet with that index.
void WriteVmlShape(XMLBuilder& v, Sheet* sheet, const DrawingObject& c,
                   int index, int z) {
  // Position and size go in points, from the same pixel bounds that feed x:Anchor.
  PixelRect b = c.GetBounds();
  std::string style =
      "position:absolute;margin-left:" + Points(b.left) +
      ";margin-top:" + Points(b.top) + ";width:" + Points(b.width()) +
      ";height:" + Points(b.height()) + ";z-index:" + std::to_string(z) +
      ";visibility:" + (c.visible ? "visible" : "hidden");
  // The shape id is index * 1024 + z: the third note of sheet index 2 gets _x0000_s2051. The type
  // refers to the shape type declared once in VmlDrawingXml.
  v.Open("v:shape")
      .Attr("id", "_x0000_s" + std::to_string(index * 1024 + z))
      .Attr("type", "#_x0000_t202")
      .Attr("style", style)
      .Attr("fillcolor", c.shape.fill_color == kDefaultColor
                             ? std::string("infoBackground [80]")
                             : "#" + HexColor(c.shape.fill_color));
  if (c.shape.line_color != kDefaultColor) {
    v.Attr("strokecolor", "#" + HexColor(c.shape.line_color));
  }
  // The stroke weight is written only for widths other than 1 pixel.
  if (c.shape.line_width != 1)
    v.Attr("strokeweight", Points(c.shape.line_width));
  v.Attr("o:insetmode", "auto").CloseStart();
  v.Raw("<v:fill type=\"solid\"/>");
  // Line style 0 writes no v:stroke; other styles are clamped to the five-entry table as in the
  // drawing part.
  if (c.shape.line_style != 0) {
    static const char* kDashes[] = {"solid", "dash", "dot", "dashdot",
                                    "dashdotdot"};
    v.Open("v:stroke")
        .Attr("dashstyle", kDashes[std::min<uint8_t>(c.shape.line_style, 4)])
        .CloseEmpty();
  }
  v.Raw("<v:path o:connecttype=\"none\"/>");
  v.Open("v:textbox");
  if (c.text_box.auto_size) v.Attr("style", "mso-fit-shape-to-text:t");
  v.CloseStart();
  static const char* kAlign[] = {"left", "center", "right"};
  v.Open("div")
      .Attr("style", std::string("text-align:") +
                         kAlign[std::min<uint8_t>(c.text_box.align_horz, 2)])
      .CloseEmpty();
  v.Raw("</v:textbox>");
  WriteVmlClientData(v, sheet, c, b);
  v.Raw("</v:shape>");
}

// The VML part of the comments' boxes.
std::string VmlDrawingXml(Sheet* sheet,
                          const std::vector<DrawingObject*>& notes, int index) {
  std::string vml;
  XMLBuilder v(vml);
  v.Open("xml")
      .Attr("xmlns:v", kVmlNamespace)
      .Attr("xmlns:o", kVmlOfficeNamespace)
      .Attr("xmlns:x", kVmlExcelNamespace)
      .CloseStart();
  v.Raw("<o:shapelayout v:ext=\"edit\">");
  // The idmap data is the same index that VmlDrawingXml passes to WriteVmlShape for the shape ids.
  v.Open("o:idmap").Attr("v:ext", "edit").Attr("data", index).CloseEmpty();
  v.Raw(
      "</o:shapelayout><v:shapetype id=\"_x0000_t202\" "
      "coordsize=\"21600,21600\" o:spt=\"202\" "
      "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/>"
      "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>");
  // z starts at 1 for the first note and serves both as the z-index and as the low part of the
  // shape id.
  int z = 0;
  for (DrawingObject* c : notes) WriteVmlShape(v, sheet, *c, index, ++z);
  v.End("xml");
  return vml;
}

// --- Comments: texts ---

// text: a comment's runs; a plain text in the box's font, when it has one.
void WriteCommentText(XMLBuilder& l, const DrawingObject& c) {
  l.Raw("<text>");
  const SharedString* s = c.text();
  // A comment without a shared string writes an empty text.
  std::u16string text = s ? s->text() : std::u16string();
  // Formatted text keeps its own runs; otherwise the box's font, when there is one, wraps the
  // whole plain text in a single run.
  if (s && s->is_formatted() && !s->runs().empty()) {
    Writer::AppendRuns(l, *s);
  } else if (c.font()) {
    l.Raw("<r>");
    Writer::AppendRunFont(l, *c.font());
    l.Element("t", text, true);
    l.Raw("</r>");
  } else {
    l.Element("t", text, true);
  }
  l.Raw("</text>");
}

// The comments part: the authors, then each comment by its cell.
std::string CommentsXml(const std::vector<DrawingObject*>& notes) {
  // Authors are kept without duplicates, in order of first appearance; a comment's authorId is its
  // author's position, so notes by A, B, A get ids 0, 1, 0.
  std::vector<std::u16string> authors;
  // The comment list goes into its own buffer first, because the authors element before it is
  // complete only after every note has been seen.
  std::string list;
  XMLBuilder l(list);
  for (DrawingObject* c : notes) {
    auto it = std::find(authors.begin(), authors.end(), c->author);
    size_t author = static_cast<size_t>(it - authors.begin());
    if (it == authors.end()) authors.push_back(c->author);
    l.Open("comment")
        .Attr("ref", CellReferenceText(c->cell()->RowIndex(),
                                       c->cell()->ColumnIndex()))
        .Attr("authorId", static_cast<int64_t>(author))
        .Attr("shapeId", "0")
        .CloseStart();
    WriteCommentText(l, *c);
    l.Raw("</comment>");
  }
  std::string out;
  XMLBuilder x(out);
  x.Declaration();
  x.Open("comments").Attr("xmlns", kMainNamespace).CloseStart();
  x.Raw("<authors>");
  for (const std::u16string& a : authors) x.Element("author", a);
  x.Raw("</authors><commentList>");
  x.Raw(list);
  x.Raw("</commentList>");
  x.End("comments");
  return out;
}

}  // namespace

// images_ caches each image's part path, and an empty entry means the image has not been added
// yet, so an image shared by several pictures is stored in the package once.
std::string Writer::MediaPart(const SharedImage* image) {
  std::string& media = images_[image];
  if (media.empty()) {
    // An image with no type is named as png.
    std::string type = image->type().empty() ? "png" : image->type();
    // Parts are numbered from image1 in order of first use across the whole workbook.
    media = "xl/media/image" + std::to_string(++image_count_) + "." + type;
    image_types_.insert(type);
    // PNG, JPEG and GIF are stored without deflate and other types are deflated.
    bool compressed = type == "png" || type == "jpeg" || type == "gif";
    zip_.Add(media, image->bytes(),
             compressed ? ZIPMethod::kStored : ZIPMethod::kDeflated);
  }
  return media;
}

// Writes the sheet's drawing part and returns its path, or an empty string when the sheet has no
// pictures or shapes to write.
std::string Writer::WriteDrawing(Sheet* sheet, int index) {
  DrawingObjects& containers = sheet->drawing_objects();
  std::vector<DrawingObject*> objects;
  for (int i = 0; i < containers.Count(); ++i) {
    DrawingObject* c = containers.item(i);
    // Comments are written by WriteComments, and pictures without an image are dropped.
    if (c->kind() == ContainerKind::kComment) continue;
    if (c->kind() == ContainerKind::kPicture && c->image() == nullptr) continue;
    objects.push_back(c);
  }
  if (objects.empty()) return {};

  std::string part = "xl/drawings/drawing" + std::to_string(index) + ".xml";
  WriterRelationships rels;
  std::string out;
  XMLBuilder x(out);
  x.Declaration();
  x.Open("xdr:wsDr")
      .Attr("xmlns:xdr", kDrawingNamespace)
      .Attr("xmlns:a", kDrawingMainNamespace)
      .Attr("xmlns:r", kRelationshipsNamespace)
      .CloseStart();
  // Ids are incremented before use, so the first object gets 2.
  int id = 1;
  for (DrawingObject* c : objects) {
    ++id;
    PixelRect bounds = c->GetBounds();
    // The anchor's element name is kept so that it can be closed after the object and its client
    // data.
    std::string anchor = OpenAnchor(x, *c, bounds);
    if (c->kind() == ContainerKind::kPicture) {
      // Each picture adds an image relationship from this drawing to its media part, which
      // MediaPart adds to the package on first use.
      std::string image_id = rels.Add("image", MediaPart(c->image()));
      WritePicture(x, *c, id, image_id, rels, bounds);
    } else {
      WriteShape(x, *c, id, rels, bounds);
    }
    x.Raw("<xdr:clientData/>");
    x.End(anchor);
  }
  x.End("xdr:wsDr");
  AddRelationships(part, rels);
  AddPart(part, out, kDrawingContentType);
  return part;
}

// Writes the sheet's VML and comments parts and returns their paths, or an empty pair when no
// comment has a cell.
std::pair<std::string, std::string> Writer::WriteComments(Sheet* sheet,
                                                          int index) {
  DrawingObjects& containers = sheet->drawing_objects();
  std::vector<DrawingObject*> notes;
  for (int i = 0; i < containers.Count(); ++i) {
    DrawingObject* c = containers.item(i);
    // Comments with no cell are skipped, since both parts place each note by its cell.
    if (c->kind() == ContainerKind::kComment && c->cell()) notes.push_back(c);
  }
  if (notes.empty()) return {};
  std::string vml_part =
      "xl/drawings/vmlDrawing" + std::to_string(index) + ".vml";
  std::string comments_part = "xl/comments" + std::to_string(index) + ".xml";
  // Both parts take the sheet's index in their names, and the same index goes into the VML shape
  // ids.
  AddPart(vml_part, VmlDrawingXml(sheet, notes, index), {});
  AddPart(comments_part, CommentsXml(notes), kCommentsContentType);
  return {vml_part, comments_part};
}

}  // namespace numira::xlsx
