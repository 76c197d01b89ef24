// The battle chara's look-at driver: the cursor (its placed point, else its target) the acting
// chara follows with its head, and the opponent in front the others look at.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/chara/battleflow_look_at.h"
#include "battleflow/hud/battleflow_target_cursor.h"
#include "core/scene/scene_actor.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "tenvo/battleflow/battleflow_fixture.h"

namespace {

using tenvo::battle::Chara;
using tenvo::battle::LookAtDriver;
using tenvo::chara::LookIKController;

const char kLookerInfo[] =
    "\"LookIK\":[{\"up_vec_y\":1,\"Joint\":["
    "{\"node\":\"Spine2\",\"axis_z\":1,\"rx_limit_min\":-1.5,\"rx_limit_max\":1.5,\"ry_limit_min\":-1.5,"
    "\"ry_limit_max\":1.5},"
    "{\"node\":\"Head\",\"axis_z\":1,\"rx_limit_min\":-1.2,\"rx_limit_max\":1.3,\"ry_limit_min\":-1.4,"
    "\"ry_limit_max\":1.45}]}]";

class BattleLookAtTest : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    chara_test::CharaModel looker{1.6f, {}, false, true, true, false};
    looker.extraInfo = kLookerInfo;
    WriteCharaModel("looker", looker);
    LoadNames({{1, "Hero", "looker"}, {2, "Mob", "looker"}, {3, "Far", "looker"}, {4, "Near", "looker"}});
    battles_.turnState = &turnState_;
  }
  void TearDown() override {
    battles_.turnState = nullptr;
    battles_.targetCursor.target = nullptr;
    BattleFixture::TearDown();
  }
  // A listed chara of a looker at (x, 0, z) facing +z.
  Chara* Looker(uint32_t id, uint32_t kind, float x, float z) {
    // The fixture's own list lets the actors go before the script link does.
    actors_.push_back(std::make_unique<tenvo::chara::Actor>());
    tenvo::chara::Actor* actor = actors_.back().get();
    actor->Setup(id, kind, false, "", "", 0, tenvo::chara::Actor::kChrIdNone, nullptr);
    actor->GetTransform()->position = vmath::Vector3(x, 0.0f, z);
    actor->RefreshTransform();
    Chara* chara = battles_.AddChara(actor, 0);
    EXPECT_NE(actor->lookIK, nullptr);
    EXPECT_NE(chara->lookAtDriver, nullptr);
    return chara;
  }
  static void Place(Chara* chara, float x, float z) {
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, z);
    chara->actor->RefreshTransform();
  }
  static void Drive(Chara* chara, int32_t state) {
    chara->lookAtDriver->states.ChangeState(state);
    chara->lookAtDriver->states.Update(0.1f);
  }

  tenvo::battle::TurnState turnState_;
};

TEST_F(BattleLookAtTest, TheCursorIsFollowedOnlyWhenItMovedAndLiesInFront) {
  Chara* hero = Looker(1, tenvo::chara::kCharaKindPartyMember, 0.0f, 0.0f);
  Chara* mob = Looker(2, tenvo::chara::kCharaKindMonster, 0.0f, 5.0f);
  LookIKController* look = hero->actor->lookIK;
  battles_.targetCursor.target = mob->actor;
  Drive(hero, LookAtDriver::kStateCursor);
  ASSERT_NE(look->flags & LookIKController::kPosition, 0u);
  // The point is the cursor's raised by the looker's own head height.
  EXPECT_NEAR(look->targetPosition.z, 5.0f, 1e-4f);
  EXPECT_NEAR(look->targetPosition.y, 1.6f, 1e-4f);

  // A move of less than 0.1 changes nothing; a larger one is followed.
  Place(mob, 0.05f, 5.0f);
  hero->lookAtDriver->states.Update(0.1f);
  EXPECT_NEAR(look->targetPosition.x, 0.0f, 1e-4f);
  Place(mob, 1.0f, 5.0f);
  hero->lookAtDriver->states.Update(0.1f);
  EXPECT_NEAR(look->targetPosition.x, 1.0f, 1e-4f);

  // Behind the chara (beyond 70 degrees) the head returns to rest.
  Place(mob, 0.0f, -5.0f);
  hero->lookAtDriver->states.Update(0.1f);
  EXPECT_EQ(look->flags & LookIKController::kPosition, 0u);
}

TEST_F(BattleLookAtTest, APlacedMarkerIsLookedAtInsteadOfTheTarget) {
  Chara* hero = Looker(1, tenvo::chara::kCharaKindPartyMember, 0.0f, 0.0f);
  Chara* mob = Looker(2, tenvo::chara::kCharaKindMonster, 0.0f, 5.0f);
  LookIKController* look = hero->actor->lookIK;
  tenvo::battle::MarkerActor marker;
  marker.GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 4.0f);
  battles_.targetCursor.target = mob->actor;
  battles_.targetCursor.marker = &marker;
  // Still, as a turn battle's start leaves it: the target stands for the point.
  marker.ChangeFlags(vrx::kActorNoUpdate, 0);
  Drive(hero, LookAtDriver::kStateCursor);
  EXPECT_NEAR(look->targetPosition.x, 0.0f, 1e-4f);
  // Placed: its point.
  marker.ChangeFlags(0, vrx::kActorNoUpdate);
  hero->lookAtDriver->states.Update(0.1f);
  EXPECT_NEAR(look->targetPosition.x, 3.0f, 1e-4f);
  EXPECT_NEAR(look->targetPosition.z, 4.0f, 1e-4f);
  battles_.targetCursor.marker = nullptr;
}

TEST_F(BattleLookAtTest, TheNearestOpponentInFrontIsLookedAtUntilAKnockDown) {
  Chara* hero = Looker(1, tenvo::chara::kCharaKindPartyMember, 0.0f, 0.0f);
  Chara* behind = Looker(2, tenvo::chara::kCharaKindMonster, 0.0f, -2.0f);
  LookIKController* look = hero->actor->lookIK;
  // The only opponent stands directly behind: never looked at.
  Drive(hero, LookAtDriver::kStateOpponent);
  EXPECT_EQ(hero->lookAtDriver->FindFrontOpponent(), nullptr);
  EXPECT_EQ(hero->lookAtDriver->target, nullptr);

  Chara* far = Looker(3, tenvo::chara::kCharaKindMonster, 1.0f, 8.0f);
  Chara* near = Looker(4, tenvo::chara::kCharaKindMonster, -1.0f, 3.0f);
  (void)far;
  (void)behind;
  hero->lookAtDriver->states.Update(0.1f);
  EXPECT_EQ(hero->lookAtDriver->target, near->actor);
  EXPECT_EQ(look->targetActor, near->actor);
  EXPECT_NE(look->flags & LookIKController::kActor, 0u);

  // A knock-down stops the look at once, whatever the turn state.
  turnState_.state = 1;
  hero->reactionMachine.Reset(Chara::kReactionKnockDown);
  hero->reactionMachine.Update(0.0f);
  hero->lookAtDriver->states.Update(0.1f);
  EXPECT_EQ(hero->lookAtDriver->target, nullptr);
  EXPECT_EQ(look->flags & LookIKController::kPosition, 0u);
}

}  // namespace
