// The field monster: its state machine's frame, request and reset rules, the kind made from the
// status row, the first frames from WaitLoad, release by environment, the frozen field, hit
// reactions, the saved record and its restore (broken records refused), and the battle manager
// running its monsters until they are done.
#include "fieldmap/monster/fieldmap_monster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_environment.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_field_monster_record.h"
#include "tools/field_save_writer/field_save_writer.h"

namespace fieldmap_monster_test {
namespace {

using tenvo::fieldmap::monster::Monster;
using tenvo::fieldmap::monster::StateObject;
using Layout = tenvo::savedata::FieldMonsterRecordLayout;
namespace save = tools::field_save;

// Every monster of a test gets a chara of its own: ids from here on.
constexpr uint32_t kFirstMonsterChr = 9;
// Upper limit of Make calls per test, giving ids 9 to 24. The status row vector reserves the same
// number, so raise both together.
constexpr uint32_t kMonsterCharas = 16;
constexpr float kTwoPi = 6.28318530717958647692f;

// What the plain machine tests see: per call, the state function's view of the machine.
struct Seen {
  std::vector<std::pair<int32_t, int32_t>> changes;
  std::vector<std::pair<int32_t, int32_t>> requests;
  std::vector<bool> firstFrames;
  std::vector<float> times;
  // The default -1 matches no running state, so no request is made unless a test sets it.
  int32_t requestFrom = -1;  // the state that requests 1 on its first frame
};
// The machine takes plain functions, which cannot capture the test, so they reach the current
// fixture through these two globals.
Seen* gSeen = nullptr;
StateObject<Monster>* gMachine = nullptr;

void Observe(Monster*, float) {
  gSeen->firstFrames.push_back(gMachine->IsFirstFrame());
  gSeen->times.push_back(gMachine->GetTime());
  // Requests the change from inside the running state function, the case where switching at once
  // would pull the state away under its own call.
  if (gMachine->GetState() == gSeen->requestFrom && gMachine->IsFirstFrame()) gMachine->ChangeState(1);
}

class MonsterStateObject : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen = &seen_;
    gMachine = &machine_;
    // Just states 0 to 2 get a function, so the tests below must not run into any other.
    for (uint32_t state = 0; state < 3; ++state) machine_.RegisterState(state, &Observe, "s");
    machine_.SetChangeCallback([](Monster*, int32_t from, int32_t to) { gSeen->changes.emplace_back(from, to); });
    machine_.SetRequestCallback([](Monster*, int32_t from, int32_t to) { gSeen->requests.emplace_back(from, to); });
  }
  void TearDown() override {
    gSeen = nullptr;
    gMachine = nullptr;
  }
  Seen seen_;
  // The owner is null, which works because the callbacks here ignore their Monster argument.
  StateObject<Monster> machine_{nullptr};
};

TEST_F(MonsterStateObject, AChangeTakesEffectAtTheNextUpdateWithTimeAndFramesRestarted) {
  seen_.requestFrom = 0;
  machine_.ChangeState(0);
  machine_.Update(0.1f);
  // This time belongs to state 0. The second entry of times below is 0, which shows that the
  // change wiped it.
  machine_.AddTime(0.1f);
  // The request was only recorded: the state ran on in 0.
  EXPECT_EQ(machine_.GetState(), 0);
  EXPECT_EQ(machine_.GetRequestedState(), 1);
  machine_.Update(0.1f);
  EXPECT_EQ(machine_.GetState(), 1);
  EXPECT_EQ(machine_.GetFrames(), 1);
  machine_.AddTime(0.25f);
  machine_.Update(0.1f);
  EXPECT_EQ(seen_.firstFrames, (std::vector<bool>{true, true, false}));
  // The clock moves through AddTime alone: had Update added its own 0.1, the last value would not
  // be exactly 0.25.
  EXPECT_EQ(seen_.times, (std::vector<float>{0.0f, 0.0f, 0.25f}));
  EXPECT_EQ(seen_.changes, (std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {0, 1}}));
}

TEST_F(MonsterStateObject, AResetRequestsTwiceAndReportsTheSameStateAgain) {
  machine_.ChangeState(2);
  machine_.Update(0.0f);
  seen_.requests.clear();
  seen_.changes.clear();
  machine_.ResetState(2);
  // The reset passes through -1, so returning to 2 counts as a change. The state starts over with
  // a first frame and the change callback fires, with -1 as the state it came from.
  EXPECT_EQ(seen_.requests, (std::vector<std::pair<int32_t, int32_t>>{{2, -1}, {-1, 2}}));
  machine_.Update(0.0f);
  EXPECT_EQ(seen_.changes, (std::vector<std::pair<int32_t, int32_t>>{{-1, 2}}));
  EXPECT_TRUE(seen_.firstFrames.back());
}

TEST_F(MonsterStateObject, OutOfRangeRequestsAndTheStackEdgesChangeNothing) {
  machine_.ChangeState(0);
  machine_.Update(0.0f);
  seen_.requests.clear();
  // 34 lies past the valid states. The request is dropped before the callback, and the earlier
  // request stays in place.
  machine_.ChangeState(34);
  EXPECT_TRUE(seen_.requests.empty());
  EXPECT_EQ(machine_.GetRequestedState(), 0);
  EXPECT_EQ(machine_.PopState(), 0);
  for (int i = 0; i < 5; ++i) machine_.PushState(1);
  // The stack holds three entries; the fourth and fifth push are ignored.
  EXPECT_EQ(machine_.machine.depth, 3);
  machine_.Update(0.0f);
  EXPECT_EQ(machine_.GetState(), 1);
  // PopState returns the depth that is left: 2 after one pop from 3, and 0 above, where the stack
  // was already empty.
  EXPECT_EQ(machine_.PopState(), 2);
}

class MonsterTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    std::vector<field_bench::CharaDecl> decls;
    for (uint32_t i = 0; i < kMonsterCharas; ++i) {
      // All charas start at (3, 0, 4), so x 3 or z 4 in the checks below means the monster stands
      // at its spawn point.
      decls.push_back({kFirstMonsterChr + i, tenvo::chara::kCharaKindMonster, {3.0f, 0.0f, 4.0f}});
    }
    DeclareCharas(decls);
    LoadFlatMap();
    EnterField();
  }
  void TearDown() override {
    // The monsters point at charas of the field, so they go before the bench tears it down. A test
    // that hands them to another owner must clear this list.
    for (Monster* monster : monsters_) delete monster;
    FieldBench::TearDown();
  }

  // A monster over a new chara whose status row carries `fieldFlags` and whose setting row is
  // `setting_`.
  Monster* Make(uint32_t fieldFlags = 0, const uint8_t* record = nullptr,
                tenvo::fieldmap::CharaCreateMode mode = tenvo::fieldmap::CharaCreateMode::Immediate) {
    EXPECT_LT(nextChr_, kFirstMonsterChr + kMonsterCharas);
    tenvo::chara::Actor* chara = MakeChara(nextChr_++, mode);
    // A private copy of the row, so the changes below do not reach the shared table or the other
    // monsters.
    statusRows_.push_back(*chara->statusParam);
    statusRows_.back().letters2 = fieldFlags;
    // A monster row whose level follows the setting's drawn offset; 100 HP at every level.
    statusRows_.back().kind = 1;
    statusRows_.back().hpBase = 100;
    // Points into the vector, which is valid as long as it does not grow past its reserved size
    // and move its rows.
    chara->statusParam = &statusRows_.back();
    // All monsters of a test share this setting, so changes meant for a new monster have to be
    // made before Make.
    chara->monsterSetting = &setting_;
    Monster* monster = Monster::NewMonster(chara, record);
    monsters_.push_back(monster);
    return monster;
  }
  // A monster past WaitLoad, standing in Neutral with some HP.
  Monster* MakeNeutral() {
    Monster* monster = Make();
    // Set before the first Update, since a monster with no HP would go to Die instead of Neutral.
    Status(monster)->maxHp = 100;
    Status(monster)->hp = 50;
    // Two frames are needed: the first finds the chara loaded and requests Neutral, the second
    // enters it.
    monster->Update(field_bench::kFrame);
    monster->Update(field_bench::kFrame);
    EXPECT_EQ(monster->GetState(), Monster::kStateNeutral);
    return monster;
  }
  // Runs one frame in `state`.
  static void Enter(Monster* monster, int32_t state) {
    // The request takes effect in the Update that follows, which also runs the state's first
    // frame.
    monster->ChangeState(state);
    monster->Update(field_bench::kFrame);
  }
  static tenvo::battle::Status* Status(Monster* monster) { return monster->chara->battleObject->GetStatus(); }

  tenvo::datatable::MonsterSettingParam setting_{};
  std::vector<tenvo::datatable::StatusParam> statusRows_ = std::vector<tenvo::datatable::StatusParam>();
  std::vector<Monster*> monsters_;
  uint32_t nextChr_ = kFirstMonsterChr;

  // Reserved once so that the rows never move while charas point to them.
  MonsterTest() { statusRows_.reserve(16); }
};

TEST_F(MonsterTest, TheKindComesFromTheStatusRowThrowingWinningOverEscaping) {
  const struct {
    uint32_t flags;
    bool throwing;
    // Pom is also expected to be a Throwing, so the flag 0x2 satisfies both casts. With 0x3 the
    // 0x1 bit wins and gives a plain Throwing; 0x10 alone leaves a Normal.
    bool pom;
  } cases[] = {{0x0, false, false}, {0x1, true, false}, {0x2, true, true}, {0x3, true, false}, {0x10, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Monster* monster = Make(c.flags);
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(dynamic_cast<tenvo::fieldmap::monster::Throwing*>(monster) != nullptr, c.throwing);
    EXPECT_EQ(dynamic_cast<tenvo::fieldmap::monster::Pom*>(monster) != nullptr, c.pom);
    EXPECT_EQ(dynamic_cast<tenvo::fieldmap::monster::Normal*>(monster) != nullptr, !c.throwing);
    EXPECT_TRUE(monster->isMonster);
    EXPECT_NE(monster->chara->charaFlags & Monster::kCharaFlagMonster, 0u);
    EXPECT_FLOAT_EQ(monster->workAttack->rangeScale, 0.9f);
  }
}

// The change callback is a plain function without captures, so the test passes its list through
// this pointer.
std::vector<std::pair<int32_t, int32_t>>* gChanges = nullptr;

TEST_F(MonsterTest, TheFirstUpdatesRunWaitLoadUntilTheCharaIsLoadedThenNeutral) {
  std::vector<std::pair<int32_t, int32_t>> changes;
  gChanges = &changes;
  Monster* monster = Make(0, nullptr, tenvo::fieldmap::CharaCreateMode::DelayLoad);
  ASSERT_FALSE(monster->chara->loaded);
  // Replaces the monster's own change callback, so it has to call OnStateChanged itself to keep
  // the normal handling of a state change.
  monster->stateObject->SetChangeCallback([](Monster* self, int32_t from, int32_t to) {
    gChanges->emplace_back(from, to);
    Monster::OnStateChanged(self, from, to);
  });
  monster->chara->GetTransform()->position = vmath::Vector3(20.0f, 0.0f, 20.0f);
  for (int i = 0; i < 3; ++i) monster->Update(field_bench::kFrame);
  EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{-1, 0}}));
  EXPECT_EQ(monster->GetState(), Monster::kStateWaitLoad);
  // Unloaded, it stands at its spawn point.
  EXPECT_EQ(monster->chara->GetTransform()->position.x, 3.0f);
  ASSERT_TRUE(monster->chara->LoadChara(false, nullptr));
  monster->Update(field_bench::kFrame);
  EXPECT_EQ(monster->stateObject->GetRequestedState(), Monster::kStateNeutral);
  monster->Update(field_bench::kFrame);
  EXPECT_EQ(monster->GetState(), Monster::kStateNeutral);
  EXPECT_EQ(changes.back(), (std::pair<int32_t, int32_t>{0, 1}));
  gChanges = nullptr;
}

TEST_F(MonsterTest, AMonsterIsReleasedOnlyOutsideItsEnvironments) {
  vrx::SceneEnvironment* environment = field_->GetScene()->GetCurrentEnvironment();
  ASSERT_NE(environment, nullptr);
  const struct {
    std::vector<int32_t> ids;
    uint32_t current;
    // With 3 and 5 allowed, environment 4 releases the monster and 3 does not. A 0 in the list,
    // like an empty list, lifts the limit.
    bool released;
  } cases[] = {{{3, 5}, 4, true}, {{3, 5}, 3, false}, {{0, 5}, 4, false}, {{}, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    setting_.environmentIds = c.ids.empty() ? nullptr : c.ids.data();
    setting_.environmentIdCount = static_cast<uint32_t>(c.ids.size());
    // The monster must reach Neutral before its environment changes, so it starts in 3, which is
    // accepted in all four cases.
    environment->id = 3;
    Monster* monster = MakeNeutral();
    environment->id = c.current;
    monster->Update(field_bench::kFrame);
    // The first frame marks the release and requests WaitRelease; the second enters it.
    monster->Update(field_bench::kFrame);
    EXPECT_EQ(monster->released, c.released);
    EXPECT_EQ(monster->GetState() == Monster::kStateWaitRelease, c.released);
    EXPECT_EQ(monster->IsLeaving(), c.released);
  }
}

TEST_F(MonsterTest, FrozenMonstersStopAndAChasingOneGoesBackToNeutral) {
  Monster* chasing = MakeNeutral();
  Enter(chasing, Monster::kStateMoveChase);
  Monster* hit = MakeNeutral();
  hit->inCombat = true;
  hit->Update(field_bench::kFrame);
  const float combatTime = hit->combatTime;
  EXPECT_GT(combatTime, 0.0f);
  scripts_->SetScenarioFlag(Monster::kScenarioMonstersFrozen);
  // The HP runs out while the field is frozen. The monster must not notice before the flag is
  // cleared, when one update is enough to set dying.
  Status(hit)->hp = 0;
  for (int i = 0; i < 3; ++i) {
    chasing->Update(field_bench::kFrame);
    hit->Update(field_bench::kFrame);
  }
  EXPECT_EQ(chasing->GetState(), Monster::kStateNeutral);
  EXPECT_FALSE(hit->dying);
  EXPECT_EQ(hit->GetState(), Monster::kStateNeutral);
  // Compared exactly, because no time at all may be added during the three frozen frames.
  EXPECT_EQ(hit->combatTime, combatTime);
  scripts_->ClearScenarioFlag(Monster::kScenarioMonstersFrozen);
  hit->Update(field_bench::kFrame);
  EXPECT_TRUE(hit->dying);
}

TEST_F(MonsterTest, NoHpSendsItToDieEvenMidAttackAndAForcedStateSkipsDamage) {
  Monster* attacking = MakeNeutral();
  Enter(attacking, Monster::kStateAttackAnime);
  // Any chara will do as the target; the test merely needs one set, to see that dying drops it.
  attacking->target = attacking->chara;
  Status(attacking)->hp = 0;
  attacking->Update(field_bench::kFrame);
  attacking->Update(field_bench::kFrame);
  EXPECT_TRUE(attacking->dying);
  EXPECT_EQ(attacking->GetState(), Monster::kStateDie);
  EXPECT_EQ(attacking->target, nullptr);
  EXPECT_TRUE(attacking->IsLeaving());

  // A flinching hit: Damage, and the monster notices; with a forced state nothing happens.
  for (bool forced : {false, true}) {
    SCOPED_TRACE(forced);
    Monster* monster = MakeNeutral();
    tenvo::battle::Object* object = monster->chara->battleObject;
    // The reaction flag and one received attack together make up a hit that causes a flinch.
    object->hitReactionFlags = tenvo::battle::Object::kReactionHit;
    object->receivedHits[0] = {tenvo::battle::Object::kHitAttack, nullptr};
    object->receivedHitCount = 1;
    if (forced) monster->forcedState = Monster::kStateEscape;
    monster->Update(field_bench::kFrame);
    // The hit is answered once.
    EXPECT_EQ(object->receivedHitCount, 0u);
    monster->Update(field_bench::kFrame);
    // Neutral takes the forced state rather than the damage.
    EXPECT_EQ(monster->GetState(), forced ? Monster::kStateEscape : Monster::kStateDamage);
  }
  // A full stun gauge stuns instead.
  Monster* stunned = MakeNeutral();
  stunned->chara->battleObject->receivedHits[0] = {tenvo::battle::Object::kHitAttack, nullptr};
  stunned->chara->battleObject->receivedHitCount = 1;
  Status(stunned)->stunThreshold = 10;
  // A gauge equal to the threshold is already full; it need not go beyond it.
  Status(stunned)->stunGauge = 10;
  stunned->Update(field_bench::kFrame);
  stunned->Update(field_bench::kFrame);
  EXPECT_EQ(stunned->GetState(), Monster::kStateStun);
}

TEST_F(MonsterTest, ASavedRecordRestoresPlacementYawFlagsAndStatus) {
  Monster* monster = MakeNeutral();
  vrx::Transform* transform = monster->chara->GetTransform();
  transform->position = vmath::Vector3(7.0f, 1.0f, -2.0f);
  // A negative yaw is saved within one turn: -1 becomes 2 pi - 1, about 5.28. The restored facing
  // is -1 again.
  transform->rotation = vmath::Quat::RotationY(-1.0f);
  monster->alerted = true;
  Status(monster)->levelOffset = 12;  // the restored level is the row's base 0 + the saved offset
  Status(monster)->stunGauge = 4;
  // Filled with a marker value, so a byte that SaveRecord leaves alone can be recognised
  // afterwards.
  std::vector<uint8_t> record(Layout::kSize, 0xAB);
  monster->SaveRecord(record.data());
  EXPECT_EQ(tenvo::savedata::ReadRecordField<uint32_t>(record.data(), Layout::kMonsterFlags), Layout::kFlagAlerted);
  EXPECT_EQ(record[Layout::kAreaHash], 0xAB);  // the game-state writer's
  const float yaw = tenvo::savedata::ReadRecordField<float>(record.data(), Layout::kYaw);
  EXPECT_NEAR(yaw, kTwoPi - 1.0f, 1e-4f);

  Monster* restored = Make(0, record.data());
  const vrx::Transform* placed = restored->chara->GetTransform();
  EXPECT_EQ(placed->position.x, 7.0f);
  EXPECT_EQ(placed->previousPosition.z, -2.0f);
  EXPECT_EQ(restored->spawnPos.x, 3.0f);
  EXPECT_EQ(restored->anchorPos.z, 4.0f);
  const vmath::Vector3 facing = vmath::Rotate(placed->rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(std::atan2(facing.x, facing.z), -1.0f, 1e-4f);
  EXPECT_EQ(Status(restored)->level, 12);
  // The saved 50 replaces the full HP that a new monster would start with.
  EXPECT_EQ(Status(restored)->hp, 50);
  EXPECT_EQ(Status(restored)->stunGauge, 0);  // the stun ends

  // On its way home it stands at its spawn point.
  Enter(monster, Monster::kStateReturnAway);
  monster->SaveRecord(record.data());
  EXPECT_EQ(tenvo::savedata::ReadRecordField<uint32_t>(record.data(), Layout::kMonsterFlags), Layout::kFlagReturning);
  // The record was saved with the monster standing at x 7, but the returning flag makes the
  // restore use the spawn point at 3.
  EXPECT_EQ(Make(0, record.data())->chara->GetTransform()->position.x, 3.0f);
}

TEST_F(MonsterTest, ABrokenRecordIsRefusedAndTheMonsterStartsAsANewOne) {
  // Position of hp inside the raw status bytes, used to break that one value and leave the rest
  // sound.
  constexpr size_t kHp = offsetof(tenvo::battle::Status, hp);
  tenvo::battle::Status status;
  status.maxHp = 10;
  status.hp = 5;
  status.levelOffset = 30;
  std::vector<uint8_t> statusBytes(sizeof status);
  std::memcpy(statusBytes.data(), &status, sizeof status);
  const float nan = std::nanf("");
  save::FieldMonsterRecord sound{"bench9", 0, 0, 0xFF, 0xFFFF, 0, {8.0f, 0.0f, 8.0f}, {9.0f, 0.0f, 9.0f}, 0.5f};
  sound.status = statusBytes;
  const struct {
    const char* what;
    // Each case copies the sound record and breaks one value. The first HP case writes the bytes
    // 0B 00 00 00, which is 11 against a maximum of 10.
    save::FieldMonsterRecord record;
  } cases[] = {
      {"nan position", [&] { auto r = sound; r.position[1] = nan; return r; }()},
      {"nan yaw", [&] { auto r = sound; r.yaw = nan; return r; }()},
      {"hp above maximum", [&] { auto r = sound; std::memcpy(r.status.data() + kHp, "\x0B\0\0\0", 4); return r; }()},
      {"negative hp", [&] { auto r = sound; std::memcpy(r.status.data() + kHp, "\xFF\xFF\xFF\xFF", 4); return r; }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    const std::vector<uint8_t> bytes = save::WriteFieldMonsters({c.record});
    Monster* monster = Make(0, bytes.data());
    ASSERT_NE(monster, nullptr);
    // Neither the position, 8 in the record, nor the spawn point, 9, is taken over: one bad value
    // rejects the whole record.
    EXPECT_EQ(monster->chara->GetTransform()->position.x, 3.0f);
    EXPECT_EQ(monster->spawnPos.x, 3.0f);
    EXPECT_NE(Status(monster)->level, 30);
    EXPECT_TRUE(Logged(std::string("fieldmap: the saved record of monster ") + monster->chara->statusParam->name +
                       " is not sound; it starts as a new one"));
  }
  // The same record without damage is accepted, so the refusals above come from the broken values
  // alone.
  const std::vector<uint8_t> bytes = save::WriteFieldMonsters({sound});
  Monster* monster = Make(0, bytes.data());
  EXPECT_EQ(monster->chara->GetTransform()->position.x, 8.0f);
  EXPECT_EQ(Status(monster)->level, 30);
}

TEST_F(MonsterTest, ANewMonstersLevelLiesBetweenItsBoundsInEitherOrder) {
  // Minimum above maximum: the drawn level must still lie from 7 to 9.
  setting_.levelMin = 9;
  setting_.levelMax = 7;
  for (int i = 0; i < 8; ++i) {
    const int32_t level = Status(Make())->level;
    EXPECT_GE(level, 7);
    EXPECT_LE(level, 9);
  }
  setting_.settingFlags = tenvo::datatable::MonsterSettingParam::kSettingNeverTargeted;
  EXPECT_NE(Make()->chara->battleObject->flags & tenvo::battle::Object::kFlagNoFieldHits, 0u);
}

TEST_F(MonsterTest, TheBattleManagerRunsItsMonstersAndFinishesTheReleasedOnes) {
  tenvo::battle::MonsterAreaRecord group;
  battles_.monsterAreas.PushBack(std::move(group));
  Monster* staying = MakeNeutral();
  Monster* leaving = MakeNeutral();
  // Without this, TearDown would delete monsters that the battle manager has already deleted.
  monsters_.clear();  // the battle manager owns them now
  battles_.monsterAreas[0].monsters.PushBack(staying);
  battles_.monsterAreas[0].monsters.PushBack(leaving);
  battles_.deleteFieldMonster = [](Monster* monster) { delete monster; };
  // Kept because the chara is destroyed by the time its absence is checked.
  const uint32_t leavingChr = leaving->chara->chrId;
  leaving->released = true;
  Enter(leaving, Monster::kStateDie);
  // Moves the released monster from its area's group to the released list, where it goes on being
  // updated until it is done.
  battles_.UpdateFieldMonsters(field_bench::kFrame);
  ASSERT_EQ(battles_.monsterAreas[0].monsters.GetCount(), 1u);
  EXPECT_EQ(battles_.monsterAreas[0].monsters[0], staying);
  ASSERT_EQ(battles_.releasedMonsters.GetCount(), 1u);
  // Still on the field while dying; done once it waits for release with its fade over.
  battles_.UpdateFieldMonsters(field_bench::kFrame);
  EXPECT_EQ(battles_.releasedMonsters.GetCount(), 1u);
  leaving->ChangeState(Monster::kStateWaitRelease);
  battles_.UpdateFieldMonsters(field_bench::kFrame);
  battles_.UpdateFieldMonsters(field_bench::kFrame);
  // It fades out over half a second first.
  EXPECT_EQ(battles_.releasedMonsters.GetCount(), 1u);
  // Forty frames outlast the fade. Then the monster leaves the released list and its chara leaves
  // the field.
  Step(40);
  EXPECT_TRUE(battles_.releasedMonsters.IsEmpty());
  EXPECT_EQ(field_->FindChara(leavingChr), nullptr);
  EXPECT_NE(field_->FindChara(staying->chara->chrId), nullptr);
  // The staying monster belongs to the battle manager, so it is freed here and not by TearDown.
  battles_.DeleteFieldMonsters();
}

}  // namespace
}  // namespace fieldmap_monster_test
