// numira-cli compose, run as a separate program: exit status, message, and
// no output file unless everything worked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "compose_fixture.h"
#include "formats/formats.h"
#include "model/cell.h"
#include "model/file_format.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "model_fixture.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "run_program.h"

namespace numira {
namespace {

using ::testing::HasSubstr;

// The template every CLI run composes. The tests rely on its sheets "Vendite" and "Calcoli", the
// array formula over A2:A4 of "Calcoli", and the totals in "Vendite".
const std::string kTemplate =
    std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/lxw_basic.xlsx";

// Registers the standard formats and tells whether ".xlsx" can be both read and written. Tests
// that must open or save a workbook skip rather than fail when it cannot.
bool XlsxAvailable() {
  RegisterStandardFileFormats();
  const FileFormat* format = FindFileFormatByExtension(u".xlsx");
  return format != nullptr && format->HasReader() && format->HasWriter();
}

// The names in a folder, so that a test sees that nothing was left behind.
std::set<std::string> Listing(const std::string& folder) {
  // A std::set makes the comparison independent of directory order. Only names are compared, so a
  // file rewritten in place would not show here.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Each test gets its own ScratchFolder, which is also the program's working folder, so anything
// the program leaves behind shows up in Listing.
class ComposeCliTest : public ItalianTest {
 protected:
  ProgramResult Compose(const std::string& template_path,
                        const std::string& variables,
                        const std::string& output) {
    // The three positional arguments follow "compose" in the order of the usage line that
    // WrongUsage checks.
    return RunProgram({NUMIRA_CLI, "compose", template_path, variables, output},
                      folder_.path());
  }
  // Always writes "variabili.xml", so a second call in one test overwrites the first file.
  std::string Variables(std::string_view xml) {
    return folder_.Write("variabili.xml", xml);
  }
  ScratchFolder folder_;
};

// Too few arguments end with status 2 and the usage line on stderr. --help instead ends with
// status 0 and prints to stdout, so the two paths differ in both status and stream.
TEST_F(ComposeCliTest, WrongUsage) {
  ProgramResult r =
      RunProgram({NUMIRA_CLI, "compose", "a.xlsx"}, folder_.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_THAT(r.err, HasSubstr("Usage: numira-cli compose TEMPLATE VARIABLES "
                               "OUTPUT"));
  r = RunProgram({NUMIRA_CLI, "--help"}, folder_.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, HasSubstr("compose TEMPLATE VARIABLES OUTPUT"));
}

TEST_F(ComposeCliTest, AMissingTemplateIsAnError) {
  std::string variables = Variables("<Variabili/>");
  std::string output = folder_.File("out.xlsx");
  ProgramResult r = Compose(folder_.File("manca.xlsx"), variables, output);
  EXPECT_EQ(r.exit_code, 1);
  // The message quotes the path exactly as passed, so folder_.File rebuilds the same string the
  // program received.
  EXPECT_EQ(r.err, "numira-cli: Cannot open \"" + folder_.File("manca.xlsx") +
                       "\": No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

// The template exists and the variables are valid, but ".txt" is not a writable format, so the run
// fails with status 1 and no output file is created.
TEST_F(ComposeCliTest, AnOutputWeCannotWriteIsRefusedFirst) {
  std::string variables = Variables("<Variabili/>");
  std::string output = folder_.File("out.txt");
  ProgramResult r = Compose(kTemplate, variables, output);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "numira-cli: Unsupported document format\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

struct BadVariablesCase {
  const char* what;
  // With nullptr the test passes the path of a file it never wrote, which covers the missing-file
  // case.
  const char* xml;  // nullptr: no file at all
  const char* message;
};

class BadVariablesTest
    : public ComposeCliTest,
      public ::testing::WithParamInterface<BadVariablesCase> {};

TEST_P(BadVariablesTest, ExitsWithTheMessageAndWritesNothing) {
  if (!XlsxAvailable()) GTEST_SKIP() << "the XLSX format is not registered";
  const BadVariablesCase& c = GetParam();
  std::string variables = c.xml ? Variables(c.xml) : folder_.File("manca.xml");
  std::string output = folder_.File("out.xlsx");
  // The snapshot is taken after the variables file is written, so the final comparison catches
  // only files the program created, such as the output or a temporary file.
  std::set<std::string> before = Listing(folder_.path());
  ProgramResult r = Compose(kTemplate, variables, output);
  EXPECT_EQ(r.exit_code, 1);
  std::string message = c.message;
  // "{path}" is 6 characters long. Only its first occurrence is replaced, which is enough because
  // each message names the path at most once.
  if (size_t at = message.find("{path}"); at != std::string::npos) {
    message.replace(at, 6, variables);
  }
  EXPECT_EQ(r.err, "numira-cli: " + message + "\n");
  EXPECT_EQ(Listing(folder_.path()), before);
}

// In "wrong_value" the TABELLE value "x" is accepted as text. The failure comes from "1.5" under
// CELLE, because numbers there take a decimal comma. In "outside_the_sheet", RIGA 1048576 is one
// past the last row.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadVariablesTest,
    ::testing::Values(
        BadVariablesCase{"missing", nullptr,
                         "Cannot open \"{path}\": No such file or directory"},
        BadVariablesCase{"not_xml", "NOME=[CLIENTE]\n",
                         "Il file delle variabili \"{path}\" non è un "
                         "documento XML valido: nessun elemento."},
        BadVariablesCase{"wrong_row",
                         "<Variabili><CELLE><Vendite><C RIGA=\"uno\" "
                         "COLONNA=\"1\" VALORE=\"1\"/></Vendite></CELLE>"
                         "</Variabili>",
                         "'uno' is not a valid integer value"},
        BadVariablesCase{"wrong_value",
                         "<Variabili><TABELLE><T><V NOME=\"Totale\" "
                         "VALORE=\"x\"/></T></TABELLE><CELLE><Vendite><C "
                         "RIGA=\"1\" COLONNA=\"1\" VALORE=\"1.5\"/></Vendite>"
                         "</CELLE></Variabili>",
                         "'1.5' is not a valid floating point value"},
        BadVariablesCase{"outside_the_sheet",
                         "<Variabili><CELLE><Vendite><C RIGA=\"1048576\" "
                         "COLONNA=\"1\" VALORE=\"1\"/></Vendite></CELLE>"
                         "</Variabili>",
                         "La voce n. 1 del foglio \"Vendite\" sotto CELLE "
                         "indica RIGA 1048576 e COLONNA 1, fuori dal foglio: "
                         "RIGA va da 0 a 1048575 e COLONNA da 0 a 16383."},
        BadVariablesCase{"into_an_array_formula",
                         "<Variabili><CELLE><Calcoli><C RIGA=\"2\" "
                         "COLONNA=\"0\" VALORE=\"1\"/></Calcoli></CELLE>"
                         "</Variabili>",
                         "La voce n. 1 del foglio \"Calcoli\" sotto CELLE "
                         "scrive nella cella A3 del foglio \"Calcoli\", che fa "
                         "parte della formula matrice A2:A4: non si può "
                         "cambiare una parte di una matrice."}),
    [](const auto& info) { return std::string(info.param.what); });

// VALORE "x" under CELLE is refused, and an output file that already existed keeps its content
// byte for byte.
TEST_F(ComposeCliTest, AFailureLeavesAnEarlierOutputAsItWas) {
  if (!XlsxAvailable()) GTEST_SKIP() << "the XLSX format is not registered";
  std::string output = folder_.Write("out.xlsx", "earlier result");
  std::string variables = Variables(
      "<Variabili><CELLE><Vendite><C RIGA=\"0\" COLONNA=\"0\" VALORE=\"x\"/>"
      "</Vendite></CELLE></Variabili>");
  ProgramResult r = Compose(kTemplate, variables, output);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReadWholeFile(output), "earlier result");
}

// The lower-case element "vendite" still reaches the sheet "Vendite", and "2000,5" becomes 2000.5.
// "Gennaio [ANNO]" is composed further by the later [ANNO] variable into "Gennaio 2025". The
// second V gives its name and value as child elements instead of attributes.
TEST_F(ComposeCliTest, ComposesAndSaves) {
  if (!XlsxAvailable()) GTEST_SKIP() << "the XLSX format is not registered";
  std::string variables = Variables(R"(<?xml version="1.0" encoding="UTF-8"?>
<Variabili>
  <SOFTWARE>Prova</SOFTWARE>
  <TABELLE>
    <Mesi>
      <V NOME="Gennaio" VALORE="Gennaio [ANNO]"/>
      <V><NOME>[ANNO]</NOME><VALORE>2025</VALORE></V>
    </Mesi>
  </TABELLE>
  <CELLE>
    <vendite><C RIGA="1" COLONNA="1" VALORE="2000,5"/></vendite>
  </CELLE>
</Variabili>)");
  std::string output = folder_.File("composto.xlsx");
  ProgramResult r = Compose(kTemplate, variables, output);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Workbook book;
  book.LoadFromFile(output);
  Sheet* vendite = book.FindSheet(u"Vendite");
  ASSERT_NE(vendite, nullptr);
  EXPECT_EQ(vendite->cell(1, 0)->GetText(), u"Gennaio 2025");
  EXPECT_EQ(vendite->cell(1, 1)->GetFloat(), 2000.5);
  // B8 is a total in the template, recalculated after B2 is written: 7851.9 - 1200.5 + 2000.5 =
  // 8651.9.
  EXPECT_NEAR(vendite->cell(7, 1)->GetVariant().ToDouble(), 8651.9, 1e-9);
  // Only the inputs and the output are in the folder.
  EXPECT_EQ(Listing(folder_.path()),
            (std::set<std::string>{"variabili.xml", "composto.xlsx"}));
}

// An encrypted template opens with the password from --password-file, and
// the composed workbook is saved encrypted with it.
TEST_F(ComposeCliTest, AnEncryptedTemplateGivesAnEncryptedResult) {
  if (!XlsxAvailable()) GTEST_SKIP() << "the XLSX format is not registered";
  std::string encrypted = folder_.File("modello.xlsx");
  {
    // The block ends the workbook's lifetime once SaveToFile has written the encrypted copy,
    // before the program opens it.
    Workbook book;
    book.LoadFromFile(kTemplate);
    book.SetFilePassword(u"Segreto1");
    book.SaveToFile(encrypted);
  }
  // The password file ends with a newline, yet the run succeeds and the output opens with
  // "Segreto1", so the newline is not taken as part of the password.
  std::string password = folder_.Write("password.txt", "Segreto1\n");
  std::string variables = Variables(R"(<?xml version="1.0" encoding="UTF-8"?>
<Variabili>
  <CELLE>
    <vendite><C RIGA="1" COLONNA="1" VALORE="2000,5"/></vendite>
  </CELLE>
</Variabili>)");
  std::string output = folder_.File("composto.xlsx");
  // Without a password the encrypted template is refused with status 1.
  ProgramResult refused = Compose(encrypted, variables, output);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.err, HasSubstr("La password fornita non è valida."));
  // --password-file is given before the "compose" subcommand.
  ProgramResult r = RunProgram({NUMIRA_CLI, "--password-file", password,
                                "compose", encrypted, variables, output},
                               folder_.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Workbook plain;
  // Loading without a password throws Error, which shows that the output was saved encrypted.
  EXPECT_THROW(plain.LoadFromFile(output), Error);
  Workbook book;
  book.SetFilePassword(u"Segreto1");
  book.LoadFromFile(output);
  Sheet* vendite = book.FindSheet(u"Vendite");
  ASSERT_NE(vendite, nullptr);
  EXPECT_EQ(vendite->cell(1, 1)->GetFloat(), 2000.5);
}

}  // namespace
}  // namespace numira
