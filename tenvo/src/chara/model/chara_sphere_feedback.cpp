/*
 * Hands out request ids for a frame's spheres and later matches them to the slot's answers, using
 * the slot's state and frame number to tell current requests from outdated ones.
 */
#include "chara/model/chara_sphere_feedback.h"

namespace tenvo {

uint32_t SphereReadbackRing::Request(uint32_t index) {
  if (disabled || index >= kAnswerCount) return kNoRequest;
  Slot& slot = slots[frame % kSlotCount];
  // Every sphere of the frame asks in the same slot, so one already asked this frame takes more.
  const bool askedThisFrame = slot.state == kSlotRequested && slot.frame == frame;
  // An answered slot may be taken over even if nobody read it, so answers last until the ring
  // comes round: frame 106 reuses slot 4 of frame 100.
  if (slot.state != kSlotFree && slot.state != kSlotAnswered && !askedThisFrame) return kNoRequest;
  slot.state = kSlotRequested;
  slot.frame = frame;
  // Sphere 3 of frame 100 gets 100 * 65536 + 3 = 6553603. Frame numbers below 60000 keep an id
  // from ever equalling kNoRequest.
  return (index & 0xFFFFu) | (frame << 16);
}

SphereReadbackRing::Reply SphereReadbackRing::Answer(uint32_t requestId, uint32_t* bits) const {
  if (disabled || requestId == kNoRequest) return Reply::kNone;
  const uint32_t requestFrame = requestId >> 16;
  const uint32_t index = requestId & 0xFFFFu;
  const Slot& slot = slots[requestFrame % kSlotCount];
  if (slot.state == kSlotRequested) return Reply::kPending;
  // Rejects an id whose slot now belongs to another frame, and keeps the index inside the answers
  // array; `bits` stays untouched unless the reply is kAnswered.
  if (slot.frame != requestFrame || index >= kAnswerCount) return Reply::kNone;
  if (slot.state == kSlotCopying || slot.state == kSlotMapping) return Reply::kPending;
  if (slot.state != kSlotAnswered) return Reply::kNone;
  *bits = slot.answers[index];
  return Reply::kAnswered;
}

}  // namespace tenvo
