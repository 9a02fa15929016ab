/*
 * Loads a variables file and turns it into sections. ReadBounded takes the bytes of a regular file
 * up to a byte bound, and ToUtf8Document converts them to UTF-8 by byte-order mark, leading
 * characters or XML declaration. Parse then rejects characters XML forbids, parses with pugixml,
 * and checks the document's shape: one root element, no DOCTYPE, no text beside the root, and
 * bounded nesting. Reader walks the root's SOFTWARE, TABELLE and CELLE children into
 * VariablesSection values, counting against the VariablesLimits as it goes. Ribbon later builds
 * menus from those sections. Every refusal goes through Fail, which throws VariablesError.
 */
#include "compose/variables.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <utility>

#include "platform/text.h"

namespace numira {
namespace {

// Closes a descriptor on every path out.
class FileDescriptor {
 public:
  // Takes ownership of the descriptor; a negative value from a failed open is held but never
  // closed.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Copying is deleted so that no two objects close the same descriptor.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Messages are built in UTF-8 and converted to UTF-16 once, here, for VariablesError.
[[noreturn]] void Fail(const std::string& utf8_message) {
  throw VariablesError(FromUtf8(utf8_message));
}

// The platform's file error, worded as the workbook's own loading words it.
[[noreturn]] void CannotOpen(const std::string& path, const char* reason) {
  Fail("Cannot open \"" + path + "\": " + reason);
}

std::string Quoted(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  out += name;
  out += '"';
  return out;
}

std::string TooBig(std::string_view name, size_t max_bytes) {
  return "Il file delle variabili " + Quoted(name) +
         " è troppo grande: il limite è di " + std::to_string(max_bytes) +
         " byte.";
}

// Reads at most max_bytes; a longer file is refused without reading it all.
// Only regular files are read (a pipe or a device could block or never end).
std::string ReadBounded(const std::string& path, size_t max_bytes) {
  // O_NONBLOCK keeps open from waiting on a FIFO that has no writer, before the regular-file check
  // can refuse it; O_CLOEXEC keeps the descriptor out of child processes.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) CannotOpen(path, std::strerror(errno));
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) CannotOpen(path, std::strerror(errno));
  // A directory gets the system's own EISDIR text; other non-regular kinds get a fixed reason.
  if (S_ISDIR(st.st_mode)) CannotOpen(path, std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) CannotOpen(path, "not a regular file");
  // A file already too large by fstat is refused before any buffer is allocated.
  if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    Fail(TooBig(path, max_bytes));
  }
  std::string bytes;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  // Reads until read returns 0. When the buffer is full it grows by 4096 bytes, but only to
  // max_bytes + 1, so one byte past the bound proves the file too long. With max_bytes 10 and a
  // 10-byte file, the buffer grows to 11, read returns 0, and 10 bytes are kept; had the file
  // grown to 11 bytes, the next pass fails.
  while (true) {
    if (done == bytes.size()) {
      // The file may have grown since fstat: read on, within the bound.
      if (bytes.size() > max_bytes) Fail(TooBig(path, max_bytes));
      bytes.resize(std::min(bytes.size() + 4096, max_bytes + 1));
    }
    ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // An interrupted read is retried; any other error is reported like an open failure.
      if (errno == EINTR) continue;
      CannotOpen(path, std::strerror(errno));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  // Drops unused growth, and shortens the result when the file shrank after fstat.
  bytes.resize(done);
  if (done > max_bytes) Fail(TooBig(path, max_bytes));
  return bytes;
}

// --- Encodings -------------------------------------------------------------

// Windows-1252 in 0x80..0x9F; elsewhere it is Latin-1. Files declared
// ISO-8859-1 by Windows programs carry these too (the euro sign above all),
// and the C1 controls they would otherwise mean never occur in text.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes one UTF-16 unit: bytes 0x80 to 0x9F go through the table, and every other byte
// keeps its own value, so 0x41 gives U+0041.
std::string Cp1252ToUtf8(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    text.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80]
                                         : static_cast<char16_t>(b));
  }
  return ToUtf8(text);
}

// UTF-16 without its byte-order mark; an odd trailing byte is an error.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian,
                        std::string_view name) {
  // Refusing an odd count first guarantees that bytes[i + 1] always exists in the loop.
  if (bytes.size() % 2 != 0) {
    Fail("Il file delle variabili " + Quoted(name) +
         " è in UTF-16 ma ha un numero dispari di byte.");
  }
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // Each byte pair becomes one unit, in the given order: little-endian 0x3C 0x00 gives (0x00 << 8)
  // | 0x3C = U+003C. Surrogate pairs pass through as two units.
  for (size_t i = 0; i < bytes.size(); i += 2) {
    auto a = static_cast<unsigned char>(bytes[i]);
    auto b = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(
        static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a));
  }
  return ToUtf8(text);
}

// Offset of the first byte that breaks UTF-8, or npos.
size_t FirstInvalidUtf8(std::string_view s) {
  // Checks every sequence. Lead bytes C0, C1 and F5 and above are refused outright. The per-length
  // minimum refuses overlong forms, so E0 80 80 decodes to 0, below 0x800, and fails. Surrogates
  // and values above 0x10FFFF also fail.
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t extra;
    uint32_t min;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      min = 0x10000;
    } else {
      return i;
    }
    // Fewer than `extra` bytes follow the lead: the offset of the truncated sequence's lead is
    // returned.
    if (s.size() - i <= extra) return i;
    // 0x3F >> extra keeps the lead's payload bits: 0x1F for two-byte, 0x0F for three-byte and 0x07
    // for four-byte sequences.
    uint32_t cp = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += extra + 1;
  }
  return std::string_view::npos;
}

// 1-based line and column (in bytes) of an offset.
std::string Place(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1, line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return "riga " + std::to_string(line) + ", colonna " +
         std::to_string(offset - line_start + 1);
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The encoding named by an XML declaration at the start of 8-bit text, in
// lower case; empty when there is no declaration or it names none.
std::string DeclaredEncoding(std::string_view bytes) {
  // Only a declaration starting at byte 0 counts, and only text up to the first "?>" is searched.
  // Blanks may surround '=', and either quote may be used, so encoding = 'Windows-1252' yields
  // "windows-1252".
  if (bytes.substr(0, 5) != "<?xml") return {};
  size_t end = bytes.find("?>");
  if (end == std::string_view::npos) return {};
  std::string_view decl = bytes.substr(0, end);
  size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  at += 8;
  while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t' ||
                              decl[at] == '\r' || decl[at] == '\n')) {
    ++at;
  }
  if (at >= decl.size() || decl[at] != '=') return {};
  ++at;
  while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t' ||
                              decl[at] == '\r' || decl[at] == '\n')) {
    ++at;
  }
  if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return {};
  char quote = decl[at++];
  size_t close = decl.find(quote, at);
  if (close == std::string_view::npos) return {};
  return AsciiLower(decl.substr(at, close - at));
}

// The document as UTF-8, as XML tells its encoding: a byte-order mark, else
// the first characters, else the declaration, else UTF-8.
std::string ToUtf8Document(std::string_view bytes, std::string_view name) {
  // UTF-32 is tested first because its little-endian mark FF FE 00 00 begins with the UTF-16 mark
  // FF FE, and 3C 00 00 00 begins with 3C 00. In the other order such files would be taken as
  // UTF-16.
  auto starts = [&](std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
  };
  using namespace std::string_view_literals;
  if (starts("\x00\x00\xFE\xFF"sv) || starts("\xFF\xFE\x00\x00"sv) ||
      starts("\x00\x00\x00\x3C"sv) || starts("\x3C\x00\x00\x00"sv)) {
    Fail("Il file delle variabili " + Quoted(name) +
         " è in UTF-32: si leggono UTF-8, UTF-16, ISO-8859-1 e "
         "Windows-1252.");
  }
  std::string utf8;
  // The UTF-8 mark is dropped, and the rest is validated below.
  if (starts("\xEF\xBB\xBF"sv)) {
    utf8.assign(bytes.substr(3));
  } else if (starts("\xFF\xFE"sv)) {
    utf8 = Utf16ToUtf8(bytes.substr(2), false, name);
  } else if (starts("\xFE\xFF"sv)) {
    utf8 = Utf16ToUtf8(bytes.substr(2), true, name);
  } else if (starts("\x3C\x00"sv)) {
    utf8 = Utf16ToUtf8(bytes, false, name);
  } else if (starts("\x00\x3C"sv)) {
    utf8 = Utf16ToUtf8(bytes, true, name);
  } else {
    // Plain 8-bit text: only the declaration decides, and no declaration means UTF-8.
    std::string declared = DeclaredEncoding(bytes);
    if (declared.empty() || declared == "utf-8" || declared == "utf8" ||
        declared == "us-ascii" || declared == "ascii" ||
        // Text written as UTF-8 under a declaration copied from a UTF-16
        // string: the bytes are plainly 8-bit.
        declared == "utf-16" || declared == "utf16") {
      utf8.assign(bytes);
    } else if (declared == "iso-8859-1" || declared == "iso8859-1" ||
               declared == "latin1" || declared == "latin-1" ||
               declared == "l1" || declared == "windows-1252" ||
               declared == "cp1252") {
      // This path returns at once, without the UTF-8 check below.
      return Cp1252ToUtf8(bytes);
    } else {
      Fail("Il file delle variabili " + Quoted(name) +
           " dichiara la codifica \"" + declared +
           "\": si leggono UTF-8, UTF-16, ISO-8859-1 e Windows-1252.");
    }
  }
  // The check covers text taken as UTF-8 and text converted from UTF-16, and places the error by
  // line and byte column of the converted text.
  size_t bad = FirstInvalidUtf8(utf8);
  if (bad != std::string::npos) {
    Fail("Il file delle variabili " + Quoted(name) + " non è UTF-8 valido (" +
         Place(utf8, bad) +
         "): se è scritto in un'altra codifica, la dichiari "
         "(<?xml version=\"1.0\" encoding=\"windows-1252\"?>).");
  }
  return utf8;
}

// Where the document holds a character XML does not allow, written as it
// is or as a character reference (&#0; would cut a value short); npos when
// none. Texts in CDATA sections and comments are taken as they are.
size_t FirstForbiddenCharacter(std::string_view xml) {
  // The allowed set is the XML 1.0 Char production. Raw bytes are tested only below 0x20, and the
  // rest of the loop looks only at '&' and '<'.
  auto allowed = [](uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
  };
  for (size_t i = 0; i < xml.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(xml[i]);
    if (b < 0x20 && !allowed(b)) return i;
    if (b != '&' && b != '<') continue;
    std::string_view rest = xml.substr(i);
    // An unterminated CDATA section returns npos and is left for the parser to report. Raw control
    // bytes inside are still checked, references are not read, and i = end + 2 followed by ++i
    // steps past "]]>".
    if (rest.starts_with("<![CDATA[")) {
      size_t end = xml.find("]]>", i);
      if (end == std::string_view::npos) return std::string_view::npos;
      for (size_t j = i; j < end; ++j) {
        unsigned char c = static_cast<unsigned char>(xml[j]);
        if (c < 0x20 && !allowed(c)) return j;
      }
      i = end + 2;
      continue;
    }
    // Comments are skipped whole, content unchecked; setting i to end + 2 lands the next pass past
    // "-->".
    if (rest.starts_with("<!--")) {
      size_t end = xml.find("-->", i);
      if (end == std::string_view::npos) return std::string_view::npos;
      i = end + 2;
      continue;
    }
    // Reads decimal or hex digits up to ';'. The check sees the count before each digit, so a
    // tenth digit fails, and at most nine digits keep the value within uint64_t. "&#0;" fails as
    // value 0 and "&#x41;" passes as 65. A non-digit, a missing ';' or no digits at all returns
    // the reference's start.
    if (!rest.starts_with("&#")) continue;
    bool hex = rest.size() > 2 && (rest[2] == 'x' || rest[2] == 'X');
    size_t j = hex ? 3 : 2;
    uint64_t value = 0;
    size_t digits = 0;
    for (; j < rest.size() && rest[j] != ';'; ++j, ++digits) {
      char c = rest[j];
      int d = c >= '0' && c <= '9'          ? c - '0'
              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                            : -1;
      if (d < 0 || digits > 8) return i;
      value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    }
    if (digits == 0 || j >= rest.size() ||
        !allowed(static_cast<uint32_t>(std::min<uint64_t>(value, 0xFFFFFFFF))))
      return i;
  }
  return std::string_view::npos;
}

// Statuses not listed, such as the file ones load_buffer never reports, get a generic text.
const char* ParseStatusText(pugi::xml_parse_status status) {
  switch (status) {
    case pugi::status_out_of_memory:
      return "memoria insufficiente";
    case pugi::status_unrecognized_tag:
      return "marcatore non riconosciuto";
    case pugi::status_bad_pi:
      return "dichiarazione o istruzione di elaborazione errata";
    case pugi::status_bad_comment:
      return "commento errato";
    case pugi::status_bad_cdata:
      return "sezione CDATA errata";
    case pugi::status_bad_doctype:
      return "dichiarazione DOCTYPE errata";
    case pugi::status_bad_pcdata:
      return "testo errato";
    case pugi::status_bad_start_element:
      return "marcatore di apertura errato";
    case pugi::status_bad_attribute:
      return "attributo errato";
    case pugi::status_bad_end_element:
      return "marcatore di chiusura errato";
    case pugi::status_end_element_mismatch:
      return "marcatore di chiusura che non corrisponde a quello aperto";
    case pugi::status_no_document_element:
      return "nessun elemento";
    default:
      return "errore interno del lettore XML";
  }
}

// --- Node model ------------------------------------------------------------

bool SameAsciiNoCase(const char* a, std::string_view b) {
  // `a` is NUL-terminated and `b` is a view; they match only at equal length. Only a to z are
  // folded, so "Nome" matches "NOME" while non-ASCII bytes must be identical.
  size_t i = 0;
  for (; a[i] != 0; ++i) {
    if (i >= b.size()) return false;
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return i == b.size();
}

// An element's own text: its text and CDATA children, joined.
std::string ElementText(pugi::xml_node element) {
  // Only direct text children count: <VALORE>1<!--x-->2</VALORE> gives "12", and text inside
  // nested elements is ignored.
  std::string text;
  for (pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      text += child.value();
    }
  }
  return text;
}

// Holds the file's name for messages and a reference to the limits, which must outlive the Reader.
// Its counters run across the whole file, so each limit bounds the file rather than a single
// section.
class Reader {
 public:
  Reader(std::string_view name, const VariablesLimits& limits)
      : name_(name), limits_(limits) {}

  void Read(pugi::xml_node root, std::vector<VariablesSection>* sections);

 private:
  // NOME, VALORE, RIGA or COLONNA of an entry: the first attribute, else
  // the first child element, whose name matches without regard to case.
  // `entry` describes the entry for messages.
  std::u16string Field(pugi::xml_node carrier, std::string_view key,
                       const std::string& entry) const {
    // Attributes are searched before child elements, so an attribute wins when both exist. A
    // missing field returns an empty string, indistinguishable from an empty one.
    for (pugi::xml_attribute a : carrier.attributes()) {
      if (SameAsciiNoCase(a.name(), key)) {
        return Checked(a.value(), std::string(key) + " della " + entry);
      }
    }
    for (pugi::xml_node child : carrier.children()) {
      if (child.type() == pugi::node_element &&
          SameAsciiNoCase(child.name(), key)) {
        return Checked(ElementText(child),
                       std::string(key) + " della " + entry);
      }
    }
    return {};
  }

  std::u16string Checked(std::string_view utf8, const std::string& what) const {
    // The length limit counts UTF-16 units after conversion, not UTF-8 bytes.
    std::u16string text = FromUtf8(utf8);
    if (text.size() > limits_.max_text_length) {
      Fail("Il file delle variabili " + Quoted(name_) + ": " + what +
           " supera " + std::to_string(limits_.max_text_length) +
           " caratteri.");
    }
    return text;
  }

  // Incrementing before comparing allows exactly max items: with max 2, the third fails as 3 > 2.
  void Count(size_t* counter, size_t max, const char* what) const {
    if (++*counter > max) {
      Fail("Il file delle variabili " + Quoted(name_) + " contiene più di " +
           std::to_string(max) + " " + what + ".");
    }
  }

  VariablesTable ReadTable(pugi::xml_node element);
  SheetCellValues ReadSheet(pugi::xml_node element);

  std::string name_;
  const VariablesLimits& limits_;
  size_t sections_ = 0, tables_ = 0, variables_ = 0, cell_values_ = 0;
};

// An element's name for messages, cut (at a character's start) when long.
std::string Describe(pugi::xml_node element) {
  // The cut steps back over continuation bytes (10xxxxxx), so a multibyte character is never
  // split; if byte 60 continues a two-byte character, 59 bytes are shown.
  constexpr size_t kShown = 60;
  std::string_view name = element.name();
  if (name.size() <= kShown) return Quoted(name);
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return Quoted(std::string(name.substr(0, cut)) + "…");
}

// The table's name is its element's tag. Every child element is one variable whatever its tag;
// text and comments are skipped and do not advance `position`.
VariablesTable Reader::ReadTable(pugi::xml_node element) {
  VariablesTable table;
  table.name = FromUtf8(element.name());
  int position = 0;
  for (pugi::xml_node entry : element.children()) {
    if (entry.type() != pugi::node_element) continue;
    Count(&variables_, limits_.max_variables, "variabili");
    std::string where = "variabile n. " + std::to_string(++position) +
                        " della tabella " + Describe(element);
    Variable v;
    v.name = Field(entry, "NOME", where);
    v.value = Field(entry, "VALORE", where);
    table.variables.push_back(std::move(v));
  }
  return table;
}

// RIGA, COLONNA and VALORE are kept as text here; turning them into numbers happens elsewhere.
SheetCellValues Reader::ReadSheet(pugi::xml_node element) {
  SheetCellValues sheet;
  sheet.sheet_name = FromUtf8(element.name());
  int position = 0;
  for (pugi::xml_node entry : element.children()) {
    if (entry.type() != pugi::node_element) continue;
    Count(&cell_values_, limits_.max_cell_values, "valori di cella");
    std::string where = "voce n. " + std::to_string(++position) +
                        " del foglio " + Describe(element);
    CellValueEntry e;
    e.row = Field(entry, "RIGA", where);
    e.column = Field(entry, "COLONNA", where);
    e.value = Field(entry, "VALORE", where);
    sheet.values.push_back(std::move(e));
  }
  return sheet;
}

// The element nesting of the whole document, walked without recursion.
int Depth(const pugi::xml_document& document, int stop_at) {
  // An iterative preorder walk: `depth` is the level below the document, and `deepest` counts
  // element levels only. It returns as soon as stop_at is passed, so a very deep document is not
  // walked in full.
  int depth = 0, deepest = 0;
  pugi::xml_node node = document.first_child();
  while (node) {
    if (node.type() == pugi::node_element) {
      deepest = std::max(deepest, depth + 1);
      if (deepest > stop_at) return deepest;
    }
    if (node.first_child()) {
      node = node.first_child();
      ++depth;
      continue;
    }
    // Climbs until a node has a next sibling; reaching the document node means every node has been
    // visited.
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
      if (node == document) return deepest;
    }
    if (node) node = node.next_sibling();
  }
  return deepest;
}

void Reader::Read(pugi::xml_node root,
                  std::vector<VariablesSection>* sections) {
  // Section names are compared exactly, case included, unlike field names. Other elements are
  // skipped without being counted. A section may repeat, and each occurrence is appended in file
  // order.
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view section = child.name();
    VariablesSection s;
    if (section == "SOFTWARE") {
      s.kind = VariablesSection::Kind::kSoftware;
      s.software = Checked(ElementText(child), "il testo di SOFTWARE");
    } else if (section == "TABELLE") {
      s.kind = VariablesSection::Kind::kTables;
      for (pugi::xml_node table : child.children()) {
        if (table.type() != pugi::node_element) continue;
        Count(&tables_, limits_.max_tables, "tabelle");
        s.tables.push_back(ReadTable(table));
      }
    } else if (section == "CELLE") {
      s.kind = VariablesSection::Kind::kCells;
      for (pugi::xml_node sheet : child.children()) {
        if (sheet.type() != pugi::node_element) continue;
        s.sheets.push_back(ReadSheet(sheet));
      }
    } else {
      continue;
    }
    // The section is counted after its content is read, so a section's own tables and entries
    // count before it does. CELLE sheet elements are not counted themselves, only their entries.
    Count(&sections_, limits_.max_sections,
          "sezioni SOFTWARE, TABELLE e CELLE");
    sections->push_back(std::move(s));
  }
}

}  // namespace

// The path doubles as the name shown in messages.
VariablesFile VariablesFile::Load(const std::string& path,
                                  const VariablesLimits& limits) {
  std::string bytes = ReadBounded(path, limits.max_file_bytes);
  return Parse(bytes, path, limits);
}

VariablesFile VariablesFile::Parse(std::string_view bytes,
                                   std::string_view name,
                                   const VariablesLimits& limits) {
  // Parse repeats the size bound because it may be given bytes directly, without Load.
  if (bytes.size() > limits.max_file_bytes) {
    Fail(TooBig(name, limits.max_file_bytes));
  }
  std::string utf8 = ToUtf8Document(bytes, name);
  size_t forbidden = FirstForbiddenCharacter(utf8);
  if (forbidden != std::string::npos) {
    Fail("Il file delle variabili " + Quoted(name) +
         " non è un documento XML valido (" + Place(utf8, forbidden) +
         "): contiene un carattere che XML non ammette.");
  }
  pugi::xml_document document;
  // Whitespace-only text is kept where it is an element's whole text
  // (VALORE=" " must stay a blank). A DOCTYPE and whatever stands beside
  // the root element are read only to be refused below.
  pugi::xml_parse_result result =
      document.load_buffer(utf8.data(), utf8.size(),
                           pugi::parse_default | pugi::parse_ws_pcdata_single |
                               pugi::parse_doctype | pugi::parse_fragment,
                           pugi::encoding_utf8);
  // no_document_element carries no position. Other offsets are placed in the UTF-8 text, so lines
  // and columns match the converted document.
  if (!result) {
    std::string where = result.status == pugi::status_no_document_element
                            ? std::string()
                            : " (" + Place(utf8, result.offset) + ")";
    Fail("Il file delle variabili " + Quoted(name) +
         " non è un documento XML valido" + where + ": " +
         ParseStatusText(result.status) + ".");
  }
  // With parse_fragment, a load can succeed without any element, so a missing root needs its own
  // check.
  if (!document.document_element()) {
    Fail("Il file delle variabili " + Quoted(name) +
         " non è un documento XML valido: " +
         ParseStatusText(pugi::status_no_document_element) + ".");
  }
  // parse_fragment admits several top-level nodes; this loop refuses a second element, a DOCTYPE
  // or stray text with its own message each.
  int roots = 0;
  for (pugi::xml_node node : document.children()) {
    const char* what = nullptr;
    switch (node.type()) {
      case pugi::node_element:
        if (++roots > 1) what = "ha più di un elemento radice";
        break;
      case pugi::node_doctype:
        what = "contiene una dichiarazione DOCTYPE, che non è ammessa";
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        what = "ha del testo fuori dall'elemento radice";
        break;
      default:  // the declaration, comments, processing instructions
        break;
    }
    if (what != nullptr) {
      Fail("Il file delle variabili " + Quoted(name) +
           " non è un documento XML valido: " + what + ".");
    }
  }
  // Depth stops at max_depth + 1, which is enough to exceed the limit.
  if (Depth(document, limits.max_depth) > limits.max_depth) {
    Fail("Il file delle variabili " + Quoted(name) +
         " annida gli elementi oltre " + std::to_string(limits.max_depth) +
         " livelli.");
  }
  pugi::xml_node root = document.document_element();
  VariablesFile file;
  // The root's name is kept for Ribbon; sections are read whatever that name is.
  file.root_name_ = FromUtf8(root.name());
  Reader(name, limits).Read(root, &file.sections_);
  return file;
}

// Only a root named exactly "Variabili" gives a ribbon; any other root gives an empty one.
VariablesRibbon VariablesFile::Ribbon() const {
  VariablesRibbon ribbon;
  if (root_name_ != u"Variabili") return ribbon;
  for (const VariablesSection& section : sections_) {
    switch (section.kind) {
      // With several SOFTWARE sections, the last one sets the caption.
      case VariablesSection::Kind::kSoftware:
        ribbon.group_caption =
            std::u16string(kVariablesGroupCaptionPrefix) + section.software;
        break;
      case VariablesSection::Kind::kTables:
        for (size_t j = 0; j < section.tables.size(); ++j) {
          const VariablesTable& table = section.tables[j];
          VariablesMenu menu;
          menu.caption = table.name;
          // The image index cycles by the table's position within its own section and restarts in
          // each TABELLE section. With a count of 4, tables 0 to 5 get offsets 0, 1, 2, 3, 0, 1.
          menu.image_index = kFirstVariablesMenuImage +
                             static_cast<int>(j % kVariablesMenuImageCount);
          menu.names.reserve(table.variables.size());
          // Every name is listed, empty ones included.
          for (const Variable& v : table.variables) {
            menu.names.push_back(v.name);
          }
          ribbon.menus.push_back(std::move(menu));
        }
        break;
      case VariablesSection::Kind::kCells:
        break;
    }
  }
  return ribbon;
}

}  // namespace numira
