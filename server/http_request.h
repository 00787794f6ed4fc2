// What the HTTP layer checks and rewrites of a request before the service sees it. Beast
// parses; these close the gaps a smuggled request would use.
#pragma once
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace q::server {

// The most a request head may take, from the request line to its closing blank line.
inline constexpr std::size_t kHeadLimit = 8 * 1024;

// Why a parsed head must get 400 and the connection closed, or "" when it may be served: a
// Transfer-Encoding that does not end in chunked (its body's end cannot be known, so what
// follows could run as a second request), or an HTTP/1.1 request without exactly one Host.
std::string framing_fault(const boost::beast::http::request_header<>& head);

// "http://host/p?q" becomes "/p?q" (and "http://host" becomes "/"); any other target is
// returned as it is.
std::string origin_form(std::string_view target);

}  // namespace q::server
