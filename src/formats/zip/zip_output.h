// Destinations of a ZIP archive. An output that can overwrite bytes it has
// already written lets the writer complete each local header after the
// entry's data; any other output (an OutputStream, a pipe) gets entries with
// trailing data descriptors.
#ifndef NUMIRA_FORMATS_ZIP_ZIP_OUTPUT_H_
#define NUMIRA_FORMATS_ZIP_ZIP_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/zip/output_sink.h"

namespace numira {

class ZIPOutput : public OutputSink {
 public:
  using OutputSink::OutputSink;

  virtual bool CanPatch() const { return false; }
  // Overwrites size bytes at position (counted from the first byte written
  // to this output); they must all have been written already.
  void Patch(uint64_t position, const void* data, size_t size);

 protected:
  // Overwrites bytes that were already handed to Consume.
  virtual void PatchConsumed(uint64_t position, const void* data, size_t size);
};

// Appends to a file descriptor it does not own, from its current offset
// (offsets in the archive count from there). Patches with pwrite when the
// descriptor is a regular file not opened for appending. Errors throw
// Error.
class FileDescriptorOutput : public ZIPOutput {
 public:
  static constexpr size_t kDefaultFileBufferSize = size_t{1} << 20;

  explicit FileDescriptorOutput(int fd,
                                size_t buffer_size = kDefaultFileBufferSize);

  bool CanPatch() const override { return can_patch_; }

 protected:
  void Consume(const char* data, size_t size) override;
  void PatchConsumed(uint64_t position, const void* data, size_t size) override;

 private:
  int fd_;
  int64_t start_ = 0;  // file offset of the first byte written
  bool can_patch_ = false;
};

// Appends to a string (an archive built in memory, e.g. to be encrypted).
class StringOutput : public ZIPOutput {
 public:
  explicit StringOutput(std::string& target,
                        size_t buffer_size = kDefaultBufferSize);

  bool CanPatch() const override { return true; }

 protected:
  void Consume(const char* data, size_t size) override;
  void PatchConsumed(uint64_t position, const void* data, size_t size) override;

 private:
  std::string& target_;
  size_t start_;
};

// Writes to an OutputStream (the file a format writer is given), which
// cannot be patched.
class StreamOutput : public ZIPOutput {
 public:
  explicit StreamOutput(OutputStream& stream,
                        size_t buffer_size = kDefaultBufferSize);

 protected:
  void Consume(const char* data, size_t size) override;

 private:
  OutputStream& stream_;
};

}  // namespace numira

#endif  // NUMIRA_FORMATS_ZIP_ZIP_OUTPUT_H_
