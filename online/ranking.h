// The ranking lists: a controller places rows 60 px apart; each row asks the score server for
// the top list by itself and shows one record of it with the player's avatar. The scroll
// buttons move the screen's view over a list taller than the display.
#pragma once
#include <string>
#include <vector>

#include "runtime/object.h"

namespace q {

inline constexpr int kListCount = 11;  // every row reads pieces 0 to 10; row k shows piece k

class obj_rank2;

// What a list shows besides its rows: its rows (waiting or filled), or one card saying the top
// list is empty (an answer came with no pieces) or could not be had (every row's request
// failed or timed out); a tap on that card asks again.
enum class ListState { rows, empty, failed };

template <int Rows>
class RankList : public Object {
 public:
  static constexpr int kRows = Rows;
  void on_create(Game& g) override;
  void on_step(Game& g) override;
  bool busy(const Game& g) const override;
  void on_draw(Game& g) override;
  void on_global_release(Game& g) override;
  void fields(Json& j) const override;

  ListState state() const { return state_; }
  // The card of the empty and failed states, in room units: as tall as three rows.
  Bounds state_card() const;

 private:
  ListState rows_say() const;  // the state its rows put it in
  std::vector<obj_rank2*> rows_;  // they live as long as the screen, as the list does
  ListState state_ = ListState::rows;
};

class con_rank : public RankList<10> {
 public:
  static constexpr const char* kName = "con_rank";
};

class con_showrank2 : public RankList<3> {
 public:
  static constexpr const char* kName = "con_showrank2";
};

class obj_rank2 : public Object {
 public:
  static constexpr const char* kName = "obj_rank2";
  static constexpr const char* kDefaultAvatar = "spr_avatar_default";
  static constexpr double kWidth = 552;
  // The row's card, 2 px inside its 60 px band, around the Part's offsets of the texts (top
  // at y + 20), the avatar (y + 5 to y + 55) and the medal.
  static constexpr double kCardTop = 2, kCardBottom = 58;
  // A request unanswered this long counts as failed; longer than the client's own time-out.
  static constexpr int kTimeoutTimer = 1, kTimeoutSeconds = 20;

  void on_create(Game& g) override;
  void on_http(Game& g, const HttpReply& r) override;
  void on_draw(Game& g) override;
  void on_leave(Game& g) override { release(g); }
  void on_destroy(Game& g) override { release(g); }
  void fields(Json& j) const override;

  bool showing() const { return name_list.size() >= std::size_t(num) + 3; }
  bool answered() const { return answered_; }
  bool failed() const { return failed_; }
  void on_timer(Game& g, int t) override;
  // Asks for the top list again after a failure (the player tapped the failed list).
  void retry(Game& g);
  ListState list_state = ListState::rows;  // its list's, set by the list every frame
  // Sends the top-list request again; the row shows what it has until the new reply.
  void ask_again(Game& g);

  int number = 0;  // the rank shown, from 1
  int num = 0;     // first entry of the row's piece in name_list: 3 * number
  int list = 0;    // the top-list request
  std::vector<std::string> name_list;
  std::string spr = kDefaultAvatar;  // the avatar drawn: the default, or the loaded image

 private:
  void release(Game& g);
  void release_avatar(Game& g);
  void draw_avatar(Game& g) const;
  bool loaded_ = false;    // spr names an image this row asked for
  std::string avatar_id_;  // whose image that is
  bool answered_ = false;  // a reply was accepted: the row no longer waits, shown or not
  bool failed_ = false;    // its request failed or timed out, and no reply was accepted since
};

// Scroll buttons: they stay put on the display and move the view while held.
class obj_top : public Object {
 public:
  static constexpr const char* kName = "obj_top";
  obj_top() { sprite = "spr_scroll", image_speed = 0, image_index = 0; }
  void on_step(Game& g) override;
  bool busy(const Game& g) const override;  // the view moved away from it
  void on_hold(Game& g) override;
  void on_global_release(Game&) override { alpha = 1; }
};

class obj_down : public Object {
 public:
  static constexpr const char* kName = "obj_down";
  obj_down() { sprite = "spr_scroll", image_speed = 0, image_index = 1; }
  void on_step(Game& g) override;
  bool busy(const Game& g) const override;
  void on_hold(Game& g) override;
  void on_global_release(Game&) override { alpha = 1; }
  // The wheel (and a drag in the browser) moves the view too, within the same bounds; the
  // down button alone takes it, so a screen with both scrolls once.
  void on_wheel(Game& g, double dy) override;
};

// Submits the player's Thai level with the signed-in id and name as it is created. The rows'
// first requests leave beside the submission and may be answered before it is stored, so
// once both submission requests are answered the rows of the screen ask once more.
class obj_save_facebook : public Object {
 public:
  static constexpr const char* kName = "obj_save_facebook";
  void on_create(Game& g) override;
  void on_http(Game& g, const HttpReply& r) override;

 private:
  int save_ = 0, name_ = 0;  // the two requests
  bool save_answered_ = false, name_answered_ = false;
};

}  // namespace q
