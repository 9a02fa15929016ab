// Saving a file without ever leaving half of it behind: the content goes to
// a temporary file beside the target, which is renamed over the target only
// when the writing succeeded. The temporary is removed when the writing
// fails, and when the process is interrupted by SIGINT, SIGTERM or SIGHUP
// while writing. A process killed outright (SIGKILL) cannot clean up: its
// temporaries are named after the target and the process, and the next
// save of the same target removes those whose process is gone.
#ifndef NUMIRA_PLATFORM_SAVE_FILE_H_
#define NUMIRA_PLATFORM_SAVE_FILE_H_

#include <functional>
#include <string>

namespace numira {

// Writes `target` through `write`, which receives the temporary's path;
// an exception from `write` leaves `target` as it was and is passed on, as
// is a Error when the temporary cannot be made or renamed. A new
// file takes the permissions the umask allows; a replaced one keeps its own.
void SaveFileSafely(const std::string& target,
                    const std::function<void(const std::string&)>& write);

// The temporary a save of `target` by process `pid` writes: beside the
// target, ".NAME.~numira-PID-" followed by six random characters.
std::string SaveTemporaryPrefix(const std::string& target, long pid);

}  // namespace numira

#endif  // NUMIRA_PLATFORM_SAVE_FILE_H_
