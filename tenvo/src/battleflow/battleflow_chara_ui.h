// The per-chara UI slots of the battle (HP gauge, condition icon row, script selection), made once
// with the manager and reused. The widgets in a slot come with the chara UI.
#pragma once

#include <cstdint>

namespace tenvo::battle {

class Chara;

class CharaUiPool {
 public:
  static constexpr uint32_t kSlotCount = 70;

  struct Slot {
    const Chara* chara = nullptr;
  };

  Slot slots[kSlotCount];
};

}  // namespace tenvo::battle
