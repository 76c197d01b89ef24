// The battle group's battle charas: kills in and outside a turn battle, the next-turn exclusion,
// battle charas made for existing field charas (dummies taking their maker's state), and the
// copies of battle state and summon status.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "script/manager/script_thread.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace battleflow_command_btl_chara_test {
namespace {

using tenvo::battle::Chara;
using tenvo::script::CommandBtl;

constexpr uint32_t kDummy = 59900;

class CommandBtlCharaTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  }
  void TearDown() override {
    threads_.clear();
    tenvo::battle::InstallFlowLink(nullptr);
    field_->charas.RemoveAll();
    TurnFixture::TearDown();
  }
  void Run(tenvo::chara::Actor* owner, uint32_t index, const std::vector<std::string>& arguments) {
    vrx::script::Script* script =
        AssembleScript(battleflow_test::Function("Main", battleflow_test::Command(index, arguments)));
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test", owner));
    EXPECT_TRUE(threads_.back()->Call(script, 0, nullptr, 0));
  }
  // A listed chara, on the field too, with 10 HP and one survival entry.
  Chara* Fighter(uint32_t chrId, uint32_t kind) {
    Chara* chara = MakePlain(chrId, kind);
    field_->charas.PushBack(chara->actor);
    StatusOf(chara).maxHp = 10;
    StatusOf(chara).hp = 10;
    chara->GetObject()->AddHoldHp(1, 0);
    return chara;
  }

  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

// Outside a turn battle a kill only sets HP 0, and a chara without combat entity is left alone. In
// a turn battle mode 0 is the battle's own defeat (no dying animation, survival list emptied), and
// another mode also marks the chara as not to be shown dead.
TEST_F(CommandBtlCharaTest, KillsByTheBattleAndTheMode) {
  Chara* monster = Fighter(1, kMonster);
  battles_.turnBattleActive = 0;
  Run(nullptr, CommandBtl::kKill, {"1", "0"});
  EXPECT_EQ(StatusOf(monster).hp, 0);
  EXPECT_EQ(monster->actionFlags, 0u);
  EXPECT_EQ(monster->GetObject()->holdHp.GetCount(), 1u);
  tenvo::chara::Actor* bare = MakeActor(2, "Plain");
  field_->charas.PushBack(bare);
  Run(nullptr, CommandBtl::kKill, {"2", "0"});
  EXPECT_EQ(bare->battleObject, nullptr);

  battles_.turnBattleActive = 1;
  struct Case {
    int mode;
    uint32_t flags;
  };
  uint32_t id = 10;
  for (const Case c : {Case{0, tenvo::battle::ActionFlags::kNoDyingAnimation},
                       Case{1, tenvo::battle::ActionFlags::kNoDyingAnimation |
                                   tenvo::battle::ActionFlags::kNoDeadAnimation}}) {
    SCOPED_TRACE(c.mode);
    Chara* chara = Fighter(id, kMonster);
    Run(nullptr, CommandBtl::kKill, {std::to_string(id++), std::to_string(c.mode)});
    EXPECT_EQ(StatusOf(chara).hp, 0);
    EXPECT_EQ(chara->actionFlags, c.flags);
    EXPECT_TRUE(chara->GetObject()->holdHp.IsEmpty());
  }
}

// An excluded chara at the AT bar's front is passed over by the next-turn choice.
TEST_F(CommandBtlCharaTest, AnExcludedCharaIsPassedByTheNextTurn) {
  Chara* first = Fighter(1, kMonster);
  Chara* second = Fighter(2, kMonster);
  tenvo::battle::TurnATBar::Icon icons[2];
  icons[0].chara = first;
  icons[1].chara = second;
  bar_.order.Add(&icons[0]);
  bar_.order.Add(&icons[1]);
  EXPECT_EQ(battles_.GetNextTurnChara(true), first);
  Run(nullptr, CommandBtl::kExcludeFromTurn, {"1"});
  EXPECT_EQ(battles_.GetNextTurnChara(true), second);
  bar_.order.Clear();
}

// A dummy made for a field chara takes the maker's skill, targets, target point and status (with
// its own chr id) and the name "dummy_59900"; a second run changes nothing, and outside a turn
// battle no battle side is made.
TEST_F(CommandBtlCharaTest, ADummyTakesItsMakersStateAndName) {
  Chara* maker = Fighter(1, kParty);
  Chara* foe = Fighter(2, kMonster);
  const tenvo::datatable::SkillParam skill = battleflow_test::MakeSkill(0x1, 0);
  maker->currentSkill = &skill;
  tenvo::battle::TargetEntry target;
  target.chara = foe;
  maker->targets.Add(target);
  maker->targetPos = vmath::Vector3(1.0f, 2.0f, 3.0f);
  StatusOf(maker).hp = 7;

  tenvo::chara::Actor* outside = MakeActor(kDummy + 1, "Plain");
  field_->charas.PushBack(outside);
  battles_.turnBattleActive = 0;
  Run(maker->actor, CommandBtl::kChrCreate, {std::to_string(kDummy + 1), "0xFFFF", "\"\"", "\"Plain\"", "0", "0"});
  EXPECT_EQ(outside->battleChara, nullptr);
  EXPECT_EQ(outside->battleObject, nullptr);

  battles_.turnBattleActive = 1;
  tenvo::chara::Actor* dummy = MakeActor(kDummy, "Plain");
  dummy->charaFlags = CommandBtl::kCreatedFlagLookPlayer;
  field_->charas.PushBack(dummy);
  Run(maker->actor, CommandBtl::kChrCreate, {std::to_string(kDummy), "0xFFFF", "\"\"", "\"Plain\"", "0", "0"});
  Chara* made = dummy->battleChara;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->currentSkill, &skill);
  ASSERT_EQ(made->targets.GetCount(), 1u);
  EXPECT_EQ(made->targets[0].chara, foe);
  EXPECT_FLOAT_EQ(made->targetPos.z, 3.0f);
  EXPECT_EQ(StatusOf(made).hp, 7);
  EXPECT_EQ(StatusOf(made).chrId, kDummy);
  EXPECT_STREQ(dummy->GetDisplayName(), "dummy_59900");
  EXPECT_EQ(dummy->charaFlags & CommandBtl::kCreatedFlagLookPlayer, 0u);

  maker->currentSkill = nullptr;
  Run(maker->actor, CommandBtl::kChrCreate, {std::to_string(kDummy), "0xFFFF", "\"\"", "\"Plain\"", "0", "0"});
  EXPECT_EQ(dummy->battleChara, made);
  EXPECT_EQ(made->currentSkill, &skill);
}

// A state copy takes targeting and status (keeping the destination's chr id); a summon's status
// copy takes the summoner's HP share.
TEST_F(CommandBtlCharaTest, BattleStateAndSummonStatusCopies) {
  Chara* source = Fighter(1, kMonster);
  Chara* destination = Fighter(2, kMonster);
  const tenvo::datatable::SkillParam skill = battleflow_test::MakeSkill(0x1, 0);
  source->currentSkill = &skill;
  source->targetActor = destination->actor;
  StatusOf(source).hp = 4;
  StatusOf(source).chrId = 1;
  StatusOf(destination).chrId = 2;
  Run(nullptr, CommandBtl::kCopyBattleState, {"1", "2"});
  EXPECT_EQ(destination->currentSkill, &skill);
  EXPECT_EQ(destination->targetActor, destination->actor);
  EXPECT_EQ(StatusOf(destination).hp, 4);
  EXPECT_EQ(StatusOf(destination).chrId, 2u);
  Run(nullptr, CommandBtl::kCopyBattleState, {"1", "99"});

  StatusOf(source).maxHp = 200;
  StatusOf(source).hp = 200;
  Run(nullptr, CommandBtl::kCopySummonStatus, {"1", "2", "50"});
  EXPECT_EQ(StatusOf(destination).maxHp, 100);
  EXPECT_EQ(StatusOf(destination).hp, 100);
  EXPECT_EQ(StatusOf(destination).chrId, 2u);
}

}  // namespace
}  // namespace battleflow_command_btl_chara_test
