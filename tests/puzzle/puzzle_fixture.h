// A game whose puzzle plays from a level table of the test's own, set up through the store
// and played by taps, as a player would.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../harness.h"
#include "content/levels.h"
#include "puzzle/completion.h"
#include "puzzle/hints.h"
#include "puzzle/obj_control.h"
#include "puzzle/rooms.h"
#include "puzzle/tiles.h"
#include "store/object9.h"
#include "store/save_store.h"

namespace q::test {

// Rows of {Thai "-" form, English, clues}; the strings stay put once built.
class Table {
 public:
  explicit Table(std::vector<std::array<std::string, 3>> rows) : text_(std::move(rows)) {
    for (const auto& r : text_) rows_.push_back({r[0], r[1], r[2]});
    levels_ = Levels(rows_);
  }
  const Levels& levels() const { return levels_; }

 private:
  std::vector<std::array<std::string, 3>> text_;
  std::vector<Level> rows_;
  Levels levels_{{}};
};

inline Catalog catalog_with(const Table& t) {
  Catalog c = game_catalog();
  add_puzzle_objects(c, t.levels());
  return c;
}

class Puzzle : public ::testing::Test {
 protected:
  // The test's own table; call before play().
  void use(std::vector<std::array<std::string, 3>> rows, std::uint64_t seed = 1) {
    table_ = std::make_unique<Table>(std::move(rows));
    h_ = std::make_unique<Harness>(catalog_with(*table_), seed);
  }
  // Launches, presses start, then stores the level and gold and enters the game screen.
  void play(double level, const std::string& land = "th", double gold = 500) {
    if (!h_) use({{"ฆ-ฌ-ฎ-ฏ-ฐ-", "abcde", "หนึ่ง#สอง#สาม"}});
    if (!started_) {
      h_->launch_to("room1");
      h_->tap(*g().find<object9>());
      started_ = true;
    }
    save_write(h_->ini(), land == "th" ? "lv" : "lv_en", level);
    save_write(h_->ini(), "gold", gold);
    g().globals().land = land;
    enter_room0();
  }
  void enter_room0() {
    g().script([&] { g().goto_room("room0"); });
    h_->run_frames(1);
  }

  Harness& h() { return *h_; }
  Game& g() { return h_->game(); }
  obj_control& control() { return *g().find<obj_control>(); }
  std::vector<obj_aws*> slots() { return control().aws; }
  double gold() { return getgold(h_->ini()); }
  int sounds(const std::string& name) const { return count_event("sound", name); }
  int count_event(const std::string& key, const std::string& value) const {
    int n = 0;
    for (const auto& e : h_->log().events()) n += e.contains(key) && e[key] == value;
    return n;
  }

  // The first key at home with this text, or nullptr.
  obj_key* home_key(const std::string& text) {
    for (obj_key* k : control().show)
      if (k->on == 0 && k->key == text) return k;
    return nullptr;
  }
  void tap_key(const std::string& text) {
    obj_key* k = home_key(text);
    ASSERT_NE(k, nullptr) << "no key " << text << " at home";
    h_->tap(*k);
  }
  // Taps the right keys into every open slot, in slot order.
  void solve_by_taps() {
    for (obj_aws* s : slots())
      if (s->on == 0) tap_key(s->key);
  }
  template <class T>
  void tap_object() {
    T* o = g().find<T>();
    ASSERT_NE(o, nullptr) << T::kName << " is not on " << g().room();
    h_->tap(*o);
  }
  // Releases the banner and waits for the next board (or another screen).
  void collect_and_wait() {
    tap_object<btn_win>();
    h_->run_until(200, [&] { return !g().find<btn_win>(); });
  }

  std::unique_ptr<Table> table_;
  std::unique_ptr<Harness> h_;
  bool started_ = false;
};

}  // namespace q::test
