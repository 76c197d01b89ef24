// What a change of the graphics options re-creates: each field of the render quality re-creates
// only what depends on it, the shadow maps follow their quality row, and the anisotropy reaches
// the device, whose samplers are made again only when it changes.
#include "graphics/manager/graphics_options.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/graphics/dx11/render_state_dx11.h"
#include "core/graphics/shadow/shadowmap_renderer.h"
#include "graphics/manager/graphics_render_quality.h"
#include "graphics/lighting/graphics_ssao.h"
#include "graphics/lighting/graphics_ssr.h"
#include "tenvo/support/graphics/graphics_scene_fixture.h"
#include "savedata/savedata_manager.h"

namespace graphics_options_test {
namespace {

namespace gfx = tenvo::graphics;
namespace d3d = plat::d3d11;

// Passes pairs of render qualities to ApplyRenderQualityChange and compares the returned bits with
// what really changed: the renderer's passes, the shadow settings, the cached sampler and the
// calls made through the links. Tests first bring the renderer to the state that the old quality
// describes, where the result depends on it. The callbacks record into calls_, which a test resets
// itself if it makes several independent changes.
class OptionsTest : public graphics_test::SceneRendererFixture {
 protected:
  // Scales keeps the value of each call in order, so a repeated or wrong call shows up; for the
  // distances a count is enough, since that callback passes no value.
  struct Calls {
    std::vector<float> scales;
    int distances = 0;
  };

  gfx::RenderQualityChangeLinks Links() {
    gfx::RenderQualityChangeLinks links;
    // The callbacks capture nothing and reach the record through this pointer.
    links.context = &calls_;
    links.applyRenderingScale = [](void* context, float scale) { static_cast<Calls*>(context)->scales.push_back(scale); };
    links.reapplyDistances = [](void* context) { ++static_cast<Calls*>(context)->distances; };
    return links;
  }
  uint32_t Change(const gfx::RenderQuality& before, const gfx::RenderQuality& after) {
    return gfx::ApplyRenderQualityChange(before, after, renderer_, Links());
  }
  // Gives the device's current state object for the point clamp sampler as an identity to compare:
  // the same pointer means that the cache was left alone, another one that the samplers were made
  // again.
  const d3d::SamplerState* Sampler() {
    d3d::SamplerState* state = device_->GetStates().AcquireSamplerState(renderer_.GetPointClampSampler());
    state->Release();  // the cache keeps its own reference
    return state;
  }
  vrx::ShadowMapRenderer& Shadow() { return *renderer_.GetShadowMapRenderer(); }
  void ExpectThreeSplitsFadingFrom720() {
    ASSERT_EQ(Shadow().GetSettings().splitCount, 3u);
    EXPECT_EQ(Shadow().GetSplit(0).farDistance, 15.0f);
    EXPECT_EQ(Shadow().GetSplit(1).farDistance, 80.0f);
    EXPECT_EQ(Shadow().GetSplit(2).farDistance, 800.0f);
    // The fade covers the last tenth of the range, 800 * 0.9 = 720 to 800.
    EXPECT_FLOAT_EQ(Shadow().fadeStart, 720.0f);
    EXPECT_EQ(Shadow().fadeEnd, 800.0f);
  }

  Calls calls_;
};

TEST_F(OptionsTest, AShadowQualityWithAnotherMapSizeRebuildsTheShadowsAndTheDistancesAlone) {
  gfx::RenderQuality before;
  before.shadowQuality = 0;
  // The shadow maps are built for quality 0 first, so that the renderer matches the old quality
  // and the growth from 2048 to 4096 is a real rebuild.
  renderer_.RebuildShadowMaps(0);
  EXPECT_EQ(Shadow().GetSettings().cascadeWidth, 2048u);
  gfx::RenderQuality after = before;
  after.shadowQuality = 1;
  const d3d::SamplerState* sampler = Sampler();
  // The bits are compared as a whole, so any additional re-creation fails the test. The distances
  // come along because a rebuild replaces the splits they are applied to.
  EXPECT_EQ(Change(before, after), gfx::kChangedShadowMaps | gfx::kChangedDistances);
  EXPECT_EQ(renderer_.GetShadowQuality(), 1);
  EXPECT_EQ(Shadow().GetSettings().cascadeWidth, 4096u);
  EXPECT_EQ(Shadow().GetSettings().splits[0].tileResolution, 2048u);
  EXPECT_EQ(Shadow().GetSettings().splits[0].budget, 128u);
  ExpectThreeSplitsFadingFrom720();
  EXPECT_EQ(calls_.distances, 1);
  EXPECT_TRUE(calls_.scales.empty());
  EXPECT_EQ(Sampler(), sampler);

  // Qualities 1 and 2 share the map size and split count: nothing is rebuilt.
  before = after;
  after.shadowQuality = 2;
  EXPECT_EQ(Change(before, after), 0u);
  // The renderer reports the quality its maps were last built for, so it stays at 1 although the
  // option now says 2.
  EXPECT_EQ(renderer_.GetShadowQuality(), 1);
  EXPECT_EQ(calls_.distances, 1);
}

TEST_F(OptionsTest, EveryShadowQualityUsesThreeSplitsAt15And80And800) {
  for (int32_t quality = 0; quality < 3; ++quality) {
    SCOPED_TRACE(quality);
    renderer_.RebuildShadowMaps(quality);
    // The expected size comes from the quality row itself, so the test checks that the row is
    // followed and does not repeat its numbers.
    EXPECT_EQ(Shadow().GetSettings().cascadeWidth, gfx::SceneRenderer::GetShadowQualityRow(quality).mapSize);
    ExpectThreeSplitsFadingFrom720();
    // Each split is cached and refreshed on demand, drawing at most 128 casters.
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Shadow().GetSettings().splits[i].mode, vrx::ShadowMapRenderer::kModeTiled);
      EXPECT_EQ(Shadow().GetSettings().splits[i].budget, 128u);
    }
    EXPECT_EQ(Shadow().GetSettings().localSize, gfx::SceneRenderer::GetShadowQualityRow(quality).localSize);
    EXPECT_EQ(Shadow().GetSettings().localCount, 16u);
  }
}

TEST_F(OptionsTest, EachFieldReCreatesOnlyWhatDependsOnIt) {
  struct Case {
    const char* label;
    // The change is a plain function pointer, to which the lambdas in the table convert because
    // they capture nothing.
    void (*change)(gfx::RenderQuality&);
    uint32_t expected;
  };
  // An expected 0 marks fields that need no re-creation. The scale of 1.0f + 1e-7f is the next
  // float above 1, so it differs in bits but must count as unchanged.
  const Case cases[] = {
      {"SSAO", [](gfx::RenderQuality& q) { q.ssaoQuality = 3; }, gfx::kChangedSSAO},
      {"SSR", [](gfx::RenderQuality& q) { q.ssrQuality = 0; }, gfx::kChangedSSR},
      {"volumetric", [](gfx::RenderQuality& q) { q.volumetricQuality = 2; }, gfx::kChangedVolumeFog},
      {"distance", [](gfx::RenderQuality& q) { q.distanceScale = 2.0f; }, gfx::kChangedDistances},
      {"LOD", [](gfx::RenderQuality& q) { q.lodScale = 3.0f; }, gfx::kChangedDistances},
      {"rendering scale", [](gfx::RenderQuality& q) { q.renderingScale = 1.2f; }, gfx::kChangedRenderingScale},
      {"rendering scale within a float step", [](gfx::RenderQuality& q) { q.renderingScale = 1.0f + 1e-7f; }, 0},
      {"anti-aliasing", [](gfx::RenderQuality& q) { q.smaa = q.taa = true; }, 0},
      {"depth of field", [](gfx::RenderQuality& q) { q.depthOfField = true; }, 0},
      {"anisotropy", [](gfx::RenderQuality& q) { q.anisotropy = 8; }, gfx::kChangedSamplers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The record is cleared for each case, but the renderer keeps what earlier cases did to it;
    // the sampler and shadow quality are therefore read again before each change.
    calls_ = Calls();
    gfx::RenderQuality before;
    // The reflection quality starts above 0, so that the case which sets it to 0 is a change.
    before.ssrQuality = 2;
    gfx::RenderQuality after = before;
    c.change(after);
    const d3d::SamplerState* sampler = Sampler();
    const int32_t shadowQuality = renderer_.GetShadowQuality();
    EXPECT_EQ(Change(before, after), c.expected);
    EXPECT_EQ(calls_.distances, c.expected == gfx::kChangedDistances ? 1 : 0);
    EXPECT_EQ(calls_.scales, c.expected == gfx::kChangedRenderingScale ? std::vector<float>{1.2f} : std::vector<float>{});
    // Comparing the two conditions tests both directions: the sampler is replaced for the
    // anisotropy and stays the same for all other fields.
    EXPECT_EQ(Sampler() != sampler, c.expected == gfx::kChangedSamplers);
    EXPECT_EQ(renderer_.GetShadowQuality(), shadowQuality);
  }
}

// The reflection pass exists only while its quality is above 0 (the lighting then reads "black"
// where its image would be); the occlusion pass is made again for its quality's samples and size.
TEST_F(OptionsTest, TheOcclusionAndReflectionPassesFollowTheirQualities) {
  gfx::RenderQuality before;
  before.ssaoQuality = 0;
  before.ssrQuality = 0;
  // Both passes are brought in line with the old quality; at 0 the reflection pass does not exist
  // at all.
  renderer_.RecreateSSAO(0);
  renderer_.RecreateSSR(0);
  ASSERT_EQ(renderer_.GetSSR(), nullptr);
  gfx::RenderQuality after = before;
  after.ssrQuality = 2;
  EXPECT_EQ(Change(before, after), gfx::kChangedSSR);
  ASSERT_NE(renderer_.GetSSR(), nullptr);
  EXPECT_EQ(renderer_.GetSSR()->GetSteps(), 64);
  before = after;
  after.ssrQuality = 0;
  EXPECT_EQ(Change(before, after), gfx::kChangedSSR);
  EXPECT_EQ(renderer_.GetSSR(), nullptr);

  // The old quality is moved along after each step, so the next call sees one changed field.
  before = after;
  after.ssaoQuality = 3;
  EXPECT_EQ(Change(before, after), gfx::kChangedSSAO);
  ASSERT_NE(renderer_.GetSSAO(), nullptr);
  EXPECT_EQ(renderer_.GetSSAO()->GetSampleCount(), 16);
  EXPECT_EQ(renderer_.GetSSAO()->GetWidth(), kWidth);
  // Remaking the occlusion pass must not bring back the reflection pass released before.
  EXPECT_EQ(renderer_.GetSSR(), nullptr);
}

TEST_F(OptionsTest, TheAnisotropyStepsReachTheDeviceAndItsSamplersFollowOnlyAChange) {
  tenvo::savedata::SystemSaveData data;
  // This points into the save data, so a byte written through it is what ApplyGraphicsOption reads
  // next.
  uint8_t* graphics = data.GetSettings() + tenvo::savedata::SystemSaveData::kSettingGraphicsFirst;
  // The saved byte is a step, not the level: 0, 1, 2 and 3 stand for 0, 2, 8 and 16, with no step
  // for 4.
  const int32_t levels[] = {0, 2, 8, 16};
  gfx::RenderQuality previous;
  // The first quality is taken from the untouched save data, so that step 0 is compared with what
  // the device was really given.
  gfx::ApplyGraphicsOption(previous, data);
  for (uint8_t step = 0; step < 4; ++step) {
    // Converted to int because an 8-bit value would be printed as a character.
    SCOPED_TRACE(int{step});
    graphics[gfx::kOptionAnisotropicFiltering] = step;
    gfx::RenderQuality current = previous;
    gfx::ApplyGraphicsOption(current, data);
    EXPECT_EQ(current.anisotropy, levels[step]);
    EXPECT_EQ(device_->GetMaxAnisotropy(), levels[step]);
    // The device already has the new limit here, but its cached samplers are still the old ones
    // until Change runs; reading the sampler in between ties the renewal to Change.
    const d3d::SamplerState* sampler = Sampler();
    Change(previous, current);
    EXPECT_EQ(Sampler() != sampler, current.anisotropy != previous.anisotropy);
    previous = current;
  }
}

}  // namespace
}  // namespace graphics_options_test
