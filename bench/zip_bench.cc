// Throughput of the ZIP layer on sheet-like XML: writing (compressed while
// written, per compression level) and streaming it back.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/zip/zip_reader.h"
#include "formats/zip/zip_writer.h"

namespace numira {
namespace {

// Rows of a 1000 x 1000 sheet of numbers, as a worksheet part carries them.
const std::string& SheetXml() {
  // Built on the first call only; later calls return the same string.
  static const std::string xml = [] {
    std::string text = "<worksheet><sheetData>";
    // The fixed seed makes the XML identical on every run; uint32_t arithmetic wraps modulo 2^32.
    uint32_t state = 1;
    for (int row = 1; row <= 1000; ++row) {
      text += "<row r=\"" + std::to_string(row) + "\">";
      for (int column = 0; column < 1000; ++column) {
        state = state * 1103515245u + 12345u;
        std::string letters;
        // Bijective base-26 column letters: index 0 gives c = 1 and "A"; index 26 gives c = 27,
        // emitting 'A' for (27 − 1) % 26 = 0 and then c = 1, emitting another 'A', for "AA".
        for (int c = column + 1; c > 0; c = (c - 1) / 26) {
          letters.insert(letters.begin(),
                         static_cast<char>('A' + (c - 1) % 26));
        }
        text += "<c r=\"" + letters + std::to_string(row) + "\" s=\"1\"><v>" +
                std::to_string((state >> 8) % 100000) + "." +
                std::to_string(state % 100) + "</v></c>";
      }
      text += "</row>";
    }
    text += "</sheetData></worksheet>";
    return text;
  }();
  return xml;
}

std::string WriteArchive(int level) {
  const std::string& xml = SheetXml();
  std::string archive;
  archive.reserve(xml.size() / 2);
  StringOutput output(archive);
  ZIPStreamWriter zip(output, {.compression_level = level});
  OutputSink& sink = zip.BeginEntry("xl/worksheets/sheet1.xml");
  // Pieces of one cell, as a serialiser writes them.
  for (size_t at = 0; at < xml.size(); at += 40) {
    // substr clamps the final piece to whatever remains.
    sink.Write(std::string_view(xml).substr(at, 40));
  }
  // Finish runs before archive is returned, because output writes into archive.
  zip.Finish();
  return archive;
}

void BM_WriteSheet(benchmark::State& state) {
  int level = static_cast<int>(state.range(0));
  SheetXml();  // built before the clock runs
  size_t size = 0;
  for (auto _ : state) {
    std::string archive = WriteArchive(level);
    size = archive.size();
    benchmark::DoNotOptimize(archive.data());
  }
  // Counts uncompressed XML bytes, so throughput compares across compression levels on the same
  // input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(SheetXml().size()));
  state.counters["xml_MB"] = static_cast<double>(SheetXml().size()) / 1e6;
  // Size of the archive from the last iteration.
  state.counters["zip_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_WriteSheet)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_StreamSheet(benchmark::State& state) {
  // The archive is written once, outside the timed loop, at the level given by the argument; each
  // iteration reopens its first entry and reads it to the end.
  std::string archive = WriteArchive(static_cast<int>(state.range(0)));
  ZIPStreamReader zip(archive);
  for (auto _ : state) {
    ZIPEntryReader reader = zip.Open(zip.entries()[0]);
    char buffer[1 << 16];
    size_t total = 0, got;
    while ((got = reader.Read(buffer, sizeof buffer)) > 0) total += got;
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(SheetXml().size()));
}
BENCHMARK(BM_StreamSheet)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace numira

BENCHMARK_MAIN();
