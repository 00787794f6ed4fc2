/*
 * Builds a reply's head as text appended to the caller's buffer, with the date passed in so that
 * one cached by DateField can serve many replies.
 */
#include "server/http_reply.h"

#include <boost/beast/http.hpp>

#include <charconv>

namespace q::server {

std::string_view DateField::now() {
  std::time_t t = std::time(nullptr);
  if (t != second_) {
    second_ = t;
    std::tm tm{};
    gmtime_r(&t, &tm);
    size_ = std::strftime(text_, sizeof text_, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  }
  // The view points into text_, so a later call that sees a new second overwrites what it shows;
  // use it before then.
  return {text_, size_};
}

void write_head(std::string& out, const ReplyHead& head, std::string_view date) {
  namespace http = boost::beast::http;
  // Twenty digits hold the largest 64-bit value, so to_chars has room to spare.
  char digits[24];
  auto number = [&](std::size_t v) {
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, std::size_t(end - digits));
  };
  out += "HTTP/1.1 ";
  number(std::size_t(head.status));
  out += ' ';
  out += http::obsolete_reason(http::int_to_status(unsigned(head.status)));
  out += "\r\nServer: quillaro-server\r\nDate: ";
  out += date;
  out += "\r\nContent-Type: ";
  out += head.content_type;
  if (head.status != 304 && head.status != 204) {
    out += "\r\nContent-Length: ";
    number(head.content_length);
  }
  if (head.status == 405) out += "\r\nAllow: GET, HEAD";
  if (head.headers)
    for (const auto& [name, value] : *head.headers) {
      out += "\r\n";
      out += name;
      out += ": ";
      out += value;
    }
  if (!head.keep_alive) out += "\r\nConnection: close";
  out += "\r\n\r\n";
}

}  // namespace q::server
