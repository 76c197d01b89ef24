#include "notemenu/notemenu_note_menu.h"

#include "core/debug/debug_print.h"

namespace tenvo::notemenu {

bool NoteMenu::Open() {
  // Waits on the notebook's pages.
  VRX_LOG(3, kMessagePagesNotBuilt, type_);
  finished_ = true;
  return true;
}

}  // namespace tenvo::notemenu
