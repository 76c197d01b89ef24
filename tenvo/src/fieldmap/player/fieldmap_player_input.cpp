// What the player's input does in the states that take it: the frame's action flags, and
// HandleFieldInput, which picks in a fixed order the one thing a frame's input starts (a talk, an
// examination, a ladder action, a battle, a menu, a leader change or a movement).
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/app/application.h"
#include "core/input/input_records.h"
#include "core/store/store_device.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/manager/fieldmap_note_menu_link.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::fieldmap {
namespace {

// Basic actions of the key configuration.
constexpr int32_t kActionFieldAttack = 0;
constexpr int32_t kActionAvoid = 1;
constexpr int32_t kActionEncount = 2;
constexpr int32_t kActionHardAttack = 3;
constexpr int32_t kActionCombiAttack = 4;
constexpr int32_t kActionLeaderChange = 5;
constexpr int32_t kActionLogMenu = 10;
constexpr int32_t kActionMapMenu = 11;
constexpr int32_t kActionItem = 12;
constexpr int32_t kActionArts = 13;
// Extended actions.
constexpr int32_t kExtDecide = 24;
constexpr int32_t kExtCancel = 25;
constexpr int32_t kExtMainMenu = 32;
constexpr int32_t kExtHelp = 33;
constexpr int32_t kExtNoteShortcut = 64;
constexpr int32_t kExtShop = 69;
constexpr int32_t kExtContactLine = 80;
constexpr int32_t kExtFirstPerson = 89;
// The note keys by note type 0-3.
constexpr int32_t kExtNoteKeys[] = {68, 65, 66, 67};

// Scenario flags the input tests.
constexpr uint32_t kFlagInputWalkOnly = 5;
// Either of these two flags alone locks the map menu.
constexpr uint32_t kFlagMapMenuLockedA = 11;
constexpr uint32_t kFlagMapMenuLockedB = 90;
constexpr uint32_t kFlagNoLeaderChange = 30;
constexpr uint32_t kFlagNoEncount = 31;
constexpr uint32_t kFlagCampMenuAlternative = 85;

constexpr int32_t kSeRefused = 10019;
constexpr uint32_t kMenuPause = 0x77;
// Camp menu tabs.
constexpr int32_t kCampTabMain = 1;
constexpr int32_t kCampTabMainAlternative = 11;
constexpr int32_t kCampTabItem = 4;
constexpr int32_t kCampTabArts = 9;
constexpr int32_t kNoteHelp = 4;
constexpr int32_t kNoNotePage = -1;
// Look-point kinds the confirm button examines.
constexpr uint32_t kLookPointKindSign8 = 8;


// A key state is a set of bits, so one byte can answer both this test and the one for a held key.
bool Pressed(uint8_t bits) { return (bits & vrx::kKeyStatePressed) != 0; }
bool Held(uint8_t bits) { return (bits & vrx::kKeyStateHeld) != 0; }


// Without a save manager the result is 0, which leaves both options tested in HandleMenuInput off:
// the overlay opens no camp menu and the note keys work.
uint8_t MenuOptions() {
  const savedata::Manager* saves = savedata::Manager::GetInstance();
  return saves != nullptr ? saves->GetSystemData().body[savedata::SystemSaveData::kMenuOptionsOffset] : 0;
}

// The first-person toggle: off when on; on only while the leader stands still.
void ToggleFirstPerson(Manager* field, bool moving) {
  // A reference, so that the change reaches the camera's own flags.
  uint32_t& flags = field->fieldCamera.controlFlags;
  if ((flags & CameraController::kFirstPerson) != 0) {
    flags &= ~CameraController::kFirstPerson;
  } else if (!moving) {
    flags |= CameraController::kFirstPerson;
  }
}

}  // namespace

// Takes one snapshot per frame, which HandleFieldInput and HandleMenuInput then read. It must run
// before them, or they would act on the previous frame's presses.
void Player::ReadFieldActions() {
  decidePressed = Pressed(ReadExtActionInput(kExtDecide));
  fieldAttackPressed = Pressed(ReadActionInput(kActionFieldAttack));
  hardAttackPressed = Pressed(ReadActionInput(kActionHardAttack));
  fieldAttackReleased = false;
  actionPressed = Pressed(ReadActionInput(kActionUse));
  shopPressed = Pressed(ReadExtActionInput(kExtShop));
  mapMenuPressed = Pressed(ReadActionInput(kActionMapMenu));
  avoidPressed = Pressed(ReadActionInput(kActionAvoid));
  cancelPressed = Pressed(ReadExtActionInput(kExtCancel));
  encountPressed = Pressed(ReadActionInput(kActionEncount));
  mainMenuPressed = Pressed(ReadExtActionInput(kExtMainMenu));
  const Manager* field = Manager::GetInstance();
  // The log button counts like a press of the key, so HandleMenuInput needs no case of its own for
  // it.
  logMenuPressed = Pressed(ReadActionInput(kActionLogMenu)) || (field != nullptr && field->logButton != 0);
  itemPressed = Pressed(ReadActionInput(kActionItem));
  artsPressed = Pressed(ReadActionInput(kActionArts));
  leaderChangePressed = Pressed(ReadActionInput(kActionLeaderChange));
  combiAttackPressed = Pressed(ReadActionInput(kActionCombiAttack));
  // Held and not pressed: the shortcut stays open for as long as the key is down.
  noteShortcutHeld = Held(ReadExtActionInput(kExtNoteShortcut));
  helpPressed = Pressed(ReadExtActionInput(kExtHelp));
  contactLineHeld = Held(ReadExtActionInput(kExtContactLine));
  // Unarmed there is no attack to hold, so the time starts from 0. ReadArmedActions has to save it
  // before calling this method.
  fieldAttackHoldTime = 0.0f;
}

void Player::ReadArmedActions(float dt) {
  // ReadFieldActions resets the hold time, so it is carried across the call. Without this the time
  // could never grow beyond one step.
  const float holdTime = fieldAttackHoldTime;
  ReadFieldActions();
  fieldAttackHoldTime = holdTime;
  const uint8_t attack = ReadActionInput(kActionFieldAttack);
  fieldAttackReleased = (attack & vrx::kKeyStateReleased) != 0;
  if (Held(attack)) {
    // Three held frames of 0.02 s add up to 0.06 s. The first frame without the key moves that
    // into lastFieldAttackHoldTime and starts again from 0.
    fieldAttackHoldTime += dt;
  } else if (fieldAttackHoldTime > 0.0f) {
    // Reached only while time is stored, so later idle frames do not overwrite the last hold with
    // 0.
    lastFieldAttackHoldTime = fieldAttackHoldTime;
    fieldAttackHoldTime = 0.0f;
  }
}

bool Player::IsActionHeld(int32_t action) const { return Held(ReadActionInput(action)); }

void Player::EndDashForInteraction() {
  // In the mode that keeps the toggle the dash survives interactions and menus. In the others it
  // has to be started again.
  if (DashMode() != savedata::SystemSaveData::kDashModeToggleKept) dash = false;
}

bool Player::HandleFieldInput(uint32_t categories) {
  // Returns true when the input started something. The order of the blocks is the priority, and a
  // block that refuses mostly lets the later ones try. A mask of 0 takes nothing at all.
  if (!IsControlEnabled() || inputMask == 0) return false;
  // The quest board and report take the keys while they are open.
  const NoteMenuLink* notebook = PeekNoteMenuLink();
  if (notebook != nullptr && notebook->questScreenOpen != nullptr && notebook->questScreenOpen()) return false;
  Manager* field = Manager::GetInstance();
  const bool eventRunning = EventRunning();

  // An event has begun: the weapon goes away first.
  if (eventRunning && IsArmed() && !chara->IsAniRunning(chara::Actor::ANI_THREAD_1, kAniBtlDisarm)) {
    // The condition excludes a disarming that is already playing, so the state is not restarted on
    // each frame of the event.
    mode = kModeField;
    states.ChangeState(kStateDisarm);
    return true;
  }

  // Narrowing the categories to these two blocks the interactions, the encounter, the menus and
  // the leader change, but still reaches the movement at the end.
  constexpr uint32_t kMovementOnly = kInputMoveField | kInputMoveArmed;
  if ((inputMask & kMaskMoveA) != 0) {
    if (!noteShortcutHeld) {
      // Letting go of the key is what clears the latch here. While it is set, a key that stays
      // down only closes the shortcut and cannot open it again.
      noteShortcutLatch = false;
      if (field != nullptr) field->CloseNoteShortcut();
    } else if (IsOnLadder() || noteShortcutLatch) {
      if (field != nullptr) field->CloseNoteShortcut();
    } else {
      if (field != nullptr) field->OpenNoteShortcut();
      // With the shortcut open the leader can still walk, but the same presses no longer talk,
      // examine or open menus.
      categories &= kMovementOnly;
    }
    const bool uiCaptured = IsUiInputCaptured();
    if (uiCaptured) categories &= kMovementOnly;
    const bool firstPerson =
        field != nullptr && (field->fieldCamera.controlFlags & CameraController::kFirstPerson) != 0;

    if ((categories & kInputInteract) != 0) {
      if (decidePressed && !firstPerson && !uiCaptured) {
        // The NPC comes before the look point. If the talk is refused, the look point is not tried
        // in its place, though the action and shop buttons below still are.
        if (talkTarget != nullptr) {
          if (StartTalkWith(talkTarget)) {
            EndDashForInteraction();
            return true;
          }
        } else if (lookPoint != nullptr &&
                   (lookPoint->lp_type == LookPoint::kTypeNormal || lookPoint->lp_type == kLookPointKindSign8 ||
                    lookPoint->lp_type == LookPoint::kTypeFieldItem)) {
          if (InteractObject()) {
            EndDashForInteraction();
            return true;
          }
        }
      }
      if (actionPressed) {
        // Read before the call, because UseLadderOrObject sets onLadder. Read afterwards, the
        // climb could no longer be told apart from an examination, and it would end the dash.
        const bool ladderAction = ladder != nullptr && !IsOnLadder();
        if (UseLadderOrObject()) {
          if (!ladderAction) EndDashForInteraction();
          return true;
        }
      }
      if (shopPressed && OpenShopNearby()) {
        EndDashForInteraction();
        return true;
      }
    }

    if ((categories & kInputLadderCancel) != 0 && cancelPressed && !firstPerson && !uiCaptured) {
      // On the ladder cancel lets go. Beside it, cancel drops the leader down only from the upper
      // end and only if the ladder does not lead away.
      if (IsOnLadder()) {
        RestartState(kStateLadderFall);
        return true;
      }
      if (ladder != nullptr && (ladder->flag & EventBox::kFlagLadderLeadsAway) == 0 && NearerLadderTop()) {
        RestartState(kStateLadderDrop);
        return true;
      }
    }
  }

  // Attacks come after the interactions, so a press that serves both goes to what stands in reach
  // first.
  if (HandleAttackInput(categories)) return true;

  if (!eventRunning && encountCooldown <= 0.0f && !scenario::GetFlag(kFlagNoEncount) &&
      (inputMask & kMaskEncount) != 0 && (categories & kInputEncount) != 0 && encountPressed) {
    if (battle::Manager* battles = battle::Manager::GetInstance()) {
      // Go by the comparison and not by the name: a nonzero result refuses with a sound, and 0
      // lets the battle start.
      if (battles->CanStartTurnBattle() != 0) {
        sound::PlaySE(kSeRefused);
      } else {
        // Cleared before the start so that the battle does not begin with a partner left over from
        // a combination attack.
        combiPartnerChara = nullptr;
        if (battles->TurnBattleStart(nullptr, 0, battle::Manager::TurnBattleStartFlag::kEncount)) {
          EndDashForInteraction();
          return true;
        }
      }
    }
  }

  // HandleMenuInput also returns false after a refusal or the first-person toggle, and the leader
  // change and movement below can then still use the frame.
  if ((categories & kInputMenus) != 0 && field != nullptr && HandleMenuInput(field)) {
    EndDashForInteraction();
    return true;
  }

  if ((inputMask & kMaskMoveA) != 0 && !scenario::GetFlag(kFlagNoLeaderChange) &&
      (categories & kInputLeaderChange) != 0 && leaderChangePressed && field != nullptr) {
    const int32_t state = states.GetCurrentState();
    // A combination attack keeps its leader. When the switch is blocked or refused, movement still
    // gets its turn.
    if (state != kStateCombiAttack && state != kStateCombiAttackFollow && field->SwitchLeaderToNext()) return true;
  }

  // Movement start.
  if ((inputMask & (kMaskMoveA | kMaskMoveB)) != 0 && hasMoveInput) {
    // The flag turns a dash into a run without clearing the dash itself, so it returns once the
    // flag is off.
    const bool dashing = dash && !scenario::GetFlag(kFlagInputWalkOnly);
    // The field movement wins if a state passes both categories.
    if ((categories & kInputMoveField) != 0) {
      states.ChangeState(dashing ? kStateDash : kStateRun);
      return true;
    }
    if ((categories & kInputMoveArmed) != 0) {
      // Out of a field attack the leader starts walking even with the dash on.
      states.ChangeState(dashing && states.GetCurrentState() != kStateFieldAttack ? kStateBtlDash : kStateBtlWalk);
      return true;
    }
  }
  return false;
}

bool Player::HandleMenuInput(Manager* field) {
  // With the save option set, an active store overlay acts like a press of the main menu button
  // and comes before all the other menus.
  const bool storeOverlay =
      vrx::store::IsOverlayActive() && (MenuOptions() & savedata::SystemSaveData::kCampMenuOnStoreOverlay) != 0;
  // The first menu asked for is tried; a refusal ends the menus for this frame.
  if (mainMenuPressed || storeOverlay) {
    return field->OpenCampMenu(scenario::GetFlag(kFlagCampMenuAlternative) ? kCampTabMainAlternative : kCampTabMain,
                               "");
  }
  if (mapMenuPressed) {
    if (scenario::GetFlag(kFlagMapMenuLockedA) || scenario::GetFlag(kFlagMapMenuLockedB)) {
      sound::PlaySE(kSeRefused);
      return false;
    }
    // The state first, so that a full stack leaves nothing paused.
    if (!field->PushState(Manager::kStateMapMenu)) return false;
    // The pause follows only a successful push.
    if (field->setPause != nullptr) field->setPause(kMenuPause, 0);
    return true;
  }
  if (logMenuPressed) {
    if (!field->OpenMessageLogMenu()) return false;
    // Done only once the log is open, so a refusal leaves the cursor where it was.
    if (vrx::Application* application = vrx::Application::GetInstance()) application->WarpCursorToCenter();
    return true;
  }
  if (itemPressed) return field->OpenCampMenu(kCampTabItem, "");
  if (artsPressed) return field->OpenCampMenu(kCampTabArts, "");
  if (helpPressed) return field->OpenNoteMenu(kNoteHelp, kNoNotePage);

  const bool shortcutClosed = field->NoteShortcutState() == Manager::kNoteShortcutClosed;
  // This key and the note keys are read directly here and are not part of the frame's snapshot.
  // They count only while the note shortcut is closed.
  if (shortcutClosed && Pressed(ReadExtActionKeys(kExtFirstPerson))) {
    ToggleFirstPerson(field, hasMoveInput);
    // The toggle is not a menu, so false is returned and the caller goes on with the rest of the
    // input.
    return false;
  }
  // The keys do nothing while a note menu exists or when the save option switches them off.
  if (!shortcutClosed || field->noteMenu != nullptr ||
      (MenuOptions() & savedata::SystemSaveData::kNoteKeysOff) != 0) {
    return false;
  }
  constexpr int32_t kNoteTypes = static_cast<int32_t>(sizeof(kExtNoteKeys) / sizeof(kExtNoteKeys[0]));
  for (int32_t type = 0; type < kNoteTypes; ++type) {
    // The index in the table is also the note type. If two keys are pressed in the same frame, the
    // lower type opens.
    if (Pressed(ReadExtActionKeys(kExtNoteKeys[type]))) return field->OpenNoteMenu(type, kNoNotePage);
  }
  return false;
}

}  // namespace tenvo::fieldmap
