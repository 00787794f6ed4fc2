// The social login client: sign-in, its status, graph requests and the feed dialog.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace q {

class Facebook {
 public:
  virtual ~Facebook() = default;
  virtual void init() = 0;
  virtual void login(const std::vector<std::string>& permissions) = 0;
  virtual std::string login_status() = 0;  // "IDLE", "PROCESSING", "AUTHORISED", "FAILED", ...
  // A graph request; its answer arrives as a reply event with the given fields.
  virtual int graph_request(const std::string& path, const std::map<std::string, std::string>& params) = 0;
  virtual void feed_dialog(const std::map<std::string, std::string>& fields) = 0;
};

}  // namespace q
