// The score server's request handling as a plain function from a parsed request to a
// response: the endpoints, their validation, rate limits and the cached top list. The HTTP
// layer (server/http_server.h) and the fuzz target both call Service::handle.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "server/metrics.h"
#include "server/rate_limit.h"
#include "server/storage.h"

namespace q::server {

struct Target;

inline constexpr int kMaxScore = 841;
inline constexpr std::size_t kMaxName = 64, kMaxAnswer = 64, kMaxClue = 200;
inline constexpr int kMaxListCount = 1000;
inline constexpr const char* kTopHeader = "id,score,name";
inline constexpr const char* kAppsHeader = "name,address";

struct Config {
  std::string score_code, quiz_code;
  int score_rate = 10;     // score submissions a minute per player id
  int puzzle_rate = 5;     // puzzles a minute per client address
  int address_rate = 120;  // score requests a minute per client address
  std::vector<std::pair<std::string, std::string>> apps;  // the more-apps list, in order
  Metrics* metrics = nullptr;  // where refusals and held scores are counted, if anywhere
};

// The compiled-in defaults: access codes from the game's settings.ini, apps from server.ini.
Config default_config();
// Reads the [apps] section ("NAME = ADDRESS" a line) of a server.ini-style text.
std::vector<std::pair<std::string, std::string>> parse_apps(const std::string& text);

struct Request {
  std::string method = "GET";
  std::string target;   // raw, as on the request line
  std::string address;  // the client's, for rate limits and the puzzle record
  std::int64_t now_ms = 0;
};

struct Response {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::string log;   // the path and the query's keys, never its values
  std::string note;  // an error worth logging, if any
};

class Service {
 public:
  Service(Config config, std::unique_ptr<Storage> storage);
  Response handle(const Request& req);
  // The same, but only when the answer needs no wait on the database (a cached list, an
  // avatar, a refusal); otherwise nothing, and the caller runs handle() where it may block.
  std::optional<Response> handle_now(const Request& req);
  Storage& storage() { return *storage_; }

 private:
  using Params = std::map<std::string, std::string>;
  // Each returns nothing when `wait` is false and the answer would need the database.
  std::optional<Response> run(const Request& req, bool wait);
  std::optional<Response> dispatch(const Request& req, const Target& target, bool wait);
  std::optional<Response> top_list(const Params& p, std::int64_t now_ms, bool wait);
  std::optional<Response> save(const Params& p, const Request& req, bool wait);
  std::optional<Response> score(const Params& p, const Request& req, bool wait);
  Response apps(const Params& p);
  std::optional<Response> puzzle(const Params& p, const Request& req, bool wait);
  Response avatar(const std::string& id);
  void invalidate_top();

  Config config_;
  std::unique_ptr<Storage> storage_;
  RateLimiter fid_limit_, address_limit_, save_limit_, puzzle_limit_;

  // The top list is the same for every caller: built once per count and kept until a
  // submission changes it (or, on a shared database, for at most a second).
  std::shared_mutex top_mu_;
  std::uint64_t top_version_ = 0;
  std::map<int, std::pair<std::int64_t, std::string>> top_cache_;  // count -> (built at, body)

  std::shared_mutex avatar_mu_;
  std::map<std::string, std::shared_ptr<const std::string>> avatars_;
};

}  // namespace q::server
