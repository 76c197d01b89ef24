/*
 * Answers the charas' turn-order and bonus queries from the bar's arrays and sets the delay of an
 * idle turn. A place in the preset order wins over the computed delay: MoveToIdleDelay asks
 * GetFixedOrderDelay, which scales the index from FindFixedOrder, and calls ComputeDelay only for
 * an unlisted chara.
 */
#include "battleflow/battleflow_at_bar.h"

#include "battle/battle_object.h"
#include "battleflow/battleflow_chara.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {

const int32_t* TurnATBonus::GetBonusValue(const Chara* chara, int32_t effect) const {
  if (!active || chara == nullptr) return nullptr;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BattleSysTable* table = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  if (table == nullptr) return nullptr;
  for (const Held& bonus : held) {
    // The row lookup takes a uint8_t, so without the upper bound kind 257 would wrap to row 1.
    if (bonus.chara != chara || bonus.kind <= 0 || bonus.kind > 0xFF) continue;
    const datatable::ATBonusParam* row = table->FindATBonus(static_cast<uint8_t>(bonus.kind));
    if (row == nullptr || row->effect != effect) continue;
    const Object* object = chara->GetObject();
    // Points into the table row, not at a copy; a chara without an object gets the enemy value.
    return object != nullptr && object->IsPlayerSide(true) ? &row->playerValue : &row->enemyValue;
  }
  return nullptr;
}

int32_t TurnATBar::FindFixedOrder(uint32_t chrId) const {
  for (uint32_t i = 0; i < fixedOrder.GetCount(); ++i) {
    if (fixedOrder[i] == chrId) return static_cast<int32_t>(i);
  }
  return -1;
}

bool TurnATBar::GetFixedOrderDelay(uint32_t chrId, float* delay) const {
  const int32_t index = FindFixedOrder(chrId);
  // Leaves *delay untouched when unlisted; index 2 gives 30.
  if (index < 0) return false;
  *delay = static_cast<float>(index + 1) * kFixedOrderStep;
  return true;
}

bool TurnATBar::HasIcon(const Chara* chara) const {
  for (const Chara* icon : icons) {
    if (icon == chara) return true;
  }
  return false;
}

void TurnATBar::MoveToIdleDelay(Chara* chara) {
  if (chara == nullptr) return;
  float delay = 0.0f;
  if (!GetFixedOrderDelay(chara->chrId, &delay)) delay = chara->ComputeDelay(nullptr, false, false, nullptr);
  chara->atDelay = delay;
}

}  // namespace tenvo::battle
