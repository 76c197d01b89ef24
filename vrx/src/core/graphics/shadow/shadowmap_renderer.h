// The shadow maps of one render flow: a cascade of up to four splits for the first directional
// light (slices of one depth array) and local shadow slots for spot lights that cast shadows
// (slices of a second array). Cached content (static box splits, local slots) is drawn from the
// shadow caster registry a budget of mesh parts per frame; the view's own batch is drawn over it.
#pragma once

#include <cfloat>
#include <cstdint>

#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_held_contents.h"
#include "core/graphics/shadow/shadow_caster.h"
#include "core/graphics/shadow/shadow_math.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class ConstantBuffer;
class GPUBuffer;
class PixelShader;
class RenderFlow;
class RenderTarget;
class Renderer;
class ShadowTileCache;
class SpotLight;
class VertexBuffer;
class VertexShader;

class ShadowMapRenderer {
 public:
  static constexpr uint32_t kMaxSplits = 4;
  // Split modes.
  static constexpr uint32_t kModeViewFitted = 0;
  static constexpr uint32_t kModeBoxFitted = 1;
  static constexpr uint32_t kModeTiled = 2;
  static constexpr uint32_t kModeStaticBox = 3;
  // Local slot states.
  enum LocalState : uint32_t { kLocalFree = 0, kLocalRenderNeeded, kLocalRendering, kLocalCached,
                               kLocalRefreshNeeded, kLocalRefreshing };
  static constexpr float kCasterMargin = 300.0f;
  static constexpr uint32_t kPassConstantsBytes = shadow::kPassConstantsBytes;

  struct SplitSettings {
    uint32_t mode = kModeViewFitted;
    uint32_t batchInstanceCapacity = 0;  // not 0: the split has its own caster batch
    uint32_t batchBoneCapacity = 0;
    uint32_t tileResolution = 1024;
    uint32_t budget = 30;  // mesh parts per frame of cached modes
    uint32_t tileBoneCapacity = 0;
    uint32_t selectionType = 1;
  };

  struct InitParam {
    uint32_t cascadeWidth = 0;
    uint32_t cascadeHeight = 0;
    uint32_t splitCount = 1;
    uint32_t localSize = 0;
    uint32_t localCount = 0;
    uint32_t localBudget = 1;
    uint32_t localBoneCapacity = 30;
    bool sharedOnly = false;
    uint32_t localSelectMethod = 1;
    bool halfPrecision = false;
    SplitSettings splits[kMaxSplits];
    ShadowCasterRegistry* registry = nullptr;  // shared with other renderers; null: one of its own
    uint32_t gridAnchor = 0;
    float tileFov = 0.6981317f;
    float tileNear = 0.1f;
  };

  struct Split {
    vmath::Matrix4 viewProjection = vmath::Matrix4::Identity();
    vmath::Matrix4 projection = vmath::Matrix4::Identity();
    vmath::Matrix4 textureMatrix = vmath::Matrix4::Identity();
    vmath::Vector3 boxMin;
    vmath::Vector3 boxMax;
    MeshBatch* batch = nullptr;
    Array<const vmath::Matrix4*> batchMatrices;
    uint32_t budget = 1;
    ShadowCasterSelection* selection = nullptr;  // static box splits
    uint32_t state = 0;                          // static box splits: 0 cached, 1 full, 2 going on, 3 done
    uint8_t dirty = 0;
    float farDistance = 10.0f;
    float backExtension = 0.0f;
    float forwardExtension = 0.0f;
    ConstantBuffer* passConstants = nullptr;
    HeldContents<kPassConstantsBytes> passConstantsHeld;
    uint8_t noDynamicCasters = 0;
    uint8_t drawTwice = 0;
    uint8_t skip = 0;
    uint8_t noShadow = 0;
    uint32_t rasterizer = 0xFFFFFFFFu;  // invalid: the default
    float slopeScaledBias = 0.0f;
    int32_t depthBias = 0;
    uint8_t biasDirty = 0;
  };

  struct LocalSlot {
    SpotLight* light = nullptr;
    vmath::Matrix4 viewProjection = vmath::Matrix4::Identity();
    vmath::Matrix4 textureMatrix = vmath::Matrix4::Identity();
    RenderTarget* target = nullptr;  // its own, absent when shared only
    ConstantBuffer* passConstants = nullptr;
    HeldContents<kPassConstantsBytes> passConstantsHeld;
    ShadowCasterSelection selection;
    RenderTarget* scratch = nullptr;
    float spotAngle = 0.0f;
    float shadowNear = 0.0f;
    float shadowFar = 0.0f;
    uint32_t frameSeen = 0;
    uint32_t frameRendered = 0;
    bool shared = false;
    uint32_t state = kLocalFree;
  };

  ShadowMapRenderer() = default;
  ~ShadowMapRenderer();
  ShadowMapRenderer(const ShadowMapRenderer&) = delete;
  ShadowMapRenderer& operator=(const ShadowMapRenderer&) = delete;

  // Creates every resource for the settings; a split count outside 1 to 4 logs and creates nothing.
  void Initialize(const InitParam& settings);
  // Releases everything and leaves (or deletes) the caster registry.
  void Finalize();
  // The per-frame fitting and caster selection; the registry's mutex is held throughout.
  void Prepare(Renderer* renderer, RenderFlow* flow, const vmath::Vector3& direction, const vmath::Matrix4& view,
               const vmath::Matrix4& projection, float cameraNear, const vmath::Vector3& up);
  void Render(Renderer* renderer, MeshBatch* viewBatch);
  // The slot of a shadowed spot light (found or newly taken), or -1 when none is free.
  int32_t AssignLocalSlot(SpotLight* light);
  // Uses another registry (under the device's lock); every cache is redrawn. The renderer's own
  // registry stays alive meanwhile and can be attached again.
  void AttachRegistry(ShadowCasterRegistry* registry);
  // Every cached split is drawn again.
  void InvalidateCachedShadows();
  // The caster leaves every cache of this renderer (the registry calls this).
  void Purge(ShadowCaster* caster);
  // The shared registry is going away (the registry calls this).
  void ForgetRegistry();

  // Changing a bias through these marks the rasterizer for rebuilding.
  void SetDefaultBias(float slopeScaled, int32_t depthBias);
  void SetSplitBias(uint32_t split, float slopeScaled, int32_t depthBias);

  const InitParam& GetSettings() const { return settings_; }
  Split& GetSplit(uint32_t index) { return splits_[index]; }
  // The far distance of the second-to-last split: a static caster seen only beyond it reaches
  // the last split alone. 0 with fewer than two splits.
  float GetFarCascadeDistance() const;
  LocalSlot& GetLocalSlot(uint32_t index) { return localSlots_[index]; }
  uint32_t GetLocalSlotCount() const { return localSlotCount_; }
  ShadowCasterRegistry* GetRegistry() const { return registry_; }
  RenderTarget* GetCascadeMap() const { return cascadeMap_; }
  RenderTarget* GetLocalMap() const { return localMap_; }
  GPUBuffer* GetLocalMatrixBuffer() const { return localMatrixBuffer_; }
  // The tile cache of a tiled split, or null.
  ShadowTileCache* GetTileCache(uint32_t split) const { return split < kMaxSplits ? tileCaches_[split] : nullptr; }
  uint32_t GetScratchPoolSize() const { return static_cast<uint32_t>(scratchPool_.GetCount()); }
  uint32_t GetDefaultRasterizer() const { return defaultRasterizer_; }

  // The owner's fields, written directly.
  vmath::Vector3 sceneMin{FLT_MAX, FLT_MAX, FLT_MAX};
  vmath::Vector3 sceneMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  float fadeStart = 30.0f;
  float fadeEnd = 50.0f;
  uint8_t cascadesCleared = 0;
  uint8_t invalidateLocal = 0;
  uint8_t refreshLocal = 0;
  uint8_t disabled = 0;

 private:
  // Fits a split to its slice of the view; `previousFar` is the last split's far (the camera near
  // for split 0).
  void FitToView(Split& split, float previousFar, const vmath::Vector3& direction, const vmath::Matrix4& view,
                 const vmath::Matrix4& projection, const vmath::Vector3& up);
  void FitToBox(Split& split, const vmath::Vector3& boxMin, const vmath::Vector3& boxMax,
                const vmath::Vector3& direction, const vmath::Vector3& up);
  // Bounds the corners in the light view, snaps them to cascade texels and stores the matrices.
  void FitCorners(Split& split, const vmath::Matrix4& lightView, const vmath::Vector3* corners, uint32_t count);
  void PrepareStaticBox(uint32_t index, Split& split, const vmath::Vector3& eye, Renderer* renderer);
  void PrepareLocalSlots(Renderer* renderer);
  void RenderSplit(Renderer* renderer, uint32_t index, Split& split, MeshBatch* viewBatch);
  void RenderLocalSlots(Renderer* renderer, MeshBatch* viewBatch);
  // Unless `held` says the buffer holds these constants already.
  void WritePassConstants(Renderer* renderer, ConstantBuffer* buffer, HeldContents<kPassConstantsBytes>* held,
                          const vmath::Matrix4& viewProjection, float shadow);
  void BindDepth(Renderer* renderer, RenderTarget* target, uint32_t slice, RenderTarget* color, uint32_t size);
  void CopyDepth(Renderer* renderer, RenderTarget* source, RenderTarget* target, uint32_t slice, uint32_t size);
  void DrawBatch(Renderer* renderer, MeshBatch* batch, uint32_t subPass, int32_t rasterizer);
  // The states of every shadow draw and the pass constants at vertex- and pixel-shader slot 2.
  void BeginShadowDraw(Renderer* renderer, uint32_t rasterizer, ConstantBuffer* constants);
  uint32_t MakeRasterizer(float slopeScaled, int32_t depthBias);
  // The tiled splits (shadow_tile_cache.cpp): the grid and fills of one split, the new and erased
  // casters of every tiled split, the tiles' drawing and composition.
  // The frames every tiled split of one preparation shares, each made once a frame.
  struct TiledFrames {
    vmath::Matrix4 inverseView;
    vmath::Matrix4 lightView;
    vmath::Matrix4 lightToWorld;
  };
  void PrepareTiled(Renderer* renderer, uint32_t index, float previousFar, const vmath::Vector3& eye,
                    const vmath::Vector3& direction, const TiledFrames& frames, const vmath::Matrix4& projection,
                    const vmath::Vector3& up);
  // Steps 1 to 5 of PrepareTiled: the grid, the split's box, the cells; false when tile 0 alone
  // covers the scene.
  bool FitTiledGrid(uint32_t index, float previousFar, const vmath::Vector3& eye, const vmath::Vector3& direction,
                    const TiledFrames& frames, const vmath::Matrix4& projection, const vmath::Vector3& up);
  void PrepareTiledCasters();
  void FillTiles(Renderer* renderer, uint32_t index, float previousFar, const vmath::Vector3& eye);
  void RenderTiled(Renderer* renderer, uint32_t index, Split& split, MeshBatch* viewBatch);
  bool SceneBoundsValid() const;
  void DeleteRegistryLink();

  InitParam settings_;
  bool initialized_ = false;
  RenderTarget* cascadeColor_ = nullptr;
  RenderTarget* cascadeMap_ = nullptr;
  RenderTarget* localMap_ = nullptr;
  RenderTarget* localColor_ = nullptr;
  VertexBuffer* quad_ = nullptr;
  Split splits_[kMaxSplits];
  ShadowTileCache* tileCaches_[kMaxSplits] = {};
  uint32_t defaultRasterizer_ = 0xFFFFFFFFu;
  uint32_t depthLessEqual_ = 0xFFFFFFFFu;
  uint32_t depthAlways_ = 0xFFFFFFFFu;
  VertexShader* copyVS_ = nullptr;
  PixelShader* copyPS_ = nullptr;
  VertexShader* composeVS_ = nullptr;
  PixelShader* composePS_ = nullptr;
  VertexShader* sliceCopyVS_ = nullptr;
  PixelShader* sliceCopyPS_ = nullptr;
  GPUBuffer* localMatrixBuffer_ = nullptr;
  LocalSlot* localSlots_ = nullptr;
  uint32_t localSlotCount_ = 0;
  ShadowCasterRegistry* registry_ = nullptr;
  // The registry this renderer made when given none; it lives until Finalize, also while another
  // one is attached.
  ShadowCasterRegistry* ownRegistry_ = nullptr;
  Array<RenderTarget*> scratchPool_;
  float defaultSlopeBias_ = 4.0f;
  int32_t defaultDepthBias_ = 1;
  uint8_t rasterizerDirty_ = 1;
};

}  // namespace vrx
