// The XLS load: the compound document's "Workbook" stream, the record loop
// and the workbook globals. The sheets' records are in
// xls_reader_sheet.cc, the cell formats in xls_reader_styles.cc.
#include "formats/xls/xls_reader.h"

#include <algorithm>

#include "formats/crypto/biff_encryption.h"
#include "formats/ole/le_bytes.h"
#include "formats/ole/ole_document.h"
#include "formats/xls/xls_reader_internal.h"
#include "formats/xls/xls_records.h"
#include "formats/xlsx/xlsx_common.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell_style.h"
#include "model/defined_names.h"
#include "model/handles.h"
#include "model/print_options.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira {
namespace xls {

// Starts from the 56 default colours, so a file without PALETTE still has a full table; PALETTE
// overwrites entries from the first.
Reader::Reader(Workbook& book, std::span<const uint8_t> stream,
               const XLSReaderLimits& limits)
    : book_(book), stream_(stream), limits_(limits) {
  for (int i = 0; i < 56; ++i) palette_[i] = xlsx::DefaultPaletteColor(i);
}

// Releases the one reference the reader keeps on each string, font and style it collected in
// CompleteGlobals.
Reader::~Reader() {
  for (SharedString* s : strings_) s->Release();
  for (FontHandle* f : font_handles_) f->Release();
  for (CellStyleHandle* h : styles_) h->Release();
}

void Reader::Error(std::u16string_view message) { throw ReaderError(message); }

// The next record and its CONTINUE parts; false at the stream's end.
bool Reader::NextRecord(Record& r) {
  // Fewer than four bytes left cannot hold a record header, so the loop ends there.
  if (stream_.size() - pos_ < 4) return false;
  r.offset = pos_;
  r.id = le::Get16(stream_.data() + pos_);
  size_t size = le::Get16(stream_.data() + pos_ + 2);
  pos_ += 4;
  if (stream_.size() - pos_ < size) Error(u"The workbook stream is truncated");
  r.body = stream_.subspan(pos_, size);
  // part_ends holds where each piece ends in the body, so a 10-byte record followed by a 4-byte
  // CONTINUE gives {10, 14}.
  r.part_ends.assign(1, size);
  pos_ += size;
  // A CONTINUE record itself is never extended by the next one.
  auto continues = [&] {
    return stream_.size() - pos_ >= 4 &&
           le::Get16(stream_.data() + pos_) == kContinue && r.id != kContinue;
  };
  if (!continues()) return true;
  r.joined.assign(r.body.begin(), r.body.end());
  while (continues()) {
    size_t more = le::Get16(stream_.data() + pos_ + 2);
    if (stream_.size() - pos_ - 4 < more)
      Error(u"The workbook stream is truncated");
    r.joined.insert(r.joined.end(), stream_.begin() + pos_ + 4,
                    stream_.begin() + pos_ + 4 + more);
    r.part_ends.push_back(r.joined.size());
    pos_ += 4 + more;
  }
  // body now views r.joined, so it stays valid only until the record is reused.
  r.body = r.joined;
  return true;
}

void Reader::Read() {
  Record r;
  while (NextRecord(r)) {
    // Records between an EOF and the next BOF belong to no substream and are skipped.
    if (after_eof_ && r.id != kBof) continue;
    Dispatch(r);
  }
  // A stream with no worksheet BOF still gets its globals finished here.
  if (!globals_complete_) CompleteGlobals();
  if (book_.sheet_count() == 0) Error(u"Invalid data format");
  // The saved tab is selected only when it exists and is visible.
  if (active_sheet_ >= 0 && active_sheet_ < book_.sheet_count() &&
      book_.sheet(active_sheet_)->Visible()) {
    book_.SetCurrentSheetIndex(active_sheet_);
  }
}

void Reader::Dispatch(const Record& r) {
  BodyReader body(r);
  switch (r.id) {
    case kBof:
      return ReadBof(r);
    case kEof:
      // Clearing sheet_ keeps later records from landing on the closed sheet.
      sheet_ = nullptr;
      string_cell_ = nullptr;
      after_eof_ = true;
      return;
    case kFilePass:
      // ReadXLS decrypted the stream before the reader saw it.
      return;
    case kCodePage:
      code_page_ = body.U16();
      return;
    case kDateMode:
      book_.view_options().date_time_system =
          body.U16() == 1 ? DateTimeSystem::k1904 : DateTimeSystem::k1900;
      return;
    case kBoundSheet:
      return ReadBoundSheet(r);
    case kSst:
      return ReadSst(r);
    case kFormat:
      return ReadFormat(r);
    case kFont:
      return ReadFont(r);
    case kXf:
      return ReadXf(r);
    case kPalette:
      return ReadPalette(r);
    case kSupBook:
      return ReadSupBook(r);
    case kExternName:
      return ReadExternName(r);
    case kExternSheet:
      return ReadExternSheet(r);
    case kName:
      return ReadName(r);
    case kWindow1:
      return ReadWindow1(r);
    default:
      // Records that are not globals reach a sheet only inside a worksheet substream.
      if (sheet_) DispatchSheet(r);
  }
}

void Reader::ReadBof(const Record& r) {
  BodyReader body(r);
  uint16_t version = body.U16();
  uint16_t type = body.U16();
  if (version != 0x0600) Error(u"Invalid stream version");
  // Per-substream state is reset at every BOF, so nothing carries over from one sheet to the next.
  after_eof_ = false;
  sheet_ = nullptr;
  shared_.clear();
  waiting_.clear();
  arrays_.clear();
  models_.clear();
  fit_to_page_ = false;
  object_id_ = -1;
  object_texts_.clear();
  if (type == kGlobalsSubstream) return;
  // The first sheet BOF means every global record has been read.
  if (!globals_complete_) CompleteGlobals();
  // The BOF's own offset is matched against the BOUNDSHEET offsets. Other substream types and
  // unmatched offsets leave sheet_ null, so Dispatch drops their records.
  for (const auto& [offset, sheet] : sheets_) {
    if (offset == r.offset) {
      // Chart, macro and dialog sheets keep their place, hidden and empty.
      if (type == kWorksheetSubstream) sheet_ = sheet;
      return;
    }
  }
}

void Reader::ReadBoundSheet(const Record& r) {
  BodyReader body(r);
  uint32_t offset = body.U32();
  uint8_t visibility = body.U8();
  body.U8();  // the sheet type: all keep their place in the tabs
  std::u16string name = body.String(1, code_page_);
  // Checked before appending, so the limit is the most sheets the book can get.
  if (sheets_.size() >= limits_.max_sheets)
    Error(u"The workbook holds more sheets than can be loaded");
  Sheet* sheet = book_.AppendSheet(name);
  // Any nonzero state, not only 1, hides the sheet.
  if (visibility != 0) sheet->SetVisible(false);
  sheets_.emplace_back(offset, sheet);
}

void Reader::ReadSst(const Record& r) {
  BodyReader body(r);
  body.U32();  // total count
  uint32_t unique = body.U32();
  if (unique > limits_.max_shared_strings)
    Error(u"The workbook holds more strings than can be loaded");
  // Each string takes at least 3 bytes: the body bounds the count.
  sst_.reserve(std::min<size_t>(unique, body.remaining() / 3));
  // The loop also stops at the end of the body, so a count larger than the data yields fewer
  // entries; 300 bytes left reserve room for only 100.
  for (uint32_t i = 0; i < unique && body.remaining() > 0; ++i) {
    SstEntry entry;
    entry.text = body.String(2, code_page_, &entry.runs);
    sst_.push_back(std::move(entry));
  }
}

void Reader::ReadFormat(const Record& r) {
  BodyReader body(r);
  uint16_t id = body.U16();
  // A later FORMAT with the same id replaces the earlier text.
  formats_[id] = body.String(2, code_page_);
}

void Reader::ReadFont(const Record& r) {
  BodyReader body(r);
  FontRecord f;
  f.height = body.U16();
  f.options = body.U16();
  f.color = body.U16();
  f.weight = body.U16();
  body.U16();  // escapement
  f.underline = body.U8();
  f.family = body.U8();
  f.charset = body.U8();
  body.U8();
  f.name = body.String(1, code_page_);
  // Fonts past 65536 are dropped, as are XFs below, since 16-bit indexes cannot reach them.
  if (fonts_.size() < 0x10000) fonts_.push_back(std::move(f));
}

void Reader::ReadXf(const Record& r) {
  BodyReader body(r);
  XfRecord xf;
  xf.font = body.U16();
  xf.format = body.U16();
  xf.type = body.U16();
  xf.alignment = body.U8();
  xf.rotation = body.U8();
  xf.indent = body.U8();
  xf.used = body.U8();
  xf.border_styles = body.U32();
  xf.fill_word = body.U32();
  xf.fill_colors = body.U16();
  // Left/right colours sit in the border word's high bits, top/bottom in
  // the fill word's low bits.
  xf.border_colors = xf.border_styles >> 16;
  if (xfs_.size() < 0x10000) xfs_.push_back(xf);
}

void Reader::ReadPalette(const Record& r) {
  BodyReader body(r);
  // The count is clamped to the palette's size, and reading stops when fewer than four bytes
  // remain; each colour's fourth byte is unused.
  size_t count = std::min<size_t>(body.U16(), palette_.size());
  for (size_t i = 0; i < count && body.remaining() >= 4; ++i) {
    uint8_t red = body.U8(), green = body.U8(), blue = body.U8();
    body.U8();
    palette_[i] = RgbColor(red, green, blue);
  }
}

void Reader::ReadSupBook(const Record& r) {
  BodyReader body(r);
  SupBook book;
  if (body.remaining() >= 4) {
    body.U16();
    // 0x0401 in the second word marks the entry for this workbook itself, the only kind
    // SheetPrefix resolves sheets through.
    book.self = body.U16() == 0x0401;
  }
  // A short record is still appended, so each entry keeps the index EXTERNSHEET refers to.
  supbooks_.push_back(std::move(book));
}

void Reader::ReadExternName(const Record& r) {
  // An EXTERNNAME belongs to the last SUPBOOK; one read before any SUPBOOK is ignored.
  if (supbooks_.empty()) return;
  BodyReader body(r);
  body.U16();  // options
  body.U32();  // reserved
  std::u16string name = body.String(1, code_page_);
  SupBook& book = supbooks_.back();
  if (book.names.size() < 0x10000) book.names.push_back(std::move(name));
}

void Reader::ReadExternSheet(const Record& r) {
  BodyReader body(r);
  size_t count = body.U16();
  for (size_t i = 0; i < count && body.remaining() >= 6; ++i) {
    ExternSheet e;
    e.supbook = body.U16();
    // first and last are read signed, so SheetPrefix refuses negative sheet numbers.
    e.first = static_cast<int16_t>(body.U16());
    e.last = static_cast<int16_t>(body.U16());
    extern_sheets_.push_back(e);
  }
}

void Reader::ReadName(const Record& r) {
  BodyReader body(r);
  uint16_t flags = body.U16();
  body.U8();  // keyboard shortcut
  size_t length = body.U8();
  size_t formula_size = body.U16();
  body.U16();
  // The sheet field is 1-based with 0 for workbook scope; it becomes -1 or a 0-based index below.
  uint16_t sheet = body.U16();
  body.Skip(4);
  bool wide = body.U8() & 1;
  NameRecord name;
  name.text = body.Characters(length, wide, code_page_);
  bool builtin = flags & 0x0020;
  // Only the function flag says a name stands for a function: a short
  // formula ("=1", "=#REF!") is a formula all the same.
  name.function = (flags & 0x0002) || formula_size == 0;
  // A key past the end of the table keeps its raw one-character text.
  if (builtin && !name.text.empty()) {
    // Built-in names carry a one-character key: the print area is 6.
    static const char16_t* const kBuiltin[] = {
        u"Consolidate_Area", u"Auto_Open",      u"Auto_Close",
        u"Extract",          u"Database",       u"Criteria",
        u"Print_Area",       u"Print_Titles",   u"Recorder",
        u"Data_Form",        u"Auto_Activate",  u"Auto_Deactivate",
        u"Sheet_Title",      u"_FilterDatabase"};
    // Named as the other format names them ("_xlnm.Print_Area").
    if (name.text[0] < std::size(kBuiltin))
      name.text = std::u16string(u"_xlnm.") + kBuiltin[name.text[0]];
    name.function = false;
  }
  // Formulas are decoded later in DefineNames, once all sheets and names exist. The expression is
  // cut to what the body holds, and the rest of the body is kept as its extra data.
  if (!name.function && formula_size > 0 &&
      names_.size() < limits_.max_defined_names) {
    std::span<const uint8_t> expression =
        body.Bytes(std::min(formula_size, body.remaining()));
    std::span<const uint8_t> extra = body.Bytes(body.remaining());
    pending_names_.push_back(
        {name.text, sheet > 0 ? sheet - 1 : -1,
         std::vector<uint8_t>(expression.begin(), expression.end()),
         std::vector<uint8_t>(extra.begin(), extra.end())});
  }
  if (names_.size() >= limits_.max_defined_names)
    Error(u"The workbook holds more names than can be loaded");
  // Every NAME is appended, functions included, so a 1-based name index in a formula maps to
  // names_[index - 1].
  names_.push_back(std::move(name));
}

void Reader::ReadWindow1(const Record& r) {
  BodyReader body(r);
  // A record under 12 bytes is ignored; the first 8 bytes are skipped.
  if (body.remaining() < 12) return;
  body.Skip(8);
  uint16_t flags = body.U16();
  active_sheet_ = body.U16();
  ViewOptions& view = book_.view_options();
  view.horizontal_scroll_bar = flags & 0x08;
  view.vertical_scroll_bar = flags & 0x10;
}

// Once every global record is read: the cell formats, the strings and the
// defined names.
void Reader::CompleteGlobals() {
  // Set first so that ReadBof and Read do not run it again.
  globals_complete_ = true;
  if (!fonts_.empty()) {
    FontHandle* first = MakeFont(fonts_[0]);
    widths_.SetFont(*first);
  }
  for (const FontRecord& f : fonts_) {
    font_handles_.push_back(MakeFont(f));
    font_handles_.back()->AddRef();
  }
  // Styles are built in XF order, so an XF index is also a styles_ index.
  for (const XfRecord& xf : xfs_) styles_.push_back(MakeCellStyle(xf));
  // The default cell format (XF 15) is the workbook's default cell style:
  // what cells without a format show.
  if (styles_.size() > 15) CellStyle(&book_).SetHandle(styles_[15]);
  SharedStringTable& table = book_.SharedStrings();
  strings_.reserve(sst_.size());
  for (SstEntry& e : sst_) {
    SharedString* s;
    if (e.runs.empty()) {
      s = table.AddString(e.text);
    } else {
      std::vector<FormattedRun> runs;
      for (auto [at, font] : e.runs) {
        // Font 4 does not exist: indexes above it are one too high.
        size_t index = font >= 4 ? font - 1u : font;
        if (index < font_handles_.size() && at <= e.text.size())
          runs.push_back({at, font_handles_[index]});
      }
      s = runs.empty() ? table.AddString(e.text)
                       : table.AddFormattedString(e.text, std::move(runs));
    }
    s->AddRef();
    strings_.push_back(s);
  }
  // The raw entries are freed once every string is in the table.
  sst_.clear();
  sst_.shrink_to_fit();
  // Names come last, because their formulas refer to sheets and to names_.
  DefineNames();
}

void Reader::DefineNames() {
  DefinedNames* names = book_.defined_names();
  for (const PendingName& p : pending_names_) {
    std::optional<std::u16string> text =
        DecodeBiffFormula(p.expression, p.extra, DecodeContext(0, 0));
    if (!text) continue;
    // A scope index outside the book falls back to workbook scope.
    Sheet* scope = p.scope >= 0 && p.scope < book_.sheet_count()
                       ? book_.sheet(p.scope)
                       : nullptr;
    if (p.caption == u"_xlnm.Print_Area") {
      // The sheet's print area, not a name.
      if (scope) SetPrintArea(scope, *text);
      continue;
    }
    try {
      names->Add(p.caption, u"=" + *text, scope);
    } catch (const numira::Error&) {
      // A name the model refuses (a duplicate, a caption it cannot take)
      // is left out; the rest of the workbook loads.
    }
  }
  pending_names_.clear();
  // With more than one name, all are reparsed after the last one is added.
  if (names->Count() > 1) names->ReparseAll();
}

// A print area is one area of its own sheet.
void Reader::SetPrintArea(Sheet* sheet, const std::u16string& text) {
  Formula formula(&book_, nullptr);
  ParseFormulaText(u"=" + text, &formula, book_.format_settings());
  // Only a formula made of exactly one reference token is taken; anything else leaves the print
  // area unset.
  if (formula.tokens().size() != 1 || formula.refs().size() != 1) return;
  const FormulaReference& r = formula.refs()[0];
  // The reference must name this very sheet.
  if (r.link1.kind != SheetLink::kSheet || r.link1.sheet != sheet) return;
  CellArea area;
  // Effective(0) turns each bound into a plain index. An area from row 10 up to row 2 is
  // normalized to rows 2 to 10 and then clamped.
  area.top = r.row1.Effective(0);
  area.left = r.column1.Effective(0);
  area.bottom = r.is_area ? r.row2.Effective(0) : area.top;
  area.right = r.is_area ? r.column2.Effective(0) : area.left;
  area = area.Normalized().Clamped();
  if (area.top >= 0 && area.left >= 0 && area.IsValid())
    sheet->print_options().source.area.Set(area);
}

std::optional<std::u16string> Reader::SheetPrefix(uint16_t index) const {
  // Only sheets of this workbook get a prefix; anything else gives nullopt.
  if (index >= extern_sheets_.size()) return std::nullopt;
  const ExternSheet& e = extern_sheets_[index];
  if (e.supbook >= supbooks_.size() || !supbooks_[e.supbook].self)
    return std::nullopt;
  int count = book_.sheet_count();
  if (e.first < 0 || e.first >= count || e.last < e.first || e.last >= count)
    return std::nullopt;
  std::u16string prefix = SheetNameText(book_.sheet(e.first));
  // A sheet range gives First:Last! and a single sheet gives Name!.
  if (e.last != e.first) prefix += u":" + SheetNameText(book_.sheet(e.last));
  return prefix + u"!";
}

BiffDecodeContext Reader::DecodeContext(int32_t row, int32_t column) const {
  BiffDecodeContext c;
  c.anchor_row = row;
  c.anchor_column = column;
  // The callbacks capture this, so the context must not outlive the reader.
  c.sheet_prefix = [this](uint16_t index) { return SheetPrefix(index); };
  c.name = [this](uint16_t index) -> std::optional<std::u16string> {
    // Name indexes are 1-based, so 0, or anything past the size of names_, gives nullopt.
    if (index == 0 || index > names_.size()) return std::nullopt;
    return names_[index - 1].text;
  };
  c.external_name = [this](uint16_t sheet,
                           uint16_t index) -> std::optional<std::u16string> {
    if (sheet >= extern_sheets_.size()) return std::nullopt;
    uint16_t book = extern_sheets_[sheet].supbook;
    if (book >= supbooks_.size() || index == 0 ||
        index > supbooks_[book].names.size()) {
      return std::nullopt;
    }
    return supbooks_[book].names[index - 1];
  };
  // The code page is copied now, so a later CODEPAGE record does not change this context.
  uint16_t code_page = code_page_;
  c.decode_8bit = [code_page](std::span<const uint8_t> bytes) {
    return DecodeCodePage(bytes, code_page);
  };
  return c;
}

}  // namespace xls

bool IsXLSWorkbook(std::span<const uint8_t> data) {
  if (!OLEDocumentReader::HasSignature(data)) return false;
  try {
    OLEDocumentReader document(data);
    // A compound document with a Book stream counts too, so ReadXLS can refuse it with the version
    // error.
    return document.Find(u"Workbook") >= 0 || document.Find(u"Book") >= 0;
  } catch (const OLEDocumentError&) {
    // Damaged: the reader says what is wrong.
    return true;
  }
}

void ReadXLS(Workbook& workbook, std::span<const uint8_t> data,
             const XLSReaderLimits& limits) {
  OLEDocumentReader document(data);
  // A workbook with an EncryptedPackage stream is refused outright; BIFF stream encryption is
  // handled by DecryptBiffStream below.
  if (document.Find(u"EncryptedPackage") >= 0) {
    throw ReaderError(
        u"The workbook is encrypted with a password; encrypted workbooks "
        u"cannot be opened yet");
  }
  int entry = document.Find(u"Workbook");
  if (entry < 0) {
    // A BIFF5 workbook names its stream "Book".
    if (document.Find(u"Book") >= 0)
      throw ReaderError(u"Invalid stream version");
    throw ReaderError(u"Invalid data format");
  }
  // The size is checked against the limit before the stream is read.
  if (document.entries()[entry].size > limits.max_stream_size)
    throw ReaderError(u"The workbook is larger than can be loaded");
  std::vector<uint8_t> buffer;
  // The view may point into buffer, so buffer must outlive stream.
  std::span<const uint8_t> stream = document.ViewStream(entry, &buffer);
  crypto::SecureBytes decrypted;
  // A decrypted copy replaces the view, so decrypted must outlive the reader.
  if (DecryptBiffStream(workbook, stream, &decrypted)) stream = decrypted;
  xls::Reader reader(workbook, stream, limits);
  try {
    reader.Read();
  } catch (const ReaderError&) {
    // Reader errors pass through unchanged; model errors are turned into reader errors below.
    throw;
  } catch (const Error& e) {
    // What the model refuses of a damaged file (an area merged twice, a
    // sheet name given twice) ends the load with the model's reason.
    throw ReaderError(e.message());
  }
}

}  // namespace numira
