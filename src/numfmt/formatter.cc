// Formatting a value with a compiled format: choosing the section, then
// concatenating the outputs of its parts.

#include <algorithm>
#include <cmath>

#include "numfmt/compiled_format.h"
#include "numfmt/date_code.h"
#include "platform/convert.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/variant.h"

namespace numira {
namespace numfmt {
namespace {

// Boolean texts are fixed, not translated.
constexpr std::u16string_view kTrueText = u"TRUE";
constexpr std::u16string_view kFalseText = u"FALSE";
// The same half-second step AppendDatePart uses, so designators and elapsed counts round as the
// clock beside them does.
constexpr double kHalfSecond = 0.5 / 86400;

// These kinds are formatted as numbers; a string given one of them is parsed by ToNumber first.
bool IsNumericKind(FormatValueKind kind) {
  return kind == FormatValueKind::kCurrency ||
         kind == FormatValueKind::kFloat ||
         kind == FormatValueKind::kDateTime ||
         kind == FormatValueKind::kInteger;
}

// Used when the caller passes kUnknown. Empty and null both count as blank, which FormatCompiled
// shows as no text.
FormatValueKind KindOf(const Variant& v) {
  switch (v.type()) {
    case Variant::Type::kEmpty:
    case Variant::Type::kNull:
      return FormatValueKind::kBlank;
    case Variant::Type::kBoolean:
      return FormatValueKind::kBoolean;
    case Variant::Type::kInteger:
      return FormatValueKind::kInteger;
    case Variant::Type::kFloat:
      return FormatValueKind::kFloat;
    case Variant::Type::kCurrency:
      return FormatValueKind::kCurrency;
    case Variant::Type::kDateTime:
      return FormatValueKind::kDateTime;
    case Variant::Type::kError:
      return FormatValueKind::kError;
    case Variant::Type::kString:
      return FormatValueKind::kString;
  }
  // Reached only for a type value outside the listed cases.
  return FormatValueKind::kString;
}

// A string is parsed with the regional typed-number syntax. An error value never converts, and the
// caller then reports an error with no text.
bool ToNumber(const Variant& v, const RegionalSettings& s, double* x) {
  if (v.IsString())
    return TryTextToFloat(v.AsString(), TypedNumberSyntax(s), x);
  if (v.IsError()) return false;
  *x = v.ToDouble();
  return true;
}

// Appends the value's own text: the boolean texts, an error's text, a
// string; false when the value does not fit its kind.
bool AppendPlainText(const Variant& v, FormatValueKind kind,
                     const RegionalSettings& s, std::u16string* out) {
  switch (kind) {
    case FormatValueKind::kBoolean:
      // Under the boolean kind, a number also shows as TRUE or FALSE depending on whether it is
      // nonzero.
      if (v.IsBoolean() || v.IsNumber()) {
        out->append(v.ToDouble() != 0 ? kTrueText : kFalseText);
        return true;
      }
      return false;
    case FormatValueKind::kError:
      if (v.IsError()) {
        out->append(ErrorText(v.AsError()));
        return true;
      }
      // An integer in [1, kErrorCodeCount) is read as an error code, so errors stored as numbers
      // still show their text.
      if (v.type() == Variant::Type::kInteger && v.AsInteger() >= 1 &&
          v.AsInteger() < kErrorCodeCount) {
        out->append(ErrorText(static_cast<ErrorCode>(v.AsInteger())));
        return true;
      }
      return false;
    default:
      break;
  }
  // For any other kind, the text follows the value's own type.
  switch (v.type()) {
    case Variant::Type::kString:
      out->append(v.AsString());
      return true;
    case Variant::Type::kBoolean:
      out->append(v.AsBoolean() ? kTrueText : kFalseText);
      return true;
    case Variant::Type::kError:
      out->append(ErrorText(v.AsError()));
      return true;
    case Variant::Type::kEmpty:
    case Variant::Type::kNull:
      // Empty and null add nothing but still succeed.
      return true;
    default:
      // Infinity and NaN have no text, so they fail.
      if (!std::isfinite(v.ToDouble())) return false;
      out->append(FloatToText(v.ToDouble(), s));
      return true;
  }
}

// Replaces every "@" of code by text.
void AppendWithAt(std::u16string_view code, std::u16string_view text,
                  std::u16string* out) {
  for (char16_t c : code) {
    if (c == u'@') {
      out->append(text);
    } else {
      out->push_back(c);
    }
  }
}

// Everything the parts of one section need to know about the value.
struct Context {
  const Variant* value;
  FormatValueKind kind;
  // When false, x, whole and fraction stay 0, and the digit and date parts fall back to the
  // value's own text.
  bool numeric;
  double x = 0;         // the section's value
  double whole = 0;     // what non-fraction parts show
  double fraction = 0;  // what fraction parts show
  // Asks the number part to keep a minus sign on a whole part of zero.
  bool keep_negative_zero = false;
  bool text_section = false;
  // The section's locale if it has one, else the caller's regional settings.
  const RegionalSettings* settings;
  DatePartOptions date;
};

// kError means the part wrote "#" and the section keeps only that; kFailure means the section
// stops with whatever it has already written.
enum class PartResult { kOk, kError, kFailure };

// A value that is not a number, in a digit or date part.
PartResult AppendNonNumeric(const Part& part, const Context& c,
                            std::u16string* out) {
  // In a text section, a string replaces each @ of the part's code; elsewhere, the value's plain
  // text replaces the whole part.
  if (c.kind == FormatValueKind::kString && c.text_section) {
    if (c.value->IsString()) {
      AppendWithAt(part.text, c.value->AsString(), out);
      return PartResult::kOk;
    }
    // A non-string value given the string kind is turned into text first and then placed at each
    // @.
    std::u16string text;
    if (!AppendPlainText(*c.value, c.kind, *c.settings, &text)) {
      return PartResult::kFailure;
    }
    AppendWithAt(part.text, text, out);
    return PartResult::kOk;
  }
  return AppendPlainText(*c.value, c.kind, *c.settings, out)
             ? PartResult::kOk
             : PartResult::kFailure;
}

PartResult Error(std::u16string* out) {
  out->push_back(u'#');
  return PartResult::kError;
}

// The negated comparison also treats NaN as outside the calendar.
bool OutsideCalendar(double x) { return !(x >= 0) || x >= kMaxDateSerial; }

// The fraction closest to f (0 <= f < 1) with a denominator up to
// max_denominator, by walking the mediants between 0/1 and 1/1. A run of
// mediants that move the same bound is taken in one step: within a run the
// last mediant is the closest.
void BestFraction(double f, double max_denominator, double* numerator,
                  double* denominator) {
  // Starts from the nearer of 0/1 and 1/1, so a denominator limit below 2, where the loop never
  // runs, still yields an answer.
  double best_n = std::fabs(f) < std::fabs(f - 1) ? 0 : 1;
  double best_d = 1;
  double best_distance = std::fabs(f - best_n);
  double a = 0, b = 1;  // lower bound a/b
  double c = 1, d = 1;  // upper bound c/d
  // For example, f = 0.3 with a limit of 10: the mediants 1/2 and 1/3 lie above f (a run of 2 that
  // sets the upper bound to 1/3). Then 1/4, 2/7 and 3/10 lie at or below f (a run of 3), which
  // gives 3/10, after which 13 exceeds the limit.
  for (int steps = 0; steps < 256 && b + d <= max_denominator; ++steps) {
    // upper means the next mediant lies above f, so it replaces c/d; otherwise it replaces a/b.
    const bool upper = (a + c) > f * (b + d);
    // same_way(k) tells whether the k-th mediant of the run still falls on the same side of f,
    // that is, whether it still moves the same bound.
    auto same_way = [&](double k) {
      return upper ? (k * a + c) > f * (k * b + d)
                   : !((a + k * c) > f * (b + k * d));
    };
    // k_max is the longest run that keeps the new denominator within max_denominator.
    const double k_max = std::floor(upper ? (max_denominator - d) / b
                                          : (max_denominator - b) / d);
    // The run's length from the bounds, then corrected with the walk's own
    // comparison (rounding can put the estimate one off).
    const double gap = upper ? f * b - a : c - f * d;
    double k = k_max;
    if (gap > 0) {
      double estimate =
          std::floor(upper ? (c - f * d) / gap : (f * b - a) / gap);
      // The estimate is kept at least 1 and never above k_max.
      if (estimate < k) k = std::max(estimate, 1.0);
    }
    double lo = 1, hi = 0;  // same_way(lo); !same_way(hi) when hi > 0
    // If k overshoots, the end of the run lies below k. If k + 1 still moves the same way, the
    // estimate fell short and the end lies between k + 1 and k_max. Otherwise k is exact.
    if (!same_way(k)) {
      hi = k;
    } else if (k < k_max && same_way(k + 1)) {
      lo = k + 1;
      if (!same_way(k_max)) hi = k_max;
      k = k_max;
    }
    if (hi > 0) {
      // Bisection keeps same_way(lo) true and same_way(hi) false until the two are adjacent; lo is
      // then the run's last mediant.
      while (hi - lo > 1) {
        double mid = std::floor((lo + hi) / 2);
        if (same_way(mid)) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      k = lo;
    }
    double n, m;
    if (upper) {
      n = k * a + c;
      m = k * b + d;
      c = n;
      d = m;
    } else {
      n = a + k * c;
      m = b + k * d;
      a = n;
      b = m;
    }
    // Only the endpoint of each run is compared with the best fraction so far.
    double distance = std::fabs(f - n / m);
    if (distance < best_distance) {
      best_distance = distance;
      best_n = n;
      best_d = m;
    }
  }
  *numerator = best_n;
  *denominator = best_d;
}

enum class FractionRounding { kNone, kPart, kWhole };

// What the section's fraction part makes of f (0 <= f < 1): 0, a proper
// fraction, or 1.
FractionRounding RoundedFraction(const Section& section, double f) {
  // Only the first fraction part decides. A section without one counts as having a proper
  // fraction, so nothing is carried.
  for (const Part& part : section.parts) {
    if (part.kind != PartKind::kFraction) continue;
    const FractionCode& code = *part.fraction;
    double n, d;
    if (code.divisor > 0) {
      d = code.divisor;
      // Rounds the same way AppendFraction does, so both agree on the numerator.
      n = std::nearbyint(f * d);
    } else {
      BestFraction(f, code.max_denominator, &n, &d);
    }
    // For example, 0.96 with a limit of 9: the walk reaches only 8/9, which is farther from 0.96
    // than the starting 1/1, so n == d and the caller carries one.
    if (n == 0) return FractionRounding::kNone;
    return n >= d ? FractionRounding::kWhole : FractionRounding::kPart;
  }
  return FractionRounding::kPart;
}

// Beside a number part, v is only the fraction. Without one, the whole value goes into the
// numerator: 1.5 with a limit of 9 gives 3/2.
bool AppendFraction(const FractionCode& code, double v, bool has_number_part,
                    const RegionalSettings& s, std::u16string* out) {
  const double a = std::fabs(v);
  double p, q;
  if (code.divisor > 0) {
    q = code.divisor;
    p = std::nearbyint(a * q);  // halves to even
  } else {
    const double whole = std::trunc(a);
    double n, d;
    BestFraction(a - whole, code.max_denominator, &n, &d);
    p = n + whole * d;
    q = d;
  }
  if (!std::isfinite(p)) return false;
  const size_t start = out->size();
  // The sign goes on the numerator unless the numerator is zero.
  if (!code.numerator.Format(v < 0 && p != 0 ? -p : p, s, out)) return false;
  // A zero numerator printed as blanks only, as from ?, gets a visible 0 in its last place.
  if (p == 0 && std::all_of(out->begin() + start, out->end(),
                            [](char16_t ch) { return ch == u' '; })) {
    if (out->size() == start) {
      out->push_back(u'0');
    } else {
      out->back() = u'0';
    }
  }
  out->push_back(u'/');
  const size_t denominator_start = out->size();
  if (!code.denominator.Format(q, s, out)) return false;
  size_t blanks = denominator_start;
  while (blanks < out->size() && (*out)[blanks] == u' ') ++blanks;
  if (blanks > denominator_start) {
    // Left-aligned denominator: its leading blanks go to its end.
    size_t count = blanks - denominator_start;
    out->erase(denominator_start, count);
    out->append(count, u' ');
  }
  // A denominator of 1 beside a whole number leaves no fraction to show, so the fraction's text is
  // blanked while keeping its width.
  if (q == 1 && has_number_part) {
    std::fill(out->begin() + start, out->end(), u' ');
  }
  return true;
}

PartResult FormatPart(const Part& part, uint8_t flags, const Context& c,
                      std::u16string* out) {
  const RegionalSettings& s = *c.settings;
  switch (part.kind) {
    case PartKind::kLiteral:
    case PartKind::kCurrencyTag:
      out->append(part.text);
      return PartResult::kOk;
    case PartKind::kNumber:
      if (!c.numeric) return AppendNonNumeric(part, c, out);
      if (!part.number->Format(c.whole, s, out, c.keep_negative_zero)) {
        return Error(out);
      }
      return PartResult::kOk;
    case PartKind::kDate:
      if (!c.numeric) return AppendNonNumeric(part, c, out);
      if (OutsideCalendar(c.whole)) return Error(out);
      AppendDatePart(part.text, DateNotation::kFormatCode, c.whole, c.date, s,
                     out);
      return PartResult::kOk;
    case PartKind::kText: {
      if (!c.numeric) return AppendNonNumeric(part, c, out);
      // A number in a text section shows as in the general format.
      std::u16string number;
      AppendGeneralNumber(c.x, s, &number);
      AppendWithAt(part.text, number, out);
      return PartResult::kOk;
    }
    case PartKind::kTimeDesignator: {
      if (!c.numeric) {
        out->append(part.text);
        return PartResult::kOk;
      }
      if (!(c.whole >= 0)) return Error(out);
      // The same rounding to the second as the clock beside it.
      double t = c.date.round_to_second ? c.whole + kHalfSecond : c.whole;
      // A time of day at or after noon picks the second designator text.
      out->append(t - std::floor(t) >= 0.5 ? part.text2 : part.text);
      return PartResult::kOk;
    }
    case PartKind::kElapsedHours:
    case PartKind::kElapsedMinutes:
    case PartKind::kElapsedSeconds: {
      if (!c.numeric) return PartResult::kOk;
      if (OutsideCalendar(c.whole)) return Error(out);
      double factor = part.kind == PartKind::kElapsedHours     ? 24
                      : part.kind == PartKind::kElapsedMinutes ? 1440
                                                               : 86400;
      // Rounded as the clock beside it is: to the second, or to the
      // millisecond when the section shows fractions of a second; so that
      // [h]:mm:ss shows 8:00:00 for 7:59:59.9997, not 7:00:00.
      double half = c.date.round_to_second ? kHalfSecond : kHalfSecond / 1000;
      double product = (c.whole + half) * factor;
      double whole = std::trunc(product);
      // A seconds count within 1e-9 below the next whole number is taken as that number, so
      // rounding error in the multiplication does not drop a second.
      if (part.kind == PartKind::kElapsedSeconds &&
          whole + 1 - product < 1e-9) {
        whole += 1;
      }
      AppendInteger(static_cast<int64_t>(whole), static_cast<int>(part.value),
                    out);
      return PartResult::kOk;
    }
    case PartKind::kMilliseconds:
      if (!c.numeric) return PartResult::kOk;
      if (OutsideCalendar(c.whole)) return Error(out);
      AppendSecondsWithFraction(c.whole, c.date.date_1904,
                                static_cast<int>(part.value),
                                s.decimal_separator, out);
      return PartResult::kOk;
    case PartKind::kWeekday: {
      if (!c.numeric) return PartResult::kOk;
      if (OutsideCalendar(c.whole)) return Error(out);
      // DayOfWeek counts 1 to 7 from Sunday, as SetDate uses it; minus one indexes the name
      // tables.
      int day = DayOfWeek(c.whole) - 1;
      // A value of 3 picks the short name; anything else picks the long one.
      out->append(part.value == 3 ? s.short_day_names[day]
                                  : s.long_day_names[day]);
      return PartResult::kOk;
    }
    case PartKind::kFullMonth:
    case PartKind::kMonthInitial: {
      if (!c.numeric) return PartResult::kOk;
      if (OutsideCalendar(c.whole)) return Error(out);
      const size_t start = out->size();
      // The long month name comes through the date code, so date_1904 and rounding apply as for
      // any other date part.
      AppendDatePart(u"MMMM", DateNotation::kFormatCode, c.whole, c.date, s,
                     out);
      if (part.kind == PartKind::kMonthInitial && out->size() > start) {
        char16_t first = (*out)[start];
        // A leading high surrogate keeps its pair, so the initial is a whole character.
        size_t length =
            first >= 0xD800 && first <= 0xDBFF && out->size() > start + 1 ? 2
                                                                          : 1;
        out->resize(start + length);
      }
      return PartResult::kOk;
    }
    case PartKind::kFraction:
      if (!c.numeric) return PartResult::kOk;
      if (!AppendFraction(*part.fraction, c.fraction,
                          (flags & kHasNumberPart) != 0, s, out)) {
        return Error(out);
      }
      return PartResult::kOk;
    case PartKind::kSystemShortDate:
    case PartKind::kSystemLongDate:
    case PartKind::kSystemLongTime: {
      // Booleans and errors show their text, as in any date part: a whole
      // column in the short date must not hide an error.
      if (!c.numeric) return AppendNonNumeric(part, c, out);
      if (OutsideCalendar(c.whole)) return Error(out);
      const std::u16string& picture =
          part.kind == PartKind::kSystemShortDate  ? s.short_date_format
          : part.kind == PartKind::kSystemLongDate ? s.long_date_format
                                                   : s.long_time_format;
      AppendDatePart(picture, DateNotation::kPicture, c.whole, c.date, s, out);
      return PartResult::kOk;
    }
    case PartKind::kPending:
      break;
  }
  // kPending, and any kind not handled above, ends the section as a failure.
  return PartResult::kFailure;
}

void FormatSection(const Section& section, const Variant& value,
                   FormatValueKind kind, bool numeric, double x,
                   const NumberFormatSettings& settings,
                   NumberFormatResult* result) {
  // An empty section shows nothing, and the result is marked as text.
  if (section.empty) {
    result->is_text = TriState::kTrue;
    return;
  }
  Context c;
  c.value = &value;
  c.kind = kind;
  c.numeric = numeric;
  c.text_section = (section.flags & kIsText) != 0;
  // A section-level locale overrides the caller's regional settings for every part of the section.
  c.settings = section.locale ? section.locale : settings.regional;
  c.date.date_1904 = settings.date_1904;
  c.date.round_to_second = (section.flags & kHasMilliseconds) == 0;
  c.date.twelve_hour = (section.flags & kHasTimeDesignator) != 0;
  if (numeric) {
    // Sections marked absolute format the magnitude only.
    if (section.absolute) x = std::fabs(x);
    c.x = c.whole = c.fraction = x;
    if (section.flags & kIsFraction) {
      // Without a number part, c.fraction keeps the full x, so AppendFraction puts the whole value
      // into the numerator.
      double whole = std::trunc(x);
      if (section.flags & kHasNumberPart) {
        // fabs makes the fraction of -2.25 equal to 0.25; whole carries the sign.
        double fraction = std::fabs(x - whole);
        // A fraction that rounds to a whole one carries into the whole part
        // (9.96 with "# ?/?" shows 10), one that rounds to none shows none.
        switch (RoundedFraction(section, fraction)) {
          case FractionRounding::kWhole:
            whole += x < 0 ? -1 : 1;
            fraction = 0;
            break;
          case FractionRounding::kNone:
            fraction = 0;
            break;
          case FractionRounding::kPart:
            break;
        }
        c.fraction = fraction;
        // -0.5 shows "- 1/2", not a positive half.
        c.keep_negative_zero = x < 0 && whole == 0 && fraction != 0;
      }
      c.whole = whole;
    }
  }
  std::u16string& text = result->text;
  bool sign_placed = false;
  // Parts append in order to result->text, and the first part that does not succeed ends the
  // section.
  for (const Part& part : section.parts) {
    const size_t start = text.size();
    PartResult r = FormatPart(part, section.flags, c, &text);
    if (r == PartResult::kOk) {
      // The minus of the number leads the whole text ("x"0 shows -x1).
      if (numeric && !sign_placed &&
          ((part.kind == PartKind::kNumber && part.number->has_placeholder()) ||
           part.kind == PartKind::kFraction)) {
        sign_placed = true;
        // start > 0 leaves a minus that is already at the front. For example, "x"0 with -1 first
        // gives x-1, and the minus then moves to give -x1.
        if (start > 0 && start < text.size() && text[start] == u'-') {
          text.erase(start, 1);
          text.insert(text.begin(), u'-');
        }
      }
      continue;
    }
    result->is_error = true;
    if (r == PartResult::kError) text.erase(0, start);  // the part's text alone
    break;
  }
  // A fraction section that printed only blanks, such as zero with ?-only placeholders, shows 0
  // before as many blanks as it printed.
  if (numeric && !result->is_error && (section.flags & kIsFraction) &&
      std::all_of(text.begin(), text.end(),
                  [](char16_t ch) { return ch == u' '; })) {
    const size_t length = text.size();
    text.assign(1, u'0');
    text.append(length, u' ');
  }
  // The color comes from the chosen section even when a part has failed.
  result->color = section.color;
}

// Numbers show in general form, and other values as their plain text.
void FormatGeneral(const Variant& value, FormatValueKind kind, bool numeric,
                   double x, const RegionalSettings& s,
                   NumberFormatResult* result) {
  if (numeric) {
    AppendGeneralNumber(x, s, &result->text);
    return;
  }
  if (!AppendPlainText(value, kind, s, &result->text)) {
    result->is_error = true;
    return;
  }
  // A leading apostrophe is dropped from strings here only, not in sections.
  if (kind == FormatValueKind::kString && !result->text.empty() &&
      result->text[0] == u'\'') {
    result->text.erase(0, 1);
  }
}

}  // namespace

// kNone holds for every value.
bool SectionCondition::Holds(double x) const {
  switch (op) {
    case Op::kLess:
      return x < value;
    case Op::kLessEqual:
      return x <= value;
    case Op::kGreater:
      return x > value;
    case Op::kGreaterEqual:
      return x >= value;
    case Op::kEqual:
      return x == value;
    case Op::kNotEqual:
      return x != value;
    case Op::kNone:
      break;
  }
  return true;
}

void FormatCompiled(const CompiledFormat& format, const Variant& value,
                    FormatValueKind kind, const NumberFormatSettings& settings,
                    NumberFormatResult* result) {
  result->Reset();
  if (kind == FormatValueKind::kUnknown) kind = KindOf(value);
  // A blank value gives an empty result with no error.
  if (kind == FormatValueKind::kBlank) return;
  const RegionalSettings& s = *settings.regional;
  const bool numeric = IsNumericKind(kind);
  double x = 0;
  if (numeric) {
    // A string that does not parse under a numeric kind, or an error value, gives an error with no
    // text.
    if (!ToNumber(value, s, &x)) {
      result->is_error = true;
      return;
    }
    // Infinite and NaN numbers show the text of the kNum error.
    if (!std::isfinite(x)) {
      result->is_error = true;
      result->text = ErrorText(ErrorCode::kNum);
      return;
    }
  }
  if (format.general) {
    FormatGeneral(value, kind, numeric, x, s, result);
    return;
  }
  const int count = format.section_count;
  int index = -1;  // -1: no section takes the value
  if (numeric && format.has_conditions) {
    // The first section whose condition holds, or the first without one;
    // the text section takes no numbers. When none does, the last one
    // that takes numbers shows it ("[>100]0" shows 5 as 5).
    int last = 0;
    // At most the first three sections are searched, and the scan stops at the first text section.
    for (int i = 0; i < std::min(count, 3) && index < 0; ++i) {
      const Section& section = format.sections[i];
      if (section.flags & kIsText) break;
      last = i;
      if (section.condition.op == SectionCondition::Op::kNone ||
          section.condition.Holds(x)) {
        index = i;
      }
    }
    if (index < 0) index = last;
  } else if (numeric) {
    // Without conditions, one section takes every number and two sections split at zero, with 0
    // going to the first. Three sections give positives, negatives and zero each their own; -3
    // picks index 1.
    if (count == 1) {
      index = 0;
    } else if (count == 2) {
      index = x >= 0 ? 0 : 1;
    } else {
      index = x > 0 ? 0 : x < 0 ? 1 : 2;
    }
  } else if (count == 1) {
    // A non-number takes a lone section only if that section is not a number section, or the
    // fourth section when there are four or more; otherwise its own text is shown.
    if ((format.sections[0].flags & kIsNumber) == 0) index = 0;
  } else if (count >= 4) {
    index = 3;
  }
  // When no section takes the value, its own text is shown.
  if (index < 0) {
    if (!AppendPlainText(value, kind, s, &result->text))
      result->is_error = true;
  } else {
    const Section& section = format.sections[index];
    if (kind == FormatValueKind::kString && !section.empty &&
        (section.flags & kIsText) == 0) {
      // Only text sections format strings.
      if (!AppendPlainText(value, kind, s, &result->text)) {
        result->is_error = true;
      }
    } else {
      FormatSection(section, value, kind, numeric, x, settings, result);
    }
  }
  // Marks the result as text after whichever path filled it; blank values have already returned.
  if (format.is_text) result->is_text = TriState::kTrue;
}

}  // namespace numfmt
}  // namespace numira
