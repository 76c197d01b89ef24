// Random bytes as the save image's monster blocks: the first kEntryBytes as monster-area entry
// records, the rest as field-monster records (each block padded with empty records to its size),
// laid on their regions of the live image and restored from the field's view of them into two listed areas of three and one entries. Whatever the bytes, an entry takes the
// counters of the last record naming its area and an index inside its entries, every other entry
// keeps its counters, an area holds the special monsters only when such a record says so, and no
// monster is made without a field to make it on. Each field-monster record the bytes reach is then
// restored by a monster of its own over one chara: a sound record (finite placement and yaw, HP
// within 0 and its maximum) places the chara and gives it the saved status, any other leaves the
// monster as a new one where the chara stood; and the monster's own record reads back finite,
// with a yaw in [0, 2 pi).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fuzz_support.h"
#include "savedata/savedata_field_monster_record.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "savedata_live_image.h"

namespace {

using fuzz::Require;
using tenvo::fieldmap::MonsterAreaActor;
using EntryLayout = tenvo::savedata::AreaEntryRecordLayout;
using MonsterLayout = tenvo::savedata::FieldMonsterRecordLayout;

constexpr size_t kEntryBytes = 8 * EntryLayout::kSize;
constexpr int32_t kUntouched = -7;
constexpr uint32_t kAreaCount = 2;
constexpr uint32_t kEntryCounts[kAreaCount] = {3, 1};

struct World {
  tenvo::battle::Manager battles;
  tenvo::datatable::MonsterSettingParam rows[4] = {};
  MonsterAreaActor* areas[kAreaCount] = {};
  tenvo::datatable::StatusParam statusRow = {};
  tenvo::chara::Actor chara;
};

bool Finite(const uint8_t* record, uint32_t offset, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!std::isfinite(tenvo::savedata::ReadRecordField<float>(record, offset + 4 * i))) return false;
  }
  return true;
}

// One record through the monster's own restore, then its own record.
void RestoreOne(World& world, const uint8_t* record) {
  tenvo::chara::Actor& chara = world.chara;
  vrx::Transform* transform = chara.GetTransform();
  transform->position = vmath::Vector3(1.0f, 2.0f, 3.0f);
  transform->rotation = vmath::Quat::Identity();
  tenvo::battle::Status* status = chara.battleObject != nullptr ? chara.battleObject->GetStatus() : nullptr;
  if (status != nullptr) *status = tenvo::battle::Status();
  tenvo::battle::Status saved;
  std::memcpy(&saved, record + MonsterLayout::kStatus, sizeof saved);
  const bool sound = Finite(record, MonsterLayout::kPosition, 7) && saved.maxHp >= 0 && saved.hp >= 0 &&
                     saved.hp <= saved.maxHp;
  tenvo::fieldmap::monster::Monster* monster = tenvo::fieldmap::monster::Monster::NewMonster(&chara, record);
  Require(monster != nullptr);
  status = chara.battleObject->GetStatus();
  const vmath::Vector3 position = transform->position;
  Require(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
  if (sound) {
    const bool returning =
        (tenvo::savedata::ReadRecordField<uint32_t>(record, MonsterLayout::kMonsterFlags) & MonsterLayout::kFlagReturning) != 0;
    const uint32_t at = returning ? MonsterLayout::kSpawnPosition : MonsterLayout::kPosition;
    Require(position.x == tenvo::savedata::ReadRecordField<float>(record, at));
    Require(monster->spawnPos.z == tenvo::savedata::ReadRecordField<float>(record, MonsterLayout::kSpawnPosition + 8));
    // The saved record is held to its bounds before use.
    Require(status->maxHp >= 0 && status->hp >= 0 && status->hp <= status->maxHp);
    Require(status->level >= 0 && status->level <= 120);
    Require(status->stunGauge == 0 && std::isfinite(status->stunThreshold));
  } else {
    Require(position.x == 1.0f && monster->spawnPos.z == 3.0f);
  }
  std::vector<uint8_t> out(MonsterLayout::kSize, 0);
  monster->SaveRecord(out.data());
  Require(Finite(out.data(), MonsterLayout::kPosition, 7));
  const float yaw = tenvo::savedata::ReadRecordField<float>(out.data(), MonsterLayout::kYaw);
  Require(yaw >= 0.0f && yaw < 6.2831855f);
  delete monster;
}

World& GetWorld() {
  static World* world = [] {
    auto* w = new World();
    tenvo::battle::Manager::SetInstance(&w->battles);
    w->statusRow.name = "fuzz";
    w->chara.statusParam = &w->statusRow;
    w->chara.monsterSetting = &w->rows[0];
    uint32_t row = 0;
    for (uint32_t a = 0; a < kAreaCount; ++a) {
      w->areas[a] = new MonsterAreaActor();
      w->areas[a]->SetName(a == 0 ? "area0" : "area1");
      for (uint32_t e = 0; e < kEntryCounts[a]; ++e) {
        MonsterAreaActor::Entry entry;
        entry.row = &w->rows[row++];
        w->areas[a]->entries.PushBack(entry);
      }
      tenvo::battle::MonsterAreaRecord record;
      record.area = w->areas[a];
      w->battles.monsterAreas.PushBack(std::move(record));
    }
    return w;
  }();
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& world = GetWorld();
  // The two parts laid on their regions of the live image, read through the field's view of it.
  using tenvo::savedata::GameSaveData;
  const tenvo::savedata::FieldSaveData& saved = fuzz::LiveSaveData().field;
  const size_t entryPart = std::min(size, kEntryBytes);
  fuzz::LayOnLiveImage(offsetof(GameSaveData, monsterSpawns), sizeof saved.areaEntries, data, entryPart, 0);
  fuzz::LayOnLiveImage(offsetof(GameSaveData, fieldMonsters), sizeof saved.monsterRecords, data + entryPart,
                       size - entryPart, 0);
  const uint8_t* entries = saved.areaEntries;
  const uint8_t* monsters = saved.monsterRecords;

  // What each entry should hold: untouched, or the last record naming it.
  MonsterAreaActor::Entry expected[kAreaCount][3];
  bool special[kAreaCount] = {};
  for (uint32_t a = 0; a < kAreaCount; ++a) {
    world.areas[a]->hasSpecial = false;
    for (uint32_t e = 0; e < kEntryCounts[a]; ++e) {
      MonsterAreaActor::Entry& entry = world.areas[a]->entries[e];
      entry.alive = entry.defeated = entry.target = kUntouched;
      entry.pending = false;
      expected[a][e] = entry;
    }
  }
  for (uint32_t i = 0; i < EntryLayout::kCount; ++i) {
    const uint8_t* record = entries + size_t{i} * EntryLayout::kSize;
    const uint32_t hash = tenvo::savedata::ReadRecordField<uint32_t>(record, EntryLayout::kAreaHash);
    const int16_t index = tenvo::savedata::ReadRecordField<int16_t>(record, EntryLayout::kEntryIndex);
    for (uint32_t a = 0; a < kAreaCount; ++a) {
      if (hash == 0 || hash != world.areas[a]->GetNameHash() || index < 0 ||
          static_cast<uint32_t>(index) >= kEntryCounts[a]) {
        continue;
      }
      MonsterAreaActor::Entry& entry = expected[a][index];
      entry.alive = tenvo::savedata::ReadRecordField<uint16_t>(record, EntryLayout::kAlive);
      entry.defeated = tenvo::savedata::ReadRecordField<uint16_t>(record, EntryLayout::kDefeated);
      const uint32_t target = tenvo::savedata::ReadRecordField<uint32_t>(record, EntryLayout::kTarget);
      entry.target = target > INT32_MAX ? INT32_MAX : static_cast<int32_t>(target);
      entry.pending = entry.pending || (record[EntryLayout::kFlags] & EntryLayout::kFlagPending) != 0;
      special[a] = special[a] || (record[EntryLayout::kFlags] & EntryLayout::kFlagSpecial) != 0;
      break;
    }
  }

  tenvo::fieldmap::Manager::RestoreMonsterRecords(entries, monsters);

  for (uint32_t a = 0; a < kAreaCount; ++a) {
    Require(world.areas[a]->entries.GetCount() == kEntryCounts[a]);
    Require(world.areas[a]->hasSpecial == special[a]);
    for (uint32_t e = 0; e < kEntryCounts[a]; ++e) {
      const MonsterAreaActor::Entry& entry = world.areas[a]->entries[e];
      Require(entry.row == &world.rows[a * 3 + e]);
      Require(entry.alive == expected[a][e].alive && entry.defeated == expected[a][e].defeated);
      Require(entry.target == expected[a][e].target && entry.pending == expected[a][e].pending);
    }
    Require(world.battles.monsterAreas[a].monsters.IsEmpty());
  }

  const size_t monsterBytes = size - entryPart;
  for (size_t i = 0; i * MonsterLayout::kSize < monsterBytes && i < MonsterLayout::kCount; ++i) {
    RestoreOne(world, monsters + i * MonsterLayout::kSize);
  }
  return 0;
}
