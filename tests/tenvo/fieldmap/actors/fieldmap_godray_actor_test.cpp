// The field's god-ray source: its parameter block made for half the render size, its placement
// read and written with the rays' keys, and its gathering into the frame's god-ray list.
#include "fieldmap/actors/fieldmap_godray_actor.h"

#include <gtest/gtest.h>

#include "core/file/json/json_impl_text.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "tenvo/support/graphics/graphics_fixture.h"

namespace fieldmap_godray_actor_test {
namespace {

class GodRayActorTest : public graphics_test::GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    Graphics().SetRenderSize(1280, 720);
  }
};

TEST_F(GodRayActorTest, ItsBlockTakesHalfTheRenderSizeAndItsPlacementsKeys) {
  tenvo::fieldmap::GodRayActor actor;
  tenvo::graphics::GodRayParam& rays = actor.GetParam();
  EXPECT_TRUE(rays.IsReady());
  EXPECT_EQ(rays.halfWidth, 640);
  EXPECT_EQ(rays.halfHeight, 360);
  EXPECT_EQ(rays.blurScale, 30.0f);
  EXPECT_EQ(rays.color[1], 1.0f);

  const std::string text = R"({"name": "sun", "translation": {"x": 4, "y": 50, "z": -2}, "blur_scale": 12,
                               "sharpness": 2.5, "is_background": true, "color_g": 0.5})";
  WriteFile("scene/godray.json", std::vector<uint8_t>(text.begin(), text.end()));
  vrx::JSONImplText document;
  ASSERT_EQ(document.Load("scene/godray.json", 0), 0);
  const vrx::JSON root{&document, reinterpret_cast<uint64_t>(document.GetRoot())};
  ASSERT_TRUE(actor.Load(root, nullptr));
  EXPECT_EQ(rays.blurScale, 12.0f);
  EXPECT_EQ(rays.sharpness, 2.5f);
  // Absent from the placement: 0, not the block's default.
  EXPECT_EQ(rays.zThreshold, 0.0f);
  EXPECT_EQ(rays.brightThreshold, 0.0f);
  EXPECT_EQ(rays.isBackground, 1);
  EXPECT_EQ(rays.color[0], 1.0f);
  EXPECT_EQ(rays.color[1], 0.5f);
  EXPECT_EQ(rays.position.x, 4.0f);
  EXPECT_EQ(rays.position.y, 50.0f);

  vrx::JSONImplText saved;
  ASSERT_EQ(saved.BeginObject(nullptr), 0);
  ASSERT_TRUE(actor.Save(saved));
  ASSERT_EQ(saved.EndObject(), 0);
  const vrx::JSON written{&saved, reinterpret_cast<uint64_t>(saved.GetRoot())};
  EXPECT_EQ(vrx::JSON::GetFloat(written, "blur_scale", 0.0f), 12.0f);
  EXPECT_EQ(vrx::JSON::GetFloat(written, "color_g", 0.0f), 0.5f);
  EXPECT_TRUE(vrx::JSON::GetBool(written, "is_background", false));
  EXPECT_EQ(vrx::JSON::GetFloat(written, "z_threshold", -1.0f), 0.0f);
}

TEST_F(GodRayActorTest, ItJoinsTheGodRayListOnlyWhileTheSkyIsVisible) {
  tenvo::fieldmap::GodRayActor actor;
  tenvo::graphics::SceneAccumulator accumulator;
  actor.Accumulate(&accumulator);
  ASSERT_EQ(accumulator.godRays.GetCount(), 1u);
  EXPECT_EQ(accumulator.godRays[0], &actor.GetParam());
  accumulator.Clear();
  accumulator.skyVisible = 0;
  actor.Accumulate(&accumulator);
  EXPECT_TRUE(accumulator.godRays.IsEmpty());
  // A plain accumulator has no list: the rays are simply not gathered.
  vrx::SceneElementsAccumulator plain;
  actor.Accumulate(&plain);
}

}  // namespace
}  // namespace fieldmap_godray_actor_test
