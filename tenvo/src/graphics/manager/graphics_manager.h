// The game's graphics manager: the shader programs every render pass of the game shares, loaded
// by name once at start-up and addressed by fixed index, the pool of temporary render targets
// that passes borrow for one pass chain, the internal render size (at most 1920 x 1080), the unit
// quad particle fog draws, and the hooks through which model loading makes the game's materials,
// mesh-part instances and model extra information. Also the helpers that begin a full-screen pass.
//
// The graphics module is laid out by concern:
//   manager/     this manager, options, render quality, dynamic resolution, frame constants,
//                read-backs and the game's materials
//   scene/       the scene renderer and its passes, the scene accumulator, deferred lighting and
//                shadows, the off-screen and negative-positive renderers
//   visibility/  mesh instances and their feedback, area masks, occlusion and depth-height
//                queries and the Hi-Z pyramid
//   post/        anti-aliasing, FXAA, depth of field, blur, glow, motion blur, outlines, screen
//                filters, tone mapping and screen capture
//   lighting/    sky, environment cube, SSAO, SSR, god rays, volume fog and particle fog
#pragma once

#include <cstdint>

#include "core/graphics/render_held_contents.h"
#include "core/graphics/render_resource.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"

namespace vrx {
class ComputeShader;
class ConstantBuffer;
class VertexBuffer;
class Mesh;
class PixelShader;
class Renderer;
class RenderTarget;
class Texture;
class VertexShader;
}  // namespace vrx

namespace tenvo::graphics {

class MeshInstanceFactory;
class ModelMaterialFactory;

// One pooled target; the pass that acquired it gives it back by clearing `inUse`.
struct PooledRenderTarget {
  vrx::RenderTarget* target = nullptr;  // owned; null when the device could not make it
  int32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool depth = false;
  bool secondFlag = false;  // never set for pooled targets; an entry with it set is never handed out
  bool inUse = false;
  // The next entry of the pool, in pool order, whose format, size and depth flag fall in the same
  // bucket of the pool's index.
  PooledRenderTarget* nextInBucket = nullptr;
};

class Manager : public vrx::Singleton<Manager> {
 public:
  static constexpr uint32_t kVertexShaderCount = 7;
  static constexpr uint32_t kPixelShaderCount = 66;
  static constexpr uint32_t kComputeShaderCount = 25;
  static constexpr uint32_t kMaxRenderWidth = 1920;
  static constexpr uint32_t kMaxRenderHeight = 1080;
  // The program names in table order; the index is how passes address a program.
  static const char* const kVertexShaderNames[kVertexShaderCount];
  static const char* const kPixelShaderNames[kPixelShaderCount];
  static const char* const kComputeShaderNames[kComputeShaderCount];
  // The one vertex program whose input layout takes one vertex-buffer slot per element.
  static constexpr uint32_t kSeparateStreamsVertexShader = 2;
  // Indices of the pixel programs the scene renderer's own passes draw with.
  static constexpr uint32_t kPostCopy = 0;
  static constexpr uint32_t kPostCopyU32 = 2;
  static constexpr uint32_t kPostCopyBlend = 3;
  static constexpr uint32_t kPostDeferred = 4;
  static constexpr uint32_t kPostDeferredExOutline = 5;
  static constexpr uint32_t kPostDeferredShadow = 6;
  static constexpr uint32_t kPostDeferredShadowDiskBlur = 8;
  static constexpr uint32_t kPostOutlineEx = 10;
  static constexpr uint32_t kPostOutlineExSource = 11;
  static constexpr uint32_t kPostFxaaOpaque = 12;
  static constexpr uint32_t kPostFxaaTransparent = 13;
  static constexpr uint32_t kPostFxaaPrepare = 14;
  static constexpr uint32_t kPostGaussBlur = 15;  // then the 7- and 3-tap forms at 16 and 17
  static constexpr uint32_t kPostGlowHighPass = 18;
  static constexpr uint32_t kPostGlowCombine = 19;
  static constexpr uint32_t kPostColorCorrect = 20;
  static constexpr uint32_t kPostSSAO = 21;
  static constexpr uint32_t kPostSSAOIntensity = 22;
  static constexpr uint32_t kPostSSAOBlur = 23;
  static constexpr uint32_t kPostSSAOBlurLow = 24;
  static constexpr uint32_t kPostSSAOCombine = 25;
  static constexpr uint32_t kPostMotionBlurCamera = 26;
  static constexpr uint32_t kPostMotionBlurRadial = 27;
  static constexpr uint32_t kPostMotionBlurLine = 28;
  static constexpr uint32_t kPostMonotone = 29;
  static constexpr uint32_t kPostNegaPosi = 30;
  static constexpr uint32_t kPostMapMask = 31;
  static constexpr uint32_t kPostDofCoc = 33;
  static constexpr uint32_t kPostDofBokeh = 34;
  static constexpr uint32_t kPostSSR = 36;
  static constexpr uint32_t kPostGodRayMask = 39;
  static constexpr uint32_t kPostGodRayBlur = 40;
  static constexpr uint32_t kPostGodRayCombine = 41;
  static constexpr uint32_t kPostToneMapLum = 43;
  static constexpr uint32_t kPostToneMap = 44;
  static constexpr uint32_t kPostDepthCopy = 49;
  static constexpr uint32_t kPostDepthCopyDownsample = 50;
  static constexpr uint32_t kPostPopupFace = 51;
  static constexpr uint32_t kPostPopupFaceShadow = 52;
  static constexpr uint32_t kPostRefraction = 53;
  static constexpr uint32_t kPostTaa = 56;
  static constexpr uint32_t kPostTaaCameraVelocity = 57;
  static constexpr uint32_t kPostSmaaEdges = 58;
  static constexpr uint32_t kPostSmaaWeights = 59;
  static constexpr uint32_t kPostSmaaFinal = 60;
  static constexpr uint32_t kPostBinaryAlpha = 62;
  static constexpr uint32_t kVertexPopupFace = 3;
  // The vertex programs of the three SMAA passes.
  static constexpr uint32_t kVertexSmaaEdges = 4;
  static constexpr uint32_t kVertexSmaaWeights = 5;
  static constexpr uint32_t kVertexSmaaFinal = 6;
  // Indices of the sky's, the light culling's and the cube blending's programs.
  static constexpr uint32_t kVertexSkyStar = 1;
  static constexpr uint32_t kPostSkyParticleDensity = 46;
  static constexpr uint32_t kPostSkyDome = 47;
  static constexpr uint32_t kPostSkyStar = 48;
  static constexpr uint32_t kComputeLightCull = 0;
  static constexpr uint32_t kComputeCubemapBlend = 15;
  static constexpr uint32_t kComputeCubemapCopy = 16;
  static constexpr uint32_t kComputeAtmosphereScatter = 17;
  static constexpr uint32_t kComputeSkyDome = 18;
  // Indices of the programs of the GPU culling, the read-backs and the two fogs.
  static constexpr uint32_t kVertexParticleFog = 2;
  static constexpr uint32_t kPostVolumetricFogCombine = 42;
  static constexpr uint32_t kPostHiZ = 61;
  static constexpr uint32_t kPostParticleFog = 63;
  static constexpr uint32_t kPostParticleFogVolume = 64;
  static constexpr uint32_t kPostParticleFogTexture = 65;
  static constexpr uint32_t kComputeParticleFog = 7;
  static constexpr uint32_t kComputeParticleFogSort = 8;
  static constexpr uint32_t kComputeParticleFogInit = 9;
  static constexpr uint32_t kComputeParticleFogBlockInit = 10;
  static constexpr uint32_t kComputeVolumeFogInjection = 11;
  static constexpr uint32_t kComputeVolumeFogScatter = 12;
  static constexpr uint32_t kComputeVolumeFogClear = 13;
  static constexpr uint32_t kComputeDepthHeight = 19;
  static constexpr uint32_t kComputePolygonCull = 23;
  static constexpr uint32_t kComputeOcclusionQuery = 24;
  // Indices of the compute programs of the tone-map histogram.
  static constexpr uint32_t kToneMapClear = 20;
  static constexpr uint32_t kToneMapHistogram = 21;
  static constexpr uint32_t kToneMapUpdate = 22;

  Manager() = default;
  // Finalize, then the pool's storage.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Loads the programs in table order, installs the game's material and mesh-instance factories
  // and the model extra-info factory, builds the unit quad and loads the SMAA textures. A file
  // that does not load leaves a null entry (the resource cache logs it) and start-up goes on.
  void Initialize();
  // Releases the programs, the pooled targets and the unit quad, takes the factories out of the
  // framework's hooks and deletes them, then releases the textures.
  void Finalize();

  // The first free entry of the same format, size and depth flag, else a new one; marked in use.
  // Null (logged) when the device cannot make the target or memory runs out: nothing is pooled
  // then, and the caller draws nothing with it.
  PooledRenderTarget* AcquireRenderTarget(int32_t format, int32_t width, int32_t height, bool depth);
  // Every entry free again (after the frame's rendering).
  void ResetRenderTargetUse();
  // Drops every pooled target through the device's deferred release (the render size changed).
  void ReleaseRenderTargets();
  uint32_t GetPooledCount() const { return static_cast<uint32_t>(pool_.GetCount()); }

  // The render-target size limit: the size given, each side clamped to 1920 x 1080.
  void SetRenderSize(uint32_t width, uint32_t height);
  uint32_t GetRenderWidth() const { return renderWidth_; }
  uint32_t GetRenderHeight() const { return renderHeight_; }

  vrx::VertexShader* vertexShaders[kVertexShaderCount] = {};
  vrx::PixelShader* pixelShaders[kPixelShaderCount] = {};
  // The compute shader of a kCompute* index of the running manager; null without a manager.
  static vrx::ComputeShader* ComputeProgram(uint32_t index);
  vrx::ComputeShader* computeShaders[kComputeShaderCount] = {};
  vrx::Texture* smaaAreaTexture = nullptr;
  vrx::Texture* smaaSearchTexture = nullptr;
  // A single quad in the XY plane from -0.5 to 0.5 on both axes.
  vrx::Mesh* unitQuad = nullptr;

 private:
  // The pool's index: entries by a hash of their format, size and depth flag, each bucket a chain
  // in pool order, so that a request visits only the entries of its bucket.
  static constexpr uint32_t kPoolBuckets = 64;
  static uint32_t PoolBucket(int32_t format, int32_t width, int32_t height, bool depth);

  vrx::Array<PooledRenderTarget*> pool_;
  PooledRenderTarget* poolBuckets_[kPoolBuckets] = {};
  MeshInstanceFactory* meshInstanceFactory_ = nullptr;
  ModelMaterialFactory* materialFactory_ = nullptr;
  uint32_t renderWidth_ = 0;
  uint32_t renderHeight_ = 0;
};

// The full-screen pass helpers. Each binds its colour targets without depth, the viewport from
// (0, 0), depth-stencil state 1 (off), blend state 0, rasterizer state 0 and the programs of the
// manager's tables; the caller then binds its inputs and draws the full-screen quad. A program
// index outside its table binds no program.

// One target; width and height are clamped to the target's size.
void BeginFullScreenPass(vrx::Renderer* renderer, vrx::RenderTarget* target, uint32_t pixelShader, int32_t width,
                         int32_t height);
// Up to eight targets (the clamp follows the first) and a chosen vertex program.
void BeginFullScreenPassTargets(vrx::Renderer* renderer, vrx::RenderTarget* const* targets, uint32_t count,
                                uint32_t pixelShader, uint32_t vertexShader, int32_t width, int32_t height);
// One target with "post_fullscreen" over the target's size times the render scale, truncated.
void BeginScaledFullScreenPass(vrx::Renderer* renderer, vrx::RenderTarget* target, uint32_t pixelShader,
                               float scaleX, float scaleY);
// Draws the full-screen quad: stride 16, a four-vertex triangle strip.
void DrawFullScreenQuad(vrx::Renderer* renderer, vrx::VertexBuffer* quad);
// Writes the whole of a CPU-writable constant buffer by mapping it; nothing (false) when it cannot
// be mapped.
bool UploadConstants(vrx::Renderer* renderer, vrx::ConstantBuffer* buffer, const void* data);

// Writes a pass's constant block of `kBytes` through UploadConstants unless the buffer holds it
// still. Forgotten whenever the buffer is made anew.
template <uint32_t kBytes>
class UploadedConstants {
 public:
  void Upload(vrx::Renderer* renderer, vrx::ConstantBuffer* buffer, const void* data) {
    if (held_.Holds(buffer, data)) return;
    const bool written = UploadConstants(renderer, buffer, data);
    held_.Wrote(renderer, buffer, data, written ? buffer->GetSize() : 0);
  }
  void Forget() { held_.Forget(); }

 private:
  vrx::HeldContents<kBytes> held_;
};
// Binds no texture at pixel resources first to first + count - 1.
void UnbindPixelTextures(vrx::Renderer* renderer, uint32_t first, uint32_t count);

}  // namespace tenvo::graphics
