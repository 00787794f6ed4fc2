// The driver's language as a table. Each command is registered by name with the forms its
// arguments take, written as the README lists them, and one small function that runs it.
// A line is matched to a form before that function runs, so a line that fits none gets its
// error from the forms. The game's commands need only the game; the platform's act through
// ScriptedPlatform, which each front end fills with its own doubles or stand-ins, so the
// headless driver and a browser page run the same table.
//
// Forms: lower-case words stand for themselves, `a|b` for one of the words, upper-case names
// for one word each, `[NAME]` for a word that may be left out; a TEXT, NAME or BODY at the
// end takes the rest of the line.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/facebook.h"
#include "platform/share.h"

namespace q {

class Catalog;
class Game;

struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the platform commands set or ask of the services under the game.
class ScriptedPlatform {
 public:
  virtual ~ScriptedPlatform() = default;
  virtual void set_net(bool on) = 0;
  virtual void set_fb_status(const std::string& status) = 0;
  virtual void set_fb_me(const Facebook::Fields& fields) = 0;  // what graph replies bring
  virtual void set_interstitial_ready(bool ready) = 0;
  virtual void set_banner_height(int h) = 0;
  virtual void finish_share(ShareResult r) = 0;
  virtual void set_game_services(const std::string& what, bool on) = 0;  // signedin, available, signin
  // Throws CommandError when no scripted request waits for its answer.
  virtual void check_http_waiting() = 0;
  // Answers the oldest request waiting: a status, or -1 for a failure.
  virtual void answer_http(int status, const std::string& body) = 0;
  // A reply is on its way that no script has to give.
  virtual bool http_busy() const = 0;
  // After each frame of `settle`: real replies take wall-clock time.
  virtual void wait_frame(int frames_a_second) = 0;
  virtual nlohmann::ordered_json state(Game& g) = 0;
  // Throws CommandError when no picture could be written.
  virtual void shot(const std::string& file) = 0;
};

// One line, with the words of the form it fits.
class CommandLine {
 public:
  CommandLine(const std::string& line, std::vector<std::string> words, const std::vector<const char*>& forms);
  const std::string& word(std::size_t i) const { return words_[i]; }  // 0: the command
  std::size_t size() const { return words_.size(); }
  long long integer(std::size_t i, const char* what) const;
  double real(std::size_t i, const char* what) const;
  // What follows the first n words and the one space after them, exactly.
  std::string rest(int n) const;
  // The error for a line that fits none of the command's forms.
  CommandError usage() const;

 private:
  const std::string& line_;
  std::vector<std::string> words_;
  const std::vector<const char*>& forms_;
};

struct CommandContext {
  Game& game;
  const Catalog& catalog;
  ScriptedPlatform& platform;
  std::ostream& out;
  bool quit = false;
};

struct Command {
  const char* name;
  std::vector<const char*> forms;
  void (*run)(CommandContext&, const CommandLine&);
};

const std::vector<Command>& game_commands();      // the game alone
const std::vector<Command>& platform_commands();  // the services under it, through ScriptedPlatform

// Runs one line of the language; throws CommandError. Returns false for `quit`.
bool run_command(const std::string& line, CommandContext& c);

}  // namespace q
