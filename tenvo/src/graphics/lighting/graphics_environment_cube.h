// Environment cube maps blended on the GPU. The filter constants hold one constant buffer per mip
// of a cube size (edge, texel step, scale and offset of the face coordinates) and the blend
// weights, and blend up to four cubes into every mip of a destination with "cubemap_blend". The
// environment cube is the field scene's own 512 x 512 cube, cross-faded from the previous
// environment's cube to the new one's while its blend runs.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class ConstantBuffer;
class Renderer;
class Texture;
}  // namespace vrx

namespace tenvo::graphics {

// The 32-byte constants of one mip: edge in texels, 1 / (edge - 1), scale, offset, mip index and
// three unused words.
struct CubemapMipConstants {
  uint32_t size = 0;
  float texelStep = 0.0f;
  float scale = 0.0f;
  float offset = 0.0f;
  uint32_t mip = 0;
  uint32_t unused[3] = {};
};
static_assert(sizeof(CubemapMipConstants) == 32);

class CubemapFilterConstants {
 public:
  static constexpr uint32_t kMaxMips = 12;
  static constexpr uint32_t kMaxSources = 4;
  // Weights 0 to 3 and the source count, padded to a constant buffer's 16-byte rows.
  static constexpr uint32_t kWeightBytes = 32;
  static constexpr uint32_t kGroupSize = 8;

  CubemapFilterConstants() = default;
  ~CubemapFilterConstants() { Finalize(); }
  CubemapFilterConstants(const CubemapFilterConstants&) = delete;
  CubemapFilterConstants& operator=(const CubemapFilterConstants&) = delete;

  // The constants of mip `mip` of a cube of edge `size`: mip 0 scales by 2 and offsets by 1, a
  // smaller mip of edge s above 1 by 2 - 2 / s and 1 - 1 / s, the one-texel mip by 1 and 0.
  static CubemapMipConstants MipConstants(uint32_t size, uint32_t mip);
  // The mips of a cube of edge `size`, from the full edge down to one texel, at most 12.
  static uint32_t MipCountFor(uint32_t size);

  // One immutable buffer per mip of `size` and, with `withWeights`, the weight buffer. Runs again
  // after Finalize; false when a buffer could not be made (those made are kept).
  bool Initialize(uint32_t size, bool withWeights = true);
  void Finalize();

  // Blends `count` sources with their weights into every mip of `destination` (at most as many
  // mips as the buffers). Nothing, and false, when count is 0 or above 4, a source among the first
  // `count` is null, or there is no destination, program or weight buffer.
  bool Blend(vrx::Renderer* renderer, vrx::Texture* destination, vrx::Texture* const sources[kMaxSources],
             const float weights[kMaxSources], uint32_t count);
  // Copies every mip of `source` into `destination` with "cubemap_copy".
  bool Copy(vrx::Renderer* renderer, vrx::Texture* destination, vrx::Texture* source);

  uint32_t GetMipCount() const { return mipCount_; }
  vrx::ConstantBuffer* GetMipBuffer(uint32_t mip) const { return mip < mipCount_ ? mipBuffers_[mip] : nullptr; }
  vrx::ConstantBuffer* GetWeightBuffer() const { return weightBuffer_; }

 private:
  // Dispatches one program over every mip of the destination with sources bound at 0 to 3.
  void DispatchMips(vrx::Renderer* renderer, vrx::Texture* destination, vrx::Texture* const sources[kMaxSources],
                    uint32_t program, uint32_t sampler);

  vrx::ConstantBuffer* mipBuffers_[kMaxMips] = {};
  vrx::ConstantBuffer* weightBuffer_ = nullptr;
  uint32_t mipCount_ = 0;
};

// The probe lighting that goes with a cube: nine spherical-harmonics rows.
struct ProbeLighting {
  vmath::Vector4 coefficients[9];
};

class EnvironmentCube {
 public:
  static constexpr uint32_t kSize = 512;
  static constexpr uint32_t kMips = 10;

  EnvironmentCube() = default;
  ~EnvironmentCube() { Finalize(); }
  EnvironmentCube(const EnvironmentCube&) = delete;
  EnvironmentCube& operator=(const EnvironmentCube&) = delete;

  // The current and previous cubes and the blend and copy constants; false when one could not
  // be made.
  bool Initialize();
  void Finalize();

  // A change of environment: the next cube and its lighting (neither owned), the blend from 0 to
  // 1 over `blendTime` (at its end at once when not above 0); dirty when there is a next cube.
  void StartChange(vrx::Texture* nextCube, const ProbeLighting* nextLighting, float blendTime);
  // The frame's step: dirty while the blend runs, the blend advanced and the lighting interpolated.
  void Advance(float dt);
  // Another environment takes over: the next cube and the dirty mark are dropped.
  void ClearNext();
  // When dirty: the current cube copied into the previous one, then the previous and next cubes
  // blended into the current one by the blend factor.
  void Update(vrx::Renderer* renderer);

  vrx::Texture* GetCurrent() const { return current_; }
  vrx::Texture* GetPrevious() const { return previous_; }
  const ProbeLighting& GetLighting() const { return blended_; }
  float GetFactor() const { return blend_.current; }
  bool IsDirty() const { return dirty_; }

 private:
  vrx::Texture* current_ = nullptr;
  vrx::Texture* previous_ = nullptr;
  vrx::Texture* next_ = nullptr;
  const ProbeLighting* nextLighting_ = nullptr;
  ProbeLighting from_{};
  ProbeLighting blended_{};
  vrx::Tween<float> blend_;
  CubemapFilterConstants blendConstants_;
  CubemapFilterConstants copyConstants_;
  bool dirty_ = false;
};

}  // namespace tenvo::graphics
