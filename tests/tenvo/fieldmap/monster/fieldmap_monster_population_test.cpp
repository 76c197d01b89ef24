// The monster areas' population and the map's monster set-up: targets drawn between the counts,
// rows switched by place, the refill beyond the respawn distance, the special monsters handed on,
// placements fixed, relative and random, story-event monsters enabled, the battle manager's groups,
// and the restore of a save's area counters and monsters, broken records included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_retry_block.h"
#include "battlestatus/battlestatus_record.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "tenvo/support/field/monster_area_fixture.h"
#include "savedata/savedata_field_monster_record.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "tools/field_save_writer/field_save_writer.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace fieldmap_monster_population_test {
namespace {

using tenvo::datatable::MonsterSettingParam;
using tenvo::fieldmap::MonsterAreaActor;
namespace nav = tools::nav;
namespace save = tools::field_save;

constexpr uint32_t kMonsterChr = 9;  // status row "bench9"
// Loaded as constant 107 in SetUp; the respawn test derives its two player positions from it, so
// changing it here moves both together.
constexpr int32_t kRespawnDistance = 30;
// Log line taken as the sign that the set-up called the script. It is compared as text, so the
// spelling inside the brackets has to stay as the game logs it.
constexpr char kRandomFlagScript[] = "スクリプト関数名が不正 (system.SetRandomMonstetFlag)";

// A monster row as the table stores it.
struct RowDecl {
  // The tests name members with designated initialisers, which C++ accepts in declaration order,
  // and one test fills the first three by position. Reordering the members breaks both.
  const char* area = "area";
  uint8_t minCount = 1;
  uint8_t maxCount = 1;
  const char* letters = "W";  // fixed position by default
  // Places at which the row is active. An empty list, or one holding 0, leaves it active at every
  // place the tests apply.
  std::vector<uint64_t> places = {};
  // With 0 the row waits for a place change before it spawns; with an event id its monsters appear
  // as soon as the row is added.
  uint16_t eventId = 0;
  // Scenario flag that keeps the row out of its area once it is set; 0 names none.
  uint16_t defeatFlag = 0;
  // 1 makes it a special row, whose monsters spawn while the area has hasSpecial.
  uint8_t kind = 0;
  uint8_t exclusion = 0;
  vmath::Vector3 position{10.0f, 0.0f, 10.0f};
  float yaw = 0.0f;
  // Scenario flags the row needs before it may join its area. With 501 listed and not set, the row
  // stays out.
  std::vector<uint64_t> required = {};
};

// A running story event as the event manager reports it.
struct FakeEvent {
  uint32_t kind = 1;
  int32_t id = 0;
  bool allowMonsters = true;
};
// The initialisers are positional, so they must follow the member order of Hooks. Each lambda
// casts the pointer given to Install back to FakeEvent, hence this table may be installed with a
// FakeEvent and nothing else.
const tenvo::eventlink::Hooks kFakeEventHooks = {
    [](const void* m) { return static_cast<const FakeEvent*>(m)->kind; }, nullptr, nullptr,
    [](const void* m) { return static_cast<const FakeEvent*>(m)->id; }, nullptr,
    [](const void* m, uint32_t) { return static_cast<const FakeEvent*>(m)->allowMonsters; }};

class MonsterPopulation : public monster_area_test::MonsterAreaFixture {
 protected:
  void SetUp() override {
    MonsterAreaFixture::SetUp();
    // Entry 107 is the respawn distance that the position arithmetic in the tests relies on.
    LoadConstantValues({{62, 8}, {63, 6}, {64, 4}, {65, 2}, {66, 12}, {67, 9}, {68, 7}, {69, 5}, {70, 3}, {71, 1},
                        {72, 20}, {107, kRespawnDistance}});
    DeclareCharas({{kMonsterChr}, {1, tenvo::chara::kCharaKindPlayer}});
    // The name must equal the navi_name that Area() writes, or the areas find no path and no
    // random spawn point.
    path_ = AddPath("navi", nav::FlatGrid(40, 40), vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(40.0f));
  }
  void TearDown() override {
    // Detaches event_ while it still exists, ahead of the base teardown. It also runs after tests
    // that installed no event.
    tenvo::eventlink::Uninstall(&event_);
    MonsterAreaFixture::TearDown();
  }

  MonsterAreaActor* Area(const char* name, const vmath::Vector3& position = vmath::Vector3(20.0f, 0.0f, 20.0f),
                         float yaw = 0.0f, float size = 10.0f) {
    // size is the full width along x and z, so the default 10 reaches 5 from the centre; the
    // height stays at 4. The yaw is in degrees.
    return AddArea(position, vmath::Vector3(size, 4.0f, size), [](vrx::JSONImpl& w) { w.WriteString("navi_name", "navi"); },
                   yaw, name);
  }

  // The order of decls becomes the row index, so Row(2) is the third declaration.
  void LoadRows(const std::vector<RowDecl>& decls) {
    std::vector<table_test::Row> rows;
    for (const RowDecl& d : decls) {
      table_test::Row row;
      // The numbers are byte positions inside the stored row and have to match the layout that
      // MonsterSettingParam is read with. The position, for example, takes three floats at 92, 96
      // and 100, and the yaw follows at 104.
      row.Str(0, "bench9").U16(8, 0xFFFF).Array(16, 24, 4, d.places).Flags(32, d.letters).U16(40, d.eventId);
      row.U16(42, d.defeatFlag).U16Array(48, 56, d.required).Str(80, d.area).U8(88, d.minCount).U8(89, d.maxCount);
      row.U8(90, d.kind).U8(91, d.exclusion).F32(92, d.position.x).F32(96, d.position.y).F32(100, d.position.z);
      row.F32(104, d.yaw);
      rows.push_back(row);
    }
    LoadMonsterSettings(rows);
  }
  const MonsterSettingParam* Row(uint32_t index) const {
    // Returns the table's own row, so tests can compare pointers to tell which row an entry or a
    // monster came from.
    return tables_.GetMonsterSettingTable()->GetParam(index);
  }

  // The player chara at a position.
  void PlacePlayer(const vmath::Vector3& position) {
    // The player chara is made on the first call; later calls within a test just move it.
    if (field_->player.chara == nullptr) field_->player.SetChara(MakeChara(1));
    field_->player.chara->GetTransform()->position = position;
  }

  // Collects by kind from the field's list, so defeated and disabled monsters still count until
  // their chara is destroyed. The totals in the tests therefore grow with each refill instead of
  // returning to the target.
  std::vector<tenvo::chara::Actor*> Monsters() const {
    std::vector<tenvo::chara::Actor*> out;
    for (tenvo::chara::Actor* chara : field_->charas) {
      if (chara->kind == tenvo::chara::kCharaKindMonster) out.push_back(chara);
    }
    return out;
  }

  // Every monster of the area's row killed, then the battle counts the defeats.
  void Defeat(const std::vector<tenvo::chara::Actor*>& monsters) {
    for (tenvo::chara::Actor* monster : monsters) {
      monster->CreateBattleObject(nullptr);
      // With 0 of 10 HP the monster reads as defeated when the battle manager counts. The battle
      // object has to exist first, because the status belongs to it.
      monster->battleObject->GetStatus()->maxHp = 10;
      monster->battleObject->GetStatus()->hp = 0;
    }
    // Moves each of these monsters from its entry's alive count to its defeated count; a second
    // call does not count them again.
    battles_.CountFieldMonsterDefeats();
  }

  void RunEvent(uint32_t kind, int32_t id, bool allowMonsters = true) {
    // Overwrites event_ in place, so the pointer handed to Install stays the same from one event
    // to the next.
    event_ = FakeEvent{kind, id, allowMonsters};
    tenvo::eventlink::Install(&event_, &kFakeEventHooks);
  }

  // Shared body of the two special-monster tests. Its ASSERT lines leave this helper, not the
  // calling test, so nothing should be added to the callers after it.
  void HandOverSpecials(bool second);

  tenvo::fieldmap::NavigationPathActor* path_ = nullptr;
  FakeEvent event_;
};

TEST_F(MonsterPopulation, AnEntryKeepsANumberBetweenItsCountsInEitherOrder) {
  // The minimum is 3 and the maximum 1, so the draw has to cope with swapped bounds and still give
  // 1, 2 or 3.
  LoadRows({RowDecl{"area", 3, 1}});
  MonsterAreaActor* area = Area("area");
  std::set<int32_t> seen;
  // With an even draw over three values, 60 rounds miss one of them with a chance of about 3 *
  // (2/3)^60, below one in a billion, so a failure points at the draw and not at bad luck.
  for (int i = 0; i < 60; ++i) {
    // Emptied each round so that entries[0] is the fresh draw and the count of 1 holds.
    area->entries.RemoveAll();
    area->AddMonsterEntry(Row(0));
    ASSERT_EQ(area->entries.GetCount(), 1u);
    const MonsterAreaActor::Entry& entry = area->entries[0];
    EXPECT_EQ(entry.alive, 0);
    EXPECT_FALSE(entry.active);
    EXPECT_FALSE(entry.pending);
    seen.insert(entry.target);
  }
  EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3}));
  EXPECT_TRUE(Monsters().empty());  // no event row: nothing spawns yet
}

TEST_F(MonsterPopulation, PlacesSwitchRowsAndAReturnRefillsTheTargetLessTheDefeated) {
  // At place 5 the rows listing 0, nothing and 5 are active and the row listing 6 is not, which
  // gives 1 + 1 + 3 = 5 monsters.
  LoadRows({RowDecl{.places = {0}}, RowDecl{}, RowDecl{.minCount = 3, .maxCount = 3, .places = {5}},
            RowDecl{.places = {6}}});
  MonsterAreaActor* area = Area("area");
  // Gives each area on the field its monster group, so it comes after the areas are made and
  // before anything spawns.
  battles_.OnMapLoaded();
  for (uint32_t i = 0; i < 4; ++i) area->AddMonsterEntry(Row(i));
  PlacePlayer(vmath::Vector3(20.0f, 0.0f, 20.0f));

  // A place change merely marks the entries active and pending; the monsters appear in
  // UpdateRespawn further down.
  area->OnPlaceChanged(5, true);
  const bool active5[] = {true, true, true, false};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(area->entries[i].active, active5[i]) << i;
    EXPECT_EQ(area->entries[i].pending, active5[i]) << i;
  }
  area->UpdateRespawn();
  EXPECT_EQ(Monsters().size(), 5u);
  EXPECT_EQ(area->entries[2].alive, 3);
  EXPECT_FALSE(area->entries[2].pending);

  // Leaving: the row goes inactive with nothing counted alive, its monsters stay.
  area->OnPlaceChanged(6, false);
  EXPECT_FALSE(area->entries[2].active);
  // Alive drops to 0 although the three monsters still stand on the field. That is why a return
  // spawns three more instead of finding the target already met.
  EXPECT_EQ(area->entries[2].alive, 0);
  EXPECT_TRUE(area->entries[3].pending);
  EXPECT_EQ(Monsters().size(), 5u);
  // The place applied again, unforced, or any place during a turn battle: nothing.
  area->entries[3].pending = false;
  // 6 is already the current place, so without the force argument the call stops early. Pending
  // was cleared by hand just above to make a second pass visible.
  area->OnPlaceChanged(6, false);
  EXPECT_FALSE(area->entries[3].pending);
  battles_.turnBattleActive = 1;
  // Even a forced change is ignored while the turn battle flag is set, and the place is not
  // recorded either: the area still stands at 6 afterwards.
  area->OnPlaceChanged(5, true);
  EXPECT_FALSE(area->entries[2].active);
  battles_.turnBattleActive = 0;

  // Coming back: pending clears the defeated count first, then the full target spawns.
  area->entries[2].defeated = 2;
  // Unforced, yet it takes effect, because the forced call during the battle left the current
  // place at 6.
  area->OnPlaceChanged(5, false);
  EXPECT_TRUE(area->entries[2].pending);
  const size_t before = Monsters().size();
  area->UpdateRespawn();
  EXPECT_EQ(area->entries[2].defeated, 0);
  EXPECT_EQ(area->entries[2].alive, 3);
  // Only the third row adds monsters, 5 becoming 8. The first two rows kept their alive count of 1
  // through both changes, and the fourth is inactive at place 5.
  EXPECT_EQ(Monsters().size(), before + 3);
}

TEST_F(MonsterPopulation, DefeatedMonstersComeBackOnlyBeyondTheRespawnDistance) {
  LoadRows({RowDecl{.minCount = 2, .maxCount = 2}});
  MonsterAreaActor* area = Area("area");
  battles_.OnMapLoaded();
  area->AddMonsterEntry(Row(0));
  area->OnPlaceChanged(1, true);
  PlacePlayer(vmath::Vector3(20.0f, 0.0f, 20.0f));
  // The player stands in the middle of the area, far inside the respawn distance, and the monsters
  // still appear: a pending entry spawns without the distance check that a refill after defeats
  // has to pass.
  area->Update(0.0f);
  const std::vector<tenvo::chara::Actor*> first = Monsters();
  ASSERT_EQ(first.size(), 2u);
  for (tenvo::chara::Actor* monster : first) {
    EXPECT_EQ(monster->monsterArea, area);
    EXPECT_EQ(monster->monsterSetting, Row(0));
    EXPECT_NE(battles_.FindMonster(monster), nullptr);
    // The row has the letter W, so the monster stands at the row's own x of 10 and not relative to
    // the area at 20.
    EXPECT_FLOAT_EQ(monster->GetTransform()->position.x, 10.0f);
  }

  Defeat(first);
  EXPECT_EQ(area->entries[0].alive, 0);
  EXPECT_EQ(area->entries[0].defeated, 2);
  battles_.CountFieldMonsterDefeats();  // counted once
  EXPECT_EQ(area->entries[0].defeated, 2);

  // Within the distance of the collider (the area's edge, 5 + the stroll margin from its centre).
  PlacePlayer(vmath::Vector3(20.0f + 5.0f + 5.0f + kRespawnDistance - 1.0f, 0.0f, 20.0f));
  // The edge lies at 20 + 5 + 5 = 30 and the player at 59, which is 29 away and one short of the
  // distance. The two monsters found are the defeated ones.
  area->Update(0.0f);
  EXPECT_EQ(Monsters().size(), 2u);
  // A monster waiting to be released holds the step for a frame.
  PlacePlayer(vmath::Vector3(20.0f + 5.0f + 5.0f + kRespawnDistance + 1.0f, 0.0f, 20.0f));
  // The player is now at 61, 31 from the edge, so the hold is the one thing left to delay the
  // refill. Update clears it and spawns nothing; the next Update refills.
  area->holdRespawn = true;
  area->Update(0.0f);
  EXPECT_EQ(Monsters().size(), 2u);
  EXPECT_FALSE(area->holdRespawn);
  area->Update(0.0f);
  EXPECT_EQ(area->entries[0].defeated, 0);
  EXPECT_EQ(area->entries[0].alive, 2);
  // Two defeated monsters still on the field plus two new ones.
  EXPECT_EQ(Monsters().size(), 4u);

  // A defeat of a chara of no entry of the area changes nothing.
  tenvo::chara::Actor* stranger = field_->CreateMonster("bench9", tenvo::fieldmap::CharaCreateMode::DelayLoad, 0xFFFF);
  ASSERT_NE(stranger, nullptr);
  stranger->CreateBattleObject(nullptr);
  // Reports the defeat directly to the area, which looks for an entry the chara belongs to.
  // Finding none, it must leave both counters as they were.
  area->OnMonsterDefeated(stranger->battleObject);
  EXPECT_EQ(area->entries[0].alive, 2);
  EXPECT_EQ(area->entries[0].defeated, 0);
}

// Two areas with special rows, or one: the first's special monster spawns while it holds them
// and is defeated.
void MonsterPopulation::HandOverSpecials(bool second) {
  std::vector<RowDecl> rows = {RowDecl{.area = "first", .kind = 1}};
  if (second) rows.push_back(RowDecl{.area = "second", .kind = 1});
  LoadRows(rows);
  MonsterAreaActor* first = Area("first");
  // This area exists in both variants. What differs is whether it gets an entry with a special
  // row, so the test shows that an area without such a row is not picked.
  MonsterAreaActor* other = Area("second", vmath::Vector3(30.0f, 0.0f, 30.0f));
  battles_.OnMapLoaded();
  first->AddMonsterEntry(Row(0));
  if (second) other->AddMonsterEntry(Row(1));
  // Set by hand because SetupMapMonsters, which marks one area as the holder, does not run here.
  // Without the mark the special row would not spawn.
  first->hasSpecial = true;
  first->OnPlaceChanged(1, true);
  PlacePlayer(vmath::Vector3(20.0f, 0.0f, 20.0f));
  first->UpdateRespawn();
  ASSERT_EQ(first->entries[0].alive, 1);
  Defeat(Monsters());
  // This call finds the special monsters defeated: it gives up the mark, resets the defeated count
  // and marks the other area if that one has a special row. The player is within the respawn
  // distance, so the hand-over does not depend on it.
  first->UpdateRespawn();
  EXPECT_FALSE(first->hasSpecial);
  EXPECT_EQ(first->entries[0].defeated, 0);
  EXPECT_EQ(other->hasSpecial, second);
  // Without the special monsters the row does not spawn again, even beyond the distance.
  const size_t count = Monsters().size();
  PlacePlayer(vmath::Vector3(200.0f, 0.0f, 200.0f));
  first->UpdateRespawn();
  EXPECT_EQ(Monsters().size(), count);
}

TEST_F(MonsterPopulation, DefeatingEverySpecialMonsterHandsThemToAnotherArea) { HandOverSpecials(true); }

// The second area is still on the field but has no entry, so the mark is dropped instead of passed
// on.
TEST_F(MonsterPopulation, WithoutAnotherSpecialAreaNoAreaHoldsThem) { HandOverSpecials(false); }

TEST_F(MonsterPopulation, PlacementsAreFixedOrTurnWithTheAreaOrRandom) {
  // L places the monster relative to the area, W at a position of the map, and neither letter
  // means a random point.
  LoadRows({RowDecl{.letters = "L", .position = {1.0f, 0.5f, 0.0f}, .yaw = 30.0f},
            RowDecl{.letters = "W", .position = {3.0f, 1.0f, 4.0f}, .yaw = 90.0f}, RowDecl{.letters = ""}});
  MonsterAreaActor* area = Area("area", vmath::Vector3(20.0f, 0.0f, 20.0f), 90.0f);
  battles_.OnMapLoaded();
  MonsterAreaActor::Placement placement;
  // The last argument refuses random placement: fixed and relative rows succeed with it, while the
  // random row further down returns false.
  ASSERT_TRUE(area->GetMonsterPlacement(Row(0), &placement, true));
  // Turned by 90 degrees: the offset along x goes to -z, the facing gains 90 degrees.
  EXPECT_NEAR(placement.position.x, 20.0f, 1e-4f);
  EXPECT_NEAR(placement.position.y, 0.5f, 1e-4f);
  // The offset of 1 along x, turned by 90 degrees, points to -z, so z is 20 - 1 = 19.
  EXPECT_NEAR(placement.position.z, 19.0f, 1e-4f);
  // The facing is 30 + 90 = 120 degrees, and a quaternion about y stores the sine and cosine of
  // half of it, 60 degrees.
  EXPECT_NEAR(placement.rotation.y, std::sin(60.0f * vrx::kDegreesToRadians), 1e-5f);
  EXPECT_NEAR(placement.rotation.w, std::cos(60.0f * vrx::kDegreesToRadians), 1e-5f);
  ASSERT_TRUE(area->GetMonsterPlacement(Row(1), &placement, true));
  // A W row ignores the area's centre and yaw: z stays 4, and the facing stays 90 degrees, checked
  // below as a half angle of 45.
  EXPECT_FLOAT_EQ(placement.position.z, 4.0f);
  // The previous position is filled with the new one as well, so the placement carries no movement
  // from an older point.
  EXPECT_FLOAT_EQ(placement.previousPosition.x, 3.0f);
  EXPECT_NEAR(placement.rotation.y, std::sin(45.0f * vrx::kDegreesToRadians), 1e-5f);
  // A random placement: refused without randomness, else a node inside the area.
  EXPECT_FALSE(area->GetMonsterPlacement(Row(2), &placement, true));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(area->GetMonsterPlacement(Row(2), &placement, false));
    // The area is 10 wide, so 5 is its reach. The distance is measured flat, from naviPos, the
    // centre the area uses for navigation.
    EXPECT_LE(std::hypot(placement.position.x - area->naviPos.x, placement.position.z - area->naviPos.z), 5.0f);
    EXPECT_FLOAT_EQ(placement.position.y, 0.0f);
  }
}

TEST_F(MonsterPopulation, WithoutAFreePointTheAttemptCountsAndIsLogged) {
  LoadRows({RowDecl{.area = "lost", .minCount = 2, .maxCount = 2, .letters = ""}, RowDecl{.letters = ""}});
  // An area without a navigation path finds no point.
  MonsterAreaActor* lost = AddArea(vmath::Vector3(20.0f, 0.0f, 20.0f), vmath::Vector3(10.0f),
                                   [](vrx::JSONImpl& w) { w.WriteString("navi_name", "none"); }, 0.0f, "lost");
  battles_.OnMapLoaded();
  lost->AddMonsterEntry(Row(0));
  lost->OnPlaceChanged(1, true);
  PlacePlayer(vmath::Vector3(20.0f, 0.0f, 20.0f));
  // LogLines is compared as a whole list below, so earlier messages have to go first.
  ClearLog();
  lost->UpdateRespawn();
  // One line for each of the two monsters wanted. The failed attempts still raise alive to 2, so
  // the entry counts as filled although no monster exists.
  EXPECT_EQ(LogLines(), std::vector<std::string>(2, "モンスターの配置地点を見つけられません(lost)"));
  EXPECT_EQ(lost->entries[0].alive, 2);
  EXPECT_TRUE(Monsters().empty());

  // Monsters of the area are kept half a cell apart; kind-6 objects keep every point 10 away.
  MonsterAreaActor* area = Area("area", vmath::Vector3(20.0f, 0.0f, 20.0f), 0.0f, 6.0f);
  // Called a second time because this area was added after the first call and has no group yet.
  battles_.OnMapLoaded();
  vmath::Vector3 point;
  // Succeeds before the blocker exists, which proves that the failures below come from the blocker
  // and not from the area or its path.
  ASSERT_TRUE(area->FindSpawnPoint(vmath::Vector3(0.0f), 0.5f, true, &point));
  auto* blocker = new tenvo::fieldmap::ObjectActor();
  blocker->kind = tenvo::fieldmap::ObjectActor::kKindType6;
  blocker->GetTransform()->position = vmath::Vector3(20.0f, 0.0f, 20.0f);
  blocker->RefreshTransform();
  field_->type6Objects.PushBack(blocker);
  // The area is 6 wide and the blocker sits at its centre, so even a corner, about 4.2 away, lies
  // inside the blocked 10. The result is the same for both values of the flag.
  EXPECT_FALSE(area->FindSpawnPoint(vmath::Vector3(0.0f), 0.5f, true, &point));
  EXPECT_FALSE(area->FindSpawnPoint(vmath::Vector3(0.0f), 0.5f, false, &point));
  // Taken off the field's list before the delete, so the field is not left with a pointer to a
  // destroyed object. The test owns the blocker.
  field_->type6Objects.RemoveAll();
  delete blocker;
}

TEST_F(MonsterPopulation, AStoryEventShowsItsOwnMonstersEnabled) {
  LoadRows({RowDecl{.letters = "DW", .eventId = 7}, RowDecl{.letters = "DW", .eventId = 8}});
  MonsterAreaActor* area = Area("area");
  battles_.OnMapLoaded();
  // The event has to be running before the rows are added, because adding an event row spawns its
  // monster at once and compares the ids then.
  RunEvent(1, 7);
  // Event rows spawn as soon as they are added.
  area->AddMonsterEntry(Row(0));
  area->AddMonsterEntry(Row(1));
  const std::vector<tenvo::chara::Actor*> monsters = Monsters();
  ASSERT_EQ(monsters.size(), 2u);
  EXPECT_EQ(monsters[0]->charaFlags & tenvo::chara::Actor::kCharaFlagDisable, 0u);
  // The row of event 8 spawns too, although event 7 is running; its monster is made but stays
  // disabled.
  EXPECT_NE(monsters[1]->charaFlags & tenvo::chara::Actor::kCharaFlagDisable, 0u);
}

TEST_F(MonsterPopulation, TheBattleManagerKeepsOneFieldMonsterPerCharaInItsAreasGroup) {
  MonsterAreaActor* first = Area("first");
  MonsterAreaActor* second = Area("second");
  // Made without the field knowing it, so OnMapLoaded gives it no group and registering under it
  // returns null.
  MonsterAreaActor* unlisted = new MonsterAreaActor();
  battles_.OnMapLoaded();
  tenvo::chara::Actor* chara = field_->CreateMonster("bench9", tenvo::fieldmap::CharaCreateMode::DelayLoad, 0xFFFF);
  ASSERT_NE(chara, nullptr);
  EXPECT_EQ(battles_.RegisterMonster(unlisted, chara, nullptr), nullptr);
  tenvo::fieldmap::monster::Monster* monster = battles_.RegisterMonster(first, chara, nullptr);
  ASSERT_NE(monster, nullptr);
  EXPECT_EQ(monster->GetChara(), chara);
  EXPECT_EQ(battles_.RegisterMonster(first, chara, nullptr), monster);
  // Registering a chara again, even under another area, returns the field monster it already has.
  // Between them the two groups hold it once.
  EXPECT_EQ(battles_.RegisterMonster(second, chara, nullptr), monster);
  EXPECT_TRUE(battles_.monsterAreas[0].monsters.IsEmpty());
  EXPECT_EQ(battles_.monsterAreas[1].monsters.GetCount(), 1u);
  // A chara without a status row gets none.
  tenvo::chara::Actor* bare = field_->CreateMonster("bench9", tenvo::fieldmap::CharaCreateMode::DelayLoad, 0xFFFF);
  ASSERT_NE(bare, nullptr);
  const tenvo::datatable::StatusParam* status = bare->statusParam;
  bare->statusParam = nullptr;
  EXPECT_EQ(battles_.RegisterMonster(first, bare, nullptr), nullptr);
  // The row is put back because this chara remains on the field after the check.
  bare->statusParam = status;
  // A destroyed chara takes its field monster with it.
  field_->DestroyChara(chara);
  // The chara is gone by now; its pointer serves purely as a key for the lookup.
  EXPECT_EQ(battles_.FindMonster(chara), nullptr);
  EXPECT_TRUE(battles_.monsterAreas[1].monsters.IsEmpty());
  // The field does not own this area, so the test frees it.
  delete unlisted;
}

// ---- The map's monster set-up ----

class MapMonsters : public MonsterPopulation {
 protected:
  void SetUp() override {
    MonsterPopulation::SetUp();
    // The set-up compares this name with the map name in the save; the records apply when both are
    // m01.
    field_->currentMapName = "m01";
  }
  // The save of map `map` with the records.
  void Save(const char* map, const std::vector<save::AreaEntryRecord>& entries,
            const std::vector<save::FieldMonsterRecord>& monsters, save::MonsterDamage damage = save::MonsterDamage::None) {
    tenvo::savedata::FieldSaveData& data = save_->field;
    std::memset(data.mapName, 0, sizeof data.mapName);
    // Copying one byte less than the array, after zeroing it, keeps the name terminated whatever
    // its length.
    std::strncpy(data.mapName, map, sizeof data.mapName - 1);
    const std::vector<uint8_t> entryBytes = save::WriteAreaEntries(entries, damage);
    const std::vector<uint8_t> monsterBytes = save::WriteFieldMonsters(monsters, damage);
    // Zeroed first, so slots behind the written records read as unused and nothing from an earlier
    // Save in the same test survives.
    std::memset(data.areaEntries, 0, sizeof data.areaEntries);
    std::memset(data.monsterRecords, 0, sizeof data.monsterRecords);
    // The smaller size bounds the copy, so more records than the save has room for are cut off and
    // do not overrun the array.
    std::memcpy(data.areaEntries, entryBytes.data(), std::min(entryBytes.size(), sizeof data.areaEntries));
    std::memcpy(data.monsterRecords, monsterBytes.data(), std::min(monsterBytes.size(), sizeof data.monsterRecords));
    // Marks the map as loaded from a save, without which the set-up does not read these records.
    // Tests that want another mode must set it after calling Save.
    field_->loadMode = tenvo::fieldmap::MapLoadMode::FromSaveData;
  }
};

TEST_F(MapMonsters, RowsJoinTheirAreasUnlessTheyMayNot) {
  scripts_->SetScenarioFlag(500);
  // Flag 500 is set and 501 is not. The second row is out as already defeated, the third by its
  // exclusion, the fourth for lack of its area and the fifth for lack of its required flag; the
  // first and the last remain.
  LoadRows({RowDecl{}, RowDecl{.defeatFlag = 500}, RowDecl{.exclusion = 1}, RowDecl{.area = "nowhere"},
            RowDecl{.required = {501}}, RowDecl{.defeatFlag = 501}});
  MonsterAreaActor* area = Area("area");
  battles_.OnMapLoaded();
  ClearLog();
  field_->SetupMapMonsters(0);
  ASSERT_EQ(area->entries.GetCount(), 2u);
  EXPECT_EQ(area->entries[0].row, Row(0));
  EXPECT_EQ(area->entries[1].row, Row(5));
  EXPECT_TRUE(Logged("モンスターエリアが見つかりません(nowhere)"));
  EXPECT_TRUE(Logged(kRandomFlagScript));
  // A row the area has is not added twice; a forbidding event adds nothing.
  EXPECT_FALSE(field_->AddMonsterRowToArea(Row(0)));
  RunEvent(1, 3, false);
  // Emptied first so that an entry added in spite of the event would show.
  area->entries.RemoveAll();
  field_->SetupMapMonsters(0);
  EXPECT_TRUE(area->entries.IsEmpty());
}

TEST_F(MapMonsters, SpecialRowsInThreeAreasMarkExactlyOneAndASecondCallKeepsIt) {
  LoadRows({RowDecl{.area = "a", .kind = 1}, RowDecl{.area = "b", .kind = 1}, RowDecl{.area = "b", .kind = 1},
            RowDecl{.area = "c", .kind = 1}, RowDecl{.area = "d"}});
  std::vector<MonsterAreaActor*> areas = {Area("a"), Area("b"), Area("c"), Area("d")};
  battles_.OnMapLoaded();
  field_->SetupMapMonsters(0);
  const auto marked = [&areas] {
    std::vector<MonsterAreaActor*> out;
    for (MonsterAreaActor* area : areas) {
      if (area->hasSpecial) out.push_back(area);
    }
    return out;
  };
  const std::vector<MonsterAreaActor*> once = marked();
  ASSERT_EQ(once.size(), 1u);
  // The area without a special row must not be drawn.
  EXPECT_NE(once[0], areas[3]);
  // If every call drew anew among three areas, five calls in a row would keep the mark with a
  // chance of 1 in 243, so a redraw would nearly surely show.
  for (int i = 0; i < 5; ++i) field_->SetupMapMonsters(0);
  EXPECT_EQ(marked(), once);
}

TEST_F(MapMonsters, ASaveOnTheSameMapRestoresTheCountersAndTheMonstersPresent) {
  LoadRows({RowDecl{.minCount = 3, .maxCount = 3, .letters = ""}, RowDecl{.area = "other", .kind = 1}});
  MonsterAreaActor* area = Area("area");
  MonsterAreaActor* other = Area("other", vmath::Vector3(30.0f, 0.0f, 30.0f));
  battles_.OnMapLoaded();
  const uint32_t hash = area->GetNameHash();
  // After the area's hash come the entry index, 0 here, and the row index, unused here. Then
  // follow the current position, the spawn point and the yaw; the two points differ so that a test
  // can tell which was used.
  save::FieldMonsterRecord kept{"bench9", 0, hash, 0, 0xFFFF, 0xFFFF, {12.0f, 0.0f, 13.0f}, {14.0f, 0.0f, 15.0f}, 1.0f};
  save::FieldMonsterRecord returning = kept;
  returning.monsterFlags = tenvo::savedata::FieldMonsterRecordLayout::kFlagReturning;
  save::FieldMonsterRecord byRow = kept;
  // 0xFF means that no entry is named, and the row is then found by its table index.
  byRow.entryIndex = 0xFF;
  byRow.rowIndex = 0;
  save::FieldMonsterRecord unused = kept;
  // An empty status name marks a free slot. It sits between used records, so the restore has to
  // skip it and go on.
  unused.statusName.clear();
  // The area record reads as entry 0, alive 2, defeated 1, flags 0x2 for pending and target 3. In
  // the other area's record the flag 0x1 brings back hasSpecial.
  Save("m01", {{hash, 0, 2, 1, 0x2, 3}, {other->GetNameHash(), 0, 0, 0, 0x1, 1}}, {kept, returning, unused, byRow});
  ClearLog();
  field_->SetupMapMonsters(0);
  EXPECT_FALSE(Logged(kRandomFlagScript));
  ASSERT_EQ(area->entries.GetCount(), 1u);
  const MonsterAreaActor::Entry& entry = area->entries[0];
  // The counters come from the save and are not recounted: alive is 2 although three monsters are
  // restored below.
  EXPECT_EQ(entry.alive, 2);
  EXPECT_EQ(entry.defeated, 1);
  EXPECT_EQ(entry.target, 3);
  EXPECT_TRUE(other->hasSpecial);
  EXPECT_FALSE(area->hasSpecial);
  const std::vector<tenvo::chara::Actor*> monsters = Monsters();
  ASSERT_EQ(monsters.size(), 3u);
  EXPECT_FLOAT_EQ(monsters[0]->GetTransform()->position.x, 12.0f);
  EXPECT_FLOAT_EQ(monsters[1]->GetTransform()->position.x, 14.0f);  // on its way home: at its spawn point
  for (tenvo::chara::Actor* monster : monsters) {
    EXPECT_EQ(monster->monsterSetting, Row(0));
    EXPECT_EQ(monster->monsterArea, area);
    EXPECT_NE(battles_.FindMonster(monster), nullptr);
  }
  EXPECT_EQ(battles_.monsterAreas[0].monsters.GetCount(), 3u);
  // Pending and no place yet: nothing else spawned.
  EXPECT_TRUE(entry.pending);
}

TEST_F(MapMonsters, AnotherMapsSaveAndModeOneRestoreNothingAndRunTheScript) {
  LoadRows({RowDecl{}});
  MonsterAreaActor* area = Area("area");
  battles_.OnMapLoaded();
  const uint32_t hash = area->GetNameHash();
  for (const char* map : {"m02", "m01"}) {
    for (int32_t mode : {0, 1}) {
      // The same map in mode 0 is the combination that does restore; the test before this one
      // covers it.
      if (std::strcmp(map, "m01") == 0 && mode == 0) continue;
      SCOPED_TRACE(std::string(map) + " mode " + std::to_string(mode));
      area->entries.RemoveAll();
      // Counters of 5, 5 and 9 differ from those of a new entry, so a wrongly applied record would
      // be noticed.
      Save(map, {{hash, 0, 5, 5, 0, 9}}, {{"bench9", 0, hash, 0}});
      ClearLog();
      field_->SetupMapMonsters(mode);
      ASSERT_EQ(area->entries.GetCount(), 1u);
      EXPECT_EQ(area->entries[0].alive, 0);
      EXPECT_TRUE(Monsters().empty());
      EXPECT_EQ(Logged(kRandomFlagScript), mode == 1);
    }
  }
}

TEST_F(MapMonsters, AJumpAskingForTheMonstersRestoresTheRecordsTheSaveHeldAtTheJumpOnce) {
  LoadRows({RowDecl{}});
  MonsterAreaActor* area = Area("area");
  battles_.OnMapLoaded();
  const uint32_t hash = area->GetNameHash();
  const save::FieldMonsterRecord beetle{"bench9", 0, hash, 0, 0xFFFF, 0xFFFF, {12.0f, 0.0f, 13.0f}, {14.0f, 0.0f, 15.0f}, 1.0f};
  struct Case {
    const char* name;
    const char* savedMap;
    uint32_t flags;
    size_t restored;
  };
  const Case cases[] = {
      {"the same map, asked", "m01", tenvo::fieldmap::Manager::kJumpRestoreMonsters, 1},
      {"the same map, not asked", "m01", 0, 0},
      {"another map's records", "m02", tenvo::fieldmap::Manager::kJumpRestoreMonsters, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    area->entries.RemoveAll();
    Save(c.savedMap, {{hash, 0, 1, 0, 0, 1}}, {beetle});
    // Save switched the mode to FromSaveData. Setting it back makes sure that a restore comes from
    // the jump's copy and not from a loaded save.
    field_->loadMode = tenvo::fieldmap::MapLoadMode::Normal;
    field_->MapJump("m01", nullptr, vmath::Vector3(0.0f), 0.0f, c.flags);
    // What the save holds after the jump does not count: the records at the jump do.
    Save("m02", {}, {});
    field_->loadMode = tenvo::fieldmap::MapLoadMode::Normal;
    ClearLog();
    field_->SetupMapMonsters(0);
    // In these jump cases the script runs exactly when no monsters were restored.
    EXPECT_EQ(Logged(kRandomFlagScript), c.restored == 0);
    ASSERT_EQ(Monsters().size(), c.restored);
    if (c.restored != 0) {
      EXPECT_FLOAT_EQ(Monsters()[0]->GetTransform()->position.x, 12.0f);
    }
    // The copy is gone after the set-up in all three cases, also where none was asked for or the
    // map did not match.
    EXPECT_EQ(field_->monsterRestoreCopy, nullptr);
    // Monsters() returns a list of its own, so destroying charas does not disturb the loop.
    for (tenvo::chara::Actor* monster : Monsters()) field_->DestroyChara(monster);
    // The copy served one set-up: the next one places the monsters anew.
    area->entries.RemoveAll();
    field_->SetupMapMonsters(0);
    EXPECT_TRUE(Monsters().empty());
    // The jump left the state machine and the busy mark changed; both are put back so that the
    // next case can jump again.
    field_->stateMachine.Reset(tenvo::fieldmap::Manager::kStateField);
    field_->busy = 0;
  }
}

TEST_F(MapMonsters, BrokenRecordsRestoreNothingAndCorruptNoEntry) {
  LoadRows({RowDecl{.minCount = 2, .maxCount = 2}});
  MonsterAreaActor* area = Area("area");
  battles_.OnMapLoaded();
  const uint32_t hash = area->GetNameHash();
  for (save::MonsterDamage damage : save::AllMonsterDamages()) {
    if (damage == save::MonsterDamage::None) continue;
    SCOPED_TRACE(save::MonsterDamageName(damage));
    area->entries.RemoveAll();
    // A valid record behind the broken first one still applies.
    Save("m01", {{hash, 0, 1, 1, 0, 2}, {hash, 0, 1, 1, 0, 2}},
         {{"bench9", 0, hash, 0, 0xFFFF}, {"bench9", 0, hash, 0, 0xFFFF}}, damage);
    field_->SetupMapMonsters(0);
    ASSERT_EQ(area->entries.GetCount(), 1u);
    // A new entry would start with alive 0, so 1 shows that the intact second record was applied.
    EXPECT_EQ(area->entries[0].alive, 1);
    EXPECT_EQ(area->entries[0].target, 2);
    // In the truncated case both monster records are still restored, whereas every other damage
    // costs the first one.
    EXPECT_EQ(Monsters().size(), damage == save::MonsterDamage::Truncated ? 2u : 1u);
    for (tenvo::chara::Actor* monster : Monsters()) field_->DestroyChara(monster);
  }
}

// A retried turn battle whose monster is gone has the monster's area make it again from its stored
// battle record, where the record put it, and it joins the battle.
TEST_F(MapMonsters, ASaveImageKeepsTheSpawnRecordsAndOnlyTheMonstersStillStanding) {
  LoadRows({RowDecl{.minCount = 3, .maxCount = 3, .letters = ""}});
  MonsterAreaActor* area = Area("area");
  battles_.OnMapLoaded();
  const uint32_t hash = area->GetNameHash();
  save::FieldMonsterRecord kept{"bench9", 0, hash, 0, 0xFFFF, 0xFFFF, {12.0f, 0.0f, 13.0f}, {14.0f, 0.0f, 15.0f}, 1.0f};
  save::FieldMonsterRecord dying = kept;
  // The three records differ in x, 12, 16 and 18, so the saved image shows which monster was left
  // out.
  dying.position[0] = 16.0f;
  save::FieldMonsterRecord last = kept;
  last.position[0] = 18.0f;
  Save("m01", {{hash, 0, 3, 0, 0x2, 3}}, {kept, dying, last});
  field_->SetupMapMonsters(0);
  const std::vector<tenvo::chara::Actor*> monsters = Monsters();
  ASSERT_EQ(monsters.size(), 3u);
  tenvo::fieldmap::monster::Monster* falling = battles_.FindMonster(monsters[1]);
  ASSERT_NE(falling, nullptr);
  falling->ChangeState(tenvo::fieldmap::monster::Monster::kStateDie);
  // ChangeState just records the request; running the state object once makes the monster enter
  // Die before the save is written.
  falling->stateObject->Update(0.0f);
  ASSERT_EQ(falling->GetState(), tenvo::fieldmap::monster::Monster::kStateDie);

  auto image = std::make_unique<tenvo::savedata::GameSaveData>();
  ASSERT_TRUE(save_->BuildSaveImage(*image, 0));
  // Runs on the image that BuildSaveImage has filled and adds the field's part: map name, spawn
  // records and monsters.
  field_->WriteSaveImage(*image);
  using Layout = tenvo::savedata::FieldMonsterRecordLayout;
  EXPECT_EQ(tenvo::savedata::ReadRecordField<uint32_t>(image->monsterSpawns[0], 0), hash);
  // A hash of 0 marks the slot behind the last spawn record as unused.
  EXPECT_EQ(tenvo::savedata::ReadRecordField<uint32_t>(image->monsterSpawns[1], 0), 0u);
  // The dying monster at 16 is left out and the records close up: 18 moves to slot 1, and slot 2
  // has an empty name.
  const float stored[] = {12.0f, 18.0f};
  for (uint32_t i = 0; i < 2; ++i) {
    const uint8_t* record = image->fieldMonsters[i];
    EXPECT_STREQ(reinterpret_cast<const char*>(record + Layout::kStatusName), "bench9") << i;
    EXPECT_EQ(tenvo::savedata::ReadRecordField<uint32_t>(record, Layout::kAreaHash), hash) << i;
    EXPECT_FLOAT_EQ(tenvo::savedata::ReadRecordField<float>(record, Layout::kPosition), stored[i]) << i;
  }
  EXPECT_EQ(image->fieldMonsters[2][Layout::kStatusName], 0);
  EXPECT_STREQ(image->sceneName, "m01");
}

TEST_F(MapMonsters, ARetriedBattleHasTheAreaMakeAGoneMonsterAgain) {
  namespace rb = tenvo::battle::retry_block;
  LoadRows({RowDecl{.minCount = 1, .maxCount = 1, .letters = ""}});
  MonsterAreaActor* area = Area("area");
  battles_.OnMapLoaded();
  // Named by its table row: the area has no entries before the map's monsters are set up.
  save::FieldMonsterRecord gone{"bench9", 0, area->GetNameHash(), 0xFF, 0, 0xFFFF, {12.0f, 0.0f, 13.0f},
                                {14.0f, 0.0f, 15.0f}, 1.0f};
  const std::vector<uint8_t> record = save::WriteFieldMonsters({gone});
  uint8_t* block = save_->GetRetryBlock();
  ASSERT_NE(block, nullptr);
  // Puts the monster into the first chara slot of the retry block, in the same record format that
  // the field save uses.
  std::memcpy(block + rb::kCharaRecords, record.data(), rb::kCharaRecordSize);
  block[rb::kCharaRecords + rb::kCharaRecordFlags] = 1;
  // The snapshot stands for one that wrote its records.
  battles_.retryRegions = tenvo::battle::Manager::kRetryRegionCharas;
  battles_.RestoreRetryState();
  ASSERT_EQ(battles_.charas.GetCount(), 1u) << Log();
  const tenvo::chara::Actor* monster = battles_.charas[0]->actor;
  ASSERT_NE(monster, nullptr);
  EXPECT_EQ(monster->monsterArea, area);
  EXPECT_EQ(monster->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
  // The cast is needed because GetTransform is called on a pointer to const; nothing is changed
  // through it.
  EXPECT_FLOAT_EQ(const_cast<tenvo::chara::Actor*>(monster)->GetTransform()->position.x, 12.0f);
  EXPECT_NE(battles_.FindMonster(monster), nullptr);
  // The bench keeps no battle charas of its own.
  battles_.RemoveAllCharas();
}

}  // namespace
}  // namespace fieldmap_monster_population_test
