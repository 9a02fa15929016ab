// Arbitrary bytes through the ZIP reader: open, look entries up, extract
// them whole and in streamed pieces. Reader errors are expected; anything
// else (a crash, a leak, another exception, unbounded allocation) is a find.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/zip/zip_path.h"
#include "formats/zip/zip_reader.h"

namespace {

// Small enough that the fuzzer's memory limit stays far away, large enough
// that inputs can reach the ratio and size checks.
numira::ZIPReaderLimits FuzzLimits() {
  numira::ZIPReaderLimits limits;
  limits.max_entry_size = 32 << 20;
  limits.max_total_size = 64 << 20;
  limits.ratio_exempt_size = 1 << 20;
  return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    numira::ZIPStreamReader zip(std::span<const uint8_t>(data, size),
                                FuzzLimits());
    for (const numira::ZIPFileEntry& entry : zip.entries()) {
      // Lookups by the entry's own name in the forms callers use.
      if (zip.Find(entry.name) != &entry) __builtin_trap();
      zip.Exists("/" + entry.name);
      numira::RelativePartPath(entry.name, "xl/workbook.xml");
      numira::JoinPartTarget(numira::PartFolder(entry.name), entry.name);
      try {
        numira::ZIPEntryReader reader = zip.Open(entry);
        char buffer[4099];
        uint64_t total = 0;
        size_t got;
        while ((got = reader.Read(buffer, sizeof buffer)) > 0) total += got;
        if (total != entry.uncompressed_size) __builtin_trap();
        std::string whole;
        zip.Extract(entry.name, whole);
        if (whole.size() != total) __builtin_trap();
      } catch (const numira::SpreadSheetReaderError&) {
      }
    }
  } catch (const numira::SpreadSheetReaderError&) {
  }
  return 0;
}
