// How the field map makes, steps and deletes the message log menu, which sits above the field (it
// uses the game UI, which uses the field). The application installs the link at start-up; while
// it is not installed the field cannot open the log: the message-log state logs once and goes back
// at once, lifting its pause.
#pragma once

#include <cstdint>

namespace tenvo::messagelog {
class MessageLogMenu;
}

namespace tenvo::fieldmap {

struct MessageLogMenuLink {
  // A new menu on the page; null when none could be made.
  messagelog::MessageLogMenu* (*create)(int32_t page) = nullptr;
  void (*update)(messagelog::MessageLogMenu* menu, float dt) = nullptr;
  bool (*isFinished)(const messagelog::MessageLogMenu* menu) = nullptr;
  void (*destroy)(messagelog::MessageLogMenu* menu) = nullptr;
};

// Copies the link (null removes it); a later want is logged again once.
void InstallMessageLogMenuLink(const MessageLogMenuLink* link);
// The installed link; null (logged once) while none is.
const MessageLogMenuLink* GetMessageLogMenuLink();

inline constexpr char kMessageNoMessageLogMenu[] = "fieldmap: no message log menu is linked; the log does not open";

}  // namespace tenvo::fieldmap
