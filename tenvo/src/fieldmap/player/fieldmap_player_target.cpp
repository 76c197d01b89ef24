// The leader's lock-on: the toggle that locks the nearest target or lets it go, switching the
// locked target by buttons, the right stick or a flick of the mouse, and the per-frame timers of
// the avoid windows, the encount cool-down and the invulnerability. Also the field's side of the
// battle cursor's lock-on link: what lies on screen and the camera that follows the target.
#include <algorithm>
#include <cfloat>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_target_cursor.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/input/input.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"

namespace tenvo::fieldmap {
namespace {

constexpr int32_t kActionTargetLock = 8;
constexpr int32_t kExtNextTarget = 39;
constexpr int32_t kExtPrevTarget = 40;
constexpr int32_t kExtNextTargetCommand = 43;
constexpr int32_t kExtPrevTargetCommand = 44;
// The pad's shoulder codes that switch targets when the caller asks for pad buttons.
constexpr int32_t kPadPrevTarget = 262;
constexpr int32_t kPadNextTarget = 260;

constexpr int32_t kSeLockOn = 1002;
constexpr int32_t kSeLockOff = 1009;
constexpr float kStickSwitch = 0.3f;
constexpr float kFlickSwitch = 15.0f;
constexpr float kTargetHoldAfterSwitch = 1.0f;
constexpr float kLockBlendTime = 1.0f;

constexpr uint32_t kAvoiding = battle::Object::kAvoiding;
constexpr uint32_t kAvoidCleared = battle::Object::kAvoidEnded;
constexpr uint32_t kJustAvoidFollowUp = battle::Object::kJustAvoidFollowUp;

bool TurnBattle() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0;
}

uint8_t TargetingOptions() {
  const savedata::Manager* saves = savedata::Manager::GetInstance();
  return saves != nullptr ? saves->GetSystemData().body[savedata::SystemSaveData::kTargetingOptionsOffset] : 0;
}

float CountDown(float value, float dt) { return std::max(value - dt, 0.0f); }

void SetTargetHoldTime(float time) {
  if (Manager* field = Manager::GetInstance()) field->fieldCamera.targetHoldTime = time;
}

// A switch by button holds the camera on the new target for a while.
bool Switch(battle::TargetCursor& cursor, int32_t step, bool skipOccluded, bool byButton) {
  chara::Actor* before = cursor.GetTarget();
  cursor.UpdateLockOn(step, skipOccluded, byButton);
  if (cursor.GetTarget() == before) return false;
  if (byButton) SetTargetHoldTime(kTargetHoldAfterSwitch);
  return true;
}

// The mouse's sideways motion of this frame, when the mouse is the device in use.
float MouseMotionX() {
  const vrx::Input* input = vrx::Input::GetInstance();
  if (input == nullptr || input->mouse == nullptr) return 0.0f;
  if (input->lastInputDevice != vrx::kLastInputKeyboardMouse && input->HasPad()) return 0.0f;
  // The input keeps no mouse scale of its own, so the factor min(max(1 / scale, 0.5), 1) is 1.
  return input->GetMouseMotion().x;
}

bool LockOnScreen(const chara::Actor* actor, float* screenX) {
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr || actor == nullptr) return false;
  const vrx::Camera& camera = cameras->camera;
  const vmath::Vector3 position = actor->GetCenterPosition();
  const vmath::Vector4 projected = camera.WorldToScreen(position);
  if (!(projected.w > 0.0f)) return false;
  const vmath::Vector3 view = camera.target - camera.eye;
  const vmath::Vector3 toActor = position - camera.eye;
  if (vmath::LengthSqr(view) <= 0.0f || vmath::LengthSqr(toActor) <= 0.0f) return false;
  if (vmath::Dot(vmath::Normalize(view), vmath::Normalize(toActor)) < 0.0f) return false;
  *screenX = projected.x;
  return true;
}

void LockTargetChanged(chara::Actor* target) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  CameraController& camera = field->fieldCamera;
  camera.lockTarget = target;
  camera.lockBlend.Set(0.0f);
  camera.lockBlend.Start(1.0f, kLockBlendTime, vrx::kKeepEasing);
}

constexpr battle::LockOnLink kLockOnLink = {
    &LockOnScreen,
    &LockTargetChanged,
    [](const chara::Actor* a, const chara::Actor* b, bool* sameLevel) { return a->GetSurfaceDistanceXZ(*b, sameLevel); },
    [](const chara::Actor* actor) { return actor->culled; },
    [](const chara::Actor* actor, uint32_t mask) { return actor->IsOccluded(mask, false); },
};

}  // namespace

void InstallPlayerLockOnLink(bool install) { battle::InstallLockOnLink(install ? &kLockOnLink : nullptr); }

void Player::UpdateTargetLockAndTimers(float dt) {
  if (battle::Manager* battles = battle::Manager::GetInstance()) {
    battle::TargetCursor& cursor = battles->targetCursor;
    if ((ReadActionInput(kActionTargetLock) & vrx::kKeyStatePressed) != 0) {
      if (cursor.GetTarget() != nullptr) {
        sound::PlaySE(kSeLockOff);
        cursor.SetTarget(nullptr);
      } else {
        sound::PlaySE(kSeLockOn);
        cursor.SetTarget(battles->FindLockOnTarget(chara, cursor.targetFlags, cursor.areaFlags, FLT_MAX, true));
      }
    } else {
      UpdateTargetSwitch(dt, false, true);
    }
  }

  battle::Object* entity = chara != nullptr ? chara->battleObject : nullptr;
  avoidWindow = CountDown(avoidWindow, dt);
  justAvoidWindow = CountDown(justAvoidWindow, dt);
  if (entity != nullptr) {
    if (avoidWindow > 0.0f) {
      entity->avoidFlags |= kAvoiding;
    } else {
      entity->avoidFlags &= ~(kAvoiding | kAvoidCleared);
    }
  }
  if (!(avoidWindow > 0.0f)) justAvoidWindow = 0.0f;
  encountCooldown = CountDown(encountCooldown, dt);
  justAvoidAfterTime = CountDown(justAvoidAfterTime, dt);
  if (entity != nullptr) {
    if (justAvoidAfterTime > 0.0f) {
      entity->avoidFlags |= kJustAvoidFollowUp;
    } else {
      entity->avoidFlags &= ~kJustAvoidFollowUp;
    }
  }
  staggerTime = CountDown(staggerTime, dt);
  UpdateProtection(dt);
}

void Player::UpdateTargetSwitch(float dt, bool padButtons, bool lockOnOption) {
  StickHistory& history = targetStickHistory;
  history.values[history.writeIndex] = MouseMotionX();
  history.writeIndex = (history.writeIndex + 1) % StickHistory::kSize;
  history.count = std::min(history.count + 1, StickHistory::kSize);
  float sum = 0.0f;
  for (int32_t i = 0; i < history.count; ++i) sum += history.values[i];
  history.average = sum / static_cast<float>(history.count);

  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return;
  battle::TargetCursor& cursor = battles->targetCursor;
  const bool turnBattle = TurnBattle();
  const uint8_t options = TargetingOptions();
  const bool mouseTargeting = (options & savedata::SystemSaveData::kMouseTargeting) != 0;
  const bool flick = (options & savedata::SystemSaveData::kTargetFlick) != 0;
  const vrx::Input* input = vrx::Input::GetInstance();
  const float h = input != nullptr ? input->GetRightStick().x : 0.0f;

  if (cursor.GetTarget() != nullptr) {
    bool switched = false;
    if (padButtons && input != nullptr) {
      if ((input->GetKeyState(kPadPrevTarget, false) & vrx::kKeyStatePressed) != 0) {
        switched = Switch(cursor, -1, lockOnOption, true);
      } else if ((input->GetKeyState(kPadNextTarget, false) & vrx::kKeyStatePressed) != 0) {
        switched = Switch(cursor, 1, lockOnOption, true);
      }
    }
    if (!switched) {
      const uint8_t prev = ReadExtActionInput(turnBattle ? kExtPrevTargetCommand : kExtPrevTarget);
      const uint8_t next = ReadExtActionInput(turnBattle ? kExtNextTargetCommand : kExtNextTarget);
      if ((prev & vrx::kKeyStatePressed) != 0) {
        Switch(cursor, -1, lockOnOption, true);
      } else if ((next & vrx::kKeyStatePressed) != 0) {
        Switch(cursor, 1, lockOnOption, true);
      }
    }

    // The stick or a flick switches once per hold, without wrapping at the ends or holding the
    // camera.
    const bool stickSwitches = !(turnBattle && mouseTargeting);
    const bool left = stickSwitches && (h < -kStickSwitch || (flick && history.average < -kFlickSwitch));
    const bool right = stickSwitches && (h > kStickSwitch || (flick && history.average > kFlickSwitch));
    if (left) {
      if (targetSwitchHoldLeft <= 0.0f) Switch(cursor, -1, lockOnOption, false);
      targetSwitchHoldLeft += dt;
    } else {
      targetSwitchHoldLeft = 0.0f;
    }
    if (right) {
      if (targetSwitchHoldRight <= 0.0f) Switch(cursor, 1, lockOnOption, false);
      targetSwitchHoldRight += dt;
    } else {
      targetSwitchHoldRight = 0.0f;
    }
  }

  // With mouse targeting any pointing motion gives the camera back to the player. In a turn battle
  // the mouse moves the target cursor's point instead, so the player picks nothing by it here.
  if (mouseTargeting && (history.values[(history.writeIndex + StickHistory::kSize - 1) % StickHistory::kSize] != 0.0f ||
                         h != 0.0f)) {
    SetTargetHoldTime(0.0f);
  }
}

}  // namespace tenvo::fieldmap
