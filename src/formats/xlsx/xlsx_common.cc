/*
 * Shared helpers for SpreadsheetML packages: relationship names, ASCII case-insensitive
 * comparison, strict number and boolean parsing, A1 cell and area references, UTF-8 to UTF-16 with
 * _xHHHH_ escapes, HSL colour arithmetic, and splitting header and footer text into three
 * sections. The functions keep no state. The value parsers trim blanks first and answer nullopt or
 * false instead of failing loudly, while the writers append to a caller's string. Colour
 * arithmetic here works on 0x00BBGGRR values, with red in the low byte.
 */
#include "formats/xlsx/xlsx_common.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "model/print_options.h"

namespace numira::xlsx {

// Either prefix matches regardless of case. The remainder, such as "worksheet", is a view into
// type and is valid only as long as type's storage.
std::string_view RelationshipKind(std::string_view type) {
  for (std::string_view prefix :
       {kRelationshipTypePrefix, kStrictRelationshipTypePrefix}) {
    if (StartsWithIgnoreCase(type, prefix)) return type.substr(prefix.size());
  }
  // Package-level types (core properties) live elsewhere; their last segment
  // is all anyone asks of them.
  return {};
}

std::string RelationshipsPartName(std::string_view part_name) {
  // Without a slash the folder is empty: "workbook.xml" gives "_rels/workbook.xml.rels".
  size_t slash = part_name.rfind('/');
  std::string_view folder =
      slash == std::string_view::npos ? "" : part_name.substr(0, slash + 1);
  std::string_view file =
      slash == std::string_view::npos ? part_name : part_name.substr(slash + 1);
  std::string out(folder);
  out += "_rels/";
  out += file;
  out += ".rels";
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A..Z are folded; every other byte, UTF-8 included, must match exactly.
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Only space, tab, LF and CR are trimmed, and the result is a view into text.
std::string_view TrimSpaces(std::string_view text) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// --- Values ----------------------------------------------------------------

std::optional<int64_t> ParseInteger(std::string_view text) {
  text = TrimSpaces(text);
  // One leading '+' is dropped because from_chars accepts '-' but not '+'; "+-5" still fails.
  // Values outside int64 give an error code, and so nullopt.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters, as in "12abc", reject the whole text.
  if (ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

std::optional<double> ParseNumber(std::string_view text) {
  text = TrimSpaces(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  // The general format reads both fixed and exponent forms. from_chars also reads "inf" and "nan",
  // which the isfinite check below turns away.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(),
                                   value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold: zero; too large: not a number a cell can keep.
    size_t e = text.find_first_of("eE");
    // A minus after the exponent marker means underflow: "1e-400" gives 0.0, while "1e400" gives
    // nullopt.
    if (e != std::string_view::npos && e + 1 < text.size() &&
        text[e + 1] == '-')
      return 0.0;
    return std::nullopt;
  }
  if (ec != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> BooleanValue(std::string_view text) {
  // Integers are tried first, so "2" and "-1" are true and "0" is false. After that, only "true"
  // or "false" in any case are read.
  if (std::optional<int64_t> n = ParseInteger(text)) return *n != 0;
  text = TrimSpaces(text);
  if (EqualsIgnoreCase(text, "true")) return true;
  if (EqualsIgnoreCase(text, "false")) return false;
  return std::nullopt;
}

bool ParseBoolean(std::string_view text) {
  // Text that is no boolean at all counts as false.
  return BooleanValue(text).value_or(false);
}

size_t AppendNumber(std::string& out, double value) {
  // -0.0 compares equal to 0, and the assignment replaces it with +0.0.
  if (value == 0) value = 0;  // no "-0"
  char buffer[32];
  // Without a format, to_chars writes the shortest text that reads back as the same double. On
  // error a single '0' is appended and counted.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) {
    out += '0';
    return 1;
  }
  out.append(buffer, end);
  return static_cast<size_t>(end - buffer);
}

std::string NumberText(double value) {
  std::string out;
  AppendNumber(out, value);
  return out;
}

void AppendInteger(std::string& out, int64_t value) {
  // The buffer holds the 20 characters of the longest int64 text, "-9223372036854775808".
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

// --- Cell references ---------------------------------------------------------

bool ParseCellReference(std::string_view text, int32_t* row, int32_t* column) {
  // Reads an optional '$', then letters as a bijective base-26 column (A=1, Z=26, AA=27), another
  // optional '$', then digits. For example, "$AB$12" gives col = 1*26+2 = 28, so column 27 and row
  // 11. Lower case is accepted.
  size_t i = 0, n = text.size();
  if (i < n && text[i] == '$') ++i;
  int64_t col = 0;
  size_t letters = 0;
  // The loop stops after a fourth letter only so that a fourth letter can fail the text. Likewise,
  // digits stop at nine, so a tenth digit is left unread and fails below.
  while (i < n && letters < 4) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    col = col * 26 + (c - 'A' + 1);
    ++letters;
    ++i;
  }
  if (letters > 3) return false;
  if (i < n && text[i] == '$') ++i;
  int64_t r = 0;
  size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9' && digits < 9) {
    r = r * 10 + (text[i] - '0');
    ++digits;
    ++i;
  }
  // Leftover characters fail, and so does an empty text or a lone '$'.
  if (i != n || (letters == 0 && digits == 0)) return false;
  if (letters > 0 && col - 1 > kMaxColumn) return false;
  // Row 0 is rejected because text rows count from 1.
  if (digits > 0 && (r < 1 || r - 1 > kMaxRow)) return false;
  *column = letters > 0 ? static_cast<int32_t>(col - 1) : -1;
  *row = digits > 0 ? static_cast<int32_t>(r - 1) : -1;
  return true;
}

bool ParseAreaReference(std::string_view text, CellArea* area) {
  text = TrimSpaces(text);
  size_t colon = text.find(':');
  int32_t r1, c1, r2, c2;
  if (colon == std::string_view::npos) {
    // A lone reference must name both a row and a column, so "A" or "5" alone fails.
    if (!ParseCellReference(text, &r1, &c1) || r1 < 0 || c1 < 0) return false;
    *area = CellArea::Cell(r1, c1);
    return true;
  }
  if (!ParseCellReference(text.substr(0, colon), &r1, &c1) ||
      !ParseCellReference(text.substr(colon + 1), &r2, &c2)) {
    return false;
  }
  // Both ends must have the same form: "A1:C" fails, while "A:C" gives whole columns and "2:4"
  // whole rows.
  if ((r1 < 0) != (r2 < 0) || (c1 < 0) != (c2 < 0)) return false;
  if (r1 < 0) {  // whole columns
    r1 = 0;
    r2 = kMaxRow;
  }
  if (c1 < 0) {  // whole rows
    c1 = 0;
    c2 = kMaxColumn;
  }
  *area = CellArea::Of(c1, r1, c2, r2).Normalized();
  return true;
}

void AppendCellReference(std::string& out, int32_t row, int32_t column,
                         bool absolute) {
  char letters[4];
  int n = 0;
  int32_t c = column;
  // Letters are produced last first, using c % 26 and then c / 26 - 1. Column 27 gives 'B', then c
  // = 0 gives 'A', and the reversed write gives "AB". n < 4 bounds the buffer.
  do {
    letters[n++] = static_cast<char>('A' + c % 26);
    c = c / 26 - 1;
  } while (c >= 0 && n < 4);
  if (absolute) out += '$';
  while (n > 0) out += letters[--n];
  if (absolute) out += '$';
  // Adding 1 in 64 bits keeps a row of INT32_MAX from overflowing.
  AppendInteger(out, int64_t{row} + 1);
}

std::string CellReferenceText(int32_t row, int32_t column, bool absolute) {
  std::string out;
  AppendCellReference(out, row, column, absolute);
  return out;
}

std::string AreaReferenceText(const CellArea& area, bool absolute) {
  std::string out;
  AppendCellReference(out, area.top, area.left, absolute);
  if (!area.IsSingleCell()) {
    out += ':';
    AppendCellReference(out, area.bottom, area.right, absolute);
  }
  return out;
}

// --- Text ------------------------------------------------------------------

void AppendUtf16(std::u16string& out, std::string_view text) {
  // Each lead byte gives its payload bits and the number of continuation bytes; each continuation
  // byte then adds six bits.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // Runs of ASCII are the common case.
    if (*p < 0x80) {
      out.push_back(static_cast<char16_t>(*p++));
      continue;
    }
    uint32_t c = *p;
    int extra;
    uint32_t min;
    if ((c & 0xE0) == 0xC0) {
      c &= 0x1F;
      extra = 1;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      c &= 0x0F;
      extra = 2;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      c &= 0x07;
      extra = 3;
      min = 0x10000;
    } else {
      // A stray continuation byte, or a lead byte of 0xF8 or more, becomes U+FFFD and consumes
      // just that byte.
      out.push_back(u'\uFFFD');
      ++p;
      continue;
    }
    ++p;
    // A truncated or broken sequence replaces only its lead byte, and the bytes after it are
    // decoded on their own.
    bool ok = end - p >= extra;
    for (int i = 0; ok && i < extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) ok = false;
    }
    if (!ok) {
      out.push_back(u'\uFFFD');
      continue;
    }
    for (int i = 0; i < extra; ++i) c = (c << 6) | (p[i] & 0x3F);
    p += extra;
    // Overlong forms (0xC0 0x80 gives 0, below min), values past U+10FFFF and surrogates become
    // U+FFFD once the whole sequence is consumed.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
    } else if (c >= 0x10000) {
      // Supplementary characters become surrogate pairs: U+1F600 minus 0x10000 is 0xF600, giving
      // 0xD83D and 0xDE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
}

namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

std::u16string DecodeStringText(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  AppendUtf16(out, utf8);
  // Text with no "_x" skips the second pass.
  if (out.find(u"_x") == std::u16string::npos) return out;
  // "_xHHHH_" stands for the character HHHH (control characters cannot
  // travel in XML); "_x005F_" escapes a literal underscore.
  std::u16string decoded;
  decoded.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    // An escape takes seven units: '_', 'x', four hex digits and '_'. "_x0041_" gives 'A'. If a
    // digit is not hex, the underscore is copied and scanning continues at the next unit.
    if (out[i] == u'_' && i + 6 < out.size() && out[i + 1] == u'x' &&
        out[i + 6] == u'_') {
      int value = 0;
      bool hex = true;
      for (size_t k = i + 2; k < i + 6; ++k) {
        int d = HexDigit(out[k]);
        if (d < 0) {
          hex = false;
          break;
        }
        value = value * 16 + d;
      }
      if (hex) {
        decoded.push_back(static_cast<char16_t>(value));
        i += 6;
        continue;
      }
    }
    decoded.push_back(out[i]);
  }
  return decoded;
}

// --- Colours ---------------------------------------------------------------

std::optional<uint32_t> ParseHexColor(std::string_view text) {
  text = TrimSpaces(text);
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // "FF336699" gives 0x336699. The digits keep the order written, so red lands in the high byte.
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    int d = HexDigit(static_cast<char16_t>(static_cast<unsigned char>(c)));
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return value & 0xFFFFFF;  // alpha dropped
}

namespace {

struct Hsl {
  double h, s, l;
};

Hsl ToHsl(uint32_t color) {
  // Channels are scaled to 0..1 and hue is returned as a fraction of a turn. Grey (d == 0) keeps
  // hue and saturation at 0.
  double r = (color & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0,
         b = ((color >> 16) & 0xFF) / 255.0;
  double max = std::max({r, g, b}), min = std::min({r, g, b});
  Hsl hsl{0, 0, (max + min) / 2};
  double d = max - min;
  if (d > 0) {
    hsl.s = hsl.l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max == r) {
      hsl.h = (g - b) / d + (g < b ? 6 : 0);
    } else if (max == g) {
      hsl.h = (b - r) / d + 2;
    } else {
      hsl.h = (r - g) / d + 4;
    }
    hsl.h /= 6;
  }
  return hsl;
}

double HueToRgb(double p, double q, double t) {
  // t is wrapped only once, which covers the -1/3..4/3 range produced by hue ± 1/3.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

uint32_t FromHsl(const Hsl& hsl) {
  double r, g, b;
  // Only lightness is clamped, and zero saturation gives grey.
  double l = std::clamp(hsl.l, 0.0, 1.0);
  if (hsl.s == 0) {
    r = g = b = l;
  } else {
    double q = l < 0.5 ? l * (1 + hsl.s) : l + hsl.s - l * hsl.s;
    double p = 2 * l - q;
    r = HueToRgb(p, q, hsl.h + 1.0 / 3);
    g = HueToRgb(p, q, hsl.h);
    b = HueToRgb(p, q, hsl.h - 1.0 / 3);
  }
  auto byte = [](double v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

}  // namespace

uint32_t ApplyTint(uint32_t color, double tint) {
  // Zero and non-finite tints return the colour unchanged.
  if (tint == 0 || !std::isfinite(tint)) return color;
  tint = std::clamp(tint, -1.0, 1.0);
  Hsl hsl = ToHsl(color);
  // Lightness 0.4 becomes 0.4 + 0.6 * 0.5 = 0.7 with tint 0.5, and 0.4 * 0.5 = 0.2 with tint -0.5.
  hsl.l = tint < 0 ? hsl.l * (1 + tint) : hsl.l + (1 - hsl.l) * tint;
  return FromHsl(hsl);
}

uint32_t ApplyLuminance(uint32_t color, double mod, double off) {
  if (!std::isfinite(mod) || !std::isfinite(off)) return color;
  Hsl hsl = ToHsl(color);
  // mod 0.75 with off 0.25 turns lightness 0.4 into 0.55; the result is clamped to 0..1.
  hsl.l = std::clamp(hsl.l * mod + off, 0.0, 1.0);
  return FromHsl(hsl);
}

uint32_t ApplyShade(uint32_t color, double shade) {
  if (!std::isfinite(shade)) return color;
  shade = std::clamp(shade, 0.0, 1.0);
  // Each byte is scaled and rounded: 0xC8 with shade 0.5 gives 0x64.
  auto part = [&](int shift) {
    return static_cast<uint32_t>(std::lround(((color >> shift) & 0xFF) * shade))
           << shift;
  };
  return part(0) | part(8) | part(16);
}

uint32_t DefaultPaletteColor(int index) {
  // RGB, in palette order.
  static constexpr std::array<uint32_t, 56> kPalette = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF,
      0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
      0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066,
      0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF,
      0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC,
      0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC,
      0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366,
      0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
  };
  // Out-of-range indexes are clamped to the first or last entry. The table is RRGGBB, and
  // ColorFromRgb swaps it to 0x00BBGGRR.
  return ColorFromRgb(kPalette[static_cast<size_t>(std::clamp(index, 0, 55))]);
}

// Header and footer texts: "&L" left "&C" centre "&R" right. Text before
// the first marker is centred, as the format has it; "&&" is a literal
// ampersand and no marker.
PrintHeaderFooterText SplitHeaderFooter(std::u16string_view text) {
  PrintHeaderFooterText out;
  int section = 1;
  std::u16string current;
  // flush appends to the section's text rather than replacing it, so "&Lab&Ccd&Lef" leaves "abef"
  // on the left.
  auto flush = [&] {
    if (!current.empty())
      out.SetSection(section, out.sections[section] + current);
    current.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone '&' at the end is copied as text.
    if (text[i] == u'&' && i + 1 < text.size()) {
      char16_t next = text[i + 1];
      if (next == u'&') {
        // "&&" is kept as both characters, so the section text still carries the escape.
        current += u"&&";
        ++i;
        continue;
      }
      // Markers match in either case, and any other '&' sequence stays in the text as written.
      int target = next == u'L' || next == u'l'   ? 0
                   : next == u'C' || next == u'c' ? 1
                   : next == u'R' || next == u'r' ? 2
                                                  : -1;
      if (target >= 0) {
        flush();
        section = target;
        // assigned records that a marker was seen, even if every section ends up empty.
        out.assigned = true;
        ++i;
        continue;
      }
    }
    current += text[i];
  }
  flush();
  return out;
}

}  // namespace numira::xlsx
