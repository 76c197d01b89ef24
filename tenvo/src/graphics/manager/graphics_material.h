// The game's model materials: every material a model file holds is made here through the
// framework's material hook. After the framework has set a material up, the game reads a few of
// its switches into render flags, gives materials of kind `map` a slot of the deferred material
// table (whose number their shaders read as "materialID_g") and builds the material's immutable
// constant buffer.
#pragma once

#include <cstdint>

#include "core/graphics/mesh/material.h"

namespace tenvo::graphics {

// Name hashes of the material kinds the game treats apart.
inline constexpr uint32_t kMaterialKindMap = 0x6C525544u;
inline constexpr uint32_t kMaterialKindWater = 0x04CCEB25u;
inline constexpr uint32_t kMaterialKindFur = 0xA0A70CDCu;
inline constexpr uint32_t kMaterialKindMonster = 0xDBA1390Bu;
inline constexpr uint32_t kMaterialKindCharaCloth = 0x1DEA0ABDu;
inline constexpr uint32_t kMaterialKindCharaHair = 0x3DFACF99u;
inline constexpr uint32_t kMaterialKindCharaEye = 0xA12F0936u;
inline constexpr uint32_t kMaterialKindCharaSkin = 0xA374C69Eu;

// Render flags the game adds to a material; material instances copy them.
inline constexpr uint32_t kMaterialFlagShadowOnly = 0x100000u;
inline constexpr uint32_t kMaterialFlagDepthPrePass = 0x1000000u;
inline constexpr uint32_t kMaterialFlagPlantGrowth = 0x2000000u;

class ModelMaterial : public vrx::Material {
 public:
  ModelMaterial() = default;
  // Gives the deferred slot back (its record stays as it is), then the framework's destruction.
  ~ModelMaterial() override;

  // The framework's set-up, then the game's flags, deferred slot and constant buffer.
  void Setup(uint32_t loadFlags) override;

  // The deferred material slot; -1 without one.
  int32_t GetDeferredSlot() const { return deferredSlot_; }

 private:
  void TakeDeferredSlot();
  void BuildConstantBuffer();

  int32_t deferredSlot_ = -1;
};

class ModelMaterialFactory : public vrx::ModelMaterialFactory {
 public:
  // A new game material without a slot; null when memory runs out.
  vrx::Material* CreateMaterial() override;
  // A plain framework material instance; `option` is its own-constants flag.
  vrx::MaterialInstance* CreateMaterialInstance(vrx::Material* material, int32_t option) override;
};

}  // namespace tenvo::graphics
