// The device in the browser: an Android-like phone whose links open in a new tab. The network
// is taken as connected, as on the desktop: without one, requests fail and say so.
#pragma once
#include "platform/device.h"

namespace q {

class WebDevice : public Device {
 public:
  explicit WebDevice(int height) : height_(height) {}
  PlatformType platform() const override { return PlatformType::android; }
  bool connected() override { return true; }
  void open_url(const std::string& address) override;
  int display_height() const override { return height_; }
  void set_double_tap_as_right_click(bool) override {}  // a browser has no such setting

 private:
  int height_;
};

}  // namespace q
