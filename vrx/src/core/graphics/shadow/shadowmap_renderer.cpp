/*
 * Draws depth maps for a directional light's cascade splits and for spot lights' local slots,
 * keeping static depth between frames where a split or slot is cached. A frame runs in a fixed
 * order: AssignLocalSlot claims slots for lights, Prepare fits the light matrices and picks
 * casters from the registry under its lock, and Render draws what Prepare chose. Small state
 * numbers on each cached split and local slot carry the progress from one step to the other, so a
 * draw limited by a budget can go on over several frames. Tiled splits pass through the same two
 * entry points but hand their work to PrepareTiled, FillTiles and RenderTiled. Until a registry is
 * linked, Prepare does nothing.
 */
#include "core/graphics/shadow/shadowmap_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/light.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_device_shaders.h"
#include "core/graphics/renderer.h"
#include "core/graphics/shadow/shadow_math.h"
#include "core/graphics/shadow/shadow_tile_cache.h"

namespace vrx {

namespace {

constexpr uint32_t kLocalMatrixBytes = 64;
// Frames a local slot outlives its last AssignLocalSlot call: a light last seen in frame 10 keeps
// its slot in 11 and 12 and loses it in 13.
constexpr uint32_t kStaleFrames = 3;

RenderDevice* Device() { return RenderDevice::GetInstance(); }

}  // namespace

namespace shadow {

// The present count is cut to 32 bits. Users subtract two values as unsigned numbers, so an age
// stays right when the counter wraps.
uint32_t FrameCounter() {
  RenderDevice* device = RenderDevice::GetInstance();
  return device != nullptr ? static_cast<uint32_t>(device->GetPresentCount()) : 0u;
}

// Zero sizes become 1, so a renderer set up without cascades still gets a 1 x 1 cascade map with a
// slice per split. Returns null without a device.
RenderTarget* MakeTarget(RenderDataFormat format, uint32_t width, uint32_t height, uint32_t slices, bool depth) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return nullptr;
  RenderTargetDesc desc;
  desc.format = format;
  desc.width = std::max(width, 1u);
  desc.height = std::max(height, 1u);
  desc.arraySize = slices;
  desc.depth = depth ? 1 : 0;
  return device->CreateRenderTarget(desc);
}

// Takes clip space to texture space: x from -1..1 to 0..1, and y flipped, so clip y = 1 lands on v
// = 0 and y = -1 on v = 1. Depth passes through unchanged.
const vmath::Matrix4 kTextureBias(vmath::Vector4(0.5f, 0.0f, 0.0f, 0.0f), vmath::Vector4(0.0f, -0.5f, 0.0f, 0.0f),
                                  vmath::Vector4(0.0f, 0.0f, 1.0f, 0.0f), vmath::Vector4(0.5f, 0.5f, 0.0f, 1.0f));

// The view looks down negative z: z = -nearDepth maps to 0 and z = -farDepth to 1. The near
// distance may be negative, which puts the plane behind the light view's origin. Opposite bounds
// must differ, since each pair's difference is a divisor.
vmath::Matrix4 Orthographic(float left, float right, float bottom, float top, float nearDepth, float farDepth) {
  const float width = right - left, height = top - bottom, depth = farDepth - nearDepth;
  return vmath::Matrix4(vmath::Vector4(2.0f / width, 0.0f, 0.0f, 0.0f), vmath::Vector4(0.0f, 2.0f / height, 0.0f, 0.0f),
                        vmath::Vector4(0.0f, 0.0f, -1.0f / depth, 0.0f),
                        vmath::Vector4(-(right + left) / width, -(top + bottom) / height, -nearDepth / depth, 1.0f));
}

// `fov` is the full vertical angle in radians. Depth runs from 0 at the near plane to 1 at the far
// plane after the divide by w, which is the distance along the view axis; near and far must
// differ.
vmath::Matrix4 Perspective(float fov, float aspect, float nearDepth, float farDepth) {
  const float f = 1.0f / std::tan(0.5f * fov);
  const float range = nearDepth - farDepth;
  return vmath::Matrix4(vmath::Vector4(f / aspect, 0.0f, 0.0f, 0.0f), vmath::Vector4(0.0f, f, 0.0f, 0.0f),
                        vmath::Vector4(0.0f, 0.0f, farDepth / range, -1.0f),
                        vmath::Vector4(0.0f, 0.0f, nearDepth * farDepth / range, 0.0f));
}

// A rotation only, with the eye at the origin: the position comes from the bounds FitCorners puts
// into the projection. An up vector parallel to the light gives a zero cross product and no usable
// basis, so a light pointing straight down with up (0, 1, 0) takes the z axis instead.
vmath::Matrix4 LightView(const vmath::Vector3& direction, const vmath::Vector3& up) {
  const vmath::Vector3 chosen = vmath::LengthSqr(vmath::Cross(direction, up)) > 1e-12f ? up : vmath::Vector3(0, 0, 1);
  return vmath::Matrix4::LookAt(vmath::Point3(0.0f, 0.0f, 0.0f), vmath::Point3(direction), chosen);
}

// Drops w without dividing by it, so it suits views and their inverses but not a perspective
// projection.
vmath::Vector3 Transform(const vmath::Matrix4& m, const vmath::Vector3& p) {
  return (m * vmath::Vector4(p, 1.0f)).GetXYZ();
}

}  // namespace shadow

ShadowMapRenderer::~ShadowMapRenderer() { Finalize(); }

uint32_t ShadowMapRenderer::MakeRasterizer(float slopeScaled, int32_t depthBias) {
  RenderDevice* device = Device();
  if (device == nullptr) return shadow::kNoState;
  RasterizerDesc desc;
  desc.fillMode = 1;
  desc.cullMode = 0;
  desc.depthBias = depthBias;
  // Caps the total bias, which the slope-scaled part would otherwise drive very high on surfaces
  // nearly edge-on to the light.
  desc.depthBiasClamp = 0.01f;
  desc.slopeScaledDepthBias = slopeScaled;
  return device->CreateRasterizerState(desc);
}

// Expects a new or finalized renderer, because the members are assigned without releasing what
// they held. A bad split count or a missing device leaves `initialized_` false, which makes Render
// return at once.
void ShadowMapRenderer::Initialize(const InitParam& settings) {
  if (settings.splitCount < 1 || settings.splitCount > kMaxSplits) {
    VRX_LOG(3, "invalid shadow split count");
    return;
  }
  RenderDevice* device = Device();
  if (device == nullptr) return;
  settings_ = settings;
  initialized_ = true;
  const RenderDataFormat depthFormat = settings.halfPrecision ? RenderDataFormat::R16_FLOAT : RenderDataFormat::R32_FLOAT;
  // Made even when the cascade size is zero; Render then clears the tiny slices once and leaves
  // them.
  cascadeMap_ =
      shadow::MakeTarget(depthFormat, settings.cascadeWidth, settings.cascadeHeight, settings.splitCount, true);
  if (settings.cascadeWidth != 0 && settings.cascadeHeight != 0) {
    cascadeColor_ =
        shadow::MakeTarget(RenderDataFormat::R8_UNORM, settings.cascadeWidth, settings.cascadeHeight, 1, false);
    for (uint32_t i = 0; i < settings.splitCount; ++i) {
      const SplitSettings& splitSettings = settings.splits[i];
      Split& split = splits_[i];
      // With no instance capacity the split has no batch of its own, and RenderSplit draws its
      // casters from the view batch instead.
      if (splitSettings.batchInstanceCapacity != 0) {
        split.batch = new MeshBatch();
        split.batch->SetInstanceCallback(CasterInstanceCallback(split.batch, &split.batchMatrices));
        split.batch->Initialize(splitSettings.batchInstanceCapacity, splitSettings.batchBoneCapacity, 128);
      }
      split.budget = std::max(splitSettings.budget, 1u);
      if (splitSettings.mode == kModeStaticBox) {
        split.selection = new ShadowCasterSelection();
        split.selection->Create(split.budget, splitSettings.tileBoneCapacity);
        split.dirty = 1;  // the first frame draws the cache
      } else if (splitSettings.mode == kModeTiled) {
        // Tile 0 of the last split gets three times the budget: a budget of 8 gives it 24 and
        // leaves the other tiles at 8.
        const uint32_t tile0Budget = i + 1 == settings.splitCount ? 3 * split.budget : split.budget;
        tileCaches_[i] = new ShadowTileCache();
        tileCaches_[i]->Create(splitSettings.tileResolution, depthFormat, split.budget, tile0Budget,
                               splitSettings.tileBoneCapacity);
      }
    }
    // Without a registry from the caller the renderer makes and owns one. `ownRegistry_` records
    // that ownership, while `registry_` is just the one in use and may later point elsewhere.
    if (settings.registry == nullptr) ownRegistry_ = new ShadowCasterRegistry(this);
    registry_ = settings.registry != nullptr ? settings.registry : ownRegistry_;
    registry_->AddRenderer(this);
    DepthStencilDesc lessEqual;
    lessEqual.depthEnable = 1;
    lessEqual.depthWrite = 1;
    lessEqual.depthFunc = shadow::kDepthLessEqual;
    depthLessEqual_ = device->CreateDepthStencilState(lessEqual);
    // A copy of the state above, so depth writes stay on: CopyDepth needs its quad to replace the
    // stored depth whether it is nearer or farther.
    DepthStencilDesc always = lessEqual;
    always.depthFunc = shadow::kDepthAlways;
    depthAlways_ = device->CreateDepthStencilState(always);
    // A name that is not among the built-in shaders yields a null shader, not an error.
    auto vertexShader = [device](const char* name) -> VertexShader* {
      const BuiltinShader* shader = FindBuiltinShader(name);
      return shader != nullptr ? device->CreateVertexShader(shader->code, shader->size, false, 0, name) : nullptr;
    };
    auto pixelShader = [device](const char* name) -> PixelShader* {
      const BuiltinShader* shader = FindBuiltinShader(name);
      return shader != nullptr ? device->CreatePixelShader(shader->code, shader->size, name) : nullptr;
    };
    copyVS_ = vertexShader("shadow_copy_vs");
    copyPS_ = pixelShader("shadow_copy_ps");
    composeVS_ = vertexShader("shadow_compose_vs");
    composePS_ = pixelShader("shadow_compose_ps");
    sliceCopyVS_ = vertexShader("shadow_slice_copy_vs");
    sliceCopyPS_ = pixelShader("shadow_slice_copy_ps");
    // Four vertices of x, y, u, v in triangle strip order, 16 bytes each; v grows downwards, so
    // the top left corner (-1, 1) reads texel corner (0, 0).
    const float quad[16] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
    BufferDesc quadDesc;
    quadDesc.size = sizeof quad;
    quadDesc.stride = 16;
    quad_ = device->CreateVertexBuffer(quadDesc, quad);
    // Just records the values. The rasterizer state itself is created on the next Render.
    SetDefaultBias(4.0f, 1);
    for (uint32_t i = 0; i < settings.splitCount; ++i) {
      splits_[i].passConstants = device->CreateConstantBuffer(kPassConstantsBytes, 0, nullptr);
      splits_[i].farDistance = i == 0 ? 10.0f : 50.0f;
    }
  }
  if (settings.localSize != 0 && settings.localCount != 0) {
    localMap_ = shadow::MakeTarget(depthFormat, settings.localSize, settings.localSize, settings.localCount, true);
    localColor_ = shadow::MakeTarget(RenderDataFormat::R8_UNORM, settings.localSize, settings.localSize, 1, false);
    GPUBufferDesc matrices;
    matrices.size = settings.localCount * kLocalMatrixBytes;
    matrices.stride = kLocalMatrixBytes;
    // One matrix per slot, read by shaders as a structured buffer; dynamic because
    // PrepareLocalSlots maps and rewrites it as a whole.
    matrices.shaderResource = 1;
    matrices.structured = 1;
    matrices.dynamic = 1;
    localMatrixBuffer_ = device->CreateGPUBuffer(matrices, nullptr, nullptr);
    // The pool starts with a single scratch target, so one slot at a time can refresh in the
    // background while its finished depth stays in use.
    if (RenderTarget* scratch = shadow::MakeTarget(depthFormat, settings.localSize, settings.localSize, 1, true)) {
      scratchPool_.PushBack(scratch);
    }
    settings_.localBudget = std::max(settings.localBudget, 1u);
    // Local slots do not support select method 2, so it is logged and replaced by 1. The
    // correction goes into `settings_`, not into the parameter, so later code has to read the
    // member.
    if (settings.localSelectMethod == 2) {
      VRX_LOG(3, "bake_local_shadow_select_methodにkAdaptiveClipDistanceは使用できません");
      settings_.localSelectMethod = 1;
    }
    localSlots_ = new LocalSlot[settings.localCount];
    localSlotCount_ = settings.localCount;
    for (uint32_t i = 0; i < localSlotCount_; ++i) {
      LocalSlot& slot = localSlots_[i];
      slot.passConstants = device->CreateConstantBuffer(kPassConstantsBytes, 0, nullptr);
      slot.selection.Create(settings_.localBudget, settings.localBoneCapacity);
      // A slot's own target keeps its static depth apart from the shared map, so moving casters
      // can be drawn over a fresh copy each frame. With `sharedOnly` there is no such target and
      // slots draw straight into the map.
      if (!settings.sharedOnly) {
        slot.target = shadow::MakeTarget(depthFormat, settings.localSize, settings.localSize, 1, true);
      }
    }
  }
}

// The far distance of the last split but one, which is where the last split begins: with three
// splits it is that of split 1. Zero when there are fewer than two splits.
float ShadowMapRenderer::GetFarCascadeDistance() const {
  const uint32_t count = std::min(settings_.splitCount, kMaxSplits);
  return count >= 2 ? splits_[count - 2].farDistance : 0.0f;
}

// Also run by the destructor, so it must cope with a renderer that was finalized before.
// `settings_` keeps its old values; the cleared `initialized_` and null registry are what stop
// Render and Prepare afterwards.
void ShadowMapRenderer::Finalize() {
  ReleaseAndClear(cascadeColor_);
  ReleaseAndClear(cascadeMap_);
  ReleaseAndClear(localMap_);
  ReleaseAndClear(localColor_);
  ReleaseAndClear(quad_);
  ReleaseAndClear(localMatrixBuffer_);
  ReleaseAndClear(copyVS_);
  ReleaseAndClear(copyPS_);
  ReleaseAndClear(composeVS_);
  ReleaseAndClear(composePS_);
  ReleaseAndClear(sliceCopyVS_);
  ReleaseAndClear(sliceCopyPS_);
  for (ShadowTileCache*& cache : tileCaches_) {
    delete cache;
    cache = nullptr;
  }
  for (Split& split : splits_) {
    ReleaseAndClear(split.batch);
    ReleaseAndClear(split.passConstants);
    delete split.selection;
    // Resets the state, distances and raw pointers together, so it has to come after the releases
    // above or the pointers would be lost.
    split = Split();
  }
  for (uint32_t i = 0; i < localSlotCount_; ++i) {
    ReleaseAndClear(localSlots_[i].target);
    ReleaseAndClear(localSlots_[i].passConstants);
    // A scratch target sits either in the pool or in one slot, never in both, so releasing the
    // slots' targets here and the pool's below frees each one once.
    ReleaseAndClear(localSlots_[i].scratch);
  }
  delete[] localSlots_;
  localSlots_ = nullptr;
  localSlotCount_ = 0;
  for (RenderTarget*& target : scratchPool_) ReleaseAndClear(target);
  scratchPool_.Clear();
  DeleteRegistryLink();
  defaultRasterizer_ = depthLessEqual_ = depthAlways_ = shadow::kNoState;
  cascadesCleared = 0;
  initialized_ = false;
}

// A registry owned elsewhere must be told to drop this renderer, while the renderer's own is
// simply deleted. Both can apply: after AttachRegistry switched to another registry, the own one
// still exists and is deleted here too.
void ShadowMapRenderer::DeleteRegistryLink() {
  if (registry_ != nullptr && registry_ != ownRegistry_) registry_->RemoveRenderer(this);
  delete ownRegistry_;
  ownRegistry_ = nullptr;
  registry_ = nullptr;
}

// Clears the pointers without calling back into the registry. Prepare does nothing from then on
// until AttachRegistry supplies another.
void ShadowMapRenderer::ForgetRegistry() {
  registry_ = nullptr;
  settings_.registry = nullptr;
}

// Swaps the source of casters under the device mutex. Cached depth was drawn from the old
// registry's casters, so the caches and local slots are all marked for redrawing. Null is accepted
// and simply detaches, which stops Prepare.
void ShadowMapRenderer::AttachRegistry(ShadowCasterRegistry* registry) {
  RenderDevice* device = Device();
  if (device != nullptr) device->GetDeviceMutex().Lock();
  // The renderer's own registry is left, not deleted: whoever switched away restores it later.
  if (registry_ != registry && registry_ != nullptr) registry_->RemoveRenderer(this);
  registry_ = registry;
  settings_.registry = registry;
  if (registry != nullptr) registry->AddRenderer(this);
  InvalidateCachedShadows();
  invalidateLocal = 1;
  if (device != nullptr) device->GetDeviceMutex().Unlock();
}

// Sets flags that the next Prepare acts on; nothing is drawn or freed here. View-fitted splits
// need no flag, as they are redrawn each frame. Local slots are not covered: `invalidateLocal` is
// their separate flag.
void ShadowMapRenderer::InvalidateCachedShadows() {
  for (uint32_t i = 0; i < kMaxSplits; ++i) {
    if (settings_.splits[i].mode == kModeStaticBox) splits_[i].dirty = 1;
    if (tileCaches_[i] != nullptr) tileCaches_[i]->Invalidate();
  }
}

// Selections live across frames while a budgeted draw is under way, so each of them must let go of
// a caster that is leaving. No static-box split or local slot is marked for redrawing here, so
// depth they already drew stays until they are invalidated.
void ShadowMapRenderer::Purge(ShadowCaster* caster) {
  for (Split& split : splits_) {
    if (split.selection != nullptr) split.selection->Purge(caster);
  }
  for (ShadowTileCache* cache : tileCaches_) {
    if (cache != nullptr) cache->Purge(caster);
  }
  for (uint32_t i = 0; i < localSlotCount_; ++i) localSlots_[i].selection.Purge(caster);
}

// Compares before storing, so repeating the same values does not create another rasterizer state
// on the next Render.
void ShadowMapRenderer::SetDefaultBias(float slopeScaled, int32_t depthBias) {
  if (slopeScaled != defaultSlopeBias_ || depthBias != defaultDepthBias_) rasterizerDirty_ = 1;
  defaultSlopeBias_ = slopeScaled;
  defaultDepthBias_ = depthBias;
}

// An index past the split limit is ignored. A split without a rasterizer state of its own draws
// with the default one.
void ShadowMapRenderer::SetSplitBias(uint32_t index, float slopeScaled, int32_t depthBias) {
  if (index >= kMaxSplits) return;
  Split& split = splits_[index];
  if (slopeScaled != split.slopeScaledBias || depthBias != split.depthBias) split.biasDirty = 1;
  split.slopeScaledBias = slopeScaled;
  split.depthBias = depthBias;
}

// Encloses the corners in light space and builds the split's three matrices from the bounds.
// Everything later in the frame, culling planes included, depends on these matrices, so a fit has
// to come first.
void ShadowMapRenderer::FitCorners(Split& split, const vmath::Matrix4& lightView, const vmath::Vector3* corners,
                                   uint32_t count) {
  vmath::Vector3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (uint32_t i = 0; i < count; ++i) {
    const vmath::Vector3 p = shadow::Transform(lightView, corners[i]);
    low = vmath::Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
    high = vmath::Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
  }
  // Whole texels keep the fitted bounds still while the view moves by less than one; a box
  // without extent on an axis is not snapped on it.
  const float tx = (high.x - low.x) / static_cast<float>(std::max(settings_.cascadeWidth, 1u));
  const float ty = (high.y - low.y) / static_cast<float>(std::max(settings_.cascadeHeight, 1u));
  // Both edges are rounded down to whole texels, then widened by 0.01. With 1024 texels over 10.24
  // units a texel is 0.01: edges at 3.217 and 13.457 snap to 3.21 and 13.45 and end up as 3.20 and
  // 13.46.
  const float left = (tx > 0.0f ? std::floor(low.x / tx) * tx : low.x) - 0.01f;
  const float right = (tx > 0.0f ? std::floor(high.x / tx) * tx : high.x) + 0.01f;
  const float bottom = (ty > 0.0f ? std::floor(low.y / ty) * ty : low.y) - 0.01f;
  const float top = (ty > 0.0f ? std::floor(high.y / ty) * ty : high.y) + 0.01f;
  // The light looks down negative z, so the highest z is the nearest depth. The margin moves the
  // near plane back towards the light, so casters standing between the light and the fitted box
  // are still drawn.
  const float nearDepth = -(high.z + 0.01f) - kCasterMargin;
  const float farDepth = -(low.z - 0.01f);
  split.projection = shadow::Orthographic(left, right, bottom, top, nearDepth, farDepth);
  split.viewProjection = split.projection * lightView;
  split.textureMatrix = shadow::kTextureBias * split.viewProjection;
}

// Rebuilds the corners of the view frustum's slice between two depths and fits the light's box
// around them. Half the slice's width at a depth is that depth over the projection's x scale: at
// depth 10 and scale 2, x runs from -5 to 5. Off-centre projections are not accounted for.
void ShadowMapRenderer::FitToView(Split& split, float previousFar, const vmath::Vector3& direction,
                                  const vmath::Matrix4& view, const vmath::Matrix4& projection,
                                  const vmath::Vector3& up) {
  const float n = previousFar - split.backExtension;
  const float f = split.farDistance + split.forwardExtension;
  const float sx = projection.col[0].x, sy = projection.col[1].y;
  const vmath::Matrix4 inverseView = vmath::Inverse(view);
  vmath::Vector3 corners[8];
  for (uint32_t i = 0; i < 8; ++i) {
    // The bits of a corner index choose its side: bit 0 for x, bit 1 for y, bit 2 for far or near.
    // The edge search below relies on this numbering.
    const float depth = (i & 4) ? f : n;
    const vmath::Vector3 viewPoint((i & 1) ? depth / sx : -depth / sx, (i & 2) ? depth / sy : -depth / sy, -depth);
    corners[i] = shadow::Transform(inverseView, viewPoint);
  }
  vmath::Matrix4 lightView = shadow::LightView(direction, up);
  // The slice's longest edge is turned onto the light view's x axis.
  float longest = -1.0f, angle = 0.0f;
  for (uint32_t a = 0; a < 8; ++a) {
    // Two corners that differ in one bit share an edge, and skipping a corner with the bit already
    // set visits each of the 12 edges once.
    for (uint32_t bit = 1; bit < 8; bit <<= 1) {
      if (a & bit) continue;
      const vmath::Vector3 edge =
          shadow::Transform(lightView, corners[a | bit]) - shadow::Transform(lightView, corners[a]);
      const float length = vmath::LengthSqr(edge);
      // The strict comparison keeps the first of equally long edges, so the choice does not depend
      // on later ties. An edge of (3, 3, 0) gives 45 degrees, and turning by -45 lays it along x.
      if (length > longest) {
        longest = length;
        angle = std::atan2(edge.y, edge.x);
      }
    }
  }
  lightView = vmath::Matrix4::RotationZ(-angle) * lightView;
  FitCorners(split, lightView, corners, 8);
}

// Fits the light's box around a world-space box. The camera plays no part, so an unchanged box and
// light give the same matrices each frame, which is what lets a static-box split keep its depth.
void ShadowMapRenderer::FitToBox(Split& split, const vmath::Vector3& boxMin, const vmath::Vector3& boxMax,
                                 const vmath::Vector3& direction, const vmath::Vector3& up) {
  vmath::Vector3 corners[8];
  for (uint32_t i = 0; i < 8; ++i) {
    corners[i] = vmath::Vector3((i & 1) ? boxMax.x : boxMin.x, (i & 2) ? boxMax.y : boxMin.y,
                                (i & 4) ? boxMax.z : boxMin.z);
  }
  FitCorners(split, shadow::LightView(direction, up), corners, 8);
}

// Uploads the transposed matrix followed by the shadow factor, 0 for a split with shadows switched
// off. The array starts zeroed so its unused tail compares equal, and the upload is skipped when
// the buffer already holds the same bytes. `held` must be the record that belongs to `buffer`.
void ShadowMapRenderer::WritePassConstants(Renderer* renderer, ConstantBuffer* buffer,
                                           HeldContents<kPassConstantsBytes>* held,
                                           const vmath::Matrix4& viewProjection, float shadow) {
  if (buffer == nullptr || renderer == nullptr) return;
  float constants[kPassConstantsBytes / 4] = {};
  std::memcpy(constants, &viewProjection, 64);
  TransposeMatrixFloats(constants);
  constants[16] = shadow;
  if (held->Holds(buffer, constants)) return;
  buffer->Update(renderer, constants);
  held->Wrote(renderer, buffer, constants, buffer->GetSize());
}

// Runs before Render each frame. The registry stays locked throughout because culling and
// selection read its casters.
void ShadowMapRenderer::Prepare(Renderer* renderer, RenderFlow*, const vmath::Vector3& direction,
                                const vmath::Matrix4& view, const vmath::Matrix4& projection, float cameraNear,
                                const vmath::Vector3& up) {
  if (disabled || registry_ == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(registry_->GetMutex());
  TiledFrames frames;
  frames.inverseView = vmath::Inverse(view);
  const vmath::Vector3 eye = frames.inverseView.GetTranslation();
  bool lightFramesMade = false;
  if (settings_.cascadeWidth != 0 && settings_.cascadeHeight != 0) {
    // Where the current split starts. A split with no far distance is skipped and leaves this
    // alone: with distances 10, 0 and 50 the third split covers 10 to 50.
    float previousFar = cameraNear;
    for (uint32_t i = 0; i < settings_.splitCount; ++i) {
      Split& split = splits_[i];
      const uint32_t mode = settings_.splits[i].mode;
      split.skip = split.farDistance <= 0.0f ? 1 : 0;
      if (split.skip == 0 && mode == kModeTiled) {
        // The light frames are the same for all tiled splits, so they are made once, and not at
        // all when no split is tiled.
        if (!lightFramesMade) {
          frames.lightView = shadow::LightView(direction, up);
          frames.lightToWorld = vmath::Inverse(frames.lightView);
          lightFramesMade = true;
        }
        PrepareTiled(renderer, i, previousFar, eye, direction, frames, projection, up);
      } else if (split.skip == 0) {
        if (mode == kModeViewFitted) {
          FitToView(split, previousFar, direction, view, projection, up);
        } else {
          FitToBox(split, split.boxMin, split.boxMax, direction, up);
        }
        // Refilled each frame from the matrices just fitted. A static-box split is left out
        // because its casters come from its selection.
        if (split.batch != nullptr && mode != kModeStaticBox) {
          vmath::Vector4 planes[6];
          ExtractFrustumPlanes(split.viewProjection, planes);
          FillCasterBatch(*registry_, planes, eye, split.batch, &split.batchMatrices);
          split.batch->BuildDrawList();
          if (renderer != nullptr) split.batch->UpdateGPUBuffer(renderer);
        }
        if (mode == kModeStaticBox) PrepareStaticBox(i, split, eye, renderer);
      }
      if (split.farDistance > 0.0f) previousFar = split.farDistance;
    }
    // The tiled splits together: new casters reach every tile, then each split fills its tiles.
    PrepareTiledCasters();
    // The second pass starts its distances at 0 and not at the camera's near plane.
    previousFar = 0.0f;
    for (uint32_t i = 0; i < settings_.splitCount; ++i) {
      if (tileCaches_[i] != nullptr && !splits_[i].skip) FillTiles(renderer, i, previousFar, eye);
      if (splits_[i].farDistance > 0.0f) previousFar = splits_[i].farDistance;
    }
  }
  if (localMap_ != nullptr) PrepareLocalSlots(renderer);
}

// Moves the cache through its states: 1 start over, 2 drawing goes on, 3 last part drawn, 0
// cached. Render sets 2 or 3 after each draw. If Select hands out 4 of 10 casters a frame, three
// frames draw 4, 4 and 2, leaving states 2, 2 and 3, and the fourth Prepare ends at 0.
void ShadowMapRenderer::PrepareStaticBox(uint32_t index, Split& split, const vmath::Vector3& eye, Renderer* renderer) {
  // Taken before the state is looked at, so an invalidation in the middle of a spread-out draw
  // starts it again from a cleared slice.
  if (split.dirty) {
    split.state = 1;
    split.dirty = 0;
  }
  // If Render does not follow, the state stays 1 and the selection is filled anew next time, so no
  // caster is lost.
  if (split.state == 1) {
    vmath::Vector4 planes[6];
    ExtractFrustumPlanes(split.viewProjection, planes);
    split.selection->Refill(*registry_, planes, shadow::FrameCounter());
    WritePassConstants(renderer, split.passConstants, &split.passConstantsHeld, split.viewProjection,
                       split.noShadow ? 0.0f : 1.0f);
  }
  if (split.state != 0) {
    ShadowCasterSelection::Params params;
    params.eye = eye;
    params.budget = split.budget;
    params.nearLimit = index == 0 ? 0.0f : splits_[index - 1].farDistance;
    params.farLimit = split.farDistance;
    params.type = settings_.splits[index].selectionType;
    split.selection->Select(params, renderer);
  }
  if (split.state == 3) split.state = 0;
}

// Call it for each shadowed light in each frame, before Prepare; a light that stops calling loses
// its slot. Returns the slot index, which is also the light's slice in the local map, or -1 for a
// null light or when the slots are all taken.
int32_t ShadowMapRenderer::AssignLocalSlot(SpotLight* light) {
  if (light == nullptr || localSlotCount_ == 0) return -1;
  int32_t index = -1;
  for (uint32_t i = 0; i < localSlotCount_ && index < 0; ++i) {
    if (localSlots_[i].light == light && localSlots_[i].state != kLocalFree) index = static_cast<int32_t>(i);
  }
  // Set when the light had no slot yet. Just a new owner forces a full render; a light that
  // already has a slot keeps its state and its cached depth.
  const bool taken = index < 0;
  for (uint32_t i = 0; i < localSlotCount_ && index < 0; ++i) {
    if (localSlots_[i].light == nullptr) index = static_cast<int32_t>(i);
  }
  if (index < 0) return -1;
  LocalSlot& slot = localSlots_[index];
  slot.spotAngle = light->spotAngle;
  slot.shadowNear = light->shadowNear;
  slot.shadowFar = light->distance;
  slot.light = light;
  slot.shared = settings_.sharedOnly || light->shadowMode == 1;
  slot.frameSeen = shadow::FrameCounter();
  if (taken) {
    slot.frameRendered = 0;
    slot.state = kLocalRenderNeeded;
  }
  const vmath::Vector3 position = light->matrix.GetTranslation();
  // The light shines along its matrix's z axis, with the y axis as up.
  const vmath::Vector3 axis = light->matrix.col[2].GetXYZ();
  const vmath::Vector3 upAxis = light->matrix.col[1].GetXYZ();
  const vmath::Matrix4 lightView =
      vmath::Matrix4::LookAt(vmath::Point3(position), vmath::Point3(position + axis), upAxis);
  slot.viewProjection = shadow::Perspective(slot.spotAngle, 1.0f, slot.shadowNear, slot.shadowFar) * lightView;
  slot.textureMatrix = shadow::kTextureBias * slot.viewProjection;
  return index;
}

// Uploads the slots' texture matrices, frees stale slots, picks at most one cached slot for a
// background refresh and selects casters for the slots being drawn.
void ShadowMapRenderer::PrepareLocalSlots(Renderer* renderer) {
  const uint32_t frame = shadow::FrameCounter();
  if (localMatrixBuffer_ != nullptr && renderer != nullptr) {
    if (auto* bytes = static_cast<uint8_t*>(localMatrixBuffer_->Map(renderer, false, true))) {
      for (uint32_t i = 0; i < localSlotCount_; ++i) {
        const vmath::Matrix4 transposed = vmath::Transpose(localSlots_[i].textureMatrix);
        std::memcpy(bytes + i * kLocalMatrixBytes, &transposed, kLocalMatrixBytes);
      }
      localMatrixBuffer_->Unmap(renderer);
    }
  }
  // The cached slot drawn longest ago. In frame 100, slots drawn in 90, 40 and 70 have ages 10, 60
  // and 30, so the second is chosen.
  LocalSlot* chosen = nullptr;
  if (refreshLocal) {
    uint32_t oldest = 0;
    for (uint32_t i = 0; i < localSlotCount_; ++i) {
      LocalSlot& slot = localSlots_[i];
      if (slot.state == kLocalCached && (chosen == nullptr || frame - slot.frameRendered > oldest)) {
        chosen = &slot;
        oldest = frame - slot.frameRendered;
      }
    }
  }
  for (uint32_t i = 0; i < localSlotCount_; ++i) {
    LocalSlot& slot = localSlots_[i];
    if (slot.light == nullptr) continue;
    if (frame - slot.frameSeen >= kStaleFrames) {
      slot.light = nullptr;
      slot.state = kLocalFree;
      // The scratch target goes back with the slot, or the pool would run dry and refreshes would
      // stop.
      if (slot.scratch != nullptr) scratchPool_.PushBack(slot.scratch);
      slot.scratch = nullptr;
      continue;
    }
    if (invalidateLocal) slot.state = kLocalRenderNeeded;
    // Has to follow the invalidation above: a slot pulled out of a refresh into a full render no
    // longer uses its scratch target, so the target returns to the pool.
    if (slot.scratch != nullptr && slot.state != kLocalRefreshNeeded && slot.state != kLocalRefreshing) {
      scratchPool_.PushBack(slot.scratch);
      slot.scratch = nullptr;
    }
    // With the pool empty the chosen slot stays cached and remains a candidate in later frames.
    if (&slot == chosen && !scratchPool_.IsEmpty()) {
      slot.scratch = scratchPool_[scratchPool_.GetCount() - 1];
      scratchPool_.RemoveLast();
      slot.state = kLocalRefreshNeeded;
    }
    vmath::Vector4 planes[6];
    ExtractFrustumPlanes(slot.viewProjection, planes);
    // Casters and matrix are taken when a draw starts and kept for the frames it spans, so the
    // parts drawn in different frames line up.
    if (slot.state == kLocalRenderNeeded || slot.state == kLocalRefreshNeeded) {
      slot.selection.Refill(*registry_, planes, frame);
      WritePassConstants(renderer, slot.passConstants, &slot.passConstantsHeld, slot.viewProjection, 1.0f);
      slot.frameRendered = frame;
    }
    if (slot.state != kLocalFree && slot.state != kLocalCached) {
      ShadowCasterSelection::Params params;
      params.eye = slot.light->matrix.GetTranslation();
      params.planes = planes;
      params.budget = settings_.localBudget;
      // No distance limits: casters count from the light's position up to any range, and the
      // planes do the culling.
      params.nearLimit = 0.0f;
      params.farLimit = FLT_MAX;
      params.type = settings_.localSelectMethod;
      slot.selection.Select(params, renderer);
    }
  }
  // Cleared after the loop, once the slots in use have seen it.
  invalidateLocal = 0;
}

void ShadowMapRenderer::BindDepth(Renderer* renderer, RenderTarget* target, uint32_t slice, RenderTarget* color,
                                  uint32_t size) {
  RenderTarget* colors[1] = {color};
  renderer->SetRenderTargets(color != nullptr ? 1 : 0, colors, target, false, nullptr, slice);
  renderer->SetViewport(0, 0, static_cast<int32_t>(size), static_cast<int32_t>(size));
}

// A null batch draws nothing, so callers can pass a view batch or a split's batch without
// checking.
void ShadowMapRenderer::DrawBatch(Renderer* renderer, MeshBatch* batch, uint32_t subPass, int32_t rasterizer) {
  if (batch == nullptr) return;
  MeshDrawContext context;
  context.renderer = renderer;
  context.pass = shadow::kPassShadow;
  context.subPass = subPass;
  context.rasterizerOverride = rasterizer;
  batch->Draw(context, 0, 15, 1);
}

// Sets depth-only drawing for one set of pass constants. The caller puts blend and rasterizer
// state back to 0 when it is done.
void ShadowMapRenderer::BeginShadowDraw(Renderer* renderer, uint32_t rasterizer, ConstantBuffer* constants) {
  renderer->SetRasterizerState(rasterizer);
  renderer->SetDepthStencilState(depthLessEqual_);
  renderer->SetBlendState(shadow::kBlendNoColor);
  renderer->SetPrimitiveTopology(shadow::kTriangleList);
  renderer->SetVSConstantBuffer(shadow::kConstantSlot, constants);
  renderer->SetPSConstantBuffer(shadow::kConstantSlot, constants);
}

// Writes one target's depth into a slice of another by drawing a quad, with no colour target
// bound. On return that slice is still bound as the depth target, and RenderLocalSlots counts on
// this to draw moving casters into it.
void ShadowMapRenderer::CopyDepth(Renderer* renderer, RenderTarget* source, RenderTarget* target, uint32_t slice,
                                  uint32_t size) {
  if (source == nullptr || target == nullptr) return;
  BindDepth(renderer, target, slice, nullptr, size);
  renderer->SetDepthStencilState(depthAlways_);
  renderer->SetVertexShader(copyVS_, 0);
  renderer->SetPixelShader(copyPS_);
  renderer->SetPSResource(0, source->GetTexture());
  renderer->SetVertexBuffer(quad_, 16, 0);
  renderer->SetPrimitiveTopology(shadow::kTriangleStrip);
  renderer->Draw(4);
  // Unbound so that the source can serve as a depth target again; a texture cannot be read and
  // drawn to at the same time.
  renderer->SetPSResource(0, static_cast<Texture*>(nullptr));
  renderer->SetPrimitiveTopology(shadow::kTriangleList);
  renderer->SetDepthStencilState(depthLessEqual_);
}

void ShadowMapRenderer::Render(Renderer* renderer, MeshBatch* viewBatch) {
  if (disabled || !initialized_ || renderer == nullptr) return;
  // States are created here and not in the setters. A default that could not be made is tried
  // again on the next call.
  if (rasterizerDirty_ || defaultRasterizer_ == shadow::kNoState) {
    defaultRasterizer_ = MakeRasterizer(defaultSlopeBias_, defaultDepthBias_);
    rasterizerDirty_ = 0;
  }
  for (Split& split : splits_) {
    if (split.biasDirty) {
      split.rasterizer = MakeRasterizer(split.slopeScaledBias, split.depthBias);
      split.biasDirty = 0;
    }
  }
  if (settings_.cascadeWidth != 0 && settings_.cascadeHeight != 0) {
    for (uint32_t i = 0; i < settings_.splitCount; ++i) {
      if (!splits_[i].skip) RenderSplit(renderer, i, splits_[i], viewBatch);
    }
  } else if (!cascadesCleared && cascadeMap_ != nullptr) {
    // With cascades off, each slice is cleared once to the farthest depth, so the map holds no
    // caster.
    for (uint32_t i = 0; i < settings_.splitCount; ++i) renderer->ClearDepthStencil(cascadeMap_, 1.0f, 0, 3, i);
    cascadesCleared = 1;
  }
  if (localMap_ != nullptr) RenderLocalSlots(renderer, viewBatch);
}

void ShadowMapRenderer::RenderSplit(Renderer* renderer, uint32_t index, Split& split, MeshBatch* viewBatch) {
  const uint32_t mode = settings_.splits[index].mode;
  if (mode == kModeTiled) {
    if (tileCaches_[index] != nullptr) RenderTiled(renderer, index, split, viewBatch);
    return;
  }
  const uint32_t rasterizer = split.rasterizer != shadow::kNoState ? split.rasterizer : defaultRasterizer_;
  const bool cached = mode == kModeStaticBox;
  // State 0 or 3 means the slice already holds the finished depth, so it is neither cleared nor
  // drawn.
  if (cached && split.state != 1 && split.state != 2) return;
  if (!cached) {
    WritePassConstants(renderer, split.passConstants, &split.passConstantsHeld, split.viewProjection,
                       split.noShadow ? 0.0f : 1.0f);
  }
  RenderTarget* colors[1] = {cascadeColor_};
  renderer->SetRenderTargets(1, colors, cascadeMap_, false, nullptr, index);
  renderer->SetViewport(0, 0, static_cast<int32_t>(settings_.cascadeWidth), static_cast<int32_t>(settings_.cascadeHeight));
  // State 2 must not clear: it adds this frame's casters to those drawn in earlier frames.
  if (!cached || split.state == 1) renderer->ClearDepthStencil(cascadeMap_, 1.0f, 0, 3, index);
  BeginShadowDraw(renderer, rasterizer, split.passConstants);
  if (cached) {
    DrawBatch(renderer, split.selection->GetBatch(), shadow::kSubPassCasters, -1);
    split.state = split.selection->HasPending() ? 2 : 3;
  } else {
    // Moving casters come from the view batch, the rest from the split's own batch. The order does
    // not matter, since the depth test keeps the nearest. Static-box splits draw no moving
    // casters.
    DrawBatch(renderer, viewBatch, shadow::kSubPassDynamic, -1);
    DrawBatch(renderer, split.batch != nullptr ? split.batch : viewBatch, shadow::kSubPassCasters, -1);
  }
  renderer->SetBlendState(0);
  renderer->SetRasterizerState(0);
}

// Draws the slots that have work, then rebuilds the map slices of slots that keep their own
// target. Shared slots draw their selected casters straight into the map and get no moving
// casters.
void ShadowMapRenderer::RenderLocalSlots(Renderer* renderer, MeshBatch* viewBatch) {
  const uint32_t size = settings_.localSize;
  renderer->SetRasterizerState(defaultRasterizer_);
  renderer->SetDepthStencilState(depthLessEqual_);
  renderer->SetBlendState(shadow::kBlendNoColor);
  renderer->SetPrimitiveTopology(shadow::kTriangleList);
  for (uint32_t i = 0; i < localSlotCount_; ++i) {
    LocalSlot& slot = localSlots_[i];
    if (slot.state == kLocalFree) continue;
    // A shared slot draws into its slice of the local map, the others into their own target.
    RenderTarget* target = slot.shared || slot.target == nullptr ? localMap_ : slot.target;
    const uint32_t targetSlice = target == localMap_ ? i : 0;
    renderer->SetVSConstantBuffer(shadow::kConstantSlot, slot.passConstants);
    renderer->SetPSConstantBuffer(shadow::kConstantSlot, slot.passConstants);
    if (slot.state == kLocalRenderNeeded || slot.state == kLocalRendering) {
      BindDepth(renderer, target, targetSlice, localColor_, size);
      if (slot.state == kLocalRenderNeeded) renderer->ClearDepthStencil(target, 1.0f, 0, 3, targetSlice);
      DrawBatch(renderer, slot.selection.GetBatch(), shadow::kSubPassCasters, -1);
      slot.state = slot.selection.HasPending() ? kLocalRendering : kLocalCached;
    } else if ((slot.state == kLocalRefreshNeeded || slot.state == kLocalRefreshing) && slot.scratch != nullptr) {
      // The refresh builds up in the scratch target over as many frames as it needs, while the
      // slot's real target keeps its last complete depth. The copy happens once nothing is
      // pending, so a half-drawn image never shows.
      BindDepth(renderer, slot.scratch, 0, localColor_, size);
      if (slot.state == kLocalRefreshNeeded) renderer->ClearDepthStencil(slot.scratch, 1.0f, 0, 3, 0);
      DrawBatch(renderer, slot.selection.GetBatch(), shadow::kSubPassCasters, -1);
      if (slot.selection.HasPending()) {
        slot.state = kLocalRefreshing;
      } else {
        CopyDepth(renderer, slot.scratch, target, targetSlice, size);
        scratchPool_.PushBack(slot.scratch);
        slot.scratch = nullptr;
        slot.state = kLocalCached;
      }
    }
    // Repeated each frame, even for a cached slot: the copy wipes last frame's moving casters from
    // the slice before this frame's are drawn over the static depth.
    if (!slot.shared && slot.target != nullptr) {
      CopyDepth(renderer, slot.target, localMap_, i, size);
      renderer->SetVSConstantBuffer(shadow::kConstantSlot, slot.passConstants);
      renderer->SetPSConstantBuffer(shadow::kConstantSlot, slot.passConstants);
      DrawBatch(renderer, viewBatch, shadow::kSubPassDynamic, -1);
    }
  }
  renderer->SetBlendState(0);
  renderer->SetRasterizerState(0);
}

}  // namespace vrx
