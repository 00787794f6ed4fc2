// Desktop stand-ins for the advertising network and the older advert interface, so that a
// player sees where a phone would show its adverts: a strip along the bottom for the banner,
// and a full-screen card for the interstitial and the video, whose close button appears
// after a few seconds. The game goes on behind them. Drawn as Overlays with the sheet look.
#pragma once
#include <string>

#include "platform/ads.h"
#include "platform/overlay.h"
#include "platform/screen.h"

namespace q {

class DesktopAds : public AdNetwork, public LegacyAds {
 public:
  static constexpr int kBannerHeight = 64;  // thin enough to clear every screen's bottom row
  static constexpr int kCloseAfter = 180;  // frames, as real cards hold their close button back

  // With draw off the calls are taken and nothing is shown.
  explicit DesktopAds(bool draw = true) : banner_(draw), card_(draw) {}

  void start(const std::string&) override {}
  void show(const std::string& placement) override;
  void show_banner(int x, int y, int index) override;
  int banner_height(int) override { return kBannerHeight; }
  bool interstitial_available() override { return true; }  // a stand-in is always loaded
  void show_interstitial() override { card_.show(Kind::interstitial); }

  // Banner first, so that the card lies on top of it.
  Overlay& banner() { return banner_; }
  Overlay& card() { return card_; }
  bool close_shown() const { return card_.open() && card_.close_shown(); }
  // Where the card's close button stands on the 640 x 1136 screen.
  static constexpr double kCloseX1 = 216, kCloseY1 = 864, kCloseX2 = 424, kCloseY2 = 944;

 private:
  enum class Kind { interstitial, video };

  class Banner : public Overlay {
   public:
    explicit Banner(bool draw) : draw_(draw) {}
    void show(double top) { top_ = top, shown_ = true; }
    bool open() const override { return draw_ && shown_; }
    void draw(Renderer& r, int w, int h) override;
    bool covers(double, double y) const override { return y >= top_ && y < top_ + kBannerHeight; }
    void touch(double, double) override {}

   private:
    bool draw_;
    bool shown_ = false;
    double top_ = kScreenHeight - kBannerHeight;
  };

  class Card : public Overlay {
   public:
    explicit Card(bool draw) : draw_(draw) {}
    void show(Kind k) { kind_ = k, shown_ = true, age_ = 0; }
    bool open() const override { return draw_ && shown_; }
    void tick() override { if (shown_) ++age_; }
    bool busy() const override { return shown_ && !close_shown(); }  // counting to its close button
    void draw(Renderer& r, int w, int h) override;
    void touch(double x, double y) override;
    bool close_shown() const { return age_ >= kCloseAfter; }

   private:
    bool draw_;
    bool shown_ = false;
    Kind kind_ = Kind::interstitial;
    int age_ = 0;
  };

  Banner banner_;
  Card card_;
};

}  // namespace q
