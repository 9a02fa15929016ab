// Where numira-cli takes the password of encrypted workbooks from, so that it
// never shows in a process listing: a file named by --password-file ("-" for
// standard input), else the environment variable NUMIRA_PASSWORD.
#ifndef NUMIRA_CLI_PASSWORD_SOURCE_H_
#define NUMIRA_CLI_PASSWORD_SOURCE_H_

#include <string>

namespace numira {

inline constexpr char kPasswordVariable[] = "NUMIRA_PASSWORD";

// The password from `file` when it is not empty, else from the environment
// (the variable is wiped and removed once read); one line end at the end is
// not part of it. Empty when there is none. False, with the reason in
// `error` (never the password), when the file cannot be read.
bool ReadCliPassword(const std::string& file, std::u16string* password,
                     std::string* error);

// Wipes a password held in a string.
void WipePassword(std::u16string& password);

}  // namespace numira

#endif  // NUMIRA_CLI_PASSWORD_SOURCE_H_
