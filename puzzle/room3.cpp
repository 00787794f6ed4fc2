/*
 * Draws the screen reached when the levels run out, with its words in Thai or English by the land
 * setting, and returns to room1 when the home button is released.
 */
#include "puzzle/room3.h"

#include "runtime/game.h"

namespace q {

void obj_congrats::on_draw(Game& g) {
  draw_self(g);
  const bool th = g.globals().land == "th";
  TextStyle title{.font = "font_game", .halign = HAlign::center, .valign = VAlign::top, .color = Color{0xF2, 0xC1, 0x4E, 255}};
  // Title and two lines above the row of link icons (y 730), with 40 px between.
  g.draw_text(x, y + 180, th ? "ยินดีด้วย!" : "Congratulations!", title);
  // Centred on x 320, a wrap width of 520 keeps the text between 60 and 580.
  TextStyle body{.font = "font_ui", .halign = HAlign::center, .valign = VAlign::top, .color = kWhite, .line_sep = 44, .wrap_width = 520};
  g.draw_text(x, y + 244, th ? "คุณไขปริศนาครบทุกด่านแล้ว#รอด่านใหม่เร็ว ๆ นี้" : "You have solved every level.#New levels are on their way.", body);
}

void btn_room3_home::on_release(Game& g) {
  g.play_sound("sound0");
  g.goto_room("room1");
}

void btn_room3_home::on_draw(Game& g) {
  draw_self(g);
  // Takes the button's alpha so the label dims together with the sprite while pressed.
  TextStyle st{.font = "font_ui", .halign = HAlign::center, .valign = VAlign::top, .color = kWhite, .alpha = alpha};
  g.draw_text(x + 24, y - 18, g.globals().land == "th" ? "หน้าแรก" : "Home", st);
}

}  // namespace q
