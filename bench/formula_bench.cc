// Formula engine costs: parsing and printing, a full recalculation of a
// 100,000-formula sheet, and a 10,000-long dependency chain.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "formula/controller.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

std::u16string N(int n) { return AsciiToUtf16(std::to_string(n)); }

std::vector<std::u16string> MixedFormulas(int count) {
  std::vector<std::u16string> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Row numbers run from 1 to 1000 and then wrap: i = 999 gives 1000, and i = 1000 gives 1
    // again.
    std::u16string r = N(i % 1000 + 1);
    // Eight formula shapes come in turn, so a million texts hold 125,000 of each. They use ';'
    // between arguments and ',' as the decimal mark (1,5), in the Italian style the Fixture sets.
    switch (i % 8) {
      case 0:
        out.push_back(u"=A" + r + u"*2+B" + r);
        break;
      case 1:
        out.push_back(u"=SOMMA(C$1:C" + r + u")");
        break;
      case 2:
        out.push_back(u"=SE(A" + r + u">0;\"sì\";\"no\")");
        break;
      case 3:
        out.push_back(u"=ARROTONDA(B" + r + u"/3;2)");
        break;
      case 4:
        out.push_back(u"=$A$1+C" + r + u"^2-1,5");
        break;
      case 5:
        out.push_back(u"=MEDIA(A1:D" + r + u";10;20)");
        break;
      case 6:
        out.push_back(u"=(A" + r + u"+B" + r + u")*(C" + r + u"-D" + r +
                      u")/4");
        break;
      default:
        out.push_back(u"=CERCA.VERT(A" + r + u";$F$1:$H$500;2;FALSO())");
    }
  }
  return out;
}

class Fixture {
 public:
  Fixture() : settings_(RegionalSettings::Italian()) {
    TranslateCoreTexts();
    book = std::make_unique<Workbook>();
  }
  // Declared before book, so the settings object is constructed before the workbook and destroyed
  // after it.
  ScopedRegionalSettings settings_;
  std::unique_ptr<Workbook> book;
};

void BM_Parse(benchmark::State& state) {
  Fixture f;
  std::vector<std::u16string> formulas = MixedFormulas(1000000);
  // The host cell U5001 lies outside every range the formulas name (rows up to 1000, columns A to
  // H), so no formula refers to itself.
  Cell* cell = f.book->sheet(0)->CreateCell(5000, 20);
  const FormatSettings& settings = f.book->format_settings();
  for (auto _ : state) {
    for (const std::u16string& text : formulas) {
      // A fresh Formula per text, so its construction and destruction are timed along with the
      // parse.
      Formula formula(f.book.get(), cell);
      ParseFormulaText(text, &formula, settings);
      benchmark::DoNotOptimize(formula.tokens().data());
    }
  }
  state.counters["formulas_per_second"] =
      benchmark::Counter(static_cast<double>(formulas.size()),
                         benchmark::Counter::kIsIterationInvariantRate);
}
// One pass: a single iteration parses all million texts.
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Print(benchmark::State& state) {
  Fixture f;
  std::vector<std::u16string> texts = MixedFormulas(1000000);
  Cell* cell = f.book->sheet(0)->CreateCell(5000, 20);
  const FormatSettings& settings = f.book->format_settings();
  std::vector<std::unique_ptr<Formula>> formulas;
  formulas.reserve(texts.size());
  // All parsing happens here, before the timed loop, so only AsText is measured.
  for (const std::u16string& text : texts) {
    formulas.push_back(std::make_unique<Formula>(f.book.get(), cell));
    ParseFormulaText(text, formulas.back().get(), settings);
  }
  for (auto _ : state) {
    size_t total = 0;
    for (const auto& formula : formulas)
      total += formula->AsText(settings).size();
    benchmark::DoNotOptimize(total);
  }
  state.counters["formulas_per_second"] =
      benchmark::Counter(static_cast<double>(formulas.size()),
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Print)->Unit(benchmark::kMillisecond)->Iterations(1);

// 100,000 rows: A = n, B = n mod 7, C = A*2+B, and every 100 rows
// D = SOMMA(C$1:Cn).
void BuildSheet(Workbook& book, int rows) {
  Sheet* sheet = book.sheet(0);
  // Switched off before any formula is entered; the benchmarks ask for calculation themselves
  // through RecalculateAll.
  book.behavior_options().automatic_calculation = false;
  book.BeginUpdate();
  for (int n = 1; n <= rows; ++n) {
    sheet->CreateCell(n - 1, 0)->SetFloat(n);
    sheet->CreateCell(n - 1, 1)->SetFloat(n % 7);
    sheet->CreateCell(n - 1, 2)->EnterText(u"=A" + N(n) + u"*2+B" + N(n));
    // This adds 1,000 SOMMA formulas in D on top of the 100,000 in C.
    if (n % 100 == 0)
      sheet->CreateCell(n - 1, 3)->EnterText(u"=SOMMA(C$1:C" + N(n) + u")");
  }
  book.EndUpdate();
}

void BM_Recalculate100k(benchmark::State& state) {
  Fixture f;
  BuildSheet(*f.book, 100000);
  // Each iteration recalculates the same sheet, which is already built.
  for (auto _ : state) f.book->recalculator()->RecalculateAll();
  state.counters["formulas"] =
      static_cast<double>(f.book->recalculator()->FormulaCount());
  // Expected D100000 is the sum of C. The 2n terms give 2 × (1 + … + 100,000) = 10,000,100,000.
  // The n mod 7 terms give 14,285 full cycles of 21 plus 1+2+3+4+5, i.e. 300,000. Together that is
  // 10,000,400,000.
  state.counters["check_D100000"] =
      f.book->sheet(0)->cell(99999, 3)->GetFloat();
}
BENCHMARK(BM_Recalculate100k)->Unit(benchmark::kMillisecond);

// Times the whole build: the fixture, entering the cells and the first full recalculation.
void BM_Build100k(benchmark::State& state) {
  for (auto _ : state) {
    Fixture f;
    BuildSheet(*f.book, 100000);
    f.book->recalculator()->RecalculateAll();
    benchmark::DoNotOptimize(f.book->sheet(0)->cell(99999, 3)->GetFloat());
  }
}
BENCHMARK(BM_Build100k)->Unit(benchmark::kMillisecond);

void BM_Chain10k(benchmark::State& state) {
  Fixture f;
  Sheet* sheet = f.book->sheet(0);
  f.book->behavior_options().automatic_calculation = false;
  f.book->BeginUpdate();
  sheet->CreateCell(0, 0)->SetFloat(1);
  for (int n = 2; n <= 10000; ++n) {
    // Each A(n) is A(n-1)+1, so a recalculation must follow the chain from A1 downward; A10000
    // should come to 10,000.
    sheet->CreateCell(n - 1, 0)->EnterText(u"=A" + N(n - 1) + u"+1");
  }
  f.book->EndUpdate();
  for (auto _ : state) f.book->recalculator()->RecalculateAll();
  state.counters["check_A10000"] = sheet->cell(9999, 0)->GetFloat();
}
BENCHMARK(BM_Chain10k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace numira

BENCHMARK_MAIN();
