// A battle chara takes in the crafts that the character-status commands change in its roster
// record while a battle runs: its usable crafts and its S-break craft, through the flow link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_skill.h"
#include "script/chara/script_command_chr_status.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace battleflow_chara_refresh_test {
namespace {

using tenvo::battle::Chara;
using tenvo::script::CommandChrStatus;

constexpr uint32_t kGroup = 24;
constexpr uint32_t kAda = 1;
constexpr uint32_t kBeth = 2;

// Each test starts with the flow link installed, four craft rows of two charas loaded and a battle
// marked as running. A script command then changes a roster record, and the helpers read back what
// the battle chara made of it.
class CharaRefreshTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    // Crafts 100 and 101 of ada, her S-craft 310; craft 200 of beth.
    LoadSkills({{100, kAda, 2, "B"}, {101, kAda, 2, "B"}, {310, kAda, 3, "B"}, {200, kBeth, 2, "B"}});
    // With this at 0 the commands still write the roster record but leave the battle chara as it
    // was, as the second test shows.
    battles_.running = 1;
  }
  void TearDown() override {
    battles_.running = 0;
    battles_.actingChara = nullptr;
    tenvo::battle::InstallFlowLink(nullptr);
    TurnFixture::TearDown();
  }
  // A party member in the battle whose combat entity reads its roster record `slot`.
  Chara* MakeMember(uint32_t chrId, uint32_t slot) {
    // The combat entity gets the address of this very record, so what a command writes into the
    // save's roster is what the chara reads at its refresh.
    tenvo::battle::Status& record = save_->roster[slot];
    record.chrId = chrId;
    tenvo::chara::Actor* actor = MakeActor(chrId, "Plain", kParty);
    actor->CreateBattleObject(&record);
    return battles_.AddChara(actor, 0);
  }
  void Run(uint32_t index, uint32_t chrId, uint32_t skill) {
    RunCommand(nullptr, kGroup, index, {std::to_string(chrId), std::to_string(skill)});
  }
  // The ids are sorted, so the expected lists do not depend on the order in which a refresh fills
  // usableSkills.
  static std::vector<uint16_t> Usable(const Chara* chara) {
    std::vector<uint16_t> ids;
    for (const tenvo::datatable::SkillParam* skill : chara->usableSkills) ids.push_back(skill->id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // 0 stands for no S-break craft.
  static uint16_t SBreak(const Chara* chara) { return chara->sbreakSkill != nullptr ? chara->sbreakSkill->id : 0; }
};

// The steps build on one another: a row starts from the crafts that the row before it left.
TEST_F(CharaRefreshTest, CraftChangesReachTheBattleCharaOfTheChrId) {
  Chara* ada = MakeMember(kAda, 3);
  Chara* beth = MakeMember(kBeth, 4);
  ASSERT_NE(ada, nullptr);
  ASSERT_NE(beth, nullptr);
  // Ada acts and beth does not, so the last part of the test covers a chara whose turn it is not.
  battles_.actingChara = ada;
  struct Step {
    const char* what;
    uint32_t index;
    uint32_t skill;
    std::vector<uint16_t> usable;
    uint16_t sbreak;
  };
  // The reset row gives ada 101, which no step added: it fills the record with her loaded rows,
  // and 200 stays out because it is beth's.
  const Step steps[] = {
      {"an added craft", CommandChrStatus::kAddCraft, 100, {100}, 0},
      {"an added S-craft is the S-break craft", CommandChrStatus::kAddCraft, 310, {100, 310}, 310},
      {"another craft removed keeps it", CommandChrStatus::kRemoveCraft, 100, {310}, 310},
      {"the S-break craft removed", CommandChrStatus::kRemoveCraft, 310, {}, 0},
      {"every craft row again", CommandChrStatus::kResetCrafts, 0, {100, 101, 310}, 310},
      {"cleared", CommandChrStatus::kClearCrafts, 0, {}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Run(s.index, kAda, s.skill);
    EXPECT_EQ(Usable(ada), s.usable);
    EXPECT_EQ(SBreak(ada), s.sbreak);
    // The commands name ada's id, so beth must stay empty throughout.
    EXPECT_TRUE(Usable(beth).empty());
  }
  // A chara that is not acting takes in its own changes too.
  Run(CommandChrStatus::kAddCraft, kBeth, 200);
  EXPECT_EQ(Usable(beth), std::vector<uint16_t>({200}));
  EXPECT_TRUE(Usable(ada).empty());
}

// The battle is ended after ada has joined, so her chara exists and the running mark alone keeps
// the craft from reaching it.
TEST_F(CharaRefreshTest, OutsideABattleOnlyTheRosterChanges) {
  Chara* ada = MakeMember(kAda, 3);
  ASSERT_NE(ada, nullptr);
  battles_.running = 0;
  Run(CommandChrStatus::kAddCraft, kAda, 100);
  EXPECT_EQ(save_->roster[3].crafts[0], 100);
  EXPECT_TRUE(Usable(ada).empty());
}

TEST_F(CharaRefreshTest, WithoutTheFlowLinkTheRefreshIsSkippedWithOneLine) {
  Chara* ada = MakeMember(kAda, 3);
  ASSERT_NE(ada, nullptr);
  tenvo::battle::InstallFlowLink(nullptr);
  // Earlier output is dropped, so the count below covers the two commands alone.
  capture_.Clear();
  Run(CommandChrStatus::kAddCraft, kAda, 100);
  Run(CommandChrStatus::kAddCraft, kAda, 101);
  EXPECT_EQ(save_->roster[3].crafts[0], 100);
  EXPECT_EQ(save_->roster[3].crafts[1], 101);
  EXPECT_TRUE(Usable(ada).empty());
  const std::string log = capture_.StandardOutput();
  size_t lines = 0;
  // The search goes on one character past each hit. Two commands run without a link, yet the
  // message may appear once.
  for (size_t at = log.find("is not installed"); at != std::string::npos; at = log.find("is not installed", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << log;
}

}  // namespace
}  // namespace battleflow_chara_refresh_test
