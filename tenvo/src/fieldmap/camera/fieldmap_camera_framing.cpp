// The field camera's framings: the group of fit targets kept in view, the turn to a free heading,
// the script framings of charas, of a conversation and of the look point in the leader's reach,
// the follow speed and the test a chara makes to fade out in front of the camera.
#include <algorithm>
#include <cmath>

#include "camera/camera_field_link.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/camera/fieldmap_script_chara_list.h"

namespace tenvo::fieldmap {
namespace {

using vmath::Quat;
using vmath::Vector3;

constexpr float kFramingEpsilon = 1.1920929e-7f;
constexpr float kFramingDegree = vrx::kDegreesToRadians;
// The ground under the framed look-at point.
constexpr float kFitGroundUp = 0.1f;
constexpr float kFitGroundDown = 1000.0f;
constexpr uint32_t kFitGroundMask = 64;
// FrameCharas: the look-at point's sweep, and the turn aside when the camera would look along
// the move.
constexpr uint32_t kFrameSweepGroups = 0x48;
constexpr uint32_t kFrameSweepStepsPerRadius = 2;
constexpr float kFrameAsideAngle = 30.0f * kFramingDegree;
// FrameConversation.
constexpr float kConversationHeight = 1.65f;
constexpr float kConversationPitchLimit = 20.0f * kFramingDegree;
constexpr float kConversationSideAngle = 20.0f * kFramingDegree;
constexpr float kConversationFacingAngle = 60.0f * kFramingDegree;
constexpr float kConversationFacingSide = 45.0f * kFramingDegree;
constexpr float kConversationLookShift = 0.1f;
constexpr int32_t kConversationHeadings = 32;
constexpr float kConversationHeadingStep = 5.0f * kFramingDegree;
// A free distance this close to the wanted one reaches it.
constexpr float kFreeReach = 1e-3f;
constexpr float kCollisionFloor = 0.01f;
// The chara flag whose plain forward direction is the speaker's facing.
constexpr uint32_t kCharaFlagPlainFacing = 0x400;

Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0.0f, v.z); }

// The unit of a horizontal vector; zero stays zero.
Vector3 FlatUnit(const Vector3& v) {
  const Vector3 flat = Flat(v);
  const float length = vmath::Length(flat);
  return length > 0.0f ? flat / length : Vector3(0.0f);
}

// The point of a chara the framings look at: its head while loaded, else its position raised by
// its height, else its position.
Vector3 FramedPoint(chara::Actor* chara) {
  const vrx::Transform* transform = chara->GetTransform();
  if (!chara->loaded.load()) return transform->position;
  if (chara->headNode != nullptr) return vrx::PositionOf(chara->headNode);
  const float height = chara->statusParam != nullptr ? chara->statusParam->height : 0.0f;
  return transform->position + Vector3(0.0f, height * transform->scale.y, 0.0f);
}

// The chara's model box now, or its position when it has no model.
void ModelBox(chara::Actor* chara, Vector3* boxMin, Vector3* boxMax) {
  if (chara->modelInstance != nullptr) {
    *boxMin = chara->modelInstance->boundsMin;
    *boxMax = chara->modelInstance->boundsMax;
    return;
  }
  *boxMin = *boxMax = chara->GetTransform()->position;
}

// Smooth step of the framing legs: ease in, ease out.
float EaseInOut(float c) { return c < 0.5f ? 2.0f * c * c : (4.0f - 2.0f * c) * c - 1.0f; }

// Looking along the way the look-at point moves (`move`, seen from the eye as `sight`) turns the
// camera 30 degrees aside, away from the side of the eye; otherwise the yaw stays.
Quat TurnAside(const Quat& yaw, const Vector3& move, const Vector3& sight) {
  const Vector3 u = FlatUnit(move);
  const Vector3 v = FlatUnit(sight);
  if (!(vmath::LengthSqr(u) > 0.0f) || !(vmath::LengthSqr(v) > 0.0f)) return yaw;
  if (!(std::acos(std::clamp(vmath::Dot(u, v), -1.0f, 1.0f)) < kFrameAsideAngle)) return yaw;
  const float side = vmath::Dot(vmath::Cross(u, Vector3(0.0f, 1.0f, 0.0f)), v) > 0.0f ? -1.0f : 1.0f;
  return Quat::RotationY(std::atan2(u.x, u.z) + side * kFrameAsideAngle);
}

}  // namespace

void CameraController::AddFitTarget(chara::Actor* chara, float weight) {
  if (chara == nullptr || (chara->charaFlags & chara::CharaFlags::kDisabled) != 0) return;
  if (fitTargetCount >= kMaxFitTargets) return;
  FitTarget& entry = fitTargets[fitTargetCount++];
  entry.actor = chara;
  ModelBox(chara, &entry.boxMin, &entry.boxMax);
  entry.weight = weight;
}

void CameraController::RemoveFitTarget(const chara::Actor* chara) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < fitTargetCount; ++i) {
    if (fitTargets[i].actor != chara) fitTargets[kept++] = fitTargets[i];
  }
  fitTargetCount = kept;
}

void CameraController::StartFitTargets(float duration, float minDistance, float maxDistance, bool smooth) {
  if (data == nullptr) return;
  fitSmooth = smooth;
  fitMinDistance = minDistance < 0.0f ? battleMinDistance : minDistance;
  fitMaxDistance = maxDistance < 0.0f ? battleMaxDistance : maxDistance;
  const float half = duration / 2.0f;
  if ((controlFlags & kFitting) != 0 && std::fabs(duration) > kFramingEpsilon) {
    // A running framing goes on towards the new group.
    if (half <= 0.0f) fitRate.current = kFitRate;
    fitRate.Start(kFitRate, half, vrx::kEasingLinear);
  } else {
    fitDuration = duration;
    fitElapsed = 0.0f;
    fitRate = vrx::Tween<float>{};
    if (half <= 0.0f) fitRate.current = kFitRate;
    fitRate.Start(kFitRate, half, vrx::kEasingQuadraticIn);
  }
  fitAppliedLookAt = fitStartLookAt = data->lookAt.current;
  fitAppliedDistance = fitStartDistance = data->distance.current;
  controlFlags |= kFitting;
}

void CameraController::StopFitTargets(int32_t mode) {
  if ((controlFlags & kFitting) != 0 && mode == kStopFitKeep) return;
  if ((controlFlags & kFitting) != 0 && mode == kStopFitEmpty) {
    fitTargetCount = 0;
    return;
  }
  fitMinDistance = 0.0f;
  controlFlags &= ~kFitting;
  fitSmooth = false;
  fitTargetCount = 0;
}

void CameraController::CalcFitBounds(Vector3* centre, float* distance) const {
  if (fitTargetCount == 0) {
    *centre = Vector3(0.0f);
    return;
  }
  Vector3 low(0.0f);
  Vector3 high(0.0f);
  for (uint32_t i = 0; i < fitTargetCount; ++i) {
    const FitTarget& entry = fitTargets[i];
    Vector3 boxMin = entry.boxMin;
    Vector3 boxMax = entry.boxMax;
    if (entry.actor != nullptr) ModelBox(entry.actor, &boxMin, &boxMax);
    if (i == 0) {
      low = boxMin;
      high = boxMax;
      continue;
    }
    low = Vector3(std::min(low.x, boxMin.x), std::min(low.y, boxMin.y), std::min(low.z, boxMin.z));
    high = Vector3(std::max(high.x, boxMax.x), std::max(high.y, boxMax.y), std::max(high.z, boxMax.z));
  }
  const Vector3 size = high - low;
  const float length = vmath::Length(size);
  const camera::Manager* cameras = camera::Manager::GetInstance();
  const float fov = cameras != nullptr ? cameras->camera.fov : (data != nullptr ? data->fov.current : 0.0f);
  const float aspect = cameras != nullptr && cameras->camera.aspect > 0.0f ? cameras->camera.aspect : 1.0f;
  const float reach = ((length / aspect - length) * 0.25f + length) * 0.5f;
  *distance = std::max(fitMinDistance, std::min(reach / std::tan(fov / 2.0f), fitMaxDistance));
  *centre = low + size / 2.0f;
}

void CameraController::UpdateFitTargets(float dt) {
  if (data == nullptr || fitTargetCount == 0) return;
  // 1. The group's box; a changed goal starts a new leg from where the camera is.
  Vector3 centre(0.0f);
  float distance = fitTargetDistance;
  CalcFitBounds(&centre, &distance);
  if (centre.x != fitTargetLookAt.x || centre.y != fitTargetLookAt.y || centre.z != fitTargetLookAt.z) {
    fitStartLookAt = data->lookAt.current;
    fitTargetLookAt = centre;
  }
  if (distance != fitTargetDistance) {
    fitStartDistance = data->distance.current;
    fitTargetDistance = distance;
  }
  // 2. Along the leg.
  Vector3 look = centre;
  float reach = distance;
  if (fitDuration > 0.0f) {
    float c = std::min(fitElapsed / fitDuration, 1.0f);
    if (fitSmooth) c = EaseInOut(c);
    const bool lookStill = fitStartLookAt.x == fitTargetLookAt.x && fitStartLookAt.y == fitTargetLookAt.y &&
                           fitStartLookAt.z == fitTargetLookAt.z;
    look = lookStill ? data->lookAt.current : fitStartLookAt + (fitTargetLookAt - fitStartLookAt) * c;
    reach = fitStartDistance == fitTargetDistance ? data->distance.current
                                                  : fitStartDistance + (fitTargetDistance - fitStartDistance) * c;
    if (fitSmooth) {
      const float j = std::min(dt * fitRate.current, 1.0f);
      look = fitAppliedLookAt + (look - fitAppliedLookAt) * j;
      reach = fitAppliedDistance + (reach - fitAppliedDistance) * j;
    }
  }
  // 3. Never into the ground: at least the collision radius above what lies below. While a job
  // on the loading thread rewrites the scene, the probe waits for it.
  const Manager* field = Manager::GetInstance();
  if (field != nullptr && !field->IsSceneChanging()) {
    float ground = 0.0f;
    const Vector3 probe(look.x, data->eye.current.y, look.z);
    if (field->RayCastGround(probe, &ground, nullptr, kFitGroundUp, kFitGroundDown, kFitGroundMask, nullptr)) {
      look.y = std::max(look.y, ground + collisionRadius);
    }
  }
  // 4.
  data->lookAt.Set(look);
  data->distance.Set(reach);
  fitAppliedLookAt = look;
  fitAppliedDistance = reach;
  fitRate.Update(dt);
  fitElapsed += dt;
}

bool CameraController::IsFitMoving(float threshold) const {
  if (data == nullptr || fitTargetCount == 0 || !(fitElapsed < fitDuration)) return false;
  return vmath::Length(fitTargetLookAt - data->lookAt.current) > threshold;
}

void CameraController::StartRotationBlend(float time, int32_t easing) {
  if (data == nullptr) return;
  Update(0.0f);
  Quat free = data->yaw.current;
  FindFreeYaw(&free);
  // Through the field camera's own turn, so that a turn at once also becomes the user's yaw.
  RotateYawTo(free, time, easing);
}

void CameraController::FrameCharas(const script::CharaList& charas, float distance, float time, int32_t easing) {
  if (data == nullptr) return;
  // 1.
  FrameCloser(distance, time, easing);
  // 2. The middle of the charas and the present look-at point, as far as the way is free.
  const Vector3 old = data->lookAt.current;
  Vector3 sum = old;
  float points = 1.0f;
  for (uint32_t i = 0; i < charas.count; ++i) {
    if (!charas.Counts(i)) continue;
    sum += FramedPoint(charas.entries[i].chara);
    points += 1.0f;
  }
  bool hit = false;
  const Vector3 reached =
      camera::SweepFieldSphere(old, sum / points, collisionRadius, &hit, kFrameSweepGroups, kFrameSweepStepsPerRadius);
  data->lookAt.Start(reached, time, easing);
  // 3.
  const Quat yaw = TurnAside(data->yaw.current, reached - old, reached - data->eye.current);
  data->yaw.Start(yaw, time, easing);
  userYaw = yaw;
  userPitch = data->pitch.current;
  // 4. The map's own field of view.
  float fov = 0.0f;
  if (camera::FieldSceneFov(&fov)) data->fov.Start(fov, time, easing);
  // 5.
  controlFlags |= kLookAtFrozen;
}

void CameraController::FrameConversation(const script::CharaList& charas, float distance, float fovDegrees,
                                         float height) {
  chara::Actor* leader = Leader();
  if (data == nullptr || leader == nullptr || charas.count == 0 || charas.entries[0].chara == nullptr) return;
  chara::Actor* speaker = charas.entries[0].chara;
  // 1.
  data->distance.Set(distance);
  charaDistance.Set(distance);
  // 2. The middle of the charas (the speaker's point when none counts) and the speaker's facing.
  Vector3 centre(0.0f);
  float points = 0.0f;
  for (uint32_t i = 0; i < charas.count; ++i) {
    if (!charas.Counts(i)) continue;
    centre += FramedPoint(charas.entries[i].chara);
    points += 1.0f;
  }
  centre = points > 0.0f ? centre / points : FramedPoint(speaker);
  Vector3 facing = FlatUnit(speaker->GetFacing());
  float backTurn = 0.0f;
  const bool plainFacing = (speaker->charaFlags & kCharaFlagPlainFacing) != 0;
  if (!plainFacing && speaker->GetBackTurnYaw(*leader, &backTurn)) {
    facing = Vector3(std::sin(backTurn), 0.0f, std::cos(backTurn));
  }
  const float eyeHeight = height > 0.0f ? height : kConversationHeight;
  // 3. From behind the leader towards the middle: the distance and the pitch.
  Vector3 n = FlatUnit(FramedPoint(leader) - centre);
  if (vmath::LengthSqr(n) <= 0.0f) n = facing;
  const Vector3 offset(-n.x * distance, centre.y - eyeHeight - leader->GetTransform()->position.y,
                       -n.z * distance);
  float reach = vmath::Length(offset);
  if (!(reach > 0.0f)) return;
  data->distance.Set(reach);
  charaDistance.Set(reach);
  const Vector3 along = offset / reach;
  const float yawAngle = std::atan2(along.x, along.z);
  const Quat pitch = Quat::RotationX(
      std::clamp(std::asin(std::clamp(-along.y, -1.0f, 1.0f)), -kConversationPitchLimit, kConversationPitchLimit));
  data->pitch.Set(pitch);
  userPitch = pitch;
  // 4. The side: beside the speaker's facing when it looks well away from the camera.
  const float across = offset.x * facing.z - offset.z * facing.x;
  const float facingAngle = std::atan2(facing.x, facing.z);
  float first = yawAngle + kConversationSideAngle;
  float second = yawAngle - kConversationSideAngle;
  const float turnedAway = std::acos(std::clamp(vmath::Dot(-along, facing), -1.0f, 1.0f));
  if (plainFacing && turnedAway > kConversationFacingAngle) {
    first = facingAngle + kConversationFacingSide + vrx::kPi;
    second = facingAngle - kConversationFacingSide + vrx::kPi;
  }
  const float chosen = across > 0.0f ? second : first;
  // 5.
  const float shift = across > 0.0f ? -kConversationLookShift : kConversationLookShift;
  data->lookAt.Set(centre + vmath::Rotate(Quat::RotationY(chosen), Vector3(1.0f, 0.0f, 0.0f)) * shift);
  data->fov.Set(fovDegrees * kFramingDegree);
  // 6. The first heading near the chosen one from which the whole distance is free; else the
  // freest, coming in to its distance.
  float heading = chosen;
  float bestHeading = chosen;
  float bestFree = -1.0f;
  bool found = false;
  for (int32_t k = 0; k < kConversationHeadings && !found; ++k) {
    const float step = static_cast<float>(k / 2) * kConversationHeadingStep;
    const float candidate = chosen + ((k % 2) == 0 ? step : -step);
    data->yaw.Set(Quat::RotationY(candidate));
    const float free = CalcCollisionDistance(*data, nullptr, kCollisionFloor);
    if (free + kFreeReach >= reach) {
      heading = candidate;
      found = true;
    } else if (free > bestFree) {
      bestFree = free;
      bestHeading = candidate;
    }
  }
  if (!found) {
    heading = bestHeading;
    reach = bestFree;
  }
  // 7.
  const Quat yaw = Quat::RotationY(heading);
  data->yaw.Set(yaw);
  userYaw = yaw;
  const Quat rotation = yaw * data->pitch.current * data->roll.current;
  data->eye.Set(data->lookAt.current + vmath::Rotate(rotation, Vector3(0.0f, 0.0f, -reach)));
  data->distance.Set(reach);
  charaDistance = data->distance;
  collisionDistance = reach;
  collisionActive = false;
  controlFlags |= kLookAtFrozen;
}

void CameraController::FrameNearObject(float distance, float time, int32_t easing) {
  LookPoint* point = player != nullptr ? player->lookPoint : nullptr;
  chara::Actor* leader = Leader();
  if (data == nullptr || point == nullptr || leader == nullptr) return;
  FrameCloser(distance, time, easing);
  const vmath::Vector4 marker = point->GetTransform()->worldMatrix * vmath::Point3(point->markerPosition);
  const Vector3 from = FramedPoint(leader);
  const Vector3 middle = (from + marker.GetXYZ()) * 0.5f;
  data->lookAt.Start(middle, time, easing);
  const Quat yaw = TurnAside(data->yaw.current, middle - from, middle - data->eye.current);
  data->yaw.Start(yaw, time, easing);
  userYaw = yaw;
  controlFlags |= kLookAtFrozen;
}

void CameraController::FrameCloser(float distance, float time, int32_t easing) {
  if (!(distance < charaDistance.current)) return;
  data->distance.Start(distance, time, easing);
  charaDistance.Start(distance, time, easing);
}

void CameraController::SetFollowSpeed(float speed, float time, int32_t easing) {
  followSpeed.Start(speed < 0.0f ? DefaultFollowSpeed() : speed, time, easing);
}

void CameraController::KeepEventOffsets(bool keep) {
  if (!keep) eventOffset = Vector3(0.0f, 0.0f, 0.0f);
}

bool CameraController::IsBetweenCameraAndLookAt(const Vector3& point) const {
  if (data == nullptr) return false;
  const Vector3 eye = data->eye.current;
  const Vector3 look = fitTargetCount != 0 ? fitTargetLookAt : lookPos;
  const Vector3 toLook = look - eye;
  const Vector3 toPoint = point - eye;
  const Vector3 toRecord = data->lookAt.current - eye;
  // Degenerate directions are not normalised: a point on the eye, or an eye on its look-at
  // point, is not between them.
  const float lookLength = vmath::Length(toLook);
  const float pointLength = vmath::Length(toPoint);
  const float recordLength = vmath::Length(toRecord);
  if (!(lookLength > 0.0f) || !(pointLength > 0.0f) || !(recordLength > 0.0f)) return false;
  const Vector3 forward = toLook / lookLength;
  return vmath::Dot(forward, toPoint / pointLength) > 0.0f && vmath::Dot(forward, toRecord / recordLength) > 0.0f &&
         lookLength > pointLength;
}

}  // namespace tenvo::fieldmap
