#include "platform/web/web_http.h"

#include <utility>

#include "platform/web/js_bridge.h"

namespace q {

bool web_fetchable(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

int WebHttp::get(const std::string& url) {
  int id = next_id_++;
  if (log) log->add("http", url);
  if (!web_fetchable(url)) {
    done_.push_back(HttpReply{id, -1, url, ""});  // as curl's "unsupported protocol"
    return id;
  }
  waiting_[id] = url;
  qw_http_get(id, url.c_str(), int(limits_.connect_timeout_ms), int(limits_.total_timeout_ms), int(limits_.max_body));
  return id;
}

void WebHttp::done(int id, int status, std::string body) {
  auto it = waiting_.find(id);
  if (it == waiting_.end()) return;
  done_.push_back(HttpReply{id, status, it->second, status > 0 ? std::move(body) : std::string()});
  waiting_.erase(it);
}

std::vector<HttpReply> WebHttp::poll() { return std::exchange(done_, {}); }

std::vector<std::string> WebHttp::pending() const {
  std::vector<std::string> out;
  for (const auto& [id, url] : waiting_) out.push_back(url);
  return out;
}

}  // namespace q
