/*
 * Turns recorded draw calls into a flat buffer of numbers and strings and hands it to the page,
 * either as a frame for the canvas or as a picture to encode as PNG. end_frame() keeps the last
 * buffer drawn and skips the page when nothing has changed. Pictures asked for later go through
 * the same rasteriser as immediate ones, wait in waiting_ under an id, move to ready_ when the
 * page answers, and reach their callbacks from poll_pictures().
 */
#include "platform/web/web_renderer.h"

#include <cstdlib>

#include "platform/web/js_bridge.h"

namespace q {
namespace {
// Each call: kind, then its fields; a string is (offset, length) into the string buffer.
//  sprite:     0 name frame x y sx sy angle alpha tint width height
//  text:       1 text font x y halign valign color alpha line_sep wrap clip
//  rect:       2 x1 y1 x2 y2 color outline
//  round_rect: 3 x1 y1 x2 y2 radius color
void add_string(OpBuffer& b, const std::string& s) {
  // The offset is taken before the bytes are appended: after "abc", a string "de" is written as 3,
  // 2.
  b.nums.push_back(double(b.strings.size()));
  b.nums.push_back(double(s.size()));
  b.strings += s;
}
}  // namespace

// Red sits in the top byte, so bright colours turn negative as an int: opaque white is 0xFFFFFFFF,
// which is -1.
int rgba(Color c) { return int((unsigned(c.r) << 24) | (unsigned(c.g) << 16) | (unsigned(c.b) << 8) | c.a); }

void OpBuffer::add(const std::vector<DrawCall>& calls, bool screen_only) {
  for (const DrawCall& c : calls) {
    // A frame takes only calls made on the screen itself, whose canvas is -1; the rasteriser
    // passes false because its job holds just the calls it needs.
    if (screen_only && c.canvas != -1) continue;
    switch (c.kind) {
      case DrawCall::Kind::sprite: {
        const SpriteDraw& d = c.sprite;
        nums.push_back(0);
        add_string(*this, d.sprite);
        nums.insert(nums.end(), {double(d.frame), d.x, d.y, d.scale_x, d.scale_y, d.angle, d.alpha,
                                 double(rgba(d.blend)), d.width, d.height});
        break;
      }
      case DrawCall::Kind::text:
        nums.push_back(1);
        add_string(*this, c.text);
        add_string(*this, c.style.font);
        nums.insert(nums.end(), {c.x, c.y, double(int(c.style.halign)), double(int(c.style.valign)),
                                 double(rgba(c.style.color)), c.style.alpha, c.style.line_sep, c.style.wrap_width,
                                 c.style.clip_width});
        break;
      case DrawCall::Kind::rect:
        nums.insert(nums.end(), {2, c.x, c.y, c.x2, c.y2, double(rgba(c.color)), c.outline ? 1.0 : 0.0});
        break;
      case DrawCall::Kind::round_rect:
        nums.insert(nums.end(), {3, c.x, c.y, c.x2, c.y2, c.radius, double(rgba(c.color))});
        break;
    }
  }
}

WebRenderer::WebRenderer() {
  set_rasteriser([this](const RasterJob& job) {
    OpBuffer ops;
    ops.add(job.calls, false);
    // Ids start at 1, so a later_ of 0 means the PNG is wanted within this call. Otherwise the
    // empty string returned here is no failure; later_started_ carries the outcome.
    if (later_) {
      later_started_ = qw_raster_later(later_, ops.nums.data(), int(ops.nums.size()), ops.strings.c_str(), job.width,
                                       job.height, rgba(job.clear), job.x, job.y, job.w, job.h) != 0;
      return std::string();
    }
    int length = 0;
    char* png = qw_raster(ops.nums.data(), int(ops.nums.size()), ops.strings.c_str(), job.width, job.height,
                          rgba(job.clear), job.x, job.y, job.w, job.h, &length);
    if (!png) return std::string();
    std::string out(png, std::size_t(length));
    std::free(png);
    return out;
  });
}

template <class Draw>
void WebRenderer::later(Draw draw, PictureDone done) {
  const int id = next_picture_++;
  later_ = id;
  later_started_ = false;
  // The draw reaches the rasteriser before it returns, so later_ needs to be set only around this
  // call. If the rasteriser does not run or the page refuses, later_started_ stays false and the
  // callback gets an empty picture at once.
  draw();
  later_ = 0;
  if (later_started_)
    waiting_.emplace(id, std::move(done));
  else
    done(std::string());
}

void WebRenderer::canvas_png_later(int canvas, int x, int y, int w, int h, PictureDone done) {
  later([&] { canvas_png(canvas, x, y, w, h); }, std::move(done));
}

void WebRenderer::screenshot_png_later(PictureDone done) {
  later([&] { screenshot_png(); }, std::move(done));
}

void WebRenderer::picture_done(int id, std::string png) {
  // Only queued here; the callback runs in poll_pictures(), at a point the game chooses.
  if (waiting_.count(id)) ready_.emplace_back(id, std::move(png));
}

void WebRenderer::poll_pictures() {
  // The queue is moved out first, and each entry leaves waiting_ before its callback runs, so a
  // callback may ask for another picture without disturbing this loop.
  auto ready = std::move(ready_);
  ready_.clear();
  for (auto& [id, png] : ready) {
    auto it = waiting_.find(id);
    if (it == waiting_.end()) continue;
    PictureDone done = std::move(it->second);
    waiting_.erase(it);
    done(std::move(png));
  }
}

void WebRenderer::end_frame() {
  RecordingRenderer::end_frame();
  if (hidden_) return;
  OpBuffer ops;
  ops.add(last_frame(), true);
  // The clear colour is compared separately because it is not part of the ops: a new background
  // alone still needs a draw.
  if (!dirty_ && ops == drawn_ && clear_color() == drawn_clear_) return;
  qw_draw(ops.nums.data(), int(ops.nums.size()), ops.strings.c_str(), rgba(clear_color()));
  drawn_ = std::move(ops);
  drawn_clear_ = clear_color();
  dirty_ = false;
  ++frames_drawn_;
}

bool WebRenderer::load_sprite_png(const std::string& name, const std::string& png_bytes) {
  // The page gets the bytes only once the base class has accepted them.
  if (!RecordingRenderer::load_sprite_png(name, png_bytes)) return false;
  qw_sprite_png(name.c_str(), png_bytes.data(), int(png_bytes.size()));
  return true;
}

void WebRenderer::forget_sprite(const std::string& name) { qw_sprite_release(name.c_str()); }

void WebRenderer::set_hidden(bool hidden) {
  hidden_ = hidden;
  if (!hidden) dirty_ = true;
}

}  // namespace q
