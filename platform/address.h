// Which addresses the game may hand to the system to open, on every front end.
#pragma once
#include <string>

namespace q {

// A scheme the game uses (or its own PNG file), no spaces, no control characters: the system
// starts a program for it, though never through a shell.
bool openable_address(const std::string& address);

}  // namespace q
