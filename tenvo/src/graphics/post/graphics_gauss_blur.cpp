/*
 * Blurs an image in two perpendicular passes, with the kernel worked out on the CPU.
 * UpdateConstants turns the public parameters into one block of taps per pass through WriteTaps,
 * which relies on Weights and Limit, and Render then draws with those blocks. The kind fixes the
 * tap count, the buffer size and the program together, so the three must stay in step.
 */
#include "graphics/post/graphics_gauss_blur.h"

#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_manager.h"

namespace tenvo::graphics {
namespace {

constexpr uint32_t kPassConstantSlot = 2;
constexpr uint32_t kLinearSampler = 2;
constexpr float kQuarterTurn = 1.5707964f;

}  // namespace

uint32_t GaussBlurRenderer::SideTaps(int32_t kind) {
  switch (kind) {
    case kKindFifteen: return 7;
    case kKindSeven: return 3;
    case kKindThree: return 1;
    default: return 0;
  }
}

// Each tap takes four floats and the limits take four more: 15 taps need 15 x 16 + 16 = 256 bytes,
// 7 need 128 and 3 need 64.
uint32_t GaussBlurRenderer::ConstantBytes(int32_t kind) {
  switch (kind) {
    case kKindFifteen: return 256;
    case kKindSeven: return 128;
    case kKindThree: return 64;
    default: return 0;
  }
}

float GaussBlurRenderer::Limit(float size, float scale) {
  const float drawn = std::floor(size * scale);
  // The negated comparisons also send NaN to 0. For size 1920 at scale 0.5 the result is 960 /
  // 1920 - 1 / 960, about 0.499.
  if (!(drawn > 0.0f) || !(size > 0.0f)) return 0.0f;
  return drawn / size - 1.0f / drawn;
}

void GaussBlurRenderer::Weights(float sigma, uint32_t side, float* out) {
  // The floor keeps the divisor above zero; at 0.01 the side weights vanish and the centre tap
  // keeps the whole weight.
  const float s = std::fmax(sigma, kMinSigma);
  float sum = 1.0f;
  out[0] = 1.0f;
  for (uint32_t k = 1; k <= side; ++k) {
    const float fk = static_cast<float>(k);
    out[k] = std::exp(-(fk * fk) / (2.0f * s * s));
    // Counted twice, once for each side. With sigma 1 and one side tap, the sum is 1 + 2 x 0.607 =
    // 2.213, giving weights of about 0.452 and 0.274.
    sum += 2.0f * out[k];
  }
  for (uint32_t k = 0; k <= side; ++k) out[k] /= sum;
}

void GaussBlurRenderer::WriteTaps(int32_t kind, float dirX, float dirY, float scaleX, float scaleY, float width,
                                  float height, float sigma, float* out) {
  const uint32_t side = SideTaps(kind);
  if (side == 0) return;
  float weights[kMaxTaps / 2 + 1];
  Weights(sigma, side, weights);
  // A step is one pixel along the direction, times the scale, in texture coordinates; a size of
  // zero gives no step instead of a division by zero.
  const float stepU = width > 0.0f ? dirX * scaleX / width : 0.0f;
  const float stepV = height > 0.0f ? dirY * scaleY / height : 0.0f;
  const auto tap = [&](uint32_t index, float k, float weight) {
    float* entry = out + index * 4;
    entry[0] = k * stepU;
    entry[1] = k * stepV;
    entry[2] = weight;
    entry[3] = 0.0f;
  };
  tap(0, 0.0f, weights[0]);
  for (uint32_t k = 1; k <= side; ++k) {
    tap(k, static_cast<float>(k), weights[k]);
    // The negative side follows the whole positive side: with 3 side taps, +1 to +3 fill entries 1
    // to 3 and -1 to -3 fill entries 4 to 6.
    tap(side + k, -static_cast<float>(k), weights[k]);
  }
  // The limits come right after the last tap, at float 12 for three taps; the loop below zeroes
  // what remains of the block.
  float* limits = out + (2 * side + 1) * 4;
  limits[0] = Limit(width, scaleX);
  limits[1] = Limit(height, scaleY);
  for (float* rest = limits + 2; rest < out + ConstantBytes(kind) / sizeof(float); ++rest) *rest = 0.0f;
}

GaussBlurRenderer::~GaussBlurRenderer() { Finalize(); }

bool GaussBlurRenderer::Initialize(vrx::VertexBuffer* quad, int32_t kind) {
  // Has to come before the quad is stored, because Finalize clears it.
  Finalize();
  quad_ = quad;
  kind_ = kind;
  scaleX = scaleY = 1.0f;
  rotation = 0.0f;
  width = 1920.0f;
  height = 1080.0f;
  sigma = 1.0f;
  dirty = true;
  const uint32_t bytes = ConstantBytes(kind);
  if (bytes == 0) {
    VRX_LOG(3, "GaussBlurRenderer: ブラーの種類が不正です (kind %d)", kind);
    return false;
  }
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  for (vrx::ConstantBuffer*& constants : constants_) constants = device->CreateConstantBuffer(bytes, 1, nullptr);
  if (IsReady()) return true;
  Finalize();
  return false;
}

void GaussBlurRenderer::Finalize() {
  for (vrx::ConstantBuffer*& constants : constants_) vrx::ReleaseAndClear(constants);
  quad_ = nullptr;
  // Forgetting the upload makes new buffers get their taps even when the parameters are unchanged.
  uploaded_ = false;
}

void GaussBlurRenderer::UpdateConstants(vrx::Renderer* renderer) {
  // When the buffers are not ready the mark stays set, so the work is done by a later call.
  if (!dirty || !IsReady() || renderer == nullptr) return;
  // Owners set the parameters and the mark every frame: taps of the parameters the buffers hold
  // already would be the same words again.
  const float parameters[kParameterCount] = {rotation, sigma, width, height, scaleX, scaleY};
  if (uploaded_ && std::memcmp(parameters, uploadedParameters_, sizeof parameters) == 0) {
    dirty = false;
    return;
  }
  float taps[kMaxConstantFloats] = {};
  // A rotation of 0 blurs along u in the first pass and along v in the second.
  const float angles[2] = {rotation, rotation + kQuarterTurn};
  for (uint32_t pass = 0; pass < 2; ++pass) {
    WriteTaps(kind_, std::cos(angles[pass]), std::sin(angles[pass]), scaleX, scaleY, width, height, sigma, taps);
    UploadConstants(renderer, constants_[pass], taps);
  }
  // Recorded only after both uploads, so the copy describes what the two buffers hold.
  std::memcpy(uploadedParameters_, parameters, sizeof parameters);
  uploaded_ = true;
  dirty = false;
}

void GaussBlurRenderer::Render(vrx::Renderer* renderer, vrx::RenderTarget* intermediate, vrx::RenderTarget* output,
                               vrx::Texture* source, float renderScaleX, float renderScaleY) {
  if (renderer == nullptr || !IsReady() || intermediate == nullptr || output == nullptr || source == nullptr ||
      output->GetTexture() == nullptr || intermediate->GetTexture() == nullptr) {
    return;
  }
  // Both passes use the output's size, so the intermediate target needs room for the same area.
  const vrx::TextureDesc& size = output->GetTexture()->GetDesc();
  const int32_t viewWidth = static_cast<int32_t>(static_cast<float>(size.width) * renderScaleX);
  const int32_t viewHeight = static_cast<int32_t>(static_cast<float>(size.height) * renderScaleY);
  // The programs are expected in the order of the kinds. A refused kind never gets here, because
  // it leaves no constants and IsReady fails.
  const uint32_t program = Manager::kPostGaussBlur + static_cast<uint32_t>(kind_);
  vrx::RenderTarget* const targets[2] = {intermediate, output};
  vrx::Texture* const sources[2] = {source, intermediate->GetTexture()};
  for (uint32_t pass = 0; pass < 2; ++pass) {
    BeginFullScreenPass(renderer, targets[pass], program, viewWidth, viewHeight);
    renderer->SetPSSampler(0, kLinearSampler);
    renderer->SetPSConstantBuffer(kPassConstantSlot, constants_[pass]);
    renderer->SetPSResource(0, sources[pass]);
    DrawFullScreenQuad(renderer, quad_);
    // Frees the slot before the next target is bound. As the source is fully read in the first
    // pass, it may be the output's own texture.
    renderer->SetPSResource(0, static_cast<vrx::Texture*>(nullptr));
  }
  // Detaches the output so that a later pass can read it as a texture.
  renderer->SetRenderTargets(0, nullptr, nullptr, false, nullptr, 0);
}

}  // namespace tenvo::graphics
