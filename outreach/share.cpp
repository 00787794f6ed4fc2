// [SECTION] pictures  [SECTION] feed post  [SECTION] share image  [SECTION] completed shares
// [SECTION] leaderboard
#include "outreach/share.h"

#include "outreach/links.h"

#include <algorithm>
#include <vector>

#include "platform/event_log.h"
#include "runtime/game.h"
#include "store/save_store.h"

namespace q {
namespace {

// [SECTION] pictures

// Stores a picture in the data folder, replacing the file of that name in one step.
bool store_picture(Game& g, const std::string& name, const std::string& png) {
  if (png.empty() || !g.services().files.write(name, png)) return false;
  if (g.services().log) g.services().log->add("file", name);
  return true;
}

void message(Game& g, std::string text) {
  Dialog d;
  d.kind = DialogKind::message;
  d.text = std::move(text);
  g.dialogs().open(std::move(d));
}

}  // namespace

// [SECTION] feed post

std::map<std::string, std::string> feed_post(const Settings& s) {
  const std::string link = "https://" + s.get("webstore_host") + "/store/apps/details?id=" + s.get("other_game_package");
  return {
      {"picture", s.get("feed_picture")},
      {"link", link},
      {"name", "Play Game Hollow Skibber!"},
      {"caption", link},
      {"description", "I just scored " + std::to_string(0) + " points in Hollow Skipper!"},
  };
}

void help4::on_create(Game& g) {
  sprite = "spr_help4";
  image_speed = 0;
  // The feed dialog opens in the frame of the tap: one the game draws itself is made ready.
  g.services().facebook.expect_feed_dialog(feed_post(g.settings()));
}

void help4::on_release(Game& g) {
  Services& s = g.services();
  if (!s.device.connected()) {
    message(g, "No Connect.");
    return;
  }
  if (g.globals().Auth == 1) {
    s.facebook.feed_dialog(feed_post(g.settings()));
  } else {
    g.create("obj_Facebook_Init", 0, 0);  // the sign-in, where the catalog has it
    awaiting_sign_in_ = true;
  }
  s.renderer.screenshot_png_later([&g](std::string png) { store_picture(g, kScreenshotFile, png); });
}

bool help4::busy(const Game& g) const { return awaiting_sign_in_ && g.globals().Auth == 1; }

void help4::on_step(Game& g) {
  // The player pressed to post: once the sign-in it asked for is through, the post follows.
  if (!awaiting_sign_in_ || g.globals().Auth != 1) return;
  awaiting_sign_in_ = false;
  g.services().facebook.feed_dialog(feed_post(g.settings()));
}

// [SECTION] share image

void obj_button_parent::on_create(Game&) {
  image_speed = 0;
  image_index = 0;
  depth = -10;
}

void obj_sharefiarn::on_create(Game& g) {
  obj_button_parent::on_create(g);
  sprite = "spr_share";
  // The badge is first drawn in the frame of the share, which has enough to do, and the share
  // sheet opens a few frames after it.
  g.services().renderer.warm_sprites({share_ban02::kSprite});
  g.services().share.expect_share();
}

void obj_sharefiarn::on_release(Game& g) {
  Services& s = g.services();
  if (!s.device.connected()) return;
  g.create<share_ban02>(kShareImageWidth, kShareImageHeight);

  Renderer& r = s.renderer;
  const int canvas = r.create_canvas(kShareImageWidth, kShareImageHeight);
  if (canvas < 0) return;
  std::vector<Object*> order;
  for (Object* o : g.objects())
    if (o->active() && o->visible) order.push_back(o);
  std::stable_sort(order.begin(), order.end(), [](Object* a, Object* b) { return a->depth > b->depth; });

  r.begin_canvas(canvas);
  const double left = g.view_left, top = g.view_top;
  // A canvas has no view: the objects move by minus its corner instead, so that what the view
  // shows lands at the canvas's origin.
  g.view_left = g.view_top = 0;
  for (Object* o : order) {
    if (!o->alive()) continue;
    o->x -= left, o->y -= top;
    o->on_draw(g);
    o->x += left, o->y += top;
  }
  g.view_left = left, g.view_top = top;
  r.end_canvas();

  // An image that could not be stored is not shared: the sheet would send an older one.
  r.canvas_png_later(canvas, 0, 0, kShareImageWidth, kShareImageHeight, [&g](std::string png) {
    if (store_picture(g, kShareImageFile, png)) g.services().share.share_image(kShareImageFile, "");
  });
  r.free_canvas(canvas);
}

void share_ban02::on_create(Game& g) {
  sprite = kSprite;
  image_speed = 0;
  image_index = g.services().device.platform() == PlatformType::ios ? 1 : 0;
  depth = -20;
  timer[0] = 120;
}

void share_ban02::on_timer(Game& g, int t) {
  if (t == 0) g.destroy(*this);
}

// [SECTION] completed shares

std::string share_activity_name(int activity, const std::string& sheet_text) {
  switch (activity) {
    case 0: return "Facebook";
    case 1: return "Twitter";
    case 3: return "Messages";
    case 4: return "Mail";
    case 10: return "Flickr";
    case 11: return "Vimeo";
    default: return sheet_text;
  }
}

void obj_controller::on_step(Game& g) {
  auto done = g.services().share.take_finished();
  if (done && done->completed)
    message(g, "Share completed successfully with " + share_activity_name(done->activity, done->activity_text) + ".");
}

// [SECTION] leaderboard

void game_center::on_create(Game&) {
  sprite = "spr_game_center";
  image_speed = 0;
}

void game_center::on_draw(Game& g) {
  draw_self(g);
  caption_under(g, *this, "อันดับโลก");
}

void game_center::on_release(Game& g) {
  GameServices& gs = g.services().game_services;
  if (!gs.signed_in()) {
    gs.sign_in();
    return;
  }
  if (gs.available()) gs.post_score(g.settings().get("leaderboard_id"), static_cast<long long>(getlv(g.ini())));
  gs.show_leaderboards();
}

void obj_rank::on_create(Game& g) {
  if (g.services().device.platform() != PlatformType::ios) {
    g.destroy(*this);
    return;
  }
  sprite = "spr_obj_rank";
  image_speed = 0;
  image_index = 0;
}

void obj_rank::on_press(Game& g) {
  image_index = 1;
  GameServices& gs = g.services().game_services;
  if (!gs.signed_in()) gs.sign_in();
  if (gs.signed_in()) gs.show_leaderboards();
}

void add_share_objects(Catalog& c) {
  c.add_object<help4>();
  c.add_object<obj_sharefiarn>();
  c.add_object<share_ban02>();
  c.add_object<obj_controller>();
  c.add_object<game_center>();
  c.add_object<obj_rank>();
}

}  // namespace q
