// Signing in to the social network: the two sign-in buttons, the invisible sign-in that the
// feed post asks for, and obj_get_id, which fetches the player's id and name and then opens
// the ranking screen.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/facebook.h"
#include "runtime/object.h"

namespace q {

inline constexpr const char* kNoInternet = "not internet.!";
inline constexpr const char* kAuthorised = "AUTHORISED";

// Logs in, then checks once a second (timer 0) until the login reads authorised.
class SignIn : public Object {
 public:
  void on_timer(Game& g, int t) override;

 protected:
  SignIn();
  void sign_in(Game& g);
  // Whether the fetch of the id and name goes on to the ranking screen.
  virtual bool opens_ranking() const { return true; }
};

// Stands in the pop-up menu's column: a pill like its neighbours, with the sign-in's icon.
class btn_facerank : public SignIn {
 public:
  static constexpr const char* kName = "btn_facerank";
  btn_facerank() { sprite = "spr_menu_outline"; }
  void on_draw(Game& g) override;
  void on_create(Game& g) override;  // also forgets an earlier sign-in of the run
  void on_press(Game& g) override { alpha = 0.8; }
  void on_release(Game& g) override;
  void on_global_release(Game& g) override { alpha = 1; }
};

class facebook_ini : public SignIn {
 public:
  static constexpr const char* kName = "facebook_ini";
  void on_create(Game& g) override;
  void on_press(Game& g) override { alpha = 0.7; }
  void on_release(Game& g) override;
  void on_global_release(Game& g) override { alpha = 1; }
};

// The sign-in that the feed button asks for, started by its own creation, silent and unseen.
// The player came to post: the id and name are fetched where they are, and the screen stays.
class obj_Facebook_Init : public SignIn {
 public:
  static constexpr const char* kName = "obj_Facebook_Init";
  obj_Facebook_Init() { sprite.clear(), visible = false; }
  void on_create(Game& g) override;

 protected:
  bool opens_ranking() const override { return false; }
};

class obj_get_id : public Object {
 public:
  static constexpr const char* kName = "obj_get_id";
  // false: once the id and name are stored the object ends, and the screen stays.
  bool opens_ranking = true;
  void on_create(Game& g) override;
  void on_timer(Game& g, int t) override;
  void fields(Json& j) const override;

  // The client fills it when the graph reply comes; the object reads it at its checks.
  std::shared_ptr<Facebook::Fields> mFacebookResponse;
};

}  // namespace q
