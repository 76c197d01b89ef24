// Group 2, the camera commands with which event and map scripts stage a scene: they move, turn,
// zoom, frame, shake and follow with the current camera or an off-screen screen's camera, wait for
// those moves, record camera paths and switch between the field and the event camera. The group
// keeps no state: every effect lands in a camera controller, the camera manager, an off-screen
// screen or the field map.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "platform/vectormath/vectormath.h"
#include "script/manager/script_thread.h"

namespace tenvo::camera {
class Controller;
}
namespace tenvo::chara {
class Actor;
}

namespace tenvo::script {

// A node the chara's model lacks (display name, node name).
inline constexpr char kMessageCameraNodeMissing[] = "script: ノードが見つかりません (%s: %s)";

class CommandCamera : public vrx::script::command::Camera<CommandCamera, Thread, 48> {
 public:
  // Selector -1: the camera manager's current controller; 0-7 an off-screen screen's.
  static constexpr int32_t kCurrentCamera = -1;
  static constexpr int32_t kOffScreenCount = 8;
  static constexpr float kDefaultShakePeriod = 1.0f / 30.0f;
  static constexpr float kMinimumNearClip = 0.1f;

  CommandCamera();

  // The controller a selector names: null for a screen not in use and for any number outside -1
  // and 0-7.
  static camera::Controller* SelectController(int32_t selector);
  // Where a chara anchors a camera move: a battle target code (resolved for `relative`, null
  // none), else the chara's node (its position for an empty name) with the chara's turn. A missing
  // node is reported to the thread's script errors and leaves the origin. False when the code
  // names nothing.
  static bool ResolveCharaAnchor(Thread* thread, uint32_t code, const char* nodeName, vmath::Vector3* position,
                                 vmath::Quat* rotation, const chara::Actor* relative = nullptr);

  // Entries 0-9, through slots 5-14.
  virtual void ScpCameraMoveTo(Thread* thread);
  virtual void ScpCameraMoveEyeTo(Thread* thread);
  virtual void ScpCameraRotateTo(Thread* thread);
  virtual void ScpCameraSetDistance(Thread* thread);
  virtual void ScpCameraSetFov(Thread* thread);
  // Suspends the thread until the parts (bits 1, 2, 4, 8, 16) have come to rest.
  virtual void ScpCameraWait(Thread* thread);
  virtual void ScpCameraStop(Thread* thread);
  virtual void ScpCameraSetPitch(Thread* thread);
  virtual void ScpCameraSetNearClip(Thread* thread);
  virtual void ScpCameraSetFarClip(Thread* thread);

 protected:
  void VirtualCommand(uint32_t slot, Thread* thread) override;

 private:
  void ScpCameraMoveBy(Thread* thread);
  void ScpCameraMoveByLocal(Thread* thread);
  void ScpCameraRotateBy(Thread* thread);
  void ScpCameraAddDistance(Thread* thread);
  void ScpCameraSetMode(Thread* thread);
  void ScpCameraMoveToChara(Thread* thread);
  void ScpCameraMoveToCharaLocal(Thread* thread);
  void ScpCameraRotateToChara(Thread* thread);
  void ScpCameraEndFit(Thread* thread);
  void ScpCameraAddFitTarget(Thread* thread);
  void ScpCameraStartFit(Thread* thread);
  void ScpCameraStartRotationBlend(Thread* thread);
  void ScpCameraFocusBattleChara(Thread* thread);
  void ScpCameraShake(Thread* thread);
  void ScpCameraPushState(Thread* thread);
  void ScpCameraPopState(Thread* thread);
  void ScpCameraFrameEventCharas(Thread* thread);
  void ScpCameraFrameConversation(Thread* thread);
  void ScpCameraFrameLeaderAndTarget(Thread* thread);
  void ScpCameraApply(Thread* thread);
  void ScpCameraMoveEyeToChara(Thread* thread);
  void ScpCameraMoveEyeToCharaLocal(Thread* thread);
  void ScpCameraFollowNode(Thread* thread);
  void ScpCameraStopFollow(Thread* thread);
  void ScpCameraMoveFollowOffset(Thread* thread);
  void ScpCameraSetLightEnabled(Thread* thread);
  void ScpCameraSetLightParam(Thread* thread);
  void ScpCameraRemoveFitTarget(Thread* thread);
  void ScpCameraSetCollision(Thread* thread);
  void ScpCameraBeginPath(Thread* thread);
  void ScpCameraPlayPath(Thread* thread);
  void ScpCameraSetBaseDistance(Thread* thread);
  void ScpCameraGetDistance(Thread* thread);
  void ScpCameraGetPitch(Thread* thread);
  void ScpCameraReturnToField(Thread* thread);
  void ScpCameraReturnToFieldYaw(Thread* thread);
  void ScpCameraTurnToChara(Thread* thread);
  void ScpCameraChange(Thread* thread);
};

}  // namespace tenvo::script
