#include "core/ui/ui_layout.h"

#include "core/debug/debug_print.h"

namespace vrx::ui {

void Layout::FitToScreen() {
  // Refitting needs the item tree of the UI module, which does not exist yet.
  VRX_LOG(3, "ui::Layout::FitToScreen: layouts are not available");
}

}  // namespace vrx::ui
