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

TEST(WildcardTest, MatchesFromAPositionWhateverFollows) {
  WildcardPattern pattern(u"a?");
  EXPECT_TRUE(pattern.MatchesAt(u"ABC", 0));
  EXPECT_FALSE(pattern.MatchesAt(u"ABC", 1));
  EXPECT_FALSE(pattern.MatchesAt(u"A", 0));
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
