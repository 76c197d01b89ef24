// Set-up of the event tests: script files written by the assembler and a script manager that has
// loaded them, the field map with charas made on the heap (the field destroys them), the managers
// the events call, a monster-setting table in holder 8, event, look-point and event-box tables
// written from the test's rows, an event queue and an event manager.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "datatable/world/datatable_event.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "event/event_manager.h"
#include "event/event_que.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_quest_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "tenvo/support/script_file_fixture.h"
#include "ui/manager/ui_manager.h"
#include "vrx/core/datatable/table_fixture.h"

namespace event_test {

inline uint32_t IntWord(int32_t v) { return vrx::script::Value::FromInt(v).GetWord(); }

// Global work written by the scripts: 0 and 1 the arguments of ExecuteEventNext, 2 the argument of
// OnChrEventEntry plus 10, 3 the map function, 4 the named function, 5 the event functions, 6
// OnEventFinalize.
inline constexpr char kSystemScript[] = R"(function Init
  return
function ExecuteEventNext
  param id
  param skip
  push_local -4
  pop_reg 1
  push_local -8
  pop_reg 2
  push_reg 1
  push 0
  command 0 13 2
  drop_values 2
  push_reg 2
  push 1
  command 0 13 2
  drop_values 2
  drop_values 2
  return
function OnChrEventEntry
  param begin
  push_local -4
  pop_reg 1
  push_reg 1
  push 10
  add
  push 2
  command 0 13 2
  drop_values 2
  drop_values 1
  return
function Named
  push 5
  push 4
  command 0 13 2
  drop_values 2
  return
function OnEventFinalize
  push 1
  push 6
  command 0 13 2
  drop_values 2
  return
)";

// The resident "scena/sys_event": SysEv writes work 5 = 21, SysEv_END work 5 = 22, SysCond sets
// scenario flag 61.
inline constexpr char kSysEventScript[] = R"(function SysEv
  push 21
  push 5
  command 0 13 2
  drop_values 2
  return
function SysEv_END
  push 22
  push 5
  command 0 13 2
  drop_values 2
  return
function SysCond
  push 61
  command 0 1 1
  drop_values 1
  return
)";

// An event row: id, map, function, trigger, trigger kind, end kind, next id, chr id, condition
// function and flag lists.
struct EventRow {
  int16_t id;
  const char* map;
  const char* function;
  const char* trigger = "";
  uint8_t triggerKind = 0;
  uint8_t endKind = 0;
  uint16_t nextId = 0;
  int32_t chrId = 0;
  const char* condition = "";
  std::vector<uint64_t> listA = {};
  std::vector<uint64_t> listB = {};
  const char* marker = "";
  uint16_t flag = 0;
};

class EventFixture : public script_test::ScriptFileFixture {
 protected:
  void SetUp() override {
    ScriptFileFixture::SetUp();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    tenvo::battle::Manager::SetInstance(&battle_);
    tenvo::ui::Manager::SetInstance(&ui_);
    tenvo::camera::Manager::SetInstance(&camera_);
    field_->InstallCameras();
    tenvo::savedata::Manager::SetInstance(&save_);
    tenvo::quest::Manager::SetInstance(&quests_);
    tenvo::datatable::Manager::SetInstance(&tables_);
    scripts_ = std::make_unique<tenvo::script::Manager>();
    tenvo::script::Manager::SetInstance(scripts_.get());
    for (const char* name : tenvo::script::Manager::kResidentScriptNames) {
      const char* text = std::strcmp(name, "scena/system") == 0      ? kSystemScript
                         : std::strcmp(name, "scena/sys_event") == 0 ? kSysEventScript
                                                                     : "function Init\n  return\n";
      WriteText(name, text);
    }
    scripts_->Initialize();
    for (uint32_t i = 0; i < 7; ++i) scripts_->SetGlobalWork(i, IntWord(-1));
    field_->currentMapName = "mapa";
    tables_.CreateHolders();
    events_ = std::make_unique<tenvo::event::Manager>();
    events_->queue = &queue_;
    rows_.clear();
    capture_.Clear();
  }
  void TearDown() override {
    events_.reset();
    for (tenvo::chara::Actor* chara : field_->charas) delete chara;
    field_->charas.RemoveAll();
    tables_.UnloadMonsterSetting();
    for (uint32_t holder : {tenvo::datatable::kHolderEvent, tenvo::datatable::kHolderLookPoint,
                            tenvo::datatable::kHolderEventBox}) {
      tables_.GetHolder(holder)->Release();
    }
    tenvo::datatable::Manager::SetInstance(nullptr);
    scripts_.reset();
    tenvo::script::Manager::SetInstance(nullptr);
    tenvo::quest::Manager::SetInstance(nullptr);
    tenvo::savedata::Manager::SetInstance(nullptr);
    tenvo::camera::Manager::SetInstance(nullptr);
    tenvo::ui::Manager::SetInstance(nullptr);
    tenvo::battle::Manager::SetInstance(nullptr);
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    ScriptFileFixture::TearDown();
  }

  // Adds (or replaces) the event-table row of an id with its letter flags and end kind, and loads
  // holder 19 with a table file of every row so far, in id order. Each version is a new file.
  void AddRow(int32_t id, uint32_t flags, uint8_t endKind = 0) {
    std::string letters;
    if ((flags & tenvo::datatable::kEventLetterP) != 0) letters += 'P';
    if ((flags & tenvo::datatable::kEventKeepNpcs) != 0) letters += 'N';
    if ((flags & tenvo::datatable::kEventKeepMonsters) != 0) letters += 'E';
    table_test::Row row;
    row.U16(0, static_cast<uint16_t>(id)).U8(65, endKind);
    if (!letters.empty()) row.Flags(112, letters);
    rows_[id] = row;
    std::vector<table_test::Row> list;
    for (const auto& entry : rows_) list.push_back(entry.second);
    LoadHolder(tenvo::datatable::kHolderEvent, "EventTableData", sizeof(tenvo::datatable::EventTableData), list);
    ASSERT_NE(tables_.GetEventTable(), nullptr);
  }
  void LoadEvents(const std::vector<EventRow>& rows) {
    std::vector<table_test::Row> list;
    for (const EventRow& r : rows) {
      table_test::Row row;
      row.U16(0, static_cast<uint16_t>(r.id)).Str(8, r.function).Str(16, r.trigger).Str(40, r.marker).U16(48, r.flag);
      row.Str(56, r.map).U8(64, r.triggerKind).U8(65, r.endKind).U16(66, r.nextId).U32(68, static_cast<uint32_t>(r.chrId));
      row.Str(72, r.condition).U16Array(80, 88, r.listA).U16Array(96, 104, r.listB);
      list.push_back(row);
    }
    LoadHolder(tenvo::datatable::kHolderEvent, "EventTableData", sizeof(tenvo::datatable::EventTableData), list);
    ASSERT_NE(tables_.GetEventTable(), nullptr);
  }
  // Loads a holder with a one-section table file of the rows. Each load is a new file.
  void LoadHolder(uint32_t holder, const char* section, uint32_t rowSize, const std::vector<table_test::Row>& rows) {
    const std::vector<uint8_t> bytes = table_test::TableBytes({{section, rowSize, rows, {}}});
    const std::string path = "table/t_" + std::to_string(holder) + "_" + std::to_string(++tableFiles_) + ".tbl";
    std::filesystem::create_directories("table");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    tables_.GetHolder(holder)->Load(path.c_str());
  }

  // A field chara of a kind, owned by the field.
  tenvo::chara::Actor* NewChara(uint32_t chrId, uint32_t kind = tenvo::chara::Actor::kKindNpc) {
    auto* chara = new tenvo::chara::Actor;
    chara->chrId = chrId;
    chara->kind = kind;
    field_->charas.PushBack(chara);
    return chara;
  }
  bool OnField(const tenvo::chara::Actor* chara) const {
    for (const tenvo::chara::Actor* c : field_->charas) {
      if (c == chara) return true;
    }
    return false;
  }
  // Holder 8 loaded with monster-setting rows of (chr id, event id).
  void LoadMonsterSettings(const std::vector<std::pair<uint16_t, uint16_t>>& rows) {
    std::vector<table_test::Row> list;
    for (const auto& [chrId, eventId] : rows) {
      table_test::Row row;
      row.Str(0, "monster").U16(8, chrId).U16(40, eventId);
      list.push_back(row);
    }
    const std::vector<uint8_t> bytes = table_test::TableBytes(
        {{"MonsterSettingParam", tenvo::datatable::MonsterSettingTable::kParamRowSize, list, {}}});
    std::filesystem::create_directories("table");
    FILE* file = std::fopen("table/ms_test.tbl", "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    tables_.GetHolder(tenvo::datatable::kHolderMonsterSetting)->Load("table/ms_test.tbl");
    ASSERT_NE(tables_.GetMonsterSettingTable(), nullptr);
  }
  int32_t Work(uint32_t index) const { return vrx::script::Value(scripts_->GetGlobalWork(index)).AsInt(); }
  void RunThreads() { scripts_->UpdateNamedThreads(0.0f); }

  std::unique_ptr<tenvo::fieldmap::Manager> field_;
  tenvo::battle::Manager battle_;
  tenvo::ui::Manager ui_;
  tenvo::camera::Manager camera_;
  tenvo::savedata::Manager save_;
  tenvo::quest::Manager quests_;
  tenvo::datatable::Manager tables_;
  std::unique_ptr<tenvo::script::Manager> scripts_;
  tenvo::event::EventQue queue_;
  std::unique_ptr<tenvo::event::Manager> events_;
  std::map<int32_t, table_test::Row> rows_;
  uint32_t tableFiles_ = 0;
};

}  // namespace event_test
