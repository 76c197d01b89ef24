// The battle commands that move and place battle charas: the route move and its wait, the hold
// wait on the action button, the scripted vectors, the stored place and turn, angles; and over a
// field map the step aside, the place around an anchor and the wall distance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/field/battle_route_result.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/collision/collision_collider.h"
#include "core/script/script_value.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_thread.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"
#include "tenvo/support/field/field_bench.h"

namespace battleflow_command_btl_move_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::FindRouteResult;
using tenvo::script::CommandBtl;
using MoveFlags = tenvo::chara::MoveController::MoveFlags;

std::string Script(uint32_t index, const std::vector<std::string>& arguments) {
  return battleflow_test::Function("Main", "  line 42\n" + battleflow_test::Command(index, arguments));
}

// Both readers take register 0, where the commands under test leave their result. The caller must
// pick the reader that fits what the command stores, since nothing here checks the type.
float FloatOf(const tenvo::script::Thread* thread) { return vrx::script::Value(thread->GetRegister(0)).GetFloat(); }
int32_t IntOf(const tenvo::script::Thread* thread) { return vrx::script::Value(thread->GetRegister(0)).GetInt(); }

// Threads started by a test stay in threads_ until TearDown, so a command that waits can be
// resumed with Update after Run has returned. Charas have to be listed in the field manager before
// a command can find them by chr id.
class CommandBtlMoveTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    // The field manager is made afresh for each test and set as the instance before any chara is
    // listed in it, because MakeListed pushes into its list straight away.
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
  }
  void TearDown() override {
    // Threads go first because one may have been given an actor as its owner. The field's list
    // holds plain actor pointers, so it is emptied before the base fixture takes down what it
    // made.
    threads_.clear();
    field_->charas.RemoveAll();
    ActionFixture::TearDown();
  }
  Chara* MakeListed(uint32_t chrId, uint32_t kind) {
    // The row name follows from the kind: kMonster takes "Mob", and any other kind, the player's
    // included, takes "Hero".
    Chara* chara = MakeActing(chrId, kind == kMonster ? "Mob" : "Hero", kind);
    field_->charas.PushBack(chara->actor);
    return chara;
  }
  // A chara with a move controller and a prepared route of `points` straight ahead.
  Chara* MakeWalker(uint32_t chrId, int32_t routeKind, uint32_t points) {
    Chara* chara = MakeListed(chrId, kMonster);
    chara->actor->moveController = new tenvo::chara::MoveController(chara->actor);
    chara->route.kind = routeKind;
    // The length is set by hand and not measured from the points. For 3 points it is 3.0, so a
    // stop distance of 1.0 lies within the route and 9.0 lies beyond it.
    chara->route.length = static_cast<float>(points);
    chara->actor->moveController->ResetPath(false);
    // Counting starts at 1 because the reset path already holds one point. With points = 3 the
    // loop adds z = 1 and z = 2, which gives the three points the route test expects; with points
    // = 1 nothing is added and the mover has nowhere to go.
    for (uint32_t i = 1; i < points; ++i) {
      chara->actor->moveController->path.AddPoint(vmath::Vector3(0.0f, 0.0f, static_cast<float>(i)));
    }
    return chara;
  }
  // Assembles and starts one command on a new thread and returns that thread, possibly still
  // waiting. The owner matters for arguments that name a group relative to the script's own chara;
  // plain chr ids work without one.
  tenvo::script::Thread* Run(uint32_t index, const std::vector<std::string>& arguments,
                             tenvo::chara::Actor* owner = nullptr) {
    vrx::script::Script* script = AssembleScript(Script(index, arguments));
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test", owner));
    tenvo::script::Thread* thread = threads_.back().get();
    // 77 is a marker: a test that reads 0 afterwards knows the command stored that 0 and did not
    // just leave the register alone.
    thread->SetRegister(0, vrx::script::Value::FromInt(77));
    EXPECT_TRUE(thread->Call(script, 0, nullptr, 0));
    return thread;
  }
  // The count includes the starting point, so a path with nothing left to walk counts 1, not 0.
  static uint64_t PathPoints(const Chara* chara) { return chara->actor->moveController->path.CtrlPoints.GetCount(); }

  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

TEST_F(CommandBtlMoveTest, TheRouteMoveDropsTheLastPointOnlyForAStopDistanceWithinTheRoute) {
  MakeListed(100, kMonster);
  struct Case {
    const char* stop;
    uint64_t pointsWhileMoving;
    int32_t result;
  };
  // The walker's route has 3 points and a length of 3.0. A stop of 0.0 asks for no gap and 9.0 is
  // longer than the route, so both keep 3 points and end with 0; 1.0 fits, so the last point is
  // dropped, 2 remain and the result is 1.
  const Case cases[] = {{"0.0", 3, 0}, {"1.0", 2, 1}, {"9.0", 3, 0}};
  // Each case gets a walker with an id of its own. The id is stepped while the script's arguments
  // are built, after MakeWalker has already used it, so both see the same number.
  uint32_t chrId = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    Chara* walker = MakeWalker(chrId, FindRouteResult::kSuccess, 3);
    tenvo::script::Thread* thread =
        Run(CommandBtl::kMoveToTarget, {std::to_string(chrId++), "100", "2.0", "\"\"", c.stop});
    tenvo::chara::MoveController* mover = walker->actor->moveController;
    ASSERT_TRUE(tenvo::script::IsWaiting(thread));
    EXPECT_EQ(PathPoints(walker), c.pointsWhileMoving);
    EXPECT_TRUE(mover->IsMoving());
    EXPECT_NE(walker->actor->charaFlags & 0x4u, 0u);
    // Register 0 already holds 0 during the walk, even in the case that ends with 1. The result
    // can therefore be trusted only once the wait is over.
    EXPECT_EQ(IntOf(thread), 0);
    // An update while the mover is still under way must keep the wait; this rules out a wait that
    // simply lasts one frame.
    thread->Update(1.0f / 30.0f);
    EXPECT_TRUE(tenvo::script::IsWaiting(thread));
    // Cancelling stands in for reaching the end of the route. The thread notices it at its next
    // update, not at the moment of the cancel.
    mover->Cancel();
    thread->Update(1.0f / 30.0f);
    EXPECT_FALSE(tenvo::script::IsWaiting(thread));
    EXPECT_EQ(IntOf(thread), c.result);
    // After the move the path is back to its single starting point and the 0x4 bit that was set
    // during the walk is gone, so a later move must lay its points anew.
    EXPECT_EQ(PathPoints(walker), 1u);
    EXPECT_EQ(walker->actor->charaFlags & 0x4u, 0u);
  }
}

TEST_F(CommandBtlMoveTest, AStayingMoverEndsInTheSameExecutionAndPlaysItsIdleOnlyWhenItWasMoving) {
  MakeListed(100, kMonster);
  // kSamePosition with a single point describes a mover that already stands where it should. The
  // command finishes inside Call, so no Update is needed before the checks.
  Chara* resting = MakeWalker(1, FindRouteResult::kSamePosition, 1);
  tenvo::script::Thread* thread = Run(CommandBtl::kMoveToTarget, {"1", "100", "2.0", "\"\"", "0.0"});
  EXPECT_FALSE(tenvo::script::IsWaiting(thread));
  EXPECT_FALSE(Plays(resting, "AniWait"));

  Chara* moving = MakeWalker(2, FindRouteResult::kSamePosition, 1);
  // The flag is set by hand so that the controller counts as moving although no walk was started.
  // The command then has a movement to stop, and that is what brings on the idle motion the
  // resting chara did not get.
  moving->actor->moveController->flags |= MoveFlags::CHR_MOVE_FLAG_POINT;
  thread = Run(CommandBtl::kMoveToTarget, {"2", "100", "2.0", "\"\"", "0.0"});
  EXPECT_FALSE(tenvo::script::IsWaiting(thread));
  EXPECT_FALSE(moving->actor->moveController->IsMoving());
  EXPECT_TRUE(Plays(moving, "AniWait"));
  EXPECT_EQ(IntOf(thread), 0);
}

TEST_F(CommandBtlMoveTest, ThePlayerSideWalksByScriptOnlyForAMovingSkillOrWhenTheAiLeads) {
  MakeListed(100, kMonster);
  Chara* hero = MakeListed(1, kParty);
  hero->actor->moveController = new tenvo::chara::MoveController(hero->actor);
  // The route and the path are as good as those of a walking monster, so a refusal below can come
  // only from the chara being on the player's side.
  hero->route.kind = FindRouteResult::kSuccess;
  hero->actor->moveController->ResetPath(false);
  hero->actor->moveController->path.AddPoint(vmath::Vector3(0.0f, 0.0f, 2.0f));
  tenvo::script::Thread* thread = Run(CommandBtl::kMoveToTarget, {"1", "100", "2.0", "\"\"", "0.0"});
  EXPECT_FALSE(tenvo::script::IsWaiting(thread));
  EXPECT_FALSE(hero->actor->moveController->IsMoving());
  // The refused move still stores its result: 0 replaces the marker 77.
  EXPECT_EQ(IntOf(thread), 0);
  battles_.flags |= tenvo::battle::Manager::kFlagPlayerSideByAi;
  thread = Run(CommandBtl::kMoveToTarget, {"1", "100", "2.0", "\"\"", "0.0"});
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  EXPECT_TRUE(hero->actor->moveController->IsMoving());
  // The flag is taken back so that the skill case below cannot pass because of the AI. The cancel
  // and the update then bring the running wait to its end.
  battles_.flags &= ~tenvo::battle::Manager::kFlagPlayerSideByAi;
  hero->actor->moveController->Cancel();
  thread->Update(1.0f / 30.0f);
  ASSERT_FALSE(tenvo::script::IsWaiting(thread));
  // A skill whose options let the player's side walk by script.
  tenvo::datatable::SkillParam walking{};
  walking.options = 0x8;
  hero->currentSkill = &walking;
  // The cancelled move has cut the path back to its start, so a point is added again to give the
  // next walk somewhere to go.
  hero->actor->moveController->path.AddPoint(vmath::Vector3(0.0f, 0.0f, 2.0f));
  thread = Run(CommandBtl::kMoveToTarget, {"1", "100", "2.0", "\"\"", "0.0"});
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  hero->actor->moveController->Cancel();
  // The skill is a local of this test, so the chara's pointer to it is cleared before the local
  // goes out of scope.
  hero->currentSkill = nullptr;
  // A missing target or mover: nothing, and no wait.
  EXPECT_FALSE(tenvo::script::IsWaiting(Run(CommandBtl::kMoveToTarget, {"1", "55", "2.0", "\"\"", "0.0"})));
}

TEST_F(CommandBtlMoveTest, TheHoldWaitEndsOnReleaseOrPastTheThreshold) {
  Chara* player = MakeListed(1, tenvo::chara::kCharaKindPlayer);
  // The test writes the hold times straight into the field's player in place of real button input:
  // one is the running hold, the other the length of the last finished one.
  tenvo::fieldmap::Player& pad = field_->player;
  // Released before the threshold: the hold's length.
  pad.fieldAttackHoldTime = 0.0f;
  pad.lastFieldAttackHoldTime = 0.0f;
  // Both times are 0 here, and the command waits all the same: a button not yet pressed does not
  // count as released.
  tenvo::script::Thread* thread = Run(CommandBtl::kWaitHold, {"1", "1.0"});
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  pad.fieldAttackHoldTime = 0.4f;
  thread->Update(1.0f / 30.0f);
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  // A release shows as the running time falling to 0 while the last hold gets its length. The
  // result is that length, 0.5, and not the 0.4 seen at the update before.
  pad.fieldAttackHoldTime = 0.0f;
  pad.lastFieldAttackHoldTime = 0.5f;
  thread->Update(1.0f / 30.0f);
  EXPECT_FALSE(tenvo::script::IsWaiting(thread));
  EXPECT_FLOAT_EQ(FloatOf(thread), 0.5f);
  // Held past the threshold: it ends while still held, with the time held.
  pad.lastFieldAttackHoldTime = 0.0f;
  // The hold is already 0.9 long when the command starts, still under the threshold of 1.0, so the
  // first update keeps waiting. At 1.1 the threshold is passed and the wait ends without a
  // release.
  pad.fieldAttackHoldTime = 0.9f;
  thread = Run(CommandBtl::kWaitHold, {"1", "1.0"});
  thread->Update(1.0f / 30.0f);
  EXPECT_TRUE(tenvo::script::IsWaiting(thread));
  pad.fieldAttackHoldTime = 1.1f;
  thread->Update(1.0f / 30.0f);
  EXPECT_FALSE(tenvo::script::IsWaiting(thread));
  EXPECT_NEAR(FloatOf(thread), 1.1f, 1e-6f);
  // The hold time reads the button for the player chara only.
  EXPECT_NEAR(FloatOf(Run(CommandBtl::kGetHoldTime, {"1"})), 1.1f, 1e-6f);
  // The running hold is still 1.1 at this point, so the 0 for chara 2 comes from its kind and not
  // from an idle button. An id that finds nobody, 55, also stores 0.
  MakeListed(2, kParty);
  EXPECT_FLOAT_EQ(FloatOf(Run(CommandBtl::kGetHoldTime, {"2"})), 0.0f);
  EXPECT_EQ(IntOf(Run(CommandBtl::kGetHoldTime, {"55"})), 0);
  (void)player;
}

TEST_F(CommandBtlMoveTest, TheVectorSlotsTweenAndSumAndOtherSlotsAreRefused) {
  Chara* chara = MakeListed(1, kParty);
  tenvo::chara::Actor* actor = chara->actor;
  // After the chr id come the slot, the vector's x, y and z, the duration and the easing. The
  // valid slots run from 0 to 3, so 4 and -1 are the nearest values outside and must leave the
  // four slots inactive.
  for (const char* slot : {"4", "-1"}) Run(CommandBtl::kSetTween, {"1", slot, "1.0", "2.0", "3.0", "0.0", "0"});
  for (const auto& slot : actor->vectorSlots) EXPECT_FALSE(slot.active);
  // A duration of 0 puts the vector in place at once, so slot 0 reads y = 2 without any update.
  // Slot 3 is given a duration of 1.0 and still reads x = 0 right after the command.
  Run(CommandBtl::kSetTween, {"1", "0", "1.0", "2.0", "3.0", "0.0", "2"});
  Run(CommandBtl::kSetTween, {"1", "3", "2.0", "0.0", "0.0", "1.0", "0"});
  EXPECT_TRUE(actor->vectorSlots[0].active);
  EXPECT_FLOAT_EQ(actor->vectorSlots[0].tween.current.y, 2.0f);
  EXPECT_EQ(actor->vectorSlots[0].tween.easing, 2);
  EXPECT_FLOAT_EQ(actor->vectorSlots[3].tween.current.x, 0.0f);
  // Easing -1 keeps the slot's own.
  Run(CommandBtl::kSetTween, {"1", "0", "1.0", "2.0", "4.0", "0.5", "-1"});
  EXPECT_EQ(actor->vectorSlots[0].tween.easing, 2);
  actor->loaded.store(true);
  // One second covers both running tweens, 0.5 for slot 0 and 1.0 for slot 3. The sum is then x =
  // 1 + 2 = 3 and z = 4 + 0 = 4, where 4 is the new z that slot 0 was sent to.
  actor->Update(1.0f);
  EXPECT_FLOAT_EQ(actor->vectorSum.x, 3.0f);
  EXPECT_FLOAT_EQ(actor->vectorSum.z, 4.0f);
}

TEST_F(CommandBtlMoveTest, StoredPlacesAnglesAndTheSkillTurnOfAGroup) {
  Chara* owner = MakeListed(1, kParty);
  Chara* other = MakeListed(100, kMonster);
  // The group argument used further down resolves through this list, so the monster must be among
  // the owner's targets before the store commands run.
  owner->targets.Add(tenvo::battle::TargetEntry{other});
  other->actor->GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 0.0f);
  other->actor->GetTransform()->rotation = vmath::Quat::RotationY(0.5f);
  tenvo::script::Thread* thread = Run(CommandBtl::kGetAngleTo, {"1", "100"});
  // The target stands on the x axis and the owner looks along z, which makes a quarter turn. The
  // absolute value leaves open which side counts as positive.
  EXPECT_NEAR(std::fabs(FloatOf(thread)), 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(FloatOf(Run(CommandBtl::kGetAngleTo, {"1", "55"})), 0.0f);
  // The group of the owner's targets keeps where it stands and how it is turned.
  Run(CommandBtl::kStorePositions, {"0xFFEB"}, owner->actor);
  Run(CommandBtl::kStoreRotations, {"0xFFEB"}, owner->actor);
  EXPECT_FLOAT_EQ(other->homePos.x, 3.0f);
  // The stored turn is a quaternion, so its y is not the angle: for a turn of 0.5 about the y axis
  // it is sin(0.25), about 0.247.
  EXPECT_NEAR(other->homeRot.y, vmath::Quat::RotationY(0.5f).y, 1e-6f);
  EXPECT_FLOAT_EQ(owner->homePos.x, 0.0f);
}

// ---- Over a field map ----

class CommandBtlPlacementTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // As the application registers it; the bench itself does so only for a battle.
    scripts_->SetCommandGroup(CommandBtl::kGroupId, new CommandBtl);
  }
  void TearDown() override {
    threads_.clear();
    // The battle charas refer to actors the bench made, so they are removed before the bench
    // itself is torn down.
    battles_.RemoveAllCharas();
    FieldBench::TearDown();
  }
  // Loads the map and puts one monster on each place. Chr ids count from 1, so places[0] is chara
  // 1 in the scripts and charas[0] in the returned list.
  std::vector<Chara*> MakeBattle(const field_bench::MapDecl& map, const std::vector<vmath::Vector3>& places) {
    LoadFlatMap(map);
    std::vector<field_bench::CharaDecl> decls;
    for (size_t i = 0; i < places.size(); ++i) {
      field_bench::CharaDecl decl;
      decl.chrId = static_cast<uint32_t>(i + 1);
      decl.kind = tenvo::chara::kCharaKindMonster;
      decl.position = places[i];
      decls.push_back(decl);
    }
    std::vector<Chara*> charas;
    for (tenvo::chara::Actor* actor : MakeCharas(decls)) {
      // An actor that could not be made leaves a null entry, which keeps the list in step with the
      // places, and the check on the next line reports it.
      charas.push_back(actor != nullptr ? battles_.AddChara(actor, 0) : nullptr);
      EXPECT_NE(charas.back(), nullptr);
      if (actor == nullptr) continue;
      // The capsule's radius of 0.3 enters into the distances of the tests below: a chara meets a
      // wall 0.3 before its centre does. The same body serves as main collider and as map
      // collider.
      vrx::CapsuleCollider* body = actor->CreateCapsuleCollider(0.3f, 1.7f, vmath::Vector3(0.0f, 0.0f, 0.0f),
                                                                Chara::kMaskCharas, 0xC0000010u);
      actor->SetMainCollider(body);
      actor->mapCollider = body;
    }
    // One step is run after the bodies exist and before any script asks about collisions.
    Step();
    return charas;
  }
  // Unlike the Run of the fixture above, this one gives no owner and does not preset register 0,
  // so it cannot show whether a command stored nothing.
  tenvo::script::Thread* Run(uint32_t index, const std::vector<std::string>& arguments) {
    vrx::script::Script* script = AssembleScript(Script(index, arguments));
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test", nullptr));
    EXPECT_TRUE(threads_.back()->Call(script, 0, nullptr, 0));
    return threads_.back().get();
  }
  static vmath::Vector3 Position(const Chara* chara) { return chara->actor->GetTransform()->position; }

  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

TEST_F(CommandBtlPlacementTest, TheStepAsideTestsCeilOfTheDistanceInTenthsAndBacksOffFromTheFirstBlock) {
  field_bench::MapDecl map;
  // A wall whose face stands 0.45 ahead of the chara: the second tenth meets it, the first not.
  map.walls.push_back(field_bench::MapBox{vmath::Vector3(0.0f, 1.0f, 0.65f), vmath::Vector3(4.0f, 2.0f, 0.4f)});
  const std::vector<Chara*> charas = MakeBattle(map, {vmath::Vector3(0.0f, 0.0f, 0.0f)});
  Chara* chara = charas[0];
  // ceil(0.05 / 0.1) = 1, so one place is tested, at 0.1. The capsule reaches 0.1 + 0.3 = 0.4
  // there, short of the wall's face at 0.45, and the chara stays where it is.
  Run(CommandBtl::kStepAside, {"1", "0.0", "0.05"});
  EXPECT_NEAR(Position(chara).z, 0.0f, 1e-4f);
  // With 1.0 the test goes on to the second tenth, where 0.2 + 0.3 = 0.5 passes the face at 0.45.
  // The chara is moved backward, along -z, with no sideways drift; the exact length is left open
  // beyond half a unit.
  Run(CommandBtl::kStepAside, {"1", "0.0", "1.0"});
  EXPECT_LT(Position(chara).z, -0.5f);
  EXPECT_NEAR(Position(chara).x, 0.0f, 1e-4f);
}

TEST_F(CommandBtlPlacementTest, ThePlaceAroundTakesTheFirstFreeDirectionInItsOrder) {
  field_bench::MapDecl map;
  // A wall across the anchor's front beyond x = 2, and one that closes its front from x = -1 to 1
  // for the second anchor (at x = 20).
  map.walls.push_back(field_bench::MapBox{vmath::Vector3(4.0f, 1.0f, 1.2f), vmath::Vector3(4.0f, 2.0f, 0.4f)});
  // The box is 2 wide and 0.4 deep, so it covers x from 19 to 21 and z from 1.0 to 1.4, right
  // where a place 1.0 ahead of the anchor would be.
  map.walls.push_back(field_bench::MapBox{vmath::Vector3(20.0f, 1.0f, 1.2f), vmath::Vector3(2.0f, 2.0f, 0.4f)});
  // Chara 1 is the one that gets placed and starts far from both anchors, so it is not in the way
  // itself. Charas 2 and 3 are the anchors.
  const std::vector<Chara*> charas = MakeBattle(
      map, {vmath::Vector3(-10.0f, 0.0f, -10.0f), vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(20.0f, 0.0f, 0.0f)});
  // Straight ahead is free: it wins over the turns either side.
  Run(CommandBtl::kPlaceAround, {"1", "2", "1.0", "0.0", "90.0"});
  EXPECT_NEAR(Position(charas[0]).x, 0.0f, 1e-3f);
  EXPECT_GT(Position(charas[0]).z, 0.5f);
  // Ahead is walled: the first turn tried is toward -x.
  Run(CommandBtl::kPlaceAround, {"1", "3", "1.0", "0.0", "90.0"});
  EXPECT_LT(Position(charas[0]).x, 20.0f);
  // A z above 0 means the chosen place is still on the anchor's front side: the search stopped at
  // a turn of less than a quarter.
  EXPECT_GT(Position(charas[0]).z, 0.0f);
}

TEST_F(CommandBtlPlacementTest, TheWallDistanceCountsA50DegreeSlopeAsAWall) {
  field_bench::MapDecl map;
  // Both slabs rise away from the chara in the middle, one at 50 degrees on the -x side and one at
  // 40 degrees on the +x side, so the two queries differ in steepness and direction.
  map.blocks.push_back(field_bench::MapBox{vmath::Vector3(-6.0f, 0.0f, 0.0f), vmath::Vector3(4.0f, 0.2f, 4.0f),
                                           field_bench::kGroundGroup, vmath::Vector3(0.0f, 0.0f, -50.0f)});
  map.blocks.push_back(field_bench::MapBox{vmath::Vector3(6.0f, 0.0f, 0.0f), vmath::Vector3(4.0f, 0.2f, 4.0f),
                                           field_bench::kGroundGroup, vmath::Vector3(0.0f, 0.0f, 40.0f)});
  MakeBattle(map, {vmath::Vector3(0.0f, 0.0f, 0.0f)});
  EXPECT_GT(FloatOf(Run(CommandBtl::kGetCollisionDistance, {"1", "1.0", "0.0", "-90.0"})), 0.0f);
  // -1 means that no wall was found: the 40 degree slope does not count as one. An unknown chr id
  // gives the same -1, so a caller cannot tell the two apart.
  EXPECT_FLOAT_EQ(FloatOf(Run(CommandBtl::kGetCollisionDistance, {"1", "1.0", "0.0", "90.0"})), -1.0f);
  EXPECT_FLOAT_EQ(FloatOf(Run(CommandBtl::kGetCollisionDistance, {"55", "1.0", "0.0", "0.0"})), -1.0f);
}

}  // namespace
}  // namespace battleflow_command_btl_move_test
