// The minimap's renderer: a render flow that draws the minimap models of the loaded maps (each
// mesh at its map's and region's fade) into a colour target of its own through a pooled target
// smoothed by FXAA, with the minimap's UI layer (80) over them. The HUD's disc, or the map
// menu's full screen, shows the target's texture.
#pragma once

#include <cstdint>

#include "core/graphics/render_flow.h"

namespace vrx {
class Camera;
class ConstantBuffer;
class Renderer;
class RenderTarget;
class Texture;
}  // namespace vrx
namespace tenvo::graphics {
class FXAARenderer;
}

namespace tenvo::minimap {

class Manager;

class Renderer : public vrx::RenderFlow {
 public:
  static constexpr uint32_t kConstantBytes = 80;
  static constexpr uint32_t kConstantFloats = kConstantBytes / 4;
  static constexpr uint32_t kBatchInstances = 200;
  static constexpr uint32_t kBatchLimit = 128;
  static constexpr uint32_t kMaterialPass = 1;
  static constexpr int32_t kColorFormat = 8;  // R8G8B8A8_UNORM
  static constexpr int32_t kDepthFormat = 12;  // R32_FLOAT as a depth target
  static constexpr float kClearColor[4] = {0.1f, 0.1f, 0.15f, 0.1f};
  static constexpr int32_t kUiLayer = 80;

  Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer() override;

  // The flow (a batch of 200 instances, 128 a draw, no lights, no shadow map), the 80-byte
  // constants, the colour and depth targets of width x height and the FXAA pass. False, logged
  // once, when one of them could not be made: the renderer is then not ready and draws nothing.
  bool Initialize(uint32_t width, uint32_t height);
  // Targets of the new size in place of the current ones, released only once both new ones
  // exist: on failure (logged once) the old targets and their size stay.
  bool Resize(uint32_t width, uint32_t height);
  // Gives everything to the render device's deferred release; may run twice.
  void Finalize() override;

  // The frame's preparation on the renderer in use, after the caller set the fade settings:
  // nothing drawn (the texture keeps its last picture) while flag 11 is set, a camp or note menu
  // is open, or the renderer is not ready; else every map above fade 0 into the batch, each mesh
  // at alpha map fade x region fade, in the model's mesh order, and the constants written.
  void PrepareFrame(vrx::Renderer* renderer, const Manager& manager, vrx::Camera* view, bool noFade);
  // The prepared frame into the colour target: the batch's pass 1 into a pooled target, FXAA
  // from it into the colour target, then UI layer 80. Nothing unless PrepareFrame accepted it.
  void Render(vrx::Renderer* renderer) override;

  bool IsReady() const { return ready_; }
  bool IsDrawn() const { return drawn_; }
  // The colour target's texture; null before Initialize or after a failed one.
  vrx::Texture* GetTexture() const;
  vrx::RenderTarget* GetColorTarget() const { return colorTarget_; }
  vrx::RenderTarget* GetDepthTarget() const { return depthTarget_; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  // What the last accepted preparation wrote into the constants.
  const float* GetConstantFloats() const { return constantFloats_; }
  // The constants for the camera's view-projection and target height under the fade settings
  // (zeros for the fade words with `noFade`).
  static void BuildConstants(const vmath::Matrix4& viewProjection, float targetY, float fadeStart, float fadeEnd,
                             float scale, bool noFade, float* out);

  // Set by the caller before each PrepareFrame.
  float fadeStartH = 3.0f;
  float fadeEndH = 8.0f;
  float heightScale = 1.0f;

 private:
  // A colour or depth target of the size; null, logged once, when the device makes none.
  vrx::RenderTarget* CreateTarget(int32_t format, bool depth, uint32_t width, uint32_t height);
  void LogFailure(const char* what);

  vrx::ConstantBuffer* constants_ = nullptr;
  vrx::RenderTarget* colorTarget_ = nullptr;
  vrx::RenderTarget* depthTarget_ = nullptr;
  graphics::FXAARenderer* fxaa_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  float constantFloats_[kConstantFloats] = {};
  bool ready_ = false;
  bool drawn_ = false;
  bool failureLogged_ = false;
};

}  // namespace tenvo::minimap
