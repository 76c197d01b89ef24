// The game UI manager's frame: the hide-UI and hide-message inputs, the freeze of the message
// windows while the message log is open, the windows, markers and widgets stepped in their fixed
// order; and the services the message commands and menus ask of it (busy test, yes/no questions,
// screen bars).
#include "battle/manager/battle_manager.h"
#include "core/input/input.h"
#include "core/input/input_records.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "ui/message/ui_entry_name_marker.h"
#include "ui/list/ui_list_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/list/ui_menu.h"
#include "ui/message/ui_message.h"
#include "ui/staging/ui_movie_display.h"

namespace tenvo::ui {
namespace {

// Runs one frame of the game UI and answers a few requests from message commands and menus. Update
// first reads the hide inputs, then steps the message windows unless the log is open, then the
// choice menus, the key help strip and the remaining widgets. hideKeyHeld_, anyHideable_ and
// keyHelpWanted_ are worked out anew each frame and carry results between these steps. The order
// therefore matters: windows and menus must have answered the hide request before the strip
// decides whether to appear.
constexpr int32_t kActionNoteShortcut = 64;
constexpr int32_t kActionHideUi = 88;
constexpr uint32_t kHudGroups = 0x800;
constexpr float kHideUiFadeSeconds = 0.1f;
constexpr int32_t kChoiceRows = 2;
constexpr int32_t kChoiceTextSize = 27;
constexpr uint32_t kYesNoOpenFlags = 0x1;

// A negative code stands for an unbound input and reads as 0, as does a missing Input instance.
uint8_t KeyState(int32_t code, bool keyboardAlias) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return code >= 0 && input != nullptr ? input->GetKeyState(code, keyboardAlias) : 0;
}

}  // namespace

uint8_t Manager::ReadAction(int32_t action) const {
  if (actionBindings == nullptr) return 0;
  const ActionInputs inputs = actionBindings(action);
  // The states are merged bit by bit, so an action counts as held when its key, its second key or
  // its pad button is held.
  return static_cast<uint8_t>(KeyState(inputs.key, true) | KeyState(inputs.keySub, true) | KeyState(inputs.pad, false));
}

bool Manager::IsMessageBusy() const {
  for (const Popup* popup : popups_) {
    if (!popup->IsCloseRequested()) return true;
  }
  // Comparing both bits with the open bit alone means that an open subtitle counts, but not once
  // its close has been requested. The message below is tested the same way with its closing bit.
  if (subtitle_ != nullptr &&
      (subtitle_->options & (MessageBase::kOptionOpen | Subtitle::kOptionCloseRequested)) == MessageBase::kOptionOpen) {
    return true;
  }
  return message_ != nullptr &&
         (message_->options & (MessageBase::kOptionOpen | MessageBase::kOptionClosing)) == MessageBase::kOptionOpen;
}

void Manager::UpdateHideUi() {
  bool hide = false;
  if (actionBindings != nullptr) {
    const ActionInputs note = actionBindings(kActionNoteShortcut);
    const ActionInputs hideUi = actionBindings(kActionHideUi);
    // A binding without a pad button never makes the chord.
    hide = note.pad >= 0 && hideUi.pad >= 0 && (KeyState(note.pad, false) & vrx::kKeyStateHeld) != 0 &&
           (KeyState(hideUi.pad, false) & vrx::kKeyStateHeld) != 0;
    hide = hide || ((KeyState(hideUi.key, true) | KeyState(hideUi.keySub, true)) & vrx::kKeyStateHeld) != 0;
  }
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // The first-person camera hides the UI as well, without any input.
  hide = hide || (field != nullptr && (field->fieldCamera.controlFlags & fieldmap::CameraController::kFirstPerson) != 0);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The fade starts only when the wish changes; otherwise it would be started again on each frame
  // the input is held.
  if (hide && uiHidden == 0) {
    if (ui != nullptr) ui->SetGroupAlpha(kHudGroups, 0.0f, kHideUiFadeSeconds);
    uiHidden = 1;
  } else if (!hide && uiHidden != 0) {
    if (ui != nullptr) ui->SetGroupAlpha(kHudGroups, 1.0f, kHideUiFadeSeconds);
    uiHidden = 0;
  }
}

// The results differ only on the field's message log page: the windows are asked to hide, but
// keyHeld stays false, so the page does not bring up the key help strip by itself.
void Manager::ReadHideMessage(bool* request, bool* keyHeld) const {
  *request = false;
  *keyHeld = false;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // The full-screen page of the field hides the windows without the key.
  if (field != nullptr && field->GetCurrentState() == fieldmap::Manager::kStateMessageLog) {
    *request = true;
    return;
  }
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->running != 0) return;
  // A story event holds the key back until one of its commands lets the player's inputs in.
  if (eventlink::CurrentKind() == 1 && !eventlink::IsInputReleased()) return;
  if ((ReadAction(MessageBase::kActionHideMessage) & vrx::kKeyStateHeld) != 0) {
    *request = true;
    *keyHeld = true;
  }
}

// Only windows in the showing state are paused. Update does not step them while the log is open,
// so the same test finds them again when the pause is lifted.
void Manager::ApplyMessageLogPause(bool open) {
  for (Popup* popup : popups_) {
    if (popup->GetState() == WindowState::kShowing) popup->SetPaused(open);
  }
  if (message_ != nullptr && message_->GetState() == WindowState::kShowing) message_->SetPaused(open);
  if (subtitle_ != nullptr && subtitle_->GetState() == WindowState::kShowing) subtitle_->SetPaused(open);
}

void Manager::Update(float dt) {
  UpdateHideUi();
  bool hideRequest = false;
  ReadHideMessage(&hideRequest, &hideKeyHeld_);
  // The flag starts true during an event whose message log is available; otherwise a window or
  // menu has to set it below.
  anyHideable_ = eventlink::CurrentKind() != 0 && eventlink::IsMessageLogAvailable();
  menuHide = 0;
  const bool logOpen = eventlink::IsMessageLogOpen();
  // Compared with the last known state, so the pause is applied once when the log opens and lifted
  // once when it closes.
  if ((logOpen ? 1 : 0) != messageLogState) {
    ApplyMessageLogPause(logOpen);
    messageLogState = logOpen ? 1 : 0;
  }
  // While the log is open the windows stand still: letters, clips and states alike, and a
  // closed popup waits for the log to close before it goes.
  if (!logOpen) {
    // The index moves on only when nothing was erased, because the next popup then takes the freed
    // place.
    for (uint64_t i = 0; i < popups_.GetCount();) {
      Popup* popup = popups_[i];
      // SetHidden stands left of the || so that it runs for every popup. The other way round, it
      // would be skipped as soon as anyHideable_ was true.
      anyHideable_ = popup->SetHidden(hideRequest) || anyHideable_;
      popup->Update(dt);
      if (popup->GetState() == WindowState::kClosed) {
        delete popup;
        popups_.Erase(popups_.GetData() + i);
      } else {
        ++i;
      }
    }
    if (subtitle_ != nullptr) {
      anyHideable_ = subtitle_->SetHidden(hideRequest) || anyHideable_;
      subtitle_->Update(dt);
    }
    if (message_ != nullptr) {
      anyHideable_ = message_->SetHidden(hideRequest) || anyHideable_;
      message_->Update(dt);
    }
    if (messageAuto != nullptr) messageAuto->Update(*this);
  }
  talkGuide.Update(dt);
  // Resets keyHelpWanted_ before the menus set it, so it has to run ahead of the hide key test
  // that may also set it.
  UpdateChoiceMenus(dt, hideRequest);
  // The hide key shows the strip only when something it hides answered, and never over the log.
  if (hideKeyHeld_ && anyHideable_ && !logOpen) keyHelpWanted_ = true;
  if (messageLogHelp != nullptr) {
    if (keyHelpWanted_) {
      messageLogHelp->SetMode(keyHelpKind_);
    } else if (messageLogHelp->GetState() != MessageLogHelp::kStateHidden &&
               messageLogHelp->GetState() != MessageLogHelp::kStateHiding) {
      messageLogHelp->RequestState(MessageLogHelp::kStateHiding);
    }
    // The hook points to the owner's pointer, so the indicator can come and go; both levels are
    // tested for null.
    const SpeedUpIndicator* speedUp = speedUpIndicator != nullptr ? *speedUpIndicator : nullptr;
    messageLogHelp->fastForwardLocked = speedUp != nullptr && speedUp->locked != 0;
    messageLogHelp->Update(dt);
  }
  if (itemGetDialog_ != nullptr) {
    itemGetDialog_->Update(dt, actionInput != nullptr ? actionInput(ItemGetDialog::kActionConfirm) : 0);
    if (itemGetDialog_->IsFinished()) itemGetDialog_.reset();
  }
  UpdateCharaIcons(dt);
  if (effectMessage_ != nullptr) effectMessage_->Update(dt);
  UpdateStaging(dt);
  // Both values are needed: an icon that has just begun to fade in still has alpha 0 but a target
  // of 1 and must stay.
  if (closeIcon != nullptr && closeIcon->alpha.current <= 0.0f && closeIcon->alpha.target <= 0.0f) {
    ReleaseAcquiredLayout(closeIcon->layout);
    delete closeIcon;
    closeIcon = nullptr;
  }
  if (entryName != nullptr) entryName->Update(dt);
  // The movie display comes last and leaves early when there is none, so a step added for another
  // widget belongs above this line.
  if (movieDisplay == nullptr) return;
  movieDisplay->Update(ReadAction(kActionMovieSkip));
  if (movieDisplay->IsClosed()) {
    // The result is kept here because the display is about to be deleted, and a skip already
    // recorded is not lost to a later movie that ran to its end.
    movieSkipped_ = movieSkipped_ || movieDisplay->IsSkipped();
    delete movieDisplay;
    movieDisplay = nullptr;
  }
}

void Manager::UpdateChoiceMenus(float dt, bool hideRequest) {
  keyHelpWanted_ = false;
  keyHelpKind_ = 0;
  for (ListMenuBase*& slot : choiceMenus) {
    if (slot == nullptr) continue;
    // Only a Menu can be offered the hide request; other list menus in the slots are just stepped.
    if (Menu* menu = dynamic_cast<Menu*>(slot)) {
      menu->OfferHideRequest(hideRequest);
      if (menu->hideRequested) menuHide = 1;
    }
    anyHideable_ = anyHideable_ || menuHide != 0;
    if (slot->inputEnabled && (slot->openFlags & Menu::kOpenKeyHelp) != 0) {
      keyHelpKind_ = 1;
      keyHelpWanted_ = true;
    }
    slot->Update(dt);
    if (slot->IsFinished()) {
      // The slot is emptied at once, so GetMenu returns null from then on and pointers kept
      // elsewhere are no longer valid.
      delete slot;
      slot = nullptr;
    }
  }
}

// Any menu already in the slot is replaced through CreateMenu, and a slot out of range gives null.
// The two texts are added with the numbers 0 and 1, so in a yes/no menu yes is 0 and no is 1.
Menu* Manager::OpenChoiceMenu(uint32_t slot, float y, const char* text0, const char* text1, uint32_t openFlags) {
  Menu* menu = CreateMenu(slot, kChoiceRows, kChoiceTextSize, 0);
  if (menu == nullptr) return nullptr;
  menu->AddItem(text0, 0, 0);
  menu->AddItem(text1, 1, 0);
  menu->Open(-1.0f, y, openFlags, 0, nullptr);
  return menu;
}

Menu* Manager::OpenYesNoMenu(uint32_t slot, float y) {
  if (slot >= kChoiceMenuSlots) return nullptr;
  return OpenChoiceMenu(slot, y, datatable::Manager::FindText(vrx::NameHash("TXT_YES")),
                        datatable::Manager::FindText(vrx::NameHash("TXT_NO")), kYesNoOpenFlags);
}

void Manager::SetScreenBars(bool show, float time, int32_t type, float priority) {
  // The bars are reached by fixed index below, so all of them must exist.
  if (screenBars == nullptr || screenBars->root == nullptr || screenBars->root->children.GetCount() < kScreenBarCount) {
    return;
  }
  vrx::ui::Item* const* bars = screenBars->root->children.GetData();
  const auto fade = [time](vrx::ui::Item* bar, float alpha) {
    // With no time, or a negative one, the alpha jumps to its value instead of fading.
    if (time <= 0.0f) {
      bar->alpha.Set(alpha);
    } else {
      bar->alpha.Start(alpha, time, vrx::kEasingLinear);
    }
  };
  // Top, bottom, left and right, as Initialize made them.
  if (!show) {
    for (int32_t i = 0; i < kScreenBarCount; ++i) fade(bars[i], 0.0f);
    return;
  }
  screenBars->root->depthOffset = priority;
  // Type 0 shows the side bars, type 1 the top and bottom bars and type 2 all four. For types 0
  // and 1 the other pair vanishes at once while the wanted pair fades in. Any other type changes
  // only the depth set above.
  if (type == 0) {
    fade(bars[2], 1.0f);
    fade(bars[3], 1.0f);
    bars[0]->alpha.Set(0.0f);
    bars[1]->alpha.Set(0.0f);
  } else if (type == 1) {
    fade(bars[0], 1.0f);
    fade(bars[1], 1.0f);
    bars[2]->alpha.Set(0.0f);
    bars[3]->alpha.Set(0.0f);
  } else if (type == 2) {
    for (int32_t i = 0; i < kScreenBarCount; ++i) fade(bars[i], 1.0f);
  }
}

bool Manager::AreScreenBarsShown() const {
  if (screenBars == nullptr || screenBars->root == nullptr) return false;
  for (const vrx::ui::Item* bar : screenBars->root->children) {
    // The target is tested, not the current alpha, so bars count as shown from the start of a
    // fade-in and as gone from the start of a fade-out.
    if (bar->alpha.target > 0.0f) return true;
  }
  return false;
}

}  // namespace tenvo::ui
