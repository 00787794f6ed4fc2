// What the desktop stand-ins ask of the operating system: the user's name, the pictures
// folder, and a file written only where none was. POSIX; the browser has none of these.
#pragma once
#include <string>

namespace q::os {

// The user's full name if the system knows one, else the login name, else `fallback`.
std::string user_name(const std::string& fallback);
// `xdg-user-dir PICTURES`, else ~/Pictures.
std::string pictures_folder();
// Writes bytes to a new file at path and syncs it; false, with errno set, when the file
// already exists or could not be written whole (then nothing is left behind).
bool write_new_file(const std::string& path, const std::string& bytes);

}  // namespace q::os
