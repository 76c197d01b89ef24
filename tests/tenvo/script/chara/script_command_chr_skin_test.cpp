// The character group's skin change on bench charas: at once, or in a loading-thread job while the
// chara is hidden and the script waits; what holds on to the old model binds again by node name;
// the battle HUD's face requests; and charas destroyed while their job is queued or runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene_actor.h"
#include "core/vfx/vfx_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/post/graphics_dof.h"
#include "graphics/post/graphics_motion_blur.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/field/chara_fixture.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_skin_test {
namespace {

using tenvo::chara::Actor;
using tenvo::EffectController;
using tenvo::graphics::DOFRenderer;
using tenvo::graphics::MotionBlurRenderer;
using tenvo::script::CommandChr;

constexpr uint32_t kChara = 1;
constexpr uint32_t kEffectId = 222;
constexpr int32_t kEffectKey = 5;

class ChrSkinCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kChara, .position = {1.0f, 0.0f, 1.0f}}});
    // The new skin has a head but none of the bench model's points.
    chara_test::CharaModel skin;
    skin.headHeight = 1.4f;
    WriteCharaModel("skinb", skin);
    Frames(1);
  }
  Actor& Chr() { return Chara(kChara); }
  const char* ModelName() { return Chr().modelResource != nullptr ? Chr().modelResource->GetName() : ""; }
  vrx::DAGNode* Node(const char* name) { return Chr().modelInstance->GetRoot()->Find(name); }
  tenvo::script::Thread* Change(const std::string& skin, bool immediate) {
    return Start(CommandChr::kChangeSkin, {std::to_string(kChara), "\"" + skin + "\"", immediate ? "1" : "0"});
  }
  bool Shown() { return !Chr().hidden && (Chr().GetFlags() & vrx::kActorVisible) == vrx::kActorVisible; }
};

// At once: the script never waits and the chara is never hidden; the asset takes the name cut to
// 31 bytes, and "" brings back the table's model.
TEST_F(ChrSkinCommandTest, AnImmediateChangeNeitherWaitsNorHides) {
  tenvo::script::Thread* thread = Change("skinb", true);
  EXPECT_TRUE(Finished(thread));
  EXPECT_TRUE(Shown());
  EXPECT_STREQ(ModelName(), "skinb");
  EXPECT_EQ(Node("Spine2"), nullptr);
  ASSERT_NE(Node("Head"), nullptr);

  Change("", true);
  EXPECT_STREQ(ModelName(), "bench");
  EXPECT_TRUE(Shown());
  // No model has the long name: the load fails, which the costume update reports.
  const std::string longName(40, 'a');
  Change(longName, true);
  EXPECT_EQ(std::string(Chr().assetName.CStr()), longName.substr(0, 31));
}

// Deferred: hidden from the first run until the job is done, the script waiting until the job has
// left the loading thread; then shown on its new model.
TEST_F(ChrSkinCommandTest, ADeferredChangeHidesAndWaitsForItsJob) {
  HoldLoading();
  tenvo::script::Thread* thread = Change("skinb", false);
  EXPECT_TRUE(Waiting(thread));
  EXPECT_TRUE(Chr().hidden);
  EXPECT_EQ(Chr().GetFlags() & vrx::kActorVisible, 0u);
  Frames(3);
  EXPECT_TRUE(Waiting(thread));
  EXPECT_STREQ(ModelName(), "bench");
  ReleaseLoading();
  RunLoadingJobs();
  EXPECT_TRUE(Shown());
  EXPECT_STREQ(ModelName(), "skinb");
  Frames(1);
  EXPECT_TRUE(Finished(thread));
}

// A field effect on the old model's head follows the new model's head; the depth of field on a
// node the new model lacks goes back to its defaults, the blur on the head follows on.
TEST_F(ChrSkinCommandTest, EffectsAndNodeFollowersBindAgainByName) {
  vrx::vfx::Manager vfx;
  ASSERT_TRUE(StartBenchEffects(vfx, 16, {kEffectId}));
  EffectController& effects = *Field().effects;
  ASSERT_EQ(effects.Play(kEffectId, kEffectKey, nullptr, EffectController::kPlayKeepAlive, 0.0f, 0, nullptr),
            EffectController::kPlayed);
  ASSERT_TRUE(effects.AttachNode(kEffectKey, Chr().modelInstance, Node("Head"), &Chr(), 0, true));
  DOFRenderer& dof = *Field().sceneRenderer.GetDOF();
  MotionBlurRenderer& blur = *Field().sceneRenderer.GetMotionBlur();
  ASSERT_TRUE(dof.FocusOnNode(Chr().modelInstance, "Spine2", vmath::Vector3(0.0f, 0.0f, 0.0f), true, 0.0f, 0));
  ASSERT_TRUE(blur.StartAtNode(Chr().modelInstance, "Head", vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 100.0f, 1.0f,
                               0.0f, 0.0f, 0.0f, 0.0f, 0.0f));

  Change("skinb", true);
  const EffectController::Instance* instance = effects.FindInstance(kEffectKey);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->node, Node("Head"));
  EXPECT_EQ(instance->model, Chr().modelInstance);
  EXPECT_EQ(dof.GetMode(), DOFRenderer::kFocusCameraTarget);
  EXPECT_EQ(blur.mode, MotionBlurRenderer::kModeLine);
  // The blur follows the new model: destroying the chara stops it.
  Field().DestroyChara(&Chr(), false);
  EXPECT_EQ(blur.mode, MotionBlurRenderer::kModeOff);
  effects.ReleaseAll();
  Frames(1);
  vrx::vfx::Manager::SetInstance(nullptr);
}

// In a battle the HUD is asked to drop the chara's faces before a deferred change and to load them
// again after it.
TEST_F(ChrSkinCommandTest, InABattleTheFacesAreDroppedAndReloaded) {
  tenvo::battle::Hud hud;
  battles_.hud = &hud;
  battles_.running = 1;
  const auto request = [&hud, this]() -> const tenvo::battle::Hud::FaceRefresh* {
    for (const tenvo::battle::Hud::FaceRefresh& entry : hud.faceRefreshes) {
      if (entry.actor == &Chr()) return &entry;
    }
    return nullptr;
  };
  HoldLoading();
  tenvo::script::Thread* thread = Change("skinb", false);
  ASSERT_NE(request(), nullptr);
  EXPECT_TRUE(request()->clear);
  ReleaseLoading();
  RunLoadingJobs();
  Frames(1);
  EXPECT_TRUE(Finished(thread));
  ASSERT_NE(request(), nullptr);
  EXPECT_FALSE(request()->clear);
  EXPECT_EQ(hud.faceRefreshes.GetCount(), 1u);
  battles_.running = 0;
  battles_.hud = nullptr;
}

// Destroyed while its job is queued: the wait ends, and the job leaves alone the chara made anew
// with the same id.
TEST_F(ChrSkinCommandTest, DestroyedWhileQueuedTheWaitEndsAndTheJobDoesNothing) {
  HoldLoading();
  tenvo::script::Thread* thread = Change("skinb", false);
  Field().DestroyChara(&Chr(), false);
  charas_.erase(kChara);
  Frames(1);
  EXPECT_TRUE(Finished(thread));
  Make({{.chrId = kChara, .position = {2.0f, 0.0f, 2.0f}}});
  ReleaseLoading();
  RunLoadingJobs();
  Frames(1);
  EXPECT_STREQ(ModelName(), "bench");
  EXPECT_TRUE(Shown());
}

// Destroyed while its job runs: the job holds the scene's draw lock and waits for the chara list,
// which the test holds while it destroys the chara; the job then finds no chara and the wait ends.
TEST_F(ChrSkinCommandTest, DestroyedWhileTheJobRunsTheJobDoesNothing) {
  tenvo::script::Thread* thread = nullptr;
  {
    plat::ScopedLock<plat::RecursiveMutex> list(Field().charaListLock);
    thread = Change("skinb", false);
    // The job has started once it holds the draw lock.
    while (Field().sceneRenderBusy.TryLock()) {
      Field().sceneRenderBusy.Unlock();
      plat::YieldThread();
    }
    Field().DestroyChara(&Chr(), false);
    charas_.erase(kChara);
  }
  RunLoadingJobs();
  Frames(1);
  EXPECT_TRUE(Finished(thread));
  EXPECT_EQ(Field().FindChara(static_cast<int32_t>(kChara)), nullptr);
}

}  // namespace
}  // namespace script_command_chr_skin_test
