/*
 * Loads the shader programs and shared textures through the resource cache, and keeps a pool of
 * temporary render targets for the passes. Initialize fills the program arrays in the order of the
 * name tables, so a table position is also the index by which a pass finds its program. During a
 * frame, passes borrow pool entries with AcquireRenderTarget and hand them back by clearing the
 * entry's in-use flag, or ResetRenderTargetUse frees them together. Finalize undoes Initialize and
 * empties the pool; it leaves null pointers and an empty pool behind, so the destructor can run it
 * again after an explicit call.
 */
#include "graphics/graphics_manager.h"

#include <algorithm>
#include <new>

#include "core/graphics/mesh.h"
#include "core/graphics/primitive_mesh.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/resource_cache.h"

namespace tenvo::graphics {
namespace {

// Takes the pointer by reference so that the caller's own field becomes null, which makes a second
// release do nothing. The field is cleared even when the cache no longer exists.
template <typename T>
void ReleaseCached(T*& resource) {
  if (resource == nullptr) return;
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(resource);
  resource = nullptr;
}

}  // namespace

// The position of a name is its program's index, so an entry can't be moved without changing the
// passes that use it. Position 2, particle_fog_v, is also the one that
// kSeparateStreamsVertexShader names.
const char* const Manager::kVertexShaderNames[kVertexShaderCount] = {
    "post_fullscreen",         "post_sky_star_v",          "particle_fog_v",    "post_popup_face_v",
    "post_smaa_edge_detect_v", "post_smaa_blend_weight_v", "post_smaa_final_v",
};

// A new name needs kPixelShaderCount raised with it: too many names do not compile, while too few
// leave null names at the end that Initialize would still pass to the cache.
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

Manager::~Manager() {
  Finalize();
  pool_.Clear();
}

// Without a resource cache the programs and textures stay null, but the quad is still built. Only
// the quad is guarded against being made twice, so Finalize belongs between two calls.
void Manager::Initialize() {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (cache != nullptr) {
    for (uint32_t i = 0; i < kVertexShaderCount; ++i) {
      // The second argument is 1 for index 2 alone and 0 for the other six programs.
      vertexShaders[i] = cache->GetVertexShader(kVertexShaderNames[i], i == kSeparateStreamsVertexShader ? 1u : 0u);
    }
    for (uint32_t i = 0; i < kPixelShaderCount; ++i) pixelShaders[i] = cache->GetPixelShader(kPixelShaderNames[i]);
    for (uint32_t i = 0; i < kComputeShaderCount; ++i) {
      computeShaders[i] = cache->GetComputeShader(kComputeShaderNames[i]);
    }
  }
  // The mesh-instance and model-material factories and the model extra-info hook come with the
  // game's materials and mesh-part instances.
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
  // Here the targets are deleted directly, whereas ReleaseRenderTargets passes them to the
  // graphics release, so no frame may still be using them at this point.
  for (PooledRenderTarget* entry : pool_) {
    delete entry->target;
    delete entry;
  }
  // The array still holds pointers to the deleted entries; emptying it keeps a later Finalize from
  // deleting them again.
  pool_.RemoveAll();
  if (unitQuad != nullptr) vrx::ReleaseGraphicsResource(unitQuad);
  unitQuad = nullptr;
  ReleaseCached(smaaAreaTexture);
  ReleaseCached(smaaSearchTexture);
}

// The match is exact, never "large enough": a free 1280 x 720 entry does not serve a request for
// 1280 x 719.
PooledRenderTarget* Manager::AcquireRenderTarget(int32_t format, int32_t width, int32_t height, bool depth) {
  for (PooledRenderTarget* entry : pool_) {
    if (!entry->inUse && !entry->secondFlag && entry->width == width && entry->height == height &&
        entry->format == format && entry->depth == depth) {
      entry->inUse = true;
      return entry;
    }
  }
  auto* entry = new (std::nothrow) PooledRenderTarget();
  if (entry == nullptr) return nullptr;
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) {
    vrx::RenderTargetDesc desc;
    desc.format = static_cast<vrx::RenderDataFormat>(format);
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.arraySize = 1;
    desc.mipLevels = 1;
    desc.depth = depth ? 1 : 0;
    entry->target = device->CreateRenderTarget(desc);
  }
  // The key is recorded even if no target could be made. Such an entry stays in the pool and
  // matches later requests with its null target, so creation is not tried again for it until the
  // pool is emptied.
  entry->format = format;
  entry->width = width;
  entry->height = height;
  entry->depth = depth;
  entry->inUse = true;
  pool_.PushBack(entry);
  return entry;
}

void Manager::ResetRenderTargetUse() {
  for (PooledRenderTarget* entry : pool_) entry->inUse = false;
}

// Entries are deleted whether in use or not, so no pass may hold a PooledRenderTarget pointer
// across this call.
void Manager::ReleaseRenderTargets() {
  for (PooledRenderTarget* entry : pool_) {
    if (entry->target != nullptr) vrx::ReleaseGraphicsResource(entry->target);
    delete entry;
  }
  pool_.RemoveAll();
}

// Each side is clamped by itself, so the aspect ratio can change: 2560 x 1080 becomes 1920 x 1080.
// Pooled targets of the earlier size are not touched here.
void Manager::SetRenderSize(uint32_t width, uint32_t height) {
  renderWidth_ = std::min(width, kMaxRenderWidth);
  renderHeight_ = std::min(height, kMaxRenderHeight);
}

}  // namespace tenvo::graphics
