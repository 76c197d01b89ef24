// What the list menus and tab strips read of the player's input: pad codes straight from the input
// device, and the basic and extended actions of the key configuration through the application,
// which installs the link (the UI sits below the application). Pointer states come from the UI's
// mouse dispatcher unless the link answers them.
#pragma once

#include <cstdint>

namespace vrx::ui {
class Item;
}

namespace tenvo::ui {

// Key-state bits of the input.
inline constexpr uint8_t kKeyPressed = 0x1;
inline constexpr uint8_t kKeyRepeat = 0x2;
inline constexpr uint8_t kKeyHeld = 0x4;

// Extended-action modes of the application's input.
inline constexpr int32_t kExtKeysAndPad = 0;
inline constexpr int32_t kExtKeysOnly = 1;

struct ListInputLink {
  // State bits of a basic action (20 confirm, 21 cancel), keys and pad.
  uint8_t (*actionInput)(int32_t action) = nullptr;
  // State bits of an extended action in one of the modes above.
  uint8_t (*extActionInput)(int32_t action, int32_t mode) = nullptr;
  // The pad code bound to a basic action; -1 when none.
  int32_t (*padButtonForAction)(int32_t action) = nullptr;
  // The mouse state of a list control and the index of its hit sub-item (-1 none); null asks the
  // UI manager's mouse dispatcher.
  uint32_t (*pointerStateAt)(vrx::ui::Item* control, int32_t* outIndex) = nullptr;
};

// The link stays the caller's; null reads nothing.
void InstallListInputLink(const ListInputLink* link);

uint8_t ReadPadCode(int32_t code);
uint8_t ReadKeyCode(int32_t code);
uint8_t ReadAction(int32_t action);
uint8_t ReadExtAction(int32_t action, int32_t mode);
int32_t PadButtonForAction(int32_t action);
uint32_t ReadPointerAt(vrx::ui::Item* control, int32_t* outIndex);
// Clears or sets the disabled bit of the item's mouse control; nothing without one.
void SetMouseInputEnabled(vrx::ui::Item* item, bool enable);

}  // namespace tenvo::ui
