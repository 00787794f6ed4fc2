// The game's image table, generated from the SVG sources in art/ (art/sprites.cmake):
// name, frames, size and origin. The logic uses the sizes for touches; the front ends draw
// the same files.
#include <string>
#include <unordered_map>

#include "runtime/sprite.h"

namespace q {
namespace {
constexpr Sprite kSprites[] = {
#include "sprite_table.inc"
};
}  // namespace

std::span<const Sprite> sprite_table() { return kSprites; }

const Sprite* find_sprite(std::string_view name) {
  static const auto index = [] {
    std::unordered_map<std::string_view, const Sprite*> m;
    for (const auto& s : kSprites) m[s.name] = &s;
    return m;
  }();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace q
