/*
 * Shows placeholder adverts through two overlays, a banner strip and a full-screen card. A
 * placement name or a direct call marks one as shown, and its draw() then paints it. The card's
 * age restarts at each show and grows with tick(). Once it reaches kCloseAfter, draw() swaps the
 * countdown for a close button and touch() begins to answer to it.
 */
#include "platform/desktop/desktop_ads.h"

#include "platform/renderer.h"
#include "platform/sheet.h"

namespace q {
namespace {
constexpr Color kStrip{0x12, 0x1C, 0x33, 255};
constexpr Color kRule{0x3A, 0x52, 0x85, 255};
constexpr Color kQuiet{0xA8, 0xB4, 0xCC, 255};
constexpr Color kCardBackdrop{0x0E, 0x16, 0x2A, 235};
constexpr const char* kAdvert = "โฆษณา";
constexpr int kFramesPerSecond = 60;
}  // namespace

void DesktopAds::show(const std::string& placement) {
  // Names other than these three are ignored. The banner's top is its height above the screen's
  // bottom: 1136 - 64 = 1072.
  if (placement == "BANNER_BOTTOM") banner_.show(kScreenHeight - kBannerHeight);
  if (placement == "INTERSTITIAL") card_.show(Kind::interstitial);
  if (placement == "VIDEO") card_.show(Kind::video);
}

// The phone's display is the game's screen on the desktop, so display pixels are screen units.
void DesktopAds::show_banner(int, int y, int) { banner_.show(y); }

void DesktopAds::Banner::draw(Renderer& r, int w, int) {
  r.rect(0, top_, w, top_ + kBannerHeight, kStrip, false);
  r.rect(0, top_, w, top_ + 2, kRule, false);
  const double mid = top_ + kBannerHeight / 2.0;
  r.round_rect(16, mid - 18, 112, mid + 18, 18, kRule);
  r.text(64, mid, kAdvert, TextStyle{"font_small", HAlign::center, VAlign::middle, sheet::kCard, 1, -1, -1});
  r.text(136, mid, "พื้นที่แบนเนอร์โฆษณา (ตัวแทนบนเดสก์ท็อป)",
         TextStyle{"font_small", HAlign::left, VAlign::middle, kQuiet, 1, -1, -1});
}

void DesktopAds::Card::draw(Renderer& r, int w, int h) {
  r.rect(0, 0, w, h, kCardBackdrop, false);
  sheet::card(r, {64, 192, double(w) - 64, 976});
  // The card is w - 128 wide, so this wrap leaves 32 clear at either side of the text.
  const double mid = w / 2.0, wrap = w - 192.0;
  sheet::title(r, mid, 240, kAdvert, wrap);
  sheet::body(r, mid, 304, kind_ == Kind::video ? "วิดีโอโฆษณา" : "โฆษณาคั่นหน้า", wrap);
  // Where the advert itself would play.
  r.round_rect(112, 384, w - 112.0, 784, 16, sheet::kInk);
  r.text(mid, 584, "ตัวแทนโฆษณาบนเดสก์ท็อป", TextStyle{"font_ui", HAlign::center, VAlign::middle, sheet::kCard, 1, -1, wrap});
  if (close_shown()) {
    sheet::pill(r, {kCloseX1, kCloseY1, kCloseX2, kCloseY2}, "ปิด", true);
  } else {
    // Rounds up to whole seconds: age 0 gives 239 / 60 = 3, age 60 gives 179 / 60 = 2, and age 179
    // gives 60 / 60 = 1. It cannot reach 0, since at 180 the button takes over.
    const int left = (kCloseAfter - age_ + kFramesPerSecond - 1) / kFramesPerSecond;
    sheet::body(r, mid, kCloseY1 + 24, "ปิดได้ในอีก " + std::to_string(left) + " วินาที", wrap);
  }
}

void DesktopAds::Card::touch(double x, double y) {
  // The test uses the same corners the pill is drawn with, which do not follow w. A touch during
  // the countdown does nothing. age_ is left alone, as the next show() resets it.
  if (close_shown() && sheet::Box{kCloseX1, kCloseY1, kCloseX2, kCloseY2}.contains(x, y)) shown_ = false;
}

}  // namespace q
