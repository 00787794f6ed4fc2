// Images from an address (the ranking rows' avatars), the real way: fetched through an Http of
// their own, so that their replies never reach the game's objects; checked against the limits
// from the PNG header alone; decoded on a worker thread; made a sprite on the game thread in
// poll(). The desktop uses it with the SDL decoder, the driver's `--http real` with the
// renderer's own loader.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "platform/images.h"
#include "platform/renderer.h"

namespace q {

class EventLog;

struct PngSize {
  std::uint32_t w = 0, h = 0;
};
// The size that a PNG's header announces; nothing when the bytes do not begin as a PNG does.
std::optional<PngSize> png_size(std::string_view bytes);

struct ImageLimits {
  std::uint32_t max_side = 1024;  // an avatar is small; a "PNG bomb" announces itself here
};

// Turns checked PNG bytes into a sprite in two halves.
class ImageDecoder {
 public:
  struct Picture {
    virtual ~Picture() = default;
  };
  virtual ~ImageDecoder() = default;
  // On the worker thread: nullptr when the bytes are no picture.
  virtual std::unique_ptr<Picture> decode(const std::string& png) = 0;
  // On the game thread.
  virtual bool install(const std::string& sprite, std::unique_ptr<Picture> picture) = 0;
  virtual void remove(const std::string& sprite) {}
  // On the worker thread, as it ends.
  virtual void thread_ends() {}
};

// Leaves the decoding to the renderer's own loader, on the game thread (no SDL needed).
class RendererPngDecoder : public ImageDecoder {
 public:
  // The renderer may be given later, before the first poll() of the images.
  explicit RendererPngDecoder(Renderer* renderer = nullptr) : renderer_(renderer) {}
  void use(Renderer& renderer) { renderer_ = &renderer; }
  std::unique_ptr<Picture> decode(const std::string& png) override;
  bool install(const std::string& sprite, std::unique_ptr<Picture> picture) override;

 private:
  Renderer* renderer_;
};

class HttpImages : public Images {
 public:
  // `log`, when given, records each load as {"image": ADDRESS}.
  HttpImages(Http& fetcher, ImageDecoder& decoder, ImageLimits limits = {}, EventLog* log = nullptr);
  ~HttpImages() override;
  HttpImages(const HttpImages&) = delete;
  HttpImages& operator=(const HttpImages&) = delete;

  void load(const std::string& url, const std::string& sprite) override;
  ImageState state(const std::string& sprite) const override;
  void release(const std::string& sprite) override;
  void poll() override;
  int in_flight() const;  // loads not yet ready or failed
  bool busy() const override { return in_flight() > 0; }
  void set_log(EventLog* log) { log_ = log; }

 private:
  struct Entry {
    ImageState state = ImageState::loading;
    long long ticket = 0;  // a newer load of the same name makes older results stale
  };
  struct Job {
    long long ticket;
    std::string sprite, bytes;
  };
  struct Done {
    long long ticket;
    std::string sprite;
    std::unique_ptr<ImageDecoder::Picture> picture;
  };
  bool current(const std::string& sprite, long long ticket) const;
  void fail(const std::string& sprite, long long ticket);
  void work();

  Http& http_;
  ImageDecoder& decoder_;
  ImageLimits limits_;
  EventLog* log_;
  std::map<std::string, Entry> entries_;
  std::map<int, std::pair<std::string, long long>> requests_;  // by request id
  long long next_ticket_ = 1;

  std::mutex mutex_;  // guards jobs_, done_, stop_
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<Done> done_;
  bool stop_ = false;
  std::thread worker_;  // started at the first picture to decode
};

}  // namespace q
