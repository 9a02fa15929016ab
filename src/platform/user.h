// The signed-on user's display name: the account's full name, else the
// login name (authors of new comments).
#ifndef NUMIRA_PLATFORM_USER_H_
#define NUMIRA_PLATFORM_USER_H_

#include <string>

namespace numira {

std::u16string UserDisplayName();

}  // namespace numira

#endif  // NUMIRA_PLATFORM_USER_H_
