// The interaction sphere at a chara's feet: its jitter and weight by the chara's speed, where it
// sits and how large it is, and its read-back requests through the accumulator's ring.
#include "chara/motion/chara_interaction_sphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "chara/actor/chara_actor.h"
#include "core/math/vrx_random.h"
#include "datatable/chara/datatable_battle.h"
#include "chara/model/chara_sphere_feedback.h"

namespace chara_interaction_sphere_test {
namespace {

using tenvo::SphereReadbackRing;
using tenvo::chara::Actor;
using tenvo::chara::InteractionSphere;

constexpr float kDt = 0.05f;

// The next three draws of the shared counter, left where it was.
vmath::Vector3 PeekTarget(float amplitude) {
  const uint32_t counter = vrx::GetHashRandomCounter();
  const float rz = vrx::HashRandom();
  const float ry = vrx::HashRandom();
  const float rx = vrx::HashRandom();
  vrx::SetHashRandomCounter(counter);
  return vmath::Vector3((2 * rx - 1) * amplitude, (2 * ry - 1) * amplitude, (2 * rz - 1) * amplitude);
}

class InteractionSphereTest : public ::testing::Test {
 protected:
  void SetUp() override { vrx::SetHashRandomCounter(100); }
  // One frame of moving along x at `speed`.
  void Step(float speed) {
    vrx::Transform& t = *chara_.GetTransform();
    t.previousPosition = t.position;
    t.position.x += speed * kDt;
    chara_.interactionSphere.Update(kDt);
  }
  Actor chara_;
};

TEST_F(InteractionSphereTest, AStillCharaRestsAtWeightATenthWithoutJitter) {
  InteractionSphere& sphere = chara_.interactionSphere;
  const uint32_t start = vrx::GetHashRandomCounter();
  for (int i = 0; i < 200; ++i) {
    Step(0.0f);
    EXPECT_EQ(sphere.jitter.target.x, 0.0f);
    EXPECT_EQ(sphere.jitter.current.y, 0.0f);
  }
  EXPECT_NEAR(sphere.record.weight, 0.1f, 1e-5f);
  // A new (empty) target every 0.2 s: three draws each.
  EXPECT_EQ(vrx::GetHashRandomCounter() - start, 3u * 200 / 4);
}

TEST_F(InteractionSphereTest, FromSixUnitsASecondTheJitterSpansThreeTenthsEveryTenthOfASecond) {
  InteractionSphere& sphere = chara_.interactionSphere;
  Step(6.0f);  // the first target is drawn at rest speed 6 already
  float widest = 0.0f;
  for (int i = 0; i < 400; ++i) {
    const bool drawing = sphere.jitter.IsFinished();
    const vmath::Vector3 expected = PeekTarget(0.3f);
    const uint32_t before = vrx::GetHashRandomCounter();
    Step(9.0f);
    if (drawing) {
      EXPECT_EQ(vrx::GetHashRandomCounter(), before + 3);
      EXPECT_FLOAT_EQ(sphere.jitter.target.x, expected.x);
      EXPECT_FLOAT_EQ(sphere.jitter.target.z, expected.z);
      EXPECT_NEAR(sphere.jitter.duration, 0.1f, 1e-6f);
      EXPECT_EQ(sphere.jitter.easing, vrx::kEasingCosineInOut);
    } else {
      EXPECT_EQ(vrx::GetHashRandomCounter(), before);
    }
    widest = std::max({widest, std::fabs(sphere.jitter.target.x), std::fabs(sphere.jitter.target.y)});
  }
  EXPECT_LE(widest, 0.3f);
  EXPECT_GT(widest, 0.25f);
  EXPECT_NEAR(sphere.record.weight, 0.3f, 1e-5f);
  // Three units a second are enough for the full weight.
  for (int i = 0; i < 200; ++i) Step(3.0f);
  EXPECT_NEAR(sphere.record.weight, 0.3f, 1e-5f);
}

TEST_F(InteractionSphereTest, SitsAtTheFeetRaisedByTheStatusRow) {
  InteractionSphere& sphere = chara_.interactionSphere;
  chara_.GetTransform()->position = vmath::Vector3(1.0f, 2.0f, 3.0f);
  chara_.GetTransform()->scale = vmath::Vector3(2.0f, 1.0f, 1.0f);
  Step(0.0f);
  EXPECT_EQ(sphere.record.radius, 0.0f);  // no status row
  EXPECT_EQ(sphere.record.centre.y, 2.0f);
  tenvo::datatable::StatusParam status{};
  status.radius = 0.4f;
  status.mapRadius = 0.0f;
  status.centerHeight = 0.9f;
  chara_.statusParam = &status;
  Step(0.0f);
  EXPECT_FLOAT_EQ(sphere.record.radius, 0.8f);  // the first radius when the second is not set
  EXPECT_FLOAT_EQ(sphere.record.centre.y, 2.9f);
  status.mapRadius = 0.25f;
  Step(0.0f);
  EXPECT_FLOAT_EQ(sphere.record.radius, 0.5f);
}

TEST_F(InteractionSphereTest, SixteenSpheresAFrameAreAskedForAndEveryOneIsListed) {
  SphereReadbackRing ring;
  tenvo::InteractionSphereFeedback feedback;
  feedback.ring = &ring;
  ring.frame = 40;
  InteractionSphere spheres[17];
  for (InteractionSphere& sphere : spheres) sphere.Submit(feedback);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(spheres[i].requestId, i | (40u << 16)) << i;
  EXPECT_EQ(spheres[16].requestId, InteractionSphere::kNoRequest);
  ASSERT_EQ(feedback.spheres.GetCount(), 17u);
  EXPECT_EQ(feedback.spheres[16], &spheres[16].record);
  // A view without a ring (an off-screen screen) lists the sphere and leaves its request and bits.
  tenvo::InteractionSphereFeedback offScreen;
  spheres[0].contactBits = 0x2000000;
  spheres[0].Submit(offScreen);
  ASSERT_EQ(offScreen.spheres.GetCount(), 1u);
  EXPECT_EQ(spheres[0].requestId, 40u << 16);
  EXPECT_EQ(spheres[0].contactBits, 0x2000000u);
  EXPECT_EQ(ring.slots[4].state, SphereReadbackRing::kSlotRequested);
}

TEST_F(InteractionSphereTest, APendingRequestKeepsItsBitsAndAnAnswerIsAskedAgain) {
  SphereReadbackRing ring;
  tenvo::InteractionSphereFeedback feedback;
  feedback.ring = &ring;
  InteractionSphere& sphere = chara_.interactionSphere;
  sphere.contactBits = 0x1000000;
  ring.frame = 7;
  sphere.Submit(feedback);
  const uint32_t asked = sphere.requestId;
  EXPECT_EQ(asked, 7u << 16);
  // Still in flight: the old bits stay and nothing new is asked.
  for (int32_t state : {SphereReadbackRing::kSlotRequested, SphereReadbackRing::kSlotCopying}) {
    ring.slots[1].state = state;
    ring.slots[1].answers[0] = 0x2000000;
    feedback.spheres.RemoveAll();
    ring.NextFrame();
    sphere.Submit(feedback);
    EXPECT_EQ(sphere.requestId, asked);
    EXPECT_EQ(sphere.contactBits, 0x1000000u);
    EXPECT_EQ(feedback.spheres.GetCount(), 1u);
  }
  // Answered: the bits are taken and the sphere asks in this frame's slot.
  ring.slots[1].state = SphereReadbackRing::kSlotAnswered;
  feedback.spheres.RemoveAll();
  sphere.Submit(feedback);
  EXPECT_EQ(sphere.contactBits, 0x2000000u);
  EXPECT_EQ(sphere.GetContactMaterial(), 140);
  EXPECT_EQ(sphere.requestId, 9u << 16);
  EXPECT_EQ(ring.slots[9 % 6].state, SphereReadbackRing::kSlotRequested);
  // A slot that went on to another frame gives nothing; the sphere asks again.
  ring.slots[3].state = SphereReadbackRing::kSlotAnswered;
  ring.slots[3].frame = 15;
  ring.slots[3].answers[0] = 0;
  ring.frame = 10;
  feedback.spheres.RemoveAll();
  sphere.Submit(feedback);
  EXPECT_EQ(sphere.contactBits, 0x2000000u);
  EXPECT_EQ(sphere.requestId, 10u << 16);
}

TEST_F(InteractionSphereTest, OnlyThePlayerAndPartyMembersStepTheirSphere) {
  chara_.loaded = true;
  for (uint32_t kind : {tenvo::chara::kCharaKindNpc, tenvo::chara::kCharaKindMonster, tenvo::chara::kCharaKindPlayer,
                        tenvo::chara::kCharaKindPartyMember}) {
    chara_.kind = kind;
    chara_.interactionSphere.record.weight = 0.0f;
    chara_.Update(kDt);
    const bool stepped = kind == tenvo::chara::kCharaKindPlayer || kind == tenvo::chara::kCharaKindPartyMember;
    EXPECT_EQ(chara_.interactionSphere.record.weight > 0.0f, stepped) << kind;
  }
}

}  // namespace
}  // namespace chara_interaction_sphere_test
