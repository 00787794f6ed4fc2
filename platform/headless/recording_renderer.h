// The headless renderer: keeps the draw calls of the frame being drawn and of the last whole
// frame, so tests can assert on what is drawn where and `shot` can replay a frame elsewhere.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/draw_list.h"
#include "platform/renderer.h"
#include "platform/screen.h"

namespace q {

class EventLog;

// Recorded drawing to be turned into a picture: `calls` drawn in order on a width x height
// image cleared to `clear`, and the area (x, y, w, h) of it kept.
struct RasterJob {
  std::vector<DrawCall> calls;
  int width = kScreenWidth, height = kScreenHeight;
  Color clear{0, 0, 0, 0};
  int x = 0, y = 0, w = kScreenWidth, h = kScreenHeight;
};
// Draws a job with a real renderer and returns the PNG bytes ("" on failure). The game library
// links no drawing library, so whoever has one (the desktop front end) hands it in.
using Rasteriser = std::function<std::string(const RasterJob&)>;

class RecordingRenderer : public Renderer {
 public:
  explicit RecordingRenderer(EventLog* log = nullptr) : log_(log) {}
  void begin_frame(Color clear) override;
  void sprite(const SpriteDraw& d) override;
  void text(double x, double y, std::string_view text, const TextStyle& style) override;
  void rect(double x1, double y1, double x2, double y2, Color c, bool outline) override;
  void round_rect(double x1, double y1, double x2, double y2, double radius, Color c) override;
  void end_frame() override;
  bool load_sprite_png(const std::string& name, const std::string& png_bytes) override;
  int create_canvas(int w, int h) override;
  void begin_canvas(int canvas) override;
  void end_canvas() override;
  bool save_canvas_png(int canvas, int x, int y, int w, int h, const std::string& path) override;
  void free_canvas(int canvas) override;
  bool save_screenshot_png(const std::string& path) override;
  // Without a rasteriser there is nothing to draw pictures with: both give "".
  std::string canvas_png(int canvas, int x, int y, int w, int h) override;
  std::string screenshot_png() override;
  void set_direct_draw() override;
  void set_rasteriser(Rasteriser r) { rasteriser_ = std::move(r); }

  const std::vector<DrawCall>& last_frame() const { return last_; }
  Color clear_color() const { return clear_; }
  // Replays the last whole frame into another renderer (the SDL one, for `shot`), with the
  // images loaded at run time that it draws.
  void replay(Renderer& into) const;

  // Texts drawn in the last frame, for tests.
  std::vector<const DrawCall*> texts() const;
  std::vector<const DrawCall*> sprites(const std::string& name) const;

  std::vector<std::string> saved_files;  // canvases and screenshots asked for
  bool direct_draw = false;
  int width = kScreenWidth, height = kScreenHeight;  // the screen a screenshot shows

 private:
  void record(DrawCall c);
  EventLog* log_;  // where the switch to direct drawing is recorded, when anyone listens
  std::vector<DrawCall> current_, last_;
  std::map<std::string, std::string> loaded_;  // PNG bytes by sprite name, the latest of each
  Color clear_, last_clear_;
  int canvas_ = -1;
  int next_canvas_ = 1;
  struct Canvas {
    int w = 0, h = 0;
    std::vector<DrawCall> calls;  // since it was last cleared
  };
  std::map<int, Canvas> canvases_;
  Rasteriser rasteriser_;
};

}  // namespace q
