// Rectangles, outlined or filled, and rounded ones from cached corner discs.
#include "platform/sdl/sdl_renderer.h"

#include "platform/sdl/sdl_renderer_parts.h"

namespace q {
namespace {
constexpr int kMaxCornerRadius = 512;

// An opaque colour covers what is under it whether blended or not; a software renderer
// blends pixel by pixel, but fills without blending as fast as it copies memory.
SDL_BlendMode fill_blend(Color c) { return c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND; }
}  // namespace

// [SECTION] shapes

void SdlRenderer::rect(double x1, double y1, double x2, double y2, Color c, bool outline) {
  if (discard_ || c.a == 0) return;
  record(rect_call(x1, y1, x2, y2, c, outline));
}

void SdlRenderer::draw_rect_now(double x1, double y1, double x2, double y2, Color c, bool outline, double k) {
  SDL_FRect box{float(std::min(x1, x2) * k), float(std::min(y1, y2) * k), float(std::abs(x2 - x1) * k),
                float(std::abs(y2 - y1) * k)};
  SDL_SetRenderDrawBlendMode(r_, fill_blend(c));
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  if (!outline) {
    SDL_RenderFillRectF(r_, &box);
  } else if (k == 1) {
    SDL_RenderDrawRectF(r_, &box);
  } else {
    // One screen pixel wide at any scale.
    float t = float(k);
    SDL_FRect sides[4] = {{box.x, box.y, box.w, t}, {box.x, box.y + box.h - t, box.w, t},
                          {box.x, box.y + t, t, box.h - 2 * t}, {box.x + box.w - t, box.y + t, t, box.h - 2 * t}};
    SDL_RenderFillRectsF(r_, sides, 4);
  }
}

SDL_Texture* SdlRenderer::corner(int radius) {
  if (auto it = corners_.find(radius); it != corners_.end()) return it->second;
  if (corners_.size() >= 64) {
    for (auto& [r, t] : corners_) SDL_DestroyTexture(t);
    corners_.clear();
  }
  int side = 2 * radius;
  SDL_Surface* disc = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!disc) return nullptr;
  // Coverage of each pixel by the disc, from its centre's distance to the rim: a smooth edge.
  for (int y = 0; y < side; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(disc->pixels) + y * disc->pitch);
    for (int x = 0; x < side; ++x) {
      double dx = x + 0.5 - radius, dy = y + 0.5 - radius;
      double cover = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
      row[x] = (Uint32(std::lround(cover * 255)) << 24) | 0x00FFFFFFu;
    }
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, disc);
  SDL_FreeSurface(disc);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  corners_[radius] = t;
  return t;
}

void SdlRenderer::round_rect(double x1, double y1, double x2, double y2, double radius, Color c) {
  if (discard_ || c.a == 0) return;
  record(round_rect_call(x1, y1, x2, y2, radius, c));
}

void SdlRenderer::draw_round_rect_now(double x1, double y1, double x2, double y2, double radius, Color c, double k) {
  // Whole pixels, so the nine pieces meet exactly: no seams and no doubled alpha.
  int l = int(std::lround(std::min(x1, x2) * k)), t = int(std::lround(std::min(y1, y2) * k));
  int rt = int(std::lround(std::max(x1, x2) * k)), b = int(std::lround(std::max(y1, y2) * k));
  int w = rt - l, h = b - t;
  if (w <= 0 || h <= 0) return;
  int r = std::clamp(int(std::lround(radius * k)), 0, std::min({w / 2, h / 2, kMaxCornerRadius}));
  SDL_SetRenderDrawBlendMode(r_, fill_blend(c));
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
  SDL_Texture* disc = r > 0 ? corner(r) : nullptr;
  if (!disc) {
    SDL_Rect all{l, t, w, h};
    SDL_RenderFillRect(r_, &all);
    return;
  }
  SDL_SetTextureColorMod(disc, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(disc, c.a);
  const SDL_Rect src[4] = {{0, 0, r, r}, {r, 0, r, r}, {0, r, r, r}, {r, r, r, r}};
  const SDL_Rect dst[4] = {{l, t, r, r}, {rt - r, t, r, r}, {l, b - r, r, r}, {rt - r, b - r, r, r}};
  for (int i = 0; i < 4; ++i) SDL_RenderCopy(r_, disc, &src[i], &dst[i]);
  SDL_Rect middle{l + r, t, w - 2 * r, h}, left{l, t + r, r, h - 2 * r}, right{rt - r, t + r, r, h - 2 * r};
  for (const SDL_Rect* piece : {&middle, &left, &right})
    if (piece->w > 0 && piece->h > 0) SDL_RenderFillRect(r_, piece);
}

}  // namespace q
