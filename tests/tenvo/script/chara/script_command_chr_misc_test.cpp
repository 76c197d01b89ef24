// The character group's delayed-load waits, by id and by area, and its small queries and
// settings: existence, interaction names, the NPC table's conditions, the eyes' jitter and the
// look rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "chara/body/chara_look_ik_controller.h"
#include "datatable/world/datatable_npc.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/script_command_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace script_command_chr_misc_test {
namespace {

using tenvo::chara::Actor;
using tenvo::script::CommandChr;

constexpr uint32_t kShown = 1;

class ChrMiscCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kShown, .solvers = true}});
    capture_.Clear();
  }
  // Delay-loaded charas of the ids, standing where given.
  std::vector<Actor*> MakeDelayed(const std::vector<std::pair<uint32_t, vmath::Vector3>>& charas) {
    std::vector<field_bench::CharaDecl> decls;
    for (const auto& [id, at] : charas) decls.push_back({.chrId = id, .position = at});
    DeclareCharas(decls);
    std::vector<Actor*> made;
    for (const auto& [id, at] : charas) {
      made.push_back(MakeChara(id, tenvo::fieldmap::CharaCreateMode::DelayLoad));
      made.back()->GetTransform()->position = at;
    }
    return made;
  }
  // Frames with the loading thread's jobs run between them, until the wait ends (at most ten).
  void PlayUntilLoaded(const tenvo::script::Thread* wait) {
    for (int frame = 0; frame < 10 && !Finished(wait); ++frame) {
      RunLoadingJobs();
      Frames(1);
    }
  }
  bool Waited(const Actor* chara) {
    const auto& list = Field().loadWaitCharas;
    return std::find(list.begin(), list.end(), chara) != list.end();
  }
};

// Ids that name no field chara are skipped; the wait lasts until the field waits for no load.
TEST_F(ChrMiscCommandTest, TheDelayLoadWaitLastsUntilTheFieldWaitsForNoChara) {
  const std::vector<Actor*> delayed = MakeDelayed({{5, {0.0f, 0.0f, 0.0f}}, {6, {4.0f, 0.0f, 0.0f}}});
  ASSERT_FALSE(delayed[0]->loaded.load());
  HoldLoading();
  tenvo::script::Thread* wait = Start(CommandChr::kWaitDelayLoad, {"5", "0x3FF"});
  EXPECT_TRUE(Waited(delayed[0]));
  EXPECT_FALSE(Waited(delayed[1]));
  Frames(3);
  EXPECT_TRUE(Waiting(wait));
  ReleaseLoading();
  PlayUntilLoaded(wait);
  EXPECT_TRUE(delayed[0]->loaded.load());
  EXPECT_TRUE(Finished(wait));
  // A loaded chara still waits one frame.
  wait = Start(CommandChr::kWaitDelayLoad, {"5"});
  EXPECT_TRUE(Waiting(wait));
  Frames(1);
  EXPECT_TRUE(Finished(wait));
  EXPECT_EQ(LogText(), "");
}

// Radius 0 takes only the chara standing exactly there on the plane; the height has its tolerance.
TEST_F(ChrMiscCommandTest, TheAreaWaitRequestsTheCharasWithinTheRadiusAndHeight) {
  const std::vector<Actor*> delayed =
      MakeDelayed({{5, {2.0f, 0.0f, 1.0f}}, {6, {2.0f, 0.5f, 1.5f}}, {7, {2.0f, 3.0f, 1.0f}}});
  HoldLoading();
  tenvo::script::Thread* wait = Start(CommandChr::kWaitDelayLoadArea, {"2.0", "0.0", "1.0", "0.0", "1.0"});
  EXPECT_EQ(std::vector<bool>({Waited(delayed[0]), Waited(delayed[1]), Waited(delayed[2])}),
            std::vector<bool>({true, false, false}));
  Start(CommandChr::kWaitDelayLoadArea, {"2.0", "0.0", "1.0", "0.5", "1.0"});
  EXPECT_EQ(std::vector<bool>({Waited(delayed[0]), Waited(delayed[1]), Waited(delayed[2])}),
            std::vector<bool>({true, true, false}));
  ReleaseLoading();
  PlayUntilLoaded(wait);
  EXPECT_TRUE(delayed[0]->loaded.load() && delayed[1]->loaded.load());
  EXPECT_TRUE(Finished(wait));
}

TEST_F(ChrMiscCommandTest, QueriesAndSettings) {
  EXPECT_EQ(Result(Start(CommandChr::kExists, {"1"})).GetInt(), 1);
  EXPECT_EQ(Result(Start(CommandChr::kExists, {"0x3FF"})).GetInt(), 0);
  EXPECT_EQ(Result(Start(CommandChr::kIsArmed, {"0x3FF"})).GetInt(), 0);

  Actor& chara = Chara(kShown);
  Start(CommandChr::kSetExamineFunction, {"0", "1", "\"a\"", "\"b\"", "\"c\""});
  Start(CommandChr::kSetExamineFunction, {"2", "1", "\"x\"", "\"y\"", "\"z\""});
  EXPECT_EQ(std::vector<std::string>({chara.eventFunctions[0].CStr(), chara.eventFunctions[1].CStr(),
                                      chara.eventFunctions[2].CStr()}),
            std::vector<std::string>({"a", "b", "c"}));
  Start(CommandChr::kSetExamineFunction, {"1", "1", "\"d\"", "\"e\""});
  EXPECT_EQ(std::vector<std::string>({chara.eventFunctions[0].CStr(), chara.eventFunctions[1].CStr(),
                                      chara.eventFunctions[2].CStr()}),
            std::vector<std::string>({"d", "", "e"}));

  // Without a face the jitter has nowhere to go; with one it takes the four values.
  ASSERT_EQ(chara.faceController, nullptr);
  EXPECT_TRUE(Finished(Start(CommandChr::kSetEyeJitter, {"1", "0.1", "0.2", "0.5", "1.5"})));
  chara.faceController = new tenvo::chara::FaceController(&chara, nullptr);
  Start(CommandChr::kSetEyeJitter, {"1", "0.1", "0.2", "0.5", "1.5"});
  EXPECT_FLOAT_EQ(chara.faceController->jitterAmplitude.x, 0.1f);
  EXPECT_FLOAT_EQ(chara.faceController->jitterAmplitude.y, 0.2f);
  EXPECT_FLOAT_EQ(chara.faceController->jitterInterval.x, 0.5f);
  EXPECT_FLOAT_EQ(chara.faceController->jitterInterval.y, 1.5f);

  ASSERT_NE(chara.lookIK, nullptr);
  const struct {
    const char* rate;
    float stored;
  } rates[] = {{"1.5", 0.1f}, {"-0.2", 0.1f}, {"0.0", 0.0f}, {"0.7", 0.7f}};
  for (const auto& r : rates) {
    Start(CommandChr::kSetLookRate, {"1", r.rate});
    EXPECT_FLOAT_EQ(chara.lookIK->followRate, r.stored) << r.rate;
  }
}

// The first row of the id that holds decides; without a table of the map nothing is active.
TEST_F(ChrMiscCommandTest, AnNpcRowIsActiveWhenItsScenarioFlagsHold) {
  Field().currentMapName = "npcmap";
  EXPECT_EQ(Result(Start(CommandChr::kIsNpcActive, {"7"})).GetInt(), 0);
  ClearLog();
  const std::vector<uint64_t> required = {40};
  const std::vector<uint64_t> forbidden = {41};
  std::vector<table_test::Row> rows;
  rows.push_back(table_test::Row().U16(0, 7));
  rows.back().U16Array(16, 24, required).U16Array(32, 40, forbidden);
  WriteFile("table/t_npc_npcmap.tbl",
            table_test::TableBytes({{"NPCTableData", sizeof(tenvo::datatable::NPCTableData), rows, {}}}));
  const struct {
    bool set40;
    bool set41;
    int32_t active;
  } cases[] = {{false, false, 0}, {true, false, 1}, {true, true, 0}};
  for (const auto& c : cases) {
    c.set40 ? scripts_->SetScenarioFlag(40) : scripts_->ClearScenarioFlag(40);
    c.set41 ? scripts_->SetScenarioFlag(41) : scripts_->ClearScenarioFlag(41);
    EXPECT_EQ(Result(Start(CommandChr::kIsNpcActive, {"7"})).GetInt(), c.active) << c.set40 << c.set41;
    EXPECT_EQ(Result(Start(CommandChr::kIsNpcActive, {"8"})).GetInt(), 0);
  }
}

}  // namespace
}  // namespace script_command_chr_misc_test
