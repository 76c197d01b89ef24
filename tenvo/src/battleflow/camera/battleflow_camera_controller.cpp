/*
 * Works out how far the battle camera may stand and steers the field camera through a retried
 * battle's opening, the game over and the return to the field. RememberFieldView must run before
 * StartBattleCamera, which restores the look point, offset and angles it stored.
 * SetupBattleDistances fills the bounds that the opening's framing uses, and the game over takes
 * its far limit from them. At the end EndForResult decides from the result whether EndBattleCamera
 * hands the view back and on whom. The steering methods get their camera from FieldCamera and
 * leave early when it is null or has no data.
 */
#include "battleflow/camera/battleflow_camera_controller.h"

#include <algorithm>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
namespace {

constexpr float kCameraNearest = 5.0f;
constexpr float kCameraFarthest = 40.0f;
constexpr uint8_t kCameraKindAttack = 1;
constexpr uint8_t kCameraKindOther = 5;
// The scenario flag that holds the camera for a script; the battle's end lets go of it.
constexpr uint32_t kCameraHoldFlag = 3;
// Charas this small do not widen the battle's bounds.
constexpr float kCountedSize = 0.5f;
// As many charas as a battle lists.
constexpr uint32_t kMaxGameOverFramed = 70;

}  // namespace

// Half the size is added to both bounds: a size of 3 gives 6 and 41.5. The field camera gets a
// copy so that framing with its battle defaults keeps to the same limits.
void CameraController::SetupBattleDistances(float size) {
  minDistance = kBaseMinDistance + size / 2.0f;
  maxDistance = kBaseMaxDistance + size / 2.0f;
  if (fieldmap::CameraController* field = FieldCamera()) {
    field->battleMinDistance = minDistance;
    field->battleMaxDistance = maxDistance;
  }
}

// Each counted chara is measured by the larger of twice its size and its scaled centre height. A
// size of 1.5 with a height of 2 gives 3; when none counts, the result is 0 and the base bounds
// stand.
void CameraController::SetupBattleDistances(Chara* const* charas, uint32_t count) {
  float largest = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const Chara* chara = charas[i];
    const float size = CharaSize(chara);
    if (!(size > kCountedSize)) continue;
    const datatable::StatusParam* row = chara->actor->statusParam;
    const float height = row != nullptr ? row->centerHeight * chara->actor->GetTransform()->scale.y : 0.0f;
    largest = std::max(largest, std::max(2.0f * size, height));
  }
  SetupBattleDistances(largest);
}

// Reads the actor unchecked, so callers must have ruled out a null chara and a null actor first.
bool CameraController::IsReserveMember(const Chara* chara) {
  return chara->actor->kind == chara::kCharaKindReserve && chara->IsPlayerSide(true) && !chara->actor->IsGuestMember();
}

// A distance of 20 takes 4 seconds; one of 3 would take 0.6 and is raised to 1.
float CameraController::TurnMoveTime(float distance) { return std::max(kMinTurnTime, distance / kTurnTravelSpeed); }

// Before clamping, the view at this distance reaches `span` to each side of its centre, which is
// why PreviewDistance passes half the reach. `fov` is in radians.
float CameraController::DistanceForSpan(float span, float fov) {
  return std::clamp(span / std::tan(fov / 2.0f), kCameraNearest, kCameraFarthest);
}

float CameraController::PreviewReach(float reach, uint8_t kind, float area, float monsterAreaSpan,
                                     float targetsExtent) {
  if (reach <= 1.0f || kind == kCameraKindAttack || kind == kCameraKindOther) return 0.0f;
  // Halved only after the test above, so a reach of 1.5 with an area still frames something. A
  // reach of 10 with an area becomes 5 and, in a monster area spanning 8, gives 7; without an
  // area, 10 exceeds 8 and the targets' extent is taken.
  if (area > 0.0f) reach /= 2.0f;
  return reach > monsterAreaSpan ? targetsExtent : reach + 2.0f;
}

// Only ever widens. A reach of 20 is cut to 12 and halved to 6, which at a 40 degree field of view
// needs about 16.5, so a framing distance of 5 becomes 16.5.
float CameraController::PreviewDistance(float framing, float reach, float fov) {
  if (reach <= 0.0f) return framing;
  return std::max(framing, DistanceForSpan(std::min(kMaxPreviewSpan, reach) / 2.0f, fov));
}

fieldmap::CameraController* CameraController::FieldCamera() const {
  if (camera != nullptr) return camera;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? &field->fieldCamera : nullptr;
}

void CameraController::RememberFieldView() {
  cursorFlag = 0;
  const fieldmap::CameraController* field = FieldCamera();
  if (field == nullptr || field->data == nullptr) return;
  // Current values are stored, not tween targets, so a view still moving is remembered as it
  // stands at this moment.
  savedLook = field->data->lookAt.current;
  savedOffset = field->lookOffset.current;
  const vmath::Vector3 angles = field->GetEulerAngles();
  savedAngles[0] = angles.x;
  savedAngles[1] = angles.y;
  savedAngles[2] = angles.z;
  savedDistance = field->data->distance.current;
}

Chara* CameraController::FirstToAct(Chara* const* charas, uint32_t count) {
  Chara* first = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    Chara* chara = charas[i];
    if (chara == nullptr || chara->actor == nullptr || IsReserveMember(chara)) continue;
    const Object* object = chara->GetObject();
    if (object == nullptr || object->IsDead() || chara->IsStunned()) continue;
    // The strict comparison keeps the earlier chara in the list when delays are equal.
    if (first == nullptr || chara->atDelay < first->atDelay) first = chara;
  }
  return first;
}

void CameraController::StartBattleCamera(Chara* const* charas, uint32_t count) {
  fieldmap::CameraController* field = FieldCamera();
  if (field == nullptr || field->data == nullptr) return;
  field->controlFlags |= fieldmap::CameraController::kLookAtFrozen | fieldmap::CameraController::kInactive;
  const vmath::Vector3 angles(savedAngles[0], savedAngles[1], savedAngles[2]);
  // The zero times put the remembered view back at once, before the opening moves start from it.
  field->Rotate(angles, 0.0f, vrx::kEasingLinear);
  field->MoveTo(savedLook, 0.0f, vrx::kEasingLinear);
  field->lookOffset.Set(savedOffset);
  // Comes before the opening's own rotations, while the camera is still aimed at the remembered
  // view.
  field->SaveTweenTargets();
  // Jumps to 10 degrees past the remembered yaw; the next call then eases to 30, a pan of 20
  // degrees in one second.
  field->Rotate(vmath::Vector3(kOpeningPitch, angles.y + kOpeningPanStart, angles.z), 0.0f, vrx::kEasingLinear);
  field->Rotate(vmath::Vector3(kOpeningPitch, angles.y + kOpeningPanEnd, angles.z), kOpeningTime,
                vrx::kEasingLinear);
  // Framing the whole battle at once, then letting go, starts the pan from a view that shows it.
  for (uint32_t i = 0; i < count; ++i) {
    const Chara* chara = charas[i];
    if (chara != nullptr && chara->actor != nullptr && !IsReserveMember(chara)) {
      field->AddFitTarget(chara->actor, 1.0f);
    }
  }
  if (field->fitTargetCount != 0) {
    field->StartFitTargets(0.0f, minDistance, maxDistance, true);
    // A step of zero time applies the framing within this call, before it is stopped below.
    field->UpdateFitTargets(0.0f);
  }
  field->StopFitTargets(fieldmap::CameraController::kStopFitEnd);
  // FirstToAct skips charas without an actor, so the actor needs no test here. With no one able to
  // act, the look position is given no new goal.
  if (const Chara* first = FirstToAct(charas, count)) {
    field->MoveTo(first->actor->GetTransform()->position + savedOffset, kOpeningTime, vrx::kEasingCosineInOut);
  }
  field->SetDistance(fieldmap::GetCameraCharaDistance(), kOpeningTime, vrx::kEasingCosineInOut);
}

bool CameraController::StartGameOverCamera(Chara* const* charas, uint32_t count, Chara* acting) {
  fieldmap::CameraController* field = FieldCamera();
  if (field == nullptr || field->data == nullptr) return false;
  // Two passes: the first finds the latest defeat turn, the second gathers everyone who fell on
  // it. Defeat turns of 4, 7 and 7 frame the last two.
  int32_t lastTurn = -1;
  for (uint32_t i = 0; i < count; ++i) {
    const Chara* chara = charas[i];
    const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
    if (object != nullptr && object->IsDead() && chara->IsPlayerSide(true)) lastTurn = std::max(lastTurn, chara->defeatTurn);
  }
  const Chara* framed[kMaxGameOverFramed];
  uint32_t framedCount = 0;
  for (uint32_t i = 0; i < count && framedCount < kMaxGameOverFramed; ++i) {
    const Chara* chara = charas[i];
    const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
    if (object != nullptr && object->IsDead() && chara->IsPlayerSide(true) && chara->defeatTurn == lastTurn) {
      framed[framedCount++] = chara;
    }
  }
  // Used only when no fallen player-side chara was found.
  if (framedCount == 0 && acting != nullptr && !acting->IsPlayerSide(true)) {
    const Object* object = acting->GetObject();
    if (object != nullptr && !object->IsDead()) framed[framedCount++] = acting;
  }
  // Leaves before the camera is touched, so a false result keeps the present view.
  if (framedCount == 0) return false;
  field->RotateRollTo(vmath::Quat::Identity(), kGameOverRollTime, vrx::kEasingQuadraticOut);
  field->SaveTweenTargets();
  field->StopFitTargets(fieldmap::CameraController::kStopFitEmpty);
  for (uint32_t i = 0; i < framedCount; ++i) {
    if (framed[i]->actor != nullptr) field->AddFitTarget(framed[i]->actor, 1.0f);
  }
  // The near limit is the base one, not the battle's widened minimum, so the view may come closer
  // than in battle; the far limit stays the battle's.
  field->StartFitTargets(kGameOverTime, kBaseMinDistance, maxDistance, true);
  return true;
}

void CameraController::EndBattleCamera(const chara::Actor* actor, bool scriptStarted) {
  fieldmap::CameraController* field = FieldCamera();
  if (field == nullptr || field->data == nullptr) return;
  if (!scriptStarted) {
    // The field scene's camera settings in force; without a field scene, the field camera's own
    // defaults.
    const fieldmap::Manager* map = fieldmap::Manager::GetInstance();
    const fieldmap::Scene* scene = map != nullptr ? map->GetScene() : nullptr;
    const vmath::Vector3 offset = scene != nullptr ? vmath::Vector3(scene->currentSettings.lookOffsetX,
                                                                    scene->currentSettings.lookOffsetY, 0.0f)
                                                   : vmath::Vector3(0.0f, field->lookHeight, 0.0f);
    const float fov = scene != nullptr ? scene->currentSettings.fov : camera::CameraData::kDefaultFov;
    if (actor != nullptr) {
      const vmath::Vector3 position = const_cast<chara::Actor*>(actor)->GetTransform()->position;
      // The goal already includes the offset, so below the look offset itself is set in zero time
      // when there is an actor and eased only when there is none.
      field->MoveTo(position + offset, kEndTime, vrx::kEasingCosineInOut);
    }
    // Without a field scene there is no pitch to return to, so the resting pitch is left alone.
    if (scene != nullptr) field->restPitch.Start(scene->currentSettings.pitch, kEndTime, vrx::kEasingLinear);
    field->lookOffset.Start(offset, actor != nullptr ? 0.0f : kEndTime, vrx::kEasingCosineInOut);
    field->charaDistance.Start(fieldmap::GetCameraCharaDistance(), kEndTime, vrx::kEasingCosineInOut);
    field->SetFov(fov, kEndTime, vrx::kEasingCosineInOut);
    field->RotateRollTo(vmath::Quat::Identity(), kEndTime, vrx::kEasingCosineInOut);
  }
  // From here on the steps also run for a battle started by a script: the hold flag, the battle's
  // bounds and the lock must not carry over into the field.
  if (script::Manager* scripts = script::Manager::GetInstance()) scripts->ClearScenarioFlag(kCameraHoldFlag);
  field->battleMinDistance = fieldmap::CameraController::kFitDefaultMinDistance;
  field->battleMaxDistance = fieldmap::CameraController::kFitDefaultMaxDistance;
  if (field->lockTarget != nullptr) {
    // Set to 0 first so that the blend runs its whole way to 1, whatever value it held.
    field->lockBlend.Set(0.0f);
    field->lockBlend.Start(1.0f, kEndFollowBlendTime, vrx::kEasingLinear);
    field->lockTarget = nullptr;
  }
}

bool CameraController::EndForResult(int32_t result, const chara::Actor* leader, bool scriptStarted) {
  // Returns before anything is reset, so the game over still finds the battle's view and bounds.
  if (result == TurnBattleResult::kDefeat) return false;
  const bool withoutChara = result == TurnBattleResult::kEscape || result == TurnBattleResult::kAllowedDefeat;
  EndBattleCamera(withoutChara ? nullptr : leader, scriptStarted);
  return true;
}

bool CameraController::IsCameraNear(float distance) const {
  const fieldmap::CameraController* field = FieldCamera();
  // Without a camera there is nothing to wait for, so the view counts as arrived.
  if (field == nullptr || field->data == nullptr) return true;
  if (field->IsFitMoving(distance)) return false;
  const vrx::Tween<vmath::Vector3>& look = field->data->lookAt;
  // Measures what is left of the look point's move: with 3 still to go, a `distance` of 0.5 gives
  // false.
  return vmath::Length(look.target - look.current) <= distance;
}

}  // namespace tenvo::battle
