/*
 * Runs each request from get(), which files its address in waiting_ under a new id, through
 * done(), which moves it to done_ with the answer, to poll(), which hands over the queue and
 * leaves it empty.
 */
#include "platform/web/web_http.h"

#include <algorithm>
#include <utility>

#include "platform/web/js_bridge.h"

namespace q {

bool web_fetchable(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

int WebHttp::get(const std::string& url, std::size_t useful_bytes) {
  int id = next_id_++;
  if (log) log->add("http", url);
  if (!web_fetchable(url)) {
    done_.push_back(HttpReply{id, -1, url, "", false});  // as curl's "unsupported protocol"
    return id;
  }
  waiting_[id] = url;
  // With a cap of 1000, 5000 useful bytes become a keep of 1000; the whole-body marker becomes -1.
  const int keep = useful_bytes == kWholeBody ? -1 : int(std::min(useful_bytes, limits_.max_body));
  qw_http_get(id, url.c_str(), int(limits_.connect_timeout_ms), int(limits_.total_timeout_ms), int(limits_.max_body),
              keep);
  return id;
}

void WebHttp::done(int id, int status, std::string body, bool cut) {
  auto it = waiting_.find(id);
  // An id that is not waiting, such as one already answered, adds no second reply.
  if (it == waiting_.end()) return;
  const bool ok = status > 0;
  done_.push_back(HttpReply{id, status, it->second, ok ? std::move(body) : std::string(), ok && cut});
  waiting_.erase(it);
}

std::vector<HttpReply> WebHttp::poll() { return std::exchange(done_, {}); }

std::vector<std::string> WebHttp::pending() const {
  std::vector<std::string> out;
  for (const auto& [id, url] : waiting_) out.push_back(url);
  return out;
}

}  // namespace q
