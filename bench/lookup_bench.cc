// Lookups over a 100,000-row table: 10,000 formula cells, each searching
// for a different key, recalculated together. Exact searches walk the key
// column (half of it on average); sorted searches probe it by bisection.
// Counter: lookups per second (items_per_second).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira {
namespace {

constexpr int kTableRows = 100000;
constexpr int kLookups = 10000;

// Keys 0, 2, 4 ... in A (ascending) with values in B, and as texts
// ("K000000" ...) in E; the keys to find in C and F; a lookup formula per
// key in D.
std::unique_ptr<Workbook> MakeBook(const std::u16string& formula) {
  auto book = std::make_unique<Workbook>();
  Sheet* sheet = book->sheet(0);
  FormatSettings file;
  book->BeginUpdate();
  auto text_key = [](int i) {
    std::string s = std::to_string(2 * i);
    return FromUtf8("K" + std::string(6 - s.size(), '0') + s);
  };
  for (int i = 0; i < kTableRows; ++i) {
    sheet->CreateCell(i, 0)->SetFloat(2.0 * i);
    sheet->CreateCell(i, 1)->SetFloat(i);
    sheet->CreateCell(i, 4)->SetString(text_key(i));
  }
  for (int j = 0; j < kLookups; ++j) {
    // Keys spread over the whole table.
    int i = static_cast<int>((static_cast<int64_t>(j) * 7919) % kTableRows);
    sheet->CreateCell(j, 2)->SetFloat(2.0 * i);
    sheet->CreateCell(j, 5)->SetString(text_key(i));
    Cell* cell = sheet->CreateCell(j, 3);
    auto* f = new Formula(book.get(), cell);
    std::u16string row = FromUtf8(std::to_string(j + 1));
    std::u16string text = formula;
    for (size_t p; (p = text.find(u'#')) != std::u16string::npos;)
      text.replace(p, 1, row);
    ParseFormulaText(text, f, file);
    cell->SetFormula(f);
  }
  book->EndUpdate();
  return book;
}

void RunLookups(benchmark::State& state, const char16_t* formula,
                double expected_sum) {
  std::unique_ptr<Workbook> book = MakeBook(formula);
  Sheet* sheet = book->sheet(0);
  for (auto _ : state) {
    book->Recalculate();
    benchmark::DoNotOptimize(sheet->cell(0, 3)->GetFloat());
  }
  // The results are right: every lookup finds its key.
  double sum = 0;
  for (int j = 0; j < kLookups; ++j) sum += sheet->cell(j, 3)->GetFloat();
  if (sum != expected_sum) state.SkipWithError("wrong lookup results");
  state.SetItemsProcessed(state.iterations() * kLookups);
}

// Sum over j of the table row of key j: (j * 7919) mod 100000.
double SumOfRows() {
  double sum = 0;
  for (int j = 0; j < kLookups; ++j)
    sum += static_cast<double>((static_cast<int64_t>(j) * 7919) % kTableRows);
  return sum;
}

// The same 10,000 formula cells without a search: the cost of evaluating
// them, for comparison.
void BM_NoLookup(benchmark::State& state) {
  RunLookups(state, u"=C#/2", SumOfRows());
}
void BM_VlookupExact(benchmark::State& state) {
  RunLookups(state, u"=VLOOKUP(C#,$A$1:$B$100000,2,FALSE)", SumOfRows());
}
void BM_VlookupSorted(benchmark::State& state) {
  RunLookups(state, u"=VLOOKUP(C#,$A$1:$B$100000,2,TRUE)", SumOfRows());
}
void BM_MatchExact(benchmark::State& state) {
  RunLookups(state, u"=MATCH(C#,$A$1:$A$100000,0)", SumOfRows() + kLookups);
}
void BM_MatchSorted(benchmark::State& state) {
  RunLookups(state, u"=MATCH(C#,$A$1:$A$100000,1)", SumOfRows() + kLookups);
}
void BM_MatchExactText(benchmark::State& state) {
  RunLookups(state, u"=MATCH(F#,$E$1:$E$100000,0)", SumOfRows() + kLookups);
}
void BM_MatchSortedText(benchmark::State& state) {
  RunLookups(state, u"=MATCH(F#,$E$1:$E$100000,1)", SumOfRows() + kLookups);
}
void BM_VlookupSortedWholeColumns(benchmark::State& state) {
  RunLookups(state, u"=VLOOKUP(C#,A:B,2,TRUE)", SumOfRows());
}

BENCHMARK(BM_NoLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VlookupExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VlookupSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchExactText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchSortedText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VlookupSortedWholeColumns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace numira

BENCHMARK_MAIN();
