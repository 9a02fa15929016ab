/*
 * Turns command-line arguments into a plan and runs that plan. ParseCommandLine splits the
 * argument list into a template path and an ordered list of switch steps; it asks a callback, or
 * the file system when none is given, whether the first argument names an existing file.
 * RunCommandLine opens the template and then performs each step against a CommandLineHost. Here
 * that host is a RecordingHost, which logs every call and holds a real workbook. Variables files
 * are small XML documents written into a scratch folder, and the tests check both the sequence of
 * host calls and the text left in A1.
 */
#include "compose/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compose_fixture.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "model_fixture.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace numira {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Short aliases keep the expected step lists in the parameter table below readable.
constexpr auto kVariables = CommandLineSwitch::kVariables;
constexpr auto kCompose = CommandLineSwitch::kVariablesAndCompose;
constexpr auto kOutput = CommandLineSwitch::kOutput;

// what names the generated test case; arguments are passed to the parser as given; template_path
// and steps are the plan the parser must return.
struct ParseCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string template_path;
  std::vector<CommandLineStep> steps;
};

// Files that exist for these cases.
const std::set<std::string> kExisting = {"modello.XLSX", "c:\\dati\\m.xls",
                                         "vecchio.Xls", "foglio.xlsm"};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// The lambda answers existence from kExisting instead of the disk, so the cases need no real
// files; matching is exact, so "modello.XLSX" exists while "manca.xlsx" does not.
TEST_P(ParseTest, MakesThePlan) {
  const ParseCase& c = GetParam();
  CommandLinePlan plan = ParseCommandLine(
      c.arguments,
      [](const std::string& path) { return kExisting.count(path) > 0; });
  EXPECT_EQ(plan.template_path, c.template_path);
  EXPECT_EQ(plan.steps, c.steps);
}

// Across these cases, switch names match in any letter case. A template is taken from the first
// argument only, and only when it ends in .xls or .xlsx in any case and exists. Unknown or
// malformed arguments are dropped, and steps keep their command-line order and repetitions. The
// value after the colon is kept as written, blanks included, even when it is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTest,
    ::testing::Values(
        ParseCase{"lower_case_switch",
                  {"/variabili:C:\\dati\\var.xml"},
                  "",
                  {{kVariables, "C:\\dati\\var.xml"}}},
        ParseCase{
            "template_then_switches",
            {"modello.XLSX", "/VARIABILIANDCOMPONI:v.xml", "/OUTPUT:out.xlsx"},
            "modello.XLSX",
            {{kCompose, "v.xml"}, {kOutput, "out.xlsx"}}},
        ParseCase{"xls_template_in_any_case",
                  {"vecchio.Xls", "/Output:o.xls"},
                  "vecchio.Xls",
                  {{kOutput, "o.xls"}}},
        ParseCase{"missing_template_is_skipped",
                  {"manca.xlsx", "/VariabiliAndComponi:v.xml"},
                  "",
                  {{kCompose, "v.xml"}}},
        ParseCase{"other_extensions_are_no_template",
                  {"foglio.xlsm", "/OUTPUT:o.xlsx"},
                  "",
                  {{kOutput, "o.xlsx"}}},
        ParseCase{
            "a_switch_first", {"/OUTPUT:o.xlsx"}, "", {{kOutput, "o.xlsx"}}},
        ParseCase{"a_template_later_is_no_template",
                  {"/OUTPUT:o.xlsx", "modello.XLSX"},
                  "",
                  {{kOutput, "o.xlsx"}}},
        ParseCase{"unknown_arguments_are_ignored",
                  {"-x", "/VARIABILI", "/OUT:o", "VARIABILI:v.xml",
                   "/VARIABILI:v.xml"},
                  "",
                  {{kVariables, "v.xml"}}},
        ParseCase{
            "command_line_order_and_repetitions",
            {"/OUTPUT:a.xlsx", "/VARIABILI:1.xml", "/VARIABILIANDCOMPONI:2.xml",
             "/VARIABILI:3.xml", "/OUTPUT:b.xlsx"},
            "",
            {{kOutput, "a.xlsx"},
             {kVariables, "1.xml"},
             {kCompose, "2.xml"},
             {kVariables, "3.xml"},
             {kOutput, "b.xlsx"}}},
        ParseCase{
            "values_keep_blanks_and_may_be_empty",
            {"/OUTPUT:C:\\I miei documenti\\r.xlsx", "/VARIABILI:"},
            "",
            {{kOutput, "C:\\I miei documenti\\r.xlsx"}, {kVariables, ""}}},
        ParseCase{"no_arguments", {}, "", {}}),
    [](const auto& info) { return std::string(info.param.what); });

// Values are cut at 999 characters, counted as UTF-8 characters: 1200 "è" leave 999 characters,
// which is 1998 bytes. The stray 0xFF byte counts as one character, so 998 "a" plus it reach 999
// and "bbb" is dropped. The 1205-character template path comes back whole.
TEST(CommandLineTest, SwitchValuesAreCutAt999Characters) {
  std::vector<std::string> args = {"/OUTPUT:" + std::string(1200, 'x')};
  CommandLinePlan plan = ParseCommandLine(args);
  ASSERT_EQ(plan.steps.size(), 1u);
  EXPECT_EQ(plan.steps[0].value, std::string(999, 'x'));
  // Characters, not bytes: "è" is two bytes of UTF-8.
  std::string accented;
  for (int i = 0; i < 1200; ++i) accented += "è";
  args = {"/VARIABILI:" + accented};
  plan = ParseCommandLine(args);
  ASSERT_EQ(plan.steps.size(), 1u);
  EXPECT_EQ(plan.steps[0].value.size(), 999u * 2);
  // A byte that starts no character counts as one and is kept.
  args = {"/OUTPUT:" + std::string(998, 'a') + "\xFF" + "bbb"};
  plan = ParseCommandLine(args);
  EXPECT_EQ(plan.steps[0].value, std::string(998, 'a') + "\xFF");
  // A template path is never cut.
  std::string long_template = std::string(1200, 'm') + ".xlsx";
  args = {long_template};
  EXPECT_EQ(ParseCommandLine(args, [](const std::string&) { return true; })
                .template_path,
            long_template);
}

// With no callback the real file system is asked: a regular file ending in .xlsx becomes the
// template, while a directory with such a name or a missing file leaves the path empty.
TEST(CommandLineTest, ATemplateMustBeAnExistingFile) {
  ScratchFolder folder;
  std::string file = folder.Write("modello.xlsx", "x");
  std::string directory = folder.File("cartella.xlsx");
  std::filesystem::create_directory(directory);
  std::vector<std::string> args = {file};
  EXPECT_EQ(ParseCommandLine(args).template_path, file);
  args = {directory};
  EXPECT_EQ(ParseCommandLine(args).template_path, "");
  args = {folder.File("manca.xlsx")};
  EXPECT_EQ(ParseCommandLine(args).template_path, "");
}

// Records what the command line asks of the application.
class RecordingHost : public CommandLineHost {
 public:
  Workbook& workbook() override { return workbook_; }
  // The call is logged before the throw, so a failed open still shows in calls; on success the
  // first sheet's A1 gets "[A]", the placeholder the variables files below replace.
  void OpenTemplate(const std::string& path) override {
    calls.push_back("open " + path);
    if (fail_open) throw Error(u"damaged");
    workbook_.sheet(0)->CreateCell(0, 0)->SetString(u"[A]");
  }
  void ShowVariablesTab() override { calls.push_back("show tab"); }
  // Each menu is logged as caption:image index, so a test sees both the order of the tables and
  // the index each one received.
  void AddVariablesMenus(const VariablesRibbon& ribbon) override {
    std::string menus = "menus";
    for (const VariablesMenu& m : ribbon.menus) {
      menus += " " + ToUtf8(m.caption) + ":" + std::to_string(m.image_index);
    }
    calls.push_back(menus);
  }
  void SetOutputName(const std::string& path) override {
    calls.push_back("output " + path);
  }
  // Reading A1 shows whether composing replaced the placeholder.
  std::u16string A1() { return workbook_.sheet(0)->cell(0, 0)->GetText(); }

  std::vector<std::string> calls;
  bool fail_open = false;

 private:
  Workbook workbook_;
};

// Each test writes its XML into its own scratch folder; files_ numbers the names, so successive
// calls give v1.xml, v2.xml and so on.
class RunTest : public ItalianTest {
 protected:
  // The body is wrapped in a Variabili root element, the root the parser builds menus from.
  std::string VariablesFileWith(std::string_view body) {
    return folder_.Write("v" + std::to_string(++files_) + ".xml",
                         "<Variabili>" + std::string(body) + "</Variabili>");
  }
  ScratchFolder folder_;
  RecordingHost host_;
  int files_ = 0;
};

// The template is opened before any step, even though an output step comes first; the steps then
// run in their listed order. Both variables steps show the tab and add menus numbered 97 and 98 in
// table order, and the text "a" ends up in A1.
TEST_F(RunTest, StepsRunInOrder) {
  std::string tables = VariablesFileWith(
      "<TABELLE><Cliente><V NOME='[A]' VALORE='a'/></Cliente><Altro/>"
      "</TABELLE>");
  CommandLinePlan plan{"modello.xlsx",
                       {{kOutput, "a.xlsx"},
                        {kVariables, tables},
                        {kCompose, tables},
                        {kOutput, "b.xlsx"}}};
  RunCommandLine(plan, host_);
  EXPECT_THAT(host_.calls,
              ElementsAre("open modello.xlsx", "output a.xlsx", "show tab",
                          "menus Cliente:97 Altro:98", "show tab",
                          "menus Cliente:97 Altro:98", "output b.xlsx"));
  EXPECT_EQ(host_.A1(), u"a");
}

// ABadNumberStopsAfterTheMenus shows that a bad CELLE number stops a run when it is read; here A1
// keeps "[A]" and nothing is thrown, so a plain /VARIABILI step neither composes nor reads CELLE.
TEST_F(RunTest, VariablesAloneDoNotCompose) {
  // Nor are the numbers under CELLE read.
  std::string file = VariablesFileWith(
      "<TABELLE><T><V NOME='[A]' VALORE='a'/></T></TABELLE>"
      "<CELLE><Foglio1><C RIGA='x' COLONNA='0' VALORE='1'/></Foglio1></CELLE>");
  RunCommandLine({"modello.xlsx", {{kVariables, file}}}, host_);
  EXPECT_EQ(host_.A1(), u"[A]");
}

// With a root other than Variabili the tab is shown with no menus, yet its TABELLE is still used
// for composing, so A1 becomes "a".
TEST_F(RunTest, AnotherRootShowsTheTabEmptyAndStillComposes) {
  std::string file = folder_.Write(
      "altro.xml",
      "<Altro><SOFTWARE>X</SOFTWARE><TABELLE><T><V NOME='[A]' VALORE='a'/>"
      "</T></TABELLE></Altro>");
  RunCommandLine({"modello.xlsx", {{kCompose, file}}}, host_);
  EXPECT_THAT(host_.calls,
              ElementsAre("open modello.xlsx", "show tab", "menus"));
  EXPECT_EQ(host_.A1(), u"a");
}

// The open error leaves RunCommandLine, and no step runs afterwards, so no output name is set.
TEST_F(RunTest, AFailedTemplateStopsEverything) {
  host_.fail_open = true;
  EXPECT_THROW(RunCommandLine({"modello.xlsx", {{kOutput, "o.xlsx"}}}, host_),
               Error);
  EXPECT_THAT(host_.calls, ElementsAre("open modello.xlsx"));
}

// With an empty template path nothing is opened. The tab is shown before the file is read, and the
// error text names the path together with the system's reason. The output step after it never
// runs.
TEST_F(RunTest, AnUnreadableFileLeavesTheTabShownAndStops) {
  CommandLinePlan plan{
      "", {{kCompose, folder_.File("manca.xml")}, {kOutput, "o.xlsx"}}};
  try {
    RunCommandLine(plan, host_);
    FAIL() << "no error";
  } catch (const VariablesError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open \"" +
                                         folder_.File("manca.xml") +
                                         "\": No such file or directory");
  }
  EXPECT_THAT(host_.calls, ElementsAre("show tab"));
}

// The plan has no template, so the placeholder is set directly. The menus are added before the
// number 1.5 under CELLE is rejected; the error then stops the run, A1 keeps its placeholder and
// no output name is set.
TEST_F(RunTest, ABadNumberStopsAfterTheMenus) {
  std::string file = VariablesFileWith(
      "<TABELLE><T><V NOME='[A]' VALORE='a'/></T></TABELLE>"
      "<CELLE><Foglio1><C RIGA='0' COLONNA='1' VALORE='1.5'/></Foglio1>"
      "</CELLE>");
  host_.workbook().sheet(0)->CreateCell(0, 0)->SetString(u"[A]");
  EXPECT_THROW(
      RunCommandLine({"", {{kCompose, file}, {kOutput, "o.xlsx"}}}, host_),
      VariablesError);
  EXPECT_THAT(host_.calls, ElementsAre("show tab", "menus T:97"));
  EXPECT_EQ(host_.A1(), u"[A]");
}

}  // namespace
}  // namespace numira
