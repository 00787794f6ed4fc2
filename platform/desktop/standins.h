// The desktop's stand-ins for the phone's services in one place, as HeadlessPlatform holds the
// doubles, with the order their sheets stack in over the game.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/desktop_ads.h"
#include "platform/desktop/desktop_facebook.h"
#include "platform/desktop/feed_sheet.h"
#include "platform/desktop/game_services.h"
#include "platform/desktop/save_notice.h"
#include "platform/desktop/share_sheet.h"
#include "platform/event_log.h"

namespace q {

struct DesktopStandins {
  // `files` keeps the game's files in `data_folder`; without `ad_standins` no advert shows.
  DesktopStandins(Files& files, const std::string& data_folder, bool ad_standins);
  DesktopStandins(const DesktopStandins&) = delete;
  DesktopStandins& operator=(const DesktopStandins&) = delete;

  // Bottom first: the save notice, the banner, the sheets, the advert card, and the sign-in
  // sheet over everything.
  std::vector<Overlay*> overlays();
  // Every sheet words itself in the game's language of the moment.
  void speak(const std::function<bool()>& thai);

  EventLog log;  // nobody reads it on the desktop: empty it every frame
  DesktopAds ads;
  DesktopFacebook facebook{DesktopFacebook::os_user_name(), &log};
  os::XdgOpener opener;  // "Open image" of the share sheet
  DesktopShareSheet share;
  DesktopGameServices game_services;
  DesktopFeedSheet feed_sheet;  // the social client shows its feed dialog here
  SaveNotice notice;            // tells the player when progress cannot be saved
};

}  // namespace q
