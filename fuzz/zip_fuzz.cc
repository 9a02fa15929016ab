// Arbitrary bytes through the ZIP reader: open, look entries up, extract
// them whole and in streamed pieces. Reader errors are expected; anything
// else (a crash, a leak, another exception, unbounded allocation) is a find.
// Bytes that start with "W" describe an archive instead: it is written, read
// back and must come back as written (kept apart because making a writer
// costs far more than rejecting bytes that are no archive).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/zip/zip_output.h"
#include "formats/zip/zip_path.h"
#include "formats/zip/zip_reader.h"
#include "formats/zip/zip_writer.h"
#include "fuzz_pieces.h"
#include "model/file_format.h"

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

// The first byte chooses the output, the method and the level; the rest is
// split at 0xFF bytes into names and contents, alternately (16 entries at
// most).
void RoundTrip(const uint8_t* data, size_t size) {
  uint8_t options = data[0];
  std::vector<std::string> pieces = numira::PiecesAfterOptions(data, size);
  std::string archive;
  numira::MemoryOutputStream stream;
  std::unique_ptr<numira::ZIPOutput> output;
  if (options & 1) {
    output = std::make_unique<numira::StringOutput>(archive, 64);
  } else {
    output = std::make_unique<numira::StreamOutput>(stream, 64);
  }
  numira::ZIPMethod method =
      (options & 2) ? numira::ZIPMethod::kStored : numira::ZIPMethod::kDeflated;
  numira::ZIPStreamWriter writer(*output,
                                 {.compression_level = (options >> 2) % 10});
  std::vector<std::string> contents;
  // A few entries are enough; many would only slow the fuzzer down.
  for (size_t i = 0; i + 1 < pieces.size() && i < 32; i += 2) {
    try {
      if (options & 0x40) {
        writer.Add(pieces[i], pieces[i + 1], method);
      } else {
        numira::OutputSink& sink = writer.BeginEntry(pieces[i], method);
        for (size_t at = 0; at < pieces[i + 1].size(); at += 3) {
          sink.Write(std::string_view(pieces[i + 1]).substr(at, 3));
        }
        writer.EndEntry();
      }
      contents.push_back(pieces[i + 1]);
    } catch (const numira::Error&) {
      // A name the writer refuses (empty, already used).
    }
  }
  writer.Finish();
  if (!(options & 1))
    archive.assign(stream.bytes().begin(), stream.bytes().end());
  numira::ZIPStreamReader zip(archive);
  if (zip.entries().size() != writer.entries().size()) __builtin_trap();
  for (size_t i = 0; i < contents.size(); ++i) {
    if (zip.entries()[i].name != writer.entries()[i].name) __builtin_trap();
    std::string content;
    zip.Open(zip.entries()[i]).ReadAll(content);
    if (content != contents[i]) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  if (size > 1 && data[0] == 'W') {
    // Outside the try: reading our own archive back must not fail.
    RoundTrip(data + 1, size - 1);
    return 0;
  }
  try {
    numira::ZIPStreamReader zip(bytes, FuzzLimits());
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
      } catch (const numira::ReaderError&) {
      }
    }
  } catch (const numira::ReaderError&) {
  }
  return 0;
}
