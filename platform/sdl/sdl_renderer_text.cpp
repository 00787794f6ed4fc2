// Texts: rasterised by the text engine, cached by what they show, drawn at the pixel scale.
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>
#include <chrono>

#include "platform/sdl/sdl_renderer_parts.h"

namespace q {
namespace {
// The smallest rectangle holding every pixel with any cover (ARGB8888); empty when none.
SDL_Rect ink_box(SDL_Surface* s) {
  int left = s->w, right = -1, top = s->h, bottom = -1;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if (row[x] >> 24) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  if (right < 0) return SDL_Rect{0, 0, 0, 0};
  return SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}


// Marks that sit on the character before them: a cut never separates them from it.
bool joins_previous(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E) ||
         c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF);
}

// A frame that drew nothing has its whole budget to spare; a text takes about 0.3 ms to make.
constexpr double kWarmBudgetMs = 2;
constexpr int kWarmPatience = 30;  // frames that drew before a waiting text is made anyway
constexpr std::size_t kWarmKept = 64;  // texts remembered to be made again
}  // namespace

// [SECTION] text

SdlRenderer::TextBlock SdlRenderer::make_text(const std::string& font, std::string_view text, const TextStyle& style) {
  TextBlock block;
  block.density = text_->scale();
  const Face* face = text_->face(font);
  if (!face) return block;
  double e = text_->scale();
  TextLayout layout = text_->layout(*face, text, style.line_sep > 0 ? style.line_sep * e : style.line_sep,
                                   style.wrap_width > 0 ? style.wrap_width * e : style.wrap_width);
  if (style.clip_width > 0) {
    const double clip = style.clip_width * e;
    // A clipped text keeps to its one line: no "#" break and nothing past its column.
    std::string_view line = text.substr(0, text.find('#'));
    if (line.size() != text.size()) layout = text_->layout(*face, line, -1, -1);
    if (layout.width > clip) {
      std::vector<std::size_t> cuts;
      for (std::size_t i = 0; i < line.size();) {
        std::size_t at = i;
        if (!joins_previous(next_code_point(line, i)) && at > 0) cuts.push_back(at);
      }
      std::size_t lo = 0, hi = cuts.size();  // the longest prefix (or suffix) that fits, with its ellipsis
      TextLayout best = text_->layout(*face, "…", -1, -1);
      while (lo < hi) {
        std::size_t mid = (lo + hi + 1) / 2;
        std::string candidate = style.clip_start ? "…" + std::string(line.substr(cuts[cuts.size() - mid]))
                                                 : std::string(line.substr(0, cuts[mid - 1])) + "…";
        TextLayout l = text_->layout(*face, candidate, -1, -1);
        if (l.width <= clip) {
          lo = mid;
          best = std::move(l);
        } else {
          hi = mid - 1;
        }
      }
      layout = std::move(best);
    }
  }
  block.w = layout.width;
  block.h = layout.height;
  block.anchor_x = TextEngine::anchor_x(layout, style.halign);
  SDL_Surface* surface = text_->rasterise(layout, style.halign);
  if (!surface) return block;
  ++texts_rasterised_;
  // Most of a line box is empty above and below the letters; blending it nine times for
  // every outlined text is most of a frame's cost, so only the inked part is kept.
  block.ink = ink_box(surface);
  if (block.ink.w > 0) {
    SDL_Surface* inked = SDL_CreateRGBSurfaceWithFormat(0, block.ink.w, block.ink.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (inked) {
      SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
      SDL_BlitSurface(surface, &block.ink, inked, nullptr);
      block.texture = SDL_CreateTextureFromSurface(r_, inked);
      SDL_FreeSurface(inked);
    }
  }
  SDL_FreeSurface(surface);
  if (block.texture) {
    SDL_SetTextureBlendMode(block.texture, SDL_BLENDMODE_BLEND);
    block.bytes = std::size_t(block.ink.w) * std::size_t(block.ink.h) * 4;
  }
  return block;
}

void SdlRenderer::text(double x, double y, std::string_view text, const TextStyle& style) {
  if (discard_ || text.empty()) return;
  record(text_call(x, y, text, style));
}

void SdlRenderer::draw_text_now(double x, double y, std::string_view text, const TextStyle& style, double k) {
  if (!text_->ok()) {
    if (!warned_fonts_) std::fprintf(stderr, "quillaro: no Thai font found; text is not drawn\n");
    warned_fonts_ = true;
    return;
  }
  Uint8 a = alpha_byte(style.alpha, style.color.a);
  if (a == 0) return;
  TextBlock block;
  TextBlock* drawn = &block;
  if (text_limit_ == 0)
    block = make_text(style.font, text, style);
  else
    drawn = &cached_text(text_key(text, style), text, style);
  const std::size_t bytes_before = drawn->bytes;
  if (drawn->texture) {
    SDL_Texture* texture = drawn->texture;
    if (SDL_Texture* t = tinted(*drawn, style.color)) {
      texture = t;
    } else {
      SDL_SetTextureColorMod(texture, style.color.r, style.color.g, style.color.b);
    }
    SDL_SetTextureAlphaMod(texture, a);
    double top = style.valign == VAlign::top ? 0 : style.valign == VAlign::middle ? drawn->h / 2.0 : drawn->h;
    if (k == drawn->density) {
      // Whole pixels of the block's own size: the glyphs are copied, never resampled.
      SDL_Rect dst{int(std::lround(x * k)) - drawn->anchor_x + drawn->ink.x, int(std::lround(y * k - top)) + drawn->ink.y,
                   drawn->ink.w, drawn->ink.h};
      SDL_RenderCopy(r_, texture, nullptr, &dst);
    } else {
      double f = k / drawn->density;
      SDL_FRect dst{float(x * k + (drawn->ink.x - drawn->anchor_x) * f), float(y * k + (drawn->ink.y - top) * f),
                    float(drawn->ink.w * f), float(drawn->ink.h * f)};
      SDL_RenderCopyF(r_, texture, nullptr, &dst);
    }
  }
  if (text_limit_ == 0) {
    free_text(block);
  } else {
    text_bytes_ += drawn->bytes - bytes_before;
    trim_text_cache();
  }
}

// SDL's software renderer blends a white texture with a fast blit, but a tinted one through a
// generic blit that multiplies every pixel, several times slower; so a block drawn in colour
// keeps a copy made in that colour (nullptr: tint it as it is drawn).
SDL_Texture* SdlRenderer::tinted(TextBlock& block, Color c) {
  constexpr std::size_t kMostTints = 3;
  const Uint32 rgb = (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
  if (rgb == 0xFFFFFF) {
    SDL_SetTextureColorMod(block.texture, 255, 255, 255);
    return block.texture;
  }
  for (auto& [key, texture] : block.tints)
    if (key == rgb) return texture;
  if (block.tints.size() >= kMostTints || !software_) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, block.ink.w, block.ink.h);
  if (!t) return nullptr;
  SDL_Texture* before = SDL_GetRenderTarget(r_);
  bool ok = SDL_SetRenderTarget(r_, t) == 0;
  if (ok) {
    SDL_SetTextureBlendMode(block.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(block.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(block.texture, 255);
    ok = SDL_RenderCopy(r_, block.texture, nullptr, nullptr) == 0;
    SDL_SetTextureBlendMode(block.texture, SDL_BLENDMODE_BLEND);
  }
  SDL_SetRenderTarget(r_, before);
  if (!ok) {
    SDL_DestroyTexture(t);
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  block.tints.push_back({rgb, t});
  block.bytes += std::size_t(block.ink.w) * std::size_t(block.ink.h) * 4;
  return t;
}

void SdlRenderer::free_text(TextBlock& block) {
  if (block.texture) SDL_DestroyTexture(block.texture);
  for (auto& [rgb, texture] : block.tints) SDL_DestroyTexture(texture);
  block.texture = nullptr;
  block.tints.clear();
}

// Colour and alpha tint the cached white block, so they are not part of the key.
std::string SdlRenderer::text_key(std::string_view text, const TextStyle& style) {
  std::string key = style.font;
  key += '\x1f';
  key += char('0' + int(style.halign));
  key += std::to_string(style.line_sep) + '\x1f' + std::to_string(style.wrap_width) + '\x1f';
  key += std::to_string(style.clip_width) + (style.clip_start ? "<" : "") + '\x1f';
  key.append(text);
  return key;
}

// The block for the key, made if the cache lacks it; it stands first in the cache.
SdlRenderer::TextBlock& SdlRenderer::cached_text(const std::string& key, std::string_view text, const TextStyle& style) {
  auto hit = text_index_.find(key);
  if (hit != text_index_.end()) {
    text_lru_.splice(text_lru_.begin(), text_lru_, hit->second);
  } else {
    text_lru_.emplace_front(key, make_text(style.font, text, style));
    text_index_[key] = text_lru_.begin();
    text_bytes_ += text_lru_.front().second.bytes;
  }
  return text_lru_.front().second;
}

// [SECTION] texts made ahead

void SdlRenderer::warm_text(std::string_view text, const TextStyle& style) {
  if (text.empty() || text_limit_ == 0 || !text_->ok()) return;
  WarmText w{text_key(text, style), std::string(text), style};
  auto same = [&](const WarmText& o) { return o.key == w.key && o.style.color == w.style.color; };
  if (std::any_of(text_warmed_.begin(), text_warmed_.end(), same)) {
    if (!made(w) && std::none_of(text_ahead_.begin(), text_ahead_.end(), same))
      text_ahead_.push_back(std::move(w));  // made once, and evicted since
    return;
  }
  if (!made(w)) text_ahead_.push_back(w);
  text_warmed_.push_back(std::move(w));
  if (text_warmed_.size() > kWarmKept) text_warmed_.erase(text_warmed_.begin());
}

// In the cache, with its copy in its colour where one is kept.
bool SdlRenderer::made(const WarmText& w) const {
  auto hit = text_index_.find(w.key);
  if (hit == text_index_.end()) return false;
  const TextBlock& b = hit->second->second;
  const Uint32 rgb = (Uint32(w.style.color.r) << 16) | (Uint32(w.style.color.g) << 8) | w.style.color.b;
  return rgb == 0xFFFFFF || !b.texture || !software_ ||
         std::any_of(b.tints.begin(), b.tints.end(), [&](const auto& t) { return t.first == rgb; });
}

void SdlRenderer::make_warm_texts(bool idle) {
  if (text_ahead_.empty() || text_limit_ == 0) return text_ahead_.clear();
  if (!idle && ++warm_waited_ < kWarmPatience) return;
  const auto start = std::chrono::steady_clock::now();
  std::size_t made = 0;
  auto spent_ms = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); };
  // A frame that drew takes one, so that it grows by one text at most.
  while (made < text_ahead_.size() && (made == 0 || (idle && spent_ms() < kWarmBudgetMs))) {
    const WarmText& w = text_ahead_[made++];
    TextBlock& block = cached_text(w.key, w.text, w.style);
    const std::size_t bytes = block.bytes;
    if (block.texture) tinted(block, w.style.color);
    text_bytes_ += block.bytes - bytes;
  }
  text_ahead_.erase(text_ahead_.begin(), text_ahead_.begin() + std::ptrdiff_t(made));
  trim_text_cache();
  if (idle) warm_waited_ = 0;
}

void SdlRenderer::trim_text_cache() {
  // Never evicts the block just drawn, which stands at the front.
  while (text_lru_.size() > 1 && (text_lru_.size() > text_limit_ || text_bytes_ > text_byte_limit_)) {
    auto& [key, block] = text_lru_.back();
    free_text(block);
    text_bytes_ -= block.bytes;
    text_index_.erase(key);
    text_lru_.pop_back();
  }
}

void SdlRenderer::clear_text_cache() {
  for (auto& [key, block] : text_lru_)
    free_text(block);
  text_lru_.clear();
  text_index_.clear();
  text_bytes_ = 0;
  text_ahead_ = text_warmed_;  // made again, at the new scale
}

void SdlRenderer::set_text_cache_limit(std::size_t entries, std::size_t bytes) {
  text_limit_ = entries;
  text_byte_limit_ = bytes;
  if (entries == 0) {
    clear_text_cache();
    text_ahead_.clear();
  } else {
    trim_text_cache();
  }
}

}  // namespace q
