// The sky over the Direct3D 11 stand-in: the stars a seed makes, the constants a sky block gives,
// when the density, atmosphere and dome passes run, what turning the sky off and on does, and
// the dome and stars drawn into the G-buffer.
#include "graphics/lighting/graphics_sky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "tenvo/support/graphics/graphics_scene_fixture.h"

namespace graphics_sky_test {
namespace {

namespace d3d = plat::d3d11;
using graphics_test::Floats;
using graphics_test::ResourceOf;
using tenvo::graphics::Sky;
using tenvo::graphics::SkyParams;
using tenvo::graphics::StarVertex;

// The tests write renderer_.skyEnvironment, run Prepare or Frame, and then read the result from
// the Sky object or the device log. The environment and the sky's own state are separate, so a
// setting can be checked in the sky only after one of those calls.
class SkyTest : public graphics_test::SceneRendererFixture {
 protected:
  Sky& TheSky() { return *renderer_.GetSky(); }
  void TurnOn(int32_t stars) {
    renderer_.skyEnvironment.enabled = true;
    renderer_.skyEnvironment.starCount = stars;
  }
  std::vector<uint8_t> StarBytes() {
    d3d::Buffer* buffer = static_cast<vrx::VertexBufferDX11*>(TheSky().GetStarVertices())->GetObjects().buffer;
    const uint8_t* bytes = buffer->GetSubresourceData(0);
    return std::vector<uint8_t>(bytes, bytes + TheSky().GetBuiltStarCount() * sizeof(StarVertex));
  }
};

TEST_F(SkyTest, StarsOfASeedAreTheSameOnEveryRunAndLieOnTheUpperHalfOfTheirSphere) {
  std::vector<StarVertex> first(1000);
  std::vector<StarVertex> second(1000);
  Sky::BuildStars(123, 1000, 1000.0f, first.data());
  Sky::BuildStars(123, 1000, 1000.0f, second.data());
  // The comparison is bit for bit over whole vertices, so even a last-digit float difference
  // between two runs of one seed fails it.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(StarVertex)), 0);
  std::vector<StarVertex> other(1000);
  Sky::BuildStars(124, 1000, 1000.0f, other.data());
  EXPECT_NE(std::memcmp(first.data(), other.data(), first.size() * sizeof(StarVertex)), 0);
  // Both variables hold a maximum: faintest is the largest blue value among stars 0 to 899,
  // brightest the largest among stars 900 to 999.
  float faintest = 0.0f;
  float brightest = 0.0f;
  for (uint32_t i = 0; i < first.size(); ++i) {
    const StarVertex& star = first[i];
    EXPECT_GE(star.position[1], 0.0f);
    // The length goes through squares near 1,000,000 in single precision, so it is compared within
    // 0.1 instead of exactly.
    EXPECT_NEAR(std::sqrt(star.position[0] * star.position[0] + star.position[1] * star.position[1] +
                          star.position[2] * star.position[2]),
                1000.0f, 0.1f);
    EXPECT_EQ(star.position[3], 1.0f);
    EXPECT_EQ(star.color[3], 1.0f);
    // The first 90 % are scaled by at most 3, the rest by up to 50.
    (i < 900 ? faintest : brightest) = std::max(i < 900 ? faintest : brightest, star.color[2]);
  }
  // The limit of 3 has to hold for the whole first group, while the second group needs just one
  // star above it to show that the stronger scale is applied there.
  EXPECT_LE(faintest, 3.0f);
  EXPECT_GT(brightest, 3.0f);

  // The same seed and count through the sky give the same buffer, byte for byte.
  TurnOn(500);
  Prepare();
  ASSERT_EQ(TheSky().GetBuiltStarCount(), 500u);
  const std::vector<uint8_t> built = StarBytes();
  std::vector<StarVertex> expected(500);
  // Seed 123 and distance 1000 are passed by hand here because the test leaves both at their
  // defaults in the environment.
  Sky::BuildStars(123, 500, 1000.0f, expected.data());
  EXPECT_EQ(std::memcmp(built.data(), expected.data(), built.size()), 0);
  // Going through zero stars frees the buffer, so the second request for 500 has to build the
  // stars again and cannot pass by keeping the old ones.
  renderer_.skyEnvironment.starCount = 0;
  Prepare();
  renderer_.skyEnvironment.starCount = 500;
  Prepare();
  EXPECT_EQ(StarBytes(), built);
}

TEST_F(SkyTest, TheStarCountIsHeldTo65536AndZeroFreesTheStars) {
  // 70000 lies above the limit of 65536, which is the number of vertices a 16-bit index can tell
  // apart.
  TurnOn(70000);
  Prepare();
  EXPECT_EQ(TheSky().GetBuiltStarCount(), Sky::kMaxStars);
  EXPECT_NE(Logged().find(Sky::kStarCountMessage), std::string::npos);
  auto* indices = static_cast<vrx::IndexBufferDX11*>(TheSky().GetStarIndices())->GetObjects().buffer;
  const auto* index = reinterpret_cast<const uint16_t*>(indices->GetSubresourceData(0));
  EXPECT_EQ(index[0], 0u);
  // The indices simply count up, star i at index i, so the last one is 65535, the largest value a
  // uint16_t holds.
  EXPECT_EQ(index[65535], 65535u);
  renderer_.skyEnvironment.starCount = 0;
  Prepare();
  EXPECT_EQ(TheSky().GetStarVertices(), nullptr);
  EXPECT_EQ(TheSky().GetStarIndices(), nullptr);
  // A negative count has to behave like zero. Taken as unsigned, -5 would turn into a count of
  // more than four billion.
  renderer_.skyEnvironment.starCount = -5;
  Prepare();
  EXPECT_EQ(TheSky().GetStarVertices(), nullptr);
}

TEST_F(SkyTest, TheSkyConstantsCarryTheBlockTheAtmosphereAndTheSunDirection) {
  SkyParams& params = renderer_.skyEnvironment.params;
  params.color[0] = 0.5f;
  params.color[1] = 0.25f;
  params.s[0] = 2.0f;
  params.s[1] = 3.0f;
  params.s[8] = 0.125f;
  params.sunAngles[0] = 0.5f;
  // The constants do not depend on the stars, so none are built here.
  TurnOn(0);
  Prepare();
  // 36 floats are nine rows of four, so float 20 opens the sixth row and float 24 the seventh.
  const std::vector<float> floats = FloatsAt(Native(TheSky().GetConstants())->GetSubresourceData(0), 0, 36);
  // The colour is stored already multiplied by s[0]: 0.5 * 2 = 1 and 0.25 * 2 = 0.5.
  EXPECT_EQ((std::vector<float>(floats.begin(), floats.begin() + 4)), (std::vector<float>{1.0f, 0.5f, 2.0f, 2.0f}));
  // s[1] scales the coefficients in floats 4 and 6, so 5.8e-6 becomes 1.74e-5. Float 8 keeps its
  // 2.0e-5 although s[1] is 3.
  EXPECT_FLOAT_EQ(floats[4], 5.8e-6f * 3.0f);
  EXPECT_FLOAT_EQ(floats[6], 3.31e-5f * 3.0f);
  EXPECT_FLOAT_EQ(floats[8], 2.0e-5f);
  EXPECT_EQ((std::vector<float>(floats.begin() + 20, floats.begin() + 24)),
            (std::vector<float>{7994.0f, 1200.0f, 0.0f, 0.125f}));
  EXPECT_EQ(floats[30], 6371000.0f);
  EXPECT_EQ(floats[31], 80000.0f);
  EXPECT_FLOAT_EQ(floats[33], camera_.nearClip / 10000.0f);
  EXPECT_EQ(floats[34], 10000.0f);
  // The sun is the third row of the rotation: (0, -sin 0.5, cos 0.5) for a turn of 0.5 about x.
  EXPECT_FLOAT_EQ(floats[24], 0.0f);
  EXPECT_FLOAT_EQ(floats[25], -std::sin(0.5f));
  EXPECT_FLOAT_EQ(floats[26], std::cos(0.5f));

  // The view constants: the projection out to 10000 times the view without its translation.
  const std::vector<float> view = FloatsAt(Native(TheSky().GetViewConstants())->GetSubresourceData(0), 0, 16);
  vmath::Matrix4 rotation = camera_.view;
  // Replacing the fourth column removes the camera's translation, so moving the camera never
  // brings it nearer to the sky; only its rotation counts.
  rotation.col[3] = vmath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
  const vmath::Matrix4 expected =
      vrx::Camera::MakePerspective(camera_.fov, camera_.aspect, camera_.nearClip, 10000.0f) * rotation;
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t column = 0; column < 4; ++column) {
      // The matrix keeps columns and the buffer keeps rows, so the indices swap: view[row * 4 +
      // column] is compared with component row of col[column]. For example, view[7] is row 1,
      // column 3, which is col[3].y.
      const float* column4 = &expected.col[column].x;
      EXPECT_FLOAT_EQ(view[row * 4 + column], column4[row]) << row << ", " << column;
    }
  }
}

TEST_F(SkyTest, TheDensityIsDrawnOnceTheAtmosphereEveryFrameAndTheDomeWhenItsInputsChange) {
  // Before any constants are written (no environment yet) no look-up is computed.
  context_->ClearLog();
  // The log was emptied just before, so any entry found in it would come from this call.
  TheSky().UpdateLookups(Immediate());
  EXPECT_TRUE(context_->GetLog().empty());
  TurnOn(0);
  Frame();
  // The density look-up is drawn in the first frame with the sky on. The second frame below
  // expects no such draw, since nothing it is made from has changed.
  EXPECT_EQ(Calls(d3d::Command::Draw, d3d::ShaderStage::Pixel, "post_sky_particle_density").size(), 1u);
  const std::vector<const d3d::LogEntry*> domes = Dispatches("compute_skydome");
  ASSERT_EQ(domes.size(), 1u);
  EXPECT_EQ((std::vector<uint32_t>{domes[0]->args[0], domes[0]->args[1], domes[0]->args[2]}),
            (std::vector<uint32_t>{8, 16, 16}));
  // One dispatch fills both dome volumes, through the unordered access slots 0 and 1, so the two
  // always belong to the same inputs.
  EXPECT_EQ(ResourceOf(domes[0]->snapshot->state.computeUavs[0]), Native(TheSky().GetDomeVolume(0)));
  EXPECT_EQ(ResourceOf(domes[0]->snapshot->state.computeUavs[1]), Native(TheSky().GetDomeVolume(1)));
  const std::vector<const d3d::LogEntry*> scatters = Dispatches("compute_atmosphere_scatter");
  ASSERT_EQ(scatters.size(), 1u);
  EXPECT_EQ((std::vector<uint32_t>{scatters[0]->args[0], scatters[0]->args[1], scatters[0]->args[2]}),
            (std::vector<uint32_t>{1, 1, 1}));
  EXPECT_EQ(ResourceOf(scatters[0]->snapshot->state.computeUavs[0]), Native(TheSky().GetAtmosphereVolume(0)));

  Frame();
  EXPECT_TRUE(Calls(d3d::Command::Draw, d3d::ShaderStage::Pixel, "post_sky_particle_density").empty());
  EXPECT_TRUE(Dispatches("compute_skydome").empty());
  EXPECT_EQ(Dispatches("compute_atmosphere_scatter").size(), 1u);

  // A change of s1 rewrites the constants but keeps the dome; a change of s4 computes it again.
  renderer_.skyEnvironment.params.s[1] = 2.0f;
  Frame();
  EXPECT_TRUE(Dispatches("compute_skydome").empty());
  // s[1] stays at 2 from the frame before, so s[4] is the one new change and must be what triggers
  // the dome.
  renderer_.skyEnvironment.params.s[4] = 2.0f;
  Frame();
  EXPECT_EQ(Dispatches("compute_skydome").size(), 1u);
}

TEST_F(SkyTest, TurningTheSkyOffRestoresTheDefaultsAndOnAgainComputesTheDomeOnce) {
  SkyParams& params = renderer_.skyEnvironment.params;
  // These values differ from the defaults 4, 123 and 1000, so a reset that did not happen would
  // show in the checks below.
  params.s[0] = 9.0f;
  params.starSeed = 7;
  renderer_.skyEnvironment.starDistance = 500.0f;
  TurnOn(10);
  Frame();
  EXPECT_EQ(TheSky().GetParams().s[0], 9.0f);

  // Only the switch is changed. The environment still holds 9, 7, 500 and 10 stars, so the
  // defaults read below must come from the sky resetting its own copy.
  renderer_.skyEnvironment.enabled = false;
  Frame();
  const SkyParams& kept = TheSky().GetParams();
  EXPECT_EQ(kept.s[0], 4.0f);
  EXPECT_FLOAT_EQ(kept.s[5], 0.76f);
  EXPECT_EQ(kept.starSeed, 123);
  EXPECT_EQ(TheSky().GetStarDistance(), 1000.0f);
  EXPECT_EQ(TheSky().GetStarCount(), 0);
  EXPECT_EQ(TheSky().GetStarVertices(), nullptr);
  // Without the sky the G-buffer colour starts grey and no dome is drawn.
  EXPECT_TRUE(Calls(d3d::Command::Draw, d3d::ShaderStage::Pixel, "post_skydome").empty());

  renderer_.skyEnvironment.enabled = true;
  Frame();
  // The first frame after switching on has to compute the dome even though one was computed before
  // the sky went off; the frame after that reuses it.
  EXPECT_EQ(Dispatches("compute_skydome").size(), 1u);
  Frame();
  EXPECT_TRUE(Dispatches("compute_skydome").empty());
}

TEST_F(SkyTest, TheDomeThenTheStarsAreDrawnIntoTheGBufferWithTheSkysResources) {
  TurnOn(100);
  Frame();
  const std::vector<const d3d::LogEntry*> domes = Calls(d3d::Command::Draw, d3d::ShaderStage::Pixel, "post_skydome");
  ASSERT_EQ(domes.size(), 1u);
  const d3d::StateSnapshot& dome = *domes[0]->snapshot;
  EXPECT_EQ(domes[0]->args[0], 4u);
  EXPECT_EQ(dome.state.renderTargetCount, 4u);
  // The slots are part of the contract with the shaders: sky constants in 6, view constants in 3,
  // the first dome volume in resource slot 0 and the density texture in slot 2.
  EXPECT_EQ(dome.Stage(d3d::ShaderStage::Pixel).constantBuffers[6], Native(TheSky().GetConstants()));
  EXPECT_EQ(dome.Stage(d3d::ShaderStage::Pixel).constantBuffers[3], Native(TheSky().GetViewConstants()));
  EXPECT_EQ(ResourceOf(dome.Stage(d3d::ShaderStage::Pixel).resources[0]), Native(TheSky().GetDomeVolume(0)));
  EXPECT_EQ(ResourceOf(dome.Stage(d3d::ShaderStage::Pixel).resources[2]),
            Native(TheSky().GetDensityTarget()->GetTexture()));

  const std::vector<const d3d::LogEntry*> stars =
      Calls(d3d::Command::DrawIndexed, d3d::ShaderStage::Pixel, "post_sky_star_p");
  ASSERT_EQ(stars.size(), 1u);
  // One index per star: with a point list each index draws one point, so 100 stars give 100
  // indices.
  EXPECT_EQ(stars[0]->args[0], 100u);
  const d3d::BoundState& state = stars[0]->snapshot->state;
  EXPECT_EQ(state.topology, d3d::PRIMITIVE_TOPOLOGY_POINTLIST);
  EXPECT_EQ(state.indexFormat, d3d::FORMAT_R16_UINT);
  const d3d::Buffer* vertices = static_cast<vrx::VertexBufferDX11*>(TheSky().GetStarVertices())->GetObjects().buffer;
  // The same buffer is bound twice. Slot 0 reads the positions, and slot 1 starts 16 bytes in,
  // past the four position floats, to read the colours. With a stride of 32, the colour of star 2
  // lies at 16 + 2 * 32 = 80.
  EXPECT_EQ(state.vertexBuffers[0], vertices);
  EXPECT_EQ(state.vertexBuffers[1], vertices);
  EXPECT_EQ(state.vertexStrides[1], 32u);
  EXPECT_EQ(state.vertexOffsets[1], 16u);
  // The cache returns the same object for the same description, so comparing pointers is enough to
  // show that the stars were drawn with the sky's own blend state.
  d3d::BlendState* additive = device_->GetStates().AcquireBlendState(TheSky().GetStarBlendState());
  additive->Release();  // the cache keeps its own reference
  EXPECT_EQ(state.blendState, additive);
}

}  // namespace
}  // namespace graphics_sky_test
