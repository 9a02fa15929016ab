// numira-cli compose on a template made by another program; LibreOffice
// opens the result and must find the composed texts, the written numbers and
// the totals that depend on them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compose_fixture.h"
#include "formats/formats.h"
#include "model/file_format.h"
#include "run_program.h"

namespace numira {
namespace {

const std::string kTemplate =
    std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/lxw_basic.xlsx";

// One sheet of CSV: cells by their A1 name.
using Csv = std::map<std::string, std::string>;

std::string A1(size_t row, size_t column) {
  std::string letters;
  for (size_t c = column + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters + std::to_string(row + 1);
}

Csv ParseCsv(const std::string& text) {
  Csv cells;
  size_t row = 0, column = 0;
  std::string field;
  bool quoted = false, any = false;
  auto flush = [&] {
    if (!field.empty()) cells[A1(row, column)] = field;
    field.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      flush();
      ++column;
    } else if (c == '\n') {
      flush();
      ++row;
      column = 0;
    } else if (c != '\r') {
      field += c;
    }
    any = true;
  }
  if (any) flush();
  return cells;
}

double Number(const Csv& csv, const std::string& cell) {
  auto it = csv.find(cell);
  if (it == csv.end()) {
    ADD_FAILURE() << cell << " is empty";
    return 0;
  }
  char* end = nullptr;
  double value = std::strtod(it->second.c_str(), &end);
  EXPECT_TRUE(end && *end == 0) << cell << " is not a number: " << it->second;
  return value;
}

TEST(ComposeInteropTest, LibreOfficeReadsTheComposedWorkbook) {
  RegisterStandardFileFormats();
  const FileFormat* xlsx = FindFileFormatByExtension(u".xlsx");
  if (xlsx == nullptr || !xlsx->HasReader() || !xlsx->HasWriter()) {
    GTEST_SKIP() << "the XLSX format is not registered";
  }
  ScratchFolder folder;
  std::string variables = folder.Write("variabili.xml", R"(<?xml version="1.0"?>
<Variabili>
  <SOFTWARE>Prova</SOFTWARE>
  <TABELLE>
    <Mesi>
      <V NOME="Gennaio" VALORE="Gennaio [ANNO]"/>
      <V NOME="Totale" VALORE="Totale [ANNO]"/>
    </Mesi>
    <Anno><V><NOME>[ANNO]</NOME><VALORE>2025</VALORE></V></Anno>
  </TABELLE>
  <CELLE>
    <vendite>
      <C RIGA="1" COLONNA="1" VALORE="2000,5"/>
      <C RIGA="6" COLONNA="1" VALORE=""/>
    </vendite>
    <CALCOLI><C><RIGA>7</RIGA><COLONNA>0</COLONNA><VALORE>-3,25E1</VALORE></C>
    </CALCOLI>
  </CELLE>
</Variabili>)");
  std::string output = folder.File("composto.xlsx");
  ProgramResult composed = RunProgram(
      {NUMIRA_CLI, "compose", kTemplate, variables, output}, folder.path());
  ASSERT_EQ(composed.exit_code, 0) << composed.err;

  // Every sheet to its own CSV file (sheet -1), values as stored rather
  // than as shown, UTF-8; a private profile so that no user's settings or
  // running instance interfere.
  std::string out_dir = folder.File("csv");
  std::filesystem::create_directory(out_dir);
  ProgramResult converted = RunProgram(
      {"soffice", "-env:UserInstallation=file://" + folder.File("profile"),
       "--headless", "--norestore", "--convert-to",
       "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,"
       "false,false,-1",
       "--outdir", out_dir, output},
      folder.path(), 180);
  ASSERT_EQ(converted.exit_code, 0) << converted.out << converted.err;
  Csv vendite = ParseCsv(ReadWholeFile(out_dir + "/composto-Vendite.csv"));
  Csv calcoli = ParseCsv(ReadWholeFile(out_dir + "/composto-Calcoli.csv"));
  ASSERT_FALSE(vendite.empty()) << converted.out << converted.err;
  ASSERT_FALSE(calcoli.empty()) << converted.out << converted.err;

  // Composed texts; a name inside a longer text is replaced, other texts
  // stay.
  EXPECT_EQ(vendite["A2"], "Gennaio 2025");
  EXPECT_EQ(vendite["A3"], "Febbraio");
  EXPECT_EQ(vendite["A8"], "Totale 2025");
  EXPECT_EQ(vendite["A12"], "Una nota lunga che va a capo");
  // Written numbers; an empty VALORE left B7 as it was.
  EXPECT_DOUBLE_EQ(Number(vendite, "B2"), 2000.5);
  EXPECT_DOUBLE_EQ(Number(vendite, "B7"), 1750.4);
  EXPECT_DOUBLE_EQ(Number(calcoli, "A8"), -32.5);
  // Totals over them: 7851.9 - 1200.5 + 2000.5.
  EXPECT_NEAR(Number(vendite, "B8"), 8651.9, 1e-9);
  EXPECT_NEAR(Number(vendite, "B9"), 8651.9 / 6, 1e-9);
  EXPECT_NEAR(Number(vendite, "B10"), 2000.5 - 980.25, 1e-9);
  EXPECT_NEAR(Number(calcoli, "A1"), 8651.9 * 1.22, 1e-9);
  EXPECT_NEAR(Number(calcoli, "A6"), 2000.5 * 0.22, 1e-9);
}

}  // namespace
}  // namespace numira
