// The field camera: the orbit camera that walks the field with the party leader. It looks at a
// point above the leader, turns by the right stick, the camera keys and the mouse, eases back
// behind a moving leader, keeps its look position and eye out of the map's geometry, follows a
// locked target, resets behind the leader on its button and has a first-person view. Battle and
// the scripts frame groups of charas and conversations with it (fieldmap_camera_framing.cpp). The
// camera manager runs it as the controller of slot 0. Beside it: the player's camera options as
// speeds and the map's camera distance.
#pragma once

#include <cstdint>

#include "camera/camera_controller.h"
#include "core/templates/vrx_array.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}
namespace tenvo::script {
struct CharaList;
}

namespace tenvo::fieldmap {

class Player;

// What the field camera and the player controller read of the application, which sits above the
// field: the state bits of a basic action (keys and pad) and of an extended action, and the byte
// that blocks mouse camera input. The application installs it; unset entries answer 0 and false.
struct CameraInputLink {
  uint8_t (*actionInput)(int32_t action) = nullptr;
  uint8_t (*extActionInput)(int32_t action) = nullptr;
  bool (*mouseBlocked)() = nullptr;
  // An extended action's keys alone (the player's one-key shortcuts).
  uint8_t (*extActionKeys)(int32_t action) = nullptr;
};
// The last install wins; null removes the link. `link` is copied.
void InstallCameraInputLink(const CameraInputLink* link);
// The state bits of a basic or an extended action through the link.
uint8_t ReadActionInput(int32_t action);
uint8_t ReadExtActionInput(int32_t action);
uint8_t ReadExtActionKeys(int32_t action);

// Turn speeds of the player's options, in radians per second for the pad and as a factor of the
// mouse motion. Each bends at the option's default: pad pitch 3 gives 45 degrees per second, pad
// yaw 5 gives 160, the mouse's 14 gives 0.7. Without save data the defaults apply.
float GetPadPitchSpeed();
float GetPadYawSpeed();
float GetMousePitchSpeed();
float GetMouseYawSpeed();

// The orbit distance of the map: the field scene's camera distance, replaced by the camera
// distance of the active child scene's (else the field scene's) place row when that is above 0,
// plus the player's distance option (-1 at 0, 0 at 3, +2 at 10). Without a map, the rest
// distance plus the option.
float GetCameraCharaDistance();

class CameraController : public camera::Controller {
 public:
  static constexpr float kDefaultDistance = 5.0f;
  static constexpr float kDefaultLookHeight = 1.6f;
  static constexpr float kDefaultFollowSpeed = 16.0f;

  // Bits of `controlFlags`. Battle, the mini-games, the player and the script camera commands
  // set and clear them directly.
  static constexpr uint32_t kNoUserRotation = 0x1;
  // The look position is not written into the record.
  static constexpr uint32_t kLookAtFrozen = 0x2;
  // The record is left to scripts and other owners.
  static constexpr uint32_t kInactive = 0x8;
  static constexpr uint32_t kFitting = 0x10;
  static constexpr uint32_t kNoAutoPitch = 0x20;
  static constexpr uint32_t kNoAutoYaw = 0x40;
  static constexpr uint32_t kNoCameraReset = 0x80;
  static constexpr uint32_t kHomingFraming = 0x200;
  static constexpr uint32_t kFirstPerson = 0x400;

  // Values of `placement`.
  static constexpr int32_t kPlaceNone = 0;
  static constexpr int32_t kPlaceBehind = 1;
  static constexpr int32_t kPlaceKeepRotation = 2;

  // The reset's sound effect.
  static constexpr int32_t kResetSound = 40387;

  // The framing of a group of charas.
  static constexpr uint32_t kMaxFitTargets = 32;
  // The follow rate (per second) a smooth framing rises to.
  static constexpr float kFitRate = 6.0f;
  // Bounds of the framing distance a negative bound stands for, until a battle sets its own.
  static constexpr float kFitDefaultMinDistance = 4.5f;
  static constexpr float kFitDefaultMaxDistance = 40.0f;
  // StopFitTargets modes: 0 ends the framing, 1 keeps a running one, 2 empties the list only.
  static constexpr int32_t kStopFitEnd = 0;
  static constexpr int32_t kStopFitKeep = 1;
  static constexpr int32_t kStopFitEmpty = 2;

  // A chara kept in view by the framing. `actor` is null once the chara was removed; the box
  // it had when added then stands for it.
  struct FitTarget {
    chara::Actor* actor = nullptr;
    vmath::Vector3 boxMin{0.0f, 0.0f, 0.0f};
    vmath::Vector3 boxMax{0.0f, 0.0f, 0.0f};
    // The caller's; kept with the entry, not used by the framing.
    float weight = 0.0f;
  };

  // The field camera's half of a saved state, pushed beside the base record.
  struct FieldState {
    vmath::Quat pitch = vmath::Quat::Identity();
    vmath::Quat yaw = vmath::Quat::Identity();
    vmath::Vector3 lookOffset{0.0f, 0.0f, 0.0f};
    float charaDistance = 0.0f;
    float collisionDistance = 0.0f;
    uint32_t controlFlags = 0;
  };

  CameraController();

  void Reset() override;
  // One field frame; every per-frame quantity runs on the frame time divided by the game-speed
  // factor, the base record on the frame time itself. Nothing moves while a loading-thread job
  // rewrites the field scene (Manager::IsSceneChanging).
  void Update(float dt) override;
  // Lets go of a locked target that is going away; a fit target keeps its box.
  void OnActorRemoved(vrx::Actor* actor) override;
  // A turn at once also becomes the camera's own rotation.
  void Rotate(const vmath::Vector3& angles, float time, int32_t easing) override;
  void RotatePitchTo(const vmath::Quat& rotation, float time, int32_t easing) override;
  void RotateYawTo(const vmath::Quat& rotation, float time, int32_t easing) override;
  // The first state saved on a map keeps the map's own distance and look offset.
  void PushState() override;
  // With flag 4 the saved rotation, with flag 8 the saved distance; the look offset and control
  // flags always.
  void PopState(uint32_t flags, float time, int32_t easing) override;
  // Also clears every control flag and puts the look-at point on the look position.
  void ClearStates() override;

  // Puts distance, look offset and rest pitch at the values at once (a map load, a skipped story
  // event).
  void SetAtOnce(float distance, const vmath::Vector3& offset, float pitch);
  // The look position above the leader, out of the map's geometry; the record's look-at point
  // without a leader.
  vmath::Vector3 CalcLookPos(float dt);
  // Turns `pitch` and `yaw` towards the locked target or point (nothing when neither is set).
  void UpdateLockOn(vmath::Quat& pitch, vmath::Quat& yaw, vmath::Vector3 lookPoint, float sideShift, float dt,
                    bool snap);
  void UpdateFirstPerson(float dtf);
  // The orbit distance of this frame: `charaDistance` kept on the map's distance, pulled in while
  // the camera looks up from below.
  float CalcDistance(float dtf);

  // ---- Framing (fieldmap_camera_framing.cpp) ----
  // Adds a chara to the framed group with its present model box; a hidden chara (chara flag 0x1)
  // or a 33rd entry is ignored.
  void AddFitTarget(chara::Actor* chara, float weight);
  // Removes every entry of the chara, keeping the order of the others.
  void RemoveFitTarget(const chara::Actor* chara);
  // Frames the group over `duration` seconds (at once for 0) between the distances (negative:
  // the battle's bounds, 4.5 and 40 outside a battle); `smooth` eases in and out and follows at
  // a rising rate.
  void StartFitTargets(float duration, float minDistance, float maxDistance, bool smooth);
  // kStopFitEnd (or any mode while not framing) ends the framing and empties the list;
  // kStopFitKeep leaves a running framing alone; kStopFitEmpty empties the list only.
  void StopFitTargets(int32_t mode);
  // One framing step: the look-at point and distance towards the group's box, never closer to
  // the ground below than the collision radius. Nothing with an empty list.
  void UpdateFitTargets(float dt);
  // The centre of the group's box and the distance that shows it whole within the bounds. An
  // empty list gives the origin and leaves *distance alone.
  void CalcFitBounds(vmath::Vector3* centre, float* distance) const;
  // Whether the framing is still under way and its look-at point farther than `threshold`.
  bool IsFitMoving(float threshold) const;
  // Turns towards the nearest heading from which collision does not push the camera in.
  void StartRotationBlend(float time, int32_t easing);
  // Looks at the middle of the charas and the present look-at point, turning aside when the
  // camera would look along the move, and freezes the look-at point there.
  void FrameCharas(const script::CharaList& charas, float distance, float time, int32_t easing);
  // Frames a conversation at once from behind the leader towards the first chara of the list
  // (the speaker), at `height` above the leader's feet (1.65 for 0 or less), on the first free
  // heading near the framing, or at the largest free distance when every heading is blocked.
  void FrameConversation(const script::CharaList& charas, float distance, float fovDegrees, float height);
  // Looks at the middle of the leader and the marker of the look point in its reach, turning
  // aside as FrameCharas does; nothing without such a look point.
  void FrameNearObject(float distance, float time, int32_t easing);
  // A negative speed stands for the default (16 in a turn battle or while scenario flag 4 or 6 is
  // set, else 7).
  void SetFollowSpeed(float speed, float time, int32_t easing);
  // Whether the point stands between the eye and what the camera looks at.
  bool IsBetweenCameraAndLookAt(const vmath::Vector3& point) const;
  // An event battle begins: the offsets an event set stay while its camera still shows the
  // scene, else they are dropped so the battle frames the leader itself.
  void KeepEventOffsets(bool keep);

  // Not owned; set by the field map manager.
  Player* player = nullptr;
  vmath::Quat userPitch = vmath::Quat::Identity();
  vmath::Quat userYaw = vmath::Quat::Identity();
  vrx::Tween<float> charaDistance;
  // Radians.
  vrx::Tween<float> restPitch;
  // y: height of the look position above the leader; x: a sideways shift.
  vrx::Tween<vmath::Vector3> lookOffset;
  // Added to the look position above the leader while an event moves the field camera's aim
  // (written by the event camera commands, which come with the event script's camera offsets).
  vmath::Vector3 eventOffset{0.0f, 0.0f, 0.0f};
  vrx::Tween<float> followSpeed;
  vrx::Tween<float> lockBlend;
  vrx::Tween<float> resetBlend;
  vrx::Tween<vmath::Vector3> sideOffset;
  // Radians per second.
  vrx::Tween<float> maxTurnRate;
  vmath::Vector3 lookPos{0.0f, 0.0f, 0.0f};
  vmath::Quat resetYaw = vmath::Quat::Identity();
  float autoPitchDelay = 0.0f;
  float sideFreeFraction = 0.0f;
  vrx::Array<FieldState> savedFieldStates;
  float pitchOffset = 0.0f;
  // Not owned. lockPoint points at a holder whose first member is the position.
  chara::Actor* lockTarget = nullptr;
  const vmath::Vector3* lockPoint = nullptr;
  // Radians; 0 picks the pitch from the target.
  float lockPitch = 0.0f;
  uint32_t controlFlags = 0;
  FitTarget fitTargets[kMaxFitTargets];
  uint32_t fitTargetCount = 0;
  // Seconds.
  float fitDuration = 0.0f;
  float fitElapsed = 0.0f;
  float fitMinDistance = 0.0f;
  float fitMaxDistance = 0.0f;
  // What a negative framing bound stands for: the battle's bounds for its largest chara.
  float battleMinDistance = kFitDefaultMinDistance;
  float battleMaxDistance = kFitDefaultMaxDistance;
  // A copy of the record's tweens as a steering owner last set them (SaveTweenTargets).
  camera::CameraData savedTargets;
  void SaveTweenTargets() {
    if (data != nullptr) savedTargets = *data;
  }
  // What the framing wrote last.
  float fitAppliedDistance = 0.0f;
  vmath::Vector3 fitAppliedLookAt{0.0f, 0.0f, 0.0f};
  // The present leg of the framing.
  float fitStartDistance = 0.0f;
  float fitTargetDistance = 0.0f;
  vmath::Vector3 fitStartLookAt{0.0f, 0.0f, 0.0f};
  vmath::Vector3 fitTargetLookAt{0.0f, 0.0f, 0.0f};
  bool fitSmooth = true;
  vrx::Tween<float> fitRate;
  float lookHeight = kDefaultLookHeight;
  int32_t placement = kPlaceNone;
  float targetHoldTime = 0.0f;

 private:
  // 16 in a turn battle or while scenario flag 4 or 6 is set, else 7.
  static float DefaultFollowSpeed();
  // The leader, or null.
  chara::Actor* Leader() const;
  // The framings only ever bring the camera closer: both distances ease in to a shorter one.
  void FrameCloser(float distance, float time, int32_t easing);
  void WriteRotation(float dtf, bool mouseMoved);
  void StartReset(const vmath::Quat& heading);
};

}  // namespace tenvo::fieldmap
