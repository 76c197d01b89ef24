/*
 * Holds one copy of the installed link and hands out its parts, with a logged flag for each part.
 */
#include "messagelog/messagelog_link.h"

#include "core/debug/debug_print.h"

namespace tenvo::messagelog {
namespace {

Link gMessageLogLink;
bool gMessageLogKeyConfigWantLogged = false;
bool gMessageLogCursorMotionWantLogged = false;

}  // namespace

void InstallLink(const Link* link) {
  // A null link becomes an empty one, so both getters return null again.
  gMessageLogLink = link != nullptr ? *link : Link{};
  gMessageLogKeyConfigWantLogged = false;
  gMessageLogCursorMotionWantLogged = false;
}

// GetMenuDirectionInput asks on each read of a table code, so the flag keeps missing bindings from
// filling the log.
const KeyConfig* GetKeyConfig() {
  if (gMessageLogLink.keyConfig == nullptr && !gMessageLogKeyConfigWantLogged) {
    VRX_LOG(2, kMessageNoKeyConfig);
    gMessageLogKeyConfigWantLogged = true;
  }
  return gMessageLogLink.keyConfig;
}

vrx::ui::ItemPlugin* CreateCursorMotion(int32_t mode) {
  if (gMessageLogLink.createCursorMotion != nullptr) return gMessageLogLink.createCursorMotion(mode);
  if (!gMessageLogCursorMotionWantLogged) {
    VRX_LOG(2, kMessageNoCursorMotion);
    gMessageLogCursorMotionWantLogged = true;
  }
  return nullptr;
}

}  // namespace tenvo::messagelog
