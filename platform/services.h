// Every platform service the game uses, handed to the game by main() or a test harness.
#pragma once
#include <vector>

#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/facebook.h"
#include "platform/files.h"
#include "platform/game_services.h"
#include "platform/http.h"
#include "platform/images.h"
#include "platform/overlay.h"
#include "platform/renderer.h"
#include "platform/share.h"

namespace q {

class EventLog;

struct Services {
  Renderer& renderer;
  Audio& audio;
  Files& files;
  Http& http;
  Images& images;
  Device& device;
  AdNetwork& ads;
  LegacyAds& legacy_ads;
  Facebook& facebook;
  ShareSheet& share;
  GameServices& game_services;
  EventLog* log = nullptr;  // where the game's own dialogs are recorded, when anyone listens
  // Sheets of the services' stand-ins, drawn over the game, last on top.
  std::vector<Overlay*> overlays = {};
};

}  // namespace q
