/*
 * Sets a plant up for drawing and gives the radius that bounds it. Setup drops the old edit
 * handles, filters out plants that are not drawn, then branches on the runtime-grow flag, where
 * the plant owns a batch that lives until its destructor.
 */
#include "fieldmap/fieldmap_plant_actor.h"

#include <cmath>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/model.h"
#include "core/graphics/model_instance.h"
#include "fieldmap/fieldmap_manager.h"

namespace tenvo::fieldmap {

PlantActor::~PlantActor() { delete runtimeGrowBatch_; }

void PlantActor::SetupStaticMeshBatch(vrx::StaticMeshBatch*, vrx::StaticMeshBatch::SetupContext&,
                                      const SceneGrid*) {
  // Cleared before the tests, so a plant that has since been hidden keeps no handles from an
  // earlier setup.
  editHandles.RemoveAll();
  if (GetHidden() != 0 || (GetFlags() & vrx::kActorDraw) == 0 || (GetFlags() & vrx::kActorNoDraw) != 0 ||
      GetModelInstance() == nullptr) {
    return;
  }
  if ((flags & kFlagRuntimeGrow) != 0) {
    // Made once and set up again on later calls; null if the allocation fails.
    if (runtimeGrowBatch_ == nullptr) runtimeGrowBatch_ = new (std::nothrow) StaticMeshBatch;
    if (runtimeGrowBatch_ != nullptr) runtimeGrowBatch_->SetupRuntimeGrow(this);
    return;
  }
  VRX_LOG(3, kMessageNotBuilt, "plant placements in static batches");
}

vrx::StaticMeshBatch::SetupCallback PlantActor::RuntimeGrowSetup(uint32_t) {
  VRX_LOG(3, kMessageNotBuilt, "the runtime-grow plant records");
  return vrx::StaticMeshBatch::SetupCallback();
}

float PlantActor::GetBoundingRadius() const {
  const vrx::ModelInstance* instance = GetModelInstance();
  const vrx::Model* model = instance != nullptr ? instance->GetModel() : nullptr;
  // Bounds (0,0,0) to (2,1,2) have diagonal 3, so scaleMax 2 gives 1.5 * 2 = 3.
  if (model == nullptr) return 0.0f;
  return vmath::Length(model->GetBoundsMax() - model->GetBoundsMin()) * 0.5f * scaleMax;
}

}  // namespace tenvo::fieldmap
