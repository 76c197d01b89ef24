#include "core/ui/ui_manager.h"

#include "core/ui/ui_mouse_dispatcher.h"

namespace vrx::ui {

Manager::~Manager() {
  delete mouseDispatcher;
  mouseDispatcher = nullptr;
}

}  // namespace vrx::ui
