// Asynchronous HTTP GET. Replies are collected by poll() and delivered by the game as events.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace q {

// What a real client allows a request, on every backend alike.
struct HttpLimits {
  long connect_timeout_ms = 5000;
  long total_timeout_ms = 15000;           // a stalled server ends here
  std::size_t max_body = std::size_t(1) << 20;  // a larger body is a failure, never stored
};

struct HttpReply {
  int id = 0;
  int status = 0;  // transfer status: negative on failure, else the HTTP status code
  std::string url;
  std::string body;
  // The body went on past the bytes its request could use, and holds only those: whatever
  // stands at its very end may have been cut in the middle.
  bool cut = false;
};

class Http {
 public:
  // A request that can use only the first bytes of a reply says how many: a longer body is
  // kept up to there and marked cut, never failed, and the rest is not kept (the transfer may
  // end early). Every other request takes the whole body, within the cap.
  static constexpr std::size_t kWholeBody = std::size_t(-1);

  virtual ~Http() = default;
  int get(const std::string& url) { return get(url, kWholeBody); }
  virtual int get(const std::string& url, std::size_t useful_bytes) = 0;
  virtual std::vector<HttpReply> poll() = 0;
  virtual int in_flight() const = 0;
  // The game has left the screen whose objects sent the requests now in flight: nobody that
  // could read their replies remains. A real client lets them finish (a score submission
  // must still arrive); a scripted one may stop waiting for them.
  virtual void screen_left() {}
};

}  // namespace q
