// numira-cli compose: the report composer without a window.
#ifndef NUMIRA_CLI_COMPOSE_COMMAND_H_
#define NUMIRA_CLI_COMPOSE_COMMAND_H_

#include <span>
#include <string>
#include <string_view>

namespace numira {

struct RegionalSettings;

// Runs "compose TEMPLATE VARIABLES OUTPUT" on the arguments after
// "compose", under the given regional settings (nullptr: the user's); an
// encrypted template opens with `password`, and the output is then
// encrypted with it.
// Returns 0 when OUTPUT was written, 1 with the error on stderr otherwise
// (and OUTPUT untouched), 2 for wrong usage.
int RunComposeCommand(std::span<const std::string> arguments,
                      const RegionalSettings* regional,
                      std::u16string_view password = {});

}  // namespace numira

#endif  // NUMIRA_CLI_COMPOSE_COMMAND_H_
