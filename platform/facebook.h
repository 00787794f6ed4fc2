// The social login client: sign-in, its status, graph requests and the feed dialog.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace q {

class Facebook {
 public:
  using Fields = std::map<std::string, std::string>;
  virtual ~Facebook() = default;
  virtual void init() = 0;
  // login_type 0 is the client's default login. It runs on its own; login_status() follows it.
  virtual void login(const std::vector<std::string>& permissions, int login_type) = 0;
  virtual std::string login_status() = 0;  // "IDLE", "PROCESSING", "AUTHORISED", "FAILED", ...
  // A graph request: when its reply arrives the client puts the reply's fields into `into`.
  // The caller owns the map; one released before the reply is simply not filled.
  virtual void graph_request(const std::string& path, const std::string& method, std::weak_ptr<Fields> into) = 0;
  virtual void feed_dialog(const std::map<std::string, std::string>& fields) = 0;
  // A feed dialog with these fields may follow (its button is on the screen): a dialog the
  // game draws itself can make ready what it shows.
  virtual void expect_feed_dialog(const std::map<std::string, std::string>& fields) {}
  // Once a frame on the game thread, before the replies: finished requests fill their maps.
  virtual void poll() {}
  // A request is under way: a later poll() may answer it.
  virtual bool busy() const { return false; }
};

}  // namespace q
