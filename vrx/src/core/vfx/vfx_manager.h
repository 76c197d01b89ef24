// The framework's visual-effect singleton: the registry of loaded effect data, the fixed pools of
// every run-time effect object (instances, emitter instances, particles, trail works, lights), the
// live instances and their per-frame step, the module-type registry's rows, and the registries
// the game fills (render layers, camera slots, collision groups, sound categories). The
// application creates it in its constructor and destroys it in its destructor; the game
// configures it at its initialisation and finalises it at shut-down. One recursive lock guards
// all effect state; the instance, emitter and module code re-enters it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/audio/engine/audio.h"
#include "core/graphics/light.h"
#include "core/vfx/vfx_data.h"
#include "core/vfx/vfx_gpu_particle_manager.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_pool.h"
#include "core/vfx/vfx_render_types.h"
#include "core/vfx/vfx_trail_work.h"
#include "core/templates/vrx_array.h"
#include "core/thread/vrx_clock.h"
#include "core/math/vrx_random.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"
#include "platform/plat_sync.h"

namespace vrx {
namespace collision {
struct HitResult;
}  // namespace collision
class Camera;
class ComputeShader;
class ConstantBuffer;
class Material;
class Mesh;
class MeshInstance;
class MaterialInstance;
class Model;
class Renderer;
class ResourceBase;
class SceneElementsAccumulator;
class Texture;
}  // namespace vrx

namespace vrx::vfx {

// What an effect shader draws.
enum ShaderKind : int32_t { kShaderBasic = 0, kShaderGpu = 1, kShaderTrail = 2, kShaderDecal = 3, kShaderSplash = 4 };

struct ShaderEntry {
  const char* name = nullptr;
  int32_t kind = kShaderBasic;
};

// The game's configuration: its effect shaders and the nine capacities of the effect pools
// (indexed by Manager::kCapacity...), which default to the engine's own sizes.
struct InitParam {
  static constexpr uint32_t kCapacityCount = 9;
  const ShaderEntry* shaders = nullptr;
  uint32_t shaderCount = 0;
  uint32_t capacities[kCapacityCount] = {300, 1500, 3000, 256, 300, 0x8000, 0, 1000000, 1010000};
};

// An effect's sound request: the play and the game's bus number; the game's play callback gives
// the play id.
struct PlaySeCallbackArgs {
  audio::PlayParam play;
  uint32_t bus = 0;  // the Event module's sound category
  Instance* instance = nullptr;  // the effect that asks
};
using PlaySeCallback = std::function<audio::PlayId(PlaySeCallbackArgs&)>;

// What the game's user callback gets from an Event module of type 2: its "UserParam" string, the
// particle, the module's condition and the hit (null when not a hit).
struct UserEventArgs {
  const char* text = nullptr;
  Particle* particle = nullptr;
  int32_t condition = 0;
  const collision::HitResult* hit = nullptr;
};
using UserEventCallback = std::function<void(const UserEventArgs&)>;

// The name and time of the last sound an Event module of any effect played.
struct LastPlayedSound {
  StaticString<32> name;
  double time = 0.0;
};

class Manager : public Singleton<Manager> {
 public:
  static constexpr uint32_t kMaxShaders = 32;
  static constexpr uint32_t kMaxRenderLayers = 16;
  static constexpr uint32_t kCameraSlotCount = 32;  // slot 0 is the main camera
  // A camera slot's constant buffer: 116 floats.
  static constexpr uint32_t kCameraBufferFloats = 116;
  static constexpr uint32_t kCameraBufferSize = kCameraBufferFloats * 4;
  static constexpr uint32_t kWhiteTextureSize = 32;
  static constexpr uint32_t kCheckerTextureSize = 256;
  static constexpr uint32_t kCheckerSquare = 32;
  // Every layer batch's instance stride.
  static constexpr uint32_t kLayerInstanceStride = 288;
  static constexpr uint32_t kMaxCollisionGroups = 8;
  static constexpr uint32_t kMaxSoundCategories = 16;
  // The generator's seed at construction.
  static constexpr uint32_t kRandomSeed = 123;
  // Registered by Initialize.
  static constexpr int32_t kDefaultCollisionGroup = 0;
  static constexpr int32_t kUnsetSoundCategory = 0xFFFF;

  struct NamedId {
    int32_t id = 0;
    StaticString<64> label;
    uint32_t value = 0;  // a collision group's mask
  };

  Manager();
  // Frees everything Finalize frees.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Takes the configuration: builds the pools, registers the module types (once per run), the
  // default collision group and the unset sound category. False, with a message, when already
  // initialised, when the shaders are missing, too many or unnamed, or without memory for a pool.
  bool Initialize(const InitParam& param);
  // Stops the live instances, frees the effect data, the pools and the registrations; the
  // manager can be initialised again.
  void Finalize();
  bool IsInitialized() const { return initialized_; }

  void SetRenderSize(uint32_t width, uint32_t height, float scaleX, float scaleY);
  // Each registration is refused with a message for a taken id or a full table. A render layer
  // gets a mesh batch sized for the particle capacity.
  bool RegisterRenderLayer(int32_t id, const char* label);
  bool RegisterCollisionGroup(int32_t id, const char* label, uint32_t mask);
  bool RegisterSoundCategory(int32_t id, const char* label);
  // The source camera of a slot (0 to 31); null clears it. False for a slot out of range.
  bool SetCamera(uint32_t slot, Camera* camera);
  Camera* GetCamera(uint32_t slot) const { return slot < kCameraSlotCount ? cameraSlots_[slot].world.camera : nullptr; }
  const CameraSlot& GetCameraSlot(uint32_t slot) const { return cameraSlots_[slot < kCameraSlotCount ? slot : 0]; }
  ConstantBuffer* GetCameraBuffer(uint32_t slot) const {
    return slot < kCameraSlotCount ? cameraBuffers_[slot] : nullptr;
  }
  // Refreshes the world and screen views of every slot that has a source camera.
  void UpdateCameras();
  void SetPlaySeCallback(PlaySeCallback callback) { playSeCallback_ = std::move(callback); }
  const PlaySeCallback& GetPlaySeCallback() const { return playSeCallback_; }
  void SetUserEventCallback(UserEventCallback callback) { userEventCallback_ = std::move(callback); }
  const UserEventCallback& GetUserEventCallback() const { return userEventCallback_; }
  // Shared by every effect so that one sound fired by many particles plays once per interval.
  LastPlayedSound lastPlayedSound;
  // Seconds of a monotonic clock, for the sound interval; a test may lend its own.
  double (*clock)() = &GetTimeSeconds;
  // Whether the game's field camera is the view on screen; the game's camera writes it every
  // frame. Screen-space model particles are then scaled by screenModelScale in x and y.
  bool fieldCameraCurrent = false;
  float screenModelScale = 1.0f;
  // The application's current screen size in pixels, which it writes when it changes: particles
  // of screen-space emitters widen with its aspect.
  uint32_t screenWidth = 1920;
  uint32_t screenHeight = 1080;

  // Per frame before drawing, under the lock: detaches the instances of released data, destroys
  // the emitter instances released since the last call and frees the released data, fills the
  // camera buffers, refills every layer's batch against its slot's camera (taking the layer's
  // opacity for RenderLayer), then prepares the GPU particles' frame.
  void Update(Renderer* renderer);
  // Draws what Update put into a registered layer's batch; takes no lock (the render thread reads
  // only what Update prepared). An unregistered id draws nothing.
  void RenderLayer(Renderer* renderer, int32_t layerId);
  // Dispatches the GPU particles of the live instances, which read the scene textures below.
  void UpdateGpuParticles(Renderer* renderer);

  // By binary search of the id index.
  const RenderLayerInfo* FindRenderLayer(int32_t id) const;
  // The row to change a layer's camera slot or start its opacity tween (which UpdateInstances
  // eases), under GetMutex while the effects run.
  RenderLayerInfo* FindRenderLayer(int32_t id);
  uint32_t GetRenderLayerCount() const { return renderLayerCount_; }

  // Shared render resources ---------------------------------------------------------------------
  // Appends a shape unless the name exists; a mesh (owned from then on) gets a mesh instance.
  void RegisterShape(const char* name, const char* label, Mesh* mesh);
  const Shape* FindShape(const char* name) const;
  uint32_t GetShapeCount() const { return static_cast<uint32_t>(shapes_.GetCount()); }
  const Shape& GetShapeAt(uint32_t index) const { return shapes_[index]; }
  // The configured shaders that loaded, in configuration order.
  const ShaderRow* FindShaderRow(const char* name) const;
  uint32_t GetShaderRowCount() const { return static_cast<uint32_t>(shaderRows_.GetCount()); }
  const ShaderRow& GetShaderRow(uint32_t index) const { return shaderRows_[index]; }
  // The compute shaders of kinds 4 and 5, which the GPU particle manager runs before its
  // simulation.
  ComputeShader* GetGpuPointCloudShader() const { return gpuPointCloudShader_; }
  ComputeShader* GetGpuSecondComputeShader() const { return gpuSecondComputeShader_; }
  // A material instance for the key with one more reference; null without shaders or for a key
  // whose shader row does not exist.
  MaterialInstance* AcquireMaterial(const MaterialKey& key);
  // Drops a reference; the last frees the instance and its material. A pointer the cache does not
  // hold is only logged.
  void ReleaseMaterial(MaterialInstance* instance);
  uint32_t GetMaterialCacheCount() const { return static_cast<uint32_t>(materials_.GetCount()); }
  // The model of the path with one more reference; null when it does not load or has no mesh.
  Model* AcquireModel(const char* path);
  // The mesh instance of a cached model's first mesh; null for a model the cache does not hold.
  MeshInstance* FindModelMeshInstance(const Model* model);
  void ReleaseModel(Model* model);
  uint32_t GetModelCacheCount() const { return static_cast<uint32_t>(models_.GetCount()); }
  // The references of a cached path; 0 when it is not cached.
  int32_t GetModelReferences(const char* path);
  Texture* GetWhiteTexture() const { return whiteTexture_; }
  Texture* GetCheckerTexture() const { return checkerTexture_; }
  // The extra matrix every camera buffer carries (identity).
  vmath::Matrix4 extraMatrix = vmath::Matrix4::Identity();
  const NamedId* FindCollisionGroup(int32_t id) const;
  const NamedId* FindSoundCategory(int32_t id) const;
  uint32_t GetShaderCount() const { return shaderCount_; }
  const ShaderEntry& GetShader(uint32_t index) const { return shaders_[index]; }
  uint32_t GetCapacity(uint32_t index) const { return index < InitParam::kCapacityCount ? capacities_[index] : 0; }

  // The one lock over all effect state, recursive: the collision pass holds it while its hit
  // handlers start effects, and the effect code re-enters it.
  plat::RecursiveMutex& GetMutex() { return mutex_; }

  // The generator of every random value of the effects (start delays, spawn counts, module
  // ranges), seeded with kRandomSeed. A test may lend its own; null gives the manager's back.
  MersenneTwister& GetRandom() { return *random_; }
  void SetRandom(MersenneTwister* source) { random_ = source != nullptr ? source : &ownRandom_; }

  // Effect data and instances -------------------------------------------------------------------
  // Indices into InitParam::capacities.
  static constexpr uint32_t kCapacityInstances = 0;
  static constexpr uint32_t kCapacityEmitterInstances = 1;
  static constexpr uint32_t kCapacityParticles = 2;
  static constexpr uint32_t kCapacityTrailWorks = 3;
  static constexpr uint32_t kCapacityLights = 4;  // of each kind, point and spot
  static constexpr uint32_t kCapacityGpuParticles = 5;
  static constexpr uint32_t kCapacityUserDataSize = 6;
  static constexpr uint32_t kCapacityAutoIdFirst = 7;
  static constexpr uint32_t kCapacityAutoIdLast = 8;
  // ReleaseData results.
  static constexpr int32_t kReleaseFreed = 0;
  static constexpr int32_t kReleaseReferenced = 1;
  static constexpr int32_t kReleaseUnknown = 2;
  static constexpr int32_t kReleasePersistent = 3;
  // LoadData flag: the data stays until a forced release.
  static constexpr uint32_t kLoadPersistent = 1;

  // The file of an effect named by stored data or a script: "vfx/<name>.vfx". False, logged, for a
  // name that fails the data-path check or does not fit.
  static bool MakeDataPath(const char* name, StaticString<160>& path);
  // Registers the effect file `path` under `id` (0: the lowest free automatic id, or the id of a
  // load of the same path), one more reference when already registered. The file is read outside
  // the lock; when another thread registered the same data meanwhile, that record gains the
  // reference. 0 on failure, logged.
  uint32_t LoadData(const char* path, uint32_t id, uint32_t flags);
  // Drops one reference; at zero the live instances of the data are marked released and the
  // record waits for FlushReleasedData.
  int32_t ReleaseData(uint32_t id, bool force = false);
  // Frees the data whose last reference went, then hands the queued resources back to the
  // resource cache when its lock is free at once (else they wait for a later call).
  void FlushReleasedData();
  // A resource (a renderer module's texture) to hand back to the resource cache at the next
  // FlushReleasedData.
  void QueueResourceRelease(ResourceBase* resource);
  uint32_t GetReleasedDataCount() const { return static_cast<uint32_t>(releasedData_.GetCount()); }
  uint32_t GetQueuedReleaseCount() const { return static_cast<uint32_t>(queuedReleases_.GetCount()); }
  // An unplayed instance of the data from the pool; null for unknown data or (logged) an empty
  // pool.
  Instance* CreateInstance(uint32_t id);
  // The CreateInstance calls since start-up whose id named no data, and the id of the last one:
  // what a watcher (the play journal) reports as effects the content lacks. Read from any thread.
  uint64_t GetMissingDataRequests() const { return missingDataRequests_.load(std::memory_order_relaxed); }
  uint32_t GetLastMissingDataId() const { return lastMissingDataId_.load(std::memory_order_relaxed); }
  // Stops the instance and returns it to the pool; null or a foreign pointer does nothing.
  void DestroyInstance(Instance* instance);
  // Gives the renderer of the instance's emitters named `emitter` an override material instance
  // whose first texture is `texture` (dropping one made before), under the lock. True when a
  // renderer took it; the instance then holds its own materials until it stops.
  bool ReplaceEmitterTexture(Instance* instance, const char* emitter, Texture* texture);
  // False only for registered data that is not ready yet.
  bool IsDataReady(uint32_t id);
  uint32_t GetDataCount() const { return static_cast<uint32_t>(data_.GetCount()); }
  // The live effect instances, in the order they were created or added: the pool's, and those
  // their owner adds (not owned). AddInstance is false when there is no room.
  bool AddInstance(Instance* instance);
  void RemoveInstance(Instance* instance);
  const Array<Instance*>& GetInstances() const { return instances_; }
  uint64_t GetInstanceCount() const { return instances_.GetCount(); }
  // Calls fn with the live instances, oldest first, until it returns false; true when every
  // instance was visited.
  bool ForEachInstance(const std::function<bool(Instance*)>& fn);
  // Sets the play speed of every live instance of the group.
  void SetPlaySpeedByGroupID(uint32_t group, float speed);
  // The in-game frame: `camera` becomes the main camera (slot 0) and the camera slots are
  // refreshed, so that this frame's particles face this frame's camera; every render layer's
  // opacity tween moves by dt; then every live instance whose data is still registered takes its
  // step of dt (Instance::Step), and one whose data was released lets go of its emitters.
  void UpdateInstances(float dt, Camera* camera);
  // Lets the visible effects add their lights and models to the frame's accumulator: for every
  // live instance that is not hidden and whose alpha is above 0, the modules with type flag
  // 0x800000 of its shown emitters whose draw alpha is above 0.
  void AccumulateInstances(SceneElementsAccumulator* accumulator);
  // Appends the collider of every particle of the live instances' emitters that has one.
  void GatherParticleColliders(Array<Collider*>& colliders);

  // The pools of the run-time works. Each take logs the work's message and yields null when the
  // pool is empty. An emitter instance goes back in two steps: released, it keeps its particles
  // until the next Update, which destroys it (its pooled particles returned) and frees it.
  EmitterInstance* AllocateEmitterInstance();
  void ReleaseEmitterInstance(EmitterInstance* emitter);
  void DestroyReleasedEmitterInstances();
  Particle* AllocateParticle();
  // Releases the particle's works (Particle::Release), raises its generation and returns it; a
  // particle this pool did not hand out is left alone.
  void ReleaseParticle(Particle* particle);
  TrailWork* AllocateTrailWork();
  void ReleaseTrailWork(TrailWork* work);
  // Kind kLightPoint or kLightSpot, with the light's defaults; null for another kind.
  Light* AllocateLight(int32_t kind);
  void ReleaseLight(Light* light);
  uint32_t GetEmitterInstancesInUse() const { return emitterPool_.GetInUse(); }
  uint32_t GetParticlesInUse() const { return particlePool_.GetInUse(); }
  uint32_t GetTrailWorksInUse() const { return trailPool_.GetInUse(); }
  uint32_t GetLightsInUse() const { return pointLightPool_.GetInUse() + spotLightPool_.GetInUse(); }
  uint32_t GetInstancesInUse() const { return instancePool_.GetInUse(); }
  // The GPU side: made with the pools, under the same lock.
  GPUParticleManager& GetGPUParticleManager() { return gpuParticles_; }

  // The effect ambient colour (r, g, b, a); the root scene writes its environment's value every
  // frame.
  float ambientColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // What effect shaders sample of the scene (depth and G-buffer images) and the sampler states
  // they sample with; the scene renderer sets them around each draw and clears them after. Not
  // owned.
  static constexpr uint32_t kSceneTextureCount = 4;
  Texture* sceneTextures[kSceneTextureCount] = {};
  uint32_t sceneSamplers[kSceneTextureCount] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

  uint32_t renderWidth = 0;
  uint32_t renderHeight = 0;
  float renderScaleX = 1.0f;
  float renderScaleY = 1.0f;
  // 0 normal; 3 on handheld devices.
  int32_t qualityLevel = 0;
  // The bit of an emitter's platform flags that lets its emitter instances be made here.
  uint32_t platformIndex = 0;

 private:
  // What LoadData does with a path and an id under the lock.
  enum class Claim { kShared, kRefused, kNew };

  static const NamedId* Find(const NamedId* table, uint32_t count, int32_t id);
  // The pools of Initialize and their release (Finalize and the destructor).
  bool CreatePools();
  void ReleasePools();
  void RegisterModuleTypes();
  Data* FindData(uint32_t id) const;
  // A reference to the data of that path or id (kShared, `id` set), a refusal (logged), or the
  // id a new record takes (kNew); the caller holds the lock.
  Claim ClaimData(uint32_t pathHash, uint32_t& id);
  void FreeAllData();
  // Hands the queued resources to the resource cache; `wait` takes its lock even when busy.
  void ReleaseQueuedResources(bool wait);

  // The render half of Initialize and Finalize: shapes, shaders, textures, cameras and their
  // buffers, the default layer; and the release of all of it with the layers and caches.
  void InitializeRender();
  void FinalizeRender();
  void LoadShaders();
  void CreateTextures();
  // Writes one slot's buffer; the caller holds the lock.
  void WriteCameraBuffer(Renderer* renderer, uint32_t slot);
  void FillLayers(Renderer* renderer);

  struct MaterialEntry {
    MaterialKey key;
    Material* material = nullptr;
    MaterialInstance* instance = nullptr;
    int32_t references = 0;
  };
  struct ModelEntry {
    StaticString<32> path;
    Model* model = nullptr;
    MeshInstance* meshInstance = nullptr;
    int32_t references = 0;
  };
  struct LayerIndex {
    int32_t id = 0;
    uint32_t row = 0;
  };

  static bool Register(NamedId* table, uint32_t& count, uint32_t capacity, int32_t id, const char* label,
                       uint32_t value, const char* what);

  bool initialized_ = false;
  ShaderEntry shaders_[kMaxShaders];
  uint32_t shaderCount_ = 0;
  uint32_t capacities_[InitParam::kCapacityCount] = {};
  RenderLayerInfo renderLayers_[kMaxRenderLayers];
  LayerIndex layerIndex_[kMaxRenderLayers];  // sorted by id
  uint32_t renderLayerCount_ = 0;
  Array<Shape> shapes_;
  Array<ShaderRow> shaderRows_;
  ComputeShader* gpuPointCloudShader_ = nullptr;
  ComputeShader* gpuSecondComputeShader_ = nullptr;
  Array<MaterialEntry*> materials_;
  Array<ModelEntry*> models_;
  Texture* whiteTexture_ = nullptr;
  Texture* checkerTexture_ = nullptr;
  CameraSlot cameraSlots_[kCameraSlotCount];
  Camera screenCameras_[kCameraSlotCount];
  ConstantBuffer* cameraBuffers_[kCameraSlotCount] = {};
  // What each camera buffer was last given, while it holds that.
  float cameraBufferContents_[kCameraSlotCount][kCameraBufferFloats] = {};
  bool cameraBufferFilled_[kCameraSlotCount] = {};
  NamedId collisionGroups_[kMaxCollisionGroups];
  uint32_t collisionGroupCount_ = 0;
  NamedId soundCategories_[kMaxSoundCategories];
  uint32_t soundCategoryCount_ = 0;
  PlaySeCallback playSeCallback_;
  UserEventCallback userEventCallback_;
  plat::RecursiveMutex mutex_;
  MersenneTwister ownRandom_{kRandomSeed};
  MersenneTwister* random_ = &ownRandom_;

  Array<Data*> data_;          // in the order of registration
  Array<Data*> releasedData_;  // no reference left; freed by FlushReleasedData
  Array<ResourceBase*> queuedReleases_;
  WorkPool<Instance> instancePool_;
  WorkPool<EmitterInstance> emitterPool_;
  Array<EmitterInstance*> releasedEmitters_;
  WorkPool<Particle> particlePool_;
  WorkPool<TrailWork> trailPool_;
  WorkPool<PointLight> pointLightPool_;
  WorkPool<SpotLight> spotLightPool_;
  GPUParticleManager gpuParticles_;
  uint8_t* userDataBlock_ = nullptr;
  std::atomic<uint64_t> missingDataRequests_{0};
  std::atomic<uint32_t> lastMissingDataId_{0};
  uint32_t autoIdFirst_ = 1000000;
  uint32_t autoIdLast_ = 1010000;
  Array<Instance*> instances_;
};

}  // namespace vrx::vfx
