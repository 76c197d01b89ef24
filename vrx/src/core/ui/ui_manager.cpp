#include "core/ui/ui_manager.h"

#include "core/debug/debug_print.h"
#include "core/ui/ui_mouse_dispatcher.h"

namespace vrx::ui {

Manager::~Manager() {
  delete mouseDispatcher;
  mouseDispatcher = nullptr;
}

bool Manager::RegisterLayout(const char* fileName, int32_t layoutId) {
  VRX_LOG(3, "UI: layout files cannot be read yet (%s, id %d)", fileName != nullptr ? fileName : "", layoutId);
  return false;
}

void Manager::UnregisterLayout(int32_t) {}

}  // namespace vrx::ui
