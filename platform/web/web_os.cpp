// The operating system as the desktop stand-ins ask of it, in a browser: a page has no user
// name to offer (the sign-in sheet starts from the fallback and the player types theirs), and
// no folders outside the game's own store (the desktop's share sheet, which would write there,
// is never opened in a page).
#include <cerrno>

#include "platform/posix/os.h"

namespace q::os {

std::string user_name(const std::string& fallback) { return fallback; }
std::string pictures_folder() { return ""; }
bool write_new_file(const std::string&, const std::string&) {
  errno = ENOSYS;
  return false;
}

}  // namespace q::os

namespace q::os {

// A page starts no programs: the desktop share sheet's "Open image" never opens anything here.
void XdgOpener::open(const std::string&) { state_ = State::failed; }
Opener::State XdgOpener::state() { return state_; }

}  // namespace q::os
