// The game's scene accumulator: what a clearing resets and keeps, and the frustum test and view
// depths that gathering actors use.
#include "graphics/scene/graphics_scene_accumulator.h"

#include <gtest/gtest.h>

#include "chara/model/chara_sphere_feedback.h"
#include "core/graphics/camera.h"

namespace graphics_scene_accumulator_test {
namespace {

using tenvo::graphics::SceneAccumulator;

TEST(SceneAccumulatorTest, AClearingEmptiesTheFramesElementsAndKeepsTheOwnersSettings) {
  SceneAccumulator accumulator;
  EXPECT_EQ(accumulator.outline, 0);
  EXPECT_EQ(accumulator.skyVisible, 1);
  for (float word : accumulator.lightDirection) EXPECT_EQ(word, 0.0f);

  // A frame's worth of gathering.
  const tenvo::InteractionSphereRecord sphere;
  const float vector[4] = {1, 2, 3, 4};
  int marker = 0;
  accumulator.staticBatches.PushBack(nullptr);
  accumulator.plantBatches.PushBack(nullptr);
  accumulator.interactionSpheres.spheres.PushBack(&sphere);
  accumulator.particleFogs.PushBack(nullptr);
  accumulator.godRays.PushBack(nullptr);
  accumulator.lightProbes.PushBack({nullptr, 3.0f});
  accumulator.further.PushBack(&marker);
  accumulator.volumeFogs.PushBack({nullptr, 2.0f});
  accumulator.turnAreas.PushBack(nullptr);
  accumulator.occlusionQuery = reinterpret_cast<tenvo::graphics::OcclusionQueryRenderer*>(&marker);
  accumulator.collisionFeedback = reinterpret_cast<tenvo::graphics::InstanceCollisionFeedback*>(&marker);
  accumulator.overrideVector = vector;
  accumulator.furtherPointer = &marker;
  accumulator.sceneExtra = &marker;
  accumulator.activeTurnArea = reinterpret_cast<const tenvo::graphics::TurnAreaRecord*>(&marker);
  accumulator.outline = 1;
  accumulator.skyVisible = 0;
  accumulator.lightDirection[1] = -1.0f;
  accumulator.customRenderers.PushBack(nullptr);

  accumulator.Clear();
  EXPECT_TRUE(accumulator.staticBatches.IsEmpty());
  EXPECT_TRUE(accumulator.plantBatches.IsEmpty());
  EXPECT_TRUE(accumulator.interactionSpheres.spheres.IsEmpty());
  EXPECT_TRUE(accumulator.particleFogs.IsEmpty());
  EXPECT_TRUE(accumulator.godRays.IsEmpty());
  EXPECT_TRUE(accumulator.lightProbes.IsEmpty());
  EXPECT_TRUE(accumulator.further.IsEmpty());
  EXPECT_TRUE(accumulator.volumeFogs.IsEmpty());
  EXPECT_TRUE(accumulator.turnAreas.IsEmpty());
  EXPECT_EQ(accumulator.occlusionQuery, nullptr);
  EXPECT_EQ(accumulator.overrideVector, nullptr);
  EXPECT_EQ(accumulator.furtherPointer, nullptr);
  EXPECT_EQ(accumulator.sceneExtra, nullptr);
  EXPECT_EQ(accumulator.activeTurnArea, nullptr);
  EXPECT_EQ(accumulator.outline, 0);
  EXPECT_EQ(accumulator.skyVisible, 1);
  // The list storage, the owner's feedback, the light direction and the custom renderers (which
  // the field scene renderer empties itself) survive.
  EXPECT_GE(accumulator.interactionSpheres.spheres.GetCapacity(), 1u);
  EXPECT_NE(accumulator.collisionFeedback, nullptr);
  EXPECT_EQ(accumulator.lightDirection[1], -1.0f);
  EXPECT_EQ(accumulator.customRenderers.GetCount(), 1u);
}

TEST(SceneAccumulatorTest, TheFrustumTestKeepsASphereTouchingAPlane) {
  SceneAccumulator accumulator;
  // Without a culling camera (the off-screen screens) everything is in view.
  EXPECT_TRUE(accumulator.IsInView(vmath::Vector3(1e6f, 0.0f, 0.0f), 0.0f));
  EXPECT_EQ(accumulator.ViewDepth(vmath::Vector3(0.0f, 0.0f, -5.0f)), 0.0f);

  vrx::Camera camera;
  for (vmath::Vector4& plane : camera.frustumPlanes) plane = vmath::Vector4(0.0f, 0.0f, 0.0f, 100.0f);
  camera.frustumPlanes[3] = vmath::Vector4(1.0f, 0.0f, 0.0f, 0.0f);  // x >= 0 is inside
  accumulator.camera = &camera;
  struct Case {
    float x;
    float radius;
    bool inside;
  };
  for (const Case& c : {Case{-2.0f, 2.0f, true}, Case{-2.5f, 2.0f, false}, Case{0.0f, 0.0f, true},
                        Case{-0.25f, 0.0f, false}}) {
    EXPECT_EQ(accumulator.IsInView(vmath::Vector3(c.x, 0.0f, 0.0f), c.radius), c.inside) << c.x << " " << c.radius;
  }

  // View depth: the distance in front of the camera, from its view matrix.
  camera.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
  camera.target = vmath::Vector3(0.0f, 0.0f, 0.0f);
  camera.Update();
  EXPECT_NEAR(accumulator.ViewDepth(vmath::Vector3(0.0f, 0.0f, -5.0f)), 15.0f, 1e-4f);
  EXPECT_NEAR(accumulator.ViewDepth(vmath::Vector3(0.0f, 0.0f, 12.0f)), -2.0f, 1e-4f);
}

}  // namespace
}  // namespace graphics_scene_accumulator_test
