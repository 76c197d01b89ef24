#include <cstring>

#include "core/debug/debug_print.h"
#include "savedata/savedata_manager.h"

namespace tenvo::savedata {

const Manager::MonsterNote* Manager::FindMonsterNote(const char* monsterName) const {
  if (monsterName == nullptr) return nullptr;
  for (const MonsterNote& note : monsterNotes) {
    if (std::strcmp(note.name.CStr(), monsterName) == 0) return &note;
  }
  return nullptr;
}

void Manager::SetMonsterNoteFlag(const char* monsterName, int32_t level) {
  if (monsterName == nullptr || monsterName[0] == '\0') return;
  if (const MonsterNote* known = FindMonsterNote(monsterName)) {
    MonsterNote& note = monsterNotes[static_cast<uint64_t>(known - monsterNotes.begin())];
    if (level > note.level) note.level = level;
    return;
  }
  if (monsterNotes.GetCount() >= kMaxMonsterNotes) {
    VRX_LOG(2, kMessageMonsterNotesFull, monsterName);
    return;
  }
  MonsterNote note;
  note.name = monsterName;
  note.level = level;
  monsterNotes.PushBack(note);
}

void Manager::AddTacticalBonus(uint32_t bonus) {
  if (bonus >= kTacticalBonusCount) {
    VRX_LOG(2, kMessageBadTacticalBonus, bonus);
    return;
  }
  ++tacticalBonuses[bonus];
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

void Manager::ResetBattleResultCharas() {
  for (BattleResultChara& chara : battleResultCharas) chara = BattleResultChara{};
}

}  // namespace tenvo::savedata
