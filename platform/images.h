// Loading a PNG image from an address as a drawable image (the ranking rows' avatars). A load
// runs in the background; once ready, the image draws as the sprite name it was given.
#pragma once
#include <string>

namespace q {

enum class ImageState { loading, ready, failed };

class Images {
 public:
  virtual ~Images() = default;
  virtual void load(const std::string& url, const std::string& sprite) = 0;
  // A name that was never loaded, or was released, reads as failed.
  virtual ImageState state(const std::string& sprite) const = 0;
  virtual void release(const std::string& sprite) = 0;
  // Once a frame on the game thread, before the replies: finished loads become sprites.
  virtual void poll() {}
  // A load is under way: a later poll() may finish it.
  virtual bool busy() const { return false; }
};

}  // namespace q
