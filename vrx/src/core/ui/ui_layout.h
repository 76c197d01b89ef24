// One UI layout: a template loaded from a layout file or an instance cloned from one, with its
// item tree, size and animation clips. The application refits every live layout when the screen's
// shape changes.
#pragma once

namespace vrx::ui {

class Layout {
 public:
  // Refits the layout to the current screen aspect.
  void FitToScreen();
};

}  // namespace vrx::ui
