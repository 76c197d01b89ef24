// Whether a turn battle may start and which field monsters it takes in: monsters that cannot
// join or are no enemies leave nobody to fight; monsters out of reach join only along a route.
#include <gtest/gtest.h>

#include <memory>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "core/scene/scene_navigation_path.h"
#include "tenvo/support/field/navigation_grid.h"
#include "tenvo/support/field/scenario_flag_store.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace battle_reachable_monsters_test {
namespace {

using tenvo::battle::FieldMonsterFacts;
using tenvo::battle::Manager;
using tenvo::fieldmap::monster::Monster;

struct FakeMonster {
  FieldMonsterFacts facts;
  vmath::Vector3 position{0.0f, 0.0f, 0.0f};
};
constexpr uint32_t kFakeCount = 4;
FakeMonster g_monsters[kFakeCount];
vmath::Vector3 g_player{0.0f, 0.0f, 0.0f};
const vrx::SceneNavigationPath* g_path = nullptr;

// A fake monster stands for its own chara as well.
Monster* Listed(uint32_t i) { return reinterpret_cast<Monster*>(&g_monsters[i]); }
const FakeMonster& Fake(const void* p) { return *static_cast<const FakeMonster*>(p); }
const auto* kPlayerChara = reinterpret_cast<const tenvo::chara::Actor*>(&g_player);

tenvo::battle::FieldMonsterLink MakeMonsterLink() {
  tenvo::battle::FieldMonsterLink link;
  link.monsterChara = [](const Monster* monster) { return reinterpret_cast<const tenvo::chara::Actor*>(monster); };
  link.monsterFacts = [](const Monster* monster) { return Fake(monster).facts; };
  return link;
}
const tenvo::battle::FieldMonsterLink kMonsterLink = MakeMonsterLink();

tenvo::battle::FieldAiLink MakeAiLink() {
  tenvo::battle::FieldAiLink link;
  link.leaderChara = [] { return kPlayerChara; };
  link.charaPosition = [](const tenvo::chara::Actor* chara) {
    return chara == kPlayerChara ? g_player : Fake(chara).position;
  };
  link.navigationPathAt = [](const vmath::Vector3&) { return g_path; };
  return link;
}
const tenvo::battle::FieldAiLink kAiLink = MakeAiLink();

class ReachableMonsters : public ::testing::Test {
 protected:
  void SetUp() override {
    tenvo::battle::InstallFieldMonsterLink(&kMonsterLink);
    tenvo::battle::InstallFieldAiLink(&kAiLink);
    scenario_test::InstallFlagStore();
    for (FakeMonster& monster : g_monsters) monster = FakeMonster{};
    g_player = vmath::Vector3(0.0f, 0.0f, 0.0f);
    g_path = nullptr;
    battles_.fieldBattle = new tenvo::battle::FieldBattle;
  }
  void TearDown() override {
    tenvo::battle::InstallFieldMonsterLink(nullptr);
    tenvo::battle::InstallFieldAiLink(nullptr);
    scenario_test::RemoveFlagStore();
  }
  // Slot `slot` holds fake monster `i`, out of reach when `far`.
  void Slot(uint32_t slot, uint32_t i, bool far = false) {
    battles_.fieldBattle->combatants[slot].monster = Listed(i);
    battles_.fieldBattle->combatants[slot].far = far ? 1 : 0;
  }

  Manager battles_;
};

TEST_F(ReachableMonsters, StartAnswersByWhoCanFight) {
  struct Case {
    const char* name;
    bool joins[2];     // of monsters 0 and 1 (monster 1 only when `two`)
    bool notEnemy[2];
    bool two;
    int32_t expected;
  };
  const Case cases[] = {
      {"an enemy", {true, true}, {false, false}, false, Manager::kTurnBattleAllowed},
      {"only no-enemies", {true, true}, {true, true}, true, Manager::kTurnBattleNotNow},
      {"an enemy beside a no-enemy", {true, true}, {false, true}, true, Manager::kTurnBattleAllowed},
      {"nobody can join", {false, false}, {false, false}, true, Manager::kTurnBattleNoMonster},
      // One that cannot join and one that is no enemy: nobody fights, though neither kind is all.
      {"one cannot join, one no enemy", {false, true}, {false, true}, true, Manager::kTurnBattleNotNow},
  };
  EXPECT_EQ(battles_.CanStartTurnBattle(), Manager::kTurnBattleNoMonster);
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 2; ++i) {
      g_monsters[i].facts.canJoinBattle = c.joins[i];
      g_monsters[i].facts.notEnemy = c.notEnemy[i];
    }
    battles_.fieldBattle->combatants[1].monster = nullptr;
    Slot(0, 0);
    if (c.two) Slot(1, 1);
    EXPECT_EQ(battles_.CanStartTurnBattle(), c.expected) << c.name;
  }

  // Not now while a battle runs or starts, or while scenario flag 31 holds.
  g_monsters[0].facts = FieldMonsterFacts{};
  battles_.fieldBattle->combatants[1].monster = nullptr;
  ASSERT_EQ(battles_.CanStartTurnBattle(), Manager::kTurnBattleAllowed);
  battles_.turnBattleStarting = 1;
  EXPECT_EQ(battles_.CanStartTurnBattle(), Manager::kTurnBattleNotNow);
  battles_.turnBattleStarting = 0;
  scenario_test::Flags().insert(31);
  EXPECT_EQ(battles_.CanStartTurnBattle(), Manager::kTurnBattleNotNow);
}

TEST_F(ReachableMonsters, MonstersOutOfReachJoinOnlyAlongARoute) {
  // The wall at x = 10 has its one gap at z = 4; the player stands west of it.
  std::unique_ptr<vrx::SceneNavigationPath> walled = navigation_test::LoadGrid(tools::nav::WalledGrid(20, 20, 4));
  std::unique_ptr<vrx::SceneNavigationPath> closed = navigation_test::LoadGrid(tools::nav::WalledGrid(20, 20, -1));
  g_player = vmath::Vector3(3.0f, 0.0f, 10.0f);
  g_monsters[0].position = vmath::Vector3(5.0f, 0.0f, 12.0f);
  g_monsters[1].position = vmath::Vector3(16.0f, 0.0f, 10.0f);
  Slot(0, 0);
  Slot(1, 1, true);

  vrx::FixedArray<Monster*, 32> listed;
  // Without route tests the far one stays out, and alone it leaves nobody to fight.
  EXPECT_FALSE(battles_.CollectReachableMonsters(listed, false));
  ASSERT_EQ(listed.GetCount(), 1u);
  EXPECT_EQ(listed[0], Listed(0));
  battles_.fieldBattle->combatants[0].monster = nullptr;
  listed.Clear();
  EXPECT_TRUE(battles_.CollectReachableMonsters(listed, false));
  EXPECT_TRUE(listed.IsEmpty());
  Slot(0, 0);

  struct Case {
    const char* name;
    const vrx::SceneNavigationPath* path;
    uint32_t listed;
  };
  const Case cases[] = {
      {"no navigation path", nullptr, 1},
      {"a wall without a gap", closed.get(), 1},
      {"a gap in the wall", walled.get(), 2},
  };
  for (const Case& c : cases) {
    g_path = c.path;
    listed.Clear();
    EXPECT_FALSE(battles_.CollectReachableMonsters(listed, true)) << c.name;
    EXPECT_EQ(listed.GetCount(), c.listed) << c.name;
  }
  // The route work leaves the battle's own search window as it was.
  EXPECT_EQ(battles_.routeContext.minCellX, -1);
  EXPECT_EQ(battles_.routeContext.start, nullptr);
}

}  // namespace
}  // namespace battle_reachable_monsters_test
