// The S-craft space: the default and the extra space, entering and leaving with the renderer's
// cache and the moved actors, the release at once during an event or on the next update, refused
// names, and the skill-space arrangement.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_scraft_space.h"
#include "support/output_capture.h"

namespace battleflow_scraft_space_test {
namespace {

using tenvo::battle::SCraftSpace;
using tenvo::battle::SCraftSpaceScene;

// Stand-ins: scene i is byte i of g_scenes, its cache byte i of g_caches; actors are bytes of
// g_actors. The field scene is scene 9, its cache 9.
char g_scenes[10];
char g_caches[10];
char g_actors[4];
int g_loads = 0;
bool g_event = false;
uint32_t g_actorsToMove = 2;
void* g_rendererCache = nullptr;
std::vector<std::string> g_calls;

tenvo::fieldmap::Scene* SceneAt(int i) { return reinterpret_cast<tenvo::fieldmap::Scene*>(&g_scenes[i]); }
int SceneIndex(const tenvo::fieldmap::Scene* scene) {
  return scene == nullptr ? -1 : static_cast<int>(reinterpret_cast<const char*>(scene) - g_scenes);
}

tenvo::battle::SCraftSpaceLink MakeLink() {
  tenvo::battle::SCraftSpaceLink link;
  link.loadScene = [](const char* path, SCraftSpaceScene* out) {
    g_calls.push_back(std::string("load ") + path);
    out->scene = SceneAt(g_loads);
    out->shadowCache = &g_caches[g_loads];
    ++g_loads;
    return true;
  };
  link.releaseScene = [](SCraftSpaceScene& space, vrx::Actor* const*, uint32_t) {
    g_calls.push_back("release " + std::to_string(SceneIndex(space.scene)));
  };
  link.setSpaceFlag = [](bool on) { g_calls.push_back(on ? "flag on" : "flag off"); };
  link.fieldScene = [] { return SceneAt(9); };
  link.rendererShadowCache = [] { return g_rendererCache; };
  link.setRendererShadowCache = [](void* cache) { g_rendererCache = cache; };
  link.forEachActorToMove = [](void (*add)(vrx::Actor*, void*), void* user) {
    for (uint32_t i = 0; i < g_actorsToMove; ++i) add(reinterpret_cast<vrx::Actor*>(&g_actors[i]), user);
  };
  link.addActor = [](tenvo::fieldmap::Scene* space, vrx::Actor*) {
    g_calls.push_back("add to " + std::to_string(SceneIndex(space)));
  };
  link.removeActors = [](tenvo::fieldmap::Scene* space, vrx::Actor* const*, uint32_t count) {
    g_calls.push_back("remove " + std::to_string(count) + " from " + std::to_string(SceneIndex(space)));
  };
  link.actorCount = [] (tenvo::fieldmap::Scene*) { return g_actorsToMove; };
  link.showSpace = [](tenvo::fieldmap::Scene* space, tenvo::fieldmap::Scene* field) {
    g_calls.push_back("show " + std::to_string(SceneIndex(space)) + " over " + std::to_string(SceneIndex(field)));
  };
  link.showField = [](tenvo::fieldmap::Scene* saved) { g_calls.push_back("field " + std::to_string(SceneIndex(saved))); };
  link.eventOrMenu = [] { return g_event; };
  link.refreshRenderer = [] { g_calls.push_back("refresh renderer"); };
  link.refreshSepith = [] { g_calls.push_back("sepith"); };
  return link;
}
const tenvo::battle::SCraftSpaceLink kLink = MakeLink();

class SCraftSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_loads = 0;
    g_event = false;
    g_actorsToMove = 2;
    g_rendererCache = &g_caches[9];
    g_calls.clear();
    tenvo::battle::InstallSCraftSpaceLink(&kLink);
    space_ = std::make_unique<SCraftSpace>();
  }
  void TearDown() override {
    space_.reset();
    tenvo::battle::InstallSCraftSpaceLink(nullptr);
  }
  std::unique_ptr<SCraftSpace> space_;
};

TEST_F(SCraftSpaceTest, EntersTheDefaultSpaceOnceAndMovesTheActorsInto) {
  EXPECT_EQ(g_calls, (std::vector<std::string>{"load scene/scraft.json"}));
  g_calls.clear();
  ASSERT_TRUE(space_->Enter());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"flag on", "add to 0", "add to 0", "show 0 over 9", "sepith"}));
  EXPECT_EQ(g_rendererCache, &g_caches[0]);
  EXPECT_EQ(space_->movedActors.GetCount(), 2u);
  EXPECT_EQ(space_->emptyOnEntry, 0);
  g_calls.clear();
  EXPECT_FALSE(space_->Enter());
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(SCraftSpaceTest, LeavingReleasesTheExtraSpaceAtOnceDuringAnEventElseOnTheNextUpdate) {
  for (const bool event : {true, false}) {
    SCOPED_TRACE(event);
    ASSERT_TRUE(space_->LoadExtraSpace("btl_s01.json"));
    ASSERT_TRUE(space_->Enter());
    EXPECT_EQ(space_->active, &space_->extraSpace);
    g_event = event;
    g_calls.clear();
    space_->Leave();
    const int extra = SceneIndex(space_->extraSpace.scene);
    std::vector<std::string> expected = {"flag off", "remove 2 from " + std::to_string(event ? g_loads - 1 : extra),
                                         "field 9", "sepith"};
    if (event) expected.push_back("release " + std::to_string(g_loads - 1));
    EXPECT_EQ(g_calls, expected);
    EXPECT_FALSE(space_->IsActive());
    EXPECT_TRUE(space_->movedActors.IsEmpty());
    EXPECT_EQ(space_->extraSpace.IsLoaded(), !event);
    space_->stateMachine.Update(0.1f);
    EXPECT_FALSE(space_->extraSpace.IsLoaded());
    EXPECT_EQ(g_rendererCache, &g_caches[9]);
    space_->stateMachine.Update(0.1f);
    EXPECT_EQ(space_->stateMachine.GetCurrentState(), SCraftSpace::kStateIdle);
  }
}

TEST_F(SCraftSpaceTest, AnEmptySpaceAsksTheRendererForARefreshWhenLeft) {
  g_actorsToMove = 0;
  ASSERT_TRUE(space_->Enter());
  EXPECT_EQ(space_->emptyOnEntry, 1);
  g_calls.clear();
  space_->Leave();
  EXPECT_EQ(g_calls.back(), "refresh renderer");
}

TEST_F(SCraftSpaceTest, RefusesNamesThatDoNotMakeASoundPathAndASecondExtraSpace) {
  test::OutputCapture capture;
  g_calls.clear();
  const std::string thirty(30, 'a');
  for (const std::string& name : {thirty, std::string("../x.json"), std::string("/abs.json")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(space_->LoadSpace(name.c_str()).IsLoaded());
    EXPECT_NE(capture.StandardOutput().find("battle: the S-craft space name " + name + " is refused"),
              std::string::npos);
  }
  EXPECT_TRUE(g_calls.empty());
  // 25 characters still fit after "scene/".
  EXPECT_TRUE(space_->LoadSpace(std::string(25, 'b').c_str()).IsLoaded());

  ASSERT_TRUE(space_->LoadExtraSpace("one.json"));
  EXPECT_FALSE(space_->LoadExtraSpace("two.json"));
  EXPECT_NE(capture.StandardOutput().find("エラー：前回のＳクラ用シーンが残っています"), std::string::npos);
  EXPECT_STREQ(space_->extraName.CStr(), "one.json");
}

TEST(SkillSpaceArrangement, AChargeWithoutTargetsIsRefusedWithTheErrorLine) {
  test::OutputCapture capture;
  tenvo::battle::Manager battles;
  tenvo::battle::Chara chara;
  battles.ArrangeCharasInSkillSpace(&chara, 1.0f, 0.5f);
  battles.ArrangeCharasInSkillSpace(nullptr, 1.0f, 0.5f);
  const std::string out = capture.StandardOutput();
  const size_t first = out.find("Error: ArrangeCharasInSkillSpace(): targets is empty");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out.find("Error: ArrangeCharasInSkillSpace(): targets is empty", first + 1), std::string::npos);
}

TEST(SkillSpaceArrangement, TargetsInALineSpreadFromTheirCentreFacingTheChara) {
  const tenvo::battle::SkillSpaceBody chara{vmath::Vector3(0.0f, 0.0f, 0.0f), 1.0f};
  const tenvo::battle::SkillSpaceBody targets[] = {
      {vmath::Vector3(-3.0f, 0.0f, 10.0f), 0.5f},
      {vmath::Vector3(0.0f, 0.0f, 10.0f), 0.5f},
      {vmath::Vector3(3.0f, 0.0f, 10.0f), 1.0f},
  };
  vmath::Vector3 out[4];
  tenvo::battle::ArrangeSkillSpace(vmath::Vector3(5.0f, 1.0f, 5.0f), vmath::Vector3(0.0f, 0.0f, 1.0f), chara, targets,
                                   3, 2.0f, 1.0f, out);
  const float expected[4][3] = {{5.0f, 1.0f, 3.0f}, {3.5f, 1.0f, 6.5f}, {5.0f, 1.0f, 6.5f}, {7.0f, 1.0f, 6.5f}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(out[i].x, expected[i][0]);
    EXPECT_FLOAT_EQ(out[i].y, expected[i][1]);
    EXPECT_FLOAT_EQ(out[i].z, expected[i][2]);
  }
}

}  // namespace
}  // namespace battleflow_scraft_space_test
