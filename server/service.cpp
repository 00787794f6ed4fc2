/*
 * Turns one parsed request into a response and keeps the in-memory top list in step with the
 * database. handle() and handle_now() share one path through run(): parse the target, dispatch on
 * its path, check the parameters, charge the rate limits, then touch storage. An empty optional
 * means the answer needs the database and no allowance has been spent, so the caller can repeat
 * the request where blocking is allowed. handle_async() takes only score submissions and finishes
 * them in a storage callback. Commits and a background thread both feed top_, which the list
 * endpoint reads without a query.
 */
#include "server/service.h"

#include <chrono>
#include <sstream>

#include "runtime/settings.h"
#include "server/identicon.h"
#include "server/query.h"

namespace q::server {

const char* server_defaults_text();  // generated from server/server.ini

namespace {
constexpr std::size_t kMaxAvatarsCached = 20000;
constexpr std::string_view kAvatarPrefix = "/app/facebookscore/avatar/";
constexpr std::string_view kPng = ".png";
constexpr std::string_view kScorePath = "/app/facebookscore/name.php";

std::int64_t unix_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Response plain(int status, std::string body) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

const std::string* find(const std::map<std::string, std::string>& p, const char* key) {
  auto it = p.find(key);
  return it == p.end() ? nullptr : &it->second;
}

// Base64 of UTF-8 text, refused when either layer is malformed.
std::optional<std::string> decode_text(const std::string* v) {
  if (!v) return std::nullopt;
  auto text = base64_decode_strict(*v);
  if (!text || !valid_utf8(*text)) return std::nullopt;
  return text;
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}
}  // namespace

std::vector<std::pair<std::string, std::string>> parse_apps(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(text);
  bool in_apps = false;
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      in_apps = line == "[apps]";
      continue;
    }
    auto eq = line.find('=');
    if (!in_apps || eq == std::string::npos) continue;
    // The list format has no escaping, so a "|" or "," here would split a piece.
    auto field = [](std::string s) {
      std::string o;
      for (char c : s)
        if (c != '|' && c != ',') o += c;
      return trim(o);
    };
    out.emplace_back(field(line.substr(0, eq)), field(line.substr(eq + 1)));
  }
  return out;
}

Config default_config() {
  Config c;
  Settings s;
  c.score_code = s.get("score_code");
  c.quiz_code = s.get("quiz_code");
  c.apps = parse_apps(server_defaults_text());
  return c;
}

// The commit callback is registered before the first read, so a commit landing between the two is
// still applied to the list. The list holds kMaxListCount - 1 rows because the header counts as
// one of the entries a client asks for. The refresher starts last, so a failing first read throws
// before that thread exists.
Service::Service(Config config, std::unique_ptr<Storage> storage)
    : config_(std::move(config)),
      storage_(std::move(storage)),
      fid_limit_(config_.score_rate),
      address_limit_(config_.address_rate),
      save_limit_(config_.address_rate),
      puzzle_limit_(config_.puzzle_rate),
      top_(std::size_t(kMaxListCount - 1), kTopHeader) {
  storage_->on_commit([this](const std::vector<Ranked>& rows) { top_.apply(rows); });
  top_.refresh_started();
  top_.replace(storage_->top(kMaxListCount - 1), unix_now_ms());
  count_held();
  if (config_.refresh_ms > 0) refresher_ = std::thread([this] { refresh_loop(); });
}

Service::~Service() {
  {
    // Set under the mutex, so the refresher cannot test the flag, miss the change and then sleep
    // through the notification.
    std::lock_guard lock(refresh_mu_);
    stopping_ = true;
  }
  refresh_cv_.notify_all();
  if (refresher_.joinable()) refresher_.join();
}

// Off every request's path: reads go on being served from the list as it was while this
// waits on a slow database.
void Service::refresh_loop() {
  std::unique_lock lk(refresh_mu_);
  // wait_for returns the predicate: false on a timeout, which runs a round, true once stopping_ is
  // set, which ends the loop. Spurious wakeups do not start a round.
  for (int round = 1; !refresh_cv_.wait_for(lk, std::chrono::milliseconds(config_.refresh_ms), [&] { return stopping_; });
       ++round) {
    // Released during the read, so the destructor can set stopping_ without waiting for the
    // database.
    lk.unlock();
    try {
      top_.refresh_started();
      top_.replace(storage_->top(kMaxListCount - 1), unix_now_ms());
      if (round % 20 == 0) count_held();  // moderators' approvals, now and then
    } catch (const std::exception&) {
      // the list ages; its Age header says so
    }
    lk.lock();
  }
}

Response Service::refuse(const char* cause, int status, std::string body) {
  if (config_.metrics) config_.metrics->refused(cause);
  return plain(status, std::move(body));
}

// Overwrites the running count from scored(), which adds one per held submission, even a second
// one by the same player, while the table keeps one held score per player.
void Service::count_held() {
  held_ = std::int64_t(storage_->held().size());
  if (config_.metrics) config_.metrics->set_held(held_);
}

// With wait set, each branch of dispatch() ends in a response or an exception, and run() turns
// exceptions into responses, so there is a value to take here.
Response Service::handle(const Request& req) { return *run(req, true); }

std::optional<Response> Service::handle_now(const Request& req) { return run(req, false); }

std::optional<Response> Service::run(const Request& req, bool wait) {
  auto target = parse_target(req.target);
  if (!target) {
    Response r = plain(400, "malformed request target\n");
    r.log = "-";
    r.note = "malformed target";
    return r;
  }
  std::optional<Response> r;
  try {
    r = dispatch(req, *target, wait);
    if (!r) return r;
  } catch (...) {
    r = failure(std::current_exception());
  }
  r->log = target->keys;
  return r;
}

// Shared by run() and the async callback, which receives its error as an exception_ptr; rethrowing
// it here lets the catch clauses sort it by type, the more specific one first.
Response Service::failure(std::exception_ptr error) {
  Response r;
  try {
    std::rethrow_exception(std::move(error));
  } catch (const StorageUnavailable& e) {
    // Nothing was acknowledged; the client may send it again.
    r = refuse("database_unavailable", 503, "database unavailable\n");
    r.headers.emplace_back("Retry-After", "1");
    r.note = e.what();
  } catch (const std::exception& e) {
    r = plain(500, "server error\n");
    // The first line only: database details may quote what the client sent.
    std::string what = e.what();
    r.note = what.substr(0, what.find('\n'));
  }
  return r;
}

std::optional<Response> Service::dispatch(const Request& req, const Target& target, bool wait) {
  std::optional<Response> r;
  const std::string& path = target.path;
  if (req.method != "GET") {
    r = plain(405, "");
  } else if (path == "/app/facebookscore/end.php") {
    r = top_list(target.params, req);
  } else if (path == "/app/facebookscore/save.php") {
    r = save(target.params, req, wait);
  } else if (path == kScorePath) {
    r = score(target.params, req, wait);
  } else if (path == "/app/appmore/end.php") {
    r = apps(target.params);
  } else if (path == "/app/quiz_cre/name.php") {
    r = puzzle(target.params, req, wait);
  } else if (path.size() > kAvatarPrefix.size() + kPng.size() && path.rfind(kAvatarPrefix, 0) == 0 &&
             path.compare(path.size() - kPng.size(), kPng.size(), kPng) == 0) {
    // The size test above left at least one character between prefix and suffix, so this length
    // cannot wrap below zero: a path ending in "/avatar/7.png" gives "7".
    r = avatar(path.substr(kAvatarPrefix.size(),
                           path.size() - kAvatarPrefix.size() - kPng.size()));
  } else {
    r = plain(404, "not found\n");
  }
  return r;
}

Response Service::top_list(const Params& p, const Request& req) {
  auto code = find(p, "sCode");
  if (!code || *code != config_.score_code) return refuse("access_code", 403, "");
  auto l = find(p, "l");
  auto count = l ? parse_count(*l, 4) : std::nullopt;
  if (!count || *count > kMaxListCount) return plain(400, "l must be a count from 0 to 1000\n");
  if (*count == 0) return plain(200, "");
  std::shared_ptr<const TopList::Snapshot> mine;
  const auto& list = req.top_reader ? req.top_reader->get() : (mine = top_.snapshot());
  Response r;
  // The aliasing constructor points at the body but shares ownership of the whole snapshot, so the
  // text stays in memory until the reply is gone, even if a refresh replaces the list meanwhile.
  r.shared = std::shared_ptr<const std::string>(list, &list->body);
  r.shared_part = list->slice(std::size_t(*count - 1));
  // Older than a refresh or two: the database has not answered for a while.
  std::int64_t age_ms = unix_now_ms() - list->synced_ms;
  // With a 500 ms refresh the header appears from 1000 ms on, and 2500 ms gives "Age: 2"; with a
  // 2000 ms refresh it waits until 4000 ms.
  if (config_.refresh_ms > 0 && age_ms >= 1000 && age_ms >= 2 * config_.refresh_ms)
    r.headers.emplace_back("Age", std::to_string(age_ms / 1000));
  return r;
}

std::optional<Response> Service::save(const Params& p, const Request& req, bool wait) {
  auto fid = find(p, "fid");
  if (!fid || !valid_fid(*fid)) return plain(400, "fid must be 1 to 32 digits\n");
  // This comes before the limiter, so a request tried by handle_now() and repeated by handle() is
  // charged once.
  if (!wait) return std::nullopt;
  if (!save_limit_.take(req.address, req.now_ms)) return refuse("rate_limit", 429, "too many requests\n");
  storage_->touch_player(*fid, req.now_ms);
  return plain(200, "ok\n");
}

// An empty result means two things: without wait, the database is needed and nothing was charged;
// with it, out is filled and both allowances are paid. Malformed input gets its 400 before those
// two are charged.
std::optional<Response> Service::check_score(const Params& p, const Request& req, bool wait, Submission& out) {
  auto code = find(p, "sCode");
  if (!code || *code != config_.score_code) {
    // Guessing at the code costs the guesser's own allowance.
    if (!address_limit_.take(req.address, req.now_ms)) return refuse("rate_limit", 429, "too many requests\n");
    return refuse("access_code", 403, "");
  }
  auto fid = find(p, "fid");
  if (!fid || !valid_fid(*fid)) return plain(400, "fid must be 1 to 32 digits\n");
  auto digits = decode_text(find(p, "sScore"));
  auto score = digits ? parse_count(*digits, 3) : std::nullopt;
  if (!score || *score > kMaxScore) return plain(400, "sScore must be Base64 of 0 to 841\n");
  auto name = decode_text(find(p, "sUser"));
  if (!name) return plain(400, "sUser must be Base64 of UTF-8 text\n");
  if (!wait) return std::nullopt;
  // The address cap stops one client from cycling through made-up ids.
  if (!address_limit_.take(req.address, req.now_ms)) return refuse("rate_limit", 429, "too many requests\n");
  // The address is charged first, so a refusal there leaves the player's allowance untouched. An
  // id is digits only, so the space keeps the joined key unambiguous.
  if (!fid_limit_.take(*fid + " " + req.address, req.now_ms)) return refuse("rate_limit", 429, "too many requests\n");
  out = {*fid, *score, clean_name(*name, kMaxName)};
  return std::nullopt;
}

std::optional<Response> Service::score(const Params& p, const Request& req, bool wait) {
  Submission s;
  if (auto r = check_score(p, req, wait, s)) return r;
  if (!wait) return std::nullopt;
  return scored(storage_->submit_score(s.fid, s.score, s.name, req.now_ms));
}

// A held score is stored as any other, so the reply is the same.
Response Service::scored(Outcome outcome) {
  if (outcome == Outcome::kBanned) return refuse("banned", 403, "");
  if (outcome == Outcome::kHeld && config_.metrics) config_.metrics->set_held(++held_);
  return plain(200, "ok\n");
}

// False means later was not called and the request is still the caller's to answer. A refusal goes
// to later at once, on this thread, before true is returned. wait is passed as true because the
// limits must be charged here: handle_now() left them alone.
bool Service::handle_async(const Request& req, Later later) {
  auto target = parse_target(req.target);
  if (!target || req.method != "GET" || target->path != kScorePath) return false;
  Submission s;
  if (auto r = check_score(target->params, req, true, s)) {
    r->log = target->keys;
    later(std::move(*r));
    return true;
  }
  // The callback owns its copies of the keys and of later, since req and target may be gone when
  // the commit is reported; the Service must outlive it. An error goes through failure(), as in
  // run().
  storage_->submit_score_async(s.fid, s.score, s.name, req.now_ms,
                               [this, keys = target->keys, later = std::move(later)](Outcome o, std::exception_ptr e) {
                                 Response r = e ? failure(e) : scored(o);
                                 r.log = keys;
                                 later(std::move(r));
                               });
  return true;
}

Response Service::apps(const Params& p) {
  auto l = find(p, "l");
  auto count = l ? parse_count(*l, 4) : std::nullopt;
  if (!count || *count > kMaxListCount) return plain(400, "l must be a count from 0 to 1000\n");
  std::string body;
  if (*count > 0) {
    body = kAppsHeader;
    // The header uses one of the count, so l=3 gives two apps, as in "name,address|A,x|B,y"; a
    // short list just ends early.
    for (int i = 0; i + 1 < *count && i < int(config_.apps.size()); ++i)
      body += "|" + config_.apps[i].first + "," + config_.apps[i].second;
  }
  return plain(200, std::move(body));
}

std::optional<Response> Service::puzzle(const Params& p, const Request& req, bool wait) {
  auto code = find(p, "sCode");
  if (!code || *code != config_.quiz_code) {
    if (!puzzle_limit_.take(req.address, req.now_ms)) return refuse("rate_limit", 429, "too many requests\n");
    return refuse("access_code", 403, "");
  }
  auto fid = find(p, "fid");
  // The game sends an empty id when nobody has signed in, and still tells the player the
  // puzzle was saved, so an empty id is kept rather than refused.
  if (!fid || (!fid->empty() && !valid_fid(*fid)))
    return plain(400, "fid must be empty or 1 to 32 digits\n");
  auto answer = decode_text(find(p, "sQuiz"));
  auto c1 = decode_text(find(p, "sBi1"));
  auto c2 = decode_text(find(p, "sBi2"));
  auto c3 = decode_text(find(p, "sBi3"));
  if (!answer || !c1 || !c2 || !c3) return plain(400, "sQuiz and sBi1..3 must be Base64 of UTF-8 text\n");
  if (!wait) return std::nullopt;
  if (!puzzle_limit_.take(req.address, req.now_ms)) return refuse("rate_limit", 429, "too many requests\n");
  Puzzle pz;
  pz.fid = *fid;
  pz.answer = clean_text(*answer, kMaxAnswer);
  pz.clue1 = clean_text(*c1, kMaxClue);
  pz.clue2 = clean_text(*c2, kMaxClue);
  pz.clue3 = clean_text(*c3, kMaxClue);
  pz.address = req.address;
  pz.received_ms = req.now_ms;
  storage_->add_puzzle(pz);
  return plain(200, "ok\n");
}

Response Service::avatar(const std::string& id) {
  if (!valid_fid(id)) return plain(404, "not found\n");
  std::shared_ptr<const std::string> png;
  {
    std::shared_lock lock(avatar_mu_);
    auto it = avatars_.find(id);
    if (it != avatars_.end()) png = it->second;
  }
  if (!png) {
    // Drawn outside the lock so other avatars are not held up. Two threads may draw the same id at
    // once; emplace keeps the first and each replies with the image it drew.
    png = std::make_shared<const std::string>(identicon_png(id));
    std::unique_lock lock(avatar_mu_);
    if (avatars_.size() >= kMaxAvatarsCached) avatars_.clear();
    avatars_.emplace(id, png);
  }
  Response r = plain(200, *png);
  r.content_type = "image/png";
  return r;
}

}  // namespace q::server
