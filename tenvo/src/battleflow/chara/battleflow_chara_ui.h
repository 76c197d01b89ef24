// The per-chara UI slots of the battle (HP gauge, condition icon row, script selection, skill work
// record), made once with the manager (Manager::CreateCharaUiPool) and reused by every chara that
// takes a slot; the battle manager's UI update steps each slot's gauge and icon row.
#pragma once

#include <cstdint>

#include "battle/manager/battle_hud_slot.h"

namespace tenvo::battle {

class CharaUiPool {
 public:
  static constexpr uint32_t kSlotCount = 70;

  // Makes every slot's HP gauge and condition icon row (mode 0, under its gauge).
  void CreateWidgets();
  // The first free slot; null when all are taken.
  HudSlot* FindFree();
  // The slot `chara` holds; null for none.
  HudSlot* FindOf(const Chara* chara);

  HudSlot slots[kSlotCount];
};

}  // namespace tenvo::battle
