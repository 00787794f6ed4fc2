#include "platform/sheet.h"

namespace q::sheet {

void scrim(Renderer& r, int w, int h) { r.rect(0, 0, w, h, kScrim, false); }

// Blending a screenful costs a software renderer milliseconds, so what an opaque card hides
// is left out: its shadow's upper part, and the dimming behind the rows where it is square.
void card(Renderer& r, const Box& b) {
  constexpr double kDrop = 8;  // the soft shadow every card stands on
  // A shadow that shows only below the card: its top corners, rounded, stay within the card's
  // square rows.
  const double shadow_top = b.y2 - b.y1 >= 4 * kRadius ? b.y2 - 3 * kRadius : b.y1;
  r.round_rect(b.x1, shadow_top + kDrop, b.x2, b.y2 + kDrop, kRadius, kShadow);
  r.round_rect(b.x1, b.y1, b.x2, b.y2, kRadius, kCard);
}

void dimmed_card(Renderer& r, int w, int h, const Box& b) {
  const double top = b.y1 + kRadius, bottom = b.y2 - kRadius;
  if (bottom <= top) {
    scrim(r, w, h);
  } else {
    // Pieces with whole-pixel edges (round rects of no radius), so they meet without a seam.
    r.round_rect(0, 0, w, top, 0, kScrim);
    r.round_rect(0, top, b.x1, bottom, 0, kScrim);
    r.round_rect(b.x2, top, w, bottom, 0, kScrim);
    r.round_rect(0, bottom, w, h, 0, kScrim);
  }
  card(r, b);
}

void pill(Renderer& r, const Box& b, std::string_view label, bool primary) {
  double radius = std::min(kPillRadius, (b.y2 - b.y1) / 2);
  if (primary) {
    r.round_rect(b.x1, b.y1, b.x2, b.y2, radius, kPrimary);
  } else {
    constexpr double kRim = 3;
    r.round_rect(b.x1, b.y1, b.x2, b.y2, radius, kInk);
    r.round_rect(b.x1 + kRim, b.y1 + kRim, b.x2 - kRim, b.y2 - kRim, radius - kRim, kCard);
  }
  TextStyle s{"font_ui", HAlign::center, VAlign::middle, primary ? kWhite : kInk, 1, -1, -1};
  r.text((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, label, s);
}

void title(Renderer& r, double cx, double y, std::string_view text, double wrap) {
  r.text(cx, y, text, TextStyle{"font_ui", HAlign::center, VAlign::top, kInk, 1, -1, wrap});
}

void body(Renderer& r, double cx, double y, std::string_view text, double wrap) {
  r.text(cx, y, text, TextStyle{"font_small", HAlign::center, VAlign::top, kInk, 1, -1, wrap});
}

void field(Renderer& r, const Box& b, std::string_view before_caret, std::string_view after_caret,
           std::string_view placeholder, double reserve_end) {
  constexpr double kInset = 16;
  r.round_rect(b.x1, b.y1, b.x2, b.y2, 12, kField);
  const double mid = (b.y1 + b.y2) / 2, width = b.x2 - b.x1 - 2 * kInset - reserve_end;
  TextStyle s{"font_ui", HAlign::left, VAlign::middle, kInk, 1, -1, -1};
  if (before_caret.empty() && after_caret.empty()) {
    s.color = kPlaceholder;
    s.clip_width = width;
    r.text(b.x1 + kInset, mid, placeholder, s);
    r.rect(b.x1 + kInset, mid - 18, b.x1 + kInset + 3, mid + 18, kInk, false);
    return;
  }
  // Right-aligned against the field's end once it is full, so the newest letters and the
  // caret stay in view; the start gives way with an ellipsis.
  std::string shown = std::string(before_caret) + "|" + std::string(after_caret);
  s.clip_width = width;
  s.clip_start = true;
  r.text(b.x1 + kInset, mid, shown, s);
}

}  // namespace q::sheet
