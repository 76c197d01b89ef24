// The map's field monsters: the monster rows handed to their areas, the random monster flags and
// the area that holds the special monsters, and the areas' counters and monsters brought back
// from a save made on the same map (a loaded save, or the save's records kept at a jump that asks
// for them).
#include <cstring>
#include <optional>

#include "battle/manager/battle_manager.h"
#include "core/debug/debug_print.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {

namespace {

constexpr char kScriptSetRandomMonsterFlag[] = "system.SetRandomMonstetFlag";
constexpr int32_t kModeAfterBattle = 1;

using EntryLayout = savedata::AreaEntryRecordLayout;
using MonsterLayout = savedata::FieldMonsterRecordLayout;

// The listed monster area the predicate picks, or null.
template <typename Predicate>
MonsterAreaActor* FindListedArea(Predicate predicate) {
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return nullptr;
  for (const battle::MonsterAreaRecord& record : battles->monsterAreas) {
    if (record.area != nullptr && predicate(*record.area)) return record.area;
  }
  return nullptr;
}

bool ConditionsHold(const datatable::MonsterSettingParam& row) {
  return scenario::CheckFlags(row.requiredFlags, row.requiredFlagCount, row.forbiddenFlags, row.forbiddenFlagCount);
}

// One saved entry record applied to its area's entry; records of another map's areas and indices
// outside the entries change nothing.
void RestoreAreaEntry(const uint8_t* record) {
  const uint32_t hash = savedata::ReadRecordField<uint32_t>(record, EntryLayout::kAreaHash);
  if (hash == 0) return;
  MonsterAreaActor* area = FindListedArea([hash](const MonsterAreaActor& a) { return a.GetNameHash() == hash; });
  if (area != nullptr) area->RestoreEntryRecord(record);
}

// One saved field monster brought back by its area, unless its row belongs to an event or its
// row's conditions no longer hold.
void RestoreFieldMonster(const uint8_t* record, const datatable::MonsterSettingTable* table) {
  if (record[MonsterLayout::kStatusName] == 0) return;
  const uint32_t hash = savedata::ReadRecordField<uint32_t>(record, MonsterLayout::kAreaHash);
  MonsterAreaActor* area = FindListedArea([hash](const MonsterAreaActor& a) { return a.GetNameHash() == hash; });
  if (area == nullptr) return;
  const uint16_t rowIndex = savedata::ReadRecordField<uint16_t>(record, MonsterLayout::kRowIndex);
  const datatable::MonsterSettingParam* row = table != nullptr ? table->GetParam(rowIndex) : nullptr;
  if (row != nullptr && (row->eventId != 0 || !ConditionsHold(*row))) return;
  area->RestoreMonster(record);
}

}  // namespace

bool Manager::AddMonsterRowToArea(const datatable::MonsterSettingParam* row) {
  if (row == nullptr || !ConditionsHold(*row) || row->exclusion != 0) return false;
  const char* name = row->areaName != nullptr ? row->areaName : "";
  MonsterAreaActor* area =
      FindListedArea([name](const MonsterAreaActor& a) { return std::strcmp(a.GetName(), name) == 0; });
  if (area == nullptr) {
    VRX_LOG(3, kMessageMonsterAreaMissing, name);
    return false;
  }
  if (row->defeatFlag != 0) {
    if (row->defeatFlag >= 0x8000) {
      VRX_LOG(3, kMessageScenarioFlagRange);
    } else if (scenario::GetFlag(row->defeatFlag)) {
      return false;
    }
  }
  if (area->FindEntry(row) != nullptr) return false;
  area->AddMonsterEntry(row);
  return true;
}

void Manager::RestoreMonsterRecords(const uint8_t* areaEntries, const uint8_t* monsterRecords) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MonsterSettingTable* table = tables != nullptr ? tables->GetMonsterSettingTable() : nullptr;
  for (uint32_t i = 0; i < EntryLayout::kCount; ++i) RestoreAreaEntry(areaEntries + i * EntryLayout::kSize);
  for (uint32_t i = 0; i < MonsterLayout::kCount; ++i) {
    RestoreFieldMonster(monsterRecords + size_t{i} * MonsterLayout::kSize, table);
  }
}

void Manager::SetupMapMonsters(int32_t mode) {
  if (!eventlink::IsCreationAllowed(4)) return;
  battle::Manager* battles = battle::Manager::GetInstance();
  // The saved monsters to bring back: the live image's, or the copy a map jump took.
  struct SavedMonsters {
    const char* mapName;
    const uint8_t* areaEntries;
    const uint8_t* monsterRecords;
  };
  std::optional<SavedMonsters> work;
  const bool restoreJump = (jumpFlags & kJumpRestoreMonsters) != 0;
  if (mode != kModeAfterBattle && loadMode == MapLoadMode::FromSaveData) {
    if (const savedata::Manager* save = savedata::Manager::GetInstance()) {
      work = SavedMonsters{save->field.mapName, save->field.areaEntries, save->field.monsterRecords};
    }
    if (battles != nullptr) battles->OnMapLoaded();
  } else if (mode != kModeAfterBattle && restoreJump && monsterRestoreCopy != nullptr &&
             std::strncmp(monsterRestoreCopy->mapName, currentMapName.CStr(), sizeof monsterRestoreCopy->mapName) == 0) {
    work = SavedMonsters{monsterRestoreCopy->mapName, monsterRestoreCopy->areaEntries, monsterRestoreCopy->monsterRecords};
  }
  if (!work) CallScript(kScriptSetRandomMonsterFlag);

  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MonsterSettingTable* table = tables != nullptr ? tables->GetMonsterSettingTable() : nullptr;
  vrx::Array<MonsterAreaActor*> specialAreas;
  const uint32_t rowCount = table != nullptr ? table->GetParamCount() : 0;
  for (uint32_t i = 0; i < rowCount; ++i) {
    const datatable::MonsterSettingParam* row = table->GetParam(i);
    if (!AddMonsterRowToArea(row) || row->kind != datatable::MonsterSettingParam::kKindSpecial) continue;
    MonsterAreaActor* area = FindListedArea(
        [row](const MonsterAreaActor& a) { return std::strcmp(a.GetName(), row->areaName) == 0; });
    bool listed = false;
    for (MonsterAreaActor* seen : specialAreas) listed = listed || seen == area;
    if (area != nullptr && !listed) specialAreas.PushBack(area);
  }

  if (!work && !specialAreas.IsEmpty()) {
    bool held = false;
    for (const MonsterAreaActor* area : specialAreas) held = held || area->hasSpecial;
    if (!held) specialAreas[static_cast<uint32_t>(random()) % specialAreas.GetCount()]->hasSpecial = true;
  }

  if (work && std::strncmp(work->mapName, currentMapName.CStr(), savedata::FieldSaveData::kMapNameBytes) == 0) {
    RestoreMonsterRecords(work->areaEntries, work->monsterRecords);
  }

  // The jump's copy serves this set-up only.
  if (restoreJump) monsterRestoreCopy.reset();

  if (battles == nullptr) return;
  const uint32_t eventKind = eventlink::CurrentKind();
  for (const battle::MonsterAreaRecord& record : battles->monsterAreas) {
    if (record.area == nullptr) continue;
    if (currentPlace != nullptr) record.area->OnPlaceChanged(static_cast<int32_t>(currentPlace->id), true);
    if (eventKind != 0) record.area->UpdateRespawn();
  }
}

}  // namespace tenvo::fieldmap
