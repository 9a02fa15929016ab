/*
 * Parses the composer's command line into a plan and carries it out through a CommandLineHost.
 * ParseCommandLine takes an optional template from the first argument, then matches each argument
 * against the switch prefixes regardless of case and cuts values by characters. RunCommandLine
 * opens the template and then runs the steps in order, with LoadVariables handling both variables
 * switches. Exceptions from the host or the variables file propagate out of RunCommandLine.
 */
#include "compose/command_line.h"

#include <sys/stat.h>

#include <array>

#include "compose/composition.h"
#include "platform/text.h"

namespace numira {
namespace {

struct SwitchPrefix {
  std::string_view prefix;
  CommandLineSwitch what;
};

// In the order they are tested; none is a prefix of another.
constexpr std::array<SwitchPrefix, 3> kSwitches = {{
    {"/VARIABILI:", CommandLineSwitch::kVariables},
    {"/VARIABILIANDCOMPONI:", CommandLineSwitch::kVariablesAndCompose},
    {"/OUTPUT:", CommandLineSwitch::kOutput},
}};

// Only the text is upper-cased, so the prefix must already be upper case; "/variabili:x" matches
// "/VARIABILI:".
bool StartsWithUpperCased(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiUpper(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool EndsWithUpperCased(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         StartsWithUpperCased(text.substr(text.size() - suffix.size()), suffix);
}

// The first `max` characters of UTF-8 text. A character is a well-formed
// sequence, or a single byte that starts none, so that a cut never splits a
// character (and a file name that is not UTF-8 keeps its bytes).
std::string FirstCharacters(std::string_view text, size_t max) {
  size_t i = 0;
  for (size_t count = 0; count < max && i < text.size(); ++count) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: "é" is C3 A9, so length 2 with a valid continuation byte
    // counts as one character.
    size_t length = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Lead bytes C0, C1 and F5 or above, stray continuation bytes and sequences cut off by the end
    // count as one byte each.
    bool whole = c >= 0xC2 && c <= 0xF4 && i + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    i += whole ? length : 1;
  }
  return std::string(text.substr(0, i));
}

}  // namespace

bool IsExistingFile(const std::string& path) {
  struct stat st;
  // A failed stat or a path that is not a regular file, such as a directory, gives false.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

CommandLinePlan ParseCommandLine(
    std::span<const std::string> arguments,
    const std::function<bool(const std::string&)>& file_exists) {
  CommandLinePlan plan;
  size_t first_switch = 0;
  if (!arguments.empty()) {
    const std::string& first = arguments[0];
    // Both the extension and the existence are needed; otherwise the first argument is read as a
    // switch like the others.
    if ((EndsWithUpperCased(first, ".XLS") ||
         EndsWithUpperCased(first, ".XLSX")) &&
        file_exists(first)) {
      plan.template_path = first;
      first_switch = 1;
    }
  }
  for (size_t i = first_switch; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    for (const SwitchPrefix& s : kSwitches) {
      // The first matching prefix wins and the argument yields exactly one step.
      if (StartsWithUpperCased(argument, s.prefix)) {
        plan.steps.push_back(
            {s.what,
             FirstCharacters(std::string_view(argument).substr(s.prefix.size()),
                             kMaxSwitchValueLength)});
        break;
      }
    }
  }
  return plan;
}

void LoadVariables(CommandLineHost& host, const std::string& path,
                   bool compose) {
  // The tab is shown before the file is read, so it stays visible when Load throws.
  host.ShowVariablesTab();
  VariablesFile file = VariablesFile::Load(path);
  host.AddVariablesMenus(file.Ribbon());
  if (compose) ComposeWorkbook(host.workbook(), file);
}

void RunCommandLine(const CommandLinePlan& plan, CommandLineHost& host) {
  // A template that fails to load throws before any step runs.
  if (!plan.template_path.empty()) host.OpenTemplate(plan.template_path);
  for (const CommandLineStep& step : plan.steps) {
    switch (step.what) {
      case CommandLineSwitch::kVariables:
        LoadVariables(host, step.value, false);
        break;
      case CommandLineSwitch::kVariablesAndCompose:
        LoadVariables(host, step.value, true);
        break;
      case CommandLineSwitch::kOutput:
        host.SetOutputName(step.value);
        break;
    }
  }
}

}  // namespace numira
