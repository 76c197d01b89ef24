/*
 * Runs a fold-out panel of four arms: requests change its state, and Update advances the turn,
 * colours the arms and reads input. RequestShow only leaves a mark that Update picks up from the
 * hidden state, while RequestHide switches state and starts the fold on the spot. The pivot's
 * tween moves the arms, and turnElapsed_ runs beside it to decide when a hide is complete. Layout,
 * pivot and arms may each be null, and the states still advance.
 */
#include "notemenu/notemenu_note_shortcut.h"

#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "core/debug/debug_print.h"
#include "core/input/input_records.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::notemenu {
namespace {

constexpr int32_t kShortcutSeTurn = 10027;
constexpr uint32_t kShortcutPauseInput = 0x1;
constexpr uint32_t kShortcutFlagGreyArms = 88;
constexpr uint32_t kShortcutFlagStarted = 1;
constexpr int32_t kShortcutActionFirstPerson = 89;
constexpr int32_t kShortcutNoNotePage = -1;

// Each arm's name, the scenario flag that opens its page, its action and its notebook type.
struct ShortcutArm {
  const char* name;
  uint32_t flag;
  int32_t action;
  int32_t type;
};
// Rows share their index with NoteShortcut::arms, so item i is looked up and coloured by row i; a
// new order here also changes what kShortcutInputOrder refers to. Index 3, for example, is
// "right": flag 63, action 68, notebook type 0.
constexpr ShortcutArm kShortcutArms[NoteShortcut::kArmCount] = {
    {"up", 64, 65, 1}, {"down", 66, 67, 3}, {"left", 65, 66, 2}, {"right", 63, 68, 0}};
// The order the page actions are read in when several are pressed in one frame.
constexpr int32_t kShortcutInputOrder[NoteShortcut::kArmCount] = {0, 3, 1, 2};

const vmath::Vector3 kShortcutArmLit{1.0f, 1.0f, 1.0f};
const vmath::Vector3 kShortcutArmDimmed{0.5f, 0.5f, 0.5f};

bool ShortcutPressed(int32_t action) { return (fieldmap::ReadExtActionInput(action) & vrx::kKeyStatePressed) != 0; }

// The first item of the name over the root items' subtrees.
vrx::ui::Item* FindShortcutItem(vrx::ui::Layout* layout, const char* name) {
  if (layout == nullptr || layout->root == nullptr) return nullptr;
  vrx::ui::Item* found = ui::FindNamedItem(layout->root, name);
  if (found == nullptr) VRX_LOG(2, kMessageNoShortcutItem, name);
  return found;
}

}  // namespace

NoteShortcut::NoteShortcut() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, true) : nullptr;
  pivot = FindShortcutItem(layout, "pivot");
  for (int32_t i = 0; i < kArmCount; ++i) arms[i] = FindShortcutItem(layout, kShortcutArms[i].name);
  // The layout is created visible, so it is hidden and folded here before the first Update.
  EnterHidden();
}

NoteShortcut::~NoteShortcut() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout != nullptr) ui->ReleaseLayout(layout);
}

void NoteShortcut::EnterHidden() {
  state_ = kStateHidden;
  // A full clock means no turn is running: Update stops adding to it.
  turnElapsed_ = kTurnTime;
  if (layout != nullptr) layout->visible = 0;
  if (pivot != nullptr) pivot->StartRotationZ(kFoldedAngle, 0.0f, kTurnEasing);
}

void NoteShortcut::StartTurn(float angle) {
  turnElapsed_ = 0.0f;
  if (pivot != nullptr) pivot->StartRotationZ(angle, kTurnTime, kTurnEasing);
}

bool NoteShortcut::IsTurning() const {
  if (state_ != kStateShowing && state_ != kStateShown && state_ != kStateHiding) return false;
  if (pivot != nullptr) return !pivot->rotation.IsFinished();
  return turnElapsed_ < kTurnTime;
}

void NoteShortcut::RequestShow() {
  if (state_ == kStateHidden) showRequested_ = true;
}

bool NoteShortcut::RequestHide() {
  if (state_ == kStateHidden) {
    // A show requested and withdrawn before the next Update does not appear.
    showRequested_ = false;
    return false;
  }
  if (state_ == kStateHiding) return true;
  state_ = kStateHiding;
  StartTurn(kFoldedAngle);
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const battle::Manager* battles = battle::Manager::GetInstance();
  // Only the sound depends on this; the fold has already begun. It stays silent during an event or
  // a battle, outside the field state and while flag 1 is set.
  const bool freePlay = field != nullptr && field->GetCurrentState() == fieldmap::Manager::kStateField &&
                        !fieldmap::Player::EventRunning() && (battles == nullptr || battles->running == 0) &&
                        !scenario::GetFlag(kShortcutFlagStarted);
  if (freePlay) sound::PlaySE(kShortcutSeTurn);
  return true;
}

void NoteShortcut::Reset() {
  showRequested_ = false;
  EnterHidden();
}

void NoteShortcut::UpdateArmColors() {
  // Flag 88 overrides the page flags: while it is set, all four arms are dimmed.
  const bool grey = scenario::GetFlag(kShortcutFlagGreyArms);
  for (int32_t i = 0; i < kArmCount; ++i) {
    if (arms[i] == nullptr) continue;
    arms[i]->color.Set(!grey && scenario::GetFlag(kShortcutArms[i].flag) ? kShortcutArmLit : kShortcutArmDimmed);
  }
}

void NoteShortcut::ReadInput(uint32_t pauseFlags) {
  const ui::Manager* hud = ui::Manager::GetInstance();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || (hud != nullptr && hud->uiHidden != 0) || (pauseFlags & kShortcutPauseInput) != 0 ||
      !field->player.IsControlEnabled()) {
    return;
  }
  if (ShortcutPressed(kShortcutActionFirstPerson)) {
    uint32_t& flags = field->fieldCamera.controlFlags;
    // Leaving first person is allowed while moving, entering it is not. The press uses up the
    // frame either way, so a page action pressed with it is ignored.
    if ((flags & fieldmap::CameraController::kFirstPerson) != 0) {
      flags &= ~fieldmap::CameraController::kFirstPerson;
    } else if (!field->player.hasMoveInput) {
      flags |= fieldmap::CameraController::kFirstPerson;
    }
    return;
  }
  // The first pressed action in this order wins: with down and right together, index 3 comes
  // before 1, so type 0 is requested.
  for (const int32_t index : kShortcutInputOrder) {
    if (!ShortcutPressed(kShortcutArms[index].action)) continue;
    // The field refuses while it holds a menu and buzzes for a page not yet open.
    if (field->campMenu == nullptr && field->noteMenu == nullptr) field->OpenNoteMenu(kShortcutArms[index].type, kShortcutNoNotePage);
    return;
  }
}

void NoteShortcut::Update(float dt, uint32_t pauseFlags) {
  if (state_ != kStateHidden) UpdateArmColors();
  // The clock advances before the switch, so a hide stepped with dt 0.1 reaches 0.2 on its second
  // Update and ends in that same call.
  if (turnElapsed_ < kTurnTime) turnElapsed_ += dt;
  switch (state_) {
    case kStateHidden:
      if (!showRequested_) break;
      showRequested_ = false;
      state_ = kStateShowing;
      [[fallthrough]];
    // Showing lasts only for this step: the state is Shown by the end of the same Update, and
    // input is read from the next one, even if the pivot is still turning.
    case kStateShowing:
      if (layout != nullptr) layout->visible = 1;
      StartTurn(0.0f);
      sound::PlaySE(kShortcutSeTurn);
      state_ = kStateShown;
      break;
    case kStateShown:
      ReadInput(pauseFlags);
      break;
    case kStateHiding: {
      // The turn's own clock keeps time with the pivot's tween, and ends the hide without a pivot.
      if (turnElapsed_ >= kTurnTime) EnterHidden();
      break;
    }
    default:
      break;
  }
}

}  // namespace tenvo::notemenu
