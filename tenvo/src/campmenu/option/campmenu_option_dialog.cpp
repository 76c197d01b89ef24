/*
 * Lets the option states open, poll and close a question without testing for the game UI
 * themselves. A state opens the message first and the yes/no menu second, since the menu's place
 * depends on the message frame, then polls until the message is shown and the fade is done. After
 * the answer it closes both and polls until they have finished. The polling functions return true
 * when their window or item is missing, so a state cannot wait forever on something that does not
 * exist. Nothing is stored here between calls.
 */
#include "campmenu/option/campmenu_option_dialog.h"

#include "core/ui/ui_item.h"
#include "core/ui/ui_window.h"
#include "core/math/vrx_tween.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::campmenu {

ui::Message* OptionMessage() {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr ? gameUi->GetMessage() : nullptr;
}

ui::Menu* OptionMenuSlot(uint32_t slot) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr ? gameUi->GetMenu(slot) : nullptr;
}

ui::Message* OpenOptionMessage(const char* text, uint32_t flags) {
  ui::Message* message = OptionMessage();
  if (message == nullptr) return nullptr;
  // Clears the flags of the previous use before the new ones are set, since the same message
  // window serves one question after another.
  message->ResetFlags();
  message->SetPosition(-1.0f, kOptionDialogY);
  message->SetText(text != nullptr ? text : "");
  message->SetFlags(flags);
  message->Open(nullptr);
  return message;
}

float OptionMenuYBelowMessage() {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  // Without a message or a frame the height is 0 and the menu opens at 430 itself; a frame 120
  // high puts it at 550.
  const float height = message != nullptr && message->GetFrame() != nullptr ? message->GetFrame()->height : 0.0f;
  return kOptionDialogY + height;
}

ui::Menu* OpenOptionYesNo(uint32_t slot) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr ? gameUi->OpenYesNoMenu(slot, OptionMenuYBelowMessage()) : nullptr;
}

bool OptionMessageShown() {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  return message == nullptr || message->GetState() == ui::WindowState::kShowing;
}

bool OptionMessageIdle() {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  return message == nullptr || message->GetState() == ui::WindowState::kIdle ||
         message->GetState() == ui::WindowState::kClosed;
}

bool OptionMenuFinished(uint32_t slot) {
  const ui::Menu* menu = OptionMenuSlot(slot);
  return menu == nullptr || menu->IsFinished();
}

void CloseOptionDialog(uint32_t slot) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  if (ui::Message* message = gameUi->FindMessage()) message->Close();
  if (ui::Menu* menu = gameUi->GetMenu(slot)) menu->Close();
}

void FadeOptionItem(vrx::ui::Item* fade, bool in) {
  if (fade != nullptr) fade->alpha.Start(in ? 1.0f : 0.0f, kOptionFadeTime, vrx::kKeepEasing);
}

bool OptionFadeDone(const vrx::ui::Item* fade) { return fade == nullptr || fade->alpha.IsFinished(); }

int32_t OptionYesNoAnswer(const ui::Menu* menu) {
  const ui::ListMenuItem* row = menu != nullptr ? menu->GetCursorItem() : nullptr;
  // A decision without a row counts as yes.
  return row != nullptr ? row->id : 0;
}

}  // namespace tenvo::campmenu
