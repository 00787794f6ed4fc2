/*
 * Carries a picture from request to sprite in stages: load() files a request under a fresh ticket,
 * poll() checks the reply's status and header size and queues the bytes, work() decodes them on
 * its own thread, and the same or a later poll() installs the result. jobs_, done_ and stop_ pass
 * between the threads under mutex_, while work() never touches entries_ or requests_, which
 * therefore need no lock. The ticket travels with the picture, and poll() compares it with the
 * entry before acting. Nothing advances unless poll() keeps being called.
 */
#include "platform/posix/http_images.h"

#include "platform/event_log.h"

namespace q {

std::optional<PngSize> png_size(std::string_view png) {
  static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  // The signature, then the IHDR chunk: length, type, width, height.
  if (png.size() < 24 || png.substr(0, kSignature.size()) != kSignature || png.substr(12, 4) != "IHDR")
    return std::nullopt;
  // Each byte goes through uint8_t, or a negative char would sign-extend over the higher ones; 00
  // 00 04 00 reads as 1024.
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
  };
  return PngSize{be32(16), be32(20)};
}

namespace {
struct PngBytes : ImageDecoder::Picture {
  std::string bytes;
};
}  // namespace

std::unique_ptr<ImageDecoder::Picture> RendererPngDecoder::decode(const std::string& png) {
  auto p = std::make_unique<PngBytes>();
  p->bytes = png;
  return p;
}

bool RendererPngDecoder::install(const std::string& sprite, std::unique_ptr<Picture> picture) {
  return renderer_ && renderer_->load_sprite_png(sprite, static_cast<PngBytes&>(*picture).bytes);
}

HttpImages::HttpImages(Http& fetcher, ImageDecoder& decoder, ImageLimits limits, EventLog* log)
    : http_(fetcher), decoder_(decoder), limits_(limits), log_(log) {}

// Jobs still queued are dropped, but a decode already running is waited for; the join must come
// before the members that work() uses are destroyed.
HttpImages::~HttpImages() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void HttpImages::load(const std::string& url, const std::string& sprite) {
  if (log_) log_->add("image", url);
  // Loading a name twice, say with tickets 1 and 2, leaves both requests running; the reply for 1
  // finds ticket 2 in the entry and is dropped.
  long long ticket = next_ticket_++;
  entries_[sprite] = Entry{ImageState::loading, ticket};
  requests_[http_.get(url)] = {sprite, ticket};
}

ImageState HttpImages::state(const std::string& sprite) const {
  auto it = entries_.find(sprite);
  return it == entries_.end() ? ImageState::failed : it->second.state;
}

void HttpImages::release(const std::string& sprite) {
  auto it = entries_.find(sprite);
  if (it == entries_.end()) return;
  if (it->second.state == ImageState::ready) decoder_.remove(sprite);
  // Erasing a loading entry cancels no request; its later result fails current() and is dropped.
  entries_.erase(it);
}

int HttpImages::in_flight() const {
  int n = 0;
  for (const auto& [name, e] : entries_) n += e.state == ImageState::loading;
  return n;
}

bool HttpImages::current(const std::string& sprite, long long ticket) const {
  auto it = entries_.find(sprite);
  return it != entries_.end() && it->second.ticket == ticket && it->second.state == ImageState::loading;
}

void HttpImages::fail(const std::string& sprite, long long ticket) {
  if (current(sprite, ticket)) entries_[sprite].state = ImageState::failed;
}

void HttpImages::poll() {
  for (auto& reply : http_.poll()) {
    auto req = requests_.find(reply.id);
    if (req == requests_.end()) continue;
    auto [sprite, ticket] = std::move(req->second);
    requests_.erase(req);
    if (!current(sprite, ticket)) continue;
    auto size = png_size(reply.body);
    if (reply.status < 200 || reply.status > 299 || !size || size->w == 0 || size->h == 0 ||
        size->w > limits_.max_side || size->h > limits_.max_side) {
      fail(sprite, ticket);
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(Job{ticket, sprite, std::move(reply.body)});
    }
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    wake_.notify_one();
  }
  std::vector<Done> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(done_);
  }
  for (auto& d : done) {
    if (!current(d.sprite, d.ticket)) continue;  // released or loaded anew meanwhile
    bool ok = d.picture && decoder_.install(d.sprite, std::move(d.picture));
    entries_[d.sprite].state = ok ? ImageState::ready : ImageState::failed;
  }
}

void HttpImages::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
    if (stop_) {
      lock.unlock();
      decoder_.thread_ends();
      return;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Decoding runs unlocked, so that poll() does not wait for a slow picture when it takes the
    // mutex.
    lock.unlock();
    auto picture = decoder_.decode(job.bytes);
    lock.lock();
    done_.push_back(Done{job.ticket, std::move(job.sprite), std::move(picture)});
  }
}

}  // namespace q
