// Builds ZIP archives byte by byte for the tests, independently of the
// writer under test, and remembers where each record starts so that a test
// can damage any field.
#ifndef NUMIRA_TESTS_ZIP_ZIP_TEST_UTIL_H_
#define NUMIRA_TESTS_ZIP_ZIP_TEST_UTIL_H_

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace numira::zip_test {

// Compresses data as a raw deflate stream, the form ZIP method 8 stores: the negative window bits
// make zlib leave out its own header and checksum. The output is sized by deflateBound, so one
// deflate call with Z_FINISH is expected to end the stream. Any other result throws after the
// stream is released.
inline std::string RawDeflate(const std::string& data, int level = 6) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// CRC-32 of the given bytes, started from 0 as ZIP headers expect; an empty string gives 0.
inline uint32_t Crc(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uInt>(data.size())));
}

// Appenders write little-endian, low byte first, as ZIP fields are: Put16(s, 0x1234) adds 0x34
// then 0x12, and the wider ones chain two halves.
inline void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v));
  Put16(s, static_cast<uint16_t>(v >> 16));
}
inline void Put64(std::string& s, uint64_t v) {
  Put32(s, static_cast<uint32_t>(v));
  Put32(s, static_cast<uint32_t>(v >> 32));
}
// Poke overwrites a field in bytes already built, so a test can damage one value at an offset
// taken from BuiltZip; the bytes at and after the offset must already exist.
inline void Poke16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void Poke32(std::string& s, size_t at, uint32_t v) {
  Poke16(s, at, static_cast<uint16_t>(v));
  Poke16(s, at + 2, static_cast<uint16_t>(v >> 16));
}
inline uint16_t Peek16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                               static_cast<uint8_t>(s[at + 1]) << 8);
}
inline uint32_t Peek32(const std::string& s, size_t at) {
  return Peek16(s, at) | static_cast<uint32_t>(Peek16(s, at + 2)) << 16;
}

// By ZIP numbering, method 8 is deflate and 0 is stored. Any other value is written as given, with
// the content stored raw unless stored_data says otherwise.
struct TestEntry {
  std::string name = "";
  std::string content = "";  // uncompressed
  uint16_t method = 8;
  uint16_t flags = 0;
  // Sizes and CRC only in a data descriptor after the data (flag bit 3).
  bool descriptor = false;
  // Data as stored; by default the content, deflated for method 8.
  std::optional<std::string> stored_data = std::nullopt;
};

// Field offsets inside the records.
inline constexpr size_t kLocalMethod = 8, kLocalCrc = 14, kLocalPacked = 18,
                        kLocalSize = 22, kLocalNameLength = 26;
inline constexpr size_t kCentralFlags = 8, kCentralMethod = 10,
                        kCentralCrc = 16, kCentralPacked = 20,
                        kCentralSize = 24, kCentralNameLength = 28,
                        kCentralOffset = 42;
inline constexpr size_t kEndCount = 10, kEndDirectorySize = 12,
                        kEndDirectoryOffset = 16, kEndCommentLength = 20;

struct BuiltZip {
  std::string bytes;
  std::vector<size_t> local;    // offsets of the local headers
  std::vector<size_t> data;     // offsets of the entries' data
  std::vector<size_t> central;  // offsets of the central headers
  size_t directory = 0;         // offset of the central directory
  size_t end = 0;               // offset of the end record
};

struct BuildOptions {
  std::string comment = "";
  // Sizes and offsets as ZIP64 markers with the values in extra fields, and
  // the ZIP64 end record and locator.
  bool zip64 = false;
};

// Lays out, in order, each local header with its data and optional descriptor, then the central
// directory, then the ZIP64 end record and locator under zip64, and last the end record with the
// comment. The CRC is always taken over content, while packed comes from the bytes actually
// stored, so a stored_data that does not match the content gives an archive whose fields disagree
// on purpose.
inline BuiltZip BuildZip(const std::vector<TestEntry>& entries,
                         const BuildOptions& options = {}) {
  BuiltZip zip;
  std::string& out = zip.bytes;
  struct Record {
    uint32_t crc;
    uint64_t packed, size;
  };
  std::vector<Record> records;
  for (const TestEntry& entry : entries) {
    std::string stored =
        entry.stored_data
            ? *entry.stored_data
            : (entry.method == 8 ? RawDeflate(entry.content) : entry.content);
    // Fields are crc, packed (bytes stored) and size (uncompressed): "abc" stored gives 3 and 3,
    // while deflated it gives the RawDeflate length and 3.
    Record record{Crc(entry.content), stored.size(), entry.content.size()};
    records.push_back(record);
    // Bit 3 tells readers that the CRC and sizes follow the data, so the local header carries
    // zeros for them.
    uint16_t flags = entry.flags | (entry.descriptor ? 0x0008 : 0);
    zip.local.push_back(out.size());
    Put32(out, 0x04034B50);
    Put16(out, options.zip64 ? 45 : 20);
    Put16(out, flags);
    Put16(out, entry.method);
    Put32(out, 0x5D8D7A1B);
    Put32(out, entry.descriptor ? 0 : record.crc);
    uint32_t packed = static_cast<uint32_t>(record.packed);
    uint32_t size = static_cast<uint32_t>(record.size);
    // Under zip64 both 32-bit fields become the 0xFFFFFFFF marker and the real values go in the
    // extra field; a descriptor entry still writes zeros, because the descriptor test is applied
    // last.
    if (options.zip64) packed = size = 0xFFFFFFFF;
    Put32(out, entry.descriptor ? 0 : packed);
    Put32(out, entry.descriptor ? 0 : size);
    Put16(out, static_cast<uint16_t>(entry.name.size()));
    Put16(out, options.zip64 ? 20 : 0);
    out += entry.name;
    if (options.zip64) {
      Put16(out, 0x0001);
      Put16(out, 16);
      // The ZIP64 extra lists the uncompressed size before the compressed one.
      Put64(out, record.size);
      Put64(out, record.packed);
    }
    zip.data.push_back(out.size());
    out += stored;
    if (entry.descriptor) {
      Put32(out, 0x08074B50);
      Put32(out, record.crc);
      Put32(out, static_cast<uint32_t>(record.packed));
      Put32(out, static_cast<uint32_t>(record.size));
    }
  }
  zip.directory = out.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const TestEntry& entry = entries[i];
    zip.central.push_back(out.size());
    Put32(out, 0x02014B50);
    Put16(out, 20);
    Put16(out, options.zip64 ? 45 : 20);
    Put16(out, entry.flags | (entry.descriptor ? 0x0008 : 0));
    Put16(out, entry.method);
    Put32(out, 0x5D8D7A1B);
    Put32(out, records[i].crc);
    bool big = options.zip64;
    Put32(out, big ? 0xFFFFFFFF : static_cast<uint32_t>(records[i].packed));
    Put32(out, big ? 0xFFFFFFFF : static_cast<uint32_t>(records[i].size));
    Put16(out, static_cast<uint16_t>(entry.name.size()));
    // 28 = 4-byte extra header + three 64-bit values: both sizes and the local header offset.
    Put16(out, big ? 28 : 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    // External attributes get 0x10, the MS-DOS directory bit, when the name ends in '/'.
    Put32(out, entry.name.back() == '/' ? 0x10 : 0);
    Put32(out, big ? 0xFFFFFFFF : static_cast<uint32_t>(zip.local[i]));
    out += entry.name;
    if (big) {
      Put16(out, 0x0001);
      Put16(out, 24);
      Put64(out, records[i].size);
      Put64(out, records[i].packed);
      Put64(out, zip.local[i]);
    }
  }
  size_t directory_size = out.size() - zip.directory;
  if (options.zip64) {
    size_t record = out.size();
    Put32(out, 0x06064B50);
    // 44 is the length of the rest of the record after this field: two versions, two disk numbers
    // and four 64-bit values.
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, entries.size());
    Put64(out, entries.size());
    Put64(out, directory_size);
    Put64(out, zip.directory);
    Put32(out, 0x07064B50);
    Put32(out, 0);
    Put64(out, record);
    Put32(out, 1);
  }
  zip.end = out.size();
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  // Under zip64 the counts, the directory size and the directory offset are all 0xFFFF or
  // 0xFFFFFFFF markers, which send readers to the ZIP64 record.
  uint16_t count =
      options.zip64 ? 0xFFFF : static_cast<uint16_t>(entries.size());
  Put16(out, count);
  Put16(out, count);
  Put32(out,
        options.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(directory_size));
  Put32(out, options.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(zip.directory));
  Put16(out, static_cast<uint16_t>(options.comment.size()));
  out += options.comment;
  return zip;
}

// Text that compresses like XML: repetitive but not uniform.
inline std::string SampleText(size_t size, uint32_t seed = 1) {
  std::string text;
  text.reserve(size + 64);
  // A linear congruential generator run from the seed makes each call repeatable: seed 1 first
  // gives state 1103527590, so the text starts with <c r="A590"><v>4310654</v></c>.
  uint32_t state = seed;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text += "<c r=\"A" + std::to_string(state % 1000) + "\"><v>" +
            std::to_string(state >> 8) + "</v></c>";
  }
  // Cuts the text to exactly size bytes, which can leave the last fragment broken.
  text.resize(size);
  return text;
}

}  // namespace numira::zip_test

#endif  // NUMIRA_TESTS_ZIP_ZIP_TEST_UTIL_H_
