/*
 * Gathers input from three sources: the input device for raw codes and the mouse, an installed
 * table of functions for configured actions, and a pointer object for hit tests. The table and the
 * pointer object are held as bare pointers, so whoever installs one must keep it alive until it is
 * replaced. Both device and dispatcher are fetched anew on each call, and a missing source reads
 * as no input, so callers need no check of their own.
 */
#include "ui/list/ui_list_input.h"

#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"

namespace tenvo::ui {
namespace {

const ListInputLink* gListInputLink = nullptr;
const ListPointer gDispatcherPointer;
// Never null: it starts at the built-in source and InstallListPointer puts that back for null,
// which lets GetListPointer dereference it untested.
const ListPointer* gListPointer = &gDispatcherPointer;

vrx::ui::MouseDispatcher* GetDispatcher() {
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  return ui != nullptr ? ui->GetMouseDispatcher() : nullptr;
}

// A negative code reads 0, so the -1 that stands for an unbound action counts as not pressed.
uint8_t ReadInputCode(int32_t code, bool keys) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && code >= 0 ? input->GetKeyState(code, keys) : 0;
}

}  // namespace

void InstallListInputLink(const ListInputLink* link) { gListInputLink = link; }

uint8_t ReadPadCode(int32_t code) { return ReadInputCode(code, false); }

uint8_t ReadKeyCode(int32_t code) { return ReadInputCode(code, true); }

// The table and its entry are tested separately, so a link may fill in just some of its functions.
uint8_t ReadAction(int32_t action) {
  const ListInputLink* link = gListInputLink;
  return link != nullptr && link->actionInput != nullptr ? link->actionInput(action) : 0;
}

uint8_t ReadExtAction(int32_t action, int32_t mode) {
  const ListInputLink* link = gListInputLink;
  return link != nullptr && link->extActionInput != nullptr ? link->extActionInput(action, mode) : 0;
}

int32_t PadButtonForAction(int32_t action) {
  const ListInputLink* link = gListInputLink;
  return link != nullptr && link->padButtonForAction != nullptr ? link->padButtonForAction(action) : -1;
}

uint8_t ReadMenuCancel() {
  constexpr int32_t kActionCancel = 21;
  constexpr int32_t kExtCancel = 25;
  constexpr int32_t kKeyEscape = 27;
  const int32_t pad = PadButtonForAction(kActionCancel);
  // The state bits of the three sources are merged: a pad button at 0x5 (pressed and held) with
  // Escape at 0x4 gives 0x5. The extended action is read for keys only, so the pad counts solely
  // through the button bound to the basic action.
  return static_cast<uint8_t>((pad >= 0 ? ReadPadCode(pad) : 0) | ReadExtAction(kExtCancel, kExtKeysOnly) |
                              ReadKeyCode(kKeyEscape));
}

uint32_t ReadPointerAt(vrx::ui::Item* control, int32_t* outIndex) {
  // Reset ahead of the null test, so that a null control also leaves -1 rather than an index from
  // an earlier call.
  if (outIndex != nullptr) *outIndex = -1;
  if (control == nullptr) return 0;
  return GetListPointer().GetItemStateAt(control, outIndex);
}

// ---- The pointer ----

bool ListPointer::IsActive() const {
  const vrx::ui::MouseDispatcher* mouse = GetDispatcher();
  return mouse != nullptr && mouse->IsEnabled();
}

uint32_t ListPointer::GetItemState(const vrx::ui::Item* item) const {
  vrx::ui::MouseDispatcher* mouse = GetDispatcher();
  return mouse != nullptr && item != nullptr ? static_cast<uint32_t>(mouse->GetItemMouseState(item)) : 0;
}

uint32_t ListPointer::GetItemStateAt(vrx::ui::Item* control, int32_t* outIndex) const {
  if (outIndex != nullptr) *outIndex = -1;
  vrx::ui::MouseDispatcher* mouse = GetDispatcher();
  return mouse != nullptr && control != nullptr ? static_cast<uint32_t>(mouse->GetItemMouseStateAt(control, outIndex))
                                                : 0;
}

void ListPointer::GetPointerInLayout(const vrx::ui::Item* item, float out[2]) const {
  out[0] = 0.0f;
  out[1] = 0.0f;
  vrx::ui::MouseDispatcher* mouse = GetDispatcher();
  if (mouse != nullptr) mouse->GetPointerInLayout(out, mouse->FindLayoutOfItem(item));
}

bool ListPointer::IsPointInItem(const vrx::ui::Item* item, const float point[2]) const {
  vrx::ui::MouseDispatcher* mouse = GetDispatcher();
  // The layout is found from the item just as in GetPointerInLayout, so a point obtained there for
  // the same item can be passed in unchanged.
  return mouse != nullptr && item != nullptr && mouse->IsPointInItem(item, point, nullptr, mouse->FindLayoutOfItem(item));
}

void InstallListPointer(const ListPointer* pointer) { gListPointer = pointer != nullptr ? pointer : &gDispatcherPointer; }

const ListPointer& GetListPointer() { return *gListPointer; }

// ---- The mouse device ----

bool IsMouseUsable() {
  const vrx::Input* input = vrx::Input::GetInstance();
  // With a pad present and the switch at 0 the mouse is ignored; without a pad the switch does not
  // matter.
  return input != nullptr && input->mouse != nullptr && (input->keyboardMouseEnabled != 0 || !input->HasPad());
}

int32_t ReadWheelDelta() {
  // The wheel arrives as two key codes, so a call reports one step at most, and forward wins if
  // both are held.
  if ((ReadKeyCode(vrx::kInputWheelForward) & kKeyHeld) != 0) return 1;
  if ((ReadKeyCode(vrx::kInputWheelBackward) & kKeyHeld) != 0) return -1;
  return 0;
}

float ReadMouseMotionSquared() {
  const vrx::Input* input = vrx::Input::GetInstance();
  if (input == nullptr) return 0.0f;
  const vrx::InputVector motion = input->GetMouseMotion();
  // Left squared to save the root: a motion of (3, 4) gives 25, so compare it with a squared
  // threshold.
  return motion.x * motion.x + motion.y * motion.y;
}

// The button is read by the pad-code path, unlike the wheel; masking with the held bit ignores the
// pressed and repeat bits.
bool IsLeftButtonHeld() { return (ReadPadCode(vrx::kInputMouseLeft) & kKeyHeld) != 0; }

void SetMouseInputEnabled(vrx::ui::Item* item, bool enable) {
  if (item != nullptr) item->SetMouseControlEnabled(enable);
}

}  // namespace tenvo::ui
