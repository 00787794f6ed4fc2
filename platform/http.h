// Asynchronous HTTP GET. Replies are collected by poll() and delivered by the game as events.
#pragma once
#include <string>
#include <vector>

namespace q {

struct HttpReply {
  int id = 0;
  int status = 0;  // transfer status: negative on failure, else the HTTP status code
  std::string url;
  std::string body;
};

class Http {
 public:
  virtual ~Http() = default;
  virtual int get(const std::string& url) = 0;
  virtual std::vector<HttpReply> poll() = 0;
  virtual int in_flight() const = 0;
};

}  // namespace q
