#include "platform/curl/curl_http.h"

#include <curl/curl.h>

#include <algorithm>

namespace q {

struct CurlHttp::Transfer {
  CURL* easy = nullptr;
  HttpReply reply;
  std::size_t max_body = 0;
  bool cuts = false;  // a body past max_body is kept up to it, not failed
  bool too_large = false;
};

std::size_t CurlHttp::take_body(char* data, std::size_t size, std::size_t count, void* transfer) {
  auto* t = static_cast<Transfer*>(transfer);
  std::size_t n = size * count;
  if (t->reply.body.size() + n > t->max_body) {
    // Anything short of n makes libcurl end the transfer: the rest is never read.
    if (!t->cuts) {
      t->too_large = true;
      return 0;
    }
    t->reply.body.append(data, t->max_body - t->reply.body.size());
    t->reply.cut = true;
    return 0;
  }
  t->reply.body.append(data, n);
  return n;
}

// libcurl is opened by the first request, not with the client (curl_on_demand.cpp).
CurlHttp::CurlHttp(HttpLimits limits, std::string ca_file) : limits_(limits), ca_file_(std::move(ca_file)) {}

void CurlHttp::start() {
  if (started_) return;
  started_ = true;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
}

CurlHttp::~CurlHttp() {
  for (auto& [id, t] : transfers_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    curl_easy_cleanup(t->easy);
  }
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
  if (started_) curl_global_cleanup();
}

int CurlHttp::get(const std::string& url, std::size_t useful_bytes) {
  start();
  int id = next_id_++;
  auto t = std::make_unique<Transfer>();
  t->reply.id = id;
  t->reply.url = url;
  t->cuts = useful_bytes != kWholeBody;
  t->max_body = std::min(useful_bytes, limits_.max_body);
  t->easy = multi_ ? curl_easy_init() : nullptr;
  CURLcode bad = CURLE_OK;
  if (!t->easy) bad = CURLE_FAILED_INIT;
  auto set = [&](CURLoption o, auto v) {
    if (bad == CURLE_OK) bad = curl_easy_setopt(t->easy, o, v);
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);  // a redirect could lead away from the score server
  set(CURLOPT_CONNECTTIMEOUT_MS, limits_.connect_timeout_ms);
  set(CURLOPT_TIMEOUT_MS, limits_.total_timeout_ms);
  if (!t->cuts) set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.max_body));  // refused early when announced
  set(CURLOPT_NOSIGNAL, 1L);
  if (!ca_file_.empty()) set(CURLOPT_CAINFO, ca_file_.c_str());
  set(CURLOPT_WRITEFUNCTION, take_body);
  set(CURLOPT_WRITEDATA, t.get());
  set(CURLOPT_PRIVATE, t.get());
  if (bad == CURLE_OK && curl_multi_add_handle(static_cast<CURLM*>(multi_), t->easy) != CURLM_OK) bad = CURLE_FAILED_INIT;
  if (bad != CURLE_OK) {
    if (t->easy) curl_easy_cleanup(t->easy);
    t->reply.status = -int(bad);
    failed_.push_back(std::move(t->reply));
    return id;
  }
  transfers_.emplace(id, std::move(t));
  return id;
}

std::vector<HttpReply> CurlHttp::poll() {
  std::vector<HttpReply> out = std::move(failed_);
  failed_.clear();
  if (transfers_.empty()) return out;
  auto* multi = static_cast<CURLM*>(multi_);
  // Still connections cost a frame nothing: curl works only when one of its sockets is ready
  // or one of its own time-outs is due (a zero wait never waits).
  long due = -1;
  curl_multi_timeout(multi, &due);
  if (due != 0) {
    int ready = 0;
    curl_multi_wait(multi, nullptr, 0, 0, &ready);
    if (ready == 0) return out;
  }
  int running = 0;
  curl_multi_perform(multi, &running);
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
    CURLcode result = m->data.result;
    if (t->too_large) result = CURLE_FILESIZE_EXCEEDED;
    if (t->reply.cut && result == CURLE_WRITE_ERROR) result = CURLE_OK;  // ended by take_body
    if (result == CURLE_OK) {
      long code = 0;
      curl_easy_getinfo(m->easy_handle, CURLINFO_RESPONSE_CODE, &code);
      t->reply.status = int(code);
    } else {
      t->reply.status = -int(result);
      t->reply.body.clear();
    }
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    auto node = transfers_.extract(t->reply.id);
    out.push_back(std::move(node.mapped()->reply));
  }
  return out;
}

std::vector<std::string> CurlHttp::pending() const {
  std::map<int, std::string> by_id;
  for (const auto& [id, t] : transfers_) by_id[id] = t->reply.url;
  for (const auto& r : failed_) by_id[r.id] = r.url;
  std::vector<std::string> out;
  for (auto& [id, url] : by_id) out.push_back(std::move(url));
  return out;
}

}  // namespace q
