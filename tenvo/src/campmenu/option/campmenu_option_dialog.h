// The questions and notes the option screens put over their lists: the game UI's message window
// at the option screens' place with a menu below it, the fade behind them and the readiness tests
// the dialog states wait on.
#pragma once

#include <cstdint>

namespace vrx::ui {
class Item;
}

namespace tenvo::ui {
class Menu;
class Message;
}  // namespace tenvo::ui

namespace tenvo::campmenu {

inline constexpr float kOptionDialogY = 430.0f;
inline constexpr uint32_t kOptionDialogFlags = 0x801D;
// A note without a menu below it.
inline constexpr uint32_t kOptionNoteFlags = 0x8001;
inline constexpr float kOptionFadeTime = 0.2f;

// The message window, or null without the game UI.
ui::Message* OptionMessage();
// The menu of a slot, or null.
ui::Menu* OptionMenuSlot(uint32_t slot);
// Resets the message window, places it and opens it with the text and flags; null without one.
ui::Message* OpenOptionMessage(const char* text, uint32_t flags);
// The y under the message's frame where a menu below it opens.
float OptionMenuYBelowMessage();
// The yes/no menu (yes id 0, no id 1) in the slot below the message.
ui::Menu* OpenOptionYesNo(uint32_t slot);
// The message has shown its text (or there is none).
bool OptionMessageShown();
// The message is closed or was never opened (or there is none).
bool OptionMessageIdle();
// The menu of the slot is gone or has finished closing.
bool OptionMenuFinished(uint32_t slot);
// Closes the message and the menu of the slot.
void CloseOptionDialog(uint32_t slot);
// Fades the item to 1 (in) or 0 (out) over the dialog time; nothing for null.
void FadeOptionItem(vrx::ui::Item* fade, bool in);
// The fade has run its time (or there is none).
bool OptionFadeDone(const vrx::ui::Item* fade);
// A decided yes/no menu's answer: its cursor row's id, or yes (0) without a row.
int32_t OptionYesNoAnswer(const ui::Menu* menu);

}  // namespace tenvo::campmenu
