/*
 * Checks the text helpers on UTF-16 strings: the round trip through UTF-8, case mapping,
 * comparison that ignores case but not accents, single-placeholder formatting and trimming.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace numira {
namespace {

TEST(TextTest, Utf8RoundTripKeepsAccentsAndAstralCharacters) {
  std::u16string text = u"Città € 𝄞 ü";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  // 'è' becomes two UTF-8 bytes.
  EXPECT_EQ(ToUtf8(u"è"), "\xC3\xA8");
  // A lone surrogate and a broken UTF-8 sequence become U+FFFD, not garbage.
  EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
  // "a\xC3" ends in the middle of a two-byte sequence.
  EXPECT_EQ(FromUtf8("a\xC3"), u"a\uFFFD");
}

TEST(TextTest, CaseMappingIsFullUnicode) {
  EXPECT_EQ(UpperCase(u"somma.più.se"), u"SOMMA.PIÙ.SE");
  EXPECT_EQ(LowerCase(u"PERCHÉ"), u"perché");
  // Full mapping can change the length: one 'ß' becomes "SS".
  EXPECT_EQ(UpperCase(u"straße"), u"STRASSE");
}

TEST(TextTest, SameTextIgnoresCaseButNotAccents) {
  EXPECT_TRUE(SameText(u"Foglio1", u"FOGLIO1"));
  EXPECT_TRUE(SameText(u"città", u"CITTÀ"));
  EXPECT_FALSE(SameText(u"citta", u"città"));
  EXPECT_FALSE(SameText(u"Foglio1", u"Foglio2"));
  // The comparison ignores case, so "abc" and "ABD" order by 'c' against 'd'.
  EXPECT_LT(CompareText(u"abc", u"ABD"), 0);
  EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
}

TEST(TextTest, FormatTextFillsOnePlaceholder) {
  EXPECT_EQ(FormatText(u"Foglio%d", 3), u"Foglio3");
  EXPECT_EQ(FormatText(u"Il file \"%s\" esiste", u"a.xlsx"),
            u"Il file \"a.xlsx\" esiste");
  EXPECT_EQ(Trim(u"  a b \t"), u"a b");
}

}  // namespace
}  // namespace numira
