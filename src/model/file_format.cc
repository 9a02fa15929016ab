/*
 * Keeps a process-wide list of file formats, chooses one for loading a file, and writes files
 * through a buffered POSIX descriptor. FileOutputStream gathers small writes in a 64 KiB buffer
 * and sends blocks at least that large straight to the descriptor after flushing what is buffered.
 * Close flushes, syncs and closes and raises any error; the destructor only closes the descriptor,
 * without flushing. The base FileFormat's Read and Write raise FormatError, so a format that reads
 * or writes overrides them. Loading tries the format named by the extension before asking every
 * registered format in turn to recognise the content.
 */
#include "model/file_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "model/format_settings.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

// A function-local static, so the list exists on first use whatever order the registering code
// runs in.
std::vector<std::unique_ptr<FileFormat>>& Registry() {
  static std::vector<std::unique_ptr<FileFormat>> formats;
  return formats;
}

[[noreturn]] void Unsupported() {
  throw FormatError(GetResourceText(sUnsupportedDocumentFormat));
}

[[noreturn]] void IoError(const std::string& what, const std::string& path) {
  throw Error(FromUtf8(what + " \"" + path + "\": " + std::strerror(errno)));
}

}  // namespace

FileOutputStream::FileOutputStream(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) IoError("Cannot create", path);
  buffer_.reserve(1 << 16);
}

FileOutputStream::~FileOutputStream() {
  if (fd_ >= 0) ::close(fd_);
}

void FileOutputStream::Write(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  // Flushing first keeps the bytes in order. Example: with capacity 65536 and 60000 bytes
  // buffered, a 10000-byte write flushes the buffer and then buffers its own bytes.
  if (buffer_.size() + size > buffer_.capacity()) Flush();
  // A write may take only part of the block, so the loop advances by what each call took and
  // retries after EINTR.
  if (size >= buffer_.capacity()) {
    while (size > 0) {
      ssize_t n = ::write(fd_, p, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        IoError("Cannot write", path_);
      }
      p += n;
      size -= static_cast<size_t>(n);
    }
    return;
  }
  buffer_.insert(buffer_.end(), p, p + size);
}

void FileOutputStream::Flush() {
  const uint8_t* p = buffer_.data();
  size_t size = buffer_.size();
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      IoError("Cannot write", path_);
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  buffer_.clear();
}

void FileOutputStream::Close() {
  if (fd_ < 0) return;
  Flush();
  // EINVAL from fsync comes from descriptors that cannot be synced and is ignored. fd_ is set to
  // -1 before close, so the destructor never closes it a second time.
  if (::fsync(fd_) != 0 && errno != EINVAL) IoError("Cannot write", path_);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) IoError("Cannot write", path_);
}

void FileFormat::Read(Workbook&, std::span<const uint8_t>) const {
  Unsupported();
}

void FileFormat::Write(Workbook&, OutputStream&) const { Unsupported(); }

std::unique_ptr<FormatSettings> FileFormat::CreateFormatSettings() const {
  return nullptr;
}

void RegisterFileFormat(std::unique_ptr<FileFormat> format) {
  Registry().push_back(std::move(format));
}

void UnregisterFileFormat(const FileFormat* format) {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(),
                         [&](const auto& f) { return f.get() == format; }),
          r.end());
}

const std::vector<std::unique_ptr<FileFormat>>& FileFormats() {
  return Registry();
}

// "a/book.xlsx" gives ".xlsx"; "dir.v2/book" gives "" because the last dot comes before the last
// slash; "book." gives ".".
std::u16string FileExtension(std::string_view path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos ||
      (slash != std::string_view::npos && dot < slash)) {
    return {};
  }
  return FromUtf8(path.substr(dot));
}

const FileFormat* FindFileFormatByExtension(std::u16string_view extension) {
  for (const auto& f : Registry()) {
    if (SameText(f->Extension(), extension)) return f.get();
  }
  return nullptr;
}

const FileFormat* FindFileFormatForLoading(std::string_view file_name,
                                           std::span<const uint8_t> data) {
  const FileFormat* format =
      FindFileFormatByExtension(FileExtension(file_name));
  // A format that checks content but rejects this data is dropped, so a misnamed file can still be
  // found by its content. A format that does not check content is kept on its extension alone.
  if (format && format->ChecksContent() && !format->CanReadContent(data))
    format = nullptr;
  if (format == nullptr) {
    for (const auto& f : Registry()) {
      if (f->ChecksContent() && f->CanReadContent(data)) return f.get();
    }
  }
  return format;
}

}  // namespace numira
