/*
 * Keeps the list of conditions on one combat entity, from infliction to expiry. AddCondition fills
 * in defaults from the condition table, runs the resistance checks and lets an opposite condition
 * absorb levels before AddEntry stores the result. CountDown lowers the turns and RemoveExpired
 * then takes out what reached zero, while ApplyRegeneration turns the entries into HP, EP and CP
 * changes. Changes to the list raise two marks: `changed`, which UpdateVisuals consumes to refresh
 * the model and effects, and `hudRefresh` for the display. Calls to the battle chara go through
 * the flow functions.
 */
#include "battle/combat/battle_condition.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_passive_effect.h"
#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {

namespace {

constexpr uint32_t kCondFrozen = 2;
constexpr uint32_t kCondStone = 3;
constexpr uint32_t kCondCarried = 23;
constexpr uint32_t kCondEffectAtOnce = 11;
constexpr uint32_t kCondMovDown = 12;
constexpr uint32_t kCondShield = 14;
constexpr uint32_t kCondCountsWhilePending = 19;
constexpr uint32_t kCondMov = 32;
constexpr uint32_t kCondMov2 = 42;
constexpr uint32_t kCondChanceScale = 43;
constexpr uint32_t kCondChanceScale2 = 44;
constexpr uint32_t kCondOverdrive = 53;
constexpr uint32_t kCondCancelsAria = 7;
constexpr int32_t kCondStateResistsAll = 49;
constexpr uint32_t kCondStatusOneTurn = 0x200;
constexpr uint32_t kCondLetterKeepsLarger = 0x2;
constexpr uint32_t kCondLetterUpperRow = 0x8;
constexpr uint32_t kCondSkillRefused = 0x80000000u;
constexpr uint32_t kCondSkillIgnoresPermanent = 0x20;
constexpr uint32_t kCondOverdriveMovBonus = 1009;
constexpr uint32_t kCondNoSource = 0xFFFF;
// A duration of this many turns or more makes AddEntry mark the condition as kept, so it no longer
// counts down.
constexpr int32_t kCondPermanentTurns = 255;
constexpr uint32_t kCondListedGroup = 5;

constexpr char kCondAniMissing[] = "Ani関数が見つかりません (chrid=%d)(%s)";

// Null when the owner, its chara or its status is missing. Callers then use their defaults: no
// one-turn rule and a resistance rate of 100.
const datatable::StatusParam* CondStatusRow(const Object* owner) {
  if (owner == nullptr || owner->GetChara() == nullptr || owner->GetStatus() == nullptr) return nullptr;
  return Status::FindStatusRow(owner->GetStatus()->chrId);
}

bool CondInTurnBattle() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

bool CondOneTurnOwner(const Object* owner) {
  const datatable::StatusParam* row = CondStatusRow(owner);
  return row != nullptr && (row->letters & kCondStatusOneTurn) != 0;
}

CharaInfo CondBattleInfo(const Object* owner) {
  return FlowCharaInfo(owner != nullptr ? owner->battleChara : nullptr);
}

bool CondPendingAction(const Object* owner) {
  return owner != nullptr && owner->battleChara != nullptr && CondBattleInfo(owner).acting;
}

// Levels 1 to 4 select entries 0 to 3; a level outside that range gives 0 instead of reading past
// the array.
int32_t CondLevelValue(const int32_t (&values)[4], int32_t level) {
  return level >= 1 && level <= 4 ? values[level - 1] : 0;
}

// A negative value takes the alternative icon, if the table has one.
uint32_t CondIcon(const datatable::ConditionInfoTableData& info, int32_t value1) {
  return static_cast<uint32_t>(value1 < 0 && info.altIcon != 0 ? info.altIcon : info.icon);
}

// The result kind the owner shows when a condition of the type is added; 0 none.
int32_t CondResultKind(uint32_t type, int32_t value1) {
  switch (type) {
    case 10: return 49;
    case 12: return 31;
    case 14: return 51;
    case 15: return 52;
    case 16:
    case 17:
    case 18: return 48;
    case 20: return 43;
    case 21: return 44;
    case 22: return 45;
    case 43: return 55;
    case 45: return value1 > 0 ? 26 : 37;
    case 51: return 15;
    case 53: return 50;
    default: break;
  }
  // The two ranges share their kinds: types 28 and 38 both give 17 for a positive value and 28
  // otherwise.
  if (type >= 27 && type <= 32) return static_cast<int32_t>(type) + (value1 > 0 ? -11 : 0);
  if (type >= 37 && type <= 42) return static_cast<int32_t>(type) - 10 + (value1 > 0 ? -11 : 0);
  return 0;
}

// How long a condition's change of animation speed takes: a battle draw in [0, 0.5) seconds.
float CondLookSeconds() {
  // Uses the battle's generator, so each look change that asks for a time advances the random
  // sequence.
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return 0.0f;
  return static_cast<float>(manager->Draw()) / (4294967296.0f / 0.5f);
}

// The product is formed in 64 bits and the division drops the fraction: 15 percent of 250 is 37.
int64_t CondPercentOf(int64_t value, int64_t percent) { return value * percent / 100; }

int32_t CondNarrow(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// Appends directly, with no table lookup, resistance check, duplicate test or HUD mark. The
// pointer refers into the array, so erasing entries can make it refer to another one.
ConditionEntry* ConditionList::Add(uint32_t type, int32_t rate, int32_t turns, int32_t value) {
  ConditionEntry entry;
  entry.type = type;
  entry.rate = rate;
  entry.turns = turns;
  entry.value = value;
  entry.level = 1;
  if (!entries.Add(entry)) return nullptr;
  return &entries[entries.GetCount() - 1];
}

// Passes over suspended entries, unlike FindFirst, which returns the first match whatever its
// state.
const ConditionEntry* ConditionList::Find(uint32_t type) const {
  for (const ConditionEntry& entry : entries) {
    if (entry.type == type && entry.suspended == 0) return &entry;
  }
  return nullptr;
}

const ConditionEntry* ConditionList::FindFirst(uint32_t type) const {
  for (const ConditionEntry& entry : entries) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

// Judges only the first match: if that one is suspended the result is null, even when Find would
// return a later active entry.
const ConditionEntry* ConditionList::FindFirstActive(uint32_t type) const {
  const ConditionEntry* entry = FindFirst(type);
  return entry != nullptr && entry->suspended == 0 ? entry : nullptr;
}

ConditionEntry* ConditionList::FindEntry(uint32_t type) { return const_cast<ConditionEntry*>(FindFirst(type)); }

bool ConditionList::CanTakeTurn() const {
  for (const uint32_t type : {2u, 3u, 4u, 23u}) {
    if (Has(type)) return false;
  }
  return true;
}

// Refuses types 6 and 9 on top of those CanTakeTurn refuses, so an entity able to join can also
// take its turn.
bool ConditionList::CanJoinAction() const {
  for (const uint32_t type : {2u, 3u, 4u, 6u, 9u, 23u}) {
    if (Has(type)) return false;
  }
  return true;
}

// Reports whether an unsuspended entry of the type was present, even when remove is false. It
// erases without the end script or HUD mark that Remove produces.
bool ConditionList::EndCondition(uint32_t type, bool remove) {
  bool active = false;
  // Runs from the back so that erasing an entry does not shift those still to be visited.
  for (uint32_t i = entries.GetCount(); i-- > 0;) {
    if (entries[i].type != type) continue;
    active = active || entries[i].suspended == 0;
    if (remove) RemoveEntry(i);
  }
  return active;
}

void ConditionList::RemoveEntry(uint32_t index) {
  if (index < entries.GetCount()) entries.Erase(entries.GetData() + index);
}

const datatable::ConditionInfoTableData* ConditionList::FindInfo(uint32_t type) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConditionInfoTable* table = tables != nullptr ? tables->GetConditionInfoTable() : nullptr;
  return table != nullptr ? table->FindInfo(static_cast<int32_t>(type)) : nullptr;
}

// Without the table, or for a group past its end, nothing is a member, so the rules tied to that
// group do not apply.
bool ConditionList::InGroup(uint32_t type, uint32_t group) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ConditionInfoTable* table = tables != nullptr ? tables->GetConditionInfoTable() : nullptr;
  if (table == nullptr || group >= datatable::ConditionInfoTable::kConditionTypeCount) return false;
  for (const uint8_t listed : table->GetConditions(group)) {
    if (listed == type) return true;
  }
  return false;
}

// An owner without a battle chara is passed over silently; only a script call that fails is
// logged.
void ConditionList::RunAni(const char* name, const int32_t* args, uint32_t count) const {
  if (owner == nullptr || owner->battleChara == nullptr) return;
  if (FlowCharaFunction(owner->battleChara, name, args, count)) return;
  const int32_t chrId = owner->GetStatus() != nullptr ? static_cast<int32_t>(owner->GetStatus()->chrId) : -1;
  vrx::DebugPrint(3, __FILE__, __LINE__, kCondAniMissing, chrId, name);
}

// Returns the stored entry, or null when the condition is refused, resisted, absorbed by its
// opposite or only predicted. Zero for flags, turns or chance means the default, the first two
// from the table and 100 for the chance.
ConditionEntry* ConditionList::AddCondition(Object* source, const datatable::SkillParam* skill, uint32_t type,
                                            int32_t level, int32_t chance, int32_t turns, int32_t value1,
                                            int32_t value2, int32_t value3, uint32_t flags, bool* predict) {
  if (type == 0 || (skill != nullptr && (skill->letters & kCondSkillRefused) != 0)) return nullptr;
  const datatable::ConditionInfoTableData* info = FindInfo(type);
  if (info == nullptr) return nullptr;
  if (flags == 0) flags = info->defaultFlags;
  if (turns == 0) turns = info->defaultValue;
  // The cut to one turn comes before the skill's turn bonus, so a bonus of 2 still gives such an
  // owner 3 turns.
  if ((flags & 7) != 0 && CondOneTurnOwner(owner) && (InGroup(type, 0) || InGroup(type, 2) || InGroup(type, 4))) {
    turns = 1;
  }
  if ((flags & 7) != 0 && (info->letters & kCondLetterUpperRow) != 0 && source != nullptr && skill != nullptr) {
    const int32_t longer = source->support.GetSkillTurnBonus(skill);
    if (longer > 0) turns = CondNarrow(int64_t{turns} + longer);
  }
  if (chance == 0) chance = 100;
  if (chance != kForcedChance && (InGroup(type, 0) || InGroup(type, 2))) {
    // Both scales apply one after the other: a chance of 80 with two entries of value 50 falls to
    // 40, then 20. A forced chance skips them.
    for (const uint32_t scale : {kCondChanceScale, kCondChanceScale2}) {
      if (const ConditionEntry* entry = FindFirst(scale)) {
        chance = CondNarrow(CondPercentOf(chance, entry->value));
      }
    }
  }
  const char* name = info->name != nullptr ? info->name : "";
  // A prediction stops here, before any entry, result or resisted mark is written.
  if (predict != nullptr) {
    const int32_t r = CheckResist(type, chance, true);
    *predict = r != kInflicted;
    Manager::BattleLog(0, "状態異常予測：%sは「%s」をレジストする？=%d", "", name, r);
    return nullptr;
  }
  if (chance < kForcedChance) {
    Manager::BattleLog(0, "| 状態異常「%s」　　　　:確率%d％", name, chance);
  } else {
    Manager::BattleLog(0, "| 状態異常「%s」　　　　:強制", name);
  }
  const int32_t r = CheckResist(type, chance, false);
  if (r == kInflicted) {
    if (info->oppositeType != 0) {
      const ConditionEntry* opposite = FindFirst(static_cast<uint32_t>(info->oppositeType));
      // An opposite marked as strongly inflicted does not weaken, and the new condition is stored
      // beside it.
      if (opposite != nullptr && (opposite->infoFlags & ConditionEntry::kStrongInfliction) == 0) {
        const int32_t strength = std::max(level, 1);
        // Copied before SetLevel, which changes the level and may erase the entry that `opposite`
        // points to.
        const int32_t oldLevel = opposite->level;
        SetLevel(static_cast<uint32_t>(info->oppositeType), oldLevel - strength);
        const int32_t rest = strength - oldLevel;
        if (oldLevel - rest > rest) return nullptr;
        level = rest;
      }
    }
    ConditionEntry* entry = AddEntry(source, skill, type, level, turns, value1, value2, value3, flags);
    // Set after AddEntry, which replaces infoFlags with the table's letters when it writes a new
    // entry.
    if (entry != nullptr && chance >= 200) entry->infoFlags |= ConditionEntry::kStrongInfliction;
    return entry;
  }
  // Only a nullified condition shows this result; one that merely failed its roll does not.
  if (r == kNullified && owner != nullptr) {
    DamageResult resisted;
    resisted.kind = 13;
    owner->AddResult(resisted, source);
  }
  bool listed = false;
  // Each type is recorded once; CountDown empties the list.
  for (const uint32_t done : this->resisted) listed = listed || done == type;
  if (!listed) this->resisted.Add(type);
  return nullptr;
}

// True for a type 43 entry whose value is zero or less, for a battle chara in state 49, or during
// type 53.
bool ConditionList::AlwaysResists() const {
  if (const ConditionEntry* scale = FindFirst(kCondChanceScale); scale != nullptr && scale->value <= 0) return true;
  if (owner != nullptr && owner->battleChara != nullptr && CondBattleInfo(owner).state == kCondStateResistsAll) {
    return true;
  }
  return FindFirst(kCondOverdrive) != nullptr;
}

int32_t ConditionList::RollChance(int32_t chance, int32_t rate, bool predict) const {
  // A chance of 30 at rate 50 gives 15, so rolls 0 to 15 inflict and 16 to 99 resist. From 1000 up
  // the rate is ignored and 100 beats every roll.
  const int64_t effective = chance < 1000 ? CondPercentOf(chance, rate) : 100;
  int64_t roll = 0;
  // A sure chance still takes its draw, so the battle's draws stay in step whatever the chances;
  // only a prediction and the no-random mode leave the generator alone.
  if (!predict && sureChances == 0) {
    Manager* manager = Manager::GetInstance();
    roll = manager != nullptr ? manager->Draw() % 100 : 0;
  }
  return effective < roll ? kResistedByChance : kInflicted;
}

// Checks the owner's resistance rate first, then its equipment, and the first refusal decides.
int32_t ConditionList::CheckResist(uint32_t type, int32_t chance, bool predict) {
  uint32_t index;
  // Translates the type to a resistance column: 1 to 9 use 0 to 8, 11 uses 9, 49 uses 12 and the
  // other members of group 2 share 10.
  if (type >= 1 && type <= 9) {
    index = type - 1;
  } else if (type == 11) {
    index = 9;
  } else if (type == 49) {
    index = 12;
  } else {
    index = InGroup(type, 2) ? 10 : kResistIndexUnlisted;
  }
  const int32_t r = CheckResistRate(index, chance, predict);
  if (r != kInflicted) return r;
  if (owner != nullptr && owner->passive.ResistCondition(type, chance)) return kNullified;
  // Types without a column skip AlwaysResists, so even an entity that resists everything can
  // receive them.
  if (index == kResistIndexUnlisted) return kInflicted;
  return AlwaysResists() ? kNullified : kInflicted;
}

int32_t ConditionList::CheckResistRate(uint32_t index, int32_t chance, bool predict) {
  if (index == kResistIndexUnlisted) return RollChance(chance, 100, predict);
  const datatable::StatusParam* row = CondStatusRow(owner);
  const int32_t rate = row != nullptr ? row->GetResistance(index) : 100;
  // A rate of 0 nullifies without a draw, whatever the chance.
  const int32_t r = rate == 0 ? kNullified : RollChance(chance, rate, predict);
  // Tested after the roll, so an entity that always resists still uses the same draw as another
  // with that rate.
  return AlwaysResists() ? kNullified : r;
}

// Stores a condition whose resistance has already been settled. A type already present that has
// several levels is raised; otherwise its entry is rewritten or a new one is appended.
ConditionEntry* ConditionList::AddEntry(Object* source, const datatable::SkillParam* skill, uint32_t type,
                                        int32_t level, int32_t turns, int32_t value1, int32_t value2,
                                        int32_t value3, uint32_t flags) {
  (void)skill;
  // Overrides the turns given by the caller and the table, including the bonus added before.
  if (forcedTurns > 0) turns = forcedTurns;
  const datatable::ConditionInfoTableData* info = FindInfo(type);
  if (info == nullptr) return nullptr;
  ConditionEntry* entry = FindEntry(type);
  if (entry != nullptr && info->maxLevel >= 2) {
    const int32_t oldValue = entry->value;
    const int32_t oldTurns = entry->turns;
    // Adds to the present level, so level 1 plus 2 asks for 3, and SetLevel caps it at the table's
    // maximum. SetLevel also reloads the values from the table, which is why the old ones are
    // saved above.
    entry = SetLevel(type, entry->level + (level != 0 ? level : 1));
    if (entry == nullptr) return nullptr;
    // Raising the level never shortens the duration: 2 new turns over 4 remaining leave 4.
    if (entry->keep == 0) entry->turns = std::max(turns, oldTurns);
    entry->initialTurns = entry->turns;
    entry->delay = (flags & kPhaseNoDelay) != 0 ? 0 : 1;
    // Compares sizes without the sign, so an old value of -30 survives a new one of -20. The
    // 64-bit form keeps the absolute value of INT32_MIN in range.
    if ((info->letters & kCondLetterKeepsLarger) != 0 && std::abs(int64_t{entry->value}) < std::abs(int64_t{oldValue})) {
      entry->value = oldValue;
    }
  } else {
    if (entry == nullptr) {
      if (!entries.Add(ConditionEntry{})) return nullptr;
      entry = &entries[entries.GetCount() - 1];
    }
    // Saved before the entry is cleared, since the shield, previous level, turns and value are
    // still needed below.
    const ConditionEntry old = *entry;
    *entry = ConditionEntry{};
    entry->shield = old.shield;
    entry->shieldMax = old.shieldMax;
    changed = 1;
    entry->prevLevel = old.level;
    entry->level = std::max(level, 1);
    entry->levelChanged = 1;
    entry->type = type;
    entry->maxLevel = info->maxLevel;
    entry->infoFlags = info->letters;
    // A caller's value of 0 means the table's value for this level, so an explicit zero cannot be
    // passed.
    entry->value = value1 != 0 ? value1 : CondLevelValue(info->value1, entry->level);
    entry->value2 = value2 != 0 ? value2 : CondLevelValue(info->value2, entry->level);
    entry->value3 = value3;
    entry->phaseMask = flags | kPhaseAlways;
    entry->iconId = CondIcon(*info, entry->value);
    entry->sourceChrId =
        source != nullptr && source->GetStatus() != nullptr ? source->GetStatus()->chrId : kCondNoSource;
    entry->isNew = 1;
    entry->delay = (flags & kPhaseNoDelay) != 0 ? 0 : 1;
    if ((flags & kPhasePermanent) != 0 || turns >= kCondPermanentTurns) {
      entry->keep = 1;
    } else if (old.type == type) {
      // Inflicting the type again keeps the longer of the old and new durations.
      turns = std::max(turns, old.turns);
    }
    entry->turns = turns;
    entry->initialTurns = turns;
    if ((addFlags & kAddNotNew) != 0) {
      // Equal levels and a cleared isNew make the condition look as if it had been there before.
      entry->prevLevel = entry->level;
      entry->isNew = 0;
    }
    if (old.type == type && (info->letters & kCondLetterKeepsLarger) != 0 &&
        std::abs(int64_t{entry->value}) < std::abs(int64_t{old.value})) {
      entry->value = old.value;
    }
    if (type == kCondEffectAtOnce && entry->level != 0) PlayEffect(*entry);
    if (type == kCondShield) {
      entry->shieldMax = std::max(entry->shieldMax, entry->value2);
      // The shield adds up but stops at its maximum: 30 left of 60 plus 50 gives 60, not 80.
      entry->shield = CondNarrow(std::min<int64_t>(int64_t{entry->shield} + entry->value2, entry->shieldMax));
    }
  }
  if ((addFlags & kAddSilent) == 0 && owner != nullptr) {
    const int32_t kind = CondResultKind(type, entry->value);
    if (kind != 0) {
      DamageResult result;
      result.kind = kind;
      owner->AddResult(result, source);
      // This type shows a second result, because it also lowers movement through value2, as
      // GetMoveModifier reads it.
      if (type == kCondMovDown) {
        result.kind = 32;
        owner->AddResult(result, source);
      }
    }
  }
  // Tested once the entry is in the list, so a condition that has just taken the turn away also
  // cancels the action being prepared.
  if (CondPendingAction(owner) && (!CanTakeTurn() || type == kCondCancelsAria)) {
    FlowCancelAria(owner->battleChara, true);
  }
  RefreshHud();
  return entry;
}

// Null means that no entry remains, either because there was none or because a level of 0 or less
// removed it. Callers must not use an older pointer after that.
ConditionEntry* ConditionList::SetLevel(uint32_t type, int32_t level) {
  ConditionEntry* entry = FindEntry(type);
  if (entry == nullptr) return nullptr;
  if (level <= 0) {
    Remove(type, true);
    return nullptr;
  }
  const datatable::ConditionInfoTableData* info = FindInfo(type);
  const int32_t old = entry->level;
  entry->prevLevel = old;
  // Without table information, or with a maximum below 1, the level is held at 1.
  entry->level = std::min(level, info != nullptr ? std::max(info->maxLevel, 1) : 1);
  if (info != nullptr) {
    entry->value = CondLevelValue(info->value1, entry->level);
    entry->value2 = CondLevelValue(info->value2, entry->level);
  }
  if (entry->level != old) {
    entry->levelChanged = 1;
    changed = 1;
    RefreshHud();
  }
  return entry;
}

// Ends the first entry of the type. With erase false the entry stays in the array at level 0, and
// the caller has to take it out, as RemoveExpired does.
bool ConditionList::Remove(uint32_t type, bool erase) {
  ConditionEntry* entry = FindEntry(type);
  if (entry == nullptr) return false;
  entry->level = 0;
  if ((type == kCondFrozen || type == kCondCarried) && owner != nullptr && owner->battleChara != nullptr) {
    // Reads the source from the entry, so it has to come before the erase below.
    FlowConditionEnded(owner->battleChara, type, entry->sourceChrId);
  }
  if (erase) Erase(entry);
  const int32_t arg = static_cast<int32_t>(type);
  RunAni("btlcom.AniBtlConditionEndEffect", &arg, 1);
  changed = 1;
  RefreshHud();
  return true;
}

void ConditionList::Erase(const ConditionEntry* entry) {
  // A pointer outside the array is ignored, which keeps the index computed below valid.
  if (entry < entries.GetData() || entry >= entries.GetData() + entries.GetCount()) return;
  RemoveEntry(static_cast<uint32_t>(entry - entries.GetData()));
}

// Clears the whole list at once, without the end script that Remove runs for each condition, then
// returns the model, material and animation to normal.
void ConditionList::Reset() {
  entries.Clear();
  RefreshHud();
  if (owner != nullptr && owner->battleChara != nullptr) {
    FlowCharaVisual(owner->battleChara, kLookAnimationRun, 0.0f);
    FlowCharaVisual(owner->battleChara, kLookMaterialNone);
    FlowCharaVisual(owner->battleChara, kLookUnfrozenModel);
  }
  RunAni("btlcom.AniBtlConditionReset");
}

// Lowers turns but removes nothing, so RemoveExpired has to follow. A type of 0 covers the whole
// list.
void ConditionList::CountDown(uint32_t mask, uint32_t type) {
  resisted.Clear();
  // The phase runs 0, 1, 2, 3 and back to 0, and moves before the test below. Entries without
  // kPhaseCountsInAnyPhase therefore count in one phase out of four.
  if ((mask & kMaskAdvancePhase) != 0) phase = (phase + 1) % 4;
  const bool pending = CondPendingAction(owner);
  bool lowered = false;
  for (ConditionEntry& entry : entries) {
    // Cleared ahead of the type filter, so counting down one type also ends the new state of the
    // others.
    entry.isNew = 0;
    entry.flags &= ~ConditionEntry::kBlockedAction;
    if (type != 0 && entry.type != type) continue;
    // The first countdown that reaches a delayed entry uses up the delay and costs no turn.
    if (entry.delay > 0) {
      --entry.delay;
      continue;
    }
    if (entry.keep != 0) continue;
    // While an action is pending the turns stand still, except for type 19 and entries that carry
    // the flag.
    const bool mayCount =
        (entry.phaseMask & kPhaseCountsWhilePending) != 0 || entry.type == kCondCountsWhilePending || !pending;
    if (mayCount && (entry.flags & ConditionEntry::kCounted) == 0 &&
        (phase == 0 || (entry.phaseMask & kPhaseCountsInAnyPhase) != 0) && (mask & entry.phaseMask) != 0) {
      entry.flags |= ConditionEntry::kCounted;
      // Stops at zero: 3 becomes 2, while 1 and 0 both give 0.
      entry.turns = entry.turns < 2 ? 0 : entry.turns - 1;
      // An entry that drops to zero needs no mark here, as Remove sets it when the entry is taken
      // out.
      lowered = lowered || entry.turns >= 1;
    }
  }
  if (lowered) {
    changed = 1;
    RefreshHud();
  }
}

void ConditionList::RemoveExpired(uint32_t type) {
  for (uint32_t i = 0; i < entries.GetCount();) {
    const ConditionEntry& entry = entries[i];
    if (entry.keep == 0 && entry.turns == 0 && (type == 0 || entry.type == type)) {
      const uint32_t count = entries.GetCount();
      Remove(entry.type, false);
      // Remove runs scripts, so the index is erased only if the list still has its earlier length.
      // The loop then looks at the same index again, where the next entry has moved.
      if (i < entries.GetCount() && entries.GetCount() == count) RemoveEntry(i);
      continue;
    }
    ++i;
  }
}

// Adds up the effects of the entries first and then applies each total once, so several damaging
// conditions show as one result.
void ConditionList::ApplyRegeneration(uint32_t mask, uint32_t type) {
  if (phase != 0 || CondPendingAction(owner) || owner == nullptr || owner->GetStatus() == nullptr) return;
  const Status& status = *owner->GetStatus();
  const bool scaled = CondOneTurnOwner(owner);
  int64_t hpLoss = 0;
  int64_t hpGain = 0;
  int64_t epGain = 0;
  int64_t cpGain = 0;
  for (const ConditionEntry& entry : entries) {
    if (type != 0 && entry.type != type) continue;
    // Entries that are still new or have already been counted have no effect.
    if ((mask & entry.phaseMask) == 0 || entry.isNew != 0 || (entry.flags & ConditionEntry::kCounted) != 0) continue;
    switch (entry.type) {
      case 1:
      case 2:
      case 5: hpLoss += CondPercentOf(status.maxHp, entry.value); break;
      case 20: hpGain += CondPercentOf(status.maxHp, entry.value); break;
      case 21: epGain += CondPercentOf(status.maxEp, entry.value); break;
      case 22: cpGain += entry.value; break;
      default: continue;
    }
    if (scaled) {
      const datatable::ConditionInfoTableData* info = FindInfo(entry.type);
      if (info != nullptr && info->hpLossFactor != 0.0f) {
        hpLoss = static_cast<int64_t>(static_cast<double>(hpLoss) * info->hpLossFactor);
      }
    }
  }
  // Does not depend on any entry: with bit 0 of the mask in a turn battle, the equipment's effect
  // 1016 can restore CP on its own.
  if ((mask & 0x1) != 0 && CondInTurnBattle()) cpGain += PassiveEffect::SumOf(owner, 1016);
  // `regene` is the argument of the regeneration script; -1 runs none.
  const auto apply = [&](int64_t amount, int32_t kind, int32_t regene) {
    // A total of zero shows no result and runs no script.
    if (amount == 0) return;
    DamageResult result;
    result.kind = kind;
    result.value = CondNarrow(amount);
    switch (kind) {
      case DamageResult::kKindHpDamage: owner->AddHP(-result.value, false); break;
      case DamageResult::kKindHpRecovery: owner->AddHP(result.value, false); break;
      case DamageResult::kKindEpRecovery: owner->AddEP(result.value); break;
      default: owner->AddCP(result.value); break;
    }
    owner->AddResult(result, nullptr);
    if (regene >= 0) RunAni("btlcom.AniBtlRegene", &regene, 1);
  };
  // Damage is applied before recovery, so the gain is added to the HP already reduced.
  apply(hpLoss, DamageResult::kKindHpDamage, -1);
  apply(hpGain, DamageResult::kKindHpRecovery, 0);
  apply(epGain, DamageResult::kKindEpRecovery, 1);
  apply(cpGain, DamageResult::kKindCpRecovery, 2);
}

// Uses up one count of a single condition at once and drops it if no turns are left.
void ConditionList::Consume(uint32_t type) {
  if (FindFirst(type) == nullptr) return;
  CountDown(kPhaseCountsWhilePending, type);
  RemoveExpired(type);
}

// Does nothing until a change is marked, then rebuilds the whole look from the list, so several
// changes between two calls cost one refresh.
void ConditionList::UpdateVisuals() {
  if (changed == 0) return;
  RunAni("btlcom.AniBtlConditionReset");
  if (owner != nullptr && owner->battleChara != nullptr) {
    Chara* chara = owner->battleChara;
    // One look wins when several apply: type 23 comes first, then stone, then ice.
    if (FindFirst(kCondCarried) != nullptr) {
      FlowCharaVisual(chara, kLookFrozenModel);
      FlowCharaVisual(chara, kLookMaterialNone);
      FlowCharaVisual(chara, kLookAnimationRun, CondLookSeconds());
    } else {
      FlowCharaVisual(chara, kLookUnfrozenModel);
      const bool stone = FindFirst(kCondStone) != nullptr;
      if (stone || FindFirst(kCondFrozen) != nullptr) {
        FlowCharaVisual(chara, stone ? kLookMaterialStone : kLookMaterialIce);
        FlowCharaVisual(chara, kLookAnimationStop, CondLookSeconds());
      } else {
        FlowCharaVisual(chara, kLookMaterialNone);
        FlowCharaVisual(chara, kLookAnimationRun, CondLookSeconds());
      }
    }
  }
  for (ConditionEntry& entry : entries) {
    if (entry.levelChanged != 0) {
      // Played before prevLevel is brought up to date, because the script receives the old and the
      // new level.
      PlayEffect(entry);
      entry.levelChanged = 0;
    }
    entry.prevLevel = entry.level;
  }
  changed = 0;
}

void ConditionList::PlayEffect(const ConditionEntry& entry) {
  const int32_t args[4] = {static_cast<int32_t>(entry.type), entry.level, entry.prevLevel, entry.isNew};
  RunAni("btlcom.AniBtlConditionEffect", args, 4);
}

void ConditionList::RefreshHud() { hudRefresh = 1; }

// A condition that counts down is effective whenever present. A kept one is set aside by stone, by
// a stun or by a skill that ignores permanent conditions.
bool ConditionList::IsConditionEffective(uint32_t type, const datatable::SkillParam* skill) const {
  const ConditionEntry* entry = FindFirst(type);
  if (entry == nullptr) return false;
  if (entry->keep == 0) return true;
  if (FindFirst(kCondStone) != nullptr) return false;
  if (owner != nullptr && owner->GetStatus() != nullptr && owner->GetStatus()->stunTurns != 0) return false;
  return skill == nullptr || (skill->letters & kCondSkillIgnoresPermanent) == 0;
}

int32_t ConditionList::HasListedCondition() const {
  for (const ConditionEntry& entry : entries) {
    // Suspended entries count too, as only the type is examined.
    if (InGroup(entry.type, kCondListedGroup)) return 2;
  }
  return 0;
}

int32_t ConditionList::GetMoveModifier() const {
  int64_t sum = 0;
  if (const ConditionEntry* entry = FindFirst(kCondMov)) sum += entry->value;
  if (const ConditionEntry* entry = FindFirst(kCondMov2)) sum += entry->value;
  // For this type the movement change is in value2, unlike the two above.
  if (const ConditionEntry* entry = FindFirst(kCondMovDown)) sum += entry->value2;
  // Type 53 adds the movement pairs from the character's own table row; without a row it adds
  // nothing.
  if (FindFirst(kCondOverdrive) != nullptr && owner != nullptr && owner->GetStatus() != nullptr) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::ConditionInfoTable* table = tables != nullptr ? tables->GetConditionInfoTable() : nullptr;
    const datatable::OverDriveEffect* row =
        table != nullptr ? table->FindOverDriveEffect(static_cast<int32_t>(owner->GetStatus()->chrId)) : nullptr;
    if (row != nullptr) {
      for (const auto& pair : row->pairs) {
        if (pair.effect == kCondOverdriveMovBonus) sum += pair.value;
      }
    }
  }
  return CondNarrow(sum);
}

}  // namespace tenvo::battle
