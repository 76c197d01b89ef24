// The battle manager's searches over the battle charas' places: the nearest monster, a skill's
// default target by distance, direction and HP, and the AI's point for a move-line skill.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battleflow/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_skill.h"
#include "tenvo/battleflow/battleflow_grid_area.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace {

using tenvo::battle::Chara;
using tenvo::datatable::SkillParam;

class BattleSearchTest : public battleflow_test::TurnFixture {
 protected:
  void TearDown() override {
    // The manager holds plain pointers to the grid and area inside `ground_`, so they are cleared
    // before the base tear-down works on the manager. Remove only nulls them, which also suits
    // tests that installed no ground.
    battleflow_test::GridArea::Remove(battles_);
    TurnFixture::TearDown();
  }
  // Makes a chara and puts it on the ground plane at (x, z). The position is written before the
  // refresh, so that RefreshTransform works from the new place.
  Chara* At(uint32_t chrId, uint32_t kind, float x, float z) {
    Chara* chara = MakePlain(chrId, kind);
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, z);
    chara->actor->RefreshTransform();
    return chara;
  }
  static vmath::Vector3 Pos(const Chara* chara) { return chara->actor->GetTransform()->position; }

  battleflow_test::GridArea ground_;
};

TEST_F(BattleSearchTest, NearestMonsterBySurfaceDistanceFirstOfEquals) {
  Chara* leader = At(1, kParty, 0.0f, 0.0f);
  // With the leader alone in the list there is no monster to find, and the answer is null.
  EXPECT_EQ(battles_.FindNearestMonster(leader->actor), nullptr);
  At(2, kParty, 1.0f, 0.0f);
  At(3, kMonster, 6.0f, 0.0f);
  Chara* first = At(4, kMonster, 0.0f, 4.0f);
  At(5, kMonster, -4.0f, 0.0f);
  // The party member at 1 is nearer but no monster. The monsters stand 6, 4 and 4 away, and the
  // tie goes to the one added first.
  EXPECT_EQ(battles_.FindNearestMonster(leader->actor), first->actor);
  EXPECT_EQ(battles_.FindNearestMonster(nullptr), nullptr);
}

TEST_F(BattleSearchTest, DefaultTargetNearestAheadThenWeakestForRecovery) {
  Chara* user = At(1, kParty, 0.0f, 0.0f);
  // The others are placed along the user's own facing, so the test holds whichever way a new chara
  // looks.
  const vmath::Vector3 f = user->actor->GetFacing();
  // The nearest monster of all, at 2 against 4 and 6; it loses because a target ahead goes before
  // a nearer one behind.
  Chara* behind = At(2, kMonster, -f.x * 2.0f, -f.z * 2.0f);
  Chara* farAhead = At(3, kMonster, f.x * 6.0f, f.z * 6.0f);
  Chara* nearAhead = At(4, kMonster, f.x * 4.0f, f.z * 4.0f);
  (void)behind;
  (void)farAhead;
  SkillParam strike = battleflow_test::MakeSkill(0x200, Chara::kShapeSurfaceDistance | 0x1, 20.0f);
  tenvo::chara::Actor* target = nullptr;
  // A start value away from every chara, so a match with the target's place shows that the call
  // wrote it.
  vmath::Vector3 position(9.0f, 9.0f, 9.0f);
  battles_.CollectSkillTargets(user->actor, &strike, 0.0f, target, position, false);
  EXPECT_EQ(target, nearAhead->actor);
  EXPECT_FLOAT_EQ(position.z, Pos(nearAhead).z);

  // Out of range: nothing changes.
  target = nullptr;
  // The 0.5 narrows the search below the distance of every monster, where 0.0 above left the
  // skill's reach of 20 to decide. The target is nulled first because a search that finds nobody
  // leaves it as it was.
  battles_.CollectSkillTargets(user->actor, &strike, 0.5f, target, position, false);
  EXPECT_EQ(target, nullptr);

  Chara* ally = At(5, kParty, f.x * 3.0f, f.z * 3.0f);
  Chara* hurt = At(6, kParty, -f.x * 5.0f, -f.z * 5.0f);
  SkillParam heal = battleflow_test::MakeSkill(0x100, Chara::kShapeSurfaceDistance | 0x1, 20.0f);
  heal.effects[0].id = 200;  // a recovery effect
  // The choice by HP depends on the row being classed as recovery, which comes from its effect; if
  // it were not, the checks below would test the wrong rule.
  ASSERT_NE(tenvo::datatable::GetSkillType(heal) & 0x4, 0u);
  for (Chara* chara : {user, ally, hurt}) {
    StatusOf(chara).maxHp = 100;
    StatusOf(chara).hp = 100;
  }
  battles_.CollectSkillTargets(user->actor, &heal, 0.0f, target, position, false);
  // At 100 of 100 HP each, nobody is weaker, and the user itself is the answer rather than the
  // ally 3 ahead.
  EXPECT_EQ(target, user->actor);
  StatusOf(hurt).hp = 40;
  battles_.CollectSkillTargets(user->actor, &heal, 0.0f, target, position, false);
  // 40 of 100 is the lowest HP, so this ally wins although it is behind the user and, at 5,
  // farther than the other.
  EXPECT_EQ(target, hurt->actor);

  // Outside a turn battle the same call picks nobody, even with a wounded ally in reach.
  battles_.turnBattleActive = 0;
  target = nullptr;
  battles_.CollectSkillTargets(user->actor, &heal, 0.0f, target, position, false);
  EXPECT_EQ(target, nullptr);
}

TEST_F(BattleSearchTest, LineSkillPositionGuards) {
  // Points that the skill must hit from wait on a fixture whose line skills hit; the guards:
  ground_.Install(battles_, tools::nav::FlatGrid(20, 20), vmath::Vector3(10.0f, 0.0f, 10.0f), 30.0f);
  Chara* user = At(1, kMonster, 7.0f, 10.0f);
  Chara* target = At(2, kParty, 12.0f, 10.0f);
  SkillParam line = battleflow_test::MakeSkill(0x200, 0x11E, 0.0f, 1.0f);
  vmath::Vector3 out(0.0f, 0.0f, 0.0f);
  // No target or no line: nothing to do; the same spot: no direction.
  vmath::Vector3 kept(1.0f, 2.0f, 3.0f);
  EXPECT_TRUE(tenvo::battle::FindLineSkillPosition(user->actor, &line, nullptr, kept));
  SkillParam single = battleflow_test::MakeSkill(0x200, 0x1, 6.0f);
  EXPECT_TRUE(tenvo::battle::FindLineSkillPosition(user->actor, &single, target->actor, kept));
  EXPECT_FLOAT_EQ(kept.x, 1.0f);
  Chara* same = At(3, kParty, 7.0f, 10.0f);
  // Both stand at (7, 10), so the difference between them is zero and gives no line to aim along.
  // Unlike the guards above, this is reported as a failure.
  EXPECT_FALSE(tenvo::battle::FindLineSkillPosition(user->actor, &line, same->actor, out));
}

}  // namespace
