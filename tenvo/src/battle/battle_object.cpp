/*
 * Reads a combat entity's values from its status record and its own fields, and clears what a
 * battle leaves on it. The status may be null: values stored there then read as 0, and the entity
 * doesn't count as dead.
 */
#include "battle/battle_object.h"

#include <algorithm>

#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"

namespace tenvo::battle {

bool Object::IsDead() const { return status_ != nullptr && status_->maxHp >= 1 && status_->hp <= 0; }

int32_t Object::GetParam(uint32_t id) const {
  const int32_t hp = status_ != nullptr ? status_->hp : 0;
  const int32_t maxHp = status_ != nullptr ? status_->maxHp : 0;
  switch (id) {
    case kParamHp: return hp;
    case kParamMaxHp: return maxHp;
    case kParamHpPercent: {
      if (hp <= 0 || maxHp <= 0) return 0;
      // The product is taken in 64 bits because 30,000,000 HP times 100 would overflow 32.
      const auto percent = static_cast<int32_t>(static_cast<int64_t>(hp) * 100 / maxHp);
      // An entity with HP left never reads as 0 percent: 3 of 1000 HP divides down to 0 and is
      // returned as 1.
      return percent < 1 ? 1 : percent;
    }
    case kParamLevel: return status_ != nullptr ? status_->level : 0;
    // Condition ups and downs on these wait on the condition rules.
    case kParamStr: return status_ != nullptr ? std::max(status_->str, 0) : 0;
    case kParamDef: return status_ != nullptr ? std::max(status_->def, 0) : 0;
    case kParamAts: return status_ != nullptr ? std::max(status_->ats, 0) : 0;
    case kParamAdf: return status_ != nullptr ? std::max(status_->adf, 0) : 0;
    // This value and the next are returned as stored, while the neighbouring ones are raised to 0
    // when negative.
    case 15: return status_ != nullptr ? status_->dex : 0;
    case 16: return status_ != nullptr ? status_->agl : 0;
    case 20: return status_ != nullptr ? std::max(status_->accuracy, 0) : 0;
    case 21: return status_ != nullptr ? std::max(status_->evasion, 0) : 0;
    case 22: return status_ != nullptr ? std::max(status_->magicEvasion, 0) : 0;
    case 23: return status_ != nullptr ? std::max(status_->critical, 0) : 0;
    case kParamEp: return ep;
    case kParamCp: return cp;
    case kParamSpd: return spd;
    case kParamMov: return mov;
    case kParamItemReach: return itemReachOverride;
    case kParamCounterRate: return counterRate;
    default: return 0;
  }
}

bool Object::IsPlayerSide(bool countGuests) const {
  if (charaKind == kKindPlayer || charaKind == kKindReserve) return true;
  // A guest counts just when the caller asks for guests; the two kinds above count either way.
  return charaKind == kKindPartyMember && (!guest || countGuests);
}

void Object::EndBattle() {
  flags &= ~(kFlagDefending | kFlagBattleOnly);
  EndStun(1);
  for (uint32_t i = conditions.entries.GetCount(); i-- > 0;) {
    // Entries with `keep` set outlast the battle. The backward walk keeps the indices still to be
    // visited valid after a removal.
    if (conditions.entries[i].keep == 0) conditions.RemoveEntry(i);
  }
}

const Object::ReceivedHit* Object::FindReceivedHit(int32_t kind) const {
  // The second bound keeps the search inside the array whatever the count says. Hits are stored in
  // order of arrival, so the earliest of the kind is found.
  for (uint32_t i = 0; i < receivedHitCount && i < kMaxReceivedHits; ++i) {
    if (receivedHits[i].kind == kind) return &receivedHits[i];
  }
  return nullptr;
}

}  // namespace tenvo::battle
