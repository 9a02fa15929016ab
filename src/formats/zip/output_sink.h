// A buffered OutputStream. Writers of large parts produce many small pieces
// (a cell reference, a number, a tag); the inline fast path copies them into
// the buffer and the derived sink sees only large blocks. Called through an
// OutputSink (rather than an OutputStream) the write is not even virtual.
#ifndef NUMIRA_FORMATS_ZIP_OUTPUT_SINK_H_
#define NUMIRA_FORMATS_ZIP_OUTPUT_SINK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "model/file_format.h"

namespace numira {

class OutputSink : public OutputStream {
 public:
  static constexpr size_t kDefaultBufferSize = size_t{256} << 10;

  explicit OutputSink(size_t buffer_size = kDefaultBufferSize);
  ~OutputSink() override;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  void Write(const void* data, size_t size) final {
    if (size <= static_cast<size_t>(end_ - next_)) {
      if (size != 0) std::memcpy(next_, data, size);
      next_ += size;
    } else {
      WriteLarge(data, size);
    }
  }
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

  // Hands the buffered bytes on. Sinks over a stream flush that too.
  virtual void Flush() { FlushBuffer(); }

  // Bytes written so far, buffered or not.
  uint64_t position() const {
    return consumed_ + static_cast<uint64_t>(next_ - begin_);
  }

 protected:
  // Receives the buffered bytes in order, in blocks of any size.
  virtual void Consume(const char* data, size_t size) = 0;

  void FlushBuffer();
  // Bytes already handed to Consume; the buffer holds the ones after them.
  uint64_t consumed() const { return consumed_; }
  char* buffered() { return begin_; }

 private:
  void WriteLarge(const void* data, size_t size);

  std::unique_ptr<char[]> storage_;
  char* begin_;
  char* next_;
  char* end_;
  uint64_t consumed_ = 0;
};

}  // namespace numira

#endif  // NUMIRA_FORMATS_ZIP_OUTPUT_SINK_H_
