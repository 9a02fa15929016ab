// UTF-16 text helpers: conversion at the edges, locale-aware casing and
// comparison (ICU), and the small string utilities the model shares.
#ifndef NUMIRA_PLATFORM_TEXT_H_
#define NUMIRA_PLATFORM_TEXT_H_

#include <string>
#include <string_view>

namespace numira {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// Full Unicode case mapping under the user's locale (ß upper-cases to SS).
std::u16string UpperCase(std::u16string_view text);
std::u16string LowerCase(std::u16string_view text);

// Upper case character by character with the simple mapping, so that every
// position of the result is the same position of the text (ß stays ß): for
// searching and matching texts.
std::u16string UpperCaseKeepingPositions(std::u16string_view text);
void UpperCaseKeepingPositions(std::u16string_view text, std::u16string* out);

// Case-insensitive equality as names, sheet names and function names use it:
// case differs, accents do not (città == CITTÀ, citta != città).
bool SameText(std::u16string_view a, std::u16string_view b);

// Locale-aware ordering ignoring case: < 0, 0 or > 0.
int CompareText(std::u16string_view a, std::u16string_view b);

// Case-sensitive locale-aware ordering (for sorting texts that differ only by
// case consistently).
int CompareStr(std::u16string_view a, std::u16string_view b);

// Key for hashing texts case-insensitively: the case-folded text.
std::u16string FoldCase(std::u16string_view text);

// Removes leading and trailing characters <= U+0020.
std::u16string_view Trim(std::u16string_view text);

inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Upper case of the letters a-z only (names, column letters, codes).
char16_t AsciiUpper(char16_t c);
std::u16string AsciiUpper(std::u16string_view text);
inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// UTF-16 surrogate pairs: a character above U+FFFF takes two code units.
inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// The code point at `i` and the number of code units it takes.
char32_t CodePointAt(std::u16string_view s, size_t i, size_t* units);
// The number of code units of the character at `i` (2 for a whole pair).
inline size_t CharacterUnits(std::u16string_view s, size_t i) {
  return IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])
             ? 2
             : 1;
}
void AppendCodePoint(char32_t c, std::u16string* out);

// printf-like filling of a resource text's single "%d" or "%s".
std::u16string FormatText(std::u16string_view pattern, long long value);
std::u16string FormatText(std::u16string_view pattern,
                          std::u16string_view value);

// ASCII-only helpers for fixed texts.
std::u16string AsciiToUtf16(std::string_view text);
char16_t AsciiUpper(char16_t c);

}  // namespace numira

#endif  // NUMIRA_PLATFORM_TEXT_H_
