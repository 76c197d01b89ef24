// The game's mesh instances and mesh-part instances, made through the framework's mesh-instance
// hook whenever a model instance is created. A part instance decides once, from its material's
// kind and switches, in which draw passes of the scene renderer it is drawn; at draw time it adds
// water's noise texture, fur shells and the GPU-culled indirect draw.
#pragma once

#include <cstdint>

#include "core/graphics/mesh/mesh.h"

namespace vrx {
class ConstantBuffer;
class GPUBuffer;
class IndexBuffer;
class Renderer;
}  // namespace vrx

namespace tenvo::graphics {

class HiZRenderer;

// Draw passes of the scene renderer, as bits of a material instance's pass mask.
inline constexpr uint32_t kDrawPassOpaque = 0;
inline constexpr uint32_t kDrawPassTransparent = 1;
inline constexpr uint32_t kDrawPassShadow = 2;
inline constexpr uint32_t kDrawPassDepthPrePass = 4;
inline constexpr uint32_t kDrawPassReflectionInput = 5;
inline constexpr uint32_t kDrawPassPreTransparent = 6;
inline constexpr uint32_t kDrawPassPostTransparent = 7;
// The outline geometry, drawn after the transparent parts while a gathered chara asks for it.
inline constexpr uint32_t kDrawPassOutlineFirst = 8;
inline constexpr uint32_t kDrawPassOutlineSecond = 9;

// Drawing flags of a material instance set here (the mesh batch sorts and merges by them).
inline constexpr uint32_t kDrawFlagNoMerge = 0x2;
inline constexpr uint32_t kDrawFlagSortTransparent = 0x8;
inline constexpr uint32_t kDrawFlagFurShells = 0x200000;

class MeshPartInstance : public vrx::MeshPartInstance {
 public:
  // The framework's construction, then the pass mask and flags of the material's kind.
  MeshPartInstance(vrx::MeshInstance* meshInstance, vrx::MeshPart* part);
  // Releases the culling objects.
  ~MeshPartInstance() override;

  int32_t Draw(vrx::MeshDrawContext& context, uint32_t instanceCount, vrx::MaterialInstance* materialInstance,
               vrx::GPUBuffer* indirectArguments, uint32_t argumentsOffset, vrx::IndexBuffer* indexBuffer) override;

  // GPU triangle culling against the Hi-Z pyramid, once a frame while the part is listed: the
  // first call makes the culling state and keeps the part out of merged draws; every call resets
  // the arguments and dispatches "polygon_cull", whose surviving triangles the part's draws
  // outside the shadow pass then use.
  void CullTriangles(vrx::Renderer* renderer, const HiZRenderer* hiz, const vmath::Matrix4& viewProjection);
  // The twenty words of the culling constants.
  void WriteCullConstants(const HiZRenderer* hiz, const vmath::Matrix4& viewProjection, uint32_t* words) const;
  // The part's triangles: its index count (the whole index buffer without one) over three.
  uint32_t GetTriangleCount() const;

  // Fur shells drawn per instance; 0 unless the material is fur.
  int32_t shellCount = 0;
  static constexpr uint32_t kCullConstantBytes = 80;
  static constexpr uint32_t kCullArgumentBytes = 20;
  // GPU triangle culling's state of this part, made at its first culling; owned.
  vrx::GPUBuffer* cullArguments = nullptr;       // indirect draw arguments
  vrx::GPUBuffer* cullArgumentsReset = nullptr;  // what resets the arguments each frame
  vrx::ConstantBuffer* cullConstants = nullptr;  // 80 bytes
  vrx::IndexBuffer* culledIndices = nullptr;

 private:
  void ChoosePasses();
  bool CreateCullState();
};

class MeshInstanceFactory : public vrx::MeshInstanceFactory {
 public:
  // A framework mesh instance whose parts come from this factory, with its second shading vector
  // at (-1, 1, 0, 1): no fade, scale 1. Null when memory runs out.
  vrx::MeshInstance* CreateMeshInstance(vrx::Mesh* mesh, vrx::ModelInstance* modelInstance, uint32_t flags) override;
  vrx::MeshPartInstance* CreateMeshPartInstance(vrx::MeshInstance* meshInstance, vrx::MeshPart* part) override;
};

}  // namespace tenvo::graphics
