#include "formats/xlsx/xlsx_format.h"

#include "formats/xlsx/xlsx_common.h"
#include "formats/xlsx/xlsx_writer.h"
#include "functions/function_table.h"
#include "model/format_settings.h"

namespace numira {
namespace {

// The file syntax, printing the functions added after the format's first
// edition with their "_xlfn." prefix, as the function table marks them (the
// parser takes names with or without it).
class XLSXFormatSettings : public FormatSettings {
 public:
  std::u16string FunctionNameOf(ResourceId name_resource) const override {
    std::u16string name = FormatSettings::FunctionNameOf(name_resource);
    if (IsLaterEditionFunction(name)) name.insert(0, u"_xlfn.");
    return name;
  }
};

}  // namespace

bool XLSXFileFormat::CanReadContent(std::span<const uint8_t> data) const {
  return InspectXLSXContent(data) != XLSXContent::kOther ||
         IsEncryptedXLSXPackage(data);
}

void XLSXFileFormat::Read(Workbook& workbook,
                          std::span<const uint8_t> data) const {
  ReadXLSX(workbook, data, limits_);
}

void XLSXFileFormat::Write(Workbook& workbook, OutputStream& out) const {
  XLSXWriterOptions options;
  options.template_format = template_;
  WriteXLSX(workbook, out, options);
}

std::unique_ptr<FormatSettings> XLSXFileFormat::CreateFormatSettings() const {
  return std::make_unique<XLSXFormatSettings>();
}

}  // namespace numira
