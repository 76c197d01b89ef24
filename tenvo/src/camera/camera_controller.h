// The camera record and its controller. A CameraData is one camera's eased values (eye, look-at
// point, up, three axis rotations, distance, field of view) with its mode; a Controller starts and
// advances them, follows a model node, records and plays key-framed paths, keeps a stack of saved
// records and, in orbit mode, places the eye from the look-at point while keeping it out of the
// field's collision. The camera manager runs the controller of its current slot once per frame;
// the field and event cameras derive from it.
#pragma once

#include <cstdint>

#include "camera/camera_path.h"
#include "core/templates/vrx_array.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Actor;
class DAGNode;
}  // namespace vrx

namespace tenvo::camera {

// A fixed record copied by value: the unit of the manager's slots and of the state stack.
struct CameraData {
  // Orbit: the eye follows from the look-at point, the rotations and the distance each frame.
  static constexpr int32_t kModeOrbit = 0;
  // Free: eye and look-at point ease on their own (any mode other than 0 behaves so).
  static constexpr int32_t kModeFree = 1;
  static constexpr float kDefaultDistance = 5.0f;
  static constexpr float kDefaultFov = 0.6981317f;  // 40 degrees

  // Everything at rest: eye and look-at point at the origin, up +y, no rotation, distance 5, a
  // 40-degree field of view, orbit mode, no collision.
  CameraData();

  vrx::Tween<vmath::Vector3> eye;
  vrx::Tween<vmath::Vector3> lookAt;
  vrx::Tween<vmath::Vector3> up;
  vrx::Tween<vmath::Quat> pitch;  // about x
  vrx::Tween<vmath::Quat> yaw;    // about y
  vrx::Tween<vmath::Quat> roll;   // about z
  vrx::Tween<float> distance;     // of the eye from the look-at point
  vrx::Tween<float> fov;          // vertical, radians
  int32_t mode = kModeOrbit;
  // Orbit mode keeps the eye out of the field's collision.
  bool collision = false;
};

class Controller {
 public:
  // Bits of IsTweenFinished and PopState.
  static constexpr uint32_t kPartLookAt = 0x1;
  static constexpr uint32_t kPartEye = 0x2;
  static constexpr uint32_t kPartRotation = 0x4;
  static constexpr uint32_t kPartDistance = 0x8;
  static constexpr uint32_t kPartFov = 0x10;
  static constexpr float kCollisionRadius = 0.2f;

  Controller() = default;
  virtual ~Controller() = default;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // The manager made this controller's slot current.
  virtual void Activate() {}
  // The manager moves from this controller's slot to the slot holding `next`.
  virtual void Deactivate(const CameraData& next) { (void)next; }
  // Back to rest: tweens frozen, no saved states, no following, orbit mode, no paths.
  virtual void Reset();
  // One frame: following, angle turns, paths, the eased values and the orbit eye.
  virtual void Update(float dt);
  // Stops following an actor that is going away.
  virtual void OnActorRemoved(vrx::Actor* actor);
  // Freezes the look-at point, rotations, distance and angle turns where they are now and stops
  // following; eye, up, fov and the follow offset go on.
  virtual void ResetTweens();
  // The direct setters below ease towards their value over `time` seconds (at once for 0 or less)
  // with an easing (kKeepEasing keeps the previous one). While a path is being recorded, MoveTo,
  // MoveEyeTo, Rotate, SetDistance and SetFov add a key instead, `time` after the last one and
  // with the easing as its curve.
  virtual void MoveTo(const vmath::Vector3& point, float time, int32_t easing);
  // Seen in free mode only: orbit mode places the eye every frame.
  virtual void MoveEyeTo(const vmath::Vector3& point, float time, int32_t easing);
  // Turns to the rotations about x, y and z by the angles in radians.
  virtual void Rotate(const vmath::Vector3& angles, float time, int32_t easing);
  virtual void RotatePitchTo(const vmath::Quat& rotation, float time, int32_t easing);
  virtual void RotateYawTo(const vmath::Quat& rotation, float time, int32_t easing);
  virtual void RotateRollTo(const vmath::Quat& rotation, float time, int32_t easing);
  // A distance of (nearly) zero is refused with a message and 0.01 used instead.
  virtual void SetDistance(float distance, float time, int32_t easing);
  virtual void SetFov(float fov, float time, int32_t easing);
  // Free mode also puts the up vector back to +y.
  virtual void SetMode(int32_t mode);
  // Saves a copy of the record; the first saved record takes the map's field of view.
  virtual void PushState();
  // Eases the parts named by `flags` (kPart*) back to the last saved record, restores its
  // collision switch and drops it.
  virtual void PopState(uint32_t flags, float time, int32_t easing);
  virtual void ClearStates();

  // The current pitch, yaw and roll in radians.
  vmath::Vector3 GetEulerAngles() const;
  // Turns by the angles from the current ones through the angle tweens, so that a turn may go
  // past half a circle.
  void RotateBy(float dPitch, float dYaw, float dRoll, float time, int32_t easing);
  // True when every part named by `flags` (kPart*) has come to rest.
  bool IsTweenFinished(uint32_t flags) const;
  // The look-at point follows the named node of the actor's model (its root for a null or empty
  // name), `offset` away in the actor's frame. Without such a node nothing is followed.
  void Follow(vrx::Actor* actor, const char* nodeName, const vmath::Vector3& offset);
  void StopFollow();
  // Starts recording into emptied paths.
  void BeginPath();
  // Ends recording and plays the paths from their start.
  void StartPath();
  // How far the eye of `camera` can stand from its look-at point before the field's collision,
  // at least `minimum`; *hit (when given) tells whether anything was in the way.
  float CalcCollisionDistance(const CameraData& camera, bool* hit, float minimum) const;
  // A yaw, near the present one, from which the settled camera is not pushed in by collision.
  void FindFreeYaw(vmath::Quat* out) const;

  // The record driven; not owned; set by the owner right after construction.
  CameraData* data = nullptr;
  CameraPath lookAtPath;
  CameraPath eyePath;
  CameraPath rotationPath;
  CameraPath distancePath;
  CameraPath fovPath;
  // Euler angles in radians; while one runs, its rotation is rebuilt from it every frame.
  vrx::Tween<float> pitchAngle;
  vrx::Tween<float> yawAngle;
  vrx::Tween<float> rollAngle;
  vrx::Array<CameraData> states;
  // The eye distance in use after collision in orbit mode.
  float collisionDistance = 0.0f;
  float collisionRadius = kCollisionRadius;
  float pathTime = 0.0f;
  // Both not owned; following runs while both are set.
  vrx::Actor* followActor = nullptr;
  vrx::DAGNode* followNode = nullptr;
  vrx::Tween<vmath::Vector3> followOffset;
  // Collision has pushed the eye in and it is easing back out.
  bool collisionActive = false;
  // The next orbit frame takes the collision distance at once.
  bool snapCollision = false;
  bool recordingPath = false;

 private:
  void UpdatePaths(float dt);
  void UpdateOrbit(float dt);
  void EmptyPaths();
  // A move at once ends the easing back from a collision.
  void EndCollisionEase(float time);
  // Appends a recorded key; rotation keys turn the short way from the last key.
  void AddPathKey(CameraPath& path, const vmath::Vector3& value, float time, int32_t easing, bool angles);
};

}  // namespace tenvo::camera
