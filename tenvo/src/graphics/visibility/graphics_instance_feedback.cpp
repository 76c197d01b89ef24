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
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    Slot& slot = slots_[i];
    vrx::GPUBufferDesc feedback;
    feedback.size = kBufferBytes;
    feedback.raw = 1;
    feedback.unorderedAccess = 1;
    slot.feedback = device->CreateGPUBuffer(feedback, nullptr, nullptr);
    vrx::GPUBufferDesc readback;
    readback.size = kBufferBytes;
    readback.cpuRead = 1;
    slot.readback = device->CreateGPUBuffer(readback, nullptr, nullptr);
    if (renderer != nullptr) renderer->AllocateDispatchLabel(&slot.label, 0, true);
  }
  vrx::GPUBufferDesc zero;
  zero.size = kBufferBytes;
  zero_ = device->CreateGPUBuffer(zero, nullptr, [](void* data) { std::memset(data, 0, kBufferBytes); });
}

void InstanceCollisionFeedback::Finalize() {
  if (slots_ != nullptr) {
    for (uint32_t i = 0; i < kSlotCount; ++i) {
      vrx::ReleaseAndClear(slots_[i].feedback);
      vrx::ReleaseAndClear(slots_[i].readback);
    }
    delete[] slots_;
    slots_ = nullptr;
  }
  vrx::ReleaseAndClear(zero_);
  ring_ = 0;
}

uint32_t InstanceCollisionFeedback::Request(uint32_t collider) {
  if (slots_ == nullptr) return kNoTicket;
  Slot& slot = slots_[ring_ % kSlotCount];
  if (collider >= kValueCount || slot.label.fence == nullptr || (slot.state != kFree && slot.state != kReady)) {
    return kNoTicket;
  }
  slot.state = kRequested;
  return (ring_ << 16) | collider;
}

bool InstanceCollisionFeedback::Read(uint32_t ticket, uint32_t* value) const {
  if (ticket == kNoTicket || value == nullptr || slots_ == nullptr) return false;
  const uint32_t frame = ticket >> 16;
  const uint32_t collider = ticket & 0xFFFFu;
  const Slot& slot = slots_[frame % kSlotCount];
  if (collider >= kValueCount || slot.frameId != frame || slot.state != kReady || slot.result == nullptr) {
    return false;
  }
  *value = slot.result[collider];
  return true;
}

void InstanceCollisionFeedback::ResetCurrent(vrx::Renderer* renderer) {
  if (slots_ == nullptr) return;
  Slot& slot = slots_[ring_ % kSlotCount];
  if (renderer != nullptr && slot.state == kRequested && slot.feedback != nullptr && zero_ != nullptr) {
    renderer->CopyResource(slot.feedback, zero_);
  }
}

void InstanceCollisionFeedback::Update(vrx::Renderer* renderer) {
  if (renderer == nullptr || slots_ == nullptr) return;
  Slot& current = slots_[ring_ % kSlotCount];
  if (current.state == kRequested) {
    renderer->AllocateDispatchLabel(&current.label, 0, true);
    renderer->SignalDispatchLabel(&current.label);
    current.state = kSignalled;
    current.frameId = ring_;
    ring_ = (ring_ + 1) % kRingModulo;
  }
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    Slot& slot = slots_[i];
    if (AdvanceReadback(renderer, &slot.label, {kSignalled, kCopied, kReady}, &slot.state, slot.feedback, slot.readback,
                        slot.resultCopy, kBufferBytes)) {
      slot.result = slot.resultCopy;
    }
  }
}

}  // namespace tenvo::graphics
