// File formats: the registry the workbook picks readers and writers from,
// and the output stream writers write to.
#ifndef NUMIRA_MODEL_FILE_FORMAT_H_
#define NUMIRA_MODEL_FILE_FORMAT_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace numira {

class Workbook;
class FormatSettings;

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Write(const void* data, size_t size) = 0;
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
};

// Bytes collected in memory.
class MemoryOutputStream : public OutputStream {
 public:
  void Write(const void* data, size_t size) override {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  using OutputStream::Write;
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A file written through a buffer; errors raise Error.
class FileOutputStream : public OutputStream {
 public:
  // Creates (or truncates) the file.
  explicit FileOutputStream(const std::string& path);
  ~FileOutputStream() override;
  void Write(const void* data, size_t size) override;
  using OutputStream::Write;
  // Flushes and closes; errors are raised here rather than lost.
  void Close();

 private:
  void Flush();
  int fd_ = -1;
  std::string path_;
  std::vector<uint8_t> buffer_;
};

class FileFormat {
 public:
  virtual ~FileFormat() = default;
  // The extension with its dot, e.g. ".xlsx".
  virtual std::u16string Extension() const = 0;
  // Whether CanReadContent tells this format's files apart.
  virtual bool ChecksContent() const { return false; }
  virtual bool CanReadContent(std::span<const uint8_t> /*data*/) const {
    return false;
  }
  virtual bool HasReader() const { return false; }
  virtual bool HasWriter() const { return false; }
  // Reads into a workbook that was reset to no sheets; throws on failure.
  virtual void Read(Workbook& workbook, std::span<const uint8_t> data) const;
  virtual void Write(Workbook& workbook, OutputStream& out) const;
  // The syntax settings formulas travel in; nullptr keeps the workbook's.
  virtual std::unique_ptr<FormatSettings> CreateFormatSettings() const;
};

// The process-wide registry, in registration order.
void RegisterFileFormat(std::unique_ptr<FileFormat> format);
void UnregisterFileFormat(const FileFormat* format);
const std::vector<std::unique_ptr<FileFormat>>& FileFormats();
// The first format whose extension equals `extension` (any case), or nullptr.
const FileFormat* FindFileFormatByExtension(std::u16string_view extension);
// The format for a file: by extension, checked against the content when the
// format can; else the first format that recognises the content.
const FileFormat* FindFileFormatForLoading(std::string_view file_name,
                                           std::span<const uint8_t> data);

// The extension of a path with its dot ("" when none).
std::u16string FileExtension(std::string_view path);

}  // namespace numira

#endif  // NUMIRA_MODEL_FILE_FORMAT_H_
