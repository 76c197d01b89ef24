/*
 * Applies skill hits to a combat entity, adjusts its CP and EP, and drops references to a
 * departing actor. ApplySkillHit tests for a ward, a miss and a reflection in that order; a hit
 * that passes them all lowers the HP, is recorded and is reported to the battle flow.
 */
#include <cstdint>

#include "battle/battle_flow_link.h"
#include "battle/battle_object.h"
#include "battlestatus/battlestatus_record.h"

namespace tenvo::battle {
namespace {

// Skill letter 'I': the hit is not warded off.
constexpr uint32_t kSkillUnwardable = 0x2000;
constexpr uint32_t kTypePhysical = 0x21;
constexpr uint32_t kTypeMagical = 0x22;

// All bits must be present: type 0x20 matches neither mask below, while 0x23 matches both.
bool HasAll(uint32_t value, uint32_t bits) { return (value & bits) == bits; }

// Sums in 64 bits and holds the result between 0 and INT32_MAX: 100 and -150 give 0, and INT32_MAX
// plus 1 stays INT32_MAX.
int32_t AddClamped(int32_t value, int32_t amount) {
  const int64_t sum = int64_t{value} + amount;
  return sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

}  // namespace

uint32_t Object::CheckHit(const Object* target, const SkillHit* skill, uint32_t, bool noCheck) const {
  if (target == nullptr || skill == nullptr || noCheck) return 0;
  return 1;
}

int32_t Object::ApplySkillHit(Object* attacker, const SkillHit* skill, uint32_t hitFlags, int32_t hitId, float,
                              int32_t, uint32_t) {
  if (skill == nullptr) return kHitMissed;
  const bool blocked = attacker != nullptr && (skill->letters & kSkillUnwardable) == 0 && (flags & kFlagWarded) != 0;
  // Set before the miss test, so a warded hit leaves this flag even when `hitId` is -1.
  if (blocked) flags |= kFlagGuard;
  if (hitId == -1 || blocked) return kHitMissed;
  // A hit that already carries the reflected flag skips this test, so it can't be turned back a
  // second time.
  if ((hitFlags & kHitReflected) == 0) {
    const bool magical = (statusLetters & kReflectMagical) != 0 && HasAll(skill->type, kTypeMagical);
    const bool physical = (statusLetters & kReflectPhysical) != 0 && HasAll(skill->type, kTypePhysical);
    if (magical || physical) return kHitReflectedBack;
  }
  int32_t damage = 0;
  for (uint32_t i = 0; i < SkillHit::kEffectCount; ++i) {
    if (skill->effectIds[i] == kEffectFixedDamage && skill->effectValues[i] > 0) {
      damage = AddClamped(damage, skill->effectValues[i]);
    }
  }
  // The damage sum is never negative, so negating it can't overflow. With 80 HP, 120 damage leaves
  // 0.
  if (status_ != nullptr && damage > 0) status_->hp = AddClamped(status_->hp, -damage);
  // Once the array is full, further hits go unrecorded but still do damage and count below.
  if (receivedHitCount < kMaxReceivedHits) receivedHits[receivedHitCount++] = ReceivedHit{kHitAttack, attacker};
  ++actionHitCount;
  if (battleChara != nullptr) FlowOnHit(battleChara, attacker, kHitAttack, hitFlags);
  return kHitApplied;
}

void Object::AddCP(int32_t amount) { cp = AddClamped(cp, amount); }

void Object::AddEP(int32_t amount) { ep = AddClamped(ep, amount); }

void Object::ForgetActor(const chara::Actor* actor, const Object* actorObject) {
  if (actor == nullptr) return;
  // Removes each match, duplicates included, from the back so that an erase doesn't shift entries
  // still to be checked. Without an actor object the targets stay as they are.
  for (uint64_t i = targets.GetCount(); i-- > 0;) {
    if (actorObject != nullptr && targets[i] == actorObject) targets.Erase(&targets[i]);
  }
  for (uint64_t i = actors.GetCount(); i-- > 0;) {
    if (actors[i] == actor) actors.Erase(&actors[i]);
  }
}

}  // namespace tenvo::battle
