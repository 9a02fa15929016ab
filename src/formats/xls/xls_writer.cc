// The XLS save: the sheets' substreams are made first (they tell which
// fonts, formats, cell formats, strings and add-in names the globals must
// hold), then the globals, then the compound document around them.
#include "formats/xls/xls_writer.h"

#include <algorithm>

#include "formats/crypto/biff_encryption.h"
#include "formats/ole/le_bytes.h"
#include "formats/ole/ole_document.h"
#include "formats/xls/xls_records.h"
#include "formats/xls/xls_writer_internal.h"
#include "formats/xlsx/xlsx_common.h"
#include "formula/formula.h"
#include "functions/function_table.h"
#include "model/defined_names.h"
#include "model/file_format.h"
#include "model/handles.h"
#include "model/print_options.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira {
namespace xls {

// A body longer than kMaxRecordBody goes out as the record plus CONTINUE records. For example,
// 10000 bytes become 8224 plus a 1776-byte CONTINUE. An empty body still writes one header of size
// 0.
void RecordSink::Write(uint16_t id, const std::vector<uint8_t>& body) {
  size_t at = 0;
  uint16_t record = id;
  do {
    size_t size = std::min(body.size() - at, kMaxRecordBody);
    le::Append16(out_, record);
    le::Append16(out_, static_cast<uint16_t>(size));
    out_.insert(out_.end(), body.begin() + at, body.begin() + at + size);
    at += size;
    record = kContinue;
  } while (at < body.size());
}

// Always writes 16-bit characters with flag byte 1. Text past 255 characters (one-byte count) or
// 65535 (two-byte count) is dropped.
void AppendString(std::vector<uint8_t>& body, std::u16string_view text,
                  int count_bytes) {
  size_t count = std::min<size_t>(text.size(), count_bytes == 1 ? 255 : 65535);
  if (count_bytes == 1) {
    le::Append8(body, static_cast<uint8_t>(count));
  } else {
    le::Append16(body, static_cast<uint16_t>(count));
  }
  le::Append8(body, 1);
  for (size_t i = 0; i < count; ++i) le::Append16(body, text[i]);
}

Writer::Writer(Workbook& book) : book_(book) {
  // palette_ starts as the 56 colours DefaultPaletteColor gives for 0..55.
  for (int i = 0; i < 56; ++i) palette_[i] = xlsx::DefaultPaletteColor(i);
  widths_.SetFont(*book_.DefaultStyleHandle()->font());
}

std::vector<uint8_t> Writer::Write() {
  // The default cell format is XF 15, the first cell format.
  XfIndex(book_.DefaultStyleHandle());
  std::vector<std::vector<uint8_t>> sheets;
  int active = book_.current_sheet_index();
  // The sheets are encoded before the globals because encoding them records the fonts, cell
  // formats, strings and function names that WriteGlobals must write.
  for (int i = 0; i < book_.sheet_count(); ++i)
    sheets.push_back(SheetStream(book_.sheet(i), i == active));
  std::vector<uint8_t> stream;
  RecordSink sink(stream);
  std::vector<size_t> positions;
  WriteGlobals(sink, positions);
  // Each BOUNDSHEET learns where its sheet begins.
  for (size_t i = 0; i < sheets.size(); ++i) {
    // The offsets are patched only once the globals are complete. For example, with 2000 bytes of
    // globals and a first sheet of 500 bytes, the BOUNDSHEETs get 2000 and 2500.
    le::Put32(stream.data() + positions[i],
              static_cast<uint32_t>(stream.size()));
    stream.insert(stream.end(), sheets[i].begin(), sheets[i].end());
  }
  return stream;
}

void Writer::WriteGlobals(RecordSink& sink, std::vector<size_t>& positions) {
  std::vector<uint8_t> b;
  // Writes a body made only of 16-bit words, reusing b.
  auto record = [&](uint16_t id, std::initializer_list<uint16_t> words) {
    b.clear();
    for (uint16_t w : words) le::Append16(b, w);
    sink.Write(id, b);
  };
  b = {0x00, 0x06, 0x05, 0x00, 0x67, 0x32, 0xC9, 0x80,
       0x01, 0x00, 0x00, 0x00, 0x06, 0x06, 0x00, 0x00};
  sink.Write(kBof, b);
  // With a file password, the FILEPASS record that WriteXLS fills; every
  // later body is encrypted.
  if (!book_.file_password().empty()) {
    b.assign(kRc4FilePassSize, 0);
    sink.Write(kFilePass, b);
  }
  // Code page 1200 matches the wide characters that AppendString and WriteSst write.
  record(kCodePage, {1200});
  b.clear();
  for (int i = 0; i < book_.sheet_count(); ++i) le::Append16(b, i + 1);
  sink.Write(kTabId, b);
  record(kProtect, {0});
  record(kDateMode,
         {book_.date_system() == DateTimeSystem::k1904 ? uint16_t{1}
                                                       : uint16_t{0}});
  const ViewOptions& view = book_.view_options();
  uint16_t window_flags = 0x20 | (view.horizontal_scroll_bar ? 0x08 : 0) |
                          (view.vertical_scroll_bar ? 0x10 : 0);
  record(kWindow1,
         {0, 0, 16000, 12000, window_flags,
          static_cast<uint16_t>(std::max(0, book_.current_sheet_index())), 0, 1,
          600});
  WriteFonts(sink);
  WriteFormats(sink);
  WriteXfs(sink);
  // The built-in Normal style on XF 0.
  record(kStyle, {0x8000, 0xFF00});
  WritePalette(sink);
  for (int i = 0; i < book_.sheet_count(); ++i) {
    Sheet* sheet = book_.sheet(i);
    b.assign(4, 0);
    le::Append8(b, sheet->Visible() ? 0 : 1);
    le::Append8(b, 0);
    AppendString(b, sheet->Caption(), 1);
    // The position is the start of the body, just past its 4-byte header; the first four body
    // bytes are zeroed here and filled by Write. A caption of up to 255 wide characters keeps the
    // body far below kMaxRecordBody, so no CONTINUE shifts these offsets.
    positions.push_back(sink.size() + 4);
    sink.Write(kBoundSheet, b);
  }
  record(kSupBook, {static_cast<uint16_t>(book_.sheet_count()), 0x0401});
  b.clear();
  // There is always at least one entry. Entry i covers sheet i to sheet i of the first SUPBOOK,
  // and with no sheets the single entry refers to sheet 0.
  int count = std::max(1, book_.sheet_count());
  le::Append16(b, static_cast<uint16_t>(count));
  for (int i = 0; i < count; ++i) {
    le::Append16(b, 0);
    le::Append16(b, static_cast<uint16_t>(book_.sheet_count() ? i : 0));
    le::Append16(b, static_cast<uint16_t>(book_.sheet_count() ? i : 0));
  }
  sink.Write(kExternSheet, b);
  WriteNames(sink);
  WriteDrawingGroup(sink);
  WriteSst(sink);
  sink.Write(kEof, {});
}

// Function names are numbered after all defined names, starting at 1. With three defined names,
// the first function gets 4, and a name matching an earlier one by SameText gets that one's index
// again.
int Writer::FunctionNameIndex(std::u16string_view name) {
  int defined = book_.defined_names()->Count();
  for (size_t i = 0; i < function_names_.size(); ++i) {
    if (SameText(function_names_[i], name))
      return defined + static_cast<int>(i) + 1;
  }
  function_names_.emplace_back(name);
  return defined + static_cast<int>(function_names_.size());
}

BiffEncodeContext Writer::EncodeContext(bool cell_formula) {
  BiffEncodeContext c;
  c.cell_formula = cell_formula;
  // Relative-reference flags are on exactly when a cell formula is encoded.
  c.relative_flags = cell_formula;
  c.sheet_index = [this](const Sheet* sheet) {
    return book_.IndexOfSheet(sheet);
  };
  c.name_index = [this](std::u16string_view caption, const Sheet* sheet) {
    DefinedNames* names = book_.defined_names();
    int index = names->IndexOf(caption, const_cast<Sheet*>(sheet));
    if (index < 0) index = names->IndexOf(caption, nullptr);
    // A sheet-scoped name wins over a global one with the same caption, and the index becomes
    // 1-based.
    return index + 1;
  };
  c.function_name_index = [this](std::u16string_view name) {
    return FunctionNameIndex(name);
  };
  return c;
}

// Defined names in the model's order, then the names of the add-in
// functions the formulas call. A name's formula may call such a function
// too: all formulas are encoded before any NAME is written.
void Writer::WriteNames(RecordSink& sink) {
  DefinedNames* names = book_.defined_names();
  std::vector<BiffExpression> expressions;
  for (int i = 0; i < names->Count(); ++i) {
    const Formula* f = names->item(i)->formula();
    // Names with no formula or with a syntax error get an empty expression, so their NAME has a
    // token size of 0.
    expressions.push_back(f && !f->HasSyntaxError()
                              ? EncodeBiffFormula(*f, EncodeContext(false))
                              : BiffExpression{});
  }
  std::vector<uint8_t> b;
  for (int i = 0; i < names->Count(); ++i) {
    const DefinedName* name = names->item(i);
    const BiffExpression& e = expressions[i];
    // The scope is the 1-based sheet index, or 0 for a workbook-wide name.
    uint16_t scope =
        name->Scope()
            ? static_cast<uint16_t>(book_.IndexOfSheet(name->Scope()) + 1)
            : 0;
    // The caption is cut to 255 because its length is stored in one byte.
    std::u16string caption = name->Caption().substr(0, 255);
    b.clear();
    le::Append16(b, 0);
    le::Append8(b, 0);
    le::Append8(b, static_cast<uint8_t>(caption.size()));
    le::Append16(b, static_cast<uint16_t>(e.tokens.size()));
    le::Append16(b, 0);
    le::Append16(b, scope);
    le::Append32(b, 0);
    // Flag byte 1 marks the caption as 16-bit characters, the same as AppendString.
    le::Append8(b, 1);
    for (char16_t c : caption) le::Append16(b, c);
    b.insert(b.end(), e.tokens.begin(), e.tokens.end());
    b.insert(b.end(), e.extra.begin(), e.extra.end());
    sink.Write(kName, b);
  }
  for (const std::u16string& function : function_names_) {
    // Functions added to the format after its first edition carry the
    // prefix other programs know them by.
    std::u16string caption =
        (IsLaterEditionFunction(AsciiUpper(function)) ? u"_xlfn." : u"") +
        function.substr(0, 240);
    b.clear();
    le::Append16(b, 0x000E);  // a hidden function of an add-in
    le::Append8(b, 0);
    le::Append8(b, static_cast<uint8_t>(caption.size()));
    le::Append16(b, 0);
    le::Append16(b, 0);
    le::Append16(b, 0);
    le::Append32(b, 0);
    le::Append8(b, 1);
    for (char16_t c : caption) le::Append16(b, c);
    sink.Write(kName, b);
  }
  // Print areas: the built-in name 6 of their sheet, after the names
  // formulas refer to by index.
  for (int i = 0; i < book_.sheet_count(); ++i) {
    const PrintArea& print = book_.sheet(i)->print_options().source.area;
    if (!print.assigned()) continue;
    CellArea area = print.area().Normalized().Clamped();
    // Areas that start beyond row 65535 or column 255 are skipped. Their ends are cut to those
    // limits below.
    if (!area.IsValid() || area.top > 65535 || area.left > 255) continue;
    b.clear();
    le::Append16(b, 0x0020);
    le::Append8(b, 0);
    le::Append8(b, 1);
    // 11 is the formula size: one token byte plus five 16-bit values.
    le::Append16(b, 11);
    le::Append16(b, 0);
    le::Append16(b, static_cast<uint16_t>(i + 1));
    le::Append32(b, 0);
    le::Append8(b, 0);
    le::Append8(b, 0x06);
    le::Append8(b, 0x3B);
    // The value i is the EXTERNSHEET entry, which refers to sheet i.
    le::Append16(b, static_cast<uint16_t>(i));
    le::Append16(b, static_cast<uint16_t>(area.top));
    le::Append16(b, static_cast<uint16_t>(std::min(area.bottom, 65535)));
    le::Append16(b, static_cast<uint16_t>(area.left));
    le::Append16(b, static_cast<uint16_t>(std::min(area.right, 255)));
    sink.Write(kName, b);
  }
}

// Counts every use, including repeats. Each distinct text gets the next index in first-seen order.
uint32_t Writer::StringIndex(const std::u16string& text) {
  ++string_uses_;
  auto [it, added] =
      string_index_.emplace(text, static_cast<uint32_t>(strings_.size()));
  if (added) strings_.push_back(text);
  return it->second;
}

// SST: strings continue in CONTINUE records; characters split only between
// characters, and each continuation starts with its flag byte.
void Writer::WriteSst(RecordSink& sink) {
  if (strings_.empty()) return;
  std::vector<uint8_t> stream;
  std::vector<uint8_t> part;
  uint16_t id = kSst;
  auto flush = [&] {
    le::Append16(stream, id);
    le::Append16(stream, static_cast<uint16_t>(part.size()));
    stream.insert(stream.end(), part.begin(), part.end());
    part.clear();
    id = kContinue;
  };
  // The total use count is never less than the number of distinct strings.
  le::Append32(part, std::max<uint32_t>(string_uses_, strings_.size()));
  le::Append32(part, static_cast<uint32_t>(strings_.size()));
  for (const std::u16string& s : strings_) {
    size_t count = std::min<size_t>(s.size(), 32767);
    // The count, the flag byte and the first character stay together.
    if (kMaxRecordBody - part.size() < 5) flush();
    le::Append16(part, static_cast<uint16_t>(count));
    le::Append8(part, 1);
    for (size_t i = 0; i < count; ++i) {
      // Each character needs 2 bytes, so it never splits. A new CONTINUE part restarts with flag
      // byte 1.
      if (kMaxRecordBody - part.size() < 2) {
        flush();
        le::Append8(part, 1);
      }
      le::Append16(part, s[i]);
    }
  }
  flush();
  // The parts are records already.
  size_t at = 0;
  // Each part is at most kMaxRecordBody, so sink.Write never splits it a second time.
  while (at < stream.size()) {
    uint16_t record = le::Get16(stream.data() + at);
    uint16_t size = le::Get16(stream.data() + at + 2);
    sink.Write(record, std::vector<uint8_t>(stream.begin() + at + 4,
                                            stream.begin() + at + 4 + size));
    at += 4 + size;
  }
  std::vector<uint8_t> ext;
  le::Append16(ext, 8);
  // There is one zeroed 8-byte entry for every eight strings. For example, 17 strings give 3
  // entries.
  for (size_t i = 0; i < (strings_.size() + 7) / 8; ++i) le::Append64(ext, 0);
  sink.Write(kExtSst, ext);
}

}  // namespace xls

void WriteXLS(Workbook& workbook, OutputStream& out) {
  std::vector<uint8_t> stream = xls::Writer(workbook).Write();
  // Encryption runs on the finished stream, so the BOUNDSHEET offsets are computed on the
  // unencrypted sizes.
  if (!workbook.file_password().empty())
    EncryptBiffStream(stream, workbook.file_password());
  OLEDocumentWriter document;
  document.Data(document.CreateStream(0, u"Workbook")) = std::move(stream);
  document.Save(out);
}

}  // namespace numira
