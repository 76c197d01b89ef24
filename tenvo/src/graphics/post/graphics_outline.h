// The screen-space outline: an edge-source pass reduces depth and G-buffer data into a small
// two-channel image, and an outline pass combines the scene colour with it into a new colour
// target. Thickness and sampling are fixed against a 1920 x 1080 reference, so the outline keeps
// its look at any render size and scale. The field's scene renderer and the off-screen screens
// each own one.
#pragma once

#include <cstdint>

namespace vrx {
class ConstantBuffer;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

namespace scene_pass {
struct PooledTargets;
}  // namespace scene_pass

class OutLineRenderer {
 public:
  static constexpr uint32_t kConstantRows = 12;
  static constexpr uint32_t kConstantBytes = kConstantRows * 4 * sizeof(float);
  static constexpr float kReferenceWidth = 1920.0f;
  static constexpr float kReferenceHeight = 1080.0f;
  // Spans and scale changes within this count as none.
  static constexpr float kEpsilon = 1.1920929e-7f;

  // The fourteen parameters: four ranges (A, D, G, J) by start and end and six single values.
  struct Parameters {
    float a0 = 7.0f;
    float a1 = 15.0f;
    float b = 20.0f;
    float c = 4.0f;
    float d0 = 0.0f;
    float d1 = 4.0f;
    float e = 0.0075f;
    float f = 0.0075f;
    float g0 = 0.2f;
    float g1 = 2.0f;
    float h = 30.0f;
    float i = 12.5f;
    float j0 = 0.2f;
    float j1 = 4.0f;
  };

  // The twelve rows of the constants for a target of width x height drawn at (scaleX, scaleY).
  static void WriteConstants(const Parameters& parameters, float width, float height, float scaleX, float scaleY,
                             float* out);

  OutLineRenderer() = default;
  ~OutLineRenderer();
  OutLineRenderer(const OutLineRenderer&) = delete;
  OutLineRenderer& operator=(const OutLineRenderer&) = delete;

  // Keeps the quad (not owned), makes the 192-byte constants and marks them dirty; false when
  // they could not be made.
  bool Initialize(vrx::VertexBuffer* quad);
  void Finalize();
  // Rewrites the constants when the scale moved (sum of squared differences above the epsilon)
  // or the renderer is dirty; keeps the scale. The reference size is fixed at 1920 x 1080: the
  // reference arguments are not read.
  void UpdateConstants(vrx::Renderer* renderer, uint32_t width, uint32_t height, uint32_t referenceWidth,
                       uint32_t referenceHeight, float scaleX, float scaleY);
  // Draws "post_outline_ex_source" into a pooled two-channel target of width x height over the
  // drawn part and returns it; the caller's `held` gives it back. Null when nothing was drawn.
  vrx::RenderTarget* RenderSource(vrx::Renderer* renderer, scene_pass::PooledTargets& held, uint32_t width, uint32_t height,
                                  int32_t drawnWidth, int32_t drawnHeight, vrx::Texture* depth,
                                  vrx::Texture* gbuffer1, vrx::Texture* gbuffer3);
  // The source at the destination's size, then "post_outline_ex" from the scene colour and it into
  // the destination; the source goes back to the pool before it returns.
  void RenderOutline(vrx::Renderer* renderer, vrx::RenderTarget* destination, vrx::Texture* color,
                     vrx::Texture* depth, vrx::Texture* gbuffer1, vrx::Texture* gbuffer2, vrx::Texture* gbuffer3,
                     float scaleX, float scaleY);

  vrx::ConstantBuffer* GetConstants() const { return constants_; }
  bool IsReady() const { return constants_ != nullptr; }

  Parameters parameters;
  bool dirty = false;

 private:
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
  float lastScaleX_ = 0.0f;
  float lastScaleY_ = 0.0f;
};

}  // namespace tenvo::graphics
