// Every number format code found in the peer-made workbooks compiles and
// formats the usual kinds of values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "numfmt/number_format.h"
#include "platform/locale.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace numira {
namespace {

// Gathers the sixth tab-separated field of every line in the corpus files that end in
// ".expected.tsv". The set drops duplicate codes, and a line with fewer than six fields adds
// nothing.
std::set<std::string> CorpusCodes() {
  std::set<std::string> codes;
  const std::filesystem::path dir = NUMIRA_PEER_DATA_DIR "/corpus";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // ".expected.tsv" is 13 characters long, and the length check runs first so that substr is
    // never given a start position past the end of the name.
    if (name.size() < 13 || name.substr(name.size() - 13) != ".expected.tsv") {
      continue;
    }
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string field;
      // Reading stops at the sixth field, so any later columns are ignored.
      for (int i = 0; i < 6 && std::getline(fields, field, '\t'); ++i) {
        if (i == 5) codes.insert(field);
      }
    }
  }
  return codes;
}

TEST(CorpusCodesTest, EveryCodeFormatsEveryKindOfValue) {
  const std::set<std::string> codes = CorpusCodes();
  // Requiring at least 10 codes keeps the test from passing with nothing checked when the corpus
  // is empty or missing.
  ASSERT_GE(codes.size(), 10u);
  NumberFormatSettings settings(RegionalSettings::Italian());
  const Variant values[] = {Variant(1234.5), Variant(-1234.5), Variant(0.0),
                            Variant(u"testo"), Variant::DateTime(45000.25)};
  for (const std::string& utf8 : codes) {
    SCOPED_TRACE(utf8);
    NumberFormat format(FromUtf8(utf8));
    for (const Variant& v : values) {
      NumberFormatResult r =
          format.Format(v, FormatValueKind::kUnknown, settings);
      // A date-time code given a negative number must put '#' in its text, and the error check is
      // skipped for that case.
      if (format.IsDateTime() && v.IsNumber() && v.ToDouble() < 0) {
        // Negative dates and times cannot be shown.
        EXPECT_NE(r.text.find(u'#'), std::u16string::npos) << ToUtf8(r.text);
        continue;
      }
      EXPECT_FALSE(r.is_error) << ToUtf8(r.text);
      // A text value may format to empty text, so only non-text values must give non-empty output.
      if (!v.IsString()) {
        EXPECT_FALSE(r.text.empty());
      }
    }
  }
}

// What some of those codes show, worked out from their sections.
TEST(CorpusCodesTest, KnownDisplays) {
  NumberFormatSettings settings(RegionalSettings::Italian());
  const struct {
    const char16_t* code;
    Variant value;
    const char16_t* text;
  } cases[] = {
      {u"#,##0.00\\ [$€-410]", -1234.5, u"-1.234,50 €"},
      {u"#,##0.00\" €\";[RED]\\-#,##0.00\" €\"", -0.5, u"-0,50 €"},
      {u"0;\\-0;\"zero\"", -3.0, u"-3"},
      {u"mmmm\\ yyyy", Variant::DateTime(45000), u"marzo 2023"},
      {u"mm/dd/yy", Variant::DateTime(45000), u"03/15/23"},
      {u"h:mm\\ AM/PM", 45000.25, u"6:00 AM"},
      {u"dd/mm/yyyy\\ hh:mm:ss", 45000.25, u"15/03/2023 06:00:00"},
      {u"[h]:mm:ss", 45000.25, u"1080006:00:00"},
      {u"000\\-0000", 5551234.0, u"555-1234"},
      {u"# ?/?", 0.25, u"1/4"},
      {u"0.00E+00", 1234.5, u"1,23E+03"},
      {u"@", u"testo", u"testo"},
  };
  for (const auto& c : cases) {
    NumberFormatResult r = NumberFormat(c.code).Format(
        c.value, FormatValueKind::kUnknown, settings);
    // Comparing in UTF-8 lets a failure print the texts and the code that produced them.
    EXPECT_EQ(ToUtf8(r.text), ToUtf8(c.text)) << ToUtf8(c.code);
  }
}

}  // namespace
}  // namespace numira
