/*
 * Sets up the game's materials: after the framework's own setup, shader switches become render
 * flags, and only materials of the map kind go on to take a deferred slot and build constants. The
 * slot number travels through the material's parameter into the constant data, so the slot is
 * taken before the buffer is built. The material owns its slot until destruction.
 */
#include "graphics/manager/graphics_material.h"

#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/render_device.h"
#include "core/graphics/shader_reflection.h"
#include "graphics/scene/graphics_deferred_manager.h"

namespace tenvo::graphics {

ModelMaterial::~ModelMaterial() {
  if (deferredSlot_ == -1) return;
  if (DeferredManager* deferred = DeferredManager::GetInstance()) deferred->ReleaseSlot(deferredSlot_);
  deferredSlot_ = -1;
}

void ModelMaterial::Setup(uint32_t loadFlags) {
  vrx::Material::Setup(loadFlags);
  // Tested before the kind check, so a material of another kind can be shadow-only too, while the
  // switches below count for map materials alone.
  if (FindSwitch("SWITCH_SHADOWONLY") != nullptr) {
    renderState_.renderFlags |= vrx::MaterialRenderState::kCastsShadows;
    flags2_ |= kMaterialFlagShadowOnly;
  }
  if (GetTechniqueHash() != kMaterialKindMap) return;
  // Has to come before BuildConstantBuffer, which would otherwise pack the parameter without its
  // slot number.
  if (FindSwitch("SWITCH_NOLIGHT") == nullptr) TakeDeferredSlot();
  if (FindSwitch("SWITCH_ZPREPASS") != nullptr) flags2_ |= kMaterialFlagDepthPrePass;
  if (FindSwitch("SWITCH_PLANTGROW") != nullptr) flags2_ |= kMaterialFlagPlantGrowth;
  BuildConstantBuffer();
}

void ModelMaterial::TakeDeferredSlot() {
  vrx::MaterialParam* materialId = nullptr;
  for (vrx::MaterialParam& param : params_) {
    if (std::strcmp(param.name.CStr(), "materialID_g") == 0) {
      materialId = &param;
      break;
    }
  }
  if (materialId == nullptr) return;
  DeferredManager* deferred = DeferredManager::GetInstance();
  // A missing manager gives the same -1 as a failed allocation: the material stays usable without
  // a slot and its parameter keeps its earlier value.
  const int32_t slot = deferred != nullptr ? deferred->AllocateSlot() : -1;
  if (slot < 0) {
    deferredSlot_ = -1;
    VRX_LOG(3, "MaterialParam not enough");
    return;
  }
  deferredSlot_ = slot;
  // Copies the integer's bytes unconverted: slot 3 is stored as the integer 3, not as 3.0f.
  std::memcpy(materialId->value, &slot, sizeof(slot));
  deferred->Fill(slot, *this);
}

void ModelMaterial::BuildConstantBuffer() {
  const vrx::ShaderConstantBufferInfo* layout = GetConstantBufferLayout();
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (layout == nullptr || layout->size == 0 || device == nullptr) return;
  auto* bytes = new (std::nothrow) uint8_t[layout->size];
  if (bytes == nullptr) {
    VRX_LOG(3, "material constants of %s could not be made", GetName());
    return;
  }
  WriteConstants(bytes, layout->size);
  // Runs only once the new bytes are ready, so a failed allocation above keeps the earlier buffer.
  if (sharedConstants_ != nullptr) vrx::ReleaseGraphicsResource(sharedConstants_);
  sharedConstants_ = device->CreateConstantBuffer(layout->size, 2, bytes);
  delete[] bytes;
}

vrx::Material* ModelMaterialFactory::CreateMaterial() { return new (std::nothrow) ModelMaterial; }

vrx::MaterialInstance* ModelMaterialFactory::CreateMaterialInstance(vrx::Material* material, int32_t option) {
  return new (std::nothrow) vrx::MaterialInstance(material, option != 0);
}

}  // namespace tenvo::graphics
