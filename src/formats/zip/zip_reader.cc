/*
 * Reads a ZIP archive held wholly in memory and streams out the contents of its entries. The
 * constructor runs ReadDirectory once. It finds the end record and follows it to the ZIP64 record
 * when a field demands it, then checks the directory's placement against the limits. It reads
 * every central record with its local header, indexes the names and refuses overlapping entries.
 * Open checks one entry and returns a ZIPEntryReader whose State copies or inflates its data and
 * verifies the CRC at the declared size. The archive is only viewed through a span, so its bytes
 * must outlive every reader.
 */
#include "formats/zip/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "formats/zip/zip_format.h"
#include "formats/zip/zip_path.h"
#include "platform/text.h"

namespace numira {

using zip_internal::Get16;
using zip_internal::Get32;
using zip_internal::Get64;
using zip_internal::kCentralHeaderSignature;
using zip_internal::kCentralHeaderSize;
using zip_internal::kEndRecordSignature;
using zip_internal::kEndRecordSize;
using zip_internal::kFlagEncrypted;
using zip_internal::kFlagStrongEncryption;
using zip_internal::kFlagUtf8;
using zip_internal::kLocalHeaderSignature;
using zip_internal::kLocalHeaderSize;
using zip_internal::kMethodDeflated;
using zip_internal::kMethodStored;
using zip_internal::kZip64EndRecordSignature;
using zip_internal::kZip64EndRecordSize;
using zip_internal::kZip64ExtraId;
using zip_internal::kZip64LocatorSignature;
using zip_internal::kZip64LocatorSize;
using zip_internal::kZip64Marker16;
using zip_internal::kZip64Marker32;

namespace {

// zlib counts in 32-bit units; larger pieces are fed in parts.
constexpr uint64_t kMaxZlibChunk = uint64_t{1} << 30;
// Extraction into a string reserves at most this much ahead of the data.
constexpr uint64_t kMaxReserve = uint64_t{16} << 20;
// Buffer size of ExtractChunks: each consumer call gets at most this many bytes.
constexpr size_t kChunkSize = size_t{256} << 10;

[[noreturn]] void Fail(const std::string& message) {
  throw PackedStreamReaderError(FromUtf8(message));
}

std::string Quoted(std::string_view name) {
  std::string result = "\"";
  result += name;
  result += '"';
  return result;
}

// Index keys and lookups both pass through this, so names match without ASCII case; every other
// byte is kept.
std::string AsciiLowerCopy(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

// Strict check. Leads C0, C1 and F5 to FF are refused, as are stray continuation bytes, overlong
// three- and four-byte forms, encoded surrogates and values above 0x10FFFF. Overlong two-byte
// forms need no separate test because their leads are exactly C0 and C1.
bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length;
    uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, code = c & 0x07;
    } else {
      return false;
    }
    // Refuses a sequence cut off by the end of the name.
    if (text.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

// The code page of ZIP names written without the UTF-8 flag, upper half.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA,
    0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6,
    0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC,
    0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC,
    0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B,
    0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

// Names flagged as UTF-8, and unflagged ones that are valid UTF-8 (several
// tools write those), are kept; any other is read in the DOS code page.
std::string DecodeName(std::string_view raw, uint16_t flags) {
  // Bytes below 0x80 map to themselves and the others go through the table, so each raw byte
  // yields one UTF-16 unit before ToUtf8 converts the whole name.
  if ((flags & kFlagUtf8) || IsValidUtf8(raw)) return std::string(raw);
  std::u16string text;
  text.reserve(raw.size());
  for (char c : raw) {
    unsigned char byte = static_cast<unsigned char>(c);
    text += byte < 0x80 ? static_cast<char16_t>(byte) : kCp437High[byte - 0x80];
  }
  return ToUtf8(text);
}

// Replaces the 32-bit fields that hold the ZIP64 marker by the values of
// the entry's ZIP64 extra field, in the order the format gives them. Without
// such a field the marker is taken as the value; the bounds checks refuse it
// where it makes no sense.
void ApplyZip64Extra(const uint8_t* extra, size_t size, ZIPFileEntry& entry) {
  // Only fields whose 32-bit value is exactly the marker are replaced.
  bool need_size = entry.uncompressed_size == kZip64Marker32;
  bool need_packed = entry.compressed_size == kZip64Marker32;
  bool need_offset = entry.header_offset == kZip64Marker32;
  if (!need_size && !need_packed && !need_offset) return;
  while (size >= 4) {
    uint16_t id = Get16(extra);
    size_t length = Get16(extra + 2);
    // A block claiming more bytes than remain ends the search and leaves the markers in place.
    if (length > size - 4) return;
    if (id == kZip64ExtraId) {
      const uint8_t* field = extra + 4;
      size_t left = length;
      // The ZIP64 field holds only the needed values, in this fixed order. Once fewer than 8 bytes
      // remain, that value and every later one keep their marker.
      auto take = [&](bool needed, uint64_t& value) {
        if (!needed || left < 8) return;
        value = Get64(field);
        field += 8;
        left -= 8;
      };
      take(need_size, entry.uncompressed_size);
      take(need_packed, entry.compressed_size);
      take(need_offset, entry.header_offset);
      // Only the first ZIP64 block is used.
      return;
    }
    extra += 4 + length;
    size -= 4 + length;
  }
}

// Where the central directory lies, as the end record (or its ZIP64
// version) gives it.
struct DirectoryLocation {
  // Entries the directory declares; checked against max_entries and against size before anything
  // is reserved.
  uint64_t count;
  uint64_t size;
  uint64_t offset;
  uint64_t limit;  // where the records after the directory start
};

// The position of the end of central directory record, searched backwards
// over the whole data. A record whose comment ends exactly at the end of the
// data wins, so that a signature inside a comment is not taken for it;
// failing that (bytes were appended to the archive), the last one whose
// comment fits.
uint64_t FindEndRecord(const uint8_t* data, uint64_t size) {
  std::optional<uint64_t> end_pos;
  if (size >= kEndRecordSize) {
    // pos counts down from size - 22 to 0. Comparing the first byte with 0x50, the low byte of the
    // signature, skips the 32-bit read at most positions.
    for (uint64_t pos = size - kEndRecordSize + 1; pos-- > 0;) {
      if (data[pos] != 0x50 || Get32(data + pos) != kEndRecordSignature) {
        continue;
      }
      // after_record is the number of bytes after the fixed 22-byte record. With 100 bytes of
      // data, a record at 78 has 0 after it and wins if its comment length is 0. A record at 60
      // with a 10-byte comment has 18 after it and becomes the fallback unless an exact match
      // turns up lower down.
      uint64_t after_record = size - kEndRecordSize - pos;
      uint64_t comment_length = Get16(data + pos + 20);
      if (comment_length == after_record) {
        end_pos = pos;
        break;
      }
      if (comment_length < after_record && !end_pos) end_pos = pos;
    }
  }
  if (!end_pos) {
    Fail(
        "The ZIP archive is damaged or truncated: its end of central "
        "directory record cannot be found");
  }
  return *end_pos;
}

DirectoryLocation ReadDirectoryLocation(const uint8_t* data, uint64_t end_pos) {
  const uint8_t* end = data + end_pos;
  // Fields of the end record: entry count at +10, directory size at +12, directory offset at +16.
  // The limit is the end record itself, so the directory must end before it.
  DirectoryLocation directory{Get16(end + 10), Get32(end + 12), Get32(end + 16),
                              end_pos};
  // The ZIP64 records count only when a field of the end record says so:
  // the bytes before the end record are the central directory's, and the
  // last name may well look like a ZIP64 locator.
  bool needs_zip64 = directory.count == kZip64Marker16 ||
                     directory.size == kZip64Marker32 ||
                     directory.offset == kZip64Marker32;
  // The locator must sit immediately before the end record.
  if (needs_zip64 && end_pos >= kZip64LocatorSize &&
      Get32(end - kZip64LocatorSize) == kZip64LocatorSignature) {
    uint64_t locator_pos = end_pos - kZip64LocatorSize;
    uint64_t record_pos = Get64(end - kZip64LocatorSize + 8);
    // The ZIP64 record must start before the locator and leave room for its 56 bytes. Its count,
    // size and offset at +32, +40 and +48 then replace the short ones, and the record itself
    // becomes the limit.
    if (record_pos > locator_pos ||
        locator_pos - record_pos < kZip64EndRecordSize ||
        Get32(data + record_pos) != kZip64EndRecordSignature) {
      Fail(
          "The ZIP archive is damaged: its ZIP64 end of central directory "
          "record is missing");
    }
    const uint8_t* record = data + record_pos;
    directory = {Get64(record + 32), Get64(record + 40), Get64(record + 48),
                 record_pos};
  }
  return directory;
}

void CheckDirectoryLocation(const DirectoryLocation& directory,
                            const ZIPReaderLimits& limits) {
  if (directory.count > limits.max_entries) {
    Fail("The ZIP archive declares " + std::to_string(directory.count) +
         " entries, more than the " + std::to_string(limits.max_entries) +
         " accepted");
  }
  // Compared by subtraction so that offset + size cannot overflow.
  if (directory.offset > directory.limit ||
      directory.size > directory.limit - directory.offset) {
    Fail(
        "The ZIP archive is damaged: its central directory lies outside the "
        "file");
  }
  // Every central record takes at least 46 bytes, so a count above size / 46 cannot be real; this
  // also bounds the reserve in ReadDirectory.
  if (directory.count > directory.size / kCentralHeaderSize) {
    Fail("The ZIP archive is damaged: it declares " +
         std::to_string(directory.count) +
         " entries but its central directory cannot hold them");
  }
}

// The entry's local header, which gives where its data starts. The local
// header, its name and the data lie before the directory, and they must
// tell what the central directory entry tells: tools that trust one header
// or the other must see the same entry.
void ReadLocalHeader(const uint8_t* data, ZIPFileEntry& entry,
                     std::string_view raw_name, uint64_t directory_offset) {
  const std::string quoted = Quoted(entry.name);
  // The local header must start before the directory and have its fixed 30 bytes in front of the
  // directory.
  if (entry.header_offset > directory_offset ||
      directory_offset - entry.header_offset < kLocalHeaderSize ||
      Get32(data + entry.header_offset) != kLocalHeaderSignature) {
    Fail("The ZIP archive is damaged: the local header of the entry " + quoted +
         " is missing");
  }
  const uint8_t* local = data + entry.header_offset;
  uint64_t local_name_length = Get16(local + 26);
  uint64_t local_extra_length = Get16(local + 28);
  // Data starts after the local name and the local extra field, whose length may differ from the
  // central one.
  entry.data_offset = entry.header_offset + kLocalHeaderSize +
                      local_name_length + local_extra_length;
  // Once this holds, the local name bytes also lie before the directory. The memcmp below runs
  // only when the name lengths agree, so it stays in range.
  if (entry.data_offset > directory_offset ||
      entry.compressed_size > directory_offset - entry.data_offset) {
    Fail("The ZIP archive is damaged: the data of the entry " + quoted +
         " runs past the end of the file");
  }
  // Zero (sizes in a data descriptor) and the ZIP64 marker leave a local
  // field to the central one.
  auto differs = [](uint64_t local_value, uint64_t central_value) {
    return local_value != 0 && local_value != kZip64Marker32 &&
           local_value != central_value;
  };
  uint32_t local_crc = Get32(local + 14);
  // Local fields: method at +8, CRC at +14, sizes at +18 and +22. A zero CRC is accepted, and the
  // raw, undecoded name is compared byte for byte.
  if (local_name_length != raw_name.size() ||
      std::memcmp(local + kLocalHeaderSize, raw_name.data(), raw_name.size()) !=
          0 ||
      Get16(local + 8) != entry.method ||
      (local_crc != 0 && local_crc != entry.crc32) ||
      differs(Get32(local + 18), entry.compressed_size) ||
      differs(Get32(local + 22), entry.uncompressed_size)) {
    Fail("The ZIP archive is damaged: the local header of the entry " + quoted +
         " does not match its central directory entry");
  }
}

// The number-th entry of the central directory, whose record starts at pos;
// sets record_size to the record's size.
ZIPFileEntry ReadCentralEntry(const uint8_t* data, uint64_t pos,
                              uint64_t number,
                              const DirectoryLocation& directory,
                              uint64_t* record_size) {
  const uint64_t directory_end = directory.offset + directory.size;
  // pos never passes directory_end, because every earlier record was checked to fit, so the
  // subtraction cannot wrap.
  if (directory_end - pos < kCentralHeaderSize ||
      Get32(data + pos) != kCentralHeaderSignature) {
    Fail("The ZIP archive is damaged: entry " + std::to_string(number) +
         " of its central directory is missing");
  }
  const uint8_t* header = data + pos;
  size_t name_length = Get16(header + 28);
  size_t extra_length = Get16(header + 30);
  size_t comment_length = Get16(header + 32);
  *record_size =
      kCentralHeaderSize + name_length + extra_length + comment_length;
  // The record's 46 fixed bytes and its name, extra field and comment must all end inside the
  // directory.
  if (*record_size > directory_end - pos) {
    Fail("The ZIP archive is damaged: entry " + std::to_string(number) +
         " of its central directory is truncated");
  }
  std::string_view raw_name(reinterpret_cast<const char*>(header) + 46,
                            name_length);

  ZIPFileEntry entry;
  // Central field offsets: flags +8, method +10, stamp +12, CRC +16, sizes +20 and +24, header
  // offset +42. The name starts at +46 and the extra field follows it.
  entry.flags = Get16(header + 8);
  entry.method = Get16(header + 10);
  entry.date_time = Get32(header + 12);
  entry.crc32 = Get32(header + 16);
  entry.compressed_size = Get32(header + 20);
  entry.uncompressed_size = Get32(header + 24);
  entry.header_offset = Get32(header + 42);
  // ZIP64 values go in first, because the local header check uses header_offset and
  // compressed_size.
  ApplyZip64Extra(header + 46 + name_length, extra_length, entry);
  // The stored name is decoded and then normalised; ReadLocalHeader still gets the raw bytes.
  entry.name = NormalizeZIPName(DecodeName(raw_name, entry.flags));
  // Bit 0x10 of the external attributes at +38, or a name ending in "/", marks a directory.
  entry.is_directory = (Get32(header + 38) & 0x10) != 0 ||
                       (!entry.name.empty() && entry.name.back() == '/');
  ReadLocalHeader(data, entry, raw_name, directory.offset);
  return entry;
}

// Indexes the entries by the form lookups use, so that every entry is found
// by its own name and names that only differ by "/../" collapse to one.
// Refused outright: two entries of one name (readers would disagree on
// which one counts) and more than max_total_size bytes in all.
void IndexEntries(const std::vector<ZIPFileEntry>& entries,
                  uint64_t max_total_size,
                  std::unordered_map<std::string, size_t>& index) {
  index.reserve(entries.size());
  uint64_t total_size = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ZIPFileEntry& entry = entries[i];
    // Keys are lower-cased lookup names, so names that differ only in ASCII case or in collapsible
    // "/../" segments count as duplicates.
    if (!index.emplace(AsciiLowerCopy(ZIPLookupName(entry.name)), i).second) {
      Fail("The ZIP archive holds the entry " + Quoted(entry.name) +
           " more than once");
    }
    // total_size never exceeds max_total_size, so the subtraction cannot wrap and the sum cannot
    // overflow.
    if (entry.uncompressed_size > max_total_size - total_size) {
      Fail("The ZIP archive expands to more than " +
           std::to_string(max_total_size) + " bytes, more than is accepted");
    }
    total_size += entry.uncompressed_size;
  }
}

// Refuses entries that share bytes (a small archive that expands many
// times over by reusing its data).
void CheckOverlaps(const std::vector<ZIPFileEntry>& entries) {
  std::vector<const ZIPFileEntry*> by_offset;
  by_offset.reserve(entries.size());
  for (const ZIPFileEntry& entry : entries) by_offset.push_back(&entry);
  // Once the entries are sorted by header offset, any overlap shows between neighbours: an entry
  // whose data reaches past the next header is refused. Two entries with the same header offset
  // always fail, since data_offset lies at least 30 bytes past it.
  std::sort(by_offset.begin(), by_offset.end(),
            [](const ZIPFileEntry* a, const ZIPFileEntry* b) {
              return a->header_offset < b->header_offset;
            });
  for (size_t i = 1; i < by_offset.size(); ++i) {
    const ZIPFileEntry& before = *by_offset[i - 1];
    if (before.data_offset + before.compressed_size >
        by_offset[i]->header_offset) {
      Fail("The ZIP archive is damaged: the entries " + Quoted(before.name) +
           " and " + Quoted(by_offset[i]->name) + " overlap");
    }
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// Entry reader

class ZIPEntryReader::State {
 public:
  State(const ZIPFileEntry& entry, const uint8_t* data)
      : entry_(entry), input_(data), input_left_(entry.compressed_size) {
    // Stored entries need no zlib state; inflating_ tells the destructor whether inflateEnd is
    // owed.
    if (entry.method == kMethodDeflated) {
      int rc = inflateInit2(&z_, -MAX_WBITS);  // raw deflate, no wrapper
      if (rc == Z_MEM_ERROR) throw std::bad_alloc();
      if (rc != Z_OK) Fail("The ZIP decompressor cannot be started");
      inflating_ = true;
    }
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (inflating_) inflateEnd(&z_);
  }

  size_t Read(uint8_t* out, size_t size) {
    // After Finish every call returns 0. An entry of declared size 0 finishes, CRC check included,
    // on its first call.
    if (finished_ || size == 0) return 0;
    uint64_t remaining = entry_.uncompressed_size - produced_;
    if (remaining == 0) {
      Finish();
      return 0;
    }
    // room never exceeds what remains of the declared size, so a stored copy stays within
    // compressed_size (Open requires both sizes to be equal). It also never exceeds 1 GiB, which
    // fits zlib's 32-bit counters.
    size_t room = static_cast<size_t>(
        std::min<uint64_t>({size, remaining, kMaxZlibChunk}));
    size_t got;
    if (inflating_) {
      got = Inflate(out, room);
    } else {
      std::memcpy(out, input_, room);
      input_ += room;
      input_left_ -= room;
      got = room;
    }
    crc_ = static_cast<uint32_t>(crc32_z(crc_, out, got));
    produced_ += got;
    // The end checks run in the same call that delivers the last byte.
    if (produced_ == entry_.uncompressed_size) Finish();
    return got;
  }

  const ZIPFileEntry& entry() const { return entry_; }
  uint64_t produced() const { return produced_; }

 private:
  void Refill() {
    // Input is handed to zlib only after it has used up the previous piece, in pieces of at most 1
    // GiB.
    if (z_.avail_in == 0 && input_left_ > 0) {
      uint64_t piece = std::min(input_left_, kMaxZlibChunk);
      z_.next_in = const_cast<Bytef*>(input_);
      z_.avail_in = static_cast<uInt>(piece);
      input_ += piece;
      input_left_ -= piece;
    }
  }

  // Inflates until at least one byte comes out.
  size_t Inflate(uint8_t* out, size_t room) {
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(room);
    // Loops while no byte has come out. A stream end followed by a pass with nothing produced
    // means the data ran out early.
    while (z_.avail_out == room) {
      if (stream_ended_) FailShort();
      Refill();
      int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        stream_ended_ = true;
      } else if (rc == Z_BUF_ERROR) {
        // Z_BUF_ERROR means no progress. With input still pending the data cannot be decoded, and
        // with no input left anywhere it is truncated; otherwise the next Refill supplies more.
        if (z_.avail_in != 0) FailDamaged();
        if (input_left_ == 0) FailShort();
      } else if (rc != Z_OK) {
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        FailDamaged();
      }
    }
    size_t got = room - z_.avail_out;
    // Example: with 100 declared and 60 produced before, a stream that ends now after 30 more
    // gives 90 < 100, which fails at once instead of on the next call.
    if (stream_ended_ && produced_ + got < entry_.uncompressed_size) {
      FailShort();
    }
    return got;
  }

  // The declared size is reached: a deflate stream must not go on, and the
  // CRC must match.
  void Finish() {
    // Asks for one byte beyond the declared size; getting that byte means the entry is longer than
    // its headers say.
    if (inflating_ && !stream_ended_) {
      uint8_t extra;
      for (;;) {
        Refill();
        z_.next_out = &extra;
        z_.avail_out = 1;
        int rc = inflate(&z_, Z_NO_FLUSH);
        if (z_.avail_out == 0) {
          Fail("The ZIP entry " + Quoted(entry_.name) +
               " inflates beyond its declared size");
        }
        if (rc == Z_STREAM_END) break;
        // A stream cut right after the last byte: the CRC decides.
        if (rc == Z_BUF_ERROR && z_.avail_in == 0 && input_left_ == 0) break;
        if (rc != Z_OK) FailDamaged();
      }
      stream_ended_ = true;
    }
    // The CRC of the delivered bytes is compared for stored and deflated entries alike.
    if (crc_ != entry_.crc32) Fail(entry_.name + " is corrupted.");
    finished_ = true;
  }

  [[noreturn]] void FailShort() const {
    Fail("The ZIP entry " + Quoted(entry_.name) +
         " is damaged: its data ends before its declared size");
  }
  [[noreturn]] void FailDamaged() const {
    Fail("The compressed data of the ZIP entry " + Quoted(entry_.name) +
         " is damaged");
  }

  // A copy of the entry, so the state does not point into the reader's entries_; input_ points
  // into the archive bytes.
  ZIPFileEntry entry_;
  const uint8_t* input_;
  uint64_t input_left_;
  z_stream z_{};
  bool inflating_ = false;
  bool stream_ended_ = false;
  bool finished_ = false;
  uint32_t crc_ = 0;
  uint64_t produced_ = 0;
};

ZIPEntryReader::ZIPEntryReader(std::unique_ptr<State> state)
    : state_(std::move(state)) {}
ZIPEntryReader::ZIPEntryReader(ZIPEntryReader&&) noexcept = default;
ZIPEntryReader& ZIPEntryReader::operator=(ZIPEntryReader&&) noexcept = default;
ZIPEntryReader::~ZIPEntryReader() = default;

size_t ZIPEntryReader::Read(void* buffer, size_t size) {
  return state_->Read(static_cast<uint8_t*>(buffer), size);
}

void ZIPEntryReader::ReadAll(std::string& target) {
  uint64_t left = state_->entry().uncompressed_size - state_->produced();
  // The reserve is capped at 16 MiB, so a false declared size cannot force a huge allocation; the
  // string then grows in steps of at most 1 MiB.
  target.reserve(target.size() + std::min(left, kMaxReserve));
  for (;;) {
    left = state_->entry().uncompressed_size - state_->produced();
    // At least one byte of room, so that the end is reached and checked.
    size_t chunk = static_cast<size_t>(std::clamp<uint64_t>(left, 1, 1 << 20));
    size_t old_size = target.size();
    target.resize(old_size + chunk);
    size_t got = Read(target.data() + old_size, chunk);
    // Shrinks back to what arrived. The loop ends on the first empty read, which comes only after
    // Finish has run.
    target.resize(old_size + got);
    if (got == 0) return;
  }
}

const ZIPFileEntry& ZIPEntryReader::entry() const { return state_->entry(); }
uint64_t ZIPEntryReader::position() const { return state_->produced(); }

// ---------------------------------------------------------------------------
// Archive reader

ZIPStreamReader::ZIPStreamReader(std::span<const uint8_t> archive,
                                 const ZIPReaderLimits& limits)
    : archive_(archive), limits_(limits) {
  ReadDirectory();
}

ZIPStreamReader::ZIPStreamReader(std::string_view archive,
                                 const ZIPReaderLimits& limits)
    : ZIPStreamReader(
          std::span<const uint8_t>(
              reinterpret_cast<const uint8_t*>(archive.data()), archive.size()),
          limits) {}

// Only the first four bytes are checked: the data must begin with a local header signature.
bool ZIPStreamReader::HasZIPSignature(std::span<const uint8_t> data) {
  return data.size() >= 4 && Get32(data.data()) == kLocalHeaderSignature;
}

void ZIPStreamReader::ReadDirectory() {
  // Data without that signature is not an error: the reader stays empty and is_archive_ stays
  // false.
  if (!HasZIPSignature(archive_)) return;
  is_archive_ = true;
  const uint8_t* data = archive_.data();
  DirectoryLocation directory =
      ReadDirectoryLocation(data, FindEndRecord(data, archive_.size()));
  CheckDirectoryLocation(directory, limits_);
  // CheckDirectoryLocation has bounded count before this reserve.
  entries_.reserve(directory.count);
  uint64_t pos = directory.offset;
  for (uint64_t i = 0; i < directory.count; ++i) {
    uint64_t record_size;
    // Entries are numbered from 1 in messages, and each record starts where the previous one
    // ended.
    entries_.push_back(
        ReadCentralEntry(data, pos, i + 1, directory, &record_size));
    pos += record_size;
  }
  IndexEntries(entries_, limits_.max_total_size, index_);
  // Runs last, because it needs the data_offset of every entry.
  CheckOverlaps(entries_);
}

const ZIPFileEntry* ZIPStreamReader::Find(std::string_view name) const {
  // Uses the same key transform as IndexEntries, so "XL\Workbook.xml" finds "xl/workbook.xml". The
  // pointer returned points into entries_.
  auto found = index_.find(AsciiLowerCopy(ZIPLookupName(name)));
  return found == index_.end() ? nullptr : &entries_[found->second];
}

ZIPEntryReader ZIPStreamReader::Open(const ZIPFileEntry& entry) const {
  const std::string quoted = Quoted(entry.name);
  // An unknown method throws its own exception type; the other refusals go through Fail.
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) {
    throw ZIPUnsupportedCompressionMethodError(
        FromUtf8("The ZIP entry " + quoted + " is compressed with method " +
                 std::to_string(entry.method) + ", which is not supported"));
  }
  if (entry.flags & (kFlagEncrypted | kFlagStrongEncryption)) {
    Fail("The ZIP entry " + quoted +
         " is encrypted; encrypted entries are not supported");
  }
  // Checked against the whole archive, so State can copy or inflate compressed_size bytes from
  // data_offset without further bounds tests.
  if (entry.data_offset > archive_.size() ||
      entry.compressed_size > archive_.size() - entry.data_offset) {
    Fail("The data of the ZIP entry " + quoted + " lies outside the archive");
  }
  if (entry.uncompressed_size > limits_.max_entry_size) {
    Fail("The ZIP entry " + quoted + " expands to " +
         std::to_string(entry.uncompressed_size) + " bytes, more than the " +
         std::to_string(limits_.max_entry_size) + " accepted");
  }
  // Read copies stored data by the uncompressed size, so the two sizes must agree.
  if (entry.method == kMethodStored &&
      entry.compressed_size != entry.uncompressed_size) {
    Fail("The ZIP archive is damaged: the stored entry " + quoted +
         " has different packed and unpacked sizes");
  }
  if (entry.method == kMethodDeflated &&
      entry.uncompressed_size > limits_.ratio_exempt_size) {
    uint64_t ratio = limits_.max_expansion_ratio;
    // The product is computed without overflow: compressed 1000 and ratio 100 allow 100000, and a
    // product beyond 64 bits allows the maximum. A ratio of 0 allows nothing, which refuses every
    // deflated entry above ratio_exempt_size.
    uint64_t allowed =
        ratio != 0 && entry.compressed_size >
                          std::numeric_limits<uint64_t>::max() / ratio
            ? std::numeric_limits<uint64_t>::max()
            : entry.compressed_size * ratio;
    if (entry.uncompressed_size > allowed) {
      Fail("The ZIP entry " + quoted + " would expand more than " +
           std::to_string(ratio) +
           " times its compressed size; it is refused as a decompression "
           "bomb");
    }
  }
  // The state gets a copy of the entry and a pointer to its data in the archive.
  return ZIPEntryReader(std::make_unique<ZIPEntryReader::State>(
      entry, archive_.data() + entry.data_offset));
}

bool ZIPStreamReader::Extract(std::string_view name,
                              std::string& target) const {
  const ZIPFileEntry* entry = Find(name);
  if (entry == nullptr) return false;
  size_t old_size = target.size();
  // On any failure the target goes back to its old length, so no partial data is left in it; the
  // exception still propagates.
  try {
    Open(*entry).ReadAll(target);
  } catch (...) {
    target.resize(old_size);
    throw;
  }
  return true;
}

bool ZIPStreamReader::ExtractChunks(std::string_view name,
                                    const ChunkConsumer& consumer) const {
  const ZIPFileEntry* entry = Find(name);
  if (entry == nullptr) return false;
  ZIPEntryReader reader = Open(*entry);
  // One buffer serves the whole entry, so each view passed to consumer holds valid bytes only
  // during that call, since the next Read overwrites them.
  auto buffer = std::make_unique_for_overwrite<char[]>(kChunkSize);
  for (;;) {
    size_t got = reader.Read(buffer.get(), kChunkSize);
    // A zero read comes only after the end checks have passed, so true means the whole entry was
    // delivered and its CRC matched.
    if (got == 0) return true;
    consumer(std::string_view(buffer.get(), got));
  }
}

}  // namespace numira
