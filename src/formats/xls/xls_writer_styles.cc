// Fonts, number formats and cell formats as FONT, FORMAT and XF records,
// and colours as palette indexes (the nearest colour of the default
// palette).
#include <algorithm>
#include <cmath>

#include "formats/ole/le_bytes.h"
#include "formats/xls/xls_records.h"
#include "formats/xls/xls_writer_internal.h"
#include "formats/xlsx/xlsx_common.h"
#include "model/handles.h"
#include "model/workbook.h"

namespace numira::xls {
namespace {

// Model border styles by the format's number (the table of the reader,
// read backwards).
uint32_t BorderNumber(BorderStyle style) {
  // Any style without a case of its own gives 0, which XfBody reads as no line on that side, so
  // that side keeps colour index 64.
  switch (style) {
    case BorderStyle::kThin:
      return 1;
    case BorderStyle::kMedium:
      return 2;
    case BorderStyle::kDashed:
      return 3;
    case BorderStyle::kDotted:
      return 4;
    case BorderStyle::kThick:
      return 5;
    case BorderStyle::kDouble:
      return 6;
    case BorderStyle::kHair:
      return 7;
    case BorderStyle::kMediumDashed:
      return 8;
    case BorderStyle::kDashDot:
      return 9;
    case BorderStyle::kMediumDashDot:
      return 10;
    case BorderStyle::kDashDotDot:
      return 11;
    case BorderStyle::kMediumDashDotDot:
      return 12;
    case BorderStyle::kSlantedDashDot:
      return 13;
    default:
      return 0;
  }
}

// The format's fill pattern numbers by model fill style.
constexpr uint32_t kPatternNumbers[] = {1, 3, 2,  4,  17, 18, 5,  6,  7,
                                        8, 9, 10, 11, 12, 13, 14, 15, 16};

// Predefined formats whose code depends on the locale: written with their
// code, under an id of their own.
bool LocaleDependent(int32_t id) {
  // FormatId sends these ids, like every id of 164 or more and every negative id, to formats_ so
  // that a FORMAT record carries their code; for example, id 6 is written under 164 plus the
  // number of codes already queued.
  return (id >= 5 && id <= 8) || (id >= 41 && id <= 44);
}

}  // namespace

uint16_t Writer::ColorIndex(uint32_t color, uint16_t automatic) {
  // kDefaultColor returns the caller's automatic index unchanged and leaves the palette alone:
  // 0x7FFF for fonts, and 64 or 65 for borders and fills.
  if (color == kDefaultColor) return automatic;
  // Only the low 24 bits take part in the comparison, so any high byte of the colour is ignored.
  color &= 0xFFFFFF;
  // Palette entries map to colour indexes 8..63. A hit marks the entry exact, so it is never later
  // overwritten for another colour.
  for (int i = 0; i < 56; ++i) {
    if (palette_[i] == color) {
      exact_[i] = true;
      return static_cast<uint16_t>(i + 8);
    }
  }
  // A colour the palette lacks takes the place of an entry no colour used
  // exactly; without one left, the nearest entry stands in.
  while (next_free_ >= 0 && exact_[next_free_]) --next_free_;
  // next_free_ only moves downwards, and the loop above skips exactly matched entries, so the
  // entry replaced here is one that no colour written so far relies on. Marking it exact protects
  // it in turn.
  if (next_free_ >= 0) {
    palette_[next_free_] = color;
    exact_[next_free_] = true;
    return static_cast<uint16_t>(next_free_ + 8);
  }
  // Once the palette is full, the squared RGB distance picks the nearest entry, and ties keep the
  // lowest index. For example, a colour 3 away in one byte and 4 in another scores 9 + 16 = 25.
  int best = 0;
  // -1 means nothing has been scored yet, so entry 0 always becomes the first candidate.
  long best_distance = -1;
  for (int i = 0; i < 56; ++i) {
    long distance = 0;
    for (int shift : {0, 8, 16}) {
      long d = static_cast<long>((color >> shift) & 0xFF) -
               static_cast<long>((palette_[i] >> shift) & 0xFF);
      distance += d * d;
    }
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<uint16_t>(best + 8);
}

// Writes the count 56, then each palette_ entry as its three low bytes, low byte first, plus a
// zero pad byte. ColorIndex can still replace entries, so colours resolved after this call would
// not reach the record.
void Writer::WritePalette(RecordSink& sink) {
  std::vector<uint8_t> b;
  le::Append16(b, 56);
  for (uint32_t c : palette_) {
    le::Append8(b, static_cast<uint8_t>(c));
    le::Append8(b, static_cast<uint8_t>(c >> 8));
    le::Append8(b, static_cast<uint8_t>(c >> 16));
    le::Append8(b, 0);
  }
  sink.Write(kPalette, b);
}

// Indexes are keyed by handle pointer, so two distinct handles with equal contents get separate
// FONT records.
uint16_t Writer::FontIndex(const FontHandle* font) {
  if (fonts_.empty()) {
    // Records 0 to 3 are the default font; the format has no font 4.
    const FontHandle* standard = book_.DefaultStyleHandle()->font();
    fonts_.assign(4, standard);
    font_index_[standard] = 0;
  }
  // A new font is given fonts_.size() + 1 before it is pushed, which skips index 4. For example,
  // the first extra font sits at position 4 but is referred to as 5, matching the fifth FONT
  // record. A known handle keeps its stored index.
  auto [it, added] =
      font_index_.emplace(font, static_cast<uint16_t>(fonts_.size() + 1));
  if (added) fonts_.push_back(font);
  return it->second;
}

uint16_t Writer::FormatId(const FormatHandle* format) {
  auto it = format_id_.find(format);
  if (it != format_id_.end()) return it->second;
  uint16_t id;
  // Predefined ids below 164 that do not depend on the locale are referenced as they are, with no
  // FORMAT record.
  if (format->id >= 0 && format->id < 164 && !LocaleDependent(format->id)) {
    id = static_cast<uint16_t>(format->id);
  } else {
    // Custom codes are numbered from 164 in order of first use: the first gets 164 and the second
    // 165. The cache above queues each handle only once.
    id = static_cast<uint16_t>(164 + formats_.size());
    formats_.emplace_back(id, format->code);
  }
  format_id_[format] = id;
  return id;
}

uint16_t Writer::XfIndex(const CellStyleHandle* handle) {
  auto it = xf_index_.find(handle);
  if (it != xf_index_.end()) return it->second;
  // XFs 0 to 20 are the built-in ones; cell formats follow, the default
  // style's being XF 15.
  if (xfs_.empty()) {
    xfs_.push_back(handle);
    xf_index_[handle] = 15;
    // Registering the font and format now puts them in fonts_ and formats_, the only lists
    // WriteFonts and WriteFormats walk.
    FontIndex(handle->font());
    FormatId(handle->format());
    return 15;
  }
  // xfs_ already holds the earlier handles, including the one at XF 15. The second handle gets 21
  // + 1 - 1 = 21, the third 22.
  uint16_t index = static_cast<uint16_t>(21 + xfs_.size() - 1);
  xfs_.push_back(handle);
  xf_index_[handle] = index;
  FontIndex(handle->font());
  FormatId(handle->format());
  return index;
}

void Writer::WriteFonts(RecordSink& sink) {
  // Fills the four default font slots even when no XF has asked for a font.
  if (fonts_.empty()) FontIndex(book_.DefaultStyleHandle()->font());
  std::vector<uint8_t> b;
  for (const FontHandle* f : fonts_) {
    b.clear();
    // Height is in twentieths of a point, with the size clamped to 1..409: size 11 writes 220.
    le::Append16(b, static_cast<uint16_t>(std::clamp(f->size, 1, 409) * 20));
    uint16_t options = 0;
    if (f->style & kFontItalic) options |= 0x02;
    if (f->style & kFontStrikeOut) options |= 0x08;
    le::Append16(b, options);
    le::Append16(b, ColorIndex(f->color, 0x7FFF));
    le::Append16(b, (f->style & kFontBold) ? 700 : 400);
    le::Append16(b, 0);
    le::Append8(b, (f->style & kFontUnderline) ? 1 : 0);
    le::Append8(b, static_cast<uint8_t>(std::clamp<int>(f->family, 0, 14)));
    // A charset of 1 is written as 0; any other value passes through unchanged.
    le::Append8(b, f->charset == 1 ? 0 : f->charset);
    le::Append8(b, 0);
    AppendString(b, f->name, 1);
    sink.Write(kFont, b);
  }
}

void Writer::WriteFormats(RecordSink& sink) {
  std::vector<uint8_t> b;
  // Codes were queued in the order their ids were given, so records come out as 164, 165, and so
  // on.
  for (const auto& [id, code] : formats_) {
    b.clear();
    le::Append16(b, id);
    AppendString(b, code, 2);
    sink.Write(kFormat, b);
  }
}

// style builds a style XF: format 0, type 0xFFF5, no lock or hidden bits, and a zero attribute
// byte. Otherwise it builds a cell XF carrying those bits and 0xFC.
std::vector<uint8_t> Writer::XfBody(const CellStyleHandle* h, bool style) {
  std::vector<uint8_t> b;
  le::Append16(b, FontIndex(h->font()));
  le::Append16(b, style ? 0 : FormatId(h->format()));
  uint16_t type = style ? 0xFFF5 : 0x0000;
  if (!style) {
    if (h->flags & kStyleLocked) type |= 1;
    if (h->flags & kStyleHidden) type |= 2;
  }
  le::Append16(b, type);
  // Horizontal alignment takes three bits, and kDistributed is forced to 7 whatever its enum
  // value.
  uint8_t alignment = static_cast<uint8_t>(h->align_horz) & 7;
  if (h->align_horz == HorzAlign::kDistributed) alignment = 7;
  if (h->flags & kStyleWordWrap) alignment |= 0x08;
  alignment |= (static_cast<uint8_t>(h->align_vert) & 7) << 4;
  le::Append8(b, alignment);
  le::Append8(b, static_cast<uint8_t>(std::clamp(h->rotation, 0, 255)));
  uint8_t indent = static_cast<uint8_t>(
      std::clamp(widths_.IndentPixelsToLevels(h->indent), 0, 15));
  if (h->flags & kStyleShrinkToFit) indent |= 0x10;
  le::Append8(b, indent);
  le::Append8(b, style ? 0 : 0xFC);
  const BordersHandle* borders = h->borders();
  const BrushHandle* brush = h->brush();
  uint32_t lines = 0, colors = 0;
  const BorderSide kSides[] = {BorderSide::kLeft, BorderSide::kRight,
                               BorderSide::kTop, BorderSide::kBottom};
  uint32_t icv[4] = {64, 64, 64, 64};
  for (int i = 0; i < 4; ++i) {
    const BorderLine& line = borders->sides[kSides[i]];
    uint32_t n = BorderNumber(line.style);
    // Four bits per side in the order left, right, top, bottom: a thin left and a double bottom
    // give 1 | 6 << 12 = 0x6001.
    lines |= n << (4 * i);
    if (n) icv[i] = ColorIndex(line.color, 64);
  }
  // Left and right colours take bits 16 and 23 of the first dword; top and bottom take bits 0 and
  // 7 of the second, whose bits from 26 up hold the fill pattern.
  lines |= (icv[0] << 16) | (icv[1] << 23);
  colors = icv[2] | (icv[3] << 7);
  // Used when there is no fill: fore 64 and back 65, since 64 | 65 << 7 = 0x20C0.
  uint16_t fill_colors = 0x20C0;
  // A solid brush with both colours at default counts as unfilled, while any other style counts as
  // filled even with default colours.
  bool filled = brush->background_color != kDefaultColor ||
                brush->foreground_color != kDefaultColor ||
                brush->style != kFillSolid;
  // Styles beyond the 18 table entries write neither a pattern nor colours.
  if (filled && brush->style < std::size(kPatternNumbers)) {
    colors |= kPatternNumbers[brush->style] << 26;
    uint16_t fore, back;
    if (brush->style == kFillSolid) {
      // Solid fills paint with the brush's background colour, so that colour goes in the
      // foreground slot and the back slot gets 65.
      fore = ColorIndex(brush->background_color, 64);
      back = 65;
    } else {
      fore = ColorIndex(brush->foreground_color, 64);
      back = ColorIndex(brush->background_color, 65);
    }
    fill_colors = static_cast<uint16_t>(fore | (back << 7));
  }
  le::Append32(b, lines);
  le::Append32(b, colors);
  le::Append16(b, fill_colors);
  return b;
}

void Writer::WriteXfs(RecordSink& sink) {
  const CellStyleHandle* standard = book_.DefaultStyleHandle();
  // XF 15 is written as a cell XF from the default style and the other 20 as style XFs. Then come
  // the handles from xfs_[1] on, matching the indexes 21 and up given by XfIndex.
  for (int i = 0; i < 21; ++i) sink.Write(kXf, XfBody(standard, i != 15));
  for (size_t i = 1; i < xfs_.size(); ++i)
    sink.Write(kXf, XfBody(xfs_[i], false));
}

}  // namespace numira::xls
