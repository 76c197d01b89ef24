// GPU occlusion queries against the Hi-Z pyramid: characters submit their world bounding boxes
// during gathering, the next Prepare tests them all in one "occlusion_query" dispatch, and each
// box's 32-bit answer (non-zero: hidden) is read back frames later, once the slot's dispatch label
// is done, so the CPU never waits for the GPU.
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"

namespace vrx {
class ConstantBuffer;
class GPUBuffer;
class Renderer;
}  // namespace vrx

namespace tenvo::graphics {

class HiZRenderer;

class OcclusionQueryRenderer {
 public:
  static constexpr uint32_t kSlotCount = 6;
  static constexpr uint32_t kRequestsPerSlot = 512;
  static constexpr uint32_t kRequestBytes = 32;
  static constexpr uint32_t kConstantBytes = 16;
  static constexpr uint32_t kRingModulo = 60000;
  static constexpr uint32_t kGroupSize = 64;
  static constexpr uint32_t kNoTicket = 0xFFFFFFFFu;

  enum State : int32_t { kCollecting = 0, kDispatched = 1, kCopied = 2, kReady = 3 };
  enum class Answer { kWait, kVisible, kHidden, kLost };

  // A world bounding box as the program reads it: minimum and maximum, four floats each.
  struct Request {
    float min[4];
    float max[4];
  };
  static_assert(sizeof(Request) == kRequestBytes);

  struct Slot {
    uint32_t frameId = 0;
    Request requests[kRequestsPerSlot] = {};
    uint32_t requestCount = 0;
    vrx::GPUBuffer* requestBuffer = nullptr;
    vrx::GPUBuffer* resultBuffer = nullptr;
    vrx::GPUBuffer* readbackBuffer = nullptr;
    const uint32_t* result = nullptr;  // null until the first read-back, then `resultCopy`
    uint32_t resultCopy[kRequestsPerSlot] = {};
    vrx::ConstantBuffer* constants = nullptr;
    vrx::DispatchLabel label;
    int32_t state = kCollecting;
  };

  OcclusionQueryRenderer() = default;
  ~OcclusionQueryRenderer() { Finalize(); }
  OcclusionQueryRenderer(const OcclusionQueryRenderer&) = delete;
  OcclusionQueryRenderer& operator=(const OcclusionQueryRenderer&) = delete;

  // Each slot's buffers, constants and dispatch label (without a device, no slots: nothing is
  // taken). A slot whose label has no fence (its
  // creation failed and was logged) takes no requests, so nothing unfinished is read as an answer.
  void Initialize(vrx::Renderer* renderer);
  void Finalize();
  // Queues a box in the current slot: its ticket (ring << 16) | index, or kNoTicket when the slot
  // is in flight, full or without a label.
  uint32_t Submit(const float* boxMin, const float* boxMax);
  // What the GPU answered for a ticket so far.
  Answer Query(uint32_t ticket) const;
  // Once per frame: dispatches the current slot's requests against the pyramid, then reads back
  // every slot whose label is done.
  void Update(vrx::Renderer* renderer, const HiZRenderer* hiz);

  // The gathering step of one character: reads the answer of its ticket, keeps it hidden while
  // the answer says so, and submits the box again once an answer came (or was lost). Returns
  // whether the character is hidden this frame.
  bool Track(uint32_t* ticket, bool* hidden, const float* boxMin, const float* boxMax);

  // The off switch: while off, Track forgets a character's ticket and calls it visible.
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }

  uint32_t GetRingCounter() const { return ring_; }
  void SetRingCounter(uint32_t ring) { ring_ = ring % kRingModulo; }
  bool IsInitialized() const { return slots_ != nullptr; }
  // Only after Initialize.
  const Slot& GetSlot(uint32_t index) const { return slots_[index % kSlotCount]; }
  Slot& GetSlot(uint32_t index) { return slots_[index % kSlotCount]; }

 private:
  // Made by Initialize and deleted by Finalize, labels with them.
  Slot* slots_ = nullptr;
  uint32_t ring_ = 0;
  bool enabled_ = true;
};

}  // namespace tenvo::graphics
