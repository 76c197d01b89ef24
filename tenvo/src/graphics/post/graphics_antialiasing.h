// The anti-aliasing passes at the end of the scene renderer's chain: the temporal resolve, which
// blends the image with a history reprojected through the camera's motion (its weights corrected
// for the frame time), and the single-sample morphological pass (edges, blending weights,
// neighbourhood blending with the precomputed area and search textures).
#pragma once

#include <cstdint>

#include "graphics/manager/graphics_manager.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Camera;
class ConstantBuffer;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class TemporalAntiAliasing {
 public:
  static constexpr uint32_t kConstantBytes = 112;
  static constexpr uint32_t kConstantWords = kConstantBytes / 4;
  // The frame-count scale of the resolve.
  static constexpr float kFrameScale = 120000.0f;
  static constexpr float kEpsilon = 1.1920929e-7f;

  TemporalAntiAliasing() = default;
  ~TemporalAntiAliasing();
  TemporalAntiAliasing(const TemporalAntiAliasing&) = delete;
  TemporalAntiAliasing& operator=(const TemporalAntiAliasing&) = delete;

  // Keeps the quad (not owned), makes the constants and a history of the size and asks for a
  // history reset; false when something could not be made.
  bool Initialize(vrx::VertexBuffer* quad, uint32_t width, uint32_t height);
  void Release();
  // The next frame starts from a cleared history with the identity reprojection.
  void RequestReset() { resetHistory_ = true; }
  // The frame's constants; a pending reset clears the history first.
  void UpdateConstants(vrx::Renderer* renderer, const vrx::Camera& camera, float scaleX, float scaleY, float dt);
  // Velocity from the depth, the resolve into the destination, then the destination kept as the
  // next history.
  void Resolve(vrx::Renderer* renderer, vrx::RenderTarget* destination, vrx::Texture* current, vrx::Texture* depth,
               vrx::Texture* further, float scaleX, float scaleY);
  bool IsReady() const { return constants_ != nullptr && history_ != nullptr; }
  bool IsResetPending() const { return resetHistory_; }
  vrx::RenderTarget* GetHistory() const { return history_; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }
  const float* GetWords() const { return words_; }

 private:
  vmath::Matrix4 previousView_ = vmath::Matrix4::Identity();
  float lastScaleX_ = 1.0f;
  float lastScaleY_ = 1.0f;
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
  vrx::RenderTarget* history_ = nullptr;
  bool resetHistory_ = true;
  float words_[kConstantWords] = {};
};

class SMAARenderer {
 public:
  static constexpr uint32_t kConstantBytes = 16;

  SMAARenderer() = default;
  ~SMAARenderer();
  SMAARenderer(const SMAARenderer&) = delete;
  SMAARenderer& operator=(const SMAARenderer&) = delete;

  // Keeps the quad (not owned) and makes the constants; false when they could not be made.
  bool Initialize(vrx::VertexBuffer* quad);
  void Release();
  // (1 / width, 1 / height, width, height) of the render size.
  void UpdateConstants(vrx::Renderer* renderer, uint32_t width, uint32_t height);
  // Resolves the source into the output over the output's size times the scale.
  void Render(vrx::Renderer* renderer, vrx::RenderTarget* output, vrx::Texture* source, float scaleX, float scaleY);
  bool IsReady() const { return constants_ != nullptr; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }

 private:
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
  // The words follow only the render size.
  UploadedConstants<kConstantBytes> uploaded_;
};

}  // namespace tenvo::graphics
