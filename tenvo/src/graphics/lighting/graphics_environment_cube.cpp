/*
 * Cross-fades a cube map on the GPU, mip by mip, and interpolates the nine lighting rows that go
 * with it on the CPU. StartChange sets the target and restarts a 0 to 1 tween, Advance steps the
 * tween and the lighting, and Update spends the dirty mark on two sets of dispatches: current into
 * previous, then previous and next into current. Both sets go through DispatchMips, which binds
 * one prepared constant buffer per mip. Advance has to run before Update in a frame for that
 * frame's factor to be used.
 */
#include "graphics/lighting/graphics_environment_cube.h"

#include <algorithm>
#include <cstring>

#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_manager.h"

namespace tenvo::graphics {
namespace {

constexpr uint32_t kSlotMipConstants = 2;
constexpr uint32_t kSlotWeights = 3;
// Sampler ids: the blend filters its sources, the copy reads texels as they are.
constexpr uint32_t kBlendSampler = 2;
constexpr uint32_t kCopySampler = 0;

vrx::ComputeShader* Program(uint32_t index) {
  Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->computeShaders[index] : nullptr;
}

// A description with 0 mip levels counts as a full chain from the longer edge: 512 x 256 gives 10.
uint32_t MipLevelsOf(const vrx::TextureDesc& desc) {
  if (desc.mipLevels != 0) return desc.mipLevels;
  return CubemapFilterConstants::MipCountFor(std::max(desc.width, desc.height));
}

vrx::Texture* CreateCube(vrx::RenderDevice& device) {
  vrx::TextureDesc desc;
  desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
  desc.width = desc.height = EnvironmentCube::kSize;
  desc.mipLevels = EnvironmentCube::kMips;
  desc.arraySize = 1;
  desc.cube = 1;
  desc.shaderResource = 1;
  desc.unorderedAccess = 1;
  return device.CreateTexture(desc);
}

}  // namespace

// Mip 3 of a 512 cube has edge 64, so the step is 1 / 63, the scale 2 - 2 / 64 = 1.96875 and the
// offset 0.984375, half the scale.
CubemapMipConstants CubemapFilterConstants::MipConstants(uint32_t size, uint32_t mip) {
  CubemapMipConstants out;
  // Shifting a 32-bit value by 32 or more is undefined, so such mips take edge 1 directly; the max
  // stops mips past the end of the chain from reaching edge 0.
  const uint32_t edge = mip < 32 ? std::max(size >> mip, 1u) : 1u;
  out.size = edge;
  out.mip = mip;
  // One texel would make the step 1 / 0, so this edge gets fixed values.
  if (edge <= 1) {
    out.texelStep = 0.0f;
    out.scale = 1.0f;
    out.offset = 0.0f;
    return out;
  }
  const float s = static_cast<float>(edge);
  out.texelStep = 1.0f / (s - 1.0f);
  out.scale = mip == 0 ? 2.0f : 2.0f - 2.0f / s;
  out.offset = mip == 0 ? 1.0f : 1.0f - 1.0f / s;
  return out;
}

// Halves the edge until it is 0: 512 gives 10 and 0 gives none. The cap keeps the count within
// mipBuffers_, so 4096 stops at 12 instead of 13.
uint32_t CubemapFilterConstants::MipCountFor(uint32_t size) {
  uint32_t count = 0;
  for (uint32_t edge = size; edge != 0 && count < kMaxMips; edge >>= 1) ++count;
  return count;
}

bool CubemapFilterConstants::Initialize(uint32_t size, bool withWeights) {
  Finalize();
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  bool made = true;
  mipCount_ = MipCountFor(size);
  for (uint32_t mip = 0; mip < mipCount_; ++mip) {
    const CubemapMipConstants constants = MipConstants(size, mip);
    mipBuffers_[mip] = device->CreateConstantBuffer(sizeof constants, 0, &constants);
    // A failure is remembered but does not end the loop, so the other mips still get their
    // buffers.
    made = made && mipBuffers_[mip] != nullptr;
  }
  if (withWeights) {
    const uint8_t zeros[kWeightBytes] = {};
    weightBuffer_ = device->CreateConstantBuffer(kWeightBytes, 1, zeros);
    made = made && weightBuffer_ != nullptr;
  }
  return made;
}

void CubemapFilterConstants::Finalize() {
  for (vrx::ConstantBuffer*& buffer : mipBuffers_) vrx::ReleaseAndClear(buffer);
  vrx::ReleaseAndClear(weightBuffer_);
  mipCount_ = 0;
}

// Needs a destination, a non-null sources[0] and a loaded program; Blend and Copy check these
// before calling.
void CubemapFilterConstants::DispatchMips(vrx::Renderer* renderer, vrx::Texture* destination,
                                          vrx::Texture* const sources[kMaxSources], uint32_t program,
                                          uint32_t sampler) {
  const vrx::TextureDesc& desc = destination->GetDesc();
  const uint32_t mips = std::min(mipCount_, MipLevelsOf(desc));
  for (uint32_t mip = 0; mip < mips; ++mip) {
    for (uint32_t slot = 0; slot < kMaxSources; ++slot) {
      renderer->SetCSResource(slot, sources[slot] != nullptr ? sources[slot] : sources[0]);
    }
    renderer->SetCSSampler(0, sampler);
    renderer->SetCSConstantBuffer(kSlotMipConstants, mipBuffers_[mip]);
    if (weightBuffer_ != nullptr) renderer->SetCSConstantBuffer(kSlotWeights, weightBuffer_);
    renderer->SetCSUnorderedAccess(0, destination, nullptr, mip);
    renderer->SetComputeShader(Program(program));
    // Rounds up to whole groups of 8 texels: edge 512 takes 64 groups, and edge 4 takes (4 + 7) /
    // 8 = 1 where plain division would give none.
    renderer->Dispatch(((desc.width >> mip) + kGroupSize - 1) / kGroupSize,
                       ((desc.height >> mip) + kGroupSize - 1) / kGroupSize, 1);
    // The sources are unbound because Update writes the current cube straight after reading it as
    // the copy's source.
    for (uint32_t slot = 0; slot < kMaxSources; ++slot) {
      renderer->SetCSResource(slot, static_cast<vrx::Texture*>(nullptr));
    }
  }
  renderer->SetCSUnorderedAccess(0, static_cast<vrx::Texture*>(nullptr), nullptr, 0);
}

bool CubemapFilterConstants::Blend(vrx::Renderer* renderer, vrx::Texture* destination,
                                   vrx::Texture* const sources[kMaxSources], const float weights[kMaxSources],
                                   uint32_t count) {
  if (count == 0 || count > kMaxSources || renderer == nullptr || destination == nullptr || weightBuffer_ == nullptr ||
      Program(Manager::kComputeCubemapBlend) == nullptr) {
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (sources[i] == nullptr) return false;
  }
  // The buffer holds four weights in bytes 0 to 15 and the count at byte 16. Weights 0.75 and 0.25
  // with count 2 become 0.75, 0.25, 0, 0, 2; the caller's entries past count are not read.
  uint8_t words[kWeightBytes] = {};
  float used[kMaxSources] = {};
  std::copy(weights, weights + count, used);
  std::memcpy(words, used, sizeof used);
  std::memcpy(words + sizeof used, &count, sizeof count);
  void* mapped = weightBuffer_->Map(renderer);
  if (mapped == nullptr) return false;
  std::memcpy(mapped, words, sizeof words);
  weightBuffer_->Unmap(renderer);
  // Unused slots repeat the first source, so every slot the program reads holds a cube.
  vrx::Texture* bound[kMaxSources] = {};
  std::copy(sources, sources + count, bound);
  DispatchMips(renderer, destination, bound, Manager::kComputeCubemapBlend, kBlendSampler);
  return true;
}

bool CubemapFilterConstants::Copy(vrx::Renderer* renderer, vrx::Texture* destination, vrx::Texture* source) {
  if (renderer == nullptr || destination == nullptr || source == nullptr ||
      Program(Manager::kComputeCubemapCopy) == nullptr) {
    return false;
  }
  vrx::Texture* sources[kMaxSources] = {source};
  DispatchMips(renderer, destination, sources, Manager::kComputeCubemapCopy, kCopySampler);
  return true;
}

bool EnvironmentCube::Initialize() {
  Finalize();
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  current_ = CreateCube(*device);
  previous_ = CreateCube(*device);
  const bool blend = blendConstants_.Initialize(kSize, true);
  const bool copy = copyConstants_.Initialize(kSize, false);
  return current_ != nullptr && previous_ != nullptr && blend && copy;
}

void EnvironmentCube::Finalize() {
  vrx::ReleaseAndClear(current_);
  vrx::ReleaseAndClear(previous_);
  blendConstants_.Finalize();
  copyConstants_.Finalize();
  next_ = nullptr;
  nextLighting_ = nullptr;
  dirty_ = false;
}

// Taking the lighting now in view as the start means a change in the middle of a blend does not
// jump. The next lighting is read through its pointer by later Advance calls, even after
// ClearNext, so it must outlive them.
void EnvironmentCube::StartChange(vrx::Texture* nextCube, const ProbeLighting* nextLighting, float blendTime) {
  next_ = nextCube;
  nextLighting_ = nextLighting;
  from_ = blended_;
  blend_.Set(0.0f);
  blend_.Start(1.0f, blendTime, vrx::kEasingLinear);
  dirty_ = next_ != nullptr;
}

void EnvironmentCube::Advance(float dt) {
  // Tested before the tween moves, so the step that reaches the end is still marked and Update
  // draws the cube at factor 1.
  if (next_ != nullptr && blend_.elapsed < blend_.duration) dirty_ = true;
  blend_.Update(dt);
  if (nextLighting_ == nullptr) return;
  const float t = blend_.current;
  for (uint32_t i = 0; i < 9; ++i) {
    blended_.coefficients[i] = from_.coefficients[i] + (nextLighting_->coefficients[i] - from_.coefficients[i]) * t;
  }
}

void EnvironmentCube::ClearNext() {
  next_ = nullptr;
  dirty_ = false;
}

void EnvironmentCube::Update(vrx::Renderer* renderer) {
  if (!dirty_ || renderer == nullptr) return;
  if (current_ != nullptr && previous_ != nullptr) {
    const vrx::TextureDesc& a = current_->GetDesc();
    const vrx::TextureDesc& b = previous_->GetDesc();
    // The copy goes mip by mip with one set of sizes, so it runs only between cubes of the same
    // shape.
    if (a.width == b.width && a.height == b.height && a.depth == b.depth && a.mipLevels == b.mipLevels) {
      copyConstants_.Copy(renderer, previous_, current_);
    }
  }
  vrx::Texture* sources[CubemapFilterConstants::kMaxSources] = {previous_, next_};
  const float factor = blend_.current;
  const float weights[CubemapFilterConstants::kMaxSources] = {1.0f - factor, factor};
  blendConstants_.Blend(renderer, current_, sources, weights, 2);
  dirty_ = false;
}

}  // namespace tenvo::graphics
