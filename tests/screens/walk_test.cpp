// A whole walk through the screens from a fresh save, by the headless driver's commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/driver.h"

namespace q {
namespace {
using Json = nlohmann::ordered_json;

std::vector<Json> objects_named(const Json& state, const std::string& name) {
  std::vector<Json> out;
  for (const Json& o : state["objects"])
    if (o["object"] == name) out.push_back(o);
  return out;
}

bool has_event(const Json& state, const Json& event) {
  for (const Json& e : state["events"])
    if (e == event) return true;
  return false;
}

TEST(Walk, FromAFreshSaveLaunchHomeStartMapPageOneBackATileAndTheGame) {
  const auto dir = std::filesystem::temp_directory_path() / ("quillaro_walk_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  Options o;
  o.headless = true;
  o.save_dir = dir.string();
  Driver d(o);
  std::istringstream script(
      "frames 220\nstate\n"
      "tapobj btn_lang\nstate\n"
      "tapobj object9\nstate\n"
      "frames 40\nstate\n"
      "tapobj btn_map_next\nstate\n"
      "tapobj btn_map_prevoid\nstate\n"
      "tapobj btn_map 0\nstate\n");
  std::ostringstream out, err;
  ASSERT_EQ(d.run(script, out, err), 0) << err.str();
  std::vector<Json> s;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) s.push_back(Json::parse(line));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(s.size(), 7u);

  // Launch: the start-up screen has set the globals, started the ads and moved home.
  EXPECT_EQ(s[0]["screen"], "room1");
  EXPECT_EQ(s[0]["globals"]["land"], "en");
  EXPECT_EQ(s[0]["globals"]["page"], 0);
  EXPECT_TRUE(has_event(s[0], {{"ad_start", Settings().get("ad_app_key")}}));
  EXPECT_TRUE(has_event(s[0], {{"direct_draw", true}}));
  EXPECT_EQ(s[0]["save"], Json::object());
  EXPECT_EQ(objects_named(s[0], "btn_lang").at(0)["frame"], 0);

  // The toggle on the home screen: Thai, the same screen.
  EXPECT_EQ(s[1]["screen"], "room1");
  EXPECT_EQ(s[1]["globals"]["land"], "th");
  EXPECT_EQ(objects_named(s[1], "btn_lang").at(0)["frame"], 1);

  // Start: the first-run values, and on through the order.
  EXPECT_EQ(s[2]["screen"], "room2");
  EXPECT_EQ(s[2]["save"], (Json{{"lv", 0}, {"gold", 500}, {"sound", 1}, {"lv_en", 0}}));
  EXPECT_TRUE(has_event(s[2], {{"sound", "sound0"}}));

  // The map, page 0: only level 0 is open, and it carries the highlight.
  EXPECT_EQ(s[3]["screen"], "room_map");
  EXPECT_TRUE(has_event(s[3], {{"direct_draw", true}}));  // room4 on the way
  auto tiles = objects_named(s[3], "btn_map");
  ASSERT_EQ(tiles.size(), 20u);
  EXPECT_EQ(tiles[0]["num"], 0);
  EXPECT_EQ(tiles[0]["frame"], 0);
  for (std::size_t i = 1; i < tiles.size(); ++i) EXPECT_EQ(tiles[i]["frame"], 1) << i;
  ASSERT_EQ(objects_named(s[3], "ef_se").size(), 1u);
  EXPECT_EQ(objects_named(s[3], "ef_se")[0]["x"], 80);
  EXPECT_EQ(objects_named(s[3], "btn_map_prevoid").size(), 0u);

  // Page 1: all locked, no highlight, both page buttons.
  EXPECT_EQ(s[4]["globals"]["page"], 1);
  EXPECT_EQ(objects_named(s[4], "btn_map")[0]["num"], 20);
  EXPECT_EQ(objects_named(s[4], "ef_se").size(), 0u);
  EXPECT_EQ(objects_named(s[4], "btn_map_prevoid").size(), 1u);
  EXPECT_EQ(objects_named(s[4], "btn_map_next").size(), 1u);

  // Back to page 0: the highlight again.
  EXPECT_EQ(s[5]["globals"]["page"], 0);
  EXPECT_EQ(objects_named(s[5], "ef_se").size(), 1u);

  // Tile 0: the game screen, still in Thai, with its home button.
  EXPECT_EQ(s[6]["screen"], "room0");
  EXPECT_EQ(s[6]["globals"]["land"], "th");
  EXPECT_TRUE(has_event(s[6], {{"sound", "sound0"}}));
  EXPECT_EQ(objects_named(s[6], "object40").size(), 1u);
}

}  // namespace
}  // namespace q
