/*
 * Tracks each sprite's load in states_ from load() to the page's done(), while the picture itself
 * goes from the page straight to the sprite.
 */
#include "platform/web/web_images.h"

#include "platform/web/js_bridge.h"
#include "platform/web/web_renderer.h"

namespace q {

void WebImages::load(const std::string& url, const std::string& sprite) {
  if (log) log->add("image", url);
  if (!web_fetchable(url)) {
    states_[sprite] = ImageState::failed;
    return;
  }
  states_[sprite] = ImageState::loading;
  qw_image_get(url.c_str(), sprite.c_str(), int(limits_.total_timeout_ms), int(limits_.max_body));
}

ImageState WebImages::state(const std::string& sprite) const {
  auto it = states_.find(sprite);
  // A name never loaded, or released since, reads as failed, so nobody waits on it.
  return it == states_.end() ? ImageState::failed : it->second;
}

void WebImages::release(const std::string& sprite) {
  states_.erase(sprite);
  renderer_.forget_sprite(sprite);
}

void WebImages::done(const std::string& sprite, bool ok) {
  auto it = states_.find(sprite);
  // Only a load still in progress may change state; a late answer must not bring back a released
  // entry.
  if (it == states_.end() || it->second != ImageState::loading) {
    if (ok) renderer_.forget_sprite(sprite);  // released while it loaded
    return;
  }
  it->second = ok ? ImageState::ready : ImageState::failed;
}

}  // namespace q
