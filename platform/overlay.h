// A sheet that a desktop stand-in for a phone service (sign-in, share sheet, advert card)
// shows over the game. The game draws open overlays above its dialogs; a touch that comes
// down where an open overlay covers goes to the topmost such overlay instead of the game,
// which goes on running behind them.
#pragma once
#include <string>
#include <vector>

namespace q {

class Renderer;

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
  virtual bool covers(double x, double y) const { return true; }  // a banner covers a strip
  virtual void touch(double x, double y) = 0;         // a touch it took came up at (x, y)
  // A sheet with a text field takes the keyboard's text while this holds.
  virtual bool takes_text() const { return false; }
  virtual void type_text(const std::string& utf8) {}
  virtual void backspace() {}
};

}  // namespace q
