/*
 * Turns digit-placeholder format codes into text for numbers. The NumberCode constructor scans a
 * code once into integer, fraction and exponent token lists, a shared literal buffer and flags.
 * Format divides by the divisor and then takes one of two routes: codes with '?' are formatted
 * directly and their zeros blanked, and all other codes are reduced to 15 significant digits and
 * sent through FormatReduced. AppendDigitText rounds the magnitude into a Digits record, by a
 * 53-bit integer path or a 15-digit text path, and AppendInteger and AppendFraction walk the
 * tokens to place digits, separators and literals. AppendGeneralNumber picks one of a set of
 * prebuilt codes for the general format.
 */
#include "numfmt/number_code.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/locale.h"

namespace numira {
namespace numfmt {
namespace {

// Powers of ten up to 1e22 are exact doubles, so scaling by one entry is a single correctly
// rounded operation; kMaxExactPow10 is the last index.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPow10 = 22;
// Integer powers of ten used to split a rounded scaled value into whole and fraction digits; the
// last entry matches kMaxFastDecimals.
constexpr uint64_t kPow10Int[] = {1ull,
                                  10ull,
                                  100ull,
                                  1000ull,
                                  10000ull,
                                  100000ull,
                                  1000000ull,
                                  10000000ull,
                                  100000000ull,
                                  1000000000ull,
                                  10000000000ull,
                                  100000000000ull,
                                  1000000000000ull,
                                  10000000000000ull,
                                  100000000000000ull,
                                  1000000000000000ull};
constexpr int kMaxFastDecimals = 15;
// Above 2^53 doubles no longer hold every integer, so the fast path in Digits::Make stops there.
constexpr double kTwoPow53 = 9007199254740992.0;

// Rounds y >= 0 to a whole number, halves away from zero, with a relative
// tolerance of 1E-15 so that 1.005 shown with two decimals gives 1.01. The
// tolerance stays below a quarter: from 2.5E14 on it would otherwise round
// whole numbers up (1.5E15 showing as 1500000000000001).
double RoundHalfAway(double y) {
  double t = std::trunc(y);
  double half = t + 0.5;
  // The tolerance is relative to the smaller of y and the half, and at least 1E-15; e.g. y =
  // 100.49999999999999 (1.005 * 100) gives t = 100, half 100.5 and a tolerance near 1E-13, so y
  // counts as reaching the half and the result is 101.
  double tolerance = std::clamp(1e-15 * std::min(y, half), 1e-15, 0.25);
  if (y >= half - tolerance) t += 1;
  return t;
}

// a * 10^p without overflowing in between.
double ScalePow10(double a, int p) {
  // Steps of 1e22 keep each intermediate in range; e.g. p = 30 multiplies by 1e22 and then by 1e8.
  while (p > kMaxExactPow10) {
    a *= 1e22;
    p -= kMaxExactPow10;
  }
  while (p < -kMaxExactPow10) {
    a /= 1e22;
    p += kMaxExactPow10;
  }
  return p >= 0 ? a * kPow10[p] : a / kPow10[-p];
}

// floor(log10(a)) or one less, for a normal a > 0, from its binary exponent.
int DecimalExponentEstimate(double a) {
  // The biased exponent field minus 1023 is the power of two of a normal double; the multiplier
  // turns it into a decimal exponent, and ignoring the mantissa's factor of 1 to 2 is why the
  // result can be one low.
  int binary =
      static_cast<int>((std::bit_cast<uint64_t>(a) >> 52) & 0x7FF) - 1023;
  return static_cast<int>(std::floor(binary * 0.30102999566398120));
}

// A zero exponent field means subnormal (or zero), where the field no longer gives the magnitude,
// so FloorLog10 uses log10 instead.
bool IsSubnormal(double a) {
  return (std::bit_cast<uint64_t>(a) >> 52 & 0x7FF) == 0;
}

// a * 10^p for |p| <= kMaxExactPow10, correctly rounded.
double ScaleExact(double a, int p) {
  return p >= 0 ? a * kPow10[p] : a / kPow10[-p];
}

// The decimal exponent of a > 0 (1 <= a / 10^e < 10).
int FloorLog10(double a) {
  // The estimate can be one low, so the scaled mantissa m corrects e by one step; e.g. 999 gives
  // estimate 2 and m = 9.99, which is kept, while 1000 gives estimate 2 and m = 10, so e becomes
  // 3.
  int e = IsSubnormal(a) ? static_cast<int>(std::floor(std::log10(a)))
                         : DecimalExponentEstimate(a);
  double m = ScalePow10(a, -e);
  if (m >= 10) {
    ++e;
  } else if (m < 1) {
    --e;
  }
  return e;
}

// Rounds toward minus infinity for b > 0; e.g. FloorDiv(-1, 3) = -(3 / 3) = -1, where -1 / 3 gives
// 0.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// 15 significant digits of a > 0 and the decimal exponent of the first one.
int SignificantDigits(double a, char digits[15]) {
  // With precision 14, to_chars writes one digit, a point, 14 digits, 'e', a sign and the exponent
  // digits, so the point at buf[1] is skipped and the sign sits at buf + 17.
  char buf[48];
  auto result = std::to_chars(buf, buf + sizeof buf, a,
                              std::chars_format::scientific, 14);
  // buf holds d.dddddddddddddde[+-]xx
  digits[0] = buf[0];
  for (int i = 1; i < 15; ++i) digits[i] = buf[i + 1];
  int exponent = 0;
  const char* e = buf + 17;  // after the 'e'
  // from_chars parses the digits only, so the sign is read and stepped over first.
  bool negative = e < result.ptr && *e == '-';
  if (e < result.ptr && (*e == '-' || *e == '+')) ++e;
  std::from_chars(e, result.ptr, exponent);
  return negative ? -exponent : exponent;
}

bool IsPlaceholder(char16_t c) { return c == u'0' || c == u'#' || c == u'?'; }

}  // namespace

// The decimal digits of a rounded non-negative value: the integer digits
// (no leading zeros, none for zero) and exactly frac_count fraction digits.
// Digits beyond the stored ones are zeros.
struct NumberCode::Digits {
  // The fast path writes integer digits downwards from buf + 32 and fraction digits upwards from
  // there; the slow path keeps its 15 significant digits at the start.
  char buf[64];
  const char* int_digits = buf;
  int int_stored = 0;
  int int_zeros = 0;  // zeros after the stored integer digits
  const char* frac_digits = buf;
  int frac_lead = 0;  // zeros before the stored fraction digits
  int frac_stored = 0;
  // True when every shown digit is zero after rounding; this decides whether a minus sign is
  // printed.
  bool zero = true;

  int IntLength() const { return int_stored + int_zeros; }
  char IntDigit(int i) const { return i < int_stored ? int_digits[i] : '0'; }
  // Positions before frac_lead or past the stored digits read as '0'; e.g. 0.00123 has frac_lead
  // 2, so FracDigit(2) is '1'.
  char FracDigit(int i) const {
    i -= frac_lead;
    return i >= 0 && i < frac_stored ? frac_digits[i] : '0';
  }

  // Rounds a >= 0 to n decimals, halves away from zero.
  void Make(double a, int n) {
    if (n <= kMaxFastDecimals) {
      // a * 10^n rounds to an integer t whose last n decimal digits are the fraction; e.g. 12.345
      // with n = 2 gives y close to 1234.5, t = 1235, whole 12 and fraction 35.
      double y = a * kPow10[n];
      if (y < kTwoPow53) {
        uint64_t t = static_cast<uint64_t>(RoundHalfAway(y));
        uint64_t whole = t / kPow10Int[n];
        uint64_t fraction = t % kPow10Int[n];
        char* p = buf + 32;
        int length = 0;
        // A whole part of zero writes no digit, so zero has no integer digits, as the struct's
        // comment says.
        for (; whole != 0; whole /= 10, ++length) {
          *--p = static_cast<char>('0' + whole % 10);
        }
        int_digits = p;
        int_stored = length;
        int_zeros = 0;
        char* f = buf + 32;
        // Fills the n fraction digits from the right, with leading zeros; e.g. fraction 5 with n =
        // 3 gives "005".
        for (int i = n - 1; i >= 0; --i, fraction /= 10) {
          f[i] = static_cast<char>('0' + fraction % 10);
        }
        frac_digits = f;
        frac_lead = 0;
        frac_stored = n;
        zero = t == 0;
        return;
      }
    }
    // Reached when n exceeds 15 or when a * 10^n reaches 2^53.
    MakeSlow(a, n);
  }

  // Values too large or too precise for 53-bit integers: 15 significant
  // digits, rounded as text.
  void MakeSlow(double a, int n) {
    int_stored = int_zeros = frac_lead = frac_stored = 0;
    zero = true;
    // Zero and non-finite input leave every count at zero, with zero still set.
    if (a == 0 || !std::isfinite(a)) return;
    char* sig = buf;
    int exponent = SignificantDigits(a, sig);
    int count = 15;
    // The first digit stands for 10^exponent and the last decimal for 10^-n, so exponent + n + 1
    // digits stay; e.g. 1234.5678 with n = 2 keeps 6 and rounds to "123457". The sum is taken in
    // long long to keep a large n from overflowing.
    long long keep = static_cast<long long>(exponent) + n + 1;
    if (keep <= 0) {
      // keep = 0 puts the first digit just right of the last decimal, so a digit of 5 or more
      // becomes one unit of that decimal; e.g. 0.006 with n = 2 has exponent -3 and shows 0.01.
      // Any smaller value stays zero.
      if (keep < 0 || sig[0] < '5') return;
      sig[0] = '1';  // rounds up to one unit of the last decimal
      count = 1;
      exponent = -n;
    } else if (keep < count) {
      // A carry turns trailing nines into zeros, and a carry out of the first digit makes it 1 and
      // raises the exponent; e.g. 9.996 with n = 2 becomes "100" with exponent 1, which shows as
      // 10.00.
      bool up = sig[keep] >= '5';
      count = static_cast<int>(keep);
      if (up) {
        int i = count - 1;
        while (i >= 0 && sig[i] == '9') sig[i--] = '0';
        if (i >= 0) {
          ++sig[i];
        } else {
          sig[0] = '1';
          ++exponent;
        }
      }
    }
    zero = false;
    // The first exponent + 1 digits are integer digits, and int_zeros pads them when fewer are
    // stored; e.g. 1.5e20 stores 15 digits and adds 6 zeros, giving 21 integer digits.
    if (exponent >= 0) {
      int_digits = sig;
      int_stored = std::min(count, exponent + 1);
      int_zeros = exponent + 1 - int_stored;
      frac_digits = sig + int_stored;
      frac_stored = count - int_stored;
      frac_lead = 0;
    } else {
      // Below one there are no integer digits, and -exponent - 1 zeros come before the first
      // stored fraction digit.
      frac_digits = sig;
      frac_stored = count;
      frac_lead = -exponent - 1;
    }
  }
};

NumberCode::NumberCode(std::u16string_view code, double divisor)
    : code_(code), divisor_(divisor) {
  // A single pass puts each placeholder into the token list of the current section (integer, then
  // fraction after the decimal point, then exponent). Every other character gathers in literals_
  // until flush turns the pending run into one kLiteral token.
  enum State { kInt, kFrac, kExp } state = kInt;
  std::vector<Token>* tokens = &int_tokens_;
  size_t literal_start = 0;
  // flush runs before each placeholder and each section switch, so literal tokens keep their place
  // between digits; tokens hold offsets into literals_, which only grows.
  auto flush = [&] {
    if (literals_.size() > literal_start) {
      tokens->push_back(
          {Token::kLiteral, static_cast<uint32_t>(literal_start),
           static_cast<uint32_t>(literals_.size() - literal_start)});
    }
    literal_start = literals_.size();
  };
  bool seen_dot = false;
  bool int_placeholder_seen = false;
  bool comma_pending = false;
  const size_t n = code.size();
  size_t i = 0;
  while (i < n) {
    char16_t c = code[i];
    // Quoted text is copied without its quotes; an unclosed quote runs to the end, and i = end + 1
    // then ends the loop.
    if (c == u'\'' || c == u'"') {
      size_t end = code.find(c, i + 1);
      if (end == std::u16string_view::npos) end = n;
      literals_.append(code.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    // In the exponent section placeholders make no tokens; they fall through and are kept as
    // literal text.
    if (state != kExp && IsPlaceholder(c)) {
      flush();
      // '?' is stored as kZero so that it prints a digit; BlankQuestionZeros later turns its zeros
      // into blanks.
      tokens->push_back({c == u'#' ? Token::kHash : Token::kZero, 0, 0});
      has_placeholder_ = true;
      if (c == u'?') has_question_ = true;
      if (state == kInt) {
        ++int_placeholders_;
        // A comma turns grouping on only when a placeholder follows it; e.g. "#,##0" sets grouping
        // at the second '#', while "0," leaves grouping off.
        if (comma_pending) grouping_ = true;
        int_placeholder_seen = true;
      } else {
        ++frac_placeholders_;
      }
      ++i;
      continue;
    }
    if (c == u',') {
      // Commas switch grouping on (between placeholders) or scale; they
      // never print.
      if (state == kInt && int_placeholder_seen) comma_pending = true;
      ++i;
      continue;
    }
    // Only the first '.' can be the decimal point, and only at the start or after a placeholder or
    // a blank; a rejected '.' and every later one become literals.
    if (c == u'.' && !seen_dot) {
      seen_dot = true;
      char16_t previous = i == 0 ? u' ' : code[i - 1];
      if (state == kInt && (previous == u' ' || IsPlaceholder(previous))) {
        flush();
        state = kFrac;
        tokens = &frac_tokens_;
        // decimal_point_ is the code index that BlankQuestionZeros uses to line the text up with
        // the code.
        decimal_point_ = static_cast<int>(i);
        ++i;
        continue;
      }
    }
    // 'E' or 'e' starts the exponent only when a sign and then a '0' or '#' follow; e.g.
    // "0.00E+00" sets exp_plus_ and two minimum digits, while "0E5" keeps the E as a literal.
    if ((c == u'E' || c == u'e') && state != kExp && i + 2 < n &&
        (code[i + 1] == u'+' || code[i + 1] == u'-') &&
        (code[i + 2] == u'0' || code[i + 2] == u'#')) {
      flush();
      state = kExp;
      tokens = &exp_tokens_;
      exponent_ = true;
      exp_char_ = c;
      exp_plus_ = code[i + 1] == u'+';
      i += 2;
      for (; i < n && (code[i] == u'0' || code[i] == u'#'); ++i) {
        // Only '0' adds to the minimum exponent width; '#' adds nothing.
        if (code[i] == u'0') ++exp_min_digits_;
      }
      continue;
    }
    literals_.push_back(c);
    ++i;
  }
  flush();
  // A '%' anywhere in the code text turns on scaling by 100.
  percent_ = code.find(u'%') != std::u16string_view::npos;
  // Engineering form needs an exponent, more than one integer placeholder and a '#' as the first
  // of them; e.g. "##0.0E+0" steps exponents by three.
  engineering_ = exponent_ && int_placeholders_ > 1 && [&] {
    for (const Token& t : int_tokens_) {
      if (t.kind != Token::kLiteral) return t.kind == Token::kHash;
    }
    return false;
  }();
}

void NumberCode::AppendLiteral(const Token& t, std::u16string* out) const {
  out->append(literals_, t.offset, t.length);
}

// Placeholders take digits from the right: with k placeholders and length digits, placeholder p
// shows digit length - k + p.
void NumberCode::AppendInteger(const Digits& d, char16_t group_separator,
                               std::u16string* out) const {
  const int length = d.IntLength();
  const int k = int_placeholders_;
  // position is the digit's power of ten, and a separator follows each positive multiple of three;
  // e.g. 1234567 gets one after the 1 and one after the 4.
  auto emit = [&](char digit, int position) {
    out->push_back(static_cast<char16_t>(digit));
    if (group_separator != 0 && position > 0 && position % 3 == 0) {
      out->push_back(group_separator);
    }
  };
  int placeholder = 0;
  for (const Token& t : int_tokens_) {
    if (t.kind == Token::kLiteral) {
      AppendLiteral(t, out);
      continue;
    }
    int q = length - k + placeholder;  // the digit under this placeholder
    // e.g. "0" with 1234: k = 1 and q = 3, so the single placeholder writes all four digits.
    if (placeholder == 0 && q > 0) {
      // More digits than placeholders: the first one shows the excess.
      for (int j = 0; j <= q; ++j) emit(d.IntDigit(j), length - 1 - j);
    } else if (q >= 0) {
      emit(d.IntDigit(q), length - 1 - q);
    } else if (t.kind == Token::kZero) {
      emit('0', k - 1 - placeholder);
    }
    ++placeholder;
  }
  // A code with no integer placeholders, such as ".00", still prints any integer digits, after all
  // the integer literals.
  if (k == 0) {
    for (int j = 0; j < length; ++j) emit(d.IntDigit(j), length - 1 - j);
  }
}

void NumberCode::AppendFraction(const Digits& d, char16_t decimal_separator,
                                std::u16string* out) const {
  if (decimal_point_ < 0) return;
  // Trailing zeros under "#" are not shown.
  int shown = frac_placeholders_;
  int index = frac_placeholders_;
  // Walks the fraction placeholders from the right and stops at the first one that is not '#' or
  // whose digit is not zero; e.g. "0.0##" with 1.5 shows "1.5", and "0.##" with 2 drops the
  // separator.
  for (auto it = frac_tokens_.rbegin(); it != frac_tokens_.rend(); ++it) {
    if (it->kind == Token::kLiteral) continue;
    --index;
    if (it->kind != Token::kHash || d.FracDigit(index) != '0') break;
    shown = index;
  }
  if (shown > 0) out->push_back(decimal_separator);
  int placeholder = 0;
  for (const Token& t : frac_tokens_) {
    if (t.kind == Token::kLiteral) {
      AppendLiteral(t, out);
      continue;
    }
    if (placeholder < shown) {
      out->push_back(static_cast<char16_t>(d.FracDigit(placeholder)));
    }
    ++placeholder;
  }
}

bool NumberCode::AppendDigitText(double x, const RegionalSettings& s,
                                 std::u16string* out,
                                 bool keep_negative_zero) const {
  // Scaling by 100 comes before the finiteness test, so a value that overflows here fails.
  if (percent_) x *= 100;
  if (!std::isfinite(x)) return false;
  const double a = std::fabs(x);
  const int n = frac_placeholders_;
  Digits d;
  if (!exponent_) {
    d.Make(a, n);
    // The minus sign shows only when rounding leaves a non-zero digit, so -0.004 under "0.00"
    // prints "0.00", unless keep_negative_zero asks for the sign.
    if (std::signbit(x) && (!d.zero || keep_negative_zero)) {
      out->push_back(u'-');
    }
    AppendInteger(d, grouping_ ? s.thousand_separator : u'\0', out);
    AppendFraction(d, s.decimal_separator, out);
    return true;
  }
  int exponent = 0;
  if (a == 0) {
    d.Make(0, n);
  } else {
    // The exponent is chosen so that the mantissa fills the integer placeholders; e.g. "0.00E+00"
    // with 1234 has e = 3, exponent 3 and mantissa 1.234.
    int e = FloorLog10(a);
    for (int attempt = 0; attempt < 3; ++attempt) {
      int int_length;
      if (engineering_) {
        // e.g. "##0.0E+0" with 12345: e = 4, exponent 3, two integer digits, and the text is
        // 12.3E+4 with exponent 3 shown, i.e. 12.3E+3.
        exponent = FloorDiv(e, int_placeholders_) * int_placeholders_;
        int_length = e - exponent + 1;
      } else if (int_placeholders_ > 0) {
        exponent = e - (int_placeholders_ - 1);
        int_length = int_placeholders_;
      } else {
        // With no integer placeholders the mantissa is below one; e.g. ".00E+00" shows 1234 as
        // .12E+04.
        exponent = e + 1;
        int_length = 0;
      }
      const double mantissa = ScalePow10(a, -exponent);
      // Thousands of integer placeholders scale past the double range.
      if (!std::isfinite(mantissa)) return false;
      d.Make(mantissa, n);
      // If rounding added an integer digit, e grows and the scaling is redone, at most three
      // times.
      if (d.IntLength() <= int_length) break;
      ++e;  // rounding carried into one more digit (9.99 -> 10.0)
    }
  }
  // Unlike the plain path, this path never shows the minus sign of a rounded zero.
  if (std::signbit(x) && !d.zero) out->push_back(u'-');
  AppendInteger(d, u'\0', out);
  AppendFraction(d, s.decimal_separator, out);
  out->push_back(exp_char_);
  if (exponent < 0) {
    out->push_back(u'-');
  } else if (exp_plus_) {
    out->push_back(u'+');
  }
  // At least one exponent digit is written, even for "E+#".
  numfmt::AppendInteger(std::abs(exponent), std::max(exp_min_digits_, 1), out);
  for (const Token& t : exp_tokens_) AppendLiteral(t, out);
  return true;
}

void NumberCode::BlankQuestionZeros(size_t start, char16_t decimal_separator,
                                    std::u16string* out) const {
  std::u16string& text = *out;
  const long long t_length = static_cast<long long>(text.size() - start);
  const long long c_length = static_cast<long long>(code_.size());
  long long t_point = t_length;
  if (decimal_point_ >= 0) {
    size_t p = text.find(decimal_separator, start);
    // Without the separator in the text, the text's end stands in for the point.
    if (p != std::u16string::npos) t_point = static_cast<long long>(p - start);
  }
  const long long c_point = decimal_point_ >= 0 ? decimal_point_ : c_length;
  const long long offset =
      c_point - t_point;  // code index = text index + offset
  // Returns false when the walk stops.
  auto visit = [&](long long i) {
    char16_t& ch = text[start + static_cast<size_t>(i)];
    if (ch < u'0' || ch > u'9') return true;
    if (ch != u'0') return false;
    long long ci = i + offset;
    if (ci >= 0 && ci < c_length && code_[static_cast<size_t>(ci)] == u'?') {
      ch = u' ';
    }
    return true;
  };
  for (long long i = 0; i < t_point; ++i) {
    if (!visit(i)) break;
  }
  for (long long i = t_length - 1; i > t_point; --i) {
    if (!visit(i)) break;
  }
}

bool NumberCode::Format(double x, const RegionalSettings& s,
                        std::u16string* out, bool keep_negative_zero) const {
  // A code without placeholders prints as it is, whatever the value.
  if (!has_placeholder_) {
    out->append(code_);
    return true;
  }
  if (divisor_ != 1) x /= divisor_;
  if (!std::isfinite(x)) return false;
  const size_t start = out->size();
  // '?' codes format the unreduced value and then blank their zeros; all other codes reduce the
  // value to 15 digits first.
  if (has_question_) {
    if (!AppendDigitText(x, s, out, keep_negative_zero)) return false;
    BlankQuestionZeros(start, s.decimal_separator, out);
    return true;
  }
  return FormatReduced(ReduceTo15Digits(x), s, out, keep_negative_zero);
}

bool NumberCode::FormatReduced(double x, const RegionalSettings& s,
                               std::u16string* out,
                               bool keep_negative_zero) const {
  const size_t start = out->size();
  if (!AppendDigitText(x, s, out, keep_negative_zero)) return false;
  // Only blanks at the start of the appended text are trimmed; when code_ starts with a blank,
  // exactly one blank stays, and it is inserted if the text had none.
  if (out->size() > start) {
    size_t p = start;
    while (p < out->size() && (*out)[p] == u' ') ++p;
    // Leading blanks go; a code that starts with one keeps a single blank.
    const size_t keep = code_[0] == u' ' ? 1 : 0;
    if (p - start > keep) {
      out->erase(start, p - start - keep);
    } else if (p - start < keep) {
      out->insert(start, 1, u' ');
    }
  }
  return true;
}

double ReduceTo15Digits(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  const double a = std::fabs(x);
  // Whole numbers below 1e15 already have at most 15 digits and are returned unchanged.
  if (a < 1e15 && a == std::trunc(a)) return x;
  // Fast path: scale to a 15-digit integer, round, scale back. Both scalings
  // by exact powers of ten are correctly rounded, so the result is the value
  // the text round trip gives, unless the scaled value lies too close to a
  // half for its rounding error.
  int p = 14 - DecimalExponentEstimate(a);
  if (!IsSubnormal(a) && p - 1 >= -kMaxExactPow10 && p <= kMaxExactPow10) {
    double y = ScaleExact(a, p);
    if (y >= 1e15) y = ScaleExact(a, --p);  // the estimate was one low
    double whole = std::floor(y);
    double fraction = y - whole;
    // A fraction within 0.07 of a half, or a y outside the 15-digit range, falls back to the text
    // round trip.
    if (y >= 1e14 && y < 1e15 && std::fabs(fraction - 0.5) > 0.07) {
      double r = fraction > 0.5 ? whole + 1 : whole;
      return std::copysign(ScaleExact(r, -p), x);
    }
  }
  // Fourteen digits after the point make 15 significant digits, and from_chars reads them back
  // correctly rounded.
  char buf[48];
  auto written = std::to_chars(buf, buf + sizeof buf, x,
                               std::chars_format::scientific, 14);
  double result = x;
  std::from_chars(buf, written.ptr, result);
  return result;
}

void AppendInteger(int64_t value, int min_digits, std::u16string* out) {
  char buf[24];
  int length = 0;
  // Negating in uint64_t also works for the most negative int64_t; the digits are collected in
  // reverse and written front to back after the zero padding.
  uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value)
                         : static_cast<uint64_t>(value);
  do {
    buf[length++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (value < 0) out->push_back(u'-');
  if (min_digits > length) out->append(min_digits - length, u'0');
  while (length > 0) out->push_back(static_cast<char16_t>(buf[--length]));
}

namespace {

// Built once, on the first call of AppendGeneralNumber, through its function-local static.
struct GeneralCodes {
  // fixed[k]: "0" followed by a decimal point and k "#" (none for k = 0).
  std::array<NumberCode, 11> fixed;
  NumberCode twelve_decimals{u"0.############"};
  NumberCode scientific{u"0.#####E+00"};
  GeneralCodes() {
    for (int k = 0; k <= 10; ++k) {
      std::u16string code = u"0";
      if (k > 0) {
        code.push_back(u'.');
        code.append(k, u'#');
      }
      fixed[k] = NumberCode(code);
    }
  }
};

}  // namespace

void AppendGeneralNumber(double x, const RegionalSettings& s,
                         std::u16string* out) {
  static const GeneralCodes codes;
  const double a = std::fabs(x);
  // Magnitudes above 1e11 or below 1e-10 go scientific; between 1e-10 and 1e-8 the value is tried
  // with twelve decimals and goes scientific when that text is longer than 11 characters, e.g.
  // 1.5e-9 gives "0.0000000015", which has 12.
  bool scientific = a > 1e11 || (a > 0 && a < 1e-10);
  if (!scientific && a > 0 && a < 1e-8) {
    std::u16string text;
    codes.twelve_decimals.Format(a, s, &text);
    scientific = text.size() > 11;
  }
  const NumberCode* code = &codes.scientific;
  const double reduced = ReduceTo15Digits(a);
  if (!scientific) {
    // As many decimals as fit into ten digits besides the integer ones.
    double whole = RoundHalfAway(reduced);
    // Counts the integer digits of the rounded value, up to 11; e.g. 123.456 has 3 and gets "0."
    // followed by seven '#'.
    int length = 1;
    while (length < 11 && whole >= kPow10[length]) ++length;
    code = &codes.fixed[length >= 10 ? 0 : 10 - length];
  }
  // The codes format the magnitude, so the sign is written here.
  if (x < 0) out->push_back(u'-');
  code->FormatReduced(reduced, s, out);
}

}  // namespace numfmt
}  // namespace numira
