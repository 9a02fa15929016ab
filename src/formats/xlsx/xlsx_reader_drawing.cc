// Comments with their VML boxes, drawing parts (pictures, shapes, text
// boxes) and the rich text they share with the shared strings.
#include <algorithm>
#include <cmath>

#include "formats/xlsx/xlsx_reader_internal.h"
#include "formats/zip/zip_path.h"
#include "model/containers.h"
#include "model/hyperlinks.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira::xlsx {
namespace {

// DrawingML lengths are in EMUs: 914400 per inch at 96 pixels per inch gives 9525 per pixel.
constexpr double kEmuPerPixel = 9525;

// Rounds to the nearest pixel, so 28575 EMUs give 3 and 14288 give 2 (1.50005 rounds up). Clamping
// to ±1e9 while still a double keeps out-of-range values from overflowing the int32 cast.
int32_t EmuToPixels(int64_t emu) {
  return static_cast<int32_t>(std::clamp<double>(
      std::round(static_cast<double>(emu) / kEmuPerPixel), -1e9, 1e9));
}

// The type is the lower-cased text after the last dot, with jpg and jpe folded into jpeg and tif
// into tiff: "xl/media/image1.JPG" gives "jpeg". A name without a dot gives an empty type.
std::string ImageType(std::string_view part_name) {
  size_t dot = part_name.rfind('.');
  std::string ext(dot == std::string_view::npos ? std::string_view()
                                                : part_name.substr(dot + 1));
  for (char& c : ext) c = AsciiLower(c);
  if (ext == "jpg" || ext == "jpe") ext = "jpeg";
  if (ext == "tif") ext = "tiff";
  return ext;
}

// "12pt", "1.5mm", "3px" and plain numbers (points) in pixels.
int32_t VmlLengthToPixels(std::string_view text) {
  text = TrimSpaces(text);
  // Without a recognised two-letter suffix the number is read as points at 96 pixels per inch, so
  // "12" and "12pt" both give 16.
  double factor = 4.0 / 3;  // points
  static constexpr std::pair<const char*, double> kUnits[] = {
      {"pt", 4.0 / 3},
      {"px", 1.0},
      {"in", 96.0},
      {"mm", 96 / 25.4},
      {"cm", 96 / 2.54}};
  // Only the last two characters are compared, case aside, and the first match wins. The suffix is
  // removed before parsing, so "1.5mm" gives 1.5 × 96 / 25.4 = 5.67, rounded to 6.
  for (const auto& [unit, f] : kUnits) {
    if (text.size() >= 2 &&
        EqualsIgnoreCase(text.substr(text.size() - 2), unit)) {
      factor = f;
      text.remove_suffix(2);
      break;
    }
  }
  // Unparseable text counts as 0, and the result is clamped to 0..1e6, so negative lengths become
  // 0.
  double v = ParseNumber(text).value_or(0);
  return static_cast<int32_t>(std::clamp(std::round(v * factor), 0.0, 1e6));
}

std::optional<uint32_t> VmlColor(std::string_view text) {
  text = TrimSpaces(text);
  // Only the text before the first blank is read as the colour.
  size_t blank = text.find(' ');
  if (blank != std::string_view::npos) text = text.substr(0, blank);
  if (!text.empty() && text.front() == '#') {
    text.remove_prefix(1);
    // A three-digit colour doubles each digit, so "#f80" reads as "ff8800".
    if (text.size() == 3) {
      std::string six;
      for (char c : text) six += std::string(2, c);
      if (std::optional<uint32_t> v = ParseHexColor(six))
        return ColorFromRgb(*v);
      return std::nullopt;
    }
    if (std::optional<uint32_t> v = ParseHexColor(text))
      return ColorFromRgb(*v);
    return std::nullopt;
  }
  // Names compare case-insensitively. Any other name, and malformed hex, give nullopt, and callers
  // then keep the box's current colour.
  static constexpr std::pair<const char*, uint32_t> kNames[] = {
      {"black", 0x000000},      {"white", 0xFFFFFF},  {"red", 0xFF0000},
      {"green", 0x008000},      {"blue", 0x0000FF},   {"yellow", 0xFFFF00},
      {"windowText", 0x000000}, {"window", 0xFFFFFF},
  };
  // The tooltip colours are what comment boxes show by default.
  if (EqualsIgnoreCase(text, "infoBackground") ||
      EqualsIgnoreCase(text, "infoText")) {
    return std::nullopt;
  }
  for (const auto& [name, rgb] : kNames) {
    if (EqualsIgnoreCase(text, name)) return ColorFromRgb(rgb);
  }
  return std::nullopt;
}

}  // namespace

namespace {

// A container placed between two cell corners (with pixel offsets),
// anchored as type says. Only the anchoring creates cells: two cells for a
// two-cell anchor, the top-left one for a one-cell anchor, none otherwise.
void PlaceBetween(Sheet* sheet, DrawingObject* c, AnchorType type, int32_t row1,
                  int32_t column1, int32_t dx1, int32_t dy1, int32_t row2,
                  int32_t column2, int32_t dx2, int32_t dy2) {
  // A two-cell anchor keeps cell references, so the container follows its cells. Every other type
  // is stored as fixed pixel bounds, computed now from the current row and column layout.
  if (type == AnchorType::kTwoCell) {
    ContainerAnchorPoint p1, p2;
    p1.cell = sheet->CreateCell(row1, column1);
    p1.offset_x = dx1;
    p1.offset_y = dy1;
    p2.cell = sheet->CreateCell(row2, column2);
    p2.offset_x = dx2;
    p2.offset_y = dy2;
    c->SetAnchorType(AnchorType::kTwoCell);
    c->SetAnchor1(p1);
    c->SetAnchor2(p2);
    return;
  }
  // The corners as the model measures them: an offset counts on an axis
  // where the cell has a size.
  auto x = [&](int32_t column, int32_t dx) {
    // Example: a column at position 128 with width 64 and dx 10 gives x 138. Were the column
    // hidden (size 0), the offset would be dropped and x would stay 128.
    return sheet->columns().GetPosition(column) +
           (sheet->columns().GetItemSize(column) > 0 ? dx : 0);
  };
  auto y = [&](int32_t row, int32_t dy) {
    return sheet->rows().GetPosition(row) +
           (sheet->rows().GetItemSize(row) > 0 ? dy : 0);
  };
  // The bounds run from the first corner's x and y to the second's, in sheet pixels; no cell is
  // created or referenced for them.
  PixelRect bounds{x(column1, dx1), y(row1, dy1), x(column2, dx2),
                   y(row2, dy2)};
  c->SetAnchorType(type);
  c->SetBounds(bounds);
}

// A cell corner of a drawing anchor (xdr:from, xdr:to).
struct Marker {
  // row and column are cell indexes; dx and dy are pixel offsets inside that cell.
  int32_t row = 0, column = 0, dx = 0, dy = 0;
};

Marker ReadMarker(pugi::xml_node node) {
  Marker m;
  // Missing or unparseable children read as 0. Row and column are clamped into the sheet. Offsets
  // are converted from EMUs and clamped to 0..1<<20 pixels, so colOff 95250 gives dx 10.
  m.column = static_cast<int32_t>(std::clamp<int64_t>(
      ParseInteger(Text(Child(node, "col"))).value_or(0), 0, kMaxColumn));
  m.row = static_cast<int32_t>(std::clamp<int64_t>(
      ParseInteger(Text(Child(node, "row"))).value_or(0), 0, kMaxRow));
  m.dx = std::clamp(
      EmuToPixels(ParseInteger(Text(Child(node, "colOff"))).value_or(0)), 0,
      1 << 20);
  m.dy = std::clamp(
      EmuToPixels(ParseInteger(Text(Child(node, "rowOff"))).value_or(0)), 0,
      1 << 20);
  return m;
}

// Where a comment's box lies (x:Anchor: column, offset, row and offset of
// two corners), and whether it moves and sizes with the cells.
void ReadCommentAnchor(Sheet* sheet, DrawingObject* box, pugi::xml_node data) {
  // Absent means yes, an empty element no.
  auto with_cells = [&](std::string_view name) {
    pugi::xml_node n = Child(data, name);
    if (!n) return true;
    std::string t = Text(n);
    // When the element has text, its boolean value decides; when it is blank or only spaces, the
    // result is false.
    return !TrimSpaces(t).empty() && ParseBoolean(t);
  };
  bool move = with_cells("MoveWithCells");
  bool size = with_cells("SizeWithCells");
  // Moving and sizing give a two-cell anchor and moving alone a one-cell anchor. Anything else,
  // sizing without moving included, gives an absolute anchor.
  AnchorType type = move && size ? AnchorType::kTwoCell
                    : move       ? AnchorType::kOneCell
                                 : AnchorType::kAbsolute;
  // x:Anchor holds eight comma-separated integers: the left column, its offset, the top row, its
  // offset, then the same four for the bottom-right corner. Parsing stops at the first value that
  // is not an integer.
  std::string anchor = Text(Child(data, "Anchor"));
  int64_t n[8];
  int count = 0;
  std::string_view rest = anchor;
  while (count < 8 && !rest.empty()) {
    size_t comma = rest.find(',');
    std::optional<int64_t> value = ParseInteger(rest.substr(0, comma));
    if (!value) break;
    n[count++] = *value;
    rest = comma == std::string_view::npos ? std::string_view()
                                           : rest.substr(comma + 1);
  }
  // Fewer than eight values leave the box where it was. Example: "1,15,0,2,3,15,4,16" places it
  // from column 1, row 0, with offsets 15 and 2, to column 3, row 4, with offsets 15 and 16.
  if (count == 8) {
    auto clamp_row = [](int64_t r) {
      return static_cast<int32_t>(std::clamp<int64_t>(r, 0, kMaxRow));
    };
    auto clamp_column = [](int64_t c) {
      return static_cast<int32_t>(std::clamp<int64_t>(c, 0, kMaxColumn));
    };
    auto clamp_offset = [](int64_t o) {
      return static_cast<int32_t>(std::clamp<int64_t>(o, 0, 1 << 20));
    };
    PlaceBetween(sheet, box, type, clamp_row(n[2]), clamp_column(n[0]),
                 clamp_offset(n[1]), clamp_offset(n[3]), clamp_row(n[6]),
                 clamp_column(n[4]), clamp_offset(n[5]), clamp_offset(n[7]));
  }
}

// The look of the comment whose cell a VML shape names.
void ReadCommentBox(Sheet* sheet, pugi::xml_node shape) {
  // The box must already exist, since ReadComments adds one per comment before reading the VML. A
  // shape is ignored when its Row or Column is missing, not an integer or outside the sheet, or
  // when it names a cell without a comment.
  pugi::xml_node data = Child(shape, "ClientData");
  pugi::xml_node row_node = Child(data, "Row");
  pugi::xml_node column_node = Child(data, "Column");
  if (!row_node || !column_node) return;
  std::optional<int64_t> row = ParseInteger(Text(row_node));
  std::optional<int64_t> column = ParseInteger(Text(column_node));
  if (!row || !column || *row < 0 || *row > kMaxRow || *column < 0 ||
      *column > kMaxColumn) {
    return;
  }
  DrawingObject* box = sheet->drawing_objects().CommentOf(
      static_cast<int32_t>(*row), static_cast<int32_t>(*column));
  if (box == nullptr) return;
  // Every change below is made between BeginChanging and EndChanging, and the anchor is read last
  // inside that bracket.
  box->BeginChanging();
  if (const char* fill = Attribute(shape, "fillcolor")) {
    if (std::optional<uint32_t> c = VmlColor(fill)) box->shape.fill_color = *c;
  }
  if (const char* stroke = Attribute(shape, "strokecolor")) {
    if (std::optional<uint32_t> c = VmlColor(stroke))
      box->shape.line_color = *c;
  }
  // The weight is at least one pixel: "0.5pt" rounds to 1, and "0" is raised to 1.
  if (const char* weight = Attribute(shape, "strokeweight"))
    box->shape.line_width = std::max(1, VmlLengthToPixels(weight));
  if (pugi::xml_node stroke = Child(shape, "stroke")) {
    std::string_view dash = StringAttribute(stroke, "dashstyle");
    // The dash style must match one of the four names exactly, case aside. Anything else, and an
    // absent attribute, is solid (0).
    box->shape.line_style = EqualsIgnoreCase(dash, "dash")         ? 1
                            : EqualsIgnoreCase(dash, "dot")        ? 2
                            : EqualsIgnoreCase(dash, "dashdot")    ? 3
                            : EqualsIgnoreCase(dash, "dashdotdot") ? 4
                                                                   : 0;
  }
  if (pugi::xml_node textbox = Child(shape, "textbox")) {
    std::string_view style = StringAttribute(textbox, "style");
    // auto_size is set only when the style contains mso-fit-shape-to-text:t, and is cleared
    // otherwise.
    box->text_box.auto_size =
        style.find("mso-fit-shape-to-text:t") != std::string_view::npos;
    if (EqualsIgnoreCase(StringAttribute(shape, "insetmode"), "auto")) {
      // A fixed inset; "custom" boxes bring their own.
    } else if (const char* inset = Attribute(textbox, "inset")) {
      // Up to four comma-separated lengths fill padding in order, and fewer leave the rest as they
      // were. For example, "1.8pt,1.8pt" sets padding[0] and padding[1] to 2.
      std::string_view rest = inset;
      for (int i = 0; i < 4 && !rest.empty(); ++i) {
        size_t comma = rest.find(',');
        box->text_box.padding[i] = VmlLengthToPixels(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view()
                                               : rest.substr(comma + 1);
      }
    }
  }
  // Absent or unknown alignments give 0; Center gives 1, and Right or Bottom gives 2.
  std::string_view h = TrimSpaces(Text(Child(data, "TextHAlign")));
  box->text_box.align_horz = EqualsIgnoreCase(h, "Center")  ? 1
                             : EqualsIgnoreCase(h, "Right") ? 2
                                                            : 0;
  std::string_view v = TrimSpaces(Text(Child(data, "TextVAlign")));
  box->text_box.align_vert = EqualsIgnoreCase(v, "Center")   ? 1
                             : EqualsIgnoreCase(v, "Bottom") ? 2
                                                             : 0;
  // Visibility follows only whether the Visible element is present, whatever it contains.
  box->visible = static_cast<bool>(Child(data, "Visible"));
  ReadCommentAnchor(sheet, box, data);
  box->EndChanging();
}

}  // namespace

// --- Rich text ---------------------------------------------------------------

SharedString* Reader::ReadRichText(pugi::xml_node node) {
  // A plain t child gives an unformatted string; otherwise the text of the r runs is joined.
  if (pugi::xml_node t = Child(node, "t"))
    return InternString(CutText(DecodeStringText(Text(t))), {}, false);
  std::u16string text;
  std::vector<FormattedRun> runs;
  ForEachChild(node, "r", [&](pugi::xml_node r) {
    std::u16string piece = DecodeStringText(Text(Child(r, "t")));
    // Empty pieces add no run, so no run has zero length. Once the text reaches max_text_length,
    // further runs are skipped, so every run starts below the limit.
    if (piece.empty() || text.size() >= limits_.max_text_length) return;
    FontHandle* font = InternFont(ReadFont(Child(r, "rPr"), FontHandle()));
    // Each run records where its piece starts and its interned font: runs "ab" and "cd" start at 0
    // and 2.
    runs.push_back({static_cast<int32_t>(text.size()), font});
    text += piece;
  });
  // When no run has text, the result is an empty, unformatted string.
  if (runs.empty()) return InternString(u"", {}, false);
  // The text is cut after the loop because the last piece may cross the limit. The final true
  // marks the string formatted, which ReadComments checks before taking the first run's font.
  text = CutText(std::move(text));
  return InternString(std::move(text), std::move(runs), true);
}

// --- Comments ----------------------------------------------------------------

void Reader::ReadComments(Sheet* sheet, std::string_view part_name,
                          std::string_view vml_part) {
  // Without a comments part there are no comments. A comments part that fails to load raises,
  // unlike the VML part below.
  if (!PartExists(part_name)) return;
  XMLDocument doc;
  LoadTree(part_name, doc);
  std::vector<std::u16string> authors;
  // Authors stay in document order, since authorId indexes them.
  ForEachChild(Child(doc.root(), "authors"), "author", [&](pugi::xml_node a) {
    authors.push_back(CutText(FromUtf8(Text(a))));
  });
  DrawingObjects& containers = sheet->drawing_objects();
  ForEachChild(
      Child(doc.root(), "commentList"), "comment", [&](pugi::xml_node c) {
        int32_t row, column;
        // Comments whose ref is not a cell reference, or gives a negative row or column, are
        // skipped.
        if (!ParseCellReference(StringAttribute(c, "ref"), &row, &column) ||
            row < 0 || column < 0) {
          return;
        }
        // Each comment is counted through the same CountDrawingObject as drawing anchors, before
        // its cell and box are created.
        CountDrawingObject();
        Cell* cell = sheet->CreateCell(row, column);
        DrawingObject* box = containers.AddComment(cell);
        // A missing authorId reads as -1, so it, like any index outside the list, gives an empty
        // author.
        int64_t author = IntAttribute(c, "authorId", -1);
        box->author =
            author >= 0 && static_cast<uint64_t>(author) < authors.size()
                ? authors[static_cast<size_t>(author)]
                : std::u16string();
        SharedString* text = ReadRichText(Child(c, "text"));
        box->SetTextString(text);
        // The box takes the first run's font, and only for formatted text that has runs.
        if (text->is_formatted() && !text->runs().empty())
          box->SetFont(text->runs().front().font);
        // Boxes start hidden; the VML shape's Visible element may show them later.
        box->visible = false;
      });
  // Without a VML part the boxes keep what was set above.
  if (vml_part.empty() || !PartExists(vml_part)) return;

  // The boxes' look. A damaged drawing loses only the look.
  XMLDocument vml;
  try {
    LoadTree(vml_part, vml);
  } catch (const ReaderError& e) {
    // The load error's message becomes a warning, and the comments already added stay.
    Warning(e.message());
    return;
  }
  // Only direct children of the root named shape are read, in document order.
  std::vector<pugi::xml_node> shapes;
  for (pugi::xml_node n = vml.root().first_child(); n; n = n.next_sibling()) {
    if (HasName(n, "shape")) shapes.push_back(n);
  }
  for (pugi::xml_node shape : shapes) ReadCommentBox(sheet, shape);
}

// --- Drawings ----------------------------------------------------------------

namespace {

// Holds the reader so that schemeClr values can be resolved through its SchemeColor.
struct DrawingColors {
  Reader& reader;

  // A DrawingML colour choice (srgbClr, schemeClr, sysClr) inside node;
  // nullopt when there is none.
  std::optional<uint32_t> Of(pugi::xml_node node) const {
    // The first child that names a colour decides, and other elements are skipped. A recognised
    // one that yields no colour ends the search with nullopt rather than trying the next child.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      std::string_view name = LocalName(c.name());
      std::optional<uint32_t> color;
      if (EqualsIgnoreCase(name, "srgbClr")) {
        if (std::optional<uint32_t> v =
                ParseHexColor(StringAttribute(c, "val")))
          color = ColorFromRgb(*v);
      } else if (EqualsIgnoreCase(name, "schemeClr")) {
        uint32_t v = reader.SchemeColor(StringAttribute(c, "val"));
        // A scheme colour that the reader resolves to kDefaultColor counts as no colour.
        if (v != kDefaultColor) color = v;
      } else if (EqualsIgnoreCase(name, "sysClr")) {
        if (std::optional<uint32_t> v =
                ParseHexColor(StringAttribute(c, "lastClr")))
          color = ColorFromRgb(*v);
      } else if (EqualsIgnoreCase(name, "prstClr")) {
        color = 0;
      } else {
        continue;
      }
      if (!color) return std::nullopt;
      double mod = 1, off = 0;
      bool luminance = false;
      // shade is applied at once, in document order. lumMod and lumOff are gathered and applied
      // together afterwards; lumMod 60000 with lumOff 40000 calls ApplyLuminance with 0.6 and 0.4.
      ForEachChild(c, "", [&](pugi::xml_node t) {
        std::string_view tn = LocalName(t.name());
        // Modifier values are in thousandths of a percent, so val 75000 gives 0.75.
        double v = NumberAttribute(t, "val", 0) / 100000;
        if (EqualsIgnoreCase(tn, "lumMod")) {
          mod = v;
          luminance = true;
        } else if (EqualsIgnoreCase(tn, "lumOff")) {
          off = v;
          luminance = true;
        } else if (EqualsIgnoreCase(tn, "shade")) {
          *color = ApplyShade(*color, v);
        }
      });
      // Without lumMod, mod stays 1; without lumOff, off stays 0.
      if (luminance) *color = ApplyLuminance(*color, mod, off);
      return color;
    }
    return std::nullopt;
  }
};

// The anchors of one drawing part, each with the picture, shape or text box
// it holds (charts and connectors are not held yet).
class DrawingReader {
 public:
  DrawingReader(Reader& reader, Sheet* sheet, const Relationships& rels)
      : reader_(reader), sheet_(sheet), rels_(rels), colors_{reader} {}

  void ReadAnchor(pugi::xml_node anchor);

 private:
  // The picture's image, added to the workbook; nullptr, with a warning,
  // when the part it names cannot be found.
  SharedImage* ReadImage(pugi::xml_node blip_fill);
  ContainerAnchorPoint AnchorPoint(pugi::xml_node marker);
  // from and to, or from and ext, or pos and ext.
  void ReadPlacement(DrawingObject* c, pugi::xml_node anchor);
  // cNvPr: names and link.
  void ReadNonVisualProperties(DrawingObject* c, pugi::xml_node props);
  // picLocks and srcRect.
  static void ReadPictureLocks(DrawingObject* c, pugi::xml_node nv,
                               pugi::xml_node blip_fill);
  static void ReadTransform(DrawingObject* c, pugi::xml_node sp_pr);
  // prstGeom and the fill, or the style's fill reference.
  void ReadShapeFill(DrawingObject* c, pugi::xml_node sp, pugi::xml_node sp_pr);
  // ln, or the style's line reference.
  void ReadShapeLine(DrawingObject* c, pugi::xml_node sp, pugi::xml_node sp_pr);
  // txBody: insets, alignment, the text and the font of its first run.
  void ReadTextBody(DrawingObject* c, pugi::xml_node body);
  void ReadTextFont(DrawingObject* c, pugi::xml_node rpr);

  Reader& reader_;
  Sheet* sheet_;
  // The drawing part's relationships, which resolve picture embed ids and hyperlink ids. They are
  // held by reference, so they must outlive this reader, as they do in ReadDrawing.
  const Relationships& rels_;
  DrawingColors colors_;
};

// Only the three anchor elements are read; any other child of the drawing is ignored.
void DrawingReader::ReadAnchor(pugi::xml_node anchor) {
  std::string_view kind = LocalName(anchor.name());
  if (!EqualsIgnoreCase(kind, "twoCellAnchor") &&
      !EqualsIgnoreCase(kind, "oneCellAnchor") &&
      !EqualsIgnoreCase(kind, "absoluteAnchor")) {
    return;
  }
  // A picture wins over a shape. A shape may also be the first sp of a group, and the group's
  // other members are not read.
  pugi::xml_node pic = Child(anchor, "pic");
  pugi::xml_node sp = Child(anchor, "sp");
  if (!sp) {
    if (pugi::xml_node group = Child(anchor, "grpSp")) sp = Child(group, "sp");
  }
  if (!pic && !sp) return;
  // A shape with a txBody becomes a text box; any other becomes a plain shape.
  ContainerKind container_kind = pic                   ? ContainerKind::kPicture
                                 : Child(sp, "txBody") ? ContainerKind::kTextBox
                                                       : ContainerKind::kShape;
  SharedImage* image = nullptr;
  pugi::xml_node blip_fill = Child(pic, "blipFill");
  if (pic) {
    image = ReadImage(blip_fill);
    // A picture whose image cannot be found drops the whole anchor before anything is counted or
    // added.
    if (image == nullptr) return;
  }
  // The count comes before the container is added.
  reader_.CountDrawingObject();
  DrawingObject* c = sheet_->drawing_objects().Add(container_kind);
  c->BeginChanging();
  if (image) c->SetImage(image);
  // Placement, names, picture locks, transform, fill and line (for non-pictures) and the text body
  // are read in this order, all inside the changing bracket.
  ReadPlacement(c, anchor);
  pugi::xml_node object = pic ? pic : sp;
  pugi::xml_node nv = Child(object, pic ? "nvPicPr" : "nvSpPr");
  ReadNonVisualProperties(c, Child(nv, "cNvPr"));
  if (pic) ReadPictureLocks(c, nv, blip_fill);
  pugi::xml_node sp_pr = Child(object, "spPr");
  ReadTransform(c, sp_pr);
  if (!pic) {
    ReadShapeFill(c, sp, sp_pr);
    ReadShapeLine(c, sp, sp_pr);
  }
  if (container_kind == ContainerKind::kTextBox)
    ReadTextBody(c, Child(sp, "txBody"));
  c->EndChanging();
}

// The blip's embed id must name an internal relationship whose target part exists. Otherwise the
// warning names the target, or the id when no relationship matches.
SharedImage* DrawingReader::ReadImage(pugi::xml_node blip_fill) {
  const char* embed = PrefixedAttribute(Child(blip_fill, "blip"), "embed");
  const Relationship* r = embed ? rels_.ById(embed) : nullptr;
  if (r == nullptr || r->external || !reader_.PartExists(r->target)) {
    reader_.Warning(
        FormatText(u"Picture \"%s\" cannot be found",
                   FromUtf8(r ? r->target : std::string(embed ? embed : ""))));
    return nullptr;
  }
  // The part is read up to the ZIP entry size limit and added with the type its extension gives.
  return reader_.workbook().Images().Add(
      reader_.ReadPart(r->target, reader_.limits().zip.max_entry_size),
      ImageType(r->target));
}

// Unlike PlaceBetween for non-two-cell types, this always creates the marker's cell.
ContainerAnchorPoint DrawingReader::AnchorPoint(pugi::xml_node marker) {
  Marker m = ReadMarker(marker);
  ContainerAnchorPoint p;
  p.cell = sheet_->CreateCell(m.row, m.column);
  p.offset_x = m.dx;
  p.offset_y = m.dy;
  return p;
}

void DrawingReader::ReadPlacement(DrawingObject* c, pugi::xml_node anchor) {
  std::string_view kind = LocalName(anchor.name());
  // An absolute anchor creates no cells: pos fills the first point's offsets and the ext size
  // fills the second's, so cx 952500 gives 100 pixels.
  if (EqualsIgnoreCase(kind, "absoluteAnchor")) {
    pugi::xml_node pos = Child(anchor, "pos");
    pugi::xml_node ext = Child(anchor, "ext");
    ContainerAnchorPoint p1, p2;
    p1.offset_x = EmuToPixels(IntAttribute(pos, "x", 0));
    p1.offset_y = EmuToPixels(IntAttribute(pos, "y", 0));
    p2.offset_x = EmuToPixels(IntAttribute(ext, "cx", 0));
    p2.offset_y = EmuToPixels(IntAttribute(ext, "cy", 0));
    c->SetAnchorType(AnchorType::kAbsolute);
    c->SetAnchor1(p1);
    c->SetAnchor2(p2);
  } else if (EqualsIgnoreCase(kind, "oneCellAnchor")) {
    // A one-cell anchor ties the from marker to its cell; the second point holds the ext size, not
    // a corner.
    pugi::xml_node ext = Child(anchor, "ext");
    ContainerAnchorPoint p2;
    p2.offset_x = EmuToPixels(IntAttribute(ext, "cx", 0));
    p2.offset_y = EmuToPixels(IntAttribute(ext, "cy", 0));
    c->SetAnchorType(AnchorType::kOneCell);
    c->SetAnchor1(AnchorPoint(Child(anchor, "from")));
    c->SetAnchor2(p2);
  } else {
    // editAs picks the stored type and defaults to two-cell. PlaceBetween then creates cells only
    // for two-cell and turns the other types into pixel bounds.
    std::string_view edit_as = StringAttribute(anchor, "editAs");
    AnchorType type =
        EqualsIgnoreCase(edit_as, "oneCell")    ? AnchorType::kOneCell
        : EqualsIgnoreCase(edit_as, "absolute") ? AnchorType::kAbsolute
                                                : AnchorType::kTwoCell;
    Marker from = ReadMarker(Child(anchor, "from"));
    Marker to = ReadMarker(Child(anchor, "to"));
    PlaceBetween(sheet_, c, type, from.row, from.column, from.dx, from.dy,
                 to.row, to.column, to.dx, to.dy);
  }
}

void DrawingReader::ReadNonVisualProperties(DrawingObject* c,
                                            pugi::xml_node props) {
  // Name, description and title are cut like cell text.
  c->name = reader_.CutText(FromUtf8(StringAttribute(props, "name")));
  c->description = reader_.CutText(FromUtf8(StringAttribute(props, "descr")));
  c->title = reader_.CutText(FromUtf8(StringAttribute(props, "title")));
  // A click link becomes a hyperlink holding the relationship's target; an id with no matching
  // relationship adds no link.
  if (pugi::xml_node click = Child(props, "hlinkClick")) {
    const char* id = PrefixedAttribute(click, "id");
    if (const Relationship* r = id ? rels_.ById(id) : nullptr) {
      c->hyperlink = std::make_unique<HyperlinkData>();
      c->hyperlink->value = reader_.CutText(FromUtf8(r->target));
      c->hyperlink->flags = HyperlinkData::kValueSet;
    }
  }
}

void DrawingReader::ReadPictureLocks(DrawingObject* c, pugi::xml_node nv,
                                     pugi::xml_node blip_fill) {
  pugi::xml_node locks = Child(Child(nv, "cNvPicPr"), "picLocks");
  // Restrictions are reset before the lock flags are added, so only the locks present remain.
  c->restrictions = 0;
  if (BoolAttribute(locks, "noChangeAspect", false))
    c->restrictions |= kNoChangeAspectRatio;
  if (BoolAttribute(locks, "noMove", false)) c->restrictions |= kNoMove;
  if (BoolAttribute(locks, "noResize", false)) c->restrictions |= kNoResize;
  if (BoolAttribute(locks, "noRot", false)) c->restrictions |= kNoRotation;
  if (BoolAttribute(locks, "noCrop", false)) c->restrictions |= kNoCrop;
  // srcRect values are stored as written, in the order left, top, right, bottom; absent ones are
  // 0.
  if (pugi::xml_node crop = Child(blip_fill, "srcRect")) {
    c->crop[0] = static_cast<int32_t>(IntAttribute(crop, "l", 0));
    c->crop[1] = static_cast<int32_t>(IntAttribute(crop, "t", 0));
    c->crop[2] = static_cast<int32_t>(IntAttribute(crop, "r", 0));
    c->crop[3] = static_cast<int32_t>(IntAttribute(crop, "b", 0));
  }
}

void DrawingReader::ReadTransform(DrawingObject* c, pugi::xml_node sp_pr) {
  pugi::xml_node xfrm = Child(sp_pr, "xfrm");
  if (!xfrm) return;
  ContainerTransform t;
  // rot is in 60000ths of a degree, so 5400000 gives 90. fmod keeps the sign, so angles stay
  // within -360..360 and negative ones stay negative.
  t.rotation_angle = std::fmod(
      static_cast<double>(IntAttribute(xfrm, "rot", 0)) / 60000, 360.0);
  t.flip_horizontally = BoolAttribute(xfrm, "flipH", false);
  t.flip_vertically = BoolAttribute(xfrm, "flipV", false);
  c->SetTransform(t);
}

void DrawingReader::ReadShapeFill(DrawingObject* c, pugi::xml_node sp,
                                  pugi::xml_node sp_pr) {
  std::string_view prst = StringAttribute(Child(sp_pr, "prstGeom"), "prst");
  // Only roundRect and ellipse are told apart; every other preset, and none at all, is a
  // rectangle.
  c->shape.type = EqualsIgnoreCase(prst, "roundRect") ? ShapeType::kRoundRect
                  : EqualsIgnoreCase(prst, "ellipse") ? ShapeType::kEllipse
                                                      : ShapeType::kRectangle;
  std::optional<uint32_t> color;
  // An explicit fill in spPr wins: a gradient gives its first stop's colour and a pattern its
  // foreground. noFill sets nothing. With no fill element at all, the style's fillRef colour is
  // used.
  if (pugi::xml_node fill = Child(sp_pr, "solidFill")) {
    color = colors_.Of(fill);
  } else if (pugi::xml_node grad = Child(sp_pr, "gradFill")) {
    color = colors_.Of(Child(Child(grad, "gsLst"), "gs"));
  } else if (pugi::xml_node pattern = Child(sp_pr, "pattFill")) {
    color = colors_.Of(Child(pattern, "fgClr"));
  } else if (!Child(sp_pr, "noFill")) {
    color = colors_.Of(Child(Child(sp, "style"), "fillRef"));
  }
  // Without a colour the shape keeps its existing fill colour.
  if (color) c->shape.fill_color = *color;
}

void DrawingReader::ReadShapeLine(DrawingObject* c, pugi::xml_node sp,
                                  pugi::xml_node sp_pr) {
  pugi::xml_node line = Child(sp_pr, "ln");
  // Without ln only the style's lnRef colour is taken, and width and dash stay as they were.
  if (!line) {
    pugi::xml_node ref = Child(Child(sp, "style"), "lnRef");
    if (std::optional<uint32_t> color = colors_.Of(ref))
      c->shape.line_color = *color;
    return;
  }
  // An ln with noFill changes nothing.
  if (Child(line, "noFill")) return;
  // An absent width defaults to 9525 EMUs, one pixel, and every width is raised to at least one
  // pixel.
  c->shape.line_width = std::max(1, EmuToPixels(IntAttribute(line, "w", 9525)));
  if (std::optional<uint32_t> color = colors_.Of(Child(line, "solidFill")))
    c->shape.line_color = *color;
  std::string_view dash = StringAttribute(Child(line, "prstDash"), "val");
  auto has = [&](std::string_view part) {
    std::string lower(dash);
    for (char& ch : lower) ch = AsciiLower(ch);
    return lower.find(part) != std::string::npos;
  };
  // Names are matched as substrings, longest first, so sysDashDotDot gives 4, lgDashDot 3, sysDot
  // 2 and lgDash 1. solid or an absent value gives 0.
  c->shape.line_style = has("dashdotdot") ? 4
                        : has("dashdot")  ? 3
                        : has("dot")      ? 2
                        : has("dash")     ? 1
                                          : 0;
}

void DrawingReader::ReadTextBody(DrawingObject* c, pugi::xml_node body) {
  pugi::xml_node body_pr = Child(body, "bodyPr");
  // Insets default to 91440 EMUs left and right and 45720 top and bottom, which round from 9.6 and
  // 4.8 to 10 and 5 pixels. Negative insets are raised to 0.
  c->text_box.padding[0] = EmuToPixels(IntAttribute(body_pr, "lIns", 91440));
  c->text_box.padding[1] = EmuToPixels(IntAttribute(body_pr, "tIns", 45720));
  c->text_box.padding[2] = EmuToPixels(IntAttribute(body_pr, "rIns", 91440));
  c->text_box.padding[3] = EmuToPixels(IntAttribute(body_pr, "bIns", 45720));
  for (int32_t& p : c->text_box.padding) p = std::max(0, p);
  // Wrapping is off only for wrap="none".
  c->text_box.word_wrap =
      !EqualsIgnoreCase(StringAttribute(body_pr, "wrap"), "none");
  std::string_view anchor_at = StringAttribute(body_pr, "anchor");
  c->text_box.align_vert = EqualsIgnoreCase(anchor_at, "ctr") ? 1
                           : EqualsIgnoreCase(anchor_at, "b") ? 2
                                                              : 0;
  c->text_box.auto_size = static_cast<bool>(Child(body_pr, "spAutoFit"));
  std::u16string text;
  bool first_paragraph = true;
  pugi::xml_node first_run;
  ForEachChild(body, "p", [&](pugi::xml_node p) {
    // Paragraphs are joined with a newline, and each br adds one too.
    if (!first_paragraph) text += u'\n';
    // Horizontal alignment comes from the first paragraph alone.
    if (first_paragraph) {
      std::string_view algn = StringAttribute(Child(p, "pPr"), "algn");
      c->text_box.align_horz = EqualsIgnoreCase(algn, "ctr")    ? 1
                               : EqualsIgnoreCase(algn, "r")    ? 2
                               : EqualsIgnoreCase(algn, "just") ? 3
                                                                : 0;
    }
    first_paragraph = false;
    ForEachChild(p, "", [&](pugi::xml_node run) {
      if (HasName(run, "r") || HasName(run, "fld")) {
        // first_run is the first r or fld of the whole body, and its rPr gives the box its font.
        // Both r and fld contribute their t text.
        if (!first_run) first_run = run;
        text += FromUtf8(Text(Child(run, "t")));
      } else if (HasName(run, "br")) {
        text += u'\n';
      }
    });
  });
  // The joined text is cut once, after all paragraphs.
  c->SetText(reader_.CutText(std::move(text)));
  ReadTextFont(c, Child(first_run, "rPr"));
}

void DrawingReader::ReadTextFont(DrawingObject* c, pugi::xml_node rpr) {
  // When there is no rPr, or it has no sz, b or i and no child element, the box keeps its font.
  if (!rpr || !(Attribute(rpr, "sz") || Attribute(rpr, "b") ||
                Attribute(rpr, "i") || rpr.first_child())) {
    return;
  }
  // The font starts from FontHandle's defaults, and only the attributes present are set.
  auto font = std::make_unique<FontHandle>();
  if (const char* typeface = Attribute(Child(rpr, "latin"), "typeface")) {
    font->name = FromUtf8(typeface);
  }
  // sz is in hundredths of a point, so 1100 gives 11. The result is clamped to 1..409, so sz 50
  // gives 1.
  if (Attribute(rpr, "sz"))
    font->size = static_cast<int32_t>(
        std::clamp<int64_t>(IntAttribute(rpr, "sz", 1100) / 100, 1, 409));
  if (BoolAttribute(rpr, "b", false)) font->style |= kFontBold;
  if (BoolAttribute(rpr, "i", false)) font->style |= kFontItalic;
  if (std::optional<uint32_t> color = colors_.Of(Child(rpr, "solidFill")))
    font->color = *color;
  c->SetFont(reader_.InternFont(std::move(font)));
}

}  // namespace

void Reader::ReadDrawing(Sheet* sheet, std::string_view part_name) {
  // A missing drawing part adds nothing; a part that fails to load raises.
  if (!PartExists(part_name)) return;
  XMLDocument doc;
  LoadTree(part_name, doc);
  // The drawing's own relationships resolve its images and links.
  Relationships rels = ReadRelationships(part_name);
  DrawingReader drawing(*this, sheet, rels);
  // Every child of the root is offered to ReadAnchor, which ignores anything that is not an
  // anchor.
  ForEachChild(doc.root(), "",
               [&](pugi::xml_node anchor) { drawing.ReadAnchor(anchor); });
}

}  // namespace numira::xlsx
