// The terrain actor ("FieldTerrain"): a large terrain model whose detail streams in by distance.
// What is here is what runtime-grow plants read of it: its model instance, whose meshes plants
// grow on, and whether its high-detail data is held. Loading, the delayed-load states and shadow
// casters come with the terrain itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/scene/scene_actor.h"

namespace tenvo::fieldmap {

class TerrainActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x337225ABu;
  static constexpr uint32_t kTypeId = 32;
  // Bits of `acquiredData`.
  static constexpr uint32_t kAcquiredHigh = 0x1;
  static constexpr uint32_t kAcquiredLod = 0x2;

  const char* GetTypeName() const override { return "FieldTerrain"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }

  bool IsHighDetailLoaded() const { return (acquiredData.load(std::memory_order_acquire) & kAcquiredHigh) != 0; }

  // Written by the loading thread's jobs.
  std::atomic<uint32_t> acquiredData{0};
};

}  // namespace tenvo::fieldmap
