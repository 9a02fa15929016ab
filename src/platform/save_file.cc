#include "platform/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/errors.h"
#include "platform/text.h"

namespace numira {
namespace {

constexpr char kMarker[] = ".~numira-";
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// The temporaries being written, where a signal handler can reach them
// without allocating or locking.
struct Slot {
  volatile sig_atomic_t used = 0;
  char path[4096] = {};
};
Slot g_slots[8];
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};
int g_writing = 0;  // saves in progress
std::mutex g_mutex;

// Installed only over the default action, which ends the process: the
// temporaries go first, then the signal ends the process as before.
extern "C" void RemoveTemporariesAndGoOn(int signal_number) {
  for (Slot& slot : g_slots) {
    if (slot.used) ::unlink(slot.path);
  }
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal_number, &fallback, nullptr);
  ::raise(signal_number);
}

// Registers a temporary for removal on a signal; the slot index or -1.
int Register(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_writing++ == 0) {
    // A signal the program ignores or handles itself is left to it: the
    // save may go on after it.
    struct sigaction action = {};
    action.sa_handler = RemoveTemporariesAndGoOn;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
      ::sigaction(kSignals[i], nullptr, &g_previous[i]);
      g_installed[i] = g_previous[i].sa_handler == SIG_DFL &&
                       !(g_previous[i].sa_flags & SA_SIGINFO);
      if (g_installed[i]) ::sigaction(kSignals[i], &action, nullptr);
    }
  }
  if (path.size() >= sizeof(g_slots[0].path)) return -1;
  for (int i = 0; i < static_cast<int>(std::size(g_slots)); ++i) {
    if (g_slots[i].used) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].used = 1;
    return i;
  }
  return -1;
}

void Unregister(int slot) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (slot >= 0) g_slots[slot].used = 0;
  if (--g_writing == 0) {
    for (int i = 0; i < kSignalCount; ++i) {
      if (g_installed[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
  }
}

std::string Directory(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the temporaries of earlier saves of `target` whose process is
// gone (killed while saving).
void RemoveStaleTemporaries(const std::string& target) {
  const std::string prefix = BaseName(target) + kMarker;
  const std::string dir = Directory(target);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    errno = 0;
    long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || errno != 0 || pid <= 0) continue;
    if (pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlink((dir + "/" + name).c_str());
  }
  ::closedir(d);
}

[[noreturn]] void Fail(const std::string& what, const std::string& target) {
  throw Error(FromUtf8(what + " \"" + target + "\": " + std::strerror(errno)));
}

}  // namespace

std::string SaveTemporaryPrefix(const std::string& target, long pid) {
  return target + kMarker + std::to_string(pid) + "-";
}

void SaveFileSafely(const std::string& target,
                    const std::function<void(const std::string&)>& write) {
  RemoveStaleTemporaries(target);
  std::string temp = SaveTemporaryPrefix(target, ::getpid()) + "XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) Fail("Cannot create", target);
  ::close(fd);
  int slot = Register(temp);
  struct stat st;
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  try {
    write(temp);
    ::chmod(temp.c_str(), mode);
    if (::rename(temp.c_str(), target.c_str()) != 0)
      Fail("Cannot write", target);
  } catch (...) {
    ::unlink(temp.c_str());
    Unregister(slot);
    throw;
  }
  Unregister(slot);
}

}  // namespace numira
