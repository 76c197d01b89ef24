// The interaction spheres' read-back ring: which requests it takes, when an answer is read, waited
// for or asked again, and that its frame numbers always fit the request id.
#include "chara/model/chara_sphere_feedback.h"

#include <gtest/gtest.h>

#include "graphics/scene/graphics_scene_accumulator.h"

namespace chara_sphere_feedback_test {
namespace {

using tenvo::SphereReadbackRing;
using Reply = SphereReadbackRing::Reply;

TEST(SphereReadbackRingTest, RequestsShareTheFrameSlotAndStopAtSixteen) {
  SphereReadbackRing ring;
  ring.frame = 13;  // slot 1
  EXPECT_EQ(ring.Request(0), 13u << 16);
  // The other spheres of the same frame ask in the same slot.
  EXPECT_EQ(ring.Request(15), 15u | (13u << 16));
  EXPECT_EQ(ring.Request(16), SphereReadbackRing::kNoRequest);
  EXPECT_EQ(ring.slots[1].state, SphereReadbackRing::kSlotRequested);
  EXPECT_EQ(ring.slots[1].frame, 13u);
  // Six frames on, the slot still works on frame 13: nothing new is asked there.
  ring.frame = 19;
  ring.slots[1].state = SphereReadbackRing::kSlotCopying;
  EXPECT_EQ(ring.Request(0), SphereReadbackRing::kNoRequest);
  ring.slots[1].state = SphereReadbackRing::kSlotRequested;
  EXPECT_EQ(ring.Request(0), SphereReadbackRing::kNoRequest);
  // Answered slots are asked again.
  ring.slots[1].state = SphereReadbackRing::kSlotAnswered;
  EXPECT_EQ(ring.Request(2), 2u | (19u << 16));
  ring.disabled = true;
  ring.frame = 20;
  EXPECT_EQ(ring.Request(0), SphereReadbackRing::kNoRequest);
}

TEST(SphereReadbackRingTest, AnAnswerIsReadOnlyForItsOwnFrameAndIndex) {
  SphereReadbackRing ring;
  ring.frame = 8;
  const uint32_t id = ring.Request(3);
  uint32_t bits = 0x55;
  struct Case {
    int32_t state;
    uint32_t slotFrame;
    Reply reply;
  };
  const Case cases[] = {
      {SphereReadbackRing::kSlotRequested, 8, Reply::kPending},
      {SphereReadbackRing::kSlotRequested, 14, Reply::kPending},  // waiting, whoever asked
      {SphereReadbackRing::kSlotCopying, 8, Reply::kPending},
      {SphereReadbackRing::kSlotMapping, 8, Reply::kPending},
      {SphereReadbackRing::kSlotMapping, 14, Reply::kNone},  // busy with another frame
      {SphereReadbackRing::kSlotAnswered, 14, Reply::kNone},
      {SphereReadbackRing::kSlotFree, 8, Reply::kNone},
  };
  for (const Case& c : cases) {
    ring.slots[2].state = c.state;
    ring.slots[2].frame = c.slotFrame;
    EXPECT_EQ(ring.Answer(id, &bits), c.reply) << c.state << " " << c.slotFrame;
    EXPECT_EQ(bits, 0x55u);
  }
  ring.slots[2] = {SphereReadbackRing::kSlotAnswered, 8, {}};
  ring.slots[2].answers[3] = 0x2000000;
  EXPECT_EQ(ring.Answer(id, &bits), Reply::kAnswered);
  EXPECT_EQ(bits, 0x2000000u);
  // An index beyond the answers, or a disabled ring, reads nothing.
  bits = 0;
  EXPECT_EQ(ring.Answer((8u << 16) | 16u, &bits), Reply::kNone);
  EXPECT_EQ(ring.Answer((8u << 16) | 0xFFFFu, &bits), Reply::kNone);
  ring.disabled = true;
  EXPECT_EQ(ring.Answer(id, &bits), Reply::kNone);
  EXPECT_EQ(ring.Answer(SphereReadbackRing::kNoRequest, &bits), Reply::kNone);
  EXPECT_EQ(bits, 0u);
}

// Past 65535 frames a request id would lose the high bits of the frame and name another slot; the
// frame number wraps on a multiple of six before that.
TEST(SphereReadbackRingTest, FrameNumbersWrapBeforeTheIdLosesThem) {
  SphereReadbackRing ring;
  ring.frame = SphereReadbackRing::kFrameWrap - 1;
  const uint32_t last = ring.Request(0);
  EXPECT_EQ(last >> 16, ring.frame);
  ring.NextFrame();
  EXPECT_EQ(ring.frame, 0u);
  EXPECT_EQ(SphereReadbackRing::kFrameWrap % SphereReadbackRing::kSlotCount, 0u);
  ring.slots[(last >> 16) % 6].state = SphereReadbackRing::kSlotAnswered;
  ring.slots[(last >> 16) % 6].answers[0] = 7;
  uint32_t bits = 0;
  EXPECT_EQ(ring.Answer(last, &bits), Reply::kAnswered);
  EXPECT_EQ(bits, 7u);
}

TEST(SphereReadbackRingTest, TheAccumulatorClearsTheListAndKeepsTheRing) {
  tenvo::graphics::SceneAccumulator accumulator;
  const tenvo::InteractionSphereRecord record;
  SphereReadbackRing ring;
  accumulator.interactionSpheres.spheres.PushBack(&record);
  accumulator.interactionSpheres.ring = &ring;
  accumulator.Clear();
  EXPECT_EQ(accumulator.interactionSpheres.spheres.GetCount(), 0u);
  EXPECT_EQ(accumulator.interactionSpheres.ring, &ring);
}

}  // namespace
}  // namespace chara_sphere_feedback_test
