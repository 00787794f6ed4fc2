// A script played through the headless driver in this process, with its output read back.
#pragma once
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"

namespace q::test {

struct DriverRun {
  int code;
  std::vector<nlohmann::json> states;  // one for each `state` line, in order
  std::string err;
};

// The save folder is the caller's to prepare and to clear; the driver is gone on return.
inline DriverRun run_driver(const Options& o, const std::string& script) {
  Driver d(o);
  std::istringstream in(script);
  std::ostringstream out, err;
  DriverRun r{d.run(in, out, err), {}, err.str()};
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) r.states.push_back(nlohmann::json::parse(line));
  return r;
}

}  // namespace q::test
