/*
 * Hands out slots of a fixed material table, fills a slot's record from a material's parameters
 * and switches, and copies the table to a structured GPU buffer. Slots are claimed without a lock
 * through one atomic flag each, while the records themselves are written, uploaded and read back
 * under tableLock_. A slot goes from AllocateSlot to Fill to ReleaseSlot, and Fill only sets a
 * mark that the next Upload consumes. Initialize has to succeed first, because Fill and Upload do
 * nothing while the table is empty.
 */
#include "graphics/scene/graphics_deferred_manager.h"

#include <algorithm>
#include <cstring>

#include "core/graphics/mesh/material.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"

namespace tenvo::graphics {
namespace {

bool HasSwitch(const vrx::Material& material, const char* name) { return material.FindSwitch(name) != nullptr; }

// The parameter's first `count` floats; zero for a parameter the material lacks.
void ReadFloats(const vrx::Material& material, const char* name, float* out, uint32_t count) {
  const vrx::MaterialParam* param = material.FindParam(name);
  if (param == nullptr) {
    std::fill(out, out + count, 0.0f);
    return;
  }
  // Copies without a length check, so count must not exceed the floats that the parameter's value
  // holds.
  std::memcpy(out, param->value, count * sizeof(float));
}

// The absent value is used only when the material lacks the parameter; a stored 0 is returned as
// 0.
float ReadFloat(const vrx::Material& material, const char* name, float absent) {
  const vrx::MaterialParam* param = material.FindParam(name);
  if (param == nullptr) return absent;
  float value = 0.0f;
  std::memcpy(&value, param->value, sizeof(value));
  return value;
}

}  // namespace

DeferredManager::~DeferredManager() {
  delete gpuBuffer_;
  table_.Clear();
}

// Can run again: a table of the right size and an existing GPU buffer are kept, but each slot flag
// is cleared, so no material may still hold a slot then.
bool DeferredManager::Initialize() {
  for (std::atomic<uint8_t>& flag : inUse_) flag.exchange(0);
  cursor_.store(0);
  if (table_.GetCount() != static_cast<uint64_t>(kSlotCount) && !table_.Resize(kSlotCount)) return false;
  if (gpuBuffer_ == nullptr) {
    vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
    if (device == nullptr) return false;
    vrx::GPUBufferDesc desc;
    desc.size = kSlotCount * kRecordBytes;
    desc.stride = kRecordBytes;
    desc.shaderResource = 1;
    desc.structured = 1;
    desc.dynamic = 1;
    gpuBuffer_ = device->CreateGPUBuffer(desc, nullptr, {});
  }
  return gpuBuffer_ != nullptr;
}

// The search starts one past the cursor and wraps: with the cursor at 19999 the first slot tried
// is (19999 + 1) % 20000 = 0. The compare-exchange lets just one thread turn a flag from 0 to 1,
// so two loading threads cannot get the same slot.
int32_t DeferredManager::AllocateSlot() {
  for (;;) {
    const int32_t start = cursor_.load();
    for (int32_t step = 1; step <= kSlotCount; ++step) {
      const int32_t slot = (start + step) % kSlotCount;
      uint8_t expected = 0;
      if (inUse_[slot].compare_exchange_strong(expected, 1)) {
        cursor_.exchange(slot);
        return slot;
      }
    }
    // Every slot was taken while looking; another thread that freed one moved the cursor.
    if (cursor_.load() == start) return -1;
  }
}

void DeferredManager::ReleaseSlot(int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  inUse_[slot].exchange(0);
  cursor_.exchange(std::max(slot - 1, 0));
}

bool DeferredManager::IsSlotInUse(int32_t slot) const {
  return slot >= 0 && slot < kSlotCount && inUse_[slot].load() != 0;
}

void DeferredManager::Fill(int32_t slot, const vrx::Material& material) {
  if (slot < 0 || static_cast<uint64_t>(slot) >= table_.GetCount()) return;
  // Built whole from zero, so that no word of a slot's earlier owner survives, and copied in
  // under the lock the upload takes, so that an upload never sees half of it.
  DeferredMaterialParam record = {};
  ReadFloats(material, "shadowColor_g", record.shadowColor, 3);
  record.emissive = ReadFloat(material, "emissive_g", 0.0f);
  ReadFloats(material, "specularColor_g", record.specularColor, 3);
  record.rimLightPower = ReadFloat(material, "rimLightPower_g", 0.0f);
  ReadFloats(material, "rimLightColor_g", record.rimLightColor, 3);
  record.rimIntensity = ReadFloat(material, "rimIntensity_g", 0.0f);
  record.fresnel[0] = ReadFloat(material, "fresnel0_g", 0.0f);
  record.fresnel[1] = ReadFloat(material, "fresnel1_g", 0.0f);
  record.fresnel[2] = ReadFloat(material, "fresnel2_g", 0.0f);
  record.specularShadowFadeRatio = ReadFloat(material, "specularShadowFadeRatio_g", 0.0f);
  record.specularGlossiness[0] = ReadFloat(material, "specularGlossiness0_g", 0.0f);
  record.specularGlossiness[1] = ReadFloat(material, "specularGlossiness1_g", 0.0f);
  record.specularGlossiness[2] = ReadFloat(material, "specularGlossiness2_g", 0.0f);
  record.dynamicLightIntensity = ReadFloat(material, "dynamicLightIntensity_g", 0.0f);
  record.materialFogIntensity = ReadFloat(material, "materialFogIntensity_g", 0.0f);

  const bool glow = HasSwitch(material, "SWITCH_GLOW");
  // Without the glow or DUDV map switch the factor is 1. With one of them, a missing parameter
  // gives 0.
  record.ssaoIntensity =
      glow || HasSwitch(material, "SWITCH_DUDVMAP") ? ReadFloat(material, "ssaoIntensity_g", 0.0f) : 1.0f;
  // Metal wins when a material has both switches, since both kinds share the roughness word.
  if (HasSwitch(material, "SWITCH_METAL")) {
    record.metalness = ReadFloat(material, "metalness_g", 0.0f);
    record.roughness = ReadFloat(material, "roughness_g", 0.0f);
    record.flags |= DeferredMaterialParam::kMetal;
  } else if (HasSwitch(material, "SWITCH_CRYSTAL")) {
    record.roughness = ReadFloat(material, "cryRoughness_g", 0.0f);
    record.crystalFresnel = ReadFloat(material, "cryFresnel_g", 0.0f);
    record.crystalRefractionIndex = ReadFloat(material, "cryRefractionIndex_g", 0.0f);
    record.crystalBrightness = ReadFloat(material, "cryBrightness_g", 0.0f);
    record.crystalBrightnessPower = ReadFloat(material, "cryBrightnessPower_g", 0.0f);
    record.flags |= DeferredMaterialParam::kCrystal;
  }
  if (glow) {
    record.glowIntensity = ReadFloat(material, "glowIntensity_g", 0.0f);
    record.glowLumThreshold = ReadFloat(material, "glowLumThreshold_g", 0.0f);
    record.glowShadowFadeRatio = ReadFloat(material, "glowShadowFadeRatio_g", 0.0f);
    record.flags |= DeferredMaterialParam::kGlow;
  }
  // The fallback of 30 applies only to a material that has the switch; without it the distance
  // stays 0.
  if (HasSwitch(material, "SWITCH_SSR")) record.ssrRayDistance = ReadFloat(material, "ssrRayDistance_g", 30.0f);
  if (HasSwitch(material, "SWITCH_SHADOWRECEIVE")) record.flags |= DeferredMaterialParam::kShadowReceive;
  // The other switches count by being present, this one by its value: only 1 sets the bit.
  const vrx::MaterialSwitch* specularMode = material.FindSwitch("SPECULARMODE");
  if (specularMode != nullptr && specularMode->value == 1) record.flags |= DeferredMaterialParam::kSpecularMode;
  if (HasSwitch(material, "SWITCH_MIRROR")) record.flags |= DeferredMaterialParam::kMirror;
  record.translucency = ReadFloat(material, "translucency_g", 0.0f);
  {
    vrx::SpinLockGuard guard(tableLock_);
    table_[static_cast<uint64_t>(slot)] = record;
    // Filling slot 5 first makes this 6, so the upload copies 6 * 144 = 864 bytes. It never
    // shrinks, as a released slot keeps its record.
    filledEnd_ = std::max(filledEnd_, slot + 1);
  }
  // Marked after the write: an upload that cleared the mark before it carries the record in the
  // next frame.
  dirty_.exchange(1);
}

void DeferredManager::Upload(vrx::Renderer* renderer) {
  if (table_.GetCount() == 0 || gpuBuffer_ == nullptr) return;
  // The mark is taken before the copy. A Fill that ends during the copy sets it again and costs
  // one more upload, whereas clearing it afterwards could lose that record.
  if (dirty_.exchange(0) == 0) return;
  void* data = gpuBuffer_->Map(renderer, false, true);
  if (data == nullptr) {
    // Puts the mark back so that the next call tries again.
    dirty_.exchange(1);
    return;
  }
  {
    vrx::SpinLockGuard guard(tableLock_);
    std::memcpy(data, table_.GetData(), static_cast<uint64_t>(filledEnd_) * kRecordBytes);
  }
  gpuBuffer_->Unmap(renderer);
}

// Returns a copy taken under the lock, so a Fill running on another thread is never seen half
// done.
DeferredMaterialParam DeferredManager::GetRecord(int32_t slot) {
  if (slot < 0 || static_cast<uint64_t>(slot) >= table_.GetCount()) return {};
  vrx::SpinLockGuard guard(tableLock_);
  return table_[static_cast<uint64_t>(slot)];
}

}  // namespace tenvo::graphics
