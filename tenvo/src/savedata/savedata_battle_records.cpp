/*
 * Updates the play data's monster notes, tactical bonuses and battle results, and applies a dish
 * to characters. During a battle the Register functions add enemies, drops and experience to the
 * running record, and after each success UpdateMemberRegistry merges the current party into its
 * registry. UpdateResultLog then copies that record to the result log, puts the given character
 * lines in and empties the running record. Table lookups tolerate a missing manager or table and
 * report it as not found.
 */
#include <algorithm>
#include <iterator>
#include <cstdint>
#include <cstring>

#include "core/debug/debug_print.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "savedata/savedata_manager.h"

namespace tenvo::savedata {

namespace {

// The notebook number of a monster's note-menu row; false without a row or without a number in
// the notebook.
bool FindMonsterNoteNumber(const char* monsterName, uint32_t* number) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NoteMenuTable* notes = tables != nullptr ? tables->GetNoteMenuTable() : nullptr;
  const datatable::NoteMonsRecordData* row =
      notes != nullptr && monsterName != nullptr ? notes->FindMonsRecord(monsterName) : nullptr;
  // The bound matters because callers use the number directly as an index into monsterNotes.
  if (row == nullptr || row->notebookIndex >= kMonsterNoteCount) return false;
  *number = row->notebookIndex;
  return true;
}

}  // namespace

const Manager::MonsterNote* Manager::GetMonsterNoteFlag(const char* monsterName) const {
  uint32_t number = 0;
  // The note is returned even when kRegistered is not set in it, so a non-null result does not
  // mean the monster was registered.
  if (FindMonsterNoteNumber(monsterName, &number)) return &monsterNotes[number];
  VRX_LOG(3, kMessageMonsterNoteNotFound, monsterName != nullptr ? monsterName : "");
  return nullptr;
}

bool Manager::SetMonsterNoteFlag(const char* monsterName, int32_t value) {
  uint32_t number = 0;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::StatusTable* statuses = tables != nullptr ? tables->GetStatusTable() : nullptr;
  const datatable::StatusParam* row =
      statuses != nullptr && monsterName != nullptr ? statuses->FindParam(monsterName) : nullptr;
  // Both a status row and a notebook number are needed before anything is changed.
  if (row == nullptr || !FindMonsterNoteNumber(monsterName, &number)) {
    VRX_LOG(3, kMessageMonsterNoteNotSet, monsterName != nullptr ? monsterName : "");
    return false;
  }
  // A value of 0 asks for the level worked out from the monster's base level.
  if (value == 0) value = battle::Status::GetAdjustedEnemyLevel(row->baseLevel, monsterName);
  MonsterNote& note = monsterNotes[number];
  const auto stored = static_cast<uint16_t>(std::clamp(value, 0, int32_t{UINT16_MAX}));
  // The first registration takes the value as it is; later ones can only raise it, so 30 followed
  // by 25 stays 30. Values are first limited to 16 bits: 70000 becomes 65535 and a negative one 0.
  if ((note.flags & MonsterNote::kRegistered) == 0 || stored > note.value) note.value = stored;
  note.flags |= MonsterNote::kRegistered;
  // Called on every successful registration, even when the stored value did not change.
  if (achievementLink.monsterNoted != nullptr) achievementLink.monsterNoted();
  return true;
}

namespace {

const datatable::TacticalBonusRow* FindTacticalBonusRow(uint32_t id) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BattleSysTable* battle = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  return battle != nullptr ? battle->GetTacticalBonus(id) : nullptr;
}

}  // namespace

bool Manager::AddTacticalBonus(uint32_t id, int32_t value) {
  if (battleRecordLink.tacticalBonusExcluded != nullptr && battleRecordLink.tacticalBonusExcluded()) return false;
  // The id is checked first because it also indexes tacticalBonuses below.
  const datatable::TacticalBonusRow* row = id < kTacticalBonusCount ? FindTacticalBonusRow(id) : nullptr;
  if (row == nullptr) {
    VRX_LOG(3, kMessageTacticalBonusNotFound, static_cast<int32_t>(id));
    return false;
  }
  TacticalBonusEntry& entry = tacticalBonuses[id];
  if (entry.times >= row->maxCount) return false;
  // The progress replaces the previous one and is not added to it. With a threshold of 10, a value
  // of 7 stores 7 and returns false, while 10 sets the progress to 0 and raises times by one. The
  // test uses the value before the limit of 255, so larger thresholds can still be reached.
  entry.lastProgress = static_cast<uint8_t>(std::clamp(value, 0, int32_t{UINT8_MAX}));
  if (value < row->threshold) return false;
  entry.lastProgress = 0;
  ++entry.times;
  VRX_LOG(1, "got tactical bonus: %s", row->name != nullptr ? row->name : "");
  if (battleRecordLink.tacticalBonusObtained != nullptr) battleRecordLink.tacticalBonusObtained(id);
  return true;
}

void Manager::ResetTacticalBonus() {
  // With times back at 0, each bonus can be obtained again up to its row's maxCount.
  for (TacticalBonusEntry& entry : tacticalBonuses) entry = TacticalBonusEntry{};
  VRX_LOG(1, "reset all tactical bonus");
}

int32_t Manager::GetTacticalBonusTotal() const {
  int32_t total = 10;
  for (uint32_t id = 0; id < kTacticalBonusCount; ++id) {
    if (tacticalBonuses[id].times == 0) continue;
    // The rate counts once per bonus, however often it was obtained: two bonuses with rates 5 and
    // 3 give 10 + 5 + 3 = 18.
    if (const datatable::TacticalBonusRow* row = FindTacticalBonusRow(id)) total += row->rate;
  }
  return total;
}

bool Manager::ApplyItemToParty(uint32_t dishId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NoteMenuTable* notes = tables != nullptr ? tables->GetNoteMenuTable() : nullptr;
  const datatable::NoteCookItem* dish = nullptr;
  for (uint32_t i = 0; notes != nullptr && i < notes->GetCookItemCount() && dish == nullptr; ++i) {
    const datatable::NoteCookItem& row = notes->GetCookItem(i);
    if (static_cast<uint32_t>(row.dishItemId) == dishId) dish = &row;
  }
  // A dish can only have been found in a loaded table, so notes is not null from here on.
  if (dish == nullptr) return false;
  for (uint32_t i = 0; i < notes->GetCookBonusCharaCount(); ++i) {
    battle::Status* record = FindCharaRecord(notes->GetCookBonusChara(i).chrId);
    // Listed characters without a record are passed over, and the result is true even if nobody
    // had one.
    if (record != nullptr) record->Apply(dish->bonusKind, static_cast<int32_t>(dish->bonusValue));
  }
  return true;
}

bool Manager::RegisterDefeatedEnemy(const DefeatedEnemy& enemy, uint32_t bits) {
  // A chrId of 0 marks a free entry, so an enemy with that id could not be told from an empty
  // place.
  if (enemy.chrId == 0) return false;
  for (DefeatedEnemy& entry : battleRecord.defeatedEnemies) {
    if (entry.chrId != 0) continue;
    // Worked out before the assignment overwrites the entry. The flags of the passed enemy are
    // dropped; only the entry's own bits and the low 8 of `bits` survive, so 0x1FF adds 0xFF.
    const uint32_t flags = entry.flags | (bits & 0xFFu);
    entry = enemy;
    entry.flags = flags;
    // A name that fills the whole array loses its last character to the terminator.
    entry.name[sizeof entry.name - 1] = '\0';
    UpdateMemberRegistry();
    return true;
  }
  VRX_LOG(3, kMessageDefeatedEnemiesFull);
  return false;
}

namespace {

// Adds `amount` to the entry keyed `key`, else to the first entry keyed `free`.
template <typename Entry, typename Key, typename Value>
bool RecordsAddKeyed(Entry* entries, uint32_t count, Key Entry::*keyField, Value Entry::*valueField, Key key,
                     Key free, Value amount) {
  // The key is searched through all entries before a free one is taken. A single pass would stop
  // at a free entry lying before the existing one and store the same key twice.
  Entry* slot = nullptr;
  for (uint32_t i = 0; i < count && slot == nullptr; ++i) {
    if (entries[i].*keyField == key) slot = &entries[i];
  }
  for (uint32_t i = 0; i < count && slot == nullptr; ++i) {
    if (entries[i].*keyField == free) slot = &entries[i];
  }
  if (slot == nullptr) return false;
  slot->*keyField = key;
  // Summed in 64 bits so that the limit applies instead of an overflow: 2147483647 + 1 stays
  // 2147483647.
  const int64_t sum = int64_t{slot->*valueField} + amount;
  slot->*valueField = static_cast<Value>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  return true;
}

}  // namespace

bool Manager::RegisterItemDrop(int32_t itemId, int32_t count) {
  // Item 0 is the key of a free drop entry and cannot be stored.
  if (itemId == 0) return false;
  if (!RecordsAddKeyed(battleRecord.items, kBattleResultDropCount, &savedata::BattleRecord::Drop::itemId,
                       &savedata::BattleRecord::Drop::count, itemId, 0, count)) {
    VRX_LOG(3, kMessageDefeatedEnemiesFull);
    return false;
  }
  UpdateMemberRegistry();
  return true;
}

bool Manager::RegisterGainedExp(uint32_t chrId, int32_t experience) {
  // Fails only when the character has no entry yet and none is free; the registry is then left
  // alone.
  if (!battleRecord.AddExperience(chrId, experience)) {
    VRX_LOG(3, kMessageGainedExpFull);
    return false;
  }
  UpdateMemberRegistry();
  return true;
}

namespace {

// The participation bits of the party member at `index` with `flags` among `active` active places.
uint32_t ParticipationBits(uint32_t index, uint32_t flags, uint32_t active) {
  constexpr uint32_t kGuest = 0x1;
  constexpr uint32_t kCompanion = 0x2;
  constexpr uint32_t kNeverReserve = 0x8;
  constexpr uint32_t kBenched = 0x40;
  constexpr uint32_t kFlag100 = 0x100;
  constexpr uint32_t kFrontPlaces = 4;
  uint32_t bits = 0;
  // With 6 active places and no flags, index 2 is front, 5 is back and 6 is reserve. A benched
  // member at index 1 gets the reserve and benched bits, and a companion with no other flag gets
  // none.
  const bool fighting = index < active && (flags & (kGuest | kCompanion | kBenched)) == 0;
  if (fighting) bits |= index < kFrontPlaces ? Manager::kParticipationFront : Manager::kParticipationBack;
  if ((flags & kGuest) != 0) bits |= Manager::kParticipationGuest;
  if ((flags & (kGuest | kCompanion | kNeverReserve)) == 0 && ((flags & kBenched) != 0 || index >= active)) {
    bits |= Manager::kParticipationReserve;
  }
  if ((flags & kBenched) != 0) bits |= Manager::kParticipationBenched;
  if ((flags & kFlag100) != 0) bits |= Manager::kParticipationFlag100;
  return bits;
}

}  // namespace

void Manager::UpdateMemberRegistry() {
  BattleResultChara (&registry)[kBattleResultCharaCount] = live_->battleRecord.registry;
  CurrentPartyView party;
  // A failed read may have left the view partly filled, so it is replaced by an empty party; the
  // registry is then only sorted.
  if (battleRecordLink.readCurrentParty == nullptr || !battleRecordLink.readCurrentParty(&party)) party = {};
  const uint32_t count = std::min(party.count, CurrentPartyView::kCapacity);
  for (uint32_t i = 0; i < count; ++i) {
    BattleResultChara* entry = nullptr;
    // An existing line is looked for first, so that a member keeps one line; only then is a free
    // one taken.
    for (uint32_t k = 0; k < kBattleResultCharaCount && entry == nullptr; ++k) {
      if (registry[k].chrId == party.chrIds[i]) entry = &registry[k];
    }
    for (uint32_t k = 0; k < kBattleResultCharaCount && entry == nullptr; ++k) {
      if (registry[k].chrId == kBattleResultNoChara) entry = &registry[k];
    }
    // With the registry full, this member is left out and the rest are still handled.
    if (entry == nullptr) continue;
    entry->chrId = party.chrIds[i];
    // Bits are only added, so a member who fought in front and was benched later carries both
    // marks.
    const uint32_t bits = static_cast<uint32_t>(entry->reserved16) | ParticipationBits(i, party.flags[i], party.activeCount);
    entry->reserved16 = static_cast<int32_t>(bits);
  }
  // Used entries first, those of the party list in its order, then the free ones.
  auto rank = [&party, count](const BattleResultChara& entry) {
    // With 2 party members the ranks are 0 and 1 for them, 2 for characters no longer in the party
    // and 3 for free lines.
    if (entry.chrId == kBattleResultNoChara) return count + 1;
    for (uint32_t i = 0; i < count; ++i) {
      if (party.chrIds[i] == entry.chrId) return i;
    }
    return count;
  };
  // The sort must be stable, because characters who left the party share one rank and would
  // otherwise change places between updates.
  std::stable_sort(std::begin(registry), std::end(registry),
                   [&rank](const BattleResultChara& a, const BattleResultChara& b) { return rank(a) < rank(b); });
}

void Manager::UpdateResultLog(const BattleResultChara* records, uint32_t count) {
  // A result of as many charas as the registry holds may already have lost one to its limit.
  if (count >= kBattleResultCharaCount) VRX_LOG(3, kMessageResultLogShort);
  live_->battleResultLog = live_->battleRecord;
  // The copied registry lines are wiped before `records` is read, so `records` must not point into
  // the result log's own registry. Lines beyond `count`, or all of them when `records` is null,
  // stay unused.
  for (BattleResultChara& entry : live_->battleResultLog.registry) entry = BattleResultChara{};
  const uint32_t stored = records != nullptr ? std::min(count, kBattleResultCharaCount) : 0;
  for (uint32_t i = 0; i < stored; ++i) live_->battleResultLog.registry[i] = records[i];
  // Comes after the copy, so that the log keeps the battle's data while the next battle starts
  // empty.
  battleRecord.Reset();
}

bool Manager::BattleRecord::AddExperience(uint32_t chrId, int32_t amount) {
  // The free key here is kBattleResultNoChara rather than 0, so character id 0 can have an entry
  // of its own.
  return RecordsAddKeyed(experience, kExperienceCount, &Experience::chrId, &Experience::amount,
                         static_cast<int32_t>(chrId), kBattleResultNoChara, amount);
}

bool Manager::BattleRecord::AddDefeated(uint32_t enemyId, int32_t count) {
  // Enemy id 0 is the key of a free entry, which matches the zeroed entries Reset leaves.
  return RecordsAddKeyed(defeated, kDefeatedCount, &Defeated::enemyId, &Defeated::count, enemyId, 0u, count);
}

void Manager::BattleRecord::Reset() {
  stored_.Reset();
  for (Defeated& entry : defeated) entry = {};
}

void Manager::ResetBattleResultCharas() {
  // The default line has kBattleResultNoChara as its id; filling with zeros instead would make
  // each line read as character 0.
  for (BattleResultChara& chara : battleResultCharas) chara = BattleResultChara{};
}

}  // namespace tenvo::savedata
