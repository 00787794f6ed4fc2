// The score server's request handling as a plain function from a parsed request to a
// response: the endpoints, their validation, rate limits and the top list kept in memory. The
// HTTP layer (server/http_server.h) and the fuzz target both call Service::handle.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "server/metrics.h"
#include "server/rate_limit.h"
#include "server/storage.h"
#include "server/top_list.h"

namespace q::server {

struct Target;

inline constexpr int kMaxScore = 841;
inline constexpr std::size_t kMaxName = 64, kMaxAnswer = 64, kMaxClue = 200;
inline constexpr int kMaxListCount = 1000;
inline constexpr const char* kTopHeader = "id,score,name";
inline constexpr const char* kAppsHeader = "name,address";

struct Config {
  std::string score_code, quiz_code;
  int score_rate = 10;     // score submissions a minute per player id and client address
  int puzzle_rate = 5;     // puzzles a minute per client address
  int address_rate = 120;  // score requests a minute per client address
  std::vector<std::pair<std::string, std::string>> apps;  // the more-apps list, in order
  // How often the top list is read back from the database: other servers' bests and
  // moderators' changes arrive within this. 0: never (one process owns the database).
  int refresh_ms = 500;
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
  // The calling thread's own view of the top list, if it keeps one (the HTTP workers do).
  TopList::Reader* top_reader = nullptr;
};

struct Response {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  // In place of `body` when set: text kept in memory and shared by every reply that sends
  // it (the top list), so a reply neither copies nor frees it.
  std::shared_ptr<const std::string> shared;
  std::string_view shared_part;  // within *shared
  std::vector<std::pair<std::string, std::string>> headers;  // beyond the usual ones
  std::string log;   // the path and the query's keys, never its values
  std::string note;  // an error worth logging, if any
  std::string_view text() const { return shared ? shared_part : std::string_view(body); }
};

class Service {
 public:
  Service(Config config, std::unique_ptr<Storage> storage);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  Response handle(const Request& req);
  // The same, but only when the answer needs no wait on the database (a cached list, an
  // avatar, a refusal); otherwise nothing, and the caller runs handle() where it may block.
  std::optional<Response> handle_now(const Request& req);
  // For what handle_now left: a score submission is answered through `later` (called once,
  // on whatever thread tells of its commit) with no thread waiting on the database, and
  // true is returned; anything else is left to handle(), and false returned.
  using Later = std::function<void(Response)>;
  bool handle_async(const Request& req, Later later);
  Storage& storage() { return *storage_; }
  const TopList& top() const { return top_; }

 private:
  using Params = std::map<std::string, std::string>;
  // Each returns nothing when `wait` is false and the answer would need the database.
  std::optional<Response> run(const Request& req, bool wait);
  std::optional<Response> dispatch(const Request& req, const Target& target, bool wait);
  Response top_list(const Params& p, const Request& req);
  std::optional<Response> save(const Params& p, const Request& req, bool wait);
  struct Submission {
    std::string fid;
    int score = 0;
    std::string name;
  };
  // A refusal, or nothing: with `wait`, every check passed and `out` holds the submission.
  std::optional<Response> check_score(const Params& p, const Request& req, bool wait, Submission& out);
  std::optional<Response> score(const Params& p, const Request& req, bool wait);
  Response scored(Outcome outcome);
  Response failure(std::exception_ptr error);  // a storage error as the client is told it
  Response apps(const Params& p);
  std::optional<Response> puzzle(const Params& p, const Request& req, bool wait);
  Response avatar(const std::string& id);
  void refresh_loop();
  Response refuse(const char* cause, int status, std::string body);  // counted in the metrics
  void count_held();

  Config config_;
  std::unique_ptr<Storage> storage_;
  // Score limits count per player id and address together, so nobody can spend a player's
  // allowance from elsewhere, and per address.
  RateLimiter fid_limit_, address_limit_, save_limit_, puzzle_limit_;

  TopList top_;
  std::mutex refresh_mu_;
  std::condition_variable refresh_cv_;
  bool stopping_ = false;
  std::thread refresher_;
  std::atomic<std::int64_t> held_{0};  // for the metrics; recounted now and then

  std::shared_mutex avatar_mu_;
  std::map<std::string, std::shared_ptr<const std::string>> avatars_;
};

}  // namespace q::server
