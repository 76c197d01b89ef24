// The combat entity of a chara, made from its status and the chara. This holds what the chara
// and the field controllers read of it (the status, whether it is dead, the avoid and field-effect
// flags, support values, the field-recovery clock, the state flags and the hits it took); the
// battle rules complete it.
#pragma once

#include <cstdint>

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

struct Status;

class Object {
 public:
  Object(Status* status, chara::Actor* chara) : status_(status), chara_(chara) {}

  // Dead when the maximum HP is at least 1 and the HP is 0 or less; false without a status.
  bool IsDead() const;

  // Bits of `avoidFlags`: the player controller writes the first three.
  static constexpr uint32_t kAvoiding = 0x1;
  static constexpr uint32_t kAvoidEnded = 0x2;
  static constexpr uint32_t kJustAvoidFollowUp = 0x4;
  // A hit that ignores the leader's invulnerability time.
  static constexpr uint32_t kHitIgnoresInvulnerability = 0x10;
  // Bits of `fieldEffectFlags`.
  static constexpr uint32_t kFieldOnlySkillEffect = 0x1;
  static constexpr uint32_t kKnockDownHit = 0x8;
  // Bits of `stateFlags`: a field attack hit the entity (read and cleared by its follower).
  static constexpr uint32_t kStateFieldAttackHit = 0x10;
  // Kinds of a received hit.
  static constexpr int32_t kHitAttack = 1;
  static constexpr uint32_t kMaxReceivedHits = 16;

  // One hit the entity took, as the skill hit records it.
  struct ReceivedHit {
    int32_t kind = 0;
    Object* attacker = nullptr;  // not owned
  };

  // The support effect that scales the leader's just-avoid window and its avoid collider.
  static constexpr uint32_t kSupportAvoidScale = 262;

  // A support effect's value in percent; effect 262 reads 100 (no change) until a skill sets it,
  // effects the field does not read give 0.
  int32_t GetSupportEffect(uint32_t effect) const { return effect == kSupportAvoidScale ? avoidScalePercent : 0; }
  // Advances the clock that field recovery runs on; what it restores comes with the battle rules.
  void UpdateFieldRecovery(float dt) { fieldRecoveryTime += dt; }

  Status* GetStatus() const { return status_; }
  chara::Actor* GetChara() const { return chara_; }

  uint32_t avoidFlags = 0;
  uint32_t fieldEffectFlags = 0;
  int32_t avoidScalePercent = 100;
  // The support value the player controller copies each frame.
  float supportValue = 0.0f;
  float fieldRecoveryTime = 0.0f;
  uint32_t stateFlags = 0;
  // Set once the field monster's area has counted the entity's death.
  bool defeatCounted = false;
  ReceivedHit receivedHits[kMaxReceivedHits];
  uint32_t receivedHitCount = 0;

 private:
  Status* status_ = nullptr;
  chara::Actor* chara_ = nullptr;
};

}  // namespace tenvo::battle
