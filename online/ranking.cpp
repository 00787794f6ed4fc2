// [SECTION] rows  [SECTION] scrolling  [SECTION] score submission
#include "online/ranking.h"

#include <algorithm>
#include <cmath>

#include "online/protocol.h"
#include "runtime/game.h"
#include "store/save_store.h"

namespace q {
namespace {
constexpr Color kGrey{128, 128, 128, 255};
constexpr Color kYellow{255, 255, 0, 255};
constexpr Color kCard{0x24, 0x37, 0x5F, 255};
constexpr Color kOwnRim{0xF2, 0xC1, 0x4E, 255};
constexpr Color kWaiting{0x5A, 0x6B, 0x8C, 255};
constexpr double kNameClip = 330, kScoreClip = 88;
constexpr double kMedalX = 18, kMedalY = 39;  // the middle of a one-digit rank in the list font
constexpr int kScrollStep = 20;
constexpr double kUpperBound = 0, kLowerBound = 600;

TextStyle list_text(Color c, double clip) {
  TextStyle s;
  s.font = "font_list";
  s.halign = HAlign::left;
  s.valign = VAlign::top;
  s.color = c;
  s.clip_width = clip;
  return s;
}

void round_rect(Game& g, double x1, double y1, double x2, double y2, double radius, Color c) {
  g.services().renderer.round_rect(x1 - g.view_left, y1 - g.view_top, x2 - g.view_left, y2 - g.view_top, radius, c);
}
}  // namespace

// [SECTION] rows

void obj_rank2::on_create(Game& g) {
  list = gsGet_List(g, kListCount);
  name_list.clear();
  spr = kDefaultAvatar;
  timer[kTimeoutTimer] = g.room_speed() * kTimeoutSeconds;
}

void obj_rank2::on_timer(Game&, int t) {
  if (t == kTimeoutTimer && !answered_) failed_ = true;
}

void obj_rank2::retry(Game& g) {
  list = gsGet_List(g, kListCount);
  failed_ = false;
  timer[kTimeoutTimer] = g.room_speed() * kTimeoutSeconds;
}

void obj_rank2::on_http(Game& g, const HttpReply& r) {
  if (r.id == list && r.status < 0 && !answered_) {
    failed_ = true;  // the list says so; the row stays as it was
    timer[kTimeoutTimer] = -1;  // nothing left to time out
  }
  if (!gsGet_List_Result(r, list, kListCount, name_list)) return;
  answered_ = true;
  failed_ = false;
  timer[kTimeoutTimer] = -1;
  const std::string id = showing() ? name_list[num] : "";
  if (loaded_ && id == avatar_id_) return;  // the same player as before keeps the image
  release_avatar(g);
  if (!showing()) return;
  // Request ids are never reused in a run, so no two rows share an image name.
  spr = "avatar_" + std::to_string(number) + "_" + std::to_string(list);
  loaded_ = true;
  avatar_id_ = id;
  g.services().images.load(avatar_address(g.settings(), id), spr);
}

void obj_rank2::ask_again(Game& g) { list = gsGet_List(g, kListCount); }

void obj_rank2::release_avatar(Game& g) {
  if (loaded_) g.services().images.release(spr);
  loaded_ = false;
  avatar_id_.clear();
  spr = kDefaultAvatar;
}

void obj_rank2::release(Game& g) {
  release_avatar(g);
  name_list.clear();
}

void obj_rank2::draw_avatar(Game& g) const {
  SpriteDraw d;
  d.sprite = spr;
  if (loaded_) {
    ImageState s = g.services().images.state(spr);
    if (s == ImageState::loading) d.sprite = "spr_avatar_wait";
    if (s == ImageState::failed) d.sprite = "spr_avatar_failed";
  }
  d.frame = 1;  // wraps: a one-frame image shows its only frame
  d.x = x + 50, d.y = y + 5;
  d.width = d.height = 50;
  d.alpha = alpha;
  g.draw_sprite(d);
  // Rounds the corners off into the card's colour.
  SpriteDraw ring;
  ring.sprite = "spr_avatar_ring";
  ring.x = x + 50, ring.y = y + 5;
  g.draw_sprite(ring);
}

void obj_rank2::on_draw(Game& g) {
  if (list_state != ListState::rows) return;  // the list's own card stands for the rows
  const bool shown = showing();
  const std::string rank = std::to_string(number);
  const std::string* name = shown ? &name_list[num + 2] : nullptr;
  const std::string* score = shown ? &name_list[num + 1] : nullptr;
  const std::string& fac_id = g.globals().fac_id;

  if (shown && !fac_id.empty() && name_list[num] == fac_id)
    round_rect(g, x - 3, y + kCardTop - 3, x + kWidth + 3, y + kCardBottom + 3, 19, kOwnRim);
  round_rect(g, x, y + kCardTop, x + kWidth, y + kCardBottom, 16, kCard);
  if (number >= 1 && number <= 3) {
    // A ring of gold, silver or bronze around the digit, whose yellow reads on its dark middle.
    SpriteDraw disc;
    disc.sprite = "spr_rank_disc";
    disc.frame = number - 1;
    disc.x = x + kMedalX, disc.y = y + kMedalY;
    g.draw_sprite(disc);
  }
  if (!answered_) {  // a list too short for this row leaves it plain, not waiting
    round_rect(g, x + 120, y + 30, x + 320, y + 48, 9, kWaiting);
    round_rect(g, x + 460, y + 30, x + 530, y + 48, 9, kWaiting);
  }

  static constexpr int kDiagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (const auto& o : kDiagonals) {
    g.draw_text(x + 10 + o[0], y + 20 + o[1], rank, list_text(kGrey, -1));
    if (shown) {
      g.draw_text(x + 120 + o[0], y + 20 + o[1], *name, list_text(kGrey, kNameClip));
      g.draw_text(x + 460 + o[0], y + 20 + o[1], *score, list_text(kGrey, kScoreClip));
    }
  }
  g.draw_text(x + 10, y + 20, rank, list_text(kYellow, -1));
  draw_avatar(g);
  if (shown) {
    g.draw_text(x + 120, y + 20, *name, list_text(kWhite, kNameClip));
    g.draw_text(x + 460, y + 20, *score, list_text(kWhite, kScoreClip));
  }
}

void obj_rank2::fields(Json& j) const {
  j["number"] = number;
  j["num"] = num;
  j["list"] = list;
  j["name_list"] = name_list;
  j["spr"] = spr;
}

// [SECTION] scrolling

void obj_top::on_step(Game& g) { x = g.view_left + 600, y = g.view_top + 730; }
bool obj_top::busy(const Game& g) const { return x != g.view_left + 600 || y != g.view_top + 730; }

void obj_top::on_hold(Game& g) {
  alpha = 0.5;
  if (g.view_top < kUpperBound) return;
  g.view_top -= kScrollStep;
}

void obj_down::on_step(Game& g) { x = g.view_left + 600, y = g.view_top + 880; }
bool obj_down::busy(const Game& g) const { return x != g.view_left + 600 || y != g.view_top + 880; }

void obj_down::on_wheel(Game& g, double dy) {
  if (g.room_height() <= kScreenHeight) return;
  g.view_top = std::clamp(g.view_top + dy, kUpperBound, kLowerBound);
}

void obj_down::on_hold(Game& g) {
  alpha = 0.5;
  if (g.view_top > kLowerBound) return;
  g.view_top += kScrollStep;
}

// [SECTION] score submission

void obj_save_facebook::on_create(Game& g) {
  const Globals& v = g.globals();
  const long long level = std::llround(getlv(g.ini()));
  Http& http = g.services().http;
  save_ = http.get(score_save_address(g.settings(), v.fac_id));
  name_ = http.get(score_name_address(g.settings(), v.fac_id, v.name, level));
}

void obj_save_facebook::on_http(Game& g, const HttpReply& r) {
  if (r.status < 0 || (r.id != save_ && r.id != name_)) return;
  bool& answered = r.id == save_ ? save_answered_ : name_answered_;
  if (answered) return;
  answered = true;
  if (!save_answered_ || !name_answered_) return;
  for (obj_rank2* row : g.all<obj_rank2>()) row->ask_again(g);
}

}  // namespace q
