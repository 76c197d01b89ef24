/*
 * Registers one level's worth of experience for the members of the current party and adds the
 * defeated enemies to the save's battle record. Members who also have a chara in the battle get
 * result marks and, with an icon on the AT bar, bonuses. The caller's `done` flag guards against a
 * second grant; it is set before the managers are looked up, so a call that finds none is not
 * repeated.
 */
#include "battleflow/turn/battleflow_party_experience.h"

#include <algorithm>
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/atbar/battleflow_at_bonus.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kExpExcluded = 0x40;
constexpr uint32_t kExpNotFighting = 0x1 | 0x2;
constexpr int32_t kExpLevelCap = 120;
constexpr int32_t kExpResultExperience = 53;
constexpr int32_t kExpResultAtBonus = 54;
// The AT bonuses a member whose turn is on the bar receives, in this order.
constexpr int32_t kExpBonusKinds[] = {1, 3, 5, 9, 7};

// Null for a member without a chara in this battle, such as one in reserve; that member still gets
// experience, but no marks or bonuses.
Chara* ExpBattleCharaOf(const Manager& manager, int32_t chrId) {
  for (Chara* chara : manager.charas) {
    if (chara->actor != nullptr && chara->actor->chrId == static_cast<uint32_t>(chrId)) return chara;
  }
  return nullptr;
}

// The member's result marks and, when its turn is on the AT bar, the bonuses.
void ExpMarkBattleChara(Manager& manager, Chara* chara, bool gained) {
  const chara::Actor* actor = chara->actor;
  if (actor == nullptr || (actor->kind != chara::kCharaKindPlayer && actor->kind != chara::kCharaKindPartyMember) ||
      actor->IsGuestMember()) {
    return;
  }
  if (Object* object = chara->GetObject()) {
    // A member at the level cap gets code 54 without code 53, since the bonuses do not depend on
    // gaining experience.
    if (gained) object->AddResultCode(kExpResultExperience, nullptr);
    object->AddResultCode(kExpResultAtBonus, nullptr);
  }
  TurnATBar* bar = manager.atBar;
  TurnATBar::Icon* icon = bar != nullptr ? bar->FindIcon(chara, TurnATBar::kFindNotActorsFirst) : nullptr;
  // A null bar has already made `icon` null, so `bar` is valid when its bonus is read.
  if (icon == nullptr || bar->bonus == nullptr) return;
  for (const int32_t kind : kExpBonusKinds) bar->bonus->GiveBonus(chara, icon, kind, TurnATBonus::kGiveMerge);
}

}  // namespace

void GrantPartyLevelExperience(bool* done, int32_t enemyId, int32_t count) {
  // A null flag is treated as already done.
  if (done == nullptr || *done) return;
  *done = true;
  savedata::Manager* save = savedata::Manager::GetInstance();
  Manager* manager = Manager::GetInstance();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  if (save == nullptr) return;
  // Without a party the loop is skipped, but the defeated enemies are still recorded below.
  for (uint32_t i = 0; party != nullptr && i < party->count; ++i) {
    const fieldmap::PartyMember& member = party->entries[i];
    if ((member.flags & kExpExcluded) != 0) continue;
    // The entry's position counts as well as its flags: with a limit of 4, entry 3 can be
    // fighting, while entry 4 gains only as a reserve member.
    const bool fighting = (member.flags & kExpNotFighting) == 0 && static_cast<int32_t>(i) < party->memberLimit;
    if (!fighting && !party->IsReserveMember(member.chrId)) continue;
    const Status* roster = save->FindCharaRecord(static_cast<uint16_t>(member.chrId));
    const bool gains = roster != nullptr && roster->level < kExpLevelCap;
    if (gains) {
      // The gain is the step between two levels, whatever the member has already earned: with 1000
      // for the current level and 1300 for the next it is 300. Widening to 64 bits keeps the
      // subtraction from overflowing before the clamp.
      const int64_t gain =
          int64_t{Status::GetLevelExp(roster->chrId, roster->level + 1)} - Status::GetLevelExp(roster->chrId, roster->level);
      const auto amount = static_cast<int32_t>(std::clamp<int64_t>(gain, INT32_MIN, INT32_MAX));
      save->RegisterGainedExp(static_cast<uint32_t>(member.chrId), amount);
    }
    Chara* chara = manager != nullptr ? ExpBattleCharaOf(*manager, member.chrId) : nullptr;
    if (chara != nullptr) ExpMarkBattleChara(*manager, chara, gains);
  }
  if (enemyId == 0 || count == 0) return;
  if (!save->battleRecord.AddDefeated(static_cast<uint32_t>(enemyId), count)) {
    // The experience registered above stays; only the enemy entry and the registry update are
    // skipped.
    VRX_LOG(3, kMessageResultItemsFull);
    return;
  }
  save->UpdateMemberRegistry();
}

}  // namespace tenvo::battle
