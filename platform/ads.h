// The advertising network client and the older advert interface.
#pragma once
#include <string>

namespace q {

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual void start(const std::string& app_key) = 0;
  virtual void show(const std::string& placement) = 0;  // "BANNER_BOTTOM", "INTERSTITIAL", "VIDEO"
};

class LegacyAds {
 public:
  virtual ~LegacyAds() = default;
  virtual void show_banner(int x, int y, int index) = 0;  // display pixels
  virtual int banner_height(int index) = 0;
  virtual bool interstitial_available() = 0;
  virtual void show_interstitial() = 0;
};

}  // namespace q
