/*
 * Computes an occlusion term into a pooled target, blurs it in two passes and copies it to a
 * target that the next frame reads back, or shades a face shadow the same way and combines it with
 * a colour image. Initialize fixes the working size and makes the buffers, then UpdateConstants
 * has to run each frame before Render or RenderFaceShadow, because both only bind the constants
 * and the scaled quad it prepared. Setters do not upload anything; they raise a dirty flag that
 * UpdateConstants consumes. The last scale, the last view-projection and the target with the last
 * result carry state from frame to frame.
 */
#include "graphics/lighting/graphics_ssao.h"

#include <cmath>
#include <cstring>

#include "core/graphics/camera.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/post/graphics_gauss_blur.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

constexpr uint32_t kLightSlot = 3;
// Taps on one side of the centre, so a weight array holds 8 values, index 0 being the centre.
constexpr uint32_t kBlurSideTaps = 7;
constexpr uint32_t kLowBlurTaps = 7;
constexpr int32_t kDepthLess = 1;

void PutInt(uint8_t* out, uint32_t offset, uint32_t value) { std::memcpy(out + offset, &value, sizeof value); }


}  // namespace

// WriteMainConstants copies these rows to the end of the main constants, each padded to 16 bytes:
// 80 + 16 * 16 = 336, exactly kMainConstantBytes. Adding a row means growing that size and the
// shader's block with it.
const float SSAORenderer::kKernel[kKernelRows][3] = {
    {0.538125f, 0.18566f, -0.43192f},       {0.137907f, 0.248642f, 0.443018f},
    {0.33715f, 0.567941f, -0.0057895f},     {-0.69998f, -0.0451144f, -0.00199656f},
    {0.0689631f, -0.159831f, -0.854778f},   {0.0560994f, 0.00695497f, -0.184335f},
    {-0.0146536f, 0.140278f, 0.0762037f},   {0.0100199f, -0.192422f, -0.0344434f},
    {-0.357756f, -0.530197f, -0.435812f},   {-0.316922f, 0.106361f, 0.0158609f},
    {0.0103503f, -0.586983f, 0.00462939f},  {-0.0897291f, -0.494082f, 0.32879f},
    {0.711999f, -0.015469f, -0.0918372f},   {-0.0533823f, 0.0596758f, -0.54119f},
    {0.0352677f, -0.0631886f, 0.546027f},   {-0.477611f, 0.284791f, -0.0271716f},
};

const vmath::Vector3 SSAORenderer::kDefaultLightVector{0.5f, -1.0f, -1.0f};

// Qualities 0 to 2 halve the size and 3 keeps it with 16 samples; 1920 x 1080 at quality 1 gives
// 960 x 540 and 4 samples. For any other quality the size stays full and *samples is left
// untouched, so the caller must set it beforehand, as Initialize does with 8. The shift rounds
// down, so a side of 1 becomes 0.
void SSAORenderer::QualitySize(int32_t quality, uint32_t width, uint32_t height, uint32_t* outWidth,
                               uint32_t* outHeight, int32_t* samples) {
  constexpr int32_t kSamples[3] = {0, 4, 8};
  *outWidth = width;
  *outHeight = height;
  if (quality >= 0 && quality <= 2) {
    *samples = kSamples[quality];
    *outWidth = width >> 1;
    *outHeight = height >> 1;
  } else if (quality == 3) {
    *samples = 16;
  }
}

SSAORenderer::~SSAORenderer() { Release(); }

// The own target is left out on purpose: RenderFaceShadow works without it, and Render tests for
// it separately.
bool SSAORenderer::IsReady() const {
  return quad_ != nullptr && mainConstants_ != nullptr && lightConstants_ != nullptr && blurConstants_[0] != nullptr &&
         blurConstants_[1] != nullptr && blurConstants_[2] != nullptr && blurConstants_[3] != nullptr;
}

bool SSAORenderer::Initialize(uint32_t width, uint32_t height, bool noOwnTarget, int32_t quality) {
  // Frees what an earlier call made, so Initialize can be called again for a new size or quality.
  Release();
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  quad_ = vrx::CreateFullScreenQuad();
  sampleCount_ = 8;
  QualitySize(quality, width, height, &width_, &height_, &sampleCount_);
  // Tests against the scene's depth without writing it, so the passes can share the depth target
  // and leave it unchanged.
  vrx::DepthStencilDesc test;
  test.depthEnable = 1;
  test.depthWrite = 0;
  test.depthFunc = kDepthLess;
  depthState_ = device->CreateDepthStencilState(test);
  depthCopyState_ = sp::CreateDepthCopyState(device);
  blurConstants_[0] = device->CreateConstantBuffer(kBlurConstantBytes, 1, nullptr);
  blurConstants_[1] = device->CreateConstantBuffer(kBlurConstantBytes, 1, nullptr);
  blurConstants_[2] = device->CreateConstantBuffer(kLowBlurConstantBytes, 1, nullptr);
  blurConstants_[3] = device->CreateConstantBuffer(kLowBlurConstantBytes, 1, nullptr);
  // IsReady does not cover the own target, so its failure is tracked here. A zero side also counts
  // as a failure, but only when an own target is wanted.
  bool made = true;
  if (!noOwnTarget) {
    vrx::RenderTargetDesc desc;
    desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
    desc.width = width_;
    desc.height = height_;
    ownTarget_ = width_ != 0 && height_ != 0 ? device->CreateRenderTarget(desc) : nullptr;
    made = ownTarget_ != nullptr;
  }
  mainConstants_ = device->CreateConstantBuffer(kMainConstantBytes, 1, nullptr);
  lightConstants_ = device->CreateConstantBuffer(kLightConstantBytes, 1, nullptr);
  // New buffers hold no values yet and the new target holds no earlier result, so the first
  // UpdateConstants must write everything and the first Render must clear.
  constantsDirty_ = true;
  clearRequested_ = true;
  if (made && IsReady()) return true;
  Release();
  return false;
}

// Clearing the pointers makes IsReady false, which turns the update and both render forms into
// no-ops. The size, the last scale and the last view-projection are kept.
void SSAORenderer::Release() {
  vrx::ReleaseAndClear(quad_);
  vrx::ReleaseAndClear(mainConstants_);
  vrx::ReleaseAndClear(lightConstants_);
  vrx::ReleaseAndClear(ownTarget_);
  for (vrx::ConstantBuffer*& buffer : blurConstants_) vrx::ReleaseAndClear(buffer);
}

// The tolerance is a squared distance, so 0.01 means a move of 0.1. Smaller moves still reach the
// shader, because UpdateConstants uploads the light direction every frame.
void SSAORenderer::SetLightVector(const vmath::Vector3& direction) {
  if (vmath::LengthSqr(direction - lightVector) > kColorTolerance) constantsDirty_ = true;
  lightVector = direction;
}

void SSAORenderer::SetMapValues(const MapValues& values) {
  // Only the colour uses the wide tolerance: a step of 0.05 in one channel gives 0.0025 and does
  // not mark the constants, while the scalars react to nearly any change.
  const float moved = vmath::LengthSqr(values.color - map.color);
  const auto changed = [](float a, float b) { return std::fabs(a - b) > kEpsilon; };
  if (moved > kColorTolerance || changed(values.pc, map.pc) || changed(values.pe, map.pe) ||
      changed(values.pf, map.pf) || changed(values.rangeStart, map.rangeStart) ||
      changed(values.rangeEnd, map.rangeEnd)) {
    constantsDirty_ = true;
  }
  map = values;
}

// The byte offsets are the layout the shader reads, and the initial zero fill covers the gaps at
// 60 and after each kernel row. It reads lastScaleX_ and lastScaleY_, so it has to run before
// UpdateConstants replaces them with the current scale.
void SSAORenderer::WriteMainConstants(float scaleX, float scaleY, uint8_t* out) const {
  std::memset(out, 0, kMainConstantBytes);
  const float w = static_cast<float>(width_);
  const float h = static_cast<float>(height_);
  PutInt(out, 0, width_);
  PutInt(out, 4, height_);
  sp::PutFloat(out, 8, w > 0.0f ? 30.0f / w : 0.0f);
  sp::PutFloat(out, 12, h > 0.0f ? 30.0f / h : 0.0f);
  sp::PutFloat(out, 16, pb);
  sp::PutFloat(out, 20, pa);
  PutInt(out, 24, static_cast<uint32_t>(sampleCount_));
  sp::PutFloat(out, 28, map.pc);
  sp::PutFloat(out, 32, map.color.x);
  sp::PutFloat(out, 36, map.color.y);
  sp::PutFloat(out, 40, map.color.z);
  sp::PutFloat(out, 44, map.rangeStart);
  // Stores the reciprocal so the shader can multiply: the default range 50 to 100 gives 1 / 50 =
  // 0.02. An empty range gives 1 instead of a division by zero.
  const float span = map.rangeEnd - map.rangeStart;
  sp::PutFloat(out, 48, std::fabs(span) <= kEpsilon ? 1.0f : 1.0f / span);
  sp::PutFloat(out, 52, map.pe);
  sp::PutFloat(out, 56, map.rangeEnd != 0.0f ? map.pf / map.rangeEnd : 0.0f);
  sp::PutFloat(out, 64, w > 0.0f ? 1.0f / w : 0.0f);
  sp::PutFloat(out, 68, h > 0.0f ? 1.0f / h : 0.0f);
  sp::PutFloat(out, 72, sp::ScaleRatio(lastScaleX_, scaleX));
  sp::PutFloat(out, 76, sp::ScaleRatio(lastScaleY_, scaleY));
  for (uint32_t row = 0; row < kKernelRows; ++row) {
    for (uint32_t i = 0; i < 3; ++i) sp::PutFloat(out, kKernelOffset + row * 16 + i * 4, kKernel[row][i]);
  }
}

// Only the buffer pair for the current lowQuality is written. After switching that flag, the
// constants must be marked dirty, or DrawBlurs binds a pair that may never have been filled.
void SSAORenderer::WriteBlurConstants(vrx::Renderer* renderer, float scaleX, float scaleY) {
  float wide[kBlurSideTaps + 1];
  float narrow[kBlurSideTaps + 1];
  GaussBlurRenderer::Weights(kWideSigma, kBlurSideTaps, wide);
  GaussBlurRenderer::Weights(kNarrowSigma, kBlurSideTaps, narrow);
  // One texel of the occlusion target in scaled coordinates: width 960 at scale 0.5 gives 0.5 /
  // 960.
  const float texelU = width_ != 0 ? scaleX / static_cast<float>(width_) : 0.0f;
  const float texelV = height_ != 0 ? scaleY / static_cast<float>(height_) : 0.0f;
  const float directions[2][2] = {{texelU, 0.0f}, {0.0f, texelV}};
  for (uint32_t pass = 0; pass < 2; ++pass) {
    const float du = directions[pass][0];
    const float dv = directions[pass][1];
    // Sized for the full form, which fills all 64 floats (2 kernels * 8 taps * 4); the low form
    // uses the first 28.
    float words[kBlurConstantBytes / sizeof(float)] = {};
    if (lowQuality) {
      // Seven taps from -3 to 3, each with both kernels' weights.
      for (uint32_t i = 0; i < kLowBlurTaps; ++i) {
        // Turns the index into a signed tap, and its distance from the centre selects the weight:
        // i = 0 gives k = -3 and weight 3, i = 3 gives the centre.
        const int32_t k = static_cast<int32_t>(i) - 3;
        const uint32_t side = static_cast<uint32_t>(k < 0 ? -k : k);
        float* entry = words + i * 4;
        entry[0] = static_cast<float>(k) * du;
        entry[1] = static_cast<float>(k) * dv;
        entry[2] = wide[side];
        entry[3] = narrow[side];
      }
      UploadConstants(renderer, blurConstants_[2 + pass], words);
    } else {
      // The wide kernel's one-sided taps, then the narrow one's.
      for (uint32_t k = 0; k <= kBlurSideTaps; ++k) {
        for (uint32_t kernel = 0; kernel < 2; ++kernel) {
          // The narrow kernel starts 8 entries in, so its tap k = 2 lands at word (8 + 2) * 4 =
          // 40.
          float* entry = words + (kernel * (kBlurSideTaps + 1) + k) * 4;
          entry[0] = static_cast<float>(k) * du;
          entry[1] = static_cast<float>(k) * dv;
          entry[2] = kernel == 0 ? wide[k] : narrow[k];
        }
      }
      UploadConstants(renderer, blurConstants_[pass], words);
    }
  }
}

// Must run once per frame, since it also moves the clear request and the history forward. The
// public fields pa and pb are picked up only when the constants are dirty, so a caller that
// changes them has to call MarkConstantsDirty.
void SSAORenderer::UpdateConstants(vrx::Renderer* renderer, const vrx::Camera& camera, float scaleX, float scaleY) {
  if (renderer == nullptr || !IsReady()) return;
  const float dx = scaleX - lastScaleX_;
  const float dy = scaleY - lastScaleY_;
  // Compares the squared length of the scale change, so tiny rounding differences do not cause a
  // rewrite.
  const bool moved = dx * dx + dy * dy > kEpsilon;
  if (moved) constantsDirty_ = true;
  if (constantsDirty_) {
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    // Rounds the drawn area down to whole pixels: a width of 100 at scale 0.755 gives 75 / 100 =
    // 0.75.
    vrx::SetFullScreenQuadScale(quad_, renderer, w > 0.0f ? std::trunc(scaleX * w) / w : 0.0f,
                                h > 0.0f ? std::trunc(scaleY * h) / h : 0.0f);
    uint8_t bytes[kMainConstantBytes];
    WriteMainConstants(scaleX, scaleY, bytes);
    UploadConstants(renderer, mainConstants_, bytes);
    WriteBlurConstants(renderer, scaleX, scaleY);
    // A move is written once with the ratio to the last scale and once more with the ratio 1.
    constantsDirty_ = moved;
  }
  // Hands the request over to this frame only. A RequestClear made after this point waits for the
  // next update.
  clearNow_ = clearRequested_;
  clearRequested_ = false;
  // Takes the view-space vector to world space with the inverse of the view's rotation part, then
  // normalises and negates it. With an identity view the default (0.5, -1, -1) has length 1.5 and
  // becomes about (-0.33, 0.67, 0.67). A zero vector stays zero instead of being divided by its
  // length.
  const vmath::Vector3 world = vmath::Inverse(camera.view.GetUpper3x3()) * lightVector;
  const float length = vmath::Length(world);
  const vmath::Vector3 direction = length > 0.0f ? -(world / length) : vmath::Vector3(0.0f, 0.0f, 0.0f);
  float light[kLightConstantBytes / sizeof(float)] = {direction.x, direction.y, direction.z, 0.0f};
  // The previous matrix has to be uploaded before StoreTransposed below overwrites it with this
  // frame's. On the first frame it is the identity.
  std::memcpy(light + 4, previousViewProjection_, sizeof previousViewProjection_);
  UploadConstants(renderer, lightConstants_, light);
  StoreTransposed(camera.projection * camera.view, previousViewProjection_);
  lastScaleX_ = scaleX;
  lastScaleY_ = scaleY;
}

// Blurs first into second, then second back into first, so the result ends in first and second is
// only scratch. No viewport or depth state is set here; both carry over from the pass drawn just
// before.
void SSAORenderer::DrawBlurs(vrx::Renderer* renderer, vrx::RenderTarget* first, vrx::RenderTarget* second,
                             vrx::RenderTarget* depth, vrx::Texture* guide) {
  const uint32_t program = lowQuality ? Manager::kPostSSAOBlurLow : Manager::kPostSSAOBlur;
  vrx::ConstantBuffer* const constants[2] = {blurConstants_[lowQuality ? 2 : 0], blurConstants_[lowQuality ? 3 : 1]};
  vrx::RenderTarget* const into[2] = {second, first};
  vrx::RenderTarget* const from[2] = {first, second};
  Manager* manager = Manager::GetInstance();
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (uint32_t pass = 0; pass < 2; ++pass) {
    // Only the scratch target is cleared, since first still holds the input. Pixels the depth test
    // rejects in pass 0 therefore read as white in pass 1.
    if (pass == 0) renderer->ClearRenderTarget(into[pass], white, 0);
    renderer->SetRenderTargets(1, &into[pass], depth, false, nullptr, 0);
    renderer->SetPixelShader(manager != nullptr ? manager->pixelShaders[program] : nullptr);
    renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants[pass]);
    renderer->SetPSResource(0, from[pass]->GetTexture());
    renderer->SetPSResource(1, guide);
    DrawFullScreenQuad(renderer, quad_);
    // The texture just read becomes the render target of the next pass, and it must not be bound
    // as both at once.
    UnbindPixelTextures(renderer, 0, 2);
  }
}

void SSAORenderer::Render(vrx::Renderer* renderer, vrx::RenderTarget* depth, vrx::Texture* normal,
                          vrx::Texture* data1, vrx::Texture* data2, float scaleX, float scaleY) {
  // Returns without drawing when Initialize was told to make no own target.
  if (renderer == nullptr || !IsReady() || ownTarget_ == nullptr) return;
  sp::PooledTargets held;
  const uint32_t format = sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM);
  vrx::RenderTarget* a = sp::Acquire(held, format, width_, height_, false);
  vrx::RenderTarget* b = sp::Acquire(held, format, width_, height_, false);
  if (a == nullptr || b == nullptr) return;
  // Without this the occlusion pass would read a result that does not belong to the preceding
  // frame, or undefined contents after Initialize.
  if (clearNow_) {
    const float cleared[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    renderer->ClearRenderTarget(ownTarget_, cleared, 0);
  }
  // The intensity goes into b, which the occlusion pass reads in slot 2. After that b is free, and
  // DrawBlurs reuses it as scratch.
  BeginScaledFullScreenPass(renderer, b, Manager::kPostSSAOIntensity, scaleX, scaleY);
  renderer->SetPSResource(0, data1);
  renderer->SetPSResource(1, data2);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 2);

  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  renderer->ClearRenderTarget(a, white, 0);
  BeginFullScreenPass(renderer, a, Manager::kPostSSAO, static_cast<int32_t>(static_cast<float>(width_) * scaleX),
                      static_cast<int32_t>(static_cast<float>(height_) * scaleY));
  // Binds the target again, this time with the depth, so this has to follow BeginFullScreenPass.
  // On a clearing frame the test is off and the quad shades its whole area; otherwise rejected
  // pixels keep the white clear.
  renderer->SetRenderTargets(1, &a, depth, false, nullptr, 0);
  renderer->SetDepthStencilState(clearNow_ ? sp::kDepthOff : depthState_);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, mainConstants_);
  renderer->SetPSConstantBuffer(kLightSlot, lightConstants_);
  // The own target still holds the last result here. The new one is built in a and copied over
  // only at the end, so the target is never read and written in the same pass.
  vrx::Texture* const inputs[4] = {normal, data1, b->GetTexture(), ownTarget_->GetTexture()};
  for (uint32_t slot = 0; slot < 4; ++slot) renderer->SetPSResource(slot, inputs[slot]);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  renderer->SetPSSampler(1, sp::kSamplerLinear);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 4);

  DrawBlurs(renderer, a, b, depth, normal);
  const vrx::TextureDesc& own = ownTarget_->GetTexture()->GetDesc();
  renderer->CopyToTarget(quad_, ownTarget_, a->GetTexture(), false,
                         static_cast<int32_t>(static_cast<float>(own.width) * scaleX),
                         static_cast<int32_t>(static_cast<float>(own.height) * scaleY), sp::kSamplerLinear, false);
}

// Needs the constants from UpdateConstants but not the own target. The early returns come before
// anything is drawn to the destination, which then keeps its contents.
void SSAORenderer::RenderFaceShadow(vrx::Renderer* renderer, vrx::RenderTarget* destination, vrx::Texture* color,
                                    vrx::RenderTarget* depth, vrx::Texture* gbuffer1, vrx::Texture* gbuffer3,
                                    float scaleX, float scaleY) {
  vrx::Texture* depthTexture = sp::TextureOf(depth);
  if (renderer == nullptr || !IsReady() || destination == nullptr || depthTexture == nullptr) return;
  sp::PooledTargets held;
  const uint32_t format = sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM);
  vrx::RenderTarget* r = sp::Acquire(held, format, width_, height_, false);
  vrx::RenderTarget* s = sp::Acquire(held, format, width_, height_, false);
  if (r == nullptr || s == nullptr) return;
  // Only the widths are compared. The copy goes to a single-channel float target, and from here on
  // depthTexture means the reduced one, both for the shadow and as the blurs' guide.
  if (depthTexture->GetDesc().width != width_) {
    vrx::RenderTarget* reduced = sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R32_FLOAT), width_, height_, true);
    if (reduced == nullptr) return;
    sp::CopyDepth(renderer, quad_, depthTexture, reduced, scaleX, scaleY, depthCopyState_);
    depthTexture = reduced->GetTexture();
  }
  BeginFullScreenPass(renderer, r, Manager::kPostPopupFaceShadow,
                      static_cast<int32_t>(static_cast<float>(width_) * scaleX),
                      static_cast<int32_t>(static_cast<float>(height_) * scaleY));
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, mainConstants_);
  renderer->SetPSConstantBuffer(kLightSlot, lightConstants_);
  renderer->SetPSResource(0, depthTexture);
  renderer->SetPSResource(1, gbuffer1);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  renderer->SetPSSampler(1, sp::kSamplerLinear);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 2);

  // The depth is read as the blurs' guide, so it is not bound for testing.
  DrawBlurs(renderer, r, s, nullptr, depthTexture);

  // DrawBlurs has left the blurred shadow in r, which is laid over the colour here. The sampler
  // slots are the reverse of the shadow pass: linear in 0, point in 1.
  BeginScaledFullScreenPass(renderer, destination, Manager::kPostSSAOCombine, scaleX, scaleY);
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  renderer->SetPSSampler(1, sp::kSamplerPoint);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, mainConstants_);
  renderer->SetPSResource(0, color);
  renderer->SetPSResource(1, r->GetTexture());
  renderer->SetPSResource(2, gbuffer3);
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 3);
}

}  // namespace tenvo::graphics
