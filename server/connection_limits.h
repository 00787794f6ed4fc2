// How many client connections the server holds: a cap per client address, so one address
// cannot take every descriptor, and a cap on them all below the process's descriptor limit.
#pragma once
#include <mutex>
#include <string>
#include <unordered_map>

namespace q::server {

// Raises the soft descriptor limit to the hard one and returns the soft limit now in force.
long raise_descriptor_limit();

class ConnectionLimits {
 public:
  ConnectionLimits(int per_address, long total) : per_address_(per_address), total_cap_(total) {}
  // Counts a new connection from `address` in; when a cap is reached, counts nothing and names
  // the cause ("per_address_connections" or "connection_cap").
  const char* admit(const std::string& address);
  void release(const std::string& address);

 private:
  int per_address_;
  long total_cap_;
  std::mutex mu_;
  long total_ = 0;
  std::unordered_map<std::string, int> by_address_;
};

}  // namespace q::server
