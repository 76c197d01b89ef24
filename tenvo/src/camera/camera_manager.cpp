#include "camera/camera_manager.h"

#include <algorithm>
#include <cmath>

#include "camera/camera_field_link.h"
#include "core/vfx/vfx_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "savedata/savedata_manager.h"

namespace tenvo::camera {
namespace {

// The event kind in which the field camera's field of view is shown as it eases.
constexpr uint32_t kEventKindUnscaledFov = 3;
constexpr float kExternalSweepRadius = 0.2f;
constexpr float kMinimumExternalDistance = 0.0001f;
// A reflection plane this close to level keeps the mirrored camera upright.
constexpr float kLevelPlane = 0.999f;

uint32_t FovOption() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetSystemData().FieldOfView() : Manager::kDefaultFovOption;
}

vmath::Vector3 Mirror(const vmath::Vector3& point, const vmath::Vector3& normal, float w) {
  return point - normal * (2.0f * (vmath::Dot(normal, point) - w));
}

}  // namespace

Manager::Manager() {
  camera.nearClip = nearClip;
  camera.farClip = farClip;
  camera.aspect = aspect;
  camera.Update();
}

void Manager::SetAspect(float newAspect) {
  if (!(newAspect > 0.0f)) return;
  aspect = newAspect;
  camera.aspect = newAspect;
  camera.Update();
}

void Manager::ChangeCamera(uint32_t slot) {
  if (slot >= kSlotCount) return;
  current = slots[slot];
  if (slot != currentSlot) {
    if (controllers[currentSlot] != nullptr) controllers[currentSlot]->Deactivate(slots[slot]);
    if (controllers[slot] != nullptr) controllers[slot]->Activate();
  }
  currentSlot = slot;
}

float Manager::FovOptionFactor(uint32_t option) {
  const float g = static_cast<float>(std::min<uint32_t>(option, kMaxFovOption));
  if (g > 4.0f) return ((g - 5.0f) / 5.0f * 20.0f + 40.0f) / 40.0f;
  return (g / 5.0f * 15.0f + 25.0f) / 40.0f;
}

void Manager::Update(float dt, uint32_t slot) {
  if (slot >= kSlotCount) return;
  // 1. The slot's own tweens run whoever holds the camera.
  if (controllers[slot] != nullptr) controllers[slot]->Update(dt);

  // 2. The shakes: all of them roll the camera and move the look-at point; all but the
  // look-only ones move the eye as well.
  bool shaking = false;
  float rollSum = 0.0f;
  vmath::Vector3 eyeSum(0.0f);
  vmath::Vector3 lookSum(0.0f);
  for (vrx::ShakeGenerator& shake : shakes) {
    if (!shake.IsActive()) continue;
    shaking = true;
    const vmath::Vector4 offset = shake.Update(dt, shakeRandom);
    const vmath::Vector3 move = offset.GetXYZ();
    rollSum += offset.w;
    lookSum += move;
    if ((shake.flags & kShakeLookOnly) == 0) eyeSum += move;
  }

  // 3. The slot's view, unless the camera is driven from outside. The field camera shows where
  // its field of view is going, scaled by the player's option, outside unscaled events.
  if ((flags & kFlagExternalCamera) == 0) {
    const CameraData& view = slots[slot];
    camera.eye = view.eye.current;
    camera.target = view.lookAt.current;
    camera.up = view.up.current;
    if (currentSlot != 0 || eventlink::CurrentKind() == kEventKindUnscaledFov) {
      camera.fov = view.fov.current;
    } else {
      camera.fov = view.fov.target * FovOptionFactor(FovOption());
    }
    camera.aspect = aspect;
    camera.nearClip = nearClip;
  }

  // 4. A camera driven from outside is kept out of walls when asked.
  const uint32_t external = kFlagExternalCamera | kFlagExternalCollision;
  if ((flags & external) == external) {
    bool hit = false;
    const vmath::Vector3 reached = SweepFieldSphere(camera.target, camera.eye, kExternalSweepRadius, &hit);
    const vmath::Vector3 away = camera.eye - camera.target;
    const float length = vmath::Length(away);
    if (hit && length > 0.0f) {
      const float distance = std::max(kMinimumExternalDistance, vmath::Length(reached - camera.target));
      camera.eye = camera.target + away * (distance / length);
    }
  }

  // 5. The far clip applies whoever drives the camera.
  camera.farClip = farClip;

  // 6. The shakes, on top of whatever view the camera now holds.
  if (shaking) {
    camera.up = vmath::Rotate(vmath::Quat::RotationZ(rollSum), camera.up);
    camera.eye += eyeSum;
    camera.target += lookSum;
  }

  // 7. Matrices and frustum.
  camera.Update();

  // 8. Effects that belong to the field view know whether it is on screen.
  if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) effects->fieldCameraCurrent = currentSlot == 0;
}

void Manager::ResetAll() {
  for (Controller* controller : controllers) {
    if (controller != nullptr) controller->Reset();
  }
  for (vrx::ShakeGenerator& shake : shakes) shake = vrx::ShakeGenerator{};
  flags = kFlagUpdateEnabled;
}

void Manager::SyncFromCamera() {
  Controller* controller = controllers[currentSlot];
  if (controller == nullptr) return;
  controller->MoveEyeTo(camera.eye, 0.0f, vrx::kEasingLinear);
  controller->MoveTo(camera.target, 0.0f, vrx::kEasingLinear);
  controller->SetDistance(vmath::Length(camera.target - camera.eye), 0.0f, vrx::kEasingLinear);
  vmath::Vector3 angles(0.0f);
  if (GetViewAngles(&angles)) controller->Rotate(angles, 0.0f, vrx::kEasingLinear);
  controller->SetFov(camera.fov, 0.0f, vrx::kEasingLinear);
}

bool Manager::GetViewAngles(vmath::Vector3* angles) const {
  const vmath::Vector3 toTarget = camera.target - camera.eye;
  const float distance = vmath::Length(toTarget);
  if (!(distance > 0.0f)) return false;
  const vmath::Vector3 direction = toTarget / distance;
  *angles = vmath::Vector3(-std::asin(std::clamp(direction.y, -1.0f, 1.0f)), std::atan2(direction.x, direction.z),
                           camera.roll);
  return true;
}

void Manager::MakeReflectionCamera(vrx::Camera& out, const vrx::Camera& source, const vmath::Vector4& plane,
                                   float newFarClip) {
  out.Copy(&source);
  out.farClip = newFarClip;
  const vmath::Vector3 normal = plane.GetXYZ();
  out.eye = Mirror(source.eye, normal, plane.w);
  out.target = Mirror(source.target, normal, plane.w);
  out.up = std::fabs(normal.y) >= kLevelPlane ? vmath::Vector3(0.0f, 1.0f, 0.0f) : vmath::Vector3(0.0f, -1.0f, 0.0f);
  out.Update();
}

}  // namespace tenvo::camera
