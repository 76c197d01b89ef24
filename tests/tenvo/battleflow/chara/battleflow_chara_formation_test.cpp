// How a battle chara takes its formation place: the state StartFormation asks for, the run that
// has arrived, runs out of time or meets a wall and must warp, the fade warp, the check that sends
// a stunned chara to its stun, the turn to face the opponent and the first target; the player's
// entry with its back step or expand, and the retreat.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/player/fieldmap_player.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tenvo/support/field/field_bench.h"

namespace {

using tenvo::battle::Chara;
using tenvo::battle::Manager;

class BattleCharaFormationTest : public battleflow_test::TurnFixture {
 protected:
  // Reads the request at the machine's current depth, so a state pushed over another is the one
  // reported; with nothing pushed that is stack[0].
  static int32_t Requested(const Chara* chara) { return chara->stateMachine.stack[chara->stateMachine.depth].requested; }
  static vmath::Vector3 Pos(const Chara* chara) { return chara->actor->GetTransform()->position; }
};

// No Update runs here, so the checks see just what StartFormation asks for. Being dead, stunned or
// a reserve member replaces the usual choice: the reserve member has move set and still goes to
// its reserve state. Otherwise move alone runs, move with immediate goes to the check, and no move
// turns unless the battle is an event battle.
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
    Chara* chara = MakePlain(chrId++, c.kind);
    StatusOf(chara).maxHp = 10;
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
  battles_.startFlags = 0;
}

// The first chara is 0.05 from its place, which already counts as arrived, so one frame takes it
// from the run to the turn. The hidden one is told apart by formationSkip and goes to the warp,
// where its position changes between the fade out and the fade in.
TEST_F(BattleCharaFormationTest, ARunEndsAtItsPlaceOrBecomesAFadeWarp) {
  Chara* arrived = MakePlain(1, kMonster);
  arrived->StartFormation(vmath::Vector3(0.05f, 0.0f, 0.0f), true, false);
  arrived->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(arrived), Chara::kStateFormationTurn);

  // A party member that was hidden does not run: it fades out, is put at its place and fades in.
  Chara* hidden = MakePlain(2, kParty);
  hidden->formationSkip = 1;
  hidden->StartFormation(vmath::Vector3(8.0f, 0.0f, 0.0f), true, false);
  hidden->Update(1.0f / 30.0f);
  ASSERT_EQ(Requested(hidden), Chara::kStateFormationWarp);
  // The test steps this tween by hand. The fade out of 0.2 s needs the two steps of 0.1 s below,
  // and the jump to x = 8 comes on the chara's first frame after they are done. The turn is asked
  // for in that same frame, without waiting for the fade in.
  auto& fade = hidden->actor->colorLayers.alphaTween;
  hidden->Update(0.1f);
  EXPECT_FLOAT_EQ(fade.target, 0.0f);
  EXPECT_FLOAT_EQ(fade.duration, 0.2f);
  fade.Update(0.1f);
  hidden->Update(0.1f);
  EXPECT_FLOAT_EQ(Pos(hidden).x, 0.0f);  // still fading out
  fade.Update(0.1f);
  hidden->Update(0.1f);
  EXPECT_FLOAT_EQ(Pos(hidden).x, 8.0f);
  EXPECT_FLOAT_EQ(fade.target, 1.0f);
  EXPECT_EQ(Requested(hidden), Chara::kStateFormationTurn);
}

// A gauge of 10 against a threshold of 10 is enough: reaching it counts, it need not be passed.
// The check turns that into stun turns and asks for the stun; the second chara, with neither value
// set here, goes on to idle.
TEST_F(BattleCharaFormationTest, TheCheckSendsAStunnedCharaToItsStunEvenWhileTheSystemThreadIsIdle) {
  Chara* stunned = MakePlain(1, kMonster);
  StatusOf(stunned).stunThreshold = 10;
  StatusOf(stunned).stunGauge = 10;
  Chara* ready = MakePlain(2, kMonster);
  for (Chara* chara : {stunned, ready}) {
    // Placed at its own position with immediate set, so StartFormation asks for the check and the
    // single frame that follows runs it.
    chara->StartFormation(Pos(chara), true, true);
    chara->Update(1.0f / 30.0f);
  }
  EXPECT_EQ(Requested(stunned), Chara::kStateStun);
  EXPECT_GT(StatusOf(stunned).stunTurns, 0);
  EXPECT_EQ(Requested(ready), Chara::kStateIdle);
}

// 3 degrees stays below the limit, 30 and 90 are beyond it, and an event battle suppresses the
// turn even at 90. A chara that turns is still in the turn state after the second frame, while one
// that does not has asked for idle by then.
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
    battles_.RemoveAllCharas();
    battles_.startFlags = c.startFlags;
    Chara* monster = MakePlain(1, kMonster);
    // The chara's set-up would give it its turn controller (the actor owns it).
    monster->actor->turnController = new tenvo::chara::TurnController(monster->actor);
    // The opponent goes 5 units away along the monster's yaw plus the case's degrees, with x from
    // the sine and z from the cosine. From a yaw of 0, which faces +z, 30 degrees gives about
    // (2.5, 0, 4.33).
    const float yaw = monster->actor->GetYaw() + c.degrees * 3.14159265f / 180.0f;
    Chara* party = MakePlain(2, kParty);
    party->actor->GetTransform()->position = vmath::Vector3(std::sin(yaw) * 5.0f, 0.0f, std::cos(yaw) * 5.0f);
    party->actor->RefreshTransform();
    // The turn state is asked for directly: StartFormation would not ask for it in an event battle.
    monster->stateMachine.ChangeState(Chara::kStateFormationTurn);
    monster->Update(1.0f / 30.0f);
    EXPECT_EQ(monster->actor->turnController->IsTurning(), c.turns) << c.name;
    monster->Update(1.0f / 30.0f);
    EXPECT_EQ(Requested(monster) == Chara::kStateIdle, !c.turns) << c.name;
  }
  battles_.startFlags = 0;
}

// What the cursor points at is taken whichever side it is on, and the side decides which id is
// remembered: the monster fills lastOpponentChrId with 2, the ally fills lastAllyChrId with 3.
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
    // Both ids start from none in each case, so the checks also prove that the other side's id is
    // not written.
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
  player->targetActor = nullptr;
  player->ChooseInitialTarget();
  EXPECT_EQ(player->targetActor, nullptr);
  const vmath::Vector3 ahead = Pos(player) + player->actor->GetFacing();
  EXPECT_FLOAT_EQ(player->targetPos.x, ahead.x);
  EXPECT_FLOAT_EQ(player->targetPos.z, ahead.z);
}

// Battle charas on a flat field map, with walls where a case puts them.
class BattleFormationFieldTest : public field_bench::FieldBench {
 protected:
  void TearDown() override {
    battles_.RemoveAllCharas();
    FieldBench::TearDown();
  }
  static int32_t Requested(const Chara* chara) { return chara->stateMachine.stack[chara->stateMachine.depth].requested; }
};

// Three ways a run turns into a warp, told apart by how many frames it lasts. The wall is met on
// the second frame. The place 3 units up is just 0.05 away on the ground, so the run ends on the
// first frame but at the wrong height. The held chara meets neither, so the clock ends its run:
// its tenth frame is the first to find more than a second gone, 9 * 0.125 = 1.125 s.
TEST_F(BattleFormationFieldTest, ARunThatMeetsAWallEndsOffItsHeightOrTakesOverASecondWarps) {
  struct Case {
    const char* name;
    vmath::Vector3 start;
    vmath::Vector3 place;  // far enough that the run cannot arrive within the frames looked at
    bool held;             // something the wall test does not see keeps the chara where it stands
    float warpsAfter;      // seconds
  };
  // A frame time whose sums are exact: a second has passed after 8 frames, more than one after 9.
  const float frame = 0.125f;
  const Case cases[] = {
      {"a wall in the way", vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(6.0f, 0.0f, 0.0f), false, 2 * frame},
      {"a place high above the ground", vmath::Vector3(0.0f, 0.0f, 10.0f), vmath::Vector3(0.05f, 3.0f, 10.0f), false,
       frame},
      {"held for a second", vmath::Vector3(0.0f, 0.0f, -10.0f), vmath::Vector3(-6.0f, 0.0f, -10.0f), true, 10 * frame},
  };
  field_bench::MapDecl map;
  // The wall stands at x = 3 on the first case's path along z = 0; the others run at z = 10 and z
  // = -10, clear of it.
  map.walls.push_back(field_bench::MapBox{vmath::Vector3(3.0f, 1.0f, 0.0f), vmath::Vector3(0.4f, 2.0f, 2.0f)});
  LoadFlatMap(map);
  std::vector<field_bench::CharaDecl> decls;
  for (const Case& c : cases) {
    field_bench::CharaDecl decl;
    decl.chrId = static_cast<uint32_t>(decls.size() + 1);
    decl.kind = tenvo::chara::kCharaKindMonster;
    decl.position = c.start;
    decls.push_back(decl);
  }
  const std::vector<tenvo::chara::Actor*> actors = MakeCharas(decls);
  for (size_t i = 0; i < actors.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    Chara* chara = battles_.AddChara(actors[i], 0);
    ASSERT_NE(chara, nullptr);
    chara->StartFormation(c.place, true, false);
    float time = 0.0f;
    // The bound of two seconds ends the loop when a run never warps, so the checks after it fail
    // instead of the test hanging.
    while (Requested(chara) == Chara::kStateFormationRun && time < 2.0f) {
      chara->Update(frame);
      time += frame;
      if (c.held) {
        // Undoes the frame's movement, so the run gets no nearer to its place and cannot end by
        // arriving.
        chara->actor->GetTransform()->position = c.start;
        chara->actor->RefreshTransform();
      }
    }
    EXPECT_EQ(Requested(chara), Chara::kStateFormationWarp);
    EXPECT_FLOAT_EQ(time, c.warpsAfter);
  }
}

// The lock-on search measures between the charas' positions.
tenvo::battle::FieldAiLink MakeEntryPositionLink() {
  tenvo::battle::FieldAiLink link;
  link.charaPosition = [](const tenvo::chara::Actor* chara) {
    return const_cast<tenvo::chara::Actor*>(chara)->GetTransform()->position;
  };
  return link;
}
// The fixture installs the address of this link, so it has to live outside the tests; a local one
// would be gone while the battle code could still use it.
const tenvo::battle::FieldAiLink kEntryPositionLink = MakeEntryPositionLink();

// Charas whose ani script runs the entry, run and turn animations until the test ends them.
class BattleCharaEntryTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    tenvo::battle::InstallFieldAiLink(&kEntryPositionLink);
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    // The second script lacks the dash and the back steps, so charas with the Bare row have AniRun
    // to fall back on.
    WriteAni("entry", {"AniBtlWait", "AniWait", "AniBtlStartBackStep", "AniBtlStartExpand", "AniBackStep", "AniRun",
                       "AniBtlDash", "AniTurnL", "AniTurnR"});
    WriteAni("runonly", {"AniBtlWait", "AniWait", "AniRun"});
    LoadActionRows({{"Hero", "entry"}, {"Mob", "entry"}, {"Bare", "runonly"}});
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    battles_.moveArea = &moveArea_;
  }
  void TearDown() override {
    battles_.moveArea = nullptr;
    battles_.startFlags = 0;
    // The charas go while the field manager is still installed, because releasing one also takes
    // its point out of the field camera. The instance and the links are withdrawn after that, and
    // the base fixture comes last.
    battles_.RemoveAllCharas();
    field_->player.chara = nullptr;
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    tenvo::battle::InstallFieldAiLink(nullptr);
    tenvo::battle::InstallFlowLink(nullptr);
    ActionFixture::TearDown();
  }
  static int32_t Requested(const Chara* chara) { return chara->stateMachine.stack[chara->stateMachine.depth].requested; }
  static void Place(Chara* chara, const vmath::Vector3& at) {
    chara->actor->GetTransform()->position = at;
    chara->actor->RefreshTransform();
  }
  static vmath::Vector3 Pos(const Chara* chara) { return chara->actor->GetTransform()->position; }
  // The chara's move controller, which its set-up would make (the actor owns it).
  static tenvo::chara::MoveController* GiveMover(Chara* chara) {
    chara->actor->moveController = new tenvo::chara::MoveController(chara->actor);
    return chara->actor->moveController;
  }
  // Needs GiveMover first, as it follows the actor's move controller without testing for null.
  static bool Moving(const Chara* chara) { return chara->actor->moveController->IsMoving(); }
  // The player at the origin facing +z with an opponent straight ahead at `distance`.
  Chara* PlayerFacing(float distance, Chara** opponent) {
    Chara* player = MakeActing(1, "Hero", tenvo::chara::kCharaKindPlayer);
    *opponent = MakeActing(2, "Mob", kMonster);
    Place(*opponent, vmath::Vector3(0.0f, 0.0f, distance));
    GiveMover(player);
    return player;
  }

  std::unique_ptr<tenvo::fieldmap::Manager> field_ = std::make_unique<tenvo::fieldmap::Manager>();
  tenvo::battle::TurnAreaActor moveArea_;
};

// Distance decides between the two entries: 2.5 gives the back step and 12 the expand. Other
// conditions come before it. A touch start goes idle but still picks a target, an event battle
// goes idle without one even at 2.5, a dead player goes to Dead, and a busy field player puts the
// entry off in the check state.
TEST_F(BattleCharaEntryTest, ThePlayerStepsBackFromANearOpponentElseExpands) {
  using Flag = Manager::TurnBattleStartFlag;
  struct Case {
    const char* name;
    float distance;  // of the opponent
    uint32_t startFlags;
    bool dead;
    bool fieldBusy;
    int32_t expected;
    bool targets;  // a first target is chosen
  };
  const Case cases[] = {
      {"an opponent within 3", 2.5f, 0, false, false, Chara::kStateEntryBackStep, true},
      {"nobody near", 12.0f, 0, false, false, Chara::kStateEntryExpand, true},
      {"a battle begun by touch", 12.0f, Flag::kTouch, false, false, Chara::kStateIdle, true},
      {"an event battle keeps its stance", 2.5f, Flag::kEventBattle, false, false, Chara::kStateIdle, false},
      {"dead", 12.0f, 0, true, false, Chara::kStateDead, false},
      {"the field player still busy", 12.0f, 0, false, true, Chara::kStateFormationCheck, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battles_.RemoveAllCharas();
    battles_.startFlags = c.startFlags;
    battles_.targetCursor.target = nullptr;
    field_->player.busy = c.fieldBusy ? 1 : 0;
    Chara* opponent = nullptr;
    Chara* player = PlayerFacing(c.distance, &opponent);
    if (c.dead) StatusOf(player).hp = 0;
    player->StartFormation(vmath::Vector3(5.0f, 0.0f, 5.0f), true, false);
    EXPECT_EQ(Requested(player), c.expected);
    EXPECT_EQ(player->targetActor, c.targets ? opponent->actor : nullptr);
    const bool standsBy = !c.dead && !c.fieldBusy;
    EXPECT_EQ(Plays(player, "AniBtlWait"), standsBy);
    // The turn area about the player; choosing the first target then shows its own move range.
    if (standsBy && !c.targets) {
      EXPECT_FLOAT_EQ(moveArea_.GetInfo().radius, 15.0f);
    }
    // The player keeps its spot: the formation place is only remembered.
    EXPECT_FLOAT_EQ(Pos(player).x, 0.0f);
  }
  field_->player.busy = 0;
}

// The check is made again on each frame and lets go once busy is cleared. With no opponent in the
// battle it then ends in idle and not in one of the entry states.
TEST_F(BattleCharaEntryTest, TheCheckWaitsWhileTheFieldPlayerIsBusyWithTheChara) {
  Chara* player = MakeActing(1, "Hero", tenvo::chara::kCharaKindPlayer);
  field_->player.chara = player->actor;
  field_->player.busy = 1;
  player->StartFormation(Pos(player), false, false);
  ASSERT_EQ(Requested(player), Chara::kStateFormationCheck);
  player->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(player), Chara::kStateFormationCheck);
  field_->player.busy = 0;
  player->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(player), Chara::kStateIdle);
}

// The state ends when two things are both over, the animation and the move. The test ends them one
// at a time: first neither, then the animation alone, which must not be enough, then the move,
// which it stops with Cancel.
TEST_F(BattleCharaEntryTest, TheBackStepMovesThreeAwayFromTheTargetAndEndsWithItsAnimationAndMove) {
  Chara* opponent = nullptr;
  Chara* player = PlayerFacing(2.5f, &opponent);
  player->StartFormation(Pos(player), false, false);
  ASSERT_EQ(Requested(player), Chara::kStateEntryBackStep);
  player->Update(1.0f / 30.0f);
  const tenvo::chara::MoveController* mover = player->actor->moveController;
  EXPECT_NEAR(mover->target.x, 0.0f, 1e-5f);
  // The opponent stands at z = 2.5 and the player at the origin, so away from it is -z, and three
  // units that way is z = -3.
  EXPECT_NEAR(mover->target.z, -3.0f, 1e-5f);
  EXPECT_FLOAT_EQ(mover->speed, 7.0f);
  EXPECT_FLOAT_EQ(mover->decelTime, 0.6f);
  EXPECT_EQ(mover->flags & 0x6049u, 0x6049u);
  EXPECT_TRUE(Plays(player, "AniBtlStartBackStep"));
  // Without a battle camera the field camera looks at the target point.
  EXPECT_EQ(field_->fieldCamera.lockPoint, &player->targetPos);
  player->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(player), Chara::kStateEntryBackStep);
  EndAni(player);
  player->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(player), Chara::kStateEntryBackStep) << "still moving";
  player->actor->moveController->Cancel();
  player->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(player), Chara::kStateIdle);
  // The chara's release leaves the camera no point of its own.
  battles_.RemoveAllCharas();
  EXPECT_EQ(field_->fieldCamera.lockPoint, nullptr);
}

// The opponent is at +x while the player faces +z, so a target of x = -3 shows that the step goes
// away from the opponent and not simply backwards. EndAni is not called: with AniRun playing in
// place of the back step, the end of the move alone ends the state.
TEST_F(BattleCharaEntryTest, AMissingBackStepAnimationRunsAndTheStepEndsWithTheMove) {
  Chara* player = MakeActing(1, "Bare", tenvo::chara::kCharaKindPlayer);
  Chara* opponent = MakeActing(2, "Mob", kMonster);
  Place(opponent, vmath::Vector3(2.0f, 0.0f, 0.0f));
  GiveMover(player);
  player->StartFormation(Pos(player), false, false);
  ASSERT_EQ(Requested(player), Chara::kStateEntryBackStep);
  player->Update(1.0f / 30.0f);
  EXPECT_TRUE(Plays(player, "AniRun"));
  EXPECT_NEAR(player->actor->moveController->target.x, -3.0f, 1e-5f);
  player->actor->moveController->Cancel();
  player->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(player), Chara::kStateIdle);
}

// The opponent is moved to the side, a quarter turn from the player's facing, so there is an angle
// to close. The angle to +x must shrink from one frame to the next, and the state holds until the
// test ends the animation.
TEST_F(BattleCharaEntryTest, TheExpandTurnsToTheTargetUntilItsAnimationEnds) {
  Chara* opponent = nullptr;
  Chara* player = PlayerFacing(12.0f, &opponent);
  Place(opponent, vmath::Vector3(12.0f, 0.0f, 0.0f));
  player->StartFormation(Pos(player), false, false);
  ASSERT_EQ(Requested(player), Chara::kStateEntryExpand);
  field_->fieldCamera.controlFlags = 0;
  player->Update(1.0f / 30.0f);
  EXPECT_TRUE(Plays(player, "AniBtlStartExpand"));
  EXPECT_EQ(field_->fieldCamera.controlFlags, 0x2u | 0x8u);
  const float before = std::fabs(player->actor->GetAngleTo(vmath::Vector3(1.0f, 0.0f, 0.0f), true));
  player->Update(1.0f / 30.0f);
  EXPECT_LT(std::fabs(player->actor->GetAngleTo(vmath::Vector3(1.0f, 0.0f, 0.0f), true)), before);
  EXPECT_EQ(Requested(player), Chara::kStateEntryExpand);
  EndAni(player);
  player->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(player), Chara::kStateIdle);
}

// Class 0 dashes and turns towards its place, class 2 steps back and keeps its yaw. The Bare row
// has no back step to play, so its chara falls back to AniRun, yet it still keeps the yaw: running
// forwards in looks does not make it turn.
TEST_F(BattleCharaEntryTest, TheRunPlaysTheDashOrTheFormationClassBackStepWhichKeepsTheFacing) {
  struct Case {
    const char* name;
    const char* row;
    uint8_t formationClass;
    const char* animation;
    bool turns;
  };
  const Case cases[] = {
      {"a dash", "Mob", 0, "AniBtlDash", true},
      {"a back step", "Mob", 2, "AniBtlStartBackStep", false},
      {"neither defined", "Bare", 2, "AniRun", false},
  };
  uint32_t chrId = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chara* chara = MakeActing(chrId++, c.row, kMonster);
    StatusOf(chara).formationClass = c.formationClass;
    const float yaw = chara->actor->GetYaw();
    chara->StartFormation(vmath::Vector3(6.0f, 0.0f, 0.0f), true, false);
    chara->Update(1.0f / 30.0f);
    EXPECT_TRUE(Plays(chara, c.animation));
    EXPECT_EQ(chara->actor->GetYaw() != yaw, c.turns);
  }
}

// Both angles are past five degrees, so the turn controller turns in both; the 90 degree turn adds
// an animation to it. Left or right is accepted, since the side is not what is tested.
TEST_F(BattleCharaEntryTest, BetweenFiveAndFiftyDegreesTheFacingTurnPlaysNoTurnAnimation) {
  struct Case {
    const char* name;
    float degrees;
    bool animation;
  };
  const Case cases[] = {{"a small turn", 30.0f, false}, {"a wide turn", 90.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battles_.RemoveAllCharas();
    Chara* monster = MakeActing(1, "Mob", kMonster);
    monster->actor->turnController = new tenvo::chara::TurnController(monster->actor);
    Chara* party = MakeActing(2, "Hero", kParty);
    const float yaw = monster->actor->GetYaw() + c.degrees * 3.14159265f / 180.0f;
    Place(party, vmath::Vector3(std::sin(yaw) * 5.0f, 0.0f, std::cos(yaw) * 5.0f));
    monster->StartFormation(Pos(monster), false, false);
    monster->Update(1.0f / 30.0f);
    EXPECT_TRUE(monster->actor->turnController->IsTurning());
    EXPECT_EQ(Plays(monster, "AniTurnL") || Plays(monster, "AniTurnR"), c.animation);
  }
}

// The chara stands at z = 1 and the player at the origin, so backing off to four units means a
// target of z = 4, a step of three. The retreat is over when both the fade and the move are done;
// the test finishes the fade first and the move after it, and the chara is then disabled.
TEST_F(BattleCharaEntryTest, TheRetreatBacksToFourFromThePlayerFadesOutAndDisables) {
  Chara* player = MakeActing(1, "Hero", tenvo::chara::kCharaKindPlayer);
  field_->player.chara = player->actor;
  Chara* leaving = MakeActing(2, "Hero", kParty);
  Place(leaving, vmath::Vector3(0.0f, 0.0f, 1.0f));
  GiveMover(leaving);
  leaving->stateMachine.ChangeState(Chara::kStateRetreat);
  leaving->Update(1.0f / 30.0f);
  const tenvo::chara::MoveController* mover = leaving->actor->moveController;
  EXPECT_NEAR(mover->target.z, 4.0f, 1e-5f);
  EXPECT_FLOAT_EQ(mover->speed, 12.0f);
  EXPECT_EQ(mover->flags & 1025u, 1025u);
  EXPECT_TRUE(Plays(leaving, "AniBackStep"));
  EXPECT_NE(leaving->actor->charaFlags & tenvo::chara::CharaFlags::kNoCollision, 0u);
  auto& fade = leaving->actor->colorLayers.alphaTween;
  EXPECT_FLOAT_EQ(fade.target, 0.0f);
  EXPECT_FLOAT_EQ(fade.duration, 1.0f);
  // Faded out but still stepping back; then stopped.
  fade.Update(1.0f);
  leaving->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(leaving), Chara::kStateRetreat);
  leaving->actor->moveController->Cancel();
  leaving->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(leaving), Chara::kStateRetreated);
  EXPECT_NE(leaving->actor->charaFlags & tenvo::chara::Actor::kCharaFlagDisable, 0u);

  // A chara already disabled has nothing to retreat from.
  Chara* gone = MakeActing(3, "Hero", kParty);
  // It gets a mover too, so that Moving has something to ask and its answer proves no step back
  // was ordered.
  GiveMover(gone);
  gone->actor->SetCharaFlags(gone->actor->charaFlags | tenvo::chara::Actor::kCharaFlagDisable);
  // Remembered to show that no fade is started: the retreat above set its duration to 1 second.
  const float duration = gone->actor->colorLayers.alphaTween.duration;
  gone->stateMachine.ChangeState(Chara::kStateRetreat);
  gone->Update(1.0f / 30.0f);
  EXPECT_EQ(Requested(gone), Chara::kStateRetreated);
  EXPECT_FALSE(Moving(gone));
  EXPECT_FLOAT_EQ(gone->actor->colorLayers.alphaTween.duration, duration);
}

}  // namespace
