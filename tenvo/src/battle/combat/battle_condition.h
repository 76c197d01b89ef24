// The conditions a combat entity carries (ailments, stat ups and downs, regeneration, shields,
// reflection, overdrive, the innate conditions of its status row and the rest), one entry per
// active condition in the order they came: infliction and resistance, stacking, the turn
// countdown, regeneration and the predicates the turn order and the actions ask.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

namespace tenvo::datatable {
struct ConditionInfoTableData;
struct SkillParam;
}  // namespace tenvo::datatable

namespace tenvo::battle {

class Object;

struct ConditionEntry {
  // Bits of `flags` (the entry's state): this condition blocked the current action; the entry was
  // already counted down in its owner's current turn.
  static constexpr uint32_t kBlockedAction = 0x1;
  static constexpr uint32_t kCounted = 0x8;
  // The entry was added by the battle start from the status row.
  static constexpr uint32_t kInnate = 0x20;
  // Bits of `infoFlags` besides the row's letters: inflicted with a chance of 200 or more.
  static constexpr uint32_t kStrongInfliction = 0x10;
  uint32_t type = 0;
  uint32_t flags = 0;
  int32_t value = 0;  // the first effect value
  int32_t rate = 0;
  int32_t turns = 0;
  uint8_t keep = 0;  // permanent: never counts down or expires
  uint8_t suspended = 0;
  uint32_t sourceChrId = 0xFFFF;  // who applied it (type 23)
  int32_t level = 0;              // 0 while the entry is being removed
  int32_t maxLevel = 0;           // 2 or more: repeated infliction stacks levels
  int32_t prevLevel = 0;
  int32_t value2 = 0;
  int32_t value3 = 0;  // given by the inflicter
  int32_t shield = 0;  // type 14: what is left and its ceiling
  int32_t shieldMax = 0;
  uint32_t iconId = 0;
  uint32_t infoFlags = 0;
  int32_t initialTurns = 0;
  // The inflicter's flags, matched against the countdown's and regeneration's masks.
  uint32_t phaseMask = 0;
  int32_t delay = 0;  // 1: the next countdown only lowers this
  uint8_t isNew = 0;
  uint8_t levelChanged = 0;
};

class ConditionList {
 public:
  static constexpr uint32_t kMaxEntries = 32;
  // Bits of `phaseMask` with a meaning of their own.
  static constexpr uint32_t kPhaseCountsInAnyPhase = 0x4;
  static constexpr uint32_t kPhaseCountsWhilePending = 0x8;
  static constexpr uint32_t kPhasePermanent = 0x10;
  static constexpr uint32_t kPhaseNoDelay = 0x20;
  static constexpr uint32_t kPhaseAlways = 0x80;
  // A countdown mask bit that advances `phase`.
  static constexpr uint32_t kMaskAdvancePhase = 0x80;
  // Bits of `addFlags`.
  static constexpr uint32_t kAddSilent = 0x1;
  static constexpr uint32_t kAddNotNew = 0x2;
  // A chance that no roll loses and no chance condition scales.
  static constexpr int32_t kForcedChance = 100000;
  // CheckResist's answers.
  static constexpr int32_t kInflicted = 0;
  static constexpr int32_t kNullified = 1;
  static constexpr int32_t kResistedByChance = 2;

  // Adds an active condition as it is (no info row needed); null when the list is full.
  ConditionEntry* Add(uint32_t type, int32_t rate, int32_t turns, int32_t value);
  // The first active entry of the type, or null.
  const ConditionEntry* Find(uint32_t type) const;
  bool Has(uint32_t type) const { return Find(type) != nullptr; }
  // The first entry of the type, suspended or not, or null.
  const ConditionEntry* FindFirst(uint32_t type) const;
  // The first entry of the type when it is not suspended (a suspended first entry hides later
  // ones), or null.
  const ConditionEntry* FindFirstActive(uint32_t type) const;
  // The turn gate: none of the types that hold a chara's turn (2, 3, 4, 23) is active.
  bool CanTakeTurn() const;
  // Whether the owner may join another chara's action: none of 2, 3, 4, 6, 9, 23 is active.
  bool CanJoinAction() const;
  bool LacksType23() const { return !Has(23); }
  // Ends the conditions of the type without their end effects, removing their entries when
  // `remove`; whether one was active.
  bool EndCondition(uint32_t type, bool remove);
  // Removes entry `index`, keeping the order of the rest.
  void RemoveEntry(uint32_t index);
  // The counters and the flag byte one battle keeps.
  void ClearBattleCounters() {
    battleCounters[0] = 0;
    battleCounters[1] = 0;
    battleFlags = 0;
  }

  // Inflicts a condition from `source` (may be null) with `skill` (may be null). Zero level, turns
  // or flags take the info row's defaults; chance 0 is 100 and kForcedChance skips the chance
  // conditions. With `predict` only tells in it whether the condition would be resisted (null).
  // Null when nothing was added.
  ConditionEntry* AddCondition(Object* source, const datatable::SkillParam* skill, uint32_t type, int32_t level,
                               int32_t chance, int32_t turns, int32_t value1, int32_t value2, int32_t value3,
                               uint32_t flags, bool* predict);
  // Adds or stacks a condition without any resistance test; null without an info row or when the
  // list is full.
  ConditionEntry* AddEntry(Object* source, const datatable::SkillParam* skill, uint32_t type, int32_t level,
                           int32_t turns, int32_t value1, int32_t value2, int32_t value3, uint32_t flags);
  // Sets the level of an active type (its values follow); 0 or below removes it (null).
  ConditionEntry* SetLevel(uint32_t type, int32_t level);
  // Ends an active type with its end effects, erasing its entry when `erase`; false when absent.
  bool Remove(uint32_t type, bool erase);
  void Erase(const ConditionEntry* entry);
  // Empties the list and undoes its looks.
  void Reset();
  // kInflicted, kNullified or kResistedByChance for inflicting `type` with `chance`.
  int32_t CheckResist(uint32_t type, int32_t chance, bool predict);
  // The same for resistance index `index` of the status row (kResistIndexUnlisted: only the roll),
  // before the equipment has its say.
  int32_t CheckResistRate(uint32_t index, int32_t chance, bool predict);
  static constexpr uint32_t kResistIndexUnlisted = 13;
  // Whether the owner turns away every resistable condition (condition 43 at 0 or below, the
  // covering action state, overdrive).
  bool AlwaysResists() const;
  // The steps of a turn boundary, each over the entries whose phase mask meets `mask`; type 0
  // means every type.
  void CountDown(uint32_t mask, uint32_t type);
  void RemoveExpired(uint32_t type);
  void ApplyRegeneration(uint32_t mask, uint32_t type);
  // Uses up one turn of an active type at once.
  void Consume(uint32_t type);
  // Replays the looks of the conditions once something changed (every frame).
  void UpdateVisuals();
  void PlayEffect(const ConditionEntry& entry);
  // Marks the icon rows showing the owner for redraw.
  void RefreshHud();
  // Whether the type acts: a permanent entry only while no type 3 is active, the owner is not
  // stunned and the skill (when given) lacks flag 0x20.
  bool IsConditionEffective(uint32_t type, const datatable::SkillParam* skill) const;
  // 2 when an active type is one the icon row lists (group 5), else 0.
  int32_t HasListedCondition() const;
  int32_t GetMoveModifier() const;

  // The condition's info row; null when it has none.
  static const datatable::ConditionInfoTableData* FindInfo(uint32_t type);
  // Whether the type is listed in condition group `group` (0 to 5).
  static bool InGroup(uint32_t type, uint32_t group);

  vrx::FixedArray<ConditionEntry, kMaxEntries> entries;
  // Types resisted since the last countdown, without duplicates.
  vrx::FixedArray<uint32_t, kMaxEntries> resisted;
  // The combat entity that owns the list (set by it; not owned).
  Object* owner = nullptr;
  // The type of the sealing condition that refused the last action; 0 none.
  uint32_t blockingTypes = 0;
  int32_t phase = 0;  // 0..3
  uint8_t changed = 0;
  uint32_t addFlags = 0;
  int32_t forcedTurns = -1;  // above 0: the turns of every added condition
  // Set while an effect applies without draws: every chance roll of the list counts as met.
  uint8_t sureChances = 0;
  // Set when the icon rows showing the owner must be redrawn; the icon row clears it.
  uint8_t hudRefresh = 0;
  int32_t battleCounters[2] = {};
  uint8_t battleFlags = 0;

 private:
  ConditionEntry* FindEntry(uint32_t type);
  int32_t RollChance(int32_t chance, int32_t rate, bool predict) const;
  void RunAni(const char* name, const int32_t* args = nullptr, uint32_t count = 0) const;
};

}  // namespace tenvo::battle
