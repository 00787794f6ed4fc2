/*
 * Counts open connections in total and per address under one mutex, where an admit that returns
 * null must be matched by one release, and raises the process's descriptor limit.
 */
#include "server/connection_limits.h"

#include <sys/resource.h>

namespace q::server {

long raise_descriptor_limit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
  if (r.rlim_cur < r.rlim_max) {
    rlimit want = r;
    want.rlim_cur = r.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &want) == 0) r = want;
  }
  // An unlimited hard limit is not a count of descriptors; keep to a large one.
  return r.rlim_cur == RLIM_INFINITY || r.rlim_cur > (1u << 20) ? long(1) << 20 : long(r.rlim_cur);
}

const char* ConnectionLimits::admit(const std::string& address) {
  std::lock_guard lock(mu_);
  if (total_ >= total_cap_) return "connection_cap";
  // A new address starts at zero; with per_address_ 2, a third connection is refused and n stays
  // 2.
  int& n = by_address_[address];
  if (n >= per_address_) return "per_address_connections";
  ++n;
  ++total_;
  return nullptr;
}

void ConnectionLimits::release(const std::string& address) {
  std::lock_guard lock(mu_);
  auto it = by_address_.find(address);
  if (it == by_address_.end()) return;
  --total_;
  if (--it->second == 0) by_address_.erase(it);
}

}  // namespace q::server
