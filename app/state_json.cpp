/*
 * Builds one JSON object from the running game, its save file and its event log. The shorter
 * game_state() gathers the addresses of the waiting scripted requests and hands them to the longer
 * one, which does the rest. The save part is read from the file at each call, so it shows what was
 * written, not what the game holds in memory. Asking for the state also changes something: it
 * drains the event log, so events reported once are not in the next state.
 */
#include <cmath>

#include "app/driver.h"
#include "platform/utf8.h"
#include "store/save_store.h"

namespace q {
namespace {
using Json = nlohmann::ordered_json;

Json number(double v) {
  // Whole values print without a fraction: 3.0 becomes 3, while 2.5 stays as it is. The limit of
  // 9e15 lies below 2^53, where doubles still hold every whole number exactly, and keeps the cast
  // in range; NaN and infinity fail the test and stay doubles.
  if (v == std::floor(v) && std::fabs(v) < 9e15) return static_cast<long long>(v);
  return v;
}

Json save_json(HeadlessPlatform& p) {
  Json out = Json::object();
  auto text = p.services.files.read(kSaveFile);
  if (!text) return out;
  for (const auto& section : IniStore::parse(*text))
    if (section.name == kSaveSection)
      for (const auto& [k, v] : section.values) out[k] = number(v);
  return out;
}

// Text from outside (replies, save files, typed names) may hold any bytes; JSON holds only
// UTF-8, so each byte that starts no character is written as U+FFFD.
Json scrubbed(Json j) {
  // Must run before dump(), which by default throws on a string that is not valid UTF-8.
  if (j.is_string()) {
    const auto& text = j.get_ref<const std::string&>();
    if (!valid_utf8(text)) j = utf8_scrub(text);
  } else if (j.is_array()) {
    for (auto& e : j) e = scrubbed(std::move(e));
  } else if (j.is_object()) {
    // Built anew because a key cannot be changed in place. Two keys that scrub to the same text
    // become one entry with the later value.
    Json out = Json::object();
    for (auto& [k, v] : j.items()) out[valid_utf8(k) ? k : utf8_scrub(k)] = scrubbed(std::move(v));
    return out;
  }
  return j;
}

Json dialog_json(const Dialogs& d) {
  const Dialog* open = d.current();
  if (!open) return nullptr;
  Json j{{"kind", Dialogs::kind_name(open->kind)}};
  if (!open->title.empty()) j["title"] = open->title;
  j["text"] = open->text;
  j["buttons"] = open->buttons;
  if (open->kind == DialogKind::input) j["value"] = open->value;
  return j;
}
}  // namespace

Json game_state(Game& g, HeadlessPlatform& p) {
  std::vector<std::string> pending;
  for (const auto& r : p.http.waiting()) pending.push_back(r.url);
  return game_state(g, p, pending);
}

Json game_state(Game& g, HeadlessPlatform& p, const std::vector<std::string>& http_pending) {
  const Globals& v = g.globals();
  Json objects = Json::array();
  for (Object* o : g.objects()) {
    Json j{{"object", o->name()}, {"x", number(o->x)}, {"y", number(o->y)}, {"alpha", number(o->alpha)},
           {"scale", number(o->scale)}, {"frame", o->frame()}, {"visible", o->visible}, {"active", o->active()}};
    o->fields(j);
    objects.push_back(std::move(j));
  }
  return scrubbed(Json{
      {"frame", g.frame_count()},
      {"screen", g.room()},
      {"ended", g.ended()},
      {"globals",
       {{"land", v.land}, {"adspop", v.adspop}, {"fac_id", v.fac_id}, {"name", v.name}, {"Auth", v.Auth},
        {"page", v.page}, {"ef", v.ef}, {"checksf", v.checksf}, {"textquiz", v.textquiz}, {"bi1quiz", v.bi1quiz},
        {"bi2quiz", v.bi2quiz}, {"bi3quiz", v.bi3quiz}}},
      {"save", save_json(p)},
      {"view", {{"left", number(g.view_left)}, {"top", number(g.view_top)}}},
      {"objects", std::move(objects)},
      {"dialog", dialog_json(g.dialogs())},
      {"http_pending", http_pending},
      {"events", p.log.drain()},
  });
}

}  // namespace q
