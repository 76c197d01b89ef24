// The turn loop of a turn battle: it picks the chara whose turn comes next, opens its command
// input or lets it pass, waits for the action and what it left behind, decides how the battle goes
// on and ends the turn. The field and the charas read its state number; the slots, their steps and
// the operations below are defined with the battle flow.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace tenvo::battle {

class Chara;

struct TurnState {
  // The slots of the loop; a state number is a slot.
  enum Slot : int32_t {
    kSlotNone = 0,
    kSlotBraveStart = 1,
    kSlotTurnBegin = 2,
    kSlotWaitInsert = 3,
    kSlotCommandBegin = 4,
    kSlotWaitReaction = 5,
    kSlotActionStart = 6,
    kSlotAction = 7,
    kSlotActionEnd = 8,
    kSlotWaitInsertQueue = 10,
    kSlotCheckResult = 11,
    kSlotTurnEnd = 12,
    kSlotEscape = 13,
    kSlotForcedEnd = 14,
    kSlotGameOver = 15,
    kSlotVictory = 16,
    kSlotWaitNextWave = 17,
    kSlotCount = 18,
  };
  // States the charas test.
  static constexpr int32_t kStateIdle = kSlotNone;
  static constexpr int32_t kStateAct = kSlotCommandBegin;

  // How the battle ended (`result`); an outcome a script forces (`forcedResult`) takes 1, 2 or 5.
  static constexpr int32_t kResultRunning = 0;
  static constexpr int32_t kResultVictory = 1;
  static constexpr int32_t kResultDefeat = 2;
  static constexpr int32_t kResultEscape = 3;
  static constexpr int32_t kResultForcedEnd = 4;
  static constexpr int32_t kResultAllowedDefeat = 5;

  // The turn battle's loop begins (the manager's turn-battle state): the results and the chara
  // cleared, the brave start or the end of an action requested, and the insert wait pushed when
  // inserts are queued.
  void Start(bool bravePending);
  // One frame of the loop; `state` follows the slot that ran.
  void Update(float dt);
  // The turn battle ends: the loop goes idle and forgets its chara.
  void Stop();
  // What the outcome script command stores: 1, 2 or 5, anything else 0.
  void SetForcedResult(int32_t outcome);

  // The slot last run (0 while idle), as the charas and the field read it.
  int32_t state = kStateIdle;
  vrx::StateMachine<TurnState, kSlotCount> machine;
  int32_t result = kResultRunning;
  int32_t forcedResult = kResultRunning;
  // The chara whose turn runs (not owned); null between battles.
  Chara* chara = nullptr;
};

inline constexpr char kMessageTurnSceneLeftOver[] = "エラー：Mayaシーンが解放されていません";

}  // namespace tenvo::battle
