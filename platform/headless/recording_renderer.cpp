/*
 * Turns drawing calls into stored DrawCall records instead of pixels. Each drawing method builds a
 * record and hands it to record(), which tags it with the open canvas and adds it to the frame in
 * progress. end_frame() publishes that frame, and the queries, replay() and screenshot_png() read
 * only the published one. Pictures come from the rasteriser, which is handed the stored calls.
 */
#include "platform/headless/recording_renderer.h"

#include "platform/event_log.h"

namespace q {

void RecordingRenderer::begin_frame(Color clear) {
  current_.clear();
  clear_ = clear;
}

void RecordingRenderer::sprite(const SpriteDraw& d) { record(sprite_call(d)); }

void RecordingRenderer::text(double x, double y, std::string_view text, const TextStyle& style) {
  record(text_call(x, y, text, style));
}

void RecordingRenderer::rect(double x1, double y1, double x2, double y2, Color col, bool outline) {
  record(rect_call(x1, y1, x2, y2, col, outline));
}

void RecordingRenderer::round_rect(double x1, double y1, double x2, double y2, double radius, Color col) {
  record(round_rect_call(x1, y1, x2, y2, radius, col));
}

// The canvas gets its copy first, because the record is moved into the frame afterwards. Canvas
// drawing thus lands in both lists, and its tag keeps it out of screenshots and replays.
void RecordingRenderer::record(DrawCall c) {
  c.canvas = canvas_;
  if (auto it = canvases_.find(c.canvas); it != canvases_.end()) it->second.calls.push_back(c);
  current_.push_back(std::move(c));
}

void RecordingRenderer::end_frame() {
  // Pointers handed out by texts() and sprites() point into the old last_, so they dangle once
  // this frame is published.
  last_.swap(current_);
  current_.clear();
  last_clear_ = clear_;
}

bool RecordingRenderer::load_sprite_png(const std::string& name, const std::string& png_bytes) {
  static const std::string kSignature = "\x89PNG\r\n\x1a\n";
  // Input shorter than the signature compares unequal, so it is refused too.
  if (png_bytes.compare(0, kSignature.size(), kSignature) != 0) return false;
  loaded_[name] = png_bytes;
  return true;
}

int RecordingRenderer::create_canvas(int w, int h) {
  if (w <= 0 || h <= 0) return -1;
  // Ids start at 1 and are not reused, so none equals -1, which marks drawing to the screen.
  int id = next_canvas_++;
  canvases_[id] = Canvas{w, h, {}};
  return id;
}
void RecordingRenderer::begin_canvas(int canvas) {
  canvas_ = canvas;
  if (auto it = canvases_.find(canvas); it != canvases_.end()) it->second.calls.clear();
}
void RecordingRenderer::end_canvas() { canvas_ = -1; }
bool RecordingRenderer::save_canvas_png(int, int, int, int, int, const std::string& path) {
  saved_files.push_back(path);
  return true;
}
void RecordingRenderer::free_canvas(int canvas) {
  // Freeing the open canvas sends later drawing back to the screen.
  if (canvas_ == canvas) canvas_ = -1;
  canvases_.erase(canvas);
}
std::string RecordingRenderer::canvas_png(int canvas, int x, int y, int w, int h) {
  auto it = canvases_.find(canvas);
  if (!rasteriser_ || it == canvases_.end()) return {};
  return rasteriser_(RasterJob{it->second.calls, it->second.w, it->second.h, Color{0, 0, 0, 0}, x, y, w, h});
}
std::string RecordingRenderer::screenshot_png() {
  if (!rasteriser_) return {};
  RasterJob job{{}, width, height, last_clear_, 0, 0, width, height};
  for (const auto& c : last_)
    if (c.canvas == -1) job.calls.push_back(c);
  return rasteriser_(job);
}
bool RecordingRenderer::save_screenshot_png(const std::string& path) {
  saved_files.push_back(path);
  return true;
}
void RecordingRenderer::set_direct_draw() {
  direct_draw = true;
  if (log_) log_->add("direct_draw", true);
}

void RecordingRenderer::replay(Renderer& into) const {
  // Images go in before the frame begins, so every sprite drawn below already has its pixels.
  // Sprites without run-time bytes are left to the target renderer.
  for (const auto& c : last_) {
    auto png = c.kind == DrawCall::Kind::sprite ? loaded_.find(c.sprite.sprite) : loaded_.end();
    if (png != loaded_.end()) into.load_sprite_png(png->first, png->second);
  }
  into.begin_frame(last_clear_);
  for (const auto& c : last_) {
    if (c.canvas == -1) draw(c, into);  // canvases are not part of the screen
  }
  into.end_frame();
}

std::vector<const DrawCall*> RecordingRenderer::texts() const {
  std::vector<const DrawCall*> out;
  for (const auto& c : last_)
    if (c.kind == DrawCall::Kind::text) out.push_back(&c);
  return out;
}

std::vector<const DrawCall*> RecordingRenderer::sprites(const std::string& name) const {
  std::vector<const DrawCall*> out;
  for (const auto& c : last_)
    if (c.kind == DrawCall::Kind::sprite && c.sprite.sprite == name) out.push_back(&c);
  return out;
}

}  // namespace q
