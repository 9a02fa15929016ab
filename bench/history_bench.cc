// Edit history costs: recording 1,000,000 cell value changes in 1,000
// actions, then undoing them all. Counters: ns per recorded change, bytes
// the history keeps per change, ns per undone change.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "model/cell.h"
#include "model/history.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

void BM_RecordAndUndo(benchmark::State& state) {
  const int kActions = 1000, kChanges = 1000;
  // Overwritten by each iteration; with Iterations(1) there is a single run to report.
  double record_ns = 0, undo_ns = 0, bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto book = std::make_unique<Workbook>();
    Sheet* sheet = book->sheet(0);
    // The cells exist before history is switched on, so their creation is not recorded.
    for (int r = 0; r < kChanges; ++r) sheet->CreateCell(r, 0)->SetFloat(0);
    book->SetHistoryEnabled(true);
    state.ResumeTiming();
    // Separate clocks, because recording and undoing are reported apart even though both fall in
    // the timed part.
    auto t0 = std::chrono::steady_clock::now();
    book->BeginUpdate();
    for (int a = 0; a < kActions; ++a) {
      book->OpenAction(HistoryActionKind::kEditCell);
      for (int r = 0; r < kChanges; ++r)
        sheet->cell(r, 0)->SetFloat(a * 1000.0 + r + 1);
      book->CloseAction();
    }
    book->EndUpdate();
    auto t1 = std::chrono::steady_clock::now();
    // Read after all 1,000 actions are closed and before Undo.
    bytes = static_cast<double>(book->history().MemoryUsage()) /
            (kActions * kChanges);
    book->history().Undo(kActions);
    auto t2 = std::chrono::steady_clock::now();
    record_ns = std::chrono::duration<double, std::nano>(t1 - t0).count() /
                (kActions * kChanges);
    undo_ns = std::chrono::duration<double, std::nano>(t2 - t1).count() /
              (kActions * kChanges);
    // After the undo the cells should be back at 0.
    benchmark::DoNotOptimize(sheet->cell(5, 0)->GetFloat());
    state.PauseTiming();
    book.reset();
    state.ResumeTiming();
  }
  state.counters["record_ns_per_change"] = record_ns;
  state.counters["undo_ns_per_change"] = undo_ns;
  state.counters["bytes_per_change"] = bytes;
}
BENCHMARK(BM_RecordAndUndo)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace numira

BENCHMARK_MAIN();
