// The render quality the graphics options choose: each option's step as the record holds it, the
// anti-aliasing modes' three switches, and option bytes outside their tables.
#include "graphics/manager/graphics_render_quality.h"

#include <gtest/gtest.h>

#include <string>

#include "savedata/savedata_manager.h"
#include "support/output_capture.h"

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
      {{2, 3, 2, 6, 2, 2, 3, 3, 3, 0, 0}, 2.0f, 4.5f, 1.2f, 2.0f, 2, 2, 16, 3, 3, false},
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

// The option bytes come from the settings file: a byte past a table takes its last row with a
// log; a distance or scale step outside its range and an anti-aliasing mode above 3 change nothing.
TEST(RenderQualityTest, BytesPastTheirTablesTakeTheLastRowAndTheRestStayAsTheyWere) {
  test::OutputCapture capture;
  RenderQuality quality;
  tenvo::graphics::ApplyGraphicsOption(quality, WithOptions({2, 2, 2, 10, 1, 1, 1, 1, 1, 1, 1}));
  const RenderQuality before = quality;
  const float light = tenvo::graphics::GetLightDistanceScale();
  EXPECT_EQ(capture.StandardOutput().find("past its last step"), std::string::npos);
  for (const uint8_t past : {uint8_t{21}, uint8_t{255}}) {
    SCOPED_TRACE(int{past});
    capture.Clear();
    RenderQuality clamped = before;
    tenvo::graphics::ApplyGraphicsOption(clamped, WithOptions({past, past, past, past, past, past, past, past, past,
                                                               past, 0}));
    EXPECT_EQ(clamped.shadowQuality, 2);
    EXPECT_EQ(clamped.volumetricQuality, 2);
    EXPECT_EQ(clamped.ssaoQuality, 3);
    EXPECT_EQ(clamped.ssrQuality, 3);
    EXPECT_EQ(clamped.anisotropy, 16);
    EXPECT_FLOAT_EQ(clamped.distanceScale, before.distanceScale);
    EXPECT_FLOAT_EQ(clamped.lodScale, before.lodScale);
    EXPECT_FLOAT_EQ(clamped.renderingScale, before.renderingScale);
    EXPECT_FLOAT_EQ(tenvo::graphics::GetLightDistanceScale(), light);
    EXPECT_EQ(clamped.fxaa, before.fxaa);
    EXPECT_EQ(clamped.smaa, before.smaa);
    EXPECT_EQ(clamped.taa, before.taa);
    const std::string logged = capture.StandardOutput();
    for (const char* key : {"shadow_map", "volumetric_light", "ssao", "ssr", "anisotropic_filtering"}) {
      EXPECT_NE(logged.find(std::string("The graphics option ") + key + " is " + std::to_string(past)),
                std::string::npos)
          << key;
    }
    // Applied again (the options are applied one by one at start-up), the record already holds
    // the last rows: nothing more is logged.
    capture.Clear();
    tenvo::graphics::ApplyGraphicsOption(clamped, WithOptions({past, past, past, past, past, past, past, past, past,
                                                               past, 0}));
    EXPECT_EQ(capture.StandardOutput().find("past its last step"), std::string::npos);
  }
}

}  // namespace
}  // namespace graphics_render_quality_test
