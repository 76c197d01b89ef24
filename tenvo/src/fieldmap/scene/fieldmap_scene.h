// The field scene: the framework scene of a field map (root or child) with what the field adds to
// it: its own place row (found from the map name when the map loads), its per-map settings with
// their composition and blend (fieldmap_scene_settings.cpp), the field's environment records and
// their script overrides, the draw-control rules between child scenes, the push-apart of colliding
// charas, the answer to effect particles hitting actors, the scene numbering and the static mesh
// batches. Its child scenes are field scenes too, so the armed-area test and the numbering reach
// each of them.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/collision/collision_primitives.h"
#include "core/graphics/light.h"
#include "core/scene/scene.h"
#include "core/math/vrx_transform.h"
#include "core/thread/vrx_spin_lock.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/scene/fieldmap_environment_override.h"
#include "fieldmap/scene/fieldmap_scene_settings.h"
#include "graphics/lighting/graphics_environment_cube.h"

namespace vrx {
class ModelInstance;
class Renderer;
class ShadowCasterRegistry;
}  // namespace vrx

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

class LightProbeActor;
class StaticMeshBatch;
struct StaticMeshBatchRenderParams;

class Scene : public vrx::Scene {
 public:
  static constexpr uint32_t kDefaultBatchCapacity = 100000;
  // Bit of `drawFlags` that hides the scene's static instances.
  static constexpr uint32_t kDrawFlagHideStatic = 0x2;
  // Bit of `drawFlags` that keeps the scene's terrain on its low-detail models.
  static constexpr uint32_t kDrawFlagLowTerrain = 0x1;
  // The shadow-map box's edge before a "ShadowMap" block sets it.
  static constexpr float kShadowMapSize = 400.0f;
  // GetMiniMapSettings flag: start from the scene enclosing the other scene.
  static constexpr uint32_t kMiniMapOwnerOfOther = 0x1;
  // Particle hits on a collider of exactly this group count only when its attribute has
  // kAttributeTakesParticleHits.
  static constexpr uint32_t kGroupParticleFiltered = 16;
  static constexpr uint32_t kAttributeTakesParticleHits = 0x10;

  // With an empty static mesh batch. The field map's root and child scenes use (true,
  // kDefaultBatchCapacity); a scene with a probe gets its global light probe when set up as a root.
  explicit Scene(bool hasGlobalLightProbe = true, uint32_t batchCapacity = kDefaultBatchCapacity);
  // Cleanup, then releases the static mesh batch.
  ~Scene() override;

  // A new, empty field scene for a child-scene node, with a probe and the default capacity.
  vrx::Scene* CreateChildScene(vrx::SceneTreeChildSceneNode* node) override;
  // The framework's set-up (environments, child scenes); a root scene with a probe then makes a
  // new global light probe (releasing an earlier one) and applies its source.
  void Setup() override;
  // A field grid cell of this scene.
  vrx::SceneGrid* CreateGrid(int32_t cell) override;
  // Waits for the jobs of the grid cells (cancelling those not started), replaces the static mesh
  // batch with an empty one (under the batch lock), then the framework's clean-up; releases the
  // global light probe.
  void Cleanup() override;
  vrx::SceneEnvironment* CreateEnvironment() override;
  // The framework's Lighting and Fog, then the field's blocks; false when the framework's part
  // fails. The camera then takes the clips and the fov in force.
  bool LoadEnvironment(const vrx::JSON& element, vrx::SceneEnvironment* environment) override;
  // Writes what LoadEnvironment reads; false when the writer refused a value.
  bool SaveEnvironment(vrx::JSONImpl& writer, vrx::SceneEnvironment* environment) override;
  // The framework's Lighting and Fog, then the field's blocks of the selected environment, each
  // left out in a child scene whose block inherits.
  void InheritEnvironment(vrx::SceneEnvironment* out) override;
  // The actors' visibility for the environment; a root scene then puts the composed values and
  // settings in force at once, re-applies the hide names to every actor of its tree and has the
  // cached shadows drawn again. The global light probe stops its blend.
  void OnEnvironmentChanged(uint32_t id) override;
  void StartEnvironmentBlending(vrx::SceneEnvironment* out, vrx::SceneEnvironment* from,
                                const vrx::SceneEnvironment* to, const vrx::Scene* scene, float time) override;
  void LerpEnvironment(vrx::SceneEnvironment* out, const vrx::SceneEnvironment* from, const vrx::SceneEnvironment* to,
                       float t) override;
  // The framework scene's update with `updating` set meanwhile; a root scene then rebuilds the
  // draw flags from its draw-control rules, fades its light probe and advances its time; a
  // change of a scene's
  // hide-static draw flag reaches the root's batch.
  void Update(float dt) override;
  // The framework's gathering; for the field's own root scene the field adds its render inputs
  // (Manager::GatherRenderInputs), a root scene with a global light probe gives it to the
  // game's accumulator as its environment cube and global cubemap, and the player light joins
  // the lights.
  void Accumulate(vrx::SceneElementsAccumulator* accumulator) override;
  // The field's push-apart of two charas (shared by their push weights; none while a turn battle
  // runs), else, unless a map object's behaviour refuses the contact, the framework's response.
  void OnActorHit(vrx::Actor* a, vrx::Actor* b, const vrx::collision::HitResult& hit, bool first) override;
  // An effect particle touched an actor (none while a map change is pending). The actor decides
  // whether the hit counts: a chara by its field-attack handler, a map object by its behaviour, a
  // plant by its weeding. A counted hit on a chara or a break object ends the particle there; on
  // anything else a wall-notifying attack makes its wall-hit call at a steep surface, then the
  // particle ends.
  void OnParticleHit(vrx::Actor* actor, vrx::vfx::Particle* particle, const vrx::collision::HitResult& hit,
                     bool first) override;
  // After the environment blend: the overrides write their values over it.
  void OnPostUpdate(float dt) override;

  // Settings (fieldmap_scene_settings.cpp). Reads `settings` from the "Scene" block (reset
  // first), the shadow-map box (when "ShadowMap" is present), the static-instance flag and the
  // draw-control rules (each when its block is present), loads the minimap model of a MiniMap
  // group of its own, then looks up the place rows. True.
  bool LoadSettings(const vrx::JSON& scene) override;
  // Writes what LoadSettings reads, from `settings`; false when the writer refused a value.
  bool SaveSettings(vrx::JSONImpl& writer) override;
  // Copies the groups of `settings` into `out`; a child scene skips those it inherits.
  void InheritSettings(SceneSettings& out) const;
  // Root scene: near clip 0.1 and the scene-setting table's far clip for the camera manager, and,
  // outside a story event, the field camera's fov from `currentSettings` at once; handed to the
  // cameras' thread (HandOverCameraValues).
  void ApplyCameraClipAndFov();
  // The MiniMap group the minimap of `scene` uses: from `scene` (or `other` itself, or with
  // kMiniMapOwnerOfOther the scene enclosing `other`), the first scene up the chain whose group
  // does not inherit; null when the walk passes the root.
  static const SceneMiniMapSettings* GetMiniMapSettings(const Scene* scene, const Scene* other, uint32_t flags);
  const vrx::Transform& GetShadowMapBox() const { return shadowMapBox; }
  const vrx::collision::AABB& GetShadowMapBounds() const { return shadowMapBounds; }
  // Set while the scene runs its update: nothing may leave its actor list then.
  bool IsUpdating() const { return updating_.load(); }

  // Wall hits of attacks: whether a surface with this normal is steep enough (strictly between 45
  // and 135 degrees from up).
  static bool IsWallNormal(const vmath::Vector3& normal);
  // Runs the attack owner's Ani function `name` (arguments 0xFFFF and the hit position) once per
  // attack id; a missing function is logged and the id still recorded. False when the id had made
  // its call already.
  bool CallWallHit(chara::Actor* owner, int32_t attackId, const char* name, const vmath::Vector3& position);

  // False when this scene's place row has the unarmed-area letter and no child scene is armed;
  // a scene without a row keeps the zeroed one and counts as armed.
  bool IsArmedArea() const;
  // Copies the place row of this scene and of every child scene from the place table: the root's
  // by the map name, a child's by the map name and its node name (the map's own row when the child
  // has none). A scene whose row is not found keeps what it had.
  void LookUpPlaceParam();
  // Hides the nodes (with their subtrees) and the model lights of a terrain or map object actor
  // that a hide name of its scene's selected environment begins; shows the others.
  void ApplyHideNodesToActor(vrx::Actor* actor);
  // The same hide names on the nodes of one level of the actor's model alone (its instance or one
  // of its LOD instances), so that a level made while others are drawn leaves those untouched.
  void ApplyHideNodesToLevel(const vrx::Actor* actor, vrx::ModelInstance* level);
  // Gives `scene` the counter's value and increments it, then numbers its child scenes, depth
  // first.
  static void AssignSceneIndices(uint32_t& counter, Scene* scene);
  // The place id of the scene's own place row; 0 when the map has none.
  uint32_t GetPlaceId() const { return placeFound ? place.id : 0; }

  // The record in force (the root's blended output) and the map's own selected record; null
  // before the environments exist.
  Environment* GetEnvironmentInForce() const;
  Environment* GetBaseEnvironment() const;
  // Root scene with a probe: the probe's source becomes the selected environment's cube and
  // lighting at once (no fade), unless the first drawn light probe of this scene's own actors has
  // entries: then its cube and coefficients.
  void ApplyGlobalLightProbe();
  // Stops the rain effect at once (fieldmap_scene_rain.cpp).
  void StopRainEffect();
  graphics::EnvironmentCube* GetGlobalLightProbe() const { return globalLightProbe_; }

  // Material flags (second flag word) of static shadow casting: a part of the full-detail model
  // with kShadowCasterAlways always casts; a part with kShadowCasterFar casts when its level is
  // drawn out to the far cascade (or without limit).
  static constexpr uint32_t kShadowCasterFar = 0x4;
  static constexpr uint32_t kShadowCasterAlways = 0x8;
  // Registers the mesh instances of `instance` (and of its LOD instances with `includeLods`) that
  // cast static shadows into the root scene's caster cache, each with the far clip (negative: none;
  // else scaled by distanceScale), the instances' matrices and visibility bytes. Levels are
  // examined from full detail and stop after the first that marked a part.
  void RegisterShadowCaster(vrx::ModelInstance* instance, float farClip, uint32_t instanceCount,
                            const vmath::Matrix4* instanceMatrices, const uint8_t* instanceVisibility,
                            bool includeLods, float distanceScale, float lodScale);
  // Every registration of `instance` leaves the same cache.
  void UnregisterShadowCaster(vrx::ModelInstance* instance);

  // Clears the frame state: the elapsed time and the overrides.
  void ClearFrameState();

  // Rebuilds the batch of this scene (the root, or a child that manages its static instances)
  // and then those of the child scenes; the rebuilt flag holds for the next rendered frame.
  void SetupStaticMeshBatch();
  // Main thread, once per frame: the batch's queued purges, then its merges; none while another
  // thread holds the batch lock.
  void ProcessStaticBatchRequests(vrx::Renderer* renderer);
  // Once per rendered frame: every built batch takes its rebuilt flag and flag B and prepares.
  void PrepareStaticBatches(const StaticMeshBatchRenderParams& params);
  // In this (root) scene's batch, the child scene shows or hides its static instances.
  void SetStaticGroupVisible(const Scene* scene, bool visible);
  StaticMeshBatch* GetStaticMeshBatch() const { return staticMeshBatch_; }
  bool HasGlobalLightProbe() const { return hasGlobalLightProbe_; }
  float GetFrameTime() const { return frameTime_; }

  datatable::PlaceTableData place{};
  bool placeFound = false;
  // The scene's own settings as its "Scene" block gives them.
  SceneSettings settings;
  // Root scene: the settings in force (read by the renderer, the cameras and the overrides), what
  // a blend starts from, the value an AO override returns to (taken at every environment change),
  // and the composition of the shown scene's chain.
  SceneSettings currentSettings;
  SceneSettings blendFromSettings;
  SceneSettings referenceSettings;
  SceneSettings targetSettings;
  // The minimap model loaded for this scene; -1 none.
  int32_t registeredMinimapId = -1;
  EnvironmentOverride environmentOverride;
  // The root 1, child scenes 2, 3, ... depth first; map objects put it into their instance flags.
  uint32_t sceneIndex = 0;
  bool staticBatchRebuilt = false;
  // The scene builds its own static batch instead of giving its instances to the root's.
  bool manageStaticInstances = false;
  uint32_t batchCapacity = kDefaultBatchCapacity;
  // Root scene: the rules by which an active scene sets draw flags on another.
  vrx::Array<SceneDrawControl> drawControls;
  // Bits the draw-control rules set on this scene each frame (kDrawFlagHideStatic among them).
  uint32_t drawFlags = 0;
  uint32_t previousDrawFlags = 0;
  // Root scene: the key of the rain effect playing in the field's effect controller; -1 none.
  int32_t rainEffect = -1;
  // The cache this map's static shadow casters go to (the root's is used); null: the field's
  // shadow-map renderer's own.
  vrx::ShadowCasterRegistry* shadowCasterCache = nullptr;
  // Guards the batch between the pre-render step and a clean-up or rebuild on other threads.
  vrx::SpinLock batchLock;
  // Root scene: the light at the camera's look-at point while the environment in force gives its
  // PlayerLight a weight above 0 and the field has a leader.
  vrx::PointLight playerLight;
  static constexpr float kPlayerLightFarClip = 1000000.0f;

 private:
  // The hide names of the environment selected in the actor's scene (this one without a scene).
  const vrx::Array<vrx::StaticString<32>>* HideNamesFor(const vrx::Actor* actor) const;
  // Root scene: the player light with the PlayerLight values in force, when it shines.
  void AccumulatePlayerLight(vrx::SceneElementsAccumulator* accumulator);
  // Root scene: the rain of the environment in force, played, scaled and let go.
  void UpdateRain();
  bool BuildsStaticBatch() const { return IsRoot() || manageStaticInstances; }
  // The global light probe fades to the cube and coefficients of `probe` over `time`.
  void TakeProbeSource(const LightProbeActor* probe, float time);
  // The bounds become the world box of the shadow-map box.
  void UpdateShadowMapBounds();
  // The minimap model `filename` for this scene, through the minimap's link; -1 without one.
  int32_t LoadMiniMapModel(const char* filename);
  // Root scene, at every environment change: composes `targetSettings` from the shown scene's
  // chain and starts the blend (time > 0) or applies it, and starts the field camera's legs.
  void StartSettingsBlending(const vrx::Scene* active, float time);
  // The values go to the field's hand-over (Manager::HandOverSceneCamera), which puts them in
  // force on the thread that runs the cameras; without the field the clips apply at once.
  static void HandOverCameraValues(const SceneCameraValues& values);
  // One blend frame at t.
  void LerpSettings(float t);
  // Resolves the rules' scenes while unresolved and rebuilds the controlled scenes' draw flags.
  void UpdateDrawControls();
  // The registry and far-cascade distance casters are registered with; null without either.
  vrx::ShadowCasterRegistry* ShadowCasterCache(float* farCascade);
  // The field's share of a push between two charas; false when the framework's response applies.
  bool PushCharasApart(chara::Actor* a, chara::Actor* b, const vrx::collision::HitResult& hit);

  StaticMeshBatch* staticMeshBatch_ = nullptr;
  graphics::EnvironmentCube* globalLightProbe_ = nullptr;
  // Centre (position) and size (scale) of the box the shadow map covers, and its world box.
  vrx::Transform shadowMapBox;
  vrx::collision::AABB shadowMapBounds;
  // The lighting the probe fades to; a copy, since environments are reloaded under it.
  graphics::ProbeLighting probeSource_{};
  std::atomic<bool> updating_{false};
  bool hasGlobalLightProbe_ = true;
  // The attack ids that made their wall-hit call, the oldest overwritten once all are used.
  static constexpr uint32_t kRecentHitCapacity = 64;
  int32_t recentHitIds_[kRecentHitCapacity] = {};
  uint32_t recentHitCount_ = 0;
  uint32_t recentHitCursor_ = 0;
  // The dt of the latest Update.
  float frameTime_ = 0.0f;
};

}  // namespace tenvo::fieldmap
