// The field battle's services on a real field: the monster area a battle at the player's spot
// belongs to, the field monster of a chara found in its own area, the marks the watch writes on a
// field monster, and a monster made for the running battle.
#include <gtest/gtest.h>

#include <vector>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/field/battleflow_field_battle.h"
#include "chara/actor/chara_actor.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/player/fieldmap_player.h"
#include "tenvo/support/field/monster_area_fixture.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace battleflow_field_battle_areas_test {
namespace {

using tenvo::battle::FieldMonsterLink;
using tenvo::fieldmap::MonsterAreaActor;
namespace nav = tools::nav;

// The chr id that SetUp declares for the monsters. The tests never pass it on: they create and
// table the monster through its row name.
constexpr uint32_t kMonsterChr = 9;  // status row "bench9"

// Runs the battle manager against a field with a player, one walkable path and named monster
// areas. Each test places its areas first, then calls OnMapLoaded, then adds monsters. A test that
// installs the game's field battle link or fills manager slots by hand undoes that at its own end,
// because TearDown here only empties the paths.
class FieldBattleAreas : public monster_area_test::MonsterAreaFixture {
 protected:
  void SetUp() override {
    MonsterAreaFixture::SetUp();
    DeclareCharas({{kMonsterChr}, {1, tenvo::chara::kCharaKindPlayer}});
    // The path that each area made by Area() names as its "navi_name". The cases below treat a
    // player at x 12 to 30 as standing on it and one at x 90 as off it.
    field_->navigationPaths.PushBack(
        AddPath("navi", nav::FlatGrid(40, 40), vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(40.0f)));
    field_->player.SetChara(MakeChara(1));
    // Made only when the manager has none, so an existing field battle is not replaced. The tests
    // dereference fieldBattle without a check, so it must not be null once SetUp is done.
    if (battles_.fieldBattle == nullptr) battles_.fieldBattle = new tenvo::battle::FieldBattle;
  }
  void TearDown() override {
    // The paths leave the list before the base fixture is taken down, in the reverse order of
    // SetUp.
    field_->navigationPaths.RemoveAll();
    MonsterAreaFixture::TearDown();
  }

  // All areas get the same extent and the same path, so two areas differ only in name and
  // position. A result that picks one of them can therefore rest only on its distance, its order
  // or the table rows.
  MonsterAreaActor* Area(const char* name, const vmath::Vector3& position) {
    return AddArea(position, vmath::Vector3(4.0f, 4.0f, 4.0f),
                   [](vrx::JSONImpl& w) { w.WriteString("navi_name", "navi"); }, 0.0f, name);
  }
  // A row of the monster table that keeps the named area from hosting a battle.
  void Exclude(const char* area) {
    table_test::Row row;
    // Only the area name at 80 varies between the tests' rows; the other columns are the same in
    // every row that is meant to exclude an area.
    row.Str(0, "bench9").U16(8, 0xFFFF).Str(80, area).U8(88, 1).U8(89, 1).U8(91, 1);
    LoadMonsterSettings({row});
  }
  // Moves only the transform and needs the chara that SetUp gave the player.
  void PlacePlayer(const vmath::Vector3& position) { field_->player.chara->GetTransform()->position = position; }
  // Creates the chara and ties it to an area, but does not register it: the caller still has to
  // hand it to RegisterMonster. The area matters because FindMonster starts from the one the chara
  // names.
  tenvo::chara::Actor* Monster(MonsterAreaActor* area, const vmath::Vector3& position) {
    tenvo::chara::Actor* chara = field_->CreateMonster("bench9", tenvo::fieldmap::CharaCreateMode::Immediate, 0xFFFF);
    EXPECT_NE(chara, nullptr);
    chara->monsterArea = area;
    chara->GetTransform()->position = position;
    return chara;
  }
};

// Covers the choice by distance, the tie, the exclusion by a table row and a player who is on no
// path at all.
TEST_F(FieldBattleAreas, TheBattleBelongsToTheNearestAreaOnThePlayersPathThatNoRowExcludes) {
  MonsterAreaActor* west = Area("west", vmath::Vector3(8.0f, 0.0f, 20.0f));
  MonsterAreaActor* east = Area("east", vmath::Vector3(32.0f, 0.0f, 20.0f));
  // A second path far off: a player between the two stands on neither.
  field_->navigationPaths.PushBack(
      AddPath("other", nav::FlatGrid(4, 4), vmath::Vector3(200.0f, 0.0f, 200.0f), vmath::Vector3(4.0f)));
  battles_.OnMapLoaded();
  struct Case {
    const char* what;
    float playerX;
    const char* excluded;
    MonsterAreaActor* expected;
  };
  // The areas stand at x 8 and 32. From 12 the distances are 4 and 20, so west wins; from 30 they
  // are 22 and 2, so east wins. At 20 both are 12 away and the area added first is kept. With west
  // excluded, the player at 12 gets east although it is 20 away. At 90 the player is on neither
  // path, and the answer is null rather than the nearest area.
  const Case cases[] = {
      {"near the west one", 12.0f, nullptr, west},
      {"near the east one", 30.0f, nullptr, east},
      {"halfway: the earlier one", 20.0f, nullptr, west},
      {"the nearer one excluded", 12.0f, "west", east},
      {"off every path", 90.0f, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No area is called "nowhere", so in the cases without an exclusion the table still holds a
    // row, but one that matches neither area.
    Exclude(c.excluded != nullptr ? c.excluded : "nowhere");
    PlacePlayer(vmath::Vector3(c.playerX, 0.0f, 20.0f));
    EXPECT_EQ(battles_.FindBattleMonsterArea(), c.expected);
  }
}

// When the table rules out both areas, the monsters in the field battle's slots decide, and the
// answer may be an area that is itself excluded.
TEST_F(FieldBattleAreas, WithEveryAreaExcludedTheNearestListedMonsterNamesTheArea) {
  MonsterAreaActor* west = Area("west", vmath::Vector3(8.0f, 0.0f, 20.0f));
  MonsterAreaActor* east = Area("east", vmath::Vector3(32.0f, 0.0f, 20.0f));
  battles_.OnMapLoaded();
  table_test::Row first;
  first.Str(0, "bench9").U16(8, 0xFFFF).Str(80, "west").U8(88, 1).U8(89, 1).U8(91, 1);
  // The second row is a copy of the first with only the area name overwritten, so both areas are
  // excluded in the same way.
  table_test::Row second = first;
  second.Str(80, "east");
  LoadMonsterSettings({first, second});
  PlacePlayer(vmath::Vector3(12.0f, 0.0f, 20.0f));
  // The slots are still empty here, so there is no monster to fall back on and the result is null.
  EXPECT_EQ(battles_.FindBattleMonsterArea(), nullptr);

  // The player is at x 12: this monster is 10 away and the next one 4 away. The nearer one belongs
  // to east, so east is the answer, although the west area itself is closer to the player.
  tenvo::chara::Actor* far = Monster(west, vmath::Vector3(2.0f, 0.0f, 20.0f));
  tenvo::chara::Actor* near = Monster(east, vmath::Vector3(16.0f, 0.0f, 20.0f));
  // The slots are filled by hand instead of through Refresh, so the test does not depend on the
  // listing rules. Only the monster pointer is set.
  battles_.fieldBattle->combatants[0].monster = battles_.RegisterMonster(west, far, nullptr);
  battles_.fieldBattle->combatants[1].monster = battles_.RegisterMonster(east, near, nullptr);
  EXPECT_EQ(battles_.FindBattleMonsterArea(), east);
  // Empties the slots again so that no pointer to these monsters is left behind for the teardown.
  for (tenvo::battle::FieldBattle::Combatant& slot : battles_.fieldBattle->combatants) slot = {};
}

// The area a chara names limits the search to that area's group; a chara that names no area is
// searched for without that limit.
TEST_F(FieldBattleAreas, AMonsterIsFoundOnlyInItsOwnAreasGroup) {
  MonsterAreaActor* west = Area("west", vmath::Vector3(8.0f, 0.0f, 20.0f));
  MonsterAreaActor* east = Area("east", vmath::Vector3(32.0f, 0.0f, 20.0f));
  battles_.OnMapLoaded();
  tenvo::chara::Actor* chara = Monster(west, vmath::Vector3(8.0f, 0.0f, 20.0f));
  tenvo::fieldmap::monster::Monster* monster = battles_.RegisterMonster(west, chara, nullptr);
  ASSERT_NE(monster, nullptr);
  EXPECT_EQ(battles_.FindMonster(chara), monster);
  // Registered in the other group while the chara still names its first area.
  EXPECT_EQ(battles_.RegisterMonster(east, chara, nullptr), monster);
  // The chara still names west, but its monster now sits in the east group. The search does not go
  // on to the other group, so the result is null.
  EXPECT_EQ(battles_.FindMonster(chara), nullptr);
  // With no area named, the search also reaches the east group and finds the monster there.
  chara->monsterArea = nullptr;
  EXPECT_EQ(battles_.FindMonster(chara), monster);
}

// Works through the link's functions and then reads the monster's own fields, which shows that the
// link acts on the real object.
TEST_F(FieldBattleAreas, TheWatchMarksAndTheRetargetReachTheFieldMonster) {
  MonsterAreaActor* west = Area("west", vmath::Vector3(8.0f, 0.0f, 20.0f));
  battles_.OnMapLoaded();
  tenvo::chara::Actor* chara = Monster(west, vmath::Vector3(8.0f, 0.0f, 20.0f));
  tenvo::fieldmap::monster::Monster* monster = battles_.RegisterMonster(west, chara, nullptr);
  ASSERT_NE(monster, nullptr);
  const FieldMonsterLink* link = tenvo::battle::GetFieldMonsterLink();
  ASSERT_NE(link, nullptr);
  // The last argument sets or clears the mark, so the same call serves both ways.
  link->markMonster(monster, FieldMonsterLink::kMarkSight, true);
  EXPECT_TRUE(monster->sightMark);
  link->markMonster(monster, FieldMonsterLink::kMarkSight, false);
  EXPECT_FALSE(monster->sightMark);
  EXPECT_FALSE(link->monsterFacts(monster).keepListed);
  // Written directly on the monster, past the link: the next monsterFacts call has to report it,
  // so the facts are read from the monster at each call.
  monster->keepListed = true;
  EXPECT_TRUE(link->monsterFacts(monster).keepListed);

  ASSERT_NE(link->retargetMonster, nullptr);
  // 1 is the chr id SetUp declared for the player. The id is stored and also resolved to the
  // player's chara, so both fields have to change together.
  link->retargetMonster(monster, 1);
  EXPECT_EQ(monster->targetId, 1);
  EXPECT_EQ(monster->target, field_->player.chara);
}

// One call has to do three things: create the actor, register it as a monster of the battle's area
// and add it to the battle as a chara.
TEST_F(FieldBattleAreas, AMonsterMadeForTheBattleJoinsItInTheBattlesArea) {
  MonsterAreaActor* west = Area("west", vmath::Vector3(8.0f, 0.0f, 20.0f));
  battles_.OnMapLoaded();
  // No battle area is set yet, so the call returns null although the row name is valid.
  EXPECT_EQ(battles_.CreateBattleMonster("bench9"), nullptr);

  battles_.battleMonsterArea = west;
  tenvo::chara::Actor* actor = battles_.CreateBattleMonster("bench9");
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->monsterArea, west);
  // The actor belongs to the area but carries no setting, unlike a monster placed from a table
  // row.
  EXPECT_EQ(actor->monsterSetting, nullptr);
  EXPECT_NE(actor->charaFlags & 0x1u, 0u);
  ASSERT_EQ(battles_.monsterAreas[0].monsters.GetCount(), 1u);
  EXPECT_EQ(battles_.FindMonster(actor), battles_.monsterAreas[0].monsters[0]);
  ASSERT_EQ(battles_.summonedCharas.GetCount(), 1u);
  tenvo::battle::Chara* joined = battles_.summonedCharas[0];
  EXPECT_EQ(joined->actor, actor);
  // Only the requested state is checked, because the state machine has not been updated since the
  // chara joined.
  EXPECT_EQ(joined->stateMachine.GetRequestedState(), tenvo::battle::Chara::kStateIdle);
  // An unknown row name gives null and must not leave a half-made entry, so the count checked next
  // is still 1.
  EXPECT_EQ(battles_.CreateBattleMonster("no such row"), nullptr);
  EXPECT_EQ(battles_.summonedCharas.GetCount(), 1u);
  // The list of summoned charas is cleared right after the charas are removed, so it does not keep
  // pointers to them.
  battles_.RemoveAllCharas();
  battles_.summonedCharas.Clear();
  battles_.battleMonsterArea = nullptr;
}

// Uses the game's own link instead of a fake one, so distance, height and combat entity are taken
// from real actors.
TEST_F(FieldBattleAreas, TheGamesLinkListsTheMonstersNearThePlayerWithTheirCombatEntities) {
  MonsterAreaActor* west = Area("west", vmath::Vector3(8.0f, 0.0f, 20.0f));
  battles_.OnMapLoaded();
  // Refresh requests a state of the field battle's machine, so the states are installed before it
  // is called.
  battles_.fieldBattle->InstallStates();
  tenvo::battle::InstallFieldBattleLink(&tenvo::battle::GetGameFieldBattleLink());
  PlacePlayer(vmath::Vector3(4.0f, 0.0f, 20.0f));
  // The player stands at x 4, so this monster is 6 away. The next one shares its x and z and
  // differs only by its height of 30, so height alone decides between them.
  tenvo::chara::Actor* near = Monster(west, vmath::Vector3(10.0f, 0.0f, 20.0f));
  tenvo::chara::Actor* high = Monster(west, vmath::Vector3(10.0f, 30.0f, 20.0f));
  // Gives this actor its combat entity; the slot's actor and chr id are expected to be filled for
  // it.
  near->CreateBattleObject(nullptr);
  tenvo::fieldmap::monster::Monster* listed = battles_.RegisterMonster(west, near, nullptr);
  tenvo::fieldmap::monster::Monster* above = battles_.RegisterMonster(west, high, nullptr);
  ASSERT_NE(listed, nullptr);
  ASSERT_NE(above, nullptr);
  // A precondition: a monster that cannot be targeted would be left off the list whatever its
  // distance.
  ASSERT_TRUE(listed->IsTargetable());
  battles_.fieldBattle->Refresh();
  const tenvo::battle::FieldBattle::Combatant& slot = battles_.fieldBattle->combatants[0];
  EXPECT_EQ(slot.monster, listed);
  EXPECT_EQ(slot.actor, near);
  EXPECT_EQ(slot.chrId, near->chrId);
  EXPECT_TRUE(listed->sightMark);
  // More than 10 above the player: out of the fight, its sight mark cleared.
  EXPECT_EQ(battles_.fieldBattle->combatants[1].monster, nullptr);
  EXPECT_FALSE(above->sightMark);
  EXPECT_EQ(battles_.fieldBattle->anyListed, 1);
  // The installed link is global state, so it is taken out before the next test can meet it.
  tenvo::battle::InstallFieldBattleLink(nullptr);
  for (tenvo::battle::FieldBattle::Combatant& each : battles_.fieldBattle->combatants) each = {};
}

// The reset selects only west, yet references to a monster of east are dropped too: the slots and
// targets are emptied as a whole, not only where they point at a destroyed monster.
TEST_F(FieldBattleAreas, ARespawnDestroysTheSelectedAreasMonstersAndForgetsThemAsTargets) {
  MonsterAreaActor* west = Area("west", vmath::Vector3(8.0f, 0.0f, 20.0f));
  MonsterAreaActor* east = Area("east", vmath::Vector3(32.0f, 0.0f, 20.0f));
  battles_.OnMapLoaded();
  tenvo::battle::InstallFieldBattleLink(&tenvo::battle::GetGameFieldBattleLink());
  tenvo::chara::Actor* gone = Monster(west, vmath::Vector3(8.0f, 0.0f, 20.0f));
  tenvo::chara::Actor* kept = Monster(east, vmath::Vector3(32.0f, 0.0f, 20.0f));
  ASSERT_NE(battles_.RegisterMonster(west, gone, nullptr), nullptr);
  tenvo::fieldmap::monster::Monster* stays = battles_.RegisterMonster(east, kept, nullptr);
  ASSERT_NE(stays, nullptr);
  // An entry is put in so that the later check for an empty list means something.
  west->entries.PushBack(MonsterAreaActor::Entry{});
  // The slot, the cursor and the player's attack target all refer to the east monster, which the
  // respawn does not select.
  battles_.fieldBattle->combatants[0].monster = stays;
  battles_.targetCursor.SetTarget(kept);
  field_->player.attackTarget = kept;

  battles_.ResetMonsters(tenvo::battle::Manager::kResetRespawn, 0xFFFF, "west");
  EXPECT_EQ(battles_.fieldBattle->combatants[0].monster, nullptr);
  EXPECT_EQ(battles_.targetCursor.GetTarget(), nullptr);
  EXPECT_EQ(field_->player.attackTarget, nullptr);
  EXPECT_TRUE(west->entries.IsEmpty());
  EXPECT_TRUE(battles_.monsterAreas[0].monsters.IsEmpty());
  // The east monster is still registered, so only the references to it were dropped.
  EXPECT_EQ(battles_.FindMonster(kept), stays);
  tenvo::battle::InstallFieldBattleLink(nullptr);
}

// Three hits: one between monsters leaves the player calm, one on the player changes field mode to
// armed, and one during a turn battle leaves the mode as it is.
TEST_F(FieldBattleAreas, AHitOnThePlayerArmsTheCalmPlayerOnly) {
  MonsterAreaActor* west = Area("west", vmath::Vector3(8.0f, 0.0f, 20.0f));
  battles_.OnMapLoaded();
  tenvo::chara::Actor* attacker = Monster(west, vmath::Vector3(8.0f, 0.0f, 20.0f));
  tenvo::chara::Actor* bystander = Monster(west, vmath::Vector3(9.0f, 0.0f, 20.0f));
  tenvo::fieldmap::Player& player = field_->player;
  battles_.OnFieldAttackHit(attacker, bystander, 0);
  EXPECT_EQ(player.mode, tenvo::fieldmap::Player::kModeField);
  battles_.OnFieldAttackHit(attacker, player.chara, 0);
  EXPECT_EQ(player.mode, tenvo::fieldmap::Player::kModeArmed);
  // Set by hand to show that the hit arms only a player in field mode and does not pull one out of
  // a turn battle.
  player.mode = tenvo::fieldmap::Player::kModeTurnBattle;
  battles_.OnFieldAttackHit(attacker, player.chara, 0);
  EXPECT_EQ(player.mode, tenvo::fieldmap::Player::kModeTurnBattle);
  player.mode = tenvo::fieldmap::Player::kModeField;
}

TEST_F(FieldBattleAreas, OnlyAPartyMembersOwnHitMarksItsFollowerAsHavingFought) {
  MonsterAreaActor* west = Area("west", vmath::Vector3(8.0f, 0.0f, 20.0f));
  battles_.OnMapLoaded();
  tenvo::chara::Actor* monster = Monster(west, vmath::Vector3(8.0f, 0.0f, 20.0f));
  // Created like a monster and then given the party member's kind, which is a short way to get an
  // actor of that kind.
  tenvo::chara::Actor* member = Monster(west, vmath::Vector3(6.0f, 0.0f, 20.0f));
  member->kind = tenvo::chara::kCharaKindPartyMember;
  auto* follower = new tenvo::fieldmap::Follower(0);
  follower->SetChara(member);
  // The follower is made known to the field by its slot and the count together, and both are
  // undone at the end.
  field_->followers[0] = follower;
  field_->followerCount = 1;
  // Being hit does not count. The next hit is made by the player, which does not count for the
  // follower either; only the third, with the member as attacker, sets the mark.
  battles_.OnFieldAttackHit(monster, member, 0);
  EXPECT_FALSE(follower->hasFought);
  battles_.OnFieldAttackHit(field_->player.chara, monster, 0);
  EXPECT_FALSE(follower->hasFought);
  battles_.OnFieldAttackHit(member, monster, 0);
  EXPECT_TRUE(follower->hasFought);
  // The field lets go of the follower before it is deleted, so no slot points at freed memory.
  field_->followers[0] = nullptr;
  field_->followerCount = 0;
  delete follower;
  field_->player.mode = tenvo::fieldmap::Player::kModeField;
}

TEST_F(FieldBattleAreas, TheBattleMovesToTheStagePointAroundTheActorsMiddleAndBack) {
  MonsterAreaActor* west = Area("west", vmath::Vector3(8.0f, 0.0f, 20.0f));
  battles_.OnMapLoaded();
  tenvo::battle::InstallFieldBattleLink(&tenvo::battle::GetGameFieldBattleLink());
  battles_.battleMonsterArea = west;
  tenvo::chara::Actor* first = battles_.CreateBattleMonster("bench9");
  tenvo::chara::Actor* second = battles_.CreateBattleMonster("bench9");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The middle of the two is (12, 0, 12), which puts each actor 2 away from it on x and on z.
  const vmath::Vector3 before[2] = {vmath::Vector3(10.0f, 0.0f, 10.0f), vmath::Vector3(14.0f, 0.0f, 14.0f)};
  first->GetTransform()->position = before[0];
  second->GetTransform()->position = before[1];
  tenvo::battle::Chara* acting = first->battleChara;
  ASSERT_NE(acting, nullptr);
  tenvo::battle::TargetEntry target;
  target.chara = second->battleChara;
  // The first actor acts and the second is its target, so both take part in the turn that is
  // moved.
  acting->targets.Add(target);
  battles_.actingChara = acting;
  const vmath::Vector3 point = west->naviPos;

  // The call returns false even when it does move the battle; atStagePoint, checked next, is what
  // tells that the move took place.
  EXPECT_FALSE(battles_.MoveBattleToStagePoint());
  EXPECT_EQ(battles_.atStagePoint, 1);
  // The map shows the battle's stage with its placed effects dark.
  EXPECT_EQ(field_->displayFlags & 0x22u, 0x22u);
  EXPECT_EQ(field_->PlacedEffectFactor(), 0.0f);
  EXPECT_FLOAT_EQ(battles_.turnAreaCenter.x, point.x);
  EXPECT_FLOAT_EQ(battles_.turnAreaCenter.z, point.z);
  // The middle (12, 12) comes to the point; each keeps its place around it.
  EXPECT_FLOAT_EQ(first->GetTransform()->position.x, point.x - 2.0f);
  EXPECT_FLOAT_EQ(first->GetTransform()->position.z, point.z - 2.0f);
  EXPECT_FLOAT_EQ(second->GetTransform()->position.x, point.x + 2.0f);
  EXPECT_FLOAT_EQ(second->GetTransform()->position.z, point.z + 2.0f);
  // A second move changes nothing.
  EXPECT_FALSE(battles_.MoveBattleToStagePoint());
  EXPECT_FLOAT_EQ(first->GetTransform()->position.x, point.x - 2.0f);

  // Unlike the move, the way back returns true when it has done its work. A second call finds no
  // move to undo and returns false.
  EXPECT_TRUE(battles_.RestoreBattleFromStagePoint());
  EXPECT_EQ(battles_.atStagePoint, 0);
  EXPECT_EQ(field_->displayFlags & 0x22u, 0u);
  EXPECT_EQ(field_->PlacedEffectFactor(), 1.0f);
  EXPECT_FLOAT_EQ(first->GetTransform()->position.x, before[0].x);
  EXPECT_FLOAT_EQ(second->GetTransform()->position.z, before[1].z);
  EXPECT_FALSE(battles_.RestoreBattleFromStagePoint());

  // The acting chara is let go first, since it is one of the charas removed on the next line.
  battles_.actingChara = nullptr;
  battles_.RemoveAllCharas();
  battles_.summonedCharas.Clear();
  battles_.battleMonsterArea = nullptr;
  tenvo::battle::InstallFieldBattleLink(nullptr);
}

}  // namespace
}  // namespace battleflow_field_battle_areas_test
