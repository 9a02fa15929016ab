// Reading ZIP archives held in memory. The directory is read and checked
// when the reader is made; entries are then extracted whole or streamed
// chunk by chunk straight from inflate, so a large part can feed a SAX
// parser without being held whole.
//
// Everything a hostile archive could use to make the reader allocate or work
// without end is bounded: declared sizes against the buffer, the number of
// entries, overlapping entries, each entry's size and expansion ratio, and the
// total of all entries' sizes. Broken or hostile input throws
// PackedStreamReaderError (or ZIPUnsupportedCompressionMethodError) with a
// message saying what is wrong.
#ifndef NUMIRA_FORMATS_ZIP_ZIP_READER_H_
#define NUMIRA_FORMATS_ZIP_ZIP_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "formats/zip/zip_entry.h"
#include "platform/errors.h"

namespace numira {
namespace zip_internal {

// A string or byte vector that is about to die.
template <typename T>
concept TemporaryBuffer =
    !std::is_lvalue_reference_v<T> &&
    (std::is_same_v<std::remove_cv_t<T>, std::string> ||
     std::is_same_v<std::remove_cv_t<T>, std::vector<uint8_t>>);

}  // namespace zip_internal

// Structural damage, a CRC mismatch, a decompression failure, a limit hit.
class PackedStreamReaderError : public ReaderError {
  using ReaderError::ReaderError;
};

// An entry compressed with a method other than stored or deflated.
class ZIPUnsupportedCompressionMethodError : public ReaderError {
  using ReaderError::ReaderError;
};

struct ZIPReaderLimits {
  uint64_t max_entries = 65535;
  // Uncompressed size of one entry.
  uint64_t max_entry_size = uint64_t{2} << 30;
  // Sum of the uncompressed sizes of all entries.
  uint64_t max_total_size = uint64_t{8} << 30;
  // Uncompressed size over compressed size of a deflated entry, checked on
  // entries larger than ratio_exempt_size: smaller ones are harmless, and
  // deflate reaches ratios near 1000 on uniform data such as a blank bitmap.
  uint64_t max_expansion_ratio = 1000;
  uint64_t ratio_exempt_size = uint64_t{64} << 20;
};

// Pulls the uncompressed bytes of one entry. The size and the CRC-32 are
// checked as the end is reached: the call that would return the last bytes
// throws instead when they are wrong. Refers to the archive's buffer, which
// must outlive it.
class ZIPEntryReader {
 public:
  ZIPEntryReader(ZIPEntryReader&&) noexcept;
  ZIPEntryReader& operator=(ZIPEntryReader&&) noexcept;
  ~ZIPEntryReader();

  // Reads up to size bytes; returns 0 only at the end of the entry (or when
  // size is 0).
  size_t Read(void* buffer, size_t size);
  // Appends the rest of the entry to target.
  void ReadAll(std::string& target);

  const ZIPFileEntry& entry() const;
  uint64_t position() const;  // bytes returned so far

 private:
  friend class ZIPStreamReader;
  class State;
  explicit ZIPEntryReader(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

class ZIPStreamReader {
 public:
  using ChunkConsumer = std::function<void(std::string_view chunk)>;

  // Reads the directory of the archive in archive, which the reader refers
  // to and does not copy. Data that does not start with a local header
  // signature is no archive: it opens with no entries (is_archive() false).
  explicit ZIPStreamReader(std::span<const uint8_t> archive,
                           const ZIPReaderLimits& limits = ZIPReaderLimits());
  explicit ZIPStreamReader(std::string_view archive,
                           const ZIPReaderLimits& limits = ZIPReaderLimits());
  // A temporary buffer would be gone before the reader is used.
  template <zip_internal::TemporaryBuffer Buffer>
  explicit ZIPStreamReader(Buffer&& archive, const ZIPReaderLimits& limits =
                                                 ZIPReaderLimits()) = delete;

  bool is_archive() const { return is_archive_; }
  // In archive (central directory) order.
  const std::vector<ZIPFileEntry>& entries() const { return entries_; }

  // Looks a name up as ZIPLookupName forms it, ignoring ASCII case; null when
  // there is no such entry.
  const ZIPFileEntry* Find(std::string_view name) const;
  bool Exists(std::string_view name) const { return Find(name) != nullptr; }

  // Appends the entry's bytes to target; false when there is no such entry.
  // On an error target is left as it was.
  bool Extract(std::string_view name, std::string& target) const;
  // Hands the entry's bytes to consumer in chunks as they are inflated; false
  // when there is no such entry.
  bool ExtractChunks(std::string_view name,
                     const ChunkConsumer& consumer) const;
  // A pull reader over one of entries().
  ZIPEntryReader Open(const ZIPFileEntry& entry) const;

  // Whether data starts like a ZIP archive (a local header signature).
  static bool HasZIPSignature(std::span<const uint8_t> data);

 private:
  void ReadDirectory();

  std::span<const uint8_t> archive_;
  ZIPReaderLimits limits_;
  bool is_archive_ = false;
  std::vector<ZIPFileEntry> entries_;
  // ASCII-lowercased lookup form of each name to its index in entries_.
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace numira

#endif  // NUMIRA_FORMATS_ZIP_ZIP_READER_H_
