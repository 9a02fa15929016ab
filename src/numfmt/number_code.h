// Number parts of a format section: the digit-placeholder codes ("#,##0.00",
// "0.0E+00", "??"), parsed once and applied to many values.
#ifndef NUMIRA_NUMFMT_NUMBER_CODE_H_
#define NUMIRA_NUMFMT_NUMBER_CODE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace numira {

struct RegionalSettings;

namespace numfmt {

class NumberCode {
 public:
  NumberCode() = default;
  // `divisor` divides every value first (1000 per trailing comma).
  explicit NumberCode(std::u16string_view code, double divisor = 1);

  const std::u16string& code() const { return code_; }
  bool has_placeholder() const { return has_placeholder_; }
  double divisor() const { return divisor_; }

  // Appends x formatted as a number part. keep_negative_zero shows the minus
  // of -0 (the whole part of a negative value below one in a fraction).
  // Returns false, appending nothing, when x cannot be shown (not finite).
  bool Format(double x, const RegionalSettings& s, std::u16string* out,
              bool keep_negative_zero = false) const;
  // The same for x already reduced to 15 significant digits and scaled
  // (a code with digit placeholders, without "?").
  bool FormatReduced(double x, const RegionalSettings& s, std::u16string* out,
                     bool keep_negative_zero = false) const;

 private:
  struct Token {
    enum Kind : uint8_t { kZero, kHash, kLiteral };
    Kind kind;
    uint32_t offset = 0;  // kLiteral: the text in literals_
    uint32_t length = 0;
  };
  struct Digits;

  bool AppendDigitText(double x, const RegionalSettings& s, std::u16string* out,
                       bool keep_negative_zero) const;
  void AppendInteger(const Digits& d, char16_t group_separator,
                     std::u16string* out) const;
  void AppendFraction(const Digits& d, char16_t decimal_separator,
                      std::u16string* out) const;
  void AppendLiteral(const Token& t, std::u16string* out) const;
  void BlankQuestionZeros(size_t start, char16_t decimal_separator,
                          std::u16string* out) const;

  std::u16string code_;
  std::u16string literals_;
  std::vector<Token> int_tokens_;
  std::vector<Token> frac_tokens_;
  std::vector<Token> exp_tokens_;  // literals after the exponent digits
  double divisor_ = 1;
  int int_placeholders_ = 0;
  int frac_placeholders_ = 0;
  int exp_min_digits_ = 0;
  int decimal_point_ = -1;  // index in code_, -1 without decimal point
  char16_t exp_char_ = u'E';
  bool has_placeholder_ = false;
  bool has_question_ = false;
  bool grouping_ = false;
  bool percent_ = false;
  bool exponent_ = false;
  bool exp_plus_ = false;
  bool engineering_ = false;
};

// The general format of a number: up to 10 significant digits, scientific
// form for very large and very small magnitudes.
void AppendGeneralNumber(double x, const RegionalSettings& s,
                         std::u16string* out);

// x reduced to 15 significant digits (written with 15 digits, read back).
double ReduceTo15Digits(double x);

// Appends a non-negative integer with at least min_digits digits.
void AppendInteger(int64_t value, int min_digits, std::u16string* out);

}  // namespace numfmt
}  // namespace numira

#endif  // NUMIRA_NUMFMT_NUMBER_CODE_H_
