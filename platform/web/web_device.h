// The device in the browser: an Android-like phone whose links open in a new tab. The network
// is taken as connected, as on the desktop: without one, requests fail and say so. (The
// driver's `net off` can say otherwise.)
#pragma once
#include "platform/device.h"
#include "platform/event_log.h"

namespace q {

class WebDevice : public Device {
 public:
  explicit WebDevice(int height) : height_(height) {}
  PlatformType platform() const override { return PlatformType::android; }
  bool connected() override { return connected_; }
  void set_connected(bool on) { connected_ = on; }
  void open_url(const std::string& address) override;
  int display_height() const override { return height_; }
  void set_double_tap_as_right_click(bool) override {}  // a browser has no such setting
  EventLog* log = nullptr;  // where links opened are recorded, when anyone listens

 private:
  int height_;
  bool connected_ = true;
};

}  // namespace q
