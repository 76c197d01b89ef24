/*
 * Answers input queries from two sources: raw key and pad codes go to the input singleton, while
 * actions, pad bindings and pointer states go through one installed table of function pointers.
 * Readers return a neutral value when their source is missing, so callers need no checks of their
 * own. SetMouseInputEnabled stands apart and only flips a flag bit on an item.
 */
#include "ui/ui_list_input.h"

#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"

namespace tenvo::ui {
namespace {

// The table is referenced, not copied, so it has to outlive its installation.
const ListInputLink* gListInputLink = nullptr;

uint8_t ReadInputCode(int32_t code, bool keys) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && code >= 0 ? input->GetKeyState(code, keys) : 0;
}

}  // namespace

void InstallListInputLink(const ListInputLink* link) { gListInputLink = link; }

uint8_t ReadPadCode(int32_t code) { return ReadInputCode(code, false); }

uint8_t ReadKeyCode(int32_t code) { return ReadInputCode(code, true); }

uint8_t ReadAction(int32_t action) {
  const ListInputLink* link = gListInputLink;
  return link != nullptr && link->actionInput != nullptr ? link->actionInput(action) : 0;
}

uint8_t ReadExtAction(int32_t action, int32_t mode) {
  const ListInputLink* link = gListInputLink;
  return link != nullptr && link->extActionInput != nullptr ? link->extActionInput(action, mode) : 0;
}

// -1 stands for an unbound action because 0 is itself a code ReadInputCode accepts; passing -1 on
// to ReadPadCode reads as 0.
int32_t PadButtonForAction(int32_t action) {
  const ListInputLink* link = gListInputLink;
  return link != nullptr && link->padButtonForAction != nullptr ? link->padButtonForAction(action) : -1;
}

uint32_t ReadPointerAt(vrx::ui::Item* control, int32_t* outIndex) {
  // Reset before the early returns, so a null control or a missing dispatcher still leaves -1
  // behind.
  if (outIndex != nullptr) *outIndex = -1;
  if (control == nullptr) return 0;
  const ListInputLink* link = gListInputLink;
  if (link != nullptr && link->pointerStateAt != nullptr) return link->pointerStateAt(control, outIndex);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::MouseDispatcher* mouse = ui != nullptr ? ui->GetMouseDispatcher() : nullptr;
  return mouse != nullptr ? static_cast<uint32_t>(mouse->GetItemMouseStateAt(control, outIndex)) : 0;
}

void SetMouseInputEnabled(vrx::ui::Item* item, bool enable) {
  if (item == nullptr || item->mouseControl == nullptr) return;
  if (enable) {
    item->mouseControl->flags &= ~vrx::ui::kMouseControlDisabled;
  } else {
    item->mouseControl->flags |= vrx::ui::kMouseControlDisabled;
  }
}

}  // namespace tenvo::ui
