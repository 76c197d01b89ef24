// The decal renderer: its construction settings, the box it draws, the fixed renderer vector of
// its particles and the refusal of emitter instances without a material.
#include "core/vfx/module/vfx_module_decal_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/collision/collision_primitives.h"
#include "core/vfx/vfx_render_types.h"
#include "vfx_renderer_fixture.h"

namespace vfx_module_decal_renderer_test {

namespace {

using vrx::vfx::module::DecalRenderer;

class VfxDecalRendererTest : public vfx_renderer_test_support::RendererFixture {};

TEST_F(VfxDecalRendererTest, ItDrawsTheBoxWithoutDepthTestOrBillboard) {
  const DecalRenderer built;
  EXPECT_EQ(built.kind, DecalRenderer::kKindDecal);
  EXPECT_EQ(built.cullMode, 1);
  EXPECT_EQ(built.flags & (DecalRenderer::kFlagDepthEnable | DecalRenderer::kFlagBillboard), 0u);
  EXPECT_EQ(built.flags & DecalRenderer::kFlagEdgeAlphaV, DecalRenderer::kFlagEdgeAlphaV);
  ASSERT_NE(built.boxMeshInstance, nullptr);
  EXPECT_EQ(built.boxMeshInstance, manager_.FindShape("Box")->meshInstance);
  // 0.8660254 is half the diagonal of a unit cube, sqrt(3 x 0.5 x 0.5), so the bounds contain the
  // box however it is turned.
  vrx::collision::AABB bounds;
  built.GetLocalBounds(bounds);
  EXPECT_NEAR(bounds.max.x, 0.8660254f, 1e-5f);

  vrx::vfx::EmitterInstance refused;
  // The capture is emptied first, so the message found below can only come from this call. The
  // module was constructed without loading a shader, and the setup reports that and returns false.
  capture_.Clear();
  EXPECT_FALSE(built.SetupEmitterInstance(refused));
  EXPECT_NE(capture_.Debugger().find("描画モジュールにシェーダーがセットされていません"), std::string::npos);
}

TEST_F(VfxDecalRendererTest, ItsParticlesTakeAFixedRendererVectorWhateverTheShapeParam) {
  std::unique_ptr<DecalRenderer> decal = Made<DecalRenderer>(
      R"({"type": "DecalRenderer", "shader_name": "vfx_decal_basic", "texture": [{"filename": "fx/spark"}],
          "shape_param": {"x": 2, "y": 2, "z": 2, "w": 2}})");
  ASSERT_NE(decal, nullptr);
  // The loaded value shows that the key was read, so the vector (1, 1, 0, 1) below is not the
  // result of a missing shape_param.
  EXPECT_EQ(decal->shapeParam[2], 2.0f);
  EXPECT_TRUE(decal->SetupEmitterInstance(running_));
  EXPECT_EQ(running_.meshInstance, decal->boxMeshInstance);
  // release() gives up the pointer and leaves decal null, so every check that reads the module has
  // to come before this line.
  const vrx::vfx::Particle& particle = Spawned(decal.release());
  EXPECT_EQ(particle.rendererVector.x, 1.0f);
  EXPECT_EQ(particle.rendererVector.y, 1.0f);
  EXPECT_EQ(particle.rendererVector.z, 0.0f);
  EXPECT_EQ(particle.rendererVector.w, 1.0f);
}

}  // namespace

}  // namespace vfx_module_decal_renderer_test
