// The real HTTP clients' limits from the build settings: the same for every front end's client.
#pragma once
#include "platform/http.h"
#include "runtime/settings.h"

namespace q {

// The time-outs from `http_connect_timeout_ms` and `http_timeout_ms`; a value that is not a
// positive whole number keeps the default.
HttpLimits http_limits(const Settings& s);

}  // namespace q
