// The battle commands of event battles and monster areas on a real field: "btl_start" waiting for
// the area's monsters to load and starting the battle, the loading of an area's monsters, single
// monsters and summons, the area reset, and the area's position.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/player/fieldmap_player.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "tenvo/battleflow/battleflow_fixture.h"
#include "tenvo/support/monster_area_fixture.h"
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
constexpr uint32_t kFailingChr = 12;  // status row "bench12", on a model of its own
constexpr float kFrameTime = 1.0f / 60.0f;

class CommandBtlStartTest : public monster_area_test::MonsterAreaFixture {
 protected:
  void SetUp() override {
    MonsterAreaFixture::SetUp();
    DeclareCharas({{kMonsterChr}, {kPlayerChr, tenvo::chara::kCharaKindPlayer}, {kFailingChr, 0, {}, true}});
    field_->navigationPaths.PushBack(
        AddPath("navi", nav::FlatGrid(40, 40), vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(40.0f)));
    field_->player.SetChara(MakeChara(kPlayerChr));
    tenvo::script::Manager::GetInstance()->SetCommandGroup(CommandBtl::kGroupId, new CommandBtl);
    area_ = AddArea(vmath::Vector3(8.0f, 0.0f, 20.0f), vmath::Vector3(4.0f, 4.0f, 4.0f),
                    [](vrx::JSONImpl& w) { w.WriteString("navi_name", "navi"); }, 90.0f, "west");
  }
  void TearDown() override {
    threads_.clear();
    field_->navigationPaths.RemoveAll();
    MonsterAreaFixture::TearDown();
  }

  // The area's placements: the rows' monsters at fixed spots of the current event (0), then the
  // area's group made as a map load makes it.
  void Place(const std::vector<uint32_t>& chrIds) {
    std::vector<table_test::Row> rows;
    for (size_t i = 0; i < chrIds.size(); ++i) {
      rows.push_back(table_test::Row()
                         .Str(0, "bench" + std::to_string(chrIds[i]))
                         .U16(8, static_cast<uint16_t>(chrIds[i]))
                         .U32(32, tenvo::datatable::MonsterSettingParam::kFlagFixedPosition)
                         .Str(80, "west")
                         .U8(88, 1)
                         .U8(89, 1)
                         .F32(92, 7.0f + static_cast<float>(i))
                         .F32(100, 21.0f)
                         .F32(104, 90.0f));
    }
    LoadMonsterSettings(rows);
    for (uint32_t i = 0; i < chrIds.size(); ++i) area_->entries.PushBack(Entry(i));
    battles_.OnMapLoaded();
  }
  MonsterAreaActor::Entry Entry(uint32_t row) const {
    MonsterAreaActor::Entry entry;
    entry.row = tables_.GetMonsterSettingTable()->GetParam(row);
    return entry;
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
  size_t GroupSize() const { return battles_.monsterAreas.IsEmpty() ? 0 : battles_.monsterAreas[0].monsters.GetCount(); }

  MonsterAreaActor* area_ = nullptr;
  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

TEST_F(CommandBtlStartTest, BtlStartWithItsMonstersLoadedStartsTheEventBattleAtOnce) {
  Place({kMonsterChr});
  tenvo::chara::Actor* beetle = field_->CreateMonster("bench9", tenvo::fieldmap::CharaCreateMode::Immediate, kMonsterChr);
  ASSERT_NE(beetle, nullptr);
  beetle->monsterArea = area_;
  ASSERT_NE(battles_.RegisterMonster(area_, beetle, nullptr), nullptr);
  const vmath::Vector3 spot(3.0f, 0.0f, 3.0f);
  beetle->GetTransform()->position = spot;

  tenvo::script::Thread* thread = Run(CommandBtl::kStart, {"\"west\"", "\"\"", "4"});
  EXPECT_FALSE(tenvo::script::IsWaiting(thread));
  EXPECT_EQ(battles_.turnBattleStartCalls, 1u);
  EXPECT_NE(battles_.turnBattleActive, 0);
  EXPECT_EQ(battles_.lastTurnBattleStart.contact, nullptr);
  EXPECT_EQ(battles_.lastTurnBattleStart.flags, 4u | TurnBattleStartFlag::kEventBattle);
  // A monster of the group is left where it is.
  EXPECT_EQ(GroupSize(), 1u);
  chara_test::ExpectNear(beetle->GetTransform()->position, spot);

  // A second start during the battle is refused and ends the command all the same.
  thread = Run(CommandBtl::kStart, {"\"west\"", "\"\"", "0"});
  EXPECT_FALSE(tenvo::script::IsWaiting(thread));
  EXPECT_EQ(battles_.turnBattleStartCalls, 2u);
  EXPECT_EQ(battles_.lastTurnBattleStart.flags, 4u | TurnBattleStartFlag::kEventBattle);
  // The wait for the battle's end mirrors it.
  thread = Run(CommandBtl::kWaitBattleEnd, {});
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  battles_.turnBattleActive = 0;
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
  EXPECT_EQ(GroupSize(), 1u);
  chara_test::ExpectNear(made->GetTransform()->position, vmath::Vector3(7.0f, 0.0f, 21.0f));
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  for (int i = 0; i < 3; ++i) {
    Step();
    thread->Update(kFrameTime);
  }
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  EXPECT_EQ(battles_.turnBattleStartCalls, 0u);

  ReleaseLoading();
  for (int i = 0; i < 60 && !made->loaded.load(); ++i) {
    Frame(thread);
    EXPECT_EQ(battles_.turnBattleStartCalls, made->loaded.load() ? 1u : 0u);
  }
  ASSERT_TRUE(made->loaded.load());
  EXPECT_EQ(thread->GetRunState(), 0u);
  EXPECT_EQ(battles_.lastTurnBattleStart.flags, TurnBattleStartFlag::kEventBattle);
}

TEST_F(CommandBtlStartTest, StartFlag0x80LeavesANewMonsterWhereItsCreationPutIt) {
  Place({kMonsterChr});
  HoldLoading();
  Run(CommandBtl::kStart, {"\"west\"", "\"\"", "0x80"});
  tenvo::chara::Actor* made = field_->FindChara(kMonsterChr);
  ASSERT_NE(made, nullptr);
  EXPECT_GT(vmath::Length(made->GetTransform()->position - vmath::Vector3(7.0f, 0.0f, 21.0f)), 1.0f);
  ReleaseLoading();
}

TEST_F(CommandBtlStartTest, AMonsterWhoseLoadFailsDoesNotHoldTheStart) {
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
  EXPECT_TRUE(field_->FindChara(kMonsterChr)->loaded.load());
  const tenvo::chara::Actor* failed = field_->FindChara(kFailingChr);
  EXPECT_TRUE(failed == nullptr || !failed->loaded.load());
  ClearLog();
}

TEST_F(CommandBtlStartTest, LoadingAnAreaWaitsOnlyForTheLoadsItStarted) {
  Place({kMonsterChr});
  HoldLoading();
  tenvo::script::Thread* thread = Run(CommandBtl::kLoadAreaMonsters, {"\"west\""});
  tenvo::chara::Actor* made = field_->FindChara(kMonsterChr);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  ReleaseLoading();
  for (int i = 0; i < 60 && tenvo::script::IsWaiting(thread); ++i) Frame(thread);
  EXPECT_TRUE(made->loaded.load());
  EXPECT_EQ(thread->GetRunState(), 0u);
  EXPECT_EQ(battles_.turnBattleStartCalls, 0u);

  // Loaded already: no wait.
  EXPECT_FALSE(tenvo::script::IsWaiting(Run(CommandBtl::kLoadAreaMonsters, {"\"west\""})));
}

TEST_F(CommandBtlStartTest, AnAreaNoGroupHasStartsAndLoadsNothingAndLogsNothing) {
  Place({kMonsterChr});
  ClearLog();
  for (const uint32_t index : {CommandBtl::kStart, CommandBtl::kLoadAreaMonsters}) {
    tenvo::script::Thread* thread = Run(index, {"\"east\"", "\"\"", "0"});
    EXPECT_EQ(thread->GetRunState(), 0u) << index;
  }
  EXPECT_EQ(field_->FindChara(kMonsterChr), nullptr);
  EXPECT_EQ(battles_.turnBattleStartCalls, 0u);
  EXPECT_EQ(LogText(), "");
}

TEST_F(CommandBtlStartTest, ASingleMonsterJoinsTheNamedAreaOrFailsWithoutAResult) {
  Place({});
  // The thread's own summon needs a battle chara with an AI.
  tenvo::script::Thread* thread = Run(CommandBtl::kCreateMonster, {"0xFFE7", "\"\"", "\"\""});
  EXPECT_EQ(Result(thread), 0);

  thread = Run(CommandBtl::kCreateMonster, {"40", "\"bench9\"", "\"west\""});
  EXPECT_EQ(Result(thread), 1);
  tenvo::chara::Actor* made = field_->FindChara(40);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->monsterArea, area_);
  EXPECT_EQ(GroupSize(), 1u);

  // A status id the table lacks creates nothing.
  thread = Run(CommandBtl::kCreateMonster, {"41", "\"no such row\"", "\"west\""});
  EXPECT_EQ(Result(thread), 0);
  EXPECT_EQ(field_->FindChara(41), nullptr);
  ClearLog();
}

TEST_F(CommandBtlStartTest, TheAreaResetHealsOnlyWithItsFlagAndTheAreaInfoGivesPositionAndYaw) {
  Place({kMonsterChr});
  tenvo::chara::Actor* beetle = field_->CreateMonster("bench9", tenvo::fieldmap::CharaCreateMode::Immediate, kMonsterChr);
  ASSERT_NE(beetle, nullptr);
  beetle->monsterArea = area_;
  ASSERT_NE(battles_.RegisterMonster(area_, beetle, nullptr), nullptr);
  if (beetle->battleObject == nullptr) beetle->CreateBattleObject(nullptr);
  tenvo::battle::Status* status = beetle->battleObject->GetStatus();
  ASSERT_NE(status, nullptr);
  status->maxHp = 100;
  status->hp = 10;
  Run(CommandBtl::kResetAreaMonsters, {"0", "0xFFFF", "\"\""});
  EXPECT_EQ(status->hp, 10);
  Run(CommandBtl::kResetAreaMonsters, {"1", "0xFFFF", "\"\""});
  EXPECT_EQ(status->hp, 100);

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
  EXPECT_FLOAT_EQ(west[2], 20.0f);
  EXPECT_NEAR(west[3], 90.0f, 1e-3f);
  EXPECT_EQ(info("east"), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

}  // namespace
}  // namespace battleflow_command_btl_start_test
