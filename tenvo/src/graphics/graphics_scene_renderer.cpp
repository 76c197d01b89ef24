/*
 * Drives a field frame from gathering to drawing. Initialize creates the base flow first and then
 * sets up the cascades, the shadow progress reader, the frame constants and the scene targets,
 * which all later calls rely on. Each frame, Reset empties the accumulator, lets the scene refill
 * it, copies the lights into the flow's list and hands the scene bounds to the shadow renderer;
 * Render then draws shadows, depth, opaque geometry and UI in that order. Finalize takes the setup
 * down again, with the base flow last among the resources.
 */
#include "graphics/graphics_scene_renderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/graphics/camera.h"
#include "core/graphics/mesh_batch.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/graphics/shadow_tile_cache.h"
#include "core/scene/scene.h"
#include "core/ui/ui_manager.h"
#include "graphics/graphics_mesh_instance.h"

namespace tenvo::graphics {

namespace {

// Columns are cascade map size, split count, tile resolution per split and local shadow size.
// GetShadowQualityRow clamps into this table, so a new quality needs both a row and a larger
// kShadowQualityCount.
constexpr ShadowQualityRow kShadowQualityRows[SceneRenderer::kShadowQualityCount] = {
    {2048, 3, 1024, 1024},
    {4096, 3, 2048, 2048},
    {4096, 3, 4096, 4096},
};
// With three splits only the first three distances are used; the fourth just fills the array.
constexpr float kThreeSplitDistances[vrx::ShadowMapRenderer::kMaxSplits] = {15.0f, 80.0f, 800.0f, 800.0f};
constexpr float kFourSplitDistances[vrx::ShadowMapRenderer::kMaxSplits] = {8.0f, 30.0f, 160.0f, 800.0f};
constexpr float kSplitSlopeBiases[vrx::ShadowMapRenderer::kMaxSplits] = {1.0f, 1.0f, 2.0f, 2.0f};
constexpr int32_t kSplitDepthBias = 1;
constexpr float kDefaultSlopeBias = 4.0f;
constexpr int32_t kDefaultDepthBias = 2;
constexpr float kSplitExtension = 5.0f;
constexpr float kFadeStartRatio = 0.9f;
constexpr uint32_t kSplitBudget = 128;
constexpr uint32_t kBoneCapacity = 1000;
constexpr uint32_t kLocalCount = 16;
constexpr uint32_t kLocalBudget = 32;

// Scene targets 0 to 2: formats of the G-buffer parts that persist between frames.
constexpr vrx::RenderDataFormat kSceneTargetFormats[SceneRenderer::kSceneTargetCount] = {
    vrx::RenderDataFormat::R16G16B16A16_UINT, vrx::RenderDataFormat::R8G8B8A8_UINT,
    vrx::RenderDataFormat::R16G16_UINT};

constexpr uint32_t kUiSceneLayer = 10;
constexpr uint32_t kBlendOpaque = 0;
constexpr uint32_t kBlendNoColor = 2;
constexpr uint32_t kTriangleList = 3;
constexpr uint32_t kClearDepth = 1;
constexpr uint32_t kPixelResourceSlots = 26;

// The bake wait's view of split `slot`: tiled splits report their tile cache's bake progress,
// static box splits their caster selection's progress.
bool ReadShadowSplit(void* context, uint32_t slot, ShadowSlotProgress* out) {
  // The context is the shadow renderer that Initialize registered together with this function, so
  // the two must be set and cleared as a pair.
  auto* shadow = static_cast<vrx::ShadowMapRenderer*>(context);
  const vrx::ShadowMapRenderer::InitParam& settings = shadow->GetSettings();
  if (slot >= settings.splitCount || slot >= vrx::ShadowMapRenderer::kMaxSplits) return false;
  const vrx::ShadowMapRenderer::Split& split = shadow->GetSplit(slot);
  out->disabled = shadow->disabled != 0 || split.skip != 0;
  out->mode = static_cast<int32_t>(settings.splits[slot].mode);
  const vrx::ShadowTileCache* cache = shadow->GetTileCache(slot);
  // A split without a tile cache reports 0 here, and one without a caster selection reports 0
  // below, so the caller can choose by mode without meeting a null pointer.
  out->bakedProgress = cache != nullptr ? cache->bakeProgress : 0.0f;
  out->cachedProgress = split.selection != nullptr ? split.selection->GetProgress() : 0.0f;
  return true;
}

// One axis beyond the tolerance is enough, and a difference exactly equal to it does not count as
// movement.
bool Moved(const vmath::Vector3& before, const vmath::Vector3& after, float tolerance) {
  return std::fabs(after.x - before.x) > tolerance || std::fabs(after.y - before.y) > tolerance ||
         std::fabs(after.z - before.z) > tolerance;
}

template <typename Entry>
void AppendEntries(vrx::Array<Entry>& to, const vrx::Array<Entry>& from) {
  for (const Entry& entry : from) to.PushBack(entry);
}

}  // namespace

SceneRenderer::~SceneRenderer() = default;

const ShadowQualityRow& SceneRenderer::GetShadowQualityRow(int32_t quality) {
  return kShadowQualityRows[std::clamp(quality, 0, static_cast<int32_t>(kShadowQualityCount) - 1)];
}

const float* SceneRenderer::GetSplitDistances(uint32_t splitCount) {
  // Every count other than 3 gets the four-split table, so a new split count needs its own case
  // here.
  return splitCount == 3 ? kThreeSplitDistances : kFourSplitDistances;
}

void SceneRenderer::BuildShadowSettings(int32_t quality, vrx::ShadowMapRenderer::InitParam* out) {
  const ShadowQualityRow& row = GetShadowQualityRow(quality);
  out->cascadeWidth = out->cascadeHeight = row.mapSize;
  out->splitCount = row.splitCount;
  out->halfPrecision = true;
  // The second bound keeps the writes inside the splits array if a row ever asks for more than
  // kMaxSplits. Entries past the row's count are left as the caller passed them.
  for (uint32_t i = 0; i < row.splitCount && i < vrx::ShadowMapRenderer::kMaxSplits; ++i) {
    vrx::ShadowMapRenderer::SplitSettings& split = out->splits[i];
    split.mode = vrx::ShadowMapRenderer::kModeTiled;
    split.tileResolution = row.splitResolution;
    split.budget = kSplitBudget;
    split.tileBoneCapacity = kBoneCapacity;
  }
  out->gridAnchor = 1;
  out->localSize = row.localSize;
  out->localCount = kLocalCount;
  out->localBudget = kLocalBudget;
  out->localBoneCapacity = kBoneCapacity;
  out->localSelectMethod = 1;
}

void SceneRenderer::Initialize(const InitParam& param) {
  if (initialized_) return;
  initialized_ = true;
  shadowQuality_ = std::clamp(param.shadowQuality, 0, static_cast<int32_t>(kShadowQualityCount) - 1);
  scene_ = param.scene;
  vrx::RenderFlow::InitParam flowParam;
  flowParam.instanceCapacity = kBatchInstances;
  flowParam.boneCapacity = kBatchBones;
  BuildShadowSettings(shadowQuality_, &flowParam.shadow);
  // The base flow creates the mesh batch and the shadow renderer, so the instance slots, the
  // cascades and the reader can only be set after this call.
  vrx::RenderFlow::Initialize(flowParam);
  if (meshBatch_ != nullptr) meshBatch_->SetInstanceSlots(kBatchPixelSlot, -1, -1);
  accumulator_.meshBatch = meshBatch_;
  ConfigureCascades();
  SetShadowSlotReader(ReadShadowSplit, shadow_);
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) {
    frameConstants_ = device->CreateConstantBuffer(kFrameConstantBytes, 1, nullptr);
  }
  CreateSceneTargets(param.renderWidth, param.renderHeight);
}

void SceneRenderer::Finalize() {
  if (frameConstants_ != nullptr) vrx::ReleaseGraphicsResource(frameConstants_);
  frameConstants_ = nullptr;
  ReleaseSceneTargets();
  // The reader's context points at the flow's shadow renderer, so it is unlinked before the flow
  // is finalized; from here on ShadowSlotValue reports every split as disabled.
  SetShadowSlotReader(nullptr, nullptr);
  accumulator_.meshBatch = nullptr;
  accumulator_.lights.Clear();
  vrx::RenderFlow::Finalize();
  // Clearing the flag lets Initialize run again and makes Render and OnResize do nothing until it
  // has.
  initialized_ = false;
}

void SceneRenderer::Update(float dt) {
  sceneColor.Update(dt);
  sunAngles.Update(dt);
  frameTime_ = dt;
}

// SceneAccumulator::Clear does not touch the members reset here one by one. The mesh batch pointer
// is kept on purpose of use across frames: Initialize sets it once and Finalize clears it. The
// returned list is the base flow's, not the accumulator's.
vrx::LightList* SceneRenderer::ClearElements() {
  vrx::LightList* lights = vrx::RenderFlow::ClearElements();
  accumulator_.Clear();
  accumulator_.customRenderers.RemoveAll();
  accumulator_.lights.Clear();
  accumulator_.camera = nullptr;
  accumulator_.environment = nullptr;
  accumulator_.shCoefficients = nullptr;
  accumulator_.globalCubemap = nullptr;
  return lights;
}

void SceneRenderer::SetScene(vrx::Scene* newScene) {
  // Setting the same scene again must not drop the camera and environment taken from it.
  if (newScene == scene_) return;
  scene_ = newScene;
  camera = nullptr;
  environmentTexture = nullptr;
}

void SceneRenderer::Reset() {
  // Runs before the early return, so a frame without a scene does not keep the elements of the
  // last one.
  ClearElements();
  if (scene_ == nullptr || lights_ == nullptr) return;
  scene_->Accumulate(&accumulator_);
  // A scene that supplies no camera leaves the current one in place, and the lights are then
  // sorted by that. The environment texture, by contrast, is overwritten even with null.
  if (accumulator_.camera != nullptr) camera = accumulator_.camera;
  environmentTexture = accumulator_.globalCubemap;
  AppendEntries(lights_->directionalLights, accumulator_.lights.directionalLights);
  AppendEntries(lights_->pointLights, accumulator_.lights.pointLights);
  AppendEntries(lights_->spotLights, accumulator_.lights.spotLights);
  // Sorting has to follow both the camera choice and the appends, or the order would belong to
  // another view or miss lights.
  if (camera != nullptr) lights_->SortByDepth(*camera);
  vmath::Vector3 sceneMin;
  vmath::Vector3 sceneMax;
  GatherSceneBounds(&sceneMin, &sceneMax);
  UpdateShadowFrame(sceneMin, sceneMax);
}

// The box starts inverted, minimum at FLT_MAX and maximum at -FLT_MAX, so the first cell replaces
// both corners. Cells spanning 0 to 10 and -5 to 3 on x give -5 to 10. Without cells it stays
// inverted. The scene must not be null; Reset checks that first.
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
  // The comparison needs the old corners, so it comes before they are overwritten. A minimum x
  // going from 0 to 0.02 exceeds the 0.01 tolerance and drops the cached shadows.
  if (Moved(shadow_->sceneMin, sceneMin, kBoundsTolerance) || Moved(shadow_->sceneMax, sceneMax, kBoundsTolerance)) {
    shadow_->InvalidateCachedShadows();
  }
  shadow_->sceneMin = sceneMin;
  shadow_->sceneMax = sceneMax;
  shadow_->refreshLocal = 1;
  shadow_->disabled = shadowsEnabled ? 0 : 1;
}

void SceneRenderer::InvalidateShadowsForResize() {
  if (shadow_ == nullptr) return;
  shadow_->InvalidateCachedShadows();
  shadow_->invalidateLocal = 1;
}

void SceneRenderer::ConfigureCascades() {
  if (shadow_ == nullptr) return;
  shadow_->SetDefaultBias(kDefaultSlopeBias, kDefaultDepthBias);
  // Biases are set for all possible splits, while the loop further down covers only those the
  // quality uses.
  for (uint32_t i = 0; i < vrx::ShadowMapRenderer::kMaxSplits; ++i) {
    shadow_->SetSplitBias(i, kSplitSlopeBiases[i], kSplitDepthBias);
  }
  const uint32_t count = std::min(shadow_->GetSettings().splitCount, vrx::ShadowMapRenderer::kMaxSplits);
  if (count == 0) return;
  const float* distances = GetSplitDistances(count);
  for (uint32_t i = 0; i < count; ++i) {
    vrx::ShadowMapRenderer::Split& split = shadow_->GetSplit(i);
    const bool last = i + 1 == count;
    // The last split has nothing behind it to overlap with, so its forward extension is 0 while
    // the others get 5.
    const float forward = last ? 0.0f : kSplitExtension;
    const uint8_t lastFlag = last ? 1 : 0;
    // Compared before the fields are written, so running this again with unchanged settings marks
    // no split and its cached shadow stays. The flag is only ever raised here, which keeps a mark
    // set elsewhere.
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
  // With a last distance of 800 the fade runs from 720 to 800, so shadows are gone where the last
  // split ends.
  shadow_->fadeStart = kFadeStartRatio * lastFar;
  shadow_->fadeEnd = lastFar;
}

void SceneRenderer::CreateSceneTargets(uint32_t width, uint32_t height) {
  ReleaseSceneTargets();
  // The size is recorded even if no target can be made, because Render takes its viewport from it.
  renderWidth_ = width;
  renderHeight_ = height;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  // Without a device or with a zero dimension the targets stay null after the release above;
  // Render checks the one it uses.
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
  // Iterating by reference lets the null reach the member array, so a second release finds nothing
  // to free.
  for (vrx::RenderTarget*& target : sceneTargets_) {
    if (target != nullptr) vrx::ReleaseGraphicsResource(target);
    target = nullptr;
  }
}

void SceneRenderer::OnResize(uint32_t width, uint32_t height) {
  if (!initialized_) return;
  CreateSceneTargets(width, height);
}

void SceneRenderer::Render(vrx::Renderer* renderer) {
  if (renderer == nullptr || !initialized_) return;
  // One constant buffer serves slot 0 of all five shader stages bound here.
  renderer->SetCSConstantBuffer(0, frameConstants_);
  renderer->SetVSConstantBuffer(0, frameConstants_);
  renderer->SetHSConstantBuffer(0, frameConstants_);
  renderer->SetDSConstantBuffer(0, frameConstants_);
  renderer->SetPSConstantBuffer(0, frameConstants_);
  renderer->SetRasterizerState(0);
  renderer->SetPrimitiveTopology(kTriangleList);
  // The main targets and viewport are bound after the shadow maps. Without a directional light the
  // call is skipped, even if point or spot lights were gathered.
  if (lights_ != nullptr && !lights_->directionalLights.IsEmpty() && shadow_ != nullptr) {
    shadow_->Render(renderer, meshBatch_);
  }
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  vrx::RenderTarget* color = device != nullptr ? device->GetMainColorTarget() : nullptr;
  vrx::RenderTarget* depth = device != nullptr ? device->GetMainDepthTarget() : nullptr;
  // The G-buffer start: scene target 0 zero, depth 0 (reversed), the background grey while the
  // sky pass is absent.
  if (sceneTargets_[0] != nullptr) renderer->ClearRenderTarget(sceneTargets_[0], vmath::Vector4(0.0f, 0.0f, 0.0f, 0.0f), 0);
  if (depth != nullptr) renderer->ClearDepthStencil(depth, 0.0f, 0, kClearDepth, 0);
  if (color != nullptr) renderer->ClearRenderTarget(color, vmath::Vector4(0.5f, 0.5f, 0.5f, 1.0f), 0);
  vrx::RenderTarget* targets[2] = {color, sceneTargets_[0]};
  // The count must match the filled entries: 2 with both targets, 1 without scene target 0, and 0
  // without a colour target, which leaves depth alone bound.
  const uint32_t targetCount = color == nullptr ? 0 : (sceneTargets_[0] != nullptr ? 2 : 1);
  renderer->SetRenderTargets(targetCount, targets, depth, false, nullptr, 0);
  renderer->SetViewport(0, 0, static_cast<int32_t>(renderWidth_), static_cast<int32_t>(renderHeight_));
  renderer->SetDepthStencilState(0);
  if ((flags & kFlagZPrePass) != 0) {
    // The pre-pass fills depth only, so colour writes are off for it and must be restored before
    // the opaque pass.
    renderer->SetBlendState(kBlendNoColor);
    DrawPass(renderer, kDrawPassDepthPrePass);
    renderer->SetBlendState(kBlendOpaque);
  }
  if ((flags & kFlagOpaque) != 0) DrawPass(renderer, kDrawPassOpaque);
  // Scene target 0 is unbound here, so the UI layer draws into the colour target alone.
  renderer->SetRenderTargets(color != nullptr ? 1 : 0, targets, depth, false, nullptr, 0);
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->DrawRenderLayer(renderer, kUiSceneLayer);
  // Clears the pixel shader's inputs so that a texture read this frame is not still bound when it
  // is next used as a target.
  for (uint32_t slot = 0; slot < kPixelResourceSlots; ++slot) {
    renderer->SetPSResource(slot, static_cast<vrx::Texture*>(nullptr));
  }
}

// Works on the device's main targets alone and therefore does not need Initialize to have run.
void SceneRenderer::RenderWithoutScene(vrx::Renderer* renderer) {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (renderer == nullptr || device == nullptr) return;
  if (vrx::RenderTarget* color = device->GetMainColorTarget()) {
    renderer->ClearRenderTarget(color, vmath::Vector4(0.0f, 0.0f, 0.0f, 1.0f), 0);
  }
  if (vrx::RenderTarget* depth = device->GetMainDepthTarget()) {
    renderer->ClearDepthStencil(depth, 0.0f, 0, kClearDepth, 0);
  }
}

void SceneRenderer::ResetSceneColor() {
  // All three tween values become white, so no earlier start or target colour can return with the
  // next Update.
  sceneColor.start = sceneColor.target = sceneColor.current = vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  sceneColor.duration = 0.0f;
  sceneColor.elapsed = 0.0f;
  selfVariation = false;
}

float SceneRenderer::ShadowSlotValue(uint32_t slot, bool* disabled) const {
  ShadowSlotProgress progress;
  if (slot >= kShadowSlotCount || shadowSlotReader_ == nullptr ||
      !shadowSlotReader_(shadowSlotContext_, slot, &progress)) {
    // Set again even though it is the default, because a reader may have changed the struct before
    // returning false.
    progress.disabled = true;
  }
  // The flag lets a caller tell a disabled split from one at 0 progress, as both return 0. An
  // enabled split in mode 2 with baked progress 0.4 returns 0.4. The pointer may be null.
  if (disabled != nullptr) *disabled = progress.disabled;
  if (progress.disabled) return 0.0f;
  if (progress.mode == ShadowSlotProgress::kModeBaked) return progress.bakedProgress;
  if (progress.mode == ShadowSlotProgress::kModeCached) return progress.cachedProgress;
  return 0.0f;
}

}  // namespace tenvo::graphics
