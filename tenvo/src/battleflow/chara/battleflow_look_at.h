// The battle chara's look-at driver: while its command is entered the chara looks at the target
// cursor, otherwise at the nearest opponent in front of it, through its actor's look controller.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

struct LookAtDriver {
  // States: nothing, the target cursor, the nearest opponent in front.
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateCursor = 1;
  static constexpr int32_t kStateOpponent = 2;
  // How far from the facing a look may turn (70 degrees), the head height of a model without a
  // "Head" node, how far the cursor must move before the head follows, and the blend time.
  static constexpr float kLookArc = 1.2217305f;
  static constexpr float kDefaultHeadHeight = 1.7f;
  static constexpr float kMinCursorMove = 0.1f;
  static constexpr float kBlendTime = 0.1f;

  explicit LookAtDriver(chara::Actor* actor);
  // Look IK back over 0.2 s, the chara's look flag cleared, no target, state 0.
  void Stop();
  // The nearest living opponent within kLookArc of the chara's facing; null when none.
  chara::Actor* FindFrontOpponent() const;

  vrx::StateMachine<LookAtDriver, 3> states;
  chara::Actor* actor = nullptr;
  // The opponent looked at in state 2.
  chara::Actor* target = nullptr;
  // The cursor point looked at last in state 1.
  vmath::Vector3 lastPoint{0.0f, 0.0f, 0.0f};
  uint8_t enabled = 1;

 private:
  static void StateCursor(LookAtDriver* driver, float dt);
  static void StateOpponent(LookAtDriver* driver, float dt);
  // Only while an opponent is looked at: the look IK is let go.
  void StopLooking();
};

}  // namespace tenvo::battle
