// Cube blending on the GPU: the per-mip constants of a cube size, what a blend dispatches and
// refuses, and the field's environment cube cross-fading from one environment to the next, also
// as the scene renderer's probe blend brings it up to date.
#include "graphics/lighting/graphics_environment_cube.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tenvo/support/graphics/graphics_scene_fixture.h"

namespace graphics_environment_cube_test {
namespace {

namespace d3d = plat::d3d11;
using graphics_test::Floats;
using graphics_test::ResourceOf;
using tenvo::graphics::CubemapFilterConstants;
using tenvo::graphics::CubemapMipConstants;
using tenvo::graphics::EnvironmentCube;

// The two helpers turn raw constant bytes back into values: Held reads what a buffer contains now,
// while Weights reads the snapshot logged with one dispatch.
class CubeTest : public graphics_test::SceneRendererFixture {
 protected:
  // The mip constants a buffer holds.
  static CubemapMipConstants Held(vrx::ConstantBuffer* buffer) {
    CubemapMipConstants constants;
    std::memcpy(&constants, Native(buffer)->GetSubresourceData(0), sizeof constants);
    return constants;
  }
  // Expects compute constant slot 3 to hold four float weights in bytes 0 to 15 and the source
  // count at byte 16. A block under 20 bytes gives an empty vector and leaves count unwritten, so
  // callers start count at 0 and their comparison fails cleanly.
  static std::vector<float> Weights(const d3d::LogEntry& dispatch, uint32_t* count) {
    const std::vector<uint8_t>& bytes = dispatch.snapshot->Constants(d3d::ShaderStage::Compute, 3);
    if (bytes.size() < 20) return {};
    std::memcpy(count, bytes.data() + 16, sizeof *count);
    return Floats(bytes, 0, 4);
  }
};

TEST_F(CubeTest, EachMipOfACubeSizeHasItsEdgeTexelStepScaleAndOffset) {
  CubemapFilterConstants small;
  ASSERT_TRUE(small.Initialize(256));
  EXPECT_EQ(small.GetMipCount(), 9u);
  CubemapFilterConstants large;
  // With false as the second argument there is no weight buffer, yet the mip buffers still exist
  // and are read below.
  ASSERT_TRUE(large.Initialize(512, false));
  EXPECT_EQ(large.GetMipCount(), 10u);
  EXPECT_EQ(large.GetWeightBuffer(), nullptr);

  struct Case {
    uint32_t mip;
    uint32_t size;
    float step, scale, offset;
  };
  // Mips 1 and 7 follow step = 1 / (size - 1), scale = 2 (size - 1) / size and offset = scale / 2:
  // size 128 gives 1/127, 254/128 = 1.984375 and 0.9921875. Mip 0 has exactly 2 and 1 instead.
  // Size 1 would divide by zero, so its step is 0, with scale 1 and offset 0.
  const Case cases[] = {
      {0, 256, 1.0f / 255.0f, 2.0f, 1.0f},
      {1, 128, 1.0f / 127.0f, 1.984375f, 0.9921875f},
      {7, 2, 1.0f, 1.0f, 0.5f},
      {8, 1, 0.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mip);
    const CubemapMipConstants held = Held(small.GetMipBuffer(c.mip));
    EXPECT_EQ(held.size, c.size);
    EXPECT_FLOAT_EQ(held.texelStep, c.step);
    EXPECT_FLOAT_EQ(held.scale, c.scale);
    EXPECT_FLOAT_EQ(held.offset, c.offset);
    EXPECT_EQ(held.mip, c.mip);
  }
  EXPECT_FLOAT_EQ(Held(large.GetMipBuffer(0)).texelStep, 1.0f / 511.0f);
  EXPECT_EQ(Held(large.GetMipBuffer(9)).size, 1u);
  // Both ends of the range: edge 8192, whose halving chain has 14 levels, must give exactly
  // kMaxMips, and edge 0 has no mips.
  EXPECT_EQ(CubemapFilterConstants::MipCountFor(8192), CubemapFilterConstants::kMaxMips);
  EXPECT_EQ(CubemapFilterConstants::MipCountFor(0), 0u);
}

TEST_F(CubeTest, ABlendDispatchesEveryMipInTilesOfEightAndRefusesMoreThanFourOrAMissingSource) {
  CubemapFilterConstants filter;
  ASSERT_TRUE(filter.Initialize(256));
  vrx::Texture* destination = MakeCube(256, 9);
  vrx::Texture* source = MakeCube(64, 1);
  vrx::Texture* sources[4] = {source, source, source, source};
  const float weights[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  // Cleared after the textures are made, so the empty-log check below concerns the refused blends
  // alone.
  context_->ClearLog();
  // The count has to be checked before the arrays are read: they hold four entries, and a fifth
  // would lie past their end.
  EXPECT_FALSE(filter.Blend(Immediate(), destination, sources, weights, 5));
  EXPECT_FALSE(filter.Blend(Immediate(), destination, sources, weights, 0));
  sources[1] = nullptr;
  EXPECT_FALSE(filter.Blend(Immediate(), destination, sources, weights, 2));
  // A refusal must come before any command is issued; a blend that failed halfway would leave some
  // mips changed.
  EXPECT_TRUE(context_->GetLog().empty());

  // A null slot past the count repeats the first source.
  EXPECT_TRUE(filter.Blend(Immediate(), destination, sources, weights, 1));
  const std::vector<const d3d::LogEntry*> blends = Dispatches("cubemap_blend");
  ASSERT_EQ(blends.size(), 9u);
  for (uint32_t mip = 0; mip < 9; ++mip) {
    SCOPED_TRACE(mip);
    // Adding 7 before the shift rounds up to whole groups of eight: edge 256 needs 32 groups, and
    // edge 4 gives 11 >> 3 = 1. Without it the mips of edge 4, 2 and 1 would dispatch nothing.
    EXPECT_EQ(blends[mip]->args[0], ((256u >> mip) + 7) >> 3);
    EXPECT_EQ(blends[mip]->args[1], ((256u >> mip) + 7) >> 3);
    const d3d::StateSnapshot& snapshot = *blends[mip]->snapshot;
    for (uint32_t slot = 0; slot < 4; ++slot) {
      EXPECT_EQ(ResourceOf(snapshot.Stage(d3d::ShaderStage::Compute).resources[slot]), Native(source));
    }
    // Vector equality compares lengths too, so slot 2 must hold this mip's constants and not one
    // byte more.
    EXPECT_EQ(snapshot.Constants(d3d::ShaderStage::Compute, 2), std::vector<uint8_t>(
                  Native(filter.GetMipBuffer(mip))->GetSubresourceData(0),
                  Native(filter.GetMipBuffer(mip))->GetSubresourceData(0) + sizeof(CubemapMipConstants)));
    uint32_t count = 0;
    // The caller passed 0.25 four times, but weights past the count are written as 0, so the
    // repeated sources add nothing. The one remaining weight is not scaled up to 1.
    EXPECT_EQ(Weights(*blends[mip], &count), (std::vector<float>{0.25f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(count, 1u);
  }
}

TEST_F(CubeTest, TheEnvironmentCubeCrossFadesToTheNextCubeWhileItsBlendRuns) {
  EnvironmentCube cube;
  ASSERT_TRUE(cube.Initialize());
  EXPECT_EQ(cube.GetCurrent()->GetDesc().width, 512u);
  EXPECT_EQ(cube.GetCurrent()->GetDesc().mipLevels, 10u);
  vrx::Texture* next = MakeCube(512, 10);
  tenvo::graphics::ProbeLighting lighting;
  // The lighting starts at zero, so a quarter of the way to 2.0 must read 0.5.
  lighting.coefficients[0] = vmath::Vector4(2.0f, 2.0f, 2.0f, 0.0f);

  // The change is dirty at once, before any time has passed.
  cube.StartChange(next, &lighting, 1.0f);
  EXPECT_TRUE(cube.IsDirty());
  cube.Advance(0.25f);
  EXPECT_FLOAT_EQ(cube.GetFactor(), 0.25f);
  EXPECT_FLOAT_EQ(cube.GetLighting().coefficients[0].x, 0.5f);
  context_->ClearLog();
  cube.Update(Immediate());
  EXPECT_FALSE(cube.IsDirty());
  // The current cube is kept as the previous one, then the previous and next are blended into it.
  const std::vector<const d3d::LogEntry*> copies = Dispatches("cubemap_copy");
  // One copy per mip. The copies must precede the blend, which writes the current cube and
  // therefore needs the old contents from another texture.
  ASSERT_EQ(copies.size(), 10u);
  EXPECT_EQ(ResourceOf(copies[0]->snapshot->Stage(d3d::ShaderStage::Compute).resources[0]), Native(cube.GetCurrent()));
  EXPECT_EQ(ResourceOf(copies[0]->snapshot->state.computeUavs[0]), Native(cube.GetPrevious()));
  const std::vector<const d3d::LogEntry*> blends = Dispatches("cubemap_blend");
  ASSERT_EQ(blends.size(), 10u);
  EXPECT_EQ(blends[9]->args[0], 1u);
  uint32_t count = 0;
  // Slot 0 is the previous cube with 1 - 0.25 = 0.75, slot 1 the next cube with 0.25.
  EXPECT_EQ(Weights(*blends[0], &count), (std::vector<float>{0.75f, 0.25f, 0.0f, 0.0f}));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ResourceOf(blends[0]->snapshot->Stage(d3d::ShaderStage::Compute).resources[1]), Native(next));
  EXPECT_EQ(ResourceOf(blends[0]->snapshot->state.computeUavs[0]), Native(cube.GetCurrent()));

  // Once the blend has run its time, nothing more is drawn.
  cube.Advance(1.0f);
  // Time now stands at 1.25 of 1.0, yet the cube is dirty once more: the end state still has to be
  // drawn. After that Update, further time changes nothing.
  EXPECT_TRUE(cube.IsDirty());
  cube.Update(Immediate());
  cube.Advance(0.1f);
  EXPECT_FALSE(cube.IsDirty());
  // Another environment takes over.
  cube.StartChange(next, &lighting, 0.0f);
  // A duration of 0 means the full factor immediately, with no division by the duration.
  EXPECT_FLOAT_EQ(cube.GetFactor(), 1.0f);
  cube.ClearNext();
  EXPECT_FALSE(cube.IsDirty());
  // A null cube starts no change, so nothing becomes dirty.
  cube.StartChange(nullptr, nullptr, 1.0f);
  EXPECT_FALSE(cube.IsDirty());
}

TEST_F(CubeTest, TheProbeBlendBringsTheFieldsCubeUpToDateAndLightsWithIt) {
  EnvironmentCube cube;
  ASSERT_TRUE(cube.Initialize());
  vrx::Texture* next = MakeCube(512, 10);
  // Zero duration makes the cube due for a full blend in the first Prepare; null lighting is
  // accepted alongside a real cube.
  cube.StartChange(next, nullptr, 0.0f);
  actor_->environmentCube = &cube;
  Prepare();
  EXPECT_EQ(Dispatches("cubemap_copy").size(), 10u);
  EXPECT_EQ(Dispatches("cubemap_blend").size(), 10u);
  // Both the accumulator and the renderer must refer to the blended cube, not to the next one it
  // was blended from.
  EXPECT_EQ(renderer_.GetAccumulator().globalCubemap, cube.GetCurrent());
  EXPECT_EQ(renderer_.environmentTexture, cube.GetCurrent());
  // The change is finished and the cube is clean, so a second Prepare must not repeat the ten
  // blends.
  Prepare();
  EXPECT_TRUE(Dispatches("cubemap_blend").empty());
}

}  // namespace
}  // namespace graphics_environment_cube_test
