// A sheet that a desktop stand-in for a phone service (sign-in, share sheet, advert card)
// shows over the game. The game draws open overlays above its dialogs and gives them every
// touch while one is open; the game itself goes on running behind them.
#pragma once

namespace q {

class Renderer;

class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual bool open() const = 0;
  virtual void tick() {}                              // once a frame, open or not
  virtual void draw(Renderer& r, int w, int h) = 0;   // screen units, only while open
  virtual void touch(double x, double y) = 0;         // a touch came up at (x, y)
};

}  // namespace q
