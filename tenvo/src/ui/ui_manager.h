// The game's UI manager: the owner of the game's windows (messages, popups, subtitles, menus).
// This is the part the application shell asks; the windows come with the game UI.
#pragma once

#include "core/vrx_singleton.h"

namespace tenvo::ui {

class Manager : public vrx::Singleton<Manager> {
 public:
  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Whether the message window is open. The game UI has no message window yet, so none is open.
  bool IsMessageWindowOpen() const { return false; }
};

}  // namespace tenvo::ui
