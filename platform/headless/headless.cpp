/*
 * Doubles for the platform's services: what the game asks for is mostly written to the event log,
 * and the outcomes are set from outside through fields and calls such as deliver() and finish(). A
 * web request waits in pending_ while its status is 0; once it has another status, the next poll()
 * hands it over and forgets it.
 */
#include "platform/headless/headless.h"

namespace q {

void HeadlessAudio::play(const std::string& sound, int, bool) { log_.add("sound", sound); }

std::optional<std::string> MemoryFiles::read(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

bool MemoryFiles::write(const std::string& name, const std::string& bytes) {
  files[name] = bytes;
  ++writes;
  return true;
}

int HeadlessHttp::get(const std::string& url, std::size_t useful_bytes) {
  log_.add("http", url);
  requested_.push_back(url);
  Pending p{HttpReply{next_id_++, -1, url, "", false}, useful_bytes};  // -1: no network
  // There are three outcomes. Without a responder the -1 stands, so the next poll() reports a
  // failure; an answer from the responder is filled in now; a responder that returns nothing
  // leaves the request at 0, waiting for deliver().
  if (responder) {
    auto answered = responder(url);
    if (answered)
      answer(p, answered->status, answered->body);
    else
      p.reply.status = 0;
  }
  pending_.push_back(std::move(p));
  return pending_.back().reply.id;
}

void HeadlessHttp::answer(Pending& p, int status, const std::string& body) {
  p.reply.status = status;
  // With 4 useful bytes a body of 10 is cut to its first 4, while a body of exactly 4 is whole and
  // not marked as cut.
  p.reply.cut = p.useful_bytes != kWholeBody && body.size() > p.useful_bytes;
  p.reply.body = p.reply.cut ? body.substr(0, p.useful_bytes) : body;
}

// Touches only a request still waiting, so an unknown id, or one already answered, changes
// nothing.
void HeadlessHttp::deliver(int id, int status, const std::string& body) {
  for (auto& p : pending_)
    if (p.reply.id == id && p.reply.status == 0) answer(p, status, body);
}

std::vector<HttpReply> HeadlessHttp::waiting() const {
  std::vector<HttpReply> out;
  for (const auto& p : pending_)
    if (p.reply.status == 0) out.push_back(p.reply);
  return out;
}

void HeadlessHttp::screen_left() {
  // Replies already answered stay in the queue and still come out of the next poll().
  if (forget_on_leave) std::erase_if(pending_, [](const Pending& p) { return p.reply.status == 0; });
}

int RecordingHttp::get(const std::string& url, std::size_t useful_bytes) {
  // The log is optional; the request goes on to the inner client either way.
  if (log) log->add("http", url);
  return inner_.get(url, useful_bytes);
}

std::vector<HttpReply> HeadlessHttp::poll() {
  std::vector<HttpReply> out;
  // Unanswered requests move to a new queue in their old order, so they keep their turn for later
  // polls.
  std::deque<Pending> waiting;
  for (auto& p : pending_) {
    if (p.reply.status == 0)
      waiting.push_back(std::move(p));
    else
      out.push_back(std::move(p.reply));
  }
  pending_ = std::move(waiting);
  return out;
}

void HeadlessImages::load(const std::string& url, const std::string& sprite) {
  log_.add("image", url);
  // Loading a sprite again sets it back to loading, even if it was ready before.
  states_[sprite] = ImageState::loading;
}

ImageState HeadlessImages::state(const std::string& sprite) const {
  auto it = states_.find(sprite);
  // A sprite that was never asked for reads as failed, not as loading, so nobody waits for it.
  return it == states_.end() ? ImageState::failed : it->second;
}

void HeadlessImages::finish(const std::string& sprite, bool ok) {
  auto it = states_.find(sprite);
  // A sprite that was never loaded is left out, so finish() cannot invent a state for it.
  if (it != states_.end()) it->second = ok ? ImageState::ready : ImageState::failed;
}

void HeadlessDevice::open_url(const std::string& address) { log_.add("open", address); }

void HeadlessAdNetwork::start(const std::string& app_key) { log_.add("ad_start", app_key); }
void HeadlessAdNetwork::show(const std::string& placement) { log_.add("ad", placement); }

void HeadlessLegacyAds::show_banner(int x, int y, int index) {
  log_.add("banner", EventLog::Json{{"x", x}, {"y", y}, {"index", index}});
}
void HeadlessLegacyAds::show_interstitial() { log_.add("interstitial", true); }

void HeadlessFacebook::init() { log_.add("facebook_init", true); }
void HeadlessFacebook::login(const std::vector<std::string>& permissions, int) {
  log_.add("facebook_login", permissions);
}
void HeadlessFacebook::graph_request(const std::string& path, const std::string&, std::weak_ptr<Fields> into) {
  log_.add("facebook_graph", EventLog::Json{{"path", path}, {"params", EventLog::Json::object()}});
  waiting_.push_back(std::move(into));
}
void HeadlessFacebook::poll() {
  // While no profile is set the requests keep waiting; once there is one, the next poll() answers
  // them all.
  if (!me) return;
  for (auto& w : waiting_)
    if (auto map = w.lock()) *map = *me;
  // Requests whose map was released are dropped here too, unfilled.
  waiting_.clear();
}
void HeadlessFacebook::feed_dialog(const std::map<std::string, std::string>& fields) {
  log_.add("facebook_feed", fields);
}

void HeadlessShare::share_image(const std::string& file, const std::string& text) {
  log_.add("share", EventLog::Json{{"file", file}, {"text", text}});
}

std::optional<ShareResult> HeadlessShare::take_finished() {
  // Results leave oldest first, one a call.
  if (finished_.empty()) return std::nullopt;
  ShareResult r = std::move(finished_.front());
  finished_.pop_front();
  return r;
}

void HeadlessGameServices::sign_in() {
  log_.add("game_services_sign_in", true);
  // When sign-in is set to fail, the attempt is logged but the signed-in state stays as it was.
  if (sign_in_succeeds) is_signed_in = true;
}
void HeadlessGameServices::post_score(const std::string& id, long long score) {
  log_.add("leaderboard_post", EventLog::Json{{"id", id}, {"score", score}});
}
void HeadlessGameServices::show_leaderboards() { log_.add("leaderboard_show", true); }

// A null argument leaves the platform's own double in that place; an object given takes it over.
HeadlessPlatform::HeadlessPlatform(Files* files, Http* real_http, Images* real_images)
    : services{renderer, audio, files ? *files : memory_files, real_http ? *real_http : http,
               real_images ? *real_images : images, device, ads,
               legacy_ads, facebook, share, game_services, &log} {}

}  // namespace q
