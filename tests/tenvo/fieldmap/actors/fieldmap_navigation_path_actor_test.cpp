// The navigation path actor: its volume under the transform, its box overlap, and its mesh read
// from the map's data stream.
#include <gtest/gtest.h>

#include "core/collision/collision_primitives.h"
#include "core/file/json/json_impl.h"
#include "core/file/json/json_impl_text.h"
#include "core/scene/scene_navigation_path.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "support/output_capture.h"

namespace fieldmap_navigation_path_actor_test {
namespace {

using tenvo::fieldmap::NavigationPathActor;

// Moves the actor to x 10 so that a test ignoring the translation would fail. The transform's
// fields are written directly, so RefreshTransform must follow, or the volume would still be read
// from the old matrix.
void Place(NavigationPathActor* actor, int32_t shape, const vmath::Vector3& scale) {
  actor->shape = shape;
  vrx::Transform* transform = actor->GetTransform();
  transform->position = vmath::Vector3(10.0f, 0.0f, 0.0f);
  transform->scale = scale;
  actor->RefreshTransform();
}

TEST(FieldNavigationPathVolume, ShapesContainTheirSurfaceAndFollowTheScale) {
  struct Case {
    int32_t shape;
    vmath::Vector3 scale;
    vmath::Vector3 point;
    bool inside;
  };
  // Both shapes are centred on the actor at x 10. With a scale of (4, 2, 2) the cylinder's radius
  // is 2 and its height 2, so the rim is at x 12 and the top cap at y 1. The values of 12.1 and
  // 1.1 fall just outside.
  const Case cases[] = {
      // Cylinder: radius half the larger of x and z, height the y scale.
      {0, {4.0f, 2.0f, 2.0f}, {12.0f, 0.0f, 0.0f}, true},   // on the rim
      {0, {4.0f, 2.0f, 2.0f}, {10.0f, 0.0f, 2.0f}, true},   // z takes the larger radius too
      {0, {4.0f, 2.0f, 2.0f}, {12.1f, 0.0f, 0.0f}, false},
      {0, {4.0f, 2.0f, 2.0f}, {10.0f, 1.0f, 0.0f}, true},   // on the top cap
      {0, {4.0f, 2.0f, 2.0f}, {10.0f, 1.1f, 0.0f}, false},
      {0, {2.0f, 8.0f, 2.0f}, {10.0f, 3.9f, 0.0f}, true},   // y stretches the height only
      {0, {2.0f, 8.0f, 2.0f}, {11.5f, 0.0f, 0.0f}, false},
      // Box: the unit cube under the transform, faces included.
      {1, {4.0f, 2.0f, 2.0f}, {12.0f, 1.0f, 1.0f}, true},
      {1, {4.0f, 2.0f, 2.0f}, {12.0f, 1.0f, 1.1f}, false},
      // Any other shape holds nothing.
      {2, {4.0f, 2.0f, 2.0f}, {10.0f, 0.0f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    NavigationPathActor actor;
    Place(&actor, c.shape, c.scale);
    EXPECT_EQ(actor.ContainsPoint(c.point), c.inside)
        << c.shape << " " << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

TEST(FieldNavigationPathVolume, BoxesOverlapBothShapes) {
  // The near box reaches from x 11.5 to 13.5 and the shapes end at x 12, so they overlap by half a
  // unit although the box's centre is outside. The far box starts at 19.
  vrx::collision::OBB near;
  near.center = vmath::Vector3(12.5f, 0.0f, 0.0f);
  near.half = vmath::Vector3(1.0f);
  vrx::collision::OBB far = near;
  far.center = vmath::Vector3(20.0f, 0.0f, 0.0f);
  for (int32_t shape : {0, 1}) {
    NavigationPathActor actor;
    Place(&actor, shape, vmath::Vector3(4.0f, 2.0f, 4.0f));
    EXPECT_TRUE(actor.IntersectsBox(near)) << shape;
    EXPECT_FALSE(actor.IntersectsBox(far)) << shape;
  }
  // Same place and box as the hits above, so only the unknown shape can be the cause of the miss.
  NavigationPathActor odd;
  Place(&odd, 5, vmath::Vector3(4.0f, 2.0f, 4.0f));
  EXPECT_FALSE(odd.IntersectsBox(near));
}

TEST(FieldNavigationPathVolume, AMissingBlockLeavesAnEmptyMeshAndTheLoadSucceeds) {
  // Must exist before the load, whose message it collects. The message carries the actor's name,
  // which is why the name is set first.
  test::OutputCapture capture;
  NavigationPathActor actor;
  actor.SetName("navi");
  EXPECT_TRUE(actor.Load(vrx::JSON{}, nullptr));
  // A failed mesh read still leaves a path object, with no nodes, so callers can pass it on
  // without a null check.
  ASSERT_NE(actor.navigationPath, nullptr);
  EXPECT_EQ(actor.navigationPath->GetNodeCount(), 0u);
  EXPECT_EQ(actor.shape, NavigationPathActor::kShapeCylinder);
  EXPECT_NE(capture.Debugger().find("ナビゲーションパスのロードに失敗(navi)"), std::string::npos);
  // A search on the empty mesh finds neither end.
  tenvo::fieldmap::NaviManager navi(false);
  // A request only queues the search. RunQueuedWorks carries it out, GetResult then reads it by
  // the work's number, and the work is released by the caller at the end.
  const uint32_t work = navi.RequestRoute(actor.navigationPath, nullptr, 0.0f, 0.0f, vmath::Vector3(0.0f),
                                          vmath::Vector3(1.0f, 0.0f, 1.0f), 0, -1, -1, -1, -1);
  ASSERT_NE(work, tenvo::fieldmap::NaviManager::kNoWork);
  navi.RunQueuedWorks();
  tenvo::fieldmap::NaviManager::Result result;
  ASSERT_TRUE(navi.GetResult(work, &result));
  EXPECT_EQ(result.result, vrx::SceneNavigationPath::kPathNoEnds);
  navi.ReleaseWork(work);
}

TEST(FieldNavigationPathVolume, ASavedActorLoadsBackWithItsPlaceAndShape) {
  // 7 is no known shape, yet it must come back unchanged instead of being turned into a cylinder.
  // Such an actor contains nothing, before or after the load.
  for (int32_t shape : {0, 1, 7}) {
    NavigationPathActor first;
    first.SetName("navi");
    // Both shapes end at x 12 with this scale: the cylinder takes half the larger of 4 and 3, the
    // box half of 4. So 11.9 is inside and 12.1 outside for either, which shows that position and
    // scale were restored.
    Place(&first, shape, vmath::Vector3(4.0f, 2.0f, 3.0f));
    vrx::JSONImplText saved;
    ASSERT_EQ(saved.BeginObject(nullptr), 0);
    EXPECT_TRUE(first.Save(saved));
    ASSERT_EQ(saved.EndObject(), 0);
    EXPECT_STREQ(saved.GetString(saved.Find("type")), "NavigationPath");
    test::OutputCapture capture;  // the reloaded actor has no mesh block
    NavigationPathActor second;
    // The handle only points into saved, so that object must live through the load. The stream is
    // null, so place and shape come from the JSON alone.
    ASSERT_TRUE(second.Load(vrx::JSON{&saved, reinterpret_cast<uint64_t>(saved.GetRoot())}, nullptr));
    EXPECT_STREQ(second.GetName(), "navi");
    EXPECT_EQ(second.shape, shape);
    EXPECT_EQ(second.ContainsPoint(vmath::Vector3(11.9f, 0.0f, 0.0f)), shape == 0 || shape == 1) << shape;
    EXPECT_FALSE(second.ContainsPoint(vmath::Vector3(12.1f, 0.0f, 0.0f))) << shape;
  }
}

class FieldNavigationPathLoad : public field_bench::FieldBench {};

TEST_F(FieldNavigationPathLoad, TheMapsBlockBecomesTheMesh) {
  field_bench::MapDecl decl;
  decl.navigation = true;
  // A fatal failure inside the helper would only leave the helper. The wrapper ends the test as
  // well, so the search below never runs on a map that failed to load.
  ASSERT_NO_FATAL_FAILURE(LoadFlatMap(decl));
  const NavigationPathActor* found = nullptr;
  Field().GetScene()->ForEachActor(
      [&found](vrx::Actor* actor) {
        // The type hash is compared before the static_cast, which checks nothing itself. Returning
        // false ends the walk, so the first path actor is taken.
        if (actor->GetTypeHash() == NavigationPathActor::kTypeHash) found = static_cast<NavigationPathActor*>(actor);
        return found == nullptr;
      },
      0);
  ASSERT_NE(found, nullptr);
  ASSERT_NE(found->navigationPath, nullptr);
  // The mesh is a full grid of 64 by 64, or 4096 nodes, in contrast to the empty mesh that a
  // missing block leaves.
  EXPECT_EQ(found->navigationPath->GetWidth(), 64);
  EXPECT_EQ(found->navigationPath->GetNodeCount(), 64u * 64u);
}

}  // namespace
}  // namespace fieldmap_navigation_path_actor_test
