#include "functions/argument_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formula/function_repository.h"
#include "platform/text.h"

namespace numira {
namespace {

// The arguments as the tip lays them out, for compact expectations.
std::u16string Layout(const std::vector<FunctionArgument>& arguments) {
  std::u16string text;
  for (const FunctionArgument& argument : arguments) {
    if (!text.empty()) text += u"; ";
    if (argument.optional) {
      text += u'[';
      text += argument.name;
      text += u']';
    } else {
      text += argument.name;
    }
    if (argument.repeated) text += u"; ...";
  }
  return text;
}

// Where the argument names contradict the declared parameter kinds of an
// implemented function; empty when they agree. The leading required kinds
// are the required arguments; a repeated kind is a list whose first item is
// required (U) or not (u), and the tip ends with its repeated item.
std::string ParamsMismatch(const FunctionInfo& info) {
  const int declared = static_cast<int>(std::strlen(info.params));
  int required = 0;
  int listed = declared;  // positions the tip must name at least
  bool repeated = false;
  bool required_run = true;
  for (int i = 0; i < declared; ++i) {
    FunctionParamKind kind = info.ParamKind(i, declared);
    bool is_required = kind == FunctionParamKind::kValue ||
                       kind == FunctionParamKind::kArray ||
                       kind == FunctionParamKind::kUnlimited;
    if (required_run && is_required) {
      ++required;
    } else {
      required_run = false;
    }
    if (kind == FunctionParamKind::kUnlimited ||
        kind == FunctionParamKind::kOptionalUnlimited) {
      repeated = true;
      listed = i + 1;
      break;
    }
  }

  std::vector<FunctionArgument> arguments = FunctionArguments(info.english);
  const int count = static_cast<int>(arguments.size());
  if (repeated ? count < listed : count != declared) {
    return "declares " + std::to_string(declared) + " parameters, names " +
           std::to_string(count);
  }
  if (repeated != (count > 0 && arguments.back().repeated)) {
    return repeated ? "last argument should repeat"
                    : "last argument should not repeat";
  }
  for (int i = 0; i < count; ++i) {
    if (arguments[i].optional != (i >= required)) {
      return "argument " + ToUtf8(arguments[i].name) +
             (arguments[i].optional ? " should be required"
                                    : " should be optional");
    }
  }
  return {};
}

// Implemented functions whose declared kinds differ from the function's
// standard argument list; the names follow the standard.
const std::set<std::u16string_view> kDeclaredDifferently = {
    // Declares three required parameters; significance and mode are
    // optional (the implementation defaults them to 1 and 0).
    u"FLOOR.MATH",
    // Declares a repeated list; the function counts the blanks of one range.
    u"COUNTBLANK",
};

TEST(ArgumentNamesTest, CoverEveryRegisteredFunction) {
  int covered = 0;
  for (const auto& record : FunctionsRepository::Instance().records()) {
    if (record->name_resource == 0) continue;
    EXPECT_TRUE(HasArgumentNames(record->english)) << ToUtf8(record->english);
    ++covered;
  }
  EXPECT_EQ(covered, 457);
}

TEST(ArgumentNamesTest, AgreeWithDeclaredParameters) {
  int checked = 0;
  for (const auto& record : FunctionsRepository::Instance().records()) {
    if (record->proc == nullptr || record->params == nullptr) continue;
    std::string mismatch = ParamsMismatch(*record);
    if (kDeclaredDifferently.count(record->english) != 0) {
      EXPECT_NE(mismatch, "") << ToUtf8(record->english)
                              << " now agrees: drop it from the exceptions";
      continue;
    }
    EXPECT_EQ(mismatch, "") << ToUtf8(record->english);
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

TEST(ArgumentNamesTest, NamesAreShortLowerCaseWords) {
  for (const auto& record : FunctionsRepository::Instance().records()) {
    if (record->name_resource == 0) continue;
    std::vector<FunctionArgument> arguments =
        FunctionArguments(record->english);
    std::set<std::u16string_view> seen;
    for (size_t i = 0; i < arguments.size(); ++i) {
      const FunctionArgument& argument = arguments[i];
      SCOPED_TRACE(ToUtf8(record->english) + " " + ToUtf8(argument.name));
      ASSERT_FALSE(argument.name.empty());
      EXPECT_LE(argument.name.size(), 24u);
      for (char16_t c : argument.name) {
        bool ascii_word =
            (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
        EXPECT_TRUE(ascii_word || c >= 0x80) << static_cast<int>(c);
      }
      EXPECT_TRUE(seen.insert(argument.name).second) << "named twice";
      if (argument.repeated) {
        EXPECT_EQ(i + 1, arguments.size()) << "only the last one repeats";
      }
      if (i > 0 && arguments[i - 1].optional) {
        EXPECT_TRUE(argument.optional) << "a required one after an optional";
      }
    }
  }
}

TEST(ArgumentNamesTest, SpotChecks) {
  struct Case {
    std::u16string_view english;
    std::u16string_view layout;
  };
  const Case cases[] = {
      {u"SUM", u"num1; [num2]; ..."},
      {u"sum", u"num1; [num2]; ..."},
      {u"IF", u"test; [se_vero]; [se_falso]"},
      {u"VLOOKUP", u"valore; matrice_tabella; indice; [intervallo]"},
      {u"PMT", u"tasso; periodi; val_attuale; [val_futuro]; [tipo]"},
      {u"DATE", u"anno; mese; giorno"},
      {u"SUMIFS",
       u"intervallo_somma; intervallo_criterio1; criterio1; "
       u"[intervallo_criterio2]; [criterio2]; ..."},
      {u"Floor.Math", u"num; [multiplo]; [modalità]"},
      {u"NETWORKDAYS.INTL",
       u"data_iniziale; data_finale; [fine_settimana]; [festivi]"},
      {u"TODAY", u""},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(HasArgumentNames(c.english)) << ToUtf8(c.english);
    EXPECT_EQ(ToUtf8(Layout(FunctionArguments(c.english))), ToUtf8(c.layout))
        << ToUtf8(c.english);
  }
}

TEST(ArgumentNamesTest, UnknownNamesHaveNone) {
  for (std::u16string_view name : {u"NOSUCHFUNCTION", u"", u"SOMMA", u"SUM "}) {
    EXPECT_FALSE(HasArgumentNames(name)) << ToUtf8(name);
    EXPECT_TRUE(FunctionArguments(name).empty()) << ToUtf8(name);
  }
}

}  // namespace
}  // namespace numira
