// The ranking lists: a controller places rows 60 px apart; each row asks the score server for
// the top list by itself and shows one record of it with the player's avatar. The scroll
// buttons move the screen's view over a list taller than the display.
#pragma once
#include <string>
#include <vector>

#include "runtime/object.h"

namespace q {

inline constexpr int kListCount = 11;  // every row reads pieces 0 to 10; row k shows piece k

template <int Rows>
class RankList : public Object {
 public:
  static constexpr int kRows = Rows;
  void on_create(Game& g) override;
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
  static constexpr double kWidth = 552, kHeight = 56;  // the row's card

  void on_create(Game& g) override;
  void on_http(Game& g, const HttpReply& r) override;
  void on_draw(Game& g) override;
  void on_leave(Game& g) override { release(g); }
  void on_destroy(Game& g) override { release(g); }
  void fields(Json& j) const override;

  bool showing() const { return name_list.size() >= std::size_t(num) + 3; }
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
};

// Scroll buttons: they stay put on the display and move the view while held.
class obj_top : public Object {
 public:
  static constexpr const char* kName = "obj_top";
  obj_top() { sprite = "spr_scroll", image_speed = 0, image_index = 0; }
  void on_step(Game& g) override;
  void on_hold(Game& g) override;
  void on_global_release(Game&) override { alpha = 1; }
};

class obj_down : public Object {
 public:
  static constexpr const char* kName = "obj_down";
  obj_down() { sprite = "spr_scroll", image_speed = 0, image_index = 1; }
  void on_step(Game& g) override;
  void on_hold(Game& g) override;
  void on_global_release(Game&) override { alpha = 1; }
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
