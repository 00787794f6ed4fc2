// The browser Renderer: the game's drawing is recorded as the headless double records it, and
// each frame is handed to a 2D canvas in one call, only when its calls differ from the last
// frame drawn (or the canvas was resized or shown again).
//  - supports: sprites from art/*.svg (frame, origin, scale and flips, angle, alpha, tint),
//    text shaped by the browser in the shipped fonts (wrapping, "#" breaks, clipping with "…"),
//    rect, round_rect, canvases and screenshots as PNG, images loaded at run time.
//  - lacks: nothing the game asks for; canvases are drawn when their pixels are asked for.
//  - the canvas's backing store is its CSS size × devicePixelRatio; the game sees 640 × 1136.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/recording_renderer.h"

namespace q {

// Ops as the page draws them: numbers, with strings as offsets into one byte buffer.
struct OpBuffer {
  std::vector<double> nums;
  std::string strings;
  void add(const std::vector<DrawCall>& calls, bool screen_only);
  bool operator==(const OpBuffer&) const = default;
};

class WebRenderer : public RecordingRenderer {
 public:
  WebRenderer();
  void end_frame() override;
  bool load_sprite_png(const std::string& name, const std::string& png_bytes) override;
  // The page's canvas lost or changed its pixels: the next frame is drawn whatever it holds.
  void invalidate() { dirty_ = true; }
  // While hidden nothing is drawn; the frames still run.
  void set_hidden(bool hidden);
  long long frames_drawn() const { return frames_drawn_; }
  void forget_sprite(const std::string& name);

  // Pictures for sharing are drawn at once and encoded by the browser off the frame; each
  // comes back through picture_done and is handed over in a later frame's poll_pictures().
  void canvas_png_later(int canvas, int x, int y, int w, int h, PictureDone done) override;
  void screenshot_png_later(PictureDone done) override;
  void poll_pictures() override;
  bool busy() const override { return !waiting_.empty() || !ready_.empty(); }
  void picture_done(int id, std::string png);

 private:
  OpBuffer drawn_;
  Color drawn_clear_;
  bool dirty_ = true, hidden_ = false;
  long long frames_drawn_ = 0;
  // While a picture is asked for later, the rasteriser starts its encoding under this number
  // instead of encoding it in the call.
  int later_ = 0;
  bool later_started_ = false;
  int next_picture_ = 1;
  std::map<int, PictureDone> waiting_;
  std::vector<std::pair<int, std::string>> ready_;
  template <class Draw>
  void later(Draw draw, PictureDone done);
};

int rgba(Color c);

}  // namespace q
