/*
 * Checks the helpers that bring ZIP entry names and part targets into one comparable form:
 * backslashes become slashes, one leading slash is dropped, '/../' collapses with the segment
 * before it, names compare without ASCII case, and relative paths are built between parts. Fixed
 * tables pin single cases. A seeded random run compares the one-pass collapse with a slow
 * restatement of the rule, and a chain of 200000 parent segments must still collapse.
 */
#include "formats/zip/zip_path.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace numira {
namespace {

struct NameCase {
  const char* input;
  const char* expected;
};

TEST(ZIPPathTest, NormalizeTurnsBackslashesAndDropsOneLeadingSlash) {
  // Only one leading slash goes, so "//double" keeps the second.
  const NameCase cases[] = {
      {"xl/workbook.xml", "xl/workbook.xml"},
      {"/xl/workbook.xml", "xl/workbook.xml"},
      {"\\xl\\worksheets\\sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"//double", "/double"},
      {"", ""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(NormalizeZIPName(c.input), c.expected) << c.input;
  }
}

TEST(ZIPPathTest, ParentSegmentsCollapseWithTheSegmentBeforeThem) {
  // A '/../' at index 0 is never collapsed, and one with no slash after it is left alone, so
  // "/../x" and "a/.." come back unchanged; a "../" counts as a segment of its own, which is how
  // "../../a/../b" becomes "b".
  const NameCase cases[] = {
      {"xl/worksheets/../media/image1.png", "xl/media/image1.png"},
      {"a/b/../../c", "c"},
      {"a/../b", "b"},
      {"a/../../b", "../b"},
      {"../x", "../x"},
      {"/../x", "/../x"},
      {"/a/../../b", "/../b"},
      {"../../a/../b", "b"},
      {"a//../b", "a/b"},
      {"a/..", "a/.."},
      {"a/./b", "a/./b"},
      {"", ""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(RemoveParentSegments(c.input), c.expected) << c.input;
  }
}

// The rule as first stated: remove the first "/../" after the first
// character together with the segment before it, until none is left.
std::string RemoveParentSegmentsSlowly(std::string s) {
  for (;;) {
    size_t pos = s.find("/../", 1);
    if (pos == std::string::npos) return s;
    // pos is at least 1, so pos - 1 is valid. The segment before starts after the previous slash,
    // or at 0. For "a/b/../../c" the first match is at 3 and start is 2, so erasing through pos +
    // 4 leaves "a/../c", and a second round leaves "c".
    size_t slash = s.rfind('/', pos - 1);
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    s.erase(start, pos + 4 - start);
  }
}

TEST(ZIPPathTest, OnePassCollapseAgreesWithTheRepeatedRule) {
  // The seed is fixed, so a failing name comes back on every run; '.' appears twice in the
  // alphabet to make dot runs likely, and names are 0 to 13 bytes long.
  std::mt19937 random(7);
  const char alphabet[] = {'a', '/', '.', '.'};
  for (int round = 0; round < 20000; ++round) {
    std::string name;
    size_t length = random() % 14;
    for (size_t i = 0; i < length; ++i) name += alphabet[random() % 4];
    ASSERT_EQ(RemoveParentSegments(name), RemoveParentSegmentsSlowly(name))
        << name;
  }
}

TEST(ZIPPathTest, HostileParentChainsCollapseInLinearTime) {
  std::string name;
  // 200000 copies of "a/../"; the slow rule would rescan the string once for every pair.
  for (int i = 0; i < 200000; ++i) name += "a/../";
  name += "x";
  EXPECT_EQ(RemoveParentSegments(name), "x");
}

TEST(ZIPPathTest, LookupNameCombinesTheRules) {
  const NameCase cases[] = {
      {"/xl/workbook.xml", "xl/workbook.xml"},
      {"\\xl\\worksheets\\..\\styles.xml", "xl/styles.xml"},
      {"/xl/worksheets/../media/a.png", "xl/media/a.png"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(ZIPLookupName(c.input), c.expected) << c.input;
  }
}

TEST(ZIPPathTest, SameNameIgnoresOnlyAsciiCase) {
  EXPECT_TRUE(SameZIPName("XL/Workbook.XML", "xl/workbook.xml"));
  EXPECT_FALSE(SameZIPName("xl/workbook.xml", "xl/workbook.xm"));
  EXPECT_FALSE(SameZIPName("a", "b"));
  // Letters outside ASCII are compared as bytes.
  EXPECT_FALSE(SameZIPName("citt\xC3\xA0", "CITT\xC3\x80"));
  EXPECT_TRUE(SameZIPName("", ""));
}

TEST(ZIPPathTest, FoldersAndTargets) {
  EXPECT_EQ(PartFolder("xl/worksheets/sheet1.xml"), "xl/worksheets/");
  // A name with no slash lies at the package root, whose folder is empty.
  EXPECT_EQ(PartFolder("[Content_Types].xml"), "");
  EXPECT_EQ(JoinPartTarget("xl/", "worksheets/sheet1.xml"),
            "xl/worksheets/sheet1.xml");
  // A target that starts with '/' counts from the package root and loses that slash; a relative
  // target is appended with its ".." left in place.
  EXPECT_EQ(JoinPartTarget("xl/worksheets/", "/xl/styles.xml"),
            "xl/styles.xml");
  EXPECT_EQ(JoinPartTarget("xl/worksheets/", "../drawings/drawing1.xml"),
            "xl/worksheets/../drawings/drawing1.xml");
}

TEST(ZIPPathTest, RelativePathsBetweenParts) {
  // Leading slashes are ignored, an empty from gives the target itself, folders match without
  // case, and each folder of from that to does not share adds "../": "xl/a/b/c.xml" climbs out of
  // b and a to reach "xl/d.xml".
  struct Case {
    const char* from;
    const char* to;
    const char* expected;
  } cases[] = {
      {"/xl/workbook.xml", "/xl/worksheets/sheet1.xml",
       "worksheets/sheet1.xml"},
      {"/xl/worksheets/sheet1.xml", "/xl/drawings/drawing1.xml",
       "../drawings/drawing1.xml"},
      {"/xl/worksheets/sheet1.xml", "/xl/worksheets/sheet2.xml", "sheet2.xml"},
      {"/xl/drawings/drawing1.xml", "/xl/media/image1.png",
       "../media/image1.png"},
      {"", "/xl/workbook.xml", "xl/workbook.xml"},
      {"/xl/workbook.xml", "/docProps/app.xml", "../docProps/app.xml"},
      {"/XL/Workbook.xml", "/xl/styles.xml", "styles.xml"},
      {"xl/a/b/c.xml", "xl/d.xml", "../../d.xml"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RelativePartPath(c.from, c.to), c.expected)
        << c.from << " -> " << c.to;
  }
}

}  // namespace
}  // namespace numira
