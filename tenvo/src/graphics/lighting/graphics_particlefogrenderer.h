// Particle fog: drifting sprite particles simulated on the GPU inside a box placed in the map. The
// manager holds the GPU buffers of 64 fog slots of 512 particles and runs the compute passes
// (initialise one fog a frame, simulate, sort) under its lock; each fog is a renderer that takes a
// slot when its parameters are first written and draws its slot indirectly in the transparent pass
// through a unit-quad mesh instance, with a material that samples the fog's own texture.
#pragma once

#include <cstdint>

#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/templates/vrx_array.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Camera;
class ConstantBuffer;
class GPUBuffer;
class Material;
class MaterialInstance;
class MeshInstance;
class Renderer;
class RenderTarget;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class ParticleFogRenderer;

class ParticleFogManager {
 public:
  static constexpr uint32_t kSlotCount = 64;
  static constexpr uint32_t kParticlesPerSlot = 512;
  static constexpr uint32_t kParticleCount = kSlotCount * kParticlesPerSlot;
  static constexpr uint32_t kBlockBytes = 144;
  static constexpr uint32_t kParticleBytes = 128;
  static constexpr uint32_t kDrawArgumentBytes = 20;
  static constexpr uint32_t kFrameConstantBytes = 16;
  static constexpr float kParticleTimeStep = 0.016f;

  ParticleFogManager() = default;
  ~ParticleFogManager() { Finalize(); }
  ParticleFogManager(const ParticleFogManager&) = delete;
  ParticleFogManager& operator=(const ParticleFogManager&) = delete;

  // The buffers, once; false when one could not be made (no fog is then initialised or drawn).
  bool Initialize();
  void Finalize();
  bool IsReady() const;
  // The particle buffer's contents at creation: zeros except bytes 48-63 = (0, 0, 0, 1) and bytes
  // 96-103 = (t, t) with t = (index mod 512) x 0.016.
  static void WriteInitialParticles(void* data);
  // 2 to the power floor(log2(count - 1)) + 1: the smallest power of two not below the count
  // (2 for a count of 1 or less).
  static int32_t SortSize(int32_t count);

  // The frame's compute work over the gathered fogs: at most one fog initialised (the first ready
  // one that needs it and finds a slot), then the simulation and the sort of every slot.
  void Compute(vrx::Renderer* renderer, const vrx::Array<ParticleFogRenderer*>& fogs, float dt);

  // The slot table (under the lock): the lowest free slot taken, or -1 when all are.
  int32_t TakeSlot();
  void FreeSlot(int32_t slot);
  bool IsSlotTaken(int32_t slot) const { return slot >= 0 && slot < static_cast<int32_t>(kSlotCount) && slots_[slot] != 0; }

  plat::RecursiveMutex& GetMutex() { return mutex_; }
  vrx::GPUBuffer* GetParameters() const { return parameters_; }
  vrx::GPUBuffer* GetSlotFlags() const { return slotFlags_; }
  vrx::GPUBuffer* GetDrawArguments() const { return drawArguments_; }
  vrx::GPUBuffer* GetInitialDrawArguments() const { return initialDrawArguments_; }
  vrx::GPUBuffer* GetParticles() const { return particles_; }
  vrx::GPUBuffer* GetSortBuffer() const { return sort_; }
  vrx::ConstantBuffer* GetFrameConstants() const { return frameConstants_; }

 private:
  void InitializeFog(vrx::Renderer* renderer, const vrx::Array<ParticleFogRenderer*>& fogs);

  vrx::GPUBuffer* parameters_ = nullptr;
  vrx::GPUBuffer* slotFlags_ = nullptr;
  vrx::GPUBuffer* drawArguments_ = nullptr;
  vrx::GPUBuffer* initialDrawArguments_ = nullptr;
  vrx::GPUBuffer* particles_ = nullptr;
  vrx::GPUBuffer* sort_ = nullptr;
  vrx::ConstantBuffer* frameConstants_ = nullptr;
  uint8_t slots_[kSlotCount] = {};
  plat::RecursiveMutex mutex_;
};

class ParticleFogRenderer : public vrx::MeshBatchRendererInterface {
 public:
  static constexpr float kEpsilon = 1.1920929e-7f;
  static constexpr int32_t kMinResolution = 64;
  // Frames a particle lives per unit of life, for the bounds' reach.
  static constexpr float kFrameTime = 0.023666667f;
  static constexpr const char* kSlotLimitMessage =
      "パーティクルフォグの配置上限を超えています。遠距離フェードを調整してください。";

  explicit ParticleFogRenderer(ParticleFogManager* manager) : manager_(manager) {}
  ~ParticleFogRenderer() override { ReleaseResources(); }
  ParticleFogRenderer(const ParticleFogRenderer&) = delete;
  ParticleFogRenderer& operator=(const ParticleFogRenderer&) = delete;

  // The manager whose slots and lock the renderer uses; kept while the GPU side is made, since a
  // slot belongs to the manager it came from.
  void SetManager(ParticleFogManager* manager) {
    if (!ready_ && slot_ < 0) manager_ = manager;
  }
  ParticleFogManager* GetManager() const { return manager_; }
  // The GPU side again: the unit-quad mesh instance at the box, its material and material
  // instance, the fog texture, the slot and texture constants, the material values and the
  // bounds; ready, texture dirty, and its particles initialised by a later Compute.
  void CreateResources();
  // Not ready, the slot freed and the GPU side released.
  void ReleaseResources();
  // Called under the manager's lock while the texture is dirty: clears the fog texture and draws
  // "particle_fog_tex" into it over `quad` with the roughness, then clears the mark.
  void DrawTexture(vrx::Renderer* renderer, vrx::VertexBuffer* quad);
  void SetColor(float r, float g, float b, float a);
  void SetShadowColor(float r, float g, float b, float a);
  void SetDensity(float value);
  void SetDepthFadeWidth(float width);
  // The count bounded to 1..512 (a slot's particles), logged once when it was outside.
  void SetParticleCount(int32_t count);
  void UpdateBounds();
  // Takes a slot when it has none and fills its 144-byte block; false (logged) when all slots
  // are taken.
  bool WriteComputeParams(vrx::Renderer* renderer, uint8_t* block, vrx::GPUBuffer* drawArguments,
                          vrx::GPUBuffer* particles, vrx::GPUBuffer* sort);

  float GetSortDepth() override { return sortDepth_; }
  void UpdateSortDepth(const vrx::Camera& camera) override;
  const vrx::BoundingBox* GetBounds() override { return &bounds_; }
  bool GetShadowBounds(vrx::BoundingBox*) override { return false; }
  bool IsCullEnabled() override { return true; }
  bool IsPassEnabled(uint32_t subPass) override { return subPass == 1; }
  void UpdateGPUBuffer(vrx::Renderer*) override {}
  // Under the manager's lock, only while ready with a slot: the mesh instance's first part with the
  // material instance, instanced from the slot's draw arguments (byte offset slot x 20) with the
  // particles and the sort order.
  void Draw(vrx::MeshDrawContext& context, uint32_t boneSlot, uint32_t instanceSlot, uint32_t constantSlot) override;

  bool IsReady() const { return ready_; }
  bool NeedsGpuInitialisation() const { return needsInit_; }
  int32_t GetSlot() const { return slot_; }
  int32_t GetParticleCount() const { return particleCount_; }
  vrx::ConstantBuffer* GetSlotConstants() const { return slotConstants_; }
  vrx::ConstantBuffer* GetTextureConstants() const { return textureConstants_; }
  vrx::RenderTarget* GetTexture() const { return texture_; }
  vrx::MeshInstance* GetMeshInstance() const { return meshInstance_; }
  vrx::Material* GetMaterial() const { return material_; }
  // Receives "color_g" (colour and density), "shadowColor_g" and "depthFadeWidthInv_g".
  vrx::MaterialInstance* GetMaterialInstance() const { return materialInstance_; }

  float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float shadowColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  vmath::Matrix4 box = vmath::Matrix4::Identity();
  float velocityMin[3] = {};
  float velocityMax[3] = {};
  float scaleMin = 1.0f;
  float scaleMax = 1.0f;
  float scaleVelocityMin = 0.0f;
  float scaleVelocityMax = 0.0f;
  float lifeMin = 1.0f;
  float lifeMax = 1.0f;
  float roughness = 0.0f;
  float density = 1.0f;
  float nearFadeBegin = 0.0f;
  float nearFadeEnd = 0.0f;
  float farFadeBegin = 0.0f;
  float farFadeEnd = 0.0f;
  float depthFadeWidth = 0.0f;
  int32_t resolution = kMinResolution;
  float renderPriority = 0.0f;
  bool useVolumeFog = false;
  bool textureDirty = false;

 private:
  ParticleFogManager* manager_;
  vrx::BoundingBox bounds_;
  vrx::GPUBuffer* drawArguments_ = nullptr;
  vrx::GPUBuffer* particles_ = nullptr;
  vrx::GPUBuffer* sort_ = nullptr;
  vrx::ConstantBuffer* slotConstants_ = nullptr;
  vrx::ConstantBuffer* textureConstants_ = nullptr;
  vrx::RenderTarget* texture_ = nullptr;
  vrx::MeshInstance* meshInstance_ = nullptr;
  vrx::Material* material_ = nullptr;
  vrx::MaterialInstance* materialInstance_ = nullptr;
  float sortDepth_ = 0.0f;
  int32_t particleCount_ = static_cast<int32_t>(ParticleFogManager::kParticlesPerSlot);
  int32_t slot_ = -1;
  bool needsInit_ = false;
  bool ready_ = false;
};

}  // namespace tenvo::graphics
