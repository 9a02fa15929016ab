// Statistical aggregates over a column of n cells (n = 250,000, 500,000 and
// 1,000,000): the time per cell should not grow with n. Column A holds
// numbers, column B a text in every third row.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "formula/controller.h"
#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

const char16_t* const kFormulas[] = {
    u"=MEDIA(A:A)",
    u"=DEV.ST(A:A)",
    u"=MEDIANA(A:A)",
    u"=MAX(A:A)",
    u"=CONTA.VALORI(A:B)",
    u"=CONTA.VUOTE(B:B)",
    u"=CONTA.SE(A:A;\">500\")",
    u"=CONTA.SE(B:B;\"a*\")",
    u"=CONTA.PIÙ.SE(A:A;\">500\";B:B;\"abc\")",
    u"=MEDIA.SE(B:B;\"abc\";A:A)",
    u"=CORRELAZIONE(A:A;A:A)",
};

// args: formula index, rows.
void BM_Aggregate(benchmark::State& state) {
  ScopedRegionalSettings settings(RegionalSettings::Italian());
  TranslateCoreTexts();
  auto book = std::make_unique<Workbook>();
  Sheet* sheet = book->sheet(0);
  const int rows = static_cast<int>(state.range(1));
  book->behavior_options().automatic_calculation = false;
  book->BeginUpdate();
  for (int i = 0; i < rows; ++i) {
    sheet->CreateCell(i, 0)->SetFloat(i % 1000);
    if (i % 3 == 0) sheet->CreateCell(i, 1)->SetString(u"abc");
  }
  Cell* cell = sheet->CreateCell(0, 3);
  cell->EnterText(kFormulas[state.range(0)]);
  book->EndUpdate();
  for (auto _ : state) book->recalculator()->RecalculateAll();
  state.SetLabel(ToUtf8(kFormulas[state.range(0)]));
  state.counters["ns_per_cell"] = benchmark::Counter(
      static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
  state.counters["check"] = cell->GetFloat();
}
BENCHMARK(BM_Aggregate)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1),
                   {250000, 500000, 1000000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace numira

BENCHMARK_MAIN();
