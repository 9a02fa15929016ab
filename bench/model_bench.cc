// Workbook model costs: creating, walking, styling and filling cells.
// Counters: ns per cell, heap bytes per cell (allocated memory in use, from
// mallinfo2) and resident bytes per cell (RSS growth of the first run).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/cell.h"
#include "model/cell_style.h"
#include "model/sheet.h"
#include "model/sparse_list.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira {
namespace {

// Heap in use plus the cell chunks mapped outside the heap.
size_t HeapInUse() {
  struct mallinfo2 mi = mallinfo2();
  // uordblks is the arena space in use, and hblkhd is the space in blocks malloc mapped
  // separately.
  return mi.uordblks + mi.hblkhd + HugeChunkBytesInUse();
}

size_t ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f) {
    // The second field of statm is the resident page count. A failed read leaves it at 0, so the
    // result is 0.
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * 4096;
}

void FillNumbers(Workbook& book, int rows, int columns) {
  Sheet* sheet = book.sheet(0);
  book.BeginUpdate();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c)
      sheet->CreateCell(r, c)->SetFloat(r * 0.5 + c);
  }
  book.EndUpdate();
}

void BM_CreateNumericCells(benchmark::State& state) {
  // Both shapes hold 1,000,000 cells: 1000 × 1000 and 100000 × 10.
  const int rows = static_cast<int>(state.range(0));
  const int columns = static_cast<int>(state.range(1));
  // Kept as a double, so rows × columns cannot overflow int and the divisions below are not
  // integer ones.
  const double cells = static_cast<double>(rows) * columns;
  double heap_per_cell = 0, rss_per_cell = 0;
  bool first = true;
  for (auto _ : state) {
    state.PauseTiming();
    // Taken with timing paused and before the workbook exists, so the difference covers the book
    // and its cells.
    size_t heap_before = HeapInUse();
    size_t rss_before = ResidentBytes();
    auto book = std::make_unique<Workbook>();
    state.ResumeTiming();
    FillNumbers(*book, rows, columns);
    state.PauseTiming();
    heap_per_cell = (HeapInUse() - heap_before) / cells;
    // Only the first run counts: later runs may find pages the previous book touched still
    // resident, which would hide the growth.
    if (first) rss_per_cell = (ResidentBytes() - rss_before) / cells;
    first = false;
    book.reset();
    state.ResumeTiming();
  }
  // Cells × iterations over the total time, inverted, gives time per cell: 40 ms for 1,000,000
  // cells shows as 40 ns.
  state.counters["ns_per_cell"] =
      benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate |
                                    benchmark::Counter::kInvert);
  // The heap figure comes from the last iteration and the RSS figure from the first.
  state.counters["heap_bytes_per_cell"] = heap_per_cell;
  state.counters["rss_bytes_per_cell"] = rss_per_cell;
}
BENCHMARK(BM_CreateNumericCells)
    ->Args({1000, 1000})
    ->Args({100000, 10})
    ->Unit(benchmark::kMillisecond);

void BM_WalkCells(benchmark::State& state) {
  Workbook book;
  FillNumbers(book, static_cast<int>(state.range(0)),
              static_cast<int>(state.range(1)));
  Sheet* sheet = book.sheet(0);
  for (auto _ : state) {
    double sum = 0;
    // Visits every cell of the sheet; DoNotOptimize on the sum keeps the reads from being dropped.
    sheet->ForEachCell(CellArea::Whole(),
                       [&](Cell* cell) { sum += cell->GetFloat(); });
    benchmark::DoNotOptimize(sum);
  }
  state.counters["cells_per_second"] =
      benchmark::Counter(static_cast<double>(state.range(0) * state.range(1)),
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WalkCells)
    ->Args({1000, 1000})
    ->Args({100000, 10})
    ->Unit(benchmark::kMillisecond);

void BM_StyleEveryCell(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto book = std::make_unique<Workbook>();
    // The filled sheet is built with timing paused; only the styling below is measured.
    FillNumbers(*book, 1000, 1000);
    Sheet* sheet = book->sheet(0);
    state.ResumeTiming();
    book->BeginUpdate();
    sheet->ForEachCell(CellArea::Whole(), [](Cell* cell) {
      CellStyle style = cell->Style();
      // Both changes sit between BeginUpdate and EndUpdate of the style, inside one workbook
      // update.
      style.BeginUpdate();
      style.Font().SetStyleBit(kFontBold, true);
      style.Brush().SetBackgroundColor(0x00CCFFFF);
      style.EndUpdate();
    });
    book->EndUpdate();
    state.PauseTiming();
    book.reset();
    state.ResumeTiming();
  }
  // 1e6 is the 1000 × 1000 cells styled per iteration.
  state.counters["ns_per_cell"] =
      benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_StyleEveryCell)->Unit(benchmark::kMillisecond);

void BM_SetStrings(benchmark::State& state) {
  std::vector<std::u16string> texts;
  for (int i = 0; i < 10000; ++i)
    texts.push_back(u"testo " + AsciiToUtf16(std::to_string(i)));
  for (auto _ : state) {
    state.PauseTiming();
    auto book = std::make_unique<Workbook>();
    Sheet* sheet = book->sheet(0);
    state.ResumeTiming();
    book->BeginUpdate();
    // Reset every iteration, so each run writes the same sequence of texts. The multiplier and
    // increment are those of the comparison workbook's generator.
    uint32_t k = 12345;
    for (int r = 0; r < 100000; ++r) {
      for (int c = 0; c < 10; ++c) {
        k = k * 1103515245 + 12345;
        sheet->CreateCell(r, c)->SetString(texts[(k >> 8) % texts.size()]);
      }
    }
    book->EndUpdate();
    // Destroying the book is kept out of the timing.
    state.PauseTiming();
    book.reset();
    state.ResumeTiming();
  }
  // 1e6 is 100,000 rows × 10 columns.
  state.counters["ns_per_cell"] =
      benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_SetStrings)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace numira

BENCHMARK_MAIN();
