// The map flow, table and place commands: the argument forms of the map change and which of them
// wait, the waits on the field map's request word, the scene-time queries, the place queries,
// the per-map table and map-script loads (with names from scripts held to one file name) and the
// delay-load wait.
#include "script/field/script_command_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/scene/scene_tree.h"
#include "datatable/world/datatable_event.h"
#include "datatable/world/datatable_place.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "tenvo/support/field/map_command_fixture.h"

namespace script_command_map_test {
namespace {

using map_test::MapCommandFixture;
using map_test::Thread;
using tenvo::fieldmap::Manager;
using vrx::script::Value;

class MapFlowCommandTest : public MapCommandFixture {};

TEST_F(MapFlowCommandTest, MapChangeFormsChooseEntryPositionAndTheirWait) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    bool requested;
    const char* entry;
    uint32_t flags;
    bool waits;
  };
  const Case cases[] = {
      {"name only", {"\"T0200\""}, true, "", 0, false},
      {"entry", {"\"t0200\"", "\"door1\""}, true, "door1", 0, false},
      {"entry, same map asked on another map", {"\"t0200\"", "\"door1\"", "1"}, true, "door1", 0, false},
      {"entry, same map", {"\"t0100\"", "\"door1\"", "1"}, true, "door1", 0x20, true},
      {"entry, same map in other case", {"\"T0100\"", "\"door1\"", "1"}, true, "door1", 0, false},
      {"entry, same map not asked", {"\"t0100\"", "\"door1\"", "0"}, true, "door1", 0, false},
      {"entry not a string", {"\"t0200\"", "5"}, false, "", 0, false},
      {"four arguments", {"\"t0200\"", "1.0", "2.0", "3.0"}, false, "", 0, false},
      {"position", {"\"t0200\"", "1.0", "2.0", "3.0", "90.0"}, true, "", 0x1, false},
      {"position, same map", {"\"t0100\"", "1.0", "2.0", "3.0", "90.0", "1"}, true, "", 0x21, true},
      {"seven arguments", {"\"t0200\"", "1.0", "2.0", "3.0", "90.0", "1", "1"}, false, "", 0, false},
      {"a path, not a name", {"\"../t0200\""}, false, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field_->busy = 0;
    field_->nextMapName = "";
    field_->jumpFlags = 0;
    field_->currentMapName = "t0100";
    Thread* thread = Start(0, c.arguments);
    EXPECT_EQ(field_->busy != 0, c.requested);
    EXPECT_EQ(Waiting(thread), c.waits);
    if (!c.waits) {
      EXPECT_TRUE(Ended(thread));
      continue;
    }
    // The in-place re-initialisation: the script goes on once the request is done.
    thread->Run(0.0f);
    EXPECT_TRUE(Waiting(thread));
    field_->busy = 0;
    thread->Run(0.0f);
    EXPECT_TRUE(WentOn(thread));
  }
  // The last case that requested (position, same map) left its values.
  field_->busy = 0;
  Start(0, {"\"t0200\"", "1.0", "2.0", "3.0", "90.0"});
  EXPECT_STREQ(field_->nextMapName.CStr(), "t0200");
  EXPECT_FLOAT_EQ(field_->jumpPosition.x, 1.0f);
  EXPECT_FLOAT_EQ(field_->jumpPosition.z, 3.0f);
  EXPECT_NEAR(field_->jumpYaw, 1.5707963f, 1e-6f);
  EXPECT_EQ(field_->jumpFlags, 0x1u);
  field_->busy = 0;
  Start(0, {"\"T0300\"", "\"gate\""});
  EXPECT_STREQ(field_->nextMapName.CStr(), "t0300");
  EXPECT_STREQ(field_->entryName.CStr(), "gate");
}

TEST_F(MapFlowCommandTest, FrameQueriesCountThirtiethsOfTheSceneTime) {
  scene_->Update(2.5f);
  EXPECT_EQ(Call(17, {}).GetInt(), 75);
  struct Case {
    int32_t frame;
    float since;
  };
  for (const Case& c : {Case{30, 1.5f}, Case{0, 2.5f}, Case{90, -0.5f}}) {
    const Value result = Call(18, {std::to_string(c.frame)});
    ASSERT_TRUE(result.IsFloat());
    EXPECT_NEAR(result.GetFloat(), c.since, 1e-5f) << c.frame;
  }
  scene_->ResetTime();
  EXPECT_EQ(Call(17, {}).GetInt(), 0);
}

// The states pushed over the bottom level of the field's stack, from the bottom up.
std::vector<int32_t> Pushed(const Manager& field) {
  std::vector<int32_t> states;
  for (int32_t level = 1; level <= field.stateMachine.depth; ++level) states.push_back(field.stateMachine.stack[level].requested);
  return states;
}

TEST_F(MapFlowCommandTest, EnvironmentAndGroupCommandsWaitWhileTheFieldIsBusy) {
  // A change asked for sets its busy bit and pushes its states, then waits until busy is 0.
  Thread* thread = Start(10, {"3"});
  EXPECT_EQ(field_->busy, Manager::kBusyEnvironment);
  EXPECT_EQ(field_->requestedEnvironment, 3u);
  EXPECT_EQ(Pushed(*field_), (std::vector<int32_t>{17, 15}));
  EXPECT_TRUE(Waiting(thread));
  thread->Run(0.0f);
  EXPECT_TRUE(Waiting(thread));
  field_->busy = 0;
  thread->Run(0.0f);
  EXPECT_TRUE(WentOn(thread));

  // While the field is busy the change is ignored but the command still waits for it.
  field_->stateMachine.Reset(Manager::kStateNone);
  field_->busy = Manager::kBusyMapJump;
  thread = Start(10, {"5"});
  EXPECT_TRUE(Pushed(*field_).empty());
  EXPECT_TRUE(Waiting(thread));
  field_->busy = 0;
  thread->Run(0.0f);
  EXPECT_TRUE(WentOn(thread));

  // 255 asks for nothing; 254 outside an event logs and asks for nothing; both wait one run.
  for (const char* id : {"255", "254"}) {
    capture_.Clear();
    thread = Start(10, {id});
    EXPECT_EQ(field_->busy, 0u) << id;
    EXPECT_TRUE(Waiting(thread));
    thread->Run(0.0f);
    EXPECT_TRUE(WentOn(thread));
  }
  EXPECT_NE(Log().find(tenvo::fieldmap::kMessageEnvironmentOutsideEvent), std::string::npos);
  // 254 in an event takes the environment of the event's row; an event without a row logs.
  LoadHolder(tenvo::datatable::kHolderEvent, "EventTableData", sizeof(tenvo::datatable::EventTableData),
             {table_test::Row().U16(0, 12).U8(2, 7)});
  // Set here, not where it is defined: a repeated run of the test finds the 13 of the last one.
  static int32_t eventId;
  eventId = 12;
  static const tenvo::eventlink::Hooks hooks = {nullptr, nullptr, nullptr, [](const void*) { return eventId; }, nullptr};
  int eventManager = 0;
  tenvo::eventlink::Install(&eventManager, &hooks);
  Start(10, {"254"});
  EXPECT_EQ(field_->requestedEnvironment, 7u);
  field_->busy = 0;
  field_->stateMachine.Reset(Manager::kStateNone);
  eventId = 13;
  capture_.Clear();
  Start(10, {"254"});
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_NE(Log().find(tenvo::fieldmap::kMessageEnvironmentOutsideEvent), std::string::npos);
  tenvo::eventlink::Uninstall(&eventManager);

  // Applying groups: an empty list asks for nothing and the wait ends on the next run.
  thread = Start(41, {});
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_TRUE(Waiting(thread));
  thread->Run(0.0f);
  EXPECT_TRUE(WentOn(thread));
  // A pending change sets bit 0x10 and pushes states 18 and 15.
  vrx::SceneTreeGroupNode group;
  field_->RequestGroupChange(&group, true);
  field_->RequestGroupChange(&group, false);
  ASSERT_EQ(field_->noLoadGroupChanges.GetCount(), 1u);
  EXPECT_FALSE(field_->noLoadGroupChanges[0].set);
  thread = Start(41, {});
  EXPECT_EQ(field_->busy, Manager::kBusyGroups);
  EXPECT_EQ(Pushed(*field_), (std::vector<int32_t>{18, 15}));
  thread->Run(0.0f);
  EXPECT_TRUE(Waiting(thread));
  field_->busy = 0;
  thread->Run(0.0f);
  EXPECT_TRUE(WentOn(thread));
  field_->noLoadGroupChanges.RemoveAll();
}

TEST_F(MapFlowCommandTest, DelayLoadWaitHoldsWhileGridsOrObjectsLoad) {
  uint8_t eventFlag = 0;
  field_->eventDelayLoadWait = &eventFlag;
  auto* object = new tenvo::fieldmap::ObjectActor();
  object->waitingForDelayLoad = 1;
  scene_->AddActor(object, vrx::kSceneAddNoNode);
  field_->gridsReady = 1;
  Thread* thread = Start(68, {});
  EXPECT_TRUE(Waiting(thread));
  thread->Run(0.0f);
  EXPECT_TRUE(Waiting(thread));
  EXPECT_EQ(eventFlag, 1);
  object->waitingForDelayLoad = 0;
  field_->gridsReady = 0;
  thread->Run(0.0f);
  EXPECT_TRUE(Waiting(thread));
  field_->gridsReady = 1;
  thread->Run(0.0f);
  EXPECT_TRUE(WentOn(thread));
  EXPECT_EQ(eventFlag, 0);
  EXPECT_EQ(field_->loadingStage, 2);
  field_->loadingStage = 5;
  thread = Start(68, {});
  thread->Run(0.0f);
  EXPECT_EQ(field_->loadingStage, 5);
}

TEST_F(MapFlowCommandTest, PlaceQueriesReadTheirRowsAndAnswerZeroWithout) {
  EXPECT_EQ(Call(8, {}).GetInt(), 0);
  EXPECT_EQ(Call(9, {}).GetInt(), 0);
  EXPECT_EQ(Call(89, {}).GetInt(), 0);
  EXPECT_EQ(Call(93, {"7"}).GetInt(), 0);
  scene_->place.id = 12;
  scene_->placeFound = true;
  tenvo::datatable::PlaceTableData current{};
  current.id = 31;
  const uint32_t value = 4242;
  std::memcpy(reinterpret_cast<uint8_t*>(&current) + 152, &value, sizeof value);
  field_->currentPlace = &current;
  EXPECT_EQ(Call(8, {}).GetInt(), 12);
  EXPECT_EQ(Call(9, {}).GetInt(), 31);
  EXPECT_EQ(Call(89, {}).GetInt(), 4242);

  auto place = [](uint32_t id, const char* letters) {
    table_test::Row row;
    row.U32(0, id).Str(8, "m01").Str(16, "").Str(96, "name").Flags(88, letters);
    return row;
  };
  LoadHolder(tenvo::datatable::kHolderPlace, "", sizeof(tenvo::datatable::PlaceTableData),
             {place(7, "A"), place(8, "D"), place(7, "MT")});
  ASSERT_NE(tables_->GetPlaceTable(), nullptr);
  // The later of two rows of a place id gives the flags.
  EXPECT_EQ(Call(93, {"7"}).GetInt(), static_cast<int32_t>(tenvo::datatable::kPlaceLetterM | tenvo::datatable::kPlaceLetterT));
  EXPECT_EQ(Call(93, {"8"}).GetInt(), static_cast<int32_t>(tenvo::datatable::kPlaceLetterD));
  EXPECT_EQ(Call(93, {"9"}).GetInt(), 0);
}

TEST_F(MapFlowCommandTest, MapAndAreaQueries) {
  field_->currentMapName = "t0100";
  EXPECT_EQ(Call(16, {"\"t0100\""}).GetInt(), 1);
  EXPECT_EQ(Call(16, {"\"T0100\""}).GetInt(), 0);
  EXPECT_EQ(Call(16, {"\"t0200\""}).GetInt(), 0);

  EXPECT_EQ(Call(71, {}).GetInt(), 1);
  scene_->place.letters = tenvo::datatable::kPlaceLetterA;
  EXPECT_EQ(Call(71, {}).GetInt(), 0);
  // One armed child scene makes the area armed.
  auto* child = static_cast<tenvo::fieldmap::Scene*>(scene_->CreateChildScene(nullptr));
  const_cast<vrx::Array<vrx::Scene*>&>(scene_->GetChildScenes()).PushBack(child);
  EXPECT_EQ(Call(71, {}).GetInt(), 1);
  child->place.letters = tenvo::datatable::kPlaceLetterA;
  EXPECT_EQ(Call(71, {}).GetInt(), 0);
}

TEST_F(MapFlowCommandTest, TableNamesFromScriptsMustBeOneFileName) {
  Start(1, {"\"t_npc_a\""});
  EXPECT_STREQ(tables_->GetHolder(tenvo::datatable::kHolderNpc)->GetPath(), "table/t_npc_a.tbl");
  Start(2, {"\"ms_a\""});
  EXPECT_STREQ(tables_->GetHolder(tenvo::datatable::kHolderMonsterSetting)->GetPath(), "table/ms_a.tbl");
  struct Case {
    uint32_t command;
    uint32_t holder;
  };
  for (const Case& c : {Case{1, tenvo::datatable::kHolderNpc}, Case{2, tenvo::datatable::kHolderMonsterSetting}}) {
    for (const char* name : {"\"../save/x\"", "\"a/b\"", "\"\"", "\"C:x\""}) {
      capture_.Clear();
      Start(c.command, {name});
      // The old table is released and nothing else is loaded.
      EXPECT_EQ(tables_->GetHolder(c.holder)->GetTable(), nullptr) << name;
      EXPECT_NE(Log().find("Refused bare name"), std::string::npos) << name;
    }
  }
  // A name too long for the path is refused rather than cut.
  const std::string longName = "\"" + std::string(130, 'n') + "\"";
  Start(1, {longName});
  EXPECT_EQ(tables_->GetHolder(tenvo::datatable::kHolderNpc)->GetTable(), nullptr);
  EXPECT_STRNE(tables_->GetHolder(tenvo::datatable::kHolderNpc)->GetPath(), "table/nnnn");
  capture_.Clear();
  Start(90, {"\"../x\""});
  EXPECT_NE(Log().find("Refused bare name"), std::string::npos);
}

TEST_F(MapFlowCommandTest, MapScriptsLoadOnceUpToEight) {
  for (int i = 0; i < 9; ++i) WriteText("scena/m" + std::to_string(i), "function Init\n  return\n");
  Start(74, {"\"m0\""});
  Start(74, {"\"m0\""});
  ASSERT_EQ(field_->mapScriptCount, 1u);
  EXPECT_STREQ(field_->mapScripts[0]->GetName(), "scena/m0");
  Start(74, {"\"../t/map0\""});
  Start(74, {"\"missing\""});
  EXPECT_EQ(field_->mapScriptCount, 1u);
  for (int i = 1; i < 9; ++i) Start(74, {"\"m" + std::to_string(i) + "\""});
  EXPECT_EQ(field_->mapScriptCount, 8u);
  EXPECT_STREQ(field_->mapScripts[7]->GetName(), "scena/m7");
}

TEST_F(MapFlowCommandTest, PlaceReferenceKeepsTheCharaOnlyForModeTwo) {
  Start(33, {"1", "0"});
  EXPECT_EQ(field_->placeReferenceMode, Manager::kPlaceAtCamera);
  // Mode 2 without such a character changes nothing.
  Start(33, {"2", "1234"});
  EXPECT_EQ(field_->placeReferenceMode, Manager::kPlaceAtCamera);
  EXPECT_EQ(field_->placeReferenceChara, nullptr);
  Start(33, {"0", "0"});
  EXPECT_EQ(field_->placeReferenceMode, Manager::kPlaceAtLeader);
  // A character kept as the reference is forgotten when it is destroyed.
  auto* chara = new tenvo::chara::Actor;
  chara->chrId = 40;
  field_->charas.PushBack(chara);
  Start(33, {"2", "40"});
  EXPECT_EQ(field_->placeReferenceMode, Manager::kPlaceAtChara);
  EXPECT_EQ(field_->placeReferenceChara, chara);
  field_->DestroyChara(chara);
  EXPECT_EQ(field_->placeReferenceChara, nullptr);
}

TEST_F(MapFlowCommandTest, EveryEntryRunsInNormalExecutionOnly) {
  for (uint32_t i = 0; i < 102; ++i) EXPECT_EQ(map_.GetFlags(i), vrx::script::command::CommandFlag::kNormal) << i;
}

}  // namespace
}  // namespace script_command_map_test
