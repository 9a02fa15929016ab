#include "formats/xlsx/xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "formats/zip/zip_reader.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace numira::xlsx {
namespace {

[[noreturn]] void Damaged(std::string_view part, std::string_view what) {
  throw ReaderError(FromUtf8("The \"" + std::string(part) +
                             "\" part is damaged: " + std::string(what)));
}

std::string TooDeep(int max_depth) {
  return "elements nest deeper than " + std::to_string(max_depth) + " levels";
}

constexpr char kNoDoctype[] = "a document type declaration is not allowed";

}  // namespace

// --- Streams of elements -----------------------------------------------------

XMLStreamParser::XMLStreamParser(std::string_view part_name, int max_depth)
    : part_name_(part_name), max_depth_(max_depth) {
  CreateExpat();
  text_.reserve(256);
}

void XMLStreamParser::CreateExpat() {
  if (parser_ != nullptr) XML_ParserFree(static_cast<XML_Parser>(parser_));
  parser_ = nullptr;
  XML_Parser p = XML_ParserCreate(nullptr);
  if (p == nullptr) throw std::bad_alloc();
  parser_ = p;
  XML_SetUserData(p, this);
  XML_SetElementHandler(p, &XMLStreamParser::OnStart, &XMLStreamParser::OnEnd);
  XML_SetCharacterDataHandler(p, &XMLStreamParser::OnText);
  XML_SetStartDoctypeDeclHandler(p, &XMLStreamParser::OnDoctype);
  XML_SetXmlDeclHandler(p, &XMLStreamParser::OnXMLDecl);
}

XMLStreamParser::~XMLStreamParser() {
  XML_ParserFree(static_cast<XML_Parser>(parser_));
}

void XMLStreamParser::Fail(std::string_view what) const {
  Damaged(part_name_, what);
}

void XMLStreamParser::Stop(std::exception_ptr error) {
  if (!error_) error_ = std::move(error);
  XML_StopParser(static_cast<XML_Parser>(parser_), XML_FALSE);
}

void XMLStreamParser::OnXMLDecl(void* data, const char*, const char* encoding,
                                int) {
  auto* self = static_cast<XMLStreamParser*>(data);
  if (encoding != nullptr && !EqualsIgnoreCase(encoding, "UTF-8"))
    self->utf8_ = false;
}

void XMLStreamParser::OnStart(void* data, const char* name,
                              const char** attributes) {
  auto* self = static_cast<XMLStreamParser*>(data);
  if (self->error_) return;
  if (self->muted_) {
    self->muted_ = false;
    self->depth_ = 1;
    return;
  }
  if (++self->depth_ > self->max_depth_) {
    self->Stop(std::make_exception_ptr(ReaderError(
        FromUtf8("The \"" + self->part_name_ +
                 "\" part is damaged: " + TooDeep(self->max_depth_)))));
    return;
  }
  try {
    if (self->depth_ == 1) self->root_name_ = name;
    self->handler_->StartElement(name, attributes);
  } catch (...) {
    self->Stop(std::current_exception());
    return;
  }
  if (self->depth_ != self->scan_depth_ || !self->utf8_ ||
      !EqualsIgnoreCase(LocalName(name), self->scan_name_)) {
    return;
  }
  // The rest of the input, from the end of this start tag, goes to the
  // scanner (an empty element has no content to scan).
  auto* p = static_cast<XML_Parser>(self->parser_);
  int offset = 0, size = 0;
  const char* context = XML_GetInputContext(p, &offset, &size);
  int count = XML_GetCurrentByteCount(p);
  if (context == nullptr || count < 2 || offset + count > size ||
      context[offset + count - 2] == '/') {
    return;
  }
  self->scan_element_ = name;
  self->scan_tail_.assign(context + offset + count,
                          static_cast<size_t>(size - offset - count));
  self->scan_now_ = true;
  XML_StopParser(p, XML_TRUE);
}

void XMLStreamParser::OnEnd(void* data, const char* name) {
  auto* self = static_cast<XMLStreamParser*>(data);
  if (self->error_) return;
  --self->depth_;
  try {
    self->handler_->EndElement(name);
  } catch (...) {
    self->Stop(std::current_exception());
  }
  self->capturing_ = false;
}

void XMLStreamParser::OnText(void* data, const char* text, int length) {
  auto* self = static_cast<XMLStreamParser*>(data);
  if (self->capturing_) self->text_.append(text, static_cast<size_t>(length));
}

void XMLStreamParser::OnDoctype(void* data, const char*, const char*,
                                const char*, int) {
  auto* self = static_cast<XMLStreamParser*>(data);
  self->Stop(std::make_exception_ptr(ReaderError(FromUtf8(
      "The \"" + self->part_name_ + "\" part is damaged: " + kNoDoctype))));
}

void XMLStreamParser::Check(int status) {
  if (error_) std::rethrow_exception(error_);
  if (status == XML_STATUS_ERROR) {
    auto* p = static_cast<XML_Parser>(parser_);
    Damaged(part_name_, std::string(XML_ErrorString(XML_GetErrorCode(p))) +
                            " at line " +
                            std::to_string(XML_GetCurrentLineNumber(p)));
  }
}

// Where the bytes come from.
struct XMLStreamParser::Source {
  virtual ~Source() = default;
  virtual size_t Read(char* buffer, size_t size) = 0;
};

// The scanner of one element's content: the same events as expat's, and
// expat's checks (well-formed UTF-8 of XML characters, names, matching end
// tags, unique attributes, the five entities and character references,
// CDATA, comments, processing instructions).
class XMLStreamParser::Scanner {
 public:
  Scanner(XMLStreamParser& owner, Source& source)
      : owner_(owner), source_(source) {
    buffer_ = std::move(owner.scan_tail_);
    owner.scan_tail_.clear();
  }

  // Reads up to and with the end tag of the element; returns the bytes
  // after it that were read already.
  std::string Run() {
    for (;;) {
      if (pos_ >= (size_t{64} << 10)) {
        buffer_.erase(0, pos_);
        pos_ = 0;
      }
      size_t lt = Find('<', pos_);
      Text(pos_, lt);
      pos_ = lt;
      Need(2);
      char c = buffer_[pos_ + 1];
      if (c == '/') {
        if (EndTag()) break;
      } else if (c == '!') {
        Declaration();
      } else if (c == '?') {
        Instruction();
      } else {
        StartTag();
      }
    }
    return buffer_.substr(pos_);
  }

 private:
  [[noreturn]] void Bad(std::string_view what) {
    owner_.Fail(std::string(what) + " in the cell data");
  }

  // Makes n bytes from pos_ available; false at the end of the input.
  // Positions stay valid within a token: the bytes read are dropped only
  // between tokens (Compact).
  bool More() {
    if (eof_) return false;
    constexpr size_t kChunk = 64 << 10;
    size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    size_t n = source_.Read(buffer_.data() + old, kChunk);
    buffer_.resize(old + n);
    if (n == 0) eof_ = true;
    return n > 0;
  }
  void Need(size_t n) {
    while (buffer_.size() - pos_ < n) {
      if (!More()) Bad("no element found");
    }
  }
  // The position of c at or after from, reading on as needed.
  size_t Find(char c, size_t from) {
    for (;;) {
      size_t at = buffer_.find(c, from);
      if (at != std::string::npos) return at;
      from = std::max(from, buffer_.size());
      if (!More()) Bad("no element found");
    }
  }
  size_t FindText(std::string_view s, size_t from) {
    for (;;) {
      size_t at = buffer_.find(s, from);
      if (at != std::string::npos) return at;
      if (buffer_.size() >= s.size())
        from = std::max(from, buffer_.size() - s.size() + 1);
      if (!More()) Bad("unclosed token");
    }
  }

  // The position of c in [from, to), or to.
  size_t Within(char c, size_t from, size_t to) const {
    const void* at = std::memchr(buffer_.data() + from, c, to - from);
    return at ? static_cast<size_t>(static_cast<const char*>(at) -
                                    buffer_.data())
              : to;
  }

  // Checks the characters of [from, to) (UTF-8, XML characters) and, with
  // out, appends them with line ends normalised.
  void Chars(size_t from, size_t to, std::string* out) {
    const auto* s = reinterpret_cast<const unsigned char*>(buffer_.data());
    size_t i = from;
    size_t run = from;
    auto flush = [&](size_t end) {
      if (out && end > run) out->append(buffer_.data() + run, end - run);
    };
    while (i < to) {
      unsigned char b = s[i];
      if (b >= 0x20 && b < 0x80) {
        ++i;
        continue;
      }
      if (b == '\t' || b == '\n') {
        ++i;
        continue;
      }
      if (b == '\r') {
        flush(i);
        if (out) out->push_back('\n');
        ++i;
        if (i < to && s[i] == '\n') ++i;
        run = i;
        continue;
      }
      if (b < 0x20) Bad("not well-formed (invalid token)");
      size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
      if (len == 0 || b > 0xF4 || i + len > to)
        Bad("not well-formed (invalid token)");
      uint32_t cp = b & (0x7F >> len);
      for (size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) Bad("not well-formed (invalid token)");
        cp = (cp << 6) | (s[i + k] & 0x3F);
      }
      if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
          cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE ||
          cp == 0xFFFF) {
        Bad("not well-formed (invalid token)");
      }
      i += len;
    }
    flush(to);
  }

  // The reference at at ('&' up to ';'), appended to out; returns its end.
  size_t Reference(size_t at, size_t end, std::string* out) {
    size_t semi = Within(';', at, end);
    if (semi == end) Bad("not well-formed (invalid token)");
    std::string_view name(buffer_.data() + at + 1, semi - at - 1);
    char one = 0;
    if (name == "lt")
      one = '<';
    else if (name == "gt")
      one = '>';
    else if (name == "amp")
      one = '&';
    else if (name == "quot")
      one = '"';
    else if (name == "apos")
      one = '\'';
    if (one) {
      if (out) out->push_back(one);
      return semi + 1;
    }
    if (name.size() < 2 || name[0] != '#') {
      if (name.empty() || !IsNameStart(name[0]))
        Bad("not well-formed (invalid token)");
      Bad("undefined entity");
    }
    uint32_t cp = 0;
    bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8)
      Bad("not well-formed (invalid token)");
    for (char d : digits) {
      int v = d >= '0' && d <= '9'          ? d - '0'
              : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
              : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                            : -1;
      if (v < 0) Bad("not well-formed (invalid token)");
      cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
    }
    bool ok = cp == 0x9 || cp == 0xA || cp == 0xD ||
              (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
              (cp >= 0x10000 && cp <= 0x10FFFF);
    if (!ok) Bad("reference to invalid character number");
    if (out) {
      if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
      } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      }
    }
    return semi + 1;
  }

  // Character data in [from, to).
  void Text(size_t from, size_t to) {
    std::string* out = owner_.capturing_ ? &owner_.text_ : nullptr;
    std::string_view text(buffer_.data() + from, to - from);
    if (text.find("]]>") != std::string_view::npos)
      Bad("not well-formed (invalid token)");
    size_t i = from;
    while (i < to) {
      size_t amp = Within('&', i, to);
      Chars(i, amp, out);
      if (amp == to) break;
      i = Reference(amp, to, out);
    }
  }

  static bool IsNameStart(char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' ||
           u == ':' || u >= 0x80;
  }
  static bool IsNameChar(char c) {
    auto u = static_cast<unsigned char>(c);
    return IsNameStart(c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
  }
  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  }
  // A name at i (within [i, end)); returns its end.
  size_t Name(size_t i, size_t end) {
    if (i >= end || !IsNameStart(buffer_[i]))
      Bad("not well-formed (invalid token)");
    size_t j = i + 1;
    while (j < end && IsNameChar(buffer_[j])) ++j;
    Chars(i, j, nullptr);
    return j;
  }

  // The end of the tag starting at pos_ ('>' outside quotes).
  size_t TagEnd() {
    size_t i = pos_ + 1;
    for (;;) {
      while (i < buffer_.size()) {
        char c = buffer_[i];
        if (c == '>') return i;
        if (c == '"' || c == '\'') {
          // A quoted value, skipped whole once it has been read.
          size_t close = Within(c, i + 1, buffer_.size());
          if (close == buffer_.size()) break;
          i = close;
        }
        ++i;
      }
      if (!More()) Bad("unclosed token");
    }
  }

  void StartTag() {
    size_t end = TagEnd();
    bool empty = buffer_[end - 1] == '/';
    size_t limit = empty ? end - 1 : end;
    size_t name_end = Name(pos_ + 1, limit);
    store_.clear();
    offsets_.clear();
    names_.clear();
    std::unordered_set<std::string_view> seen_names;  // allocates when used
    store_.append(buffer_, pos_ + 1, name_end - pos_ - 1);
    store_.push_back('\0');
    size_t i = name_end;
    for (;;) {
      bool spaced = false;
      while (i < limit && IsSpace(buffer_[i])) {
        ++i;
        spaced = true;
      }
      if (i >= limit) break;
      if (!spaced) Bad("not well-formed (invalid token)");
      size_t n_end = Name(i, limit);
      std::string_view n(buffer_.data() + i, n_end - i);
      i = n_end;
      while (i < limit && IsSpace(buffer_[i])) ++i;
      if (i >= limit || buffer_[i] != '=')
        Bad("not well-formed (invalid token)");
      ++i;
      while (i < limit && IsSpace(buffer_[i])) ++i;
      if (i >= limit || (buffer_[i] != '"' && buffer_[i] != '\''))
        Bad("not well-formed (invalid token)");
      char quote = buffer_[i];
      size_t close = buffer_.find(quote, i + 1);  // before limit: TagEnd
      // The names point into the buffer, which holds the whole tag. A tag
      // with many attributes is checked through a set, so that a hostile
      // one costs linear time.
      if (names_.size() < kLinearAttributeCheck) {
        for (std::string_view seen : names_) {
          if (seen == n) Bad("duplicate attribute");
        }
        names_.push_back(n);
        if (names_.size() == kLinearAttributeCheck)
          seen_names.insert(names_.begin(), names_.end());
      } else if (!seen_names.insert(n).second) {
        Bad("duplicate attribute");
      }
      offsets_.push_back(store_.size());
      store_.append(n);
      store_.push_back('\0');
      offsets_.push_back(store_.size());
      Value(i + 1, close);
      store_.push_back('\0');
      i = close + 1;
    }
    pointers_.clear();
    for (size_t o : offsets_) pointers_.push_back(store_.data() + o);
    pointers_.push_back(nullptr);
    std::string_view name(store_.data(), name_end - pos_ - 1);
    pos_ = end + 1;
    owner_.ScanStart(name, pointers_.data());
    if (empty) {
      owner_.ScanEnd(name);
    } else {
      open_.push_back(std::string(name));
    }
  }

  // An attribute value: references replaced, blanks made spaces.
  void Value(size_t from, size_t to) {
    size_t i = from;
    while (i < to) {
      size_t stop = i;
      while (stop < to && buffer_[stop] != '&' && buffer_[stop] != '<' &&
             !IsSpace(buffer_[stop])) {
        ++stop;
      }
      Chars(i, stop, &store_);
      if (stop == to) break;
      char c = buffer_[stop];
      if (c == '<') Bad("not well-formed (invalid token)");
      if (c == '&') {
        i = Reference(stop, to, &store_);
        continue;
      }
      store_.push_back(' ');
      i = stop + 1;
      if (c == '\r' && i < to && buffer_[i] == '\n') ++i;
    }
  }

  bool EndTag() {
    size_t end = Find('>', pos_);
    size_t name_end = Name(pos_ + 2, end);
    size_t i = name_end;
    while (i < end && IsSpace(buffer_[i])) ++i;
    if (i != end) Bad("not well-formed (invalid token)");
    std::string_view name(buffer_.data() + pos_ + 2, name_end - pos_ - 2);
    if (open_.empty()) {
      if (name != owner_.scan_element_) Bad("mismatched tag");
      name_.assign(name);
      pos_ = end + 1;
      owner_.ScanEnd(name_);
      return true;
    }
    if (name != open_.back()) Bad("mismatched tag");
    name_ = std::move(open_.back());
    open_.pop_back();
    pos_ = end + 1;
    owner_.ScanEnd(name_);
    return false;
  }

  void Declaration() {
    Need(4);
    if (buffer_.compare(pos_, 4, "<!--") == 0) {
      size_t end = FindText("--", pos_ + 4);
      Need(end - pos_ + 3);
      if (buffer_[end + 2] != '>') Bad("not well-formed (invalid token)");
      Chars(pos_ + 4, end, nullptr);
      pos_ = end + 3;
      return;
    }
    Need(9);
    if (buffer_.compare(pos_, 9, "<![CDATA[") != 0)
      Bad("not well-formed (invalid token)");
    size_t end = FindText("]]>", pos_ + 9);
    std::string* out = owner_.capturing_ ? &owner_.text_ : nullptr;
    Chars(pos_ + 9, end, out);
    pos_ = end + 3;
  }

  void Instruction() {
    size_t end = FindText("?>", pos_ + 2);
    size_t name_end = Name(pos_ + 2, end);
    std::string_view target(buffer_.data() + pos_ + 2, name_end - pos_ - 2);
    if (EqualsIgnoreCase(target, "xml"))
      Bad("XML or text declaration not at start of entity");
    if (name_end != end && !IsSpace(buffer_[name_end]))
      Bad("not well-formed (invalid token)");
    Chars(name_end, end, nullptr);
    pos_ = end + 2;
  }

  XMLStreamParser& owner_;
  Source& source_;
  std::string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;
  std::string store_;  // the name, then attribute names and values
  std::vector<size_t> offsets_;
  static constexpr size_t kLinearAttributeCheck = 16;
  std::vector<std::string_view> names_;  // of the tag being read
  std::vector<const char*> pointers_;
  std::vector<std::string> open_;
  std::string name_;
};

void XMLStreamParser::ScanStart(std::string_view name,
                                const char** attributes) {
  if (++depth_ > max_depth_) Damaged(part_name_, TooDeep(max_depth_));
  handler_->StartElement(name, attributes);
}

void XMLStreamParser::ScanEnd(std::string_view name) {
  --depth_;
  handler_->EndElement(name);
  capturing_ = false;
}

void XMLStreamParser::Run(Source& source, XMLStreamHandler& handler) {
  handler_ = &handler;
  constexpr size_t kChunk = 64 << 10;
  std::string pending;  // read by the scanner past its element
  for (;;) {
    auto* p = static_cast<XML_Parser>(parser_);
    void* buffer = XML_GetBuffer(p, static_cast<int>(kChunk));
    if (buffer == nullptr) throw std::bad_alloc();
    size_t n;
    if (!pending.empty()) {
      n = std::min(pending.size(), kChunk);
      std::memcpy(buffer, pending.data(), n);
      pending.erase(0, n);
    } else {
      n = source.Read(static_cast<char*>(buffer), kChunk);
    }
    if (first_byte_ && n > 0) {
      // Without a declaration, only a document starting with '<' or the
      // UTF-8 byte order mark is UTF-8.
      auto b = static_cast<unsigned char>(*static_cast<char*>(buffer));
      if (b != '<' && b != 0xEF) utf8_ = false;
      first_byte_ = false;
    }
    int status = XML_ParseBuffer(p, static_cast<int>(n), n == 0);
    if (scan_now_ && !error_) {
      scan_now_ = false;
      Scanner scanner(*this, source);
      std::string rest = scanner.Run();
      rest += pending;
      pending = std::move(rest);
      // A new expat parser reads on from within the document element.
      CreateExpat();
      std::string root = "<" + root_name_ + ">";
      muted_ = true;
      int saved = depth_;
      Check(XML_Parse(static_cast<XML_Parser>(parser_), root.data(),
                      static_cast<int>(root.size()), XML_FALSE));
      depth_ = saved;
      continue;
    }
    Check(status);
    if (n == 0) break;
  }
  if (error_) std::rethrow_exception(error_);
}

void XMLStreamParser::Parse(ZIPEntryReader& entry, XMLStreamHandler& handler) {
  struct EntrySource : Source {
    explicit EntrySource(ZIPEntryReader& e) : entry(e) {}
    size_t Read(char* buffer, size_t size) override {
      return entry.Read(buffer, size);
    }
    ZIPEntryReader& entry;
  } source(entry);
  Run(source, handler);
}

void XMLStreamParser::Parse(std::string_view document,
                            XMLStreamHandler& handler) {
  struct TextSource : Source {
    explicit TextSource(std::string_view t) : text(t) {}
    size_t Read(char* buffer, size_t size) override {
      size_t n = std::min(size, text.size());
      std::memcpy(buffer, text.data(), n);
      text.remove_prefix(n);
      return n;
    }
    std::string_view text;
  } source(document);
  Run(source, handler);
}

const char* FindAttribute(const char** attributes, std::string_view name) {
  for (const char** a = attributes; *a; a += 2) {
    if (EqualsIgnoreCase(LocalName(a[0]), name)) return a[1];
  }
  return nullptr;
}

const char* FindPrefixedAttribute(const char** attributes,
                                  std::string_view name) {
  for (const char** a = attributes; *a; a += 2) {
    std::string_view n = a[0];
    if (n.find(':') != std::string_view::npos &&
        EqualsIgnoreCase(LocalName(n), name)) {
      return a[1];
    }
  }
  return nullptr;
}

// --- Document trees ----------------------------------------------------------

void XMLDocument::Load(std::string data, std::string_view part_name,
                       int max_depth) {
  data_ = std::move(data);
  // Document type declarations are refused outright: the parser would skip
  // them, but no package part has a reason to carry one.
  {
    std::string_view head(data_.data(), std::min<size_t>(data_.size(), 4096));
    for (size_t at = head.find("<!"); at != std::string_view::npos;
         at = head.find("<!", at + 2)) {
      if (StartsWithIgnoreCase(head.substr(at), "<!DOCTYPE"))
        Damaged(part_name, kNoDoctype);
    }
  }
  pugi::xml_parse_result result = doc_.load_buffer_inplace(
      data_.data(), data_.size(),
      pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
  if (!result) {
    Damaged(part_name, std::string(result.description()) + " at offset " +
                           std::to_string(result.offset));
  }
  // The tree is walked without recursion, but whatever reads it later may
  // recurse: the depth is bounded here once.
  int depth = 0;
  pugi::xml_node node = doc_.first_child();
  while (node) {
    if (node.first_child()) {
      node = node.first_child();
      if (++depth > max_depth) Damaged(part_name, TooDeep(max_depth));
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
      if (node == doc_) {
        node = pugi::xml_node();
        break;
      }
    }
    if (node) node = node.next_sibling();
  }
}

pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element &&
        EqualsIgnoreCase(LocalName(c.name()), name)) {
      return c;
    }
  }
  return pugi::xml_node();
}

bool HasName(pugi::xml_node node, std::string_view name) {
  return node && EqualsIgnoreCase(LocalName(node.name()), name);
}

const char* Attribute(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a;
       a = a.next_attribute()) {
    if (EqualsIgnoreCase(LocalName(a.name()), name)) return a.value();
  }
  return nullptr;
}

const char* PrefixedAttribute(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute a = node.first_attribute(); a;
       a = a.next_attribute()) {
    std::string_view n = a.name();
    if (n.find(':') != std::string_view::npos &&
        EqualsIgnoreCase(LocalName(n), name)) {
      return a.value();
    }
  }
  return nullptr;
}

std::string Text(pugi::xml_node node) {
  std::string out;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
      out += c.value();
  }
  return out;
}

int64_t IntAttribute(pugi::xml_node node, std::string_view name,
                     int64_t fallback) {
  const char* v = Attribute(node, name);
  if (v == nullptr) return fallback;
  if (std::optional<int64_t> n = ParseInteger(v)) return *n;
  // Some producers write integers as "2.0".
  if (std::optional<double> d = ParseNumber(v)) {
    if (*d >= -9.2e18 && *d <= 9.2e18) return static_cast<int64_t>(*d);
  }
  return fallback;
}

double NumberAttribute(pugi::xml_node node, std::string_view name,
                       double fallback) {
  const char* v = Attribute(node, name);
  if (v == nullptr) return fallback;
  return ParseNumber(v).value_or(fallback);
}

bool BoolAttribute(pugi::xml_node node, std::string_view name, bool fallback) {
  const char* v = Attribute(node, name);
  return v == nullptr ? fallback : ParseBoolean(v);
}

std::string_view StringAttribute(pugi::xml_node node, std::string_view name) {
  const char* v = Attribute(node, name);
  return v == nullptr ? std::string_view() : std::string_view(v);
}

}  // namespace numira::xlsx
