// The depth-height query: the height that "compute_depth_height" finds under a world position in
// the frame's depth buffer, asked by game logic on the update thread and read back on the render
// thread once the item's dispatch label is done. Four items cycle through a free, a request and a
// pending list; the latest finished height is kept as an atomic float.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/graphics/render_resource.h"
#include "core/templates/vrx_array.h"

namespace vrx {
class ConstantBuffer;
class GPUBuffer;
class Renderer;
class Texture;
}  // namespace vrx

namespace tenvo::graphics {

class DepthHeightQuery {
 public:
  static constexpr uint32_t kItemCount = 4;
  static constexpr uint32_t kConstantBytes = 16;

  struct Item {
    float position[3] = {};
    vrx::DispatchLabel label;
    uint8_t dispatched = 0;
    vrx::ConstantBuffer* constants = nullptr;
    vrx::GPUBuffer* result = nullptr;
  };

  DepthHeightQuery() = default;
  ~DepthHeightQuery() { Finalize(); }
  DepthHeightQuery(const DepthHeightQuery&) = delete;
  DepthHeightQuery& operator=(const DepthHeightQuery&) = delete;

  // The four items with their buffers and labels, then the read-back buffer. An item whose label
  // has no fence (its creation failed and was logged) stays out of the free list, so no request
  // is answered with a result the GPU has not finished.
  void Initialize(vrx::Renderer* renderer);
  // Every item back to the free list, then everything released.
  void Finalize();
  // Asks for the height under a world position (update thread). Nothing when no item is free.
  // After a gap of two frames or more the result starts from the position's y.
  void Request(float x, float y, float z);
  // Once per frame in the preparation (render thread): reads back the latest finished item, drops
  // items that missed their dispatch, and moves this frame's requests to the pending list.
  void Update(vrx::Renderer* renderer);
  // The dispatch of every pending item not yet dispatched on the frame's depth (render thread).
  void Dispatch(vrx::Renderer* renderer, vrx::Texture* depth);
  bool HasUndispatched() const;

  float GetResult() const { return result_.load(std::memory_order_acquire); }
  uint32_t GetFreeCount() const { return static_cast<uint32_t>(free_.GetCount()); }
  uint32_t GetPendingCount() const { return static_cast<uint32_t>(pending_.GetCount()); }
  uint32_t GetRequestCount() const { return static_cast<uint32_t>(requests_.GetCount()); }
  // Only after Initialize.
  const Item& GetItem(uint32_t index) const { return items_[index % kItemCount]; }

 private:
  // Made by Initialize and deleted by Finalize, labels with them.
  Item* items_ = nullptr;
  vrx::Array<Item*> requests_;
  vrx::Array<Item*> pending_;
  vrx::Array<Item*> free_;
  vrx::GPUBuffer* readback_ = nullptr;
  int32_t frame_ = 0;
  int32_t lastRequestFrame_ = 0;
  std::atomic<float> result_{0.0f};
};

}  // namespace tenvo::graphics
