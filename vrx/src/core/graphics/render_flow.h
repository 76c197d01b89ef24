// The per-view render pipeline: one flow owns a view's mesh batch, the frame's light lists and
// occluders, the GPU buffer of packed lights and a shadow-map renderer. The base prepares a view
// each frame (culling and upload, light packing, directional and local shadows) and draws it in
// two forward passes; the game's views derive from it and replace what they need.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/graphics/light.h"
#include "core/graphics/shadow/shadowmap_renderer.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Camera;
class GPUBuffer;
class MeshBatch;
class Occluder;
class Renderer;
class Texture;

// One element of the light buffer, as the scene shaders read it.
struct PackedLight {
  float position[3];
  float range;  // the point light's animated radius, the spot light's reach
  float color[3];
  float inverseRange;
  float charaColor[3];
  float attenuation;
  float direction[3];  // spot lights: towards the light
  float spotScale;
  float spotAttenuation;
  float specularIntensity;
  float glossiness;
  float scatterAnisotropy;
  float scatterColor[3];
  float scatterDensity;
  float translucency;
  int32_t shadowIndex;  // the local shadow slot, -1 without shadow
  float scatterOffset;
  float unused;
};
static_assert(sizeof(PackedLight) == 112);
static_assert(offsetof(PackedLight, direction) == 48 && offsetof(PackedLight, specularIntensity) == 68);
static_assert(offsetof(PackedLight, scatterColor) == 80 && offsetof(PackedLight, shadowIndex) == 100);

class RenderFlow {
 public:
  static constexpr uint32_t kLightRecordBytes = sizeof(PackedLight);
  // Flags.
  static constexpr uint32_t kFlagIgnoreFades = 0x1;        // every light counts at full strength
  static constexpr uint32_t kFlagNoInstanceCulling = 0x2;  // no per-instance frustum culling
  static constexpr uint32_t kFlagBatch = 0x4;              // the mesh batch's own flag
  // Pixel-shader slots the scene shaders read.
  static constexpr uint32_t kLightBufferSlot = 11;
  static constexpr uint32_t kShadowSamplerSlot = 13;
  static constexpr uint32_t kWrapSamplerSlot = 14;
  static constexpr uint32_t kClampSamplerSlot = 15;
  static constexpr uint32_t kCascadeMapSlot = 16;
  static constexpr uint32_t kEnvironmentSlot = 17;

  struct InitParam {
    uint32_t instanceCapacity = 0;  // 0: no mesh batch
    uint32_t boneCapacity = 0;
    uint32_t batchLimit = 0;  // instances in one instanced draw, 0 for no limit
    int32_t lightCapacity = 0;  // 0: no light buffer
    ShadowMapRenderer::InitParam shadow;
  };

  RenderFlow() = default;
  // The owner calls Finalize first.
  virtual ~RenderFlow();
  RenderFlow(const RenderFlow&) = delete;
  RenderFlow& operator=(const RenderFlow&) = delete;

  void Initialize(const InitParam& param);
  // Releases the light buffer, the batch, the light lists and the shadow-map renderer.
  virtual void Finalize();
  virtual void Update(float) {}
  virtual void Reset() { ClearElements(); }
  // Empties the batch, the light lists and the occluders; returns the light lists.
  virtual LightList* ClearElements();
  // PrepareView, then the default sampler in every pixel-shader slot.
  virtual void Prepare(Renderer* renderer);
  // The shadow maps, then the opaque and transparent forward passes.
  virtual void Render(Renderer* renderer);

  MeshBatch* GetMeshBatch() const { return meshBatch_; }
  LightList* GetLightList() const { return lights_; }
  Array<Occluder*>& GetOccluders() { return occluders_; }
  ShadowMapRenderer* GetShadowMapRenderer() const { return shadow_; }
  GPUBuffer* GetLightBuffer() const { return lightBuffer_; }
  uint32_t GetLightCapacity() const { return lightCapacity_; }
  uint32_t GetPointLightsPacked() const { return pointLightsPacked_; }
  int32_t GetSpotLightsPacked() const { return spotLightsPacked_; }
  uint32_t GetDefaultSampler() const { return defaultSampler_; }
  uint32_t GetClampSampler() const { return clampSampler_; }
  uint32_t GetShadowSampler() const { return shadowSampler_; }
  uint32_t GetWrapSampler() const { return wrapSampler_; }

  // The owner's fields; the base never changes them.
  Texture* environmentTexture = nullptr;
  Camera* camera = nullptr;
  uint32_t flags = 0;
  float charaLightScale = 1.0f;

 protected:
  // Culls and uploads the batch, packs the lights and prepares the shadows of this frame; false
  // without a camera (nothing done).
  bool PrepareView(Renderer* renderer);
  // The lights this frame into the mapped buffer; the counts of point and spot records.
  void PackLights(PackedLight* records, uint32_t* points, int32_t* spots);
  // The point light's weight after the other point lights at its position dimmed it.
  float DimmedWeight(const PointLight& light, float weight) const;
  void DrawPass(Renderer* renderer, uint32_t pass);

  MeshBatch* meshBatch_ = nullptr;
  LightList* lights_ = nullptr;
  Array<Occluder*> occluders_;
  ShadowMapRenderer* shadow_ = nullptr;
  GPUBuffer* lightBuffer_ = nullptr;
  uint32_t defaultSampler_ = 0xFFFFFFFFu;
  uint32_t clampSampler_ = 0xFFFFFFFFu;
  uint32_t shadowSampler_ = 0xFFFFFFFFu;
  uint32_t wrapSampler_ = 0xFFFFFFFFu;
  uint32_t lightCapacity_ = 0;
  uint32_t pointLightsPacked_ = 0;
  int32_t spotLightsPacked_ = 0;
};

}  // namespace vrx
