/*
 * Carries out the script commands that steer the cameras: a handler reads its arguments from the
 * thread, starting at index 1, finds its target and passes the values on. The target is a camera
 * controller picked by a selector argument, the field camera, a shake slot of the camera manager
 * or an off-screen camera. Many of the commands start a tween with a time and an easing and return
 * at once, so a script that needs the end of the movement has to follow them with ScpCameraWait.
 * When the target does not exist the command has no effect, and a wait ends.
 */
#include "script/staging/script_command_camera.h"

#include <algorithm>
#include <cmath>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_script_command.h"
#include "camera/camera_controller.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/camera.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/templates/vrx_array.h"
#include "core/math/vrx_math.h"
#include "fieldmap/camera/fieldmap_script_chara_list.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "scenario/scenario_event_kind_link.h"

namespace tenvo::script {
namespace {

using vmath::Quat;
using vmath::Vector3;

// One full turn in radians, used to bring a heading into the range from 0 up to, but not
// including, two pi.
constexpr float kCameraTwoPi = 6.2831855f;
// The low five bits, one per tween part a wait can ask about. A script argument of -1 becomes 31,
// which is all five parts.
constexpr uint32_t kCameraPartBits = 0x1F;

// Takes three consecutive arguments, so `first` = 2 reads arguments 2, 3 and 4.
Vector3 CameraArgVector(const Thread* thread, uint32_t first) {
  return Vector3(thread->GetArgFloat(first), thread->GetArgFloat(first + 1), thread->GetArgFloat(first + 2));
}

// Scripts give angles in degrees while the controllers take radians: an argument of 90 becomes
// about 1.571.
Vector3 CameraArgDegrees(const Thread* thread, uint32_t first) {
  return CameraArgVector(thread, first) * vrx::kDegreesToRadians;
}

// The result points into the field manager itself, so it is valid no longer than that manager and
// is fetched anew by each command.
fieldmap::CameraController* FieldCamera() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? &field->fieldCamera : nullptr;
}

// The slot may hold no controller, so callers have to test the result even when the camera manager
// exists.
camera::Controller* CurrentController() {
  camera::Manager* cameras = camera::Manager::GetInstance();
  return cameras != nullptr ? cameras->controllers[cameras->currentSlot] : nullptr;
}

// The camera's orientation: yaw, then pitch, then roll.
Quat CameraOrientation(const camera::CameraData& data) {
  // Built from the current values, so during a tween this is the orientation reached so far and
  // not the one the tween is heading for.
  return data.yaw.current * data.pitch.current * data.roll.current;
}

// The chara a code names, else the group it names.
void CameraCharasOf(const Thread* thread, uint32_t code, vrx::Array<chara::Actor*>& out) {
  // Emptied first, so that charas from an earlier use of the array cannot mix with those found
  // now.
  out.RemoveAll();
  if (chara::Actor* chara = thread->GetActor(code)) {
    out.PushBack(chara);
    return;
  }
  thread->GetActorList(code, out);
}

// Moves the focus point (or the eye) to the chara's anchor plus the offset, turned with the
// chara when `local`. Arguments: chr, [node,] dx, dy, dz, time, easing, cam.
void CameraMoveToChara(Thread* thread, bool withNode, bool local, bool eye) {
  // With a node the offset is in arguments 3 to 5, then time 6, easing 7 and selector 8. Without
  // one each of these moves down by one, which puts the selector at 7.
  const uint32_t offsetArg = withNode ? 3 : 2;
  camera::Controller* controller = CommandCamera::SelectController(thread->GetArgInt(offsetArg + 5));
  if (controller == nullptr) return;
  const char* nodeName = withNode ? thread->GetArgString(2) : "";
  Vector3 anchor;
  Quat rotation;
  const auto code = static_cast<uint32_t>(thread->GetArgInt(1));
  if (!CommandCamera::ResolveCharaAnchor(thread, code, nodeName, &anchor, &rotation)) return;
  Vector3 offset = CameraArgVector(thread, offsetArg);
  // Turns the offset from the chara's axes to world axes. For a chara turned 180 degrees about Y,
  // an offset of (0, 0, 2) becomes (0, 0, -2), which is still in front of it.
  if (local) offset = vmath::Rotate(rotation, offset);
  const float time = thread->GetArgFloat(offsetArg + 3);
  const int32_t easing = thread->GetArgInt(offsetArg + 4);
  if (eye) {
    controller->MoveEyeTo(anchor + offset, time, easing);
  } else {
    controller->MoveTo(anchor + offset, time, easing);
  }
}

// Hands the view back to the field camera's look position and distance, turned to `pitch` and
// `yaw` (radians). Arguments: time and easing at `timeArg`, the selector after them.
void CameraReturnToField(Thread* thread, float pitch, float yaw, uint32_t timeArg) {
  // The selector is read relative to `timeArg`, because the two commands that end here have a
  // different number of arguments before the time.
  camera::Controller* controller = CommandCamera::SelectController(thread->GetArgInt(timeArg + 2));
  fieldmap::CameraController* field = FieldCamera();
  if (controller == nullptr || controller->data == nullptr || field == nullptr || field->data == nullptr) return;
  const float time = thread->GetArgFloat(timeArg);
  const int32_t easing = thread->GetArgInt(timeArg + 1);
  // Focus, look position and distance are taken before the field camera is reset, so the tweens
  // below work with the values from before the reset.
  const Vector3 focus = controller->data->lookAt.current;
  const Vector3 look = field->CalcLookPos(0.0f);
  const float distance = field->data->distance.current;
  field->Reset();
  // This move takes no time and aims at the focus the controller already has. The timed move has
  // to come second, or the view would be sent back to the old focus.
  controller->MoveTo(focus, 0.0f, vrx::kEasingLinear);
  controller->MoveTo(look, time, easing);
  controller->SetDistance(distance, time, easing);
  controller->RotatePitchTo(Quat::RotationX(pitch), time, easing);
  controller->RotateYawTo(Quat::RotationY(yaw), time, easing);
  // Roll goes to zero, so the view arrives level whatever tilt the script had given it.
  controller->RotateRollTo(Quat::Identity(), time, easing);
  // The field of view is read after the reset, unlike the distance, which was saved before it.
  controller->SetFov(field->data->fov.current, time, easing);
}

}  // namespace

// Registers the commands in two blocks: first the virtual entries, then the handlers of `kPlain`
// in table order. Row i becomes entry kVirtualCount + i, so inserting or moving a row renumbers
// the commands behind it for the scripts that call them.
CommandCamera::CommandCamera() {
  using Self = CommandCamera;
  // The bound has to agree with the number of rows and with the loop below. With fewer rows than
  // 38 the remaining entries would be null handlers.
  static constexpr Handler kPlain[38] = {
      &Self::ScpCameraMoveBy,
      &Self::ScpCameraMoveByLocal,
      &Self::ScpCameraRotateBy,
      &Self::ScpCameraAddDistance,
      &Self::ScpCameraSetMode,
      &Self::ScpCameraMoveToChara,
      &Self::ScpCameraMoveToCharaLocal,
      &Self::ScpCameraRotateToChara,
      &Self::ScpCameraEndFit,
      &Self::ScpCameraAddFitTarget,
      &Self::ScpCameraStartFit,
      &Self::ScpCameraStartRotationBlend,
      &Self::ScpCameraFocusBattleChara,
      &Self::ScpCameraShake,
      &Self::ScpCameraPushState,
      &Self::ScpCameraPopState,
      &Self::ScpCameraFrameEventCharas,
      &Self::ScpCameraFrameConversation,
      &Self::ScpCameraFrameLeaderAndTarget,
      &Self::ScpCameraApply,
      &Self::ScpCameraMoveEyeToChara,
      &Self::ScpCameraMoveEyeToCharaLocal,
      &Self::ScpCameraFollowNode,
      &Self::ScpCameraStopFollow,
      &Self::ScpCameraMoveFollowOffset,
      &Self::ScpCameraSetLightEnabled,
      &Self::ScpCameraSetLightParam,
      &Self::ScpCameraRemoveFitTarget,
      &Self::ScpCameraSetCollision,
      &Self::ScpCameraBeginPath,
      &Self::ScpCameraPlayPath,
      &Self::ScpCameraSetBaseDistance,
      &Self::ScpCameraGetDistance,
      &Self::ScpCameraGetPitch,
      &Self::ScpCameraReturnToField,
      &Self::ScpCameraReturnToFieldYaw,
      &Self::ScpCameraTurnToChara,
      &Self::ScpCameraChange,
  };
  // These entries get just their flag here, since their work is reached through VirtualCommand.
  for (uint32_t i = 0; i < kVirtualCount; ++i) AddFlags(i, vrx::script::command::CommandFlag::kNormal);
  for (uint32_t i = 0; i < 38; ++i) SetHandler(kVirtualCount + i, kPlain[i], vrx::script::command::CommandFlag::kNormal);
}

// Slots count from 5, so slot 5 is ScpCameraMoveTo and slot 14 is ScpCameraSetFarClip. A slot
// outside that range is ignored without a message.
void CommandCamera::VirtualCommand(uint32_t slot, Thread* thread) {
  switch (slot) {
    case 5: ScpCameraMoveTo(thread); break;
    case 6: ScpCameraMoveEyeTo(thread); break;
    case 7: ScpCameraRotateTo(thread); break;
    case 8: ScpCameraSetDistance(thread); break;
    case 9: ScpCameraSetFov(thread); break;
    case 10: ScpCameraWait(thread); break;
    case 11: ScpCameraStop(thread); break;
    case 12: ScpCameraSetPitch(thread); break;
    case 13: ScpCameraSetNearClip(thread); break;
    case 14: ScpCameraSetFarClip(thread); break;
    default: break;
  }
}

// Finds a position and a rotation for a chara code, asking the battle targets first and the
// thread's actors second. Both outputs are preset, so they hold defined values even when the
// answer is false. `nodeName` must not be null, because its first character is read.
bool CommandCamera::ResolveCharaAnchor(Thread* thread, uint32_t code, const char* nodeName, Vector3* position,
                                       Quat* rotation, const chara::Actor* relative) {
  *position = Vector3(0.0f);
  *rotation = Quat::Identity();
  // The thread's own chara skips the battle lookup and is found directly as an actor.
  if (code != ChrId::kSelf) {
    chara::Actor* owner = thread->owner;
    // The owner's rotation is handed over as the reference direction. A thread without an owner
    // passes null instead.
    const Quat* reference = owner != nullptr ? &owner->GetTransform()->rotation : nullptr;
    // When the battle side knows the code its answer is final, and the node name is not looked at.
    if (battle::ScriptCommand::ResolveTarget(code, reference, position, rotation, nullptr, relative)) return true;
  }
  chara::Actor* chara = thread->GetActor(code);
  if (chara == nullptr) return false;
  *rotation = chara->GetTransform()->rotation;
  // An empty node name asks for the chara's own position, which works even for a chara without a
  // model.
  if (nodeName[0] == '\0') {
    *position = chara->GetTransform()->position;
    return true;
  }
  vrx::ModelInstance* model = chara->GetModelInstance();
  const vrx::DAGNode* root = model != nullptr ? model->GetRoot() : nullptr;
  // A chara without a model or root ends up with a null node too, so it is reported in the same
  // way as a missing node.
  const vrx::DAGNode* node = root != nullptr ? root->FindConst(nodeName) : nullptr;
  if (node == nullptr) {
    thread->ScriptError(kMessageCameraNodeMissing, chara->GetDisplayName(), nodeName);
    return true;
  }
  *position = vrx::PositionOf(node);
  // The position is the node's, but the rotation stays the chara's. Local offsets therefore turn
  // with the body and not with the animated node.
  return true;
}

// The current camera's value is tested before the range, so it need not be a valid screen number.
// The values 0 to kOffScreenCount - 1 pick an off-screen controller, and any other gives null,
// which callers must check.
camera::Controller* CommandCamera::SelectController(int32_t selector) {
  if (selector == kCurrentCamera) return CurrentController();
  // Negative values have to be turned away before the cast below, which would make -1 into
  // 0xFFFFFFFF.
  if (selector < 0 || selector >= kOffScreenCount) return nullptr;
  graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
  return offScreen != nullptr ? offScreen->GetCameraController(static_cast<uint32_t>(selector)) : nullptr;
}

// ---- Tweens on the selected controller ----

void CommandCamera::ScpCameraMoveTo(Thread* thread) {
  // Arguments: x, y, z, time, easing, selector. The eye move and the rotations below use the same
  // layout.
  if (camera::Controller* controller = SelectController(thread->GetArgInt(6))) {
    controller->MoveTo(CameraArgVector(thread, 1), thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

void CommandCamera::ScpCameraMoveEyeTo(Thread* thread) {
  if (camera::Controller* controller = SelectController(thread->GetArgInt(6))) {
    controller->MoveEyeTo(CameraArgVector(thread, 1), thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

void CommandCamera::ScpCameraRotateTo(Thread* thread) {
  if (camera::Controller* controller = SelectController(thread->GetArgInt(6))) {
    controller->Rotate(CameraArgDegrees(thread, 1), thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

void CommandCamera::ScpCameraSetDistance(Thread* thread) {
  if (camera::Controller* controller = SelectController(thread->GetArgInt(4))) {
    controller->SetDistance(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgInt(3));
  }
}

void CommandCamera::ScpCameraSetFov(Thread* thread) {
  if (camera::Controller* controller = SelectController(thread->GetArgInt(4))) {
    // The angle is converted but the time is not: 60 degrees is passed on as about 1.047 radians.
    controller->SetFov(thread->GetArgFloat(1) * vrx::kDegreesToRadians, thread->GetArgFloat(2), thread->GetArgInt(3));
  }
}

// There is no separate pitch goal here: the three present angles are read, x is replaced and the
// whole set is sent to Rotate. An argument of 30 sets x to about 0.524, while yaw and roll get the
// values just read as their goals.
void CommandCamera::ScpCameraSetPitch(Thread* thread) {
  camera::Controller* controller = SelectController(thread->GetArgInt(4));
  if (controller == nullptr || controller->data == nullptr) return;
  Vector3 angles = controller->GetEulerAngles();
  angles.x = thread->GetArgFloat(1) * vrx::kDegreesToRadians;
  controller->Rotate(angles, thread->GetArgFloat(2), thread->GetArgInt(3));
}

void CommandCamera::ScpCameraMoveBy(Thread* thread) {
  camera::Controller* controller = SelectController(thread->GetArgInt(6));
  if (controller == nullptr || controller->data == nullptr) return;
  // The step is added to the focus reached so far, not to the goal of a running move. If a move
  // from x = 0 to x = 10 has got to 2, a step of 5 aims at 7.
  controller->MoveTo(controller->data->lookAt.current + CameraArgVector(thread, 1), thread->GetArgFloat(4),
                     thread->GetArgInt(5));
}

void CommandCamera::ScpCameraMoveByLocal(Thread* thread) {
  camera::Controller* controller = SelectController(thread->GetArgInt(6));
  if (controller == nullptr || controller->data == nullptr) return;
  // The step is along the camera's own axes as they are at this moment. A rotation still in
  // progress does not bend the path afterwards, because the goal is fixed here.
  const Vector3 offset = vmath::Rotate(CameraOrientation(*controller->data), CameraArgVector(thread, 1));
  controller->MoveTo(controller->data->lookAt.current + offset, thread->GetArgFloat(4), thread->GetArgInt(5));
}

void CommandCamera::ScpCameraRotateBy(Thread* thread) {
  if (camera::Controller* controller = SelectController(thread->GetArgInt(6))) {
    const Vector3 delta = CameraArgDegrees(thread, 1);
    // The difference is handed over as such, so nothing has to be read from the controller's data
    // and the selector check is enough.
    controller->RotateBy(delta.x, delta.y, delta.z, thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

void CommandCamera::ScpCameraAddDistance(Thread* thread) {
  camera::Controller* controller = SelectController(thread->GetArgInt(4));
  if (controller == nullptr || controller->data == nullptr) return;
  // The sum is stopped at zero, since a negative distance would put the eye on the other side of
  // the focus: 3 with an argument of -5 gives 0.
  const float distance = std::max(0.0f, controller->data->distance.current + thread->GetArgFloat(1));
  controller->SetDistance(distance, thread->GetArgFloat(2), thread->GetArgInt(3));
}

void CommandCamera::ScpCameraSetMode(Thread* thread) {
  if (camera::Controller* controller = SelectController(thread->GetArgInt(2))) controller->SetMode(thread->GetArgInt(1));
}

void CommandCamera::ScpCameraMoveFollowOffset(Thread* thread) {
  if (camera::Controller* controller = SelectController(thread->GetArgInt(6))) {
    // Starts the offset's own tween without asking whether a follow is active.
    controller->followOffset.Start(CameraArgVector(thread, 1), thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

// ---- Waiting, stopping and states ----

void CommandCamera::ScpCameraWait(Thread* thread) {
  // The wait works by polling: the command sets the wait state while the chosen parts are moving
  // and clears it when it runs again after they have finished.
  const camera::Controller* controller = SelectController(thread->GetArgInt(2));
  // Bits above the fifth are dropped: an argument of 35 asks for the parts 3, the two lowest bits.
  const uint32_t parts = static_cast<uint32_t>(thread->GetArgInt(1)) & kCameraPartBits;
  // A missing controller counts as finished, or the thread would wait for a tween that nothing can
  // end.
  if (controller == nullptr || controller->IsTweenFinished(parts)) {
    thread->ClearRunState(vrx::script::ThreadState::kCommandWait);
  } else {
    thread->AddRunState(vrx::script::ThreadState::kCommandWait);
  }
}

void CommandCamera::ScpCameraStop(Thread* thread) {
  if (camera::Controller* controller = SelectController(thread->GetArgInt(1))) controller->ResetTweens();
}

void CommandCamera::ScpCameraPushState(Thread* /*thread*/) {
  // Push and pop take no selector; both look up the current slot when they run. If the current
  // slot changes in between, the pop goes to a different controller from the push.
  if (camera::Controller* controller = CurrentController()) controller->PushState();
}

void CommandCamera::ScpCameraPopState(Thread* thread) {
  camera::Controller* controller = CurrentController();
  if (controller == nullptr) return;
  controller->PopState(static_cast<uint32_t>(thread->GetArgInt(1)), thread->GetArgFloat(2), thread->GetArgInt(3));
  // Needs no null check, because CurrentController has just found a controller through this same
  // manager.
  camera::Manager* cameras = camera::Manager::GetInstance();
  // An update with a zero step brings the restored state to the camera without moving time on. It
  // is left out while the manager's updates are switched off.
  if ((cameras->flags & camera::Manager::kFlagUpdateEnabled) != 0) cameras->Update(0.0f, cameras->currentSlot);
}

void CommandCamera::ScpCameraApply(Thread* /*thread*/) {
  // With a step of zero the controller's update runs at once, and no tween gains any time from it.
  if (camera::Controller* controller = CurrentController()) controller->Update(0.0f);
}

// ---- Off-screen clips ----

void CommandCamera::ScpCameraSetNearClip(Thread* thread) {
  // Argument 2 is a plain screen number here. It does not pass through SelectController, so the
  // current camera cannot be chosen this way.
  const int32_t screen = thread->GetArgInt(2);
  graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
  if (screen < 0 || screen >= kOffScreenCount || offScreen == nullptr) return;
  if (vrx::Camera* camera = offScreen->GetImpl().GetCamera(static_cast<uint32_t>(screen))) {
    const float nearClip = thread->GetArgFloat(1);
    // A perspective projection needs a near plane in front of the eye, so zero and negative values
    // are replaced. A positive value is kept, even one below the minimum.
    camera->nearClip = nearClip <= 0.0f ? kMinimumNearClip : nearClip;
  }
}

void CommandCamera::ScpCameraSetFarClip(Thread* thread) {
  const int32_t screen = thread->GetArgInt(2);
  graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
  if (screen < 0 || screen >= kOffScreenCount || offScreen == nullptr) return;
  if (vrx::Camera* camera = offScreen->GetImpl().GetCamera(static_cast<uint32_t>(screen))) {
    // Stored as given and effective without a tween; the script has to choose a value beyond the
    // near plane.
    camera->farClip = thread->GetArgFloat(1);
  }
}

// ---- Chara anchors and turns ----

void CommandCamera::ScpCameraMoveToChara(Thread* thread) { CameraMoveToChara(thread, true, false, false); }

void CommandCamera::ScpCameraMoveToCharaLocal(Thread* thread) { CameraMoveToChara(thread, true, true, false); }

// The one chara move here that takes no node: its offset starts at argument 2 and its selector is
// argument 7, where the other three have 3 and 8.
void CommandCamera::ScpCameraMoveEyeToChara(Thread* thread) { CameraMoveToChara(thread, false, false, true); }

void CommandCamera::ScpCameraMoveEyeToCharaLocal(Thread* thread) { CameraMoveToChara(thread, true, true, true); }

// Turns the camera to the script's angles, measured from the heading of the chara or battle area.
// Arguments: chr, three angles, time, easing, selector.
void CommandCamera::ScpCameraRotateToChara(Thread* thread) {
  camera::Controller* controller = SelectController(thread->GetArgInt(7));
  if (controller == nullptr) return;
  const uint32_t code = static_cast<uint32_t>(thread->GetArgInt(1));
  float yaw = 0.0f;
  bool resolved = false;
  // For this code the heading is asked of the battle side. If that gives no answer, the code is
  // tried as an actor like any other.
  if (code == battle::ScriptCommand::kCodeAreaCentre) {
    resolved = battle::ScriptCommand::ResolveTarget(code, nullptr, nullptr, nullptr, &yaw);
  }
  if (!resolved) {
    chara::Actor* chara = thread->GetActor(code);
    if (chara == nullptr) return;
    const Vector3 facing = vmath::Rotate(chara->GetTransform()->rotation, Vector3(0.0f, 0.0f, 1.0f));
    // The heading runs from +Z toward +X: facing +X gives a quarter turn, and facing -X gives
    // minus a quarter turn, which the next line makes 4.712.
    yaw = std::atan2(facing.x, facing.z);
    if (yaw < 0.0f) yaw += kCameraTwoPi;
    // A tiny negative heading plus a full turn can round to exactly two pi; this brings it back to
    // 0.
    if (yaw >= kCameraTwoPi) yaw -= kCameraTwoPi;
  }
  Vector3 angles = CameraArgDegrees(thread, 2);
  // Only the script's Y angle gets the heading added. The sum is not wrapped again, so a heading
  // of 270 and an argument of 180 ask for 450 degrees.
  angles.y += yaw;
  controller->Rotate(angles, thread->GetArgFloat(5), thread->GetArgInt(6));
}

// Turns the camera by where a point on the chara lies as seen from the focus. Arguments: chr, a
// point in the chara's space (2 to 4), pitch, side angle, time, easing, selector. The pitch comes
// from the point's height, the yaw from its heading.
void CommandCamera::ScpCameraTurnToChara(Thread* thread) {
  camera::Controller* controller = SelectController(thread->GetArgInt(9));
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (controller == nullptr || controller->data == nullptr || chara == nullptr) return;
  // The fourth component of 1 makes the matrix apply the chara's position as well as its rotation
  // and scale.
  const vmath::Vector4 world = chara->GetTransform()->worldMatrix * vmath::Vector4(CameraArgVector(thread, 2), 1.0f);
  Vector3 direction = world.GetXYZ() - controller->data->lookAt.current;
  const float length = vmath::Length(direction);
  // On the focus itself there is nothing to turn toward.
  if (!(length > 0.0f)) return;
  direction = direction * (1.0f / length);
  // Rounding can leave a normalized component slightly beyond 1, for which asin would give NaN,
  // hence the clamp.
  const float elevation = std::asin(std::clamp(direction.y, -1.0f, 1.0f));
  // The point's elevation is taken off the script's angle: 10 degrees asked and a point 30 degrees
  // up give a pitch of -20.
  const float pitch = thread->GetArgFloat(5) * vrx::kDegreesToRadians - elevation;
  const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  float yaw = controller->GetEulerAngles().y;
  // Straight above or below the focus no heading is given: the camera keeps its yaw.
  if (horizontal > 0.0f) {
    const float hx = direction.x / horizontal;
    const float hz = direction.z / horizontal;
    // The camera looks along its -Z axis, while charas face +Z in ScpCameraRotateToChara.
    const Vector3 forward = vmath::Rotate(CameraOrientation(*controller->data), Vector3(0.0f, 0.0f, -1.0f));
    const float forwardLength = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    // A camera looking straight up or down has no heading. The zeros avoid a division by zero and
    // make the side test below come out as 0, which picks the negative offset.
    const float fx = forwardLength > 0.0f ? forward.x / forwardLength : 0.0f;
    const float fz = forwardLength > 0.0f ? forward.z / forwardLength : 0.0f;
    const float offset = thread->GetArgFloat(6) * vrx::kDegreesToRadians;
    yaw = std::atan2(hx, hz);
    // Puts the side angle on the side the view already faces, which shortens the turn. With the
    // view along +X, the point toward +Z and an angle of 20, the test gives 1 * 1 - 0 * 0 = 1, so
    // the yaw is -20. As the view is along -Z, it ends at heading 160 instead of 200, nearer to
    // its present 90.
    yaw += hz * fx - fz * hx >= 0.0f ? -offset : offset;
  }
  // The roll is set to zero, so a tilted camera is levelled by this turn.
  controller->Rotate(Vector3(pitch, yaw, 0.0f), thread->GetArgFloat(7), thread->GetArgInt(8));
}

// ---- Following and paths ----

void CommandCamera::ScpCameraFollowNode(Thread* thread) {
  camera::Controller* controller = SelectController(thread->GetArgInt(6));
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (controller == nullptr || chara == nullptr) return;
  // An empty name needs no matching node, but the chara must still have a model with a root.
  const char* nodeName = thread->GetArgString(5);
  const vrx::ModelInstance* model = chara->GetModelInstance();
  const vrx::DAGNode* root = model != nullptr ? model->GetRoot() : nullptr;
  // Without the node the present follow stays as it is.
  if (root == nullptr || (nodeName[0] != '\0' && root->FindConst(nodeName) == nullptr)) return;
  controller->Follow(chara, nodeName, CameraArgVector(thread, 2));
}

void CommandCamera::ScpCameraStopFollow(Thread* thread) {
  if (camera::Controller* controller = SelectController(thread->GetArgInt(1))) controller->StopFollow();
}

void CommandCamera::ScpCameraBeginPath(Thread* thread) {
  if (camera::Controller* controller = SelectController(thread->GetArgInt(1))) controller->BeginPath();
}

void CommandCamera::ScpCameraPlayPath(Thread* thread) {
  if (camera::Controller* controller = SelectController(thread->GetArgInt(1))) controller->StartPath();
}

// ---- The field camera ----

void CommandCamera::ScpCameraEndFit(Thread* thread) {
  if (fieldmap::CameraController* field = FieldCamera()) field->StopFitTargets(thread->GetArgInt(1));
}

void CommandCamera::ScpCameraAddFitTarget(Thread* thread) {
  fieldmap::CameraController* field = FieldCamera();
  if (field == nullptr) return;
  // The code may name a group, in which case each member becomes a target with the same weight.
  vrx::Array<chara::Actor*> charas;
  CameraCharasOf(thread, static_cast<uint32_t>(thread->GetArgInt(1)), charas);
  const float weight = thread->GetArgFloat(2);
  for (chara::Actor* chara : charas) {
    // The model's transform is refreshed with a zero step before the chara is added, so the fit
    // starts from where it stands now without moving its animation on.
    chara->UpdateModelTransform(0.0f);
    field->AddFitTarget(chara, weight);
  }
}

void CommandCamera::ScpCameraRemoveFitTarget(Thread* thread) {
  fieldmap::CameraController* field = FieldCamera();
  if (field == nullptr) return;
  vrx::Array<chara::Actor*> charas;
  // The code is resolved again at this moment. If a group has changed since its members were
  // added, its present members are the ones removed.
  CameraCharasOf(thread, static_cast<uint32_t>(thread->GetArgInt(1)), charas);
  for (const chara::Actor* chara : charas) field->RemoveFitTarget(chara);
}

void CommandCamera::ScpCameraStartFit(Thread* thread) {
  fieldmap::CameraController* field = FieldCamera();
  if (field == nullptr) return;
  field->StartFitTargets(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgFloat(3),
                         thread->GetArgInt(4) != 0);
  // The zero step applies the fit right away instead of at the next regular update. Targets meant
  // to count in this first result have to be added before the command.
  field->UpdateFitTargets(0.0f);
}

void CommandCamera::ScpCameraStartRotationBlend(Thread* thread) {
  if (fieldmap::CameraController* field = FieldCamera()) {
    field->StartRotationBlend(thread->GetArgFloat(1), thread->GetArgInt(2));
  }
}

namespace {

// The innermost event frame's charas as the framings take them.
CharaList EventFrameCharas() {
  // The two arrays run in parallel: entry i of `skips` belongs to chara i. Their size is also the
  // limit passed to the call, and the loop reads no further than the count it returns.
  chara::Actor* charas[CharaList::kCapacity] = {};
  uint8_t skips[CharaList::kCapacity] = {};
  const uint32_t count = eventlink::FrameCharas(charas, skips, CharaList::kCapacity);
  CharaList list;
  for (uint32_t i = 0; i < count; ++i) list.Add(charas[i], skips[i]);
  return list;
}

}  // namespace

void CommandCamera::ScpCameraFrameEventCharas(Thread* thread) {
  if (fieldmap::CameraController* field = FieldCamera()) {
    field->FrameCharas(EventFrameCharas(), thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgInt(3));
  }
}

void CommandCamera::ScpCameraFrameConversation(Thread* thread) {
  if (fieldmap::CameraController* field = FieldCamera()) {
    field->FrameConversation(EventFrameCharas(), thread->GetArgFloat(1), thread->GetArgFloat(2),
                             thread->GetArgFloat(3));
  }
}

void CommandCamera::ScpCameraFrameLeaderAndTarget(Thread* thread) {
  if (fieldmap::CameraController* field = FieldCamera()) {
    // Unlike the two event framings, this one hands over no chara list, so it does not depend on a
    // running event.
    field->FrameNearObject(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgInt(3));
  }
}

void CommandCamera::ScpCameraSetCollision(Thread* thread) {
  fieldmap::CameraController* field = FieldCamera();
  // Written straight into the field camera's data, with any nonzero argument switching collision
  // on.
  if (field != nullptr && field->data != nullptr) field->data->collision = thread->GetArgInt(1) != 0;
}

void CommandCamera::ScpCameraSetBaseDistance(Thread* thread) {
  if (fieldmap::CameraController* field = FieldCamera()) {
    // The values arrive at the field camera as a follow speed, and no distance is written here.
    field->SetFollowSpeed(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgInt(3));
  }
}

void CommandCamera::ScpCameraSetLightEnabled(Thread* thread) {
  // The sense is reversed between script and light: the script passes 1 for on, the light takes
  // true for off.
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->playerLight.SetDisabled(thread->GetArgInt(1) == 0);
}

void CommandCamera::ScpCameraSetLightParam(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  vrx::PointLight& light = field->playerLight;
  // The script gives the three colour components, and the fourth is fixed at 1.
  light.color = vmath::Vector4(CameraArgVector(thread, 1), 1.0f);
  light.intensity = thread->GetArgFloat(4);
  light.radius = thread->GetArgFloat(5);
  // Both radii are set, so the animated one does not keep a value from the former radius.
  light.animatedRadius = light.radius;
  light.attenuation = thread->GetArgFloat(6);
}

void CommandCamera::ScpCameraReturnToField(Thread* thread) {
  const chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (chara == nullptr) return;
  // The chara's yaw is passed without conversion because the helper takes radians; the script's
  // pitch is in degrees. Time, easing and selector are arguments 3 to 5.
  CameraReturnToField(thread, thread->GetArgFloat(2) * vrx::kDegreesToRadians, chara->GetYaw(), 3);
}

void CommandCamera::ScpCameraReturnToFieldYaw(Thread* thread) {
  // The chara serves only as a condition here: without it nothing happens, but the yaw comes from
  // argument 3. That extra argument moves the time to 4.
  if (thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1))) == nullptr) return;
  CameraReturnToField(thread, thread->GetArgFloat(2) * vrx::kDegreesToRadians,
                      thread->GetArgFloat(3) * vrx::kDegreesToRadians, 4);
}

// ---- The camera manager ----

void CommandCamera::ScpCameraShake(Thread* thread) {
  // Fills one shake slot from the arguments: two offsets, an angle in degrees, fade-in, hold,
  // fade-out, flags, period and slot. A shake still running in that slot is overwritten and starts
  // again from zero.
  camera::Manager* cameras = camera::Manager::GetInstance();
  const int32_t slot = thread->GetArgInt(9);
  if (cameras == nullptr || slot < 0 || slot >= static_cast<int32_t>(camera::Manager::kShakeCount)) return;
  vrx::ShakeGenerator& shake = cameras->shakes[slot];
  const float fadeIn = thread->GetArgFloat(4);
  const float fadeOut = thread->GetArgFloat(6);
  const float period = thread->GetArgFloat(8);
  shake.flags = static_cast<uint32_t>(thread->GetArgInt(7));
  // Argument 5 is the time at full strength, not the total: 0.5 in, 2 held and 0.5 out make a
  // duration of 3.
  shake.duration = fadeIn + thread->GetArgFloat(5) + fadeOut;
  shake.elapsed = 0.0f;
  shake.fadeIn = fadeIn;
  shake.fadeOut = fadeOut;
  // A period of zero or less cannot describe a repeating motion, so the default takes its place.
  shake.period = period > 0.0f ? period : kDefaultShakePeriod;
  shake.phase = 0.0f;
  // The third component has no argument and stays 0; the fourth is the angle, converted to
  // radians.
  const float amplitude[4] = {thread->GetArgFloat(1), thread->GetArgFloat(2), 0.0f,
                              thread->GetArgFloat(3) * vrx::kDegreesToRadians};
  for (uint32_t i = 0; i < 4; ++i) {
    shake.amplitude[i] = amplitude[i];
    shake.currentAmplitude[i] = amplitude[i];
  }
  // Comes last, after the new amplitudes are in place, so that the first roll does not work with
  // those of the former shake.
  shake.RollAmplitudes(cameras->shakeRandom);
}

void CommandCamera::ScpCameraChange(Thread* thread) {
  camera::Manager* cameras = camera::Manager::GetInstance();
  const int32_t slot = thread->GetArgInt(1);
  // Slots other than 0 and 1 are ignored, which also keeps negative numbers away from the cast.
  if (cameras != nullptr && (slot == 0 || slot == 1)) cameras->ChangeCamera(static_cast<uint32_t>(slot));
}

void CommandCamera::ScpCameraGetDistance(Thread* thread) {
  const camera::Controller* controller = SelectController(thread->GetArgInt(1));
  // Gives the distance at this moment, which during a tween lies between start and goal. Without a
  // controller no result is set here.
  if (controller != nullptr && controller->data != nullptr) thread->SetResultFloat(controller->data->distance.current);
}

void CommandCamera::ScpCameraGetPitch(Thread* thread) {
  const camera::Controller* controller = SelectController(thread->GetArgInt(1));
  if (controller != nullptr && controller->data != nullptr) {
    // Converted back to degrees, so a script can save the value and later hand it to
    // ScpCameraSetPitch: 0.524 radians comes out as about 30.
    thread->SetResultFloat(controller->GetEulerAngles().x * vrx::kRadiansToDegrees);
  }
}

// ---- Battle ----

void CommandCamera::ScpCameraFocusBattleChara(Thread* thread) {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return;
  const uint32_t code = static_cast<uint32_t>(thread->GetArgInt(3));
  battle::Chara* focus = thread->GetBattleChara(code);
  // A code that names no battle chara falls back to the one now acting. With neither there is
  // nothing to focus on, and the command ends.
  if (focus == nullptr) focus = battles->actingChara;
  if (focus == nullptr) return;
  battle::FlowFocusCamera(focus, thread->GetArgInt(1) != 0, thread->GetArgFloat(2));
}

}  // namespace tenvo::script
