// Build settings (addresses, ids, access codes, the ad key): compiled in from settings.ini,
// overridable per key at launch.
#pragma once
#include <map>
#include <optional>
#include <string>

namespace q {

const char* default_settings_text();

class Settings {
 public:
  Settings();  // the compiled-in defaults
  static std::map<std::string, std::string> parse(const std::string& text);
  // Returns false for a key that the build does not know.
  bool set(const std::string& key, const std::string& value);
  const std::string& get(const std::string& key) const;  // "" for an unknown key
  const std::map<std::string, std::string>& all() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace q
