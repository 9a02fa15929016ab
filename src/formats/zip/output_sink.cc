/*
 * Buffers writes in one fixed block and hands it to the derived Consume when a write does not fit
 * or on a flush; consumed_ counts the bytes already handed on.
 */
#include "formats/zip/output_sink.h"

#include <algorithm>

namespace numira {

OutputSink::OutputSink(size_t buffer_size)
    : storage_(std::make_unique_for_overwrite<char[]>(
          std::max<size_t>(buffer_size, 64))),
      begin_(storage_.get()),
      next_(begin_),
      end_(begin_ + std::max<size_t>(buffer_size, 64)) {}

OutputSink::~OutputSink() = default;

void OutputSink::FlushBuffer() {
  size_t size = static_cast<size_t>(next_ - begin_);
  if (size == 0) return;
  Consume(begin_, size);
  consumed_ += size;
  next_ = begin_;
}

void OutputSink::WriteLarge(const void* data, size_t size) {
  FlushBuffer();
  // Reached only when the piece did not fit the remaining room; after the flush the whole buffer
  // is free again.
  if (size < static_cast<size_t>(end_ - begin_)) {
    std::memcpy(next_, data, size);
    next_ += size;
  } else {
    // A block at least as large as the buffer goes on without a copy.
    Consume(static_cast<const char*>(data), size);
    consumed_ += size;
  }
}

}  // namespace numira
