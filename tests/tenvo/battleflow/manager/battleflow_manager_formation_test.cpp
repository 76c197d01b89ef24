// The turn battle's formation over a flat grid: party charas by their placement setting, monsters
// that never move on their own node or the nearest free one, nobody placed into another's body,
// and charas without a place kept (party and enemies) or dropped (others) unless an event battle
// keeps them all.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "tenvo/battleflow/battleflow_grid_area.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace {

using tenvo::battle::Chara;
using tenvo::battle::Manager;

const tenvo::chara::Actor* g_leader = nullptr;

tenvo::battle::FieldAiLink MakeLeaderLink() {
  tenvo::battle::FieldAiLink link;
  link.leaderChara = [] { return g_leader; };
  return link;
}
const tenvo::battle::FieldAiLink kLeaderLink = MakeLeaderLink();

class BattleFormationTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    // Every chara of radius 0.5 and 2 tall.
    LoadStatus({{"Member", "", "", "", "", 0.5f, 0.0f, 2.0f}, {"Beast", "", "", "", "", 0.5f, 0.0f, 2.0f}});
    tenvo::battle::InstallFieldAiLink(&kLeaderLink);
    g_leader = nullptr;
    // A 20 x 20 grid of unit cells with a battle area of radius 9 around its middle.
    ground_.Install(battles_, tools::nav::FlatGrid(20, 20), vmath::Vector3(10.0f, 0.0f, 10.0f), 9.0f);
    battles_.SetRouteCellRange(battles_.routeContext);
  }
  void TearDown() override {
    battles_.RemoveAllCharas();
    battleflow_test::GridArea::Remove(battles_);
    tenvo::battle::InstallFieldAiLink(nullptr);
    g_leader = nullptr;
    TurnFixture::TearDown();
  }
  // Monsters get a row of their own that lets them move (`speed`).
  Chara* At(uint32_t chrId, uint32_t kind, float x, float z, float speed = 3.0f) {
    Chara* chara = MakeChara(chrId, kind == kMonster ? "Beast" : "Member", kind);
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, z);
    chara->actor->RefreshTransform();
    if (kind == kMonster) {
      rows_.push_back(std::make_unique<tenvo::datatable::StatusParam>(*chara->actor->statusParam));
      rows_.back()->moveSpeed = speed;
      chara->actor->statusParam = rows_.back().get();
    }
    return chara;
  }
  Chara* Leader(float x, float z) {
    Chara* chara = At(1, tenvo::chara::kCharaKindPlayer, x, z);
    g_leader = chara->actor;
    return chara;
  }
  // A monster whose status row gives it no movement.
  Chara* Still(uint32_t chrId, float x, float z) { return At(chrId, kMonster, x, z, 0.0f); }
  vrx::FixedArray<Chara*, Manager::kMaxCharas> Place() {
    vrx::FixedArray<Chara*, Manager::kMaxCharas> dropped;
    battles_.SetupFormation(dropped);
    return dropped;
  }
  static bool Listed(const vrx::FixedArray<Chara*, Manager::kMaxCharas>& list, const Chara* chara) {
    for (const Chara* listed : list) {
      if (listed == chara) return true;
    }
    return false;
  }

  battleflow_test::GridArea ground_;
  std::vector<std::unique_ptr<tenvo::datatable::StatusParam>> rows_;
};

TEST_F(BattleFormationTest, PlacementSettingsStandBeforeTheEnemy) {
  // The enemy stands at (10, 4) and the member 12 away at (10, 16): placement 1 keeps the two
  // radii plus 2.0 (3.0) from the enemy, placement 2 the leader's distance (at least 5) plus the
  // radii (1.0), always on the line from the member to the enemy.
  struct Case {
    const char* name;
    uint8_t placement;
    float leaderX, leaderZ;
    float expectedZ;
  };
  const Case cases[] = {
      {"close before the enemy", 1, 16.0f, 10.0f, 7.0f},
      {"leader 3 from the enemy uses 5", 2, 13.0f, 4.0f, 10.0f},
      {"leader 8 from the enemy", 2, 18.0f, 4.0f, 13.0f},
  };
  for (const Case& c : cases) {
    Leader(c.leaderX, c.leaderZ);
    Chara* enemy = At(2, kMonster, 10.0f, 4.0f);
    Chara* member = At(3, kParty, 10.0f, 16.0f);
    StatusOf(member).placementFlag = c.placement;
    EXPECT_TRUE(Place().IsEmpty()) << c.name;
    ASSERT_EQ(member->hasFormationPos, 1) << c.name;
    EXPECT_FLOAT_EQ(member->formationPos.x, 10.0f) << c.name;
    EXPECT_FLOAT_EQ(member->formationPos.z, c.expectedZ) << c.name;
    // The monster took its own free spot and the member walks to its place.
    EXPECT_FLOAT_EQ(enemy->formationPos.z, 4.0f) << c.name;
    EXPECT_EQ(member->stateMachine.stack[member->stateMachine.depth].requested, Chara::kStateFormationRun) << c.name;
    battles_.RemoveAllCharas();
  }
}

// A monster that never moves stands on its own free node; one whose node is blocked, or taken by
// another's body, is put on the nearest free node clear of the bodies placed before: an enemy of
// the encounter always fights.
TEST_F(BattleFormationTest, AMonsterThatNeverMovesStandsOnItsNodeOrTheNearestFreeOne) {
  Leader(16.0f, 10.0f);
  Chara* free = Still(2, 5.3f, 5.2f);
  Chara* blocked = Still(3, 8.0f, 14.0f);
  const vrx::SceneNavigationPath* path = battles_.turnAreaInfo.path;
  const_cast<vrx::SceneNavigationPath*>(path)->SetNodeBlocked(path->FindNode(8, 0.0f, 14, -1.0f)->id, true);
  // A third would stand inside the first's body.
  Chara* crowded = Still(4, 6.0f, 5.2f);
  EXPECT_TRUE(Place().IsEmpty());

  ASSERT_EQ(free->hasFormationPos, 1);
  EXPECT_FLOAT_EQ(free->formationPos.x, 5.3f);
  EXPECT_FLOAT_EQ(free->formationPos.z, 5.2f);
  EXPECT_FLOAT_EQ(free->formationPos.y, 0.0f);
  for (const Chara* moved : {blocked, crowded}) {
    SCOPED_TRACE(moved->chrId);
    ASSERT_EQ(moved->hasFormationPos, 1);
    const vmath::Vector3 from = moved->actor->GetTransform()->position;
    const vmath::Vector3 d = moved->formationPos - from;
    EXPECT_GT(std::sqrt(d.x * d.x + d.z * d.z), 0.1f);
    EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 3.0f);
  }
  const vmath::Vector3 apart = crowded->formationPos - free->formationPos;
  EXPECT_GE(std::sqrt(apart.x * apart.x + apart.z * apart.z) + 1e-4f, free->GetBodyRadius() + crowded->GetBodyRadius());
}

TEST_F(BattleFormationTest, NobodyIsPlacedIntoABodyPlacedBefore) {
  // Eight charas crowd around the leader: party members with and without placement settings and
  // monsters that may move, all overlapping where they stand.
  Leader(10.0f, 10.0f);
  std::vector<Chara*> charas;
  charas.push_back(At(2, kParty, 10.4f, 10.0f));
  charas.push_back(At(3, kParty, 10.0f, 10.6f));
  charas.push_back(At(4, kParty, 9.5f, 9.5f));
  StatusOf(charas.back()).placementFlag = 1;
  charas.push_back(At(5, kMonster, 11.0f, 10.0f));
  charas.push_back(At(6, kMonster, 11.5f, 10.5f));
  charas.push_back(At(7, kMonster, 10.0f, 11.0f));
  charas.push_back(At(8, kMonster, 9.0f, 11.0f));
  EXPECT_TRUE(Place().IsEmpty());
  std::vector<const Chara*> placed(battles_.charas.begin(), battles_.charas.end());
  for (size_t i = 0; i < placed.size(); ++i) {
    ASSERT_EQ(placed[i]->hasFormationPos, 1) << placed[i]->chrId;
    for (size_t j = 0; j < i; ++j) {
      const vmath::Vector3 d = placed[i]->formationPos - placed[j]->formationPos;
      const float apart = std::sqrt(d.x * d.x + d.z * d.z);
      EXPECT_GE(apart + 1e-4f, placed[i]->GetBodyRadius() + placed[j]->GetBodyRadius())
          << placed[i]->chrId << " and " << placed[j]->chrId;
    }
  }
}

// With no free node at all the party and the enemies keep their spots and fight there; a chara of
// neither leaves the battle unless an event battle keeps it.
TEST_F(BattleFormationTest, WithoutAPlacePartyAndEnemiesStayAndOthersLeaveUnlessAnEventKeepsThem) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool eventBattle;
  };
  const Case cases[] = {{"field start", 0, false}, {"event battle", Manager::TurnBattleStartFlag::kEventBattle, true}};
  for (const Case& c : cases) {
    battles_.startFlags = c.flags;
    const vrx::SceneNavigationPath* path = battles_.turnAreaInfo.path;
    const_cast<vrx::SceneNavigationPath*>(path)->SetAllNodesBlocked(true);
    Leader(10.0f, 10.0f);
    Chara* member = At(2, kParty, 4.0f, 4.0f);
    StatusOf(member).placementFlag = 1;
    Chara* monster = At(3, kMonster, 14.0f, 14.0f);
    Chara* bystander = At(5, tenvo::chara::kCharaKindNpc, 15.0f, 5.0f);
    capture_.Clear();
    const vrx::FixedArray<Chara*, Manager::kMaxCharas> dropped = Place();
    EXPECT_FALSE(Listed(dropped, monster)) << c.name;
    ASSERT_EQ(monster->hasFormationPos, 1) << c.name;
    if (!c.eventBattle) {
      EXPECT_FLOAT_EQ(monster->formationPos.x, 14.0f);
      EXPECT_FLOAT_EQ(monster->formationPos.z, 14.0f);
    }
    EXPECT_EQ(Listed(dropped, bystander), !c.eventBattle) << c.name;
    // The member keeps its own spot either way.
    EXPECT_EQ(member->hasFormationPos, 1) << c.name;
    EXPECT_FLOAT_EQ(member->formationPos.x, 4.0f) << c.name;
    const bool logged = Log().find("プレイヤーが戦闘エリアに立てる場所を見つけられませんでした。") != std::string::npos;
    EXPECT_EQ(logged, !c.eventBattle) << c.name << Log();
    const_cast<vrx::SceneNavigationPath*>(path)->SetAllNodesBlocked(false);
    battles_.RemoveAllCharas();
  }

  // Without a battle area nothing happens.
  battleflow_test::GridArea::Remove(battles_);
  Chara* alone = At(4, kMonster, 3.0f, 3.0f);
  EXPECT_TRUE(Place().IsEmpty());
  EXPECT_EQ(alone->hasFormationPos, 0);
}

}  // namespace
