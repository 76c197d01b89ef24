// The field scene: the framework scene of a field map (root or child) with what the field reads
// of it besides the framework's scene: its own place row (found from the map name when the map
// loads), the unarmed-area flag of its scene file, the field's own environment records, the
// blended ambient-occlusion intensity and camera field of view the field camera and renderer read,
// and the script overrides of the environment in force. Its child scenes are field scenes too, so
// the armed-area test can ask each of them. The settings reading, grids, static batches and the
// rest of the field scene come with the field map.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/scene/scene.h"
#include "datatable/datatable_place.h"
#include "fieldmap/fieldmap_environment.h"
#include "fieldmap/fieldmap_environment_override.h"

namespace tenvo::fieldmap {

class Scene : public vrx::Scene {
 public:
  Scene() : environmentOverride(this) {}

  // A new, empty field scene for a child-scene node.
  vrx::Scene* CreateChildScene(vrx::SceneTreeChildSceneNode* node) override;
  vrx::SceneEnvironment* CreateEnvironment() override;
  void InheritEnvironment(vrx::SceneEnvironment* out) override;
  void StartEnvironmentBlending(vrx::SceneEnvironment* out, vrx::SceneEnvironment* from,
                                const vrx::SceneEnvironment* to, const vrx::Scene* scene, float time) override;
  void LerpEnvironment(vrx::SceneEnvironment* out, const vrx::SceneEnvironment* from, const vrx::SceneEnvironment* to,
                       float t) override;
  // The framework scene's update with `updating` set meanwhile.
  void Update(float dt) override;
  // After the environment blend: the overrides write their values over it.
  void OnPostUpdate(float dt) override;
  // Merges the static meshes into the scene's batch; comes with the field scene's static meshes
  // (until then it logs that it is not built).
  void SetupStaticMeshBatch();
  // Set while the scene runs its update: nothing may leave its actor list then.
  bool IsUpdating() const { return updating_.load(); }

  // False when this scene and every child scene, depth first, carry the unarmed-area flag.
  bool IsArmedArea() const;
  // The place id of the scene's own place row; 0 when the map has none.
  uint32_t GetPlaceId() const { return placeFound ? place.id : 0; }

  // The record in force (the root's blended output) and the map's own selected record; null
  // before the environments exist.
  Environment* GetEnvironmentInForce() const;
  Environment* GetBaseEnvironment() const;
  // Clears the frame state: the elapsed time and the overrides.
  void ClearFrameState();

  datatable::PlaceTableData place{};
  bool placeFound = false;
  bool unarmedArea = false;
  // The ambient-occlusion intensity in force and the one of the map's own settings.
  float aoIntensity = 1.0f;
  float baseAoIntensity = 1.0f;
  // The camera settings the field camera takes: field of view (radians), distance, look offset
  // and pitch (radians).
  float cameraFov = 0.785398163f;
  float cameraDistance = 5.0f;
  float lookOffsetX = 0.0f;
  float lookOffsetY = 1.6f;
  float cameraPitch = 0.0f;
  EnvironmentOverride environmentOverride;

 private:
  std::atomic<bool> updating_{false};
};

}  // namespace tenvo::fieldmap
