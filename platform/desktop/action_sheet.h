// The sheet the desktop stand-ins for phone services show: a card rising from the bottom of
// the dimmed screen with a title, a few lines of small print and a column of pill buttons.
#pragma once
#include <string>
#include <vector>

#include "platform/sheet.h"

namespace q {

class ActionSheet {
 public:
  std::string title;
  std::vector<std::string> lines;
  std::vector<std::string> buttons;  // the first is the primary action
  double figure = 0;  // the height kept under the title for what the sheet acts on (a picture)

  // Where that figure goes: centred under the title, `figure` tall.
  sheet::Box figure_box(int w, int h) const;

  std::vector<sheet::Box> button_boxes(int w, int h) const;
  sheet::Box card_box(int w, int h) const;
  void draw(Renderer& r, int w, int h) const;
  // The index of the button under (x, y), or -1.
  int button_at(double x, double y, int w, int h) const;
};

}  // namespace q
