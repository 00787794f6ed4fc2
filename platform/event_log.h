// What the game asked of the platform, in order: headless services and the game's own dialogs
// append here; the driver's `state` drains it. Each event is an object with one key.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace q {

class EventLog {
 public:
  using Json = nlohmann::ordered_json;
  void add(const std::string& key, Json value) {
    Json e = Json::object();
    e[key] = std::move(value);
    events_.push_back(std::move(e));
  }
  const std::vector<Json>& events() const { return events_; }
  std::vector<Json> drain() { return std::exchange(events_, {}); }
  bool contains(const std::string& key, const Json& value) const {
    for (const auto& e : events_)
      if (e.contains(key) && e[key] == value) return true;
    return false;
  }
  int count(const std::string& key) const {
    int n = 0;
    for (const auto& e : events_) n += e.contains(key);
    return n;
  }

 private:
  std::vector<Json> events_;
};

}  // namespace q
