/*
 * Tests batches of boxes for visibility on the GPU and hands out the answers some frames later.
 * Submit adds a box to the slot that ring_ selects and returns a ticket, Update dispatches that
 * slot and collects finished ones, and Query finds the answer from the ticket's two halves. Track
 * joins these steps for one object. ring_ advances only when a batch was dispatched, so it counts
 * batches rather than frames. A slot's answers last until the ring comes round and the slot is
 * dispatched again.
 */
#include "graphics/visibility/graphics_occlusion_query.h"

#include <cstring>
#include <new>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/visibility/graphics_hiz.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/manager/graphics_readback.h"

namespace tenvo::graphics {

void OcclusionQueryRenderer::Initialize(vrx::Renderer* renderer) {
  // Releases the slots of an earlier call first, so initializing again doesn't leak them.
  Finalize();
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return;
  slots_ = new (std::nothrow) Slot[kSlotCount];
  if (slots_ == nullptr) return;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    Slot& slot = slots_[i];
    vrx::GPUBufferDesc requests;
    requests.size = kRequestsPerSlot * kRequestBytes;
    requests.stride = kRequestBytes;
    requests.structured = 1;
    requests.shaderResource = 1;
    // Dynamic because the CPU rewrites the requests through Map for a dispatch.
    requests.dynamic = 1;
    slot.requestBuffer = device->CreateGPUBuffer(requests, nullptr, nullptr);
    vrx::GPUBufferDesc results;
    results.size = kRequestsPerSlot * sizeof(uint32_t);
    results.stride = sizeof(uint32_t);
    results.structured = 1;
    results.unorderedAccess = 1;
    slot.resultBuffer = device->CreateGPUBuffer(results, nullptr, nullptr);
    // The CPU reads this copy, not the result buffer that the program writes.
    vrx::GPUBufferDesc readback;
    readback.size = results.size;
    readback.cpuRead = 1;
    slot.readbackBuffer = device->CreateGPUBuffer(readback, nullptr, nullptr);
    slot.constants = device->CreateConstantBuffer(kConstantBytes, 1, nullptr);
    // Made up front because Submit refuses a slot whose label has no fence.
    if (renderer != nullptr) renderer->AllocateDispatchLabel(&slot.label, 0, true);
  }
}

void OcclusionQueryRenderer::Finalize() {
  if (slots_ != nullptr) {
    for (uint32_t i = 0; i < kSlotCount; ++i) {
      vrx::ReleaseAndClear(slots_[i].requestBuffer);
      vrx::ReleaseAndClear(slots_[i].resultBuffer);
      vrx::ReleaseAndClear(slots_[i].readbackBuffer);
      vrx::ReleaseAndClear(slots_[i].constants);
    }
    delete[] slots_;
    slots_ = nullptr;
  }
  ring_ = 0;
}

uint32_t OcclusionQueryRenderer::Submit(const float* boxMin, const float* boxMax) {
  if (slots_ == nullptr) return kNoTicket;
  Slot& slot = slots_[ring_ % kSlotCount];
  // Dispatched and copied slots are still in flight. A ready slot may collect again: its old
  // answers stay valid under the old frame id until the next dispatch.
  if ((slot.state != kCollecting && slot.state != kReady) || slot.requestCount >= kRequestsPerSlot ||
      slot.label.fence == nullptr || boxMin == nullptr || boxMax == nullptr) {
    return kNoTicket;
  }
  const uint32_t index = slot.requestCount++;
  // Copies four floats from each pointer, so the caller's arrays must be that long.
  std::memcpy(slot.requests[index].min, boxMin, sizeof(slot.requests[index].min));
  std::memcpy(slot.requests[index].max, boxMax, sizeof(slot.requests[index].max));
  // Batch 7, index 3 gives 0x00070003, found again in slot 7 % 6 = 1.
  return (ring_ << 16) | index;
}

OcclusionQueryRenderer::Answer OcclusionQueryRenderer::Query(uint32_t ticket) const {
  if (ticket == kNoTicket || slots_ == nullptr) return Answer::kLost;
  const uint32_t frame = ticket >> 16;
  const uint32_t index = ticket & 0xFFFFu;
  const Slot& slot = slots_[frame % kSlotCount];
  if (index >= kRequestsPerSlot) return Answer::kLost;
  // Collected this frame and not dispatched yet: the slot still carries its previous frame id.
  if (frame == ring_ && index < slot.requestCount && (slot.state == kCollecting || slot.state == kReady)) {
    return Answer::kWait;
  }
  // The slot has since been dispatched for another batch, so this ticket's answer is gone.
  if (slot.frameId != frame) return Answer::kLost;
  switch (slot.state) {
    case kDispatched:
    case kCopied:
      return Answer::kWait;
    case kReady:
      if (slot.result == nullptr) return Answer::kWait;
      return slot.result[index] != 0 ? Answer::kHidden : Answer::kVisible;
    default:
      return slot.requestCount > 0 ? Answer::kWait : Answer::kLost;
  }
}

// While an answer is pending the previous verdict is returned, so the object doesn't change state
// between read-backs.
bool OcclusionQueryRenderer::Track(uint32_t* ticket, bool* hidden, const float* boxMin, const float* boxMax) {
  if (ticket == nullptr || hidden == nullptr) return false;
  if (!enabled_) {
    *ticket = kNoTicket;
    *hidden = false;
    return false;
  }
  const Answer answer = Query(*ticket);
  if (answer == Answer::kWait) return *hidden;
  // A lost answer keeps the old verdict too and only leads to a new request. If Submit fails, the
  // stored kNoTicket reads as lost next time, which makes Track try again.
  if (answer != Answer::kLost) *hidden = answer == Answer::kHidden;
  *ticket = Submit(boxMin, boxMax);
  return *hidden;
}

void OcclusionQueryRenderer::Update(vrx::Renderer* renderer, const HiZRenderer* hiz) {
  if (renderer == nullptr || slots_ == nullptr) return;
  Slot& current = slots_[ring_ % kSlotCount];
  const bool hadRequests = current.requestCount > 0;
  if (hadRequests) {
    // Set at dispatch rather than at the first Submit, so tickets of the slot's earlier batch can
    // be answered while new boxes are collected.
    current.frameId = ring_;
    current.state = kDispatched;
    if (current.requestBuffer != nullptr) {
      if (void* mapped = current.requestBuffer->Map(renderer, false, true)) {
        std::memcpy(mapped, current.requests, current.requestCount * kRequestBytes);
        current.requestBuffer->Unmap(renderer);
      }
    }
    const uint32_t constants[4] = {current.requestCount,
                                   static_cast<uint32_t>(hiz != nullptr ? hiz->GetLevelsBuilt() - 1 : -1),
                                   static_cast<uint32_t>(hiz != nullptr ? hiz->GetLevel0Width() : 0),
                                   static_cast<uint32_t>(hiz != nullptr ? hiz->GetLevel0Height() : 0)};
    UploadConstants(renderer, current.constants, constants);
    Manager* manager = Manager::GetInstance();
    renderer->SetComputeShader(manager != nullptr ? manager->computeShaders[Manager::kComputeOcclusionQuery] : nullptr);
    renderer->SetCSUnorderedAccess(0, current.resultBuffer, nullptr);
    renderer->SetCSResource(1, current.requestBuffer);
    renderer->SetCSResource(2, hiz != nullptr ? hiz->GetTexture() : static_cast<vrx::Texture*>(nullptr));
    renderer->SetCSConstantBuffer(2, current.constants);
    // Rounds up to whole groups: 65 requests need 2.
    renderer->Dispatch((current.requestCount + kGroupSize - 1) / kGroupSize, 1, 1);
    renderer->AllocateDispatchLabel(&current.label, 0, true);
    // Signalled after the dispatch, so a finished label means the results have been written.
    renderer->SignalDispatchLabel(&current.label);
    renderer->SetCSUnorderedAccess(0, static_cast<vrx::GPUBuffer*>(nullptr), nullptr);
    renderer->SetCSResource(1, static_cast<vrx::GPUBuffer*>(nullptr));
    renderer->SetCSResource(2, static_cast<vrx::Texture*>(nullptr));
    renderer->SetCSConstantBuffer(2, nullptr);
    renderer->SetComputeShader(nullptr);
  }
  // Runs over all slots even in a frame without requests, since earlier batches may finish at any
  // time.
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    Slot& slot = slots_[i];
    if (AdvanceReadback(renderer, &slot.label, {kDispatched, kCopied, kReady}, &slot.state, slot.resultBuffer,
                        slot.readbackBuffer, slot.resultCopy, sizeof(slot.resultCopy))) {
      slot.result = slot.resultCopy;
    }
  }
  if (hadRequests) {
    // 60000 is a multiple of the 6 slots, so the wrap from 59999 to 0 goes from slot 5 to slot 0
    // without a jump. It also fits the ticket's upper 16 bits and keeps tickets distinct from
    // kNoTicket.
    ring_ = (ring_ + 1) % kRingModulo;
    // current still refers to the slot just dispatched, which is now empty for its next turn.
    current.requestCount = 0;
  }
}

}  // namespace tenvo::graphics
