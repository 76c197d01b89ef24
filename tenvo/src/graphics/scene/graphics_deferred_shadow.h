// The screen-space shadow mask of the directional light: the shadow term drawn from the depth
// with the shadow map the scene renderer has bound, then softened with a disk blur into the mask
// the deferred lighting reads.
#pragma once

#include <cstdint>

#include "graphics/manager/graphics_manager.h"

namespace vrx {
class ConstantBuffer;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class DeferredShadowRenderer {
 public:
  static constexpr uint32_t kConstantBytes = 32;
  static constexpr uint32_t kConstantWords = kConstantBytes / 4;

  DeferredShadowRenderer() = default;
  ~DeferredShadowRenderer();
  DeferredShadowRenderer(const DeferredShadowRenderer&) = delete;
  DeferredShadowRenderer& operator=(const DeferredShadowRenderer&) = delete;

  // Keeps the scene's quad (not owned), makes its own quad and the parameters; false when they
  // could not be made.
  bool Initialize(vrx::VertexBuffer* sceneQuad);
  void Release();
  // The parameters for the render size, the graphics manager's render size and the scale.
  void Update(vrx::Renderer* renderer, uint32_t renderWidth, uint32_t renderHeight, float managerWidth,
              float managerHeight, float scaleX, float scaleY);
  // The mask from the depth (the half-size depth when the mask is smaller than the depth).
  void Render(vrx::Renderer* renderer, vrx::RenderTarget* mask, vrx::Texture* depth, vrx::Texture* halfDepth,
              float scaleX, float scaleY);
  bool IsReady() const { return quad_ != nullptr && constants_ != nullptr; }
  const float* GetWords() const { return words_; }

 private:
  vrx::ConstantBuffer* constants_ = nullptr;
  vrx::VertexBuffer* sceneQuad_ = nullptr;
  vrx::VertexBuffer* quad_ = nullptr;
  float words_[kConstantWords] = {};
  UploadedConstants<kConstantBytes> uploaded_;
};

}  // namespace tenvo::graphics
