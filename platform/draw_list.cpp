/*
 * Records drawing as DrawCall values, plays them back on a renderer and hashes them. The builders
 * set the fields their kind needs, and draw() and FrameHash::add() choose by that kind what to
 * read. A field newly used by a kind must therefore enter its builder, the playback and the hash,
 * or frames that differ would hash alike.
 */
#include "platform/draw_list.h"

#include <cstring>

namespace q {

DrawCall sprite_call(const SpriteDraw& d) {
  DrawCall c;
  c.kind = DrawCall::Kind::sprite;
  c.sprite = d;
  return c;
}

DrawCall text_call(double x, double y, std::string_view text, const TextStyle& style) {
  DrawCall c;
  c.kind = DrawCall::Kind::text;
  c.x = x, c.y = y;
  // The text is copied into the call, so the call may outlive the caller's view.
  c.text = text;
  c.style = style;
  return c;
}

DrawCall rect_call(double x1, double y1, double x2, double y2, Color col, bool outline) {
  DrawCall c;
  c.kind = DrawCall::Kind::rect;
  c.x = x1, c.y = y1, c.x2 = x2, c.y2 = y2;
  c.color = col;
  c.outline = outline;
  return c;
}

DrawCall round_rect_call(double x1, double y1, double x2, double y2, double radius, Color col) {
  DrawCall c = rect_call(x1, y1, x2, y2, col, false);
  c.kind = DrawCall::Kind::round_rect;
  c.radius = radius;
  return c;
}

void draw(const DrawCall& c, Renderer& into) {
  switch (c.kind) {
    case DrawCall::Kind::sprite: into.sprite(c.sprite); break;
    case DrawCall::Kind::text: into.text(c.x, c.y, c.text, c.style); break;
    case DrawCall::Kind::rect: into.rect(c.x, c.y, c.x2, c.y2, c.color, c.outline); break;
    case DrawCall::Kind::round_rect: into.round_rect(c.x, c.y, c.x2, c.y2, c.radius, c.color); break;
  }
}

void FrameHash::add(std::string_view bytes) {
  add(std::int64_t(bytes.size()));  // "ab","c" and "a","bc" differ
  for (unsigned char c : bytes) h_ = (h_ ^ c) * 0x100000001b3ull;
}
void FrameHash::add(std::int64_t v) {
  // Takes the bytes lowest first by shifting, so the result does not depend on the machine's byte
  // order.
  for (int i = 0; i < 8; ++i) h_ = (h_ ^ ((std::uint64_t(v) >> (8 * i)) & 0xFF)) * 0x100000001b3ull;
}
void FrameHash::add(double v) {
  std::int64_t bits = 0;  // not std::bit_cast: the browser build's library lacks it
  // Hashes the bits and not the value: 0.0 and -0.0 compare equal but hash differently.
  std::memcpy(&bits, &v, sizeof bits);
  add(bits);
}
// Each channel has its own eight bits: r 1 and g 2 with the others 0 give 1 + 512 = 513.
void FrameHash::add(const Color& c) { add(std::int64_t(c.r) | std::int64_t(c.g) << 8 | std::int64_t(c.b) << 16 | std::int64_t(c.a) << 24); }

void FrameHash::add(const DrawCall& c) {
  switch (c.kind) {
    case DrawCall::Kind::sprite: {
      const SpriteDraw& d = c.sprite;
      add(std::int64_t(c.kind));
      add(d.sprite);
      add(std::int64_t(d.frame));
      for (double v : {d.x, d.y, d.scale_x, d.scale_y, d.angle, d.alpha, d.width, d.height}) add(v);
      add(d.blend);
      break;
    }
    case DrawCall::Kind::text: {
      const TextStyle& s = c.style;
      add(std::int64_t(c.kind));
      add(c.text);
      add(s.font);
      // Both alignments share one number, the vertical from bit 4 up: horizontal 2 with vertical 1
      // gives 18.
      add(std::int64_t(s.halign) | std::int64_t(s.valign) << 4);
      add(s.color);
      for (double v : {c.x, c.y, s.alpha, s.line_sep, s.wrap_width, s.clip_width}) add(v);
      add(std::int64_t(s.clip_start));
      break;
    }
    case DrawCall::Kind::rect:
      // The outline flag sits at bit 8, clear of the kind: a filled rectangle gives 2, an outlined
      // one 258.
      add(std::int64_t(c.kind) | std::int64_t(c.outline) << 8);
      for (double v : {c.x, c.y, c.x2, c.y2}) add(v);
      add(c.color);
      break;
    case DrawCall::Kind::round_rect:
      add(std::int64_t(c.kind));
      for (double v : {c.x, c.y, c.x2, c.y2, c.radius}) add(v);
      add(c.color);
      break;
  }
}

}  // namespace q
