// The headless driver: runs the game on headless services, one command per line, and prints
// its state as JSON. Tests and outside checks talk to the game through it.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/curl/curl_http.h"
#include "platform/posix/disk_files.h"
#include "platform/screen.h"
#include "platform/headless/headless.h"
#include "runtime/catalog.h"
#include "runtime/game.h"
#include "runtime/http_settings.h"

namespace q {

struct Options {
  bool headless = false;
  std::optional<std::string> script;
  std::optional<std::string> save_dir;
  PlatformType platform = PlatformType::android;
  int display_height = kScreenHeight;  // device pixels, as the headless device reports it
  std::uint64_t seed = 1;
  bool seed_given = false;
  std::vector<std::pair<std::string, std::string>> sets;
  bool http_real = false;  // --http real: requests go to the network, not to the script
  bool no_lock = false;    // --no-lock: the driver shares the folder with whoever holds it
  // --report-first-frame: the desktop prints when its first frame was presented, then ends
  // (how the benchmarks time a cold start from outside the process).
  bool report_first_frame = false;
};

// Another game holds the data folder.
struct FolderInUse : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};


// Parses the command line; throws UsageError with a message for the player.
Options parse_options(int argc, char** argv);
// The compiled-in settings with the command line's --set applied; throws UsageError.
Settings settings_from(const Options& o);

class Driver {
 public:
  // Renders a recorded frame to a PNG file; the desktop front end supplies it.
  using Photographer = std::function<bool(const RecordingRenderer&, const std::string& path)>;

  // The rasteriser turns the game's screenshots and canvases into PNG files; without one
  // (a build with no desktop front end) no picture is written. Throws FolderInUse when
  // another game holds the data folder (unless options.no_lock).
  explicit Driver(const Options& options, Photographer photographer = nullptr, Rasteriser rasteriser = nullptr);
  ~Driver();
  // Runs commands until the input ends or `quit`; returns the exit code.
  int run(std::istream& in, std::ostream& out, std::ostream& err);
  // One command; throws std::runtime_error with the message for a bad command.
  // Returns false for `quit`.
  bool command(const std::string& line, std::ostream& out);

  Game& game() { return *game_; }
  HeadlessPlatform& platform() { return *platform_; }

 private:
  bool http_busy() const;  // replies on their way that no script has to give
  std::vector<std::string> http_pending() const;
  struct RealHttp;
  std::unique_ptr<RealHttp> real_;  // --http real only; before platform_, which refers to it
  std::unique_ptr<DiskFiles> disk_;
  std::unique_ptr<HeadlessPlatform> platform_;
  Catalog catalog_;
  std::unique_ptr<Game> game_;
  Photographer photographer_;
  struct Scripted;  // the doubles as the commands see them
  std::unique_ptr<Scripted> scripted_;
};

// The driver's state object (see README): everything a check may want to see.
nlohmann::ordered_json game_state(Game& g, HeadlessPlatform& p);
// The same, with the addresses that wait for an answer given (the real client's).
nlohmann::ordered_json game_state(Game& g, HeadlessPlatform& p, const std::vector<std::string>& http_pending);

}  // namespace q
