// The support abilities of a combat entity: what its chara has unlocked at its support level (or
// a battle script added), which of them fire when the battle flow reports a trigger, whom each
// firing was for, and the skill bonuses they lend to the charas they target.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "datatable/chara/datatable_skill.h"

namespace tenvo::datatable {
struct SupportAbilityParam;
}  // namespace tenvo::datatable

namespace tenvo::battle {

class Object;

// Why the battle flow asks the abilities to fire.
enum SupportTriggerReason : int32_t {
  kSupportFollowUp = 0,        // an ally's attack hit an opponent
  kSupportFoeSkillBegins = 1,  // an opponent begins an offensive skill
  kSupportAllyHit = 2,         // an opponent's skill hit an ally
  kSupportAllyFell = 3,        // an ally was killed, or the acting ally died
  kSupportAllyCraft = 4,       // an ally begins a craft
  kSupportAllyArt = 5,         // an ally begins an art
  kSupportAllyItemSkill = 6,   // an ally begins a skill of kind 6
  kSupportOwnActionEnd = 7,    // the owner finished its action
};

struct SupportAbilityEntry {
  const datatable::SupportAbilityParam* row = nullptr;
  uint32_t uses = 0;          // firings this battle
  int32_t targetFilter = -1;  // chr id, -1 any
  int32_t value = -1;         // -1 unlocked; set by the script that added it
};

struct SupportActivation {
  static constexpr uint32_t kMaxTargets = 70;
  const datatable::SupportAbilityParam* row = nullptr;
  vrx::FixedArray<int32_t, kMaxTargets> targets;  // chr ids
};

class SupportAbility {
 public:
  static constexpr uint32_t kMaxEntries = 7;
  static constexpr uint32_t kMaxLevelRows = 16;
  static constexpr uint32_t kMaxRowsTargetingOwner = 32;
  // Insert kinds of the battle flow's queue: an ability, and one of the owner's own action end.
  static constexpr uint64_t kInsertSupportAbility = 1;
  static constexpr uint64_t kInsertSupportAbilitySelf = 5;

  // Empties the abilities and activations and takes the abilities the owner's support level
  // reaches, a reached superior ability superseding the one that names it.
  void Rebuild();
  // Forgets every ability and activation (the battle state's reset).
  void Clear() {
    entries.Clear();
    activations.Clear();
  }
  // A battle script's ability; nothing for an unknown id or one already held, or when full.
  void Add(uint8_t id, int32_t targetFilter, int32_t value);
  // Tries the abilities of the trigger in order; whether any fired.
  bool Trigger(int32_t reason);
  // The firing chance of the row in percent.
  int32_t GetRate(const datatable::SupportAbilityParam& row) const;
  // Whom the entry would fire for (chr ids, at most 70).
  void CollectTargets(const SupportAbilityEntry& entry, vrx::FixedArray<int32_t, SupportActivation::kMaxTargets>& out) const;
  // The objects of the battle charas the row's firings were for: dead ones for a revival, living
  // ones otherwise.
  uint32_t GetActivationTargets(const datatable::SupportAbilityParam* row, Object** out, uint32_t capacity) const;
  // The rows of living allies' firings (the owner's included) that were for the owner.
  uint32_t CollectAbilitiesTargetingOwner(const datatable::SupportAbilityParam** out, uint32_t capacity) const;
  // The bonus percentage the abilities aimed at the owner lend to `skill`; 0 for null.
  int32_t GetSkillBonus(const datatable::SkillParam* skill) const { return SumSkillBonus(skill, false); }
  // The turns they add to the conditions `skill` inflicts.
  int32_t GetSkillTurnBonus(const datatable::SkillParam* skill) const { return SumSkillBonus(skill, true); }

  Object* owner = nullptr;  // the entity that owns it (set by it)
  vrx::FixedArray<SupportAbilityEntry, kMaxEntries> entries;
  vrx::Array<SupportActivation> activations;
  // The owner's normal attack as the strike (kind 3) and the finishing blow (kind 1) use it.
  datatable::SkillParam strikeSkill{};
  datatable::SkillParam finishingSkill{};

 private:
  void SortEntries();
  int32_t SumSkillBonus(const datatable::SkillParam* skill, bool turns) const;
};

}  // namespace tenvo::battle
