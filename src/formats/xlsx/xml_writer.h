// Writing XML as text: escaping of element text and attribute values, and a
// small builder that appends elements to a string the writer hands on to
// the ZIP entry in pieces. Internal to src/formats/xlsx.
#ifndef NUMIRA_FORMATS_XLSX_XML_WRITER_H_
#define NUMIRA_FORMATS_XLSX_XML_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace numira::xlsx {

// Element text in UTF-8. With string_escapes (cell texts, comments),
// characters XML cannot carry (control characters, U+FFFE, U+FFFF) travel as
// "_xHHHH_" and an underscore that would read as such an escape as
// "_x005F_"; a carriage return always travels as a character reference so
// that line-end normalisation keeps it. Unpaired surrogates become U+FFFD.
void AppendXmlText(std::string& out, std::u16string_view text,
                   bool string_escapes = false);
// Attribute values: as element text, with quotes, tabs and line ends as
// character references.
void AppendXmlAttribute(std::string& out, std::u16string_view text);
void AppendXmlAttribute(std::string& out, std::string_view utf8);
// Text that a reader would trim without xml:space="preserve".
bool NeedsSpacePreserve(std::u16string_view text);

class XMLBuilder {
 public:
  explicit XMLBuilder(std::string& out) : out_(out) {}

  // The declaration every part starts with, followed by CR LF.
  void Declaration();
  // "<name"; attributes follow, then CloseStart or CloseEmpty.
  XMLBuilder& Open(std::string_view name);
  XMLBuilder& Attr(std::string_view name, std::string_view utf8);
  XMLBuilder& Attr(std::string_view name, const char* utf8) {
    return Attr(name, std::string_view(utf8));
  }
  XMLBuilder& Attr(std::string_view name, std::u16string_view text);
  XMLBuilder& Attr(std::string_view name, int64_t value);
  XMLBuilder& Attr(std::string_view name, int32_t value) {
    return Attr(name, static_cast<int64_t>(value));
  }
  XMLBuilder& Attr(std::string_view name, uint32_t value) {
    return Attr(name, static_cast<int64_t>(value));
  }
  XMLBuilder& Number(std::string_view name, double value);
  XMLBuilder& Bool(std::string_view name, bool value) {
    return Attr(name, value ? "1" : "0");
  }
  void CloseStart() { out_ += '>'; }
  void CloseEmpty() { out_ += "/>"; }
  void End(std::string_view name);
  // <name attr...>text</name> in one call is common enough.
  void Element(std::string_view name, std::u16string_view text,
               bool string_escapes = false);
  void Text(std::u16string_view text, bool string_escapes = false) {
    AppendXmlText(out_, text, string_escapes);
  }
  void Raw(std::string_view text) { out_ += text; }

 private:
  std::string& out_;
};

}  // namespace numira::xlsx

#endif  // NUMIRA_FORMATS_XLSX_XML_WRITER_H_
