// Compound documents (structured storage): the container of .xls workbooks
// and of encrypted Office packages. A header, a sector allocation table, a
// mini allocation table for small streams, a directory of named storages and
// streams, and the stream data.
//
// OLEDocumentReader reads a document held in memory; every sector chain is
// checked as it is walked (cycles, sectors past the end of the file, streams
// longer than their chains, absurd counts), so a damaged or hostile file ends
// in OLEDocumentError rather than a loop or an out-of-range read.
// OLEDocumentWriter builds a new document from in-memory streams and writes
// it out whole with Save.
#ifndef NUMIRA_FORMATS_OLE_OLE_DOCUMENT_H_
#define NUMIRA_FORMATS_OLE_OLE_DOCUMENT_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace numira {

class OutputStream;

// A stream that is no compound document, or a damaged one.
class OLEDocumentError : public ReaderError {
 public:
  OLEDocumentError();
};

enum class OLEEntryType : uint8_t {
  kUnused = 0,
  kStorage = 1,
  kStream = 2,
  kRoot = 5,
};

struct OLEDirectoryEntry {
  std::u16string name;
  OLEEntryType type = OLEEntryType::kUnused;
  uint8_t color = 1;  // 0 red, 1 black
  int32_t left = -1, right = -1, child = -1;
  int32_t parent = -1;  // the entry under which it hangs
  uint8_t class_id[16] = {};
  uint64_t created = 0, modified = 0;
  uint32_t start = 0;
  uint64_t size = 0;
};

struct OLEReaderLimits {
  // Bytes of one stream read whole.
  uint64_t max_stream_size = uint64_t{1} << 31;
  uint32_t max_entries = 1 << 16;
};

class OLEDocumentReader {
 public:
  // Reads the header, the allocation tables and the directory; throws
  // OLEDocumentError when any of them is damaged. `data` must outlive the
  // reader.
  explicit OLEDocumentReader(std::span<const uint8_t> data,
                             const OLEReaderLimits& limits = OLEReaderLimits());

  // Whether data starts like a compound document (size above 1024 bytes and
  // the signature).
  static bool HasSignature(std::span<const uint8_t> data);

  // In directory order; entry 0 is the root.
  const std::vector<OLEDirectoryEntry>& entries() const { return entries_; }
  // The first stream or storage of that name (any case) under `parent`, or
  // anywhere when parent is -1; -1 when there is none.
  int Find(std::u16string_view name, int parent = -1) const;
  // The whole data of a stream entry; throws OLEDocumentError when its
  // chain is damaged or shorter than its size.
  std::vector<uint8_t> ReadStream(int entry) const;
  // The same data without a copy where it can be: a stream whose sectors
  // follow each other in the file is read where it lies; any other is
  // gathered into `buffer`. The data lives as long as `data` and `buffer`.
  std::span<const uint8_t> ViewStream(int entry,
                                      std::vector<uint8_t>* buffer) const;

 private:
  void ReadHeader();
  void ReadFat();
  std::vector<uint32_t> FatSectorList() const;
  void ReadDirectory();
  void LinkTree();
  // The sectors of a chain through `table`, at most `max_length` of them;
  // every sector is below `limit` and met once.
  std::vector<uint32_t> Chain(const std::vector<uint32_t>& table,
                              uint32_t start, uint64_t max_length,
                              uint64_t limit) const;
  std::vector<uint8_t> ReadRegular(uint32_t start, uint64_t size) const;
  std::span<const uint8_t> Sector(uint32_t sector) const;

  std::span<const uint8_t> data_;
  OLEReaderLimits limits_;
  uint32_t sector_size_ = 512;
  uint32_t mini_sector_size_ = 64;
  uint32_t mini_cutoff_ = 4096;
  uint32_t fat_count_ = 0;
  uint32_t first_directory_ = 0;
  uint32_t first_mini_fat_ = 0;
  uint32_t mini_fat_count_ = 0;
  uint32_t first_difat_ = 0;
  uint32_t difat_count_ = 0;
  uint32_t header_difat_[109] = {};
  uint64_t sector_count_ = 0;  // whole sectors in the file after the header
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> mini_fat_;
  std::vector<uint8_t> mini_stream_;
  std::vector<OLEDirectoryEntry> entries_;
};

class OLEDocumentWriter {
 public:
  // A new document with its root entry "Root Entry".
  OLEDocumentWriter();

  // A new entry of that type under `parent`; with find_existing, an entry
  // of that name under the parent is returned when present.
  int AddEntry(std::u16string_view name, OLEEntryType type, int parent,
               bool find_existing = true);
  // The stream of that name under the parent, created when missing.
  int CreateStream(int parent, std::u16string_view name);
  // Segments separated by "/": storages down to the last, a stream.
  int CreateStreamByPath(std::u16string_view path);
  std::vector<uint8_t>& Data(int entry) { return data_[entry]; }
  const std::vector<OLEDirectoryEntry>& entries() const { return entries_; }

  // Lays the document out and writes it whole.
  void Save(OutputStream& out);

 private:
  struct Layout;
  void BuildTrees();
  int BuildTree(std::vector<int>& siblings, size_t begin, size_t end);
  bool IsSmall(int entry) const;
  void WriteHeader(OutputStream& out, const Layout& layout) const;
  void WriteDirectory(OutputStream& out) const;

  std::vector<OLEDirectoryEntry> entries_;
  std::vector<std::vector<uint8_t>> data_;
};

}  // namespace numira

#endif  // NUMIRA_FORMATS_OLE_OLE_DOCUMENT_H_
