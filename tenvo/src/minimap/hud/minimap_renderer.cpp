/*
 * Draws the map models into an offscreen colour target, smooths the picture with FXAA and puts the
 * minimap's UI layer on top. PrepareFrame comes first each frame: it writes the fades into the
 * meshes, fills the batch and uploads the constants. Render then draws that batch, and does
 * nothing unless drawn_ says that the last PrepareFrame went through. Initialize builds all
 * resources, while Resize replaces the two targets and leaves the rest alone.
 */
#include "minimap/hud/minimap_renderer.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/camera.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/render_data_format.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/ui/ui_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/post/graphics_fxaa.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/minimap_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::minimap {

namespace {

constexpr float kFadeBandEpsilon = 1.1920929e-7f;
constexpr float kFadeStep = 0.033333335f;
constexpr uint32_t kHiddenFlag = 11;

// The value into the node's subtree: a mesh node sets its instance's alpha and ends the branch
// (one without an instance ends it too); any other node passes it on to its children.
void ApplyRegionFade(const vrx::DAGNode* node, const vrx::ModelInstance& instance, float value) {
  if (node == nullptr) return;
  if (node->kind == vrx::DAGNode::kKindMesh) {
    const vrx::Array<vrx::MeshInstance*>& meshes = instance.GetMeshInstances();
    if (node->meshIndex >= 0 && static_cast<uint64_t>(node->meshIndex) < meshes.GetCount() &&
        meshes[node->meshIndex] != nullptr) {
      // The whole colour is overwritten, so a tint set on the instance elsewhere is lost here; the
      // fade travels in the alpha.
      meshes[node->meshIndex]->color = vmath::Vector4(1.0f, 1.0f, 1.0f, value);
    }
    return;
  }
  for (const vrx::DAGNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    ApplyRegionFade(child, instance, value);
  }
}

}  // namespace

Renderer::~Renderer() { Finalize(); }

// One message is logged per renderer: CreateTarget shares the flag and Finalize does not reset it,
// so later failures stay silent, even after a new Initialize.
void Renderer::LogFailure(const char* what) {
  if (!failureLogged_) VRX_LOG(3, "minimap: the renderer's %s could not be created; the minimap is not drawn", what);
  failureLogged_ = true;
}

vrx::RenderTarget* Renderer::CreateTarget(int32_t format, bool depth, uint32_t width, uint32_t height) {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  vrx::RenderTarget* target = nullptr;
  // A zero width or height counts as a failure and answers null without asking the device. The
  // caller owns the target it gets.
  if (device != nullptr && width != 0 && height != 0) {
    vrx::RenderTargetDesc desc;
    desc.format = static_cast<vrx::RenderDataFormat>(format);
    desc.width = width;
    desc.height = height;
    desc.arraySize = 1;
    desc.mipLevels = 1;
    desc.depth = depth ? 1 : 0;
    target = device->CreateRenderTarget(desc);
  }
  if (target == nullptr && !failureLogged_) {
    VRX_LOG(3, "minimap: the %s (%ux%u) could not be created", depth ? "depth target" : "render target", width, height);
    failureLogged_ = true;
  }
  return target;
}

bool Renderer::Initialize(uint32_t width, uint32_t height) {
  // Releasing first lets Initialize run again on a renderer in use.
  Finalize();
  InitParam param;
  param.instanceCapacity = kBatchInstances;
  param.boneCapacity = 0;
  param.batchLimit = kBatchLimit;
  param.lightCapacity = 0;
  param.shadow.cascadeWidth = 0;
  param.shadow.cascadeHeight = 0;
  param.shadow.splitCount = 1;
  RenderFlow::Initialize(param);
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  constants_ = device != nullptr ? device->CreateConstantBuffer(kConstantBytes, 1, nullptr) : nullptr;
  if (constants_ == nullptr) LogFailure("constant buffer");
  colorTarget_ = CreateTarget(kColorFormat, false, width, height);
  depthTarget_ = CreateTarget(kDepthFormat, true, width, height);
  fxaa_ = new (std::nothrow) graphics::FXAARenderer();
  if (fxaa_ == nullptr || !fxaa_->Initialize()) LogFailure("FXAA pass");
  // A failed step does not end the set-up early; all parts are tried and ready_ sums them up. A
  // partly built renderer keeps what it has until Finalize, and the draw calls skip it.
  ready_ = constants_ != nullptr && colorTarget_ != nullptr && depthTarget_ != nullptr && fxaa_ != nullptr &&
           fxaa_->IsReady() && GetMeshBatch() != nullptr;
  // The size is recorded only with both targets present, so it stays 0 x 0 when either is missing.
  if (colorTarget_ != nullptr && depthTarget_ != nullptr) {
    width_ = width;
    height_ = height;
  }
  return ready_;
}

bool Renderer::Resize(uint32_t width, uint32_t height) {
  vrx::RenderTarget* color = CreateTarget(kColorFormat, false, width, height);
  vrx::RenderTarget* depth = color != nullptr ? CreateTarget(kDepthFormat, true, width, height) : nullptr;
  // Both new targets must exist before the old pair is released. On failure the old targets, their
  // size and ready_ stay as they were, and the minimap can go on drawing at the old size.
  if (color == nullptr || depth == nullptr) {
    vrx::ReleaseAndClear(color);
    return false;
  }
  vrx::ReleaseAndClear(colorTarget_);
  vrx::ReleaseAndClear(depthTarget_);
  colorTarget_ = color;
  depthTarget_ = depth;
  width_ = width;
  height_ = height;
  // Worked out again because Initialize may have failed on the targets alone, which are now there.
  // The answer true means that the targets were replaced, not that the renderer is ready.
  ready_ = constants_ != nullptr && fxaa_ != nullptr && fxaa_->IsReady() && GetMeshBatch() != nullptr;
  return true;
}

void Renderer::Finalize() {
  RenderFlow::Finalize();
  vrx::ReleaseAndClear(constants_);
  vrx::ReleaseAndClear(colorTarget_);
  vrx::ReleaseAndClear(depthTarget_);
  delete fxaa_;
  fxaa_ = nullptr;
  width_ = height_ = 0;
  ready_ = false;
  // Keeps Render idle until a PrepareFrame has succeeded with new resources.
  drawn_ = false;
}

// Resize and Finalize release the target behind this texture, so fetch it again after either; it
// is null while there is no target.
vrx::Texture* Renderer::GetTexture() const { return colorTarget_ != nullptr ? colorTarget_->GetTexture() : nullptr; }

// Fills 20 floats: the transposed matrix in 0 to 15, then the target height, the scaled fade
// start, the inverse of the fade band and the fade step. A fade from 10 to 30 at scale 0.5 gives a
// start of 5, a band of 10 and an inverse of 0.1.
void Renderer::BuildConstants(const vmath::Matrix4& viewProjection, float targetY, float fadeStart, float fadeEnd,
                              float scale, bool noFade, float* out) {
  graphics::StoreTransposed(viewProjection, out);
  out[16] = targetY;
  if (noFade) {
    // A zero inverse and a zero step mark the fade as off; the target height before them is still
    // written.
    out[17] = out[18] = out[19] = 0.0f;
    return;
  }
  out[17] = fadeStart * scale;
  const float band = std::fabs(fadeEnd - fadeStart) * scale;
  // The band's width has no sign, so swapped ends give the same value, and a band of almost no
  // width gives 1 instead of a division by zero.
  out[18] = band > kFadeBandEpsilon ? 1.0f / band : 1.0f;
  out[19] = kFadeStep;
}

void Renderer::PrepareFrame(vrx::Renderer* renderer, const Manager& manager, vrx::Camera* view, bool noFade) {
  // Cleared before the tests, so that an early return also stops Render; the colour target then
  // keeps its last picture.
  drawn_ = false;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (!ready_ || view == nullptr || scenario::GetFlag(kHiddenFlag)) return;
  if (field != nullptr && (field->campMenu != nullptr || field->noteMenu != nullptr)) return;
  drawn_ = true;
  camera = view;
  ClearElements();
  vrx::MeshBatch* batch = GetMeshBatch();
  for (const MapData* map : manager.maps) {
    const float mapFade = map->alpha.current;
    // A map faded out completely adds nothing to the batch, and its meshes keep the alpha they
    // had.
    if (!(mapFade > 0.0f) || map->modelInstance == nullptr) continue;
    for (const NodeRegion& region : map->nodes) {
      // The two fades multiply: a map at 0.5 with a region at 0.5 draws the region at 0.25.
      ApplyRegionFade(region.node, *map->modelInstance, mapFade * region.fade.current);
    }
    const vrx::Array<vrx::MeshInstance*>& meshes = map->modelInstance->GetMeshInstances();
    // The index also counts empty slots and invisible meshes, so hiding one mesh does not shift
    // the order of the others.
    for (uint64_t i = 0; i < meshes.GetCount(); ++i) {
      vrx::MeshInstance* mesh = meshes[i];
      if (mesh == nullptr) continue;
      // The model's mesh order, not the camera distance, decides the draw order.
      mesh->sortDepth = static_cast<float>(i);
      mesh->depthSort = false;
      if (!mesh->visible) continue;
      vrx::MeshBatch::MeshInstanceHolder holder;
      holder.meshInstance = mesh;
      batch->AddInstance(holder);
    }
  }
  // Comes after the loop, because the batch must hold all instances, with their alphas written,
  // before it is prepared.
  if (renderer != nullptr) Prepare(renderer);
  // Without a renderer the values are still computed, but not uploaded.
  BuildConstants(view->viewProjection, view->target.y, fadeStartH, fadeEndH, heightScale, noFade, constantFloats_);
  if (renderer != nullptr) constants_->Update(renderer, constantFloats_);
}

void Renderer::Render(vrx::Renderer* renderer) {
  if (!drawn_ || renderer == nullptr || !ready_) return;
  const auto width = static_cast<int32_t>(width_);
  const auto height = static_cast<int32_t>(height_);
  graphics::Manager* graphicsManager = graphics::Manager::GetInstance();
  // Asked for at the renderer's own size because it is bound together with depthTarget_.
  graphics::PooledRenderTarget* pooled =
      graphicsManager != nullptr ? graphicsManager->AcquireRenderTarget(kColorFormat, width, height, false) : nullptr;
  // Without a pooled target the batch draws straight into the colour target and FXAA is skipped.
  vrx::RenderTarget* draw = pooled != nullptr && pooled->target != nullptr ? pooled->target : colorTarget_;
  renderer->SetViewport(0, 0, width, height);
  renderer->ClearRenderTarget(draw, kClearColor, 0);
  renderer->ClearDepthStencil(depthTarget_, 0.0f, 0, 1, 0);
  renderer->SetVSConstantBuffer(0, constants_);
  renderer->SetPSConstantBuffer(0, constants_);
  renderer->SetRenderTargets(1, &draw, depthTarget_, false, nullptr, 0);
  renderer->SetRasterizerState(0);
  renderer->SetDepthStencilState(0);
  renderer->SetPrimitiveTopology(3);
  DrawPass(renderer, kMaterialPass);
  // FXAA reads one target and writes another, so it runs only when the batch went into the pooled
  // one.
  if (draw != colorTarget_) {
    renderer->ClearRenderTarget(colorTarget_, kClearColor, 0);
    const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    // Slot 0 still holds the minimap's constants, so the field's frame constants replace them for
    // the FXAA pass; without a field manager the slot is set to null.
    vrx::ConstantBuffer* common = field != nullptr ? field->sceneRenderer.GetFrameConstants() : nullptr;
    renderer->SetVSConstantBuffer(0, common);
    renderer->SetPSConstantBuffer(0, common);
    renderer->SetCSConstantBuffer(0, common);
    fxaa_->Render(renderer, colorTarget_, draw->GetTexture(), width_, height_, 1.0f, 1.0f, true);
  }
  // Given back only now, after FXAA has read the texture; earlier, another user could take the
  // target while it was still needed.
  if (pooled != nullptr) pooled->inUse = false;
  // The colour target is bound again for the UI layer. Drawn after FXAA, names and icons are not
  // smoothed with the map.
  renderer->SetRenderTargets(1, &colorTarget_, depthTarget_, false, nullptr, 0);
  renderer->SetViewport(0, 0, width, height);
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->DrawRenderLayer(renderer, kUiLayer);
}

}  // namespace tenvo::minimap
