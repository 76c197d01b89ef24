/*
 * Builds the scene view's shadow layout, GPU resources and passes, and refills its draw lists each
 * frame. Initialize hands the shadow settings to the base Setup, then sets the cascades and
 * creates resources; Finalize releases them and lets Initialize run again. Update advances the
 * colour and sun tweens. Reset turns the sun angles into a direction, empties the lists, lets the
 * scene fill the accumulator, and passes drawables and lights on to the flow's batch and light
 * list.
 */
#include "graphics/scene/graphics_scene_renderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/camera.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_device.h"
#include "core/graphics/shadow/shadow_tile_cache.h"
#include "core/scene/scene.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "core/vfx/vfx_manager.h"
#include "graphics/post/graphics_antialiasing.h"
#include "graphics/lighting/graphics_environment_cube.h"
#include "graphics/post/graphics_glow.h"
#include "graphics/scene/graphics_negaposi_renderer.h"
#include "graphics/scene/graphics_scene_pass.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/lighting/graphics_sky.h"
#include "graphics/lighting/graphics_ssao.h"
#include "graphics/visibility/graphics_instance_feedback.h"
#include "platform/plat_sync.h"

namespace tenvo::graphics {

namespace {

constexpr ShadowQualityRow kShadowQualityRows[SceneRenderer::kShadowQualityCount] = {
    {2048, 3, 1024, 1024},
    {4096, 3, 2048, 2048},
    {4096, 3, 4096, 4096},
};
// Far distance of each split, nearest first. ConfigureCascades stops at the split count, so with
// three splits it reads 15, 80 and 800 and leaves the fourth entry alone.
constexpr float kThreeSplitDistances[vrx::ShadowMapRenderer::kMaxSplits] = {15.0f, 80.0f, 800.0f, 800.0f};
constexpr float kFourSplitDistances[vrx::ShadowMapRenderer::kMaxSplits] = {8.0f, 30.0f, 160.0f, 800.0f};
constexpr float kSplitSlopeBiases[vrx::ShadowMapRenderer::kMaxSplits] = {1.0f, 1.0f, 2.0f, 2.0f};
constexpr int32_t kSplitDepthBias = 1;
constexpr float kDefaultSlopeBias = 4.0f;
constexpr int32_t kDefaultDepthBias = 2;
constexpr float kSplitExtension = 5.0f;
constexpr float kFadeStartRatio = 0.9f;
constexpr uint32_t kConfiguredSplitBudget = 128;
constexpr uint32_t kBoneCapacity = 1000;
constexpr uint32_t kLocalCount = 16;
constexpr uint32_t kLocalBudget = 32;

// Scene targets 0 to 2: formats of the G-buffer parts that persist between frames.
constexpr vrx::RenderDataFormat kSceneTargetFormats[SceneRenderer::kSceneTargetCount] = {
    vrx::RenderDataFormat::R16G16B16A16_UINT, vrx::RenderDataFormat::R8G8B8A8_UINT,
    vrx::RenderDataFormat::R16G16_UINT};

// The bake wait's view of split `slot`: tiled splits report their tile cache's bake progress,
// static box splits their caster selection's progress.
bool ReadShadowSplit(void* context, uint32_t slot, ShadowSlotProgress* out) {
  auto* shadow = static_cast<vrx::ShadowMapRenderer*>(context);
  const vrx::ShadowMapRenderer::InitParam& settings = shadow->GetSettings();
  // A slot beyond the configured splits answers false, which ShadowSlotValue reports as disabled
  // with a value of 0.
  if (slot >= settings.splitCount || slot >= vrx::ShadowMapRenderer::kMaxSplits) return false;
  const vrx::ShadowMapRenderer::Split& split = shadow->GetSplit(slot);
  out->disabled = shadow->disabled != 0 || split.skip != 0;
  out->mode = static_cast<int32_t>(settings.splits[slot].mode);
  const vrx::ShadowTileCache* cache = shadow->GetTileCache(slot);
  out->bakedProgress = cache != nullptr ? cache->bakeProgress : 0.0f;
  out->cachedProgress = split.selection != nullptr ? split.selection->GetProgress() : 0.0f;
  return true;
}

// Whether a bounds corner moved by a squared distance above the tolerance.
bool Moved(const vmath::Vector3& before, const vmath::Vector3& after) {
  return vmath::LengthSqr(after - before) > SceneRenderer::kBoundsTolerance;
}

template <typename Entry>
void AppendEntries(vrx::Array<Entry>& to, const vrx::Array<Entry>& from) {
  for (const Entry& entry : from) to.PushBack(entry);
}

// The visibility test of a custom renderer: one that culls is kept when its bounds' sphere meets
// the camera's frustum.
bool IsSeenBy(const vrx::Camera& camera, vrx::MeshBatchRendererInterface& drawable) {
  if (!drawable.IsCullEnabled()) return true;
  const vrx::BoundingBox* box = drawable.GetBounds();
  if (box == nullptr || vrx::IsBoxEmpty(*box)) return true;
  const vmath::Vector3 centre = vrx::BoxCentre(*box);
  // Half the diagonal gives a sphere round the whole box: a box of 2 by 4 by 4 has a diagonal of 6
  // and a radius of 3. The sphere is larger than the box, so a box just out of view may still be
  // kept.
  const float radius = 0.5f * vmath::Length((box->maximum - box->minimum).GetXYZ());
  return camera.IsSphereVisible(vmath::Vector4(centre, radius));
}

}  // namespace

SceneRenderer::SceneRenderer() { flags = kInitialFlags; }

SceneRenderer::~SceneRenderer() {
  delete negaPosi_;
  delete sky_;
  delete cubeBlender_;
  ReleaseScreenPasses();
  ReleaseComputePasses();
}

const ShadowQualityRow& SceneRenderer::GetShadowQualityRow(int32_t quality) {
  return kShadowQualityRows[std::clamp(quality, 0, static_cast<int32_t>(kShadowQualityCount) - 1)];
}

const float* SceneRenderer::GetSplitDistances(uint32_t splitCount) {
  // Any count but 3 gets the four-split list, so two splits would end at 8 and 30.
  return splitCount == 3 ? kThreeSplitDistances : kFourSplitDistances;
}

// Only the splits in use are written; the others keep what the caller's structure held. The budget
// stored here is the ceiling that ApplySplitBudget later checks requests against.
void SceneRenderer::BuildShadowSettings(int32_t quality, vrx::ShadowMapRenderer::InitParam* out) {
  const ShadowQualityRow& row = GetShadowQualityRow(quality);
  out->cascadeWidth = out->cascadeHeight = row.mapSize;
  out->splitCount = row.splitCount;
  out->halfPrecision = true;
  for (uint32_t i = 0; i < row.splitCount && i < vrx::ShadowMapRenderer::kMaxSplits; ++i) {
    vrx::ShadowMapRenderer::SplitSettings& split = out->splits[i];
    split.mode = vrx::ShadowMapRenderer::kModeTiled;
    split.tileResolution = row.splitResolution;
    split.budget = kConfiguredSplitBudget;
    split.tileBoneCapacity = kBoneCapacity;
  }
  out->gridAnchor = 1;
  out->localSize = row.localSize;
  out->localCount = kLocalCount;
  out->localBudget = kLocalBudget;
  out->localBoneCapacity = kBoneCapacity;
  out->localSelectMethod = 1;
}

// The caller owns the returned probe. Null means no device, no memory or failed targets; only the
// last two are logged.
EnvironmentCube* SceneRenderer::SetupGlobalLightProbe() {
  // Without a device nothing is drawn, so there is nothing to light and nothing to report.
  if (vrx::RenderDevice::GetInstance() == nullptr) return nullptr;
  auto* probe = new (std::nothrow) EnvironmentCube;
  if (probe == nullptr || !probe->Initialize()) {
    VRX_LOG(3, "SetupGlobalLightProbe: the light probe's cube targets could not be created");
    delete probe;
    return nullptr;
  }
  return probe;
}

// Changes the working budget of each split and leaves the configured one as the ceiling. With 128
// configured, a request for 64 is applied, while 200 is logged and the split keeps its old budget.
// With pendingOnly, a split with nothing to refresh is passed over before the ceiling is checked,
// so it logs nothing.
void SceneRenderer::ApplySplitBudget(vrx::ShadowMapRenderer& shadow, uint32_t budget, bool pendingOnly) {
  const vrx::ShadowMapRenderer::InitParam& settings = shadow.GetSettings();
  const uint32_t count = std::min(settings.splitCount, vrx::ShadowMapRenderer::kMaxSplits);
  for (uint32_t i = 0; i < count; ++i) {
    vrx::ShadowMapRenderer::Split& split = shadow.GetSplit(i);
    if (pendingOnly) {
      // A split waits for a refresh while it is marked, a tile of its cache is not up to date,
      // or its static caster selection is drawing.
      bool pending = split.dirty != 0 || split.state == 1 || split.state == 2;
      if (const vrx::ShadowTileCache* cache = shadow.GetTileCache(i)) {
        pending = pending || cache->invalidate != 0;
        for (const vrx::ShadowTile& tile : cache->tiles) pending = pending || tile.state != vrx::ShadowTile::kCached;
      }
      if (!pending) continue;
    }
    if (settings.splits[i].budget < budget) {
      VRX_LOG(3, "%s", kBudgetMessage);
      continue;
    }
    split.budget = budget;
  }
}

void SceneRenderer::Initialize(const InitParam& param) {
  if (initialized_) return;
  initialized_ = true;
  shadowQuality_ = std::clamp(param.shadowQuality, 0, static_cast<int32_t>(kShadowQualityCount) - 1);
  SetupParam setup;
  setup.scene = param.scene;
  setup.flow.instanceCapacity = kBatchInstances;
  setup.flow.boneCapacity = kBatchBones;
  setup.flow.batchLimit = kBatchLimit;
  BuildShadowSettings(shadowQuality_, &setup.flow.shadow);
  setup.accumulator = &accumulator_;
  Setup(setup);
  if (meshBatch_ != nullptr) meshBatch_->SetInstanceSlots(kBatchPixelSlot, -1, -1);
  // Reads the split count from shadow_, so it has to follow Setup, which received those settings.
  ConfigureCascades();
  SetShadowSlotReader(ReadShadowSplit, shadow_);
  renderWidth_ = param.renderWidth;
  renderHeight_ = param.renderHeight;
  ssaoQuality_ = param.ssaoQuality;
  ssrQuality_ = param.ssrQuality;
  volumetricQuality_ = param.volumetricQuality;
  view_.renderWidth = view_.viewWidth = view_.displayWidth = param.renderWidth;
  view_.renderHeight = view_.viewHeight = view_.displayHeight = param.renderHeight;
  CreateResources();
}

void SceneRenderer::CreateResources() {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return;
  frameConstants_ = device->CreateConstantBuffer(kFrameConstantBytes, 1, nullptr);
  mirrorConstants_ = device->CreateConstantBuffer(kFrameConstantBytes, 1, nullptr);
  CreateSceneTargets(renderWidth_, renderHeight_);
  clusterConstants_ = device->CreateConstantBuffer(kClusterConstantBytes, 1, nullptr);
  // One descriptor serves the structured buffers below, so a field stays set until it is changed.
  // The dynamic mark set for the light probes also applies to the planes, colliders and turn
  // areas, and a buffer inserted among them would inherit it.
  vrx::GPUBufferDesc desc;
  desc.shaderResource = 1;
  desc.structured = 1;
  desc.unorderedAccess = 1;
  desc.size = kClusterCount * kClusterRecordBytes;
  desc.stride = kClusterRecordBytes;
  // The size is captured by value because desc is changed for the next buffer straight afterwards.
  clusterLightIndex_ = device->CreateGPUBuffer(desc, nullptr, [size = desc.size](void* data) {
    std::memset(data, 0, size);
  });
  desc.unorderedAccess = 0;
  desc.size = kClusterRecordBytes;
  const uint8_t zeros[kClusterRecordBytes] = {};
  emptyLightIndex_ = device->CreateGPUBuffer(desc, zeros, nullptr);
  desc.dynamic = 1;
  desc.size = kLightProbeCount * kLightProbeBytes;
  desc.stride = kLightProbeBytes;
  lightProbes_ = device->CreateGPUBuffer(desc, nullptr, nullptr);
  vrx::TextureDesc cube;
  cube.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
  cube.width = cube.height = kEnvironmentCubeSize;
  cube.mipLevels = kEnvironmentCubeMips;
  cube.arraySize = 1;
  cube.cube = 1;
  cube.shaderResource = 1;
  cube.unorderedAccess = 1;
  blendedCube_ = device->CreateTexture(cube);
  // The planes are written from the CPU when the camera's field of view or aspect moves.
  desc.unorderedAccess = 0;
  desc.size = kClusterCount * kClusterPlaneBytes;
  desc.stride = kClusterPlaneBytes;
  clusterPlanes_ = device->CreateGPUBuffer(desc, nullptr, nullptr);
  desc.size = kColliderCount * kColliderBytes;
  desc.stride = kColliderBytes;
  colliderBuffer_ = device->CreateGPUBuffer(desc, nullptr, nullptr);
  desc.size = kMaxTurnAreas * kTurnAreaBytes;
  desc.stride = kTurnAreaBytes;
  turnAreaBuffer_ = device->CreateGPUBuffer(desc, nullptr, nullptr);
  // The buffer was just made without initial data, so it must not count as already emptied.
  turnAreaBufferEmpty_ = false;
  viewConstants_ = device->CreateConstantBuffer(kViewConstantBytes, 1, nullptr);
  vrx::SamplerDesc sampler;
  sampler.filter = 0;
  sampler.addressU = sampler.addressV = sampler.addressW = 2;
  pointClampSampler_ = device->CreateSamplerState(sampler);
  depthAlwaysState_ = scene_pass::CreateDepthCopyState(device);
  quad_ = vrx::CreateFullScreenQuad();
  // The screen passes, in their order.
  CreateScreenPasses();
  // A failed allocation and a failed Initialize end the same way, with a null pointer, and the
  // set-up goes on. The sky and the cube blender follow the same pattern.
  negaPosi_ = new (std::nothrow) NegaPosiRenderer();
  if (negaPosi_ != nullptr && !negaPosi_->Initialize(quad_)) {
    delete negaPosi_;
    negaPosi_ = nullptr;
  }
  sky_ = new (std::nothrow) Sky();
  if (sky_ != nullptr && !sky_->Initialize(quad_)) {
    delete sky_;
    sky_ = nullptr;
  }
  CreateComputePasses(device->GetImmediateRenderer());
  cubeBlender_ = new (std::nothrow) CubemapFilterConstants();
  if (cubeBlender_ != nullptr && !cubeBlender_->Initialize(kEnvironmentCubeSize)) {
    delete cubeBlender_;
    cubeBlender_ = nullptr;
  }
}

void SceneRenderer::Finalize() {
  // The reader holds a bare pointer to the shadow renderer, so it is removed before the base
  // finalizes.
  SetShadowSlotReader(nullptr, nullptr);
  vrx::SceneRenderer::Finalize();
  ClearElements();
  vrx::ReleaseAndClear(frameConstants_);
  vrx::ReleaseAndClear(viewConstants_);
  vrx::ReleaseAndClear(mirrorConstants_);
  ReleaseSceneTargets();
  vrx::ReleaseAndClear(clusterLightIndex_);
  vrx::ReleaseAndClear(emptyLightIndex_);
  vrx::ReleaseAndClear(clusterPlanes_);
  vrx::ReleaseAndClear(lightProbes_);
  vrx::ReleaseAndClear(blendedCube_);
  vrx::ReleaseAndClear(colliderBuffer_);
  vrx::ReleaseAndClear(turnAreaBuffer_);
  vrx::ReleaseAndClear(clusterConstants_);
  ReleaseScreenPasses();
  vrx::ReleaseAndClear(quad_);
  delete negaPosi_;
  negaPosi_ = nullptr;
  delete sky_;
  sky_ = nullptr;
  delete cubeBlender_;
  cubeBlender_ = nullptr;
  ReleaseComputePasses();
  // The cluster planes are rewritten when the field of view or aspect changes. Zero matches no
  // real camera, so a buffer made by a later Initialize gets its planes written.
  clusterFov_ = clusterAspect_ = 0.0f;
  initialized_ = false;
}

// Reset reads sunAngles.current, so this has to run before it for the sun direction to include
// this step.
void SceneRenderer::Update(float dt) {
  sceneColor.Update(dt);
  sunAngles.Update(dt);
  frameTime_ = dt;
}

// Empties the base flow's lists and the accumulator together and returns the base's light list.
// SceneAccumulator::Clear leaves the custom renderers, lights, camera and environment inputs
// alone, so they are reset here one by one.
vrx::LightList* SceneRenderer::ClearElements() {
  vrx::LightList* lights = vrx::RenderFlow::ClearElements();
  accumulator_.Clear();
  accumulator_.customRenderers.RemoveAll();
  accumulator_.lights.Clear();
  accumulator_.camera = nullptr;
  accumulator_.environment = nullptr;
  accumulator_.shCoefficients = nullptr;
  accumulator_.globalCubemap = nullptr;
  // These assignments must follow accumulator_.Clear, which nulls the occlusion query and makes
  // the sky visible; made earlier, the query would be lost and sceneDrawEnabled ignored.
  accumulator_.occlusionQuery = occlusionQuery_;
  accumulator_.collisionFeedback = collisionFeedback_;
  accumulator_.interactionSpheres.ring = collisionFeedback_ != nullptr ? &collisionFeedback_->GetRing() : nullptr;
  accumulator_.particleFogManager = particleFog_;
  accumulator_.skyVisible = sceneDrawEnabled ? 1 : 0;
  colorFilterActive_ = false;
  hasMirror_ = false;
  pickedCount_ = 0;
  return lights;
}

void SceneRenderer::SetScene(vrx::Scene* newScene) {
  // Setting the same scene again keeps the camera. A different scene drops the camera and
  // environment pointers, which came from the old one's gathering, and the next Reset fetches new
  // ones.
  if (newScene == scene_) return;
  scene_ = newScene;
  camera = nullptr;
  environmentTexture = nullptr;
}

void SceneRenderer::Reset() {
  // The direction depends on the camera's inverse view as well as the angles, so it is worked out
  // again on each call. Without a scene camera the last direction stays in use.
  if (vrx::Camera* sceneCamera = scene_ != nullptr ? scene_->GetCamera() : nullptr) {
    sunDirection_ = SunDirection(sunAngles.current.x, sunAngles.current.y, vmath::Inverse(sceneCamera->view));
  }
  ClearElements();
  // Written after the clearing and before Accumulate, because actors adding themselves may read
  // the light direction from the accumulator.
  accumulator_.lightDirection[0] = sunDirection_.x;
  accumulator_.lightDirection[1] = sunDirection_.y;
  accumulator_.lightDirection[2] = sunDirection_.z;
  accumulator_.lightDirection[3] = 0.0f;
  // Stopping here leaves camera and environmentTexture at their earlier values.
  if (scene_ == nullptr || lights_ == nullptr) return;
  scene_->Accumulate(&accumulator_);
  // The camera changes only when the scene supplied one, but the environment is taken even when
  // null, so a scene that stops supplying a cubemap does not keep the previous one.
  if (accumulator_.camera != nullptr) camera = accumulator_.camera;
  environmentTexture = accumulator_.globalCubemap;
  if (camera != nullptr && meshBatch_ != nullptr) {
    for (vrx::MeshBatchRendererInterface* drawable : accumulator_.customRenderers) {
      if (drawable == nullptr || !IsSeenBy(*camera, *drawable)) continue;
      vrx::MeshBatch::MeshInstanceHolder holder;
      holder.drawable = drawable;
      meshBatch_->AddInstance(holder);
    }
  }
  // The gathered lights are copied into the flow's own list. Sorting waits until all three kinds
  // are in and is skipped without a camera, which the depths are measured from.
  AppendEntries(lights_->directionalLights, accumulator_.lights.directionalLights);
  AppendEntries(lights_->pointLights, accumulator_.lights.pointLights);
  AppendEntries(lights_->spotLights, accumulator_.lights.spotLights);
  if (camera != nullptr) lights_->SortByDepth(*camera);
  AccumulateEffects();
}

void SceneRenderer::AccumulateEffects() {
  if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) effects->AccumulateInstances(&accumulator_);
}

// Joins the grid cells' bounds: cells spanning x 0 to 10 and -5 to 4 give -5 to 10. Both corners
// start inverted so that the first cell replaces them; with no cells they stay inverted. The
// caller must have set a scene, since scene_ is used untested.
void SceneRenderer::GatherSceneBounds(vmath::Vector3* sceneMin, vmath::Vector3* sceneMax) {
  *sceneMin = vmath::Vector3(FLT_MAX);
  *sceneMax = vmath::Vector3(-FLT_MAX);
  for (const vrx::SceneGridCellRecord& cell : scene_->GetGridCellRecords()) {
    const vmath::Vector3& low = cell.bounds.min;
    const vmath::Vector3& high = cell.bounds.max;
    *sceneMin = vmath::Vector3(std::min(sceneMin->x, low.x), std::min(sceneMin->y, low.y), std::min(sceneMin->z, low.z));
    *sceneMax = vmath::Vector3(std::max(sceneMax->x, high.x), std::max(sceneMax->y, high.y), std::max(sceneMax->z, high.z));
  }
}

void SceneRenderer::UpdateShadowFrame(const vmath::Vector3& sceneMin, const vmath::Vector3& sceneMax) {
  if (shadow_ == nullptr) return;
  // The comparison needs the last call's bounds, so it stands before they are overwritten.
  // Movement within the tolerance keeps the cached shadows and avoids redrawing them.
  if (Moved(shadow_->sceneMin, sceneMin) || Moved(shadow_->sceneMax, sceneMax)) shadow_->InvalidateCachedShadows();
  shadow_->sceneMin = sceneMin;
  shadow_->sceneMax = sceneMax;
  shadow_->refreshLocal = 1;
  const bool sceneHidden = captureFilter_ != nullptr && captureFilter_->HidesScene();
  shadow_->disabled = shadowsEnabled && !sceneHidden ? 0 : 1;
}

void SceneRenderer::InvalidateShadowsForResize() {
  if (shadow_ == nullptr) return;
  shadow_->InvalidateCachedShadows();
  shadow_->invalidateLocal = 1;
}

void SceneRenderer::ConfigureCascades() {
  if (shadow_ == nullptr) return;
  shadow_->SetDefaultBias(kDefaultSlopeBias, kDefaultDepthBias);
  for (uint32_t i = 0; i < vrx::ShadowMapRenderer::kMaxSplits; ++i) {
    shadow_->SetSplitBias(i, kSplitSlopeBiases[i], kSplitDepthBias);
  }
  const uint32_t count = std::min(shadow_->GetSettings().splitCount, vrx::ShadowMapRenderer::kMaxSplits);
  if (count == 0) return;
  const float* distances = GetSplitDistances(count);
  for (uint32_t i = 0; i < count; ++i) {
    vrx::ShadowMapRenderer::Split& split = shadow_->GetSplit(i);
    const bool last = i + 1 == count;
    const float forward = last ? 0.0f : kSplitExtension;
    const uint8_t lastFlag = last ? 1 : 0;
    // Compared before the new values are stored, so repeating the call with the same layout marks
    // nothing dirty. The values are constants stored unchanged, which is why exact float
    // comparison works here.
    if (split.farDistance != distances[i] || split.backExtension != kSplitExtension ||
        split.forwardExtension != forward || split.noDynamicCasters != lastFlag || split.drawTwice != lastFlag ||
        split.noShadow != 0) {
      split.dirty = 1;
    }
    split.farDistance = distances[i];
    split.backExtension = kSplitExtension;
    split.forwardExtension = forward;
    // The far split takes its casters from the cache alone and draws them a second time in
    // the dynamic sub-pass.
    split.noDynamicCasters = lastFlag;
    split.drawTwice = lastFlag;
    split.noShadow = 0;
  }
  const float lastFar = distances[count - 1];
  // With 800 as the last distance, shadows fade from 720 to 800, ending where the last split does.
  shadow_->fadeStart = kFadeStartRatio * lastFar;
  shadow_->fadeEnd = lastFar;
}

void SceneRenderer::CreateSceneTargets(uint32_t width, uint32_t height) {
  // The old targets go first, and the size is recorded before it is checked, so a width or height
  // of 0 leaves no targets but is still remembered.
  ReleaseSceneTargets();
  renderWidth_ = width;
  renderHeight_ = height;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr || width == 0 || height == 0) return;
  for (uint32_t i = 0; i < kSceneTargetCount; ++i) {
    vrx::RenderTargetDesc desc;
    desc.format = kSceneTargetFormats[i];
    desc.width = width;
    desc.height = height;
    sceneTargets_[i] = device->CreateRenderTarget(desc);
  }
}

void SceneRenderer::ReleaseSceneTargets() {
  for (vrx::RenderTarget*& target : sceneTargets_) vrx::ReleaseAndClear(target);
}

void SceneRenderer::RestartTemporalEffects() {
  if (taa_ != nullptr) taa_->RequestReset();
  if (ssao_ != nullptr) ssao_->RequestClear();
}

void SceneRenderer::UpdateMenuBackgroundOnly(vrx::Renderer* renderer, float dt) {
  if (captureFilter_ != nullptr) captureFilter_->Update(renderer, dt);
}

// Rebuilds what depends on the size; before Initialize there is nothing to rebuild. The scene
// targets come first, and CreateSceneTargets also stores the new size in renderWidth_ and
// renderHeight_. SSR is rebuilt only where it exists, while the SSAO call is made either way.
void SceneRenderer::OnResize(uint32_t width, uint32_t height) {
  if (!initialized_) return;
  CreateSceneTargets(width, height);
  RecreateSSAO(ssaoQuality_);
  if (glow_ != nullptr && !glow_->Initialize(quad_, width, height)) {
    delete glow_;
    glow_ = nullptr;
  }
  if (ssr_ != nullptr) RecreateSSR(ssrQuality_);
  ResizeScreenPasses(width, height);
  ResizeComputePasses(width, height);
}

void SceneRenderer::ResetForMap() { ResetForEvent(false); }

// What `keep` spares: the passes' clearing marks and the screen-capture filter's fades.
void SceneRenderer::ResetForEvent(bool keep) {
  ResetSceneColor();
  ResetScreenPasses(!keep, keep);
  ResetComputePasses(!keep);
  // The screen passes' faders at rest.
  if (negaPosi_ != nullptr) negaPosi_->intensity = vrx::Tween<float>{};
  ResetSunAngles();
  colorFilterActive_ = false;
  sceneDrawEnabled = true;
}

void SceneRenderer::ResetSunAngles() {
  // Only the tween changes here; sunDirection_ follows at the next Reset, if the scene has a
  // camera.
  sunAngles.Set(vrx::Vector2{kSunElevation, kSunAzimuth});
}

void SceneRenderer::SetPrePassMark(int32_t mark) {
  if (meshBatch_ != nullptr) meshBatch_->SetMarks(mark);
}

void SceneRenderer::ResetSceneColor() {
  // Start, target and current become equal and the duration 0, so a fade in progress is dropped
  // and the next Update has nothing left to blend.
  sceneColor.start = sceneColor.target = sceneColor.current = vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  sceneColor.duration = 0.0f;
  sceneColor.elapsed = 0.0f;
  selfVariation = false;
}

float SceneRenderer::ShadowSlotValue(uint32_t slot, bool* disabled) const {
  ShadowSlotProgress progress;
  // A bad slot, no reader and a reader that answers false all count as disabled; the order of the
  // tests ensures that the reader is called only with a valid slot. A disabled slot also returns
  // 0, so a caller must read the flag to tell it from a bake that has not begun.
  if (slot >= kShadowSlotCount || shadowSlotReader_ == nullptr ||
      !shadowSlotReader_(shadowSlotContext_, slot, &progress)) {
    progress.disabled = true;
  }
  if (disabled != nullptr) *disabled = progress.disabled;
  if (progress.disabled) return 0.0f;
  if (progress.mode == ShadowSlotProgress::kModeBaked) return progress.bakedProgress;
  if (progress.mode == ShadowSlotProgress::kModeCached) return progress.cachedProgress;
  return 0.0f;
}

}  // namespace tenvo::graphics
