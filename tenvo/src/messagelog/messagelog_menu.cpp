#include "messagelog/messagelog_menu.h"

#include "core/debug/debug_print.h"

namespace tenvo::messagelog {

void MessageLogMenu::Update(float) {
  if (state_ == kStateEnd) return;
  VRX_LOG(3, kMessagePagesNotBuilt, static_cast<int>(mode_));
  state_ = kStateEnd;
}

}  // namespace tenvo::messagelog
