// HTTP in the browser: fetch, with the desktop client's rules.
//  - supports: GET over http and https; the same body cap and time-outs; every failure as the
//    same negative status the desktop's client gives (-7 refused or unreachable, -28 time-out,
//    -63 a body over the cap, -1 another scheme); redirects are never followed; a request's
//    useful bytes, the rest of the body never read.
//  - lacks: the status of a redirect, which the browser hides: it is reported as 300.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/event_log.h"
#include "platform/http.h"

namespace q {

class WebHttp : public Http {
 public:
  explicit WebHttp(HttpLimits limits) : limits_(limits) {}
  using Http::get;
  int get(const std::string& url, std::size_t useful_bytes) override;
  std::vector<HttpReply> poll() override;
  int in_flight() const override { return int(waiting_.size() + done_.size()); }
  std::vector<std::string> pending() const;
  // [Page] a fetch ended.
  void done(int id, int status, std::string body, bool cut);
  EventLog* log = nullptr;  // where requests are recorded, when anyone listens

 private:
  HttpLimits limits_;
  int next_id_ = 1;
  std::map<int, std::string> waiting_;  // id → address
  std::vector<HttpReply> done_;
};

// Whether an address may be fetched at all: http or https.
bool web_fetchable(const std::string& url);

}  // namespace q
