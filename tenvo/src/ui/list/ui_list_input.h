// What the list menus and tab strips read of the player's input: pad codes straight from the input
// device, and the basic and extended actions of the key configuration through the application,
// which installs the link (the UI sits below the application). Pointer states come from the UI's
// mouse dispatcher through a replaceable pointer source, and mouse buttons, wheel and motion from
// the input device.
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
};

// The link stays the caller's; null reads nothing.
void InstallListInputLink(const ListInputLink* link);

// What the lists ask the pointer. The base answers from the UI manager's mouse dispatcher; without
// one every state reads 0, every hit index -1 and the pointer (0, 0).
class ListPointer {
 public:
  ListPointer() = default;
  ListPointer(const ListPointer&) = delete;
  ListPointer& operator=(const ListPointer&) = delete;
  virtual ~ListPointer() = default;
  // The dispatcher is there and switched on.
  virtual bool IsActive() const;
  // The mouse-state bits (vrx::ui::MouseAction) of an item.
  virtual uint32_t GetItemState(const vrx::ui::Item* item) const;
  // The bits of a list control and the index of its hit sub-item (-1 none).
  virtual uint32_t GetItemStateAt(vrx::ui::Item* control, int32_t* outIndex) const;
  // The pointer in the coordinates of the layout that holds the item.
  virtual void GetPointerInLayout(const vrx::ui::Item* item, float out[2]) const;
  // Whether the point (layout coordinates) lies in the item's hit area under its own mouse control.
  virtual bool IsPointInItem(const vrx::ui::Item* item, const float point[2]) const;
};

// The source stays the caller's; null goes back to the dispatcher.
void InstallListPointer(const ListPointer* pointer);
const ListPointer& GetListPointer();

uint8_t ReadPadCode(int32_t code);
uint8_t ReadKeyCode(int32_t code);
uint8_t ReadAction(int32_t action);
uint8_t ReadExtAction(int32_t action, int32_t mode);
int32_t PadButtonForAction(int32_t action);
// The menus' cancel: the pad button of basic action 21, the keys of extended action 25 ("cancel")
// and Escape.
uint8_t ReadMenuCancel();
uint32_t ReadPointerAt(vrx::ui::Item* control, int32_t* outIndex);
// A mouse is attached and usable: the input's keyboard-and-mouse switch is on or no pad is there.
bool IsMouseUsable();
// This frame's wheel: +1 forward, -1 backward, 0 none.
int32_t ReadWheelDelta();
// The squared length of this frame's mouse motion; 0 without a usable mouse.
float ReadMouseMotionSquared();
bool IsLeftButtonHeld();
// Clears or sets the disabled bit of the item's mouse control; nothing without one.
void SetMouseInputEnabled(vrx::ui::Item* item, bool enable);

}  // namespace tenvo::ui
