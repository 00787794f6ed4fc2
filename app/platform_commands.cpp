// The commands that set what the platform answers, or ask what it was asked: they act
// through the front end's ScriptedPlatform.
#include <algorithm>
#include <climits>
#include <ostream>
#include <utility>

#include "app/commands.h"
#include "runtime/game.h"

namespace q {
namespace {
// \n, \t and \\ in a body typed on one line; any other backslash stays as it is.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash that ends the text sees 0 here, matches no escape and is kept.
    char next = i + 1 < s.size() ? s[i + 1] : 0;
    if (s[i] == '\\' && (next == 'n' || next == 't' || next == '\\')) {
      out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
      // Skipping the second character keeps it from starting another escape: two backslashes and
      // an n give one backslash and the letter n, not a line break.
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The rest of the line after n words, spaces inside it and all (names may hold them).
std::string rest_trimmed(const CommandLine& a, int n) {
  std::string rest = a.rest(n);
  // For an empty or all-space rest the search gives npos. The min turns that into the length, so
  // substr returns an empty string instead of throwing.
  return rest.substr(std::min(rest.size(), rest.find_first_not_of(' ')));
}

void net(CommandContext& c, const CommandLine& a) { c.platform.set_net(a.word(1) == "on"); }

void fb(CommandContext& c, const CommandLine& a) {
  if (a.word(1) == "status") {
    if (a.size() < 3) throw a.usage();
    c.platform.set_fb_status(rest_trimmed(a, 2));
  } else if (a.word(2) == "none" && a.size() == 3) {
    c.platform.set_fb_me({});
  } else {
    // Only a bare "none" clears the profile: "fb me none Bob" has four words, so it comes here and
    // sets the id to none.
    c.platform.set_fb_me({{"id", a.word(2)}, {"name", rest_trimmed(a, 3)}});
  }
}

void ads(CommandContext& c, const CommandLine& a) {
  if (a.word(1) == "interstitial") {
    c.platform.set_interstitial_ready(a.word(2) == "on");
    return;
  }
  long long n = a.integer(2, "banner height");
  if (n < 0 || n > 100000) throw CommandError("ads banner_height: 0 to 100000");
  c.platform.set_banner_height(int(n));
}

void share(CommandContext& c, const CommandLine& a) {
  ShareResult r;
  if (a.word(2) == "completed") {
    long long n = a.integer(3, "activity");
    // Checked while still a long long, because the cast to int below could change a larger value.
    if (n < INT_MIN || n > INT_MAX) throw CommandError("bad activity: " + a.word(3));
    r.completed = true;
    r.activity = int(n);
    r.activity_text = a.rest(4);
  }
  c.platform.finish_share(std::move(r));
}

void gs(CommandContext& c, const CommandLine& a) {
  c.platform.set_game_services(a.word(1), a.word(2) == "on" || a.word(2) == "succeeds");
}

void http(CommandContext& c, const CommandLine& a) {
  // Comes first because it may throw: then no argument is read, no answer is given and no frame
  // runs.
  c.platform.check_http_waiting();
  // These values stand for "http fail", which skips the block below and answers with -1 and an
  // empty body.
  int status = -1;
  std::string body;
  if (a.word(1) == "reply") {
    long long v = a.integer(2, "status");
    if (v == 0 || v < -999 || v > 999) throw CommandError("http reply: status must be a non-zero number of at most three digits");
    status = int(v);
    body = unescape(a.rest(3));
  }
  c.platform.answer_http(status, body);
  c.game.frame();
}

void settle(CommandContext& c, const CommandLine& a) {
  long long max = a.size() > 1 ? a.integer(1, "frame count") : 600;
  // The condition is tested before each frame, so nothing runs when no reply is outstanding or max
  // is zero or less. Reaching max ends the command without an error.
  for (long long i = 0; i < max && (c.platform.http_busy() || c.game.replies_waiting()); ++i) {
    c.game.frame();
    // The max keeps the speed passed on at 1 or more, even if the room reports zero.
    c.platform.wait_frame(std::max(1, c.game.room_speed()));
  }
}

// One object per line, flushed at once so that a program reading through a pipe gets the answer
// before it sends its next command.
void state(CommandContext& c, const CommandLine&) { c.out << c.platform.state(c.game).dump() << '\n' << std::flush; }

void shot(CommandContext& c, const CommandLine& a) { c.platform.shot(a.word(1)); }
}  // namespace

const std::vector<Command>& platform_commands() {
  static const std::vector<Command> table = {
      {"net", {"on|off"}, net},
      {"ads", {"interstitial on|off", "banner_height N"}, ads},
      {"fb", {"status TEXT", "me ID NAME", "me none"}, fb},
      {"share", {"finish completed N TEXT", "finish cancelled"}, share},
      {"gs", {"signedin on|off", "available on|off", "signin succeeds|fails"}, gs},
      {"settle", {"[MAX]"}, settle},
      {"http", {"reply STATUS BODY", "fail"}, http},
      {"state", {""}, state},
      {"shot", {"FILE"}, shot},
  };
  return table;
}

}  // namespace q
