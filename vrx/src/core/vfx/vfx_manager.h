// The framework's visual-effect singleton: effect data, instances and their rendering. The
// application creates it in its constructor and destroys it in its destructor; the game
// configures it at its initialisation (shaders, capacities, render layers, camera slots,
// collision groups, sound categories) and finalises it at shut-down. Effect data and instances
// arrive with the effect subsystem; until then no instance exists, so the per-frame update, the
// GPU particles and the layer rendering have nothing to step or draw.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/audio/audio.h"
#include "core/vfx/vfx_data.h"
#include "core/vfx/vfx_instance.h"
#include "core/vrx_array.h"
#include "core/vrx_singleton.h"
#include "core/vrx_string.h"
#include "platform/plat_sync.h"

namespace vrx {
class Camera;
class Renderer;
class Texture;
}  // namespace vrx

namespace vrx::vfx {

// What an effect shader draws.
enum ShaderKind : int32_t { kShaderBasic = 0, kShaderGpu = 1, kShaderTrail = 2, kShaderDecal = 3, kShaderSplash = 4 };

struct ShaderEntry {
  const char* name = nullptr;
  int32_t kind = kShaderBasic;
};

// The game's configuration: its effect shaders and the nine capacities of the effect pools.
struct InitParam {
  static constexpr uint32_t kCapacityCount = 9;
  const ShaderEntry* shaders = nullptr;
  uint32_t shaderCount = 0;
  uint32_t capacities[kCapacityCount] = {};
};

// An effect's sound request: the play and the game's bus number; the game's play callback gives
// the play id.
struct PlaySeCallbackArgs {
  audio::PlayParam play;
  uint32_t bus = 0;
};
using PlaySeCallback = std::function<audio::PlayId(PlaySeCallbackArgs&)>;

class Manager : public Singleton<Manager> {
 public:
  static constexpr uint32_t kMaxShaders = 32;
  static constexpr uint32_t kMaxRenderLayers = 16;
  static constexpr uint32_t kCameraSlotCount = 9;  // slot 0 is the main camera
  static constexpr uint32_t kMaxCollisionGroups = 8;
  static constexpr uint32_t kMaxSoundCategories = 16;

  struct NamedId {
    int32_t id = 0;
    StaticString<64> label;
    uint32_t value = 0;  // a collision group's mask
  };

  Manager() = default;
  // Frees the effect data and the instance pool still held.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Takes the configuration. False, with a message, when already initialised or when the
  // shaders are missing, too many or unnamed.
  bool Initialize(const InitParam& param);
  // Drops the configuration and the registrations; the manager can be initialised again.
  void Finalize();
  bool IsInitialized() const { return initialized_; }

  void SetRenderSize(uint32_t width, uint32_t height, float scaleX, float scaleY);
  // Each registration is refused with a message for a taken id or a full table.
  bool RegisterRenderLayer(int32_t id, const char* label);
  bool RegisterCollisionGroup(int32_t id, const char* label, uint32_t mask);
  bool RegisterSoundCategory(int32_t id, const char* label);
  // Slots 0 to 8; null clears a slot. False for a slot out of range.
  bool SetCamera(uint32_t slot, Camera* camera);
  Camera* GetCamera(uint32_t slot) const { return slot < kCameraSlotCount ? cameras_[slot] : nullptr; }
  void SetPlaySeCallback(PlaySeCallback callback) { playSeCallback_ = std::move(callback); }
  const PlaySeCallback& GetPlaySeCallback() const { return playSeCallback_; }
  // Whether the game's field camera is the view on screen; the game's camera writes it every
  // frame.
  bool fieldCameraCurrent = false;

  // Per frame before drawing: prepares the draw data of the live instances.
  void Update(Renderer* renderer);
  // Draws the live instances of a registered render layer.
  void RenderLayer(Renderer* renderer, int32_t layerId);
  // Steps the GPU particles of the live instances, which read the scene textures below.
  void UpdateGpuParticles(Renderer* renderer);

  const NamedId* FindRenderLayer(int32_t id) const;
  uint32_t GetRenderLayerCount() const { return renderLayerCount_; }
  const NamedId* FindCollisionGroup(int32_t id) const;
  const NamedId* FindSoundCategory(int32_t id) const;
  uint32_t GetShaderCount() const { return shaderCount_; }
  const ShaderEntry& GetShader(uint32_t index) const { return shaders_[index]; }
  uint32_t GetCapacity(uint32_t index) const { return index < InitParam::kCapacityCount ? capacities_[index] : 0; }

  // Held by the game's effect step and by the scene's collision pass while it uses particle
  // colliders.
  plat::Mutex& GetMutex() { return mutex_; }

  // Effect data and instances -------------------------------------------------------------------
  // Indices into InitParam::capacities.
  static constexpr uint32_t kCapacityInstances = 0;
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
  // load of the same path), one more reference when already registered. 0 on failure, logged.
  uint32_t LoadData(const char* path, uint32_t id, uint32_t flags);
  // Drops one reference; at zero the data goes and its live instances are marked released.
  int32_t ReleaseData(uint32_t id, bool force = false);
  // An unplayed instance of the data from the pool; null for unknown data or (logged) an empty
  // pool.
  Instance* CreateInstance(uint32_t id);
  // Stops the instance and returns it to the pool; null or a foreign pointer does nothing.
  void DestroyInstance(Instance* instance);
  // Gives every render module of the instance's emitters named `emitter` a material instance
  // whose first texture is `texture` (dropping one made before), under the mutex. True when a
  // module took it; the instance then holds its own materials until it is destroyed.
  bool ReplaceEmitterTexture(Instance* instance, const char* emitter, Texture* texture);
  // False only for registered data that is not ready yet; searched under the registry lock.
  bool IsDataReady(uint32_t id);
  uint32_t GetDataCount() const { return static_cast<uint32_t>(data_.GetCount()); }
  // The live effect instances, in the order they were created or added: the pool's, and those
  // their owner adds (not owned); AddInstance and RemoveInstance take the registry lock, and the
  // instances are stepped and walked under the mutex. AddInstance is false when there is no room.
  bool AddInstance(Instance* instance);
  void RemoveInstance(Instance* instance);
  const Array<Instance*>& GetInstances() const { return instances_; }
  uint64_t GetInstanceCount() const { return instances_.GetCount(); }
  // Sets the play speed of every live instance of the group.
  void SetPlaySpeedByGroupID(uint32_t group, float speed);
  // The in-game frame, with the mutex held: `camera` becomes the main camera (slot 0), then every
  // live instance takes its step of dt (Instance::Step).
  void UpdateInstances(float dt, Camera* camera);
  // Calls fn with the collider of every particle of the live instances that has one; the caller
  // holds the mutex.
  void ForEachParticleCollider(const std::function<void(Collider*)>& fn) const;

  // The effect ambient colour (r, g, b, a); the root scene writes its environment's value every
  // frame.
  float ambientColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // What effect shaders sample of the scene (depth and G-buffer images) and the sampler states
  // they sample with; the scene renderer sets them around each draw and clears them after. Not
  // owned.
  static constexpr uint32_t kSceneTextureCount = 3;
  Texture* sceneTextures[kSceneTextureCount] = {};
  uint32_t sceneSamplers[kSceneTextureCount] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

  uint32_t renderWidth = 0;
  uint32_t renderHeight = 0;
  float renderScaleX = 1.0f;
  float renderScaleY = 1.0f;
  // 0 normal; 3 on handheld devices.
  int32_t qualityLevel = 0;

 private:
  static const NamedId* Find(const NamedId* table, uint32_t count, int32_t id);
  // The pools of Initialize and their release (Finalize and the destructor).
  void CreateInstancePool();
  void ReleaseInstancePool();
  Data* FindData(uint32_t id) const;
  // Drops the material instances of ReplaceEmitterTexture; the caller holds the mutex.
  static void ReleaseOwnMaterials(Instance* instance);

  static bool Register(NamedId* table, uint32_t& count, uint32_t capacity, int32_t id, const char* label,
                       uint32_t value, const char* what);

  bool initialized_ = false;
  ShaderEntry shaders_[kMaxShaders];
  uint32_t shaderCount_ = 0;
  uint32_t capacities_[InitParam::kCapacityCount] = {};
  NamedId renderLayers_[kMaxRenderLayers];
  uint32_t renderLayerCount_ = 0;
  NamedId collisionGroups_[kMaxCollisionGroups];
  uint32_t collisionGroupCount_ = 0;
  NamedId soundCategories_[kMaxSoundCategories];
  uint32_t soundCategoryCount_ = 0;
  Camera* cameras_[kCameraSlotCount] = {};
  PlaySeCallback playSeCallback_;
  plat::Mutex mutex_;
  // Guards the data list and the instance lists against owners that load, release, create and
  // destroy from several threads at once (the charas' parallel update); separate from mutex_,
  // which the collision pass holds while its callbacks may start effects.
  plat::Mutex registryMutex_;

  Array<Data*> data_;
  Instance* instancePool_ = nullptr;
  uint32_t instanceCapacity_ = 0;
  Array<Instance*> freeInstances_;  // first in, first out
  uint8_t* userDataBlock_ = nullptr;
  uint32_t autoIdFirst_ = 1000000;
  uint32_t autoIdLast_ = 1010000;
  Array<Instance*> instances_;
};

}  // namespace vrx::vfx
