/*
 * Keeps numbers in INI text files, with a parsed copy of each file in memory. Reads and writes
 * both go through load(), which parses a file on first use. A write changes the copy in memory
 * first, then formats the whole file again and stores it. While parsing, anything that a rewrite
 * would lose marks the file as damaged, and keep_damaged() must then copy its bytes before the
 * first write over it.
 */
#include "platform/ini_store.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/utf8.h"

namespace q {
namespace {
std::string_view trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool blank_or_comment(std::string_view rest) {
  rest = trim(rest);
  return rest.empty() || rest.front() == ';' || rest.front() == '#';
}

double clamp(double v) { return std::clamp(v, -IniStore::kLargest, IniStore::kLargest); }

// The pointer leads into the vector, so adding a section may invalidate it.
IniStore::Section* find_section(IniStore::Contents& c, std::string_view name) {
  for (auto& s : c)
    if (s.name == name) return &s;
  return nullptr;
}
}  // namespace

const double* IniStore::Section::find(std::string_view key) const {
  // The index is trusted only when it has one entry per value. A section built by hand with three
  // values has an empty index, 0 against 3, and is scanned instead.
  if (index.size() == values.size()) {
    auto it = index.find(std::string(key));
    return it == index.end() ? nullptr : &values[it->second].second;
  }
  for (const auto& kv : values)  // built by hand, without the index
    if (kv.first == key) return &kv.second;
  return nullptr;
}

void IniStore::Section::set(const std::string& key, double value) {
  if (index.size() != values.size()) {
    index.clear();
    // emplace keeps the first place of a repeated key, the same one the scan in find() would
    // return.
    for (std::size_t i = 0; i < values.size(); ++i) index.emplace(values[i].first, i);
  }
  // values.size() is the place the new pair is about to take, so it must be read before the
  // append.
  auto [it, added] = index.try_emplace(key, values.size());
  if (added)
    values.emplace_back(key, value);
  else
    values[it->second].second = value;
}

// Splits the text into a number token and a rest, which may hold only a comment, then checks the
// token's shape by hand before converting it. For `"12.5" ; x` the token is 12.5 and the rest is `
// ; x`, which passes; `1 2` leaves ` 2` and is refused.
std::optional<double> IniStore::parse_number(std::string_view text) {
  text = trim(text);
  std::string_view token, rest;
  if (!text.empty() && text.front() == '"') {
    auto close = text.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    token = trim(text.substr(1, close - 1));
    rest = text.substr(close + 1);
  } else {
    auto end = text.find_first_of(" \t;#");
    token = text.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : text.substr(end);
  }
  if (!blank_or_comment(rest)) return std::nullopt;
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  // Decimal only: digits, a fraction, an exponent; no "inf", no "nan", no hexadecimal.
  auto digits = [&](std::size_t at) {
    std::size_t n = 0;
    while (at + n < token.size() && std::isdigit(static_cast<unsigned char>(token[at + n]))) ++n;
    return n;
  };
  // `at` moves over each part in turn and must end at the token's end. In 1.5e3 it goes from 1
  // after the whole digits to 3 after the fraction and 5 after the exponent. Both `5.` and `.5`
  // pass, but a lone dot has no digits and fails.
  std::size_t whole = digits(0), at = whole, fraction = 0;
  if (at < token.size() && token[at] == '.') {
    fraction = digits(at + 1);
    at += 1 + fraction;
  }
  if (whole + fraction == 0) return std::nullopt;
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    std::size_t sign = at + 1 < token.size() && (token[at + 1] == '+' || token[at + 1] == '-');
    std::size_t exponent = digits(at + 1 + sign);
    if (exponent == 0) return std::nullopt;
    at += 1 + sign + exponent;
  }
  if (at != token.size()) return std::nullopt;
  // The shape is checked, so strtod reads nothing else (the game keeps the C locale, which
  // the writer's %.17g uses too). Out of range it gives HUGE_VAL, or a value near 0.
  double v = std::strtod(std::string(token).c_str(), nullptr);
  // An overflow such as 1e999 becomes twice the limit, so the clamp brings it to 999999999, with
  // the sign put back.
  if (!std::isfinite(v)) v = IniStore::kLargest * 2;  // clamped below
  return clamp(negative ? -v : v);
}

namespace {
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// UTF-16 with its byte-order mark, as UTF-8; false when some unit could not be decoded.
bool from_utf16(std::string_view in, bool little, std::string& out) {
  // An odd byte count means half a unit is left at the end; the loop skips it and the result is
  // reported as incomplete.
  bool whole = in.size() % 2 == 0;
  auto unit = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
    return little ? a | (b << 8) : (a << 8) | b;
  };
  out.reserve(in.size());
  for (std::size_t i = 0; i + 1 < in.size(); i += 2) {
    char32_t c = unit(i);
    // A high surrogate counts only with a low one after it; i + 3 makes sure both bytes of that
    // second unit exist. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < in.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner becomes the replacement character, so the original text
      // could not be written back.
      c = 0xFFFD;
      whole = false;
    }
    append_utf8(out, c);
  }
  return whole;
}

// The text as UTF-8 without its byte-order marks (an editor may add one to a file that
// already had one). `owned` holds it when it had to be converted.
std::string_view decoded(std::string_view text, std::string& owned, bool& whole) {
  // The returned view points into either the input or `owned`, so both must outlive it. `whole` is
  // only ever lowered here, which keeps an earlier failure.
  const bool le = text.substr(0, 2) == "\xFF\xFE", be = text.substr(0, 2) == "\xFE\xFF";
  if (le || be) {
    whole = from_utf16(text.substr(2), le, owned) && whole;
    text = owned;
  } else if (!valid_utf8(text)) {
    whole = false;
  }
  while (text.substr(0, 3) == kBom) text.remove_prefix(3);
  return text;
}
}  // namespace

IniStore::Contents IniStore::parse(std::string_view text, bool truncated, const Known* known, bool* understood) {
  bool whole = !truncated;
  // With no line break at all, rfind gives npos, and npos + 1 wraps to 0, so nothing is read.
  if (truncated) text = text.substr(0, text.rfind('\n') + 1);  // a cut last line is not read
  std::string owned;
  text = decoded(text, owned, whole);
  Contents out;
  std::unordered_map<std::string, std::size_t> sections;
  std::string current;
  bool in_section = false;
  std::size_t others = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    auto eol = text.find_first_of("\r\n", pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = trim(text.substr(pos, eol - pos));
    // CRLF is stepped over as one ending. On the last line eol may equal the size, where substr
    // gives an empty view and pos moves past the end.
    pos = eol + 1 + (text.substr(eol, 2) == "\r\n");
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      auto close = line.find(']');
      // A torn header: its keys belong to no section.
      in_section = close != std::string_view::npos && blank_or_comment(line.substr(close + 1));
      if (in_section) current = trim(line.substr(1, close - 1));
      whole = whole && in_section;
      continue;
    }
    auto eq = line.find('=');
    std::string_view key = eq == std::string_view::npos ? std::string_view{} : trim(line.substr(0, eq));
    // A line without `=` or with nothing before it has an empty key, and so no value; it is
    // refused below like a bad number.
    auto value = key.empty() ? std::nullopt : parse_number(line.substr(eq + 1));
    if (!in_section || !value) {
      whole = false;
      continue;
    }
    const bool is_known = known && current == known->section &&
                          std::find(known->keys.begin(), known->keys.end(), key) != known->keys.end();
    // Places are stored rather than pointers, since adding a section to `out` may move the others.
    // A header that appears twice leads to the same section.
    auto found = sections.find(current);
    Section* s = found == sections.end() ? nullptr : &out[found->second];
    // Checked before the limit, so repeating a key that is already held costs nothing even when
    // the limit is reached.
    if (s && s->find(key)) {
      s->set(std::string(key), *value);  // the last one wins
      continue;
    }
    // The limit counts distinct unknown keys over all sections: the 257th is dropped and the file
    // counts as damaged. Known keys pass regardless.
    if (!is_known && others >= kMaxOtherKeys) {
      whole = false;
      continue;
    }
    others += !is_known;
    if (!s) {
      sections.emplace(current, out.size());
      s = &out.emplace_back(Section{current, {}});
    }
    s->set(std::string(key), *value);
  }
  if (understood) *understood = whole;
  return out;
}

// The stamp is local time to the second, so two calls within a second give the same name;
// keep_damaged() tells them apart.
std::string IniStore::damaged_name(const std::string& file, long long when) {
  const std::time_t t = static_cast<std::time_t>(when);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return file + ".damaged-" + stamp;
}

std::string IniStore::format_number(double v) {
  // Clamping first keeps the cast to long long in range. Whole numbers print plainly, 3.0 as 3,
  // while others get 17 digits, enough to read back as the same double.
  v = clamp(v);
  char buf[64];
  if (v == std::floor(v))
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

// The reference stays valid while other files are added to the cache, but not after forget().
IniStore::File& IniStore::load(const std::string& file) {
  File& f = cache_[file];
  if (f.loaded) return f;
  FileRead r = files_.read_at_most(file, kMaxBytes);
  // `loaded` stays false, which makes write_all() refuse to store anything until a read succeeds.
  if (r.status == FileRead::Status::failed) return f;  // memory as it stands; read again next time
  auto k = known_.find(file);
  // The file wins over anything played from memory while it could not be read: that play
  // started from defaults, and writing it back would undo the player's progress.
  bool understood = true;
  f.contents = r.status == FileRead::Status::ok
                   ? parse(r.bytes, r.truncated, k == known_.end() ? nullptr : k->second, &understood)
                   : Contents{};
  // An absent file leaves `understood` true: it has no bytes to keep, so it can be written at
  // once.
  f.damaged = !understood;
  f.loaded = true;
  return f;
}

double IniStore::read(const std::string& file, const std::string& section, const std::string& key,
                      double fallback) {
  if (auto* s = find_section(load(file).contents, section))
    if (const double* v = s->find(key)) return *v;
  return fallback;
}

bool IniStore::has(const std::string& file, const std::string& section, const std::string& key) {
  auto* s = find_section(load(file).contents, section);
  return s && s->find(key);
}

bool IniStore::write(const std::string& file, const std::string& section, const std::string& key,
                     double value) {
  return write_all(file, section, {{key, value}});
}

bool IniStore::write_all(const std::string& file, const std::string& section,
                         const std::vector<std::pair<std::string, double>>& values) {
  File& f = load(file);
  Section* s = find_section(f.contents, section);
  if (!s) s = &f.contents.emplace_back(Section{section, {}});
  // Memory changes before any check, so the new values can be read even when storing fails.
  // Clamping here makes them equal to what a later parse would return.
  for (const auto& [key, value] : values) s->set(key, clamp(value));
  // The copy is attempted only for a file that was read and found damaged; if it fails, the bytes
  // on disk stay as they are.
  if (!f.loaded || (f.damaged && !keep_damaged(file))) return false;
  return files_.write(file, format(f.contents));
}

bool IniStore::keep_damaged(const std::string& file) {
  const std::string base = damaged_name(file, static_cast<long long>(std::time(nullptr)));
  std::string copy = base;
  // Tries the plain name, then -2 up to -100, so an earlier copy is not overwritten. If all are
  // taken, the write is refused.
  for (int n = 2; files_.exists(copy); ++n) {
    if (n > 100) return false;
    copy = base + "-" + std::to_string(n);
  }
  if (!files_.keep_copy(file, copy)) return false;
  // Cleared only once the copy exists, so after a failure the next write tries again.
  cache_[file].damaged = false;
  return true;
}

}  // namespace q
