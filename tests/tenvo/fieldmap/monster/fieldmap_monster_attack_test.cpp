// Field monster attacks, hits and turn battles: the lead attacker's first attack, the warning
// flash and the homing window, one hard attack at a time and never two in a row, the throwing
// kind's step away, the escaping kind's escape, stuns and deaths that keep the monster alerted,
// the turn battle's hand-over and the row without attacks per second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace fieldmap_monster_attack_test {
namespace {

using tenvo::battle::Object;
using tenvo::fieldmap::monster::Monster;

// Drives field monsters through their attack, stun, death, escape and turn battle states against a
// leader at the origin. Make builds a monster with its own status row and leaves it neutral; Enter
// and Run then step its state machine alone, so a test can read the state it asks for next. Tests
// that need the monster's own decisions call its Update, and those that need fades or ending
// animations call Step. Constant rows and scripts have to be loaded before the state that reads
// them is entered.
constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kFirstMonsterId = 20;
// The number of monster charas declared up front, and so the most a test can make unless it winds
// nextChr_ back. The turn battle table uses up all eight.
constexpr uint32_t kMonsterCharas = 8;
constexpr float kFrame = field_bench::kFrame;
// Scenario flags raised by the test's own script functions, so that a call to them can be seen
// from outside.
constexpr uint32_t kFlashStartFlag = 3100;
constexpr uint32_t kFlashEndFlag = 3101;

class MonsterAttackTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // Reports of rows without attacks are made once per row and remembered outside the fixture.
    // Clearing them here and in TearDown keeps one test from swallowing another's message.
    tenvo::fieldmap::monster::ResetAttackFrequencyReports();
    ASSERT_TRUE(battles_.Initialize());
    std::vector<field_bench::CharaDecl> decls = {
        {kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, {}, ""}};
    // Monsters get consecutive ids from kFirstMonsterId on, which Make hands out in order. The
    // listed animation functions are the ones their states start.
    for (uint32_t i = 0; i < kMonsterCharas; ++i) {
      decls.push_back({kFirstMonsterId + i, tenvo::chara::kCharaKindMonster, {0.0f, 0.0f, 20.0f}, false, false,
                       {"AniFieldAttack", "AniBtlDamage", "AniBtlStun", "AniBtlStunEnd", "AniBtlDead", "AniBtlEscape"},
                       ""});
    }
    DeclareCharas(decls);
    LoadFlatMap();
    leader_ = MakeChara(kLeaderId);
    ASSERT_NE(leader_, nullptr);
    EnterField();
    field_->player.chara = leader_;
    // One empty area record, into which Make puts its monsters so that the manager finds them as a
    // group.
    battles_.monsterAreas.PushBack(tenvo::battle::MonsterAreaRecord{});
    rows_.reserve(kMonsterCharas);
  }
  void TearDown() override {
    // The area holds plain pointers, so it is emptied before the monsters are deleted. The
    // monsters in turn go before the bench, which made their charas.
    battles_.monsterAreas.Clear();
    for (Monster* monster : monsters_) delete monster;
    tenvo::fieldmap::monster::ResetAttackFrequencyReports();
    FieldBench::TearDown();
  }

  // A monster in the group, past WaitLoad, facing the leader at `distance`, aiming at it.
  Monster* Make(uint32_t fieldFlags = 0, float distance = 20.0f) {
    // Past the last declared id there is no chara to make; the check names the cause before the
    // failure that would follow.
    EXPECT_LT(nextChr_, kFirstMonsterId + kMonsterCharas);
    tenvo::chara::Actor* chara = MakeChara(nextChr_++);
    // Each monster gets a copy of its row, so a test can change letters or frequency without
    // touching the others.
    rows_.push_back(std::make_unique<tenvo::datatable::StatusParam>(*chara->statusParam));
    tenvo::datatable::StatusParam& row = *rows_.back();
    row.letters2 = fieldFlags;
    // With a reach of 2, the default distance of 20 is far out of reach; tests that want a close
    // target pass a distance or call Place.
    row.attackReach = 2.0f;
    row.attackAngle = 60.0f;
    row.attackFrequency = 1.0f;
    row.flashTime = 0.5f;
    row.turnSpeed = 10.0f;
    row.escapeDelay = 2.0f;
    chara->statusParam = &row;
    // The settings are shared, unlike the row: a change to setting_ reaches every monster of the
    // test.
    chara->monsterSetting = &setting_;
    chara->GetTransform()->scale = vmath::Vector3(1.0f, 1.0f, 1.0f);
    Place(chara, vmath::Vector3(0.0f, 0.0f, distance));
    Monster* monster = Monster::NewMonster(chara, nullptr);
    monsters_.push_back(monster);
    Status(monster)->maxHp = 100;
    Status(monster)->hp = 100;
    // HP is filled in before the first frame, so that the monster does not start out with none.
    // Two frames then take it through loading to neutral.
    Run(monster, 2);
    EXPECT_EQ(monster->GetState(), Monster::kStateNeutral);
    battles_.monsterAreas[0].monsters.PushBack(monster);
    // Targets are normally picked by the AI, which Run leaves out, so the target is set by hand.
    monster->target = leader_;
    return monster;
  }
  static void Place(tenvo::chara::Actor* chara, const vmath::Vector3& position) {
    vrx::Transform* transform = chara->GetTransform();
    transform->position = position;
    // Both positions are set, so the jump does not look like movement made within one frame.
    transform->previousPosition = position;
    // Facing the leader at the origin.
    transform->rotation = vmath::Quat::RotationY(position.z > 0.0f ? 3.14159265f : 0.0f);
  }
  // Frames of the monster's state machine alone, so that the AI's own passes stay out.
  static void Run(Monster* monster, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      // The clock advances after the update, so the time read before a call to Run is the time
      // that its first update sees.
      monster->stateObject->Update(kFrame);
      monster->stateObject->AddTime(kFrame);
    }
  }
  // The change takes effect in the frame that follows. Afterwards GetRequestedState tells which
  // state the entered one wants next.
  static void Enter(Monster* monster, int32_t state) {
    monster->ChangeState(state);
    Run(monster);
  }
  static tenvo::battle::Status* Status(Monster* monster) { return monster->chara->battleObject->GetStatus(); }
  tenvo::savedata::GameState& Game() { return tenvo::savedata::Manager::GetInstance()->gameState; }
  // Constant rows of (id, first, second).
  void LoadPairs(const std::vector<std::vector<int32_t>>& rows) {
    // Each inner vector must hold three values; they are read without a check and fill a 12-byte
    // row at offsets 0, 4 and 8.
    std::vector<table_test::Row> built;
    for (const auto& r : rows) {
      built.push_back(table_test::Row()
                          .U32(0, static_cast<uint32_t>(r[0]))
                          .U32(4, static_cast<uint32_t>(r[1]))
                          .U32(8, static_cast<uint32_t>(r[2])));
    }
    LoadRows(tenvo::datatable::kHolderConstantValue, "ConstantValue", 12, built);
  }

  tenvo::chara::Actor* leader_ = nullptr;
  tenvo::datatable::MonsterSettingParam setting_{};
  // Owns the rows the charas point to. They are allocated one by one, so their addresses hold when
  // the vector grows.
  std::vector<std::unique_ptr<tenvo::datatable::StatusParam>> rows_;
  // Owned by the fixture and deleted in TearDown. A test that deletes a monster itself must take
  // it out of here first.
  std::vector<Monster*> monsters_;
  uint32_t nextChr_ = kFirstMonsterId;
};

TEST_F(MonsterAttackTest, OnlyALeadAttackerWithNoAttacksYetAttacksAtOnceOutOfReach) {
  const struct {
    bool lead;
    int32_t attackCount;
    bool attacks;
  } cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lead << " " << c.attackCount);
    Monster* monster = Make();
    monster->isLeadAttacker = c.lead;
    Enter(monster, Monster::kStateAttack);
    // The work data is changed between two entries, so the second entry, whose request is checked
    // below, starts with the count of the case.
    monster->workAttack->attackCount = c.attackCount;
    monster->ChangeState(Monster::kStateAttack);
    Run(monster);
    EXPECT_EQ(monster->stateObject->GetRequestedState() == Monster::kStateAttackAnime, c.attacks);
    // Every attack draws a finite interval of its own.
    EXPECT_GT(monster->workAttack->attackInterval, 0.0f);
    EXPECT_TRUE(std::isfinite(monster->workAttack->attackInterval));
  }
}

TEST_F(MonsterAttackTest, TheFlashRunsFromItsLeadForItsLengthAndTheAttackTurnsDangerousOnTheWay) {
  // Both values are milliseconds. The flash starts 200 before the row's flash time, 0.5 - 0.2 =
  // 0.3 s, and lasts 300, ending at 0.6 s.
  LoadConstantValues({{87, 200}, {88, 300}});
  // The flash functions are the resident "btlcom" script's: each sets a flag of its own.
  WriteScript("ani/btlcom", "function OnFieldAttackFlashStart\n  push " + std::to_string(kFlashStartFlag) +
                                "\n  command 0 1 1\n  drop_values 1\n  return\nfunction OnFieldAttackFlashEnd\n  push " +
                                std::to_string(kFlashEndFlag) + "\n  command 0 1 1\n  drop_values 1\n  return\n");
  // The script has to be resident before the attack starts, or the flash would find no function to
  // call.
  ASSERT_NE(scripts_->LoadScript("ani/btlcom", tenvo::script::kOwnerKeyAny, tenvo::script::ScriptKind::kResident, false),
            nullptr);
  Monster* monster = Make();
  Enter(monster, Monster::kStateAttackAnime);
  ASSERT_TRUE(monster->chara->IsAniRunning(tenvo::chara::Actor::ANI_THREAD_0, "AniFieldAttack"));
  float started = -1.0f;
  float ended = -1.0f;
  float dangerous = -1.0f;
  for (int i = 0; i < 60; ++i) {
    // Taken before the frame runs, so t is the time the update decided on, not the one it left
    // behind.
    const float t = monster->stateObject->GetTime();
    Run(monster);
    // flashStep goes from 0 to 1 when the flash starts and to 2 when it ends. The negative start
    // values make each time record its first frame alone.
    if (started < 0.0f && monster->workAttack->flashStep >= 1) started = t;
    if (ended < 0.0f && monster->workAttack->flashStep == 2) ended = t;
    if (dangerous < 0.0f && monster->workAttack->hitWindowOpen) dangerous = t;
  }
  // Each happens on the first frame past its time.
  EXPECT_GT(started, 0.3f);
  // Strictly later than the mark, and by no more than one frame: the first frame past it.
  EXPECT_LE(started, 0.3f + kFrame);
  EXPECT_GT(ended, 0.6f);
  EXPECT_LE(ended, 0.6f + kFrame);
  EXPECT_GT(dangerous, 0.405f);
  EXPECT_LE(dangerous, 0.405f + kFrame);
  EXPECT_TRUE(scripts_->GetScenarioFlag(kFlashStartFlag));
  EXPECT_TRUE(scripts_->GetScenarioFlag(kFlashEndFlag));
  // No complaint about a missing function means both calls found their target in the script.
  EXPECT_FALSE(Logged("Ani関数が見つかりません"));
  // Dangerous and close in front of the leader, the attack threatens it.
  Place(monster->chara, vmath::Vector3(0.0f, 0.0f, 1.5f));
  // 1.5 is within the reach of 2 that Make sets, and 9 is well outside it.
  EXPECT_TRUE(monster->IsAttackThreatening(leader_));
  Place(monster->chara, vmath::Vector3(0.0f, 0.0f, 9.0f));
  EXPECT_FALSE(monster->IsAttackThreatening(leader_));
}

TEST_F(MonsterAttackTest, HomingRampsUpAndDownOverTheEdgesOfItsWindow) {
  Monster* monster = Make();
  monster->workAttack->homingStart = 0.1f;
  monster->workAttack->homingEnd = 0.9f;
  // At strength 1 the weight tops out at 1, so the ramps can be read directly.
  monster->workAttack->homingStrength = 1.0f;
  const struct {
    float t;
    float weight;
  } cases[] = {{0.05f, 0.0f}, {0.1f, 0.0f}, {0.2f, 0.5f}, {0.3f, 1.0f}, {0.5f, 1.0f},
               {0.7f, 1.0f},  {0.8f, 0.5f}, {0.9f, 0.0f}, {0.95f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    // The weight climbs from 0 at 0.1 to 1 at 0.3 and falls again from 0.7 to 0.9. At 0.2 it is
    // (0.2 - 0.1) / 0.2 = 0.5, and 0.8 mirrors it. On both ends of the window and outside it the
    // weight is 0.
    EXPECT_NEAR(monster->HomingWeight(c.t), c.weight, 1e-5f);
  }
}

TEST_F(MonsterAttackTest, OneHardAttackAtATimeNearThePlayerAndNeverTwoInARow) {
  // Every candidate attack of the first set is hard.
  LoadConstantValues({{93, 100}, {94, 100}});
  Monster* first = Make(0, 3.0f);
  Monster* second = Make(0, 4.0f);
  Enter(first, Monster::kStateAttackAnime);
  EXPECT_TRUE(first->workAttack->isHardAttack);
  EXPECT_EQ(first->workAttack->hardAttackStreak, 1);
  // No flash for a hard attack.
  Run(first, 50);
  // Fifty frames are more than 0.8 s, well past the row's flash time of 0.5 s, so a flash would
  // have shown by now.
  EXPECT_EQ(first->workAttack->flashStep, 0);
  Enter(second, Monster::kStateAttackAnime);
  // The chance is certain, yet the second monster gets a normal attack, because the first one's
  // hard attack is still running.
  EXPECT_FALSE(second->workAttack->isHardAttack);

  // The next attack of the same monster is a normal one, the one after may be hard again.
  const bool expected[] = {false, true, false};
  for (bool hard : expected) {
    Enter(first, Monster::kStateAttack);
    // Each round passes through the attack state again, since the kind of attack is chosen anew on
    // entering the animation. The streak of 1 blocks the next hard attack, and the normal one in
    // between clears it.
    Enter(first, Monster::kStateAttackAnime);
    EXPECT_EQ(first->workAttack->isHardAttack, hard);
  }
  // Against another target than the leader, or with the row's 'H', none is hard.
  Monster* third = Make(Monster::kStatusNoHardAttack, 5.0f);
  // The letter is read from letters. The cast is allowed because the row is the fixture's own,
  // non-const copy.
  const_cast<tenvo::datatable::StatusParam*>(third->chara->statusParam)->letters = Monster::kStatusNoHardAttack;
  Enter(third, Monster::kStateAttackAnime);
  // The first monster's last attack was a normal one, so no running hard attack holds this one
  // back; the letter does.
  EXPECT_FALSE(third->workAttack->isHardAttack);
}

TEST_F(MonsterAttackTest, AThrowingMonsterStepsAwayFromACloseTargetOrWhenItCannotSeeIt) {
  // The elapsed intervals are set far beyond what a frequency of 1 would draw, so waiting for the
  // next attack plays no part.
  for (float& interval : Game().attackIntervals) interval = 100.0f;
  bool keptDistance = false;
  bool attacked = false;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    // At close range the choice between stepping away and attacking is random. Fixed seeds make it
    // repeatable, and over the six of them both outcomes have to turn up.
    battles_.random.seed(seed);
    Monster* monster = Make(Monster::kFieldFlagThrowing, 1.0f);
    // A count of 1 rules out the immediate first attack of a lead attacker.
    monster->workAttack->attackCount = 1;
    Enter(monster, Monster::kStateAttack);
    const int32_t next = monster->stateObject->GetRequestedState();
    ASSERT_TRUE(next == Monster::kStateKeepDistance || next == Monster::kStateAttackAnime) << next;
    keptDistance |= next == Monster::kStateKeepDistance;
    attacked |= next == Monster::kStateAttackAnime;
    // The monster leaves both lists before it is deleted, or TearDown would delete it again and
    // the area would keep a dead pointer. Winding the id back keeps six rounds within the eight
    // declared charas.
    monsters_.pop_back();
    battles_.monsterAreas[0].monsters.Clear();
    delete monster;
    nextChr_ = kFirstMonsterId;
  }
  EXPECT_TRUE(keptDistance);
  EXPECT_TRUE(attacked);

  // Farther than 0.8 of the reach it attacks as soon as it sees the target.
  Monster* far = Make(Monster::kFieldFlagThrowing, 1.8f);
  far->workAttack->attackCount = 1;
  Enter(far, Monster::kStateAttack);
  EXPECT_EQ(far->stateObject->GetRequestedState(), Monster::kStateAttackAnime);

  // Noticing the party or turning for home, it keeps its distance from a close target at once.
  for (int32_t state : {Monster::kStateNotice, Monster::kStateReturnAwayStart}) {
    SCOPED_TRACE(state);
    Monster* close = Make(Monster::kFieldFlagThrowing, 1.0f);
    Enter(close, state);
    EXPECT_EQ(close->stateObject->GetRequestedState(), Monster::kStateKeepDistance);
    Monster* away = Make(Monster::kFieldFlagThrowing, 3.0f);
    Enter(away, state);
    EXPECT_NE(away->stateObject->GetRequestedState(), Monster::kStateKeepDistance);
  }
}

TEST_F(MonsterAttackTest, AnAlertedPomEscapesAfterItsDelayAndStopsBeingActiveBeforeItStopsBeingTargetable) {
  Monster* pom = Make(Monster::kFieldFlagPom);
  Enter(pom, Monster::kStateMoveChase);
  pom->alerted = true;
  // Armed by the alert, it is sent to escape once its delay has passed, in the middle of a chase.
  for (int i = 0; i < 119; ++i) pom->Update(kFrame);
  EXPECT_EQ(pom->forcedState, Monster::kNoForcedState);
  pom->Update(kFrame);
  pom->Update(kFrame);
  EXPECT_EQ(pom->forcedState, Monster::kStateEscape);

  Enter(pom, Monster::kStateEscape);
  EXPECT_NE(pom->chara->battleObject->flags & Monster::kObjectEscaping, 0u);
  // With the frame inside Enter this makes 29 frames, still active. Four more make 33, so the
  // monster turns inactive at around half a second.
  Run(pom, 28);
  EXPECT_TRUE(pom->IsActive());
  Run(pom, 4);
  EXPECT_FALSE(pom->IsActive());
  EXPECT_TRUE(pom->IsTargetable());
  // The escape animation ends: WaitRelease fades it out, targetable until the fade has ended.
  EndAniFunctions(true);
  // From here the whole bench steps, as the ending animation and the fade are not driven by the
  // state machine alone.
  Step(5);
  EXPECT_EQ(pom->GetState(), Monster::kStateWaitRelease);
  EXPECT_TRUE(pom->IsTargetable());
  Step(40);
  EXPECT_FALSE(pom->IsTargetable());
  EndAniFunctions(false);
}

TEST_F(MonsterAttackTest, StunnedAndDyingMonstersStayAlertedAndInCombat) {
  // The larger value comes first on purpose: taken as minimum and maximum unsorted, 3 and 1 would
  // be an empty range.
  LoadPairs({{79, 3, 1}});
  Monster* stunned = Make();
  Monster* dying = Make();
  for (Monster* monster : {stunned, dying}) {
    monster->alerted = true;
    monster->inCombat = true;
  }
  Object* object = stunned->chara->battleObject;
  Status(stunned)->stunThreshold = 5;
  // The gauge stands at its threshold, and a received hit is recorded with it. The other monster
  // simply has no HP left.
  Status(stunned)->stunGauge = 5;
  object->receivedHits[0] = {Object::kHitAttack, nullptr};
  object->receivedHitCount = 1;
  Status(dying)->hp = 0;
  for (Monster* monster : {stunned, dying}) {
    monster->Update(kFrame);
    monster->Update(kFrame);
    EXPECT_TRUE(monster->alerted);
    EXPECT_TRUE(monster->inCombat);
    // The target is dropped even though the alert and the combat flag stay.
    EXPECT_EQ(monster->target, nullptr);
  }
  EXPECT_EQ(stunned->GetState(), Monster::kStateStun);
  EXPECT_EQ(dying->GetState(), Monster::kStateDie);
  // The stun lasts between the row's values, in whichever order they come.
  EXPECT_GE(stunned->stunLength, 1.0f);
  EXPECT_LE(stunned->stunLength, 3.0f);
  // Its clock stands while the battle holds it.
  object->flags |= Monster::kObjectStunPaused;
  const float stunTime = stunned->stunTime;
  Run(stunned, 10);
  EXPECT_EQ(stunned->stunTime, stunTime);
  object->flags &= ~Monster::kObjectStunPaused;
  // The conversion to int cuts off a part of a frame, and the state change needs a frame of its
  // own; the two extra frames cover both.
  Run(stunned, static_cast<int>(stunned->stunLength * 60.0f) + 2);
  EXPECT_EQ(stunned->GetState(), Monster::kStateStunEnd);
}

TEST_F(MonsterAttackTest, WithoutTheStunRowAStunLastsTwoSeconds) {
  Monster* monster = Make();
  Enter(monster, Monster::kStateStun);
  // No constant row is loaded in this test, so the length is the built-in one.
  EXPECT_EQ(monster->stunLength, 2.0f);
}

TEST_F(MonsterAttackTest, TheEndOfATurnBattleSendsTheMonsterWhereItsSettingsAndTheBattleSay) {
  const uint32_t E = Monster::kStatusCorpse;
  const struct {
    const char* what;
    uint16_t afterBattleMode;
    uint32_t letters;
    int32_t hp;
    bool joins;
    uint32_t objectFlags;
    int32_t state;
    bool pursues;
  } cases[] = {
      {"settles as a corpse", 1, E, 0, true, 0, Monster::kStateDead, false},
      {"settles and fades", 1, 0, 0, true, 0, Monster::kStateWaitRelease, false},
      {"settles alive", 1, 0, 40, true, 0, Monster::kStateNeutral, false},
      {"killed", 0, E, 0, true, 0, Monster::kStateWaitRelease, false},
      {"dies on the field", 0, 0, 40, true, Monster::kObjectDiesOnField, Monster::kStateTurnBattle, false},
      {"resumes stunned", 0, 0, 40, true, Monster::kObjectResumesStunned, Monster::kStateStunEnd, true},
      {"resumes the chase", 0, 0, 40, true, 0, Monster::kStateMoveChase, true},
      {"did not join", 0, 0, 40, false, 0, Monster::kStateNeutral, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The settings are shared, but the monsters of earlier cases are not run again within this
    // loop, so changing the mode does not disturb them.
    setting_.afterBattleMode = c.afterBattleMode;
    Monster* monster = Make();
    const_cast<tenvo::datatable::StatusParam*>(monster->chara->statusParam)->letters = c.letters;
    // The battle is marked active before the monster enters and cleared after it has left, as the
    // manager would have it around the two calls.
    battles_.turnBattleActive = 1;
    monster->EnterTurnBattle(c.joins);
    Run(monster);
    EXPECT_EQ(monster->GetState(), c.joins ? Monster::kStateTurnBattle : Monster::kStateWaitTurnBattleEnd);
    // HP and object flags are set between entering and leaving, standing for the outcome of the
    // battle. LeaveTurnBattle reads them to choose the next state.
    Status(monster)->hp = c.hp;
    monster->chara->battleObject->flags |= c.objectFlags;
    monster->LeaveTurnBattle(true);
    battles_.turnBattleActive = 0;
    // It comes back into view, whatever comes next.
    EXPECT_EQ(monster->chara->colorLayers.alphaTween.target, 1.0f);
    Run(monster);
    // In mode 1 the battle settles matters: HP 0 gives a corpse with the letter and a fade without
    // it. In mode 0 HP 0 fades out even with the letter, and with HP left the object flags decide.
    EXPECT_EQ(monster->GetState(), c.state);
    EXPECT_EQ(monster->alerted, c.pursues);
    EXPECT_EQ(monster->inCombat, c.pursues);
    // The two outcome flags are used up by the return, so they cannot steer the next battle.
    EXPECT_EQ(monster->chara->battleObject->flags & (Monster::kObjectDiesOnField | Monster::kObjectResumesStunned), 0u);
    EXPECT_EQ(monster->chara->charaFlags & tenvo::chara::Actor::kCharaFlagDisable, 0u);
  }
  // Back on the field with HP 0, the monster dies there and asks for its drops.
  Monster* fallen = monsters_[4];
  EXPECT_EQ(Status(fallen)->hp, 0);
  Status(fallen)->sepithDrop[0] = 2;
  fallen->Update(kFrame);
  fallen->Update(kFrame);
  EXPECT_EQ(fallen->GetState(), Monster::kStateDie);
  EXPECT_GT(fallen->chara->battleObject->lastSepith[0], 0);
  EXPECT_NE(fallen->chara->battleObject->dropFlags & tenvo::battle::Object::kDroppedItems, 0u);
}

TEST_F(MonsterAttackTest, TheBattleManagerHandsItsMonstersIntoAndOutOfTheTurnBattle) {
  Monster* contact = Make();
  Monster* fighting = Make();
  Monster* bystander = Make();
  // Three ways to be affected: the first monster is passed to the start, this one is a combatant
  // of the field battle, and the third merely stands in the same area.
  battles_.fieldBattle->combatants[0].monster = fighting;
  ASSERT_TRUE(battles_.TurnBattleStart(contact->chara, 0, tenvo::battle::Manager::TurnBattleStartFlag::kContact));
  for (Monster* monster : {contact, fighting, bystander}) Run(monster);
  EXPECT_EQ(contact->GetState(), Monster::kStateTurnBattle);
  EXPECT_EQ(fighting->GetState(), Monster::kStateTurnBattle);
  EXPECT_EQ(bystander->GetState(), Monster::kStateWaitTurnBattleEnd);
  battles_.TurnBattleEnd();
  for (Monster* monster : {contact, fighting, bystander}) Run(monster);
  // With HP left and no outcome flags the contact monster takes up the chase, while the bystander
  // goes back to neutral.
  EXPECT_EQ(contact->GetState(), Monster::kStateMoveChase);
  EXPECT_EQ(bystander->GetState(), Monster::kStateNeutral);
  // The slot is a plain pointer and is emptied before TearDown deletes the monster.
  battles_.fieldBattle->combatants[0] = {};
}

TEST_F(MonsterAttackTest, AMonsterThatStaysAwayAfterABattleItDidNotJoinStaysFadedOut) {
  setting_.settingFlags = tenvo::datatable::MonsterSettingParam::kSettingNoReturn;
  Monster* monster = Make();
  monster->EnterTurnBattle(false);
  Run(monster);
  // Time for the fade-out to finish, after which the chara is disabled.
  Step(40);
  monster->LeaveTurnBattle(true);
  Run(monster);
  // Leaving normally brings a monster back into view and into another state. With the no-return
  // setting it stays in the waiting state, disabled.
  EXPECT_EQ(monster->GetState(), Monster::kStateWaitTurnBattleEnd);
  EXPECT_NE(monster->chara->charaFlags & tenvo::chara::Actor::kCharaFlagDisable, 0u);
}

TEST_F(MonsterAttackTest, ARowWithoutAttacksPerSecondNeverAttacksByItsIntervalAndIsReportedOnce) {
  Monster* monster = Make();
  Monster* twin = Make();
  auto* row = const_cast<tenvo::datatable::StatusParam*>(monster->chara->statusParam);
  row->attackFrequency = 0.0f;
  // Both monsters now share one row, so the single report expected below shows that reports are
  // counted by row, not by monster.
  twin->chara->statusParam = row;
  ClearLog();
  for (Monster* m : {monster, twin}) {
    Enter(m, Monster::kStateAttack);
    // One over a frequency of zero would be infinite; the largest finite float stands in for it,
    // and no elapsed time gets there.
    EXPECT_EQ(m->workAttack->attackInterval, std::numeric_limits<float>::max());
  }
  const std::string line = std::string("fieldmap: monster ") + row->name +
                           " has no attacks per second; it never attacks by its interval";
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
  // In reach and facing the leader, the interval never runs out.
  for (float& interval : Game().attackIntervals) interval = 1.0e30f;
  Place(monster->chara, vmath::Vector3(0.0f, 0.0f, 1.5f));
  // With one attack already counted, the immediate first attack cannot be what starts an animation
  // here.
  monster->workAttack->attackCount = 1;
  monster->ChangeState(Monster::kStateAttack);
  Run(monster, 3);
  EXPECT_NE(monster->stateObject->GetRequestedState(), Monster::kStateAttackAnime);
}

}  // namespace
}  // namespace fieldmap_monster_attack_test
