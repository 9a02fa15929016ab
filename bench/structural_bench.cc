// Structural edits: deleting the first row of a sheet of 10 columns whose
// every row holds a formula with references that all change. Automatic
// calculation is off, so that the edit itself is measured. Counters: heap
// bytes the edit leaves in use (with the history on, what undo keeps).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "model/cell.h"
#include "model/sheet.h"
#include "model/sparse_list.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira {
namespace {

size_t HeapInUse() {
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd + HugeChunkBytesInUse();
}

std::unique_ptr<Workbook> MakeSheet(int rows, bool history) {
  auto book = std::make_unique<Workbook>();
  book->behavior_options().automatic_calculation = false;
  Sheet* sheet = book->sheet(0);
  book->BeginUpdate();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 9; ++c) sheet->CreateCell(r, c)->SetFloat(r + c);
    // An absolute and a relative reference: both change when a row above
    // goes (the absolute one's text, the relative one's target row).
    std::u16string n = AsciiToUtf16(std::to_string(r + 1));
    sheet->CreateCell(r, 9)->EnterText(u"=$A$" + n + u"+B" + n + u"*2");
  }
  book->EndUpdate();
  book->SetHistoryEnabled(history);
  return book;
}

void BM_DeleteFirstRow(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const bool history = state.range(1) != 0;
  double heap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto book = MakeSheet(rows, history);
    size_t before = HeapInUse();
    state.ResumeTiming();
    book->sheet(0)->DeleteRows(0, 1);
    state.PauseTiming();
    heap = static_cast<double>(HeapInUse()) - static_cast<double>(before);
    book.reset();
    state.ResumeTiming();
  }
  state.counters["heap_bytes_after"] = heap;
  state.counters["formulas"] = rows;
}

BENCHMARK(BM_DeleteFirstRow)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace numira

BENCHMARK_MAIN();
