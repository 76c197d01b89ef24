/*
 * Owns the shared shader programs and the pool of temporary render targets, and sets up the state
 * for full-screen passes. Initialize fills the program tables and installs the factories; Finalize
 * undoes both, and the destructor runs it again. A pass typically borrows a target with
 * AcquireRenderTarget, begins on it with one of the Begin helpers, which look programs up in the
 * running manager by index, binds its inputs and then calls DrawFullScreenQuad. Borrowed targets
 * become free together in ResetRenderTargetUse, while ReleaseRenderTargets drops them for good.
 */
#include "graphics/manager/graphics_manager.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model_info.h"
#include "core/graphics/mesh/primitive_mesh.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/resource/resource_cache.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "graphics/manager/graphics_material.h"
#include "graphics/visibility/graphics_mesh_instance.h"
#include "chara/model/chara_model_extra_info.h"

namespace tenvo::graphics {
namespace {

constexpr uint32_t kTriangleStripTopology = 4;

// Takes the pointer by reference and nulls it, so releasing the same member twice does nothing the
// second time. If the cache is already gone, the pointer is only forgotten.
template <typename T>
void ReleaseCached(T*& resource) {
  if (resource == nullptr) return;
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(resource);
  resource = nullptr;
}

}  // namespace

// Position is identity: the header's index constants point into this order. Entry 0,
// "post_fullscreen", is the one BeginFullScreenPass and BeginScaledFullScreenPass use, and entry 2
// is loaded with a different flag in Initialize.
const char* const Manager::kVertexShaderNames[kVertexShaderCount] = {
    "post_fullscreen",         "post_sky_star_v",          "particle_fog_v",    "post_popup_face_v",
    "post_smaa_edge_detect_v", "post_smaa_blend_weight_v", "post_smaa_final_v",
};

// A name inserted in the middle shifts all later indices, so the matching constants in the header
// must move with it: kPostDepthCopy is 49 because "post_depthcopy" is the fiftieth name. Adding
// one also means raising kPixelShaderCount; a count larger than the list would leave null names at
// the end.
const char* const Manager::kPixelShaderNames[kPixelShaderCount] = {
    "post_copy",
    "post_copy_fp32",
    "post_copy_u32",
    "post_copy_blend",
    "post_deferred",
    "post_deferred_ex_outline",
    "post_deferred_shadow",
    "post_deferred_shadow_blur",
    "post_deferred_shadow_disk_blur",
    "post_outline",
    "post_outline_ex",
    "post_outline_ex_source",
    "post_fxaa_opaque",
    "post_fxaa_transparent",
    "post_fxaa_prepare",
    "post_gaussblur",
    "post_gaussblur_low",
    "post_gaussblur_ultra_low",
    "post_glowhighpass",
    "post_glowcombine",
    "post_colorcorrect",
    "post_ssao",
    "post_ssao_intensity",
    "post_ssaoblur",
    "post_ssaoblur_low",
    "post_ssaocombine",
    "post_motion_blur_camera",
    "post_motion_blur_radial",
    "post_motion_blur_line",
    "post_monotone",
    "post_negaposi",
    "post_map_mask",
    "post_saturation",
    "post_dof_coc",
    "post_dof_bokeh",
    "post_dof_combine",
    "post_ssr",
    "post_vsmfilter",
    "post_evsmfilter",
    "post_godraymask",
    "post_godrayblur",
    "post_godraycombine",
    "post_volumetric_fog_combine",
    "post_tonemap_lum",
    "post_tonemap",
    "post_sky",
    "post_sky_particle_density",
    "post_skydome",
    "post_sky_star_p",
    "post_depthcopy",
    "post_depthcopy_downsample",
    "post_popup_face_p",
    "post_popup_face_shadow",
    "post_refraction",
    "post_rain_mask_expansion",
    "post_snn",
    "post_taa",
    "post_taa_camera_velocity",
    "post_smaa_edge_detect_p",
    "post_smaa_blend_weight_p",
    "post_smaa_final_p",
    "post_hiz",
    "post_binary_alpha",
    "particle_fog_p",
    "particle_fog_volume_p",
    "particle_fog_tex",
};

// The same rule of position holds here: kComputeParticleFog is 7 and the three tone-map histogram
// programs sit at 20 to 22.
const char* const Manager::kComputeShaderNames[kComputeShaderCount] = {
    "light_cull",
    "instance_cull",
    "instance_cull_plant_grow",
    "instance_merge",
    "instance_purge",
    "instance_modify",
    "instance_visible_change_group",
    "particle_fog",
    "particle_fog_sort",
    "particle_fog_init",
    "particle_fog_block_init",
    "compute_volumefog_injection",
    "compute_volumefog_scatter",
    "compute_volumefog_clear",
    "compute_volumefog_blur",
    "cubemap_blend",
    "cubemap_copy",
    "compute_atmosphere_scatter",
    "compute_skydome",
    "compute_depth_height",
    "post_tonemap_clear",
    "post_tonemap_histogram",
    "post_tonemap_update",
    "polygon_cull",
    "occlusion_query",
};

// The index is not checked, so it must be below kComputeShaderCount. Null also comes back for a
// program that did not load, so callers have to test the result.
vrx::ComputeShader* Manager::ComputeProgram(uint32_t index) {
  Manager* manager = GetInstance();
  return manager != nullptr ? manager->computeShaders[index] : nullptr;
}

// Finalize may have run before: it nulls what it releases and empties the pool, so a second run
// finds nothing left to free.
Manager::~Manager() {
  Finalize();
  pool_.Clear();
}

// Without a resource cache the programs and textures are skipped, but the factories and the quad
// are still set up.
void Manager::Initialize() {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (cache != nullptr) {
    for (uint32_t i = 0; i < kVertexShaderCount; ++i) {
      vertexShaders[i] = cache->GetVertexShader(kVertexShaderNames[i], i == kSeparateStreamsVertexShader ? 1u : 0u);
    }
    for (uint32_t i = 0; i < kPixelShaderCount; ++i) pixelShaders[i] = cache->GetPixelShader(kPixelShaderNames[i]);
    for (uint32_t i = 0; i < kComputeShaderCount; ++i) {
      computeShaders[i] = cache->GetComputeShader(kComputeShaderNames[i]);
    }
  }
  // A failed allocation leaves the pointer null, and that null is what is then installed. The null
  // tests keep a repeated call from replacing factories and a quad that already exist.
  if (meshInstanceFactory_ == nullptr) meshInstanceFactory_ = new (std::nothrow) MeshInstanceFactory;
  if (materialFactory_ == nullptr) materialFactory_ = new (std::nothrow) ModelMaterialFactory;
  vrx::MeshInstanceFactory::Install(meshInstanceFactory_);
  vrx::ModelMaterialFactory::Install(materialFactory_);
  vrx::ModelInfo::SetExtraInfoFactory(&tenvo::ModelExtraInfo::Create);
  if (unitQuad == nullptr) unitQuad = vrx::CreatePlaneMesh(0, 0.0f, 0.0f, 1.0f, 1.0f, -0.5f, 0.5f, -0.5f, 0.5f);
  if (cache != nullptr) {
    smaaAreaTexture = cache->LoadTexture("smaa_area", 0);
    smaaSearchTexture = cache->LoadTexture("smaa_search", 0);
  }
}

void Manager::Finalize() {
  for (vrx::VertexShader*& shader : vertexShaders) ReleaseCached(shader);
  for (vrx::PixelShader*& shader : pixelShaders) ReleaseCached(shader);
  for (vrx::ComputeShader*& shader : computeShaders) ReleaseCached(shader);
  for (PooledRenderTarget* entry : pool_) {
    delete entry->target;
    delete entry;
  }
  pool_.RemoveAll();
  // The bucket heads and the links between entries pointed at the entries just deleted, so the
  // index has to be emptied together with the pool.
  std::fill(std::begin(poolBuckets_), std::end(poolBuckets_), nullptr);
  if (unitQuad != nullptr) vrx::ReleaseGraphicsResource(unitQuad);
  unitQuad = nullptr;
  // Only the manager's own factories are taken out of the hooks.
  if (vrx::MeshInstanceFactory::GetInstalled() == meshInstanceFactory_) vrx::MeshInstanceFactory::Install(nullptr);
  // Deleted only after the hook has been cleared above; the other order would leave the hook
  // pointing at freed memory for a moment.
  delete meshInstanceFactory_;
  meshInstanceFactory_ = nullptr;
  // Another factory may have been installed since Initialize, and that one stays in place.
  if (vrx::ModelMaterialFactory::GetInstalled() == materialFactory_) vrx::ModelMaterialFactory::Install(nullptr);
  delete materialFactory_;
  materialFactory_ = nullptr;
  // The extra-info function is the game's code: it leaves with the game.
  vrx::ModelInfo::SetExtraInfoFactory(nullptr);
  ReleaseCached(smaaAreaTexture);
  ReleaseCached(smaaSearchTexture);
}

// Only narrows the search: different descriptions can share a bucket, so AcquireRenderTarget still
// compares every field. The multiplications are unsigned and wrap on overflow, which is well
// defined.
uint32_t Manager::PoolBucket(int32_t format, int32_t width, int32_t height, bool depth) {
  uint32_t hash = static_cast<uint32_t>(format) * 0x9E3779B1u;
  hash = (hash ^ static_cast<uint32_t>(width)) * 0x85EBCA77u;
  hash = (hash ^ static_cast<uint32_t>(height)) * 0xC2B2AE3Du;
  // Mixed in after the last multiplication, the flag flips just the lowest bit, so the colour and
  // depth forms of one format and size always land in different buckets.
  hash ^= depth ? 1u : 0u;
  // The remainder by 64 keeps only the low six bits; folding the upper half in first lets the high
  // bits count too.
  return (hash ^ (hash >> 16)) % kPoolBuckets;
}

PooledRenderTarget* Manager::AcquireRenderTarget(int32_t format, int32_t width, int32_t height, bool depth) {
  // Points at the link itself, not at the entry. When the search fails it rests on the null link
  // at the end of the chain, which is where a new entry is attached below.
  PooledRenderTarget** link = &poolBuckets_[PoolBucket(format, width, height, depth)];
  for (; *link != nullptr; link = &(*link)->nextInBucket) {
    PooledRenderTarget* entry = *link;
    // Entries in use are passed over, so one description can have several entries. Two passes
    // holding the same size at once get two targets, and the pool grows to the largest number ever
    // held together.
    if (!entry->inUse && !entry->secondFlag && entry->width == width && entry->height == height &&
        entry->format == format && entry->depth == depth) {
      entry->inUse = true;
      return entry;
    }
  }
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  vrx::RenderTarget* target = nullptr;
  // The signs are tested before the casts below, since a width of -1 would turn into 4294967295.
  if (device != nullptr && width > 0 && height > 0) {
    vrx::RenderTargetDesc desc;
    desc.format = static_cast<vrx::RenderDataFormat>(format);
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.arraySize = 1;
    desc.mipLevels = 1;
    desc.depth = depth ? 1 : 0;
    target = device->CreateRenderTarget(desc);
  }
  // A broken entry is never pooled, so no later request is handed a target that is not there.
  auto* entry = target != nullptr ? new (std::nothrow) PooledRenderTarget() : nullptr;
  // The count from before the push is how failure is recognised: a push that returns the old count
  // added nothing.
  const uint64_t pooled = pool_.GetCount();
  if (entry == nullptr || pool_.PushBack(entry) == pooled) {
    VRX_LOG(3, "render target pool: format %d, %d x %d%s could not be made", format, width, height,
            depth ? " (depth)" : "");
    // The entry does not yet refer to the target, so each is freed on its own and exactly once.
    // Either may be null here, depending on which step failed.
    delete entry;
    if (target != nullptr) vrx::ReleaseGraphicsResource(target);
    return nullptr;
  }
  // Filled in only once the entry is in the pool. The fields must equal the arguments the bucket
  // was computed from, or later searches would not find it.
  entry->target = target;
  entry->format = format;
  entry->width = width;
  entry->height = height;
  entry->depth = depth;
  entry->inUse = true;
  *link = entry;  // the end of its bucket's chain
  return entry;
}

// The targets stay allocated for the next frame. A pass that keeps an entry beyond this point may
// find the same target handed to another pass.
void Manager::ResetRenderTargetUse() {
  for (PooledRenderTarget* entry : pool_) entry->inUse = false;
}

// Entries in use are deleted as well, so no pass may still hold a PooledRenderTarget pointer when
// this is called.
void Manager::ReleaseRenderTargets() {
  for (PooledRenderTarget* entry : pool_) {
    if (entry->target != nullptr) vrx::ReleaseGraphicsResource(entry->target);
    delete entry;
  }
  pool_.RemoveAll();
  std::fill(std::begin(poolBuckets_), std::end(poolBuckets_), nullptr);
}

void BeginFullScreenPassTargets(vrx::Renderer* renderer, vrx::RenderTarget* const* targets, uint32_t count,
                                uint32_t pixelShader, uint32_t vertexShader, int32_t width, int32_t height) {
  if (renderer == nullptr) return;
  // Covers an empty list, a null list and a null first target. In those cases there is nothing to
  // clamp to and the requested size is used unchanged.
  const vrx::Texture* first = count > 0 && targets != nullptr && targets[0] != nullptr ? targets[0]->GetTexture() : nullptr;
  if (first != nullptr) {
    // A request for 1920 x 1080 on a 960 x 540 target gives a 960 x 540 viewport.
    width = std::min(width, static_cast<int32_t>(first->GetDesc().width));
    height = std::min(height, static_cast<int32_t>(first->GetDesc().height));
  }
  renderer->SetRenderTargets(count, targets, nullptr, false, nullptr, 0);
  renderer->SetViewport(0, 0, width, height);
  renderer->SetDepthStencilState(1);
  renderer->SetBlendState(0);
  renderer->SetRasterizerState(0);
  Manager* manager = Manager::GetInstance();
  // The range test also protects the table lookup, and a missing manager likewise binds null.
  vrx::VertexShader* vertex =
      manager != nullptr && vertexShader < Manager::kVertexShaderCount ? manager->vertexShaders[vertexShader] : nullptr;
  vrx::PixelShader* pixel =
      manager != nullptr && pixelShader < Manager::kPixelShaderCount ? manager->pixelShaders[pixelShader] : nullptr;
  renderer->SetVertexShader(vertex, 0);
  renderer->SetPixelShader(pixel);
}

void BeginFullScreenPass(vrx::Renderer* renderer, vrx::RenderTarget* target, uint32_t pixelShader, int32_t width,
                         int32_t height) {
  // The address of the parameter serves as a list of one, so a null target still binds as one
  // empty slot. Vertex program 0 is "post_fullscreen".
  BeginFullScreenPassTargets(renderer, &target, 1, pixelShader, 0, width, height);
}

void BeginScaledFullScreenPass(vrx::Renderer* renderer, vrx::RenderTarget* target, uint32_t pixelShader,
                               float scaleX, float scaleY) {
  const vrx::Texture* texture = target != nullptr ? target->GetTexture() : nullptr;
  // A target without a texture gives size 0 and so an empty viewport.
  const float width = texture != nullptr ? static_cast<float>(texture->GetDesc().width) : 0.0f;
  const float height = texture != nullptr ? static_cast<float>(texture->GetDesc().height) : 0.0f;
  // The casts drop the fraction: 1281 wide at scale 0.5 is 640.5 and becomes 640. A scale above 1
  // is cut back to the target's size by the clamp in the called function.
  BeginFullScreenPassTargets(renderer, &target, 1, pixelShader, 0, static_cast<int32_t>(width * scaleX),
                             static_cast<int32_t>(height * scaleY));
}

// Sets only the vertex input and draws; the programs, targets and viewport must already be bound
// by one of the Begin helpers.
void DrawFullScreenQuad(vrx::Renderer* renderer, vrx::VertexBuffer* quad) {
  if (renderer == nullptr) return;
  renderer->SetVertexBuffer(quad, vrx::kFullScreenQuadStride, 0);
  renderer->SetPrimitiveTopology(kTriangleStripTopology);
  renderer->Draw(vrx::kFullScreenQuadVertices);
}

bool UploadConstants(vrx::Renderer* renderer, vrx::ConstantBuffer* buffer, const void* data) {
  if (renderer == nullptr || buffer == nullptr || data == nullptr) return false;
  void* mapped = buffer->Map(renderer);
  if (mapped == nullptr) return false;
  // The length comes from the buffer and not from the caller, so `data` must hold at least
  // GetSize() bytes.
  std::memcpy(mapped, data, buffer->GetSize());
  buffer->Unmap(renderer);
  // UploadedConstants relies on this result: after a failure it records a size of 0 in place of
  // the buffer's.
  return true;
}

void UnbindPixelTextures(vrx::Renderer* renderer, uint32_t first, uint32_t count) {
  if (renderer == nullptr) return;
  for (uint32_t slot = first; slot < first + count; ++slot) {
    // The cast gives the null a texture type, so the call names the texture form of SetPSResource
    // explicitly.
    renderer->SetPSResource(slot, static_cast<vrx::Texture*>(nullptr));
  }
}

// Each side is clamped on its own, so the aspect ratio can change: 3840 x 1600 becomes 1920 x
// 1080. Only the two numbers are stored; targets already pooled keep their old size until
// ReleaseRenderTargets is called.
void Manager::SetRenderSize(uint32_t width, uint32_t height) {
  renderWidth_ = std::min(width, kMaxRenderWidth);
  renderHeight_ = std::min(height, kMaxRenderHeight);
}

}  // namespace tenvo::graphics
