// The advert objects and the adverts placed on every entry into the game screen. Each object
// asks once, on its creation; nothing in the game hides an advert it asked for.
#pragma once
#include "runtime/catalog.h"
#include "runtime/object.h"

namespace q {

class ads_banner : public Object {
 public:
  static constexpr const char* kName = "ads_banner";
  void on_create(Game& g) override;
};

class ads_popup : public Object {
 public:
  static constexpr const char* kName = "ads_popup";
  void on_create(Game& g) override;
};

// Created by the completion banner on every fifth win, and by the leaving sequence.
class ads_video : public Object {
 public:
  static constexpr const char* kName = "ads_video";
  void on_create(Game& g) override;
};

// The entry code of room0: banner 0 along the bottom edge of the display, then the
// interstitial when the Thai level is a multiple of 7 other than 0 and one is ready.
void room0_entry(Game& g);

void add_ads_objects(Catalog& c);

}  // namespace q
