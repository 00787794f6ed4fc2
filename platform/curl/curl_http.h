// The real HTTP client: libcurl's multi interface, driven by poll() once a frame on the game
// thread. Used by the desktop game and by the driver's `--http real`.
//
// Supports: GET over HTTP and HTTPS; every failure (refused, reset, DNS, TLS, time-out, a body
// over the cap, another protocol) as a negative status, -(libcurl's error code); a 3xx is
// handed back as it came, never followed; a request's useful bytes, the transfer ending once
// they are in. poll() never waits on the network.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/http.h"

namespace q {

class CurlHttp : public Http {
 public:
  // `ca_file`: the authorities trusted for HTTPS, in PEM; empty for the system's own.
  explicit CurlHttp(HttpLimits limits = {}, std::string ca_file = {});
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  using Http::get;
  int get(const std::string& url, std::size_t useful_bytes) override;
  std::vector<HttpReply> poll() override;
  int in_flight() const override { return int(transfers_.size() + failed_.size()); }
  // The addresses not yet answered, oldest first.
  std::vector<std::string> pending() const;

 private:
  struct Transfer;
  static std::size_t take_body(char* data, std::size_t size, std::size_t count, void* transfer);
  void start();
  bool started_ = false;
  void* multi_ = nullptr;
  HttpLimits limits_;
  std::string ca_file_;
  int next_id_ = 1;
  std::map<int, std::unique_ptr<Transfer>> transfers_;  // by id: oldest first
  std::vector<HttpReply> failed_;  // refused before they started, handed out at the next poll
};

}  // namespace q
