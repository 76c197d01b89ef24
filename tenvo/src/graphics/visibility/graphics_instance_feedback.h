// The instance-collision feedback: sixteen 32-bit values per frame that the field's instance
// culling computes for the frame's character colliders, read back through a ring of six slots
// once each slot's dispatch label is done, so a character learns what the GPU found frames later
// without stalling the frame.
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"

namespace vrx {
class GPUBuffer;
class Renderer;
}  // namespace vrx

namespace tenvo::graphics {

class InstanceCollisionFeedback {
 public:
  static constexpr uint32_t kSlotCount = 6;
  static constexpr uint32_t kValueCount = 16;
  static constexpr uint32_t kBufferBytes = kValueCount * sizeof(uint32_t);
  static constexpr uint32_t kRingModulo = 60000;
  static constexpr uint32_t kNoTicket = 0xFFFFFFFFu;

  enum State : int32_t { kFree = 0, kRequested = 1, kSignalled = 2, kCopied = 3, kReady = 4 };

  struct Slot {
    uint32_t frameId = 0;
    vrx::GPUBuffer* feedback = nullptr;
    vrx::GPUBuffer* readback = nullptr;
    const uint32_t* result = nullptr;  // null until the first read-back, then `resultCopy`
    uint32_t resultCopy[kValueCount] = {};
    vrx::DispatchLabel label;
    int32_t state = kFree;
  };

  InstanceCollisionFeedback() = default;
  ~InstanceCollisionFeedback() { Finalize(); }
  InstanceCollisionFeedback(const InstanceCollisionFeedback&) = delete;
  InstanceCollisionFeedback& operator=(const InstanceCollisionFeedback&) = delete;

  // Each slot's buffers and dispatch label, then the zero buffer. A slot whose label has no fence
  // (its creation failed and was logged) issues no tickets.
  void Initialize(vrx::Renderer* renderer);
  void Finalize();
  // A collider's request for this frame: the ticket (ring << 16) | collider, or kNoTicket when the
  // slot is in flight, already requested this frame, without a label, or the index is above 15.
  uint32_t Request(uint32_t collider);
  // The collider's value of a ticket once read back; false while waiting or when the slot has
  // been reused for a later frame.
  bool Read(uint32_t ticket, uint32_t* value) const;
  // Before the instance culling writes the current slot: a requested slot starts from zeros.
  void ResetCurrent(vrx::Renderer* renderer);
  // Once per frame after the culling: signals a requested slot, then reads back finished ones.
  void Update(vrx::Renderer* renderer);

  // The buffer the instance culling writes this frame (unordered-access view 3); null before
  // Initialize.
  vrx::GPUBuffer* GetCurrentBuffer() const { return slots_ != nullptr ? slots_[ring_ % kSlotCount].feedback : nullptr; }
  bool IsInitialized() const { return slots_ != nullptr; }
  vrx::GPUBuffer* GetZeroBuffer() const { return zero_; }
  uint32_t GetRingCounter() const { return ring_; }
  void SetRingCounter(uint32_t ring) { ring_ = ring % kRingModulo; }
  // Only after Initialize.
  const Slot& GetSlot(uint32_t index) const { return slots_[index % kSlotCount]; }
  Slot& GetSlot(uint32_t index) { return slots_[index % kSlotCount]; }

 private:
  vrx::GPUBuffer* zero_ = nullptr;
  // Made by Initialize and deleted by Finalize, labels with them.
  Slot* slots_ = nullptr;
  uint32_t ring_ = 0;
};

}  // namespace tenvo::graphics
