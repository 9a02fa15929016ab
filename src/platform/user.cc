#include "platform/user.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/text.h"

namespace numira {

std::u16string UserDisplayName() {
  if (passwd* pw = getpwuid(getuid())) {
    // The full name is the GECOS field up to its first comma.
    std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
    gecos = gecos.substr(0, gecos.find(','));
    if (!gecos.empty()) return FromUtf8(gecos);
    if (pw->pw_name && *pw->pw_name) return FromUtf8(pw->pw_name);
  }
  if (const char* user = std::getenv("USER")) return FromUtf8(user);
  return u"Utente";
}

}  // namespace numira
