// Turns one chara about the vertical axis to a wanted yaw, over a time or at an angular speed, and
// plays the turn Ani that fits the angle and side of the turn with its speed fitted to the turn
// time. Owned by the chara (every kind but the sub and menu charas) and stepped by its update.
#pragma once

#include <cstdint>

#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {

class Actor;

class TurnController {
 public:
  // Bits of `flags`, the flags of the running turn.
  struct TurnFlag {
    static constexpr uint32_t kTurning = 0x1;
    static constexpr uint32_t kNoAni = 0x2;
    // Each frame TurnTowards with `turnRate`; over once within 2 degrees.
    static constexpr uint32_t kByRate = 0x4;
    // TurnToYaw's second argument is the duration, not an angular speed.
    static constexpr uint32_t kDuration = 0x8;
    static constexpr uint32_t kAniThread1 = 0x10;
    // TurnToYaw adds the yaw to the current one and turns through the yaw tween (any size).
    static constexpr uint32_t kRelative = 0x20;
    // The turn Ani is left running when the turn ends.
    static constexpr uint32_t kKeepAni = 0x80;
  };

  explicit TurnController(Actor* chara);

  // A turn to `yaw` (radians). `speedOrTime` 0 or less turns at once; else it is the duration
  // with kDuration and an angular speed (radians per second) otherwise. `easing` -1 keeps the
  // tween's easing; a turn of more than `aniThreshold` (radians) plays a turn Ani.
  void TurnToYaw(float yaw, float speedOrTime, uint32_t turnFlags, int32_t easing, float aniThreshold);
  // A turn to a rotation over `time`; with kRelative `wanted` is relative to the current rotation
  // and is replaced, in the caller's variable too, by the absolute one.
  void StartTurn(vmath::Quat& wanted, float time, uint32_t turnFlags, int32_t easing, float aniThreshold);
  void Update(float dt);
  // Ends the turn Ani this turn started, unless the flags keep it: on ANI_THREAD_1 the function
  // stops, on ANI_THREAD_0 the wait Ani takes over.
  void StopTurnAni();
  bool IsTurning() const { return (flags & TurnFlag::kTurning) != 0; }
  // How far the running rotation fade has come, 0 to 1: a fade without time is 1 once its elapsed
  // time equals it and 0 otherwise.
  float GetTurnProgress() const;

  // Chooses the turn Ani for turning `chara` toward `direction` by the angle and side, fits its
  // speed to `time` and plays it on `thread`; its name goes to `nameOut` when given.
  static void PlayTurnAni(Actor* chara, const vmath::Vector3& direction, float blendTime, float time,
                          uint32_t aniFlags, int32_t thread, vrx::StaticString<32>* nameOut);

  Actor* owner = nullptr;
  vrx::Tween<vmath::Quat> rotationTween;
  vrx::Tween<float> yawTween;
  float turnRate = 0.0f;
  uint32_t flags = 0;
  vrx::StaticString<32> turnAniName;  // empty when the turn started none

 private:
  // The thread the turn Ani runs on.
  uint32_t AniThread() const;
  // Whether that thread runs a function named like the turn Ani.
  bool IsTurnAniRunning() const;
};

}  // namespace tenvo::chara
