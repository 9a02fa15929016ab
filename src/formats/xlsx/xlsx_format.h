// The XLSX file formats: workbooks (.xlsx) and templates (.xltx), both read
// by the same reader; the template writer only names its main part as a
// template. Formulas travel in the file syntax, with the "_xlfn." prefix on
// the functions added to the format after its first edition.
#ifndef NUMIRA_FORMATS_XLSX_XLSX_FORMAT_H_
#define NUMIRA_FORMATS_XLSX_XLSX_FORMAT_H_

#include <memory>
#include <span>
#include <string>

#include "formats/xlsx/xlsx_reader.h"
#include "model/file_format.h"

namespace numira {

class XLSXFileFormat : public FileFormat {
 public:
  explicit XLSXFileFormat(bool template_format = false)
      : template_(template_format) {}

  std::u16string Extension() const override {
    return template_ ? u".xltx" : u".xlsx";
  }
  bool ChecksContent() const override { return true; }
  // A package with a workbook or template, a package too damaged to tell
  // or an encrypted package: the reader then says what is wrong.
  bool CanReadContent(std::span<const uint8_t> data) const override;
  bool HasReader() const override { return true; }
  bool HasWriter() const override { return true; }
  void Read(Workbook& workbook, std::span<const uint8_t> data) const override;
  void Write(Workbook& workbook, OutputStream& out) const override;
  std::unique_ptr<FormatSettings> CreateFormatSettings() const override;

  // What a package may make the reader allocate.
  void set_limits(const XLSXReaderLimits& limits) { limits_ = limits; }

 private:
  bool template_;
  XLSXReaderLimits limits_;
};

}  // namespace numira

#endif  // NUMIRA_FORMATS_XLSX_XLSX_FORMAT_H_
