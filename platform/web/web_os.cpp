// The operating system as the desktop stand-ins ask of it, in a browser: a page has no user
// name to offer, so the sign-in sheet starts from the fallback and the player types theirs.
#include "platform/posix/os.h"

namespace q::os {

std::string user_name(const std::string& fallback) { return fallback; }

}  // namespace q::os
