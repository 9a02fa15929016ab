// The Excel 97-2003 file formats: workbooks (.xls) and templates (.xlt),
// compound documents holding BIFF8 records.
#ifndef NUMIRA_FORMATS_XLS_XLS_FORMAT_H_
#define NUMIRA_FORMATS_XLS_XLS_FORMAT_H_

#include <memory>
#include <span>
#include <string>

#include "formats/xls/xls_reader.h"
#include "model/file_format.h"

namespace numira {

// Serves both the workbook and the template extension; the flag changes only Extension, so both
// kinds read and write the same way.
class XLSFileFormat : public FileFormat {
 public:
  explicit XLSFileFormat(bool template_format = false)
      : template_(template_format) {}

  std::u16string Extension() const override {
    return template_ ? u".xlt" : u".xls";
  }
  bool ChecksContent() const override { return true; }
  bool CanReadContent(std::span<const uint8_t> data) const override;
  bool HasReader() const override { return true; }
  bool HasWriter() const override { return true; }
  void Read(Workbook& workbook, std::span<const uint8_t> data) const override;
  void Write(Workbook& workbook, OutputStream& out) const override;
  std::unique_ptr<FormatSettings> CreateFormatSettings() const override;

  // The limits are copied and used by every later Read, so set them before reading.
  void set_limits(const XLSReaderLimits& limits) { limits_ = limits; }

 private:
  bool template_;
  XLSReaderLimits limits_;
};

}  // namespace numira

#endif  // NUMIRA_FORMATS_XLS_XLS_FORMAT_H_
