// The follower's field battle on the field bench, with field monsters stood in for by a small AI
// chara of the test's own: target choice by directive and for guarded members, the turns two
// followers take at one target, the step timing and the leader's line of attack, the
// counter-attack's conditions, the chase that gives up, the attack wait without its table row,
// the roll away from a field monster's threatening attack, and the combination attack with the
// leader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/script/script_value.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/monster/fieldmap_monster_state.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "tenvo/support/field/stand_in_monster.h"

namespace fieldmap_follower_battle_test {
namespace {

using field_bench::kFrame;
using tenvo::chara::Actor;
using tenvo::fieldmap::AiChara;
using tenvo::fieldmap::Follower;
using tenvo::fieldmap::monster::Monster;
using Link = stand_in_monster::Link;

// The ids of the party stay below kFirstMonsterId, so charas and monsters can share one id space:
// 1 to 3 here, 100 and 101 for the monsters.
constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kMemberId = 2;
constexpr uint32_t kOtherMemberId = 3;
constexpr uint32_t kFirstMonsterId = 100;
constexpr uint32_t kMonsterCount = 2;

using TestMonster = stand_in_monster::StandInMonster;

class FollowerBattleTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    ASSERT_TRUE(battles_.Initialize());
    // The script's single global sits in slot 0, the slot SetArmed writes. A global declared
    // before it would shift the slot and break SetArmed.
    const std::string armed = "global is_armed\n";
    // Only kMemberId has the combination Ani, so follower_ is the one that can act as the leader's
    // partner. The monsters below have the attack Ani that the roll test starts.
    std::vector<field_bench::CharaDecl> decls = {
        {kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, -20.0f}, false, false, {}, armed},
        {kMemberId, tenvo::chara::kCharaKindPartyMember, {0.0f, 0.0f, 0.0f}, false, false,
         {"AniFieldCombiAttackSingle"}, armed},
        {kOtherMemberId, tenvo::chara::kCharaKindPartyMember, {4.0f, 0.0f, 0.0f}, false, false, {}, armed},
    };
    // Gives (0, 0, 4) and (3, 0, 4). Seen from the member at the origin they are 4 and 5 away,
    // which makes Foe(0) the nearer one.
    for (uint32_t i = 0; i < kMonsterCount; ++i) {
      decls.push_back({kFirstMonsterId + i, tenvo::chara::kCharaKindMonster,
                       vmath::Vector3(3.0f * static_cast<float>(i), 0.0f, 4.0f), false, false, {"AniFieldAttack"},
                       ""});
    }
    DeclareCharas(decls);
    field_bench::MapDecl map;
    map.navigation = true;
    LoadFlatMap(map);
    // The field lists the map's navigation path as a map change would.
    field_->GetScene()->ForEachActor(
        [this](vrx::Actor* actor) {
          // The type hash is compared first because the static_cast below does no check of its
          // own.
          if (actor->GetTypeHash() == tenvo::fieldmap::NavigationPathActor::kTypeHash) {
            field_->navigationPaths.PushBack(static_cast<tenvo::fieldmap::NavigationPathActor*>(actor));
          }
          return true;
        },
        0);
    ASSERT_EQ(field_->navigationPaths.GetCount(), 1u);
    // Route searches run when the test says.
    delete field_->naviManager;
    // The field keeps a plain pointer, hence the delete before the replacement. The regroup test
    // drives this manager through RunQueuedWorks.
    field_->naviManager = new tenvo::fieldmap::NaviManager(false);
    leader_ = MakeChara(kLeaderId);
    member_ = MakeChara(kMemberId);
    other_ = MakeChara(kOtherMemberId);
    ASSERT_NE(leader_, nullptr);
    ASSERT_NE(member_, nullptr);
    ASSERT_NE(other_, nullptr);
    EnterField();
    field_->player.chara = leader_;
    tenvo::fieldmap::Party* party = field_->GetCurrentParty();
    for (uint32_t id : {kLeaderId, kMemberId, kOtherMemberId}) party->Join(static_cast<int32_t>(id), 0);
    follower_ = new Follower(0);
    second_ = new Follower(1);
    // The field takes ownership here, so TearDown must not delete the followers.
    field_->followers[0] = follower_;
    field_->followers[1] = second_;
    field_->followerCount = 2;
    for (Actor* chara : {leader_, member_, other_}) SetArmed(chara, true);
    follower_->SetChara(member_);
    second_->SetChara(other_);

    tenvo::battle::InstallFieldMonsterLink(&stand_in_monster::kLink);
    battles_.monsterAreas.PushBack(tenvo::battle::MonsterAreaRecord{});
    for (uint32_t i = 0; i < kMonsterCount; ++i) {
      Actor* chara = MakeChara(kFirstMonsterId + i);
      ASSERT_NE(chara, nullptr);
      chara->CreateBattleObject(nullptr);
      monsters_.push_back(std::make_unique<TestMonster>(chara));
      battles_.monsterAreas[0].monsters.PushBack(stand_in_monster::Listed(monsters_.back().get()));
      battles_.engagedMonsters[i] = chara;
    }
    // The count alone decides how much of the array is in use. A test drops Foe(1) from the
    // engaged list by lowering it to 1, without clearing the slot.
    battles_.engagedMonsterCount = kMonsterCount;
    // Starts well above zero, so that ticks in the past, such as 1000 - 480, stay positive.
    battles_.fieldTick = 1000;
    // A fixed seed makes the battle draws repeat from run to run. Tests that predict a draw seed
    // it again themselves.
    battles_.random.seed(7);
  }
  void TearDown() override {
    battles_.monsterAreas.Clear();
    battles_.engagedMonsterCount = 0;
    tenvo::battle::InstallFieldMonsterLink(nullptr);
    FieldBench::TearDown();
  }

  // Works only for charas declared with the armed script. The monsters have an empty script and no
  // slot 0 to write.
  static void SetArmed(Actor* chara, bool armed) {
    chara->aniScript->GetGlobalValues()[0] = vrx::script::Value::FromInt(armed ? 1 : 0).GetWord();
  }
  // Sets the previous position as well, so the jump does not remain as a movement between the two.
  // Yaw 0 looks along +z, towards the monsters' row, and a quarter turn looks along +x.
  static void Place(Actor* chara, const vmath::Vector3& position, float yaw) {
    vrx::Transform* transform = chara->GetTransform();
    transform->position = position;
    transform->previousPosition = position;
    transform->rotation = vmath::Quat::RotationY(yaw);
    chara->RefreshTransform();
  }
  // Writes the roster entry of kMemberId, so it steers follower_ and leaves the directive of
  // second_ alone.
  void SetDirective(uint8_t directive) {
    tenvo::battle::Status& record = tenvo::savedata::Manager::GetInstance()->roster[1];
    record.chrId = static_cast<uint16_t>(kMemberId);
    record.controlMode = directive;
  }
  Actor* Foe(uint32_t i) const { return monsters_[i]->chara; }
  // Sets the pointer and the id together, as they must name the same chara, and bypasses
  // SelectTarget so that a test can start from a given target.
  void Target(Follower* follower, Actor* target) {
    follower->target = target;
    follower->targetId = static_cast<int32_t>(target->chrId);
  }
  // Enters `state` afresh without the frame's checks.
  void Enter(Follower* follower, int32_t state) {
    // RestartState enters the state again even if it is the current one, and the update of zero
    // length runs its entry without letting time pass. What the entry asked for can then be read
    // with GetRequestedState.
    follower->RestartState(state);
    follower->stateMachine.Update(0.0f);
  }
  // `other` shares the follower's target beside it.
  void ShareTarget(Follower* other) {
    // Fills only follower_'s slots; second_ does not learn of the sharing. The slot keeps a
    // pointer to sharedEntry_, which is why that entry is a member of the fixture and not a local.
    sharedEntry_ = AiChara::TargetCandidate{};
    sharedEntry_.actor = other->GetChara();
    sharedEntry_.ai = other;
    follower_->surroundSlots[0] = AiChara::SurroundSlot{90.0f, true, 1.0f, &sharedEntry_};
    follower_->surroundSlotCount = 1;
  }

  Actor* leader_ = nullptr;
  Actor* member_ = nullptr;
  Actor* other_ = nullptr;
  Follower* follower_ = nullptr;  // the field owns both
  Follower* second_ = nullptr;
  std::vector<std::unique_ptr<TestMonster>> monsters_;
  AiChara::TargetCandidate sharedEntry_;
};

TEST_F(FollowerBattleTest, FreeChoiceTakesAnEngagedTargetableMonster) {
  SetDirective(Follower::kDirectiveFree);
  // SelectTarget chooses among the candidates gathered here, so the order matters.
  follower_->UpdateTargetCandidates(kFrame);
  EXPECT_TRUE(follower_->SelectTarget(Follower::kSelectKeep));
  ASSERT_NE(follower_->target, nullptr);
  EXPECT_EQ(follower_->target, Foe(0)) << "the nearer of the two";
  // A held target is kept in mode 0.
  EXPECT_FALSE(follower_->SelectTarget(Follower::kSelectKeep));

  // A monster that left the engaged list or cannot be targeted is no target.
  battles_.engagedMonsterCount = 1;
  // Only the id changes while the pointer still holds Foe(0), which shows that DecideTarget goes
  // by the id. With a count of 1, just slot 0 is engaged, so Foe(1) is refused.
  follower_->targetId = static_cast<int32_t>(Foe(1)->chrId);
  EXPECT_EQ(follower_->DecideTarget(), nullptr);
  follower_->targetId = static_cast<int32_t>(Foe(0)->chrId);
  EXPECT_EQ(follower_->DecideTarget(), Foe(0));
  // Foe(0) is still engaged here, so its state alone is what rules it out.
  monsters_[0]->state = Link::kActive;
  EXPECT_EQ(follower_->DecideTarget(), nullptr);
}

TEST_F(FollowerBattleTest, LeaderDirectivesFollowTheLeadersTargetAndGuardedMembersGetNone) {
  // Foe(1) is the farther monster, so taking it shows that the leader's choice outweighs distance.
  field_->player.attackTarget = Foe(1);
  for (uint8_t directive : {Follower::kDirectiveLeaderTarget, Follower::kDirectivePassive}) {
    SCOPED_TRACE(static_cast<int>(directive));
    SetDirective(directive);
    // Drops the target left by the previous directive. Otherwise the second pass would find Foe(1)
    // already held and SelectTarget would return false.
    follower_->RemoveTargetReferences(nullptr);
    EXPECT_TRUE(follower_->SelectTarget(Follower::kSelectKeep));
    EXPECT_EQ(follower_->target, Foe(1));
    EXPECT_FALSE(follower_->SelectTarget(Follower::kSelectKeep)) << "unchanged";
  }

  // A guarded member drops its target and never takes one.
  tenvo::fieldmap::Party* party = field_->GetCurrentParty();
  // follower_ still holds Foe(1) from the loop above, so the first call below has something to
  // drop. It returns false all the same: giving up a target does not count as taking one.
  party->entries[party->Find(static_cast<int32_t>(kMemberId))].flags |= 0x100;
  // Free choice with fresh candidates leaves the guard flag as the only reason for a refusal.
  SetDirective(Follower::kDirectiveFree);
  follower_->UpdateTargetCandidates(kFrame);
  for (int32_t mode : {Follower::kSelectKeep, Follower::kSelectAfterAttack, Follower::kSelectOther}) {
    EXPECT_FALSE(follower_->SelectTarget(mode));
    EXPECT_EQ(follower_->target, nullptr);
    EXPECT_EQ(follower_->targetId, Follower::kNoChrId);
  }
}

TEST_F(FollowerBattleTest, APassiveFollowerNeverStrikesCountersOrStepsAsideUnforced) {
  SetDirective(Follower::kDirectivePassive);
  Place(member_, vmath::Vector3(0.0f, 0.0f, 1.5f), 0.0f);
  Target(follower_, Foe(0));
  EXPECT_TRUE(follower_->CanSeeTarget(AiChara::kCheckLine));
  // The same place and target pass with the line check alone, so the refusal comes from the added
  // no-strike check.
  EXPECT_FALSE(follower_->CanSeeTarget(AiChara::kCheckLine | Follower::kCheckNoStrike));

  // Back at the origin, 4 from the target, the follower is within the distance a counter-attack
  // allows. The fields set next meet the other conditions, which leaves the directive to decide.
  Place(member_, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f);
  follower_->chainSignal = Follower::kChainOpen;
  follower_->workAttack.comboOpen = 1;
  follower_->workMove.dodgePlanned = 1;
  EXPECT_FALSE(follower_->CanCounterAttack());
  SetDirective(Follower::kDirectiveFree);
  EXPECT_TRUE(follower_->CanCounterAttack()) << "the same follower with free choice counters";

  // Stagger ticks where only the free side steps would be taken: another attacker far on each
  // side, nobody near.
  ShareTarget(second_);
  follower_->surroundSlots[0].angle = 120.0f;
  // The stagger tick is the field tick plus an offset of the follower's own. Taking the offset out
  // puts the stagger tick at exactly 606, which is 6 * 101 and leaves 4 when divided by 7.
  const int32_t place = follower_->GetStaggerTick() - battles_.fieldTick;
  battles_.fieldTick = 606 - place;  // a multiple of 6, not of 7
  ASSERT_EQ(follower_->GetStaggerTick() % 6, 0);
  ASSERT_NE(follower_->GetStaggerTick() % 7, 0);
  bool stepsWhenFree = false;
  for (uint32_t seed = 0; seed < 8; ++seed) {
    // Both directives get the same seed, so they see the same draws and differ only in the
    // directive.
    field_->random.seed(seed);
    SetDirective(Follower::kDirectivePassive);
    EXPECT_FALSE(follower_->DecideBattleStep());
    field_->random.seed(seed);
    SetDirective(Follower::kDirectiveFree);
    // The call stands left of the || so that it runs for every seed; the other way round it would
    // be skipped after the first step taken.
    stepsWhenFree = follower_->DecideBattleStep() || stepsWhenFree;
  }
  EXPECT_TRUE(stepsWhenFree);
}

TEST_F(FollowerBattleTest, TwoFollowersOfOneTargetNeverStrikeInTheSameWindow) {
  Place(member_, vmath::Vector3(0.0f, 0.0f, 1.5f), 0.0f);
  Target(follower_, Foe(0));
  ShareTarget(second_);
  // A strike blocks the partner whether it is running or only asked for. The last four rows have a
  // harmless current state and are refused for the request alone.
  const struct {
    int32_t current;
    int32_t requested;
    bool allowed;
  } cases[] = {
      {Follower::kStateBattleWait, Follower::kStateBattleWait, true},
      {Follower::kStateBattleChase, Follower::kStateBattleStep, true},
      {Follower::kStateFieldAttack, Follower::kStateFieldAttack, false},
      {Follower::kStateCounterAttack, Follower::kStateCounterAttack, false},
      {Follower::kStateBattleWait, Follower::kStateFieldAttack, false},
      {Follower::kStateBattleWait, Follower::kStateCounterAttack, false},
      {Follower::kStateBattleWait, Follower::kStateCombiStandby, false},
      {Follower::kStateBattleWait, Follower::kStateCombiAttack, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " " << c.requested);
    Enter(second_, c.current);
    // No update follows, so the request stays pending beside the current state. An update would
    // carry it out and the two columns could no longer differ.
    second_->stateMachine.ChangeState(c.requested);
    EXPECT_EQ(follower_->CanSeeTarget(Follower::kCheckNoStrike), c.allowed);
  }
}

TEST_F(FollowerBattleTest, StepsWaitForTheirTicks) {
  constexpr int32_t kNow = 1000;
  // Each pair of rows brackets one limit: 10 ticks after a step to the same side, 50 after one to
  // the other side, 240 after a step back. In the first row side A last stepped at tick 991 and is
  // refused; at 990 it is allowed.
  const struct {
    uint32_t mask;
    int32_t sameAgo;   // ticks since the last step of the mask's kind
    int32_t otherAgo;  // ticks since the last step to the other side
    bool allowed;
  } cases[] = {
      {Follower::kDirSideA, 9, 500, false},  {Follower::kDirSideA, 10, 500, true},
      {Follower::kDirSideA, 500, 49, false}, {Follower::kDirSideA, 500, 50, true},
      {Follower::kDirSideB, 9, 500, false},  {Follower::kDirSideB, 10, 500, true},
      {Follower::kDirSideB, 500, 49, false}, {Follower::kDirSideB, 500, 50, true},
      {0x38000, 239, 0, false},              {0x38000, 240, 0, true},
  };
  battles_.fieldTick = kNow;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mask << std::dec << " " << c.sameAgo << " " << c.otherAgo);
    Follower::WorkMoveFollower& work = follower_->workMove;
    const bool sideA = c.mask == Follower::kDirSideA;
    // Both side steps are set to the current tick to show that they do not delay a step back. The
    // otherAgo column is not used for this mask.
    if (c.mask == 0x38000) {
      work.backStepTick = kNow - c.sameAgo;
      work.sideStepTickA = work.sideStepTickB = kNow;
    } else {
      (sideA ? work.sideStepTickA : work.sideStepTickB) = kNow - c.sameAgo;
      (sideA ? work.sideStepTickB : work.sideStepTickA) = kNow - c.otherAgo;
    }
    EXPECT_EQ(follower_->CanStep(c.mask, Follower::kStepTiming), c.allowed);
  }
}

TEST_F(FollowerBattleTest, AStepMayNotCrossTheLeadersLineOfAttack) {
  // The leader attacks the monster across the follower's way ahead.
  Place(leader_, vmath::Vector3(2.0f, 0.0f, -2.0f), 0.0f);
  // The line of attack runs along x = 2 from z = -2 to z = 4, and the follower at z = 0 looks
  // straight across it.
  Place(Foe(0), vmath::Vector3(2.0f, 0.0f, 4.0f), 0.0f);
  field_->player.attackTarget = Foe(0);
  Target(follower_, Foe(0));
  const float kEast = 1.5707964f;
  Place(member_, vmath::Vector3(0.0f, 0.0f, 0.0f), kEast);
  EXPECT_FALSE(follower_->CanStep(Follower::kDirAhead, Follower::kStepLine));
  // Behind leads towards -x, away from the line.
  EXPECT_TRUE(follower_->CanStep(Follower::kDirBehind, Follower::kStepLine));
  // A probe that ends on the line touches it.
  Place(member_, vmath::Vector3(-1.5f, 0.0f, 0.0f), kEast);
  // The probe is 3.5 long: from -1.5 it ends at x = 2, on the line, and from -1.6 it ends at 1.9,
  // just short of it.
  EXPECT_FALSE(follower_->CanStep(Follower::kDirAhead, Follower::kStepLine));
  Place(member_, vmath::Vector3(-1.6f, 0.0f, 0.0f), kEast);
  EXPECT_TRUE(follower_->CanStep(Follower::kDirAhead, Follower::kStepLine));
  // Without a target of its own the follower steps where it likes.
  Place(member_, vmath::Vector3(0.0f, 0.0f, 0.0f), kEast);
  follower_->target = nullptr;
  EXPECT_TRUE(follower_->CanStep(Follower::kDirAhead, Follower::kStepLine));
}

TEST_F(FollowerBattleTest, ACounterAttackNeedsTheWindowDistanceFacingAndARestedGroup) {
  Target(follower_, Foe(0));  // at (0, 0, 4)
  // These are references into the follower, so writing to them changes what CanCounterAttack
  // reads.
  Follower::WorkAttackFollower& attack = follower_->workAttack;
  Follower::WorkMoveFollower& work = follower_->workMove;
  constexpr int32_t kNow = 1000;
  battles_.fieldTick = kNow;
  // Restores every condition to one that allows the counter-attack, so that each check below
  // breaks just one. A last attack at tick 0 is 1000 ticks old, and without surround slots there
  // is no group to wait for. It does not reset second_.
  const auto ready = [&] {
    Place(member_, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    follower_->chainSignal = Follower::kChainOpen;
    attack.comboOpen = 1;
    attack.lastAttackTick = 0;
    work.attackedSinceStep = 0;
    work.dodgePlanned = 0;
    follower_->surroundSlotCount = 0;
  };
  ready();
  EXPECT_TRUE(follower_->CanCounterAttack());

  // The window, the combo, the distance band and the facing.
  ready();
  follower_->chainSignal = 0;
  EXPECT_FALSE(follower_->CanCounterAttack());
  ready();
  attack.comboOpen = 0;
  EXPECT_FALSE(follower_->CanCounterAttack());
  // Measured from the origin, where ready() has just put the member. The centres are 4 apart, so 4
  // - surface is the part taken up by the two bodies, and z = 4 - (d + that part) gives a surface
  // distance of exactly d.
  const float surface = member_->GetSurfaceDistance(*Foe(0));
  // The distances bracket the near limit between 1.45 and 1.55 and exceed the far one at 10.1. The
  // yaws, about 24 and 26 degrees off a target straight ahead, bracket the facing limit.
  const struct {
    float z;
    float yaw;
    bool allowed;
  } placements[] = {{4.0f - (1.45f + (4.0f - surface)), 0.0f, false},
                    {4.0f - (1.55f + (4.0f - surface)), 0.0f, true},
                    {4.0f - (10.1f + (4.0f - surface)), 0.0f, false},
                    {0.0f, 0.42f, true},
                    {0.0f, 0.45f, false}};
  for (const auto& p : placements) {
    ready();
    Place(member_, vmath::Vector3(0.0f, 0.0f, p.z), p.yaw);
    EXPECT_EQ(follower_->CanCounterAttack(), p.allowed) << p.z << " " << p.yaw;
  }

  // The group's last strike: another follower of the target struck 149 ticks ago.
  ready();
  // Has to follow ready(), which empties the surround slots.
  ShareTarget(second_);
  second_->workAttack.lastAttackTick = kNow - 149;
  EXPECT_FALSE(follower_->CanCounterAttack());
  // Between 150 and 479 ticks only a planned dodge or the 15 % roll allows it.
  second_->workAttack.lastAttackTick = kNow - 300;
  work.dodgePlanned = 1;
  EXPECT_TRUE(follower_->CanCounterAttack());
  work.dodgePlanned = 0;
  for (uint32_t seed = 0; seed < 20; ++seed) {
    battles_.random.seed(seed);
    // A second generator with the same seed foretells the roll. This holds only while the roll is
    // the first draw CanCounterAttack takes from battles_.random; an earlier draw added there
    // would break the match.
    std::mt19937 copy(seed);
    EXPECT_EQ(follower_->CanCounterAttack(), copy() % 100u < 15u) << seed;
  }
  // From 480 ticks on neither a planned dodge nor the roll is needed.
  second_->workAttack.lastAttackTick = kNow - 480;
  EXPECT_TRUE(follower_->CanCounterAttack());
  // A follower that struck last and has attacked since its last step waits for the others.
  attack.lastAttackTick = kNow - 480;
  second_->workAttack.lastAttackTick = kNow - 600;
  work.attackedSinceStep = 1;
  EXPECT_FALSE(follower_->CanCounterAttack());
}

TEST_F(FollowerBattleTest, AChaseWithMoreThanTwentyFailedRoutesWarpsBackToTheWait) {
  for (int32_t fails : {20, 21}) {
    SCOPED_TRACE(fails);
    // Full alpha serves as the marker: the warp sets it to 0, so a value of 0 after the update
    // tells that the warp took place.
    member_->colorLayers.alphaTween.Set(1.0f);
    // This is 30 from the leader at z = -20, far outside the 5 that is checked after the warp.
    Place(member_, vmath::Vector3(0.0f, 0.0f, 10.0f), 0.0f);
    Enter(follower_, Follower::kStateBattleChase);
    // Set between the entry and the update, so the running chase is what reads the count. 20 is
    // still tolerated and 21 is not.
    follower_->workMove.routeFailCount = fails;
    follower_->stateMachine.Update(kFrame);
    const bool warped = member_->colorLayers.alphaTween.current == 0.0f;
    EXPECT_EQ(warped, fails > 20);
    if (warped) {
      EXPECT_EQ(follower_->workMove.routeFailCount, 0);
      EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateBattleWait);
      EXPECT_LT(member_->GetSurfaceDistance(*leader_), 5.0f);
    }
  }
}

TEST_F(FollowerBattleTest, ARegroupWalksToAFreeSpotNearTheLeaderOrGivesUpSlowly) {
  tenvo::scenario::SetFlag(32);  // the weapons stay drawn while the test runs
  tenvo::fieldmap::NaviManager* navi = field_->naviManager;
  // The second leader stands 300 away, where the search finds no spot.
  const struct {
    vmath::Vector3 leaderAt;
    bool found;
  } cases[] = {{{0.0f, 0.0f, -20.0f}, true}, {{0.0f, 0.0f, 300.0f}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.found);
    Place(leader_, c.leaderAt, 0.0f);
    Place(member_, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    Enter(follower_, Follower::kStateBattleRegroup);
    ASSERT_NE(follower_->regroupRequest, Follower::kNoRequest);
    // Entering the state only queued the search. It has to run before the update, which picks up
    // its result.
    navi->RunQueuedWorks();
    follower_->stateMachine.Update(kFrame);
    if (c.found) {
      ASSERT_TRUE(member_->moveController->IsMoving());
      // Measures the goal of the walk, not where the member is now, as it has hardly set off after
      // one frame.
      const float fromLeader = vmath::Length(member_->moveController->target - c.leaderAt);
      EXPECT_GE(fromLeader, 2.0f);
      EXPECT_LE(fromLeader, 8.0f);
      EXPECT_FLOAT_EQ(follower_->workMove.regroupSpeed, 5.0f);
      // Ends the walk so that it does not carry over into the next case.
      member_->moveController->Stop(0.0f);
    } else {
      EXPECT_FLOAT_EQ(follower_->workMove.regroupSpeed, 0.1f);
      EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateBattleWait);
    }
    // The search's work goes back either way.
    follower_->CancelRoute();
    EXPECT_EQ(follower_->regroupRequest, Follower::kNoRequest);
    // The manager has a fixed number of works, so one that was never given back would be lost to
    // later searches. Checking them all catches that after a found route as well as after a failed
    // one.
    for (uint32_t i = 0; i < tenvo::fieldmap::NaviManager::kWorkCount; ++i) {
      EXPECT_EQ(navi->GetWork(i).state, tenvo::fieldmap::NaviManager::kStateFree);
    }
  }
}

TEST_F(FollowerBattleTest, WithoutItsTableRowTheAttackWaitIsFiveSecondsOrHalfOfThat) {
  bool sawFull = false;
  bool sawHalf = false;
  for (uint32_t seed = 0; seed < 16; ++seed) {
    battles_.random.seed(seed);
    std::mt19937 copy(seed);
    // The same draw foretold: % 101 gives 0 to 100, and the 25 values from 0 to 24 halve the wait.
    const float expected = copy() % 101u < 25u ? 2.5f : 5.0f;
    // A wait that has run out is what makes the entry draw a new one; any time left over would be
    // kept, as the last check shows.
    follower_->workAttack.attackInterval = 0.0f;
    Enter(follower_, Follower::kStateBattleWait);
    EXPECT_EQ(follower_->workAttack.attackInterval, expected) << seed;
    // Notes which outcomes came up, so that the test cannot pass with only one of the two lengths
    // ever drawn.
    sawFull = sawFull || expected == 5.0f;
    sawHalf = sawHalf || expected == 2.5f;
  }
  EXPECT_TRUE(sawFull && sawHalf);
  // A wait still running is kept.
  follower_->workAttack.attackInterval = 1.25f;
  // 1.25 is neither 2.5 nor 5, so a new draw would show.
  Enter(follower_, Follower::kStateBattleWait);
  EXPECT_EQ(follower_->workAttack.attackInterval, 1.25f);
}

TEST_F(FollowerBattleTest, TheWaitRollsBackFromAThreateningAttackInFrontOnEvenTicksOnly) {
  // A field monster of the real kind in place of the stand-ins, 1.5 ahead of the follower and
  // swinging at it.
  battles_.monsterAreas[0].monsters.Clear();
  tenvo::fieldmap::InstallMonsterAreaBattleLink(true);
  Actor* foeChara = Foe(0);
  const tenvo::datatable::StatusParam* originalRow = foeChara->statusParam;
  // Works on a copy, so the table's own row keeps its values. The copy and the setting below live
  // on the stack, and the chara has to get its original pointers back before the test returns.
  tenvo::datatable::StatusParam row = *originalRow;
  row.letters2 = 0;
  // A reach of 2 covers the 1.5 between the monster and the follower.
  row.attackReach = 2.0f;
  row.attackAngle = 60.0f;
  foeChara->statusParam = &row;
  const tenvo::datatable::MonsterSettingParam* originalSetting = foeChara->monsterSetting;
  tenvo::datatable::MonsterSettingParam setting{};
  foeChara->monsterSetting = &setting;
  foeChara->battleObject->GetStatus()->maxHp = 100;
  foeChara->battleObject->GetStatus()->hp = 100;
  // Half a turn makes the monster look along -z, at the member placed at the origin.
  Place(foeChara, vmath::Vector3(0.0f, 0.0f, 1.5f), vrx::kPi);
  std::unique_ptr<Monster> foe(Monster::NewMonster(foeChara, nullptr));
  ASSERT_NE(foe, nullptr);
  battles_.monsterAreas[0].monsters.PushBack(foe.get());
  // Runs the monster's state object by hand, since no whole frames are stepped here, before the
  // attack is asked for.
  for (int i = 0; i < 2; ++i) {
    foe->stateObject->Update(kFrame);
    foe->stateObject->AddTime(kFrame);
  }
  foe->target = member_;
  foe->ChangeState(Monster::kStateAttackAnime);
  foe->stateObject->Update(kFrame);
  // Without a running attack the rows that expect no roll would pass for the wrong reason.
  ASSERT_TRUE(foeChara->IsAniRunning(Actor::ANI_THREAD_0, "AniFieldAttack"));
  Target(follower_, foeChara);

  // The first row meets all conditions and the next three change one each. A yaw of 1.8, about 103
  // degrees, still rolls while a full half turn does not. The last row differs from the first in
  // the tick alone.
  const struct {
    bool hitWindow;
    float yaw;  // 0 faces the monster
    bool evenTick;
    bool dodges;
  } cases[] = {{true, 0.0f, true, true},
               {false, 0.0f, true, false},
               {true, vrx::kPi, true, false},
               {true, 1.8f, true, true},
               {true, 0.0f, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hitWindow << " " << c.yaw << " " << c.evenTick);
    foe->workAttack->hitWindowOpen = c.hitWindow;
    Place(member_, vmath::Vector3(0.0f, 0.0f, 0.0f), c.yaw);
    // The stagger tick moves along with the field tick, so one step is enough to change its
    // parity. It then stays put for all the tries of the row.
    if ((follower_->GetStaggerTick() % 2 == 0) != c.evenTick) ++battles_.fieldTick;
    // The roll is a chance: it shows within a few waits when due.
    follower_->workMove.dodgePlanned = 0;
    bool dodged = false;
    // Stops at the first roll, so the request checked below is the one made by that entry. A row
    // that expects none has to stay without one through all 30.
    for (int i = 0; i < 30 && !dodged; ++i) {
      Enter(follower_, Follower::kStateBattleWait);
      dodged = follower_->workMove.dodgePlanned != 0;
    }
    EXPECT_EQ(dodged, c.dodges);
    if (c.dodges) {
      EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateBackRoll);
    }
  }

  // The list lets go of the monster before it is deleted, and the monster is gone before the
  // chara's row and setting are put back.
  battles_.monsterAreas[0].monsters.Clear();
  foe.reset();
  foeChara->statusParam = originalRow;
  foeChara->monsterSetting = originalSetting;
}

TEST_F(FollowerBattleTest, TheCombinationPartnerKeepsStillThenFacesTheLeadersYawAndAttacksOnce) {
  tenvo::chara::MoveController* mover = member_->moveController;
  ASSERT_NE(mover, nullptr);
  // Starts a real walk, so that standing still afterwards proves the standby stopped it.
  mover->target = vmath::Vector3(10.0f, 0.0f, 0.0f);
  mover->Move(2.0f, 10.0f, tenvo::chara::MoveController::kAniModeNone,
              tenvo::chara::MoveController::MoveFlags::CHR_MOVE_FLAG_POINT);
  follower_->ChangeActionMode(Follower::kActionFieldBattle);
  follower_->stateMachine.ChangeState(Follower::kStateCombiStandby);
  const vmath::Vector3 before = member_->GetTransform()->position;
  // Unlike most tests here, this one steps whole frames, so nothing else in a frame may move the
  // partner either.
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(follower_->GetCurrentState(), Follower::kStateCombiStandby);
  EXPECT_FALSE(mover->IsMoving());
  EXPECT_FLOAT_EQ(vmath::Length(member_->GetTransform()->position - before), 0.0f);

  // The leader hands over its yaw when its start Ani ends; the partner strikes the leader's target.
  field_->player.attackTarget = Foe(0);
  // The follower was given no target of its own, so finding Foe(0) in it later shows that it came
  // from the leader.
  field_->player.attackTargetAtStart = Foe(0);
  // Foe(0) lies straight ahead at yaw 0. Ending at 1.0 shows that the partner takes the yaw handed
  // over and does not turn to its target.
  follower_->combiYaw = 1.0f;
  follower_->stateMachine.ChangeState(Follower::kStateCombiAttack);
  Step();
  EXPECT_EQ(follower_->GetCurrentState(), Follower::kStateCombiAttack);
  EXPECT_NEAR(member_->GetYaw(), 1.0f, 1e-4f);
  EXPECT_TRUE(member_->IsAniRunning(Actor::ANI_THREAD_0, "AniFieldCombiAttackSingle"));
  EXPECT_EQ(follower_->target, Foe(0));
  Step(5);
  EXPECT_EQ(follower_->GetCurrentState(), Follower::kStateCombiAttack) << "attacks until its Ani ends";
  // Ends the running Ani functions, after which the partner has a few frames to return to the
  // wait. The Ani must not be running again by then, which is what makes it a single attack.
  EndAniFunctions(true);
  Step(4);
  EXPECT_EQ(follower_->GetCurrentState(), Follower::kStateBattleWait);
  EXPECT_FALSE(member_->IsAniRunning(Actor::ANI_THREAD_0, "AniFieldCombiAttackSingle"));
}

}  // namespace
}  // namespace fieldmap_follower_battle_test
