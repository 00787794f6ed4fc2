// What the game asks of the phone itself: its kind, the network, links, the display.
#pragma once
#include <string>

namespace q {

enum class PlatformType { android, ios };

class Device {
 public:
  virtual ~Device() = default;
  virtual PlatformType platform() const = 0;
  virtual bool connected() = 0;
  virtual void open_url(const std::string& address) = 0;
  virtual int display_height() const = 0;  // device pixels
  // Whether a keyboard's Escape is the back key here (the desktop, a browser); a phone's
  // device answers false, so the game names only its back button.
  virtual bool escape_is_back() const { return true; }
  // Whether a double tap is read as a secondary-button press; the game turns it off.
  virtual void set_double_tap_as_right_click(bool on) = 0;
};

}  // namespace q
