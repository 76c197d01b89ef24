// The god rays of a light source placed in the field: its parameter block with the three constant
// buffers of its radial blur steps, the update of those constants for the frame's camera, and the
// pass that masks the bright sky around the projected source, smears it outwards in three steps
// and adds it over the image. The field's god-ray actor owns a block and gathers it.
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

struct GodRayParam {
  static constexpr uint32_t kStepCount = 3;
  static constexpr uint32_t kConstantBytes = 64;
  static constexpr uint32_t kConstantWords = kConstantBytes / sizeof(float);
  // The radius of each blur step relative to the first.
  static constexpr float kStepRadius[kStepCount] = {1.0f, 1.5f, 2.25f};
  static constexpr float kMinSharpness = 0.001f;

  GodRayParam() = default;
  ~GodRayParam() { Release(); }
  GodRayParam(const GodRayParam&) = delete;
  GodRayParam& operator=(const GodRayParam&) = delete;

  // Keeps the half render size and makes the three CPU-writable constant buffers; false when one
  // could not be made (the rays are then not drawn).
  bool Create(int32_t renderHalfWidth, int32_t renderHalfHeight);
  void Release();
  bool IsReady() const { return constants[0] != nullptr && constants[1] != nullptr && constants[2] != nullptr; }
  // The sixteen words of blur step `step` for the camera and render scale.
  void WriteConstants(const vrx::Camera& camera, float scaleX, float scaleY, uint32_t step, float* out) const;
  // Writes the three buffers for the frame.
  void UpdateConstants(vrx::Renderer* renderer, const vrx::Camera& camera, float scaleX, float scaleY) const;
  // Mask, three blur steps and the combine from the colour (with the half-size depth) into the
  // output; its two pooled targets go back before it returns.
  void Render(vrx::Renderer* renderer, vrx::VertexBuffer* quad, vrx::Texture* color, vrx::Texture* depth,
              vrx::RenderTarget* output, float scaleX, float scaleY) const;

  vmath::Vector3 position{0.0f, 0.0f, 0.0f};  // world; a direction from the origin when in the background
  float color[3] = {1.0f, 1.0f, 1.0f};
  float blurScale = 30.0f;
  float zThreshold = 100.0f;
  float brightThreshold = 0.2f;
  float sharpness = 4.0f;
  int32_t halfWidth = 0;
  int32_t halfHeight = 0;
  vrx::ConstantBuffer* constants[kStepCount] = {};
  uint8_t isBackground = 0;
};

}  // namespace tenvo::graphics
