// Text functions. Texts are UTF-16; positions count from 1 and lengths count
// code units, so LUNGHEZZA, TROVA and STRINGA.ESTRAI agree with each other.
#include "platform/text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "formula/coercion.h"
#include "formula/evaluator.h"
#include "formula/wildcard.h"
#include "functions/registration.h"
#include "numfmt/number_format.h"
#include "numfmt/predefined_formats.h"
#include "platform/convert.h"
#include "platform/locale.h"

namespace numira {
namespace {

// Longest text REPT may build.
constexpr double kMaxTextLength = 32767;

// A count or position argument truncated toward zero.
double Whole(double d) { return std::trunc(d); }

// The part of `s` from the 0-based position `from` on, at most `count`
// code units; both may be any non-negative whole numbers.
std::u16string Slice(const std::u16string& s, double from, double count) {
  // Both an empty count and a start past the end return empty text. This guard also keeps substr
  // from throwing when the start is beyond the size.
  if (from >= static_cast<double>(s.size()) || count <= 0) return {};
  size_t start = static_cast<size_t>(from);
  // The count is clamped to what remains before the cast to size_t, so a huge double never becomes
  // an out-of-range size. For example, size 5, from 2, count 1e20 gives n 3.
  size_t n = count >= static_cast<double>(s.size() - start)
                 ? s.size() - start
                 : static_cast<size_t>(count);
  return s.substr(start, n);
}

// --- Numbers as text (FISSO, VALUTA)
// ------------------------------------------

// x rounded to `decimals` decimals (a negative count rounds to tens,
// hundreds...), halves away from zero with the number formats' tolerance.
// False when the power of ten is out of range.
bool RoundDecimals(double x, int decimals, double* out) {
  // 10 raised to |decimals| overflows to infinity once |decimals| passes about 308.
  // ReadRoundedNumber lets values up to 400 through, so counts from 309 to 400 fail here rather
  // than in the caller.
  double scale = std::pow(10.0, std::abs(decimals));
  if (!std::isfinite(scale) || scale == 0) return false;
  // A negative count divides instead, which moves rounding to the left of the unit. For example, x
  // 1250 with decimals -2 gives y 12.5, then t 13, then 1300.
  double y = decimals >= 0 ? x * scale : x / scale;
  if (!std::isfinite(y) || std::fabs(y) >= 9007199254740992.0) {
    *out = x;  // no digits below the unit at this scale
    return true;
  }
  // Worked case: x 2.345 with decimals 2 makes y about 234.49999999999997. t is 234 and half is
  // 234.5. The tolerance is about 2.3e-13, so y counts as reaching the half, t becomes 235 and the
  // result is 2.35.
  double t = std::trunc(y);
  double half = t + (x < 0 ? -0.5 : 0.5);
  // The tolerance grows with the magnitude compared, so binary representation error near a half
  // still rounds away from zero. The floor of 1e-15 covers values near zero.
  double tolerance =
      std::max(1e-15, 1e-15 * std::min(std::fabs(y), std::fabs(half)));
  if (std::fabs(y) >= std::fabs(half) - tolerance) t += x < 0 ? -1 : 1;
  *out = decimals >= 0 ? t / scale : t * scale;
  // For example, x -0.001 with decimals 2 gives t -0.0, and -0.0 / 100 would otherwise push a
  // negative zero.
  if (*out == 0) *out = 0;  // no negative zero
  return true;
}

// x (already rounded) written with `decimals` decimals in the user's
// regional separators, grouped unless told otherwise.
std::u16string FixedDigits(double x, int decimals, bool grouping) {
  // Builds a format code rather than formatting digits by hand. Decimals 2 with grouping give
  // "#,##0.00", and 0 decimals without grouping give "0".
  std::u16string code = grouping ? u"#,##0" : u"0";
  if (decimals > 0) {
    code.push_back(u'.');
    code.append(static_cast<size_t>(decimals), u'0');
  }
  return FormatWithCode(Variant(x), code).text;
}

// Reads the number and the decimals of FISSO and VALUTA and rounds; false
// with the error pushed when reading or rounding fails.
bool ReadRoundedNumber(FormulaResult& r, double* x, int* decimals) {
  if (!r.Take(r.GetNumber(0), x)) return false;
  double d;
  // Following the absent/empty pattern noted at LeftOrRight, missing decimals default to 2 and an
  // empty argument gives 0.
  if (!r.Take(r.GetOptionalNumber(1, 2, 0), &d)) return false;
  d = Whole(d);
  // Bounding the value before the int cast keeps the cast in range; rounding still rejects counts
  // whose power of ten overflows.
  if (std::fabs(d) > 400) {
    r.PushError(ErrorCode::kNum);
    return false;
  }
  *decimals = static_cast<int>(d);
  if (!RoundDecimals(*x, *decimals, x)) {
    r.PushError(ErrorCode::kNum);
    return false;
  }
  return true;
}

// --- The functions
// ------------------------------------------------------------

void Char(FormulaResult& r) {
  double n;
  if (!r.Take(r.GetNumber(0), &n)) return;
  n = Whole(n);
  // The value is truncated first, so 65.9 becomes 65. The result is always a single UTF-16 code
  // unit.
  if (n < 1 || n > 255) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  r.PushValue(Variant(std::u16string(1, static_cast<char16_t>(n))));
}

void Clean(FormulaResult& r) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  // Removes every code unit below 32 and keeps everything else, including 127 and non-ASCII
  // controls.
  std::erase_if(s, [](char16_t c) { return c < 32; });
  r.PushValue(Variant(std::move(s)));
}

// The code of the first character; a surrogate pair is one character.
void Code(FormulaResult& r) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  if (s.empty()) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  // The unit count is not used, but CodePointAt still combines a leading surrogate pair into one
  // code.
  size_t units;
  r.PushValue(Variant(static_cast<double>(CodePointAt(s, 0, &units))));
}

void Concatenate(FormulaResult& r) {
  if (r.ArgumentCount() == 0) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  std::u16string out;
  for (int i = 0; i < r.ArgumentCount(); ++i) {
    // ForEachValue yields each value of argument i, so a range contributes every value in its
    // order. The first error aborts and is pushed instead of partial text.
    ErrorCode e = r.ForEachValue(i, [&](const Variant& v, ValueSource) {
      out += ValueToText(v);
      return true;
    });
    if (e != ErrorCode::kNone) return r.PushError(e);
  }
  r.PushValue(Variant(std::move(out)));
}

void Dollar(FormulaResult& r) {
  double x;
  int decimals;
  if (!ReadRoundedNumber(r, &x, &decimals)) return;
  // The absolute value is formatted so that the sign comes only from the negative currency
  // pattern. Negative decimals were already applied by rounding and show no decimals, e.g. -2
  // turns 1234.5 into 1,200.
  std::u16string number =
      FixedDigits(std::fabs(x), std::max(decimals, 0), true);
  const RegionalSettings& s = UserSettings();
  r.PushValue(Variant(
      x >= 0
          ? PositiveCurrencyText(s.currency_string, number, s.currency_format)
          : NegativeCurrencyText(s.currency_string, number,
                                 s.negative_currency_format)));
}

// Texts are identical when they are the same characters, case included:
// canonically equivalent forms (a precomposed "è" and "e" with a combining
// grave) count as the same text, while characters that collation ignores
// (control characters) still make texts differ.
bool SameCharacters(const std::u16string& a, const std::u16string& b) {
  if (a == b) return true;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // If the NFC normalizer cannot be obtained, texts that differ unit by unit are reported as
  // different.
  if (U_FAILURE(status)) return false;
  // This ICU constructor aliases the existing buffer read-only instead of copying it; a and b
  // outlive ua and ub.
  icu::UnicodeString ua(false, reinterpret_cast<const UChar*>(a.data()),
                        static_cast<int32_t>(a.size()));
  icu::UnicodeString ub(false, reinterpret_cast<const UChar*>(b.data()),
                        static_cast<int32_t>(b.size()));
  icu::UnicodeString na = nfc->normalize(ua, status);
  icu::UnicodeString nb = nfc->normalize(ub, status);
  // Status is checked once after both normalizations, so a failure in either one makes the texts
  // unequal.
  return U_SUCCESS(status) && na == nb;
}

void Exact(FormulaResult& r) {
  std::u16string a;
  if (!r.Take(r.GetString(0), &a)) return;
  std::u16string b;
  if (!r.Take(r.GetString(1), &b)) return;
  r.PushValue(Variant(SameCharacters(a, b)));
}

void Find(FormulaResult& r) {
  std::u16string sought;
  if (!r.Take(r.GetString(0), &sought)) return;
  std::u16string text;
  if (!r.Take(r.GetString(1), &text)) return;
  double start;
  if (!r.Take(r.GetOptionalNumber(2, 1, 0), &start)) return;
  start = Whole(start);
  // The start must fall inside the text, from 1 to its length in code units.
  if (start <= 0 || start > static_cast<double>(text.size())) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  // An empty search text is found right at the start position.
  if (sought.empty()) {
    r.PushValue(Variant(start));
    return;
  }
  // Plain, case-sensitive matching of code units, with no wildcards. For example,
  // FIND("b","abcb",3) searches from index 2, finds index 3 and returns 4.
  size_t at = text.find(sought, static_cast<size_t>(start) - 1);
  if (at == std::u16string::npos) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  r.PushValue(Variant(static_cast<double>(at + 1)));
}

void Fixed(FormulaResult& r) {
  double x;
  int decimals;
  if (!ReadRoundedNumber(r, &x, &decimals)) return;
  double no_grouping;
  if (!r.Take(r.GetOptionalNumber(2, 0, 0), &no_grouping)) return;
  // Any non-zero third argument turns grouping off, so FIXED(1234.567,1,1) gives "1234.6".
  r.PushValue(Variant(FixedDigits(x, std::max(decimals, 0), no_grouping == 0)));
}

// SINISTRA and DESTRA: the count is 1 when absent, 0 when empty.
void LeftOrRight(FormulaResult& r, bool right) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  double count;
  if (!r.Take(r.GetOptionalNumber(1, 1, 0), &count)) return;
  count = Whole(count);
  if (count < 0) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  // Counts at or beyond the length keep the whole text. RIGHT("abcd",2) takes substr(2), which is
  // "cd".
  if (count < static_cast<double>(s.size())) {
    size_t n = static_cast<size_t>(count);
    s = right ? s.substr(s.size() - n) : s.substr(0, n);
  }
  r.PushValue(Variant(std::move(s)));
}
void Left(FormulaResult& r) { LeftOrRight(r, false); }
void Right(FormulaResult& r) { LeftOrRight(r, true); }

void Len(FormulaResult& r) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  r.PushValue(Variant(static_cast<double>(s.size())));
}

void Lower(FormulaResult& r) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  r.PushValue(Variant(LowerCase(s)));
}

void Upper(FormulaResult& r) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  r.PushValue(Variant(UpperCase(s)));
}

void Mid(FormulaResult& r) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  double start;
  if (!r.Take(r.GetNumber(1), &start)) return;
  start = Whole(start);
  double count;
  if (!r.Take(r.GetNumber(2), &count)) return;
  count = Whole(count);
  if (start <= 0 || count < 0) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  // Slice takes a 0-based start, so MID("abcdef",3,2) becomes Slice(s,2,2), which is "cd". A start
  // past the end gives empty text, not an error.
  r.PushValue(Variant(Slice(s, start - 1, count)));
}

// A character has case when upper- or lower-casing changes it.
bool HasCase(std::u16string_view c) {
  // ASCII is answered directly, without calling the case conversions.
  if (c.size() == 1 && c[0] < 0x80) {
    return (c[0] >= u'a' && c[0] <= u'z') || (c[0] >= u'A' && c[0] <= u'Z');
  }
  return UpperCase(c) != c || LowerCase(c) != c;
}

void Proper(FormulaResult& r) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  // Lower-casing first means only letters after a caseless character are raised. For example,
  // "o'NEIL 2nd" becomes "O'Neil 2Nd", because the apostrophe, the space and the digit are
  // caseless.
  std::u16string lower = LowerCase(s);
  std::u16string out;
  out.reserve(lower.size());
  bool after_caseless = true;  // the first character counts as such
  for (size_t i = 0; i < lower.size();) {
    size_t units;
    // Stepping by code point hands a surrogate pair to UpperCase and HasCase whole.
    CodePointAt(lower, i, &units);
    std::u16string_view c(lower.data() + i, units);
    if (after_caseless) {
      out += UpperCase(c);
    } else {
      out += c;
    }
    after_caseless = !HasCase(c);
    i += units;
  }
  r.PushValue(Variant(std::move(out)));
}

void Replace(FormulaResult& r) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  std::u16string inserted;
  if (!r.Take(r.GetString(3), &inserted)) return;
  double start;
  if (!r.Take(r.GetNumber(1), &start)) return;
  start = Whole(start);
  double count;
  if (!r.Take(r.GetNumber(2), &count)) return;
  count = Whole(count);
  if (start <= 0 || count < 0) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  // A start past the end appends the new text, so REPLACE("abc",10,2,"x") gives "abcx".
  if (start - 1 >= static_cast<double>(s.size())) {
    s += inserted;
  } else {
    size_t at = static_cast<size_t>(start) - 1;
    // The removed count is clamped to what follows the start. REPLACE("abcdef",2,3,"X") removes
    // "bcd" and gives "aXef".
    size_t removed = count >= static_cast<double>(s.size() - at)
                         ? s.size() - at
                         : static_cast<size_t>(count);
    s.replace(at, removed, inserted);
  }
  r.PushValue(Variant(std::move(s)));
}

void Rept(FormulaResult& r) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  double count;
  if (!r.Take(r.GetNumber(1), &count)) return;
  count = Whole(count);
  // The limit is tested on the product before anything is built. A 3-unit text repeated 10923
  // times would need 32769 units, so it fails.
  if (count < 0 || count * static_cast<double>(s.size()) > kMaxTextLength) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  std::u16string out;
  // With empty text the product is always 0 and any count passes the check; skipping the loop
  // avoids repeating nothing that many times.
  if (!s.empty()) {
    size_t n = static_cast<size_t>(count);
    out.reserve(n * s.size());
    for (size_t k = 0; k < n; ++k) out += s;
  }
  r.PushValue(Variant(std::move(out)));
}

void Search(FormulaResult& r) {
  std::u16string sought;
  if (!r.Take(r.GetString(0), &sought)) return;
  std::u16string text;
  if (!r.Take(r.GetString(1), &text)) return;
  double start;
  // Both an absent and an empty start mean 1 here, unlike FIND, where an empty start fails the
  // range check.
  if (!r.Take(r.GetOptionalNumber(2, 1, 1), &start)) return;
  start = Whole(start);
  if (start < 1 || start > static_cast<double>(text.size())) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  if (sought.empty()) {
    r.PushValue(Variant(start));
    return;
  }
  // The text is upper-cased with unit positions kept, so an index found in the converted text maps
  // straight back to the original.
  int64_t at = WildcardPattern(sought).Find(UpperCaseKeepingPositions(text),
                                            static_cast<size_t>(start) - 1);
  if (at < 0) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  r.PushValue(Variant(static_cast<double>(at + 1)));
}

void Substitute(FormulaResult& r) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  std::u16string old_text;
  if (!r.Take(r.GetString(1), &old_text)) return;
  std::u16string new_text;
  if (!r.Take(r.GetString(2), &new_text)) return;
  // An instance of 0 stands for "replace every occurrence" and is only used when the fourth
  // argument is absent.
  double instance = 0;
  bool one = r.ArgumentExists(3);
  if (one) {
    if (!r.Take(r.GetNumber(3), &instance)) return;
    instance = Whole(instance);
    if (instance < 1) {
      r.PushError(ErrorCode::kValue);
      return;
    }
  }
  // An empty old text replaces nothing, whatever the instance.
  if (old_text.empty()) {
    r.PushValue(Variant(std::move(s)));
    return;
  }
  if (one) {
    // Occurrences may overlap: each search restarts one character after
    // the start of the previous occurrence.
    size_t at = s.find(old_text);
    // Worked case: SUBSTITUTE("aaa","aa","b",2) finds index 0, then searches from 1 and finds 1,
    // giving "ab". If there are fewer occurrences than the instance, the text is returned
    // unchanged.
    for (double k = 1; k < instance && at != std::u16string::npos; ++k) {
      at = s.find(old_text, at + 1);
    }
    if (at != std::u16string::npos) s.replace(at, old_text.size(), new_text);
    r.PushValue(Variant(std::move(s)));
    return;
  }
  std::u16string out;
  size_t from = 0;
  // Replacing all scans left to right without overlap, resuming after each match. For example,
  // "aaa" with "aa" becoming "b" gives "ba".
  for (size_t at = s.find(old_text); at != std::u16string::npos;
       at = s.find(old_text, from)) {
    out.append(s, from, at - from);
    out += new_text;
    from = at + old_text.size();
  }
  out.append(s, from);
  r.PushValue(Variant(std::move(out)));
}

void T(FormulaResult& r) {
  Variant v = r.GetArgument(0);
  if (v.IsError()) return r.PushValue(std::move(v));
  // Numbers and booleans become empty text; texts pass through unchanged.
  r.PushValue(v.IsString() ? v : Variant(std::u16string()));
}

void Text(FormulaResult& r) {
  if (r.ArgumentCount() == 0) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  Variant v = r.GetOptionalValue(0, Variant(0.0), Variant::Null());
  if (v.IsError()) return r.PushValue(std::move(v));
  std::u16string code;
  if (r.ArgumentExists(1) && !r.Take(r.GetString(1), &code)) return;
  // A number with an empty format code yields empty text. A text value with an empty code still
  // goes through FormatWithCode.
  if (code.empty() && v.IsNumber()) {
    r.PushValue(Variant(std::u16string()));
    return;
  }
  NumberFormatResult formatted = FormatWithCode(v, code);
  if (formatted.is_error) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  r.PushValue(Variant(std::move(formatted.text)));
}

// Leading and trailing characters up to the blank go; runs of blanks inside
// shrink to one.
void TrimSpaces(FormulaResult& r) {
  std::u16string s;
  if (!r.Take(r.GetString(0), &s)) return;
  // Only the ends are handled by Trim. The loop then drops each space that follows another space,
  // so "a   b" becomes "a b"; other blank characters inside are kept.
  std::u16string_view t = Trim(s);
  std::u16string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u' ' && i > 0 && t[i - 1] == u' ') continue;
    out.push_back(t[i]);
  }
  r.PushValue(Variant(std::move(out)));
}

// VALORE: a text, whether a constant or a cell's, read as typed input, then
// as a date or time; a number as it is.
void Value(FormulaResult& r) {
  Variant v = r.GetArgument(0);
  if (v.IsError()) return r.PushValue(std::move(v));
  // Non-text values take the strict numeric conversion, which may itself push an error.
  if (!v.IsString()) return r.PushNumber(r.GetStrictNumber(0));
  const std::u16string& text = v.AsString();
  double d;
  // The order matters: text that parses as a number in either syntax is never tried as a date or
  // time.
  if (TryTextToFloat(text, PlainNumberSyntax(UserSettings()), &d) ||
      TryTextToFloat(text, TypedNumberSyntax(UserSettings()), &d) ||
      TextToDateSerial(text, &d)) {
    return r.PushNumber(d);
  }
  r.PushError(ErrorCode::kValue);
}

}  // namespace

void RegisterTextFunctions(FunctionsRepository& repository) {
  // Implementations are keyed by English names. LEFT and RIGHT share LeftOrRight, and TRIM maps to
  // TrimSpaces.
  repository.SetImplementation(u"CHAR", Char, "V");
  repository.SetImplementation(u"CLEAN", Clean, "V");
  repository.SetImplementation(u"CODE", Code, "V");
  repository.SetImplementation(u"CONCATENATE", Concatenate, "U");
  repository.SetImplementation(u"DOLLAR", Dollar, "Vv");
  repository.SetImplementation(u"EXACT", Exact, "VV");
  repository.SetImplementation(u"FIND", Find, "VVv");
  repository.SetImplementation(u"FIXED", Fixed, "Vvv");
  repository.SetImplementation(u"LEFT", Left, "Vv");
  repository.SetImplementation(u"LEN", Len, "V");
  repository.SetImplementation(u"LOWER", Lower, "V");
  repository.SetImplementation(u"MID", Mid, "VVV");
  repository.SetImplementation(u"PROPER", Proper, "V");
  repository.SetImplementation(u"REPLACE", Replace, "VVVV");
  repository.SetImplementation(u"REPT", Rept, "VV");
  repository.SetImplementation(u"RIGHT", Right, "Vv");
  repository.SetImplementation(u"SEARCH", Search, "VVv");
  repository.SetImplementation(u"SUBSTITUTE", Substitute, "VVVv");
  repository.SetImplementation(u"T", T, "V");
  repository.SetImplementation(u"TEXT", Text, "VV");
  repository.SetImplementation(u"TRIM", TrimSpaces, "V");
  repository.SetImplementation(u"UPPER", Upper, "V");
  repository.SetImplementation(u"VALUE", Value, "V");
}

}  // namespace numira
