/*
 * Runs the formation page as a state machine over plates and layouts that belong to the top page
 * and the hub. Open starts at StateSetup, which leads through StateOpen to StateMain, where
 * HandleInput reads the player's choices. Swapping, the opening script and the closing question
 * are pushed on top of StateMain and pop back to it, while StateClose leads to the finished state.
 * The cursor is kept both as a plate index and as a member id, and the two must be brought back in
 * line whenever plates change places. pickedChrId holds the first member of a swap, or kNoChara
 * when none is picked.
 */
#include "campmenu/hub/campmenu_formation_menu.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_party_plate.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_tween.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kFormationSeDecided = 10000;
constexpr int32_t kFormationSeCancelled = 10001;
constexpr int32_t kFormationSeCursor = 10002;
constexpr int32_t kFormationSeRefused = 10019;

constexpr int32_t kFormationConfirm = 20;
// "menu_left" and "menu_right" of the key configuration.
constexpr int32_t kFormationLeft = 28;
constexpr int32_t kFormationRight = 29;
// The pad buttons a click on the "select" icons stands for.
constexpr int32_t kFormationButtonLeft = 262;
constexpr int32_t kFormationButtonRight = 260;
constexpr uint8_t kFormationIconControlType = 1;
constexpr uint32_t kFormationIconControlFlags = 30;
constexpr int32_t kFormationCursorMotion = 1;

constexpr float kFormationCursorTime = 0.1f;
constexpr float kFormationSwapTime = 0.2f;
constexpr float kFormationGrey = 0.5f;
constexpr int32_t kFormationPartyLists = 4;
// The button prompt setting: 0 follows the device in use, 1 keyboard, others the pad.
constexpr uint8_t kFormationPromptAutomatic = 0;
constexpr uint8_t kFormationPromptKeyboard = 1;

// The type hash is checked before the static cast, so an item of another type gives null instead
// of a wrongly typed pointer.
vrx::ui::Text* FormationText(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

// The hash is stored on the text as well, which lets UpdateSelectIcon see which key is shown and
// skip setting it again.
void FormationKeyText(vrx::ui::Text* text, const char* key) {
  text->strKeyHash = vrx::NameHash(key);
  text->SetText(datatable::Manager::FindText(text->strKeyHash));
}

// Multiplies nothing and simply sets all three channels: 0.5 dims the item and 1.0 brings it back
// to full colour.
void FormationGrey(vrx::ui::Item* item, float value) {
  if (item != nullptr) item->color.Set(vmath::Vector3(value, value, value));
}

// A mouse control that clicks as the pad button does.
void FormationIconControl(vrx::ui::Item* icon, int32_t button) {
  vrx::ui::Item::MouseControl control;
  control.controlType = kFormationIconControlType;
  control.flags = kFormationIconControlFlags;
  control.simulateButton = button;
  icon->SetMouseControl(control);
}

// Where a plate's cursor stands: its "cursor_node" (the origin without one).
vmath::Vector3 FormationCursorSpot(const TopMenu::PartyPlate* plate) {
  const vrx::ui::Item* node = plate != nullptr && plate->root != nullptr
                                  ? plate->root->Find("cursor_node", vrx::ui::kFindWholeTree, false)
                                  : nullptr;
  return node != nullptr ? node->worldMatrix.GetTranslation() : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

void FormationStopThenPlay(vrx::ui::Layout* layout, const char* stop, const char* play) {
  if (layout == nullptr) return;
  // The opposite clip is stopped first, so that the in and out clips of one element do not run
  // against each other.
  if (layout->IsAnimationClipPlaying(stop)) layout->StopAnimationClip(stop);
  layout->PlayAnimationClip(play);
}

}  // namespace

// The plate pointers are copied once, here, so the top page must have built its plates beforehand.
// kStateFinished gets no function: it is the resting state that IsFinished looks for.
TopMenu::FormationMenu::FormationMenu(CampMenu* newHub, TopMenu* newTop) : MenuBase(kMenuId), hub(newHub), top(newTop) {
  stateMachine.user = this;
  stateMachine.states[kStateSetup] = &StateSetup;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateOpenScript] = &StateOpenScript;
  stateMachine.states[kStateMain] = &StateMain;
  stateMachine.states[kStateSwap] = &StateSwap;
  stateMachine.states[kStateCloseScript] = &StateCloseScript;
  stateMachine.states[kStateClose] = &StateClose;
  if (top != nullptr) {
    for (PartyPlate* plate : top->plates) plates.PushBack(plate);
  }
}

// Drops only the pointers; the plates themselves stay with the top page.
TopMenu::FormationMenu::~FormationMenu() { plates.Clear(); }

bool TopMenu::FormationMenu::Open() {
  stateMachine.Reset(kStateSetup);
  return true;
}

// Returning true does not mean closed: StateClose still has to run in an Update before IsFinished
// turns true.
bool TopMenu::FormationMenu::Close() {
  stateMachine.Reset(kStateClose);
  return true;
}

void TopMenu::FormationMenu::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
}

void TopMenu::FormationMenu::CloseNow() { stateMachine.Reset(kStateClose); }

// ---- Cursor and looks ----

int32_t TopMenu::FormationMenu::FindPlate(int32_t chrId) const {
  for (uint64_t i = 0; i < plates.GetCount(); ++i) {
    if (plates[i]->chrId == chrId) return static_cast<int32_t>(i);
  }
  return -1;
}

TopMenu::PartyPlate* TopMenu::FormationMenu::CursorPlate() const {
  return cursorIndex >= 0 && static_cast<uint64_t>(cursorIndex) < plates.GetCount() ? plates[static_cast<uint64_t>(cursorIndex)]
                                                                                    : nullptr;
}

void TopMenu::FormationMenu::ShowPlates(bool cursorPicked) {
  // All plates are reset first, which also clears the selected look of a picked plate that is not
  // under the cursor.
  for (PartyPlate* plate : plates) plate->SetNormal();
  PartyPlate* plate = CursorPlate();
  if (plate == nullptr) return;
  if (cursorPicked) {
    plate->SetFocusedSelected();
  } else {
    plate->SetFocused();
  }
}

void TopMenu::FormationMenu::MoveCursorItem(bool animate) {
  if (cursor == nullptr) return;
  const vmath::Vector3 spot = FormationCursorSpot(CursorPlate());
  if (animate) {
    cursor->StartTranslation(spot, kFormationCursorTime, vrx::kEasingQuadraticOut);
  } else {
    cursor->translation.Set(spot);
  }
}

void TopMenu::FormationMenu::SetPlatesMouseEnabled(bool enabled) {
  for (PartyPlate* plate : plates) {
    if (plate->root != nullptr) plate->root->SetMouseControlEnabled(enabled);
  }
}

void TopMenu::FormationMenu::MoveCursor(int32_t delta, bool wrap) {
  const auto count = static_cast<int32_t>(plates.GetCount());
  // An empty row must leave here: count - 1 would be -1, and std::clamp needs its upper bound not
  // to be below its lower one.
  if (count == 0) return;
  previousCursorIndex = cursorIndex;
  previousCursorChrId = cursorChrId;
  int32_t target = cursorIndex + delta;
  // With 4 plates and the cursor on 3, a step of +1 gives 4 and wraps to 0; without wrap the clamp
  // below brings it back to 3.
  if (wrap) {
    if (target < 0) target = count - 1;
    if (target >= count) target = 0;
  }
  target = std::clamp(target, 0, count - 1);
  cursorIndex = target;
  cursorChrId = plates[static_cast<uint64_t>(target)]->chrId;
  // A step held back at an end stops here, without sound or a new cursor glide.
  if (cursorIndex == previousCursorIndex) return;
  if (previousCursorIndex >= 0 && previousCursorIndex < count) {
    PartyPlate* left = plates[static_cast<uint64_t>(previousCursorIndex)];
    // The picked plate keeps its selected look when the cursor leaves it, so the player still sees
    // the first half of the swap.
    if (left->chrId == pickedChrId) {
      left->SetSelectedUnfocused();
    } else {
      left->SetNormal();
    }
  }
  PartyPlate* now = plates[static_cast<uint64_t>(cursorIndex)];
  if (now->chrId == pickedChrId) {
    now->SetFocusedSelected();
  } else {
    now->SetFocused();
  }
  MoveCursorItem(true);
  sound::PlaySE(kFormationSeCursor);
  // Comes after cursorChrId has changed, because the "swap" hint depends on the member now under
  // the cursor.
  UpdateKeyHelp();
}

// False without a hub, which is also what lets HandleInput use the hub after this test has passed.
bool TopMenu::FormationMenu::CanSwapCursor() const {
  return hub != nullptr && IsActivePartyMember(cursorChrId, hub->partyListIndex);
}

void TopMenu::FormationMenu::UpdateKeyHelp() {
  vrx::ui::Item* select = keyHelp != nullptr ? keyHelp->Find("select", vrx::ui::kFindWholeTree, false) : nullptr;
  vrx::ui::Item* swap = keyHelp != nullptr ? keyHelp->Find("swap", vrx::ui::kFindWholeTree, false) : nullptr;
  FormationGrey(select, 1.0f);
  FormationGrey(swap, 1.0f);
  // With nobody picked, only the cursor's member matters. Once one is picked, "swap" turns grey
  // while the cursor is still on that same member.
  const bool pairOk =
      pickedChrId == kNoChara || (hub != nullptr && IsDifferentMember(pickedChrId, cursorChrId, hub->partyListIndex));
  if (!CanSwapCursor() || !pairOk) FormationGrey(swap, kFormationGrey);
}

void TopMenu::FormationMenu::SetupSelectIcons() {
  vrx::ui::Item* select = keyHelp != nullptr ? keyHelp->Find("select", 1, false) : nullptr;
  vrx::ui::Text* icon = FormationText(select != nullptr ? select->Find("icon", 1, false) : nullptr);
  if (icon == nullptr) return;
  // Set before the right icon is looked for, so the left one still follows the prompt if no right
  // icon can be made.
  leftIcon = icon;
  FormationIconControl(icon, kFormationButtonLeft);
  FormationKeyText(icon, "TXT_STEAM_BUTTON_MENU_LEFT");
  // The layout outlives this menu's openings, so a copy made earlier is found by its name and used
  // again instead of adding another.
  if (vrx::ui::Text* found = FormationText(select->Find("select_right", 1, false))) {
    rightIcon = found;
    return;
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Text* copy = FormationText(ui != nullptr ? ui->CloneItem(icon, true) : nullptr);
  if (copy == nullptr) return;
  copy->name = "select_right";
  FormationIconControl(copy, kFormationButtonRight);
  FormationKeyText(copy, "TXT_STEAM_BUTTON_MENU_RIGHT");
  select->AddChild(copy, nullptr);
  // Bounds with left beyond right count as not measured and give width 0. With bounds 10 to 58 and
  // the icon at x 100, the copy goes to 100 + 48 = 148.
  const bool measured = icon->textBounds[0] <= icon->textBounds[2];
  const float width = measured ? static_cast<float>(std::abs(icon->textBounds[2] - icon->textBounds[0])) : 0.0f;
  const vmath::Vector3& end = icon->translation.target;
  copy->translation.Set(vmath::Vector3(end.x + width, end.y, end.z));
  rightIcon = copy;
}

void TopMenu::FormationMenu::UpdateSelectIcon() {
  if (leftIcon == nullptr) return;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const uint8_t prompt = save != nullptr ? save->GetSystemData().Config().button_prompt : kFormationPromptAutomatic;
  const vrx::Input* input = vrx::Input::GetInstance();
  const bool padActive = input != nullptr && input->lastInputDevice == vrx::kLastInputPad;
  const bool keyboardActive = input != nullptr && input->lastInputDevice == vrx::kLastInputKeyboardMouse;
  // Pad look: a fixed setting other than 0 or 1, or setting 0 while the pad was used last. Setting
  // 2 thus shows it even when the keyboard was used last, and setting 1 never does.
  if (prompt != kFormationPromptKeyboard && (prompt != kFormationPromptAutomatic || padActive)) {
    if (rightIcon != nullptr) {
      rightIcon->SetHidden(true);
      rightIcon->alpha.Set(0.0f);
    }
    // StateMain calls this on every update, so the text is set only when the key really changes.
    if (leftIcon->strKeyHash != vrx::NameHash("TXT_CAMP_TOP_KEY_HELP_SELECT_ICON")) {
      FormationKeyText(leftIcon, "TXT_CAMP_TOP_KEY_HELP_SELECT_ICON");
    }
    return;
  }
  // On automatic with neither device reported, the icons keep the look they have.
  if (prompt == kFormationPromptAutomatic && !keyboardActive) return;
  if (rightIcon != nullptr) {
    rightIcon->SetHidden(false);
    rightIcon->alpha.Set(1.0f);
  }
  if (leftIcon->strKeyHash != vrx::NameHash("TXT_STEAM_BUTTON_MENU_LEFT")) FormationKeyText(leftIcon, "TXT_STEAM_BUTTON_MENU_LEFT");
}

// Opening and closing play the same four pairs in opposite directions; a clip added to one half
// needs its counterpart in the other.
void TopMenu::FormationMenu::SwapClips(bool open) {
  vrx::ui::Layout* hubLayout = hub != nullptr ? hub->GetLayout() : nullptr;
  if (open) {
    FormationStopThenPlay(hubLayout, "help_in", "help_out");
    FormationStopThenPlay(topLayout, "tab_in", "tab_out");
    FormationStopThenPlay(topLayout, "key_help_info_out", "key_help_info_in");
    FormationStopThenPlay(topLayout, "follower_list_in", "follower_list_out");
    return;
  }
  FormationStopThenPlay(hubLayout, "help_out", "help_in");
  FormationStopThenPlay(topLayout, "tab_out", "tab_in");
  FormationStopThenPlay(topLayout, "key_help_info_in", "key_help_info_out");
  FormationStopThenPlay(topLayout, "follower_list_out", "follower_list_in");
}

bool TopMenu::FormationMenu::OpenedAlone() const { return hub != nullptr && hub->openTab == CampMenu::kTabFormation; }

// ---- States ----

void TopMenu::FormationMenu::StateSetup(FormationMenu* self, float) {
  self->topLayout = self->top != nullptr ? self->top->GetLayout() : nullptr;
  vrx::ui::Item* root = self->topLayout != nullptr ? self->topLayout->root : nullptr;
  self->cursor = root != nullptr ? root->Find("common_cursor", vrx::ui::kFindWholeTree, false) : nullptr;
  if (self->cursor != nullptr) {
    vrx::ui::Item* image = self->cursor->Find("image", vrx::ui::kFindWholeTree, false);
    // The top page keeps its layout between formations: one swing is enough.
    if (image != nullptr && image->FindPlugin(ui::plugin::kTypeCursorMotion) == nullptr) {
      image->AddPlugin(new (std::nothrow) ui::plugin::CursorMotion(kFormationCursorMotion));
    }
    // Kept invisible until StateOpen has put it on the first plate, so it does not show at an old
    // place.
    self->cursor->alpha.Set(0.0f);
    self->cursor->SetHidden(true);
  }
  self->keyHelp = root != nullptr ? root->Find("key_help_formation", vrx::ui::kFindWholeTree, false) : nullptr;
  self->SetupSelectIcons();
  self->UpdateSelectIcon();
  // The plates take no mouse input until StateMain turns it on.
  self->SetPlatesMouseEnabled(false);
  self->stateMachine.ChangeState(kStateOpen);
}

void TopMenu::FormationMenu::StateOpen(FormationMenu* self, float) {
  if (self->IsFirstFrame()) {
    // The index and the member id are set together, and before the calls below, which read them
    // for the looks, the key help and the cursor's place.
    self->cursorIndex = 0;
    self->cursorChrId = self->plates.IsEmpty() ? kNoChara : self->plates[0]->chrId;
    self->ShowPlates(false);
    self->UpdateKeyHelp();
    self->MoveCursorItem(false);
    if (self->cursor != nullptr) {
      self->cursor->SetHidden(false);
      self->cursor->alpha.Set(1.0f);
    }
    self->SwapClips(true);
  }
  // The order matters: StateMain becomes the base state first and the script state is pushed over
  // it, so the pop after the script lands in StateMain.
  self->stateMachine.ChangeState(kStateMain);
  if (self->hub != nullptr && self->hub->RunOnCampMenuOpen(kOpenHookTab)) self->stateMachine.PushState(kStateOpenScript);
}

void TopMenu::FormationMenu::StateOpenScript(FormationMenu* self, float) {
  // Holds the page, with no input read, until the camp script ends; without a hub it pops at once.
  if (self->hub != nullptr && self->hub->IsCampScriptRunning()) return;
  self->stateMachine.PopState();
}

void TopMenu::FormationMenu::StateMain(FormationMenu* self, float) {
  if (self->IsFirstFrame()) {
    self->UpdateKeyHelp();
    self->SetPlatesMouseEnabled(true);
  }
  self->UpdateSelectIcon();
  self->HandleInput();
}

// Cancel, confirm, left, right and pointer are tried in that order, and each one that acts
// returns, so a single update carries out one action at most.
void TopMenu::FormationMenu::HandleInput() {
  if ((ui::ReadMenuCancel() & ui::kKeyPressed) != 0) {
    sound::PlaySE(kFormationSeCancelled);
    // Cancel works in two steps: it first drops a picked member, and only with none picked does it
    // leave the page.
    if (pickedChrId != kNoChara) {
      pickedChrId = kNoChara;
      ShowPlates(false);
      UpdateKeyHelp();
    } else if (OpenedAlone()) {
      // Pushed rather than changed to, because the close hook may refuse and the page then has to
      // return to StateMain.
      stateMachine.PushState(kStateCloseScript);
    } else {
      stateMachine.ChangeState(kStateClose);
    }
    return;
  }
  if ((ui::ReadAction(kFormationConfirm) & ui::kKeyPressed) != 0) {
    if (!CanSwapCursor()) {
      sound::PlaySE(kFormationSeRefused);
      return;
    }
    if (pickedChrId == kNoChara) {
      sound::PlaySE(kFormationSeDecided);
      pickedChrId = cursorChrId;
      ShowPlates(true);
      UpdateKeyHelp();
      return;
    }
    const int32_t index = hub->partyListIndex;
    // The list must exist and the two members must differ; confirming on the picked member itself
    // is refused with a sound, and the pick stays.
    const bool pair = index < kFormationPartyLists && FindPartyList(index) != nullptr &&
                      (cursorChrId == kNoChara || cursorChrId != pickedChrId);
    // Both members must stand on plates, or there is nothing to swap.
    if (!pair || FindPlate(pickedChrId) < 0 || FindPlate(cursorChrId) < 0) {
      sound::PlaySE(kFormationSeRefused);
      return;
    }
    sound::PlaySE(kFormationSeDecided);
    stateMachine.PushState(kStateSwap);
    return;
  }
  const uint8_t left = ui::ReadExtAction(kFormationLeft, ui::kExtKeysAndPad);
  const uint8_t right = ui::ReadExtAction(kFormationRight, ui::kExtKeysAndPad);
  if ((left & ui::kKeyRepeat) != 0) {
    // A move needs the repeat bit, and wrapping needs the pressed bit too. Holding right in a row
    // of 4 therefore stops at plate 3, and a fresh press there goes on to 0.
    MoveCursor(-1, (left & ui::kKeyPressed) != 0);
    return;
  }
  if ((right & ui::kKeyRepeat) != 0) {
    MoveCursor(+1, (right & ui::kKeyPressed) != 0);
    return;
  }
  const ui::ListPointer& pointer = ui::GetListPointer();
  for (uint64_t i = 0; i < plates.GetCount(); ++i) {
    // Only a moving pointer takes the cursor, so a mouse resting on a plate does not pull it back
    // from the keys.
    if ((pointer.GetItemState(plates[i]->root) & vrx::ui::kMouseMoved) == 0) continue;
    const int32_t delta = static_cast<int32_t>(i) - cursorIndex;
    // The pointer's plate is reached as a step from the present index: from 1 to 3 is +2. The
    // target is always a real plate, so no wrap is needed.
    if (delta != 0) MoveCursor(delta, false);
    return;
  }
}

void TopMenu::FormationMenu::StateSwap(FormationMenu* self, float) {
  // The swap itself is done once, on the first frame; later frames only wait for the plates to
  // finish gliding.
  if (self->IsFirstFrame()) {
    const int32_t i = self->FindPlate(self->pickedChrId);
    const int32_t j = self->FindPlate(self->cursorChrId);
    if (i < 0 || j < 0) {
      self->stateMachine.PopState();
      return;
    }
    PartyPlate* picked = self->plates[static_cast<uint64_t>(i)];
    PartyPlate* other = self->plates[static_cast<uint64_t>(j)];
    std::swap(self->plates[static_cast<uint64_t>(i)], self->plates[static_cast<uint64_t>(j)]);
    if (fieldmap::Party* party = self->hub != nullptr ? self->hub->partyList : nullptr) {
      int32_t a = -1;
      int32_t b = -1;
      // The stored count is capped at the capacity, so the search cannot run past the entries
      // array.
      const auto members = static_cast<int32_t>(std::min<uint32_t>(party->count, fieldmap::Party::kCapacity));
      for (int32_t k = 0; k < members; ++k) {
        if (a < 0 && party->entries[k].chrId == self->pickedChrId) a = k;
        if (b < 0 && party->entries[k].chrId == self->cursorChrId) b = k;
      }
      // Whole entries change places, flags included, and only if both members were found;
      // otherwise the party list keeps its order.
      if (a >= 0 && b >= 0) std::swap(party->entries[a], party->entries[b]);
    }
    self->swapPlates[0] = picked;
    self->swapPlates[1] = other;
    if (picked->root != nullptr && other->root != nullptr) {
      // Both positions are copied before either glide starts, so each plate heads for the place
      // the other one held.
      const vmath::Vector3 from = picked->root->translation.current;
      const vmath::Vector3 to = other->root->translation.current;
      picked->root->StartTranslation(to, kFormationSwapTime, vrx::kEasingQuadraticOut);
      other->root->StartTranslation(from, kFormationSwapTime, vrx::kEasingQuadraticOut);
    }
  }
  for (const PartyPlate* plate : self->swapPlates) {
    if (plate != nullptr && plate->root != nullptr && !plate->root->translation.IsFinished()) return;
  }
  self->swapPlates[0] = nullptr;
  self->swapPlates[1] = nullptr;
  // cursorIndex did not move but its plate did. With a pick on plate 0 and the cursor on 2, plate
  // 2 now shows the picked member, so the id is read again.
  self->cursorChrId = self->CursorPlate() != nullptr ? self->CursorPlate()->chrId : kNoChara;
  self->pickedChrId = kNoChara;
  self->ShowPlates(false);
  self->UpdateKeyHelp();
  self->stateMachine.PopState();
}

void TopMenu::FormationMenu::StateCloseScript(FormationMenu* self, float) {
  // The hook is told whether this is the first frame of the question; without a hub there is
  // nobody to ask and the page leaves.
  const CampMenu::CloseAnswer answer =
      self->hub != nullptr ? self->hub->AskCloseHook(self->IsFirstFrame()) : CampMenu::kCloseLeave;
  if (answer == CampMenu::kCloseWait) return;
  if (answer == CampMenu::kCloseKeep) {
    // The camp stays open, so control goes back to StateMain below.
    self->stateMachine.PopState();
    return;
  }
  self->CloseNow();
}

void TopMenu::FormationMenu::StateClose(FormationMenu* self, float) {
  if (self->IsFirstFrame()) {
    if (self->cursor != nullptr) {
      self->cursor->alpha.Set(0.0f);
      self->cursor->SetHidden(true);
    }
    // Clears the focus and selected looks, since the top page goes on using these plates.
    for (PartyPlate* plate : self->plates) plate->SetNormal();
    self->cursorIndex = 0;
    self->cursorChrId = kNoChara;
    self->SwapClips(false);
    self->SetPlatesMouseEnabled(false);
  }
  // The closing clips are started but not waited for: the menu counts as finished while they may
  // still be playing.
  self->stateMachine.ChangeState(kStateFinished);
}

}  // namespace tenvo::campmenu
