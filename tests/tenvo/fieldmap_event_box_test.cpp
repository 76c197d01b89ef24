// The event box's volume: its shape, its placement under the actor's transform, and which points
// count as inside.
#include <gtest/gtest.h>

#include <string>

#include "core/collision/collision_collider.h"
#include "fieldmap/fieldmap_event_box.h"
#include "support/output_capture.h"

namespace fieldmap_event_box_test {
namespace {

using tenvo::fieldmap::EventBox;

// A box at (10, 0, 0), scaled 2 x 4 x 2, turned 90 degrees about Y.
void Place(EventBox* box, int32_t shape, uint32_t eventType) {
  // The shape, event type and transform are all set before CreateCollider, so the collider is made
  // from the finished placement.
  box->shapeType = shape;
  box->eventType = eventType;
  vrx::Transform* transform = box->GetTransform();
  transform->position = vmath::Vector3(10.0f, 0.0f, 0.0f);
  transform->scale = vmath::Vector3(2.0f, 4.0f, 2.0f);
  transform->rotation = vmath::Quat::RotationY(1.5707964f);
  box->CreateCollider();
}

TEST(FieldEventBoxVolume, ShapesContainTheirPointsUnderTheTransform) {
  struct Case {
    int32_t shape;
    uint32_t eventType;
    vmath::Vector3 point;
    bool inside;
  };
  // Half extents follow from the scale: 1 in X and Z, 2 in Y. The quarter turn swaps X and Z,
  // which are equal, so the limits stay 9 to 11 in X: 10.9 is in and 11.1 is out. For the cylinder
  // of radius 1, (0.6, 0.6) lies 0.85 from the axis and (0.9, 0.9) lies 1.27 from it.
  const Case cases[] = {
      {EventBox::kShapeBox, EventBox::kTypeOther, {10.0f, 0.0f, 0.0f}, true},
      {EventBox::kShapeBox, EventBox::kTypeOther, {10.9f, 1.9f, 0.9f}, true},   // the scaled corner
      {EventBox::kShapeBox, EventBox::kTypeOther, {10.0f, 2.1f, 0.0f}, false},  // above
      {EventBox::kShapeBox, EventBox::kTypeOther, {11.1f, 0.0f, 0.0f}, false},
      {EventBox::kShapeCylinder, EventBox::kTypeOther, {10.6f, 0.0f, 0.6f}, true},
      {EventBox::kShapeCylinder, EventBox::kTypeOther, {10.9f, 0.0f, 0.9f}, false},  // outside the round
      // A ladder stands on its origin: local Y from 0 to 1, so 0 to 4 here.
      {EventBox::kShapeBox, EventBox::kTypeLinked, {10.0f, 3.9f, 0.0f}, true},
      {EventBox::kShapeBox, EventBox::kTypeLinked, {10.0f, -0.1f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    EventBox box;
    Place(&box, c.shape, c.eventType);
    // The assert ends the test on a null collider, which the next lines dereference.
    ASSERT_NE(box.collider, nullptr);
    EXPECT_EQ(box.collider->owner, &box);
    EXPECT_EQ(box.collider->group, 0xFFFFFFFFu);
    EXPECT_EQ(box.ContainsPoint(c.point), c.inside)
        << c.shape << " " << c.eventType << " " << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

TEST(FieldEventBoxVolume, OnlyAShownLiveBoxContainsPoints) {
  const vmath::Vector3 centre(10.0f, 0.0f, 0.0f);
  EventBox box;
  Place(&box, EventBox::kShapeBox, EventBox::kTypeOther);
  // The refusals below mean something only if this same point is accepted first.
  ASSERT_TRUE(box.ContainsPoint(centre));
  box.SetLive(false);
  EXPECT_FALSE(box.ContainsPoint(centre));
  // Each state is restored before the next is tried, so a refusal has a single cause.
  box.SetLive(true);
  box.SetHidden(1);
  EXPECT_FALSE(box.ContainsPoint(centre));
  box.SetHidden(0);
  box.ChangeFlags(vrx::kActorNoUpdate, 0);
  EXPECT_FALSE(box.ContainsPoint(centre));
  // The box is live and shown again here, so the update flags alone decide both of the last
  // refusals.
  box.ChangeFlags(0, vrx::kActorNoUpdate | vrx::kActorUpdate);
  EXPECT_FALSE(box.ContainsPoint(centre));
}

TEST(FieldEventBoxVolume, AnUnknownShapeLeavesTheBoxInert) {
  // Capturing starts before the box is placed, because the message is written while the collider
  // is being made.
  test::OutputCapture capture;
  EventBox box;
  box.SetName("odd");
  // A valid shape comes first, so the null collider below shows that an unknown shape also drops
  // one made earlier.
  Place(&box, EventBox::kShapeBox, EventBox::kTypeOther);
  box.boxFlags = EventBox::kFlagStaticWall;
  Place(&box, 2, EventBox::kTypeOther);
  EXPECT_EQ(box.collider, nullptr);
  EXPECT_FALSE(box.colliderIsMain);
  // With the static wall flag set and no collider, applying the flags has to cope with the null
  // pointer.
  box.ApplyFlags();
  EXPECT_FALSE(box.ContainsPoint(vmath::Vector3(10.0f, 0.0f, 0.0f)));
  EXPECT_NE(capture.Debugger().find("fieldmap: event box odd has shape 2; it stays inert"), std::string::npos);
}

}  // namespace
}  // namespace fieldmap_event_box_test
