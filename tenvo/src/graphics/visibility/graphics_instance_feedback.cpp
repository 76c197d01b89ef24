/*
 * Moves per-frame GPU values back to the CPU through a ring of buffers, with the ring's frame
 * number modulo the slot count choosing the current slot. A request marks that slot, ResetCurrent
 * zeroes its buffer, and Update signals its label and advances the ring. ResetCurrent therefore
 * has to run before Update, which would otherwise have moved on to another slot. Later Updates
 * carry the slot through copy and read-back until Read can answer its tickets.
 */
#include "graphics/visibility/graphics_instance_feedback.h"

#include <cstring>
#include <new>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_readback.h"

namespace tenvo::graphics {

void InstanceCollisionFeedback::Initialize(vrx::Renderer* renderer) {
  Finalize();
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return;
  slots_ = new (std::nothrow) Slot[kSlotCount];
  if (slots_ == nullptr) return;
  // One missing fence, or no renderer at all, keeps the whole ring closed, since requests go to
  // the slots in turn.
  bool labelled = renderer != nullptr;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    Slot& slot = slots_[i];
    vrx::GPUBufferDesc feedback;
    feedback.size = kBufferBytes;
    feedback.raw = 1;
    feedback.unorderedAccess = 1;
    slot.feedback = device->CreateGPUBuffer(feedback, nullptr, nullptr);
    buffers_[i] = slot.feedback;
    vrx::GPUBufferDesc readback;
    readback.size = kBufferBytes;
    readback.cpuRead = 1;
    slot.readback = device->CreateGPUBuffer(readback, nullptr, nullptr);
    if (renderer != nullptr) renderer->AllocateDispatchLabel(&slot.label, 0, true);
    labelled = labelled && slot.label.fence != nullptr;
  }
  // The same size as a feedback buffer, so that a whole-resource copy can reset one.
  vrx::GPUBufferDesc zero;
  zero.size = kBufferBytes;
  zero_ = device->CreateGPUBuffer(zero, nullptr, [](void* data) { std::memset(data, 0, kBufferBytes); });
  ring_.disabled = !labelled;
}

void InstanceCollisionFeedback::Finalize() {
  if (slots_ != nullptr) {
    for (uint32_t i = 0; i < kSlotCount; ++i) {
      vrx::ReleaseAndClear(slots_[i].feedback);
      vrx::ReleaseAndClear(slots_[i].readback);
      buffers_[i] = nullptr;
    }
    delete[] slots_;
    slots_ = nullptr;
  }
  vrx::ReleaseAndClear(zero_);
  // The new ring forgets the old slot states and is closed at once, so requests are refused until
  // Initialize opens it.
  ring_ = SphereReadbackRing{};
  ring_.disabled = true;
  signalledFrame_ = kNoTicket;
}

bool InstanceCollisionFeedback::Read(uint32_t ticket, uint32_t* value) const {
  if (value == nullptr) return false;
  return ring_.Answer(ticket, value) == SphereReadbackRing::Reply::kAnswered;
}

void InstanceCollisionFeedback::ResetCurrent(vrx::Renderer* renderer) {
  if (slots_ == nullptr) return;
  Slot& slot = slots_[ring_.frame % kSlotCount];
  if (renderer != nullptr && ring_.slots[ring_.frame % kSlotCount].state == kRequested && slot.feedback != nullptr &&
      zero_ != nullptr) {
    renderer->CopyResource(slot.feedback, zero_);
  }
}

void InstanceCollisionFeedback::Update(vrx::Renderer* renderer) {
  signalledFrame_ = kNoTicket;
  if (renderer == nullptr || slots_ == nullptr) return;
  const uint32_t current = ring_.frame % kSlotCount;
  SphereReadbackRing::Slot& asked = ring_.slots[current];
  // The ring advances only in this branch: without a request the frame number stays and the same
  // slot is offered again.
  if (asked.state == kRequested) {
    renderer->AllocateDispatchLabel(&slots_[current].label, 0, true);
    renderer->SignalDispatchLabel(&slots_[current].label);
    asked.state = kSignalled;
    // Both frame numbers are taken before NextFrame, so they name the slot just signalled and not
    // the one that follows.
    asked.frame = ring_.frame;
    signalledFrame_ = ring_.frame;
    ring_.NextFrame();
  }
  // Visits all slots, because several frames can be in flight at once, each at its own stage.
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    Slot& slot = slots_[i];
    SphereReadbackRing::Slot& state = ring_.slots[i];
    AdvanceReadback(renderer, &slot.label, {kSignalled, kCopied, kReady}, &state.state, slot.feedback, slot.readback,
                    state.answers, kBufferBytes);
  }
}

}  // namespace tenvo::graphics
