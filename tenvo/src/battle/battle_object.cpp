#include "battle/battle_object.h"

#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"

namespace tenvo::battle {

bool Object::IsDead() const { return status_ != nullptr && status_->maxHp >= 1 && status_->hp <= 0; }

void Object::EndStun(int32_t mode) {
  if (status_ == nullptr) return;
  status_->stunGauge = 0;
  if (mode == 1) status_->stunTurns = 0;
}

const Object::ReceivedHit* Object::FindReceivedHit(int32_t kind) const {
  for (uint32_t i = 0; i < receivedHitCount && i < kMaxReceivedHits; ++i) {
    if (receivedHits[i].kind == kind) return &receivedHits[i];
  }
  return nullptr;
}

void Object::DropSepith(int32_t, int32_t, int32_t, bool) { VRX_LOG(2, kMessageDropsNotBuilt, "DropSepith"); }

void Object::DropItems() { VRX_LOG(2, kMessageDropsNotBuilt, "DropItems"); }

}  // namespace tenvo::battle
