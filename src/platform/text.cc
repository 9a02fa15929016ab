/*
 * Text helpers over UTF-16 strings: case mapping, comparison, conversion to and from UTF-8,
 * surrogate pair handling, trimming and "%d"/"%s" substitution. ASCII-only input takes plain
 * loops. Other input goes to ICU, which uses the locale name from UserSettings for case mapping
 * and a per-thread collator for comparison. That collator is rebuilt when the name changes.
 * CompareText and SameText ignore case; CompareStr does not.
 */
#include "platform/text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <memory>
#include <mutex>

#include "platform/locale.h"

namespace numira {
namespace {

// The pointer casts between char16_t and UChar below rely on the two having the same size.
static_assert(sizeof(UChar) == sizeof(char16_t));

// Reinterprets the view's units in place; no terminator is needed because every ICU call here also
// passes the length.
const UChar* U(std::u16string_view s) {
  return reinterpret_cast<const UChar*>(s.data());
}

bool IsAscii(std::u16string_view s) {
  for (char16_t c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// One collator per thread and locale name; the locale rarely changes.
icu::Collator* Collator(bool ignore_case) {
  // Cached per thread, so no lock is needed; locale_name records the locale both collators were
  // built for.
  thread_local std::string locale_name;
  thread_local std::unique_ptr<icu::Collator> secondary;
  thread_local std::unique_ptr<icu::Collator> tertiary;
  // Read on every call, so after SetUserSettings or a ScopedRegionalSettings the next comparison
  // in each thread rebuilds both collators.
  const std::string& wanted = UserSettings().icu_locale;
  if (!secondary || locale_name != wanted) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc(wanted.c_str());
    secondary.reset(icu::Collator::createInstance(loc, status));
    // A locale ICU cannot open falls back to the root collation.
    if (U_FAILURE(status) || !secondary) {
      status = U_ZERO_ERROR;
      secondary.reset(
          icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Secondary strength tells accents apart but not case, so "a" equals "A" yet differs from "à";
    // the tertiary clone adds case.
    secondary->setStrength(icu::Collator::SECONDARY);
    tertiary.reset(secondary->clone());
    tertiary->setStrength(icu::Collator::TERTIARY);
    locale_name = wanted;
  }
  return ignore_case ? secondary.get() : tertiary.get();
}

std::u16string MapCase(std::u16string_view text, bool upper) {
  if (IsAscii(text)) {
    std::u16string out(text);
    for (char16_t& c : out) {
      if (upper && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      if (!upper && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return out;
  }
  // The first try leaves room for 8 more units, since mappings such as "ß" to "SS" lengthen text.
  // On overflow ICU reports the needed length, and the second attempt uses exactly that.
  std::u16string out(text.size() + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const char* loc = UserSettings().icu_locale.c_str();
    int32_t n =
        upper ? u_strToUpper(reinterpret_cast<UChar*>(out.data()),
                             static_cast<int32_t>(out.size()), U(text),
                             static_cast<int32_t>(text.size()), loc, &status)
              : u_strToLower(reinterpret_cast<UChar*>(out.data()),
                             static_cast<int32_t>(out.size()), U(text),
                             static_cast<int32_t>(text.size()), loc, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(n), u'\0');
      continue;
    }
    // Any other ICU failure returns the text unmapped rather than a partial result.
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  return std::u16string(text);
}

}  // namespace

char16_t AsciiUpper(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

std::u16string AsciiUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = AsciiUpper(c);
  return out;
}

// Needs i < s.size(). A high surrogate followed by a low one yields one code point with units 2:
// D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Any other unit, a lone surrogate
// included, is returned as is with units 1.
char32_t CodePointAt(std::u16string_view s, size_t i, size_t* units) {
  if (IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
    *units = 2;
    return 0x10000 + ((static_cast<char32_t>(s[i]) - 0xD800) << 10) +
           (s[i + 1] - 0xDC00);
  }
  *units = 1;
  return s[i];
}

// The inverse of CodePointAt: 0x1F600 becomes 0xF600 after the subtraction, then D800 + 0x3D and
// DC00 + 0x200.
void AppendCodePoint(char32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
    return;
  }
  c -= 0x10000;
  out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate cannot travel in UTF-8
    }
    // Each code point takes 1 to 4 bytes by range; U+00E9 is below 0x800 and becomes C3 A9.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  // A bad lead byte costs one U+FFFD and one byte. A truncated or broken sequence gives one U+FFFD
  // for the lead only, so its trailing bytes are read again as bad leads and give one U+FFFD each.
  while (p < end) {
    uint32_t c = *p++;
    int extra = 0;
    if (c < 0x80) {
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      c &= 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      c &= 0x07;
      extra = 3;
    } else {
      out.push_back(u'\uFFFD');
      continue;
    }
    bool ok = end - p >= extra;
    for (int i = 0; ok && i < extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) ok = false;
    }
    if (!ok) {
      out.push_back(u'\uFFFD');
      continue;
    }
    // For F0 9F 98 80 the lead leaves 0, and the continuations give 0x1F, 0x7D8 and 0x1F600, which
    // is then split into D83D DE00.
    for (int i = 0; i < extra; ++i) c = (c << 6) | (*p++ & 0x3F);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else if (c > 0x10FFFF) {
      out.push_back(u'\uFFFD');
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::u16string UpperCase(std::u16string_view text) {
  return MapCase(text, true);
}
std::u16string LowerCase(std::u16string_view text) {
  return MapCase(text, false);
}

// Keeps the output the same length as the input, so an index into one is valid in the other. Each
// code point goes through the one-to-one u_toupper, and a result needing a different number of
// units than the original is dropped for the original.
void UpperCaseKeepingPositions(std::u16string_view text, std::u16string* out) {
  out->clear();
  out->reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] < 0x80) {
      out->push_back(AsciiUpper(text[i++]));
      continue;
    }
    size_t units;
    char32_t c = CodePointAt(text, i, &units);
    auto u = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    if ((u < 0x10000 ? 1u : 2u) != units) u = c;
    AppendCodePoint(u, out);
    i += units;
  }
}

std::u16string UpperCaseKeepingPositions(std::u16string_view text) {
  std::u16string out;
  UpperCaseKeepingPositions(text, &out);
  return out;
}

std::u16string FoldCase(std::u16string_view text) {
  // This path must agree with SameText's ASCII comparison, which also upper-cases.
  if (IsAscii(text)) {
    std::u16string out(text);
    for (char16_t& c : out) c = AsciiUpper(c);
    return out;
  }
  // Upper-casing with the locale folds the same way SameText compares.
  return UpperCase(text);
}

bool SameText(std::u16string_view a, std::u16string_view b) {
  // ASCII strings of different lengths never match. Mixed input goes to the case-blind collator,
  // which may rank strings of different lengths equal.
  if (IsAscii(a) && IsAscii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
  }
  return CompareText(a, b) == 0;
}

int CompareText(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r =
      Collator(true)->compare(U(a), static_cast<int32_t>(a.size()), U(b),
                              static_cast<int32_t>(b.size()), status);
  // Maps ICU's result to -1, 0 or 1; status is not consulted.
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

int CompareStr(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r =
      Collator(false)->compare(U(a), static_cast<int32_t>(a.size()), U(b),
                               static_cast<int32_t>(b.size()), status);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Strips units up to the space, control characters included, but not other Unicode spaces such as
// U+00A0. The result is a view into text and is valid only as long as text is.
std::u16string_view Trim(std::u16string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] <= u' ') ++b;
  while (e > b && text[e - 1] <= u' ') --e;
  return text.substr(b, e - b);
}

std::u16string FormatText(std::u16string_view pattern, long long value) {
  // to_string gives ASCII digits, with a leading '-' for negative values, so the widening is
  // exact.
  return FormatText(pattern, AsciiToUtf16(std::to_string(value)));
}

// Every "%d" and "%s" takes the same value, "%%" gives "%", and a '%' before anything else or at
// the end is copied as is. The value is not scanned again. For example, " and %d more" with 12
// gives " and 12 more".
std::u16string FormatText(std::u16string_view pattern,
                          std::u16string_view value) {
  std::u16string out;
  out.reserve(pattern.size() + value.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size()) {
      char16_t f = pattern[i + 1];
      if (f == u'd' || f == u's') {
        out.append(value);
        ++i;
        continue;
      }
      if (f == u'%') {
        out.push_back(u'%');
        ++i;
        continue;
      }
    }
    out.push_back(pattern[i]);
  }
  return out;
}

// Widens each char to one UTF-16 unit, which carries ASCII text over unchanged.
std::u16string AsciiToUtf16(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace numira
