// The desktop as the phone the game asks about: the platform chosen on the command line, the
// network taken as connected, addresses opened in the system browser through SDL_OpenURL.
#pragma once
#include <string>

#include "platform/address.h"
#include "platform/device.h"

namespace q {

class SdlDevice : public Device {
 public:
  SdlDevice(PlatformType type, int screen_height) : type_(type), height_(screen_height) {}
  PlatformType platform() const override { return type_; }
  bool connected() override { return true; }
  void open_url(const std::string& address) override;
  // The phone's display is the game's screen, wherever the window puts it.
  int display_height() const override { return height_; }
  void set_double_tap_as_right_click(bool on) override { double_tap_right_click_ = on; }

 private:
  PlatformType type_;
  int height_;
  bool double_tap_right_click_ = true;
};

}  // namespace q
