// A frame's drawing as recorded calls, one type for every renderer that keeps a frame: the
// headless one for tests and `shot`, the desktop's to draw only a frame that changed, and a
// page's to hand a whole frame over at once.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/renderer.h"

namespace q {

struct DrawCall {
  enum class Kind { sprite, text, rect, round_rect } kind = Kind::sprite;
  SpriteDraw sprite;                // Kind::sprite
  double x = 0, y = 0;              // text position; rectangle corner
  double x2 = 0, y2 = 0, radius = 0;
  std::string text;
  TextStyle style;                  // Kind::text
  Color color;                      // rectangles
  bool outline = false;
  int canvas = -1;                  // the canvas drawn into, -1 for the screen
};

DrawCall sprite_call(const SpriteDraw& d);
DrawCall text_call(double x, double y, std::string_view text, const TextStyle& style);
DrawCall rect_call(double x1, double y1, double x2, double y2, Color c, bool outline);
DrawCall round_rect_call(double x1, double y1, double x2, double y2, double radius, Color c);
// The call made again on another renderer.
void draw(const DrawCall& c, Renderer& into);

// A 64-bit FNV-1a hash of a frame's drawing, fed one field at a time: frames that hash alike
// draw alike.
class FrameHash {
 public:
  void add(std::string_view bytes);
  void add(double v);
  void add(std::int64_t v);
  void add(const Color& c);
  void add(const DrawCall& c);  // what it draws, not which canvas
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace q
