// The turn order bar of a turn battle as the battle charas read it: the charas that hold turns on
// it, the preset order that overrides the computed delays, and the AT bonuses riding on the turns.
// The bar's drawing, its icons' motion and the bonus draws come with the battle flow's HUD.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

namespace tenvo::battle {

class Chara;

// The AT bonuses of the bar's turns, as the charas read them during their own turn.
class TurnATBonus {
 public:
  static constexpr uint32_t kMaxBonuses = 228;
  // One bonus a chara holds: an ATBonusParam row id.
  struct Held {
    Chara* chara = nullptr;
    int32_t kind = 0;
  };

  // The value of the bonus with `effect` that `chara` holds while the bonus effects may be
  // queried (its turn runs); null when it holds none or without the battle-system table.
  const int32_t* GetBonusValue(const Chara* chara, int32_t effect) const;

  // Set while the acting chara's turn runs.
  bool active = false;
  vrx::FixedArray<Held, kMaxBonuses> held;
};

class TurnATBar {
 public:
  static constexpr uint32_t kMaxEntries = 70;
  // The delay of position i of the preset order: (i + 1) x 10.
  static constexpr float kFixedOrderStep = 10.0f;

  // The position of `chrId` in the preset order; -1 when it is not listed.
  int32_t FindFixedOrder(uint32_t chrId) const;
  // The delay the preset order gives `chrId`; false when it is not listed.
  bool GetFixedOrderDelay(uint32_t chrId, float* delay) const;
  // Whether `chara` holds a turn on the bar.
  bool HasIcon(const Chara* chara) const;
  // Moves the chara's turn to the delay of an action without a skill (the preset order's delay
  // when it is listed). The icons' glide comes with the bar's HUD.
  void MoveToIdleDelay(Chara* chara);

  // The charas' chrids in the preset order.
  vrx::FixedArray<uint32_t, kMaxEntries> fixedOrder;
  // The charas holding turns, in bar order.
  vrx::FixedArray<Chara*, kMaxEntries> icons;
  TurnATBonus bonus;
};

}  // namespace tenvo::battle
