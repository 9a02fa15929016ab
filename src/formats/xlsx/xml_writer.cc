/*
 * Turns UTF-16 and UTF-8 text into escaped XML element text and attribute values, and appends
 * markup to a string the caller owns. AppendText is the shared UTF-16 path: it escapes markup
 * characters, joins surrogate pairs and encodes each code point as UTF-8 through AppendCodePoint.
 * Characters XML cannot carry are either written as _xHHHH_ or dropped. XMLBuilder writes into the
 * string it was given by reference. A start tag begun with Open takes any number of Attr, Number
 * or Bool calls and must then be closed with CloseStart or CloseEmpty before text or End follow,
 * because nothing records which tag is open.
 */
#include "formats/xlsx/xml_writer.h"

#include "formats/xlsx/xlsx_common.h"

namespace numira::xlsx {
namespace {

// Encodes one code point in one to four bytes; for example 0xE9 gives 0xC3 0xA9 (0xC0 | 3, then
// 0x80 | 0x29). AppendText builds values above 0xFFFF only from a surrogate pair, so they stay at
// or below 0x10FFFF.
void AppendCodePoint(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendEscape(std::string& out, uint32_t c) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "_x";
  // Always four hex digits, high nibble first: code 0x01 gives "_x0001_". AppendText passes only
  // values below 0x20 and the two noncharacters, so four digits suffice.
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
  out += '_';
}

bool LooksLikeEscape(std::u16string_view text, size_t at) {
  // Needs seven units from at: "_", "x", four hex digits of either case, then "_". The first test
  // also keeps text[at + 6] in range.
  if (at + 6 >= text.size() || text[at + 1] != u'x' || text[at + 6] != u'_')
    return false;
  for (size_t k = at + 2; k < at + 6; ++k) {
    char16_t c = text[k];
    bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
               (c >= u'A' && c <= u'F');
    if (!hex) return false;
  }
  return true;
}

void AppendText(std::string& out, std::u16string_view text, bool attribute,
                bool string_escapes) {
  // i counts UTF-16 units; a surrogate pair advances it by two inside the loop.
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    switch (c) {
      case u'&':
        out += "&amp;";
        continue;
      case u'<':
        out += "&lt;";
        continue;
      case u'>':
        out += "&gt;";
        continue;
      case u'"':
        if (attribute) {
          out += "&quot;";
          continue;
        }
        break;
      case u'\t':
        if (attribute) {
          out += "&#9;";
          continue;
        }
        break;
      case u'\n':
        if (attribute) {
          out += "&#10;";
          continue;
        }
        break;
      // Unlike tab and line feed, CR takes the reference even in element text.
      case u'\r':
        out += "&#13;";
        continue;
      case u'_':
        // Only an underscore that starts something shaped like an escape is protected: "_x0041_"
        // becomes "_x005F_x0041_", which a reader decodes back to the literal text. Every other
        // underscore passes unchanged.
        if (string_escapes && LooksLikeEscape(text, i)) {
          out += "_x005F_";
          continue;
        }
        break;
      default:
        break;
    }
    // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, and i skips the low unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    // Tab and line feed reach this test only for element text, where they stay characters; CR
    // never reaches it.
    if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF) {
      if (string_escapes) {
        AppendEscape(out, c);
      }
      // Elsewhere such characters cannot travel at all: they are dropped.
      continue;
    }
    AppendCodePoint(out, c);
  }
}

// UTF-8 text as element content or (attribute) an attribute value: the
// markup characters escaped, and in attributes also the quote and the
// blanks that attribute normalisation would turn into spaces.
void AppendUtf8(std::string& out, std::string_view utf8, bool attribute) {
  // Bytes are copied one at a time as they are, so multibyte sequences pass intact and the input
  // is not checked as UTF-8. Unlike the UTF-16 path, this path escapes CR only in attributes.
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        if (attribute) {
          out += "&quot;";
          continue;
        }
        break;
      case '\t':
        if (attribute) {
          out += "&#9;";
          continue;
        }
        break;
      case '\n':
        if (attribute) {
          out += "&#10;";
          continue;
        }
        break;
      case '\r':
        if (attribute) {
          out += "&#13;";
          continue;
        }
        break;
      default:
        break;
    }
    out += c;
  }
}

}  // namespace

void AppendXmlText(std::string& out, std::u16string_view text,
                   bool string_escapes) {
  AppendText(out, text, false, string_escapes);
}

void AppendXmlAttribute(std::string& out, std::u16string_view text) {
  AppendText(out, text, true, false);
}

void AppendXmlAttribute(std::string& out, std::string_view utf8) {
  AppendUtf8(out, utf8, true);
}

bool NeedsSpacePreserve(std::u16string_view text) {
  if (text.empty()) return false;
  auto blank = [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
  };
  // True for a blank first or last unit, or for a CR or LF anywhere; an interior space or tab
  // alone does not need it. Empty text gives false.
  return blank(text.front()) || blank(text.back()) ||
         text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

void XMLBuilder::Declaration() {
  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
}

XMLBuilder& XMLBuilder::Open(std::string_view name) {
  out_ += '<';
  out_ += name;
  return *this;
}

XMLBuilder& XMLBuilder::Attr(std::string_view name, std::string_view utf8) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  AppendXmlAttribute(out_, utf8);
  out_ += '"';
  return *this;
}

XMLBuilder& XMLBuilder::Attr(std::string_view name, std::u16string_view text) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  AppendXmlAttribute(out_, text);
  out_ += '"';
  return *this;
}

XMLBuilder& XMLBuilder::Attr(std::string_view name, int64_t value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  AppendInteger(out_, value);
  out_ += '"';
  return *this;
}

XMLBuilder& XMLBuilder::Number(std::string_view name, double value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  AppendNumber(out_, value);
  out_ += '"';
  return *this;
}

void XMLBuilder::End(std::string_view name) {
  out_ += "</";
  out_ += name;
  out_ += '>';
}

void XMLBuilder::Element(std::string_view name, std::u16string_view text,
                         bool string_escapes) {
  Open(name);
  // The attribute has to precede CloseStart, so the text is tested before the start tag is closed
  // and is written only afterwards.
  if (NeedsSpacePreserve(text)) Attr("xml:space", "preserve");
  CloseStart();
  AppendXmlText(out_, text, string_escapes);
  End(name);
}

}  // namespace numira::xlsx
