// The passive rules of a combat entity's equipment and quartz: each query walks the owner's
// equipped items (equipment slots, then quartz slots) and their effect entries and answers a
// ratio, a bonus or a flag, or inflicts conditions. Most answers are neutral outside a turn
// battle; those marked "always" hold on the field too.
#pragma once

#include <cstdint>

#include "datatable/chara/datatable_skill.h"

namespace tenvo::battle {

class Object;

// A (numerator, denominator) pair; 1/1 is no change.
struct Ratio {
  int32_t num = 1;
  int32_t den = 1;
  // Multiplies by `percent` %, reduced by the greatest common divisor of the percentage and 100;
  // 0 % gives a factor of 0/1. A pair grown past 2^20 is halved until it is not, so stacked
  // factors never overflow.
  void MultiplyPercent(int32_t percent);
  // Multiplies by a / b as given (b above 0).
  void Multiply(int32_t a, int32_t b);
};

class PassiveEffect {
 public:
  static constexpr uint16_t kEffectDriveTime = 1021;
  static constexpr uint16_t kEffectSCraftStiffness = 1026;
  static constexpr uint16_t kEffectPartyATBonusBoost = 1073;
  static constexpr uint16_t kEffectStunDamage = 1036;
  static constexpr uint16_t kEffectDelayResist = 1113;
  static constexpr uint16_t kEffectArtsCostRate = 1022;
  static constexpr uint16_t kEffectArtsCostCut = 1024;

  // One effect entry of an equipped item, with the item, its place in the equipment list and the
  // item row's element.
  struct Entry {
    uint16_t id = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    uint32_t itemId = 0;
    uint32_t slot = 0;
    uint8_t element = 0;
  };
  static constexpr uint32_t kMaxEntries = 16 * 5;

  // Items whose pinch or heal effect fired, by item and slot, so it fires once per occasion.
  struct TriggerList {
    static constexpr uint32_t kCapacity = 32;
    struct Pair {
      uint32_t itemId = 0;
      uint32_t slot = 0;
    };
    bool Contains(uint32_t itemId, uint32_t slot) const;
    // A full list stays as it is (the trigger fires again at the next check).
    void Add(uint32_t itemId, uint32_t slot);
    void Remove(uint32_t itemId, uint32_t slot);
    void Clear() { count = 0; }
    Pair pairs[kCapacity];
    uint32_t count = 0;
  };

  // The effect entries of `object`'s equipment in order (always); items without a row or whose
  // first entry is empty are skipped. How many were written to `out` (kMaxEntries).
  static uint32_t CollectEntries(const Object* object, Entry* out);
  // The sum of A of every entry `id` of `object`'s equipment (always).
  static int64_t SumOf(const Object* object, uint16_t id);

  // After the owner lost HP: at 20 % of the max HP or less each item's pinch conditions (1059-1066,
  // 1088) are inflicted once; rising above 20 % re-arms them.
  void OnDamaged();
  // After the owner gained HP: above 20 % the pinch effects are re-armed, so a heal followed by a
  // single fall into the pinch fires them again.
  void OnHealed();
  // The attacker's equipment reacts to a damaging hit on the owner: craft hits inflict conditions
  // 1-9 and 11 (1047-1056), and every entry goes through the owner's effect check.
  void OnHitTaken(Object* attacker, const datatable::SkillParam* skill);
  // The owner healed an ally of its side: each entry 1087 gives its CP once per turn.
  void OnHitDealt(Object* target, const datatable::SkillParam* skill);
  // Whether the owner's equipment absorbs the hit (1038 physical, 1039 magical; a roll below A
  // heals B % of `damage`).
  bool TryAbsorb(Object* attacker, const datatable::SkillParam* skill, int32_t damage);
  // Factors 1026 (S-crafts), 1086 (kind 2), 1028 (any) of A %; 1027 A / B for arts of the item's
  // element.
  Ratio GetStiffnessRatio(const datatable::SkillParam* skill) const;
  // Factor 1021 (A %) for arts.
  Ratio GetDriveTimeRatio(const datatable::SkillParam* skill) const;
  // + A / 2 per entry 1035 for arts with an area (target flags 0x04).
  float ModifySkillRange(const datatable::SkillParam* skill, float range) const;
  // + A per entry 1033 for kind-6 skills whose type has 0x40.
  float ModifySkillArea(const datatable::SkillParam* skill, float area) const;
  // The percentage the owner's equipment adds to the stun damage it deals (always).
  static int32_t GetStunDamageBonus(const Object* object);
  // The percentage added to the damage `attacker` deals the owner with `skill`: 1028 B, 1067
  // against a stunned owner, and the HP-scaled 1068-1071 of the skill's class.
  int32_t GetDamageBonus(const Object* attacker, const datatable::SkillParam* skill) const;
  // The percentage added to the recovery of the caster's arts (1032).
  static int32_t GetRecoveryBonus(const Object* caster, const datatable::SkillParam* skill);
  // The percentage the AT-bonus draw adds to the weights: A of every entry 1073 of the living
  // members the caller lists as the party.
  static int32_t GetPartyATBonusBoost(const Object* const* members, uint32_t count);
  // Whether the equipment wards off a condition of the type inflicted at `chance`: each matching
  // entry rolls on its own (1100-1108 types 1-9, 1110 type 11, 1112 type 12 against the chance;
  // 1111 and 1114 conditions of groups 2 and 0, 1113 the delay, against A).
  bool ResistCondition(uint32_t type, int32_t chance) const;
  // Evasion the owner gains (always, charas only): with `arts` 1019; else 1084 at low HP and 1085
  // while casting an art.
  int32_t GetEvasionBonus(bool arts) const;
  // 1 + A / 100 per 1079 − A / 100 per 1080 (always).
  float GetMoveSpeedRatio() const;
  // 100 plus the value (A, B or C by `valueIndex` 0..2) less 100 of every entry `id` (always).
  int32_t GetEffectRate(uint16_t id, uint32_t valueIndex) const;

  Object* owner = nullptr;
  // Emptied when the owner's battle state is reset or its status replaced.
  TriggerList pinchTriggers;
  // Emptied at the start of each turn of the owner's battle chara.
  TriggerList healTriggers;

 private:
  uint32_t Collect(Entry* out) const { return CollectEntries(owner, out); }
  void CheckPinch(bool mayFire);
};

}  // namespace tenvo::battle
