// Running a peer program from a test, and reading what it wrote.
#ifndef NUMIRA_TESTS_PROGRAM_RUNNER_H_
#define NUMIRA_TESTS_PROGRAM_RUNNER_H_

#include <string>
#include <vector>

namespace numira {

// Runs a program with its arguments (no shell), its output into a file;
// the exit status, or -1 when it could not run.
int RunProgram(const std::vector<std::string>& args, const std::string& output);

// A file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace numira

#endif  // NUMIRA_TESTS_PROGRAM_RUNNER_H_
