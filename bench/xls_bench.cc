// Loading and saving a large Excel 97-2003 workbook: 65,000 rows (near the
// format's 65,536) of 10 columns, nine of numbers where one cell in five is
// instead one of 5,000 distinct texts, and a formula column summing each
// row.
//
//   xls_bench [--rows=N] [--benchmark_filter=Load]
//   xls_bench --write=FILE      writes the workbook as .xls and exits
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
constexpr int kDataColumns = 9;
constexpr int kTexts = 5000;

struct Data {
  uint32_t state = 12345;
  uint32_t Next() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  }
};

std::unique_ptr<numira::Workbook> Generate() {
  auto book = std::make_unique<numira::Workbook>();
  numira::Sheet* sheet = book->sheet(0);
  std::vector<numira::SharedString*> texts;
  for (int i = 0; i < kTexts; ++i) {
    texts.push_back(book->SharedStrings().AddString(
        numira::FromUtf8("testo " + std::to_string(i))));
    texts.back()->AddRef();
  }
  numira::FormatSettings file;
  Data data;
  book->BeginUpdate();
  for (int r = 0; r < row_count; ++r) {
    for (int c = 0; c < kDataColumns; ++c) {
      uint32_t v = data.Next();
      numira::Cell* cell = sheet->CreateCell(r, c);
      if (v % 5 == 0) {
        cell->SetSharedString(texts[(v / 5) % kTexts]);
      } else {
        cell->SetFloat((v % 1000000) / 100.0);
      }
    }
    numira::Cell* cell = sheet->CreateCell(r, kDataColumns);
    auto f = std::make_unique<numira::Formula>(book.get(), cell);
    std::string text =
        "=SUM(A" + std::to_string(r + 1) + ":I" + std::to_string(r + 1) + ")";
    numira::ParseFormulaText(numira::FromUtf8(text), f.get(), file);
    cell->SetFormula(f.release());
  }
  book->EndUpdate();
  for (numira::SharedString* s : texts) s->Release();
  return book;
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
    numira::Workbook book;
    book.LoadFromStream(bytes, format);
    benchmark::DoNotOptimize(book.sheet(0));
  }
  state.counters["cells"] = row_count * (kDataColumns + 1);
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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
