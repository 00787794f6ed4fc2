// A harness on the online screens: the score server's replies and the social client's answers
// are set here as a scripted peer would give them.
#pragma once
#include <string>

#include "../screens/screens_util.h"

namespace q::test {

inline std::string top_list_body(int pieces) {
  std::string body;
  for (int i = 0; i < pieces; ++i) body += "id" + std::to_string(i) + "," + std::to_string(100 - i) + ",player " + std::to_string(i) + "|";
  return body;
}

inline int count_http(Harness& h, const std::string& address) {
  int n = 0;
  for (const auto& a : h.platform().http.requested()) n += a == address;
  return n;
}

}  // namespace q::test
