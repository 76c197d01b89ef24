// The battle camera's charas in view: their measures, the turn-begin view, focusing one chara, the
// skill preview's widening, the death framing, the settled test and the collision test of the look
// point's path.
#include "battleflow/camera/battleflow_camera_controller.h"

#include <algorithm>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "camera/camera_controller.h"
#include "camera/camera_field_link.h"
#include "camera/camera_rotation.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "platform/plat_sync.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
namespace {

constexpr float kTurnNearest = 5.0f;
constexpr float kTurnFarthest = 40.0f;
// A model taller than this is looked at halfway up instead of at its head.
constexpr float kTallModel = 3.0f;
constexpr float kLowestFocus = 1.4f;
constexpr float kHeadFallback = 1.6f;
// The side shift: the ring's room at the reference distance and the share of the shift.
constexpr float kSideSpan = 0.8f;
constexpr float kSideShift = -0.75f;
// A chara the player does not command.
constexpr uint32_t kCamAutoControl = 0x80;
// Beyond this angle between the view and the way to the chara, the view's path counts as blocked.
constexpr float kBlockedAngle = 1.7453293f;  // 100 degrees
constexpr float kFollowJump = 1000.0f;
// One frame of the field camera's own steps.
constexpr float kCamFrame = 1.0f / 60.0f;
constexpr float kTurnRateFrom = 0.17453292f;  // 10 degrees a second
constexpr float kTurnRateTo = 6.2831853f;     // 360 degrees a second
// Map colliders the look point's path may not pass.
constexpr uint32_t kCamPathGroups = 0x48;
// Move-controller flags of a chara still on its way.
constexpr uint32_t kCamMoving = 0x1 | 0x2 | 0x100 | 0x80000;
// The scenario flag that holds the camera for a script.
constexpr uint32_t kCamHoldFlag = 3;
// Battle-chara states of a fallen chara at rest.
bool CamResting(int32_t state) { return state == 0 || (state >= 38 && state <= 43); }

vmath::Vector3 CamPosition(const Chara* chara) { return const_cast<chara::Actor*>(chara->actor)->GetTransform()->position; }
vmath::Vector3 CamScale(const Chara* chara) { return const_cast<chara::Actor*>(chara->actor)->GetTransform()->scale; }

bool CamAlive(const Chara* chara) {
  const Object* object = chara->GetObject();
  return object == nullptr || !object->IsDead();
}

float CamFov(const fieldmap::CameraController* field) {
  return field != nullptr && field->data != nullptr ? field->data->fov.current : camera::CameraData::kDefaultFov;
}

// The battle's charas as the manager lists them (a copy, taken under its lock).
vrx::FixedArray<Chara*, Manager::kMaxCharas> CamCharas() {
  vrx::FixedArray<Chara*, Manager::kMaxCharas> listed;
  if (const Manager* manager = Manager::GetInstance()) {
    plat::ScopedLock lock(manager->battleLock);
    listed = manager->charas;
  }
  return listed;
}

// Seen from above: the angle between two directions; -1 when either has no length.
float CamFlatAngle(const vmath::Vector3& a, const vmath::Vector3& b) {
  const float la = std::sqrt(a.x * a.x + a.z * a.z);
  const float lb = std::sqrt(b.x * b.x + b.z * b.z);
  if (!(la > 0.0f) || !(lb > 0.0f)) return -1.0f;
  return std::acos(std::clamp((a.x * b.x + a.z * b.z) / (la * lb), -1.0f, 1.0f));
}

// The span of the battle's monster area: twice a round area's radius, a box's larger half extent.
float CamMonsterAreaSpan() {
  const Manager* manager = Manager::GetInstance();
  const fieldmap::MonsterAreaActor* area = manager != nullptr ? manager->battleMonsterArea : nullptr;
  if (area == nullptr) return 0.0f;
  if (area->shape == fieldmap::MonsterAreaActor::kShapeCircle) return 2.0f * area->btlRadius;
  if (area->shape == fieldmap::MonsterAreaActor::kShapeBox) return std::max(area->btlWidth, area->btlHeight) / 2.0f;
  return 0.0f;
}

// The larger horizontal extent of the box around the charas the skill may target from `chara`.
float CamTargetsExtent(const Chara* chara, const datatable::SkillParam* skill) {
  bool any = false;
  vmath::Vector3 low(0.0f, 0.0f, 0.0f);
  vmath::Vector3 high(0.0f, 0.0f, 0.0f);
  for (const Chara* other : CamCharas()) {
    if (other == chara || other->actor == nullptr || !chara->CanTarget(other, 0, skill)) continue;
    const vmath::Vector3 at = CamPosition(other);
    if (!any) low = high = at;
    low = vmath::Vector3(std::min(low.x, at.x), low.y, std::min(low.z, at.z));
    high = vmath::Vector3(std::max(high.x, at.x), high.y, std::max(high.z, at.z));
    any = true;
  }
  return any ? std::max(high.x - low.x, high.z - low.z) : 0.0f;
}

// The follow rate jumps and eases back; the turn-speed limit opens up again.
void CamRecoverFollow(fieldmap::CameraController* field, float jump, float time, int32_t easing) {
  field->followSpeed.Set(jump);
  field->SetFollowSpeed(-1.0f, time, easing);
}

// The pitch as the field camera's turn-toward step would leave it after two frames, seen from
// the look point the view is going to: a followed point above or below tilts the view towards
// it. The step's own tweens are left as they were, so this only asks.
vmath::Quat CamTurnTowardPitch(fieldmap::CameraController* field, vmath::Quat pitch, const vmath::Vector3& look) {
  const vrx::Tween<float> turnRate = field->maxTurnRate;
  const vrx::Tween<float> blend = field->lockBlend;
  vmath::Quat yaw = field->data->yaw.target;
  for (int32_t pass = 0; pass < 2; ++pass) {
    field->UpdateLockOn(pitch, yaw, look, field->lookOffset.current.x, kCamFrame, false);
  }
  field->maxTurnRate = turnRate;
  field->lockBlend = blend;
  return pitch;
}

}  // namespace

float CameraController::CharaSize(const Chara* chara) {
  const datatable::StatusParam* row = chara != nullptr && chara->actor != nullptr ? chara->actor->statusParam : nullptr;
  if (row == nullptr) return 0.0f;
  // The row's two size values; one that is not above 0 gives way to the other.
  return std::max(row->mapRadius, row->height) * CamScale(chara).x;
}

float CameraController::ModelHeight(const Chara* chara) {
  const vrx::ModelInstance* model = chara != nullptr && chara->actor != nullptr ? chara->actor->modelInstance : nullptr;
  if (model == nullptr || model->boundsMax.y < model->boundsMin.y) return 0.0f;
  // The instance's bounds stand in the world: the actor's scale is in them already.
  return model->boundsMax.y - model->boundsMin.y;
}

float CameraController::CharaFramingDistance(const Chara* chara, float fov) {
  return std::clamp((ModelHeight(chara) / 2.0f) / std::tan(fov / 2.0f), kTurnNearest, kTurnFarthest);
}

float CameraController::FocusHeight(const Chara* chara) {
  const float height = ModelHeight(chara);
  if (height > kTallModel) return height / 2.0f;
  const chara::Actor* actor = chara->actor;
  float head = kHeadFallback;
  if (actor != nullptr && actor->modelInstance != nullptr && actor->headNode != nullptr) head = actor->headHeight;
  return std::max(kLowestFocus, std::max(1.0f, head) * (actor != nullptr ? CamScale(chara).y : 1.0f));
}

float CameraController::SideShift(const Chara* chara, float fov) {
  const uint32_t kind = chara->actor != nullptr ? chara->actor->kind : chara::kCharaKindNpc;
  const bool player = kind == chara::kCharaKindPlayer || kind == chara::kCharaKindPartyMember ||
                      kind == chara::kCharaKindReserve ||
                      (kind == chara::kCharaKindNpc && chara->actor->statusParam != nullptr &&
                       chara->actor->statusParam->kind == 0);
  if (!player) return 0.0f;
  const float reference = std::max(kTurnNearest, std::min(kTurnFarthest, kSideSpan / std::tan(fov / 2.0f)));
  const float own = std::max(kTurnNearest, CharaFramingDistance(chara, fov));
  return kSideShift * (((own / reference) - 1.0f) * 0.5f + 1.0f);
}

bool CameraController::IsCommanded(const Chara* chara) {
  return chara->IsPlayerSide(true) && !IsReserveMember(chara) && (chara->controlFlags & kCamAutoControl) == 0;
}

void CameraController::UpdateFramingDistance(const Chara* chara) {
  const float fov = CamFov(FieldCamera());
  float largest = chara != nullptr && chara->actor != nullptr ? CharaFramingDistance(chara, fov) : kTurnNearest;
  for (const Chara* other : CamCharas()) {
    if (other->actor != nullptr && CamAlive(other)) largest = std::max(largest, CharaFramingDistance(other, fov));
  }
  framingDistance = largest;
}

bool CameraController::HitTestCollision(const vmath::Vector3& from, const vmath::Vector3& to, float radius) const {
  if (collisionTest != nullptr) return collisionTest(from, to, radius);
  return camera::CapsuleTouchesFieldCollision(from, to, radius, kCamPathGroups);
}

void CameraController::SetCharaTurnBeginCamera(Chara* chara) {
  fieldmap::CameraController* field = FieldCamera();
  if (chara == nullptr || chara->actor == nullptr || field == nullptr || field->data == nullptr) return;
  camera::CameraData& view = *field->data;
  UpdateFramingDistance(chara);
  const vmath::Vector3 position = CamPosition(chara);
  const vmath::Vector3 entryLook = view.lookAt.current;
  float travel = TurnMoveTime(vmath::Length(position - entryLook));
  const float fov = view.fov.current;
  const bool commanded = IsCommanded(chara);
  vmath::Quat pitch = camera::RotationAboutX(kTurnPitch);
  if (commanded) {
    field->StopFitTargets(fieldmap::CameraController::kStopFitEnd);
    view.distance.Set(view.distance.current);
    field->controlFlags |= fieldmap::CameraController::kLookAtFrozen;
    const float focus = FocusHeight(chara);
    const vmath::Vector3 offset = field->lookOffset.current;
    const vmath::Vector3 look = position + vmath::Vector3(offset.x, focus, offset.z);
    field->MoveTo(look, travel, vrx::kEasingCosineInOut);
    field->SetDistance(CharaFramingDistance(chara, fov), travel, vrx::kEasingCosineInOut);
    field->lookOffset.Set(vmath::Vector3(SideShift(chara, fov), focus, offset.z));
    pitch = CamTurnTowardPitch(field, pitch, look);
    field->RotatePitchTo(pitch, kTurnRotateTime, vrx::kEasingQuadraticOut);
    field->RotateRollTo(vmath::Quat::Identity(), kTurnRotateTime, vrx::kEasingQuadraticOut);
    field->SaveTweenTargets();
    // Behind the followed chara's back the view would swing round it; else a wall may stand in
    // the look point's way.
    const float angle = field->lockTarget != nullptr
                            ? CamFlatAngle(view.eye.current - entryLook, position - field->lockTarget->GetTransform()->position)
                            : -1.0f;
    const bool blocked = angle >= 0.0f ? angle > kBlockedAngle : HitTestCollision(entryLook, look, kCollisionRadius);
    if (blocked) {
      field->controlFlags &= ~(fieldmap::CameraController::kLookAtFrozen | fieldmap::CameraController::kInactive);
      for (int32_t pass = 0; pass < 2; ++pass) {
        field->RotatePitchTo(pitch, 0.0f, vrx::kEasingLinear);
        field->RotateYawTo(view.yaw.target, 0.0f, vrx::kEasingLinear);
        field->SaveTweenTargets();
      }
      CamRecoverFollow(field, kFollowJump, travel, vrx::kEasingLinear);
      return;
    }
  } else {
    if (chara->insertedTurn == 0) {
      field->RotatePitchTo(pitch, kTurnRotateTime, vrx::kEasingQuadraticOut);
      field->StopFitTargets(fieldmap::CameraController::kStopFitEnd);
      field->AddFitTarget(chara->actor, 1.0f);
      const float lower = std::max(kBaseMinDistance, CharaSize(chara) + 2.0f);
      field->StartFitTargets(travel, lower, -1.0f, true);
      field->SaveTweenTargets();
      vmath::Vector3 framed = entryLook;
      float framedDistance = view.distance.current;
      field->CalcFitBounds(&framed, &framedDistance);
      if (HitTestCollision(entryLook, framed, kCollisionRadius)) {
        // Through a wall the view jumps to the chara and frames it from there.
        field->MoveTo(framed, 0.0f, vrx::kEasingLinear);
        field->SetDistance(framedDistance, 0.0f, vrx::kEasingLinear);
        // A turn under way ends where it was going.
        field->RotateYawTo(view.yaw.target, 0.0f, vrx::kEasingLinear);
        travel = kBlockedJumpTime;
        field->StopFitTargets(fieldmap::CameraController::kStopFitEnd);
        field->AddFitTarget(chara->actor, 1.0f);
        field->StartFitTargets(travel, lower, -1.0f, true);
      }
    }
    const vmath::Vector3 offset = field->lookOffset.current;
    field->lookOffset.Start(vmath::Vector3(0.0f, offset.y, offset.z), travel, vrx::kEasingCosineInOut);
  }
  CamRecoverFollow(field, 1.0f, kFollowRecoverTime, vrx::kEasingQuadraticIn);
  field->maxTurnRate.Set(kTurnRateFrom);
  field->maxTurnRate.Start(kTurnRateTo, kFollowRecoverTime, vrx::kEasingLinear);
  if (commanded) {
    field->controlFlags &= ~(fieldmap::CameraController::kLookAtFrozen | fieldmap::CameraController::kInactive);
  }
}

void CameraController::FocusChara(Chara* chara, bool releaseSteering, float time) {
  fieldmap::CameraController* field = FieldCamera();
  if (chara == nullptr || chara->actor == nullptr || field == nullptr || field->data == nullptr) return;
  UpdateFramingDistance(chara);
  const float fov = field->data->fov.current;
  const float focus = FocusHeight(chara);
  const vmath::Vector3 offset = field->lookOffset.current;
  field->RotateRollTo(vmath::Quat::Identity(), time, vrx::kEasingCosineInOut);
  field->RotatePitchTo(camera::RotationAboutX(kFocusPitch), time, vrx::kEasingCosineInOut);
  field->SetFov(kFocusFov, time, vrx::kEasingCosineInOut);
  field->SetDistance(CharaFramingDistance(chara, fov), time, vrx::kEasingCosineInOut);
  field->MoveTo(CamPosition(chara) + vmath::Vector3(offset.x, focus, offset.z), time, vrx::kEasingCosineInOut);
  field->StopFitTargets(fieldmap::CameraController::kStopFitEnd);
  field->lookOffset.Set(vmath::Vector3(SideShift(chara, fov), focus, offset.z));
  field->SaveTweenTargets();
  field->controlFlags &= ~(fieldmap::CameraController::kNoAutoPitch | fieldmap::CameraController::kNoAutoYaw);
  if (releaseSteering) field->controlFlags &= ~fieldmap::CameraController::kInactive;
}

void CameraController::SetSkillPreviewDistance(Chara* chara, const datatable::SkillParam* skill) {
  fieldmap::CameraController* field = FieldCamera();
  if (skill == nullptr || chara == nullptr || field == nullptr || field->data == nullptr) return;
  UpdateFramingDistance(chara);
  // The skill's range as the chara's equipment adjusts it.
  const Object* object = chara->GetObject();
  const float range = object != nullptr ? object->passive.ModifySkillRange(skill, skill->value36) : skill->value36;
  const float reach = PreviewReach(range, skill->kind, skill->rangeRadius, CamMonsterAreaSpan(),
                                   CamTargetsExtent(chara, skill));
  const float distance = PreviewDistance(framingDistance, reach, field->data->fov.current);
  field->data->distance.Start(distance, kPreviewTime, vrx::kEasingCosineInOut);
}

bool CameraController::StartDeathCamera() {
  fieldmap::CameraController* field = FieldCamera();
  const script::Manager* scripts = script::Manager::GetInstance();
  if (field == nullptr || field->data == nullptr) return false;
  if (scripts != nullptr && scripts->GetScenarioFlag(kCamHoldFlag)) return false;
  const vrx::FixedArray<Chara*, Manager::kMaxCharas> listed = CamCharas();
  bool falling = false;
  for (const Chara* chara : listed) falling = falling || (!CamAlive(chara) && !CamResting(chara->GetState()));
  if (!falling) return false;
  const Manager* manager = Manager::GetInstance();
  FocusChara(manager != nullptr ? manager->actingChara : nullptr, true, kDeathFocusTime);
  field->StopFitTargets(fieldmap::CameraController::kStopFitEnd);
  for (const Chara* chara : listed) {
    const int32_t state = chara->GetState();
    const bool dropping = (state >= 1 && state <= 37) || state > 43;
    if (!CamAlive(chara) && dropping && chara->actor != nullptr) field->AddFitTarget(chara->actor, 1.0f);
  }
  if (field->fitTargetCount != 0) field->StartFitTargets(kDeathFocusTime, kDeathMinDistance, kDeathMaxDistance, true);
  return true;
}

bool CameraController::IsCameraSettled(const Chara* chara) const {
  const fieldmap::CameraController* field = FieldCamera();
  if (field == nullptr || field->data == nullptr) return true;
  const chara::Actor* actor = chara != nullptr ? chara->actor : nullptr;
  if (actor != nullptr && actor->moveController != nullptr && (actor->moveController->flags & kCamMoving) != 0) {
    return false;
  }
  const vrx::Tween<vmath::Vector3>& look = field->data->lookAt;
  if (actor != nullptr && actor->modelInstance != nullptr) {
    const vmath::Vector3 low = actor->modelInstance->boundsMin;
    const vmath::Vector3 high = actor->modelInstance->boundsMax;
    const vmath::Vector3 at = look.current;
    const bool inside = at.x >= low.x && at.x <= high.x && at.y >= low.y && at.y <= high.y && at.z >= low.z &&
                        at.z <= high.z;
    if (inside && vmath::Length(look.target - at) <= 1.0f) return true;
  }
  return !field->IsFitMoving(0.5f) && look.IsFinished() && vmath::Length(field->lookPos - look.current) <= 1.0f;
}

}  // namespace tenvo::battle
