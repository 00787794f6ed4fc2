// The puzzle controller of the game screen: has the board built, runs the solve test every
// frame and draws the gold and level display. Keys, hints and the clue panel read its board.
#pragma once
#include <string>
#include <vector>

#include "content/levels.h"
#include "runtime/object.h"

namespace q {

class obj_aws;
class obj_key;

class obj_control : public Object {
 public:
  static constexpr const char* kName = "obj_control";
  explicit obj_control(const Levels& levels = Levels::compiled()) : levels_(&levels) { depth = -50; }

  int game_s = 0;                  // 1 once the board is solved
  int numbers = 0;                 // units of the answer in play
  std::vector<std::string> array;  // the letter pool, in key order once built
  std::vector<obj_aws*> aws;       // slot of answer unit k
  std::vector<obj_key*> show;      // key at grid position n
  long long fills = 0;             // keys moved into slots so far, to find the latest

  const Levels& levels() const { return *levels_; }

  void on_create(Game& g) override;
  void on_step(Game& g) override;
  void on_draw(Game& g) override;
  // Keyboard play: a typed unit presses its key, Backspace the latest filled key, Return
  // releases the completion banner.
  void on_key(Game& g, const TypedKey& k) override;
  void fields(Json& j) const override;

 private:
  const Levels* levels_;
};

}  // namespace q
