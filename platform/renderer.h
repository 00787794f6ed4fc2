// Drawing as the game asks for it: sprites by name and frame, shaped text, off-screen canvases.
// Implemented by the SDL front end and by the recording double in headless/.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace q {

struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};
inline constexpr Color kBlack{0, 0, 0, 255};
inline constexpr Color kWhite{255, 255, 255, 255};

enum class HAlign { left, center, right };
enum class VAlign { top, middle, bottom };

// Text drawing: "#" starts a new line; lines are `line_sep` pixels apart (top to top) when it
// is positive, else the font's own line height; a line wider than `wrap_width` (when positive)
// wraps at word boundaries.
struct TextStyle {
  std::string font;
  HAlign halign = HAlign::left;
  VAlign valign = VAlign::top;
  Color color = kBlack;
  double alpha = 1.0;
  double line_sep = -1;
  double wrap_width = -1;
  double clip_width = -1;  // when positive, a longer line is cut to fit and ends in "…"
  bool clip_start = false;  // ... or, when set, loses its start instead and begins with "…"
};

struct SpriteDraw {
  std::string sprite;
  int frame = 0;
  double x = 0, y = 0;  // where the sprite's origin lands
  double scale_x = 1, scale_y = 1;
  double angle = 0;     // degrees, counter-clockwise as on screen
  double alpha = 1;
  Color blend = kWhite;
  double width = 0, height = 0;  // when both are positive: stretched to this size, scale ignored
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void begin_frame(Color clear) = 0;
  virtual void sprite(const SpriteDraw& d) = 0;
  virtual void text(double x, double y, std::string_view text, const TextStyle& style) = 0;
  virtual void rect(double x1, double y1, double x2, double y2, Color c, bool outline) = 0;
  // A filled rectangle with rounded corners and smooth edges (dialogs, panels).
  virtual void round_rect(double x1, double y1, double x2, double y2, double radius, Color c) = 0;
  virtual void end_frame() = 0;

  // Sprites a screen may show later (what a tap on it brings up): their art is made ready off
  // the frame, so that the frame that first draws them does not wait for it.
  virtual void warm_sprites(const std::vector<std::string>& names) {}
  // The same for a text a sheet may soon draw in this style: made in frames with time to spare.
  virtual void warm_text(std::string_view text, const TextStyle& style) {}

  // An image loaded at run time (an avatar) becomes a sprite under the given name.
  virtual bool load_sprite_png(const std::string& name, const std::string& png_bytes) = 0;
  // The same for a picture too large to decode in a frame, to be drawn at `w` x `h` screen
  // pixels: decoded, and made that size, off the frame, it becomes the sprite in a later
  // frame's poll_pictures(); the name draws nothing meanwhile. False for what is no PNG.
  virtual bool load_sprite_png_later(const std::string& name, std::string png_bytes, double w, double h) {
    return load_sprite_png(name, png_bytes);
  }

  // Off-screen canvas: drawing between begin_canvas and end_canvas lands in it.
  virtual int create_canvas(int w, int h) = 0;
  virtual void begin_canvas(int canvas) = 0;  // cleared to transparent
  virtual void end_canvas() = 0;
  virtual bool save_canvas_png(int canvas, int x, int y, int w, int h, const std::string& path) = 0;
  virtual void free_canvas(int canvas) = 0;

  virtual bool save_screenshot_png(const std::string& path) = 0;
  // The same pictures as PNG bytes, for the game to store in its data folder ("" on failure).
  // The screenshot is the last whole frame shown.
  virtual std::string canvas_png(int canvas, int x, int y, int w, int h) = 0;
  virtual std::string screenshot_png() = 0;
  // The same pictures for sharing, where encoding would cost the frame: read as they stand
  // now, and handed to `done` once encoded, from poll_pictures() in a later frame. A renderer
  // with nowhere else to encode hands them over at once, inside the call.
  using PictureDone = std::function<void(std::string png)>;
  virtual void canvas_png_later(int canvas, int x, int y, int w, int h, PictureDone done) {
    done(canvas_png(canvas, x, y, w, h));
  }
  virtual void screenshot_png_later(PictureDone done) { done(screenshot_png()); }
  virtual void poll_pictures() {}
  // Art still being made or pictures still being encoded: a later frame draws something new
  // or hands a picture over by itself.
  virtual bool busy() const { return false; }
  // Turns off the application canvas: from then on the game draws straight to the screen.
  virtual void set_direct_draw() = 0;
};

}  // namespace q
