#include "notemenu/notemenu_note_menu.h"

#include "core/debug/debug_print.h"

namespace tenvo::notemenu {

bool NoteMenu::Open() {
  VRX_LOG(3, kMessagePagesNotBuilt, type_);
  finished_ = true;
  return false;
}

}  // namespace tenvo::notemenu
