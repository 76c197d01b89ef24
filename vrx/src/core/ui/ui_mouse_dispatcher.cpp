#include "core/ui/ui_mouse_dispatcher.h"

#include "core/debug/debug_print.h"

namespace vrx::ui {

void MouseDispatcher::Update(float) {
  // Hit-testing needs the layouts and items of the UI module, which do not exist yet.
  VRX_LOG(3, "ui::MouseDispatcher::Update: pointer dispatch is not available");
}

}  // namespace vrx::ui
