/*
 * Checks the function table against fixed facts about it: total and per-category counts,
 * implemented flags that match the procedures the repository binds, registration order, names
 * unique under case folding and under collation, exact Italian spellings, BIFF8 numbers,
 * evaluation flags, category captions and gallery order, and the most-used list. FindEnglish and
 * FindItalian pick entries by exact name for the tests that need a single entry. The tests share
 * no state beyond FunctionTable() and the repository instance, so they can run in any order.
 */
#include "functions/function_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formula/function_repository.h"
#include "platform/text.h"

namespace numira {
namespace {

// Linear scan with an exact, case-sensitive comparison, so "sum" finds nothing. The first match
// wins; NamesAreUniqueIgnoringCase makes sure no second match could be hidden.
const FunctionTableEntry* FindEnglish(std::u16string_view name) {
  for (const FunctionTableEntry& entry : FunctionTable()) {
    if (name == entry.english) return &entry;
  }
  return nullptr;
}

// Same exact scan over the Italian column, so a missing final dot is enough to miss an entry.
const FunctionTableEntry* FindItalian(std::u16string_view name) {
  for (const FunctionTableEntry& entry : FunctionTable()) {
    if (name == entry.italian) return &entry;
  }
  return nullptr;
}

TEST(FunctionTableTest, HoldsEveryFunctionOnce) {
  // These totals equal the sums of the per-category counts in CategoriesHoldTheirCounts, so a new
  // entry changes both tests.
  EXPECT_EQ(FunctionTable().size(), 457u);
  EXPECT_EQ(std::count_if(FunctionTable().begin(), FunctionTable().end(),
                          [](const auto& e) { return e.implemented; }),
            250);
}

// The table's implemented flag is what the repository binds: a function
// marked implemented has its procedure, any other gives #NOME? when called.
TEST(FunctionTableTest, ImplementedFlagMatchesTheBoundProcedures) {
  const FunctionsRepository& repository = FunctionsRepository::Instance();
  for (const FunctionTableEntry& entry : FunctionTable()) {
    const FunctionInfo* info = repository.FindByName(entry.english, true);
    // Every entry must be registered even when it has no procedure; the assertion stops at the
    // first one the repository lacks, so no null info is dereferenced.
    ASSERT_NE(info, nullptr) << ToUtf8(entry.english);
    EXPECT_EQ(info->proc != nullptr, entry.implemented)
        << ToUtf8(entry.english);
  }
}

TEST(FunctionTableTest, CategoriesHoldTheirCounts) {
  struct Counts {
    int functions;
    int implemented;
  };
  // Twelve categories. The functions add up to 37+24+79+55+20+19+9+104+37+7+12+54 = 457 and the
  // implemented ones to 250, matching HoldsEveryFunctionOnce.
  const std::map<int, Counts> expected = {
      {kFunctionCategoryCompatibility, {37, 25}},
      {kFunctionCategoryDateTime, {24, 20}},
      {kFunctionCategoryMath, {79, 65}},
      {kFunctionCategoryFinancial, {55, 7}},
      {kFunctionCategoryInformation, {20, 12}},
      {kFunctionCategoryLookup, {19, 16}},
      {kFunctionCategoryLogical, {9, 9}},
      {kFunctionCategoryStatistical, {104, 73}},
      {kFunctionCategoryText, {37, 23}},
      {kFunctionCategoryCube, {7, 0}},
      {kFunctionCategoryDatabase, {12, 0}},
      {kFunctionCategoryEngineering, {54, 0}},
  };
  std::map<int, Counts> actual;
  for (const FunctionTableEntry& entry : FunctionTable()) {
    // Categories run from 1 to kFunctionCategoryCount. The bounds are asserted before counting, so
    // a stray value ends the test instead of adding a key to the map.
    ASSERT_GE(entry.category, 1) << ToUtf8(entry.english);
    ASSERT_LE(entry.category, kFunctionCategoryCount) << ToUtf8(entry.english);
    // operator[] value-initialises Counts to zeros the first time a category appears.
    Counts& counts = actual[entry.category];
    ++counts.functions;
    // The bool adds as 0 or 1.
    counts.implemented += entry.implemented;
  }
  for (const auto& [category, counts] : expected) {
    SCOPED_TRACE(category);
    // A category with no entries gets zero counts here and fails against the expected counts
    // rather than being skipped.
    EXPECT_EQ(actual[category].functions, counts.functions);
    EXPECT_EQ(actual[category].implemented, counts.implemented);
  }
}

TEST(FunctionTableTest, KeepsRegistrationOrder) {
  auto table = FunctionTable();
  // The indexes fit the category counts: 37 compatibility entries take 0 to 36, so 37 opens the 7
  // cube entries, and 37 + 7 + 12 database entries put DATE at 56.
  EXPECT_EQ(std::u16string_view(table.front().english), u"BETADIST");
  EXPECT_EQ(std::u16string_view(table[37].english), u"CUBEKPIMEMBER");
  EXPECT_EQ(std::u16string_view(table[56].english), u"DATE");
  EXPECT_EQ(std::u16string_view(table.back().english), u"VALUE");
  // Each category's entries stand together.
  std::set<int> closed;
  // No category is 0, so the first entry always counts as a change. Closing 0 at that point is
  // harmless.
  int current = 0;
  for (const FunctionTableEntry& entry : table) {
    // On each change the previous category is closed. In the run 1,1,2,1 the last 1 finds category
    // 1 already closed and fails.
    if (entry.category == current) continue;
    EXPECT_FALSE(closed.count(entry.category)) << ToUtf8(entry.english);
    closed.insert(current);
    current = entry.category;
  }
}

// The repository finds names case-insensitively under the locale's collation;
// two names equal under it could not both be found.
TEST(FunctionTableTest, NamesAreUniqueIgnoringCase) {
  for (bool italian : {false, true}) {
    SCOPED_TRACE(italian ? "italian" : "english");
    std::vector<std::u16string> names;
    std::set<std::u16string> folded;
    for (const FunctionTableEntry& entry : FunctionTable()) {
      // Copied, because it is moved into names below.
      std::u16string name = italian ? entry.italian : entry.english;
      EXPECT_EQ(UpperCase(name), name);
      EXPECT_EQ(name.find(u' '), std::u16string::npos);
      // Catches two names that differ only by case. The collation check below catches names equal
      // under CompareText.
      EXPECT_TRUE(folded.insert(FoldCase(name)).second) << ToUtf8(name);
      names.push_back(std::move(name));
    }
    // Sorting by the same comparison the locale uses puts names that compare equal next to each
    // other, so one pass over neighbours finds every such pair.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
      return CompareText(a, b) < 0;
    });
    for (size_t i = 1; i < names.size(); ++i) {
      EXPECT_NE(CompareText(names[i - 1], names[i]), 0)
          << ToUtf8(names[i - 1]) << " " << ToUtf8(names[i]);
    }
  }
}

TEST(FunctionTableTest, ItalianNamesAreSpelledExactly) {
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"IFNA", u"SE.NON.DISP."},
      {u"BINOM.DIST.RANGE", u"INTERVALLO.DISTRIB.BINOM.N."},
      {u"SKEW.P", u"ASIMETRIA.P"},
      {u"SKEW", u"ASIMMETRIA"},
      {u"SUMIFS", u"SOMMA.PI\u00D9.SE"},
      {u"AVERAGEIFS", u"MEDIA.PI\u00D9.SE"},
      {u"COUNTIFS", u"CONTA.PI\u00D9.SE"},
      {u"PROB", u"PROBABILIT\u00C0"},
      {u"CUBEMEMBERPROPERTY", u"PROPRIET\u00C0.MEMBRO.CUBO"},
      {u"SUM", u"SOMMA"},
      {u"VLOOKUP", u"CERCA.VERT"},
      {u"TRANSPOSE", u"MATR.TRASPOSTA"},
      {u"MMULT", u"MATR.PRODOTTO"},
      {u"ISOWEEKNUM", u"ISOWEEKNUM"},
      {u"NETWORKDAYS.INTL", u"NETWORKDAYS.INTL"},
  };
  for (const auto& [english, italian] : cases) {
    const FunctionTableEntry* entry = FindEnglish(english);
    ASSERT_NE(entry, nullptr) << ToUtf8(english);
    EXPECT_EQ(std::u16string_view(entry->italian), italian) << ToUtf8(english);
  }
  // The Italian IFNA name keeps its final dot, and the undotted spelling must not be an entry.
  EXPECT_EQ(FindItalian(u"SE.NON.DISP"), nullptr);
}

// Numbers of the BIFF8 built-in function table, taken from the format's
// documentation.
TEST(FunctionTableTest, BiffNumbersMatchTheFormatsTable) {
  const std::pair<std::u16string_view, int> cases[] = {
      {u"COUNT", 0},
      {u"IF", 1},
      {u"ISNA", 2},
      {u"ISERROR", 3},
      {u"SUM", 4},
      {u"AVERAGE", 5},
      {u"MIN", 6},
      {u"MAX", 7},
      {u"ROW", 8},
      {u"COLUMN", 9},
      {u"NA", 10},
      {u"NPV", 11},
      {u"STDEV", 12},
      {u"DOLLAR", 13},
      {u"FIXED", 14},
      {u"SIN", 15},
      {u"COS", 16},
      {u"TAN", 17},
      {u"ATAN", 18},
      {u"PI", 19},
      {u"ROUND", 27},
      {u"LOOKUP", 28},
      {u"INDEX", 29},
      {u"MOD", 39},
      {u"DCOUNT", 40},
      {u"TEXT", 48},
      {u"LINEST", 49},
      {u"PV", 56},
      {u"RATE", 60},
      {u"MATCH", 64},
      {u"DATE", 65},
      {u"NOW", 74},
      {u"AREAS", 75},
      {u"OFFSET", 78},
      {u"SEARCH", 82},
      {u"TRANSPOSE", 83},
      {u"TYPE", 86},
      {u"ATAN2", 97},
      {u"CHOOSE", 100},
      {u"HLOOKUP", 101},
      {u"VLOOKUP", 102},
      {u"ISREF", 105},
      {u"LOG", 109},
      {u"CHAR", 111},
      {u"CELL", 125},
      {u"T", 130},
      {u"N", 131},
      {u"DATEVALUE", 140},
      {u"SLN", 142},
      {u"INDIRECT", 148},
      {u"CLEAN", 162},
      {u"MMULT", 165},
      {u"IPMT", 167},
      {u"COUNTA", 169},
      {u"PRODUCT", 183},
      {u"FACT", 184},
      {u"ISNONTEXT", 190},
      {u"VARP", 194},
      {u"TRUNC", 197},
      {u"FINDB", 205},
      {u"LENB", 211},
      {u"ROUNDUP", 212},
      {u"ASC", 214},
      {u"DBCS", 215},
      {u"RANK", 216},
      {u"ADDRESS", 219},
      {u"DAYS360", 220},
      {u"TODAY", 221},
      {u"VDB", 222},
      {u"MEDIAN", 227},
      {u"SUMPRODUCT", 228},
      {u"DGET", 235},
      {u"INFO", 244},
      {u"DB", 247},
      {u"FREQUENCY", 252},
      {u"ERROR.TYPE", 261},
      {u"AVEDEV", 269},
      {u"GAMMALN", 271},
      {u"COMBIN", 276},
      {u"FISHER", 283},
      {u"FLOOR", 285},
      {u"CEILING", 288},
      {u"NORMSINV", 296},
      {u"WEIBULL", 302},
      {u"CORREL", 307},
      {u"STEYX", 314},
      {u"PERCENTILE", 328},
      {u"TINV", 332},
      {u"CONCATENATE", 336},
      {u"POWER", 337},
      {u"SUBTOTAL", 344},
      {u"SUMIF", 345},
      {u"COUNTIF", 346},
      {u"COUNTBLANK", 347},
      {u"ISPMT", 350},
      {u"ROMAN", 354},
      {u"GETPIVOTDATA", 358},
      {u"HYPERLINK", 359},
      {u"PHONETIC", 360},
      {u"AVERAGEA", 361},
      {u"VARA", 367},
      {u"BAHTTEXT", 368},
      {u"RTD", 379},
      // Not in the built-in table: written as add-in calls.
      {u"IFERROR", 255},
      {u"IFNA", 255},
      {u"SUMIFS", 255},
      {u"AVERAGEIF", 255},
      {u"COUNTIFS", 255},
      {u"EDATE", 255},
      {u"EOMONTH", 255},
      {u"NETWORKDAYS", 255},
      {u"ISEVEN", 255},
      {u"BIN2DEC", 255},
      {u"XIRR", 255},
      {u"CUBEVALUE", 255},
      {u"CUBEMEMBER", 255},
      {u"STDEV.S", 255},
      {u"NORM.S.INV", 255},
      {u"T.DIST", 255},
      {u"DAYS", 255},
      {u"AGGREGATE", 255},
  };
  // Stops at the first English name not in the table, since entry is dereferenced next.
  for (const auto& [name, number] : cases) {
    const FunctionTableEntry* entry = FindEnglish(name);
    ASSERT_NE(entry, nullptr) << ToUtf8(name);
    EXPECT_EQ(entry->biff_number, number) << ToUtf8(name);
  }
}

TEST(FunctionTableTest, BiffNumbersAreDistinctAndWithinTheTable) {
  std::map<int, std::u16string_view> seen;
  int add_in = 0;
  int registered_only_with_number = 0;
  for (const FunctionTableEntry& entry : FunctionTable()) {
    std::u16string_view name = entry.english;
    // Add-in entries share one marker number and are counted instead of checked for distinctness.
    if (entry.biff_number == kBiffAddInFunction) {
      ++add_in;
      continue;
    }
    // RTD is the last worksheet function of the built-in table.
    EXPECT_LE(entry.biff_number, 379) << ToUtf8(name);
    // On a collision emplace returns the existing element, so the message names both entries.
    auto [it, inserted] = seen.emplace(entry.biff_number, name);
    EXPECT_TRUE(inserted) << ToUtf8(name) << " and " << ToUtf8(it->second);
    // Of the dotted names only ERROR.TYPE predates the built-in table.
    if (name != u"ERROR.TYPE") {
      EXPECT_EQ(name.find(u'.'), std::u16string_view::npos) << ToUtf8(name);
    }
    // Numbered entries without a procedure still need their built-in numbers (see the note below).
    if (!entry.implemented) ++registered_only_with_number;
    // No cube function carries a built-in number.
    EXPECT_NE(entry.category, kFunctionCategoryCube) << ToUtf8(name);
  }
  // With 457 entries, 213 add-ins leave 244 numbered entries, each distinct and at most 379.
  EXPECT_EQ(add_in, 213);
  // The XLS reader needs the fixed argument counts of these from the
  // format's table, having no parameter information of their own.
  EXPECT_EQ(registered_only_with_number, 70);
}

TEST(FunctionTableTest, OnlyTransposeAndMmultReturnArrays) {
  std::vector<std::u16string_view> array_functions;
  int whole_ranges = 0;
  for (const FunctionTableEntry& entry : FunctionTable()) {
    // flags holds one evaluation mode compared with ==, and none is above kEvalWholeRanges.
    EXPECT_LE(entry.flags, kEvalWholeRanges);
    if (entry.flags == kEvalReturnsArray) {
      array_functions.push_back(entry.english);
    }
    // The bool adds as 0 or 1.
    whole_ranges += entry.flags == kEvalWholeRanges;
  }
  // The vector keeps table order, so TRANSPOSE must be registered before MMULT.
  EXPECT_EQ(array_functions,
            (std::vector<std::u16string_view>{u"TRANSPOSE", u"MMULT"}));
  EXPECT_EQ(whole_ranges, 46);
  EXPECT_EQ(FindEnglish(u"SUM")->flags, kEvalWholeRanges);
  EXPECT_EQ(FindEnglish(u"COUNTIFS")->flags, kEvalWholeRanges);
  EXPECT_EQ(FindEnglish(u"CONCATENATE")->flags, kEvalWholeRanges);
  EXPECT_EQ(FindEnglish(u"SUMPRODUCT")->flags, kEvalElementWise);
  EXPECT_EQ(FindEnglish(u"VLOOKUP")->flags, kEvalElementWise);
  EXPECT_EQ(FindEnglish(u"LARGE")->flags, kEvalElementWise);
}

TEST(FunctionTableTest, GalleriesHaveItalianCaptions) {
  EXPECT_EQ(FunctionCategoryCaption(kFunctionCategoryCompatibility),
            u"Compatibilit\u00E0");
  EXPECT_EQ(FunctionCategoryCaption(kFunctionCategoryDateTime), u"Data e ora");
  EXPECT_EQ(FunctionCategoryCaption(kFunctionCategoryMath),
            u"Matematica e trigonometria");
  EXPECT_EQ(FunctionCategoryCaption(kFunctionCategoryLookup),
            u"Ricerca e riferimento");
  EXPECT_EQ(FunctionCategoryCaption(kFunctionCategoryEngineering),
            u"Ingegneria");
  // Values outside 1 to 12, such as 0 and 13, give an empty caption.
  EXPECT_EQ(FunctionCategoryCaption(0), u"");
  EXPECT_EQ(FunctionCategoryCaption(13), u"");

  std::vector<int> order(FunctionGalleryOrder().begin(),
                         FunctionGalleryOrder().end());
  // Each of the twelve categories appears exactly once, in the order the galleries are shown.
  EXPECT_EQ(order, (std::vector<int>{4, 7, 9, 2, 8, 5, 3, 6, 1, 10, 11, 12}));
}

TEST(FunctionTableTest, MostUsedFunctionsAreRegistered) {
  EXPECT_EQ(kMostUsedFunctionsCaption, u"Pi\u00F9 utilizzate");
  // The names are checked against the Italian column, so they must be Italian spellings such as
  // SOMMA. MAX is spelled the same in both languages.
  ASSERT_EQ(MostUsedFunctionNames().size(), 5u);
  for (std::u16string_view name : MostUsedFunctionNames()) {
    EXPECT_NE(FindItalian(name), nullptr) << ToUtf8(name);
  }
  // MAX is statistical and SOMMA is math, so the most-used list crosses categories.
  EXPECT_EQ(FindItalian(u"MAX")->category, kFunctionCategoryStatistical);
  EXPECT_EQ(FindItalian(u"SOMMA")->category, kFunctionCategoryMath);
}

}  // namespace
}  // namespace numira
