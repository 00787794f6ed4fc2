// [SECTION] SDL  [SECTION] the desktop game  [SECTION] input  [SECTION] the loop
// [SECTION] screenshots of recorded frames
#include <SDL2/SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "app/desktop.h"
#include "app/desktop_app.h"
#include "runtime/frame_pacer.h"
#include "screens/catalog.h"

namespace q {
namespace {
constexpr double kWheelStep = 60;  // screen px a wheel notch scrolls: one ranking row

double ms_since(Uint64& mark) {
  Uint64 now = SDL_GetPerformanceCounter();
  double ms = double(now - mark) * 1000.0 / double(SDL_GetPerformanceFrequency());
  mark = now;
  return ms;
}

bool contains_nocase(std::string_view hay, std::string_view needle) {
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (SDL_strncasecmp(hay.data() + i, needle.data(), needle.size()) == 0) return true;
  return false;
}

// Without a GPU device node every GL here is a software rasteriser; asking GL to find that
// out would load it (LLVM's code alone is some 55 MB resident) only to put it away again.
bool gpu_device_present() {
#ifdef __linux__
  for (const char* node : {"/dev/dri", "/dev/nvidiactl"})
    if (access(node, F_OK) == 0) return true;
  return false;
#else
  return true;
#endif
}

// Whether the software renderer is tried first: asked for, or no GPU to be had.
bool software_first() {
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return asked ? SDL_strcasecmp(asked, "software") == 0 : !gpu_device_present();
}

// The GL_RENDERER string of the renderer's current GL context.
std::string gl_renderer_string(SDL_Renderer* r) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) != 0 || SDL_strncasecmp(info.name, "opengl", 6) != 0) return "";
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* s = get ? get(kGlRenderer) : nullptr;
  return s ? reinterpret_cast<const char*>(s) : "";
}
}  // namespace

// [SECTION] SDL

SdlVideo::SdlVideo() { ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0; }

SdlVideo::~SdlVideo() {
  if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last user tidies SDL's own state
}

RendererPick pick_renderer(const char* asked, std::string_view accelerated, std::string_view gl_renderer) {
  if (asked && *asked) return SDL_strcasecmp(asked, "software") == 0 ? RendererPick::software : RendererPick::accelerated;
  if (accelerated.empty() || SDL_strcasecmp(std::string(accelerated).c_str(), "software") == 0)
    return RendererPick::software;
  for (std::string_view rasteriser : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (contains_nocase(gl_renderer, rasteriser)) return RendererPick::software;
  return RendererPick::accelerated;
}

SDL_Renderer* create_renderer(SDL_Window* window) {
  SDL_Renderer* r = nullptr;
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (!software_first())
    r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
  if (r) {
    SDL_RendererInfo info;
    std::string name = SDL_GetRendererInfo(r, &info) == 0 ? info.name : "";
    if (pick_renderer(asked, name, gl_renderer_string(r)) == RendererPick::software) {
      SDL_DestroyRenderer(r);
      r = nullptr;
    }
  }
  if (!r) {
    // Straight into the window's own framebuffer: SDL would otherwise put an OpenGL texture
    // between the two whenever it finds a GL driver, even a software one.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  return r;
}

// [SECTION] the desktop game

// The art workers' rasterising is all freed once the images are uploaded, but in the arenas
// glibc gives each thread of its own, those pages stay resident (some 2.5 MB); in the one
// heap they are used again for the next image.
bool Desktop::use_one_malloc_arena() {
#ifdef __GLIBC__
  return mallopt(M_ARENA_MAX, 1) == 1;
#else
  return false;
#endif
}

// The pixel scale the renderer will choose, before the window exists: the art the preload
// makes at another scale is made again. A window of the default size is at most the screen's
// height, so 1 is right for it wherever the window is not drawn into straight.
double Desktop::guessed_pixel_scale(WindowSize size) {
  if (size.w <= 0 || size.h <= 0) return 1;
  return window_pixel_scale(size.w, size.h, kScreenWidth, kScreenHeight, software_first());
}

Desktop::Desktop(const Options& options, WindowSize size)
    : preload_(std::make_unique<RendererPreload>(find_art_folder(), guessed_pixel_scale(size), first_screen_art())) {
  files_ = std::make_unique<DiskFiles>(options.save_dir.value_or(DiskFiles::user_data_folder()));
  // Two games writing one save would undo each other's progress.
  if (!files_->lock()) throw FolderInUse("Quillaro is already running with the data folder " + files_->folder());
  if (!video_.ok()) throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
  Uint64 mark = started_;
  times_.video = ms_since(mark);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  int w = size.w, h = size.h;
  if (w <= 0 || h <= 0) {
    // Portrait and as tall as a laptop screen allows, with room for the title bar and panels.
    SDL_Rect usable{0, 0, 0, 0};
    h = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 ? std::min(kScreenHeight, usable.h * 9 / 10) : 960;
    w = h * kScreenWidth / kScreenHeight;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (size.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  window_ = SDL_CreateWindow("Quillaro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
  times_.window = ms_since(mark);
  sdl_renderer_ = create_renderer(window_);
  if (!sdl_renderer_) {
    SDL_DestroyWindow(window_);
    throw std::runtime_error(std::string("cannot draw into the window: ") + SDL_GetError());
  }
  times_.renderer = ms_since(mark);
  renderer_ = std::make_unique<SdlRenderer>(sdl_renderer_, window_, kScreenWidth, kScreenHeight, find_art_folder(), preload_.get());
  preload_.reset();
  times_.fonts_and_art = ms_since(mark);
  audio_ = std::make_unique<SdlAudio>();
  times_.sounds = ms_since(mark);
  device_ = std::make_unique<SdlDevice>(options.platform, kScreenHeight);
  Settings settings = settings_from(options);
  http_ = std::make_unique<CurlHttp>(http_limits(settings));
  image_fetch_ = std::make_unique<CurlHttp>(http_limits(settings));
  decoder_ = std::make_unique<SdlImageDecoder>(*renderer_);
  images_ = std::make_unique<HttpImages>(*image_fetch_, *decoder_);
  standins_ = std::make_unique<DesktopStandins>(*files_, files_->folder(), settings.get("ad_standins") != "0");
  DesktopStandins& s = *standins_;
  services_.reset(new Services{*renderer_, *audio_, *files_, *http_, *images_, *device_, s.ads, s.ads, s.facebook, s.share,
                               s.game_services, nullptr});
  services_->overlays = s.overlays();
  catalog_ = game_catalog();
  std::uint64_t seed = options.seed_given ? options.seed : std::random_device{}();
  const std::string available = settings.get("game_services_available");
  if (available == "0" || available == "1") s.game_services.set_available(available == "1");
  game_ = std::make_unique<Game>(*services_, catalog_, std::move(settings), seed);
  s.speak([g = game_.get()] { return g->globals().land == "th"; });
  router_ = std::make_unique<InputRouter>(*game_, services_->overlays, [](bool on) {
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
  });
  SDL_StopTextInput();  // on from the first frame unless a dialog other than a text input is open
  times_.game = ms_since(mark);
}

Desktop::~Desktop() {
  router_.reset();
  game_.reset();
  services_.reset();
  images_.reset();  // its decoder draws into the renderer
  audio_.reset();
  renderer_.reset();
  if (sdl_renderer_) SDL_DestroyRenderer(sdl_renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

const char* Desktop::renderer_name() const {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(sdl_renderer_, &info) == 0 ? info.name : "?";
}

void Desktop::frame() {
  game_->frame();
  if (times_.total == 0 && renderer_->frames_presented() + renderer_->frames_drawn() > 0) {
    Uint64 mark = started_;
    times_.total = ms_since(mark);
    times_.first_frame = times_.total - (times_.video + times_.window + times_.renderer + times_.fonts_and_art +
                                         times_.sounds + times_.game);
  }
  standins_->log.drain();  // nobody reads the stand-ins' record on the desktop; it must not grow
  router_->follow_text();
}

// [SECTION] input

ScreenPoint Desktop::to_screen(double wx, double wy) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return Letterbox::fit(w, h, kScreenWidth, kScreenHeight).to_screen(wx, wy);
}

namespace {
std::optional<InputRouter::Key> edit_key(SDL_Keycode k) {
  using Key = InputRouter::Key;
  switch (k) {
    case SDLK_ESCAPE: case SDLK_AC_BACK: return Key::back;
    case SDLK_BACKSPACE: return Key::backspace;
    case SDLK_LEFT: return Key::left;
    case SDLK_RIGHT: return Key::right;
    case SDLK_HOME: return Key::home;
    case SDLK_END: return Key::end;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::enter;
    default: return std::nullopt;
  }
}
}  // namespace

// SDL's events as the router's calls; the policy is the router's.
bool Desktop::handle(const SDL_Event& e) {
  using Pointer = InputRouter::Pointer;
  InputRouter& in = *router_;
  switch (e.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
      // The window's pixels were lost or it came back: the same frame must be presented again.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        renderer_->invalidate();
      break;
    // Touches arrive twice, as fingers and as a mouse; the mouse copy is ignored.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
        ScreenPoint p = to_screen(e.button.x, e.button.y);
        if (e.type == SDL_MOUSEBUTTONDOWN) in.pointer_down(Pointer::mouse, 0, p.x, p.y);
        else in.pointer_up(Pointer::mouse, 0, p.x, p.y);
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) {
        ScreenPoint p = to_screen(e.motion.x, e.motion.y);
        in.pointer_move(Pointer::mouse, 0, p.x, p.y);
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      ScreenPoint p = to_screen(e.tfinger.x * w, e.tfinger.y * h);
      if (e.type == SDL_FINGERDOWN) in.pointer_down(Pointer::finger, e.tfinger.fingerId, p.x, p.y);
      else if (e.type == SDL_FINGERMOTION) in.pointer_move(Pointer::finger, e.tfinger.fingerId, p.x, p.y);
      else in.pointer_up(Pointer::finger, e.tfinger.fingerId, p.x, p.y);
      break;
    }
    case SDL_KEYDOWN:
      if (auto k = edit_key(e.key.keysym.sym)) in.key(*k, e.key.repeat != 0);
      break;
    case SDL_MOUSEWHEEL:
      // Wheels give y > 0 for "away from the user", which scrolls up.
      if (e.wheel.which != SDL_TOUCH_MOUSEID)
        game_->wheel(-double(e.wheel.y) * kWheelStep * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1));
      break;
    case SDL_TEXTINPUT: in.text(e.text.text); break;
    case SDL_TEXTEDITING: in.composition(e.edit.text); break;
    default: break;
  }
  return true;
}

bool Desktop::pump() {
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    ++events_;
    if (!handle(e)) open = false;
  }
  return open;
}

// [SECTION] the loop

int Desktop::run() {
  const Uint64 freq = SDL_GetPerformanceFrequency();
  if (!clock_) clock_.emplace(freq, SDL_GetPerformanceCounter());
  FrameClock& clock = *clock_;
  while (!game_->ended()) {
    const long long seen = events_;
    if (!pump()) break;
    Uint64 now = SDL_GetPerformanceCounter();
    if (events_ != seen) clock.event(now);
    if (clock.due(now)) {
      const std::uint64_t before = renderer_->frame_hash();
      frame();
      const bool quiet = renderer_->frame_hash() == before && game_->idle();
      clock.frame_ran(game_->room_speed(), SDL_GetPerformanceCounter(), quiet);
      continue;
    }
    // Asleep until the next frame or an event, whichever comes first; rounded up, since a wait
    // of 0 would spin through the last millisecond before every frame. With the game idle,
    // until an event, once the sound device has been let rest.
    if (std::optional<std::uint64_t> ticks = clock.wait(now))
      SDL_WaitEventTimeout(nullptr, int((*ticks * 1000 + freq - 1) / freq));
    else if (Uint64 ms = audio_->rest(SDL_GetTicks64()))
      SDL_WaitEventTimeout(nullptr, int(ms));
    else
      SDL_WaitEvent(nullptr);
  }
  return 0;
}

int run_desktop(const Options& options) {
  try {
    Desktop desktop(options);
    desktop.start();
    if (options.report_first_frame) {
      desktop.frame();
      timespec t{};
      clock_gettime(CLOCK_MONOTONIC, &t);
      std::printf("present %lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
      return 0;
    }
    return desktop.run();
  } catch (const FolderInUse& e) {
    std::fprintf(stderr, "quillaro: %s\n", e.what());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Quillaro", e.what(), nullptr);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillaro: %s\n", e.what());
    return 1;
  }
}

// [SECTION] screenshots of recorded frames

namespace {

// The renderer behind `shot`: set up at the first shot, kept for the rest of the run.
class Studio {
 public:
  Studio() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    video_ = std::make_unique<SdlVideo>();  // not needed to draw into memory, but keeps SDL whole
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) r_ = SDL_CreateSoftwareRenderer(surface_);
    if (r_) renderer_ = std::make_unique<SdlRenderer>(r_, nullptr, kScreenWidth, kScreenHeight);
  }
  ~Studio() {
    renderer_.reset();
    if (r_) SDL_DestroyRenderer(r_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  SdlRenderer* renderer() { return renderer_.get(); }

 private:
  std::unique_ptr<SdlVideo> video_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* r_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
};

Studio& studio() {
  static Studio studio;
  return studio;
}

}  // namespace

bool photograph_frame(const RecordingRenderer& frame, const std::string& path) {
  SdlRenderer* r = studio().renderer();
  if (!r) return false;
  frame.replay(*r);
  return r->save_screenshot_png(path);
}

std::string rasterise(const RasterJob& job) {
  SdlRenderer* r = studio().renderer();
  if (!r) return {};
  int canvas = r->create_canvas(job.width, job.height);
  if (canvas < 0) return {};
  r->begin_canvas(canvas);  // transparent
  if (job.clear.a > 0) r->rect(0, 0, job.width, job.height, job.clear, false);
  for (const DrawCall& c : job.calls) draw(c, *r);
  r->end_canvas();
  std::string png = r->canvas_png(canvas, job.x, job.y, job.w, job.h);
  r->free_canvas(canvas);
  return png;
}

}  // namespace q
