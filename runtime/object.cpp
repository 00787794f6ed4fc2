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
  return f < 0 ? f + frames : f;
}

Bounds Object::bounds() const {
  const Sprite* s = find_sprite(sprite);
  if (!s) return Bounds{x, y, x, y};
  double l = x - s->origin_x * scale, t = y - s->origin_y * scale;
  double r = l + s->width * scale, b = t + s->height * scale;
  return Bounds{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

void Object::draw_self(Game& g) const {
  if (sprite.empty()) return;
  SpriteDraw d;
  d.sprite = sprite;
  d.frame = frame();
  d.x = x, d.y = y;
  d.scale_x = d.scale_y = scale;
  d.angle = angle;
  d.alpha = alpha;
  g.draw_sprite(d);
}

}  // namespace q
