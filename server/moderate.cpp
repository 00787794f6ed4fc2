/*
 * Turns one operator command into either a listing of held scores on standard output or a single
 * storage.moderate call. Action, argument count, id and name encoding are checked before storage
 * is asked to change anything, so status 2 means nothing was altered. What storage reports about
 * the player decides both the line on standard error and the exit status.
 */
#include "server/moderate.h"

#include <iostream>

#include "server/log.h"
#include "server/query.h"
#include "server/service.h"

namespace q::server {
int moderate(Storage& storage, const std::vector<std::string>& args, std::int64_t now_ms) {
  if (args.empty()) return 2;
  const std::string& action = args[0];
  if (action == "list-held" && args.size() == 1) {
    // fid, held score, the best shown, when it arrived (Unix ms), the name it came with
    for (const auto& h : storage.held())
      std::cout << h.fid << "\t" << h.score << "\t" << (h.shown < 0 ? "-" : std::to_string(h.shown)) << "\t"
                << h.at_ms << "\t" << h.name << "\n";
    return 0;
  }
  bool one = action == "approve" || action == "ban" || action == "unban" || action == "remove";
  if (!(one && args.size() == 2) && !(action == "rename" && args.size() == 3)) return 2;
  const std::string& fid = args[1];
  if (!valid_fid(fid)) return 2;
  std::string name;
  if (action == "rename") {
    if (!valid_utf8(args[2])) return 2;
    // Comes after the UTF-8 check because clean_name expects valid input.
    name = clean_name(args[2], kMaxName);
  }
  bool matched = storage.moderate(action, fid, name, now_ms);
  std::cerr << "moderate " << action << " " << fid << (action == "rename" ? " " + escape_for_log(name) : "")
            << (matched ? ": done" : ": no such player") << "\n";
  return matched ? 0 : 1;
}

}  // namespace q::server
