// The mesh renderer: the shape it resolves by exact name (a model's first mesh for "Model"), the
// refusal of emitter instances without a material or a mesh, its model reference, the particle's
// renderer vector and its bounds; and an effect whose particles it draws in a render layer.
#include "core/vfx/module/vfx_module_mesh_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/collision/collision_primitives.h"
#include "core/vfx/vfx_render_types.h"
#include "tools/model_writer/model_writer_file.h"
#include "vfx_module_fixture.h"
#include "vfx_renderer_fixture.h"

namespace vfx_module_mesh_renderer_test {

namespace {

namespace mdl = tools::model;
using vrx::vfx::module::MeshRenderer;

constexpr const char kMaterialKeys[] = R"("shader_name": "vfx_basic", "texture": [{"filename": "fx/spark"}])";
constexpr const char kNoMesh[] = "描画モジュールにメッシュインスタンスがセットされていません";
constexpr const char kNoShader[] = "描画モジュールにシェーダーがセットされていません";

class VfxMeshRendererTest : public vfx_renderer_test_support::RendererFixture {
 protected:
  std::unique_ptr<MeshRenderer> MadeWith(const std::string& keys) {
    return Made<MeshRenderer>(std::string(R"({"type": "MeshRenderer", )") + kMaterialKeys + keys + "}");
  }

  // A model of one 2 x 2 x 2 mesh: "asset/common/model/fx_cube.mdl".
  static void WriteCubeModel() {
    WriteFile("asset/common/model/fx_cube.mdl", mdl::WriteModelFile(EffectModelFile(-1.0f, 1.0f), {}));
  }
};

TEST_F(VfxMeshRendererTest, ItStartsOnTheFirstShapeAndResolvesShapesByExactName) {
  const MeshRenderer built;
  EXPECT_STREQ(built.meshName.CStr(), "PlaneXY");
  EXPECT_EQ(built.meshInstance, manager_.FindShape("PlaneXY")->meshInstance);

  const std::unique_ptr<MeshRenderer> box = MadeWith(R"(, "mesh_name": "Box")");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->meshInstance, nullptr);
  EXPECT_EQ(box->meshInstance, manager_.FindShape("Box")->meshInstance);
  vrx::vfx::EmitterInstance accepted;
  capture_.Clear();
  EXPECT_TRUE(box->SetupEmitterInstance(accepted));
  EXPECT_EQ(accepted.meshInstance, box->meshInstance);
  EXPECT_EQ(capture_.Debugger(), "");
  // The box is 1 x 1 x 1: a cube of half its diagonal.
  vrx::collision::AABB bounds;
  box->GetLocalBounds(bounds);
  EXPECT_NEAR(bounds.max.x, 0.8660254f, 1e-5f);
  EXPECT_NEAR(bounds.min.z, -0.8660254f, 1e-5f);

  // A "Model" shape without a model name, and names that are no shape, have no mesh.
  for (const char* keys : {R"(, "mesh_name": "Model")", R"(, "mesh_name": "Model", "model_name": "")",
                           R"(, "mesh_name": "box")", R"(, "mesh_name": "Nothing")"}) {
    const std::unique_ptr<MeshRenderer> renderer = MadeWith(keys);
    ASSERT_NE(renderer, nullptr) << keys;
    EXPECT_EQ(renderer->model, nullptr) << keys;
    EXPECT_EQ(renderer->meshInstance, nullptr) << keys;
    vrx::vfx::EmitterInstance refused;
    capture_.Clear();
    EXPECT_FALSE(renderer->SetupEmitterInstance(refused)) << keys;
    EXPECT_NE(capture_.Debugger().find(kNoMesh), std::string::npos) << keys << capture_.Debugger();
    EXPECT_EQ(refused.meshInstance, nullptr);
  }
  // Without a material the shader message comes first.
  const std::unique_ptr<MeshRenderer> bare = Made<MeshRenderer>(R"({"type": "MeshRenderer"})");
  vrx::vfx::EmitterInstance refused;
  capture_.Clear();
  EXPECT_FALSE(bare->SetupEmitterInstance(refused));
  EXPECT_NE(capture_.Debugger().find(kNoShader), std::string::npos) << capture_.Debugger();
  EXPECT_EQ(capture_.Debugger().find(kNoMesh), std::string::npos);
}

TEST_F(VfxMeshRendererTest, TheModelShapeHoldsOneReferenceToTheModelAndDrawsItsFirstMesh) {
  WriteCubeModel();
  std::unique_ptr<MeshRenderer> renderer = MadeWith(R"(, "mesh_name": "Model", "model_name": "fx_cube")");
  ASSERT_NE(renderer->model, nullptr);
  EXPECT_EQ(manager_.GetModelReferences("fx_cube"), 1);
  EXPECT_EQ(renderer->meshInstance, manager_.FindModelMeshInstance(renderer->model));
  ASSERT_NE(renderer->meshInstance, nullptr);
  vrx::collision::AABB bounds;
  renderer->GetLocalBounds(bounds);
  EXPECT_NEAR(bounds.max.y, 1.7320508f, 1e-5f);  // half the diagonal of 2 x 2 x 2
  const std::string saved = vfx_module_test_support::SavedText(*renderer);
  EXPECT_NE(saved.find(R"("mesh_name": "Model")"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("model_name": "fx_cube")"), std::string::npos) << saved;
  renderer.reset();
  EXPECT_EQ(manager_.GetModelReferences("fx_cube"), 0);

  // A model that does not load leaves the renderer without a mesh; a long name is cut at 31.
  const std::unique_ptr<MeshRenderer> missing =
      MadeWith(R"(, "mesh_name": "Model", "model_name": "fx_none_with_a_name_longer_than_31")");
  EXPECT_EQ(missing->model, nullptr);
  EXPECT_EQ(missing->meshInstance, nullptr);
  EXPECT_EQ(missing->modelName.GetLength(), 31u);
}

TEST_F(VfxMeshRendererTest, AnEffectsParticlesCarryTheShapeParamAndFillTheRenderLayer) {
  vrx::vfx::Instance* effect = Play(vfx_renderer_test_support::EffectWith(
      std::string(R"({"type": "MeshRenderer", "mesh_name": "Sphere", "shape_param": {"x": 2, "y": 3, "z": 4, "w": 5}, )") +
          kMaterialKeys + "}",
      3));
  ASSERT_NE(effect, nullptr);
  Step(2);
  ASSERT_EQ(effect->activeEmitters.GetCount(), 1u);
  const vrx::vfx::EmitterInstance* running = effect->activeEmitters[0];
  EXPECT_EQ(running->meshInstance, manager_.FindShape("Sphere")->meshInstance);
  ASSERT_EQ(running->particles.GetCount(), 3u);
  const vmath::Vector4 vector = running->particles[0]->rendererVector;
  EXPECT_EQ(vector.x, 2.0f);
  EXPECT_EQ(vector.w, 5.0f);
  EXPECT_EQ(effect->AddToRenderLayer(nullptr, 0), 1u);
  EXPECT_EQ(capture_.Debugger(), "");
}

}  // namespace

}  // namespace vfx_module_mesh_renderer_test
