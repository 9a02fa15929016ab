#include "formula/wildcard.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace numira {
namespace {

struct WildcardCase {
  std::u16string_view pattern;
  std::u16string_view text;
  int64_t found;  // the first position the pattern matches from, or -1
};

TEST(WildcardTest, FindsTheFirstMatch) {
  const WildcardCase kCases[] = {
      {u"abc", u"xxABCxx", 2},
      {u"a*c", u"xxabbbcxx", 2},
      {u"a?c", u"abbc abc", 5},
      {u"*", u"", 0},
      {u"?", u"", -1},
      {u"~*", u"a*b", 1},
      {u"~?", u"ab?", 2},
      {u"a\"\"b", u"xa\"b", 1},
      {u"a?c", u"a\U0001F600c", 0},  // "?" takes a surrogate pair whole
      {u"?c", u"\U0001F600c", 0},
      {u"\u00e0*", u"x\u00c0", 1},  // case ignored beyond ASCII
      {u"b*z", u"abc", -1},
  };
  for (const WildcardCase& c : kCases) {
    WildcardPattern pattern(c.pattern);
    EXPECT_EQ(pattern.Find(UpperCaseKeepingPositions(c.text), 0), c.found)
        << ToUtf8(c.pattern) << " in " << ToUtf8(c.text);
  }
}

// Criteria and lookups compare whole cells: "?" is exactly one character,
// "*" any run, and a literal at the end must end the text.
TEST(WildcardTest, MatchesTheWholeText) {
  struct Case {
    std::u16string_view pattern;
    std::u16string_view text;
    bool matches;
  };
  const Case kCases[] = {
      {u"a?", u"ab", true},
      {u"a?", u"abc", false},
      {u"a?", u"a", false},
      {u"*a", u"banana", true},
      {u"*a", u"bananas", false},
      {u"?????", u"mela!", true},
      {u"?????", u"banana", false},
      {u"?????", u"mela", false},
      {u"*", u"", true},
      {u"?", u"", false},
      {u"", u"", true},
      {u"", u"a", false},
      {u"a*", u"a", true},
      {u"*a*", u"xxAxx", true},
      {u"a*b*c", u"aXbYc", true},
      {u"a*b*c", u"aXbYcZ", false},
      {u"*~*", u"tre*", true},
      {u"*~*", u"tre", false},
      {u"~?", u"?", true},
      {u"~?", u"a", false},
      {u"ab*cd", u"abcdcd", true},  // the star must give back
      {u"a?c", u"a😀c", true},       // a surrogate pair is one character
      {u"??", u"😀", false},
      {u"à*", u"ÀNCORA", true},
      {u"lungo*schema?", u"lungo", false},  // longer than the text
  };
  for (const Case& c : kCases) {
    WildcardPattern pattern(c.pattern);
    EXPECT_EQ(pattern.Matches(UpperCaseKeepingPositions(c.text)), c.matches)
        << ToUtf8(c.pattern) << " against " << ToUtf8(c.text);
  }
}

TEST(WildcardTest, TellsPatternsFromPlainTexts) {
  EXPECT_TRUE(HasWildcards(u"a*"));
  EXPECT_TRUE(HasWildcards(u"?"));
  EXPECT_FALSE(HasWildcards(u"a~*"));
  EXPECT_FALSE(HasWildcards(u"abc"));
  EXPECT_EQ(WildcardPattern(u"a~*b~?").literal(), u"A*B?");
}

}  // namespace
}  // namespace numira
