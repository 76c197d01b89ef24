// The interaction spheres a frame's charas hand the scene renderer and the ring through which the
// renderer answers each of them a few frames later with a word of contact bits. Its own module, so
// that the charas and the renderer both use it without one including the other: the renderer's
// instance-collision feedback keeps the ring as the CPU side of its GPU read-back.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo {

// What the renderer tests of one sphere.
struct InteractionSphereRecord {
  vmath::Vector3 centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  float weight = 0.0f;
};

// Six frames of read-back: the frame asking uses slot frame mod 6. Only the first 16 spheres of a
// frame get an answer. The owner advances the frame once it has sent a requested slot on its way.
struct SphereReadbackRing {
  static constexpr uint32_t kSlotCount = 6;
  static constexpr uint32_t kAnswerCount = 16;
  static constexpr uint32_t kNoRequest = 0xFFFFFFFFu;
  static constexpr uint32_t kFrameWrap = 60000;

  enum SlotState : int32_t {
    kSlotFree = 0,
    kSlotRequested = 1,
    kSlotCopying = 2,  // 2 and 3: the GPU work is in flight
    kSlotMapping = 3,
    kSlotAnswered = 4,
  };

  struct Slot {
    int32_t state = kSlotFree;
    uint32_t frame = 0;  // the frame number the slot was asked for
    uint32_t answers[kAnswerCount] = {};
  };

  // What became of a request.
  enum class Reply { kNone, kPending, kAnswered };

  // The renderer's step to the next frame. Frame numbers wrap at a multiple of 6 below 2^16, so a
  // request id holds the whole frame number and names the slot it was asked in.
  void NextFrame() { frame = (frame + 1) % kFrameWrap; }
  // Marks this frame's slot requested for the sphere at list index `index` and returns the request
  // id (index in the low 16 bits, frame number in the high 16 bits); kNoRequest while the ring is
  // disabled, the index is 16 or more, or the slot is still busy with an earlier frame.
  uint32_t Request(uint32_t index);
  // kAnswered, with the contact bits, once the request's slot is answered for the frame and index
  // the id names; kPending while that slot still works on a request (the caller waits); kNone when
  // the ring is disabled or the slot has moved on to another frame (the caller asks again).
  Reply Answer(uint32_t requestId, uint32_t* bits) const;

  uint32_t frame = 0;
  bool disabled = false;
  Slot slots[kSlotCount];
};

// The accumulator's part for the spheres: the frame's list (pointers into the charas, valid until
// the list is cleared) and the ring of the view's owner, which lives across frames. Without a ring
// (an off-screen view) the spheres are listed and nothing is asked.
struct InteractionSphereFeedback {
  vrx::Array<const InteractionSphereRecord*> spheres;
  SphereReadbackRing* ring = nullptr;
};

}  // namespace tenvo
