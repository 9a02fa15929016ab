// The command line with which a calling program drives us as its report
// composer:
//
//   numira [TEMPLATE.xlsx|TEMPLATE.xls] [/VARIABILI:FILE]
//          [/VARIABILIANDCOMPONI:FILE] [/OUTPUT:FILE] ...
//
// ParseCommandLine turns the arguments into a plan; RunCommandLine carries
// it out through a CommandLineHost, which the application's main window
// implements when it is first shown (and numira-cli's compose command for
// itself). The application runs it only when there is at least one
// argument; without arguments it runs the scheduled update check instead.
#ifndef NUMIRA_COMPOSE_COMMAND_LINE_H_
#define NUMIRA_COMPOSE_COMMAND_LINE_H_

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/variables.h"

namespace numira {

class Workbook;

enum class CommandLineSwitch {
  kVariables,            // "/VARIABILI:": fill the "Variabili" tab
  kVariablesAndCompose,  // "/VARIABILIANDCOMPONI:": fill it and compose
  kOutput,               // "/OUTPUT:": the name to save the result under
};

struct CommandLineStep {
  CommandLineSwitch what;
  // A path in UTF-8, at most kMaxSwitchValueLength characters.
  std::string value;

  friend bool operator==(const CommandLineStep&,
                         const CommandLineStep&) = default;
};

struct CommandLinePlan {
  // The workbook to open first; empty when the first argument is none.
  std::string template_path;
  // The switches in command-line order; each acts when it is met, and one
  // given twice acts twice.
  std::vector<CommandLineStep> steps;
};

// Characters kept of a switch's value; the rest is dropped.
inline constexpr size_t kMaxSwitchValueLength = 999;

// Whether a path names an existing regular file.
bool IsExistingFile(const std::string& path);

// The arguments, without the program's own name, in UTF-8. The first one is
// the template when it ends in ".xls" or ".xlsx" (any case) and names an
// existing file; then the switches are read from the second one on, else
// from the first one on. A switch is recognised by its prefix, letters in
// any case; an argument that is no switch is ignored (so is a missing
// template). Values are cut at 999 characters (code points; an invalid byte
// counts as one).
CommandLinePlan ParseCommandLine(std::span<const std::string> arguments,
                                 const std::function<bool(const std::string&)>&
                                     file_exists = IsExistingFile);

// What carrying out the command line asks of the application.
class CommandLineHost {
 public:
  virtual ~CommandLineHost() = default;
  // The workbook being composed.
  virtual Workbook& workbook() = 0;
  // The document name becomes `path`; the workbook is loaded from it (the
  // title and the recent list follow); the document counts as unmodified.
  // A load error propagates, and no switch is then carried out; the
  // document should then not keep `path` as its name, lest a later save
  // write the previous content over the file that failed to load.
  virtual void OpenTemplate(const std::string& path) = 0;
  // Makes the "Variabili" tab visible (it stays visible, even empty, when
  // the file turns out unreadable).
  virtual void ShowVariablesTab() = 0;
  // Sets the tab's group caption when the ribbon has one, and appends its
  // menus at the end of the bar "Elenco variabili".
  virtual void AddVariablesMenus(const VariablesRibbon& ribbon) = 0;
  // The document name becomes `path` (title and recent list follow) and the
  // document counts as modified: the save command writes it there.
  virtual void SetOutputName(const std::string& path) = 0;
};

// One variables switch: shows the tab, reads the file, adds its menus and,
// when `compose` is set, composes the host's workbook (ComposeWorkbook).
void LoadVariables(CommandLineHost& host, const std::string& path,
                   bool compose);

// Opens the template when there is one, then carries out the switches in
// order. The first error propagates (for the application's error handler)
// and the steps after it are not carried out.
void RunCommandLine(const CommandLinePlan& plan, CommandLineHost& host);

}  // namespace numira

#endif  // NUMIRA_COMPOSE_COMMAND_LINE_H_
