/*
 * Adds patching on top of OutputSink and provides three destinations: a file descriptor, a string
 * and an OutputStream. Patch splits a range between bytes already consumed and bytes still in the
 * buffer. The consumed bytes go to the destination's PatchConsumed, and the buffered ones are
 * overwritten in place. The base PatchConsumed throws, so only destinations that override it can
 * patch consumed bytes.
 */
#include "formats/zip/zip_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/errors.h"
#include "platform/text.h"

namespace numira {
namespace {

[[noreturn]] void FailWrite() {
  throw Error(
      FromUtf8(std::string("Cannot write the file: ") + std::strerror(errno)));
}

}  // namespace

void ZIPOutput::Patch(uint64_t position, const void* data, size_t size) {
  // Written as a subtraction so that position + size cannot overflow; with position() at 150,
  // Patch(148, 4) is refused.
  if (position > this->position() || size > this->position() - position) {
    throw std::logic_error("ZIP output patched beyond its end");
  }
  const char* bytes = static_cast<const char*>(data);
  if (position < consumed()) {
    // Example: with consumed() at 100, Patch(96, 8 bytes) sends 4 bytes to PatchConsumed at 96 and
    // copies the other 4 into the buffer at offset 0.
    size_t head =
        static_cast<size_t>(std::min<uint64_t>(size, consumed() - position));
    PatchConsumed(position, bytes, head);
    position += head;
    bytes += head;
    size -= head;
  }
  if (size != 0) std::memcpy(buffered() + (position - consumed()), bytes, size);
}

void ZIPOutput::PatchConsumed(uint64_t, const void*, size_t) {
  throw std::logic_error("ZIP output cannot be patched");
}

FileDescriptorOutput::FileDescriptorOutput(int fd, size_t buffer_size)
    : ZIPOutput(buffer_size), fd_(fd) {
  // Linux's pwrite appends on a descriptor opened with O_APPEND.
  struct stat info;
  int status = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && status != -1 &&
      (status & O_APPEND) == 0) {
    // The current offset becomes the origin of archive positions; if lseek fails, patching stays
    // off.
    off_t offset = lseek(fd, 0, SEEK_CUR);
    if (offset >= 0) {
      start_ = offset;
      can_patch_ = true;
    }
  }
}

void FileDescriptorOutput::Consume(const char* data, size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked; the loop continues where it stopped and retries after
    // EINTR.
    ssize_t written = write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      FailWrite();
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void FileDescriptorOutput::PatchConsumed(uint64_t position, const void* data,
                                         size_t size) {
  const char* bytes = static_cast<const char*>(data);
  off_t offset = static_cast<off_t>(start_ + static_cast<int64_t>(position));
  while (size > 0) {
    ssize_t written = pwrite(fd_, bytes, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      FailWrite();
    }
    bytes += written;
    offset += written;
    size -= static_cast<size_t>(written);
  }
}

StringOutput::StringOutput(std::string& target, size_t buffer_size)
    : ZIPOutput(buffer_size), target_(target), start_(target.size()) {}

void StringOutput::Consume(const char* data, size_t size) {
  target_.append(data, size);
}

void StringOutput::PatchConsumed(uint64_t position, const void* data,
                                 size_t size) {
  // start_ is the string's length when this output was created, so position 0 is the first byte
  // this output appended.
  std::memcpy(target_.data() + start_ + position, data, size);
}

StreamOutput::StreamOutput(OutputStream& stream, size_t buffer_size)
    : ZIPOutput(buffer_size), stream_(stream) {}

void StreamOutput::Consume(const char* data, size_t size) {
  stream_.Write(data, size);
}

}  // namespace numira
