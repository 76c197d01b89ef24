// Random bytes as the save image's monster blocks: the first kEntryBytes as monster-area entry
// records, the rest as field-monster records (each block padded with empty records to its size),
// restored into two listed areas of three and one entries. Whatever the bytes, an entry takes the
// counters of the last record naming its area and an index inside its entries, every other entry
// keeps its counters, an area holds the special monsters only when such a record says so, and no
// monster is made without a field to make it on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "battle/battle_manager.h"
#include "datatable/datatable_monster_setting.h"
#include "fieldmap/fieldmap_manager.h"
#include "fieldmap/fieldmap_monster_area_actor.h"
#include "fuzz_support.h"
#include "savedata/savedata_field_monster_record.h"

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
};

World& GetWorld() {
  static World* world = [] {
    auto* w = new World();
    tenvo::battle::Manager::SetInstance(&w->battles);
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
  std::vector<uint8_t> entries(size_t{EntryLayout::kCount} * EntryLayout::kSize, 0);
  std::vector<uint8_t> monsters(size_t{MonsterLayout::kCount} * MonsterLayout::kSize, 0);
  const size_t entryPart = std::min(size, kEntryBytes);
  std::memcpy(entries.data(), data, entryPart);
  std::memcpy(monsters.data(), data + entryPart, std::min(size - entryPart, monsters.size()));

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
    const uint8_t* record = entries.data() + size_t{i} * EntryLayout::kSize;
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

  tenvo::fieldmap::Manager::RestoreMonsterRecords(entries.data(), monsters.data());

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
  return 0;
}
