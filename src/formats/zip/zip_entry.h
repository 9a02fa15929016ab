// One entry of a ZIP archive as the reader and the writer keep it.
#ifndef NUMIRA_FORMATS_ZIP_ZIP_ENTRY_H_
#define NUMIRA_FORMATS_ZIP_ZIP_ENTRY_H_

#include <cstdint>
#include <string>

namespace numira {

enum class ZIPMethod : uint16_t { kStored = 0, kDeflated = 8 };

struct ZIPFileEntry {
  // UTF-8, "/" separators, no leading "/".
  std::string name;
  uint16_t flags = 0;
  uint16_t method = 0;  // 0 stored, 8 deflated; others are refused on reading
  // MS-DOS form: time in the low 16 bits, date in the high 16 bits.
  uint32_t date_time = 0;
  uint32_t crc32 = 0;  // of the uncompressed bytes
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t header_offset = 0;  // of the local header
  uint64_t data_offset = 0;    // of the entry's data (reader only)
  bool is_directory = false;
};

}  // namespace numira

#endif  // NUMIRA_FORMATS_ZIP_ZIP_ENTRY_H_
