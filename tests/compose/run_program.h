// Runs another program with an argument list (no shell), its output caught
// in files of a scratch folder, with a time limit.
#ifndef NUMIRA_TESTS_COMPOSE_RUN_PROGRAM_H_
#define NUMIRA_TESTS_COMPOSE_RUN_PROGRAM_H_

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Passed to posix_spawnp below so that the child inherits this process's environment variables.
extern char** environ;

namespace numira {

// Result of one run: exit_code is set only when the child ends by exiting normally, while out and
// err hold whatever the child wrote, even after a timeout kill.
struct ProgramResult {
  int exit_code = -1;  // -1: did not start, was killed or timed out
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline ProgramResult RunProgram(const std::vector<std::string>& arguments,
                                const std::string& scratch_folder,
                                int timeout_seconds = 60) {
  ProgramResult result;
  // Both capture files have fixed names inside the scratch folder; each spawn truncates them and
  // they are unlinked once read.
  const std::string out_file = scratch_folder + "/.stdout";
  const std::string err_file = scratch_folder + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so a child that reads input sees end of file at once
  // instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // argv points into the strings of arguments, which must stay alive until the spawn; posix_spawnp
  // needs the trailing nullptr and searches PATH for argv[0].
  std::vector<char*> argv;
  for (const std::string& a : arguments) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn returns exit_code -1 with empty out and err, and no capture file is read.
  if (spawned != 0) return result;
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  // Polls every 20 ms with WNOHANG; with the default 60 seconds that is roughly 3000 checks. Past
  // the deadline the child is killed and then reaped with a blocking waitpid.
  while (true) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // Marks the timeout so that the check below leaves exit_code at -1.
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child ended by a signal also fails WIFEXITED and keeps -1.
  if (status != -1 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.out = ReadWholeFile(out_file);
  result.err = ReadWholeFile(err_file);
  ::unlink(out_file.c_str());
  ::unlink(err_file.c_str());
  return result;
}

}  // namespace numira

#endif  // NUMIRA_TESTS_COMPOSE_RUN_PROGRAM_H_
