/*
 * Expands one header or footer section into formatted runs. Literal text and filled-in codes are
 * appended under the current font state, while font codes change that state for whatever follows.
 * ExpandHeaderFooter scans from ampersand to ampersand, and its add lambda merges new text into
 * the previous run when the fonts match. HeaderFooterPlainText joins the run texts back into one
 * string. PageHeader and PageFooter choose which stored text a given page number uses.
 */
#include "print/header_footer.h"

#include <string>

namespace numira {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Gives -1 for any non-hex character, which ends a colour code early.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// std::to_string gives ASCII, so each char widens to exactly one UTF-16 code unit.
std::u16string Digits(int n) {
  std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

// Compares every field but the text; add merges runs that are equal here.
bool SameFont(const HeaderFooterRun& a, const HeaderFooterRun& b) {
  return a.font == b.font && a.size == b.size && a.bold == b.bold &&
         a.italic == b.italic && a.underline == b.underline &&
         a.strikeout == b.strikeout && a.superscript == b.superscript &&
         a.subscript == b.subscript && a.has_color == b.has_color &&
         a.color == b.color;
}

// Reads "Font,Style" (after &"): the name ("-" keeps the current one) and
// the style words that set bold and italic.
void ReadFont(std::u16string_view font_code, HeaderFooterRun* font) {
  // Without a comma, npos makes substr take the whole code as the name, and no style is read.
  size_t comma = font_code.find(u',');
  std::u16string_view name = font_code.substr(0, comma);
  if (!name.empty() && name != u"-") font->font = std::u16string(name);
  if (comma == std::u16string_view::npos) return;
  std::u16string style;
  for (char16_t c : font_code.substr(comma + 1)) {
    // Lowers ASCII letters only, so "Bold Italic" matches. Both flags are assigned from the style,
    // so a style without bold clears a bold turned on by an earlier &B.
    style.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
  }
  font->bold = style.find(u"bold") != std::u16string::npos ||
               style.find(u"grassetto") != std::u16string::npos;
  font->italic = style.find(u"italic") != std::u16string::npos ||
                 style.find(u"corsivo") != std::u16string::npos;
}

}  // namespace

std::vector<HeaderFooterRun> ExpandHeaderFooter(
    std::u16string_view s, const HeaderFooterContext& context) {
  std::vector<HeaderFooterRun> runs;
  HeaderFooterRun current;
  // Empty text adds nothing, so a code with an empty context value leaves the runs unchanged.
  auto add = [&](std::u16string_view text) {
    if (text.empty()) return;
    if (!runs.empty() && SameFont(runs.back(), current)) {
      runs.back().text += text;
      return;
    }
    HeaderFooterRun run = current;
    run.text = std::u16string(text);
    runs.push_back(std::move(run));
  };
  size_t i = 0;
  while (i < s.size()) {
    size_t amp = s.find(u'&', i);
    if (amp == std::u16string_view::npos) amp = s.size();
    add(s.substr(i, amp - i));
    // Also true when no ampersand was found, since amp was set to the size.
    if (amp + 1 >= s.size()) break;  // a lone final "&" shows nothing
    // Skips the ampersand and its code; cases that read arguments move i further.
    i = amp + 2;
    const char16_t code = s[amp + 1];
    switch (code) {
      case u'&':
        add(u"&");
        break;
      case u'P':
      case u'p': {
        // &P+n and &P-n shift the page number.
        int shift = 0;
        // A shift needs a sign followed by a digit: "&P+2" on page 3 shows 5, while "&P+" shows
        // the page and leaves "+" as text.
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-') &&
            i + 1 < s.size() && IsDigit(s[i + 1])) {
          int sign = s[i] == u'-' ? -1 : 1;
          size_t j = i + 1;
          int n = 0;
          // Reading stops once n reaches 100000, so any digits after that point show as text.
          while (j < s.size() && IsDigit(s[j]) && n < 100000)
            n = n * 10 + (s[j++] - u'0');
          shift = sign * n;
          i = j;
        }
        add(Digits(context.page + shift));
        break;
      }
      case u'N':
      case u'n':
        add(Digits(context.pages));
        break;
      case u'D':
      case u'd':
        add(context.date);
        break;
      case u'T':
      case u't':
        add(context.time);
        break;
      case u'F':
      case u'f':
        add(context.file);
        break;
      case u'Z':
      case u'z':
        add(context.folder);
        break;
      case u'A':
      case u'a':
        add(context.sheet);
        break;
      case u'G':
      case u'g':
        break;  // a picture: none here
      case u'B':
      case u'b':
        // Style codes toggle, so a second &B turns bold off again.
        current.bold = !current.bold;
        break;
      case u'I':
      case u'i':
        current.italic = !current.italic;
        break;
      case u'U':
      case u'u':
      case u'E':
      case u'e':
        current.underline = !current.underline;
        break;
      case u'S':
      case u's':
        current.strikeout = !current.strikeout;
        break;
      case u'X':
      case u'x':
        // Superscript and subscript exclude each other; each toggle clears the other flag.
        current.superscript = !current.superscript;
        current.subscript = false;
        break;
      case u'Y':
      case u'y':
        current.subscript = !current.subscript;
        current.superscript = false;
        break;
      case u'K':
      case u'k': {
        // &KRRGGBB; the theme form (&KTTSNNN) is read as the default.
        uint32_t rgb = 0;
        size_t j = i;
        // Reads at most six hex digits: "&KFF0000" gives 0xFF0000.
        while (j < s.size() && j < i + 6 && HexDigit(s[j]) >= 0)
          rgb = rgb * 16 + static_cast<uint32_t>(HexDigit(s[j++]));
        if (j == i + 6) {
          current.color = rgb;
          current.has_color = true;
          i = j;
        } else {
          current.has_color = false;
          // Drops up to six code units after the K, whatever they hold.
          i = std::min(s.size(), i + 6);
        }
        break;
      }
      case u'"': {
        // An unclosed quote makes the rest of the section the font code.
        size_t close = s.find(u'"', i);
        if (close == std::u16string_view::npos) close = s.size();
        ReadFont(s.substr(i, close - i), &current);
        // Steps past the closing quote; min keeps i at the end when none was found.
        i = std::min(close + 1, s.size());
        break;
      }
      case u'L':
      case u'C':
      case u'R':
      case u'l':
      case u'c':
      case u'r':
        break;  // section marks: the reader has split the sections
      default:
        // The code itself is the first digit, so reading starts at amp + 1. "&12" sets size 12.
        // Reading stops once the value reaches 1000, and values outside 1..409 are consumed
        // without changing the size.
        if (IsDigit(code)) {
          size_t j = amp + 1;
          int size = 0;
          while (j < s.size() && IsDigit(s[j]) && size < 1000)
            size = size * 10 + (s[j++] - u'0');
          if (size > 0 && size <= 409) current.size = size;
          i = j;
        }
        // Any other code shows nothing.
        break;
    }
  }
  return runs;
}

std::u16string HeaderFooterPlainText(const std::vector<HeaderFooterRun>& runs) {
  std::u16string text;
  for (const HeaderFooterRun& run : runs) text += run.text;
  return text;
}

// Page 1 takes its own header when assigned. Page 1 is odd, so it never takes the even one. Page 4
// takes the even header when assigned, else the common one.
const PrintHeaderFooterText& PageHeader(const PrintHeaderFooter& hf, int page) {
  if (page == 1 && hf.first_page_header.assigned) return hf.first_page_header;
  if (page % 2 == 0 && hf.even_pages_header.assigned)
    return hf.even_pages_header;
  return hf.common_header;
}

const PrintHeaderFooterText& PageFooter(const PrintHeaderFooter& hf, int page) {
  if (page == 1 && hf.first_page_footer.assigned) return hf.first_page_footer;
  if (page % 2 == 0 && hf.even_pages_footer.assigned)
    return hf.even_pages_footer;
  return hf.common_footer;
}

}  // namespace numira
