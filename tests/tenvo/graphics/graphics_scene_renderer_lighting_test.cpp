// The scene renderer's lighting inputs over the Direct3D 11 stand-in: the cluster planes and when
// they are written, the light culling's dispatch and constants, the nearest light probes, the
// probes whose cubes the frame blends and with what weights, and the shadow-caster budgets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/graphics/shadow/shadowmap_renderer.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "tenvo/support/graphics/graphics_scene_fixture.h"

namespace graphics_scene_renderer_lighting_test {
namespace {

namespace d3d = plat::d3d11;
using graphics_test::Floats;
using graphics_test::ResourceOf;
using tenvo::graphics::LightProbeRecord;
using tenvo::graphics::SceneRenderer;

// The tests share the fixture's camera_, renderer_ and actor_: a test changes the camera or the
// actor's probes, calls Prepare, then reads buffers and logged dispatches. Map counts and dispatch
// lists cover the latest Prepare alone, so they have to be read before the next one.
class LightingTest : public graphics_test::SceneRendererFixture {
 protected:
  // A probe around the camera with a cube: its weight is its intensity (no falloff).
  LightProbeRecord ProbeAtCamera(float intensity, vrx::Texture* cube) {
    // A falloffScale of 0 takes the distance out of the weight, which leaves the intensity. The
    // radius still counts: it decides whether the camera is inside the probe at all.
    LightProbeRecord probe;
    probe.centre = camera_.eye;
    probe.radius = 5.0f;
    probe.falloffScale = 0.0f;
    probe.intensity = intensity;
    probe.cube = cube;
    return probe;
  }
};

TEST_F(LightingTest, ClusterPlanesAreWrittenOnTheFirstFrameAndAgainOnlyWhenTheViewChanges) {
  Prepare();
  // This pointer serves the whole test, so the later counts also rely on the renderer keeping the
  // same buffer when the view changes.
  d3d::Buffer* planes = Native(renderer_.GetClusterPlaneBuffer());
  EXPECT_EQ(MapsOf(planes), 1u);
  const auto* records = reinterpret_cast<const float*>(planes->GetSubresourceData(0));
  const float t = std::tan(camera_.fov * 0.5f);
  const float a = camera_.aspect;
  for (uint32_t row = 0; row < 18; ++row) {
    for (uint32_t column = 0; column < 32; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      // The tile's centre (rows from the top) lies inside its four planes, the centres of the
      // tiles beside it outside one of them.
      const auto centre = [&](float c, float r) {
        // At depth 1 / t the view's half height is 1 and its half width is the aspect, so 32
        // columns are a / 16 wide and 18 rows 1 / 9 high. Column 0 is centred at x = -31a / 32,
        // row 0 at y = 17 / 18.
        return vmath::Vector3(-a + (c + 0.5f) * (a / 16.0f), 1.0f - (r + 0.5f) / 9.0f, -1.0f / t);
      };
      // A record is 16 floats, four planes of four, stored row by row: row 1, column 2 is record
      // 34 and starts at float 544.
      const float* record = records + (row * 32 + column) * 16;
      const float c = static_cast<float>(column);
      const float r = static_cast<float>(row);
      // The order here is the order of the planes in a record: left, right, below, above. Below is
      // r + 1 because rows count downwards. For edge tiles the neighbour lies off screen, which is
      // still a valid point to test.
      const vmath::Vector3 neighbours[4] = {centre(c - 1.0f, r), centre(c + 1.0f, r), centre(c, r + 1.0f),
                                            centre(c, r - 1.0f)};
      for (uint32_t plane = 0; plane < 4; ++plane) {
        const vmath::Vector3 normal(record[plane * 4], record[plane * 4 + 1], record[plane * 4 + 2]);
        EXPECT_NEAR(vmath::Length(normal), 1.0f, 1e-5f);
        // A zero distance means the plane passes through the eye, as the sides of a view tile do,
        // so the sign of a plain dot product tells the side.
        EXPECT_EQ(record[plane * 4 + 3], 0.0f);
        // The normals point into the tile: its own centre is on the positive side and the
        // neighbour across that plane on the negative one.
        EXPECT_GT(vmath::Dot(normal, centre(c, r)), 0.0f) << plane;
        EXPECT_LT(vmath::Dot(normal, neighbours[plane]), 0.0f) << plane;
      }
      // Every slice of the tile holds the same planes.
      for (uint32_t slice = 1; slice < 8; ++slice) {
        // A slice has 18 * 32 = 576 tiles, so the same tile one slice deeper is 576 * 16 floats
        // further on. The 64 bytes compared are one whole record.
        EXPECT_EQ(std::memcmp(record, record + slice * 576 * 16, 64), 0) << slice;
      }
    }
  }

  Prepare();
  EXPECT_EQ(MapsOf(planes), 0u);
  // The smallest possible step of the float shows that the view is compared with a tolerance: an
  // exact comparison would write the planes again.
  camera_.fov = std::nextafter(camera_.fov, 2.0f);  // within 1.1920929e-7
  Prepare();
  EXPECT_EQ(MapsOf(planes), 0u);
  camera_.aspect = 4.0f / 3.0f;
  Prepare();
  EXPECT_EQ(MapsOf(planes), 1u);
  // A repeat with the new aspect shows that the renderer remembered the changed view and does not
  // go on comparing with the first one.
  Prepare();
  EXPECT_EQ(MapsOf(planes), 0u);
}

TEST_F(LightingTest, LightCullingRunsOverAllClustersIntoTheLightIndexBuffer) {
  Prepare();
  const std::vector<const d3d::LogEntry*> culls = Dispatches("light_cull");
  ASSERT_EQ(culls.size(), 1u);
  // There are 18 * 32 * 8 = 4608 clusters, which is 72 groups of 64.
  EXPECT_EQ(culls[0]->args[0], 72u);
  EXPECT_EQ(culls[0]->args[1], 1u);
  EXPECT_EQ(culls[0]->args[2], 1u);
  const d3d::BoundState& state = culls[0]->snapshot->state;
  EXPECT_EQ(ResourceOf(state.computeUavs[0]), Native(renderer_.GetClusterLightIndexBuffer()));
  EXPECT_EQ(ResourceOf(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Compute)].resources[2]),
            Native(renderer_.GetClusterPlaneBuffer()));
  const std::vector<uint8_t>& constants = culls[0]->snapshot->Constants(d3d::ShaderStage::Compute, 1);
  // The size is asserted first because the copy below reads bytes 24 to 27 of this block.
  ASSERT_EQ(constants.size(), 32u);
  float negatedNear = 0.0f;
  std::memcpy(&negatedNear, constants.data() + 24, sizeof negatedNear);
  EXPECT_EQ(negatedNear, -camera_.nearClip);
}

TEST_F(LightingTest, OfSeventyProbesInViewTheSixtyFourNearestReachTheProbeBuffer) {
  for (uint32_t i = 0; i < 70; ++i) {
    // 37 and 70 share no factor, so the depths are 0 to 69 once each in scrambled order: 0, 37, 4,
    // 41, 8 and so on. Keeping the order of insertion would fail the check below.
    const float depth = static_cast<float>((i * 37) % 70);
    LightProbeRecord probe;
    probe.centre = vmath::Vector3(100.0f, 0.0f, 0.0f);  // far from the camera: never picked
    // The depth doubles as a label in the uploaded data, so a record in the buffer tells which
    // probe it came from.
    probe.shaderData[0] = depth;
    actor_->probes.push_back({probe, depth});
  }
  Prepare();
  const uint8_t* bytes = Native(renderer_.GetLightProbeBuffer())->GetSubresourceData(0);
  for (uint32_t i = 0; i < 64; ++i) {
    // Slot i holds the probe of depth i, so the buffer is sorted nearest first and the probes at
    // depths 64 to 69 are the ones dropped.
    EXPECT_EQ(FloatsAt(bytes + i * SceneRenderer::kLightProbeBytes, 0, 1)[0], static_cast<float>(i)) << i;
  }
  const std::vector<const d3d::LogEntry*> culls = Dispatches("light_cull");
  ASSERT_EQ(culls.size(), 1u);
  uint32_t count = 0;
  std::memcpy(&count, culls[0]->snapshot->Constants(d3d::ShaderStage::Compute, 1).data() + 8, sizeof count);
  EXPECT_EQ(count, 64u);
  // Picking for the blend is separate from the upload: these probes reach the buffer although the
  // camera is inside none of them.
  EXPECT_EQ(renderer_.GetPickedProbeCount(), 0u);
}

TEST_F(LightingTest, ProbesAroundTheCameraBlendWithTheGlobalCubeMakingUpTheirSum) {
  vrx::Texture* first = MakeCube(64, 1);
  vrx::Texture* second = MakeCube(64, 1);
  vrx::Texture* global = MakeCube(64, 1);
  actor_->globalCube = global;
  actor_->probes.push_back({ProbeAtCamera(0.3f, first), 1.0f});
  actor_->probes.push_back({ProbeAtCamera(0.4f, second), 2.0f});
  Prepare();
  EXPECT_EQ(renderer_.GetPickedProbeCount(), 2u);
  const std::vector<const d3d::LogEntry*> blends = Dispatches("cubemap_blend");
  ASSERT_EQ(blends.size(), SceneRenderer::kEnvironmentCubeMips);
  for (uint32_t mip = 0; mip < blends.size(); ++mip) {
    SCOPED_TRACE(mip);
    // The division by 8 rounds up so that small mips still get a group: 4 texels give (4 + 7) >> 3
    // = 1, where 4 >> 3 would give none.
    const uint32_t groups = ((SceneRenderer::kEnvironmentCubeSize >> mip) + 7) >> 3;
    EXPECT_EQ(blends[mip]->args[0], groups);
    EXPECT_EQ(blends[mip]->args[1], groups);
    EXPECT_EQ(blends[mip]->args[2], 1u);
    const d3d::StateSnapshot& snapshot = *blends[mip]->snapshot;
    const d3d::StageBindings& compute = snapshot.Stage(d3d::ShaderStage::Compute);
    EXPECT_EQ(ResourceOf(compute.resources[0]), Native(first));
    EXPECT_EQ(ResourceOf(compute.resources[1]), Native(second));
    EXPECT_EQ(ResourceOf(compute.resources[2]), Native(global));
    // With three cubes to blend the fourth slot repeats the first one, and its weight of 0 below
    // keeps it out of the result.
    EXPECT_EQ(ResourceOf(compute.resources[3]), Native(first));
    EXPECT_EQ(ResourceOf(snapshot.state.computeUavs[0]), Native(renderer_.GetBlendedCube()));
    const std::vector<uint8_t>& weights = snapshot.Constants(d3d::ShaderStage::Compute, 3);
    const std::vector<float> w = Floats(weights, 0, 4);
    ASSERT_EQ(w.size(), 4u);
    EXPECT_FLOAT_EQ(w[0], 0.3f);
    EXPECT_FLOAT_EQ(w[1], 0.4f);
    // The global cube takes what the probes leave: 1 - 0.3 - 0.4 = 0.3.
    EXPECT_FLOAT_EQ(w[2], 0.3f);
    EXPECT_EQ(w[3], 0.0f);
    uint32_t count = 0;
    // The count follows the four weights, at byte 16, and includes the global cube: two probes and
    // one global make 3.
    std::memcpy(&count, weights.data() + 16, sizeof count);
    EXPECT_EQ(count, 3u);
  }
  // The lighting then reads the blended cube.
  EXPECT_EQ(renderer_.GetAccumulator().globalCubemap, renderer_.GetBlendedCube());
  EXPECT_EQ(renderer_.environmentTexture, renderer_.GetBlendedCube());
}

TEST_F(LightingTest, AProbeOfFullWeightStandsAloneAndOnlyThreeProbesWithCubesAroundTheCameraArePicked) {
  vrx::Texture* cubes[5] = {MakeCube(64, 1), MakeCube(64, 1), MakeCube(64, 1), MakeCube(64, 1), MakeCube(64, 1)};
  actor_->globalCube = cubes[4];
  actor_->probes.push_back({ProbeAtCamera(0.0f, cubes[0]), 1.0f});  // no weight: skipped
  actor_->probes.push_back({ProbeAtCamera(0.5f, cubes[1]), 2.0f});
  actor_->probes.push_back({ProbeAtCamera(1.0f, cubes[2]), 3.0f});
  actor_->probes.push_back({ProbeAtCamera(0.5f, cubes[3]), 4.0f});  // a fourth: not picked
  LightProbeRecord outside = ProbeAtCamera(0.5f, cubes[3]);
  // 6 units away is beyond the radius of 5. This probe and the one without a cube have the
  // smallest depths, so they would be picked first if they were not turned away.
  outside.centre = camera_.eye + vmath::Vector3(0.0f, 0.0f, 6.0f);
  actor_->probes.push_back({outside, 0.5f});
  LightProbeRecord noCube = ProbeAtCamera(0.5f, nullptr);
  actor_->probes.push_back({noCube, 0.6f});
  Prepare();
  // The probe of zero weight still uses up one of the three picks. It drops out later, when the
  // weights are worked out.
  EXPECT_EQ(renderer_.GetPickedProbeCount(), 3u);
  EXPECT_EQ(renderer_.GetPickedProbe(0)->cube, cubes[0]);
  EXPECT_EQ(renderer_.GetPickedProbe(2)->cube, cubes[2]);
  // The weights are 0, 0.5 and 1. The full one leaves nothing to mix, so no blend is dispatched
  // and its cube is used directly.
  EXPECT_TRUE(Dispatches("cubemap_blend").empty());
  EXPECT_EQ(renderer_.GetAccumulator().globalCubemap, cubes[2]);

  // The falloff: w = max(1 - |d k|^e, 0) i. At 2 units with k 0.25 and e 2 a probe of
  // intensity 1 weighs 0.75 and the global cube 0.25.
  actor_->probes.clear();
  LightProbeRecord falling = ProbeAtCamera(1.0f, cubes[0]);
  // 2 units is still within the radius of 5, so the probe stays picked and the falloff alone
  // lowers its weight.
  falling.centre = camera_.eye + vmath::Vector3(2.0f, 0.0f, 0.0f);
  falling.falloffScale = 0.25f;
  falling.falloffExponent = 2.0f;
  actor_->probes.push_back({falling, 1.0f});
  Prepare();
  const std::vector<const d3d::LogEntry*> blends = Dispatches("cubemap_blend");
  ASSERT_FALSE(blends.empty());
  const std::vector<float> w = Floats(blends[0]->snapshot->Constants(d3d::ShaderStage::Compute, 3), 0, 2);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_FLOAT_EQ(w[0], 0.75f);
  EXPECT_FLOAT_EQ(w[1], 0.25f);

  // No probe with weight: the gathered cube stays.
  actor_->probes.clear();
  actor_->probes.push_back({ProbeAtCamera(0.0f, cubes[0]), 1.0f});
  Prepare();
  EXPECT_TRUE(Dispatches("cubemap_blend").empty());
  EXPECT_EQ(renderer_.GetAccumulator().globalCubemap, cubes[4]);
}

TEST_F(LightingTest, LoadingGivesEverySplitTheFullBudgetUnlessConfiguredBelowIt) {
  vrx::ShadowMapRenderer* shadow = renderer_.GetShadowMapRenderer();
  ASSERT_NE(shadow, nullptr);
  renderer_.SetFullShadowBudget();
  for (uint32_t i = 0; i < shadow->GetSettings().splitCount; ++i) EXPECT_EQ(shadow->GetSplit(i).budget, 128u) << i;
  // This has to come before the second half of the test, which makes the renderer log that
  // message.
  EXPECT_EQ(Logged().find(SceneRenderer::kBudgetMessage), std::string::npos);

  vrx::ShadowMapRenderer configured;
  vrx::ShadowMapRenderer::InitParam settings;
  settings.splitCount = 2;
  settings.splits[0].budget = 64;
  settings.splits[1].budget = 128;
  configured.Initialize(settings);
  // The budget is read back after Initialize, so the check is that ApplySplitBudget leaves it
  // alone, whatever Initialize made of the 64.
  const uint32_t kept = configured.GetSplit(0).budget;
  SceneRenderer::ApplySplitBudget(configured, 128, false);
  EXPECT_EQ(configured.GetSplit(0).budget, kept);
  EXPECT_EQ(configured.GetSplit(1).budget, 128u);
  EXPECT_NE(Logged().find(SceneRenderer::kBudgetMessage), std::string::npos);
  configured.Finalize();
}

}  // namespace
}  // namespace graphics_scene_renderer_lighting_test
