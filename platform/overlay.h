// A sheet that a desktop stand-in for a phone service (sign-in, share sheet, advert card)
// shows over the game. The game draws open overlays above its dialogs; a touch that comes
// down where an open overlay covers goes to the topmost such overlay instead of the game,
// which goes on running behind them.
#pragma once
#include <string>
#include <vector>

#include "platform/renderer.h"

namespace q {

class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual bool open() const = 0;
  virtual void tick() {}                              // once a frame, open or not
  virtual bool busy() const { return false; }         // a later tick() changes it by itself
  virtual void draw(Renderer& r, int w, int h) = 0;   // screen units, only while open
  // The sprites of the game's art it draws: a sheet opens in the frame of a tap, with no time
  // to spare for making them, so the game warms them from the start.
  virtual std::vector<std::string> art() const { return {}; }
  // Once a frame while closed, into a renderer that only warms texts: a sheet told that it
  // may open soon draws what it would show then, once for each language it is seen in.
  virtual void draw_ahead(Renderer& texts, int w, int h) {}
  virtual bool covers(double x, double y) const { return true; }  // a banner covers a strip
  virtual void touch(double x, double y) = 0;         // a touch it took came up at (x, y)
  // A sheet with a text field takes the keyboard's text while this holds.
  virtual bool takes_text() const { return false; }
  virtual void type_text(const std::string& utf8) {}
  virtual void backspace() {}
};

// What draw_ahead() draws into: every text is handed to the renderer's warm_text(); nothing
// else is drawn, nor any picture made.
class TextsAhead : public Renderer {
 public:
  explicit TextsAhead(Renderer& to) : to_(to) {}
  void begin_frame(Color) override {}
  void sprite(const SpriteDraw&) override {}
  void text(double, double, std::string_view text, const TextStyle& style) override { to_.warm_text(text, style); }
  void rect(double, double, double, double, Color, bool) override {}
  void round_rect(double, double, double, double, double, Color) override {}
  void end_frame() override {}
  bool load_sprite_png(const std::string&, const std::string&) override { return false; }
  int create_canvas(int, int) override { return -1; }
  void begin_canvas(int) override {}
  void end_canvas() override {}
  bool save_canvas_png(int, int, int, int, int, const std::string&) override { return false; }
  void free_canvas(int) override {}
  bool save_screenshot_png(const std::string&) override { return false; }
  std::string canvas_png(int, int, int, int, int) override { return {}; }
  std::string screenshot_png() override { return {}; }
  void set_direct_draw() override {}

 private:
  Renderer& to_;
};

}  // namespace q
