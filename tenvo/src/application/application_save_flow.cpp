// What the save and load flow reaches above the save data, installed by the application: the game
// UI's message window for its error texts, the sound manager for the slot dialog's sounds, the
// key bindings for the dialog's keyboard, whether the field and the battle let an autosave run now,
// the screen bars around a dialog, and whether the content has the map a loaded image names.
#include "application/application.h"
#include "battle/manager/battle_manager.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "core/input/input.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "messagelog/messagelog_menu.h"
#include "minigame/minigame_manager.h"
#include "notemenu/notemenu_note_menu.h"
#include "savedata/savedata_saveload_state.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo {
namespace {

// The dialog's directions are the menus' ("menu_up" ... "menu_right"); the basic actions beside
// them (dash, camera reset, target lock, action) would move its cursor from keys that are no
// directions. Confirm and cancel are the menus' too; the escape key also cancels.
constexpr int32_t kDialogActionUp = 26;
constexpr int32_t kDialogActionDown = 27;
constexpr int32_t kDialogActionLeft = 28;
constexpr int32_t kDialogActionRight = 29;
constexpr int32_t kDialogActionConfirm = 20;
constexpr int32_t kDialogActionCancel = 21;
constexpr int32_t kDialogKeyEscape = 27;
constexpr int32_t kDialogKeysOnly = 1;

// The player reads the text and closes it with confirm; no script waits on it.
constexpr uint32_t kSaveMessageFlags = ui::Message::kOptionAlwaysTakeInput | ui::Message::kOptionNoSequence;

void OpenSaveMessage(const char* text) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Message* message = gameUi != nullptr ? gameUi->GetMessage() : nullptr;
  if (message == nullptr) return;
  message->ResetFlags();
  message->SetPosition(-1.0f, -1.0f);
  message->SetText(text);
  message->SetFlags(kSaveMessageFlags);
  message->Open(nullptr);
}

bool SaveMessageShowing() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  return message != nullptr && message->IsActive();
}

void PlaySaveSound(int32_t id) {
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->PlaySE(id);
}

void ReadDialogKeys(vrx::savedata::KeyboardDialogControlParam& keys) {
  const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
  if (app == nullptr) return;
  keys.up = app->GetExtActionInput(kDialogActionUp, kDialogKeysOnly);
  keys.down = app->GetExtActionInput(kDialogActionDown, kDialogKeysOnly);
  keys.right = app->GetExtActionInput(kDialogActionRight, kDialogKeysOnly);
  keys.left = app->GetExtActionInput(kDialogActionLeft, kDialogKeysOnly);
  keys.decide = app->GetActionInput(kDialogActionConfirm, kDialogKeysOnly);
  keys.cancel = app->GetActionInput(kDialogActionCancel, kDialogKeysOnly);
  if (const vrx::Input* input = vrx::Input::GetInstance()) {
    keys.cancel = static_cast<uint8_t>(keys.cancel | input->GetKeyState(kDialogKeyEscape, false));
  }
}

// What the field runs in place of free play (its menu, a mini-game) is absent or has ended.
bool FieldSubControllerReady(fieldmap::Manager& field) {
  if (field.campMenu != nullptr && !field.campMenu->IsFinished()) return false;
  if (field.noteMenu != nullptr && !field.noteMenu->IsFinished()) return false;
  if (field.messageLogMenu != nullptr && !field.messageLogMenu->IsFinished()) return false;
  return field.minigames == nullptr || !field.minigames->IsBusy();
}

// The field is settled (nothing loading or changing, no menu or mini-game running) and no turn
// battle runs.
bool AutoSaveAllowed() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr && (field->busy != 0 || !FieldSubControllerReady(*field))) return false;
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles == nullptr || battles->turnBattleActive == 0;
}

// The dialog takes the screen alone; bars that were shown come back as all four.
constexpr int32_t kAllScreenBars = 2;

bool HideScreenBars() {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return false;
  const bool shown = gameUi->AreScreenBarsShown();
  gameUi->SetScreenBars(false, 0.0f, kAllScreenBars, ui::Manager::kScreenBarDepthOffset);
  return shown;
}

void RestoreScreenBars(bool shown) {
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) {
    gameUi->SetScreenBars(shown, 0.0f, kAllScreenBars, ui::Manager::kScreenBarDepthOffset);
  }
}

}  // namespace

void Application::InstallSaveFlowLink() {
  savedata::SaveLoadState::link = {&OpenSaveMessage,   &SaveMessageShowing, &PlaySaveSound,
                                   &ReadDialogKeys,    &AutoSaveAllowed,    nullptr,
                                   &HideScreenBars,    &RestoreScreenBars,  &fieldmap::Manager::MapExists};
}

void Application::RemoveSaveFlowLink() { savedata::SaveLoadState::link = {}; }

}  // namespace tenvo
