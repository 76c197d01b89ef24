// The deferred material table: 20,000 slots of per-material lighting constants (shadow colour,
// rim light, specular, fresnel, metal, crystal, glow, reflections) that the deferred lighting
// composite reads from a structured GPU buffer mirroring the table. Map materials take a slot
// when they are set up on any loading thread and give it back when they are destroyed; the
// application uploads the table in the frame after any slot was filled.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/thread/vrx_spin_lock.h"

namespace vrx {
class GPUBuffer;
class Material;
class Renderer;
}  // namespace vrx

namespace tenvo::graphics {

// One slot's record, as the deferred lighting shader reads it (36 words of 32 bits).
struct DeferredMaterialParam {
  // Bits of `flags`.
  static constexpr uint32_t kShadowReceive = 0x01;
  static constexpr uint32_t kSpecularMode = 0x02;
  static constexpr uint32_t kMetal = 0x04;
  static constexpr uint32_t kCrystal = 0x08;
  static constexpr uint32_t kGlow = 0x10;
  static constexpr uint32_t kMirror = 0x20;

  float shadowColor[3];
  float emissive;
  float specularColor[3];
  float rimLightPower;
  float rimLightColor[3];
  float rimIntensity;
  float fresnel[3];
  float specularShadowFadeRatio;
  float specularGlossiness[3];
  float dynamicLightIntensity;
  float materialFogIntensity;
  float metalness;
  float roughness;  // metal roughness, or the crystal's
  float crystalRefractionIndex;
  float crystalFresnel;
  float crystalBrightness;
  float crystalBrightnessPower;
  float glowIntensity;
  float glowLumThreshold;
  float glowShadowFadeRatio;
  float ssaoIntensity;
  float translucency;
  float ssrRayDistance;
  uint32_t flags;
  uint32_t unused[2];
};
static_assert(sizeof(DeferredMaterialParam) == 144);
static_assert(offsetof(DeferredMaterialParam, metalness) == 21 * 4);
static_assert(offsetof(DeferredMaterialParam, glowIntensity) == 27 * 4);
static_assert(offsetof(DeferredMaterialParam, flags) == 33 * 4);

class DeferredManager : public vrx::Singleton<DeferredManager> {
 public:
  static constexpr int32_t kSlotCount = 20000;
  static constexpr uint32_t kRecordBytes = sizeof(DeferredMaterialParam);

  DeferredManager() = default;
  // Deletes the GPU copy and frees the table.
  ~DeferredManager() override;
  DeferredManager(const DeferredManager&) = delete;
  DeferredManager& operator=(const DeferredManager&) = delete;

  // Every slot free, the table at 20,000 records (records added are zero), the GPU copy made.
  // False when the table or the GPU copy cannot be made.
  bool Initialize();

  // A free slot, the one after the last handed out first, without a lock; -1 when all are taken.
  int32_t AllocateSlot();
  // Frees the slot and makes it the next one tried; the record keeps its contents.
  void ReleaseSlot(int32_t slot);
  bool IsSlotInUse(int32_t slot) const;

  // Writes the slot's whole record from the material's parameters and switches (a word no
  // parameter gives is 0) and marks the table for upload. Nothing for a slot outside the table.
  // Safe against an upload running on another thread.
  void Fill(int32_t slot, const vrx::Material& material);

  // When a slot was filled since the last upload and the table holds records: the table into the
  // GPU copy, and the mark cleared. The mark stays when the copy cannot be mapped. Records past the
  // highest slot ever filled are zero in the table and in the copy alike and no material names
  // them, so the copy stops there: a map's few hundred materials no longer copy all 2.9 MB at
  // every frame of a load (backing the whole copy with memory at the first).
  void Upload(vrx::Renderer* renderer);
  bool IsDirty() const { return dirty_.load() != 0; }

  // A copy of the slot's record as the last Fill left it; zero outside the table.
  DeferredMaterialParam GetRecord(int32_t slot);
  vrx::GPUBuffer* GetGPUBuffer() const { return gpuBuffer_; }

 private:
  vrx::GPUBuffer* gpuBuffer_ = nullptr;
  std::atomic<uint8_t> inUse_[kSlotCount] = {};
  vrx::Array<DeferredMaterialParam> table_;
  // Held while a Fill writes a record and while the upload copies the table.
  vrx::SpinLock tableLock_;
  // One past the highest slot ever filled, under the lock.
  int32_t filledEnd_ = 0;
  std::atomic<uint8_t> dirty_{0};
  std::atomic<int32_t> cursor_{0};
};

}  // namespace tenvo::graphics
