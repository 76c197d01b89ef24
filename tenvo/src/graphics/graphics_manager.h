// The game's graphics manager: the shader programs every render pass of the game shares, loaded
// by name once at start-up and addressed by fixed index, the pool of temporary render targets
// that passes borrow for one pass chain, the internal render size (at most 1920 x 1080) and the
// unit quad particle fog draws.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_singleton.h"

namespace vrx {
class ComputeShader;
class Mesh;
class PixelShader;
class RenderTarget;
class Texture;
class VertexShader;
}  // namespace vrx

namespace tenvo::graphics {

// One pooled target; the pass that acquired it gives it back by clearing `inUse`.
struct PooledRenderTarget {
  vrx::RenderTarget* target = nullptr;  // owned; null when the device could not make it
  int32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool depth = false;
  bool secondFlag = false;  // never set for pooled targets; an entry with it set is never handed out
  bool inUse = false;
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

  Manager() = default;
  // Finalize, then the pool's storage.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Loads the programs in table order, builds the unit quad and loads the SMAA textures. A file
  // that does not load leaves a null entry (the resource cache logs it) and start-up goes on.
  void Initialize();
  // Releases the programs, the pooled targets, the unit quad and the textures.
  void Finalize();

  // The first free entry of the same format, size and depth flag, else a new one; marked in use.
  // Null only when memory runs out; the entry's target is null when the device cannot make it.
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
  vrx::ComputeShader* computeShaders[kComputeShaderCount] = {};
  vrx::Texture* smaaAreaTexture = nullptr;
  vrx::Texture* smaaSearchTexture = nullptr;
  // A single quad in the XY plane from -0.5 to 0.5 on both axes.
  vrx::Mesh* unitQuad = nullptr;

 private:
  vrx::Array<PooledRenderTarget*> pool_;
  uint32_t renderWidth_ = 0;
  uint32_t renderHeight_ = 0;
};

}  // namespace tenvo::graphics
