// The render quality the graphics options choose: each option's step as the record holds it, the
// anti-aliasing modes' three switches, and option bytes outside their tables.
#include "graphics/graphics_render_quality.h"

#include <gtest/gtest.h>

#include "savedata/savedata_manager.h"

namespace graphics_render_quality_test {
namespace {

using tenvo::graphics::RenderQuality;
using tenvo::savedata::SystemSaveData;

// System data whose eleven graphics bytes are `options`.
SystemSaveData WithOptions(const uint8_t (&options)[tenvo::graphics::kGraphicsOptionCount]) {
  SystemSaveData data;
  for (uint32_t i = 0; i < tenvo::graphics::kGraphicsOptionCount; ++i) {
    data.GetSettings()[SystemSaveData::kSettingGraphicsFirst + i] = options[i];
  }
  return data;
}

TEST(RenderQualityTest, EachOptionStepGivesItsValue) {
  struct Case {
    uint8_t options[tenvo::graphics::kGraphicsOptionCount];
    float distance, lod, rendering, light;
    int32_t shadow, volumetric, anisotropy, ssao, ssr;
    bool depthOfField;
  };
  // draw, LOD, light, rendering scale, shadow, volumetric, SSAO, SSR, anisotropy, AA, DOF.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1.0f, 1.0f, 0.5f, 1.0f, 0, 0, 0, 0, 0, false},
      {{1, 1, 1, 4, 1, 1, 1, 1, 1, 0, 1}, 1.5f, 1.5f, 0.9f, 1.5f, 1, 1, 2, 1, 1, true},
      {{2, 2, 2, 5, 2, 2, 2, 2, 2, 0, 1}, 2.0f, 3.0f, 1.0f, 2.0f, 2, 2, 8, 2, 2, true},
      {{2, 3, 2, 6, 3, 2, 3, 3, 3, 0, 0}, 2.0f, 4.5f, 1.2f, 2.0f, 3, 2, 16, 3, 3, false},
      {{0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0}, 1.0f, 1.0f, 2.0f, 1.0f, 0, 0, 0, 0, 0, false},
      {{0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0}, 1.0f, 1.0f, 4.0f, 1.0f, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rendering step " << int{c.options[3]} << ", draw " << int{c.options[0]});
    RenderQuality quality;
    tenvo::graphics::ApplyGraphicsOption(quality, WithOptions(c.options));
    EXPECT_FLOAT_EQ(quality.distanceScale, c.distance);
    EXPECT_FLOAT_EQ(quality.lodScale, c.lod);
    EXPECT_FLOAT_EQ(quality.renderingScale, c.rendering);
    EXPECT_FLOAT_EQ(tenvo::graphics::GetLightDistanceScale(), c.light);
    EXPECT_EQ(quality.shadowQuality, c.shadow);
    EXPECT_EQ(quality.volumetricQuality, c.volumetric);
    EXPECT_EQ(quality.anisotropy, c.anisotropy);
    EXPECT_EQ(quality.ssaoQuality, c.ssao);
    EXPECT_EQ(quality.ssrQuality, c.ssr);
    EXPECT_EQ(quality.depthOfField, c.depthOfField);
  }
}

TEST(RenderQualityTest, AntiAliasingModesSetTheirSwitchesTogether) {
  const struct {
    uint8_t mode;
    bool fxaa, smaa, taa;
  } cases[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, false}, {3, false, true, true}};
  for (const auto& c : cases) {
    RenderQuality quality;
    quality.fxaa = quality.smaa = quality.taa = true;
    tenvo::graphics::ApplyGraphicsOption(quality, WithOptions({1, 1, 1, 5, 1, 1, 2, 2, 2, c.mode, 1}));
    EXPECT_EQ(quality.fxaa, c.fxaa) << int{c.mode};
    EXPECT_EQ(quality.smaa, c.smaa) << int{c.mode};
    EXPECT_EQ(quality.taa, c.taa) << int{c.mode};
  }
}

// System data is stored outside the game: a byte no option offers changes nothing it drives, and
// never indexes past a table.
TEST(RenderQualityTest, BytesOutsideTheirTablesLeaveTheRecordAsItWas) {
  RenderQuality quality;
  tenvo::graphics::ApplyGraphicsOption(quality, WithOptions({2, 2, 2, 10, 2, 2, 2, 2, 2, 1, 1}));
  const RenderQuality before = quality;
  const float light = tenvo::graphics::GetLightDistanceScale();
  tenvo::graphics::ApplyGraphicsOption(quality, WithOptions({3, 4, 3, 21, 4, 3, 4, 4, 4, 4, 2}));
  EXPECT_EQ(quality, before);
  EXPECT_FLOAT_EQ(tenvo::graphics::GetLightDistanceScale(), light);
  tenvo::graphics::ApplyGraphicsOption(quality, WithOptions({255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(quality, before);
}

}  // namespace
}  // namespace graphics_render_quality_test
