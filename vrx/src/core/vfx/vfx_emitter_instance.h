// The running emitter: one emitter of a playing effect inside its instance. It keeps the emitter's
// clock (start delay, cycle, loop), spawns particles through the emitter's Spawn module and runs
// them, places itself at the effect's transform or at the particle that spawned it, decides when
// it has ended, and is the one draw entry of renderers that draw a whole emitter at once. Emitter
// instances come from the effect manager's pool and go back to it in two steps (released, then
// destroyed at the next render preparation).
#pragma once

#include <cstdint>

#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Camera;
class DAGNode;
class MeshInstance;
}  // namespace vrx

namespace vrx::vfx {

class Emitter;
class Instance;
class Manager;
class Particle;
struct GPUEmitterInstanceWork;
struct RenderLayerInfo;
struct TrailDrawArgs;

class EmitterInstance : public MeshBatchRendererInterface {
 public:
  // Bits of flags. Spawn-now asks the Spawn module for a burst whatever its interval says.
  static constexpr uint32_t kFlagSpawnNow = 0x1;
  static constexpr uint32_t kFlagDetached = 0x2;  // its parent particle has ended
  static constexpr uint32_t kFlagStopped = 0x4;   // spawns no more
  static constexpr uint32_t kFlagEndParticlesAtOnce = 0x8;  // with kFlagStopped
  static constexpr uint32_t kFlagHidden = 0x20000;  // set by its owner: left out of the frame's lights and models

  EmitterInstance() { Reset(); }
  EmitterInstance(const EmitterInstance&) = delete;
  EmitterInstance& operator=(const EmitterInstance&) = delete;
  ~EmitterInstance() override { Destroy(); }

  // Back to the state of a fresh emitter instance, for its reuse from the effect manager's pool.
  void Reset();
  // Sets the particle (and the node of its model) the emitter instance follows, remembering the
  // particle's generation so a re-pooled particle is never followed.
  void SetParent(Particle* particle, DAGNode* node);
  // The parent particle while it is the one this emitter instance was made for; null otherwise.
  Particle* GetLiveParentParticle() const;
  // One frame of dt seconds: clock, particles, spawning; false once it has ended.
  bool Update(float dt);
  // The world matrix (from the layer camera, the instance's parent transform or the parent
  // particle) and the rotation inverse.
  void UpdateTransform();
  // The alpha renderers multiply into what they draw: layer opacity x the instance's alpha x the
  // alpha factor.
  float GetDrawAlpha() const;
  // Runs the Event modules' stop events for each live particle.
  void FireStopEvents();
  // Hands this frame's trail draw arguments back to the GPU particle manager of `manager` (by
  // default its instance's).
  void ReleaseTrailDrawArgs() { ReleaseTrailDrawArgs(GetManager()); }
  void ReleaseTrailDrawArgs(Manager* manager);
  // Destroys the ended and then the live particles (back to the pool of `manager`, by default its
  // instance's), the trail draw arguments and the GPU work, and forgets the instance.
  void Destroy() { Destroy(GetManager()); }
  void Destroy(Manager* manager);
  // Whether its emitter repeats its cycle: the emitter's loop flag or its Spawn module's is_loop
  // (an instance's Stop(1) releases these).
  bool IsLooping() const;

  // The draw entry of renderers that draw the whole emitter instance at once.
  float GetSortDepth() override { return sortDepth; }
  // The view depth of the bounds' centre (0 for empty bounds), seen through the screen view of the
  // layer's camera slot for a screen-space emitter.
  void UpdateSortDepth(const Camera& camera) override;
  const BoundingBox* GetBounds() override { return &bounds; }
  bool GetShadowBounds(BoundingBox*) override { return false; }
  // False for a screen-space emitter.
  bool IsCullEnabled() override;
  bool IsPassEnabled(uint32_t subPass) override { return subPass == 1; }
  void UpdateGPUBuffer(Renderer*) override {}
  // The renderer module's DrawEmitterInstance.
  void Draw(MeshDrawContext& context, uint32_t boneSlot, uint32_t instanceSlot, uint32_t constantSlot) override;

  Instance* instance = nullptr;
  const Emitter* emitter = nullptr;  // null for one its owner filled
  Particle* parentParticle = nullptr;  // the particle a child emitter follows, or null
  DAGNode* parentNode = nullptr;  // the node of that particle's model it follows instead, or null
  GPUEmitterInstanceWork* gpuWork = nullptr;  // set when its renderer runs it on the GPU
  uint32_t flags = kFlagSpawnNow;
  // What the render preparation's walks read of every emitter instance each frame sits together
  // from here, on one or two cache lines after the fields above.
  // The render layer its renderer draws in: the id, and the registered row or null.
  int32_t layerId = 0;
  const RenderLayerInfo* layer = nullptr;
  MeshInstance* meshInstance = nullptr;  // what its particles draw, set by the renderer
  float alpha = 1.0f;  // its alpha factor: a child's follows its parent particle
  uint32_t pendingSpawnCount = 0;  // a burst held back by its delay
  Array<Particle*> particles;  // live: updated and drawn
  Array<TrailDrawArgs*> trailDrawArgs;  // this frame's GPU trail draws
  float cycleLength = 1.0f;  // seconds, the emitter's duration
  float startDelay = 0.0f;  // seconds before the first cycle
  float spawnTimer = 0.0f;  // seconds until the held-back burst
  // Seconds into the current cycle, now and at the previous update.
  float elapsed = 0.0f;
  float previousElapsed = 0.0f;
  vmath::Matrix4 worldMatrix = vmath::Matrix4::Identity();
  // The inverse of the world matrix's rotation with the scale removed.
  vmath::Matrix3 rotationInverse = vmath::Matrix3::Identity();
  // The world matrix rotationInverse was last derived from: while it holds still, so does the
  // inverse.
  vmath::Matrix4 rotationSource = vmath::Matrix4::Identity();
  bool rotationSourceValid = false;
  // Its pose relative to the effect, frozen when the parent particle ended.
  vmath::Matrix4 detachedMatrix = vmath::Matrix4::Identity();
  // Its pose in the frame of the parent particle (or node) it follows: an Event module places a
  // child at the point and normal of the hit that started it.
  vmath::Matrix4 localMatrix = vmath::Matrix4::Identity();
  Array<Particle*> endedParticles;  // destroyed at the next update
  BoundingBox bounds;  // set only for GPU emitter instances
  float sortDepth = 0.0f;
  StaticString<32> name;  // from the emitter's data
  // 1 places particles in the world (the emitter's space 1), so a shift of the world moves them
  // through offsetRecord (or one by one without it).
  int32_t dataMode = 0;
  vmath::Vector3* offsetRecord = nullptr;  // not owned; null for none
  // The parent particle's generation when it was set, and its emitter's flags (the frame a
  // detached child keeps its pose in).
  uint32_t parentGeneration = 0;
  uint32_t parentEmitterFlags = 0;

 private:
  // Step 4 of Update: detaches from an ended or re-pooled parent particle, or takes over its alpha.
  void FollowParentParticle();
  void UpdateTransformFromInstance();
  void Spawn(float dt);
  // The particles a burst of `count` takes from the pool, each run through its spawn sequence.
  void SpawnParticles(uint32_t count);
  // Whether particles (or GPU particles) are left.
  bool HasSomethingLeft() const;
  Manager* GetManager() const;
};

// The world matrix of an emitter instance placed at parent matrix `parent` with emitter flags
// `flags`: the parent's translation (none with 0x8), and its axes as they are (0x10 and 0x20),
// normalised (0x10), as a diagonal of their lengths (0x20) or the identity's (neither).
vmath::Matrix4 ComposeEmitterMatrix(const vmath::Matrix4& parent, uint32_t flags);

}  // namespace vrx::vfx
