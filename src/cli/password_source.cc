/*
 * Reads the numira-cli password from a file, the standard input or the environment into a UTF-16
 * string. ReadCliPassword reads at most 64 KiB into a SecureBytes buffer, and TakeText strips one
 * trailing line end and converts the text from UTF-8. WipePassword cleanses a password string once
 * the caller is done with it.
 */
#include "cli/password_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "formats/crypto/crypto_primitives.h"
#include "platform/text.h"

namespace numira {
namespace {

// The buffer holds one byte more, so a file of 65,537 bytes or more shows up as too long.
constexpr size_t kMaxPasswordFile = 64 * 1024;

// The text as the password, without one line end at its end.
void TakeText(std::string_view text, std::u16string* password) {
  // Strips only one line end: "abc\r\n" gives "abc", but "abc\n\n" keeps "abc\n".
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  *password = FromUtf8(text);
}

}  // namespace

void WipePassword(std::u16string& password) {
  crypto::Cleanse(password.data(), password.size() * sizeof(char16_t));
  password.clear();
}

bool ReadCliPassword(const std::string& file, std::u16string* password,
                     std::string* error) {
  password->clear();
  if (file.empty()) {
    char* value = std::getenv(kPasswordVariable);
    // No variable means no password, which is not an error.
    if (value == nullptr) return true;
    TakeText(value, password);
    // The value is overwritten in the environment's own storage before the variable is removed.
    crypto::Cleanse(value, std::strlen(value));
    unsetenv(kPasswordVariable);
    return true;
  }
  // "-" reads descriptor 0, which is never closed below.
  int fd = file == "-" ? 0 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open the password file \"" + file +
             "\": " + std::strerror(errno);
    return false;
  }
  crypto::SecureBytes buffer(kMaxPasswordFile + 1);
  size_t size = 0;
  for (;;) {
    ssize_t n = read(fd, buffer.data() + size, buffer.size() - size);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read the password file \"" + file +
               "\": " + std::strerror(errno);
      if (fd != 0) close(fd);
      return false;
    }
    if (n == 0) break;
    size += static_cast<size_t>(n);
    if (size > kMaxPasswordFile) {
      *error = "the password file \"" + file + "\" is too long";
      if (fd != 0) close(fd);
      return false;
    }
  }
  if (fd != 0) close(fd);
  TakeText(std::string_view(reinterpret_cast<const char*>(buffer.data()), size),
           password);
  return true;
}

}  // namespace numira
