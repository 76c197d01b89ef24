// The battle manager's searches over the battle charas' places: the charas in range, the nearest
// monster, a skill's default target by distance, direction and HP, the place an area skill hits
// the most from, and the AI's point for a move-line skill.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_skill.h"
#include "tenvo/battleflow/battleflow_grid_area.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace {

using tenvo::battle::Chara;
using tenvo::datatable::SkillParam;

// The searches work from the charas' positions alone, so most tests run without a grid. TearDown
// removes the area in each case, whether or not the test installed one.
class BattleSearchTest : public battleflow_test::TurnFixture {
 protected:
  void TearDown() override {
    battleflow_test::GridArea::Remove(battles_);
    TurnFixture::TearDown();
  }
  // Sets the place but not the direction. Tests that depend on what lies ahead read GetFacing and
  // place the others along it.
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
  // With only the leader in battle there is nothing to find, and the answer is null.
  EXPECT_EQ(battles_.FindNearestMonster(leader->actor), nullptr);
  At(2, kParty, 1.0f, 0.0f);
  At(3, kMonster, 6.0f, 0.0f);
  // Two monsters stand 4 away, this one and the next; the one that joined first wins the tie. The
  // monster at 6 is too far, and the party member at 1 is nearer but on the wrong side.
  Chara* first = At(4, kMonster, 0.0f, 4.0f);
  At(5, kMonster, -4.0f, 0.0f);
  EXPECT_EQ(battles_.FindNearestMonster(leader->actor), first->actor);
  EXPECT_EQ(battles_.FindNearestMonster(nullptr), nullptr);
}

TEST_F(BattleSearchTest, DefaultTargetNearestAheadThenWeakestForRecovery) {
  Chara* user = At(1, kParty, 0.0f, 0.0f);
  const vmath::Vector3 f = user->actor->GetFacing();
  // At 2 units this monster is the nearest of the three, yet the one at 4 ahead is chosen: the
  // direction weighs more than the distance.
  Chara* behind = At(2, kMonster, -f.x * 2.0f, -f.z * 2.0f);
  Chara* farAhead = At(3, kMonster, f.x * 6.0f, f.z * 6.0f);
  Chara* nearAhead = At(4, kMonster, f.x * 4.0f, f.z * 4.0f);
  (void)behind;
  (void)farAhead;
  SkillParam strike = battleflow_test::MakeSkill(0x200, Chara::kShapeSurfaceDistance | 0x1, 20.0f);
  tenvo::chara::Actor* target = nullptr;
  vmath::Vector3 position(9.0f, 9.0f, 9.0f);
  // A range of 0 leaves the skill's own reach of 20 in force. The position is filled in along with
  // the target, replacing the marker value of 9.
  battles_.CollectSkillTargets(user->actor, &strike, 0.0f, target, position, false);
  EXPECT_EQ(target, nearAhead->actor);
  EXPECT_FLOAT_EQ(position.z, Pos(nearAhead).z);

  // Out of range: nothing changes.
  target = nullptr;
  // A range above 0 takes the place of the skill's reach: 0.5 covers none of the monsters,
  // although the skill itself would reach them all.
  battles_.CollectSkillTargets(user->actor, &strike, 0.5f, target, position, false);
  EXPECT_EQ(target, nullptr);

  Chara* ally = At(5, kParty, f.x * 3.0f, f.z * 3.0f);
  Chara* hurt = At(6, kParty, -f.x * 5.0f, -f.z * 5.0f);
  SkillParam heal = battleflow_test::MakeSkill(0x100, Chara::kShapeSurfaceDistance | 0x1, 20.0f);
  heal.effects[0].id = 200;  // a recovery effect
  ASSERT_NE(tenvo::datatable::GetSkillType(heal) & 0x4, 0u);
  // All three start at full HP, so nobody stands out as the weakest and the user, at distance 0,
  // is taken.
  for (Chara* chara : {user, ally, hurt}) {
    StatusOf(chara).maxHp = 100;
    StatusOf(chara).hp = 100;
  }
  battles_.CollectSkillTargets(user->actor, &heal, 0.0f, target, position, false);
  EXPECT_EQ(target, user->actor);
  // At 40 of 100 this ally is the weakest and wins, although it stands behind the user and farther
  // away than the other ally.
  StatusOf(hurt).hp = 40;
  battles_.CollectSkillTargets(user->actor, &heal, 0.0f, target, position, false);
  EXPECT_EQ(target, hurt->actor);

  // Target selection belongs to the turn battle; with that switched off the target stays as the
  // caller left it.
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
  // Nothing to do counts as success, and the caller's point is left as it was. The same holds
  // below for a skill whose shape is no line.
  EXPECT_TRUE(tenvo::battle::FindLineSkillPosition(user->actor, &line, nullptr, kept));
  SkillParam single = battleflow_test::MakeSkill(0x200, 0x1, 6.0f);
  EXPECT_TRUE(tenvo::battle::FindLineSkillPosition(user->actor, &single, target->actor, kept));
  EXPECT_FLOAT_EQ(kept.x, 1.0f);
  // User and target share one place, so no line can be drawn between them, and this is the guard
  // that reports failure.
  Chara* same = At(3, kParty, 7.0f, 10.0f);
  EXPECT_FALSE(tenvo::battle::FindLineSkillPosition(user->actor, &line, same->actor, out));
}

TEST_F(BattleSearchTest, RangeSearchMeasuresByShapePointOrMoveArea) {
  // Plain rows have no radius: every distance is between centres.
  Chara* user = At(1, kParty, 0.0f, 0.0f);
  Chara* far = At(2, kMonster, 5.0f, 0.0f);
  const vmath::Vector3 point(3.0f, 0.0f, 0.0f);
  tenvo::battle::TurnAreaActor moveArea;
  tenvo::battle::TurnAreaInfo info;
  info.radius = 2.0f;
  // The area's radius of 2 is added to the search range in the move area rows below.
  moveArea.Setup(info, tenvo::battle::TurnAreaActor::kTypeMoveArea, -10.0f, 10.0f);
  struct Case {
    const char* name;
    uint32_t shape;
    const vmath::Vector3* from;
    bool withMoveArea;
    float range;
    bool found;
  };
  // The monster stands at x = 5, and a distance equal to the range is still inside. From the user
  // that takes 5; from the point at x = 3 it takes 2; with the move area 2 + 3 = 5 just reaches,
  // while 2 + 2.9 does not. The last row has no measure to apply, so even a range of 0 lets the
  // monster through.
  const Case cases[] = {
      {"surface distance short", Chara::kShapeSurfaceDistance, nullptr, false, 4.9f, false},
      {"surface distance", Chara::kShapeSurfaceDistance, nullptr, false, 5.0f, true},
      {"from a point short", 0, &point, false, 1.9f, false},
      {"from a point", 0, &point, false, 2.0f, true},
      {"move area short", 0, nullptr, true, 2.9f, false},
      {"move area radius plus range", 0, nullptr, true, 3.0f, true},
      {"no measure at all", 0, nullptr, false, 0.0f, true},
  };
  for (const Case& c : cases) {
    battles_.moveArea = c.withMoveArea ? &moveArea : nullptr;
    // A new list for each row keeps the result of one search out of the count of the next.
    vrx::FixedArray<tenvo::chara::Actor*, tenvo::battle::Manager::kMaxCharas> out;
    battles_.CollectActorsInRange(user->actor, nullptr, Chara::kTargetOtherSide, c.shape, c.range, out, c.from);
    EXPECT_EQ(out.GetCount(), c.found ? 1u : 0u) << c.name;
    if (!out.IsEmpty()) {
      EXPECT_EQ(out[0], far->actor) << c.name;
    }
  }
  // The move area is a local of this test, so the manager must not keep the pointer.
  battles_.moveArea = nullptr;
}

TEST_F(BattleSearchTest, AConfusedSearcherTriesTheOtherSideFirstThenItsOwn) {
  Chara* user = At(1, kMonster, 0.0f, 0.0f);
  Chara* party = At(2, kParty, 3.0f, 0.0f);
  // The condition exchanges the sides in the target flags: a confused monster that asks for the
  // other side looks among the monsters first.
  user->GetObject()->conditions.Add(Chara::kConditionConfused, 100, 3, 0);
  vrx::FixedArray<tenvo::chara::Actor*, tenvo::battle::Manager::kMaxCharas> out;
  // Only its own side answers the exchanged flags: with no other monster it falls back.
  battles_.CollectActorsInRange(user->actor, nullptr, Chara::kTargetOtherSide, 0, 10.0f, out, nullptr);
  ASSERT_EQ(out.GetCount(), 1u);
  EXPECT_EQ(out[0], party->actor);
  // This monster is farther away than the party member, 4 against 3, and still becomes the only
  // result. The unexchanged flags are tried only when the exchanged ones find nobody, and the two
  // results are not mixed.
  Chara* fellow = At(3, kMonster, 4.0f, 0.0f);
  out.Clear();
  battles_.CollectActorsInRange(user->actor, nullptr, Chara::kTargetOtherSide, 0, 10.0f, out, nullptr);
  ASSERT_EQ(out.GetCount(), 1u);
  EXPECT_EQ(out[0], fellow->actor);
  // Without the condition its own flags alone.
  user->GetObject()->conditions.Reset();
  out.Clear();
  battles_.CollectActorsInRange(user->actor, nullptr, Chara::kTargetOtherSide, 0, 10.0f, out, nullptr);
  ASSERT_EQ(out.GetCount(), 1u);
  EXPECT_EQ(out[0], party->actor);
}

TEST_F(BattleSearchTest, PointSkillsKeepTheGivenPlaceUnlessASampleHitsMore) {
  // Monsters at (0, 6) and (2, 6) and one far off; the skill hits a circle of 1.5 around its aim.
  Chara* user = At(1, kParty, 0.0f, 0.0f);
  Chara* a = At(2, kMonster, 0.0f, 6.0f);
  Chara* b = At(3, kMonster, 2.0f, 6.0f);
  At(4, kMonster, 12.0f, 6.0f);
  const SkillParam burst = battleflow_test::MakeSkill(
      Chara::kTargetOtherSide, Chara::kShapeArea | Chara::kShapeCircle | Chara::kShapeCentred, 20.0f, 1.5f);
  struct Case {
    const char* name;
    vmath::Vector3 given;
    bool found;
    bool moved;
  };
  // The best circle of 1.5 holds two monsters, as the third is 10 away from its neighbour. From
  // (1, 6) both are 1 away, so the given place ties with the best and is kept. From (-0.5, 6) the
  // first is 0.5 away but the second 2.5, so a sample that hits two replaces it. The last place
  // hits nobody.
  const Case cases[] = {
      {"the given place hits as many as the best", vmath::Vector3(1.0f, 0.0f, 6.0f), true, false},
      {"a better place hits both", vmath::Vector3(-0.5f, 0.0f, 6.0f), true, true},
      {"nothing but the samples hits", vmath::Vector3(-9.0f, 0.0f, -9.0f), true, true},
  };
  for (const Case& c : cases) {
    tenvo::chara::Actor* target = nullptr;
    vmath::Vector3 position = c.given;
    EXPECT_EQ(battles_.SearchSkillPositions(user->actor, &burst, target, position), c.found) << c.name;
    if (!c.moved) {
      EXPECT_FLOAT_EQ(position.x, c.given.x) << c.name;
      // The first chara the given place hits stands for it.
      EXPECT_EQ(target, a->actor) << c.name;
      continue;
    }
    // The chosen place hits both monsters.
    EXPECT_LE(std::hypot(position.x - Pos(a).x, position.z - Pos(a).z), 1.5f) << c.name;
    EXPECT_LE(std::hypot(position.x - Pos(b).x, position.z - Pos(b).z), 1.5f) << c.name;
    EXPECT_NE(target, nullptr) << c.name;
  }
  // Nobody in reach, a skill without an area, or no turn battle: nothing found.
  tenvo::chara::Actor* target = nullptr;
  vmath::Vector3 position(0.0f, 0.0f, 0.0f);
  SkillParam shortReach = burst;
  // With a reach of 1 and a circle of 1.5 the skill gets at most 2.5 away from the user, while the
  // nearest monster is at 6.
  shortReach.value36 = 1.0f;
  EXPECT_FALSE(battles_.SearchSkillPositions(user->actor, &shortReach, target, position));
  const SkillParam single = battleflow_test::MakeSkill(Chara::kTargetOtherSide, Chara::kShapeSingle, 20.0f);
  EXPECT_FALSE(battles_.SearchSkillPositions(user->actor, &single, target, position));
  battles_.turnBattleActive = 0;
  EXPECT_FALSE(battles_.SearchSkillPositions(user->actor, &burst, target, position));
}

TEST_F(BattleSearchTest, TargetSkillsPickTheCharaWhoseRingHitsTheMost) {
  // A ring of 2.5 around the target: around b it takes a and c as well.
  Chara* user = At(1, kParty, 0.0f, 0.0f);
  Chara* a = At(2, kMonster, -2.0f, 6.0f);
  Chara* b = At(3, kMonster, 0.0f, 6.0f);
  At(4, kMonster, 2.0f, 6.0f);
  // The ring sits on a target here, so the candidates are the charas themselves and not sampled
  // points.
  const SkillParam ring = battleflow_test::MakeSkill(
      Chara::kTargetOtherSide, Chara::kShapeArea | Chara::kShapeCircle | Chara::kShapeSingle, 20.0f, 2.5f);
  // The search starts from a, whose ring takes only a and b, as c is 4 away. Around b both
  // neighbours are 2 away, which makes three hits, so target and position move to b.
  tenvo::chara::Actor* target = a->actor;
  vmath::Vector3 position = Pos(a);
  ASSERT_TRUE(battles_.SearchSkillPositions(user->actor, &ring, target, position));
  EXPECT_EQ(target, b->actor);
  EXPECT_FLOAT_EQ(position.x, 0.0f);
  // Given b itself, it is kept.
  position = vmath::Vector3(0.0f, 0.0f, 6.0f);
  ASSERT_TRUE(battles_.SearchSkillPositions(user->actor, &ring, target, position));
  EXPECT_EQ(target, b->actor);
}

TEST_F(BattleSearchTest, CameraRelativeClassesPutStunnedOpponentsFirstOnAFirstStrike) {
  Chara* user = At(1, kParty, 0.0f, 0.0f);
  const vmath::Vector3 f = user->actor->GetFacing();
  Chara* ahead = At(2, kMonster, f.x * 3.0f, f.z * 3.0f);
  Chara* stunned = At(3, kMonster, -f.x * 6.0f, -f.z * 6.0f);
  // The stunned monster is worse placed in both other respects, behind the user and at 6 instead
  // of 3, so only the stun can put it first.
  StatusOf(stunned).stunTurns = 2;
  const SkillParam strike = battleflow_test::MakeSkill(Chara::kTargetOtherSide, Chara::kShapeSingle, 20.0f);
  tenvo::chara::Actor* target = nullptr;
  vmath::Vector3 position(0.0f, 0.0f, 0.0f);
  struct Case {
    const char* name;
    uint32_t startFlags;
    const Chara* expected;
  };
  const Case cases[] = {
      {"no first strike", 0, ahead},
      {"first strike", tenvo::battle::Manager::TurnBattleStartFlag::kFirstStrike, stunned},
  };
  // The target is carried over between the rows. The second row thus begins with the monster ahead
  // and has to replace it, so a search that changed nothing would fail.
  for (const Case& c : cases) {
    battles_.startFlags = c.startFlags;
    // The last argument is true here, unlike in the default target test above, and selects the
    // order that looks at the stun on a first strike.
    battles_.CollectSkillTargets(user->actor, &strike, 0.0f, target, position, true);
    EXPECT_EQ(target, c.expected->actor) << c.name;
  }
  battles_.startFlags = 0;
}

}  // namespace
