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
  long long moves = 0;             // key moves of any kind so far (a tap, a hint, typing)

  const Levels& levels() const { return *levels_; }

  void on_create(Game& g) override;
  void on_step(Game& g) override;
  bool busy(const Game& g) const override;  // the solve test is about to pass
  void on_draw(Game& g) override;
  // Keyboard play: a typed unit presses its key, a mark typed after it builds the cluster,
  // Backspace takes back the latest filled key, Return releases the completion banner.
  void on_key(Game& g, const TypedKey& k) override;
  void fields(Json& j) const override;

 private:
  bool solved() const;  // every slot holds its unit
  obj_key* home_key(const std::string& text, bool or_prefix) const;
  obj_key* typed_key() const;  // the key just pressed by typing, while nothing else moved
  void press_typed(Game& g, obj_key* key, const std::string& typed);
  const Levels* levels_;
  std::size_t typed_ = 0;    // in show, plus one; 0 for none
  std::string typed_text_;   // what was typed for it
  long long typed_moves_ = 0;
};

}  // namespace q
