// Fast-forward mode: the on/off state of running the game faster than real time, a small animated
// indicator (UI layout 91) shown while it is on, and the speed factor the in-game state
// multiplies the frame time by. The factor follows the turn battle or the field battle's state and
// the two speed settings of the system settings. The "highspeed" binding toggles it (on a pad
// only in a chord), as does a click on the message window's fast-forward icon; scripts turn it off
// and lock it, and brave attacks suspend it.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace vrx::ui {
class Layout;
}

namespace tenvo {

// The inputs bound to an action as input codes (-1: none): the key and the second key, queried
// with the keyboard alias, and the pad button, queried without.
struct ActionInputs {
  int32_t key = -1;
  int32_t keySub = -1;
  int32_t pad = -1;
};
// Answers the inputs of an action from the key configuration.
using ActionInputQuery = ActionInputs (*)(int32_t action);

// The actions the toggle reads.
inline constexpr int32_t kActionSubCommand = 59;
inline constexpr int32_t kActionHighSpeed = 70;
inline constexpr int32_t kActionHideMessage = 72;

class SpeedUpIndicator {
 public:
  static constexpr int32_t kStateOff = 0;
  static constexpr int32_t kStateOn = 1;
  static constexpr int32_t kStateTurningOff = 2;
  static constexpr int32_t kLayoutId = 91;
  // The speed settings' places in the system settings block.
  static constexpr uint32_t kFieldSpeedSetting = 42;
  static constexpr uint32_t kBattleSpeedSetting = 43;

  SpeedUpIndicator();
  // Releases the layout.
  ~SpeedUpIndicator();
  SpeedUpIndicator(const SpeedUpIndicator&) = delete;
  SpeedUpIndicator& operator=(const SpeedUpIndicator&) = delete;

  // Creates the indicator's layout (group mask 3072, hidden), starts its "loop" clip and keeps
  // the query the toggle reads its bindings through.
  void Initialize(ActionInputQuery bindings);
  // One frame of the state machine with the (already scaled) frame time.
  void Update(float dt);

  // 1 while off or suspended; in a turn battle the battle setting gives 3, 4 or 2; on the field
  // while the field battle is in its state 2 the field setting gives 1, 1.5 or 2; otherwise 2.
  float GetSpeedRate() const;
  // Whether the player asked for a toggle this frame.
  bool IsToggleRequested() const;
  // The script command: a mode that is on starts turning off.
  void TurnOff();
  // The script command: toggling is refused while locked, and locking turns the mode off.
  void Lock(bool lock);
  int32_t GetState() const { return stateMachine.GetCurrentState(); }

  vrx::ui::Layout* layout = nullptr;
  vrx::StateMachine<SpeedUpIndicator, 3> stateMachine;
  uint8_t locked = 0;
  // Set around a brave attack: the factor is 1 meanwhile.
  uint8_t suspended = 0;

 private:
  static void StateOff(SpeedUpIndicator* self, float dt);
  static void StateOn(SpeedUpIndicator* self, float dt);
  static void StateTurningOff(SpeedUpIndicator* self, float dt);

  ActionInputQuery bindings_ = nullptr;
};

}  // namespace tenvo
