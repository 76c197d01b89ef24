// What the message log's pages take from the application: the player's key bindings, which the
// application owns, and the cursor-motion plug-in the pages' cursors take. The application
// installs the link at start-up; while it is not installed the pages read the pad codes alone and
// their cursors keep still, and the first want of each part is logged.
#pragma once

#include <cstdint>

namespace vrx::ui {
class ItemPlugin;
}

namespace tenvo {
class KeyConfig;
}

namespace tenvo::messagelog {

struct Link {
  // The bindings whose menu directions and zoom actions the pages read; not owned.
  const KeyConfig* keyConfig = nullptr;
  // A new cursor-motion plug-in of the mode, for the item that takes it to own; null when none.
  vrx::ui::ItemPlugin* (*createCursorMotion)(int32_t mode) = nullptr;
};

// Copies the link (null removes it); each missing part is logged again once after an install.
void InstallLink(const Link* link);
// The installed key bindings; null (logged once) without them.
const KeyConfig* GetKeyConfig();
// A new cursor-motion plug-in; null (logged once) without a maker.
vrx::ui::ItemPlugin* CreateCursorMotion(int32_t mode);

inline constexpr char kMessageNoKeyConfig[] = "messagelog: no key bindings are linked; the pad codes alone are read";
inline constexpr char kMessageNoCursorMotion[] = "messagelog: no cursor motion is linked; the cursor keeps still";

}  // namespace tenvo::messagelog
