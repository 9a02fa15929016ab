/*
 * Converts values between kinds for formulas: texts become numbers, booleans or dates by the
 * user's regional settings, any value becomes text, and mixed values get one total order.
 * ConvertTypedText tries a number, then a currency amount, then the localized TRUE/FALSE words,
 * then a date, and stops at the first that succeeds. ValueToNumber tries only a number, then a
 * date. CompareValues upper-cases texts through UpperString first, so case never decides an order.
 */
#include "formula/coercion.h"

#include "platform/convert.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

// Upper-cased copy of a string value (comparisons ignore case).
Variant UpperString(const Variant& v) {
  // Non-strings pass through unchanged; only texts get an upper-cased copy.
  if (!v.IsString()) return v;
  return Variant(UpperCase(v.AsString()));
}

}  // namespace

bool TextToDateSerial(const std::u16string& text, double* serial) {
  double d = 0;
  if (!TryTextToDateTime(text, UserSettings(), &d)) return false;
  // Serials 1 to 60 are lowered by one, e.g. a text read as 45 gives 44, while 61 and above stay
  // as read.
  if (d >= 1 && d <= 60) d -= 1;
  // A text read as serial 1 becomes 0 here and is rejected, like any zero or negative serial.
  if (d <= 0) return false;
  *serial = d;
  return true;
}

bool ConvertTypedText(const std::u16string& text, Variant* out) {
  const RegionalSettings& s = UserSettings();
  double d = 0;
  // The typed-number syntax wins over every other reading of the text.
  if (TryTextToFloat(text, TypedNumberSyntax(s), &d)) {
    *out = Variant(d);
    return true;
  }
  std::u16string_view t = Trim(text);
  // The currency reading runs only when the regional currency string is set and appears in the
  // trimmed text.
  if (!s.currency_string.empty() &&
      t.find(s.currency_string) != std::u16string_view::npos) {
    std::u16string digits;
    bool negative = false;
    // Keeps only ASCII digits and the decimal separator, dropping the symbol and thousands
    // separators; a minus or an opening parenthesis anywhere makes the result negative, e.g.
    // "-$12.50" with '.' as separator gives digits "12.50" and then -12.5.
    for (char16_t c : t) {
      if (c == u'-' || c == u'(') negative = true;
      if (IsAsciiDigit(c) || c == s.decimal_separator) digits.push_back(c);
    }
    if (!digits.empty() && TryTextToFloat(digits, PlainNumberSyntax(s), &d)) {
      *out = Variant(negative ? -d : d);
      return true;
    }
  }
  // The localized boolean words match ignoring case, and only after the number and currency
  // readings failed.
  if (SameText(t, GetResourceText(sTrue))) {
    *out = Variant(true);
    return true;
  }
  if (SameText(t, GetResourceText(sFalse))) {
    *out = Variant(false);
    return true;
  }
  // The date reading gets the untrimmed text, and its result keeps the date-time type rather than
  // a plain number.
  if (TryTextToDateTime(text, s, &d)) {
    *out = Variant::DateTime(d);
    return true;
  }
  // Nothing matched, so `out` is left untouched.
  return false;
}

bool ValueToNumber(const Variant& v, double* out) {
  switch (v.type()) {
    // Empty and null read as 0.
    case Variant::Type::kEmpty:
    case Variant::Type::kNull:
      *out = 0;
      return true;
    case Variant::Type::kBoolean:
    case Variant::Type::kInteger:
    case Variant::Type::kFloat:
    case Variant::Type::kCurrency:
    case Variant::Type::kDateTime:
      *out = v.ToDouble();
      return true;
    case Variant::Type::kString: {
      // A text tries the number syntax first, then a date whose serial is used as read, without
      // the 1-to-60 shift of TextToDateSerial.
      if (TryTextToFloat(v.AsString(), TypedNumberSyntax(UserSettings()), out))
        return true;
      double serial;
      if (TryTextToDateTime(v.AsString(), UserSettings(), &serial)) {
        *out = serial;
        return true;
      }
      return false;
    }
    // Errors and other types fail, leaving `out` unset.
    default:
      return false;
  }
}

std::u16string ValueToText(const Variant& v) {
  const RegionalSettings& s = UserSettings();
  switch (v.type()) {
    case Variant::Type::kBoolean:
      return v.AsBoolean() ? u"TRUE" : u"FALSE";  // as the cell shows it
    case Variant::Type::kInteger:
      return IntegerToText(v.AsInteger());
    case Variant::Type::kFloat:
      return FloatToText(v.ToDouble(), s);
    case Variant::Type::kCurrency:
      return CurrencyToText(v.AsCurrency(), s);
    case Variant::Type::kDateTime:
      return DateTimeToText(v.ToDouble(), s);
    case Variant::Type::kString:
      return v.AsString();
    case Variant::Type::kError:
      return std::u16string(ErrorText(v.AsError()));
    // Empty, null and other types give an empty text.
    default:
      return {};
  }
}

int CompareValues(const Variant& a0, const Variant& b0) {
  Variant a = UpperString(a0), b = UpperString(b0);
  bool ae = a.IsEmptyOrNull(), be = b.IsEmptyOrNull();
  // Two empty or null values are equal whatever their types.
  if (ae && be) return 0;
  if (a.IsString() || b.IsString()) {
    if (a.IsString() && b.IsString()) {
      int c = CompareStr(a.AsString(), b.AsString());
      // Clamped to -1, 0 or 1 whatever magnitude CompareStr returns.
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const Variant& s = a.IsString() ? a : b;
    const Variant& o = a.IsString() ? b : a;
    int sign = a.IsString() ? 1 : -1;  // the sign of "string vs other"
    // Empty equals only the empty text and is below any other text, e.g. empty against "A" gives
    // sign -1 because the text is on the right.
    if (o.IsEmptyOrNull()) return s.AsString().empty() ? 0 : sign;
    return sign;  // numbers and booleans are smaller than any string
  }
  // Numbers below booleans; empty counts as 0.
  bool ab = a.IsBoolean(), bb = b.IsBoolean();
  // Booleans rank above every number. When either side is empty this is skipped, so FALSE against
  // empty compares as 0 with 0 and gives 0.
  if (ab != bb && !ae && !be) return ab ? 1 : -1;
  // Numbers, dates and booleans of the same rank compare by their double value.
  double x = a.ToDouble(), y = b.ToDouble();
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace numira
