/*
 * Derives what an object shows and covers from its state and the image table, and splits typed
 * text into keys. An unknown image counts as one frame with a zero-size box, so callers need no
 * test of their own.
 */
#include "runtime/object.h"

#include <algorithm>
#include <cmath>

#include "runtime/game.h"
#include "runtime/sprite.h"

namespace q {

int Object::frame() const {
  const Sprite* s = find_sprite(sprite);
  int frames = s ? std::max(1, s->frames) : 1;
  int f = int(std::floor(image_index)) % frames;
  // The % operator keeps the sign: with 4 frames, an index of -0.5 floors to -1 and becomes frame
  // 3.
  return f < 0 ? f + frames : f;
}

Bounds Object::bounds() const {
  const Sprite* s = find_sprite(sprite);
  if (!s) return Bounds{x, y, x, y};
  double l = x - s->origin_x * scale, t = y - s->origin_y * scale;
  double r = l + s->width * scale, b = t + s->height * scale;
  // A negative scale swaps the edges; sorting them keeps left <= right, which contains() relies
  // on.
  return Bounds{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

bool Object::moving(const Game& g) const {
  if (vspeed != 0 || busy(g)) return true;
  for (const Timer& t : timer)
    if (t > 0) return true;
  const Sprite* s = image_speed != 0 ? find_sprite(sprite) : nullptr;
  return s && s->frames > 1;  // a single frame looks the same whatever its index
}

SpriteDraw Object::self_draw() const {
  SpriteDraw d;
  d.sprite = sprite;
  d.frame = frame();
  d.x = x, d.y = y;
  d.scale_x = d.scale_y = scale;
  d.angle = angle;
  d.alpha = alpha;
  return d;
}

void Object::draw_self(Game& g) const {
  if (sprite.empty()) return;
  g.draw_sprite(self_draw());
}

}  // namespace q

namespace q {

std::vector<TypedKey> typed_keys(std::string_view s) {
  std::vector<TypedKey> out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xC3 means 2 and 0xE2 means 3, while a stray 0x80 gives 0.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool whole = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; whole && k < n; ++k) whole = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (!whole) {
      // Skips one byte only, so C3 41 loses the C3 but still yields "A".
      ++i;
      continue;
    }
    if (n > 1 || b >= 0x20) out.push_back({TypedKey::Kind::text, std::string(s.substr(i, n))});
    i += n;
  }
  return out;
}

}  // namespace q
