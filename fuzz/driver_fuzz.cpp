// The headless driver on a save file and a script: the bytes up to the first NUL are
// save.ini, the rest is the script. Any input must end in a state or a clean error, never a
// crash. Counts are kept to three digits so that one input cannot run for minutes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/driver.h"
#include "fuzz/fuzz.h"

namespace {
std::string bounded_script(std::string_view text) {
  std::string out;
  int lines = 0;
  std::size_t pos = 0;
  while (pos < text.size() && lines < 40) {
    auto eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    int run = 0, longest = 0;
    for (char c : line) longest = std::max(longest, run = (c >= '0' && c <= '9') ? run + 1 : 0);
    if (longest > 3 || line.find("shot") != std::string_view::npos) continue;
    out.append(line) += '\n';
    ++lines;
  }
  return out;
}
}  // namespace

FUZZ_TARGET {
  static const std::string dir =
      (std::filesystem::temp_directory_path() / ("quillaro-fuzz-driver-" + std::to_string(getpid()))).string();
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto nul = in.find('\0');
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/save.ini", std::ios::binary) << in.substr(0, nul);
  q::Options o;
  o.headless = true;
  o.save_dir = dir;
  q::Driver driver(o);
  std::istringstream script(nul == std::string_view::npos ? std::string() : bounded_script(in.substr(nul + 1)));
  std::ostringstream out, err;
  const int code = driver.run(script, out, err);
  FUZZ_CHECK(code == 0 || code == 2);
  FUZZ_CHECK((code == 2) == (err.str().rfind("error: line ", 0) == 0));
  return 0;
}
