// A game on headless services, driven as a player would: taps, frames, and bounded waits.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/headless/headless.h"
#include "runtime/game.h"
#include "screens/catalog.h"

namespace q::test {

class Harness {
 public:
  explicit Harness(Catalog catalog = game_catalog(), std::uint64_t seed = 1, Files* files = nullptr)
      : catalog_(std::move(catalog)),
        platform_(std::make_unique<HeadlessPlatform>(files)),
        game_(std::make_unique<Game>(platform_->services, catalog_, Settings(), seed)) {}

  Game& game() { return *game_; }
  HeadlessPlatform& platform() { return *platform_; }
  EventLog& log() { return platform_->log; }
  MemoryFiles& files() { return platform_->memory_files; }
  IniStore& ini() { return game_->ini(); }

  void start() { game_->start(); }
  void run_frames(int n) {
    for (int i = 0; i < n; ++i) game_->frame();
  }
  // Runs frames until pred holds or max frames have run; returns whether it held.
  bool run_until(int max, const std::function<bool()>& pred) {
    for (int i = 0; i < max; ++i) {
      if (pred()) return true;
      game_->frame();
    }
    return pred();
  }
  void press(double x, double y) {
    game_->touch_down(x, y);
    game_->frame();
  }
  void release(double x, double y) {
    game_->touch_up(x, y);
    game_->frame();
  }
  void tap(double x, double y) {
    press(x, y);
    release(x, y);
  }
  void tap(const Object& o) {
    Bounds b = o.bounds();
    tap((b.left + b.right) / 2 - game_->view_left, (b.top + b.bottom) / 2 - game_->view_top);
  }
  // Starts the game and waits out the start-up screen.
  void launch_to(const std::string& room, int max_frames = 400) {
    start();
    run_until(max_frames, [&] { return game_->room() == room; });
  }

 private:
  Catalog catalog_;
  std::unique_ptr<HeadlessPlatform> platform_;
  std::unique_ptr<Game> game_;
};

}  // namespace q::test
