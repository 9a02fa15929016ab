/*
 * Writes a ZIP archive to a ZIPOutput one entry at a time, either streamed through the shared
 * EntrySink or added whole with Add. NewEntry checks and records each entry, WriteLocalHeader
 * writes its header, and the data follows. EndEntry then stores the CRC and sizes: it patches them
 * into the local header when the output can patch, and otherwise appends a data descriptor. Finish
 * writes a central directory record for each entry in order, then the end record. Every size and
 * offset must fit the format's 32-bit fields, and the entry count must fit its 16-bit fields.
 */
#include "formats/zip/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "formats/zip/zip_format.h"
#include "formats/zip/zip_path.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace numira {

using zip_internal::kCentralHeaderSignature;
using zip_internal::kCentralHeaderSize;
using zip_internal::kDataDescriptorSignature;
using zip_internal::kDataDescriptorSize;
using zip_internal::kDirectoryAttribute;
using zip_internal::kEndRecordSignature;
using zip_internal::kEndRecordSize;
using zip_internal::kFlagDataDescriptor;
using zip_internal::kFlagUtf8;
using zip_internal::kLocalHeaderSignature;
using zip_internal::kLocalHeaderSize;
using zip_internal::kVersion20;
using zip_internal::Put16;
using zip_internal::Put32;

namespace {

// Largest value a 32-bit size or offset field holds; any entry, offset or directory above it makes
// the writer throw.
constexpr uint64_t kMax32 = 0xFFFFFFFF;
// zlib's avail_in is a uInt, so large writes are fed in pieces of at most 1 GiB; a 2.5 GiB write
// goes in as 1, 1 and 0.5 GiB.
constexpr uint64_t kMaxZlibChunk = uint64_t{1} << 30;
constexpr size_t kDeflateOutputSize = size_t{256} << 10;

[[noreturn]] void Fail(const std::string& message) {
  throw Error(FromUtf8(message));
}

std::string Quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

[[noreturn]] void FailTooLarge(std::string_view name) {
  Fail("The ZIP entry " + Quoted(name) +
       " is larger than 4 GiB, which the archive format cannot hold");
}

std::string AsciiLowerCopy(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
}

}  // namespace

// Buffers what an entry's producer writes and compresses it in large blocks.
class ZIPStreamWriter::EntrySink : public OutputSink {
 public:
  // Negative window bits give raw deflate with no zlib header or trailer, which is what a ZIP
  // entry holds; a level of 12 is clamped to 9.
  EntrySink(ZIPOutput& output, int level)
      : output_(output),
        out_(std::make_unique_for_overwrite<uint8_t[]>(kDeflateOutputSize)) {
    level = std::clamp(level, 0, 9);
    int rc =
        deflateInit2(&z_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK) throw std::logic_error("deflateInit2 failed");
  }
  ~EntrySink() override { deflateEnd(&z_); }

  // Bytes written after the entry ended would land in the next one.
  void CheckIdle() const {
    if (position() != consumed()) {
      throw std::logic_error("ZIP entry written to after it ended");
    }
  }

  void Start(const std::string& name, bool deflating) {
    CheckIdle();
    name_ = name;
    deflating_ = deflating;
    crc_ = 0;
    uncompressed_ = 0;
    compressed_ = 0;
  }

  // Z_FINISH is repeated because each call emits at most one 256 KiB buffer. deflateReset keeps
  // the allocated state for the next entry.
  void End() {
    FlushBuffer();
    if (deflating_) {
      z_.next_in = nullptr;
      z_.avail_in = 0;
      int rc;
      do {
        rc = Deflate(Z_FINISH);
      } while (rc != Z_STREAM_END);
      deflateReset(&z_);
    }
  }

  uint32_t crc() const { return crc_; }
  uint64_t uncompressed() const { return uncompressed_; }
  uint64_t compressed() const { return compressed_; }

 protected:
  // The min keeps the subtraction from wrapping. With 4294967000 bytes already written, only 295
  // more fit, so a write of 400 throws. The CRC always covers the uncompressed bytes.
  void Consume(const char* data, size_t size) override {
    if (size > kMax32 - std::min(uncompressed_, kMax32)) FailTooLarge(name_);
    uncompressed_ += size;
    const Bytef* bytes = reinterpret_cast<const Bytef*>(data);
    crc_ = static_cast<uint32_t>(crc32_z(crc_, bytes, size));
    if (!deflating_) {
      output_.Write(data, size);
      compressed_ += size;
      return;
    }
    while (size > 0) {
      size_t piece =
          static_cast<size_t>(std::min<uint64_t>(size, kMaxZlibChunk));
      z_.next_in = const_cast<Bytef*>(bytes);
      z_.avail_in = static_cast<uInt>(piece);
      // A filled output buffer means deflate may still hold output, so the loop repeats until a
      // call leaves room; by then the piece's input is used up.
      do {
        Deflate(Z_NO_FLUSH);
      } while (z_.avail_out == 0);
      bytes += piece;
      size -= piece;
    }
  }

 private:
  // One deflate call into the output buffer, whose bytes go on at once.
  int Deflate(int flush) {
    // Only Z_STREAM_ERROR is treated as failure; other codes are returned, and End relies on
    // Z_STREAM_END.
    z_.next_out = out_.get();
    z_.avail_out = static_cast<uInt>(kDeflateOutputSize);
    int rc = deflate(&z_, flush);
    if (rc == Z_STREAM_ERROR) throw std::logic_error("deflate failed");
    size_t produced = kDeflateOutputSize - z_.avail_out;
    if (produced != 0) {
      output_.Write(out_.get(), produced);
      compressed_ += produced;
    }
    return rc;
  }

  ZIPOutput& output_;
  z_stream z_{};
  std::unique_ptr<uint8_t[]> out_;
  std::string name_;
  bool deflating_ = true;
  uint32_t crc_ = 0;
  uint64_t uncompressed_ = 0;
  uint64_t compressed_ = 0;
};

// A negative modified time means the current time; one DOS date-time is shared by every entry.
ZIPStreamWriter::ZIPStreamWriter(ZIPOutput& output,
                                 const ZIPWriterOptions& options)
    : output_(output),
      date_time_(zip_internal::DosDateTime(
          options.modified >= 0 ? options.modified : NowSerial())),
      sink_(std::make_unique<EntrySink>(output, options.compression_level)) {}

ZIPStreamWriter::~ZIPStreamWriter() = default;

// Ends any open entry before starting the next. The returned reference points into entries_, so it
// is only good until the next entry is added.
ZIPFileEntry& ZIPStreamWriter::NewEntry(std::string_view name,
                                        ZIPMethod method) {
  if (finished_) throw std::logic_error("ZIP archive already finished");
  EndEntry();
  // No leading "/" at all: readers drop one, and a second one would make
  // the name read back differently from what was written.
  std::string stored = NormalizeZIPName(name);
  // Strips all leading slashes, so "//a" is stored as "a"; a name made only of slashes becomes
  // empty and is rejected.
  stored.erase(0, stored.find_first_not_of('/'));
  if (stored.empty()) Fail("A ZIP entry cannot have an empty name");
  if (stored.size() > 0xFFFF) {
    Fail("The name of a ZIP entry cannot be longer than 65535 bytes");
  }
  if (entries_.size() >= kMaxEntries) {
    Fail("A ZIP archive cannot hold more than 65535 entries");
  }
  // The local header's offset must fit the 32-bit offset field of the central record.
  uint64_t offset = output_.position();
  if (offset > kMax32) {
    Fail("The ZIP archive is larger than 4 GiB, which its format cannot hold");
  }
  // Compared in the form the reader looks names up by, so that the archive
  // never holds two entries a reader cannot tell apart.
  if (!lookup_names_.insert(AsciiLowerCopy(ZIPLookupName(stored))).second) {
    Fail("The ZIP archive already holds an entry named " + Quoted(stored));
  }
  ZIPFileEntry& entry = entries_.emplace_back();
  // A trailing slash makes a directory, which is always stored, whatever method was asked for.
  entry.is_directory = stored.back() == '/';
  entry.method =
      static_cast<uint16_t>(entry.is_directory ? ZIPMethod::kStored : method);
  entry.flags = IsAscii(stored) ? 0 : kFlagUtf8;
  // When the output cannot be rewritten, the sizes are unknown as the header is written, so they
  // follow the data in a descriptor.
  if (!output_.CanPatch()) entry.flags |= kFlagDataDescriptor;
  entry.date_time = date_time_;
  entry.header_offset = offset;
  entry.name = std::move(stored);
  return entry;
}

// Bytes 14 to 25 hold the CRC, compressed size and uncompressed size: the 12 bytes that EndEntry
// patches when there is no descriptor. The extra field is always empty.
void ZIPStreamWriter::WriteLocalHeader(const ZIPFileEntry& entry) {
  uint8_t header[kLocalHeaderSize];
  Put32(header, kLocalHeaderSignature);
  Put16(header + 4, kVersion20);
  Put16(header + 6, entry.flags);
  Put16(header + 8, entry.method);
  Put32(header + 10, entry.date_time);
  Put32(header + 14, entry.crc32);
  Put32(header + 18, static_cast<uint32_t>(entry.compressed_size));
  Put32(header + 22, static_cast<uint32_t>(entry.uncompressed_size));
  Put16(header + 26, static_cast<uint16_t>(entry.name.size()));
  Put16(header + 28, 0);
  output_.Write(header, sizeof header);
  output_.Write(entry.name);
}

// The sink returned belongs to the writer; its entry ends at the next BeginEntry, Add or Finish.
OutputSink& ZIPStreamWriter::BeginEntry(std::string_view name,
                                        ZIPMethod method) {
  ZIPFileEntry& entry = NewEntry(name, method);
  WriteLocalHeader(entry);
  sink_->Start(entry.name,
               entry.method == static_cast<uint16_t>(ZIPMethod::kDeflated));
  entry_open_ = true;
  return *sink_;
}

// Consume has already bounded the uncompressed size; the compressed size is checked here, once
// deflate has finished.
void ZIPStreamWriter::EndEntry() {
  if (!entry_open_) return;
  entry_open_ = false;
  sink_->End();
  ZIPFileEntry& entry = entries_.back();
  if (sink_->compressed() > kMax32) FailTooLarge(entry.name);
  entry.crc32 = sink_->crc();
  entry.compressed_size = sink_->compressed();
  entry.uncompressed_size = sink_->uncompressed();
  uint8_t fields[kDataDescriptorSize];
  // The descriptor is built either way; its bytes 4 to 15 are the same CRC and sizes that are
  // patched at header offset plus 14.
  Put32(fields, kDataDescriptorSignature);
  Put32(fields + 4, entry.crc32);
  Put32(fields + 8, static_cast<uint32_t>(entry.compressed_size));
  Put32(fields + 12, static_cast<uint32_t>(entry.uncompressed_size));
  if (entry.flags & kFlagDataDescriptor) {
    output_.Write(fields, sizeof fields);
  } else {
    // CRC and sizes into the local header written before the data.
    output_.Patch(entry.header_offset + 14, fields + 4, 12);
  }
}

// Deflated data goes through the sink, because its compressed size is known only after
// compressing.
void ZIPStreamWriter::Add(std::string_view name, std::string_view data,
                          ZIPMethod method) {
  if (method == ZIPMethod::kDeflated) {
    BeginEntry(name, method).Write(data);
    EndEntry();
    return;
  }
  ZIPFileEntry& entry = NewEntry(name, method);
  if (data.size() > kMax32) FailTooLarge(entry.name);
  // Stored data has its CRC and sizes known before the header is written, so no descriptor is
  // needed even on an output that cannot patch.
  entry.flags &= ~kFlagDataDescriptor;
  entry.crc32 = static_cast<uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
  entry.compressed_size = data.size();
  entry.uncompressed_size = data.size();
  WriteLocalHeader(entry);
  output_.Write(data);
}

// Calling Finish again does nothing. If a check below throws, finished_ stays false.
void ZIPStreamWriter::Finish() {
  if (finished_) return;
  EndEntry();
  sink_->CheckIdle();
  uint64_t directory_offset = output_.position();
  // Both the directory's offset and its size go into 32-bit fields of the end record.
  if (directory_offset > kMax32) {
    Fail("The ZIP archive is larger than 4 GiB, which its format cannot hold");
  }
  for (const ZIPFileEntry& entry : entries_) {
    uint8_t header[kCentralHeaderSize];
    Put32(header, kCentralHeaderSignature);
    Put16(header + 4, kVersion20);  // made by: MS-DOS, 2.0
    Put16(header + 6, kVersion20);
    Put16(header + 8, entry.flags);
    Put16(header + 10, entry.method);
    Put32(header + 12, entry.date_time);
    Put32(header + 16, entry.crc32);
    Put32(header + 20, static_cast<uint32_t>(entry.compressed_size));
    Put32(header + 24, static_cast<uint32_t>(entry.uncompressed_size));
    Put16(header + 28, static_cast<uint16_t>(entry.name.size()));
    Put16(header + 30, 0);  // extra field
    Put16(header + 32, 0);  // comment
    Put16(header + 34, 0);  // disk
    Put16(header + 36, 0);  // internal attributes
    Put32(header + 38, entry.is_directory ? kDirectoryAttribute : 0);
    Put32(header + 42, static_cast<uint32_t>(entry.header_offset));
    output_.Write(header, sizeof header);
    output_.Write(entry.name);
  }
  uint64_t directory_size = output_.position() - directory_offset;
  if (directory_size > kMax32) {
    Fail("The ZIP archive is larger than 4 GiB, which its format cannot hold");
  }
  uint8_t end[kEndRecordSize];
  Put32(end, kEndRecordSignature);
  Put16(end + 4, 0);
  Put16(end + 6, 0);
  // The casts cannot drop entries, because NewEntry refuses any entry beyond kMaxEntries.
  Put16(end + 8, static_cast<uint16_t>(entries_.size()));
  Put16(end + 10, static_cast<uint16_t>(entries_.size()));
  Put32(end + 12, static_cast<uint32_t>(directory_size));
  Put32(end + 16, static_cast<uint32_t>(directory_offset));
  Put16(end + 20, 0);
  output_.Write(end, sizeof end);
  output_.Flush();
  finished_ = true;
}

}  // namespace numira
