// The key-help strip beside the dialogue (backlog, hide and fast-forward keys, clickable; a choice
// menu's key help in its menu form) and the small indicator of automatic advance shown beside the
// subtitle and the balloons. The UI manager owns and drives both.
#pragma once

#include <cstdint>

#include "core/ui/ui_mouse_action.h"
#include "core/templates/vrx_state_machine.h"

namespace vrx::ui {
class Item;
class Layout;
class Text;
}  // namespace vrx::ui

namespace tenvo::ui {

class Manager;

class MessageLogHelp {
 public:
  static constexpr int32_t kLayoutId = 68;
  static constexpr uint32_t kGroups = 0x801;
  static constexpr int32_t kStateHidden = 0;
  static constexpr int32_t kStateShown = 1;
  static constexpr int32_t kStateHiding = 2;
  static constexpr int32_t kModeDialogue = 0;
  static constexpr int32_t kModeMenu = 1;
  // Icons of the fast-forward chord on a pad and of its key otherwise.
  static constexpr int32_t kIconPadChord = 1545;
  static constexpr int32_t kIconHighSpeed = 1543;
  static constexpr float kPadButtonX = 193.0f;
  static constexpr float kKeyButtonX = 177.0f;
  // The bit of the system data's keyboard-flags byte (the byte the one-key shortcut option row
  // toggles; the field's note keys read the same bit) that switches the one-key shortcuts off.
  static constexpr uint8_t kOneKeyShortcutsOff = 0x4;

  // Instantiates layout 68 hidden, finds its entries and binds their clicks.
  MessageLogHelp();
  // Releases the layout.
  ~MessageLogHelp();
  MessageLogHelp(const MessageLogHelp&) = delete;
  MessageLogHelp& operator=(const MessageLogHelp&) = delete;

  // Shows the strip in a form: the dialogue entries or the menu's key help; plates grow with
  // their texts from 500 to 600 pixels.
  void SetMode(int32_t newMode);
  // One frame of the state machine.
  void Update(float dt);
  int32_t GetState() const { return stateMachine.GetCurrentState(); }
  void RequestState(int32_t state) { stateMachine.ChangeState(state); }

  // Clicks: a button press asks the field for the message log or for the fast-forward toggle.
  static void OnBacklogClick(vrx::ui::Item* item, vrx::ui::MouseAction action, const void* user);
  static void OnHighSpeedClick(vrx::ui::Item* item, vrx::ui::MouseAction action, const void* user);

  // The plate width of a help text this wide.
  static float PlateWidth(float textWidth);

  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* dialogueEntry = nullptr;
  vrx::ui::Item* menuEntry = nullptr;
  vrx::ui::Item* highSpeedEntry = nullptr;
  vrx::StateMachine<MessageLogHelp, 3> stateMachine;
  int32_t mode = kModeDialogue;
  vrx::ui::Text* buttonText = nullptr;
  vrx::ui::Text* backlogPlusEntry = nullptr;
  vrx::ui::Text* hideMessageEntry = nullptr;
  int32_t padForm = 1;
  // Whether a script has disabled fast-forward; the UI manager refreshes it before each update.
  bool fastForwardLocked = false;

 private:
  static void StateHidden(MessageLogHelp* self, float dt);
  static void StateShown(MessageLogHelp* self, float dt);
  static void StateHiding(MessageLogHelp* self, float dt);
  void SetButtonForm(bool pad);
};

// Whether the player has switched the one-key shortcuts off in the options (the bit above of the
// system data's keyboard flags); false without save data, whose default has them on. The key-help
// strip and the help pages both ask here.
bool OneKeyShortcutsOff();

// The automatic-advance indicator (layout 95) and the option state its "in" clip last showed.
struct MessageAutoIndicator {
  static constexpr int32_t kLayoutId = 95;
  static constexpr uint32_t kGroups = 0x900;

  // Fades in while the subtitle or a balloon shows and a script waits on the messages, unless the
  // script drives the advance itself; plays "in" forward or backward as the option turns.
  void Update(const Manager& gameUi);

  vrx::ui::Layout* layout = nullptr;
  bool autoShown = false;
};

}  // namespace tenvo::ui
