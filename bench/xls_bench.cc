// Loading and saving a large Excel 97-2003 workbook: 65,000 rows (near the
// format's 65,536) of 10 columns, nine of numbers where one cell in five is
// instead one of 5,000 distinct texts, and a formula column summing each
// row.
//
//   xls_bench [--rows=N] [--benchmark_filter=Load]
//   xls_bench --write=FILE      writes the workbook as .xls and exits
//   xls_bench --load=FILE       loads FILE once and exits (its peak memory
//                               is the load's alone)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "comparison_workbook.h"
#include "formats/formats.h"
#include "formats/xls/xls_format.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/format_settings.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace {

int row_count = 65000;  // --rows=N
// The workbook of the comparison.
std::unique_ptr<numira::Workbook> Generate() {
  return numira::GenerateComparisonWorkbook(row_count);
}

const std::vector<uint8_t>& Bytes() {
  static const std::vector<uint8_t> bytes = [] {
    numira::MemoryOutputStream out;
    numira::XLSFileFormat format;
    Generate()->SaveToStream(out, format);
    return out.bytes();
  }();
  return bytes;
}

void BM_LoadXLS(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Bytes();
  numira::XLSFileFormat format;
  for (auto _ : state) {
    auto book = std::make_unique<numira::Workbook>();
    book->LoadFromStream(bytes, format);
    benchmark::DoNotOptimize(book->sheet(0));
    // Freeing the workbook is not loading it (nor is it in xlrd's time).
    state.PauseTiming();
    book.reset();
    state.ResumeTiming();
  }
  state.counters["cells"] = row_count * 10;
  state.counters["MB"] = bytes.size() / 1e6;
}
BENCHMARK(BM_LoadXLS)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveXLS(benchmark::State& state) {
  numira::XLSFileFormat format;
  numira::Workbook book;
  book.LoadFromStream(Bytes(), format);
  for (auto _ : state) {
    numira::MemoryOutputStream out;
    book.SaveToStream(out, format);
    benchmark::DoNotOptimize(out.bytes().size());
  }
}
BENCHMARK(BM_SaveXLS)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  numira::TranslateCoreTexts();
  numira::RegisterStandardFileFormats();
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rows=", 7) == 0)
      row_count = std::atoi(argv[i] + 7);
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write=", 8) == 0) {
      const std::vector<uint8_t>& bytes = Bytes();
      std::ofstream out(argv[i] + 8, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      return out ? 0 : 1;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--load=", 7) == 0) {
      std::ifstream in(argv[i] + 7, std::ios::binary);
      std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
      numira::XLSFileFormat format;
      numira::Workbook book;
      book.LoadFromStream(bytes, format);
      return book.sheet_count() > 0 ? 0 : 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
