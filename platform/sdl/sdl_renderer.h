// The desktop Renderer: draws the 640 x 1136 screen at 1:1 into one target texture and, with a
// window, scales it into the window once per frame (letterboxed).
//  - sprites: every art/*.svg of the image table becomes a texture once, at construction;
//    frame, origin, alpha, blend, scale (negative flips) and angle.
//  - text: TextEngine layouts rasterised once into a white texture and tinted per draw; a
//    bounded least-recently-used cache keeps them, so an unchanged string is never rasterised
//    again (outlined text draws the same texture nine times).
//  - rect; round_rect from pre-rendered smooth corners; canvases; PNG screenshots.
//  - set_direct_draw: the screen is always drawn through the one target; nothing changes.
#pragma once
#include <SDL2/SDL.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/renderer.h"
#include "platform/sdl/text.h"

namespace q {

// The art folder: $QUILLARO_ART, else art/ next to the executable.
std::string find_art_folder();

// Where the screen lands in a window: scaled to fit, centred, bars on the long sides.
struct Letterbox {
  SDL_Rect dest{0, 0, 0, 0};
  double scale = 1;
  static Letterbox fit(int window_w, int window_h, int screen_w, int screen_h);
  // A window point in screen pixels (outside the screen it lands outside 0..w, 0..h).
  SDL_FPoint to_screen(double wx, double wy) const;
};

class SdlRenderer : public Renderer {
 public:
  static constexpr std::size_t kTextCacheEntries = 512;
  static constexpr std::size_t kTextCacheBytes = 48u << 20;

  // `window` may be nullptr: the frame then stays in the target (screenshots, tests).
  SdlRenderer(SDL_Renderer* renderer, SDL_Window* window, int width = 640, int height = 1136,
              const std::string& art_folder = find_art_folder());
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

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
  std::string canvas_png(int canvas, int x, int y, int w, int h) override;
  std::string screenshot_png() override;
  void set_direct_draw() override {}

  // [Desktop] The letterbox of the last presented frame, for mapping touches.
  Letterbox letterbox() const;
  // An image from SVG source under a name and frame (art, and sprites for tests).
  bool add_svg_sprite(const std::string& name, int frame, const std::string& svg, double origin_x, double origin_y);
  bool has_sprite(const std::string& name) const { return sprites_.count(name) > 0; }
  // A picture decoded elsewhere becomes the only frame of a sprite, origin top-left; the
  // surface is taken (and freed) either way.
  bool adopt_sprite_surface(const std::string& name, SDL_Surface* surface);
  void remove_sprite(const std::string& name);
  const std::vector<std::string>& missing_art() const { return missing_art_; }
  // The screen as drawn so far, as a surface (the caller frees it).
  SDL_Surface* read_screen() const;
  const TextEngine& text_engine() const { return text_; }

  // [Text cache] 0 entries turns it off: every text is rasterised on every draw.
  void set_text_cache_limit(std::size_t entries, std::size_t bytes = kTextCacheBytes);
  std::size_t text_cache_entries() const { return text_lru_.size(); }
  std::size_t text_cache_bytes() const { return text_bytes_; }
  long long texts_rasterised() const { return texts_rasterised_; }

 private:
  struct Image {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    double origin_x = 0, origin_y = 0;
  };
  struct TextBlock {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0, anchor_x = 0;  // the layout box
    SDL_Rect ink{0, 0, 0, 0};        // the texture: only the inked part of the box
    std::size_t bytes = 0;
  };
  struct Canvas {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
  };
  using TextList = std::list<std::pair<std::string, TextBlock>>;

  class ArtLoader;
  void take_art(ArtLoader& loader);
  bool set_image(const std::string& name, int frame, SDL_Surface* surface, double ox, double oy);
  TextBlock make_text(const std::string& font, std::string_view text, const TextStyle& style);
  void trim_text_cache();
  SDL_Texture* corner(int radius);
  SDL_Texture* current_target() const;
  bool save_texture_png(SDL_Texture* texture, SDL_Rect area, const std::string& path) const;
  std::string texture_png(SDL_Texture* texture, SDL_Rect area) const;

  SDL_Renderer* r_;
  SDL_Window* window_;
  int width_, height_;
  SDL_Texture* screen_ = nullptr;
  // Rasterising SVG is most of the start: it runs on SDL threads while the fonts load.
  std::unique_ptr<ArtLoader> art_;  // before text_, so it starts first
  TextEngine text_;
  std::unordered_map<std::string, std::vector<Image>> sprites_;
  std::vector<std::string> missing_art_;
  std::map<int, SDL_Texture*> corners_;  // a white disc of each radius, cut into four corners
  std::map<int, Canvas> canvases_;
  int next_canvas_ = 1;
  int canvas_ = 0;           // the canvas drawn into, 0 for the screen
  bool discard_ = false;     // drawing into a canvas that does not exist
  TextList text_lru_;        // most recently drawn first
  std::unordered_map<std::string, TextList::iterator> text_index_;
  std::size_t text_limit_ = kTextCacheEntries, text_byte_limit_ = kTextCacheBytes, text_bytes_ = 0;
  long long texts_rasterised_ = 0;
  bool warned_fonts_ = false;
};

}  // namespace q
