// How a battle chara takes its formation place: the state StartFormation asks for, the run that
// has arrived or must warp, the fade warp, the check that sends a stunned chara to its stun, the
// turn to face the opponent and the first target.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_turn_controller.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace {

using tenvo::battle::Chara;
using tenvo::battle::Manager;

// Follows a battle chara from StartFormation to the state that ends its placing. StartFormation
// stores the place and asks the chara's state machine for a state, and Update then runs that
// state, which asks for the next one. The tests read the asked-for state from the machine and the
// position from the actor's transform, and they step time by hand. The battle manager from the
// fixture is shared by all charas of a test, so its start flags, target cursor and chara list
// carry over from one case to the next unless a test resets them.
class BattleCharaFormationTest : public battleflow_test::TurnFixture {
 protected:
  // Reads the request at the current depth of the state stack, so a state shows up here as soon as
  // it is asked for, before an Update has run it.
  static int32_t Requested(const Chara* chara) { return chara->stateMachine.stack[chara->stateMachine.depth].requested; }
  static vmath::Vector3 Pos(const Chara* chara) { return chara->actor->GetTransform()->position; }
};

TEST_F(BattleCharaFormationTest, StartFormationAsksForTheStateOfHowTheCharaTakesItsPlace) {
  struct Case {
    const char* name;
    uint32_t kind;
    bool move;
    bool immediate;
    bool stunned;
    bool dead;
    uint32_t startFlags;
    int32_t expected;
  };
  const Case cases[] = {
      {"walks there", kMonster, true, false, false, false, 0, Chara::kStateFormationRun},
      {"put there at once", kMonster, true, true, false, false, 0, Chara::kStateFormationCheck},
      {"stays and turns", kMonster, false, false, false, false, 0, Chara::kStateFormationTurn},
      {"an event battle skips the turn", kMonster, false, false, false, false,
       Manager::TurnBattleStartFlag::kEventBattle, Chara::kStateFormationCheck},
      {"stunned", kMonster, false, false, true, false, 0, Chara::kStateStun},
      {"dead", kMonster, false, false, false, true, 0, Chara::kStateDying},
      {"reserve member", tenvo::chara::kCharaKindReserve, true, false, false, false, 0, Chara::kStateReserve},
  };
  uint32_t chrId = 1;
  for (const Case& c : cases) {
    // Each case takes a new chara with its own id, since the state machine of the last one already
    // holds a request.
    Chara* chara = MakePlain(chrId++, c.kind);
    StatusOf(chara).maxHp = 10;
    // The maximum stays at 10 in every case, so HP 0 alone makes the dead case.
    StatusOf(chara).hp = c.dead ? 0 : 10;
    StatusOf(chara).stunTurns = c.stunned ? 1 : 0;
    battles_.startFlags = c.startFlags;
    const vmath::Vector3 place(3.0f, 0.0f, 4.0f);
    chara->StartFormation(place, c.move, c.immediate);
    EXPECT_EQ(chara->hasFormationPos, 1) << c.name;
    EXPECT_EQ(Requested(chara), c.expected) << c.name;
    // Only the chara put there at once has moved.
    EXPECT_EQ(Pos(chara).x == 3.0f, c.move && c.immediate) << c.name;
  }
  // Puts the flags back to none, as the loop leaves those of its last case in the manager.
  battles_.startFlags = 0;
}

TEST_F(BattleCharaFormationTest, ARunEndsAtItsPlaceOrBecomesAFadeWarp) {
  Chara* arrived = MakePlain(1, kMonster);
  // The place lies only 0.05 along x, close enough for the first frame of the run to count as
  // arrived and go on to the turn.
  arrived->StartFormation(vmath::Vector3(0.05f, 0.0f, 0.0f), true, false);
  arrived->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(arrived), Chara::kStateFormationTurn);

  // A party member that was hidden does not run: it fades out, is put at its place and fades in.
  Chara* hidden = MakePlain(2, kParty);
  // This mark is what turns the requested run into a warp; the arguments of StartFormation are
  // those of an ordinary walk.
  hidden->formationSkip = 1;
  hidden->StartFormation(vmath::Vector3(8.0f, 0.0f, 0.0f), true, false);
  hidden->Update(1.0f / 30.0f);
  ASSERT_EQ(Requested(hidden), Chara::kStateFormationWarp);
  // Held by reference, because the test advances this tween itself between the chara's updates.
  auto& fade = hidden->actor->colorLayers.alphaTween;
  // The first update in the warp state only starts the fade-out; the chara has not moved yet.
  hidden->Update(0.1f);
  EXPECT_FLOAT_EQ(fade.target, 0.0f);
  EXPECT_FLOAT_EQ(fade.duration, 0.2f);
  // Brings the fade to 0.1 of its 0.2 seconds, so the next update must still wait.
  fade.Update(0.1f);
  hidden->Update(0.1f);
  EXPECT_FLOAT_EQ(Pos(hidden).x, 0.0f);  // still fading out
  // The second 0.1 completes the fade. Only the update after it may move the chara, so the jump to
  // x 8 happens while it is invisible, and the same update starts the fade-in and asks for the
  // turn.
  fade.Update(0.1f);
  hidden->Update(0.1f);
  EXPECT_FLOAT_EQ(Pos(hidden).x, 8.0f);
  EXPECT_FLOAT_EQ(fade.target, 1.0f);
  EXPECT_EQ(Requested(hidden), Chara::kStateFormationTurn);
}

TEST_F(BattleCharaFormationTest, TheCheckSendsAStunnedCharaToItsStunEvenWhileTheSystemThreadIsIdle) {
  Chara* stunned = MakePlain(1, kMonster);
  StatusOf(stunned).stunThreshold = 10;
  // The gauge equals the threshold, 10 of 10, which already counts as stunned. No stun turns are
  // set here; the check itself has to give them.
  StatusOf(stunned).stunGauge = 10;
  Chara* ready = MakePlain(2, kMonster);
  for (Chara* chara : {stunned, ready}) {
    // Each chara is put at once on the spot where it already stands, which asks for the check
    // state directly; the update that follows runs the check.
    chara->StartFormation(Pos(chara), true, true);
    chara->Update(1.0f / 30.0f);
  }
  EXPECT_EQ(Requested(stunned), Chara::kStateStun);
  EXPECT_GT(StatusOf(stunned).stunTurns, 0);
  EXPECT_EQ(Requested(ready), Chara::kStateIdle);
}

TEST_F(BattleCharaFormationTest, TheFacingTurnStartsOnlyBeyondFiveDegrees) {
  struct Case {
    const char* name;
    float degrees;
    uint32_t startFlags;
    bool turns;
  };
  const Case cases[] = {
      {"straight ahead", 3.0f, 0, false},
      {"to the side", 30.0f, 0, true},
      {"far to the side", 90.0f, 0, true},
      {"an event battle keeps the facing", 90.0f, Manager::TurnBattleStartFlag::kEventBattle, false},
  };
  for (const Case& c : cases) {
    // Empties the battle so that ids 1 and 2 can be used again and the party member of the last
    // case is no longer an opponent to face.
    battles_.RemoveAllCharas();
    battles_.startFlags = c.startFlags;
    Chara* monster = MakePlain(1, kMonster);
    // The chara's set-up would give it its turn controller (the actor owns it).
    monster->actor->turnController = new tenvo::chara::TurnController(monster->actor);
    // The wanted angle is added to the monster's own yaw, in radians. The party member then stands
    // 5 units off in that direction, with sine for x and cosine for z: for a yaw of 0 and 90
    // degrees that is the point (5, 0, 0).
    const float yaw = monster->actor->GetYaw() + c.degrees * 3.14159265f / 180.0f;
    Chara* party = MakePlain(2, kParty);
    party->actor->GetTransform()->position = vmath::Vector3(std::sin(yaw) * 5.0f, 0.0f, std::cos(yaw) * 5.0f);
    party->actor->RefreshTransform();
    // The turn state is asked for directly: StartFormation would not ask for it in an event battle.
    monster->stateMachine.ChangeState(Chara::kStateFormationTurn);
    monster->Update(1.0f / 30.0f);
    // The first update decides whether a turn starts: 3 degrees is left alone, 30 and 90 are
    // turned.
    EXPECT_EQ(monster->actor->turnController->IsTurning(), c.turns) << c.name;
    // One frame does not finish a turn of 30 degrees or more, so a turning chara has not asked for
    // idle yet, while one with nothing to turn has.
    monster->Update(1.0f / 30.0f);
    EXPECT_EQ(Requested(monster) == Chara::kStateIdle, !c.turns) << c.name;
  }
  battles_.startFlags = 0;
}

TEST_F(BattleCharaFormationTest, TheFirstTargetIsTheCursorsCharaElseThePointAhead) {
  Chara* player = MakePlain(1, tenvo::chara::kCharaKindPlayer);
  Chara* monster = MakePlain(2, kMonster);
  monster->actor->GetTransform()->position = vmath::Vector3(4.0f, 0.0f, 0.0f);
  monster->actor->RefreshTransform();
  Chara* ally = MakePlain(3, kParty);
  struct Case {
    const char* name;
    Chara* pointed;
    uint32_t opponent;
    uint32_t ally;
  };
  const Case cases[] = {{"an opponent", monster, 2, Chara::kNoChara}, {"an ally", ally, Chara::kNoChara, 3}};
  for (const Case& c : cases) {
    // Both remembered ids are cleared for each case, so the side that was not pointed at must
    // still read kNoChara afterwards and cannot hold an id from the case before.
    player->lastOpponentChrId = player->lastAllyChrId = Chara::kNoChara;
    battles_.targetCursor.target = c.pointed->actor;
    player->ChooseInitialTarget();
    EXPECT_EQ(player->targetActor, c.pointed->actor) << c.name;
    EXPECT_FLOAT_EQ(player->targetPos.x, Pos(c.pointed).x) << c.name;
    EXPECT_EQ(player->lastOpponentChrId, c.opponent) << c.name;
    EXPECT_EQ(player->lastAllyChrId, c.ally) << c.name;
  }
  // Nothing pointed at, no attack and nobody the lock-on finds: the point just ahead.
  battles_.targetCursor.target = nullptr;
  // The loop left the ally here as target, so it is cleared for the result to show that no new
  // target was picked.
  player->targetActor = nullptr;
  player->ChooseInitialTarget();
  EXPECT_EQ(player->targetActor, nullptr);
  // The fallback point is the chara's position plus its facing vector.
  const vmath::Vector3 ahead = Pos(player) + player->actor->GetFacing();
  EXPECT_FLOAT_EQ(player->targetPos.x, ahead.x);
  EXPECT_FLOAT_EQ(player->targetPos.z, ahead.z);
}

}  // namespace
