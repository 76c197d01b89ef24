// The plant actor ("PlantActor"): many copies of one plant model drawn through static mesh
// batches, either at placements read from the scene's actor data or scattered over a terrain mesh
// on the GPU every frame (runtime grow). What is here is what the static mesh batch reads of a
// plant and the runtime-grow branch of its batch setup; loading, placements, colliders, weeding
// and shadow casters come with the plant itself and log that they are not built yet.
#pragma once

#include <cstdint>

#include "core/graphics/static_mesh_batch.h"
#include "core/scene/scene_actor.h"
#include "core/vrx_array.h"
#include "core/vrx_string.h"
#include "fieldmap/fieldmap_static_mesh_batch.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::fieldmap {

class SceneGrid;

class PlantActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x0BDB35DBu;
  static constexpr uint32_t kTypeId = 34;
  // Bits of `flags`.
  static constexpr uint32_t kFlagNearFade = 0x1;
  static constexpr uint32_t kFlagFarClip = 0x2;
  static constexpr uint32_t kFlagInteraction = 0x20;
  static constexpr uint32_t kFlagRuntimeGrow = 0x80;
  static constexpr uint32_t kFlagWeeding = 0x200;

  PlantActor() = default;
  // Deletes the runtime-grow batch.
  ~PlantActor() override;

  const char* GetTypeName() const override { return "PlantActor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }

  // Adds the plant's instances to `batch`. Nothing for a hidden, not shown or not drawn plant or
  // one without a model instance; a runtime-grow plant builds its own batch instead.
  void SetupStaticMeshBatch(vrx::StaticMeshBatch* batch, vrx::StaticMeshBatch::SetupContext& context,
                            const SceneGrid* grid);
  // The setup callback of LOD level `level` of the runtime-grow batch.
  vrx::StaticMeshBatch::SetupCallback RuntimeGrowSetup(uint32_t level);
  // Half the diagonal of the model's bounds times `scaleMax`; 0 without a model instance.
  float GetBoundingRadius() const;
  uint32_t GetPlacementCount() const { return static_cast<uint32_t>(placements.GetCount()); }
  StaticMeshBatch* GetRuntimeGrowBatch() const { return runtimeGrowBatch_; }

  vrx::StaticString<32> collisionName;
  vrx::Array<vmath::Matrix4> placements;
  vrx::Array<StaticMeshEditHandle> editHandles;
  float color[3] = {1.0f, 1.0f, 1.0f};
  uint32_t count = 10;
  uint32_t randSeed = 647;
  uint32_t flags = 0x12;
  int32_t collisionAttr = -1;
  float scaleMin = 1.0f;
  float scaleMax = 1.0f;
  float nearFadeStart = 0.5f;
  float farClipDistance = 50.0f;
  float collisionRadius = 0.0f;
  float hitCollisionRadius = 0.0f;
  float hitCollisionStrength = 0.0f;

 private:
  StaticMeshBatch* runtimeGrowBatch_ = nullptr;
};

}  // namespace tenvo::fieldmap
