// Walks one chara over the ground: to a point, along a curve, as a ballistic jump, by a timed
// tween, along a direction or after another chara, with speed ramps, turning, the locomotion Ani
// of the move, and stopping, waiting and going on when it meets other charas. Owned by the chara
// (every kind but the sub and menu charas) and stepped by its update before the turn controller.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "chara/motion/chara_hermite.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Actor;
class BoxCollider;
namespace collision {
struct HitResult;
}
}  // namespace vrx

namespace tenvo::chara {

class Actor;

class MoveController {
 public:
  // The move's flags; scripts, field charas and battle code pass these values unchanged.
  struct MoveFlags {
    static constexpr uint32_t CHR_MOVE_FLAG_POINT = 0x1;
    static constexpr uint32_t CHR_MOVE_FLAG_CURVE = 0x2;
    // A closed curve: no arrival at its end point, no end clip.
    static constexpr uint32_t CHR_MOVE_FLAG_LOOP = 0x4;
    // Hits only add to the push sum.
    static constexpr uint32_t CHR_MOVE_FLAG_NO_COLLISION = 0x8;
    static constexpr uint32_t CHR_MOVE_FLAG_STOP_ON_HIT = 0x10;
    // Both ends of the chara's body stay on the curve.
    static constexpr uint32_t CHR_MOVE_FLAG_BODY = 0x20;
    static constexpr uint32_t CHR_MOVE_FLAG_NO_TURN = 0x40;
    static constexpr uint32_t CHR_MOVE_FLAG_NO_ACCEL = 0x80;
    static constexpr uint32_t CHR_MOVE_FLAG_JUMP = 0x100;
    static constexpr uint32_t CHR_MOVE_FLAG_JUMP_CEILING = 0x200;
    static constexpr uint32_t CHR_MOVE_FLAG_BACKWARD = 0x400;
    static constexpr uint32_t CHR_MOVE_FLAG_TIMED = 0x800;
    // Internal: halt once the speed factor has reached 0.
    static constexpr uint32_t kStopping = 0x1000;
    static constexpr uint32_t CHR_MOVE_FLAG_USE_VECTOR = 0x2000;
    static constexpr uint32_t CHR_MOVE_FLAG_TIMED_DECEL = 0x4000;
    // Internal: Update does nothing until Resume.
    static constexpr uint32_t kHalted = 0x8000;
    static constexpr uint32_t CHR_MOVE_FLAG_SYNC_ANI_SPEED = 0x20000;
    static constexpr uint32_t CHR_MOVE_FLAG_RESTORE_TURN = 0x40000;
    static constexpr uint32_t CHR_MOVE_FLAG_FOLLOW = 0x80000;
    // A yielding NPC: pushed more than 1 from where it stopped, it goes on at once.
    static constexpr uint32_t CHR_MOVE_FLAG_YIELD = 0x100000;
    static constexpr uint32_t CHR_MOVE_FLAG_GROUND = 0x200000;
    static constexpr uint32_t CHR_MOVE_FLAG_END_ANI_OPTION = 0x400000;
    static constexpr uint32_t CHR_MOVE_FLAG_KEEP_END_ANI = 0x800000;
    static constexpr uint32_t CHR_MOVE_FLAG_USE_FACING = 0x2000000;
    static constexpr uint32_t CHR_MOVE_FLAG_NO_START_ANI = 0x4000000;
    static constexpr uint32_t CHR_MOVE_FLAG_NO_END_ANI = 0x8000000;
    // Point, curve, jump or follow: the controller is moving.
    static constexpr uint32_t kMoving = 0x80103;
  };

  // Which locomotion Ani the move plays.
  enum AniMode : int32_t {
    kAniModeNone = 0,
    kAniModeWalk = 1,
    kAniModeRun = 2,
    kAniModeDash = 3,
    kAniModeSprint = 4,
    kAniModeWalkBack = 5,
    kAniModeBySpeed = 6,
  };

  enum State : int32_t { kStateIdle = 0, kStateMove = 1, kStateWait = 2 };

  // The chara a follow move keeps up with, at an offset in its model space.
  struct FollowTarget {
    MoveController* owner = nullptr;
    Actor* target = nullptr;
    vmath::Vector4 offset{0.0f, 0.0f, 0.0f, 1.0f};
    float speed = 0.0f;
    float phase = 0.0f;
    float lastGap = 0.0f;
    float stuckTime = 0.0f;
  };

  // The turn Cancel gives back to the turn controller under CHR_MOVE_FLAG_RESTORE_TURN.
  struct SavedTurn {
    float yaw = 0.0f;
    float speedOrTime = 0.0f;
    float aniThreshold = 0.0f;
    int32_t easing = 0;
  };

  explicit MoveController(Actor* chara);
  ~MoveController();
  MoveController(const MoveController&) = delete;
  MoveController& operator=(const MoveController&) = delete;

  // Starts a move; the caller has set what the move reads (target, currentPath, followTarget,
  // jumpHeight, gravity, arriveTolerance, convoySpacing, pathStartRatio, the two function names).
  // A speed of 0 without a jump puts the chara at the destination at once.
  void Move(float speed, float turnSpeed, int32_t aniMode, uint32_t flags);
  // Plays the wait Ani (point and curve moves with an Ani mode), then Cancel.
  void Stop(float blendTime);
  // Ends the move without an Ani.
  void Cancel();
  void SetAccelDecel(float accelTime, float decelTime);
  // Slows a running move to a speed of 0 over `time` (0 or less: at once), where it arrives: a
  // point or curve move ends there as at its end point.
  void Decelerate(float time);
  // A time above 0 slows the mover to a halt over that time; 0 or less halts it at once, with the
  // charas it follows and that follow it.
  void Pause(float time);
  void Resume(float accelTime, bool restart);
  // The embedded curve emptied, starting at the chara (on the ground when asked), made current.
  void ResetPath(bool snapToGround);
  // A random ground point within `radius` of `centre` becomes the target; false after 100 misses.
  bool PickRandomPointNear(const vmath::Vector3& centre, float radius);
  // A move along a curve the chara does not own (a path of the field): from `start` as a fraction
  // of its length (negative: the nearest point), keeping `spacing` behind charas ahead on it. The
  // target becomes the path's end in the direction of the speed (unless locked). The start holds
  // for this move only; a later curve move starts at its nearest point again.
  void MoveAlongPath(Hermite* curve, float start, float spacing, float moveSpeed, float moveTurnSpeed, int32_t mode,
                     uint32_t moveFlags);
  // A trigger box on the chara's model: only charas standing on the curve stop the mover then.
  void SetPushBox(const vmath::Vector3& offset, const vmath::Vector3& halfExtents);
  void Update(float dt);
  // Every hit of one of the chara's colliders.
  void OnCollision(vrx::Actor* other, const vrx::collision::HitResult& hit);
  float GetRemainingDistance() const;
  // Whether the other chara stands in front of this one, within both radii and 0.5.
  bool IsBlockedBy(Actor* other) const;
  // The locomotion clips.
  void SelectLocomotionAni(int32_t aniMode, float speed, bool allowStartAni);
  bool IsStartAniPlaying() const;
  bool PlayEndAni();
  // Forgets a chara being destroyed as blocker, follow target and curve owner.
  void OnActorRemoved(const Actor* removed);
  // The push box goes with the model instance that holds it.
  void ForgetPushBox() { pushBox = nullptr; }
  bool IsMoving() const { return (flags & MoveFlags::kMoving) != 0; }
  bool IsHalted() const { return (flags & MoveFlags::kHalted) != 0; }

  FollowTarget* followTarget = nullptr;  // owned
  Actor* owner = nullptr;
  Actor* blocker = nullptr;
  vmath::Vector3 target{0.0f, 0.0f, 0.0f};
  vmath::Vector3 lastPosition{0.0f, 0.0f, 0.0f};
  vmath::Vector3 direction{0.0f, 0.0f, 0.0f};
  vmath::Vector3 pushAccumulator{0.0f, 0.0f, 0.0f};
  vmath::Vector3 blockPosition{0.0f, 0.0f, 0.0f};
  Hermite path;
  Hermite* currentPath = nullptr;
  float pathPosition = 0.0f;
  vrx::Tween<float> speedRamp;
  vrx::Tween<float> turnRamp;
  vrx::Tween<vmath::Vector3> timedMove;
  float lastAutoSpeed = 0.0f;
  float pathStartRatio = -1.0f;
  float pathSpeedScale = 1.0f;
  float speed = 0.0f;
  float turnSpeed = 0.0f;
  float accelTime = 0.0f;
  float decelTime = 0.0f;
  float vectorDistance = 0.0f;
  float arriveTolerance = 0.0f;
  float jumpHeight = 0.0f;
  float verticalSpeed = 0.0f;
  float gravity = 0.0f;
  float timeToApex = 0.0f;
  float convoySpacing = 0.0f;
  float startYaw = 0.0f;
  int32_t aniMode = kAniModeNone;
  int32_t lastAutoAni = -1;
  uint32_t flags = 0;
  bool inMove = false;
  vrx::Tween<float> speedFactor;
  float bumpDecelTime = 0.0f;
  float waitTimer = 0.0f;
  float waitLimit = 3.0f;
  float resumeAccelTime = 0.0f;
  vrx::StaticString<64> bumpFunction;
  vrx::StaticString<64> resumeFunction;
  // Speed range low and high, clip speed at low and at high.
  float aniSpeedSync[4] = {};
  SavedTurn savedTurn;
  vrx::BoxCollider* pushBox = nullptr;  // held by the chara's model instance
  vrx::StateMachine<MoveController, 3> stateMachine;
  bool resumed = false;
  bool endAniPlayed = false;

 private:
  static void RunStateMove(MoveController* self, float dt) { self->StateMove(dt); }
  static void RunStateWait(MoveController* self, float dt) { self->StateWait(dt); }
  static void RunStateChanged(MoveController* self, int32_t oldState, int32_t newState) {
    self->OnStateChanged(oldState, newState);
  }
  void StateMove(float dt);
  void StateWait(float dt);
  void OnStateChanged(int32_t oldState, int32_t newState);
  // Entered afresh even when it runs (first-frame work again).
  void RestartState(int32_t state) { stateMachine.Reset(state); }
  void ChangeState(int32_t state) { stateMachine.ChangeState(state); }

  void StartCurve();
  void SetUpJump(const vmath::Vector3& destination);
  vmath::Vector3 Destination() const;
  void UpdatePointMove(float dt);
  void UpdatePathMove(float dt);
  void UpdateBodyPathMove(float dt);
  void UpdateFollow(float dt);
  bool CheckPathEnd(float tolerance);
  void SyncAniSpeed();
  // Where the chara stands, and writing it (previous position too with `warp`).
  vmath::Vector3 Position() const;
  void SetPosition(const vmath::Vector3& position, bool warp);
  void FinishStep();
  void PlayWaitAni(float blend);
  // The function ANI_THREAD_0 runs, "" when none.
  const char* RunningAni() const;
  bool Follows(const Actor* chara) const;
  Actor* FollowedChara() const;
  void RunScriptFunction(const char* name);
  float WorldPushBoxHalfX() const;
};

inline constexpr char kMessageMoveVectorRefused[] =
    "moveコマンド：CHR_MOVE_FLAG_USE_VECTOR は jump, curve には使えません。(%d:%s)";
inline constexpr char kMessageMoveFunctionMissing[] = "スクリプト関数名が不正 (%s)";

}  // namespace tenvo::chara
