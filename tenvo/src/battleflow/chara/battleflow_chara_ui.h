// The per-chara UI slots of the battle (HP gauge, condition icon row, script selection, skill work
// record), made once with the manager (Manager::CreateCharaUiPool) and reused by every chara that
// takes a slot. Drawing the widgets of a slot waits on the battle HUD's HP gauges and icon rows.
#pragma once

#include <cstdint>

#include "battle/manager/battle_hud_slot.h"

namespace tenvo::battle {

class CharaUiPool {
 public:
  static constexpr uint32_t kSlotCount = 70;

  // The first free slot; null when all are taken.
  HudSlot* FindFree();
  // The slot `chara` holds; null for none.
  HudSlot* FindOf(const Chara* chara);

  HudSlot slots[kSlotCount];
};

}  // namespace tenvo::battle
