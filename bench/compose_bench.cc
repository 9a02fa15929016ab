// Composition of a 10,000-row template (5 columns: texts with and without
// placeholders, numbers) with 50 variables and 1,000 cell values.
//
// - BM_Compose: the usual file, TABELLE then CELLE: one sweep of the sheet
//   for all 50 variables.
// - BM_ComposeSweepPerVariable: the same variables, each in its own TABELLE
//   section followed by a CELLE section, so that the file's order asks for
//   one sweep per variable: what composing costs without taking runs of
//   variables together.
// - BM_ReadVariablesFile: reading and checking the variables file alone.
//
// Counter: seconds per template cell and variable (the work the order of the
// file asks for is cells x variables either way).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "compose/composition.h"
#include "compose/variables.h"
#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/locale.h"
#include "platform/text.h"

namespace numira {
namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 5;
constexpr int kVariables = 50;
constexpr int kCellValues = 1000;

std::u16string Placeholder(int i) {
  return u"[VAR" + AsciiToUtf16(std::to_string(i % kVariables)) + u"]";
}

std::unique_ptr<Workbook> MakeTemplate() {
  auto book = std::make_unique<Workbook>();
  Sheet* sheet = book->sheet(0);
  book->BeginUpdate();
  for (int r = 0; r < kRows; ++r) {
    sheet->CreateCell(r, 0)->SetString(
        u"Riga " + AsciiToUtf16(std::to_string(r)) + u": " + Placeholder(r));
    sheet->CreateCell(r, 1)->SetFloat(r * 1.25);
    sheet->CreateCell(r, 2)->SetString(Placeholder(r * 7) + u" e " +
                                       Placeholder(r * 13));
    sheet->CreateCell(r, 3)->SetString(u"Testo fisso senza segnaposto");
    sheet->CreateCell(r, 4)->SetFloat(r);
  }
  book->EndUpdate();
  return book;
}

std::string TablesSection(int first, int count) {
  std::string xml = "<TABELLE><Dati>";
  for (int i = first; i < first + count; ++i) {
    xml += "<V NOME=\"" + ToUtf8(Placeholder(i)) + "\" VALORE=\"Valore " +
           std::to_string(i) + "\"/>";
  }
  return xml + "</Dati></TABELLE>";
}

std::string CellsSection(int first, int count) {
  std::string xml = "<CELLE><Foglio1>";
  for (int i = first; i < first + count; ++i) {
    xml += "<C RIGA=\"" + std::to_string(i * 7 % kRows) +
           "\" COLONNA=\"5\" VALORE=\"" + std::to_string(i) + ",5\"/>";
  }
  return xml + "</Foglio1></CELLE>";
}

std::string UsualFile() {
  return "<Variabili><SOFTWARE>Banco</SOFTWARE>" +
         TablesSection(0, kVariables) + CellsSection(0, kCellValues) +
         "</Variabili>";
}

std::string SweepPerVariableFile() {
  std::string xml = "<Variabili>";
  const int per_section = kCellValues / kVariables;
  for (int i = 0; i < kVariables; ++i) {
    xml += TablesSection(i, 1) + CellsSection(i * per_section, per_section);
  }
  return xml + "</Variabili>";
}

void Run(benchmark::State& state, const std::string& xml) {
  ScopedRegionalSettings italian(RegionalSettings::Italian());
  VariablesFile file = VariablesFile::Parse(xml, "bench.xml");
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Workbook> book = MakeTemplate();
    state.ResumeTiming();
    ComposeWorkbook(*book, file);
    benchmark::DoNotOptimize(book->sheet(0)->cell(1, 0));
    state.PauseTiming();
    book.reset();
    state.ResumeTiming();
  }
  state.counters["s_per_cell_and_variable"] =
      benchmark::Counter(static_cast<double>(kRows) * kColumns * kVariables,
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

void BM_Compose(benchmark::State& state) { Run(state, UsualFile()); }
BENCHMARK(BM_Compose)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComposeSweepPerVariable(benchmark::State& state) {
  Run(state, SweepPerVariableFile());
}
BENCHMARK(BM_ComposeSweepPerVariable)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReadVariablesFile(benchmark::State& state) {
  std::string xml = UsualFile();
  for (auto _ : state) {
    VariablesFile file = VariablesFile::Parse(xml, "bench.xml");
    benchmark::DoNotOptimize(file.sections().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ReadVariablesFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace numira

BENCHMARK_MAIN();
