// quillaro-server: the score server, `quillaro-server puzzles` to print the submitted puzzles
// for review, or `quillaro-server moderate` to review held scores and players.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/http_server.h"
#include "server/moderate.h"
#include "server/puzzles.h"
#include "server/query.h"
#include "server/static_site.h"

namespace {
using namespace q::server;

const char* const kUsage =
    "usage: quillaro-server [--listen HOST:PORT] [--db sqlite:PATH|postgresql://...] [--threads N] [--db-threads N]\n"
    "                       [--score-rate N] [--puzzle-rate N] [--address-rate N] [--timeout SECONDS]\n"
    "                       [--score-code CODE] [--quiz-code CODE] [--config FILE]\n"
    "                       [--admin-listen HOST:PORT] [--max-conns-per-address N] [--drain SECONDS] [--web DIR]\n"
    "                       [--log-level info|debug] [--db-timeout SECONDS] [--hold-rise N] [--hold-first N]\n"
    "       quillaro-server puzzles [--db ...] [--from LEVEL]\n"
    "       quillaro-server moderate [--db ...] list-held | approve FID | ban FID | unban FID\n"
    "                                | rename FID NAME | remove FID\n";

// The folder comes from XDG_DATA_HOME, then HOME, then the current directory; a variable that is
// set but empty counts as unset. With only HOME=/home/a the result is
// sqlite:/home/a/.local/share/quillaro/scores.sqlite. The error code keeps a folder that cannot be
// made from throwing here.
std::string default_db() {
  std::filesystem::path dir;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) dir = x;
  else if (const char* h = std::getenv("HOME"); h && *h) dir = std::filesystem::path(h) / ".local/share";
  else dir = ".";
  dir /= "quillaro";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return "sqlite:" + (dir / "scores.sqlite").string();
}

// Leaves `out` alone when the text does not parse or is above `max`. Only the upper limit is
// tested, so options that refuse 0 check n < 1 themselves.
bool number(const std::string& s, int& out, int max) {
  auto v = parse_count(s, 9);
  if (!v || *v > max) return false;
  out = *v;
  return true;
}

// Splits at the last colon, since an IPv6 host has colons of its own: [::1]:8080 gives host ::1
// and port 8080. An empty host, as in :8080, is refused.
bool host_port(const std::string& v, std::string& host, unsigned short& port) {
  auto colon = v.rfind(':');
  int p = 0;
  if (colon == std::string::npos || colon == 0 || !number(v.substr(colon + 1), p, 65535)) return false;
  host = v.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  port = static_cast<unsigned short>(p);
  return true;
}

// Returns the exit status for a bad command line, so a caller can report and leave in one
// statement.
int usage(const std::string& why) {
  std::cerr << "quillaro-server: " << why << "\n" << kUsage;
  return 2;
}

// Opening would make a new, empty database: a mistyped path must not read as "no puzzles".
bool database_exists(const std::string& db) {
  // Only sqlite: paths can be looked up on disk, so any other database passes unchecked; substr(7)
  // drops the prefix.
  if (db.rfind("sqlite:", 0) != 0 || std::filesystem::exists(db.substr(7))) return true;
  std::cerr << "quillaro-server: no database at " << db.substr(7) << "\n";
  return false;
}

// The puzzles and moderate commands work through one connection. The score holds keep their
// defaults, as those commands refuse the options that set them.
StorageOptions tool_options(std::chrono::milliseconds timeout) {
  StorageOptions o;
  o.connections = 1;
  o.timeout = timeout;
  return o;
}

int print_puzzles(const std::string& db, std::optional<int> from, std::chrono::milliseconds timeout) {
  if (!database_exists(db)) return 1;
  auto storage = open_storage(db, tool_options(timeout));
  for (const auto& p : storage->puzzles()) {
    std::cout << import_line(p, from) << "\n";
    // With --from 40 the first puzzle is printed with 40, the next with 41; without it import_line
    // gets an empty optional.
    if (from) ++*from;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  bool puzzles = !a.empty() && a[0] == "puzzles";
  bool moderating = !a.empty() && a[0] == "moderate";
  // The command word is dropped so that the loop below starts at the first option.
  if (puzzles || moderating) a.erase(a.begin());
  std::vector<std::string> action;  // moderate's words after the options
  StorageOptions storage;
  Config config = default_config();
  ListenOptions listen;
  // hardware_concurrency returns 0 when the count is unknown; there must still be one worker.
  listen.threads = int(std::max(1u, std::thread::hardware_concurrency()));
  std::string db;
  std::optional<int> from;
  std::string web;  // the folder of the game's site, served at /
  bool debug_log = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& k = a[i];
    if (k == "--help" || k == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // The first word without a leading -- ends the options, and it and all after it go to moderate
    // as they stand: --db X ban 12 leaves ban and 12. An option written after the action is
    // therefore not read here.
    if (moderating && k.rfind("--", 0) != 0) {
      action.assign(a.begin() + long(i), a.end());
      break;
    }
    // Every option from here on takes a value; stepping i over it keeps the value from being read
    // as an option.
    if (i + 1 >= a.size()) return usage(k + " needs a value");
    const std::string& v = a[++i];
    int n = 0;
    if (k == "--db") {
      db = v;
    } else if (puzzles && k == "--from") {
      if (!number(v, n, 1000000)) return usage("--from takes a level number");
      from = n;
    } else if (k == "--db-timeout") {
      if (!number(v, n, 600) || n < 1) return usage("--db-timeout takes 1 to 600 seconds");
      storage.timeout = std::chrono::seconds(n);
    } else if (puzzles || moderating) {
      // The order of the branches matters: puzzles and moderate may use only the options tested
      // above, and the server's own follow below. --from without puzzles falls through as well,
      // and is reported as unknown.
      return usage(std::string(puzzles ? "puzzles" : "moderate") + ": unknown option " + k);
    } else if (k == "--hold-rise" || k == "--hold-first") {
      if (!number(v, n, 841)) return usage(k + " takes 0 to 841 levels");
      (k == "--hold-rise" ? storage.hold.rise : storage.hold.first) = n;
    } else if (k == "--listen" || k == "--admin-listen") {
      std::string host;
      unsigned short port = 0;
      if (!host_port(v, host, port)) return usage(k + " takes HOST:PORT");
      (k == "--listen" ? listen.host : listen.admin_host) = host;
      (k == "--listen" ? listen.port : listen.admin_port) = port;
    } else if (k == "--max-conns-per-address") {
      if (!number(v, n, 1000000) || n < 1) return usage("--max-conns-per-address takes 1 or more");
      listen.max_conns_per_address = n;
    } else if (k == "--log-level") {
      if (v != "info" && v != "debug") return usage("--log-level takes info or debug");
      debug_log = v == "debug";
    } else if (k == "--drain") {
      if (!number(v, n, 3600)) return usage("--drain takes 0 to 3600 seconds");
      listen.drain_s = n;
    } else if (k == "--threads") {
      if (!number(v, n, 1024) || n < 1) return usage("--threads takes 1 to 1024");
      listen.threads = n;
    } else if (k == "--db-threads") {
      if (!number(v, n, 1024) || n < 1) return usage("--db-threads takes 1 to 1024");
      listen.db_threads = n;
    } else if (k == "--timeout") {
      if (!number(v, n, 3600) || n < 1) return usage("--timeout takes 1 to 3600 seconds");
      listen.timeout_s = n;
    } else if (k == "--score-rate" || k == "--puzzle-rate" || k == "--address-rate") {
      if (!number(v, n, 999999999)) return usage(k + " takes a count a minute");
      (k == "--score-rate" ? config.score_rate : k == "--puzzle-rate" ? config.puzzle_rate
                                                                       : config.address_rate) = n;
    } else if (k == "--score-code") {
      config.score_code = v;
    } else if (k == "--quiz-code") {
      config.quiz_code = v;
    } else if (k == "--web") {
      web = v;
    } else if (k == "--config") {
      std::ifstream in(v);
      if (!in) return usage("cannot read " + v);
      std::stringstream s;
      s << in.rdbuf();
      config.apps = parse_apps(s.str());
    } else {
      return usage("unknown option " + k);
    }
  }
  // Called only when --db is absent, because default_db creates a folder as it works out the path.
  if (db.empty()) db = default_db();
  try {
    if (puzzles) return print_puzzles(db, from, storage.timeout);
    if (moderating) {
      if (!database_exists(db)) return 1;
      auto store = open_storage(db, tool_options(storage.timeout));
      auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch());
      // Status 2 means the action was not understood and brings up the usage text; any other
      // status becomes the exit status. The time passed is in milliseconds since 1970.
      int status = moderate(*store, action, now.count());
      return status == 2 ? usage("moderate takes list-held, approve FID, ban FID, unban FID, "
                                 "rename FID NAME or remove FID")
                         : status;
    }
    // Declared out here because listen.site points into it and must stay valid while serve runs. A
    // folder that StaticSite rejects ends the start as a usage error, before the database is
    // opened.
    std::optional<StaticSite> site;
    if (!web.empty()) {
      try {
        site.emplace(web);
      } catch (const std::runtime_error& e) {
        return usage(e.what());
      }
      listen.site = &*site;
    }
    // Writes go in batches on one connection; the others serve the list's refresh and the
    // health check, and four keep many servers within PostgreSQL's usual 100.
    Metrics metrics;
    hold_stopping_signals();  // before the storage starts its threads
    auto store = open_storage(db, storage);
    // Storage and service are both handed the address of metrics, which is declared before them
    // and so destroyed after them.
    store->report_to(&metrics, debug_log);
    config.metrics = &metrics;
    // /healthz waits as long as a database call may take: --db-timeout 3 gives 3000 here.
    listen.health_timeout_ms = int(storage.timeout.count());
    // The service owns the storage from here on, so `store` must not be used below.
    Service service(config, std::move(store));
    int status = serve(service, listen, metrics);
    // Stopping is under way; a second SIGTERM must not cut the service's own ending short.
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    return status;
  } catch (const StorageError& e) {
    // Storage failures in the server and in both tools end here with status 1, apart from the 2 of
    // a bad command line.
    std::cerr << "quillaro-server: " << e.what() << "\n";
    return 1;
  }
}
