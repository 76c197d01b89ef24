#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/debug/debug_print.h"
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
  if (row == nullptr || row->notebookIndex >= kMonsterNoteCount) return false;
  *number = row->notebookIndex;
  return true;
}

}  // namespace

const Manager::MonsterNote* Manager::FindMonsterNote(const char* monsterName) const {
  uint32_t number = 0;
  if (FindMonsterNoteNumber(monsterName, &number)) return &monsterNotes[number];
  VRX_LOG(3, kMessageMonsterNoteNotFound, monsterName != nullptr ? monsterName : "");
  return nullptr;
}

void Manager::SetMonsterNoteFlag(const char* monsterName, int32_t level) {
  uint32_t number = 0;
  if (!FindMonsterNoteNumber(monsterName, &number)) {
    VRX_LOG(3, kMessageMonsterNoteNotSet, monsterName != nullptr ? monsterName : "");
    return;
  }
  MonsterNote& note = monsterNotes[number];
  const auto value = static_cast<uint16_t>(std::clamp(level, 0, int32_t{UINT16_MAX}));
  if ((note.flags & MonsterNote::kRegistered) == 0 || value > note.value) note.value = value;
  note.flags |= MonsterNote::kRegistered;
}

void Manager::AddTacticalBonus(uint32_t bonus) {
  if (bonus >= kTacticalBonusCount) {
    VRX_LOG(2, kMessageBadTacticalBonus, bonus);
    return;
  }
  TacticalBonusEntry& entry = tacticalBonuses[bonus];
  if (entry.times < UINT8_MAX) ++entry.times;
}

bool Manager::RegisterDefeatedEnemy(const DefeatedEnemy& enemy, uint32_t bits) {
  if (enemy.chrId == 0) return false;
  for (DefeatedEnemy& entry : battleRecord.defeatedEnemies) {
    if (entry.chrId != 0) continue;
    const uint32_t flags = entry.flags | (bits & 0xFFu);
    entry = enemy;
    entry.flags = flags;
    entry.name[sizeof entry.name - 1] = '\0';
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
  Entry* slot = nullptr;
  for (uint32_t i = 0; i < count && slot == nullptr; ++i) {
    if (entries[i].*keyField == key) slot = &entries[i];
  }
  for (uint32_t i = 0; i < count && slot == nullptr; ++i) {
    if (entries[i].*keyField == free) slot = &entries[i];
  }
  if (slot == nullptr) return false;
  slot->*keyField = key;
  const int64_t sum = int64_t{slot->*valueField} + amount;
  slot->*valueField = static_cast<Value>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  return true;
}

}  // namespace

bool Manager::BattleRecord::AddExperience(uint32_t chrId, int32_t amount) {
  return RecordsAddKeyed(experience, kExperienceCount, &Experience::chrId, &Experience::amount,
                         static_cast<int32_t>(chrId), kBattleResultNoChara, amount);
}

bool Manager::BattleRecord::AddDefeated(uint32_t enemyId, int32_t count) {
  return RecordsAddKeyed(defeated, kDefeatedCount, &Defeated::enemyId, &Defeated::count, enemyId, 0u, count);
}

void Manager::BattleRecord::Reset() {
  stored_.Reset();
  for (Defeated& entry : defeated) entry = {};
}

void Manager::ResetBattleResultCharas() {
  for (BattleResultChara& chara : battleResultCharas) chara = BattleResultChara{};
}

}  // namespace tenvo::savedata
