// Field monsters moving around their target on a map with a navigation mesh: the throwing kind's
// spot at a distance (and the search work it never keeps), its own way home, the repel objects
// that end attacks, the reach and approach of monsters that do not lead, when a monster counts as
// engaged, and the side step, the step back and the step to a safe point driven through their
// states with the other monsters near the player.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "tenvo/support/field/monster_area_fixture.h"
#include "savedata/savedata_manager.h"

namespace fieldmap_monster_moves_test {
namespace {

using field_bench::kFrame;
using tenvo::chara::Actor;
using tenvo::fieldmap::AiChara;
using tenvo::fieldmap::NaviManager;
using tenvo::fieldmap::monster::Monster;

constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kFirstMonsterId = 20;
constexpr uint32_t kMonsterCharas = 4;
// The reach of every monster here: 0.8 of it is 2, its attack range 2.25 (3.75 when not leading).
constexpr float kReach = 2.5f;
// A pen of walls 0.7 around this point: no step out of it is free.
const vmath::Vector3 kPen(20.0f, 0.0f, 20.0f);

class MonsterMovesTest : public monster_area_test::MonsterAreaFixture {
 protected:
  void SetUp() override {
    MonsterAreaFixture::SetUp();
    // The size names' rows (stroll margin "M" 5, battle size "L" 8) and the camera's view of 45
    // degrees to either side.
    LoadConstantValues({{62, 8}, {63, 6}, {64, 4}, {65, 2}, {66, 12}, {67, 9}, {68, 7}, {69, 5}, {70, 3}, {71, 1},
                        {72, 20}, {101, 45}});
    ASSERT_TRUE(battles_.Initialize());
    std::vector<field_bench::CharaDecl> decls = {{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}}};
    for (uint32_t i = 0; i < kMonsterCharas; ++i) {
      decls.push_back({kFirstMonsterId + i, tenvo::chara::kCharaKindMonster, {0.0f, 0.0f, 10.0f}});
    }
    DeclareCharas(decls);
    field_bench::MapDecl map;
    map.navigation = true;
    for (const float side : {-0.7f, 0.7f}) {
      map.walls.push_back({kPen + vmath::Vector3(side, 1.0f, 0.0f), vmath::Vector3(0.2f, 2.0f, 1.6f),
                           field_bench::kWallGroup});
      map.walls.push_back({kPen + vmath::Vector3(0.0f, 1.0f, side), vmath::Vector3(1.6f, 2.0f, 0.2f),
                           field_bench::kWallGroup});
    }
    LoadFlatMap(map);
    leader_ = Prepare(MakeChara(kLeaderId));
    ASSERT_NE(leader_, nullptr);
    EnterField();
    field_->player.chara = leader_;
    field_->player.supportValue = 1.0f;
    // Searches run when the test says.
    delete field_->naviManager;
    field_->naviManager = new NaviManager(false);
    area_ = AddArea(vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(15.0f, 4.0f, 15.0f), [](vrx::JSONImpl& w) {
      w.WriteString("navi_name", "navi");
      w.WriteString("stroll_margin", "M");
      w.WriteString("btl_radius", "L");
      w.WriteString("btl_width", "L");
      w.WriteString("btl_height", "L");
    });
    area_->BindNavigationPath();
    ASSERT_NE(area_->naviPath, nullptr);
    SetCamera(vmath::Vector3(0.0f, 5.0f, -10.0f), vmath::Vector3(0.0f, 0.0f, 0.0f));
    battles_.monsterAreas.PushBack(tenvo::battle::MonsterAreaRecord{});
    for (float& interval : Game().attackIntervals) interval = 100.0f;
  }
  void TearDown() override {
    battles_.monsterAreas.Clear();
    field_->type6Objects.RemoveAll();
    monsters_.clear();
    MonsterAreaFixture::TearDown();
  }

  // Gives the chara a status row of its own without radii, facing +z.
  Actor* Prepare(Actor* chara) {
    rows_.push_back(std::make_unique<tenvo::datatable::StatusParam>(*chara->statusParam));
    tenvo::datatable::StatusParam& row = *rows_.back();
    row.radius = 0.0f;
    row.mapRadius = 0.0f;
    row.noticeRange = 10.0f;
    row.noticeAngle = 90.0f;
    row.attackReach = kReach;
    row.attackAngle = 90.0f;
    row.attackFrequency = 1.0f;
    row.strollSpeed = 2.0f;
    row.moveSpeed = 4.0f;
    row.turnSpeed = 5.0f;
    chara->statusParam = &row;
    chara->GetTransform()->scale = vmath::Vector3(1.0f, 1.0f, 1.0f);
    chara->GetTransform()->rotation = vmath::Quat::Identity();
    return chara;
  }
  // A monster of the kind the letters give, in the group, past WaitLoad, at `at` facing the
  // leader, alerted and aiming at it.
  Monster* Make(const vmath::Vector3& at, uint32_t fieldFlags = 0) {
    EXPECT_LT(nextChr_, kFirstMonsterId + kMonsterCharas);
    Actor* chara = Prepare(MakeChara(nextChr_++));
    rows_.back()->letters2 = fieldFlags;
    chara->monsterSetting = &setting_;
    chara->monsterArea = area_;
    Place(chara, at);
    monsters_.emplace_back(Monster::NewMonster(chara, nullptr));
    Monster* monster = monsters_.back().get();
    Run(monster, 2);
    EXPECT_EQ(monster->GetState(), Monster::kStateNeutral);
    battles_.monsterAreas[0].monsters.PushBack(monster);
    monster->alerted = true;
    monster->target = leader_;
    monster->targetId = static_cast<int32_t>(kLeaderId);
    return monster;
  }
  // Puts the chara at `at`, facing the leader.
  void Place(Actor* chara, const vmath::Vector3& at) {
    vrx::Transform* transform = chara->GetTransform();
    transform->position = at;
    transform->previousPosition = at;
    const vmath::Vector3 toLeader = Where(leader_) - at;
    transform->rotation = vmath::Quat::RotationY(std::atan2(toLeader.x, toLeader.z));
  }
  static vmath::Vector3 Where(Actor* chara) { return chara->GetTransform()->position; }
  // Frames of the state machine alone, so that the AI's own passes stay out.
  static void Run(Monster* monster, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      monster->stateObject->Update(kFrame);
      monster->stateObject->AddTime(kFrame);
    }
  }
  // Enters `state` afresh (even the current one) and runs its first frame.
  static void Enter(Monster* monster, int32_t state) {
    monster->stateObject->ResetState(state);
    Run(monster);
  }
  static int32_t Requested(const Monster* monster) { return monster->stateObject->GetRequestedState(); }
  static float Apart(const vmath::Vector3& a, const vmath::Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
  }
  tenvo::savedata::GameState& Game() { return tenvo::savedata::Manager::GetInstance()->gameState; }
  NaviManager& Navi() { return *field_->naviManager; }
  bool AllWorksFree() {
    for (uint32_t i = 0; i < NaviManager::kWorkCount; ++i) {
      if (Navi().GetWork(i).state != NaviManager::kStateFree) return false;
    }
    return true;
  }
  // A repel object (a map object of type 6) at `at`; none with null.
  void PutRepelObject(const vmath::Vector3* at) {
    field_->type6Objects.RemoveAll();
    if (at == nullptr) return;
    repel_.GetTransform()->position = *at;
    field_->type6Objects.PushBack(&repel_);
  }

  Actor* leader_ = nullptr;
  tenvo::fieldmap::MonsterAreaActor* area_ = nullptr;
  tenvo::datatable::MonsterSettingParam setting_{};
  std::vector<std::unique_ptr<tenvo::datatable::StatusParam>> rows_;
  std::vector<std::unique_ptr<Monster>> monsters_;
  tenvo::fieldmap::ObjectActor repel_;
  uint32_t nextChr_ = kFirstMonsterId;
};

TEST_F(MonsterMovesTest, AThrowingMonsterWalksToAFreeSpotWithinItsReachThenFacesItsTarget) {
  Monster* monster = Make(vmath::Vector3(0.0f, 0.0f, 1.0f), Monster::kFieldFlagThrowing);
  Enter(monster, Monster::kStateKeepDistance);
  ASSERT_NE(monster->workMove->routeRequest, AiChara::kNoRequest);
  Run(monster, 3);
  EXPECT_EQ(monster->moveStarted, 1) << "waits for the search";
  Navi().RunQueuedWorks();
  Run(monster);
  EXPECT_EQ(monster->stateObject->GetTime(), kFrame) << "the clock restarts once the result is in";
  // The spot lies 2 to 2.5 from the leader, walked to straight; its search work is back.
  tenvo::chara::MoveController* mover = monster->chara->moveController;
  ASSERT_TRUE(mover->IsMoving());
  const float fromLeader = Apart(mover->target, Where(leader_));
  EXPECT_GE(fromLeader, 2.0f - 1e-4f);
  EXPECT_LE(fromLeader, kReach);
  EXPECT_EQ(monster->workMove->routeRequest, AiChara::kNoRequest);
  EXPECT_TRUE(AllWorksFree());
  Run(monster);
  EXPECT_EQ(mover->speedRamp.current, 4.0f) << "at the move speed, no ramp";

  // At the spot it turns to the leader without a turn Ani, then attacks.
  const vmath::Vector3 spot = mover->target;
  Place(monster->chara, spot);
  monster->chara->GetTransform()->rotation = vmath::Quat::RotationY(std::atan2(spot.x, spot.z));  // facing away
  mover->Cancel();
  Run(monster, 2);
  ASSERT_TRUE(monster->chara->turnController->IsTurning());
  EXPECT_EQ(Requested(monster), Monster::kStateKeepDistance);
  monster->chara->turnController->Update(1.0f);
  Run(monster);
  EXPECT_EQ(Requested(monster), Monster::kStateAttack);
}

TEST_F(MonsterMovesTest, TheSpotSearchIsGivenBackWhicheverWayTheMonsterLeavesIt) {
  Monster* monster = Make(vmath::Vector3(0.0f, 0.0f, 1.0f), Monster::kFieldFlagThrowing);
  const struct {
    const char* what;
    void (*leave)(Monster* monster);
  } cases[] = {
      {"the route is cancelled", [](Monster* m) { m->CancelRoute(); }},
      {"the move work is reset", [](Monster* m) { m->workMove->Reset(); }},
      {"another state begins", [](Monster* m) { Enter(m, Monster::kStateAttack); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Enter(monster, Monster::kStateKeepDistance);
    ASSERT_FALSE(AllWorksFree());
    c.leave(monster);
    EXPECT_EQ(monster->workMove->routeRequest, AiChara::kNoRequest);
    // A work given back while queued is freed once its turn comes, never handed out again.
    Navi().RunQueuedWorks();
    EXPECT_TRUE(AllWorksFree());
  }
  // The monster goes with its search under way.
  Enter(monster, Monster::kStateKeepDistance);
  ASSERT_FALSE(AllWorksFree());
  battles_.monsterAreas[0].monsters.Clear();
  monsters_.clear();
  Navi().RunQueuedWorks();
  EXPECT_TRUE(AllWorksFree());
}

TEST_F(MonsterMovesTest, WithoutASpotOrAMeshTheMonsterAttacksAndOnlyItsKindKeepsItsDistance) {
  // The target far off the mesh: no spot is found, and the work goes back with the change.
  Monster* monster = Make(vmath::Vector3(0.0f, 0.0f, 1.0f), Monster::kFieldFlagThrowing);
  Place(leader_, vmath::Vector3(0.0f, 0.0f, 300.0f));
  Enter(monster, Monster::kStateKeepDistance);
  Navi().RunQueuedWorks();
  Run(monster);
  EXPECT_EQ(Requested(monster), Monster::kStateAttack);
  Run(monster);
  EXPECT_TRUE(AllWorksFree());
  Place(leader_, vmath::Vector3(0.0f, 0.0f, 0.0f));
  // Without a mesh it does not stand there for good.
  monster->chara->monsterArea = nullptr;
  Enter(monster, Monster::kStateKeepDistance);
  EXPECT_EQ(Requested(monster), Monster::kStateAttack);
  // A normal monster has no such state: it asks for no spot.
  Monster* normal = Make(vmath::Vector3(0.0f, 0.0f, 1.0f));
  Enter(normal, Monster::kStateKeepDistance);
  EXPECT_EQ(normal->workMove->routeRequest, AiChara::kNoRequest);
  EXPECT_TRUE(AllWorksFree());
}

TEST_F(MonsterMovesTest, AThrowingMonsterSearchesItsWayHomeAndOnlyTurnsToANearLeader) {
  // Nearby but not too close, inside the area, the leader standing still.
  const vmath::Vector3 at(0.0f, 0.0f, 4.0f);
  const struct {
    uint32_t kind;
    int32_t next;
  } cases[] = {{0, Monster::kStateMoveChase}, {Monster::kFieldFlagThrowing, Monster::kStateReturnAway}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Monster* monster = Make(at, c.kind);
    monster->spawnPos = vmath::Vector3(0.0f, 0.0f, 9.0f);
    Enter(monster, Monster::kStateReturnAway);
    EXPECT_TRUE(monster->alerted);
    if (c.kind != 0) {
      // Always by a route: the request first, the walk once it is found.
      ASSERT_NE(monster->workMove->routeRequest, AiChara::kNoRequest);
      Navi().RunQueuedWorks();
      Run(monster);
      EXPECT_EQ(monster->moveStarted, 1);
      EXPECT_TRUE(AllWorksFree());
      ASSERT_TRUE(monster->chara->moveController->IsMoving());
      Run(monster);
    }
    EXPECT_EQ(Requested(monster), c.next);
  }
  // Too close, it keeps its distance; without a mesh it starts for home again.
  Monster* close = monsters_.back().get();
  Place(close->chara, vmath::Vector3(0.0f, 0.0f, 1.0f));
  Run(close);
  EXPECT_EQ(Requested(close), Monster::kStateKeepDistance);
  close->chara->monsterArea = nullptr;
  Place(close->chara, at);
  Enter(close, Monster::kStateReturnAway);
  EXPECT_EQ(Requested(close), Monster::kStateReturnAwayStart);
}

TEST_F(MonsterMovesTest, RepelObjectsEndTheAttackStates) {
  // The monster 10 from the leader: an object 5 beyond either is near it alone.
  const vmath::Vector3 byLeader(0.0f, 0.0f, -5.0f);
  const vmath::Vector3 byMonster(0.0f, 0.0f, 15.0f);
  const struct {
    const char* what;
    int32_t state;
    const vmath::Vector3* object;
    bool pursuit;
    bool leaves;
  } cases[] = {
      {"Attack, by the leader", Monster::kStateAttack, &byLeader, false, true},
      {"Attack, by the leader, back to attack it", Monster::kStateAttack, &byLeader, true, false},
      {"Attack, by the monster", Monster::kStateAttack, &byMonster, false, false},
      {"AttackAnime, by the leader", Monster::kStateAttackAnime, &byLeader, false, true},
      {"AttackAnime, by the monster", Monster::kStateAttackAnime, &byMonster, false, true},
      {"AttackAnime, none", Monster::kStateAttackAnime, nullptr, false, false},
  };
  Monster* monster = Make(vmath::Vector3(0.0f, 0.0f, 10.0f));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PutRepelObject(c.object);
    monster->workAttack->attackCount = 1;
    monster->workAttack->pursuitAttack = c.pursuit;
    // Without its Ani the attack ends on its first frame.
    Enter(monster, c.state);
    const int32_t next = Requested(monster);
    EXPECT_EQ(next == Monster::kStateReturnAwayStart, c.leaves) << next;
    if (c.state == Monster::kStateAttackAnime && !c.leaves) {
      EXPECT_EQ(next, Monster::kStateAttack);
    }
  }
}

TEST_F(MonsterMovesTest, OnlyTheLeadAttackerKeepsToItsOwnReachAndApproach) {
  Monster* monster = Make(vmath::Vector3(0.0f, 0.0f, 10.0f));
  const struct {
    bool lead;
    float range;
    float approach;  // from the leader: 0.7 of the range, 1.5 further when not leading
  } cases[] = {{true, 2.25f, 0.7f * 2.25f}, {false, 3.75f, 0.7f * 3.75f + 1.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lead);
    monster->isLeadAttacker = c.lead;
    EXPECT_FLOAT_EQ(monster->GetAttackRange(), c.range);
    vmath::Vector3 point;
    ASSERT_TRUE(monster->GetApproachPos(&point, 0.0f));
    EXPECT_NEAR(Apart(point, Where(leader_)), c.approach, 0.05f);
  }
}

TEST_F(MonsterMovesTest, AMonsterIsEngagedInItsFightingStatesWhileAFieldBattleRuns) {
  Monster* monster = Make(vmath::Vector3(0.0f, 0.0f, 10.0f));
  const struct {
    int32_t state;
    bool engaged;
  } cases[] = {{Monster::kStateNotice, true},      {Monster::kStateDamage, true},     {Monster::kStateAttack, true},
               {Monster::kStateMoveChase, true},   {Monster::kStateMoveSide, true},   {Monster::kStateMoveBack, true},
               {Monster::kStateMoveSafePos, true}, {Monster::kStateLookPlayer, true}, {Monster::kStateNeutral, false},
               {Monster::kStateAttackAnime, false}, {Monster::kStateStun, false},      {Monster::kStateReturnAway, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    monster->stateObject->RegisterState(static_cast<uint32_t>(c.state), &Monster::StateIdle, nullptr);
    Enter(monster, c.state);
    battles_.engagedMonsters[0] = monster->chara;
    battles_.engagedMonsterCount = 1;
    EXPECT_EQ(monster->IsEngaged(), c.engaged);
    battles_.engagedMonsterCount = 0;
    EXPECT_FALSE(monster->IsEngaged()) << "no field battle";
  }
}

TEST_F(MonsterMovesTest, ASideStepGoesAwayFromTheNearestMonsterOnTheSameTargetThenAttacks) {
  // The stepping monster stands 3 in front of the leader, the other 3 to one side of it.
  const struct {
    const char* what;
    float otherX;
    uint32_t mask;
  } cases[] = {{"the other on +x", 3.0f, 0xD000000u}, {"the other on -x", -3.0f, 0x1C0u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    monsters_.clear();
    battles_.monsterAreas[0].monsters.Clear();
    nextChr_ = kFirstMonsterId;
    Monster* monster = Make(vmath::Vector3(0.0f, 0.0f, 3.0f));
    Monster* other = Make(vmath::Vector3(c.otherX, 0.0f, 0.0f));
    ASSERT_TRUE(other->IsActive());
    Enter(monster, Monster::kStateMoveSide);
    EXPECT_EQ(monster->workMove->standDirMask, c.mask);
    tenvo::chara::MoveController* mover = monster->chara->moveController;
    ASSERT_TRUE(mover->IsMoving());
    EXPECT_GT(Apart(mover->target, Where(other->chara)), Apart(Where(monster->chara), Where(other->chara)));
    // On the way, the target in sight: the attack, unless the leader stands by a repel object.
    const vmath::Vector3 byLeader(0.0f, 0.0f, -5.0f);
    const struct {
      const vmath::Vector3* object;
      int32_t next;
    } onTheWay[] = {{&byLeader, Monster::kStateReturnAwayStart}, {nullptr, Monster::kStateAttackAnime}};
    for (const auto& step : onTheWay) {
      PutRepelObject(step.object);
      Run(monster);
      EXPECT_EQ(Requested(monster), step.next);
      monster->ChangeState(Monster::kStateMoveSide);
    }
    // Stopped short: back to Attack, and the step's side is forgotten.
    mover->Cancel();
    Run(monster);
    EXPECT_EQ(Requested(monster), Monster::kStateAttack);
    Run(monster);
    EXPECT_EQ(monster->workMove->standDirMask, 0u);
  }
}

TEST_F(MonsterMovesTest, AStepBackKeepsTheAttackRangeFromTheTargetOrSideStepsWhenPennedIn) {
  Monster* monster = Make(vmath::Vector3(0.0f, 0.0f, 1.0f));
  Enter(monster, Monster::kStateMoveBack);
  tenvo::chara::MoveController* mover = monster->chara->moveController;
  ASSERT_TRUE(mover->IsMoving());
  // The attack range (3.75) less the 1 the monster stands off, at the stroll speed.
  EXPECT_NEAR(Apart(mover->target, Where(leader_)), 2.75f, 0.05f);
  EXPECT_EQ(monster->workMove->targetPos.z, mover->target.z);
  EXPECT_TRUE(monster->workMove->targetPosValid);
  EXPECT_EQ(mover->speed, 2.0f);
  // Moving with the target in sight it attacks at once; stopped it decides again in Attack.
  EXPECT_EQ(Requested(monster), Monster::kStateAttackAnime);
  monster->ChangeState(Monster::kStateMoveBack);
  mover->Cancel();
  Run(monster);
  EXPECT_EQ(Requested(monster), Monster::kStateAttack);

  // With the target penned in no spot is free: a side step 70 percent of the time, else Attack.
  Place(leader_, kPen);
  Place(monster->chara, kPen + vmath::Vector3(0.0f, 0.0f, 0.4f));
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    battles_.random.seed(seed);
    std::mt19937 copy(seed);
    Enter(monster, Monster::kStateMoveBack);
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(Requested(monster), copy() % 100 > 29 ? Monster::kStateMoveSide : Monster::kStateAttack);
  }
}

TEST_F(MonsterMovesTest, AStuckMonsterStepsToASafePointOrWatchesThePlayerWhenNoneIsFree) {
  Monster* monster = Make(vmath::Vector3(0.0f, 0.0f, 5.0f));
  // Safe points are looked for on one field tick in eleven per monster.
  battles_.fieldTick = 11 - static_cast<int32_t>(monster->chara->chrId % 11);
  Enter(monster, Monster::kStateMoveSafePos);
  tenvo::chara::MoveController* mover = monster->chara->moveController;
  ASSERT_TRUE(mover->IsMoving());
  EXPECT_EQ(Requested(monster), Monster::kStateMoveSafePos);
  mover->Cancel();
  Run(monster);
  EXPECT_EQ(Requested(monster), Monster::kStateMoveChase);

  Place(monster->chara, kPen);
  Enter(monster, Monster::kStateMoveSafePos);
  EXPECT_FALSE(mover->IsMoving());
  EXPECT_EQ(Requested(monster), Monster::kStateLookPlayer);
}

}  // namespace
}  // namespace fieldmap_monster_moves_test
