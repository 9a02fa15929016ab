#include "cli/compose_command.h"

#include <cstdio>
#include <exception>
#include <string>

#include "compose/command_line.h"
#include "formats/formats.h"
#include "model/file_format.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

// The application's side of the command line, without a window: the
// document is the workbook, its name the output.
class HeadlessHost : public CommandLineHost {
 public:
  Workbook& workbook() override { return workbook_; }
  void OpenTemplate(const std::string& path) override {
    workbook_.LoadFromFile(path);
    for (const std::u16string& warning : workbook_.LoadWarnings()) {
      std::fprintf(stderr, "numira-cli: %s: %s\n", path.c_str(),
                   ToUtf8(warning).c_str());
    }
  }
  void ShowVariablesTab() override {}
  void AddVariablesMenus(const VariablesRibbon&) override {}
  void SetOutputName(const std::string& path) override { output_ = path; }
  const std::string& output() const { return output_; }

 private:
  Workbook workbook_;
  std::string output_;
};

}  // namespace

int RunComposeCommand(std::span<const std::string> arguments,
                      const RegionalSettings* regional,
                      std::u16string_view password) {
  if (arguments.size() != 3) {
    std::fprintf(stderr,
                 "Usage: numira-cli compose TEMPLATE VARIABLES OUTPUT\n");
    return 2;
  }
  const std::string& template_path = arguments[0];
  const std::string& variables_path = arguments[1];
  const std::string& output_path = arguments[2];
  if (regional) SetUserSettings(*regional);
  RegisterStandardFileFormats();
  TranslateCoreTexts();
  try {
    // Refuse an output we could not write before doing any work.
    const FileFormat* format =
        FindFileFormatByExtension(FileExtension(output_path));
    if (format == nullptr || !format->HasWriter()) {
      throw FormatError(GetResourceText(sUnsupportedDocumentFormat));
    }
    // The same steps as the application's command line
    //   TEMPLATE /VARIABILIANDCOMPONI:VARIABLES /OUTPUT:OUTPUT
    // except that the template must load and no value is cut.
    CommandLinePlan plan;
    plan.template_path = template_path;
    plan.steps = {
        {CommandLineSwitch::kVariablesAndCompose, variables_path},
        {CommandLineSwitch::kOutput, output_path},
    };
    HeadlessHost host;
    host.workbook().SetFilePassword(password);
    RunCommandLine(plan, host);
    // The save command; a failed save leaves no file behind.
    host.workbook().SaveToFile(host.output());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "numira-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace numira
