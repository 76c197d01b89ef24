// The battle chara's target rules and lists without a field: who a skill may act on, the lists
// by shape, the sorts, the sub-skill's refusal, the repair after a defeat and the saved contexts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace {

using tenvo::battle::Chara;
using tenvo::battle::TargetEntry;
using tenvo::datatable::SkillParam;

// Adds shortcuts for placing charas, putting them into a defeated state and reading a target list
// as plain pointers. They write the fields directly, so a test reaches a situation without running
// a battle up to it.
class BattleCharaTargetsTest : public battleflow_test::TurnFixture {
 protected:
  // Refreshing after the write brings what the actor derives from its transform in line with the
  // new position. Height stays 0, so distances in these tests lie in the x-z plane.
  static void Place(Chara* chara, float x, float z) {
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, z);
    chara->actor->RefreshTransform();
  }
  // Writes the state straight into the current level of the state stack instead of requesting it,
  // so no state function runs and no other chara is told. Tests that need the reaction call
  // OnCharaDefeated themselves afterwards.
  static void Kill(Chara* chara, int32_t state) {
    StatusOf(chara).maxHp = 100;
    StatusOf(chara).hp = 0;
    chara->stateMachine.stack[chara->stateMachine.depth].current = state;
  }
  static SkillParam Skill(uint32_t letters, uint16_t shape) { return battleflow_test::MakeSkill(letters, shape); }
  // Drops the side and the other entry fields, leaving who is listed and in what order.
  static std::vector<const Chara*> Order(const Chara::TargetList& list) {
    std::vector<const Chara*> order;
    for (const TargetEntry& entry : list) order.push_back(entry.chara);
    return order;
  }

  // A member and not a local, because an actor is pointed at it and the fixture's TearDown runs
  // after the test body's locals are gone.
  tenvo::datatable::StatusParam row_{};
};

TEST_F(BattleCharaTargetsTest, TargetRulesDecideBySideSelfHoldAndDefeat) {
  Chara* user = MakePlain(1, kParty);
  Chara* ally = MakePlain(2, kParty);
  Chara* monster = MakePlain(3, kMonster);
  Chara* heldAlly = MakePlain(4, kParty);
  Chara* deadHold = MakePlain(5, kParty);
  Chara* dying = MakePlain(6, kParty);
  Chara* heldDead = MakePlain(7, kMonster);
  heldAlly->GetObject()->conditions.Add(Chara::kConditionHeld, 100, 3, 0);
  heldDead->GetObject()->conditions.Add(Chara::kConditionHeld, 100, 3, 0);
  Kill(heldDead, Chara::kStateDying);
  Kill(deadHold, Chara::kStateDeadHold);
  Kill(dying, Chara::kStateDying);
  struct Case {
    const char* name;
    const Chara* target;
    uint32_t flags;
    bool expected;
  };
  // 0x100 admits the user's own side, 0x200 the other side and 0x400 the user, who isn't covered
  // by 0x100 alone. A held chara is refused by its side flag and needs 0x2000000, which reaches it
  // even when it is dying. With 0x40 a chara in the dead-hold state can be chosen, but one still
  // dying can't. A null target fails even with every flag set.
  const Case cases[] = {
      {"ally by own side and self", ally, 0x100 | 0x400, true},
      {"self by own side and self", user, 0x100 | 0x400, true},
      {"self by own side alone", user, 0x100, false},
      {"monster by own side", monster, 0x100, false},
      {"monster by other side", monster, 0x200, true},
      {"ally by other side", ally, 0x200, false},
      {"held ally by hold flag only", heldAlly, 0x2000000, true},
      {"held ally by own side", heldAlly, 0x100, false},
      {"held dead monster by hold flag", heldDead, 0x100 | 0x2000000, true},
      {"dead held back by a revival", deadHold, 0x100 | 0x40, true},
      {"dying by a revival", dying, 0x100 | 0x40, false},
      {"dead without a revival", deadHold, 0x100, false},
      {"nobody", nullptr, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(user->CanTarget(c.target, c.flags, nullptr), c.expected) << c.name;
  }
  // A partner-only target and a partner effect need the user to be the partner.
  ally->GetObject()->flags |= 0x100000;
  EXPECT_FALSE(user->CanTarget(ally, 0x100, nullptr));
  // The link is read from the target: its partner must be the user for the flag set above to let
  // the user through.
  ally->partner = user;
  EXPECT_TRUE(user->CanTarget(ally, 0x100, nullptr));
  SkillParam partnerSkill = Skill(0x100, 0x1);
  // The effect sits in the third slot, so the check has to search the effects and not just read
  // the first. Its value 0x8 is matched against the target's control flags, which is why the first
  // call fails although the partner link is already set.
  partnerSkill.effects[2].id = 136;
  partnerSkill.effects[2].a = 0x8;
  EXPECT_FALSE(user->CanTarget(ally, 0x100, &partnerSkill));
  ally->controlFlags = 0x8;
  EXPECT_TRUE(user->CanTarget(ally, 0x100, &partnerSkill));
}

TEST_F(BattleCharaTargetsTest, CollectTargetsBySingleAllAndHeldShapes) {
  Chara* user = MakePlain(1, kMonster);
  Chara* ally = MakePlain(2, kMonster);
  Chara* first = MakePlain(3, kParty);
  Chara* second = MakePlain(4, kParty);
  Chara::TargetList list;
  // A leftover entry, so the first comparison also proves that collecting empties the list
  // beforehand.
  list.Add({user, 0, 0});

  // Shape 0x80 needs no aimed actor: everyone the letters allow is taken, here in the order they
  // were made.
  const SkillParam all = Skill(0x200, 0x80);
  user->CollectTargets(&all, nullptr, list);
  EXPECT_EQ(Order(list), (std::vector<const Chara*>{first, second}));

  const SkillParam single = Skill(0x200, 0x1);
  user->CollectTargets(&single, second->actor, list);
  EXPECT_EQ(Order(list), (std::vector<const Chara*>{second}));
  // A single shape still goes through the target rules, so an ally aimed at with 0x200 leaves the
  // list empty instead of being replaced by someone else.
  user->CollectTargets(&single, ally->actor, list);
  EXPECT_TRUE(list.IsEmpty());

  // A hold skill aims at whoever this chara holds, whatever actor it was given.
  tenvo::battle::ConditionEntry* hold = first->GetObject()->conditions.Add(Chara::kConditionHeld, 100, 3, 0);
  ASSERT_NE(hold, nullptr);
  // The condition sits on the held chara and names its holder by id. The search matches that id,
  // so another monster on the same side finds nobody.
  hold->sourceChrId = user->chrId;
  EXPECT_EQ(user->FindHeldChara(), first);
  EXPECT_EQ(ally->FindHeldChara(), nullptr);
  const SkillParam held = Skill(0x2000000, 0x1);
  user->CollectTargets(&held, second->actor, list);
  EXPECT_EQ(Order(list), (std::vector<const Chara*>{first}));
  // Without a skill the previous result is still cleared, so no stale target remains.
  user->CollectTargets(nullptr, second->actor, list);
  EXPECT_TRUE(list.IsEmpty());
}

TEST_F(BattleCharaTargetsTest, HitDirectionAndSkillFlagsFollowTheArcs) {
  Chara* user = MakePlain(1, kParty);
  Chara* target = MakePlain(2, kMonster);
  // The arcs are changed on a copy, leaving the loaded row as it was for other charas.
  row_ = *target->actor->statusParam;
  row_.frontArc = 90.0f;
  row_.backArc = 60.0f;
  target->actor->statusParam = &row_;
  Place(target, 0.0f, 0.0f);  // facing +z
  struct Case {
    float x;
    float z;
    uint32_t side;
  };
  // The arcs are full widths, half to each side of the axis. Front reaches 45 degrees from +z, so
  // (3, 3.2) at about 43 is front. Back begins at 150, so (-3, -2) at about 124 is still side and
  // (1, -5) at about 169 is back. A hit from the target's own position has no direction and gives
  // 0.
  const Case cases[] = {{0.0f, 5.0f, 1}, {3.0f, 3.2f, 1}, {5.0f, 0.0f, 2}, {-3.0f, -2.0f, 2}, {1.0f, -5.0f, 4}, {0.0f, 0.0f, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(target->GetHitDirection(vmath::Vector3(c.x, 0.0f, c.z)), c.side) << c.x << "," << c.z;
  }

  SkillParam skill = Skill(0x200, 0x1);
  skill.effects[1].id = 14;
  user->currentSkill = &skill;
  EXPECT_EQ(user->GetSkillFlagsForTarget(target), 0x200u);  // not in the list: side 0
  // The side is read from the stored entry and not worked out from positions. Effect 14 adds 0x2
  // when that side is the back; effect 16, set below, adds 0x4 for the flank.
  user->targets.Add({target, 0, Chara::kSideBack});
  EXPECT_EQ(user->GetSkillFlagsForTarget(target), 0x202u);
  user->targets[0].side = Chara::kSideSide;
  EXPECT_EQ(user->GetSkillFlagsForTarget(target), 0x200u);
  skill.effects[1].id = 16;
  EXPECT_EQ(user->GetSkillFlagsForTarget(target), 0x204u);
  user->currentSkill = nullptr;
  EXPECT_EQ(user->GetSkillFlagsForTarget(target), 0u);
}

TEST_F(BattleCharaTargetsTest, SortsByDistanceSideAndInjectedDraws) {
  Chara* user = MakePlain(1, kParty);
  std::vector<Chara*> others;
  // With z equal for all, distance follows the size of x and left or right follows its sign. Sizes
  // 0.5, 1, 2.5, 4 and 6 give the nearest order 4, 1, 2, 0, 3.
  const float xs[] = {4.0f, -1.0f, 2.5f, -6.0f, 0.5f};
  for (uint32_t i = 0; i < 5; ++i) {
    others.push_back(MakePlain(10 + i, kMonster));
    Place(others.back(), xs[i], 1.0f);
  }
  Place(user, 0.0f, 0.0f);  // facing +z: its own x is the world's
  const auto fill = [&] {
    user->targets.Clear();
    for (Chara* other : others) user->targets.Add({other, 0, 0});
  };
  // Ids were handed out from 10, so subtracting 10 turns each back into its index in xs.
  const auto ids = [&](const Chara::TargetList& list) {
    std::vector<uint32_t> order;
    for (const TargetEntry& entry : list) order.push_back(entry.chara->chrId - 10);
    return order;
  };
  fill();
  user->SortTargets(Chara::kSortNearest, nullptr);
  const std::vector<uint32_t> nearest = ids(user->targets);
  EXPECT_EQ(nearest, (std::vector<uint32_t>{4, 1, 2, 0, 3}));
  user->SortTargets(Chara::kSortFarthest, nullptr);
  EXPECT_EQ(ids(user->targets), (std::vector<uint32_t>(nearest.rbegin(), nearest.rend())));
  user->SortTargets(Chara::kSortRightFirst, nullptr);
  EXPECT_EQ(ids(user->targets), (std::vector<uint32_t>{0, 2, 4, 1, 3}));
  user->SortTargets(Chara::kSortLeftFirst, nullptr);
  EXPECT_EQ(ids(user->targets), (std::vector<uint32_t>{3, 1, 4, 2, 0}));
  // An unknown mode leaves the list as the previous sort left it.
  user->SortTargets(7, nullptr);
  EXPECT_EQ(ids(user->targets), (std::vector<uint32_t>{3, 1, 4, 2, 0}));

  // The shuffle swaps entry i - 1 with the draw modulo i, from the end.
  std::vector<uint32_t> draws = {7, 3, 0, 5};
  size_t next = 0;
  battles_.randomSource = [&] { return draws[next++ % draws.size()]; };
  fill();
  user->SortTargets(Chara::kSortShuffle, nullptr);
  // Five entries take four draws, one for each step from 5 down to 2; a single remaining entry
  // needs none.
  EXPECT_EQ(next, 4u);
  // [0 1 2 3 4]: 7%5=2 -> [0 1 4 3 2]; 3%4=3 -> same; 0%3=0 -> [4 1 0 3 2]; 5%2=1 -> same.
  EXPECT_EQ(ids(user->targets), (std::vector<uint32_t>{4, 1, 0, 3, 2}));
  // The source refers to locals of this test, so it must not stay installed in the manager.
  battles_.randomSource = nullptr;
}

TEST_F(BattleCharaTargetsTest, SubSkillOfAnUnsupportedShapeIsLoggedWithTheUsersName) {
  Chara* user = MakePlain(1, kParty);
  Chara* ally = MakePlain(2, kParty);
  user->actor->displayName = "Tester";
  user->subTargets.Add({ally, 0, 0});
  // Together with the listed ally this is a marker: a refused call must leave both the index and
  // the list untouched.
  user->subTargetIndex = 2;
  const std::string message =
      "Tester: btl_set_targets(): サブスキルの効果範囲が無効です。（「全体」「自分中心円」「単体（移動なし）」のみ対応）";
  struct Case {
    uint32_t letters;
    uint16_t shape;
    bool refused;
  };
  // The shape alone doesn't decide: 0x101 is refused with 0x100 but accepted with 0x400. Refused
  // cases come first, because an accepted one replaces the seeded list they are compared with.
  const Case cases[] = {{0x100, 0x101, true}, {0x100, 0x1, true}, {0x100, 0x10, true}, {0x400, 0x101, false},
                        {0x100, 0xA6, false}};
  for (const Case& c : cases) {
    // Without this, a message from an earlier case would count for the next one.
    capture_.Clear();
    const SkillParam sub = Skill(c.letters, c.shape);
    user->SetSubSkillTargets(&sub, nullptr);
    EXPECT_EQ(Log().find(message) != std::string::npos, c.refused) << c.shape << " " << Log();
    if (c.refused) {
      EXPECT_EQ(user->subTargetIndex, 2);
      EXPECT_EQ(Order(user->subTargets), (std::vector<const Chara*>{ally}));
    }
  }
  // The user alone, and every chara of the own side, nearest first.
  Place(user, 0.0f, 0.0f);
  Place(ally, 3.0f, 0.0f);
  const SkillParam self = Skill(0x400, 0x101);
  user->SetSubSkillTargets(&self, nullptr);
  EXPECT_EQ(Order(user->subTargets), (std::vector<const Chara*>{user}));
  EXPECT_EQ(user->subTargetIndex, 0);
  const SkillParam party = Skill(0x100 | 0x400, 0xA6);
  // Distances run from the user, not from the origin: the user is 0 away and the ally 2. Measured
  // from the origin, the ally at 3 would come before the user at 5.
  Place(user, 5.0f, 0.0f);
  user->SetSubSkillTargets(&party, nullptr);
  EXPECT_EQ(Order(user->subTargets), (std::vector<const Chara*>{user, ally}));
}

TEST_F(BattleCharaTargetsTest, ADefeatRetargetsAChargeAndForgetsTheLastTargets) {
  Chara* user = MakePlain(1, kMonster);
  Chara* fallen = MakePlain(2, kParty);
  Chara* other = MakePlain(3, kParty);
  SkillParam charge = Skill(0x200, 0x1 | 0x800);
  charge.value36 = 100.0f;
  user->chargedSkill = &charge;
  user->currentSkill = &charge;
  // The charge aims at the one about to fall, while the two remembered ids name different charas.
  // That shows only the id matching the defeated one is forgotten.
  user->targetActor = fallen->actor;
  user->lastOpponentChrId = fallen->chrId;
  user->lastAllyChrId = other->chrId;
  Kill(fallen, Chara::kStateDeadHold);
  // The defeated state is already in place at this point, so the search for a new target passes
  // over the fallen chara and settles on the other one.
  user->OnCharaDefeated(fallen);
  EXPECT_EQ(user->targetActor, other->actor);
  EXPECT_EQ(user->lastOpponentChrId, Chara::kNoChara);
  EXPECT_EQ(user->lastAllyChrId, other->chrId);

  // Nobody left to aim at: the charge ends and the chara goes idle.
  Kill(other, Chara::kStateDeadHold);
  user->OnCharaDefeated(other);
  EXPECT_EQ(user->targetActor, nullptr);
  EXPECT_EQ(user->chargedSkill, nullptr);
  // The change is only requested here; no update has run that would make it the current state.
  EXPECT_EQ(user->stateMachine.GetRequestedState(), Chara::kStateIdle);
}

TEST_F(BattleCharaTargetsTest, RestoringAContextTakesItBackAndClearsIt) {
  Chara* user = MakePlain(1, kParty);
  Chara* target = MakePlain(2, kMonster);
  const SkillParam skill = Skill(0x200, 0x1);
  // Slot 1 is filled by hand with values unlike the defaults. Restoring must bring each back to
  // the live fields and leave the slot empty, so that no old actor or skill pointer can be
  // restored a second time.
  tenvo::battle::SavedActionContext& saved = user->savedContexts[1];
  saved.targetPos = vmath::Vector3(1.0f, 2.0f, 3.0f);
  saved.targetActor = target->actor;
  saved.targets.Add({target, 1, 4});
  saved.skill = &skill;
  user->RestoreActionContext(1);
  EXPECT_EQ(user->targetPos.y, 2.0f);
  EXPECT_EQ(user->targetActor, target->actor);
  ASSERT_EQ(user->targets.GetCount(), 1u);
  EXPECT_EQ(user->targets[0].side, 4u);
  EXPECT_EQ(user->currentSkill, &skill);
  EXPECT_EQ(user->savedContexts[1].targetActor, nullptr);
  EXPECT_TRUE(user->savedContexts[1].targets.IsEmpty());
  EXPECT_EQ(user->savedContexts[1].skill, nullptr);
}

TEST_F(BattleCharaTargetsTest, ManagerSelectsCharasByMaskAndSkillTargetsByReach) {
  Chara* user = MakePlain(1, kParty);
  Chara* ally = MakePlain(2, kParty);
  Chara* near = MakePlain(3, kMonster);
  Chara* far = MakePlain(4, kMonster);
  Chara* dead = MakePlain(5, kMonster);
  Kill(dead, Chara::kStateDeadHold);
  struct Case {
    const Chara* given;
    uint32_t mask;
    std::vector<const Chara*> selected;
  };
  // With nobody given, 0x4 yields the monsters. 0x8 means the given chara's own side without
  // itself, and 0x20 puts it back in. 0x8000 leaves out the defeated. With nobody given, 0x8 and
  // 0x20 together select everyone.
  const Case cases[] = {
      {nullptr, 0x4, {near, far, dead}},
      {nullptr, 0x4 | 0x8000, {near, far}},
      {user, 0x8, {ally}},
      {user, 0x8 | 0x20, {user, ally}},
      {near, 0x8 | 0x8000, {far}},
      {nullptr, 0x8 | 0x20, {user, ally, near, far, dead}},
  };
  vrx::FixedArray<Chara*, tenvo::battle::Manager::kMaxCharas> out;
  for (const Case& c : cases) {
    out.Clear();
    EXPECT_EQ(battles_.SelectCharas(c.given, out, c.mask), c.selected.size()) << c.mask;
    EXPECT_EQ(std::vector<const Chara*>(out.begin(), out.end()), c.selected) << c.mask;
  }

  Place(near, 2.0f, 0.0f);
  Place(far, 8.0f, 0.0f);
  // Nearer than both living monsters, so its absence from the results comes from its defeat and
  // not from its distance.
  Place(dead, 1.0f, 0.0f);
  SkillParam skill = Skill(0x200, 0x1);
  // The skill's reach of 2 takes in the monster at 2 but not the one at 8. With the extra shape
  // bit set further down, the radius of 8 counts and the far one joins.
  skill.value36 = 2.0f;
  skill.rangeRadius = 8.0f;
  const vmath::Vector3 point(0.0f, 0.0f, 0.0f);
  out.Clear();
  battles_.CollectSkillTargets(&skill, user->actor, &point, out);
  EXPECT_EQ(std::vector<const Chara*>(out.begin(), out.end()), (std::vector<const Chara*>{near}));
  skill.targetShape = 0x1001;  // reaching as far as the area size
  out.Clear();
  battles_.CollectSkillTargets(&skill, user->actor, &point, out);
  EXPECT_EQ(std::vector<const Chara*>(out.begin(), out.end()), (std::vector<const Chara*>{near, far}));
  out.Clear();
  // Without a point there is nothing to measure from, so the result is empty even for monsters
  // within reach.
  battles_.CollectSkillTargets(&skill, user->actor, nullptr, out);
  EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
