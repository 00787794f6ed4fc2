// The platform's game-services leaderboard.
#pragma once
#include <string>

namespace q {

// Requests here return nothing: after sign_in() a caller learns the outcome by asking signed_in().
class GameServices {
 public:
  virtual ~GameServices() = default;
  virtual bool signed_in() = 0;
  virtual void sign_in() = 0;
  virtual bool available() = 0;
  virtual void post_score(const std::string& leaderboard_id, long long score) = 0;
  virtual void show_leaderboards() = 0;
};

}  // namespace q
