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

// printf-like filling of a resource text's single "%d" or "%s".
std::u16string FormatText(std::u16string_view pattern, long long value);
std::u16string FormatText(std::u16string_view pattern,
                          std::u16string_view value);

// ASCII-only helpers for fixed texts.
std::u16string AsciiToUtf16(std::string_view text);
char16_t AsciiUpper(char16_t c);

}  // namespace numira

#endif  // NUMIRA_PLATFORM_TEXT_H_
