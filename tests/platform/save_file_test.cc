// A save never leaves half a file behind: not when the writing fails, not
// when the process is interrupted by a signal, and a temporary left by a
// killed process goes at the next save of the same file.
#include "platform/save_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace numira {
namespace {

namespace fs = std::filesystem;

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/numira-save-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    target_ = dir_ + "/conti.xlsx";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every name in the folder but the target's.
  std::vector<std::string> Others() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name != "conti.xlsx") names.push_back(name);
    }
    return names;
  }
  // Saves in a child process that receives `signal_number` in the middle
  // of writing; the child's wait status.
  int SaveInterruptedBy(int signal_number) {
    pid_t pid = ::fork();
    if (pid == 0) {
      SaveFileSafely(target_, [&](const std::string& temp) {
        WriteText(temp, "metà");
        ::raise(signal_number);
        WriteText(temp, "mai");
      });
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  std::string dir_, target_;
};

TEST_F(SaveFileTest, ReplacesTheTargetOnlyWhenTheWritingSucceeded) {
  WriteText(target_, "prima");
  ::chmod(target_.c_str(), 0640);
  EXPECT_THROW(SaveFileSafely(target_,
                              [](const std::string& temp) {
                                WriteText(temp, "mezzo");
                                throw std::runtime_error("disco pieno");
                              }),
               std::runtime_error);
  EXPECT_EQ(ReadText(target_), "prima");
  EXPECT_TRUE(Others().empty());
  SaveFileSafely(target_,
                 [](const std::string& temp) { WriteText(temp, "dopo"); });
  EXPECT_EQ(ReadText(target_), "dopo");
  EXPECT_EQ(
      fs::status(target_).permissions() & fs::perms::all,
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(Others().empty());
}

TEST_F(SaveFileTest, SignalsThatEndTheProcessRemoveTheTemporary) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    WriteText(target_, "prima");
    int status = SaveInterruptedBy(signal_number);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(ReadText(target_), "prima");
    EXPECT_TRUE(Others().empty()) << Others().front();
  }
}

TEST_F(SaveFileTest, AnIgnoredSignalLetsTheSaveFinish) {
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGHUP, &ignore, &before);
  SaveFileSafely(target_, [](const std::string& temp) {
    WriteText(temp, "intero");
    ::raise(SIGHUP);
  });
  ::sigaction(SIGHUP, &before, nullptr);
  EXPECT_EQ(ReadText(target_), "intero");
  EXPECT_TRUE(Others().empty());
}

TEST_F(SaveFileTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
  WriteText(target_, "prima");
  int status = SaveInterruptedBy(SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> left = Others();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("conti.xlsx.~numira-", 0), 0u) << left[0];
  // A temporary of a process still running (init's) is not ours to
  // remove, nor is another file that only looks alike.
  std::string living = SaveTemporaryPrefix(target_, 1) + "abcdef";
  std::string other = target_ + ".~numira-x-abcdef";
  WriteText(living, "");
  WriteText(other, "");
  SaveFileSafely(target_,
                 [](const std::string& temp) { WriteText(temp, "dopo"); });
  EXPECT_EQ(ReadText(target_), "dopo");
  std::vector<std::string> after = Others();
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, (std::vector<std::string>{"conti.xlsx.~numira-1-abcdef",
                                             "conti.xlsx.~numira-x-abcdef"}));
}

}  // namespace
}  // namespace numira
