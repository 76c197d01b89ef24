// The battle commands of event battles and monster areas on a real field with the battle's own
// flow: "btl_start" waiting for the area's monsters to load and starting the battle without the
// ones that failed, the loading of an area's monsters, single monsters and summons, unknown areas,
// the area reset over every area, and the area's position.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/player/fieldmap_player.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "tenvo/battleflow/battleflow_fixture.h"
#include "tenvo/support/field/monster_area_fixture.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace battleflow_command_btl_start_test {
namespace {

using tenvo::battle::TurnBattleStartFlag;
using tenvo::fieldmap::MonsterAreaActor;
using tenvo::script::CommandBtl;
using vrx::script::Value;
namespace nav = tools::nav;

constexpr uint32_t kPlayerChr = 1;
constexpr uint32_t kMonsterChr = 9;   // status row "bench9"
constexpr uint32_t kEastChr = 10;     // status row "bench10", in the second area
constexpr uint32_t kNpcChr = 11;      // status row "bench11", an NPC a placement turns into a monster
constexpr uint32_t kFailingChr = 12;  // status row "bench12", on a model of its own
constexpr float kFrameTime = 1.0f / 60.0f;
const vmath::Vector3 kFirstSpot(7.0f, 0.0f, 21.0f);

class CommandBtlStartTest : public monster_area_test::MonsterAreaFixture {
 protected:
  void SetUp() override {
    MonsterAreaFixture::SetUp();
    DeclareCharas({{kMonsterChr},
                   {kEastChr},
                   {kNpcChr, tenvo::chara::kCharaKindNpc, {12.0f, 0.0f, 22.0f}},
                   {kPlayerChr, tenvo::chara::kCharaKindPlayer, {20.0f, 0.0f, 20.0f}},
                   {kFailingChr, 0, {}, true}});
    LoadFlatMap();
    field_->navigationPaths.PushBack(
        AddPath("navi", nav::FlatGrid(40, 40), vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(40.0f)));
    field_->player.SetChara(MakeChara(kPlayerChr));
    field_->parties[field_->partyIndex].Join(static_cast<int32_t>(kPlayerChr), 0);
    tenvo::script::Manager::GetInstance()->SetCommandGroup(CommandBtl::kGroupId, new CommandBtl);
    const auto fill = [](vrx::JSONImpl& w) {
      w.WriteString("navi_name", "navi");
      w.WriteString("btl_radius", "L");
    };
    area_ = AddArea(vmath::Vector3(8.0f, 0.0f, 20.0f), vmath::Vector3(4.0f, 4.0f, 4.0f), fill, 90.0f, "west");
    east_ = AddArea(vmath::Vector3(30.0f, 0.0f, 20.0f), vmath::Vector3(4.0f, 4.0f, 4.0f), fill, 0.0f, "east");
    // The battle's own flow starts the turn battles, its turn areas made through their actor type.
    typeRegistered_ = battleflow_test::RegisterTurnAreaType();
    ASSERT_TRUE(battles_.Initialize());
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    EnterField();
  }
  void TearDown() override {
    if (battles_.turnBattleActive != 0) battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
    threads_.clear();
    field_->player.SetChara(nullptr);
    field_->navigationPaths.RemoveAll();
    MonsterAreaFixture::TearDown();
    if (typeRegistered_) vrx::Actor::ReleaseTypes();
  }

  // The west area's placements: the rows' monsters at fixed spots of the current event (0), from
  // kFirstSpot on, then the areas' groups made as a map load makes them.
  void Place(const std::vector<uint32_t>& chrIds) {
    std::vector<table_test::Row> rows;
    for (size_t i = 0; i < chrIds.size(); ++i) {
      rows.push_back(table_test::Row()
                         .Str(0, "bench" + std::to_string(chrIds[i]))
                         .U16(8, static_cast<uint16_t>(chrIds[i]))
                         .Flags(32, "W")
                         .Str(80, "west")
                         .U8(88, 1)
                         .U8(89, 1)
                         .F32(92, kFirstSpot.x + static_cast<float>(i))
                         .F32(100, kFirstSpot.z)
                         .F32(104, 90.0f));
    }
    LoadMonsterSettings(rows);
    for (uint32_t i = 0; i < chrIds.size(); ++i) {
      MonsterAreaActor::Entry entry;
      entry.row = tables_.GetMonsterSettingTable()->GetParam(i);
      area_->entries.PushBack(entry);
    }
    battles_.OnMapLoaded();
  }
  // A loaded monster of the status row "bench<chrId>" registered in the area's group.
  tenvo::chara::Actor* Registered(uint32_t chrId, MonsterAreaActor* area) {
    tenvo::chara::Actor* chara = field_->CreateMonster(("bench" + std::to_string(chrId)).c_str(),
                                                       tenvo::fieldmap::CharaCreateMode::Immediate, chrId);
    EXPECT_NE(chara, nullptr);
    if (chara == nullptr) return nullptr;
    chara->monsterArea = area;
    EXPECT_NE(battles_.RegisterMonster(area, chara, nullptr), nullptr);
    return chara;
  }

  // Runs command 13 `index` with the arguments on a new thread of the player's chara; the thread
  // lives until the test ends.
  tenvo::script::Thread* Run(uint32_t index, const std::vector<std::string>& arguments, const std::string& prelude = "") {
    vrx::script::Script* script =
        AssembleScript(prelude + battleflow_test::Function("Main", battleflow_test::Command(index, arguments)));
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test", field_->player.chara));
    tenvo::script::Thread* thread = threads_.back().get();
    thread->SetRegister(0, Value::FromInt(-1));
    EXPECT_TRUE(thread->Call(script, 0, nullptr, 0));
    return thread;
  }
  // A frame of the field with the loading thread drained, then the waiting thread's own frame.
  void Frame(tenvo::script::Thread* thread) {
    Step();
    RunLoadingJobs();
    thread->Update(kFrameTime);
  }
  static int32_t Result(const tenvo::script::Thread* thread) { return Value(thread->GetRegister(0)).GetInt(); }
  size_t GroupSize(const MonsterAreaActor* area) const {
    for (const tenvo::battle::MonsterAreaRecord& group : battles_.monsterAreas) {
      if (group.area == area) return group.monsters.GetCount();
    }
    return 0;
  }
  bool Listed(const tenvo::chara::Actor* actor) const {
    return actor != nullptr && std::any_of(battles_.charas.begin(), battles_.charas.end(),
                                           [actor](const tenvo::battle::Chara* chara) { return chara->actor == actor; });
  }

  MonsterAreaActor* area_ = nullptr;
  MonsterAreaActor* east_ = nullptr;
  bool typeRegistered_ = false;
  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

TEST_F(CommandBtlStartTest, BtlStartWithItsMonstersLoadedStartsTheEventBattleAtOnce) {
  Place({kMonsterChr, kNpcChr});
  tenvo::chara::Actor* beetle = Registered(kMonsterChr, area_);
  // The second placement's chara is an NPC on the field: it is turned into a monster of its row.
  tenvo::chara::Actor* npc = MakeChara(kNpcChr);
  ASSERT_NE(npc, nullptr);
  ASSERT_EQ(battles_.FindMonster(npc), nullptr);

  tenvo::script::Thread* thread = Run(CommandBtl::kStart, {"\"west\"", "\"\"", "4"});
  EXPECT_FALSE(tenvo::script::IsWaiting(thread));
  EXPECT_EQ(battles_.turnBattleStartCalls, 1u);
  EXPECT_NE(battles_.turnBattleActive, 0);
  EXPECT_EQ(battles_.lastTurnBattleStart.contact, nullptr);
  EXPECT_EQ(battles_.lastTurnBattleStart.flags, 4u | TurnBattleStartFlag::kEventBattle);
  EXPECT_EQ(npc->kind, tenvo::chara::kCharaKindMonster);
  EXPECT_NE(battles_.FindMonster(npc), nullptr);
  ASSERT_NE(npc->statusParam, nullptr);
  EXPECT_STREQ(npc->statusParam->name, "bench11");
  EXPECT_EQ(npc->monsterArea, area_);
  EXPECT_EQ(GroupSize(area_), 2u);
  EXPECT_TRUE(Listed(beetle));
  EXPECT_TRUE(Listed(npc));

  // A monster made by index 16 during the battle joins it and its summoned list.
  thread = Run(CommandBtl::kCreateMonster, {"40", "\"bench9\"", "\"\""});
  EXPECT_EQ(Result(thread), 1);
  tenvo::chara::Actor* summoned = field_->FindChara(40);
  ASSERT_NE(summoned, nullptr);
  EXPECT_TRUE(Listed(summoned));
  ASSERT_NE(summoned->battleChara, nullptr);
  EXPECT_TRUE(std::find(battles_.summonedCharas.begin(), battles_.summonedCharas.end(), summoned->battleChara) !=
              battles_.summonedCharas.end());

  // A second start during the battle is refused and ends the command all the same.
  thread = Run(CommandBtl::kStart, {"\"west\"", "\"\"", "0"});
  EXPECT_FALSE(tenvo::script::IsWaiting(thread));
  EXPECT_EQ(battles_.turnBattleStartCalls, 2u);
  EXPECT_EQ(battles_.lastTurnBattleStart.flags, 4u | TurnBattleStartFlag::kEventBattle);
  // The wait for the battle's end mirrors it.
  thread = Run(CommandBtl::kWaitBattleEnd, {});
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
  thread->Update(kFrameTime);
  EXPECT_EQ(thread->GetRunState(), 0u);
}

TEST_F(CommandBtlStartTest, BtlStartWaitsForAMonsterStillLoadingAndStartsOnTheFrameItsLoadEnds) {
  Place({kMonsterChr});
  HoldLoading();
  tenvo::script::Thread* thread = Run(CommandBtl::kStart, {"\"west\"", "\"\"", "0"});
  // The placement's monster was made, placed at its spot and registered; its load is queued.
  tenvo::chara::Actor* made = field_->FindChara(kMonsterChr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->monsterArea, area_);
  EXPECT_EQ(GroupSize(area_), 1u);
  chara_test::ExpectNear(made->GetTransform()->position, kFirstSpot);
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  for (int i = 0; i < 3; ++i) {
    Step();
    thread->Update(kFrameTime);
  }
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  EXPECT_EQ(battles_.turnBattleStartCalls, 0u);
  // Waiting made nothing twice.
  EXPECT_EQ(GroupSize(area_), 1u);

  // The load runs to its end on the loading thread; the script's next execution starts the battle.
  ASSERT_TRUE(made->loadJobPending.load());
  ReleaseLoading();
  RunLoadingJobs();
  ASSERT_TRUE(made->loaded.load());
  EXPECT_EQ(battles_.turnBattleStartCalls, 0u);
  thread->Update(kFrameTime);
  EXPECT_EQ(thread->GetRunState(), 0u);
  EXPECT_EQ(battles_.turnBattleStartCalls, 1u);
  EXPECT_EQ(battles_.lastTurnBattleStart.flags, TurnBattleStartFlag::kEventBattle);
  EXPECT_TRUE(Listed(made));
}

TEST_F(CommandBtlStartTest, StartFlag0x80LeavesANewMonsterWhereItsCreationPutIt) {
  Place({kMonsterChr});
  HoldLoading();
  tenvo::script::Thread* thread = Run(CommandBtl::kStart, {"\"west\"", "\"\"", "0x80"});
  tenvo::chara::Actor* made = field_->FindChara(kMonsterChr);
  ASSERT_NE(made, nullptr);
  // The creation puts a chara at the origin.
  chara_test::ExpectNear(made->GetTransform()->position, vmath::Vector3(0.0f, 0.0f, 0.0f));
  ReleaseLoading();
  for (int i = 0; i < 60 && tenvo::script::IsWaiting(thread); ++i) Frame(thread);
  EXPECT_EQ(battles_.lastTurnBattleStart.flags, 0x80u | TurnBattleStartFlag::kEventBattle);
}

TEST_F(CommandBtlStartTest, AMonsterWhoseLoadFailsDoesNotHoldTheStartAndStaysOutOfTheBattle) {
  Place({kMonsterChr, kFailingChr});
  HoldLoading();
  tenvo::script::Thread* thread = Run(CommandBtl::kStart, {"\"west\"", "\"\"", "0"});
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  // The failing monster's model is gone before its load runs.
  std::filesystem::remove("asset/common/model/bench_chain.mdl");
  ReleaseLoading();
  for (int i = 0; i < 120 && tenvo::script::IsWaiting(thread); ++i) Frame(thread);
  EXPECT_EQ(thread->GetRunState(), 0u);
  EXPECT_EQ(battles_.turnBattleStartCalls, 1u);
  EXPECT_NE(battles_.turnBattleActive, 0);
  const tenvo::chara::Actor* loaded = field_->FindChara(kMonsterChr);
  const tenvo::chara::Actor* failed = field_->FindChara(kFailingChr);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(loaded->loaded.load());
  EXPECT_FALSE(failed->loaded.load());
  EXPECT_TRUE(Listed(loaded));
  EXPECT_FALSE(Listed(failed));
  ClearLog();
}

TEST_F(CommandBtlStartTest, LoadingAnAreaWaitsOnlyForTheLoadsItStarted) {
  Place({kMonsterChr});
  HoldLoading();
  tenvo::script::Thread* thread = Run(CommandBtl::kLoadAreaMonsters, {"\"west\""});
  tenvo::chara::Actor* made = field_->FindChara(kMonsterChr);
  ASSERT_NE(made, nullptr);
  // Never placed at its spot.
  chara_test::ExpectNear(made->GetTransform()->position, vmath::Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  ReleaseLoading();
  for (int i = 0; i < 60 && tenvo::script::IsWaiting(thread); ++i) Frame(thread);
  EXPECT_TRUE(made->loaded.load());
  EXPECT_EQ(thread->GetRunState(), 0u);
  EXPECT_EQ(battles_.turnBattleStartCalls, 0u);

  // Loaded already: no wait.
  EXPECT_FALSE(tenvo::script::IsWaiting(Run(CommandBtl::kLoadAreaMonsters, {"\"west\""})));
}

TEST_F(CommandBtlStartTest, AnAreaNoGroupHasIsReportedToTheScriptAloneAndStartsOrLoadsNothing) {
  Place({kMonsterChr});
  ClearLog();
  for (const uint32_t index : {CommandBtl::kStart, CommandBtl::kLoadAreaMonsters}) {
    SCOPED_TRACE(index);
    tenvo::script::Thread* thread = Run(index, {"\"north\"", "\"\"", "0"});
    EXPECT_EQ(thread->GetRunState(), 0u);
    EXPECT_EQ(thread->GetScriptErrorCount(), 1u);
    EXPECT_STREQ(thread->GetLastScriptError(), "モンスターエリアが見つかりません(north)");
  }
  EXPECT_EQ(field_->FindChara(kMonsterChr), nullptr);
  EXPECT_EQ(GroupSize(area_), 0u);
  EXPECT_EQ(battles_.turnBattleStartCalls, 0u);
  EXPECT_EQ(LogText(), "");
}

TEST_F(CommandBtlStartTest, ASingleMonsterJoinsTheNamedAreaOrFailsWithoutAResult) {
  Place({});
  const uint64_t charas = field_->charas.GetCount();
  // The thread's own summon needs a turn battle and a battle chara with an AI.
  tenvo::script::Thread* thread = Run(CommandBtl::kCreateMonster, {"0xFFE7", "\"bench9\"", "\"west\""});
  EXPECT_EQ(Result(thread), 0);
  EXPECT_EQ(field_->charas.GetCount(), charas);
  EXPECT_EQ(GroupSize(area_), 0u);

  thread = Run(CommandBtl::kCreateMonster, {"40", "\"bench9\"", "\"west\""});
  EXPECT_EQ(Result(thread), 1);
  tenvo::chara::Actor* made = field_->FindChara(40);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->monsterArea, area_);
  EXPECT_EQ(GroupSize(area_), 1u);

  // A status id the table lacks creates nothing.
  thread = Run(CommandBtl::kCreateMonster, {"41", "\"no such row\"", "\"west\""});
  EXPECT_EQ(Result(thread), 0);
  EXPECT_EQ(field_->FindChara(41), nullptr);
  EXPECT_EQ(GroupSize(area_), 1u);
  ClearLog();
}

TEST_F(CommandBtlStartTest, RemovalsTakeCharasOffTheFieldAndTheLungeIsTunedOnlyOutsideATurnBattle) {
  Place({});
  tenvo::chara::Actor* beetle = Registered(kMonsterChr, area_);
  ASSERT_NE(beetle, nullptr);
  tenvo::fieldmap::monster::Monster* monster = battles_.FindMonster(beetle);
  ASSERT_NE(monster, nullptr);
  ASSERT_NE(monster->workAttack, nullptr);
  Run(CommandBtl::kSetMonsterLunge, {"9", "0.25", "0.5", "3.0"});
  EXPECT_FLOAT_EQ(monster->workAttack->homingStart, 0.25f);
  EXPECT_FLOAT_EQ(monster->workAttack->homingEnd, 0.5f);
  EXPECT_FLOAT_EQ(monster->workAttack->homingStrength, 3.0f);
  battles_.turnBattleActive = 1;
  Run(CommandBtl::kSetMonsterLunge, {"9", "1.0", "2.0", "4.0"});
  battles_.turnBattleActive = 0;
  EXPECT_FLOAT_EQ(monster->workAttack->homingStart, 0.25f);

  // Index 17 by chr id, index 39 through the thread's chara codes: both charas leave the field.
  Run(CommandBtl::kDestroyChara, {"9"});
  EXPECT_EQ(field_->FindChara(kMonsterChr), nullptr);
  EXPECT_EQ(GroupSize(area_), 0u);
  ASSERT_NE(Registered(kEastChr, east_), nullptr);
  Run(CommandBtl::kRemoveChara, {"10"});
  EXPECT_EQ(field_->FindChara(kEastChr), nullptr);
  EXPECT_EQ(GroupSize(east_), 0u);
  // An id no chara has changes nothing.
  Run(CommandBtl::kDestroyChara, {"77"});

  // Index 19 lets every removed monster go with its chara.
  tenvo::chara::Actor* removed = Registered(kMonsterChr, area_);
  ASSERT_NE(removed, nullptr);
  tenvo::battle::MonsterAreaRecord& group = battles_.monsterAreas[0];
  ASSERT_EQ(group.area, area_);
  ASSERT_EQ(group.monsters.GetCount(), 1u);
  battles_.releasedMonsters.PushBack(group.monsters[0]);
  group.monsters.Erase(&group.monsters[0]);
  Run(CommandBtl::kDestroyRemovedMonsters, {});
  EXPECT_TRUE(battles_.releasedMonsters.IsEmpty());
  EXPECT_EQ(field_->FindChara(kMonsterChr), nullptr);
}

TEST_F(CommandBtlStartTest, TheAreaResetHealsEveryAreaOnlyWithItsFlagAndTheAreaInfoGivesPositionAndYaw) {
  Place({});
  std::vector<tenvo::battle::Status*> statuses;
  for (tenvo::chara::Actor* chara : {Registered(kMonsterChr, area_), Registered(kEastChr, east_)}) {
    ASSERT_NE(chara, nullptr);
    ASSERT_NE(chara->battleObject, nullptr);
    tenvo::battle::Status* status = chara->battleObject->GetStatus();
    ASSERT_NE(status, nullptr);
    status->maxHp = 100;
    status->hp = 10;
    statuses.push_back(status);
  }
  Run(CommandBtl::kResetAreaMonsters, {"0", "0xFFFF", "\"\""});
  for (const tenvo::battle::Status* status : statuses) EXPECT_EQ(status->hp, 10);
  Run(CommandBtl::kResetAreaMonsters, {"1", "0xFFFF", "\"\""});
  for (const tenvo::battle::Status* status : statuses) EXPECT_EQ(status->hp, 100);

  const auto info = [this](const char* name) {
    tenvo::script::Thread* thread =
        Run(CommandBtl::kGetAreaInfo, {std::string("\"") + name + "\"", "0x0F000000", "0x0F000001", "0x0F000002", "0x0F000003"},
            "global x\nglobal y\nglobal z\nglobal yaw\n");
    const uint32_t* globals = thread->GetScript()->GetGlobalValues();
    std::vector<float> out;
    for (uint32_t k = 0; k < 4; ++k) out.push_back(Value(globals[k]).GetFloat());
    return out;
  };
  const std::vector<float> west = info("west");
  ASSERT_EQ(west.size(), 4u);
  EXPECT_FLOAT_EQ(west[0], 8.0f);
  EXPECT_FLOAT_EQ(west[1], 0.0f);
  EXPECT_FLOAT_EQ(west[2], 20.0f);
  EXPECT_NEAR(west[3], 90.0f, 1e-3f);
  EXPECT_EQ(info("north"), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

}  // namespace
}  // namespace battleflow_command_btl_start_test
