/*
 * Answers height questions by running a compute shader on the depth buffer and collecting one
 * float from it in a later frame. Request fills a free item, Update uploads its position and moves
 * it to the pending list, Dispatch runs it and signals its label, and a later Update that finds
 * the label done stores the height and frees the item. Within a frame Update has to come before
 * Dispatch, which looks at the pending list alone. GetResult reads an atomic, so it needs none of
 * the lists.
 */
#include "graphics/visibility/graphics_depth_height_query.h"

#include <cstring>
#include <new>

#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {

void DepthHeightQuery::Initialize(vrx::Renderer* renderer) {
  Finalize();
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return;
  // Reserved once, so that a request on the update thread never reallocates a list.
  free_.Reserve(kItemCount);
  requests_.Reserve(kItemCount);
  pending_.Reserve(kItemCount);
  items_ = new (std::nothrow) Item[kItemCount];
  if (items_ == nullptr) return;
  for (uint32_t i = 0; i < kItemCount; ++i) {
    Item& item = items_[i];
    item.constants = device->CreateConstantBuffer(kConstantBytes, 1, nullptr);
    vrx::GPUBufferDesc result;
    result.size = sizeof(float);
    result.stride = sizeof(float);
    result.structured = 1;
    result.unorderedAccess = 1;
    item.result = device->CreateGPUBuffer(result, nullptr, nullptr);
    if (renderer != nullptr) renderer->AllocateDispatchLabel(&item.label, 0, true);
    if (item.label.fence != nullptr && item.constants != nullptr && item.result != nullptr) free_.Add(&item);
  }
  // One read-back buffer serves all items, because an Update copies at most one result.
  vrx::GPUBufferDesc readback;
  readback.size = sizeof(float);
  readback.cpuRead = 1;
  readback_ = device->CreateGPUBuffer(readback, nullptr, nullptr);
}

// The lists hold pointers into items_, so they are emptied before the array is deleted. Initialize
// also starts here, which makes a second Initialize start from empty lists.
void DepthHeightQuery::Finalize() {
  requests_.RemoveAll();
  pending_.RemoveAll();
  free_.RemoveAll();
  if (items_ != nullptr) {
    for (uint32_t i = 0; i < kItemCount; ++i) {
      vrx::ReleaseAndClear(items_[i].constants);
      vrx::ReleaseAndClear(items_[i].result);
    }
    delete[] items_;
    items_ = nullptr;
  }
  vrx::ReleaseAndClear(readback_);
  frame_ = 0;
  lastRequestFrame_ = 0;
}

void DepthHeightQuery::Request(float x, float y, float z) {
  if (free_.IsEmpty()) return;
  Item* item = free_[free_.GetCount() - 1];
  free_.Erase(&free_[free_.GetCount() - 1]);
  item->position[0] = x;
  item->position[1] = y;
  item->position[2] = z;
  item->dispatched = 0;
  // frame_ counts Updates. A request at 5 and one at 6 differ by 1 and keep the running result; a
  // next one at 8 differs by 2, so the result restarts from y instead of showing a height from an
  // older place until the answer arrives.
  if (static_cast<uint32_t>(frame_ - lastRequestFrame_) > 1) result_.store(y, std::memory_order_release);
  lastRequestFrame_ = frame_;
  requests_.Add(item);
}

void DepthHeightQuery::Update(vrx::Renderer* renderer) {
  Item* finished = nullptr;
  for (uint64_t i = 0; i < pending_.GetCount();) {
    Item* item = pending_[i];
    // The index stays after an erase, since another entry may have moved into that position; it
    // advances only past items still waiting for the GPU.
    if (item->dispatched != 0 && (renderer == nullptr || !renderer->IsDispatchLabelDone(&item->label))) {
      ++i;
      continue;
    }
    // Done, or never dispatched (the frame drew nothing that reads depth): back to the free list.
    if (item->dispatched != 0) finished = item;
    pending_.Erase(&pending_[i]);
    free_.Add(item);
  }
  // When several items finished, only the last one met in the list is copied; the heights of the
  // others are dropped.
  if (finished != nullptr && renderer != nullptr && readback_ != nullptr) {
    renderer->CopyResource(readback_, finished->result);
    if (const void* mapped = readback_->Map(renderer, true, true)) {
      float height = 0.0f;
      std::memcpy(&height, mapped, sizeof(height));
      readback_->Unmap(renderer);
      result_.store(height, std::memory_order_release);
    }
  }
  // New requests join after the sweep above. Added before it, their dispatched flag of 0 would
  // send them straight back to the free list.
  for (uint64_t i = 0; i < requests_.GetCount(); ++i) {
    Item* item = requests_[i];
    const float constants[4] = {item->position[0], item->position[1], item->position[2], 0.0f};
    UploadConstants(renderer, item->constants, constants);
    pending_.Add(item);
  }
  ++frame_;
  requests_.RemoveAll();
}

bool DepthHeightQuery::HasUndispatched() const {
  for (uint64_t i = 0; i < pending_.GetCount(); ++i) {
    if (pending_[i]->dispatched == 0) return true;
  }
  return false;
}

void DepthHeightQuery::Dispatch(vrx::Renderer* renderer, vrx::Texture* depth) {
  if (renderer == nullptr) return;
  Manager* manager = Manager::GetInstance();
  for (uint64_t i = 0; i < pending_.GetCount(); ++i) {
    Item* item = pending_[i];
    // Skips items still in flight from earlier frames, and makes a second call in the same frame
    // harmless to those already sent.
    if (item->dispatched != 0) continue;
    renderer->SetComputeShader(manager != nullptr ? manager->computeShaders[Manager::kComputeDepthHeight] : nullptr);
    renderer->SetCSUnorderedAccess(0, item->result, nullptr);
    renderer->SetCSResource(1, depth);
    renderer->SetCSSampler(0, scene_pass::kSamplerPoint);
    renderer->SetCSConstantBuffer(2, item->constants);
    renderer->Dispatch(1, 1, 1);
    // A label is taken for each dispatch and signalled after it, so that its completion covers the
    // write to the result buffer.
    renderer->AllocateDispatchLabel(&item->label, 0, true);
    renderer->SignalDispatchLabel(&item->label);
    item->dispatched = 1;
    renderer->SetCSUnorderedAccess(0, static_cast<vrx::GPUBuffer*>(nullptr), nullptr);
    renderer->SetCSResource(1, static_cast<vrx::Texture*>(nullptr));
    renderer->SetCSConstantBuffer(2, nullptr);
  }
  renderer->SetComputeShader(nullptr);
}

}  // namespace tenvo::graphics
