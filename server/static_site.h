// The game's web site from a folder (`--web DIR`), served beside the score endpoints: every
// path outside /app/ is the site's; the endpoints keep theirs.
//  - supports: GET; a type for every file the site has (application/wasm and
//    application/manifest+json among them); ETag with If-None-Match (304); "no-cache", so a
//    browser asks again and a new version is never mixed with an old one; NAME.gz sent
//    instead of NAME to a client that takes gzip.
//  - refuses with 404: folders (no listings), names that do not exist, any path that would
//    leave the folder (".." segments, encoded or not, and symbolic links pointing out).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace q::server {

struct SiteReply {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

class StaticSite {
 public:
  // Throws std::runtime_error when `folder` is no folder.
  explicit StaticSite(const std::filesystem::path& folder);
  // Whether a request target belongs to the site rather than to the endpoints.
  static bool owns(std::string_view target);
  SiteReply serve(std::string_view method, std::string_view target, std::string_view if_none_match,
                  std::string_view accept_encoding) const;
  // The file a request target names, when it is one inside the folder.
  std::optional<std::filesystem::path> resolve(std::string_view target) const;

  static std::string content_type(const std::filesystem::path& file);

 private:
  std::filesystem::path root_;
};

}  // namespace q::server
