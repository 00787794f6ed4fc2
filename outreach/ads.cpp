#include "outreach/ads.h"

#include <cmath>

#include "runtime/game.h"
#include "store/save_store.h"

namespace q {
namespace {
constexpr int kBanner = 0;  // the older interface's only banner the game uses
constexpr double kInterstitialEvery = 7;
}  // namespace

void ads_banner::on_create(Game& g) { g.services().ads.show("BANNER_BOTTOM"); }
void ads_popup::on_create(Game& g) { g.services().ads.show("INTERSTITIAL"); }
void ads_video::on_create(Game& g) { g.services().ads.show("VIDEO"); }

void room0_entry(Game& g) {
  LegacyAds& ads = g.services().legacy_ads;
  const int display_h = g.services().device.display_height();
  ads.show_banner(0, display_h - ads.banner_height(kBanner), kBanner);
  // The Thai level in either language; no retry when none is ready.
  const double lv = getlv(g.ini());
  if (lv != 0 && std::fmod(lv, kInterstitialEvery) == 0 && ads.interstitial_available()) ads.show_interstitial();
}

void add_ads_objects(Catalog& c) {
  c.add_object<ads_banner>();
  c.add_object<ads_popup>();
  c.add_object<ads_video>();
}

}  // namespace q
