// The volumetric fog: a camera-aligned froxel volume lit by the sun's shadow map and the frame's
// fog boxes, accumulated over frames in two injection volumes used in turn (a 16-step sub-texel
// jitter, blended by 1/16 except after a reset), integrated along each view ray into a scattering
// volume and composited over the scene. The volume size follows the volumetric quality.
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Camera;
class ConstantBuffer;
class GPUBuffer;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

// A fog box as its actor gathers it: the 96 bytes the injection program reads (the box's
// world-to-box matrix, transposed, then its colour and density and two further values) and the key
// the boxes are ordered by.
struct VolumeFogRecord {
  static constexpr uint32_t kShaderBytes = 96;

  float shaderData[kShaderBytes / sizeof(float)] = {};
  int32_t key = 0;
};

// The map's "VolumeFog" settings the field hands the scene renderer each frame.
struct VolumeFogEnvironment {
  float far = 50.0f;
  float density = 1.0f;
  float lightBright = 1.0f;
  float shadowmapIntensity = 1.0f;
  float color[3] = {1.0f, 1.0f, 1.0f};
  float enable = 0.0f;
  float enableExceptNx = 0.0f;
  float nearFadeDist = 0.0f;
  float nearFadeValue = 0.0f;
};

class VolumeFog {
 public:
  static constexpr uint32_t kFogConstantBytes = 160;
  static constexpr uint32_t kRayConstantBytes = 144;
  static constexpr uint32_t kMaxBoxes = 32;
  static constexpr uint32_t kSequenceLength = 16;
  static constexpr uint32_t kConstantSlot = 7;
  static constexpr uint32_t kRaySlot = 2;
  static constexpr uint32_t kResultSlot = 26;
  struct Size {
    uint32_t width;
    uint32_t height;
    uint32_t depth;
  };
  // The volume of a volumetric quality (clamped to 0-2).
  static Size SizeFor(int32_t quality);
  // The radical inverse of `index` in `base` (Halton).
  static float Halton(uint32_t index, uint32_t base);

  VolumeFog() = default;
  ~VolumeFog() { Release(); }
  VolumeFog(const VolumeFog&) = delete;
  VolumeFog& operator=(const VolumeFog&) = delete;

  // Both constant buffers, the three volumes at the quality's size and the fog-box buffer; sets
  // the reset. False when a part could not be made (the pass then does nothing).
  bool Initialize(vrx::VertexBuffer* quad, int32_t quality);
  void Release();
  bool IsReady() const;
  // The frame's constants from the boxes (in their order, at most 32), camera and render scale;
  // a reset (asked, first frame, or a non-finite stored matrix) clears the three volumes.
  void UpdateConstants(vrx::Renderer* renderer, const VolumeFogRecord* const* boxes, uint32_t count,
                       const vrx::Camera& camera, float scaleX, float scaleY);
  void Inject(vrx::Renderer* renderer, vrx::Texture* shadowMap, vrx::GPUBuffer* lightIndex);
  void Scatter(vrx::Renderer* renderer);
  void Composite(vrx::Renderer* renderer, vrx::Texture* input0, vrx::Texture* input1, vrx::RenderTarget* destination,
                 float scaleX, float scaleY);
  void Clear(vrx::Renderer* renderer, vrx::Texture* volume);
  // While the fog is off the scattering volume is cleared once (until the next scatter).
  void ClearScatteringOnce(vrx::Renderer* renderer);
  void RequestReset() { reset_ = true; }

  // The fog and ray constants of the frame (as written to the buffers).
  void WriteFogConstants(uint32_t boxCount, uint8_t* out) const;
  void WriteRayConstants(const vrx::Camera& camera, uint8_t* out) const;

  vrx::ConstantBuffer* GetFogConstants() const { return fogConstants_; }
  vrx::ConstantBuffer* GetRayConstants() const { return rayConstants_; }
  vrx::Texture* GetInjection(uint32_t index) const { return injection_[index & 1]; }
  vrx::Texture* GetScattering() const { return scattering_; }
  vrx::GPUBuffer* GetBoxBuffer() const { return boxes_; }
  uint32_t GetCurrentInjection() const { return current_; }
  uint32_t GetSequenceIndex() const { return sequence_; }
  bool IsResetPending() const { return reset_; }
  bool IsScatteringCleared() const { return scatteringCleared_; }
  const Size& GetSize() const { return size_; }
  const vmath::Matrix4& GetPreviousViewProjection() const { return previousViewProjection_; }
  void SetPreviousViewProjection(const vmath::Matrix4& matrix) { previousViewProjection_ = matrix; }

  // Settings, written by the owner every frame.
  float color[3] = {1.0f, 1.0f, 1.0f};
  float nearClip = 0.0f;
  float far = 50.0f;
  float density = 1.0f;
  float lightBright = 1.0f;
  float intensity = 1.0f;
  float shadowmapIntensity = 1.0f;
  float nearFadeDist = 0.0f;
  float nearFadeValue = 0.0f;
  float jitter = 1.0f;

 private:
  uint32_t ScaledExtent(uint32_t size, float scale) const;
  vrx::Texture* CreateVolume() const;

  vmath::Matrix4 previousViewProjection_ = vmath::Matrix4::Identity();
  vmath::Matrix4 previousView_ = vmath::Matrix4::Identity();
  float lastScale_[2] = {1.0f, 1.0f};
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* fogConstants_ = nullptr;
  vrx::ConstantBuffer* rayConstants_ = nullptr;
  vrx::Texture* injection_[2] = {};
  vrx::Texture* scattering_ = nullptr;
  vrx::DispatchLabel* label_ = nullptr;
  vrx::GPUBuffer* boxes_ = nullptr;
  Size size_{0, 0, 0};
  uint32_t current_ = 0;
  uint32_t sequence_ = 0;
  bool reset_ = true;
  bool scatteringCleared_ = false;
};

}  // namespace tenvo::graphics
