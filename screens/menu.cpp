#include "screens/menu.h"

#include <array>
#include <string_view>

#include "outreach/links.h"
#include "platform/sheet.h"
#include "runtime/game.h"
#include "screens/look.h"

namespace q {
namespace {
struct Item {
  const char* object;
  double height_fraction;
};
// In the order they are created; the exit question's note sits between the two links.
constexpr std::array<Item, 4> kItems = {{
    {"btn_gold2000", 0.2}, {"btn_facerank", 0.35}, {"btn_appmoresql", 0.65}, {"obj_exit", 0.5}}};
constexpr const char* kRemovedOnClose[] = {"btn_gold2000", "btn_facerank", "btn_appmoresql"};
// The card reaches 144 px above the first button, so its title stands clear of it, and 80 px
// below the last; the note on leaving has a soft plate as tall as a button, so the four rows
// read as evenly spaced as they stand (0.15 of the screen apart).
constexpr double kPanelHalfWidth = 240, kPanelAbove = 144, kPanelBelow = 80, kTitleDrop = 28;
constexpr double kNoteHalfWidth = 192, kNoteHalfHeight = 44;
constexpr Color kNotePlate{0xEA, 0xE1, 0xCB, 255};

Object* standing_exit(Game& g) {
  for (Object* o : g.objects())  // active or held still by the opening
    if (o->name() == obj_exit::kName) return o;
  return nullptr;
}
}  // namespace

// [obj_menu]

void obj_menu::on_create(Game&) {
  game_s = 0;
  image_index = 0;
}

void obj_menu::on_release(Game& g) {
  if (open())
    close_menu(g);
  else
    open_menu(g);
}

void obj_menu::open_menu(Game& g) {
  game_s = 1;
  for (Object* o : g.objects())
    if (o != this) g.deactivate(*o);
  image_index = 1;
  timer[0] = kDelay;
  for (Object* o : g.objects())
    if (o->name() == obj_bggame01::kName) g.activate(*o);
}

void obj_menu::close_menu(Game& g) {
  game_s = 0;
  image_index = 0;
  timer[0] = -1;
  for (Object* o : g.objects()) g.activate(*o);
  for (Object* o : g.objects())
    for (const char* gone : kRemovedOnClose)
      if (o->name() == gone) g.destroy(*o);
}

void obj_menu::on_timer(Game& g, int t) {
  if (t != 0) return;
  const double w = g.room_width(), h = g.room_height();
  for (const Item& item : kItems) {
    // One exit question per screen: one back press asks once. One that stands here already
    // (from an earlier opening, or the screen's own) takes its place in the column.
    Object* o = item.object == std::string_view(obj_exit::kName) ? standing_exit(g) : nullptr;
    if (o) {
      g.activate(*o);
      o->x = w / 2, o->y = h * item.height_fraction;
    } else {
      o = g.create(item.object, w / 2, h * item.height_fraction);
    }
    if (o) o->depth = kItemDepth;
  }
}

void obj_menu::on_draw(Game& g) {
  if (open()) {
    // The screen dims and a card holds the menu's column; both in screen units.
    Renderer& r = g.services().renderer;
    const double w = g.room_width(), h = g.room_height(), mid = w / 2;
    sheet::scrim(r, int(w), int(h));
    const double top = h * kItems[0].height_fraction - kPanelAbove, bottom = h * 0.65 + kPanelBelow;
    sheet::card(r, {mid - kPanelHalfWidth, top, mid + kPanelHalfWidth, bottom});
    sheet::title(r, mid, top + kTitleDrop, "เมนู", 2 * kPanelHalfWidth);
  }
  draw_self(g);
}

void obj_menu::fields(Json& j) const { j["game_s"] = game_s; }

// [obj_exit]

void obj_exit::on_step(Game& g) {
  if (!g.back_pressed()) return;
  Dialog d;
  d.kind = DialogKind::native;
  d.title = "Exit";
  d.text = "คุณต้องการออกจากเกมหรือไม่";
  d.buttons = {"Exit", "No", "Rate"};
  g.dialogs().open(std::move(d));
}

void obj_exit::on_dialog(Game& g, const DialogReply& r) {
  if (r.type != "question3_result") return;
  if (r.result == 1) g.goto_room("room_exit");
  if (r.result == 0) open_link(g, kName);  // no network test for this one
}

void obj_exit::on_draw(Game& g) {
  // It has no image: inside an open menu it says how to leave, elsewhere it is unseen.
  const obj_menu* m = g.find<obj_menu>();
  if (!m || !m->open()) return;
  g.services().renderer.round_rect(x - kNoteHalfWidth - g.view_left, y - kNoteHalfHeight - g.view_top,
                                   x + kNoteHalfWidth - g.view_left, y + kNoteHalfHeight - g.view_top, 24, kNotePlate);
  look::panel_text(g, x, y, g.services().device.escape_is_back() ? kEscapeNote : kBackNote, "font_small", 32,
                   2 * kNoteHalfWidth - 32);
}

// [btn_exit]

void btn_exit::on_release(Game& g) { g.end_game(); }

void btn_exit::on_draw(Game& g) {
  draw_self(g);
  look::centred(g, x, y, g.globals().land == "th" ? "ออกจากเกม" : "Quit", "font_ui", look::kCream);
}

// [obj_out_ads]

void obj_out_ads::on_create(Game& g) {
  g.create("ads_video", x, y);
  timer[0] = kWait;
}

void obj_out_ads::on_timer(Game& g, int t) {
  if (t == 0) g.end_game();
}

// [room2]

void room2_entry(Game& g) {
  if (!g.back_pressed()) return;
  Dialog d;
  d.kind = DialogKind::question;
  d.text = "Exit Now";
  d.on_answer = [](Game& game, bool yes) {
    if (yes) game.end_game();
  };
  g.dialogs().open(std::move(d));
}

}  // namespace q
