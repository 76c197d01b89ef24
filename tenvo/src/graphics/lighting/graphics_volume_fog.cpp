/*
 * Runs the fog as three compute stages, clear, injection and scattering, followed by a full-screen
 * composite. The expected order in a frame is UpdateConstants, Inject, Scatter, Composite.
 * UpdateConstants uploads the boxes and constants and stores the scale that sizes the later
 * dispatches. Inject writes one injection volume while reading the other as history, and Scatter
 * reads the fresh one and then swaps their roles. A pending reset lasts until the next
 * UpdateConstants, which clears the volumes and drops the history.
 */
#include "graphics/lighting/graphics_volume_fog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/graphics/camera.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

constexpr VolumeFog::Size kSizes[] = {{96, 50, 128}, {160, 90, 128}, {320, 180, 256}};
// What a near fade distance that is not above 0 writes in place of its inverse.
constexpr float kNoNearFade = 1000.0f;
constexpr float kAccumulateWeight = 1.0f / 16.0f;

// Rounds up so that a partly filled thread group at the edge is still dispatched: 15.25 becomes
// 16.
uint32_t Groups(float extent) { return static_cast<uint32_t>(std::ceil(extent)); }

bool IsFinite(const vmath::Matrix4& matrix) {
  // Elements 12 to 14: the translation column, the first to go bad.
  return std::isfinite(matrix.col[3].x) && std::isfinite(matrix.col[3].y) && std::isfinite(matrix.col[3].z);
}

// A volume written through unordered access in one stage is read as a resource in the next, so
// both kinds of binding are emptied after each dispatch. The casts pick the texture overload for
// the null pointer.
void UnbindFogCompute(vrx::Renderer* renderer) {
  renderer->SetCSUnorderedAccess(0, static_cast<vrx::Texture*>(nullptr), nullptr, 0);
  for (uint32_t slot = 0; slot < 4; ++slot) renderer->SetCSResource(slot, static_cast<vrx::Texture*>(nullptr));
  renderer->SetCSConstantBuffer(VolumeFog::kConstantSlot, nullptr);
  renderer->SetCSConstantBuffer(VolumeFog::kRaySlot, nullptr);
  renderer->SetComputeShader(nullptr);
}

}  // namespace

// Out-of-range qualities take the nearest entry: -1 gives 96x50x128 and 5 gives 320x180x256.
VolumeFog::Size VolumeFog::SizeFor(int32_t quality) { return kSizes[std::clamp(quality, 0, 2)]; }

// Mirrors the digits of `index` around the point, lowest digit first. In base 2, indices 1, 2 and
// 3 give 0.5, 0.25 and 0.75; in base 3, index 3 gives 1/9. Index 0 gives 0.
float VolumeFog::Halton(uint32_t index, uint32_t base) {
  float result = 0.0f;
  float fraction = 1.0f;
  for (uint32_t i = index; i > 0; i /= base) {
    fraction /= static_cast<float>(base);
    result += fraction * static_cast<float>(i % base);
  }
  return result;
}

// Uses size_, so Initialize must set that first. Each volume is written by compute and later read
// by a shader, hence both usage flags.
vrx::Texture* VolumeFog::CreateVolume() const {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return nullptr;
  vrx::TextureDesc desc;
  desc.format = vrx::RenderDataFormat::R16G16B16A16_FLOAT;
  desc.width = size_.width;
  desc.height = size_.height;
  desc.depth = size_.depth;
  desc.mipLevels = 1;
  desc.shaderResource = 1;
  desc.unorderedAccess = 1;
  return device->CreateTexture(desc);
}

bool VolumeFog::Initialize(vrx::VertexBuffer* quad, int32_t quality) {
  Release();
  quad_ = quad;
  size_ = SizeFor(quality);
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  fogConstants_ = device->CreateConstantBuffer(kFogConstantBytes, 1, nullptr);
  rayConstants_ = device->CreateConstantBuffer(kRayConstantBytes, 1, nullptr);
  injection_[0] = CreateVolume();
  injection_[1] = CreateVolume();
  scattering_ = CreateVolume();
  vrx::GPUBufferDesc boxes;
  // 32 records of 96 bytes make 3072 bytes; UpdateConstants caps the count so that its writes stay
  // inside.
  boxes.size = kMaxBoxes * VolumeFogRecord::kShaderBytes;
  boxes.stride = VolumeFogRecord::kShaderBytes;
  boxes.structured = 1;
  boxes.shaderResource = 1;
  boxes.dynamic = 1;
  boxes_ = device->CreateGPUBuffer(boxes, nullptr, nullptr);
  // A failed allocation yields null here, which the IsReady check below handles like any other
  // part that could not be made.
  label_ = new (std::nothrow) vrx::DispatchLabel;
  reset_ = true;
  scatteringCleared_ = false;
  current_ = 0;
  sequence_ = 0;
  if (!IsReady()) {
    Release();
    return false;
  }
  return true;
}

// Also runs at the start of Initialize and from the destructor, so it has to work on an object
// that holds nothing.
void VolumeFog::Release() {
  vrx::ReleaseAndClear(fogConstants_);
  vrx::ReleaseAndClear(rayConstants_);
  for (vrx::Texture*& volume : injection_) vrx::ReleaseAndClear(volume);
  vrx::ReleaseAndClear(scattering_);
  vrx::ReleaseAndClear(boxes_);
  delete label_;
  label_ = nullptr;
}

bool VolumeFog::IsReady() const {
  return fogConstants_ != nullptr && rayConstants_ != nullptr && injection_[0] != nullptr && injection_[1] != nullptr &&
         scattering_ != nullptr && boxes_ != nullptr && label_ != nullptr;
}

// Limits the dispatch to the drawn part plus a margin of two froxels, capped at the volume's size.
// For 160 at scale 0.75 that is 120 + 2 = 122; at scale 1 the cap brings 162 back to 160.
uint32_t VolumeFog::ScaledExtent(uint32_t size, float scale) const {
  return std::min(size, static_cast<uint32_t>(std::ceil(static_cast<float>(size) * scale)) + 2);
}

// Fills the 160 bytes by fixed offset, in the layout the shaders read, so moving a field means
// changing them too. The memset leaves bytes 88 to 91 at zero. Divisions by a setting or scale
// that may be 0 are guarded and write 0, or kNoNearFade for the near fade.
void VolumeFog::WriteFogConstants(uint32_t boxCount, uint8_t* out) const {
  std::memset(out, 0, kFogConstantBytes);
  const auto width = static_cast<float>(size_.width);
  const auto height = static_cast<float>(size_.height);
  sp::PutFloat(out, 0, lightBright);
  sp::PutFloat(out, 4, density);
  // A `far` of 50 gives 20.
  sp::PutFloat(out, 8, far != 0.0f ? 1000.0f / far : 0.0f);
  sp::PutFloat(out, 12, 1000.0f);
  sp::PutFloat(out, 16, far != 0.0f ? nearClip / far : 0.0f);
  sp::PutFloat(out, 20, nearClip);
  sp::PutFloat(out, 24, far);
  const auto count = static_cast<int32_t>(boxCount);
  std::memcpy(out + 28, &count, sizeof count);
  sp::PutFloat(out, 32, color[0]);
  sp::PutFloat(out, 36, color[1]);
  sp::PutFloat(out, 40, color[2]);
  sp::PutFloat(out, 44, shadowmapIntensity);
  const float slicesX = lastScale_[0] * width * 0.03125f;
  const float slicesY = lastScale_[1] * height / 18.0f;
  // Stores the inverse of the scaled counts: a 160x90 volume at scale 1 gives 160/32 = 5 and 90/18
  // = 5, so 0.2 is written for both.
  sp::PutFloat(out, 48, slicesX != 0.0f ? 1.0f / slicesX : 0.0f);
  sp::PutFloat(out, 52, slicesY != 0.0f ? 1.0f / slicesY : 0.0f);
  sp::PutFloat(out, 56, intensity);
  // Reads reset_, so UpdateConstants may lower that flag only after this has run. A weight of 1
  // leaves no share for the history.
  sp::PutFloat(out, 60, reset_ ? 1.0f : kAccumulateWeight);
  sp::PutFloat(out, 64, lastScale_[0]);
  sp::PutFloat(out, 68, lastScale_[1]);
  const float drawnX = std::floor(width * lastScale_[0]);
  const float drawnY = std::floor(height * lastScale_[1]);
  // For 160 froxels at scale 0.75, 120 are drawn and the value is 120/160 - 1/120, about 0.742.
  sp::PutFloat(out, 72, drawnX > 0.0f ? drawnX / width - 1.0f / drawnX : 0.0f);
  sp::PutFloat(out, 76, drawnY > 0.0f ? drawnY / height - 1.0f / drawnY : 0.0f);
  sp::PutFloat(out, 80, nearFadeDist > 0.0f ? 1.0f / nearFadeDist : kNoNearFade);
  sp::PutFloat(out, 84, nearFadeValue);
  sp::PutFloat(out, 92, (far - nearClip) / 100.0f);
  float matrix[16];
  StoreTransposed(previousViewProjection_, matrix);
  std::memcpy(out + 96, matrix, sizeof matrix);
}

// Layout: the matrix at bytes 0 to 63, four corner rays of 16 bytes each at 64 to 127, and the
// jitter at 128 to 139.
void VolumeFog::WriteRayConstants(const vrx::Camera& camera, uint8_t* out) const {
  std::memset(out, 0, kRayConstantBytes);
  float matrix[16];
  // Undoes the current view and then applies the previous one, taking a point from this frame's
  // view space to the last frame's. After a reset both views are equal and the product is the
  // identity, up to rounding.
  StoreTransposed(previousView_ * vmath::Inverse(camera.view), matrix);
  std::memcpy(out, matrix, sizeof matrix);
  // The corners at view depth `far`, from the projection's scale factors.
  const vmath::Matrix4 inverseView = vmath::Inverse(camera.view);
  const float scaleX = camera.projection.col[0].x;
  const float scaleY = camera.projection.col[1].y;
  const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  for (uint32_t i = 0; i < 4; ++i) {
    // Maps a corner with y pointing down to clip coordinates with y pointing up: (0, 0) becomes
    // (-1, 1), the top left. With `far` 50 and both scale factors 1, its view position is (-50,
    // 50, -50), as the view looks along negative z.
    const float ndcX = corners[i][0] * 2.0f - 1.0f;
    const float ndcY = 1.0f - corners[i][1] * 2.0f;
    const vmath::Vector4 local(scaleX != 0.0f ? ndcX * far / scaleX : 0.0f, scaleY != 0.0f ? ndcY * far / scaleY : 0.0f,
                               -far, 1.0f);
    const vmath::Vector4 world = inverseView * local;
    // The rays start at the eye and are not normalised; they end on the plane at depth `far`.
    const float ray[4] = {world.x - camera.eye.x, world.y - camera.eye.y, world.z - camera.eye.z, 0.0f};
    std::memcpy(out + 64 + i * 16, ray, sizeof ray);
  }
  // Index 0 would give no offset on any axis, so the sequence uses 1 to 16. Dividing by the volume
  // size keeps the offset within one texel while `jitter` is at most 1.
  const uint32_t index = sequence_ + 1;
  sp::PutFloat(out, 128, Halton(index, 2) * jitter / static_cast<float>(size_.width));
  sp::PutFloat(out, 132, Halton(index, 3) * jitter / static_cast<float>(size_.height));
  sp::PutFloat(out, 136, Halton(index, 5) * jitter / static_cast<float>(size_.depth));
}

void VolumeFog::UpdateConstants(vrx::Renderer* renderer, const VolumeFogRecord* const* boxes, uint32_t count,
                                const vrx::Camera& camera, float scaleX, float scaleY) {
  if (renderer == nullptr || !IsReady()) return;
  const uint32_t written = std::min(count, kMaxBoxes);
  if (written > 0 && boxes != nullptr) {
    if (auto* mapped = static_cast<uint8_t*>(boxes_->Map(renderer, false, true))) {
      for (uint32_t i = 0; i < written; ++i) {
        if (boxes[i] != nullptr) {
          std::memcpy(mapped + i * VolumeFogRecord::kShaderBytes, boxes[i]->shaderData, VolumeFogRecord::kShaderBytes);
        } else {
          // A null record is zeroed and not skipped, so the boxes after it keep their index and no
          // old contents remain in the slot.
          std::memset(mapped + i * VolumeFogRecord::kShaderBytes, 0, VolumeFogRecord::kShaderBytes);
        }
      }
      boxes_->Unmap(renderer);
    }
  }
  if (!IsFinite(previousViewProjection_)) reset_ = true;
  // Has to come before the constants are written: it replaces a non-finite matrix and makes the
  // previous camera equal the current one, so nothing is reprojected from stale history.
  if (reset_) {
    previousViewProjection_ = camera.viewProjection;
    previousView_ = camera.view;
  }
  uint8_t fog[kFogConstantBytes];
  WriteFogConstants(written, fog);
  UploadConstants(renderer, fogConstants_, fog);
  // Advances before the rays are written, so the first frame after Initialize uses Halton index 2.
  // The value wraps from 15 to 0.
  sequence_ = (sequence_ + 1) % kSequenceLength;
  uint8_t rays[kRayConstantBytes];
  WriteRayConstants(camera, rays);
  UploadConstants(renderer, rayConstants_, rays);
  if (reset_) {
    Clear(renderer, injection_[0]);
    Clear(renderer, injection_[1]);
    Clear(renderer, scattering_);
  }
  // Stored after the constants are written, which therefore carry the scale of the previous call;
  // Inject and Scatter size their dispatches from the new one.
  lastScale_[0] = scaleX;
  lastScale_[1] = scaleY;
  reset_ = false;
  // This frame's camera becomes the history for the next call, so it must be stored after both
  // constant blocks have used the old matrices.
  previousViewProjection_ = camera.viewProjection;
  previousView_ = camera.view;
}

// Covers the full width and height whatever the render scale, so no old fog remains outside the
// drawn part. A 160x90 volume takes 5 by 9 groups.
void VolumeFog::Clear(vrx::Renderer* renderer, vrx::Texture* volume) {
  if (renderer == nullptr || volume == nullptr) return;
  renderer->SetComputeShader(Manager::ComputeProgram(Manager::kComputeVolumeFogClear));
  renderer->SetCSUnorderedAccess(0, volume, nullptr, 0);
  renderer->Dispatch(Groups(static_cast<float>(size_.width) * 0.03125f), Groups(static_cast<float>(size_.height) / 10.0f), 1);
  UnbindFogCompute(renderer);
}

// Scatter lowers the flag again, so calling this every frame costs one dispatch per pause in the
// fog.
void VolumeFog::ClearScatteringOnce(vrx::Renderer* renderer) {
  if (scatteringCleared_ || renderer == nullptr || !IsReady()) return;
  Clear(renderer, scattering_);
  scatteringCleared_ = true;
}

void VolumeFog::Inject(vrx::Renderer* renderer, vrx::Texture* shadowMap, vrx::GPUBuffer* lightIndex) {
  if (renderer == nullptr || !IsReady()) return;
  renderer->SetPSResource(kResultSlot, static_cast<vrx::Texture*>(nullptr));
  const uint32_t width = ScaledExtent(size_.width, lastScale_[0]);
  const uint32_t height = ScaledExtent(size_.height, lastScale_[1]);
  renderer->SetComputeShader(Manager::ComputeProgram(Manager::kComputeVolumeFogInjection));
  renderer->SetCSConstantBuffer(kConstantSlot, fogConstants_);
  renderer->SetCSConstantBuffer(kRaySlot, rayConstants_);
  renderer->SetCSUnorderedAccess(0, injection_[current_], nullptr, 0);
  renderer->SetCSResource(0, boxes_);
  renderer->SetCSResource(1, shadowMap);
  renderer->SetCSResource(2, lightIndex);
  // The other volume holds the previous frame's injection, because Scatter flipped current_ after
  // it.
  renderer->SetCSResource(3, injection_[current_ ^ 1]);
  renderer->SetCSSampler(0, sp::kSamplerLinear);
  // A 160x90x128 volume at scale 0.75 has the extent 122x70 and dispatches 16 by 35 by 32 groups.
  renderer->Dispatch(Groups(static_cast<float>(width) * 0.125f), Groups(static_cast<float>(height) * 0.5f),
                     Groups(static_cast<float>(size_.depth) * 0.25f));
  renderer->SetCSResource(2, static_cast<vrx::GPUBuffer*>(nullptr));
  UnbindFogCompute(renderer);
  // Scatter signals this same label before it reads the volume, so Inject has to run first in the
  // frame.
  renderer->AllocateDispatchLabel(label_, 0, true);
}

void VolumeFog::Scatter(vrx::Renderer* renderer) {
  if (renderer == nullptr || !IsReady()) return;
  renderer->SetPSResource(kResultSlot, static_cast<vrx::Texture*>(nullptr));
  renderer->SignalDispatchLabel(label_);
  const uint32_t width = ScaledExtent(size_.width, lastScale_[0]);
  const uint32_t height = ScaledExtent(size_.height, lastScale_[1]);
  renderer->SetComputeShader(Manager::ComputeProgram(Manager::kComputeVolumeFogScatter));
  renderer->SetCSConstantBuffer(kConstantSlot, fogConstants_);
  renderer->SetCSConstantBuffer(kRaySlot, rayConstants_);
  renderer->SetCSUnorderedAccess(0, scattering_, nullptr, 0);
  renderer->SetCSResource(0, injection_[current_]);
  renderer->SetCSSampler(0, sp::kSamplerLinear);
  // The extent 122x70 gives 8 by 18 groups here, with a single group in depth.
  renderer->Dispatch(Groups(static_cast<float>(width) * 0.0625f), Groups(static_cast<float>(height) * 0.25f), 1);
  UnbindFogCompute(renderer);
  scatteringCleared_ = false;
  // Swaps the roles for the next frame. If Scatter is left out, the next Inject overwrites the
  // same volume and reads the older history again.
  current_ ^= 1;
}

// Needs this frame's scattering volume, so it follows Scatter. The three textures are unbound
// afterwards, because the next Scatter writes that volume again.
void VolumeFog::Composite(vrx::Renderer* renderer, vrx::Texture* input0, vrx::Texture* input1,
                          vrx::RenderTarget* destination, float scaleX, float scaleY) {
  if (renderer == nullptr || !IsReady() || destination == nullptr) return;
  BeginScaledFullScreenPass(renderer, destination, Manager::kPostVolumetricFogCombine, scaleX, scaleY);
  renderer->SetPSConstantBuffer(kConstantSlot, fogConstants_);
  renderer->SetPSResource(0, input0);
  renderer->SetPSResource(1, input1);
  renderer->SetPSResource(2, scattering_);
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  renderer->SetPSSampler(1, sp::kSamplerPoint);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 3);
}

}  // namespace tenvo::graphics
