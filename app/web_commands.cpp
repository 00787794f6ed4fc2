/*
 * Runs one line of the driver's language on the page and returns what it printed as a string.
 * Handlers reach the page's services through WebScripted, which acts on them or throws
 * CommandError; web_command() turns an exception into an error line.
 */
#include "app/web_commands.h"

#include <sstream>

#include "app/state_json.h"
#include "app/web_app.h"
#include "platform/base64.h"

namespace q {

void WebScripted::refuse(const char* what) {
  throw CommandError(std::string(what) + ": the page runs the desktop's stand-ins, which the script does not answer");
}

void WebScripted::set_net(bool on) { app_.device().set_connected(on); }

void WebScripted::finish_share(ShareResult r) { app_.share().finish(std::move(r)); }

// The http command calls this first, so its throw keeps the empty answer_http() from being
// reached.
void WebScripted::check_http_waiting() { throw CommandError("http: the page's requests go to the network"); }

bool WebScripted::http_busy() const { return app_.http().in_flight() > 0; }

nlohmann::ordered_json WebScripted::state(Game& g) {
  return game_state(g, app_.files(), app_.log(), app_.http().pending());
}

void WebScripted::shot(const std::string&) {
  std::string png = app_.renderer().screenshot_png();
  if (png.empty()) throw CommandError("shot: the screen could not be read");
  shot_ = "data:image/png;base64," + base64_encode(png);
}

std::string web_command(WebApp& app, WebScripted& scripted, const std::string& line) {
  std::ostringstream out;
  CommandContext c{app.game(), app.catalog(), scripted, out};
  try {
    run_command(line, c);
  } catch (const std::exception& e) {
    // Text printed before the failure is kept, ahead of the error.
    return out.str() + "error: " + e.what() + "\n";
  }
  app.after_command();
  return out.str() + scripted.take_shot();
}

}  // namespace q
