// Images loaded from an address in the browser: fetched with the HTTP rules (same cap and
// time-out, no redirects, http and https only) and decoded by the browser into a sprite; the
// bytes never pass through an <img>, so the canvas is never tainted.
#pragma once
#include <map>
#include <string>

#include "platform/event_log.h"
#include "platform/images.h"
#include "platform/web/web_http.h"

namespace q {

class WebRenderer;

class WebImages : public Images {
 public:
  WebImages(WebRenderer& renderer, HttpLimits limits) : renderer_(renderer), limits_(limits) {}
  void load(const std::string& url, const std::string& sprite) override;
  ImageState state(const std::string& sprite) const override;
  void release(const std::string& sprite) override;
  // [Page] a load ended: the picture is already the sprite's, or it failed.
  void done(const std::string& sprite, bool ok);
  EventLog* log = nullptr;  // where loads are recorded, when anyone listens

 private:
  WebRenderer& renderer_;
  HttpLimits limits_;
  std::map<std::string, ImageState> states_;
};

}  // namespace q
