// The party follower on the field bench: its move speed, the action-mode switches and their
// exceptions, the warp back to the leader, death and hits, the turn battle's end and binding a
// chara (its size and following flag), the move stopped by state changes and warps, and the
// windows attack animations open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/motion/chara_move_controller.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "scenario/scenario_event_kind_link.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/player/fieldmap_player.h"
#include "script/chara/script_command_chr.h"

namespace fieldmap_follower_test {
namespace {

using field_bench::kFrame;
using tenvo::battle::Object;
using tenvo::chara::Actor;
using tenvo::fieldmap::EventBox;
using tenvo::fieldmap::Follower;

constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kMemberId = 2;

uint32_t gEventKind = 0;
uint32_t EventKind(const void*) { return gEventKind; }
const tenvo::eventlink::Hooks kEventHooks{&EventKind, nullptr, nullptr};

// A state function that counts the times it was entered.
int gEntries = 0;
void CountEntries(Follower* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) ++gEntries;
}

class FollowerTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, {}, "global is_armed\n"},
                   {kMemberId, tenvo::chara::kCharaKindPartyMember, {2.0f, 0.0f, 0.0f}, false, false, {},
                    "global is_armed\n"}});
    LoadFlatMap();
    leader_ = MakeChara(kLeaderId);
    member_ = MakeChara(kMemberId);
    ASSERT_NE(leader_, nullptr);
    ASSERT_NE(member_, nullptr);
    EnterField();
    field_->player.chara = leader_;
    tenvo::fieldmap::Party* party = field_->GetCurrentParty();
    party->Join(kLeaderId, 0);
    party->Join(kMemberId, 0);
    follower_ = new Follower(0);
    field_->followers[0] = follower_;
    field_->followerCount = 1;
    tenvo::eventlink::Install(&gEventKind, &kEventHooks);
    gEventKind = 0;
    gEntries = 0;
  }
  void TearDown() override {
    tenvo::eventlink::Uninstall(&gEventKind);
    gEventKind = 0;
    FieldBench::TearDown();
  }

  static void SetArmed(Actor* chara, bool armed) {
    chara->aniScript->GetGlobalValues()[0] = vrx::script::Value::FromInt(armed ? 1 : 0).GetWord();
  }
  // Enters `state` afresh without the frame's checks.
  void Enter(int32_t state) {
    follower_->RestartState(state);
    follower_->stateMachine.Update(0.0f);
  }
  void PlaceMember(float x) {
    member_->GetTransform()->position = vmath::Vector3(x, 0.0f, 0.0f);
    member_->RefreshTransform();
  }
  // The fade-in a warp starts.
  bool Warped() const { return member_->colorLayers.alphaTween.current == 0.0f; }

  Actor* leader_ = nullptr;
  Actor* member_ = nullptr;
  Follower* follower_ = nullptr;  // the field owns it
};

TEST_F(FollowerTest, MoveSpeedRisesWithTheDistanceToTheDestination) {
  follower_->SetChara(member_);
  PlaceMember(0.0f);
  EXPECT_FLOAT_EQ(follower_->GetMoveSpeed(nullptr), 5.0f);
  const struct {
    float distance;
    float speed;
  } cases[] = {{0.0f, 5.0f}, {0.05f, 2.5f}, {0.1f, 2.5f}, {3.05f, 4.25f}, {6.0f, 6.0f}, {20.0f, 6.0f}};
  for (const auto& c : cases) {
    const vmath::Vector3 destination(0.0f, 0.0f, c.distance);
    EXPECT_NEAR(follower_->GetMoveSpeed(&destination), c.speed, 1e-5f) << c.distance;
  }
}

TEST_F(FollowerTest, ActionModeSwitchesRestartTheMachineExceptInEventsLaddersAndForNonFighters) {
  follower_->SetChara(member_);
  ASSERT_TRUE(follower_->isFighter);
  follower_->Update(kFrame);
  ASSERT_EQ(follower_->GetCurrentState(), Follower::kStateIdle);

  // During an event the mode is stored and the state kept; the same mode again does nothing.
  gEventKind = 2;
  follower_->ChangeActionMode(Follower::kActionFieldBattle);
  EXPECT_EQ(follower_->actionMode, Follower::kActionFieldBattle);
  EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateIdle);
  gEventKind = 0;
  follower_->ChangeActionMode(Follower::kActionFieldBattle);
  EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateIdle);

  // A fighter puts its weapon away; outside events the battle wait starts afresh, even when it
  // runs already.
  follower_->ChangeActionMode(Follower::kActionField);
  EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateDisarm);
  follower_->stateMachine.states[Follower::kStateBattleWait] = &CountEntries;
  follower_->ChangeActionMode(Follower::kActionFieldBattle);
  follower_->Update(kFrame);
  follower_->RestartState(Follower::kStateBattleWait);
  follower_->Update(kFrame);
  EXPECT_EQ(follower_->GetCurrentState(), Follower::kStateBattleWait);
  EXPECT_EQ(gEntries, 2);

  // A non-fighter keeps its state in field mode.
  follower_->isFighter = false;
  follower_->ChangeActionMode(Follower::kActionField);
  EXPECT_EQ(follower_->actionMode, Follower::kActionField);
  EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateBattleWait);

  // On a ladder the mode is stored and the climb goes on, unless a turn battle takes the chara
  // (the climb itself stands still here: there is no ladder to climb).
  follower_->stateMachine.states[Follower::kStateLadderUp] = &CountEntries;
  Enter(Follower::kStateLadderUp);
  ASSERT_TRUE(follower_->IsOnLadder());
  follower_->ChangeActionMode(Follower::kActionFieldBattle);
  EXPECT_EQ(follower_->actionMode, Follower::kActionFieldBattle);
  EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateLadderUp);
  follower_->ChangeActionMode(Follower::kActionTurnBattle);
  EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateTurnBattle);
}

TEST_F(FollowerTest, AFarFollowerWarpsBesideTheLeaderInItsMovingStatesOnly) {
  follower_->SetChara(member_);
  const struct {
    int32_t state;
    bool warps;
  } cases[] = {{Follower::kStateIdle, false},
               {Follower::kStateFollow, true},
               {Follower::kStateBattleWait, true},
               {Follower::kStateBattleChase, true},
               {Follower::kStateBattleUnstick, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    member_->colorLayers.alphaTween.Set(1.0f);
    PlaceMember(45.0f);
    follower_->actionMode = c.state == Follower::kStateFollow ? Follower::kActionField : Follower::kActionFieldBattle;
    Enter(c.state);
    follower_->Update(kFrame);
    EXPECT_EQ(Warped(), c.warps);
    const float distance = member_->GetSurfaceDistance(*leader_);
    if (c.warps) {
      EXPECT_LT(distance, 5.0f);
    } else {
      EXPECT_GE(distance, 40.0f);
    }
  }
}

TEST_F(FollowerTest, AFollowerBlockedForMoreThanThreeSecondsWarpsInFieldModeOnly) {
  follower_->SetChara(member_);
  const struct {
    int32_t mode;
    float blocked;
    bool warps;
  } cases[] = {{Follower::kActionField, 3.1f, true},
               {Follower::kActionField, 2.9f, false},
               {Follower::kActionFieldBattle, 3.1f, false}};
  for (const auto& c : cases) {
    member_->colorLayers.alphaTween.Set(1.0f);
    PlaceMember(3.0f);
    follower_->actionMode = c.mode;
    Enter(Follower::kStateFollow);
    follower_->blockedTime = c.blocked;
    follower_->Update(kFrame);
    EXPECT_EQ(Warped(), c.warps) << c.mode << " " << c.blocked;
    if (c.warps) {
      EXPECT_EQ(follower_->blockedTime, 0.0f);
      EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateIdle);
    }
  }
}

TEST_F(FollowerTest, ADeadCharaEntersTheDeadStateOnceAndIsLeftAlone) {
  // An escort: the one party chara the field does not bring back at 1 HP.
  tenvo::fieldmap::Party* party = field_->GetCurrentParty();
  party->entries[party->Find(kMemberId)].flags = 0x100;
  follower_->SetChara(member_);
  member_->CreateBattleObject(nullptr);
  Object* entity = member_->battleObject;
  entity->GetStatus()->maxHp = 100;
  entity->GetStatus()->hp = 0;
  follower_->stateMachine.states[Follower::kStateDead] = &CountEntries;
  for (int i = 0; i < 3; ++i) follower_->Update(kFrame);
  EXPECT_EQ(follower_->GetCurrentState(), Follower::kStateDead);
  entity->stateFlags |= Object::kStateFieldAttackHit;
  for (int i = 0; i < 3; ++i) follower_->Update(kFrame);
  EXPECT_EQ(gEntries, 1);
  EXPECT_EQ(follower_->GetCurrentState(), Follower::kStateDead);
  EXPECT_NE(entity->stateFlags & Object::kStateFieldAttackHit, 0u);  // no longer looked at
}

TEST_F(FollowerTest, AHitStartsTheDamageStateOnlyForAFighterOffLadders) {
  follower_->SetChara(member_);
  member_->CreateBattleObject(nullptr);
  Object* entity = member_->battleObject;
  auto* ladder = reinterpret_cast<EventBox*>(0x2000);
  const struct {
    int32_t state;
    int32_t hitKind;
    bool fieldHit;
    bool fighter;
    EventBox* ladder;
    bool damaged;
  } cases[] = {
      {Follower::kStateBattleWait, Object::kHitAttack, false, true, nullptr, true},
      {Follower::kStateBattleWait, 2, false, true, nullptr, false},
      {Follower::kStateBattleWait, Object::kHitAttack, false, true, ladder, false},
      {Follower::kStateBattleWait, Object::kHitAttack, false, false, nullptr, false},
      {Follower::kStateFieldAttack, Object::kHitAttack, false, true, nullptr, false},
      {Follower::kStateFieldAttack, Object::kHitAttack, true, true, nullptr, true},
      {Follower::kStateDisarm, Object::kHitAttack, true, true, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    Enter(c.state);
    entity->receivedHits[0] = {c.hitKind, nullptr};
    entity->receivedHitCount = 1;
    entity->stateFlags = c.fieldHit ? Object::kStateFieldAttackHit : 0u;
    follower_->isFighter = c.fighter;
    follower_->ladder = c.ladder;
    EXPECT_EQ(follower_->CheckDamage(), c.damaged);
    EXPECT_EQ(follower_->GetRequestedState() == Follower::kStateDamage, c.damaged);
    EXPECT_EQ(entity->stateFlags, 0u);
  }
  follower_->ladder = nullptr;
  // A frame answers its hits once: the next frame does not flinch again.
  Enter(Follower::kStateBattleWait);
  follower_->isFighter = true;
  entity->receivedHits[0] = {Object::kHitAttack, nullptr};
  entity->receivedHitCount = 1;
  follower_->Update(kFrame);
  EXPECT_EQ(entity->receivedHitCount, 0u);
}

TEST_F(FollowerTest, TheTurnBattlesResultChoosesTheModeAndState) {
  follower_->SetChara(member_);
  const struct {
    int32_t result;
    int32_t mode;
    int32_t state;
  } cases[] = {{3, Follower::kActionFieldBattle, Follower::kStateBattleWait},
               {4, Follower::kActionFieldBattle, Follower::kStateBattleWait},
               {5, Follower::kActionFieldBattle, Follower::kStateBattleWait},
               {1, Follower::kActionField, Follower::kStateDisarm},
               {0, Follower::kActionTurnBattle, Follower::kStateTurnBattle},
               {2, Follower::kActionTurnBattle, Follower::kStateTurnBattle},
               {6, Follower::kActionTurnBattle, Follower::kStateTurnBattle}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    follower_->ChangeActionMode(Follower::kActionTurnBattle);
    follower_->Update(kFrame);
    ASSERT_EQ(follower_->GetCurrentState(), Follower::kStateTurnBattle);
    follower_->target = leader_;
    follower_->targetId = kLeaderId;
    follower_->OnTurnBattleEnd(c.result);
    EXPECT_EQ(follower_->actionMode, c.mode);
    EXPECT_EQ(follower_->GetRequestedState(), c.state);
    EXPECT_EQ(follower_->target, nullptr);
    EXPECT_EQ(follower_->targetId, Follower::kNoChrId);
    follower_->ChangeActionMode(Follower::kActionField);
  }

  // A member that does not fight comes back beside the leader, shown again.
  member_->SetCharaFlags(member_->charaFlags | tenvo::chara::CharaFlags::kDisabled);
  PlaceMember(30.0f);
  follower_->isFighter = false;
  follower_->OnTurnBattleEnd(0);
  EXPECT_EQ(member_->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
  EXPECT_TRUE(Warped());
  EXPECT_LT(member_->GetSurfaceDistance(*leader_), 5.0f);
}

TEST_F(FollowerTest, TheTurnBattleStateAndAWarpStopTheCharasMove) {
  follower_->SetChara(member_);
  tenvo::chara::MoveController* mover = member_->moveController;
  ASSERT_NE(mover, nullptr);
  const auto startMove = [&] {
    mover->target = vmath::Vector3(10.0f, 0.0f, 0.0f);
    mover->Move(2.0f, 10.0f, tenvo::chara::MoveController::kAniModeNone,
                tenvo::chara::MoveController::MoveFlags::CHR_MOVE_FLAG_POINT);
    ASSERT_TRUE(mover->IsMoving());
  };
  startMove();
  follower_->ChangeActionMode(Follower::kActionTurnBattle);
  follower_->Update(kFrame);
  EXPECT_FALSE(mover->IsMoving());
  follower_->ChangeActionMode(Follower::kActionField);
  startMove();
  follower_->WarpToLeader(0);
  EXPECT_FALSE(mover->IsMoving());
}

TEST_F(FollowerTest, AttackAnimationsOpenAFollowersChainAndComboWindows) {
  using tenvo::script::CommandChr;
  follower_->SetChara(member_);
  // The character commands (group 1) on a thread of `owner`.
  const auto run = [this](Actor* owner, uint32_t index, const std::vector<std::string>& arguments) {
    RunCommand(owner, 1, index, arguments);
  };
  // Kind 0 of the attack setting gives the chain signal; other kinds leave it.
  run(member_, CommandChr::kSetFieldAttackParam, {"0xFFFE", "0xFFFF", "1", "0.0"});
  EXPECT_EQ(follower_->chainSignal, 0);
  run(member_, CommandChr::kSetFieldAttackParam, {"0xFFFE", "0xFFFF", "0", "0.0"});
  EXPECT_EQ(follower_->chainSignal, Follower::kChainOpen);
  // The entry's attack bit opens the combo window; the dodge bit alone does not.
  run(member_, CommandChr::kFieldAttackEntry, {"0xFFFE", "2"});
  EXPECT_EQ(follower_->workAttack.comboOpen, 0);
  run(member_, CommandChr::kFieldAttackEntry, {"0xFFFE", "3"});
  EXPECT_EQ(follower_->workAttack.comboOpen, 1);
  // The leader's chara reaches no follower.
  follower_->chainSignal = 0;
  run(leader_, CommandChr::kSetFieldAttackParam, {"0xFFFE", "0xFFFF", "0", "0.0"});
  EXPECT_EQ(follower_->chainSignal, 0);
}

TEST_F(FollowerTest, SetCharaTakesTheSizeFromTheReachAndTheFollowingFlagFromTheState) {
  const tenvo::datatable::StatusParam* originalRow = member_->statusParam;
  tenvo::datatable::StatusParam row = *originalRow;
  member_->statusParam = &row;
  const struct {
    float reach;
    float size;
  } sizes[] = {{1.0f, 0.0f}, {3.0f, 0.0f}, {7.0f, 0.5f}, {11.0f, 1.0f}, {20.0f, 1.0f}};
  for (const auto& c : sizes) {
    row.attackReach = c.reach;
    follower_->SetChara(member_);
    EXPECT_FLOAT_EQ(follower_->sizeFactor, c.size) << c.reach;
  }
  member_->statusParam = originalRow;

  // The chara counts as following from the follow state's entry until it is left; a chara bound
  // mid-walk is marked at once, one bound in any other state is not.
  Enter(Follower::kStateFollow);
  EXPECT_EQ(member_->following, 1);
  member_->following = 0;
  follower_->SetChara(member_);
  EXPECT_EQ(follower_->GetCurrentState(), Follower::kStateFollow);
  EXPECT_EQ(member_->following, 1);
  follower_->stateMachine.ChangeState(Follower::kStateIdle);
  follower_->stateMachine.Update(kFrame);
  EXPECT_EQ(member_->following, 0);
  member_->following = 1;
  follower_->SetChara(member_);
  EXPECT_EQ(member_->following, 0);
}

TEST_F(FollowerTest, SetCharaPicksTheStateByTheTurnBattleAndTheWeapon) {
  // During a turn battle the follower waits in its turn-battle state, its mode untouched.
  battles_.turnBattleActive = 1;
  follower_->actionMode = Follower::kActionFieldBattle;
  follower_->SetChara(member_);
  EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateTurnBattle);
  EXPECT_EQ(follower_->actionMode, Follower::kActionFieldBattle);
  battles_.turnBattleActive = 0;

  // Outside one, an armed fighter waits armed; the climbing flags go.
  SetArmed(member_, true);
  member_->SetCharaFlags(member_->charaFlags | 0x4 | 0x8);
  follower_->SetChara(member_);
  EXPECT_EQ(follower_->actionMode, Follower::kActionFieldBattle);
  EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateBattleWait);
  EXPECT_EQ(member_->charaFlags & 0xCu, 0u);
  SetArmed(member_, false);
  follower_->SetChara(member_);
  EXPECT_EQ(follower_->actionMode, Follower::kActionField);
  EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateIdle);

  // Unbinding resets: the targets are forgotten and the machine restarts.
  follower_->Update(kFrame);
  follower_->target = leader_;
  follower_->targetId = kLeaderId;
  follower_->requestedTargetId = kLeaderId;
  follower_->SetChara(nullptr);
  EXPECT_EQ(follower_->GetChara(), nullptr);
  EXPECT_EQ(follower_->target, nullptr);
  EXPECT_EQ(follower_->requestedTargetId, Follower::kNoChrId);
  EXPECT_EQ(follower_->GetCurrentState(), -1);
  EXPECT_EQ(follower_->GetRequestedState(), Follower::kStateIdle);
}

}  // namespace
}  // namespace fieldmap_follower_test
