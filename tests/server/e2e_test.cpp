// The headless game with its real HTTP client against a real server: sign-in stand-in,
// the ranking screen, and the player's own row with their level.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>

#include "platform/base64.h"
#include "runtime/settings.h"
#include "tests/server/server_process.h"

namespace q::test {
namespace {

struct Run {
  int status = 0;
  std::string out, err;
};

Run run_game(const std::string& args, const std::string& script, const fs::path& dir) {
  fs::path in = dir / "script.txt", out = dir / "out.txt", err = dir / "err.txt";
  std::ofstream(in) << script;
  std::string cmd = std::string(QUILLARO_GAME_BINARY) + " " + args + " <" + in.string() + " >" + out.string() +
                    " 2>" + err.string();
  Run r;
  int st = std::system(cmd.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  auto slurp = [](const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

TEST(EndToEnd, SignedInPlayerSeesTheirOwnRowWithTheirLevel) {
  TempDir dir;
  ServerProcess server({"--listen", "127.0.0.1:0", "--db", "sqlite:" + (dir.path() / "s.sqlite").string()},
                       dir.path() / "server.log");
  // Someone already ranked, so the player's row is not alone.
  ASSERT_EQ(http_get(server.port(), "/app/facebookscore/name.php?fid=1&sCode=" + Settings().get("score_code") +
                                        "&sScore=" + q::base64_encode("300") + "&sUser=" + q::base64_encode("Top"))
                .status,
            200);
  fs::create_directories(dir.path() / "save");
  std::ofstream(dir.path() / "save" / "save.ini") << "[save]\nlv=37\nlv_en=5\ngold=500\n";
  // The rows' first request races the score submission of the same frame, so the list is
  // loaded once more (obj_rerank restarts the screen) after the submission has been answered.
  const std::string script =
      "fb status AUTHORISED\n"
      "fb me 5550001 สมหญิง\n"
      "frames 240\n"
      "tapobj btn_quiz\n"
      "frames 5\n"
      "tapobj facebook_ini\n"
      "frames 300\n"
      "settle\n"
      "tapobj obj_rerank\n"
      "frames 5\n"
      "settle\n"
      "frames 5\n"
      "state\n"
      "quit\n";
  auto r = run_game("--headless --http real --save-dir " + (dir.path() / "save").string() +
                        " --set base_address=http://127.0.0.1:" + std::to_string(server.port()),
                    script, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string last = r.out.substr(0, r.out.find_last_not_of('\n') + 1);
  last = last.substr(last.rfind('\n') + 1);
  auto state = nlohmann::json::parse(last);
  EXPECT_EQ(state["screen"], "room_rank");
  EXPECT_EQ(state["globals"]["fac_id"], "5550001");
  bool own_row = false;
  for (const auto& o : state["objects"]) {
    if (o["object"] != "obj_rank2" || !o.contains("name_list")) continue;
    auto list = o["name_list"].get<std::vector<std::string>>();
    for (std::size_t i = 0; i + 2 < list.size(); i += 3)
      own_row = own_row || (list[i] == "5550001" && list[i + 1] == "37" && list[i + 2] == "สมหญิง");
  }
  EXPECT_TRUE(own_row) << r.out;
  EXPECT_NE(server.log_text().find("/app/facebookscore/name.php?fid&sCode&sScore&sUser 200"), std::string::npos);
}

}  // namespace
}  // namespace q::test
