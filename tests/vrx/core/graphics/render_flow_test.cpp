// The render flow over the stand-in: light packing, shadows and the two forward passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "core/graphics/render_flow.h"
#include "core/graphics/camera.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/occluder.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/graphics/scene_renderer.h"
#include "mesh_batch_test_fixture.h"

namespace render_flow_test {

namespace {

namespace d3d = plat::d3d11;
using batch_test::BatchFixture;

// Wraps one flow, one camera and the lights a test creates. The usual order is Initialize, add
// lights or instances, adjust them through the returned pointers, then Prepare, which packs the
// light records that Record reads back.
class RenderFlowTest : public BatchFixture {
 protected:
  void SetUp() override {
    BatchFixture::SetUp();
    // The camera is brought up to date before any flow prepares with it, since Prepare culls
    // lights against its view.
    camera_.Update();
  }
  void TearDown() override {
    // The flow lets go of its resources before the base fixture takes down the device they came
    // from.
    flow_.Finalize();
    BatchFixture::TearDown();
  }

  // A zero leaves the matching part out: no light capacity means no light buffer, and without
  // local slots the local shadow size is 0 as well. The camera is kept as a pointer and set after
  // each Initialize, so tests that reinitialize need not restore it.
  void Initialize(int32_t lightCapacity, uint32_t localSlots = 0, uint32_t cascade = 0) {
    vrx::RenderFlow::InitParam param;
    param.instanceCapacity = 16;
    param.lightCapacity = lightCapacity;
    param.shadow.cascadeWidth = param.shadow.cascadeHeight = cascade;
    param.shadow.localSize = localSlots != 0 ? 32 : 0;
    param.shadow.localCount = localSlots;
    flow_.Initialize(param);
    flow_.camera = &camera_;
  }

  // Adds the light to the list at full fade. The list holds the light's address, so changes a test
  // makes through the returned pointer count until Prepare packs them.
  vrx::PointLight* Point(vmath::Vector3 position = vmath::Vector3()) {
    points_.emplace_back();
    vrx::PointLight& light = points_.back();
    light.position = position;
    light.SetFade(1.0f);
    flow_.GetLightList()->pointLights.PushBack({&light, 0.0f, 0});
    return &light;
  }
  vrx::SpotLight* Spot() {
    spots_.emplace_back();
    vrx::SpotLight& light = spots_.back();
    light.distance = 5.0f;
    light.SetFade(1.0f);
    flow_.GetLightList()->AddSpotLight(&light);
    return &light;
  }

  // Returns one 112-byte record of the light buffer: record 1 is bytes 112 to 223. Point records
  // come first and spot records follow, so the index of a spot light depends on how many point
  // lights were packed. A buffer that is too short yields an empty vector.
  std::vector<uint8_t> Record(uint32_t index) {
    const std::vector<uint8_t> bytes = Bytes(flow_.GetLightBuffer());
    if (bytes.size() < (index + 1) * 112u) return {};
    return std::vector<uint8_t>(bytes.begin() + index * 112, bytes.begin() + (index + 1) * 112);
  }

  vrx::Camera camera_;
  vrx::RenderFlow flow_;
  // A deque keeps its existing elements in place when one is added at the end. A vector could move
  // them and leave the flow's light list with dangling pointers.
  std::deque<vrx::PointLight> points_;
  std::deque<vrx::SpotLight> spots_;
};

TEST_F(RenderFlowTest, InitializeMakesWhatTheParametersAsk) {
  Initialize(8);
  ASSERT_NE(flow_.GetMeshBatch(), nullptr);
  ASSERT_NE(flow_.GetLightBuffer(), nullptr);
  EXPECT_EQ(flow_.GetLightBuffer()->GetDesc().size, 8u * 112u);
  EXPECT_EQ(flow_.GetLightBuffer()->GetDesc().stride, 112u);
  EXPECT_EQ(flow_.GetLightCapacity(), 8u);
  ASSERT_NE(flow_.GetShadowMapRenderer(), nullptr);
  EXPECT_EQ(flow_.GetDefaultSampler(), flow_.GetClampSampler());  // identical descriptions
  EXPECT_NE(flow_.GetWrapSampler(), flow_.GetShadowSampler());

  // The minimap's flow: 200 instances, no bones, no lights, no cascade.
  vrx::RenderFlow minimap;
  vrx::RenderFlow::InitParam param;
  param.instanceCapacity = 200;
  minimap.Initialize(param);
  EXPECT_NE(minimap.GetMeshBatch(), nullptr);
  EXPECT_EQ(minimap.GetLightBuffer(), nullptr);
  minimap.camera = &camera_;
  // Preparing and rendering must work with no light buffer and no cascade at all.
  minimap.Prepare(renderer_);
  minimap.Render(renderer_);
  EXPECT_EQ(minimap.GetPointLightsPacked(), 0u);
  // TearDown finalizes only the fixture's flow, so this local one is finalized by hand while the
  // device still exists.
  minimap.Finalize();
}

TEST_F(RenderFlowTest, PointAndSpotRecordsHaveTheirLayout) {
  Initialize(4);
  // Scales only the character intensity. The field at offset 32 is 3 * 0.5 (fade) * 0.5 (this
  // scale) = 0.75.
  flow_.charaLightScale = 0.5f;
  vrx::PointLight* point = Point(vmath::Vector3(1, 2, 3));
  point->radius = point->animatedRadius = 4.0f;
  point->color = vmath::Vector4(1.0f, 0.5f, 0.25f, 1.0f);
  point->intensity = 2.0f;
  point->charaIntensity = 3.0f;
  point->attenuation = 1.5f;
  point->specularIntensity = 0.75f;
  point->glossiness = 8.0f;
  point->scatterAnisotropy = 2.0f;
  point->scatterIntensity = 4.0f;
  point->scatterDensity = 0.125f;
  point->translucency = -0.5f;
  point->SetFade(0.5f);
  vrx::SpotLight* spot = Spot();
  // The translation supplies the position, z = 1 at offset 8. The scale of 2 along z doubles the
  // spot's distance of 5, giving the 10 expected at offset 12 and its reciprocal 0.1 at offset 28,
  // yet the direction's z stays at unit length, -1 at offset 56.
  spot->matrix = vmath::Matrix4::Translation(vmath::Vector3(0, 0, 1)) * vmath::Matrix4::Scale(vmath::Vector3(1, 1, 2));
  spot->spotAngle = 1.0f;
  // Both zero attenuations are raised to 0.01 in the record, at offsets 44 and 64.
  spot->attenuation = 0.0f;
  spot->attenuationSpotAngle = 0.0f;
  spot->scatterOffset = 0.3f;
  flow_.Prepare(renderer_);
  EXPECT_EQ(flow_.GetPointLightsPacked(), 1u);
  EXPECT_EQ(flow_.GetSpotLightsPacked(), 1);

  const std::vector<uint8_t> p = Record(0);
  const float s = 0.5f;
  // Pairs of byte offset and expected value. The colour is multiplied by intensity and fade, so
  // red is 1 * 2 * 0.5 = 1 and green 0.5 * 2 * 0.5 = 0.5. Offset 28 is the reciprocal of the
  // radius, 1 / 4. The anisotropy of 2 is limited to 0.99 at offset 76, while density and
  // translucency pass through without the fade.
  const std::vector<std::pair<size_t, float>> pointFields = {
      {0, 1.0f}, {4, 2.0f}, {8, 3.0f}, {12, 4.0f}, {16, 2.0f * s}, {20, 1.0f * s}, {24, 0.5f * s}, {28, 0.25f},
      {32, 3.0f * s * 0.5f}, {44, 1.5f}, {68, 0.75f * s}, {72, 8.0f}, {76, 0.99f}, {80, 4.0f * s},
      {84, 2.0f * s}, {92, 0.125f}, {96, -0.5f}};
  for (const auto& [offset, value] : pointFields) EXPECT_FLOAT_EQ(At<float>(p, offset), value) << "offset " << offset;
  // -1 in this field means that the light holds no local shadow slot.
  EXPECT_EQ(At<int32_t>(p, 100), -1);

  const std::vector<uint8_t> q = Record(1);
  // The record uses half of the spot angle of 1. The falloff at offset 60 is 1 / (1 - cos 0.5),
  // about 8.17, and the comparison allows a small tolerance for this arithmetic.
  const float cosine = std::cos(0.5f);
  const std::vector<std::pair<size_t, float>> spotFields = {
      {8, 1.0f}, {12, 10.0f}, {28, 0.1f}, {44, 0.01f}, {48, 0.0f}, {56, -1.0f},
      {60, 1.0f / (1.0f - cosine)}, {64, 0.01f}, {104, 0.3f}};
  for (const auto& [offset, value] : spotFields) EXPECT_NEAR(At<float>(q, offset), value, 1e-5f) << "offset " << offset;
  EXPECT_EQ(At<int32_t>(q, 100), -1);
}

TEST_F(RenderFlowTest, PackingStopsAtTheCapacityPointLightsFirst) {
  Initialize(64);
  // Six more point lights than there are records. The surplus is dropped, and the spot lights find
  // no room although none of them was faded or culled.
  for (int i = 0; i < 70; ++i) Point();
  for (int i = 0; i < 5; ++i) Spot();
  flow_.Prepare(renderer_);
  EXPECT_EQ(flow_.GetPointLightsPacked(), 64u);
  EXPECT_EQ(flow_.GetSpotLightsPacked(), 0);
}

TEST_F(RenderFlowTest, LightsAreWeighedAndCulledBeforePacking) {
  struct Case {
    const char* what;
    float fade;
    bool ignoreFades;
    bool dimmed;
    float radius;
    vmath::Vector3 position;
    uint32_t packed;  // point records
  };
  // The partner light is packed in every case, so 1 means the tested light was left out and 2 that
  // it was kept. The last case changes nothing and shows that the other results come from the one
  // property each of them alters.
  const Case cases[] = {
      {"faded out", 0.0f, false, false, 1.0f, {0, 0, 0}, 1},  // only the partner
      {"faded out, fades ignored", 0.0f, true, false, 1.0f, {0, 0, 0}, 2},
      {"dimmed by an identical light at its centre", 1.0f, false, true, 1.0f, {0, 0, 0}, 1},
      {"no radius", 1.0f, false, false, 0.0f, {0, 0, 0}, 1},
      {"behind the camera", 1.0f, false, false, 1.0f, {0, 0, 50}, 1},
      {"plain", 1.0f, false, false, 1.0f, {0, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // On the first round nothing has been initialized yet, so Finalize must also accept an unused
    // flow. On later rounds it clears the lights of the case before.
    flow_.Finalize();
    Initialize(8);
    flow_.flags = c.ignoreFades ? vrx::RenderFlow::kFlagIgnoreFades : 0;
    Point();  // the partner: colour 1, intensity 1, attenuation 1, radius 1 at the origin
    vrx::PointLight* light = Point(c.position);
    light->SetFade(c.fade);
    // Set on the tested light alone. The partner is not marked, so it stays even though the two
    // are identical.
    light->dimmedByOthers = c.dimmed;
    // The two radii are set together so that culling and packing see the same size.
    light->radius = light->animatedRadius = c.radius;
    flow_.Prepare(renderer_);
    EXPECT_EQ(flow_.GetPointLightsPacked(), c.packed);
    if (c.ignoreFades) {
      // Red is colour 1 * intensity 1. The stored fade of 0 must not reach the record, or the
      // light would be packed but black.
      EXPECT_FLOAT_EQ(At<float>(Record(1), 16), 1.0f);  // full strength
    }
  }
}

TEST_F(RenderFlowTest, ShadowedSpotLightsTakeLocalSlotsWhileAnyIsFree) {
  Initialize(8, 1, 64);
  vrx::SpotLight* first = Spot();
  vrx::SpotLight* second = Spot();
  // Both ask for a shadow but there is one slot: the first light packed gets index 0 and the
  // second is still packed, just without a shadow. The third never asks.
  first->shadowMode = second->shadowMode = 1;
  vrx::SpotLight* plain = Spot();
  (void)plain;
  flow_.Prepare(renderer_);
  ASSERT_EQ(flow_.GetSpotLightsPacked(), 3);
  EXPECT_EQ(At<int32_t>(Record(0), 100), 0);
  EXPECT_EQ(At<int32_t>(Record(1), 100), -1);  // every slot is held
  EXPECT_EQ(At<int32_t>(Record(2), 100), -1);
  EXPECT_EQ(flow_.GetShadowMapRenderer()->GetLocalSlot(0).light, first);
  EXPECT_TRUE(flow_.GetShadowMapRenderer()->GetLocalSlot(0).shared);  // mode 1 renders into the shared array
}

TEST_F(RenderFlowTest, OnlyTheFirstDirectionalLightCastsTheCascade) {
  vrx::DirectionalLight first, second;
  first.direction = vmath::Normalize(vmath::Vector3(1, -1, 0));
  second.direction = vmath::Normalize(vmath::Vector3(0, -1, 1));
  // One fitted matrix for each of three set-ups: both lights, the first alone, the second alone.
  std::vector<vmath::Matrix4> fitted;
  for (const std::vector<vrx::DirectionalLight*>& lights :
       {std::vector<vrx::DirectionalLight*>{&first, &second}, {&first}, {&second}}) {
    flow_.Finalize();
    Initialize(0, 0, 256);
    for (vrx::DirectionalLight* light : lights) flow_.GetLightList()->directionalLights.PushBack(light);
    flow_.Prepare(renderer_);
    fitted.push_back(flow_.GetShadowMapRenderer()->GetSplit(0).viewProjection);
  }
  // Equal matrices show that the second light had no influence. The comparison after it shows that
  // direction does change the fit, without which the equality would prove nothing.
  EXPECT_EQ(std::memcmp(&fitted[0], &fitted[1], sizeof(vmath::Matrix4)), 0);
  EXPECT_NE(std::memcmp(&fitted[0], &fitted[2], sizeof(vmath::Matrix4)), 0);
}

TEST_F(RenderFlowTest, ResetEmptiesTheFramesElements) {
  Initialize(8);
  Point();
  Spot();
  vrx::DirectionalLight sun;
  flow_.GetLightList()->directionalLights.PushBack(&sun);
  flow_.GetMeshBatch()->AddInstance(Hold(Instance(AddMesh(opaque_))));
  // A null entry is enough, as the test asks only whether the list is emptied.
  flow_.GetOccluders().PushBack(nullptr);
  flow_.Reset();
  EXPECT_TRUE(flow_.GetLightList()->pointLights.IsEmpty());
  EXPECT_TRUE(flow_.GetLightList()->spotLights.IsEmpty());
  EXPECT_TRUE(flow_.GetLightList()->directionalLights.IsEmpty());
  EXPECT_TRUE(flow_.GetMeshBatch()->GetHolders().IsEmpty());
  EXPECT_TRUE(flow_.GetOccluders().IsEmpty());
  EXPECT_EQ(flow_.GetLightCapacity(), 8u);  // and nothing else
}

TEST_F(RenderFlowTest, AViewRendersShadowsThenTwoForwardPasses) {
  Initialize(8, 0, 256);
  flow_.GetMeshBatch()->AddInstance(Hold(Instance(AddMesh(opaque_))));
  Point();
  vrx::DirectionalLight sun;
  sun.direction = vmath::Normalize(vmath::Vector3(1, -2, 0));
  flow_.GetLightList()->directionalLights.PushBack(&sun);
  flow_.Prepare(renderer_);
  EXPECT_EQ(flow_.GetPointLightsPacked(), 1u);
  // Prepare has already sent commands of its own. Clearing here makes the indices below describe
  // Render alone.
  context_->ClearLog();
  flow_.Render(renderer_);

  // Indices in the log of: the cascade clear, each pass's light-buffer binding, the draws.
  int cascadeClear = -1;
  std::vector<int> lightBindings, draws;
  int index = 0;
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    // Takes the first depth clear to 1 and ignores later ones, so the index marks the start of the
    // shadow work.
    if (entry.command == d3d::Command::ClearDepthStencilView && entry.values[0] == 1.0f && cascadeClear < 0) {
      cascadeClear = index;
    }
    // The null check leaves out calls that merely unbind the slot, which would otherwise be
    // counted as passes.
    if (entry.command == d3d::Command::SetShaderResources && entry.stage == d3d::ShaderStage::Pixel &&
        entry.args[0] == vrx::RenderFlow::kLightBufferSlot && entry.objects[0] != nullptr) {
      lightBindings.push_back(index);
    }
    if (entry.command == d3d::Command::DrawIndexedInstanced) draws.push_back(index);
    ++index;
  }
  ASSERT_GE(cascadeClear, 0);
  ASSERT_EQ(lightBindings.size(), 2u);  // pass 0, then pass 1
  EXPECT_LT(cascadeClear, lightBindings[0]);
  // The list covers instanced draws from the whole view, shadow rendering included, so the check
  // asks for one draw between the bindings and not for all of them to be there.
  ASSERT_FALSE(draws.empty());
  // The opaque instance draws in pass 0, between the two bindings.
  EXPECT_TRUE(std::any_of(draws.begin(), draws.end(),
                          [&](int draw) { return draw > lightBindings[0] && draw < lightBindings[1]; }));
}

TEST_F(RenderFlowTest, TheBatchFlagTurnsJobUploadOnAndOff) {
  Initialize(8);
  flow_.flags = vrx::RenderFlow::kFlagBatch;
  flow_.Prepare(renderer_);
  EXPECT_TRUE(flow_.GetMeshBatch()->GetUploadWithJobs());
  // The two other flags are set on purpose: the upload mode has to follow its own bit, not whether
  // flags is non-zero. It must also be switched off again by a later Prepare on the same flow.
  flow_.flags = vrx::RenderFlow::kFlagIgnoreFades | vrx::RenderFlow::kFlagNoInstanceCulling;
  flow_.Prepare(renderer_);
  EXPECT_FALSE(flow_.GetMeshBatch()->GetUploadWithJobs());
}

TEST_F(RenderFlowTest, AFlowWithoutCameraPreparesNothing) {
  Initialize(8, 0, 256);
  // Initialize has just set the camera, so it is removed afterwards.
  flow_.camera = nullptr;
  Point();
  vrx::DirectionalLight sun;
  flow_.GetLightList()->directionalLights.PushBack(&sun);
  flow_.Prepare(renderer_);
  EXPECT_EQ(flow_.GetPointLightsPacked(), 0u);
  const vmath::Matrix4 identity = vmath::Matrix4::Identity();
  // The split's matrix is still the identity, so the cascade was not fitted even though a
  // directional light was waiting.
  EXPECT_EQ(std::memcmp(&flow_.GetShadowMapRenderer()->GetSplit(0).viewProjection, &identity, sizeof identity), 0);
}

TEST_F(RenderFlowTest, SceneRendererSetupMakesAPlainAccumulatorOnlyWhenTheOwnerBringsNone) {
  vrx::SceneRenderer renderer;
  vrx::SceneRenderer::SetupParam param;
  param.flow.instanceCapacity = 4;
  param.flow.batchLimit = 3;
  renderer.Setup(param);
  ASSERT_NE(renderer.GetElements(), nullptr);
  ASSERT_NE(renderer.GetMeshBatch(), nullptr);
  // The accumulator needs the renderer's batch, so Setup connects the two whichever side created
  // the accumulator.
  EXPECT_EQ(renderer.GetElements()->meshBatch, renderer.GetMeshBatch());
  EXPECT_EQ(renderer.GetMeshBatch()->GetBatchLimit(), 3u);
  renderer.Finalize();
  EXPECT_EQ(renderer.GetElements(), nullptr);

  // The owner's accumulator is used, handed the batch and left to its owner.
  vrx::SceneElementsAccumulator own;
  param.accumulator = &own;
  renderer.Setup(param);
  EXPECT_EQ(renderer.GetElements(), &own);
  EXPECT_EQ(own.meshBatch, renderer.GetMeshBatch());
  renderer.Finalize();
  // The accumulator outlives this call, so its pointer to the renderer's batch has to be cleared
  // or it would dangle.
  EXPECT_EQ(own.meshBatch, nullptr);
  // A second Finalize in a row must be accepted.
  renderer.Finalize();
}

}  // namespace

}  // namespace render_flow_test
