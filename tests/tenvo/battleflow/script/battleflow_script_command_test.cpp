// The battle script commands' services: the slot layouts of the formations and the shares the
// party keeps across a change of its maxima.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_script_command.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battle/field/battle_turn_area_actor.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_option_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "tenvo/battleflow/battleflow_fixture.h"
#include "tenvo/support/field/field_bench.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/script/battleflow_script_command.h"

namespace battleflow_script_command_test {
namespace {

using tenvo::battle::ArrangeSlots;
using tenvo::battle::Chara;
using tenvo::battle::ScriptCommand;

struct Point {
  float x, z;
};

void ExpectPoints(const vmath::Vector3* out, const std::vector<Point>& expected) {
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(out[i].x, expected[i].x, 1e-5f);
    EXPECT_NEAR(out[i].y, 1.0f, 1e-5f);
    EXPECT_NEAR(out[i].z, expected[i].z, 1e-5f);
  }
}

TEST(ScriptArrangeSlots, FormationsLayTheCharasOutAroundTheCentre) {
  struct Case {
    const char* what;
    int32_t formation;
    uint32_t count;
    uint32_t flags;
    std::vector<Point> expected;
  };
  // Centre (10, 1, 20), spacing 2; a ring angle a lies at (-sin a, cos a) x 2 from the centre.
  const Case cases[] = {
      {"the largest in the centre, two opposite", 0, 3, 0, {{10, 20}, {10, 22}, {10, 18}}},
      {"a ring, the free slot 0 and half a turn", 1, 3, tenvo::battle::kArrangeFreeSlot, {{12, 20}, {10, 22}, {8, 20}}},
      {"a ring", 1, 2, 0, {{10, 22}, {10, 18}}},
      {"across from the middle", 3, 3, 0, {{10, 20}, {12, 20}, {8, 20}}},
      {"across, an even count shifted", 3, 2, 0, {{11, 20}, {13, 20}}},
      {"along, centred", 4, 3, 0, {{10, 22}, {10, 20}, {10, 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vmath::Vector3 out[4];
    ASSERT_TRUE(ArrangeSlots(c.formation, c.count, vmath::Vector3(10.0f, 1.0f, 20.0f), 2.0f, c.flags, 0.0f, out));
    ExpectPoints(out, c.expected);
  }
  vmath::Vector3 out[1];
  EXPECT_FALSE(ArrangeSlots(5, 1, vmath::Vector3(0.0f, 0.0f, 0.0f), 2.0f, 0, 0.0f, out));
}

TEST(ScriptCarryRatio, KeepsTheShareExactlyWithAFloorOfOne) {
  struct Case {
    int32_t value, recordedMax, currentMax, expected;
  };
  const Case cases[] = {
      {500, 1000, 2000, 1000},      // the maximum doubled
      {1, 1000, 1000, 1},           // one of a thousand stays one
      {1, 1000, 10, 1},             // and never falls to none
      {99998, 99999, 99999, 99998},  // a share through a whole percent would lose almost 1000
      {0, 1000, 2000, 0},
      {5, 0, 100, 0},               // no recorded maximum
      {2000000000, 2000000000, 2000000000, 2000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(tenvo::battle::CarryRatio(c.value, c.recordedMax, c.currentMax), c.expected);
  }
}

class ScriptResolveTargetTest : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    LoadAiRows({"none"});
  }
  void TearDown() override {
    tenvo::battle::InstallFlowLink(nullptr);
    BattleFixture::TearDown();
  }
  tenvo::battle::Chara* At(uint32_t chrId, uint32_t kind, float x) {
    tenvo::battle::Chara* chara = MakeChara(chrId, "Ai0", kind);
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, 0.0f);
    return chara;
  }
};

TEST_F(ScriptResolveTargetTest, CharaCodesAnswerForTheRelativeBattleChara) {
  tenvo::battle::Chara* hero = At(1, tenvo::chara::kCharaKindPartyMember, 1.0f);
  tenvo::battle::Chara* lone = At(2, tenvo::chara::kCharaKindPartyMember, 2.0f);
  tenvo::battle::Chara* near = At(100, tenvo::chara::kCharaKindMonster, 5.0f);
  At(101, tenvo::chara::kCharaKindMonster, 9.0f);
  hero->targets.Add(tenvo::battle::TargetEntry{near});
  lone->targets.Add(tenvo::battle::TargetEntry{hero});
  lone->targets.Add(tenvo::battle::TargetEntry{near});
  tenvo::chara::Actor* stranger = MakeActor(7, "Ai0");
  struct Case {
    uint32_t code;
    const tenvo::chara::Actor* relative;
    bool resolved;
    float x;
  };
  const Case cases[] = {
      {0xFFFF, hero->actor, true, 0.0f},
      {0xFFFE, hero->actor, true, 1.0f},
      {0xFFFE, stranger, false, 0.0f},
      {0xFFFE, nullptr, false, 0.0f},
      {0xFFE4, hero->actor, true, 5.0f},
      {0xFFE4, near->actor, true, 2.0f},
      {0xFFEF, lone->actor, true, 3.0f},
      {0xFFEF, stranger, false, 0.0f},
      // The stored places of the chara: its formation position, its action's start, its home.
      {0xFFD1, hero->actor, true, 11.0f},
      {0xFFE9, hero->actor, true, 12.0f},
      {0xFFE5, hero->actor, true, 13.0f},
      {0xFFE9, stranger, false, 0.0f},
      {0xFFE5, stranger, true, 0.0f},
      // No brave partner.
      {0xFFCE, hero->actor, false, 0.0f},
  };
  hero->formationPos = vmath::Vector3(11.0f, 0.0f, 0.0f);
  hero->actionStartPos = vmath::Vector3(12.0f, 0.0f, 0.0f);
  hero->homePos = vmath::Vector3(13.0f, 0.0f, 0.0f);
  hero->homeRot = vmath::Quat::RotationY(0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << c.relative);
    vmath::Vector3 position(7.0f, 7.0f, 7.0f);
    EXPECT_EQ(tenvo::battle::ScriptCommand::ResolveTarget(c.code, nullptr, &position, nullptr, nullptr, c.relative),
              c.resolved);
    EXPECT_FLOAT_EQ(position.x, c.x);
  }
  // The home rotation with the yaw of its forward axis; a stored place needs a position output.
  EXPECT_FALSE(tenvo::battle::ScriptCommand::ResolveTarget(0xFFE9, nullptr, nullptr, nullptr, nullptr, hero->actor));
  vmath::Quat rotation;
  float yaw = 0.0f;
  ASSERT_TRUE(tenvo::battle::ScriptCommand::ResolveTarget(0xFFE8, nullptr, nullptr, &rotation, &yaw, hero->actor));
  EXPECT_FLOAT_EQ(rotation.y, hero->homeRot.y);
  EXPECT_NEAR(yaw, 0.5f, 1e-5f);
  // The brave side: 5 units out from the move point's line, turned away from the partner.
  tenvo::battle::BraveAttack brave;
  brave.partner = near;
  near->actor->GetTransform()->position = vmath::Vector3(5.0f, 0.0f, 3.0f);
  battles_.braveAttack = &brave;
  vmath::Vector3 side;
  const bool braveSide = tenvo::battle::ScriptCommand::ResolveTarget(0xFFCE, nullptr, &side, nullptr, nullptr, hero->actor);
  battles_.braveAttack = nullptr;
  ASSERT_TRUE(braveSide);
  EXPECT_NEAR(std::hypot(side.x - 1.0f, side.z), 5.0f, 1e-4f);
  EXPECT_LT(side.z, 0.0f);

  // Without an opponent standing there is no nearest enemy.
  battles_.RemoveAllCharas();
  tenvo::battle::Chara* alone = At(3, tenvo::chara::kCharaKindPartyMember, 1.0f);
  vmath::Vector3 position;
  EXPECT_FALSE(tenvo::battle::ScriptCommand::ResolveTarget(0xFFE4, nullptr, &position, nullptr, nullptr, alone->actor));
}

// The battle ids and groups of a script thread, answered by the flow for the thread's owner while
// a turn battle runs.
TEST_F(ScriptResolveTargetTest, BattleIdsOfScriptThreadsNameTheBattleCharas) {
  Chara* hero = At(1, tenvo::chara::kCharaKindPartyMember, 0.0f);
  Chara* mate = At(2, tenvo::chara::kCharaKindPartyMember, 1.0f);
  Chara* wolf = At(100, tenvo::chara::kCharaKindMonster, 5.0f);
  Chara* bat = At(101, tenvo::chara::kCharaKindMonster, 9.0f);
  for (Chara* chara : {hero, mate, wolf, bat}) chara->GetObject()->GetStatus()->hp = 10;
  tenvo::script::Thread thread("test", hero->actor);
  // Outside a turn battle nothing answers.
  EXPECT_EQ(thread.GetActor(0xFFA0), nullptr);
  EXPECT_EQ(thread.GetBattleChara(0xFFFE), nullptr);

  battles_.turnBattleActive = 1;
  hero->atDelay = 5.0f;
  mate->atDelay = 3.0f;
  wolf->atDelay = 4.0f;
  bat->atDelay = 6.0f;
  EXPECT_EQ(thread.GetActor(0xFFED), mate->actor);  // no acting chara: the next turn's
  battles_.actingChara = wolf;
  EXPECT_EQ(thread.GetActor(0xFFED), wolf->actor);
  EXPECT_EQ(thread.GetBattleChara(0xFFED), wolf);
  EXPECT_EQ(thread.GetBattleChara(0xFFFE), hero);
  battles_.actingChara = nullptr;
  struct Case {
    uint32_t id;
    const Chara* expected;
  };
  const Case cases[] = {
      {0xFFA0, hero}, {0xFFA1, mate}, {0xFFA2, nullptr}, {0xFFB4, wolf}, {0xFFB5, bat},
      {0xFFBD, nullptr}, {0xFFE4, wolf}, {0xFFE0, nullptr}, {0xFFEC, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    EXPECT_EQ(thread.GetActor(c.id), c.expected != nullptr ? c.expected->actor : nullptr);
  }
  hero->targetActor = bat->actor;
  EXPECT_EQ(thread.GetActor(0xFFEC), bat->actor);
  tenvo::battle::BraveAttack brave;
  brave.initiator = hero;
  brave.partner = mate;
  brave.active = true;
  battles_.braveAttack = &brave;
  EXPECT_EQ(thread.GetActor(0xFFEE), mate->actor);
  tenvo::script::Thread mates("mate", mate->actor);
  EXPECT_EQ(mates.GetActor(0xFFEE), hero->actor);
  battles_.braveAttack = nullptr;
  vrx::Array<tenvo::chara::Actor*> party;
  ASSERT_TRUE(thread.GetActorList(ScriptCommand::kGroupParty, party));
  ASSERT_EQ(party.GetCount(), 2u);
  EXPECT_EQ(party[0], hero->actor);
  EXPECT_EQ(party[1], mate->actor);
  battles_.turnBattleActive = 0;
}

// Without the flow the battle ids name nobody, and the missing entry says so once.
TEST_F(ScriptResolveTargetTest, WithoutTheFlowBattleIdsNameNobodyWithOneLine) {
  Chara* hero = At(1, tenvo::chara::kCharaKindPartyMember, 0.0f);
  At(100, tenvo::chara::kCharaKindMonster, 5.0f);
  battles_.turnBattleActive = 1;
  tenvo::battle::InstallFlowLink(nullptr);
  capture_.Clear();
  tenvo::script::Thread thread("test", hero->actor);
  EXPECT_EQ(thread.GetActor(0xFFE3), nullptr);
  EXPECT_EQ(thread.GetActor(0xFFE4), nullptr);
  EXPECT_EQ(capture_.StandardOutput(), std::string("battle: the battle flow's entry scriptActors is not installed\n"));
  battles_.turnBattleActive = 0;
}

// A chara command moving a battle chara to a battle target code walks to the resolver's point;
// placed at once in a turn battle it takes its followers along, outside one it leaves them.
TEST_F(ScriptResolveTargetTest, ACharaMovedToABattleTargetTakesItsFollowersInATurnBattle) {
  Chara* hero = At(1, tenvo::chara::kCharaKindPartyMember, 0.0f);
  At(100, tenvo::chara::kCharaKindMonster, 6.0f);
  Chara* option = At(2, tenvo::chara::kCharaKindPartyMember, 30.0f);
  hero->actor->loaded = true;
  hero->actor->moveController = new tenvo::chara::MoveController(hero->actor);
  tenvo::chara::OptionController follow(option->actor);
  follow.parent = hero->actor;
  follow.offset = vmath::Vector3(1.0f, 0.0f, 0.0f);
  option->actor->optionController = &follow;
  hero->followers.Add(option);
  const auto moveToNearestEnemy = [&](const char* speed, const char* flags) {
    RunCommand(hero->actor, 1, tenvo::script::CommandChr::kMoveToChr, {"0xFFFE", "0xFFE4", speed, "1.0", "0", flags});
  };

  // Outside a turn battle the chara is placed (here by the distance alone) and its follower stays.
  moveToNearestEnemy("0.0", "0x10000");
  EXPECT_NEAR(hero->actor->GetTransform()->position.x, 5.0f, 1e-4f);
  EXPECT_FLOAT_EQ(option->actor->GetTransform()->position.x, 30.0f);
  battles_.turnBattleActive = 1;
  // In one it stops the distance and both radii (1 each) short of the enemy and brings the
  // follower back to its offset.
  hero->actor->GetTransform()->position = vmath::Vector3(-4.0f, 0.0f, 0.0f);
  moveToNearestEnemy("0.0", "0");
  EXPECT_NEAR(hero->actor->GetTransform()->position.x, 3.0f, 1e-4f);
  EXPECT_NEAR(option->actor->GetTransform()->position.x, 4.0f, 1e-4f);
  // A walk goes to the resolver's point and stops the distance and both radii short of it.
  hero->actor->GetTransform()->position = vmath::Vector3(-4.0f, 0.0f, 0.0f);
  moveToNearestEnemy("2.0", "0");
  EXPECT_TRUE(hero->actor->moveController->IsMoving());
  EXPECT_FLOAT_EQ(hero->actor->moveController->target.x, 6.0f);
  EXPECT_FLOAT_EQ(hero->actor->moveController->arriveTolerance, 3.0f);
  battles_.turnBattleActive = 0;
  hero->followers.Clear();
  option->actor->optionController = nullptr;
}

class ScriptArrangeTest : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    LoadStatus({chara_test::StatusRow("Ai0", "", "", "", "none", 1.0f),
                chara_test::StatusRow("Big", "", "", "", "none", 3.0f)});
  }
  void TearDown() override {
    tenvo::battle::InstallFlowLink(nullptr);
    BattleFixture::TearDown();
  }
  static vmath::Vector3 At(const Chara* chara) { return chara->actor->GetTransform()->position; }
};

TEST_F(ScriptArrangeTest, TheLargestTakesTheCentreAndAFreeSlotTurnsTheRing) {
  Chara* small = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPartyMember);
  Chara* big = MakeChara(2, "Big", tenvo::chara::kCharaKindPartyMember);
  Chara* other = MakeChara(3, "Ai0", tenvo::chara::kCharaKindPartyMember);
  Chara* const charas[] = {small, big, other};
  const vmath::Vector3 centre(10.0f, 0.0f, 20.0f);
  EXPECT_FLOAT_EQ(ScriptCommand::ArrangeCharas(charas, 3, 0, centre, 2.0f, 0, 0.0f), 5.0f);
  EXPECT_FLOAT_EQ(At(big).x, 10.0f);
  EXPECT_FLOAT_EQ(At(big).z, 20.0f);
  for (const Chara* ringed : {small, other}) {
    EXPECT_NEAR(std::hypot(At(ringed).x - 10.0f, At(ringed).z - 20.0f), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ringed->actor->GetTransform()->previousPosition.x, At(ringed).x);
  }
  EXPECT_NEAR(At(small).x + At(other).x, 20.0f, 1e-4f);
  EXPECT_NEAR(At(small).z + At(other).z, 40.0f, 1e-4f);

  // Formation 1 with a free slot: slot 0 (straight back after the half turn) stays empty, and
  // every chara faces the angle.
  EXPECT_FLOAT_EQ(ScriptCommand::ArrangeCharas(charas, 3, 1, centre, 2.0f, 0x8 | 0x2, 0.7f), 5.0f);
  for (const Chara* chara : charas) {
    EXPECT_GT(std::hypot(At(chara).x - 10.0f, At(chara).z - 18.0f), 1.0f);
    EXPECT_NEAR(std::hypot(At(chara).x - 10.0f, At(chara).z - 20.0f), 2.0f, 1e-4f);
    EXPECT_NEAR(chara->actor->GetYaw(), 0.7f, 1e-5f);
  }
  EXPECT_NEAR(At(big).x, 12.0f, 1e-4f);
  EXPECT_NEAR(At(small).z, 22.0f, 1e-4f);
  EXPECT_NEAR(At(other).x, 8.0f, 1e-4f);
  EXPECT_FLOAT_EQ(ScriptCommand::ArrangeCharas(charas, 0, 0, centre, 2.0f, 0, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(ScriptCommand::ArrangeCharas(charas, 3, 7, centre, 2.0f, 0, 0.0f), 0.0f);
}

TEST_F(ScriptArrangeTest, GroupCodesNameTheBattlesActors) {
  Chara* member = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPartyMember);
  Chara* benched = MakeChara(2, "Ai0", tenvo::chara::kCharaKindReserve);
  Chara* joined = MakeChara(3, "Ai0", tenvo::chara::kCharaKindReserve);
  Chara* monster = MakeChara(4, "Ai0", tenvo::chara::kCharaKindMonster);
  battles_.joinedCharas.Add(joined);
  member->targets.Add(tenvo::battle::TargetEntry{monster});
  using Actors = std::vector<const tenvo::chara::Actor*>;
  struct Case {
    uint32_t code;
    Actors actors;
  };
  const Case cases[] = {
      {0xFFEA, {member->actor, joined->actor, monster->actor}},
      {0xFFEB, {monster->actor}},
      {0xFFE1, {member->actor}},
      {0xFFE2, {}},
      {0xFFE0, {}},
  };
  for (const Case& c : cases) {
    ScriptCommand::ActorGroup out;
    EXPECT_EQ(ScriptCommand::ResolveActorGroup(member->actor, c.code, out), !c.actors.empty()) << std::hex << c.code;
    EXPECT_EQ(Actors(out.begin(), out.end()), c.actors) << std::hex << c.code;
  }
  (void)benched;
  // The group's charas are arranged: the targets around the monster's spot.
  EXPECT_FLOAT_EQ(ScriptCommand::ArrangeCharaGroup(member, 0, 0xFFEB, vmath::Vector3(4.0f, 0.0f, 0.0f), 1.0f, 0, 0.0f),
                  2.0f);
  EXPECT_FLOAT_EQ(At(monster).x, 4.0f);
  EXPECT_FLOAT_EQ(ScriptCommand::ArrangeCharaGroup(nullptr, 0, 0xFFEB, vmath::Vector3(), 1.0f, 0, 0.0f), 0.0f);
}

TEST_F(ScriptArrangeTest, StagingKeepsTheFieldsFlagsAndTheCharasPlacesAndHidesTheMarkers) {
  tenvo::fieldmap::Manager field;
  tenvo::fieldmap::Manager::SetInstance(&field);
  auto* extra = new tenvo::chara::Actor();  // the field deletes it
  extra->chrId = 40;
  extra->charaFlags = 0x1;
  field.charas.PushBack(extra);
  Chara* chara = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPartyMember);
  chara->actor->GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 4.0f);
  battles_.BeginScriptStaging(0x1 | 0x4);
  EXPECT_EQ(battles_.flagSnapshot.GetCount(), 1u);
  EXPECT_EQ(battles_.stagingFlags & 1u, 1u);
  EXPECT_FLOAT_EQ(chara->skillArea->extraFade.target, 0.0f);
  EXPECT_FLOAT_EQ(chara->movePoint->extraFade.target, 0.0f);
  // The staging moves the chara and changes the flags; bit 0x40000 is kept as it then stands.
  extra->charaFlags = 0x40000 | 0x8;
  chara->actor->GetTransform()->position = vmath::Vector3(9.0f, 0.0f, 9.0f);
  battles_.EndScriptStaging(0x1 | 0x4);
  EXPECT_EQ(extra->charaFlags, 0x40001u);
  EXPECT_TRUE(battles_.flagSnapshot.IsEmpty());
  EXPECT_FLOAT_EQ(chara->actor->GetTransform()->position.x, 3.0f);
  EXPECT_FLOAT_EQ(chara->actor->GetTransform()->previousPosition.z, 4.0f);
  EXPECT_EQ(battles_.stagingFlags & 1u, 0u);
  EXPECT_FLOAT_EQ(chara->skillArea->extraFade.target, 1.0f);
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

TEST_F(ScriptArrangeTest, TheBattleBlocksItsSoundEffectsAndLetsThemThroughAgain) {
  tenvo::sound::Manager sounds;
  tenvo::sound::Manager::SetInstance(&sounds);
  battles_.SetBattleSeBlock(false);
  EXPECT_NE(sounds.GetFlags() & tenvo::sound::Manager::kFlagBlocked, 0u);
  battles_.SetBattleSeBlock(true);
  EXPECT_EQ(sounds.GetFlags() & tenvo::sound::Manager::kFlagBlocked, 0u);
  tenvo::sound::Manager::SetInstance(nullptr);
}

TEST_F(ScriptArrangeTest, APullTakesTheHitTargetsAndSparesThePinnedOnesValues) {
  Chara* user = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPartyMember);
  Chara* hit = MakeChara(2, "Ai0", tenvo::chara::kCharaKindMonster);
  Chara* pinned = MakeChara(3, "Ai0", tenvo::chara::kCharaKindMonster);
  Chara* missed = MakeChara(4, "Ai0", tenvo::chara::kCharaKindMonster);
  pinned->actor->charaFlags |= 0x10000;
  battles_.turnBattleActive = 1;
  tenvo::battle::Object* object = user->GetObject();
  object->hits[0] = tenvo::battle::HitEntry{tenvo::battle::HitEntry::kHit, 0, hit->GetObject()};
  object->hits[1] = tenvo::battle::HitEntry{tenvo::battle::HitEntry::kHit, 0, pinned->GetObject()};
  object->hitCount = 2;
  for (Chara* target : {hit, pinned, missed}) user->targets.Add(tenvo::battle::TargetEntry{target, 0, 0});
  const vmath::Vector3 point(1.0f, 2.0f, 3.0f);

  // Only looking: nothing changes and nobody is pulled yet.
  EXPECT_FALSE(ScriptCommand::SetTargetsPull(user, point, 4.0f, 1.0f, 2.0f, 3.0f, 0x10, false));
  EXPECT_FLOAT_EQ(hit->knockBack.source.x, 0.0f);

  EXPECT_TRUE(ScriptCommand::SetTargetsPull(user, point, 4.0f, 1.0f, 2.0f, 3.0f, 0x10, true));
  EXPECT_FLOAT_EQ(hit->knockBack.source.z, 3.0f);
  EXPECT_FLOAT_EQ(hit->knockBack.duration, 4.0f);
  EXPECT_FLOAT_EQ(hit->knockBack.endAngle, 3.0f);
  EXPECT_EQ(hit->knockBack.flags, 0x10u);
  EXPECT_FLOAT_EQ(pinned->knockBack.source.y, 2.0f);
  EXPECT_FLOAT_EQ(pinned->knockBack.duration, -1.0f);
  EXPECT_EQ(pinned->knockBack.flags, 0u);
  EXPECT_FLOAT_EQ(missed->knockBack.source.x, 0.0f);
  EXPECT_FLOAT_EQ(missed->knockBack.duration, -1.0f);
  // A duration of 0 is kept as -1: nobody is then pulled.
  EXPECT_FALSE(ScriptCommand::SetTargetsPull(user, point, 0.0f, 0.0f, 0.0f, 0.0f, 0, true));
  EXPECT_FLOAT_EQ(hit->knockBack.duration, -1.0f);
  EXPECT_FALSE(ScriptCommand::SetTargetsPull(nullptr, point, 4.0f, 0.0f, 0.0f, 0.0f, 0, true));
}

// The wall measure on the bench's flat map, a wall's face 10 units ahead of the chara at z = 10
// and ramps to either side.
class ScriptWallDistanceTest : public field_bench::FieldBench {};

TEST_F(ScriptWallDistanceTest, MeasuresToSteepSurfacesOnlyAlongTheTurnedForwardAxis) {
  constexpr float kQuarter = 1.5707963f;
  field_bench::MapDecl map;
  map.walls.push_back(field_bench::MapBox{vmath::Vector3(0.0f, 1.0f, 10.2f), vmath::Vector3(6.0f, 2.0f, 0.4f)});
  // Ramps across the ray turned a quarter either way: at +x one rising at 30 degrees (a floor), at
  // -x one rising at 60 degrees (a wall) whose top face the ray meets at x = -6.4619.
  map.blocks.push_back(field_bench::MapBox{vmath::Vector3(6.0f, 0.0f, 0.0f), vmath::Vector3(4.0f, 0.2f, 4.0f),
                                           field_bench::kGroundGroup, vmath::Vector3(0.0f, 0.0f, 30.0f)});
  map.blocks.push_back(field_bench::MapBox{vmath::Vector3(-6.0f, 0.0f, 0.0f), vmath::Vector3(4.0f, 0.2f, 4.0f),
                                           field_bench::kGroundGroup, vmath::Vector3(0.0f, 0.0f, -60.0f)});
  LoadFlatMap(map);
  field_bench::CharaDecl decl;
  decl.chrId = 1;
  const std::vector<tenvo::chara::Actor*> actors = MakeCharas({decl});
  ASSERT_EQ(actors.size(), 1u);
  ASSERT_NE(actors[0], nullptr);
  Step();
  struct Case {
    const char* what;
    vmath::Vector3 offset;
    vmath::Vector3 angles;
    float expected;
  };
  const Case cases[] = {
      {"the wall ahead", {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 10.0f},
      {"the wall from a step closer", {0.0f, 1.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, 6.0f},
      {"facing the floor only", {0.0f, 1.0f, 0.0f}, {kQuarter, 0.0f, 0.0f}, -1.0f},
      {"facing away over open ground", {0.0f, 1.0f, 0.0f}, {0.0f, 2.0f * kQuarter, 0.0f}, -1.0f},
      {"over the wall's top", {0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, -1.0f},
      {"the gentle ramp is no wall", {0.0f, 1.0f, 0.0f}, {0.0f, kQuarter, 0.0f}, -1.0f},
      {"the steep ramp is", {0.0f, 1.0f, 0.0f}, {0.0f, -kQuarter, 0.0f}, 6.4619f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ScriptCommand::BtlGetCollisionDistance(nullptr, actors[0], c.offset, c.angles), c.expected, 1e-3f)
        << c.what;
  }
  // Calls in one frame count up; the next frame starts over.
  ScriptCommand::CollisionCallState state;
  state.frame = -1;
  for (int32_t repeat = 0; repeat < 3; ++repeat) {
    ScriptCommand::BtlGetCollisionDistance(&state, actors[0], vmath::Vector3(), vmath::Vector3());
    EXPECT_EQ(state.repeat, repeat);
  }
  battles_.frameCounter += 1;
  ScriptCommand::BtlGetCollisionDistance(&state, actors[0], vmath::Vector3(), vmath::Vector3());
  EXPECT_EQ(state.repeat, 0);
}

}  // namespace
}  // namespace battleflow_script_command_test
