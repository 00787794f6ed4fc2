/*
 * Decides from a parsed head alone whether the request's end and host are clear enough to serve
 * it, and reduces an absolute target to its path and query.
 */
#include "server/http_request.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/rfc7230.hpp>

namespace q::server {

namespace http = boost::beast::http;

std::string framing_fault(const http::request_header<>& head) {
  auto codings = head.equal_range(http::field::transfer_encoding);
  if (codings.first != codings.second) {
    if (head.version() < 11) return "transfer-encoding in an HTTP/1.0 request";
    if (head.count(http::field::content_length) > 0) return "both transfer-encoding and content-length";
    // Several fields read as one list, in order.
    std::string_view last;
    // The last coding decides: "gzip, chunked" passes, while a "chunked" field followed by a
    // "gzip" field is refused.
    for (auto it = codings.first; it != codings.second; ++it)
      for (auto coding : http::token_list(it->value())) last = coding;
    if (!boost::beast::iequals(last, "chunked")) return "transfer-encoding does not end in chunked";
  }
  if (head.version() >= 11) {
    auto hosts = head.count(http::field::host);
    if (hosts == 0) return "no host";
    if (hosts > 1) return "more than one host";
  }
  return "";
}

std::string origin_form(std::string_view target) {
  std::string_view rest;
  for (std::string_view scheme : {"http://", "https://"})
    if (target.size() >= scheme.size() && boost::beast::iequals(target.substr(0, scheme.size()), scheme))
      rest = target.substr(scheme.size());
  if (rest.data() == nullptr) return std::string(target);
  auto path = rest.find_first_of("/?");
  if (path == std::string_view::npos) return "/";
  if (rest[path] == '?') return "/" + std::string(rest.substr(path));
  return std::string(rest.substr(path));
}

}  // namespace q::server
