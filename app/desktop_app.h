// The desktop game: SDL with its window, the desktop services, and a Game on them; the event
// loop maps mouse and touch into screen pixels, Escape to the back key and typing into an
// open text input. run_desktop() uses it; tests and benchmarks build one on the offscreen
// video driver.
#pragma once
#include <SDL2/SDL.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "app/driver.h"
#include "platform/desktop/standins.h"
#include "platform/posix/disk_files.h"
#include "platform/curl/curl_http.h"
#include "platform/headless/headless.h"
#include "platform/posix/http_images.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_image_decoder.h"
#include "platform/sdl/sdl_renderer.h"
#include "runtime/frame_pacer.h"
#include "runtime/input_router.h"
#include "screens/catalog.h"

namespace q {

// Holds SDL's video subsystem for as long as it lives (SDL counts these).
class SdlVideo {
 public:
  SdlVideo();
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Which SDL renderer draws the window. OpenGL on a software rasteriser costs several times
// what SDL's own software renderer does for the same frames; a real GPU keeps its renderer.
enum class RendererPick { accelerated, software };
// `asked` is SDL_RENDER_DRIVER (nullptr when unset), which always wins; `accelerated` the name
// of the accelerated renderer SDL made, `gl_renderer` its GL_RENDERER string ("" if not GL).
RendererPick pick_renderer(const char* asked, std::string_view accelerated, std::string_view gl_renderer);
// The renderer pick_renderer chooses for the window.
SDL_Renderer* create_renderer(SDL_Window* window);

// How long each step of the start took, in milliseconds, up to the first frame presented.
struct StartTimes {
  double video = 0, window = 0, renderer = 0, fonts_and_art = 0, sounds = 0, game = 0, first_frame = 0;
  double total = 0;
};

struct WindowSize {
  int w = 0, h = 0;  // 0: the largest that fits the display comfortably
  bool hidden = false;
};

class Desktop {
 public:
  // Throws std::runtime_error when there is no window to be had, FolderInUse when another
  // game holds the data folder.
  explicit Desktop(const Options& options, WindowSize size = {});
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  void start() { game_->start(); }
  // One game frame, drawn and presented.
  void frame();
  // Hands one event to the game; false when it closes the game.
  bool handle(const SDL_Event& e);
  // Every waiting event; false once the window is closed.
  bool pump();
  // Runs at the screen's frame rate until the game ends or the window closes; while the game
  // is idle and its frames draw alike, it sleeps until an event.
  int run();

  Game& game() { return *game_; }
  SdlRenderer& renderer() { return *renderer_; }
  SdlAudio& audio() { return *audio_; }
  DesktopShareSheet& share_sheet() { return standins_->share; }
  DesktopGameServices& game_services() { return standins_->game_services; }
  DesktopFeedSheet& feed_sheet() { return standins_->feed_sheet; }
  DesktopFacebook& facebook() { return standins_->facebook; }
  SDL_Window* window() const { return window_; }
  const char* renderer_name() const;
  const StartTimes& start_times() const { return times_; }
  // Draws and presents every frame, as before unchanged frames were skipped (benchmarks).
  void set_present_always(bool on) { renderer_->set_present_always(on); }

 private:
  ScreenPoint to_screen(double window_x, double window_y) const;
  static bool use_one_malloc_arena();
  static double guessed_pixel_scale(WindowSize size);

  Uint64 started_ = SDL_GetPerformanceCounter();  // first, so the start is timed from here
  bool one_heap_ = use_one_malloc_arena();         // before any thread starts
  // Art and fonts get under way while SDL's video starts and the window opens.
  std::unique_ptr<RendererPreload> preload_;
  SdlVideo video_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_renderer_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  std::unique_ptr<SdlAudio> audio_;
  std::unique_ptr<DiskFiles> files_;
  std::unique_ptr<SdlDevice> device_;
  std::unique_ptr<CurlHttp> http_, image_fetch_;  // the images fetch on their own client
  std::unique_ptr<SdlImageDecoder> decoder_;
  std::unique_ptr<HttpImages> images_;
  std::unique_ptr<DesktopStandins> standins_;  // until the desktop has these services
  std::unique_ptr<Services> services_;
  Catalog catalog_;
  std::unique_ptr<Game> game_;
  std::unique_ptr<InputRouter> router_;
  StartTimes times_;
  long long events_ = 0;  // handed to handle() by pump() so far
  // From the first run() on, kept to the next: a game at rest stays at rest.
  std::optional<FrameClock> clock_;
};

}  // namespace q
