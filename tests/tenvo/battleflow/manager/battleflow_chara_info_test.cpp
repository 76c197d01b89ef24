// The character group's information query on battle charas: what the battle flow's record of a
// chara tells it (its state, action and state flags, its charged art, its reserve join and its part
// in a brave attack), and that without the flow installed those codes read as for a chara without
// a battle chara.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_skill.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace battleflow_chara_info_test {
namespace {

using tenvo::battle::Chara;
using tenvo::script::CommandChr;

constexpr uint32_t kGroup = 1;
constexpr int32_t kUntouched = 77;

class CharaInfoTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    battles_.braveAttack = &brave_;
  }
  void TearDown() override {
    battles_.braveAttack = nullptr;
    battles_.joinedCharas.Clear();
    tenvo::battle::InstallFlowLink(nullptr);
    TurnFixture::TearDown();
  }
  // Register 0 after ScpChrGetInfo of `code` on the chara's actor (asked by its own thread).
  vrx::script::Value Info(const Chara* chara, uint32_t code) {
    const std::string body = "function Main\n  push " + std::to_string(code) + "\n  push 0xFFFE\n  command " +
                             std::to_string(kGroup) + " " + std::to_string(CommandChr::kGetInfo) +
                             " 2\n  drop_values 2\n  return\n";
    tenvo::script::Thread thread("test", chara->actor);
    thread.owner = chara->actor;
    thread.SetRegister(0, vrx::script::Value::FromInt(kUntouched));
    thread.Call(AssembleScript(body), 0, nullptr, 0);
    return vrx::script::Value(thread.GetRegister(0));
  }
  int32_t Flag(const Chara* chara, uint32_t code) { return Info(chara, code).GetInt(); }

  tenvo::battle::BraveAttack brave_;
};

// Each battle code reads its part of the record: the action flag 0x80, state-flag bit 2, the
// action machine in state 2 or 3, a charged art, the join from the reserve.
TEST_F(CharaInfoTest, TheBattleCodesReadTheBattleCharasRecord) {
  Chara* hero = MakeTurnTaker(1, kParty, 10.0f);
  ASSERT_NE(hero, nullptr);
  for (uint32_t code : {CommandChr::kInfoCannotTakeTurn, CommandChr::kInfoStateFlag2, CommandChr::kInfoActionState,
                        CommandChr::kInfoChargingArts, CommandChr::kInfoReserveMark, CommandChr::kInfoBraveAttack}) {
    EXPECT_EQ(Flag(hero, code), 0) << code;
  }
  hero->actionFlags = tenvo::battle::ActionFlags::kCannotTakeTurn;
  EXPECT_EQ(Flag(hero, CommandChr::kInfoCannotTakeTurn), 1);
  hero->actionFlags = ~tenvo::battle::ActionFlags::kCannotTakeTurn;
  EXPECT_EQ(Flag(hero, CommandChr::kInfoCannotTakeTurn), 0);
  hero->stateFlags = 0x4;
  EXPECT_EQ(Flag(hero, CommandChr::kInfoStateFlag2), 1);
  for (int32_t state : {1, 2, 3, 4}) {
    hero->stateMachine.stack[hero->stateMachine.depth].current = state;
    EXPECT_EQ(Flag(hero, CommandChr::kInfoActionState), state == 2 || state == 3 ? 1 : 0) << state;
  }
  tenvo::datatable::SkillParam art{};
  art.kind = 4;
  hero->chargedSkill = &art;
  EXPECT_EQ(Flag(hero, CommandChr::kInfoChargingArts), 1);
  art.kind = 2;
  EXPECT_EQ(Flag(hero, CommandChr::kInfoChargingArts), 0);
  hero->chargedSkill = nullptr;
  EXPECT_EQ(Flag(hero, CommandChr::kInfoActiveMember), 1);
  battles_.joinedCharas.Add(hero);
  EXPECT_EQ(Flag(hero, CommandChr::kInfoReserveMark), 1);
}

// A reserve member on the bench is a reserve member until it joins; the player side reads 0 while
// the AI plays the player's side.
TEST_F(CharaInfoTest, ReserveMembersAndThePlayersSide) {
  Chara* bench = MakeTurnTaker(2, tenvo::chara::kCharaKindReserve, 10.0f);
  Chara* foe = MakeTurnTaker(3, kMonster, 20.0f);
  ASSERT_NE(bench, nullptr);
  ASSERT_NE(foe, nullptr);
  EXPECT_EQ(Flag(bench, CommandChr::kInfoReserveMember), 1);
  EXPECT_EQ(Flag(foe, CommandChr::kInfoReserveMember), 0);
  battles_.joinedCharas.Add(bench);
  EXPECT_EQ(Flag(bench, CommandChr::kInfoReserveMember), 0);
  EXPECT_EQ(Flag(bench, CommandChr::kInfoPlayerSide), 1);
  EXPECT_EQ(Flag(foe, CommandChr::kInfoPlayerSide), 0);
  battles_.flags |= tenvo::battle::Manager::kFlagPlayerSideByAi;
  EXPECT_EQ(Flag(bench, CommandChr::kInfoPlayerSide), 0);
  battles_.flags &= ~tenvo::battle::Manager::kFlagPlayerSideByAi;
}

// Code 37 reads 1 only while a brave attack runs with the chara taking part.
TEST_F(CharaInfoTest, TheBraveAttackCodeHoldsOnlyWhileTheCharaTakesPart) {
  Chara* hero = MakeTurnTaker(1, kParty, 10.0f);
  Chara* foe = MakeTurnTaker(2, kMonster, 20.0f);
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(foe, nullptr);
  brave_.initiator = hero;
  EXPECT_EQ(Flag(hero, CommandChr::kInfoBraveAttack), 0);  // not running
  brave_.active = true;
  EXPECT_EQ(Flag(hero, CommandChr::kInfoBraveAttack), 1);
  EXPECT_EQ(Flag(foe, CommandChr::kInfoBraveAttack), 0);
  brave_.active = false;
  brave_.initiator = nullptr;
  EXPECT_EQ(Flag(hero, CommandChr::kInfoBraveAttack), 0);
}

// Without the flow installed the battle codes read as for a chara without a battle chara: no
// state, flags or brave attack, and the party tests from the party list, which holds nobody here.
TEST_F(CharaInfoTest, WithoutTheFlowTheBattleCodesReadAsWithoutABattleChara) {
  Chara* hero = MakeTurnTaker(1, kParty, 10.0f);
  ASSERT_NE(hero, nullptr);
  hero->stateMachine.stack[hero->stateMachine.depth].current = 2;
  hero->actionFlags = tenvo::battle::ActionFlags::kCannotTakeTurn;
  hero->stateFlags = 0x4;
  battles_.joinedCharas.Add(hero);
  brave_.initiator = hero;
  brave_.active = true;
  const std::vector<uint32_t> codes = {CommandChr::kInfoActionState, CommandChr::kInfoCannotTakeTurn,
                                       CommandChr::kInfoStateFlag2,  CommandChr::kInfoReserveMark,
                                       CommandChr::kInfoBraveAttack, CommandChr::kInfoActiveMember,
                                       CommandChr::kInfoPlayerSide};
  for (uint32_t code : codes) EXPECT_EQ(Flag(hero, code), 1) << code;
  tenvo::battle::InstallFlowLink(nullptr);
  capture_.Clear();
  for (uint32_t code : codes) EXPECT_EQ(Flag(hero, code), 0) << code;
  EXPECT_EQ(capture_.StandardOutput().find("is not installed"), std::string::npos);
  brave_.active = false;
}

}  // namespace
}  // namespace battleflow_chara_info_test
