// Comments as the format draws them: the drawing group in the globals, and
// in each sheet one drawing of text box shapes (OfficeArt records in
// MSODRAWING), each with its OBJ, its text (TXO) and, after all of them,
// the NOTE that ties it to its cell.
#include <algorithm>

#include "formats/ole/le_bytes.h"
#include "formats/xls/xls_records.h"
#include "formats/xls/xls_writer_internal.h"
#include "model/cell.h"
#include "model/containers.h"
#include "model/sheet.h"

namespace numira::xls {
namespace {

constexpr uint16_t kMsoDrawingGroup = 0x00EB;
constexpr uint16_t kMsoDrawing = 0x00EC;
constexpr int32_t kShapesPerDrawing = 1024;

// An OfficeArt record header.
void ArtHeader(std::vector<uint8_t>& b, uint16_t version, uint16_t instance,
               uint16_t type, uint32_t length) {
  le::Append16(b, static_cast<uint16_t>(version | (instance << 4)));
  le::Append16(b, type);
  le::Append32(b, length);
}

// The shape of one comment box: the shape record, its properties, its
// anchor (beside its cell), empty client data.
std::vector<uint8_t> CommentShape(uint32_t shape_id, int32_t row,
                                  int32_t column, bool shown) {
  std::vector<uint8_t> b;
  ArtHeader(b, 0xF, 0, 0xF004, 0);  // length set below
  ArtHeader(b, 2, 202, 0xF00A, 8);  // a text box
  le::Append32(b, shape_id);
  le::Append32(b, 0x0A00);  // has an anchor and a shape type
  const std::pair<uint16_t, uint32_t> kProperties[] = {
      {0x0080, 0},           // text id
      {0x0181, 0x08000050},  // fill: the tooltip colour
      {0x0183, 0x08000050},
      {0x03BF, shown ? 0x00020000u : 0x00020002u},  // hidden unless shown
  };
  ArtHeader(b, 3, std::size(kProperties), 0xF00B, 6 * std::size(kProperties));
  for (auto [id, value] : kProperties) {
    le::Append16(b, id);
    le::Append32(b, value);
  }
  ArtHeader(b, 0, 0, 0xF010, 18);
  le::Append16(b, 3);
  const uint16_t left = static_cast<uint16_t>(std::min(column + 1, 255));
  const uint16_t right = static_cast<uint16_t>(std::min(column + 3, 255));
  const uint16_t top = static_cast<uint16_t>(std::max(row - 1, 0));
  const uint16_t bottom = static_cast<uint16_t>(std::min(row + 3, 65535));
  for (uint16_t v : {left, uint16_t{0}, top, uint16_t{0}, right, uint16_t{0},
                     bottom, uint16_t{0}}) {
    le::Append16(b, v);
  }
  ArtHeader(b, 0, 0, 0xF011, 0);
  // The container also holds the client text box written after the OBJ.
  le::Put32(b.data() + 4, static_cast<uint32_t>(b.size() - 8 + 8));
  return b;
}

}  // namespace

void Writer::WriteComments(RecordSink& sink, Sheet* sheet) {
  DrawingObjects& objects = sheet->drawing_objects();
  std::vector<const DrawingObject*> comments;
  for (int i = 0; i < objects.Count(); ++i) {
    const DrawingObject* o = objects.item(i);
    if (o->kind() == ContainerKind::kComment && o->cell() &&
        o->cell()->RowIndex() <= 65535 && o->cell()->ColumnIndex() <= 255) {
      comments.push_back(o);
    }
  }
  if (comments.empty()) return;
  uint32_t drawing = static_cast<uint32_t>(drawings_.size() + 1);
  uint32_t first_shape = drawing * kShapesPerDrawing;
  uint32_t last_shape = first_shape + static_cast<uint32_t>(comments.size());
  drawings_.push_back(
      {drawing, static_cast<uint32_t>(comments.size() + 1), last_shape});
  std::vector<std::vector<uint8_t>> shapes;
  size_t shapes_size = 0;
  for (size_t i = 0; i < comments.size(); ++i) {
    const Cell* cell = comments[i]->cell();
    shapes.push_back(CommentShape(first_shape + 1 + static_cast<uint32_t>(i),
                                  cell->RowIndex(), cell->ColumnIndex(),
                                  comments[i]->visible));
    shapes_size += shapes.back().size() + 8;  // with the client text box
  }
  // The drawing and the group shape open the first MSODRAWING; their
  // lengths cover every shape of the sheet.
  std::vector<uint8_t> head;
  const size_t group_shape = 8 + 8 + 16 + 8 + 8;
  ArtHeader(head, 0xF, 0, 0xF002,
            static_cast<uint32_t>(8 + 8 + 8 + group_shape + shapes_size));
  ArtHeader(head, 0, drawing, 0xF008, 8);
  le::Append32(head, static_cast<uint32_t>(comments.size() + 1));
  le::Append32(head, last_shape);
  ArtHeader(head, 0xF, 0, 0xF003,
            static_cast<uint32_t>(group_shape + shapes_size));
  ArtHeader(head, 0xF, 0, 0xF004, 8 + 16 + 8 + 8);
  ArtHeader(head, 1, 0, 0xF009, 16);
  for (int k = 0; k < 4; ++k) le::Append32(head, 0);
  ArtHeader(head, 2, 0, 0xF00A, 8);
  le::Append32(head, first_shape);
  le::Append32(head, 0x0005);  // the group, the patriarch
  std::vector<uint8_t> b;
  for (size_t i = 0; i < comments.size(); ++i) {
    uint16_t id = static_cast<uint16_t>(i + 1);
    b = i == 0 ? head : std::vector<uint8_t>{};
    b.insert(b.end(), shapes[i].begin(), shapes[i].end());
    sink.Write(kMsoDrawing, b);
    b.clear();
    le::Append16(b, 0x15);  // common object data: a comment
    le::Append16(b, 18);
    le::Append16(b, 0x19);
    le::Append16(b, id);
    le::Append16(b, 0x4011);
    b.insert(b.end(), 12, 0);
    le::Append16(b, 0x0D);  // the note's own data
    le::Append16(b, 22);
    b.insert(b.end(), 22, 0);
    le::Append32(b, 0);  // end
    sink.Write(kObj, b);
    b.clear();
    ArtHeader(b, 0, 0, 0xF00D, 0);
    sink.Write(kMsoDrawing, b);
    std::u16string text = comments[i]->PlainText().substr(0, 32767);
    b.clear();
    le::Append16(b, 0x0212);  // left, top
    le::Append16(b, 0);
    b.insert(b.end(), 6, 0);
    le::Append16(b, static_cast<uint16_t>(text.size()));
    le::Append16(b, text.empty() ? 0 : 16);
    le::Append32(b, 0);
    sink.Write(kTxo, b);
    if (text.empty()) continue;
    // The text in CONTINUE records of whole characters, each with its flag
    // byte, then the formatting runs.
    for (size_t at = 0; at < text.size(); at += 4000) {
      b.assign(1, 1);
      for (size_t k = at; k < std::min(text.size(), at + 4000); ++k)
        le::Append16(b, text[k]);
      sink.Write(kContinue, b);
    }
    b.clear();
    for (uint16_t v : {uint16_t{0}, uint16_t{0}, uint16_t{0}, uint16_t{0},
                       static_cast<uint16_t>(text.size()), uint16_t{0},
                       uint16_t{0}, uint16_t{0}}) {
      le::Append16(b, v);
    }
    sink.Write(kContinue, b);
  }
  for (size_t i = 0; i < comments.size(); ++i) {
    const Cell* cell = comments[i]->cell();
    b.clear();
    le::Append16(b, static_cast<uint16_t>(cell->RowIndex()));
    le::Append16(b, static_cast<uint16_t>(cell->ColumnIndex()));
    le::Append16(b, comments[i]->visible ? 2 : 0);
    le::Append16(b, static_cast<uint16_t>(i + 1));
    AppendString(b, comments[i]->author.substr(0, 255), 2);
    le::Append8(b, 0);
    sink.Write(kNote, b);
  }
}

// The drawing group: the largest shape id, the drawings and their shape
// counts.
void Writer::WriteDrawingGroup(RecordSink& sink) {
  if (drawings_.empty()) return;
  uint32_t shapes = 0, max_shape = 0;
  for (const Drawing& d : drawings_) {
    shapes += d.shapes;
    max_shape = std::max(max_shape, d.last_shape + 1);
  }
  std::vector<uint8_t> b;
  uint32_t clusters = static_cast<uint32_t>(drawings_.size());
  ArtHeader(b, 0xF, 0, 0xF000, 8 + 16 + 8 * clusters);
  ArtHeader(b, 0, 0, 0xF006, 16 + 8 * clusters);
  le::Append32(b, max_shape);
  le::Append32(b, clusters + 1);
  le::Append32(b, shapes);
  le::Append32(b, clusters);
  for (const Drawing& d : drawings_) {
    le::Append32(b, d.id);
    le::Append32(b, d.last_shape - d.id * kShapesPerDrawing + 1);
  }
  sink.Write(kMsoDrawingGroup, b);
}

}  // namespace numira::xls
