// How the leader uses ladders and comes down again: mounting a ladder at either end, climbing,
// climbing off at the top or the bottom, letting go, dropping past a ladder's top, falling and
// landing, and the arrival on a map through a ladder. A ladder with flag 0x200 climbs on its own
// and leads to another map.
#include <cmath>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/script/script_value.h"
#include "core/math/vrx_transform.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"

namespace tenvo::fieldmap {
namespace {

using Chara = chara::Actor;
using MoveFlags = chara::MoveController::MoveFlags;

// Chara flags while climbing: 4 until the leader lands, 8 until it leaves the ladder's track.
constexpr uint32_t kClimbNoCollision = chara::CharaFlags::kNoCollision;
constexpr uint32_t kClimbNoGround = chara::CharaFlags::kNoGround;

constexpr float kMountTime = 0.33333334f;
constexpr float kDropTime = 0.2f;
constexpr uint32_t kMountMoveFlags =
    MoveFlags::CHR_MOVE_FLAG_POINT | MoveFlags::CHR_MOVE_FLAG_NO_TURN | MoveFlags::CHR_MOVE_FLAG_TIMED;
constexpr uint32_t kFallMoveFlags = MoveFlags::CHR_MOVE_FLAG_POINT | MoveFlags::CHR_MOVE_FLAG_NO_TURN;
// The climb and fall loops keep running until a state plays something else.
constexpr int32_t kLoopFlags = 14;
// A climb ends once the top lies within this of the leader's feet, or the bottom within the second
// below them.
constexpr float kTopReach = 2.75f;
constexpr float kBottomReach = 0.75f;
// Where the leader is put when it arrives through a ladder: below the top and above the bottom.
constexpr float kArriveBelowTop = 1.5f;
constexpr float kArriveAboveBottom = 1.0f;
// The climb off at the top is told how far the leader still has to rise, from its hands.
constexpr float kUpEndReach = 2.0f;
// Rung counts that mount higher on the bottom.
constexpr int32_t kStepsRaised = 9;
constexpr float kRaisedLow = 0.25f;
constexpr float kRaisedHigh = 0.5f;
// The thread of a ladder's event function (named thread 0).
constexpr uint32_t kLadderEventThread = 240;
constexpr uint32_t kLadderEventThreadIndex = 0;

constexpr uint32_t kInputLadder = 0x100;
constexpr uint32_t kInputLadderExit = 0xBF;
constexpr uint32_t kInputLanding = 0x1BF;

constexpr uint32_t kLadderBody = Chara::ANI_THREAD_0;
constexpr char kAniFall[] = "AniFall";
constexpr char kAniLand[] = "AniLand";

float LadderTop(EventBox* box) {
  const vmath::Matrix4& world = box->GetTransform()->worldMatrix;
  return world.GetTranslation().y + vmath::Length(world.col[1].GetXYZ());
}

float LadderBottom(EventBox* box) { return box->GetTransform()->worldMatrix.GetTranslation().y; }

bool LeadsAway(const EventBox* box) { return (box->flag & EventBox::kFlagLadderLeadsAway) != 0; }

float Height(Chara* chara) { return chara->GetTransform()->position.y; }

void ChangeCharaFlags(Chara* chara, uint32_t set, uint32_t clear) {
  const uint32_t next = (chara->charaFlags | set) & ~clear;
  if (next != chara->charaFlags) chara->SetCharaFlags(next);
}

// The move and turn of a mounting state: to the pose over `time`, the move timed.
void MoveToPose(Chara* chara, const vmath::Vector3& position, vmath::Quat rotation, float time) {
  if (chara::MoveController* move = chara->moveController) {
    move->target = position;
    move->Move(vmath::Length(position - chara->GetTransform()->position) / time, 0.0f,
               chara::MoveController::kAniModeNone, kMountMoveFlags);
  }
  if (chara::TurnController* turn = chara->turnController) {
    turn->StartTurn(rotation, time, chara::TurnController::TurnFlag::kNoAni, vrx::kEasingLinear, 0.0f);
  }
}

bool MountSettled(const Chara* chara) {
  return (chara->moveController == nullptr || !chara->moveController->IsMoving()) &&
         (chara->turnController == nullptr || !chara->turnController->IsTurning());
}

// The chara's ground following zeroes the fall speed when the chara lands and keeps its airborne
// clock at 0 while it stays on the ground. It runs after the leader's state in each frame, so on a
// fall's first frame it has not seen the chara leave the ground yet.
bool Landed(const Player* self, const Chara* chara) {
  return self->states.GetFramesInState() > 0 && chara->fallVelocity.y == 0.0f && chara->airborneTimer <= 0.0f;
}

void PlayLoop(Chara* chara, const char* name, float blend) { chara->PlayAni(kLadderBody, name, blend, 1.0f, kLoopFlags); }

void JumpThroughLadder(const EventBox* box, bool up) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  const char* map = up ? box->entryMapUpper.CStr() : box->entryMapLower.CStr();
  const char* entry = up ? box->entryUpper.CStr() : box->entryLower.CStr();
  uint32_t flags = up ? Manager::kJumpLadderTop : Manager::kJumpLadderBottom;
  if (std::strcmp(field->currentMapName.CStr(), map) == 0) flags |= Manager::kJumpReinitialize;
  field->MapJump(map, entry, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, flags);
}

void PlaceAt(Chara* chara, const vmath::Vector3& position, const vmath::Quat& rotation) {
  vrx::Transform* transform = chara->GetTransform();
  transform->position = position;
  transform->previousPosition = position;
  transform->rotation = rotation;
  chara->RefreshTransform();
}

}  // namespace

void Player::LeaveLadder() {
  onLadder = false;
  ladderDirection = 0;
  ladderFromAbove = false;
  if (chara != nullptr) ChangeCharaFlags(chara, 0, kClimbNoCollision | kClimbNoGround);
}

// ---- Mounting ----

void Player::StateLadderUpStart(Player* self, float) {
  Chara* chara = self->chara;
  EventBox* box = self->ladder;
  if (chara == nullptr || box == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    self->speed.Set(0.0f);
    self->ladderState = 0;
    self->mode = kModeField;
    self->ladderDirection = 1;
    self->ladderFromAbove = false;
    chara->groundHit.materialOverride = box->attr;
    vmath::Vector3 position;
    vmath::Quat rotation;
    box->GetLadderBottom(position, rotation);
    if (box->steps == kStepsRaised) position.y += kRaisedLow;
    if (box->steps > kStepsRaised) position.y += kRaisedHigh;
    PlayLoop(chara, kAniLadderUpStart, 0.0f);
    MoveToPose(chara, position, rotation, kMountTime);
    ChangeCharaFlags(chara, kClimbNoCollision | kClimbNoGround, 0);
    return;
  }
  if (!chara->IsAniRunning(kLadderBody, kAniLadderUpStart) && MountSettled(chara)) {
    self->states.ChangeState(LeadsAway(box) ? kStateLadderUp : kStateLadderIdle);
  }
}

void Player::StateLadderDownStart(Player* self, float) {
  Chara* chara = self->chara;
  EventBox* box = self->ladder;
  if (chara == nullptr || box == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    self->speed.Set(0.0f);
    self->ladderState = 0;
    self->mode = kModeField;
    self->ladderDirection = -1;
    self->ladderFromAbove = false;
    chara->groundHit.materialOverride = box->attr;
    vmath::Vector3 position;
    vmath::Quat rotation;
    box->GetLadderTop(position, rotation);
    PlayLoop(chara, kAniLadderDownStart, 0.0f);
    MoveToPose(chara, position, rotation, kMountTime);
    ChangeCharaFlags(chara, kClimbNoCollision | kClimbNoGround, 0);
    return;
  }
  if (!chara->IsAniRunning(kLadderBody, kAniLadderDownStart)) {
    self->states.ChangeState(LeadsAway(box) ? kStateLadderDown : kStateLadderIdle);
  }
}

// ---- Climbing ----

void Player::StateLadderIdle(Player* self, float) {
  if (self->chara == nullptr) return;
  if (self->HandleFieldInput(kInputLadder) || !self->hasMoveInput) return;
  if (self->moveInput.y < 0.0f) {
    self->states.ChangeState(kStateLadderUp);
  } else if (self->moveInput.y > 0.0f) {
    self->states.ChangeState(kStateLadderDown);
  }
}

void Player::StateLadderUp(Player* self, float) {
  Chara* chara = self->chara;
  EventBox* box = self->ladder;
  if (chara == nullptr || box == nullptr) return;
  if (LeadsAway(box)) {
    if (self->states.GetFramesInState() == 0) JumpThroughLadder(box, true);
    return;
  }
  if (self->HandleFieldInput(kInputLadder)) return;
  if (chara->IsAniRunning(kLadderBody, kAniLadderUp)) return;
  if (!self->hasMoveInput) {
    self->states.ChangeState(kStateLadderIdle);
  } else if (self->moveInput.y > 0.0f) {
    self->states.ChangeState(kStateLadderDown);
  } else if (Height(chara) + kTopReach > LadderTop(box)) {
    self->states.ChangeState(kStateLadderUpEnd);
  } else {
    PlayLoop(chara, kAniLadderUp, 0.0f);
  }
}

void Player::StateLadderDown(Player* self, float) {
  Chara* chara = self->chara;
  EventBox* box = self->ladder;
  if (chara == nullptr || box == nullptr) return;
  // Arrived from the map above, the leader only climbs down: nothing leads back up.
  const bool fromAbove = self->ladderFromAbove;
  if (LeadsAway(box) && !fromAbove) {
    if (self->states.GetFramesInState() == 0) JumpThroughLadder(box, false);
    return;
  }
  if (!fromAbove && self->HandleFieldInput(kInputLadder)) return;
  if (chara->IsAniRunning(kLadderBody, kAniLadderDown)) return;
  if (!fromAbove && !self->hasMoveInput) {
    self->states.ChangeState(kStateLadderIdle);
  } else if (!fromAbove && self->moveInput.y < 0.0f) {
    self->states.ChangeState(kStateLadderUp);
  } else if (LadderBottom(box) >= Height(chara) - kBottomReach) {
    self->states.ChangeState(kStateLadderDownEnd);
  } else {
    PlayLoop(chara, kAniLadderDown, 0.0f);
  }
}

// ---- Climbing off ----

// Input the state takes lets the ladder go unless it leads onto a ladder again.
void Player::FinishClimbOff(const char* animation) {
  if (HandleFieldInput(kInputLadderExit)) {
    const int32_t next = states.GetRequestedState();
    if (next != kStateLadderUpStart && next != kStateLadderDownStart && next != kStateLadderEvent) LeaveLadder();
    return;
  }
  if (!chara->IsAniRunning(kLadderBody, animation)) {
    LeaveLadder();
    states.ChangeState(kStateWait);
  }
}

void Player::StateLadderUpEnd(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    self->inputMask = 0;
    const float top = self->ladder != nullptr ? LadderTop(self->ladder) : Height(chara);
    const auto remaining = static_cast<int32_t>((top - (Height(chara) + kUpEndReach)) * 1000.0f);
    chara->PlayLadderUpEndAni(vrx::script::Value::FromFloat(0.0f).GetWord(),
                              vrx::script::Value::FromFloat(1.0f).GetWord(),
                              vrx::script::Value::FromInt(remaining).GetWord());
    self->ladderState = 1;
    return;
  }
  self->FinishClimbOff(kAniLadderUpEnd);
}

void Player::StateLadderDownEnd(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    self->inputMask = 0;
    PlayLoop(chara, kAniLadderDownEnd, 0.0f);
    if (self->ladder != nullptr) {
      vmath::Vector3 position;
      vmath::Quat rotation;
      self->ladder->GetLadderBottomExit(position, rotation);
      MoveToPose(chara, position, rotation, kMountTime);
    }
    self->ladderState = 2;
    return;
  }
  if (chara->moveController != nullptr && chara->moveController->IsMoving()) return;
  self->FinishClimbOff(kAniLadderDownEnd);
}

// ---- Letting go, dropping, falling and landing ----

void Player::StateLadderFall(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    chara->PlayAni(kLadderBody, kAniFall, 0.2f, 1.0f, 0);
    ChangeCharaFlags(chara, 0, kClimbNoGround);
    if (self->ladder != nullptr && chara->moveController != nullptr) {
      vmath::Vector3 exit;
      vmath::Quat rotation;
      self->ladder->GetLadderBottomExit(exit, rotation);
      const vmath::Vector3 from = chara->GetTransform()->position;
      const float drop = from.y - exit.y;
      const float distance = std::sqrt((exit.x - from.x) * (exit.x - from.x) + (exit.z - from.z) * (exit.z - from.z));
      chara::MoveController* move = chara->moveController;
      if (drop > 0.0f) {
        // Across to the exit in the time a fall from this height takes.
        if (distance > 0.0f) {
          move->target = exit;
          const float fallTime = std::sqrt(2.0f * drop / Chara::kFallGravity);
          move->Move(distance / fallTime, 0.0f, chara::MoveController::kAniModeNone, kFallMoveFlags);
        }
      } else {
        // Level with the exit or below it there is no fall to wait for: the leader stands there.
        move->target = exit;
        move->Move(0.0f, 0.0f, chara::MoveController::kAniModeNone, kFallMoveFlags);
      }
    }
    self->ladderState = kLadderStillBound;
    self->onLadder = false;
  }
  if (Landed(self, chara)) {
    self->ladderState = 0;
    self->LeaveLadder();
    self->states.ChangeState(kStateLand);
  }
}

void Player::StateLadderDrop(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    EventBox* box = self->ladder;
    if (box == nullptr) {
      self->RestartState(kStateWait);
      return;
    }
    chara->CallAniFunctionSync(WeaponAwayFunction(chara));
    chara->PlayAni(kLadderBody, kAniFall, 0.2f, 1.0f, 0);
    self->mode = kModeField;
    self->ladderState = kLadderStillBound;
    vmath::Vector3 exit;
    vmath::Quat rotation;
    box->GetLadderBottomExit(exit, rotation);
    exit.y = Height(chara);
    MoveToPose(chara, exit, rotation, kDropTime);
    ChangeCharaFlags(chara, kClimbNoCollision | kClimbNoGround, 0);
    self->onLadder = false;
    return;
  }
  if (chara->moveController == nullptr || !chara->moveController->IsMoving()) {
    ChangeCharaFlags(chara, 0, kClimbNoGround);
    self->RestartState(kStateFall);
  }
}

void Player::StateLadderEvent(Player* self, float) {
  Chara* chara = self->chara;
  const EventBox* box = self->ladder;
  const Manager::ScriptLink* link = Manager::scriptLink;
  const char* function = box != nullptr ? box->entryEnterCallback.CStr() : "";
  if (chara == nullptr || function[0] == '\0' || link == nullptr) {
    self->states.PopState();
    return;
  }
  if (self->states.GetFramesInState() == 0) {
    if (link->runOnThread != nullptr) link->runOnThread(kLadderEventThread, function, chara, nullptr, 0);
    return;
  }
  if (link->namedThreadRuns == nullptr || !link->namedThreadRuns(kLadderEventThreadIndex, function)) {
    self->states.PopState();
  }
}

void Player::StateFall(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) PlayLoop(chara, kAniFall, 0.0f);
  if (Landed(self, chara)) {
    self->ladderState = 0;
    ChangeCharaFlags(chara, 0, kClimbNoCollision);
    self->states.ChangeState(kStateLand);
  }
}

void Player::StateLand(Player* self, float) {
  Chara* chara = self->chara;
  if (chara == nullptr) return;
  if (self->states.GetFramesInState() == 0) {
    PlayLoop(chara, kAniLand, 0.0f);
    self->inputMask = 0;
    return;
  }
  if (self->inputMask != 0 && self->HandleFieldInput(kInputLanding)) return;
  if (!chara->IsAniRunning(kLadderBody, kAniLand)) self->states.ChangeState(kStateWait);
}

// ---- Arriving through a ladder ----

void Player::PlaceOnLadderUp(EventBox* box) {
  if (box == nullptr || chara == nullptr) return;
  ladder = box;
  onLadder = true;
  ladderDirection = 1;
  ladderFromAbove = false;
  vmath::Vector3 position;
  vmath::Quat rotation;
  box->GetLadderBottom(position, rotation);
  position.y = LadderTop(box) - kArriveBelowTop;
  PlaceAt(chara, position, rotation);
  // The leader arrives on the rungs as a mount leaves it there: held off the ground and the walls
  // until the climb off at the end drops the flags, or it would fall through the ledge it climbs.
  ChangeCharaFlags(chara, kClimbNoCollision | kClimbNoGround, 0);
  RestartState(kStateLadderUpEnd);
  states.Update(0.0f);
}

void Player::PlaceOnLadderDown(EventBox* box) {
  if (box == nullptr || chara == nullptr) return;
  ladder = box;
  onLadder = true;
  ladderDirection = -1;
  ladderFromAbove = true;
  vmath::Vector3 position;
  vmath::Quat rotation;
  box->GetLadderBottom(position, rotation);
  position.y = LadderBottom(box) + kArriveAboveBottom;
  PlaceAt(chara, position, rotation);
  ChangeCharaFlags(chara, kClimbNoCollision | kClimbNoGround, 0);
  PlayLoop(chara, kAniLadderDown, 0.0f);
  RestartState(kStateLadderDown);
  states.Update(0.0f);
}

}  // namespace tenvo::fieldmap
