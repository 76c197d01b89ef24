// Screen-space ambient occlusion: an occlusion term from depth and G-buffer data, blurred in two
// separable passes that also read the normals (or the depth), at a size and sample count the SSAO
// quality chooses. The field form renders into a target of its own that keeps the last frame's
// result as an input; the off-screen form shades a portrait with a directional self-shadow and
// combines it into the screen's colour.
#pragma once

#include <cstdint>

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

class SSAORenderer {
 public:
  static constexpr uint32_t kMainConstantBytes = 336;
  static constexpr uint32_t kLightConstantBytes = 80;
  static constexpr uint32_t kBlurConstantBytes = 256;
  static constexpr uint32_t kLowBlurConstantBytes = 128;
  static constexpr uint32_t kKernelRows = 16;
  static constexpr uint32_t kKernelOffset = 80;
  static constexpr float kEpsilon = 1.1920929e-7f;
  // A colour that moves by a squared distance above this rewrites the constants.
  static constexpr float kColorTolerance = 0.01f;
  static constexpr float kWideSigma = 4.0f;
  static constexpr float kNarrowSigma = 0.75f;
  static const float kKernel[kKernelRows][3];
  static const vmath::Vector3 kDefaultLightVector;

  // What the map's settings give the occlusion each frame.
  struct MapValues {
    vmath::Vector3 color{0.0f, 0.0f, 0.0f};
    float pc = 1.0f;
    float pe = 1.0f;
    float pf = 0.0f;
    float rangeStart = 50.0f;
    float rangeEnd = 100.0f;
  };

  // The occlusion size and sample count of an SSAO quality for a render size.
  static void QualitySize(int32_t quality, uint32_t width, uint32_t height, uint32_t* outWidth, uint32_t* outHeight,
                          int32_t* samples);

  SSAORenderer() = default;
  ~SSAORenderer();
  SSAORenderer(const SSAORenderer&) = delete;
  SSAORenderer& operator=(const SSAORenderer&) = delete;

  // Makes the quad, takes the size and sample count of the quality for width x height, and makes
  // the depth state, the four blur buffers, the own target (unless `noOwnTarget`) and the main and
  // light constants; the constants are dirty and a clear is asked for. False when something could
  // not be made (the pass then draws nothing).
  bool Initialize(uint32_t width, uint32_t height, bool noOwnTarget, int32_t quality);
  void Release();
  // The own target is cleared on the next Render.
  void RequestClear() { clearRequested_ = true; }
  // Takes the map's values; a change beyond the tolerances rewrites the constants.
  void SetMapValues(const MapValues& values);
  // Each frame before drawing: the constants when dirty or the scale moved (twice for a move, so
  // that the scale ratio returns to 1), the light direction and last view-projection, then this
  // frame's view-projection and scale are kept for the next.
  void UpdateConstants(vrx::Renderer* renderer, const vrx::Camera& camera, float scaleX, float scaleY);
  // The field form into the own target, with the depth target of the occlusion size.
  void Render(vrx::Renderer* renderer, vrx::RenderTarget* depth, vrx::Texture* normal, vrx::Texture* data1,
              vrx::Texture* data2, float scaleX, float scaleY);
  // The off-screen form: the self-shadow from the depth (down-sampled to the occlusion size when its
  // width differs), blurred and combined with the colour into the destination.
  void RenderFaceShadow(vrx::Renderer* renderer, vrx::RenderTarget* destination, vrx::Texture* color,
                        vrx::RenderTarget* depth, vrx::Texture* gbuffer1, vrx::Texture* gbuffer3, float scaleX,
                        float scaleY);
  // The main constants as written last (336 bytes).
  void WriteMainConstants(float scaleX, float scaleY, uint8_t* out) const;

  vrx::RenderTarget* GetResult() const { return ownTarget_; }
  vrx::ConstantBuffer* GetMainConstants() const { return mainConstants_; }
  vrx::ConstantBuffer* GetLightConstants() const { return lightConstants_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  int32_t GetSampleCount() const { return sampleCount_; }
  uint32_t GetDepthState() const { return depthState_; }
  bool IsReady() const;
  bool IsConstantsDirty() const { return constantsDirty_; }
  // The next UpdateConstants rewrites the constants (the light vector moved).
  void MarkConstantsDirty() { constantsDirty_ = true; }

  // A script's direction: kept, and the constants rewritten when it moved by a squared distance
  // above kColorTolerance.
  void SetLightVector(const vmath::Vector3& direction);

  // In view space; the off-screen screens set it per variant.
  vmath::Vector3 lightVector = kDefaultLightVector;
  float pa = 0.1f;
  float pb = 1.0f;
  float pd = 1.0f;
  MapValues map;
  bool lowQuality = false;

 private:
  void WriteBlurConstants(vrx::Renderer* renderer, float scaleX, float scaleY);
  void DrawBlurs(vrx::Renderer* renderer, vrx::RenderTarget* first, vrx::RenderTarget* second,
                 vrx::RenderTarget* depth, vrx::Texture* guide);

  float previousViewProjection_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float lastScaleX_ = 1.0f;
  float lastScaleY_ = 1.0f;
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* mainConstants_ = nullptr;
  vrx::ConstantBuffer* lightConstants_ = nullptr;
  vrx::RenderTarget* ownTarget_ = nullptr;
  vrx::ConstantBuffer* blurConstants_[4] = {};  // horizontal, vertical; then the low-quality pair
  uint32_t depthState_ = 0xFFFFFFFFu;
  uint32_t depthCopyState_ = 0xFFFFFFFFu;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int32_t sampleCount_ = 8;
  bool constantsDirty_ = false;
  bool clearRequested_ = false;
  bool clearNow_ = false;
};

}  // namespace tenvo::graphics
