// Number formats against a peer: TEXT(value; code) for 50 values and 60
// codes, computed by LibreOffice (tests/data/numfmt/make_text_cases.py),
// formatted here with the same United States settings. Where we differ on
// purpose the case is listed with its reason in text_differences.tsv.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fcases_harness.h"
#include "numfmt/number_format.h"
#include "platform/locale.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace numira {
namespace {

struct TextCase {
  std::string value;
  std::string code;
  std::string text;
};

std::vector<std::vector<std::string>> ReadTsv(const std::string& name) {
  return ReadTsvTable(NUMIRA_TEST_DATA_DIR "/numfmt/" + name);
}

// What TESTO gives: the text, or #VALUE! for a value the code cannot show.
std::string Format(const std::string& value, const std::string& code) {
  static const NumberFormatSettings settings(RegionalSettings::UnitedStates());
  NumberFormat format(FromUtf8(code));
  NumberFormatResult r = format.Format(Variant(std::stod(value)),
                                       FormatValueKind::kFloat, settings);
  return r.is_error ? "#VALUE!" : ToUtf8(r.text);
}

TEST(TextCasesTest, AgreesWithThePeerOrTheDifferenceIsRecorded) {
  std::vector<TextCase> cases;
  for (const auto& row : ReadTsv("text_cases.tsv")) {
    ASSERT_EQ(row.size(), 3u);
    cases.push_back({row[0], row[1], row[2]});
  }
  ASSERT_EQ(cases.size(), 3000u);
  // (value, code) -> our text, with a reason.
  std::map<std::pair<std::string, std::string>, std::string> recorded;
  for (const auto& row : ReadTsv("text_differences.tsv")) {
    ASSERT_EQ(row.size(), 4u) << row[0];
    ASSERT_FALSE(row[3].empty()) << "a difference without its reason";
    recorded[{row[0], row[1]}] = row[2];
  }
  int agreed = 0;
  for (const TextCase& c : cases) {
    std::string ours = Format(c.value, c.code);
    auto it = recorded.find({c.value, c.code});
    if (it == recorded.end()) {
      EXPECT_EQ(ours, c.text) << c.value << " with " << c.code;
      agreed += ours == c.text;
    } else {
      EXPECT_NE(it->second, c.text)
          << "recorded but agrees: " << c.value << " with " << c.code;
      EXPECT_EQ(ours, it->second) << c.value << " with " << c.code;
      recorded.erase(it);
    }
  }
  EXPECT_TRUE(recorded.empty()) << "a recorded difference names no case";
  // The share is in the test's output for the notes.
  std::printf("TEXT cases agreeing with the peer: %d of %zu\n", agreed,
              cases.size());
}

}  // namespace
}  // namespace numira
