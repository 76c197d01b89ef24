#include "core/vfx/vfx_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "core/graphics/camera.h"
#include "support/output_capture.h"

namespace vfx_manager_test {

namespace {

const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}, {"vfx_decal_map", vrx::vfx::kShaderDecal}};

vrx::vfx::InitParam Param(const vrx::vfx::ShaderEntry* shaders, uint32_t count) {
  vrx::vfx::InitParam param;
  param.shaders = shaders;
  param.shaderCount = count;
  for (uint32_t i = 0; i < vrx::vfx::InitParam::kCapacityCount; ++i) param.capacities[i] = 100 + i;
  return param;
}

TEST(VfxManagerTest, InitializeTakesAValidConfigurationOnce) {
  const vrx::vfx::ShaderEntry unnamed[] = {{nullptr, 0}};
  struct Case {
    const char* what;
    vrx::vfx::InitParam param;
  };
  const Case refused[] = {
      {"no shaders", Param(nullptr, 0)},
      {"too many", Param(kShaders, vrx::vfx::Manager::kMaxShaders + 1)},
      {"unnamed", Param(unnamed, 1)},
  };
  vrx::vfx::Manager manager;
  for (const Case& c : refused) {
    test::OutputCapture output;
    EXPECT_FALSE(manager.Initialize(c.param)) << c.what;
    EXPECT_NE(output.Debugger().find("vfx::Manager"), std::string::npos) << c.what;
    EXPECT_FALSE(manager.IsInitialized()) << c.what;
  }
  ASSERT_TRUE(manager.Initialize(Param(kShaders, 2)));
  EXPECT_EQ(manager.GetShaderCount(), 2u);
  EXPECT_EQ(manager.GetCapacity(8), 108u);
  EXPECT_EQ(manager.GetCapacity(9), 0u);
  EXPECT_FALSE(manager.Initialize(Param(kShaders, 1)));
  manager.Finalize();
  EXPECT_TRUE(manager.Initialize(Param(kShaders, 1)));
}

TEST(VfxManagerTest, RegistrationsRefuseTakenIdsAndFullTablesAndFinalizeDropsThem) {
  vrx::vfx::Manager manager;
  ASSERT_TRUE(manager.Initialize(Param(kShaders, 2)));
  EXPECT_TRUE(manager.RegisterCollisionGroup(1, "キャラ", 0x40800000));
  EXPECT_FALSE(manager.RegisterCollisionGroup(1, "other", 1));
  EXPECT_EQ(manager.FindCollisionGroup(1)->value, 0x40800000u);
  for (int32_t id = 0; id < static_cast<int32_t>(vrx::vfx::Manager::kMaxRenderLayers); ++id) {
    EXPECT_TRUE(manager.RegisterRenderLayer(id, "layer"));
  }
  EXPECT_FALSE(manager.RegisterRenderLayer(100, "one too many"));
  vrx::Camera camera;
  EXPECT_TRUE(manager.SetCamera(8, &camera));
  EXPECT_FALSE(manager.SetCamera(9, &camera));
  manager.Finalize();
  EXPECT_EQ(manager.FindCollisionGroup(1), nullptr);
  EXPECT_EQ(manager.GetRenderLayerCount(), 0u);
  EXPECT_EQ(manager.GetCamera(8), nullptr);
}

TEST(CameraTest, TheProjectionFollowsTheAspect) {
  vrx::Camera camera;
  camera.aspect = 2.0f;
  camera.Update();
  const float wide = camera.projection.col[0].x;
  camera.aspect = 1.0f;
  camera.Update();
  EXPECT_FLOAT_EQ(camera.projection.col[0].x, wide * 2.0f);
  EXPECT_FLOAT_EQ(camera.projection.col[1].y, camera.projection.col[0].x);
}

}  // namespace

}  // namespace vfx_manager_test
