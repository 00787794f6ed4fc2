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

int HeadlessHttp::get(const std::string& url) {
  log_.add("http", url);
  requested_.push_back(url);
  HttpReply r;
  r.id = next_id_++;
  r.url = url;
  r.status = -1;  // no network
  if (responder) {
    auto answer = responder(url);
    if (answer) {
      r.status = answer->status;
      r.body = answer->body;
    } else {
      r.status = 0;
    }
  }
  pending_.push_back(r);
  return r.id;
}

void HeadlessHttp::deliver(int id, int status, const std::string& body) {
  for (auto& r : pending_)
    if (r.id == id && r.status == 0) {
      r.status = status;
      r.body = body;
    }
}

std::vector<HttpReply> HeadlessHttp::waiting() const {
  std::vector<HttpReply> out;
  for (const auto& r : pending_)
    if (r.status == 0) out.push_back(r);
  return out;
}

int RecordingHttp::get(const std::string& url) {
  if (log) log->add("http", url);
  return inner_.get(url);
}

std::vector<HttpReply> HeadlessHttp::poll() {
  std::vector<HttpReply> out;
  std::deque<HttpReply> waiting;
  for (auto& r : pending_) {
    if (r.status == 0)
      waiting.push_back(std::move(r));
    else
      out.push_back(std::move(r));
  }
  pending_ = std::move(waiting);
  return out;
}

void HeadlessImages::load(const std::string& url, const std::string& sprite) {
  log_.add("image", url);
  states_[sprite] = ImageState::loading;
}

ImageState HeadlessImages::state(const std::string& sprite) const {
  auto it = states_.find(sprite);
  return it == states_.end() ? ImageState::failed : it->second;
}

void HeadlessImages::finish(const std::string& sprite, bool ok) {
  auto it = states_.find(sprite);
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
  if (!me) return;
  for (auto& w : waiting_)
    if (auto map = w.lock()) *map = *me;
  waiting_.clear();
}
void HeadlessFacebook::feed_dialog(const std::map<std::string, std::string>& fields) {
  log_.add("facebook_feed", fields);
}

void HeadlessShare::share_image(const std::string& file, const std::string& text) {
  log_.add("share", EventLog::Json{{"file", file}, {"text", text}});
}

std::optional<ShareResult> HeadlessShare::take_finished() {
  if (finished_.empty()) return std::nullopt;
  ShareResult r = std::move(finished_.front());
  finished_.pop_front();
  return r;
}

void HeadlessGameServices::sign_in() {
  log_.add("game_services_sign_in", true);
  if (sign_in_succeeds) is_signed_in = true;
}
void HeadlessGameServices::post_score(const std::string& id, long long score) {
  log_.add("leaderboard_post", EventLog::Json{{"id", id}, {"score", score}});
}
void HeadlessGameServices::show_leaderboards() { log_.add("leaderboard_show", true); }

HeadlessPlatform::HeadlessPlatform(Files* files, Http* real_http, Images* real_images)
    : services{renderer, audio, files ? *files : memory_files, real_http ? *real_http : http,
               real_images ? *real_images : images, device, ads,
               legacy_ads, facebook, share, game_services, &log} {}

}  // namespace q
