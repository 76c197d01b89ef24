// Keeps a companion chara (the option) near another chara (its parent) at an offset in the
// parent's space: it idles facing the parent's way while close, follows with a speed and turn rate
// that grow with the distance when the parent has moved off, rises over what it overlaps and
// passes through the world while far behind. Owned by the option chara and stepped by its update.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {

class Actor;

// What the option set-up (Actor::SetOption) passes besides the parent and the offset.
struct OptionSettings {
  float followDistance = 0.0f;
  float minSpeed = 0.0f;
  float maxSpeed = 0.0f;
  float minTurnRate = 0.0f;
  float maxTurnRate = 0.0f;
  // At this distance from its goal the option follows at maxSpeed and turns at maxTurnRate; 0 or
  // less: at once.
  float fullSpeedDistance = 0.0f;
  float easeRate = 0.0f;  // per 1/30 s
  // Extra height taken while the option overlaps something; above 0 it also turns the test on.
  float riseHeight = 0.0f;
  uint32_t flags = 0;
};

class OptionController {
 public:
  struct OptionFlag {
    static constexpr uint32_t kKeepDrawFlag = 0x2;  // the parent's chara flag 0x2 is not copied
    // Follow when farther than followDistance from the goal (else: than followDistance +
    // offsetLengthXZ from the parent).
    static constexpr uint32_t kFromGoal = 0x4;
    static constexpr uint32_t kFaceParentWay = 0x8;  // while following, keep the parent's facing
    static constexpr uint32_t kNoAni = 0x10;
  };
  enum State : int32_t { kStateWait = 0, kStateFollow = 1 };

  explicit OptionController(Actor* option);
  // A chara that stops following collides with the world again, even when it fell far behind.
  ~OptionController();
  OptionController(const OptionController&) = delete;
  OptionController& operator=(const OptionController&) = delete;

  void Update(float dt);
  // Switching on from off plays the wait Ani afresh (unless kNoAni).
  void SetActive(bool on);
  // Puts the option at its offset point at once, facing the parent's way.
  void SnapToParent();
  static void StateWait(OptionController* self, float dt);
  static void StateFollow(OptionController* self, float dt);

  // The option's goal: the offset in the parent's world space.
  vmath::Vector3 GetGoal() const;

  vmath::Vector3 offset{0.0f, 0.0f, 0.0f};
  Actor* chara = nullptr;
  Actor* parent = nullptr;  // not owned
  vrx::StateMachine<OptionController, 2> stateMachine;
  float offsetLengthXZ = 0.0f;
  float offsetHeight = 0.0f;
  float heightBoost = 0.0f;
  float speed = 0.0f;
  OptionSettings settings;
  bool active = false;

 private:
  // The height wanted over obstacles: riseHeight while a capsule around the option overlaps
  // something other than itself and non-blocking colliders, else 0.
  float MeasureOverlap() const;
  // Ease weight of one frame at the settings' rate.
  float EaseWeight(float dt) const;
};

}  // namespace tenvo::chara
