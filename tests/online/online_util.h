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

// Requests for the address, counting from the `from`-th request of the run.
inline int count_http(Harness& h, const std::string& address, std::size_t from = 0) {
  const auto& asked = h.platform().http.requested();
  int n = 0;
  for (std::size_t i = from; i < asked.size(); ++i) n += asked[i] == address;
  return n;
}

}  // namespace q::test
