#include "platform/ini_store.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace q {
namespace {
std::string trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return "";
  auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// A value must be a finite number and nothing else; anything else reads as missing.
bool parse_number(const std::string& text, double& out) {
  if (text.empty()) return false;
  std::string s = text;
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

IniStore::Section* find_section(IniStore::Contents& c, const std::string& name) {
  for (auto& s : c)
    if (s.name == name) return &s;
  return nullptr;
}
}  // namespace

IniStore::Contents IniStore::parse(const std::string& text) {
  Contents out;
  Section* current = nullptr;
  std::istringstream in(text);
  for (std::string raw; std::getline(in, raw);) {
    std::string line = trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        current = nullptr;  // a torn header: its keys belong to no section
        continue;
      }
      std::string name = trim(std::string_view(line).substr(1, line.size() - 2));
      current = find_section(out, name);
      if (!current) current = &out.emplace_back(Section{name, {}});
      continue;
    }
    auto eq = line.find('=');
    double v;
    if (!current || eq == std::string::npos || !parse_number(trim(line.substr(eq + 1)), v)) continue;
    std::string key = trim(line.substr(0, eq));
    if (key.empty()) continue;
    bool replaced = false;
    for (auto& kv : current->values)
      if (kv.first == key) kv.second = v, replaced = true;
    if (!replaced) current->values.emplace_back(key, v);
  }
  return out;
}

std::string IniStore::format_number(double v) {
  char buf[64];
  if (v == std::floor(v) && std::fabs(v) < 9e15)
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
  else
    std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string IniStore::format(const Contents& contents) {
  std::string out;
  for (const auto& s : contents) {
    out += "[" + s.name + "]\n";
    for (const auto& [k, v] : s.values) out += k + "=" + format_number(v) + "\n";
  }
  return out;
}

IniStore::Contents& IniStore::load(const std::string& file) {
  auto it = cache_.find(file);
  if (it != cache_.end()) return it->second;
  auto text = files_.read(file);
  return cache_[file] = text ? parse(*text) : Contents{};
}

double IniStore::read(const std::string& file, const std::string& section, const std::string& key,
                      double fallback) {
  if (auto* s = find_section(load(file), section))
    for (const auto& [k, v] : s->values)
      if (k == key) return v;
  return fallback;
}

bool IniStore::has(const std::string& file, const std::string& section, const std::string& key) {
  if (auto* s = find_section(load(file), section))
    for (const auto& kv : s->values)
      if (kv.first == key) return true;
  return false;
}

bool IniStore::write(const std::string& file, const std::string& section, const std::string& key,
                     double value) {
  return write_all(file, section, {{key, value}});
}

bool IniStore::write_all(const std::string& file, const std::string& section,
                         const std::vector<std::pair<std::string, double>>& values) {
  Contents& c = load(file);
  Section* s = find_section(c, section);
  if (!s) s = &c.emplace_back(Section{section, {}});
  for (const auto& [key, value] : values) {
    bool replaced = false;
    for (auto& kv : s->values)
      if (kv.first == key) kv.second = value, replaced = true;
    if (!replaced) s->values.emplace_back(key, value);
  }
  return files_.write(file, format(c));
}

}  // namespace q
