// Loading and saving a large XLSX workbook: 100,000 rows of 10 columns,
// nine of numbers where one cell in five is instead one of 5,000 distinct
// texts, and a formula column summing each row. bench/compare_xlsx.sh runs
// it beside the peers on the same file and data.
//
//   xlsx_bench --generate=FILE [--rows=N]   writes the workbook and exits
//                                           (N rows, 100,000 by default:
//                                           fewer for profiling)
//   NUMIRA_XLSX_BENCH_FILE=FILE xlsx_bench --benchmark_filter=Load
//
// Without NUMIRA_XLSX_BENCH_FILE the workbook is generated into a temporary
// file first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "comparison_workbook.h"
#include "formats/formats.h"
#include "formats/xlsx/xlsx_format.h"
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

int row_count = 100000;  // --rows=N
// The workbook of the comparison.
std::unique_ptr<numira::Workbook> Generate() {
  return numira::GenerateComparisonWorkbook(row_count);
}

std::string& BenchFile() {
  static std::string path;
  return path;
}

std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void BM_LoadXLSX(benchmark::State& state) {
  std::string bytes = FileContents(BenchFile());
  numira::XLSXFileFormat format;
  for (auto _ : state) {
    numira::Workbook book;
    book.LoadFromStream(
        {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, format);
    benchmark::DoNotOptimize(book.sheet(0));
  }
  state.counters["cells"] = row_count * 10;
  state.counters["MB"] = bytes.size() / 1e6;
}
BENCHMARK(BM_LoadXLSX)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveXLSX(benchmark::State& state) {
  std::string bytes = FileContents(BenchFile());
  numira::XLSXFileFormat format;
  numira::Workbook book;
  book.LoadFromStream(
      {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, format);
  std::string out = BenchFile() + ".saved.xlsx";
  for (auto _ : state) book.SaveToFile(out);
  std::remove(out.c_str());
}
BENCHMARK(BM_SaveXLSX)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  numira::TranslateCoreTexts();
  numira::RegisterStandardFileFormats();
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rows=", 7) == 0)
      row_count = std::atoi(argv[i] + 7);
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--generate=", 11) == 0) {
      Generate()->SaveToFile(argv[i] + 11);
      return 0;
    }
  }
  const char* file = std::getenv("NUMIRA_XLSX_BENCH_FILE");
  std::string temp;
  if (file != nullptr) {
    BenchFile() = file;
  } else {
    char pattern[] = "/tmp/numira-xlsx-bench-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    temp = std::string(pattern) + ".xlsx";
    std::remove(pattern);
    Generate()->SaveToFile(temp);
    BenchFile() = temp;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!temp.empty()) std::remove(temp.c_str());
  return 0;
}
