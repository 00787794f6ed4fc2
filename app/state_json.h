// The driver's state object (see README) from the game and what its services recorded, for
// any front end that runs the driver's language.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/event_log.h"
#include "platform/files.h"
#include "runtime/game.h"

namespace q {

nlohmann::ordered_json game_state(Game& g, Files& files, EventLog& log, const std::vector<std::string>& http_pending);

}  // namespace q
