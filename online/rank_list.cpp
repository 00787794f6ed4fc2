// The ranking lists: their rows 60 px apart, and their own states: the card shown instead of
// the rows when the top list is empty or could not be had, and the tap on it that asks again.
#include "online/ranking.h"
#include "runtime/game.h"

namespace q {
namespace {
// Three bands of 60 less 2 px at the top and 2 at the bottom give 176, so the card covers exactly
// the span from the first row's card top to the third's card bottom.
constexpr double kBand = 60, kCardHeight = 3 * kBand - 4;
constexpr Color kCard{0x24, 0x37, 0x5F, 255};
constexpr Color kCream{0xF6, 0xF0, 0xE1, 255};
constexpr Color kRim{0x3A, 0x52, 0x85, 255};
}  // namespace

template <int Rows>
void RankList<Rows>::on_create(Game& g) {
  for (int r = 0; r < Rows; ++r) {
    obj_rank2& row = g.create<obj_rank2>(x, y + kBand * r);
    // Set after create, which works because the row's on_create reads neither value. Entries come
    // in threes and piece 0 is skipped: row 1 starts at entry 3, row 10 at entry 30, which needs
    // 33 entries, or 11 pieces.
    row.number = r + 1;
    row.num = 3 * (r + 1);
    rows_.push_back(&row);
  }
}

template <int Rows>
Bounds RankList<Rows>::state_card() const {
  return {x, y + obj_rank2::kCardTop, x + obj_rank2::kWidth, y + obj_rank2::kCardTop + kCardHeight};
}

template <int Rows>
ListState RankList<Rows>::rows_say() const {
  // Starts false for a list without rows, which would otherwise count as failed.
  bool any_shown = false, any_answered = false, all_failed = !rows_.empty();
  for (const obj_rank2* r : rows_) {
    any_shown |= r->showing();
    any_answered |= r->answered();
    all_failed &= r->failed();
  }
  // The order decides mixed cases. One filled row keeps the rows on show, and an answer without
  // records outranks failures elsewhere. Two failed rows and one still waiting give rows, since
  // the last may yet be answered.
  return any_shown ? ListState::rows : any_answered ? ListState::empty : all_failed ? ListState::failed : ListState::rows;
}

template <int Rows>
void RankList<Rows>::on_step(Game&) {
  state_ = rows_say();
  for (obj_rank2* r : rows_) r->list_state = state_;
}

template <int Rows>
bool RankList<Rows>::busy(const Game&) const {
  // Recomputed without storing: busy holds while the next step would still change the list's state
  // or a row's copy of it.
  if (rows_say() != state_) return true;
  for (const obj_rank2* r : rows_)
    if (r->list_state != state_) return true;
  return false;
}

template <int Rows>
void RankList<Rows>::on_draw(Game& g) {
  if (state_ == ListState::rows) return;
  const Bounds b = state_card();
  Renderer& r = g.services().renderer;
  // The renderer takes display coordinates, so the view is subtracted here; draw_text below is
  // given room units.
  const double l = b.left - g.view_left, t = b.top - g.view_top, rt = b.right - g.view_left, bt = b.bottom - g.view_top;
  r.round_rect(l - 2, t - 2, rt + 2, bt + 2, 18, kRim);
  r.round_rect(l, t, rt, bt, 16, kCard);
  const bool th = g.globals().land == "th";
  const char* words = state_ == ListState::empty ? (th ? "ยังไม่มีอันดับ" : "No rankings yet")
                                                 : (th ? "โหลดอันดับไม่ได้ แตะเพื่อลองใหม่" : "Couldn't load — tap to retry");
  TextStyle s;
  s.font = "font_ui";
  s.halign = HAlign::center;
  s.valign = VAlign::middle;
  s.color = kCream;
  s.wrap_width = obj_rank2::kWidth - 64;
  g.draw_text((b.left + b.right) / 2, (b.top + b.bottom) / 2, words, s);
}

template <int Rows>
void RankList<Rows>::on_global_release(Game& g) {
  if (state_ != ListState::failed) return;
  if (!state_card().contains(g.release_x() + g.view_left, g.release_y() + g.view_top)) return;
  g.play_sound("sound0");
  for (obj_rank2* r : rows_) r->retry(g);
  // Reset at once instead of at the next step, so a second release before then does not send the
  // requests again.
  state_ = ListState::rows;
  for (obj_rank2* r : rows_) r->list_state = state_;
}

template <int Rows>
void RankList<Rows>::fields(Json& j) const {
  j["state"] = state_ == ListState::rows ? "rows" : state_ == ListState::empty ? "empty" : "failed";
}

// The template's bodies are in a .cpp, so each row count in use must be instantiated here, or its
// users fail to link.
template class RankList<10>;
template class RankList<3>;

}  // namespace q
