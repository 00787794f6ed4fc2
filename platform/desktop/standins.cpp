#include "platform/desktop/standins.h"

namespace q {

DesktopStandins::DesktopStandins(Files& files, const std::string& data_folder, bool ad_standins)
    : ads(ad_standins), share(files, opener, data_folder, ""), game_services(files), notice(files) {
  // Both callbacks hold this, so the object must stay where it was built.
  facebook.on_feed = [this](const std::map<std::string, std::string>& fields) { feed_sheet.show(fields); };
  facebook.on_feed_ahead = [this](const std::map<std::string, std::string>& fields) { feed_sheet.expect(fields); };
}

std::vector<Overlay*> DesktopStandins::overlays() {
  return {&notice, &ads.banner(), &share, &feed_sheet, &game_services, &ads.card(), &facebook};
}

void DesktopStandins::speak(const std::function<bool()>& thai) {
  for (sheet::Language* l : {&facebook.language, &feed_sheet.language, &share.language, &game_services.language,
                             &notice.language})
    l->thai = thai;
}

}  // namespace q
