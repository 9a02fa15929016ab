// Reading the XML parts of a package: small parts as a document tree
// (pugixml), large ones (sheet data, shared strings) as a stream of
// elements (expat) fed straight from inflate. Both refuse a document type
// declaration, bound the nesting depth and report damage as a reader error
// naming the part. Element and attribute names are matched by their local
// name (the prefix is whatever the producer chose), ignoring ASCII case.
// Internal to src/formats/xlsx.
#ifndef NUMIRA_FORMATS_XLSX_XML_READER_H_
#define NUMIRA_FORMATS_XLSX_XML_READER_H_

#include <cstdint>
#include <exception>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "formats/xlsx/xlsx_common.h"

namespace numira {

class ZIPEntryReader;

namespace xlsx {

// --- Streams of elements -----------------------------------------------------

class XMLStreamHandler {
 public:
  virtual ~XMLStreamHandler() = default;
  // name: the qualified name as written; attributes: name and value
  // alternately, ending with a null pointer.
  virtual void StartElement(std::string_view name, const char** attributes) = 0;
  virtual void EndElement(std::string_view name) = 0;
};

class XMLStreamParser {
 public:
  XMLStreamParser(std::string_view part_name, int max_depth);
  ~XMLStreamParser();
  XMLStreamParser(const XMLStreamParser&) = delete;
  XMLStreamParser& operator=(const XMLStreamParser&) = delete;

  // Collects the character data from now until the next end of an element
  // has been handled.
  void CaptureText() {
    capturing_ = true;
    text_.clear();
  }
  const std::string& text() const { return text_; }
  int depth() const { return depth_; }

  // Reads the content of the elements with that local name at that depth
  // (a worksheet's sheetData: nearly all of its bytes) with a scanner of
  // its own, much cheaper than expat's, with the same events and the same
  // checks. Only UTF-8 documents are scanned so.
  void ScanContentOf(std::string_view local_name, int depth) {
    scan_name_ = local_name;
    scan_depth_ = depth;
  }

  void Parse(ZIPEntryReader& entry, XMLStreamHandler& handler);
  void Parse(std::string_view document, XMLStreamHandler& handler);

 private:
  static void OnStart(void* self, const char* name, const char** attributes);
  static void OnEnd(void* self, const char* name);
  static void OnText(void* self, const char* text, int length);
  static void OnDoctype(void* self, const char* name, const char* system_id,
                        const char* public_id, int has_internal_subset);
  static void OnXMLDecl(void* self, const char* version, const char* encoding,
                        int standalone);
  void Stop(std::exception_ptr error);
  void Check(int status);
  void CreateExpat();
  struct Source;
  void Run(Source& source, XMLStreamHandler& handler);
  class Scanner;
  void ScanStart(std::string_view name, const char** attributes);
  void ScanEnd(std::string_view name);
  [[noreturn]] void Fail(std::string_view what) const;

  XMLStreamHandler* handler_ = nullptr;
  std::string part_name_;
  int max_depth_;
  void* parser_ = nullptr;  // XML_Parser
  int depth_ = 0;
  bool capturing_ = false;
  std::string text_;
  std::exception_ptr error_;

  // The scanner's part.
  std::string scan_name_;
  int scan_depth_ = -1;
  bool utf8_ = true;  // as the declaration and the first byte say
  bool first_byte_ = true;
  bool scan_now_ = false;  // expat stopped at the element to scan
  bool muted_ = false;     // a start tag the handler must not see
  std::string root_name_;
  std::string scan_element_;  // its qualified name
  std::string scan_tail_;     // the bytes expat had not read yet
};

// The value of the attribute with that local name, or nullptr.
const char* FindAttribute(const char** attributes, std::string_view name);
// The value of a prefixed attribute with that local name (r:id, r:embed),
// or nullptr.
const char* FindPrefixedAttribute(const char** attributes,
                                  std::string_view name);

// --- Document trees ----------------------------------------------------------

class XMLDocument {
 public:
  // Parses a whole part; raises a reader error naming the part when it is
  // not well-formed XML or nests deeper than max_depth.
  void Load(std::string data, std::string_view part_name, int max_depth);
  // The document element (empty when nothing was loaded).
  pugi::xml_node root() const { return doc_.document_element(); }

 private:
  std::string data_;  // parsed in place
  pugi::xml_document doc_;
};

// The first child element with that local name.
pugi::xml_node Child(pugi::xml_node node, std::string_view name);
// Calls f(child) for every child element with that local name (every child
// element when name is empty).
template <class F>
void ForEachChild(pugi::xml_node node, std::string_view name, F&& f) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (name.empty() || EqualsIgnoreCase(LocalName(c.name()), name)) f(c);
  }
}
bool HasName(pugi::xml_node node, std::string_view name);
// The value of the attribute with that local name, or nullptr.
const char* Attribute(pugi::xml_node node, std::string_view name);
// A prefixed attribute with that local name (r:id), or nullptr.
const char* PrefixedAttribute(pugi::xml_node node, std::string_view name);
// The character data directly inside the element.
std::string Text(pugi::xml_node node);

// Attribute values with defaults.
int64_t IntAttribute(pugi::xml_node node, std::string_view name,
                     int64_t fallback);
double NumberAttribute(pugi::xml_node node, std::string_view name,
                       double fallback);
bool BoolAttribute(pugi::xml_node node, std::string_view name, bool fallback);
std::string_view StringAttribute(pugi::xml_node node, std::string_view name);

}  // namespace xlsx
}  // namespace numira

#endif  // NUMIRA_FORMATS_XLSX_XML_READER_H_
