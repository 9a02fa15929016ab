// numira-cli dump and convert, run as the program they are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xlsx_test_util.h"

namespace {

// One run of the program: its exit status, -1 when it did not exit normally or the temporary
// directory could not be made, and what it wrote to stdout and stderr.
struct Result {
  int status;
  std::string out, err;
};

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs numira-cli with the arguments, `input` on its standard input and
// NUMIRA_PASSWORD set to `password_variable` when that is not null.
Result Cli(std::vector<std::string> args, const std::string& input = "",
           const char* password_variable = nullptr) {
  // mkdtemp fills in the XXXXXX in place, so dir must be a writable array.
  char dir[] = "/tmp/numira-cli-XXXXXX";
  if (mkdtemp(dir) == nullptr) return {-1, "", ""};
  std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
  std::string in = std::string(dir) + "/in";
  // The input file is written even when empty, so the child always has a stdin to redirect.
  std::ofstream(in, std::ios::binary) << input;
  // NUMIRA_CLI becomes argv[0], which is also the path execv runs.
  args.insert(args.begin(), NUMIRA_CLI);
  pid_t pid = fork();
  // In the child, stdin, stdout and stderr are pointed at the three files before exec, and the
  // variable is set or removed so a value in the test's own environment never reaches a case.
  if (pid == 0) {
    int i = open(in.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (password_variable != nullptr) {
      setenv("NUMIRA_PASSWORD", password_variable, 1);
    } else {
      unsetenv("NUMIRA_PASSWORD");
    }
    std::vector<char*> argv;
    // execv needs non-const char pointers; they point into args, which lives until exec replaces
    // the process.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit leaves without running the parent's exit handlers or
    // flushing stdio buffers copied by fork.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal counts as status -1.
  Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out),
           Slurp(err)};
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  rmdir(dir);
  return r;
}

const std::string kCorpus = std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/";

// A dump line is sheet, cell, type letter, value, formula, format code, separated by tabs; B8 is
// n, 7851.9, =SUM(B2:B7), and s, b and e mark text, Boolean and error cells.
TEST(CliTest, DumpPrintsEveryCellAfterCalculation) {
  Result r = Cli({"--regional", "en-US", "dump", kCorpus + "lxw_basic.xlsx"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Vendite\tB8\tn\t7851.9\t=SUM(B2:B7)\t#,##0.00 "
                       "[$€-410]\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Vendite\tA1\ts\tMese\t\tGENERAL\n"), std::string::npos);
  EXPECT_NE(r.out.find("Vendite\tB13\tb\tTRUE\t\tGENERAL\n"),
            std::string::npos);
  // The cells an array formula fills.
  EXPECT_NE(r.out.find("Calcoli\tA3\tn\t1960.5\t\tGENERAL\n"),
            std::string::npos);
  // Only the prefix is matched, so B5's formula and format fields are not checked.
  EXPECT_NE(r.out.find("Vendite\tB5\tn\t1320.75\t"), std::string::npos);
}

TEST(CliTest, DumpEscapesTextsAndWritesNumbersLikeTheCorpus) {
  Result r = Cli({"dump", kCorpus + "opx_values.xlsx"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A newline inside a text is written as backslash n, so each cell stays one line.
  EXPECT_NE(r.out.find("Dati\tB9\ts\tprima\\nseconda\t"), std::string::npos);
  // Very small numbers take exponent form, 2.5e-09, while a large one is written out in full with
  // .0.
  EXPECT_NE(r.out.find("Dati\tB5\tn\t2.5e-09\t"), std::string::npos);
  EXPECT_NE(r.out.find("Dati\tB4\tn\t1500000000000000.0\t"), std::string::npos);
  EXPECT_NE(r.out.find("Formule\tB12\te\t#DIV/0!\t=1/0\t"), std::string::npos);
}

TEST(CliTest, ConvertWritesWhatDumpReadsBack) {
  char dir[] = "/tmp/numira-convert-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string copy = std::string(dir) + "/copia.xlsx";
  Result c = Cli({"convert", kCorpus + "lo_values.xlsx", copy});
  ASSERT_EQ(c.status, 0) << c.err;
  Result a = Cli({"--regional", "it-IT", "dump", kCorpus + "lo_values.xlsx"});
  Result b = Cli({"--regional", "it-IT", "dump", copy});
  EXPECT_EQ(a.out, b.out);
  // Without this, two failed dumps with empty output would pass as equal.
  EXPECT_FALSE(a.out.empty());
  std::remove(copy.c_str());
  rmdir(dir);
}

// The Excel 97-2003 format both ways: dump reads .xls, convert writes it
// (and reads it back into .xlsx) with the same cells; an encrypted .xls
// opens with its password only.
TEST(CliTest, ConvertAndDumpTheOlderFormat) {
  Result d = Cli({"--regional", "en-US", "dump", kCorpus + "xlwt_basic.xls"});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_NE(d.out.find("Foglio1\tD2\tn\t12.5\t=B2*C2\t"), std::string::npos)
      << d.out;
  char dir[] = "/tmp/numira-convert-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string xls = std::string(dir) + "/copia.xls";
  std::string xlsx = std::string(dir) + "/copia.xlsx";
  // The workbook goes to .xls and from there to .xlsx; equal dumps of the two show the .xls reader
  // and the .xlsx path keep the same cells.
  ASSERT_EQ(Cli({"convert", kCorpus + "lo_values.xlsx", xls}).status, 0);
  ASSERT_EQ(Cli({"convert", xls, xlsx}).status, 0);
  Result a = Cli({"--regional", "it-IT", "dump", kCorpus + "lo_values.xlsx"});
  Result b = Cli({"--regional", "it-IT", "dump", xls});
  Result c = Cli({"--regional", "it-IT", "dump", xlsx});
  EXPECT_FALSE(a.out.empty());
  EXPECT_EQ(b.out, c.out);
  // Cell by cell, the values and formulas the older format keeps.
  EXPECT_NE(b.out.find("Formule\tB1\tn\t1500000000000028.2\t"
                       "=SUM(Dati!B1:B6)\t"),
            std::string::npos)
      << b.out;
  // No password file and no variable: exit 1 with the invalid-password message.
  Result e = Cli({"dump", kCorpus + "enc_rc4.xls"});
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.err.find("La password fornita non è valida."), std::string::npos)
      << e.err;
  // Empty stdin; the password comes from the variable only.
  Result f = Cli({"--regional", "it-IT", "dump", kCorpus + "enc_rc4.xls"}, "",
                 "Segreto1");
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_NE(f.out.find("Dati\tA1\ts\tIntero\t\tGENERAL\n"), std::string::npos)
      << f.out;
  EXPECT_NE(f.out.find("Formule\tB1\tn\t1500000000000028.2\t"
                       "=SUM(Dati!B1:B6)\t"),
            std::string::npos);
  std::remove(xls.c_str());
  std::remove(xlsx.c_str());
  rmdir(dir);
}

// The password of an encrypted workbook comes from a file, standard input
// or the environment, never the command line, and never shows in a message;
// a workbook converted with it is encrypted with it.
TEST(CliTest, EncryptedWorkbooksTakeTheirPasswordOffTheCommandLine) {
  char dir[] = "/tmp/numira-enc-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/pw", wrong = std::string(dir) + "/w";
  std::ofstream(file) << "Segreto1\n";
  std::ofstream(wrong) << "Segreto2";
  std::string copy = std::string(dir) + "/copia.xlsx";
  Result plain =
      Cli({"--regional", "it-IT", "dump", kCorpus + "lo_values.xlsx"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The cases run in order and share files: convert writes copy, which the last two cases open;
  // the wrong file with the right variable failing shows the file is used before the variable.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    const char* variable;
    int status;
  } cases[] = {
      {"variable", {"dump", kCorpus + "enc_agile.xlsx"}, "", "Segreto1", 0},
      {"file",
       {"--password-file", file, "dump", kCorpus + "enc_standard.xlsx"},
       "",
       nullptr,
       0},
      {"standard input",
       {"--password-file", "-", "dump", kCorpus + "enc_agile.xlsx"},
       "Segreto1\r\n",
       nullptr,
       0},
      {"file before the variable",
       {"--password-file", wrong, "dump", kCorpus + "enc_agile.xlsx"},
       "",
       "Segreto1",
       1},
      {"wrong variable",
       {"dump", kCorpus + "enc_standard.xlsx"},
       "",
       "Segreto2",
       1},
      {"convert",
       {"convert", kCorpus + "enc_agile.xlsx", copy},
       "",
       "Segreto1",
       0},
      {"the copy is encrypted", {"dump", copy}, "", nullptr, 1},
      {"the copy opens with the password", {"dump", copy}, "", "Segreto1", 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With --regional it-IT in front, the command sits at index 2, or at index 4 after
    // --password-file and its value.
    c.args.insert(c.args.begin(), {"--regional", "it-IT"});
    Result r = Cli(c.args, c.input, c.variable);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Both passwords start with "Segreto", so this catches either one on stderr, right or wrong.
    EXPECT_EQ(r.err.find("Segreto"), std::string::npos) << r.err;
    if (c.status == 1) {
      EXPECT_NE(r.err.find("La password fornita non è valida."),
                std::string::npos)
          << r.err;
    } else if (c.args[2] == "dump" || c.args[4] == "dump") {
      EXPECT_EQ(r.out, plain.out);
    }
  }
  std::remove(file.c_str());
  std::remove(wrong.c_str());
  std::remove(copy.c_str());
  rmdir(dir);
}

// A workbook with a formula the parser rejects loads: dump shows the cell
// with its cached value and its text, convert writes the same f back, and
// both say on stderr which cells were kept as written.
TEST(CliTest, FormulasKeptAsWrittenAreNamedOnStderr) {
  char dir[] = "/tmp/numira-kept-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string in = std::string(dir) + "/tilde.xlsx";
  std::string out = std::string(dir) + "/copia.xlsx";
  {
    std::ofstream file(in, std::ios::binary);
    // B3's SUM((A1 is the formula the parser rejects; it carries the cached value 5.
    file << numira::xlsx_test::MakePackage(
        {{"xl/worksheets/sheet1.xml",
          numira::xlsx_test::SheetXml(
              "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f>A1*3</f>"
              "<v>6</v></c></row><row r=\"3\"><c r=\"B3\"><f>SUM((A1</f>"
              "<v>5</v></c></row>")}});
  }
  // stderr is compared whole, so it must hold exactly this one line naming the input and each kept
  // cell as Sheet!Cell.
  const std::string warning =
      "numira-cli: " + in +
      ": Le formule che non si possono leggere restano come le ha scritte il "
      "file, con i valori salvati: Foglio1!B3\n";
  Result d = Cli({"dump", in});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.err, warning);
  // B1 parses and keeps =A1*3 with 6.0; B3 keeps its raw text and its cached 5.0.
  EXPECT_NE(d.out.find("Foglio1\tB1\tn\t6.0\t=A1*3\t"), std::string::npos)
      << d.out;
  EXPECT_NE(d.out.find("Foglio1\tB3\tn\t5.0\t=SUM((A1\t"), std::string::npos)
      << d.out;
  Result c = Cli({"convert", in, out});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, warning);
  std::ifstream saved(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(saved)),
                    std::istreambuf_iterator<char>());
  std::string xml =
      numira::xlsx_test::PartOf(bytes, "xl/worksheets/sheet1.xml");
  // convert writes the rejected text and the cached value back as they were read.
  EXPECT_NE(xml.find("<c r=\"B3\"><f>SUM((A1</f><v>5</v></c>"),
            std::string::npos)
      << xml;
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

// File, format and password failures exit 1; bad arguments, regional settings or a missing
// password file exit 2; no case writes anything to stdout.
TEST(CliTest, FailuresExitWithTheirReason) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"dump", "/nonexistent/file.xlsx"}, 1, "Cannot open"},
      {{"dump", std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/README.md"},
       1,
       "Unsupported document format"},
      {{"dump", kCorpus + "enc_agile.xlsx"},
       1,
       "La password fornita non è valida."},
      {{"--password-file", "/nonexistent/pw", "dump", kCorpus + "x.xlsx"},
       2,
       "cannot open the password file \"/nonexistent/pw\""},
      {{"convert", kCorpus + "lxw_basic.xlsx", "/tmp/out.unknown"},
       1,
       "Unsupported document format"},
      {{"convert", kCorpus + "lxw_basic.xlsx", "/nonexistent/dir/x.xlsx"},
       1,
       "Cannot create"},
      {{"--regional", "fr-FR", "dump", kCorpus + "lxw_basic.xlsx"},
       2,
       "unknown regional settings"},
      {{"dump"}, 2, "wrong arguments"},
      {{"explode"}, 2, "unknown command"},
  };
  for (const Case& c : cases) {
    // Names the first and last argument of the case in any failure.
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    Result r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
