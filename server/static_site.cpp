/*
 * Answers GET requests with files from one folder, whose canonical path is fixed at construction.
 * A target is decoded and resolved to a real regular file inside that root, then a packed
 * neighbour replaces it if the client takes gzip. The tag is made from the file that will be sent,
 * and the body is read only when the client's own tag does not match. The root is the only state
 * kept, so each request looks at the disk afresh.
 */
#include "server/static_site.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "server/query.h"

namespace q::server {
namespace fs = std::filesystem;
namespace {

// The path of a target, %-decoded; nothing for a malformed escape or a NUL byte.
std::optional<std::string> decoded_path(std::string_view target) {
  // The query or fragment is cut off before decoding, so an encoded question mark stays in the
  // file name: "/a%3Fb?x=1" gives "/a?b".
  auto out = percent_decode(target.substr(0, target.find_first_of("?#")));
  if (!out || out->find('\0') != std::string::npos) return std::nullopt;
  return out;
}

// Compares whole components rather than characters, so a root of /srv/site does not take in
// /srv/site2/a. Both paths must already be canonical, because a ".." would be compared here as an
// ordinary name.
bool inside(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q)
    if (q == p.end() || *r != *q) return false;
  return true;
}

std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether an Accept-Encoding value takes gzip (a "q=0" refuses it).
bool takes_gzip(std::string_view accept) {
  std::size_t at = 0;
  while (at < accept.size()) {
    std::size_t end = accept.find(',', at);
    std::string_view item = accept.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? accept.size() : end + 1;
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    std::string_view name = item.substr(0, item.find(';'));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name != "gzip" && name != "*") continue;
    std::string_view params = item.substr(name.size());
    std::size_t qpos = params.find("q=");
    if (qpos != std::string_view::npos) {
      std::string_view v = params.substr(qpos + 2);
      // A zero weight may be written with decimals: "q=0.000" has no nonzero digit and refuses,
      // while "q=0.5" has one and accepts.
      if (v.substr(0, 1) == "0" && v.find_first_of("123456789") == std::string_view::npos) return false;
    }
    return true;
  }
  return false;
}

// Whether a If-None-Match list holds the tag (or "*").
bool matches(std::string_view list, const std::string& etag) {
  if (list.find('*') != std::string_view::npos) return !list.empty();
  std::size_t at = 0;
  while ((at = list.find(etag, at)) != std::string_view::npos) {
    std::size_t end = at + etag.size();
    // The tag must stand as a whole list entry. A slash may come before it, so the weak form
    // W/"..." matches too.
    bool starts = at == 0 || list[at - 1] == ' ' || list[at - 1] == ',' || list[at - 1] == '/';
    bool ends = end == list.size() || list[end] == ' ' || list[end] == ',';
    if (starts && ends) return true;
    at = end;
  }
  return false;
}

SiteReply not_found() {
  SiteReply r;
  r.status = 404;
  r.content_type = "text/plain; charset=utf-8";
  r.body = "not found\n";
  return r;
}
}  // namespace

StaticSite::StaticSite(const fs::path& folder) {
  std::error_code ec;
  // Links in the root itself are resolved here, since resolve() compares it with canonical file
  // paths.
  root_ = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(root_)) throw std::runtime_error("no site folder at " + folder.string());
}

// The slash in the prefix matters: "/app/top" goes to the endpoints, but "/apple.png" is the
// site's.
bool StaticSite::owns(std::string_view target) { return target.rfind("/app/", 0) != 0 && target != "/app"; }

std::string StaticSite::content_type(const fs::path& file) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},         {".webmanifest", "application/manifest+json"},
      {".json", "application/json"},         {".svg", "image/svg+xml"},
      {".png", "image/png"},                 {".ttf", "font/ttf"},
      {".css", "text/css; charset=utf-8"},   {".txt", "text/plain; charset=utf-8"},
      {".gz", "application/gzip"},
  };
  std::string ext = file.extension().string();
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}

std::optional<fs::path> StaticSite::resolve(std::string_view target) const {
  auto path = decoded_path(target);
  if (!path || path->empty() || path->front() != '/' || path->find('\\') != std::string::npos) return std::nullopt;
  if (*path == "/") *path = "/index.html";
  fs::path rel;
  std::size_t at = 1;
  // The bound includes the size so that a trailing slash yields one last empty segment: "/a/"
  // gives "a", then at is 3, equal to the size, and the empty segment is refused.
  while (at <= path->size()) {
    std::size_t end = path->find('/', at);
    if (end == std::string::npos) end = path->size();
    std::string seg = path->substr(at, end - at);
    // An empty segment (a trailing or doubled slash) names a folder: never listed.
    if (seg.empty() || seg == "." || seg == "..") return std::nullopt;
    rel /= seg;
    at = end + 1;
  }
  std::error_code ec;
  // canonical() fails for a name that does not exist, and the containment check must use its
  // result, since a link inside the folder may lead out of it.
  fs::path real = fs::canonical(root_ / rel, ec);  // symbolic links followed to where they lead
  if (ec || !inside(root_, real) || !fs::is_regular_file(real, ec)) return std::nullopt;
  return real;
}

SiteReply StaticSite::serve(std::string_view method, std::string_view target, std::string_view if_none_match,
                            std::string_view accept_encoding) const {
  if (method != "GET") {
    SiteReply r;
    r.status = 405;
    r.content_type = "text/plain; charset=utf-8";
    r.body = "method not allowed\n";
    return r;
  }
  auto file = resolve(target);
  if (!file) return not_found();
  fs::path sent = *file;
  bool gz = false;
  if (file->extension() != ".gz") {
    fs::path packed = *file;
    packed += ".gz";
    std::error_code ec;
    // The packed file may itself be a link, so it passes the same containment check as the plain
    // one.
    fs::path real = fs::canonical(packed, ec);
    if (!ec && inside(root_, real) && fs::is_regular_file(real, ec) && takes_gzip(accept_encoding)) {
      sent = real;
      gz = true;
    }
  }
  std::error_code ec;
  auto size = fs::file_size(sent, ec);
  auto mtime = fs::last_write_time(sent, ec);
  if (ec) return not_found();
  std::ostringstream tag;
  // The size and time are those of the file being sent, and "-gz" keeps the two encodings of one
  // name apart. A size of 4096 is written as 1000, in hex.
  tag << '"' << std::hex << size << '-' << mtime.time_since_epoch().count() << (gz ? "-gz" : "") << '"';
  SiteReply r;
  // Typed by the name asked for, not the packed one: app.wasm.gz sent for app.wasm stays
  // application/wasm.
  r.content_type = content_type(*file);
  r.headers = {{"ETag", tag.str()}, {"Cache-Control", "no-cache"}, {"X-Content-Type-Options", "nosniff"}};
  r.headers.emplace_back("Vary", "Accept-Encoding");
  if (matches(if_none_match, tag.str())) {
    r.status = 304;
    return r;
  }
  auto bytes = read_file(sent);
  if (!bytes) return not_found();
  r.body = std::move(*bytes);
  if (gz) r.headers.emplace_back("Content-Encoding", "gzip");
  return r;
}

}  // namespace q::server
