// The GPU side of the effects, owned by the effect manager (made by its initialisation, freed by
// its finalisation): the fixed pools of GPU emitter, emitter-instance, trail and trail-draw works,
// the GPU buffers and the ten compute shaders that spawn, simulate, sort, count and draw the
// particles of GPU particle renderers and build the trails' ribbons, and a ring of eight
// read-back slots through which the live particle count comes back without the CPU ever waiting
// on the GPU. The render preparation uploads under the effect manager's recursive lock (which the
// manager lends at initialisation); the scene renderer dispatches once per frame.
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"
#include "core/vfx/vfx_gpu_emitter_instance_work.h"
#include "core/vfx/vfx_gpu_records.h"
#include "core/vfx/vfx_pool.h"
#include "core/vfx/vfx_trail_work.h"
#include "core/math/vrx_random.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class ComputeShader;
class ConstantBuffer;
class GPUBuffer;
class Renderer;
struct MeshDrawContext;
}  // namespace vrx

namespace vrx::vfx {

class Emitter;
class EmitterInstance;
class Manager;

class GPUParticleManager {
 public:
  static constexpr uint32_t kMaxEmitters = 2048;
  static constexpr uint32_t kMaxParticles = 1u << 20;
  static constexpr uint32_t kReadbackSlotCount = 8;
  static constexpr uint32_t kPointCloudVertexCount = 4096;
  static constexpr uint32_t kSeedRandomSeed = 321;
  static constexpr uint32_t kCameraCount = 32;
  static constexpr uint32_t kTrailPointsPerTrail = 64;
  static constexpr uint32_t kTrailVerticesPerTrail = 128;
  // 253 dispatch-argument triples: enough for the 22 stages of the largest sort.
  static constexpr uint32_t kSortArgumentBytes = 3036;
  static constexpr uint32_t kDrawArgumentBytes = 20;
  static constexpr uint32_t kSortBlock = 2048;
  // Frames the device may still have in flight: a released slot index waits longer than this.
  static constexpr uint32_t kFramesInFlight = 3;
  // The compute shaders, in the order they are made.
  enum Shader : uint32_t {
    kShaderInitParticle,
    kShaderUpdateEmitterInstance,
    kShaderUpdateParticle,
    kShaderSortSetup,
    kShaderSortPre,
    kShaderSortOuter,
    kShaderSortInner,
    kShaderCountParticle,
    kShaderBuildDrawArgs,
    kShaderGenerateTrailMesh,
    kShaderCount
  };
  struct ShaderInfo {
    const char* name;
    uint32_t threads;  // per group, as compiled
  };
  static const ShaderInfo kShaders[kShaderCount];

  // E: the emitter-instance capacity, at most 2048.
  static uint32_t ComputeEmitterCapacity(uint32_t emitterInstances);
  // P: the smallest power of two not below the request, at most 2^20 (1 for a request of 0 or 1).
  static uint32_t ComputeParticleCapacity(uint32_t requested);

  GPUParticleManager() = default;
  ~GPUParticleManager() { Finalize(); }
  GPUParticleManager(const GPUParticleManager&) = delete;
  GPUParticleManager& operator=(const GPUParticleManager&) = delete;

  // The capacities and pools, guarded by `mutex`; with a render device also the buffers (zeroed,
  // in their fixed order) and the compute shaders. False without memory for a pool.
  bool Initialize(uint32_t emitterInstances, uint32_t requestedParticles, uint32_t trailCapacity,
                  plat::RecursiveMutex* mutex);
  // Returns every work, frees the pools, the read-back slots, the shaders and the buffers.
  void Finalize();

  uint32_t GetEmitterCapacity() const { return emitterCapacity_; }
  uint32_t GetParticleCapacity() const { return particleCapacity_; }
  uint32_t GetLiveParticleCount() const { return liveParticles_; }
  // Set from outside by tests of the spawn acceptance.
  void SetLiveParticleCount(uint32_t count) { liveParticles_ = count; }

  // Works ----------------------------------------------------------------------------------------
  // A free emitter-instance work, live from then on; null, logged, when none is left.
  GPUEmitterInstanceWork* AllocateEmitterInstanceWork();
  // The emitter's work with one more reference, or a free one for it; null, logged, when none is
  // left.
  GPUEmitterWork* AcquireEmitterWork(Emitter* emitter);
  // Drops a reference; the last frees the work at once and the emitter forgets it.
  void ReleaseEmitterWork(GPUEmitterWork* work);
  // An emitter's data going away while instances still hold its work: the work forgets the emitter,
  // so that the instances' later release does not write into the freed data.
  void DetachEmitter(Emitter* emitter);
  // The work leaves the live works for the pending ones (its slot may still be read by frames in
  // flight); a pointer the pool did not hand out, or a pending one, changes nothing.
  void ReleaseEmitterInstanceWork(GPUEmitterInstanceWork* work);
  // Pending works count a frame when a dispatch ran since the last call, no particle lives, or
  // `force`; one that waited more than kFramesInFlight frames (or any, forced) is free again.
  void RecycleEmitterInstanceWorks(bool force);
  uint32_t GetLiveEmitterWorkCount() const { return emitterPool_.GetInUse(); }
  uint32_t GetEmitterInstanceWorksInUse() const { return instancePool_.GetInUse(); }

  // A free GPU trail work for the particle of `renderer`, counted live; null, logged, when every
  // work is taken.
  GPUTrailWork* AllocateTrailWork(const module::TrailRenderer* renderer, Particle* particle);
  // Back to the free works; a pointer the pool did not hand out changes nothing.
  void ReleaseTrailWork(GPUTrailWork* work);
  uint32_t GetLiveTrailCount() const { return trailPool_.GetInUse(); }
  uint32_t GetTrailCapacity() const { return trailPool_.GetCapacity(); }
  // Back to the free draw arguments (an emitter instance's, each render preparation); a pointer
  // the pool did not hand out changes nothing.
  void ReleaseTrailDrawArgs(TrailDrawArgs* args);
  uint32_t GetTrailDrawArgsInUse() const { return drawArgsPool_.GetInUse(); }

  // Frame ----------------------------------------------------------------------------------------
  // The render preparation's upload, under the lock: the read-back, the `emitters` and
  // `emitter_instances` records, the common constants with a read-back slot for this frame's
  // dispatch (the init shader once), and the camera records of `manager`'s slots.
  void PrepareFrame(Renderer* renderer, Manager& manager);
  // The trails' upload and ribbon mesh, under the lock; nothing without a live trail. Every trail
  // slot's record and the points of the live ones (n = the CPU points, at most the renderer's
  // point_count, tail first); a trail of more than three points hands its particle's emitter
  // instance a draw of (2n - 2) x subdiv_count vertices, at most its 128; then the mesh shader.
  void UpdateTrails(Renderer* renderer);
  // Resets, simulation, sort, count and draw arguments of one frame; nothing without a read-back
  // slot taken and not yet dispatched.
  void Dispatch(Renderer* renderer, Manager& manager);
  // Binds the common resources and runs one shader, directly with `groups` x 1 x 1 groups or,
  // with `arguments`, indirectly from it at `argumentsOffset`.
  void DispatchShader(Renderer* renderer, uint32_t shader, uint32_t groups, GPUBuffer* arguments,
                      uint32_t argumentsOffset, GPUBuffer* counts);
  // The kind-4 shader over the scene textures into the point-cloud vertices; logged without one.
  void GeneratePointCloud(Renderer* renderer, Manager& manager);
  // The kind-5 shader over the particles.
  void RunCustomCompute(Renderer* renderer, Manager& manager);
  // One indirect instanced draw of the emitter instance's particles with its mesh's first part.
  void DrawParticles(MeshDrawContext& context, EmitterInstance& emitterInstance);
  // Draws the emitter instance's trails of this frame as triangle strips read from the ribbon
  // vertices, with its renderer's material (the override one first); none, logged, when a texture
  // of the material is missing.
  void DrawTrails(MeshDrawContext& context, EmitterInstance& emitterInstance);

  // Asked for by an emitter instance whose Position module spawns on the scene's points.
  void RequestPointCloud() { pointCloudRequested_ = true; }
  bool WasDispatched() const { return dispatched_; }
  void ClearDispatched() { dispatched_ = false; }

  // The buffers, for the draws and for tests; null without a render device.
  struct Buffers {
    GPUBuffer* emitters = nullptr;
    GPUBuffer* emitterInstances = nullptr;
    GPUBuffer* particles = nullptr;
    GPUBuffer* particleHeaders = nullptr;
    GPUBuffer* trails = nullptr;
    GPUBuffer* trailPoints = nullptr;
    GPUBuffer* trailVertices = nullptr;
    GPUBuffer* pointCloudVertices = nullptr;
    GPUBuffer* particleCounts2 = nullptr;
    GPUBuffer* zero16 = nullptr;
    GPUBuffer* staging = nullptr;
    GPUBuffer* sortArguments = nullptr;
    GPUBuffer* drawArguments = nullptr;
    GPUBuffer* drawArgumentsZero = nullptr;
    GPUBuffer* instanceOffsets = nullptr;
    GPUBuffer* particleRanges = nullptr;
    GPUBuffer* particleRangesZero = nullptr;
    GPUBuffer* cameraParams = nullptr;
    ConstantBuffer* common = nullptr;
    ConstantBuffer* sortLocal = nullptr;
    ConstantBuffer* drawConstant = nullptr;
    ConstantBuffer* trailLocal = nullptr;
  };
  const Buffers& GetBuffers() const { return buffers_; }
  GPUBuffer* GetReadbackCounts(uint32_t slot) const { return slot < kReadbackSlotCount ? slots_[slot].counts : nullptr; }

 private:
  // The matrices a slot's camera record is made from: view, view inverse, projection and
  // projection inverse of the world and then the screen view, and the world's view-projection.
  struct CameraSources {
    vmath::Matrix4 matrices[9];
  };
  struct ReadbackSlot {
    GPUBuffer* counts = nullptr;
    DispatchLabel label;
    bool dispatched = false;
  };

  void CreateBuffers();
  void ReleaseBuffers();
  void UploadEmitters(Renderer* renderer);
  void UploadEmitterInstances(Renderer* renderer, Manager& manager);
  void UploadCameras(Renderer* renderer, Manager& manager);
  void ReadBack(Renderer* renderer);
  // The sort of step 7 of Dispatch.
  void DispatchSort(Renderer* renderer);
  // Step 3 of UpdateTrails for one live trail: its record, its points and its draw.
  void UploadTrail(GPUTrailWork& work, GPUTrailParams* records, GPUTrailPoint* points);
  void DispatchTrailMesh(Renderer* renderer);

  plat::RecursiveMutex* mutex_ = nullptr;
  uint32_t emitterCapacity_ = 0;
  uint32_t particleCapacity_ = 0;
  uint32_t trailCapacity_ = 0;
  WorkPool<GPUEmitterWork> emitterPool_;
  WorkPool<GPUEmitterInstanceWork> instancePool_;
  WorkPool<GPUTrailWork> trailPool_;
  WorkPool<TrailDrawArgs> drawArgsPool_;
  Buffers buffers_;
  ReadbackSlot slots_[kReadbackSlotCount];
  // Slot indices taken for a dispatch, oldest first; the rest are free.
  uint32_t busy_[kReadbackSlotCount] = {};
  uint32_t busyCount_ = 0;
  // Emitter-instance works released and still waiting out the frames in flight.
  uint32_t pendingCount_ = 0;
  ComputeShader* shaders_[kShaderCount] = {};
  uint32_t liveParticles_ = 0;
  // The seed of each frame's dispatch comes from a generator of the render side's own: the frames
  // that dispatch follow the read-back, whose pace is the device's, and a draw from the effects'
  // generator there would move every spawn and lifetime the update draws after it.
  MersenneTwister seedRandom_{kSeedRandomSeed};
  bool initShaderRun_ = false;
  bool emittersDirty_ = false;
  bool instancesDirty_ = false;
  bool readbackPending_ = false;
  bool dispatched_ = false;
  bool pointCloudRequested_ = false;
  // The camera records of the last upload, what they were made from, and the slots they filled.
  GPUCameraParams cameraRecords_[kCameraCount] = {};
  CameraSources cameraSources_[kCameraCount];
  uint32_t cameraSlotsFilled_ = 0;
  bool camerasUploaded_ = false;
};

}  // namespace vrx::vfx
