// The game's side of the S-craft space link: the scripts' space flag, the camera settings kept,
// the field actors that go into a space, the hand-over of the stage and the skill-space centre.
#include <gtest/gtest.h>

#include <vector>

#include "battle/manager/battle_manager.h"
#include "battleflow/turn/battleflow_scraft_space.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/scene/scene_animation_player.h"
#include "datatable/world/datatable_npc.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "script/manager/script_manager.h"
#include "tenvo/battleflow/battleflow_fixture.h"

namespace battleflow_scraft_space_link_test {
namespace {

const tenvo::battle::SCraftSpaceLink& Link() { return tenvo::battle::GetSCraftSpaceLink(); }

class SCraftSpaceLinkTest : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    tenvo::fieldmap::Manager::SetInstance(&field_);
    tenvo::camera::Manager::SetInstance(&cameras_);
  }
  void TearDown() override {
    tenvo::camera::Manager::SetInstance(nullptr);
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    BattleFixture::TearDown();
  }
  tenvo::fieldmap::Manager field_;
  tenvo::camera::Manager cameras_;
};

TEST_F(SCraftSpaceLinkTest, TheSpaceFlagAndTheCameraSettingsGoBackAsTheyWere) {
  // The in-battle flag shares the byte and stays as it was.
  scripts_->SetScenarioFlag(11);
  Link().setSpaceFlag(true);
  EXPECT_TRUE(scripts_->GetScenarioFlag(12));
  EXPECT_TRUE(scripts_->GetScenarioFlag(11));
  Link().setSpaceFlag(false);
  EXPECT_FALSE(scripts_->GetScenarioFlag(12));
  EXPECT_TRUE(scripts_->GetScenarioFlag(11));

  cameras_.nearClip = 0.5f;
  cameras_.farClip = 300.0f;
  cameras_.flags = 0x3;
  uint32_t saved[3] = {};
  Link().readCamera(saved);
  cameras_.nearClip = 1.0f;
  cameras_.farClip = 50.0f;
  cameras_.flags = 0;
  Link().writeCamera(saved);
  EXPECT_FLOAT_EQ(cameras_.nearClip, 0.5f);
  EXPECT_FLOAT_EQ(cameras_.farClip, 300.0f);
  EXPECT_EQ(cameras_.flags, 0x3u);
}

TEST_F(SCraftSpaceLinkTest, EveryFieldActorButThePlacedBystandersGoesIntoTheSpaceDuringATurnBattle) {
  LoadAiRows({"none"});
  tenvo::datatable::NPCTableData placement{};
  auto* member = new tenvo::chara::Actor();  // the field deletes those it lists
  member->kind = tenvo::chara::kCharaKindPartyMember;
  auto* bystander = new tenvo::chara::Actor();
  bystander->kind = tenvo::chara::kCharaKindNpc;
  bystander->npcPlacement = &placement;
  auto* walker = new tenvo::chara::Actor();
  walker->kind = tenvo::chara::kCharaKindNpc;
  // A placed NPC that fights takes part.
  tenvo::battle::Chara* fighter = MakeChara(5, "Ai0", tenvo::chara::kCharaKindNpc);
  fighter->actor->npcPlacement = &placement;
  for (tenvo::chara::Actor* actor : {member, bystander, walker, fighter->actor}) field_.charas.PushBack(actor);

  std::vector<vrx::Actor*> moved;
  const auto collect = [](vrx::Actor* actor, void* user) { static_cast<std::vector<vrx::Actor*>*>(user)->push_back(actor); };
  Link().forEachActorToMove(collect, &moved);
  EXPECT_TRUE(moved.empty());  // no turn battle
  battles_.turnBattleActive = 1;
  Link().forEachActorToMove(collect, &moved);
  EXPECT_EQ(moved, (std::vector<vrx::Actor*>{member, walker, fighter->actor}));
  battles_.turnBattleActive = 0;
  fighter->actor->npcPlacement = nullptr;
  // The fixture owns the fighter's actor.
  field_.charas.Erase(field_.charas.end() - 1);
}

TEST_F(SCraftSpaceLinkTest, TheSpaceTakesTheStageWithTheScenePlayerAndGivesItBack) {
  auto* root = new tenvo::fieldmap::Scene(false, 16);
  field_.SetScene(root);
  tenvo::fieldmap::Scene space(false, 16);
  vrx::MayaScenePlayer player;
  root->SetMayaScenePlayer(0, &player);

  Link().showSpace(&space, root);
  EXPECT_EQ(field_.activeSceneOverride, &space);
  EXPECT_EQ(root->GetActiveScene(), &space);
  EXPECT_EQ(space.GetCamera(), &cameras_.camera);
  EXPECT_EQ(space.GetMayaScenePlayer(0), &player);
  EXPECT_EQ(root->GetMayaScenePlayer(0), nullptr);

  Link().showField(root);
  EXPECT_EQ(field_.activeSceneOverride, nullptr);
  EXPECT_EQ(root->GetActiveScene(), root);
  EXPECT_EQ(root->GetMayaScenePlayer(0), &player);
  EXPECT_EQ(space.GetMayaScenePlayer(0), nullptr);
  root->SetMayaScenePlayer(0, nullptr);
}

TEST_F(SCraftSpaceLinkTest, TheSkillSpaceCentreIsTheAreasBattlePositionAndFieldMenusCountAsBusy) {
  vmath::Vector3 centre;
  EXPECT_FALSE(Link().skillSpaceCentre(&centre));
  tenvo::fieldmap::MonsterAreaActor area;
  area.naviPos = vmath::Vector3(1.0f, 2.0f, 3.0f);
  area.craftPos = vmath::Vector3(4.0f, 5.0f, 6.0f);
  battles_.battleMonsterArea = &area;
  ASSERT_TRUE(Link().skillSpaceCentre(&centre));
  EXPECT_FLOAT_EQ(centre.x, 1.0f);
  area.flag = 0x1;
  ASSERT_TRUE(Link().skillSpaceCentre(&centre));
  EXPECT_FLOAT_EQ(centre.z, 6.0f);
  battles_.battleMonsterArea = nullptr;

  EXPECT_FALSE(Link().eventOrMenu());
  field_.stateMachine.stack[0].current = tenvo::fieldmap::Manager::kStateCampMenu;
  EXPECT_TRUE(Link().eventOrMenu());
  field_.stateMachine.stack[0].current = tenvo::fieldmap::Manager::kStateNone;
}

}  // namespace
}  // namespace battleflow_scraft_space_link_test
