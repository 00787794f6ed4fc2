// Submitted puzzles as lines of the plain-spelling import form that `quillaro_levelgen import`
// reads: level, Thai, English, clues joined by "#", separated by tabs.
#pragma once
#include <optional>
#include <string>

#include "server/storage.h"

namespace q::server {

// An answer with any non-ASCII letter goes in the Thai column, any other in the English one.
// `level` empty leaves the column for the reviewer to fill in.
std::string import_line(const Puzzle& p, std::optional<int> level);

}  // namespace q::server
