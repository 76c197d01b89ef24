// The base of an emitter's renderer modules: the material its particles draw with (shader, up to
// three texture slots, blend, cull and depth settings, billboard and culling flags, render layer
// and sort offsets), the curves that colour each particle over its life, the soft-edge and
// camera-fade parameters the effect shaders read, and the shared material instance.
#pragma once

#include <cstdint>

#include "core/animation/animation_curve.h"
#include "core/vfx/module/vfx_module.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace vrx {
class MaterialInstance;
class MeshInstance;
class Model;
class Texture;
namespace collision {
struct AABB;
}  // namespace collision
}  // namespace vrx

namespace vrx::vfx {
struct ShaderRow;
}  // namespace vrx::vfx

namespace vrx::vfx::module {

class Renderer : public Module {
 public:
  // Values of kind.
  static constexpr int32_t kKindMesh = 0;  // meshes and models
  static constexpr int32_t kKindGpu = 1;
  static constexpr int32_t kKindTrail = 2;
  static constexpr int32_t kKindDecal = 3;
  // Bits of flags.
  static constexpr uint32_t kFlagDepthEnable = 0x1;
  static constexpr uint32_t kFlagDepthWrite = 0x2;
  static constexpr uint32_t kFlagBillboard = 0x10000;
  static constexpr uint32_t kFlagNoCull = 0x40000;  // its draws are never frustum-culled
  static constexpr uint32_t kFlagBillboardY = 0x80000;  // a billboard that keeps the world's up
  static constexpr uint32_t kFlagEdgeAlphaU = 0x10000000;
  static constexpr uint32_t kFlagEdgeAlphaV = 0x20000000;
  static constexpr uint32_t kDefaultFlags = kFlagDepthEnable | kFlagBillboard | kFlagEdgeAlphaV;
  // The material key and the particle's uv block hold three slots.
  static constexpr uint32_t kMaxTextureSlots = 3;

  struct TextureSlot {
    TextureSlot();
    StaticString<64> filename;
    Texture* texture = nullptr;  // through the resource cache
    uint32_t flags = 0;  // option bits 1, 2, 4 and 8, packed for the shaders
    int32_t uvModeU = 0;  // address modes of the slot's sampler
    int32_t uvModeV = 0;
    AnimationCurve uvInfo;  // (u scale, v scale, u offset, v offset) over the particle's life
  };

  Renderer();
  // Releases both material instances and queues the textures' release.
  ~Renderer() override;

  int32_t GetRenderLayer() const override { return renderLayer; }
  // Drops the material instance and textures first (a reload must be resolved again); missing
  // material keys read as 0 ("shape_param" and "camera_fade_param" stay as they were), missing
  // curves take their defaults. A module whose row draws with its models' own materials (type
  // flag 0x1000) reads no material keys. At most three texture slots are kept.
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;
  // Loads the slots' textures and, with at least one slot, makes the material instance.
  void ResolveReferences() override;
  // The box of what it draws around a particle's origin: an empty box at the origin here.
  virtual void GetLocalBounds(collision::AABB& out) const;
  // A cube of that half-size centred on the origin; the empty box at the origin for a size of 0.
  static void SetCubeBounds(collision::AABB& out, float halfSize);
  // The length of the diagonal of the mesh's bounding box; 0 without a mesh or for an empty box.
  static float GetMeshDiagonal(const MeshInstance* meshInstance);
  // The same of a model's box.
  static float GetModelDiagonal(const Model* model);

  // The shared material instance of the module's key, the slots' textures replaced by the
  // non-null entries of `overrideTextures` (one per slot, or null), the checker texture standing
  // in for a texture that is missing; `shaderRowOut` receives the shader row. Null without a
  // shader name, and for a shader the manager has not loaded (logged once per module).
  MaterialInstance* CreateMaterialInstance(const ShaderRow** shaderRowOut, Texture* const* overrideTextures);
  // The particle's render block at its normalised age: colour and alpha with the instance's
  // colour and the draw alpha, specular with the instance's, dissolve, distortion, rim alpha, the
  // slots' uv transforms and the packed texture bits.
  void UpdateParticleMaterial(Particle& particle) const;
  // Slot k's option bits 1, 2, 4 and 8 as bits k, 3 + k, 6 + k and 9 + k, edge_alpha_u and
  // edge_alpha_v as bits 12 and 13.
  uint32_t GetTextureBits() const;
  // Hands every slot's texture to the manager's deferred release and empties the slots.
  void ReleaseTextures();

  // Each curve back to its one-key default.
  void ResetColorCurve();
  void ResetSpecularCurve();
  void ResetDissolveCurve();
  void ResetDistortionCurve();

  int32_t kind = kKindMesh;
  StaticString<64> shaderName;
  Array<TextureSlot> textures;
  int32_t blendMode = 1;
  int32_t cullMode = 2;
  uint32_t flags = kDefaultFlags;
  int32_t renderLayer = 0;
  float prioOffset = 0.0f;  // added to every sort depth
  float cameraDirBias = 0.0f;  // moves what it draws towards the camera by this distance
  float shapeParam[4] = {1.0f, 1.0f, 0.0f, 1.0f};
  AnimationCurve color;
  AnimationCurve specular;
  AnimationCurve dissolve;
  AnimationCurve distortion;
  float rimAlpha = 0.0f;
  float depthFadeWidth = 0.0f;  // 0: no soft edge against the scene's depth
  // x and z two camera distances, y and w the fade factors at them.
  float cameraFadeParam[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  const ShaderRow* shaderRow = nullptr;
  MaterialInstance* materialInstance = nullptr;  // from the manager's material cache
  // Set from outside to swap textures; every draw prefers it.
  MaterialInstance* overrideMaterialInstance = nullptr;

 private:
  void ReadMaterialKeys(const JSON& object);
  void ReleaseMaterialInstance();

  bool shaderMissingLogged_ = false;
};

}  // namespace vrx::vfx::module
