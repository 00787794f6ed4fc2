/*
 * Keeps the settings as trimmed text in a map filled from the compiled-in defaults. Those defaults
 * fix the set of keys, since set() replaces values but never adds a key.
 */
#include "runtime/settings.h"

#include <sstream>

namespace q {
namespace {
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}
}  // namespace

Settings::Settings() : values_(parse(default_settings_text())) {}

std::map<std::string, std::string> Settings::parse(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Only the first '=' splits, so "a = b=c" gives "a" the value "b=c"; a repeated key keeps its
    // last value.
    out[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  return out;
}

bool Settings::set(const std::string& key, const std::string& value) {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  it->second = value;
  return true;
}

const std::string& Settings::get(const std::string& key) const {
  // Static, so that the returned reference stays valid after the call.
  static const std::string empty;
  auto it = values_.find(key);
  return it == values_.end() ? empty : it->second;
}

}  // namespace q
