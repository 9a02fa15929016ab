#include "formats/xlsx/xml_reader.h"

#include <expat.h>

#include <vector>

#include "formats/zip/zip_reader.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace numira::xlsx {
namespace {

[[noreturn]] void Damaged(std::string_view part, std::string_view what) {
  throw SpreadSheetReaderError(
      FromUtf8("The \"" + std::string(part) +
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
  XML_Parser p = XML_ParserCreate(nullptr);
  if (p == nullptr) throw std::bad_alloc();
  parser_ = p;
  XML_SetUserData(p, this);
  XML_SetElementHandler(p, &XMLStreamParser::OnStart, &XMLStreamParser::OnEnd);
  XML_SetCharacterDataHandler(p, &XMLStreamParser::OnText);
  XML_SetStartDoctypeDeclHandler(p, &XMLStreamParser::OnDoctype);
  text_.reserve(256);
}

XMLStreamParser::~XMLStreamParser() {
  XML_ParserFree(static_cast<XML_Parser>(parser_));
}

void XMLStreamParser::Stop(std::exception_ptr error) {
  if (!error_) error_ = std::move(error);
  XML_StopParser(static_cast<XML_Parser>(parser_), XML_FALSE);
}

void XMLStreamParser::OnStart(void* data, const char* name,
                              const char** attributes) {
  auto* self = static_cast<XMLStreamParser*>(data);
  if (self->error_) return;
  if (++self->depth_ > self->max_depth_) {
    self->Stop(std::make_exception_ptr(SpreadSheetReaderError(
        FromUtf8("The \"" + self->part_name_ +
                 "\" part is damaged: " + TooDeep(self->max_depth_)))));
    return;
  }
  try {
    self->handler_->StartElement(name, attributes);
  } catch (...) {
    self->Stop(std::current_exception());
  }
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
  self->Stop(std::make_exception_ptr(SpreadSheetReaderError(FromUtf8(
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

void XMLStreamParser::Parse(ZIPEntryReader& entry, XMLStreamHandler& handler) {
  handler_ = &handler;
  auto* p = static_cast<XML_Parser>(parser_);
  constexpr size_t kChunk = 64 << 10;
  for (;;) {
    void* buffer = XML_GetBuffer(p, static_cast<int>(kChunk));
    if (buffer == nullptr) throw std::bad_alloc();
    size_t n = entry.Read(buffer, kChunk);
    Check(XML_ParseBuffer(p, static_cast<int>(n), n == 0));
    if (n == 0) break;
  }
  if (error_) std::rethrow_exception(error_);
}

void XMLStreamParser::Parse(std::string_view document,
                            XMLStreamHandler& handler) {
  handler_ = &handler;
  auto* p = static_cast<XML_Parser>(parser_);
  constexpr size_t kChunk = size_t{1} << 30;
  while (document.size() > kChunk) {
    Check(XML_Parse(p, document.data(), static_cast<int>(kChunk), XML_FALSE));
    document.remove_prefix(kChunk);
  }
  Check(XML_Parse(p, document.data(), static_cast<int>(document.size()),
                  XML_TRUE));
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
