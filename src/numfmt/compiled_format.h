// The compiled form of a number format code: sections of parts. Internal to
// src/numfmt.
#ifndef NUMIRA_NUMFMT_COMPILED_FORMAT_H_
#define NUMIRA_NUMFMT_COMPILED_FORMAT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "numfmt/number_code.h"
#include "numfmt/number_format.h"

namespace numira {
namespace numfmt {

enum class PartKind : uint8_t {
  kPending,      // a digit/date piece not yet classified (compiling only)
  kLiteral,      // text: quoted, escaped, "_x", "*x", a later number part
  kCurrencyTag,  // "[$sym-hex]": prints sym; `value` holds the hex value
  kNumber,       // digit placeholders
  kDate,         // date and time codes
  kText,         // a code with "@"
  kTimeDesignator,
  kElapsedHours,  // [h], [hh]...
  kElapsedMinutes,
  kElapsedSeconds,
  kMilliseconds,  // ss.0 to ss.000
  kWeekday,       // ddd, dddd
  kFullMonth,     // mmmmmm and longer
  kMonthInitial,  // mmmmm
  kFraction,
  kSystemShortDate,
  kSystemLongDate,
  kSystemLongTime,
};

struct FractionCode {
  NumberCode numerator;
  NumberCode denominator;  // "0" for an explicit divisor
  double max_denominator = 10;
  double divisor = 0;  // an explicit divisor, 0 for an implicit one
};

struct Part {
  PartKind kind = PartKind::kPending;
  // The literal text, the digit/date code, the designator's AM text.
  std::u16string text;
  std::u16string text2;  // the designator's PM text
  // Elapsed parts: minimum digits; milliseconds: decimals; weekday: 3 short,
  // 4 long; currency tag: the hexadecimal value.
  uint32_t value = 0;
  std::unique_ptr<NumberCode> number;
  std::unique_ptr<FractionCode> fraction;
};

enum SectionFlag : uint8_t {
  kIsDateTime = 1,
  kHasTimeDesignator = 2,
  kHasMilliseconds = 4,
  kIsFraction = 8,
  kIsNumber = 16,
  kHasNumberPart = 32,
  kIsText = 64,
};

// A section's condition ("[<10]", "[>=100]", "[<>0]"): the section takes
// the numbers that meet it.
struct SectionCondition {
  enum class Op : uint8_t {
    kNone,
    kLess,
    kLessEqual,
    kGreater,
    kGreaterEqual,
    kEqual,
    kNotEqual
  };
  Op op = Op::kNone;
  double value = 0;
  bool Holds(double x) const;
};

struct Section {
  std::vector<Part> parts;
  SectionCondition condition;
  uint32_t color = kDefaultColor;
  uint8_t flags = 0;
  bool empty = false;     // an empty piece of the code: formats to ""
  bool absolute = false;  // the second section: formats |x|
  const RegionalSettings* locale = nullptr;  // from a [$-hex] tag
};

// Sections after the fourth are never used.
inline constexpr int kMaxSections = 4;

struct CompiledFormat {
  bool general = true;
  bool has_conditions = false;  // a section has a condition
  bool is_date_time = false;
  bool is_text = false;
  int section_count = 0;  // at most kMaxSections
  std::vector<Section> sections;
};

std::shared_ptr<const CompiledFormat> Compile(std::u16string_view code, int id);

void FormatCompiled(const CompiledFormat& format, const Variant& value,
                    FormatValueKind kind, const NumberFormatSettings& settings,
                    NumberFormatResult* result);

// The date test of one digit/date part's code (a code with "@" never is).
bool IsDatePartCode(std::u16string_view code);

}  // namespace numfmt
}  // namespace numira

#endif  // NUMIRA_NUMFMT_COMPILED_FORMAT_H_
