// `quillaro-server moderate`: the operator's review of held scores and of players, on either
// database. Each action prints what it did on standard error and is recorded in the
// database's moderation table.
#pragma once
#include <string>
#include <vector>

#include "server/storage.h"

namespace q::server {

// args: list-held | approve FID | ban FID | unban FID | rename FID NAME | remove FID.
// Returns the exit status: 0 done, 1 no such player, 2 bad arguments.
int moderate(Storage& storage, const std::vector<std::string>& args, std::int64_t now_ms);

}  // namespace q::server
