// A reply's head, written straight into a buffer the connection keeps: the status line, the
// fields every reply carries, a Date formatted once a second, and the reply's own fields.
#pragma once
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q::server {

// The Date field's value ("Fri, 25 Dec 2026 12:45:12 GMT"), formatted again only when the
// second has changed. One a thread.
class DateField {
 public:
  std::string_view now();

 private:
  std::time_t second_ = -1;
  char text_[32] = {};
  std::size_t size_ = 0;
};

struct ReplyHead {
  int status = 200;
  std::string_view content_type;
  std::size_t content_length = 0;  // the body's, also when the body is left out (HEAD)
  const std::vector<std::pair<std::string, std::string>>* headers = nullptr;
  bool keep_alive = true;
};

// Appends the head to `out`, through its closing blank line. A 304 and a 204 carry no
// Content-Length (they have no body, and a length would describe the one not sent).
void write_head(std::string& out, const ReplyHead& head, std::string_view date);

}  // namespace q::server
