// The instance-collision feedback: sixteen 32-bit values per frame that the field's instance
// culling computes for the frame's character colliders (the charas' interaction spheres), read
// back through a ring of six slots once each slot's dispatch label is done, so a character learns
// what the GPU found frames later without stalling the frame. The ring's CPU side (slot states,
// frame numbers, the values read back) is the spheres' read-back ring, which the charas ask and
// read through the frame's accumulator.
#pragma once

#include <cstdint>

#include "chara/model/chara_sphere_feedback.h"
#include "core/graphics/render_resource.h"

namespace vrx {
class GPUBuffer;
class Renderer;
}  // namespace vrx

namespace tenvo::graphics {

class InstanceCollisionFeedback {
 public:
  static constexpr uint32_t kSlotCount = SphereReadbackRing::kSlotCount;
  static constexpr uint32_t kValueCount = SphereReadbackRing::kAnswerCount;
  static constexpr uint32_t kBufferBytes = kValueCount * sizeof(uint32_t);
  static constexpr uint32_t kRingModulo = SphereReadbackRing::kFrameWrap;
  static constexpr uint32_t kNoTicket = SphereReadbackRing::kNoRequest;

  enum State : int32_t {
    kFree = SphereReadbackRing::kSlotFree,
    kRequested = SphereReadbackRing::kSlotRequested,
    kSignalled = SphereReadbackRing::kSlotCopying,
    kCopied = SphereReadbackRing::kSlotMapping,
    kReady = SphereReadbackRing::kSlotAnswered,
  };

  // The GPU side of a slot; its state, frame and values are the ring's slot of the same index.
  struct Slot {
    vrx::GPUBuffer* feedback = nullptr;
    vrx::GPUBuffer* readback = nullptr;
    vrx::DispatchLabel label;
  };

  // No requests are taken before Initialize.
  InstanceCollisionFeedback() { ring_.disabled = true; }
  ~InstanceCollisionFeedback() { Finalize(); }
  InstanceCollisionFeedback(const InstanceCollisionFeedback&) = delete;
  InstanceCollisionFeedback& operator=(const InstanceCollisionFeedback&) = delete;

  // Each slot's buffers and dispatch label, then the zero buffer. The ring takes requests only
  // once every slot has its label: a label without a fence (its creation failed and was logged)
  // could never report its work done.
  void Initialize(vrx::Renderer* renderer);
  void Finalize();
  // A collider's request for this frame: the ticket (ring << 16) | collider, or kNoTicket when the
  // slot is in flight, the ring takes no requests or the index is above 15. The colliders of one
  // frame share its slot.
  uint32_t Request(uint32_t collider) { return ring_.Request(collider); }
  // The collider's value of a ticket once read back; false while waiting or when the slot has
  // been reused for a later frame.
  bool Read(uint32_t ticket, uint32_t* value) const;
  // Before the instance culling writes the current slot: a requested slot starts from zeros.
  void ResetCurrent(vrx::Renderer* renderer);
  // Once per frame after the frame's requests: signals a requested slot and moves the ring to the
  // next frame, then reads back finished ones.
  void Update(vrx::Renderer* renderer);

  // The buffer the instance culling writes this frame (unordered-access view 3); null before
  // Initialize.
  vrx::GPUBuffer* GetCurrentBuffer() const {
    return slots_ != nullptr ? slots_[ring_.frame % kSlotCount].feedback : nullptr;
  }
  // The six feedback buffers by slot and the frame whose slot the last Update signalled: what the
  // instance culling drawn after that Update writes. Null when that Update signalled none, so that
  // a frame without requests writes into no slot, least of all one still in flight.
  vrx::GPUBuffer* const* GetSignalledBuffers(uint32_t* frame) const {
    if (signalledFrame_ == kNoTicket) return nullptr;
    *frame = signalledFrame_;
    return buffers_;
  }
  bool IsInitialized() const { return slots_ != nullptr; }
  vrx::GPUBuffer* GetZeroBuffer() const { return zero_; }
  uint32_t GetRingCounter() const { return ring_.frame; }
  void SetRingCounter(uint32_t ring) { ring_.frame = ring % kRingModulo; }
  // What the frame's charas ask and read.
  SphereReadbackRing& GetRing() { return ring_; }
  const SphereReadbackRing& GetRing() const { return ring_; }
  // Only after Initialize.
  const Slot& GetSlot(uint32_t index) const { return slots_[index % kSlotCount]; }
  Slot& GetSlot(uint32_t index) { return slots_[index % kSlotCount]; }

 private:
  vrx::GPUBuffer* zero_ = nullptr;
  // Made by Initialize and deleted by Finalize, labels with them.
  Slot* slots_ = nullptr;
  vrx::GPUBuffer* buffers_[kSlotCount] = {};
  SphereReadbackRing ring_;
  uint32_t signalledFrame_ = kNoTicket;
};

}  // namespace tenvo::graphics
