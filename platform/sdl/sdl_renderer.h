// The desktop Renderer: records the screen's drawing of a frame, and draws and presents it only
// when it differs from the last frame drawn (a hash of the recorded calls). On a GPU the screen
// target holds the 640 x 1136 screen at the window's pixel scale and is copied into the window
// once; the software renderer draws straight into the window's own pixels instead, which saves
// the target's memory and a window-sized scaled copy at every present.
//  - skipping: same calls, same art, same window size → nothing drawn, nothing presented; a
//    hidden or minimised window presents nothing and draws only when its pixels are read.
//  - scale: the text and the art are made at the window's pixels per screen pixel (settled
//    after a resize; until then the frame is drawn at the old scale, stretched). On a GPU the
//    target stays at least 1:1 and is scaled down into a smaller window. The game,
//    screenshots and canvases see 640 x 1136 screen pixels throughout.
//  - sprites: art/*.svg rasterised on SDL threads when first drawn, the frame waiting for
//    them, or ahead of that when warmed; frame, origin, alpha, blend, scale (negative flips)
//    and angle. Pictures from PNG: at once, or decoded and sized off the frame.
//  - text: TextEngine layouts rasterised once into a white texture and tinted per draw (by
//    the software renderer, into a copy kept for each colour); a bounded least-recently-used
//    cache keeps them (outlined text draws one texture nine times). Texts a sheet will show
//    are warmed ahead, in frames that drew nothing.
//  - rect; round_rect from pre-rendered smooth corners; PNGs; canvases, drawn at once (at the
//    art's scale when frames go straight into the window, else 1:1).
//  - set_direct_draw: changes nothing; how the screen reaches the window is the renderer's own.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/draw_list.h"
#include "platform/letterbox.h"
#include "platform/renderer.h"
#include "platform/screen.h"
#include "platform/sdl/text.h"

namespace q {

// The art folder: $QUILLARO_ART, else art/ next to the executable.
std::string find_art_folder();

// Window pixels per screen pixel for a window's output: drawn straight into the window, its own
// (at least a quarter, the smallest window's); through a target, never below 1:1.
inline constexpr double kLeastPixelScale = 0.25;
double window_pixel_scale(int output_w, int output_h, int screen_w, int screen_h, bool into_window);

class ArtLoader;
class SdlRenderer;

// What a renderer can begin before SDL's video is up, and go on with while the window opens:
// the art files read (for a guessed pixel scale), the fonts found and opened, and the images
// of `warm` (the first screen's) rasterised, on SDL threads.
class RendererPreload {
 public:
  explicit RendererPreload(const std::string& art_folder = find_art_folder(), double scale = 1,
                           const std::vector<std::string>& warm = {});
  ~RendererPreload();
  // The art begun again for the scale the window will have, once that is known better.
  void retarget(double scale);
  RendererPreload(const RendererPreload&) = delete;
  RendererPreload& operator=(const RendererPreload&) = delete;

 private:
  friend class SdlRenderer;
  static int open_fonts(void* self);
  void ask_warm();
  std::unique_ptr<TextEngine> take_text();
  std::unique_ptr<ArtLoader> art_;
  std::vector<std::string> warm_;
  double scale_;
  std::unique_ptr<TextEngine> text_;
  SDL_Thread* fonts_ = nullptr;
};

class SdlRenderer : public Renderer {
 public:
  static constexpr std::size_t kTextCacheEntries = 512;
  static constexpr std::size_t kTextCacheBytes = 48u << 20;
  static constexpr int kSettleFrames = 12;  // a new window size must hold this long to rescale
  static constexpr int kArtPerFrame = 4;    // finished images turned into textures each frame

  // `window` may be nullptr: the frame then stays in the target (screenshots, tests). What
  // `preload` has begun is taken over (and begun again if its scale turns out wrong).
  SdlRenderer(SDL_Renderer* renderer, SDL_Window* window, int width = kScreenWidth, int height = kScreenHeight,
              const std::string& art_folder = find_art_folder(), RendererPreload* preload = nullptr);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  void begin_frame(Color clear) override;
  void sprite(const SpriteDraw& d) override;
  void text(double x, double y, std::string_view text, const TextStyle& style) override;
  void rect(double x1, double y1, double x2, double y2, Color c, bool outline) override;
  void round_rect(double x1, double y1, double x2, double y2, double radius, Color c) override;
  void end_frame() override;
  void warm_sprites(const std::vector<std::string>& names) override;
  void warm_text(std::string_view text, const TextStyle& style) override;
  bool load_sprite_png(const std::string& name, const std::string& png_bytes) override;
  bool load_sprite_png_later(const std::string& name, std::string png_bytes, double w, double h) override;
  int create_canvas(int w, int h) override;
  void begin_canvas(int canvas) override;
  void end_canvas() override;
  bool save_canvas_png(int canvas, int x, int y, int w, int h, const std::string& path) override;
  void free_canvas(int canvas) override;
  bool save_screenshot_png(const std::string& path) override;
  std::string canvas_png(int canvas, int x, int y, int w, int h) override;
  std::string screenshot_png() override;
  void canvas_png_later(int canvas, int x, int y, int w, int h, PictureDone done) override;
  void screenshot_png_later(PictureDone done) override;
  void poll_pictures() override;
  bool busy() const override;
  void set_direct_draw() override {}

  // [Desktop] The letterbox of the window's output, for mapping touches.
  Letterbox letterbox() const;
  // An image from SVG source under a name and frame (art, and sprites for tests).
  bool add_svg_sprite(const std::string& name, int frame, const std::string& svg, double origin_x, double origin_y);
  bool has_sprite(const std::string& name);
  // Whether the sprite's images are textures already, without asking for them.
  bool holds_sprite(const std::string& name) const;
  // How many images frames have had to wait for (rasterised, or finished, while they waited).
  long long art_waits() const { return art_waits_; }
  // Whether the art a preload began was for another scale, and made again.
  bool preload_wasted() const { return preload_wasted_; }
  // A picture decoded elsewhere becomes the only frame of a sprite, origin top-left; the
  // surface is taken (and freed) either way.
  bool adopt_sprite_surface(const std::string& name, SDL_Surface* surface);
  void remove_sprite(const std::string& name);
  // Every image of the table, waited for; those that could not be read.
  const std::vector<std::string>& missing_art();
  // The screen as drawn so far, 640 x 1136, as a surface (the caller frees it).
  SDL_Surface* read_screen();
  // The screen at its own size (pixel scale × the screen): the target, or the window's part.
  SDL_Surface* read_target();
  // Whether frames are drawn straight into the window (the software renderer), not a target.
  bool draws_into_window() const { return direct_; }
  const TextEngine& text_engine() const { return *text_; }

  // [Frames]
  long long frames_drawn() const { return frames_drawn_; }
  long long frames_presented() const { return frames_presented_; }
  // What the frame recorded last draws: frames that hash alike draw alike.
  std::uint64_t frame_hash() const { return hash_.value(); }
  double pixel_scale() const { return scale_; }
  // The next frame is drawn and presented whatever it holds (the window was exposed).
  void invalidate() { dirty_ = true; }
  // Every frame drawn and presented, as before frames were compared (benchmarks).
  void set_present_always(bool on) { present_always_ = on; }

  // [Text cache] 0 entries turns it off: every text is rasterised on every draw.
  void set_text_cache_limit(std::size_t entries, std::size_t bytes = kTextCacheBytes);
  std::size_t text_cache_entries() const { return text_lru_.size(); }
  std::size_t text_cache_bytes() const { return text_bytes_; }
  long long texts_rasterised() const { return texts_rasterised_; }
  std::size_t texts_to_warm() const { return text_ahead_.size(); }

 private:
  struct Image {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    // The size it is drawn at, in screen pixels: the texture's own, rounded to whole pixels,
    // would lose up to half a texture pixel (several screen pixels for soft art).
    double screen_w = 0, screen_h = 0;
    double origin_x = 0, origin_y = 0;
    bool opaque = false;  // drawn at full alpha, copied without blending
  };
  // What the art loader knows of an image: opaque, and soft (made from fewer pixels than it
  // is drawn at, with no detail finer than those: enlarged without interpolation).
  struct ImageKind {
    bool opaque, soft;  // no initialisers: a default argument of {} is all false
  };
  struct TextBlock {
    SDL_Texture* texture = nullptr;
    std::vector<std::pair<Uint32, SDL_Texture*>> tints;  // copies made in a colour, by its RGB
    int w = 0, h = 0, anchor_x = 0;  // the layout box, in the text engine's pixels
    SDL_Rect ink{0, 0, 0, 0};        // the texture: only the inked part of the box
    double density = 1;
    std::size_t bytes = 0;
  };
  struct Canvas {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;     // in screen pixels
    double density = 1;  // texture pixels per screen pixel
  };
  using TextList = std::list<std::pair<std::string, TextBlock>>;

  void take_art(bool wait_all, int most);
  void take_image(std::size_t i);
  void finish_art();
  void need_sprite(const std::string& name);
  bool set_image(const std::string& name, int frame, SDL_Surface* surface, double ox, double oy, double screen_w,
                 double screen_h, ImageKind kind = {});
  void images_changed(const std::string& name);
  void follow_window();
  void set_scale(double scale);
  SDL_Texture* make_target(double scale);
  void begin_screen();
  void flush();
  void record(DrawCall op);
  void draw_op(const DrawCall& op, double k);
  void draw_sprite_now(const SpriteDraw& d, double k);
  void draw_text_now(double x, double y, std::string_view text, const TextStyle& style, double k);
  void draw_rect_now(double x1, double y1, double x2, double y2, Color c, bool outline, double k);
  void draw_round_rect_now(double x1, double y1, double x2, double y2, double radius, Color c, double k);
  TextBlock make_text(const std::string& font, std::string_view text, const TextStyle& style);
  static std::string text_key(std::string_view text, const TextStyle& style);
  SDL_Texture* tinted(TextBlock& block, Color c);
  static void free_text(TextBlock& block);
  TextBlock& cached_text(const std::string& key, std::string_view text, const TextStyle& style);
  // Warmed texts are made once a frame is out: after one that drew nothing, or one a frame
  // on a screen that has not rested for a while.
  struct WarmAfterFrame {
    SdlRenderer& r;
    long long drawn;
    ~WarmAfterFrame() { r.make_warm_texts(r.frames_drawn_ == drawn); }
  };
  void make_warm_texts(bool idle);
  void clear_text_cache();
  void trim_text_cache();
  SDL_Texture* corner(int radius);
  SDL_Surface* read_texture(SDL_Texture* texture, int w, int h) const;
  SDL_Surface* read_canvas(int canvas, int x, int y, int w, int h, SDL_Rect& shown) const;
  SDL_Surface* read_area(SDL_Texture* texture, SDL_Rect area) const;
  SDL_Surface* read_shown();
  void encode_later(SDL_Surface* pixels, PictureDone done, int w = 0, int h = 0);

  SDL_Renderer* r_;
  SDL_Window* window_;
  bool software_;  // SDL's own software renderer
  bool direct_;    // no target: the window's pixels are the screen's
  int width_, height_;
  double scale_ = 1;  // target (or window) pixels per screen pixel
  SDL_Texture* screen_ = nullptr;  // nullptr when drawing straight into the window
  std::string art_folder_;
  std::unique_ptr<ArtLoader> art_;  // rasterising; before text_, so it starts first
  std::unique_ptr<TextEngine> text_;
  std::unordered_map<std::string, std::vector<Image>> sprites_;
  std::vector<std::string> missing_art_;
  std::vector<std::string> warm_;  // sprites to warm once the first frame has ended
  long long art_waits_ = 0;
  bool preload_wasted_ = false;
  bool ended_frame_ = false;
  std::map<int, SDL_Texture*> corners_;  // a white disc of each radius, cut into four corners
  std::map<int, Canvas> canvases_;
  int next_canvas_ = 1;
  int canvas_ = 0;        // the canvas drawn into, 0 for the screen
  struct PendingPicture {
    std::future<std::string> png;  // encoding on a thread of its own
    PictureDone done;
  };
  std::list<PendingPicture> pictures_;  // a renderer that goes waits for their threads
  struct PendingSprite {
    std::string name;
    std::future<SDL_Surface*> surface;  // decoding on a thread of its own
    double w = 0;                       // the width it is drawn at, in screen pixels
    bool stale = false;                 // the name was given another picture, or removed
  };
  std::list<PendingSprite> sprites_later_;
  void take_sprites_later();
  bool discard_ = false;  // drawing into a canvas that does not exist

  // [Frames]
  std::vector<DrawCall> ops_;
  Color clear_;
  FrameHash hash_;
  std::uint64_t drawn_hash_ = 0;  // of the frame in the target
  bool dirty_ = true;             // the target is not the last frame recorded
  bool pending_ = false;          // a recorded frame waits to be drawn into the target
  bool present_always_ = false;
  long long frames_drawn_ = 0, frames_presented_ = 0;
  int out_w_ = 0, out_h_ = 0;     // the window's output when last presented
  double wanted_scale_ = 1;
  int settle_ = 0;

  TextList text_lru_;  // most recently drawn first
  std::unordered_map<std::string, TextList::iterator> text_index_;
  std::size_t text_limit_ = kTextCacheEntries, text_byte_limit_ = kTextCacheBytes, text_bytes_ = 0;
  long long texts_rasterised_ = 0;
  struct WarmText {
    std::string key, text;
    TextStyle style;
  };
  std::vector<WarmText> text_warmed_;  // every one asked for: made again after the cache is cleared
  std::vector<WarmText> text_ahead_;   // still to be made, first asked first
  bool made(const WarmText& w) const;
  int warm_waited_ = 0;                // frames that drew while texts waited
  bool warned_fonts_ = false;
  bool warned_art_ = false;
};

}  // namespace q
