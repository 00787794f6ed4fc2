/*
 * Signs the player in to Facebook and fetches the id and name, polling on timers for both. A
 * sign-in object starts the login and checks its status each second; once authorised it sets Auth
 * and, if no id is stored, creates obj_get_id. That object requests the profile into a shared map
 * and looks there until an id appears, then fills the globals and either opens the ranking or
 * ends. Auth must be 1 before obj_get_id is created, or it sends no request.
 */
#include "online/signin.h"

#include "runtime/game.h"

namespace q {

// [Sign-in buttons]

SignIn::SignIn() {
  sprite = "spr_facebook";
  image_index = 0;
  image_speed = 0;
}

void SignIn::sign_in(Game& g) {
  if (!g.services().device.connected()) {
    Dialog d;
    d.kind = DialogKind::message;
    d.text = kNoInternet;
    g.dialogs().open(std::move(d));
    return;
  }
  Facebook& fb = g.services().facebook;
  fb.init();
  fb.login({"public_profile", "user_friends"}, 0);
  timer[0] = g.room_speed();
}

void SignIn::on_timer(Game& g, int t) {
  if (t != 0) return;
  Globals& v = g.globals();
  if (g.services().facebook.login_status() == kAuthorised) {
    v.Auth = 1;
    // opens_ranking is set after the new object's on_create, which does not read it; its first
    // timer check comes later.
    if (v.fac_id.empty()) g.create<obj_get_id>(x, y).opens_ranking = opens_ranking();
    return;
  }
  v.Auth = 0;
  timer[0] = g.room_speed();
}

void btn_facerank::on_create(Game& g) {
  Globals& v = g.globals();
  v.Auth = 0;
  // An empty id is what lets on_timer create obj_get_id, so clearing it makes the next sign-in
  // fetch the player anew.
  v.fac_id.clear();
  v.name.clear();
}

void btn_facerank::on_release(Game& g) {
  alpha = 0.5;
  sign_in(g);
}

void btn_facerank::on_draw(Game& g) {
  draw_self(g);
  constexpr double kIconInset = 52, kIconScale = 0.75;
  SpriteDraw icon;
  icon.sprite = "spr_facebook";
  icon.x = bounds().left + kIconInset, icon.y = y;
  icon.scale_x = icon.scale_y = kIconScale;
  icon.alpha = alpha;
  g.draw_sprite(icon);
  TextStyle s;
  s.font = "font_ui";
  s.halign = HAlign::center;
  s.valign = VAlign::middle;
  s.color = Color{0x24, 0x37, 0x5F, 255};
  s.alpha = alpha;
  g.draw_text(x + 24, y, "อันดับออนไลน์", s);
}

void facebook_ini::on_create(Game& g) { g.globals().Auth = 0; }

void facebook_ini::on_release(Game& g) {
  g.play_sound("sound0");
  sign_in(g);
}

void obj_Facebook_Init::on_create(Game& g) {
  g.globals().Auth = 0;
  sign_in(g);
}

// [obj_get_id]

void obj_get_id::on_create(Game& g) {
  // Made before the Auth test because fields dereferences it even when no request was sent.
  mFacebookResponse = std::make_shared<Facebook::Fields>();
  if (g.globals().Auth != 1) return;
  g.services().facebook.graph_request("me", "GET", mFacebookResponse);
  timer[0] = g.room_speed();
}

void obj_get_id::on_timer(Game& g, int t) {
  if (t == 1) {
    g.goto_room("room_rank");
    return;
  }
  if (t != 0) return;
  // Set again before the tests, so a reply that has not come yet is looked for a second later.
  timer[0] = g.room_speed();
  Globals& v = g.globals();
  const auto& m = *mFacebookResponse;
  auto id = m.find("id");
  if (v.Auth != 1 || id == m.end()) return;
  auto name = m.find("name");
  v.fac_id = id->second;
  // A reply without a name still counts; the name is then stored empty.
  v.name = name == m.end() ? std::string() : name->second;
  if (!opens_ranking) {
    g.destroy(*this);
    return;
  }
  // Later checks store the same again; they must not put the change of screen off.
  if (timer[1] < 0) timer[1] = g.room_speed();
}

void obj_get_id::fields(Json& j) const { j["mFacebookResponse"] = *mFacebookResponse; }

}  // namespace q
