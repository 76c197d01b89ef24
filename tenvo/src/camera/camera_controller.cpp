/*
 * Turns camera requests into tweens or path keys and works out the resulting view once per frame.
 * Update applies following first, then the angle tweens, then the paths, so a later source
 * overwrites an earlier one, and only then advances the eased values. In orbit mode the eye and up
 * vector are derived last, from the look-at point, rotations and collision-limited distance.
 * Setters that can record also empty the paths when called outside recording, since a playing path
 * would overwrite their tween. A path needs BeginPath, then the setters, then StartPath. The
 * collision distance and its flag carry over between frames, so sudden moves have to clear them.
 */
#include "camera/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "camera/camera_field_link.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene_actor.h"
#include "core/math/vrx_math.h"

namespace tenvo::camera {
namespace {

constexpr char kMessageZeroDistance[] = "カメラ距離に0を入れてはいけません！nan発生の原因になります！";
constexpr char kMessageNoState[] = "カメラ状態がスタックされていません";
constexpr char kMessageDistanceNan[] = "camera data distance is nan";

// Distances this small divide the eye direction by almost nothing.
constexpr float kMinimumDistance = 1.1920929e-7f;
constexpr float kZeroDistanceStandIn = 0.01f;
// The collision distance never goes below this.
constexpr float kCollisionFloor = 0.01f;
// Collision pushes the eye in at once and lets it out by this factor per 1/60 s.
constexpr float kCollisionEaseBack = 0.9f;
// The easing only closes a fraction of the gap each frame and never quite arrives, so UpdateOrbit
// ends it once the gap is this small.
constexpr float kCollisionSettled = 0.001f;
// FindFreeYaw keeps the settled yaw when collision takes no more than this off the distance.
constexpr float kFreeDistanceTolerance = 0.01f;
// Free distances of different turns differ by rounding alone; a later turn must gain more than
// this to beat a nearer one.
constexpr float kFreeDistanceNoise = 1e-4f;
constexpr float kFreeYawStep = vrx::kPi / 8.0f;  // 22.5 degrees

// Stops a tween where it is now, keeping its easing.
template <typename T>
void Hold(vrx::Tween<T>& tween) {
  tween.start = tween.current;
  tween.target = tween.current;
  tween.duration = 0.0f;
  tween.elapsed = 0.0f;
}

// The orbit rotation: yaw, then pitch, then roll.
vmath::Quat OrbitRotation(const CameraData& camera) {
  // Quaternion products do not commute, so the order of the factors matters. Both the collision
  // sweep and the orbit eye use this product, which keeps the swept eye and the placed eye in the
  // same direction.
  return camera.yaw.current * camera.pitch.current * camera.roll.current;
}

// From the look-at point towards the eye.
vmath::Vector3 OrbitDirection(const CameraData& camera) {
  // Without rotation the eye stands on the -z side: a look-at point at the origin and a distance
  // of 5 put it at (0, 0, -5).
  return vmath::Rotate(OrbitRotation(camera), vmath::Vector3(0.0f, 0.0f, -1.0f));
}

}  // namespace

CameraData::CameraData() {
  eye.Set(vmath::Vector3(0.0f));
  lookAt.Set(vmath::Vector3(0.0f));
  up.Set(vmath::Vector3(0.0f, 1.0f, 0.0f));
  pitch.Set(vmath::Quat::Identity());
  yaw.Set(vmath::Quat::Identity());
  roll.Set(vmath::Quat::Identity());
  distance.Set(kDefaultDistance);
  fov.Set(kDefaultFov);
}

void Controller::Reset() {
  ResetTweens();
  ClearStates();
  StopFollow();
  SetMode(CameraData::kModeOrbit);
  EmptyPaths();
}

void Controller::Update(float dt) {
  if (data == nullptr) return;
  if (followActor != nullptr && followNode != nullptr) {
    const vmath::Quat& turn = followActor->GetTransform()->rotation;
    // This is set anew each frame, so a MoveTo has no lasting effect while a node is followed.
    data->lookAt.Set(vrx::PositionOf(followNode) + vmath::Rotate(turn, followOffset.current));
    followOffset.Update(dt);
  }
  vrx::Tween<float>* const angles[3] = {&pitchAngle, &yawAngle, &rollAngle};
  vrx::Tween<vmath::Quat>* const rotations[3] = {&data->pitch, &data->yaw, &data->roll};
  for (uint32_t axis = 0; axis < 3; ++axis) {
    // An idle angle tween leaves its axis to the quaternion tween. The test comes before the
    // update, so the frame in which a turn finishes still writes its final angle.
    if (angles[axis]->IsFinished()) continue;
    angles[axis]->Update(dt);
    const float angle = angles[axis]->current;
    rotations[axis]->Set(axis == 0   ? vmath::Quat::RotationX(angle)
                         : axis == 1 ? vmath::Quat::RotationY(angle)
                                     : vmath::Quat::RotationZ(angle));
  }
  // Sampled after following and the angle turns, so a path that has a value for this time wins
  // over both.
  UpdatePaths(dt);
  data->pitch.Update(dt);
  data->yaw.Update(dt);
  data->roll.Update(dt);
  data->distance.Update(dt);
  // A NaN or infinite distance would spread to the eye. Setting the tween replaces it as a whole,
  // so the bad value does not return next frame.
  if (!std::isfinite(data->distance.current)) {
    VRX_LOG(3, kMessageDistanceNan);
    data->distance.Set(1.0f);
  }
  if (data->mode != CameraData::kModeOrbit) {
    data->lookAt.Update(dt);
    data->eye.Update(dt);
  } else {
    UpdateOrbit(dt);
  }
  data->fov.Update(dt);
}

void Controller::UpdateOrbit(float dt) {
  data->lookAt.Update(dt);
  const float wanted = data->distance.current;
  float used = wanted;
  if (data->collision) {
    // Raising the factor to 60 * dt makes the easing independent of the frame rate: a frame of
    // 1/60 s keeps 0.9 of the gap and one of 1/30 s keeps 0.81, the same as two short frames.
    const float keep = std::pow(kCollisionEaseBack, 60.0f * dt);
    bool hit = false;
    used = CalcCollisionDistance(*data, &hit, kCollisionFloor);
    if (hit) {
      // In at once, out gradually.
      if (used > collisionDistance && !snapCollision) {
        // Still blocked, but with more room than before. From 2 towards a free distance of 3, a
        // frame of 1/60 s gives (2 - 3) * 0.9 + 3 = 2.1.
        used = std::max(1e-6f, (collisionDistance - used) * keep + used);
      }
      collisionDistance = used;
      collisionActive = true;
    } else if (collisionActive && !snapCollision) {
      // Nothing is in the way now, so the eye eases towards the full distance: from 2 towards 5
      // the first frame of 1/60 s gives 2.3.
      used = std::max(1e-6f, (collisionDistance - wanted) * keep + wanted);
      collisionDistance = used;
      if (std::fabs(used - wanted) <= kCollisionSettled) collisionActive = false;
    } else {
      collisionDistance = wanted;
      used = wanted;
    }
  }
  // Cleared even when collision is off, so the request lasts for one orbit frame only.
  snapCollision = false;
  const vmath::Quat rotation = OrbitRotation(*data);
  data->eye.Set(data->lookAt.current + vmath::Rotate(rotation, vmath::Vector3(0.0f, 0.0f, -1.0f)) * used);
  // The up vector turns with the same rotation, so roll tilts the picture.
  data->up.Set(vmath::Rotate(rotation, vmath::Vector3(0.0f, 1.0f, 0.0f)));
}

// Distance and field of view are single numbers kept in the x of a path value. The time advances
// after sampling, so the first frame after StartPath shows the paths at time 0.
void Controller::UpdatePaths(float dt) {
  vmath::Vector3 value;
  if (lookAtPath.Evaluate(pathTime, &value)) data->lookAt.Set(value);
  if (eyePath.Evaluate(pathTime, &value)) data->eye.Set(value);
  if (rotationPath.Evaluate(pathTime, &value)) {
    data->pitch.Set(vmath::Quat::RotationX(value.x));
    data->yaw.Set(vmath::Quat::RotationY(value.y));
    data->roll.Set(vmath::Quat::RotationZ(value.z));
  }
  if (distancePath.Evaluate(pathTime, &value)) data->distance.Set(value.x);
  if (fovPath.Evaluate(pathTime, &value)) data->fov.Set(value.x);
  pathTime += dt;
}

void Controller::OnActorRemoved(vrx::Actor* actor) {
  // Update reads the actor's transform and the node through these pointers, so they must be
  // dropped before the actor goes.
  if (actor != nullptr && actor == followActor) StopFollow();
}

void Controller::ResetTweens() {
  if (data != nullptr) {
    Hold(data->lookAt);
    Hold(data->pitch);
    Hold(data->yaw);
    Hold(data->roll);
    Hold(data->distance);
  }
  Hold(pitchAngle);
  Hold(yawAngle);
  Hold(rollAngle);
  // Following would otherwise move the held look-at point again in the next Update.
  StopFollow();
}

// With collisionActive cleared, the next unblocked orbit frame takes the wanted distance at once
// instead of easing out from the old place. The callers have already checked data, which is read
// here without a test.
void Controller::EndCollisionEase(float time) {
  if (time > 0.0f) return;
  if (collisionActive) collisionDistance = data->distance.current;
  collisionActive = false;
}

void Controller::MoveTo(const vmath::Vector3& point, float time, int32_t easing) {
  if (data == nullptr) return;
  // Recording only stores a key; the live look-at point and its tween stay as they are.
  if (recordingPath) {
    AddPathKey(lookAtPath, point, time, easing, false);
    return;
  }
  EndCollisionEase(time);
  data->lookAt.Start(point, time, easing);
  // Empties all five paths, not just the look-at one, so a direct move ends the whole playback.
  EmptyPaths();
}

void Controller::MoveEyeTo(const vmath::Vector3& point, float time, int32_t easing) {
  if (data == nullptr) return;
  if (recordingPath) {
    AddPathKey(eyePath, point, time, easing, false);
    return;
  }
  EndCollisionEase(time);
  data->eye.Start(point, time, easing);
  EmptyPaths();
}

void Controller::Rotate(const vmath::Vector3& angles, float time, int32_t easing) {
  if (data == nullptr) return;
  if (recordingPath) {
    AddPathKey(rotationPath, angles, time, easing, true);
  } else {
    EndCollisionEase(time);
    data->pitch.Start(vmath::Quat::RotationX(angles.x), time, easing);
    data->yaw.Start(vmath::Quat::RotationY(angles.y), time, easing);
    data->roll.Start(vmath::Quat::RotationZ(angles.z), time, easing);
    EmptyPaths();
  }
  // A running angle tween would rebuild its rotation every frame and override the one just
  // started.
  Hold(pitchAngle);
  Hold(yawAngle);
  Hold(rollAngle);
}

// Unlike Rotate, this neither records a key nor empties the paths, so a playing rotation path
// still overrides it. Only the angle tween of its own axis is stopped.
void Controller::RotatePitchTo(const vmath::Quat& rotation, float time, int32_t easing) {
  if (data == nullptr) return;
  EndCollisionEase(time);
  data->pitch.Start(rotation, time, easing);
  Hold(pitchAngle);
}

void Controller::RotateYawTo(const vmath::Quat& rotation, float time, int32_t easing) {
  if (data == nullptr) return;
  EndCollisionEase(time);
  data->yaw.Start(rotation, time, easing);
  Hold(yawAngle);
}

void Controller::RotateRollTo(const vmath::Quat& rotation, float time, int32_t easing) {
  if (data == nullptr) return;
  EndCollisionEase(time);
  data->roll.Start(rotation, time, easing);
  Hold(rollAngle);
}

void Controller::SetDistance(float distance, float time, int32_t easing) {
  if (data == nullptr) return;
  if (std::fabs(distance) <= kMinimumDistance) {
    VRX_LOG(4, kMessageZeroDistance);
    distance = kZeroDistanceStandIn;
  }
  if (recordingPath) {
    AddPathKey(distancePath, vmath::Vector3(distance, 0.0f, 0.0f), time, easing, false);
    return;
  }
  EndCollisionEase(time);
  data->distance.Start(distance, time, easing);
  EmptyPaths();
}

void Controller::SetFov(float fov, float time, int32_t easing) {
  if (data == nullptr) return;
  if (recordingPath) {
    AddPathKey(fovPath, vmath::Vector3(fov, 0.0f, 0.0f), time, easing, false);
    return;
  }
  // The field of view does not move the eye, so the collision easing goes on undisturbed.
  data->fov.Start(fov, time, easing);
  EmptyPaths();
}

void Controller::SetMode(int32_t mode) {
  if (data == nullptr) return;
  data->mode = mode;
  // Orbit mode rewrites the up vector each frame but free mode does not, so a tilt from the last
  // orbit frame would otherwise stay.
  if (mode == CameraData::kModeFree) data->up.Set(vmath::Vector3(0.0f, 1.0f, 0.0f));
}

void Controller::PushState() {
  if (data == nullptr) return;
  const bool first = states.IsEmpty();
  states.PushBack(*data);
  // The bottom of the stack returns to the map's own field of view.
  float sceneFov = 0.0f;
  // Only the saved copy is changed; the live view keeps its field of view until PopState eases to
  // this one. When no scene value is available, the copied one stays.
  if (first && !states.IsEmpty() && FieldSceneFov(&sceneFov)) states[states.GetCount() - 1].fov.Set(sceneFov);
}

void Controller::PopState(uint32_t flags, float time, int32_t easing) {
  if (data == nullptr) return;
  if (states.IsEmpty()) {
    VRX_LOG(3, kMessageNoState);
    return;
  }
  // A reference into the stack, so the entry may only be removed after its last use below. The
  // targets are the saved current values: a record pushed in the middle of an ease returns to
  // where it was at that moment.
  const CameraData& saved = states[states.GetCount() - 1];
  if ((flags & kPartRotation) != 0) {
    data->pitch.Start(saved.pitch.current, time, easing);
    data->yaw.Start(saved.yaw.current, time, easing);
    data->roll.Start(saved.roll.current, time, easing);
  }
  if ((flags & kPartLookAt) != 0) data->lookAt.Start(saved.lookAt.current, time, easing);
  if ((flags & kPartDistance) != 0) data->distance.Start(saved.distance.current, time, easing);
  if ((flags & kPartEye) != 0) data->eye.Start(saved.eye.current, time, easing);
  if ((flags & kPartFov) != 0) data->fov.Start(saved.fov.current, time, easing);
  // Restored whatever the flags say.
  data->collision = saved.collision;
  states.RemoveLast();
}

void Controller::ClearStates() { states.RemoveAll(); }

// Recovers each angle by turning an axis and measuring where it lands. A pitch of a takes +z to
// (0, -sin a, cos a), and -atan2(-sin a, cos a) gives a again. This relies on each quaternion
// turning about its own axis only, and the results lie within -pi to pi.
vmath::Vector3 Controller::GetEulerAngles() const {
  if (data == nullptr) return vmath::Vector3(0.0f);
  const vmath::Vector3 v = vmath::Rotate(data->pitch.current, vmath::Vector3(0.0f, 0.0f, 1.0f));
  const vmath::Vector3 w = vmath::Rotate(data->yaw.current, vmath::Vector3(0.0f, 0.0f, 1.0f));
  const vmath::Vector3 u = vmath::Rotate(data->roll.current, vmath::Vector3(0.0f, 1.0f, 0.0f));
  return vmath::Vector3(-std::atan2(v.y, v.z), std::atan2(w.x, w.z), -std::atan2(u.x, u.y));
}

void Controller::RotateBy(float dPitch, float dYaw, float dRoll, float time, int32_t easing) {
  if (data == nullptr) return;
  const vmath::Vector3 angles = GetEulerAngles();
  pitchAngle.Set(angles.x);
  yawAngle.Set(angles.y);
  rollAngle.Set(angles.z);
  // The target is a plain number and is not wrapped: a yaw of 3.0 turned by 0.5 runs to 3.5, past
  // pi, in the direction asked for.
  pitchAngle.Start(angles.x + dPitch, time, easing);
  yawAngle.Start(angles.y + dYaw, time, easing);
  rollAngle.Start(angles.z + dRoll, time, easing);
  // Setting the rotations stops any quaternion tween on these axes and shows a turn with no
  // duration at once.
  data->pitch.Set(vmath::Quat::RotationX(pitchAngle.current));
  data->yaw.Set(vmath::Quat::RotationY(yawAngle.current));
  data->roll.Set(vmath::Quat::RotationZ(rollAngle.current));
}

bool Controller::IsTweenFinished(uint32_t flags) const {
  // Without a record there is nothing to wait for.
  if (data == nullptr) return true;
  if ((flags & kPartLookAt) != 0 && !data->lookAt.IsFinished()) return false;
  if ((flags & kPartEye) != 0 && !data->eye.IsFinished()) return false;
  if ((flags & kPartRotation) != 0) {
    // One axis at rest is enough: a lone yaw turn leaves pitch and roll idle.
    const bool turning = !data->pitch.IsFinished() && !data->yaw.IsFinished() && !data->roll.IsFinished();
    const bool angleTurning = !pitchAngle.IsFinished() && !yawAngle.IsFinished() && !rollAngle.IsFinished();
    if (turning || angleTurning) return false;
  }
  if ((flags & kPartDistance) != 0 && !data->distance.IsFinished()) return false;
  if ((flags & kPartFov) != 0 && !data->fov.IsFinished()) return false;
  return true;
}

void Controller::Follow(vrx::Actor* actor, const char* nodeName, const vmath::Vector3& offset) {
  // Stopping first means that a failed lookup below leaves nothing followed, not the previous
  // node.
  StopFollow();
  vrx::ModelInstance* instance = actor != nullptr ? actor->GetModelInstance() : nullptr;
  vrx::DAGNode* root = instance != nullptr ? instance->GetRoot() : nullptr;
  if (root == nullptr) return;
  vrx::DAGNode* node = nodeName != nullptr && nodeName[0] != '\0' ? root->Find(nodeName) : root;
  if (node == nullptr) return;
  followActor = actor;
  followNode = node;
  followOffset.Set(offset);
}

void Controller::StopFollow() {
  followActor = nullptr;
  followNode = nullptr;
}

void Controller::BeginPath() {
  recordingPath = true;
  EmptyPaths();
}

void Controller::StartPath() {
  recordingPath = false;
  // Playback starts from zero whatever time has built up, since UpdatePaths advances it on every
  // frame.
  pathTime = 0.0f;
  lookAtPath.Build();
  eyePath.Build();
  rotationPath.Build();
  distancePath.Build();
  fovPath.Build();
}

void Controller::EmptyPaths() {
  lookAtPath.Empty();
  eyePath.Empty();
  rotationPath.Empty();
  distancePath.Empty();
  fovPath.Empty();
}

void Controller::AddPathKey(CameraPath& path, const vmath::Vector3& value, float time, int32_t easing,
                            bool angles) {
  CameraPathKey key;
  key.value = value;
  key.interpolation = easing;
  // The first key has no predecessor, so its `time` argument is not used and it keeps the default
  // time of CameraPathKey.
  const uint64_t count = path.keys.GetCount();
  if (count != 0) {
    CameraPathKey& last = path.keys[count - 1];
    if (angles) {
      float* const axes[3] = {&key.value.x, &key.value.y, &key.value.z};
      const float lastAxes[3] = {last.value.x, last.value.y, last.value.z};
      for (uint32_t axis = 0; axis < 3; ++axis) {
        float& angle = *axes[axis];
        // With the last key at 3.0 and a new angle of -3.0, the difference of 6.0 exceeds pi, so
        // the key stores 3.283 and the path turns by 0.283 instead of 6.0.
        if (std::fabs(angle - lastAxes[axis]) > vrx::kPi) angle += angle > 0.0f ? -2.0f * vrx::kPi : 2.0f * vrx::kPi;
      }
    }
    // Times add up along the path: with the last key at 2.0, a time of 0.5 places the new one at
    // 2.5.
    key.time = last.time + time;
    if (time < 0.0f) {
      // A step back in time rewrites the last key in place; the new key shares its time.
      last = key;
    }
  }
  path.AddKey(key);
}

// Sweeps a sphere from the look-at point to the wanted eye position and measures how far it got.
// It reads only the `current` values of the record it is given, so a caller can test a changed
// copy without touching the live camera.
float Controller::CalcCollisionDistance(const CameraData& camera, bool* hit, float minimum) const {
  const vmath::Vector3 from = camera.lookAt.current;
  const vmath::Vector3 wanted = from + OrbitDirection(camera) * camera.distance.current;
  bool blocked = false;
  const vmath::Vector3 reached = SweepFieldSphere(from, wanted, collisionRadius, &blocked);
  if (hit != nullptr) *hit = blocked;
  return std::max(minimum, vmath::Length(reached - from));
}

void Controller::FindFreeYaw(vmath::Quat* out) const {
  if (data == nullptr || out == nullptr) return;
  CameraData settled = *data;
  // The sweep reads current values, so the targets are made current in the copy to test the view
  // that the running tweens will end in.
  settled.lookAt.Set(settled.lookAt.target);
  settled.pitch.Set(settled.pitch.target);
  settled.yaw.Set(settled.yaw.target);
  settled.distance.Set(settled.distance.target);
  *out = settled.yaw.current;
  const float free = CalcCollisionDistance(settled, nullptr, kCollisionFloor);
  // The settled yaw, already in *out, is good enough, and the search is skipped.
  if (std::fabs(free - data->distance.target) <= kFreeDistanceTolerance) return;
  // Steps of 22.5 degrees either way from the live yaw, nearest first, positive before negative.
  float best = -kFreeDistanceNoise;
  for (int32_t step = 1; step <= 8; ++step) {
    for (const float sign : {1.0f, -1.0f}) {
      // Eight steps of 22.5 degrees reach 180 degrees on either side, which covers the full
      // circle.
      const vmath::Quat candidate = data->yaw.current * vmath::Quat::RotationY(sign * kFreeYawStep * step);
      settled.yaw.Set(candidate);
      const float distance = CalcCollisionDistance(settled, nullptr, kCollisionFloor);
      // The search does not stop at the first good turn but looks for the longest distance. After
      // 3.0 at +22.5 degrees, 3.00005 at -22.5 is within the noise and the earlier turn stays.
      if (distance > best + kFreeDistanceNoise) {
        best = distance;
        *out = candidate;
      }
    }
  }
}

}  // namespace tenvo::camera
