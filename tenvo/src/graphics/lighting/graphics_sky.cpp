/*
 * Draws the sky as a full-screen dome pass with additive star points over it, fed by lookup
 * textures that the GPU fills beforehand. SetEnvironment stores the parameters and marks what they
 * make stale, UpdateConstants writes the constant buffers and rebuilds the stars, UpdateLookups
 * refreshes the textures, and Draw samples the dome and density. Three marks tie these together:
 * dirty_ for the constants and stars, densityBuilt_ and domeBuilt_ for the textures they name.
 * UpdateLookups does nothing while dirty_ is set, so UpdateConstants must have run first with a
 * renderer and a camera.
 */
#include "graphics/lighting/graphics_sky.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <random>

#include "core/debug/debug_print.h"
#include "core/graphics/camera.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "core/math/vrx_math.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// A dome input has to move by more than this in one SetEnvironment call to make the dome stale.
constexpr float kChangeEpsilon = 1.1920929e-7f;
// Scattering per metre and the atmosphere's shape.
constexpr float kRayleigh[3] = {5.8e-6f, 1.35e-5f, 3.31e-5f};
// One value for all three channels, unlike Rayleigh scattering, which is much stronger in blue
// than in red.
constexpr float kMie = 2.0e-5f;
// These lengths are in metres to agree with the per-metre coefficients above; changing the unit of
// one means changing all of them.
constexpr float kRayleighHeight = 7994.0f;
constexpr float kMieHeight = 1200.0f;
constexpr float kPlanetRadius = 6371000.0f;
constexpr float kAtmosphereHeight = 80000.0f;
// The parameters the dome depends on: s2, s4, s8 and s9.
constexpr uint32_t kDomeInputs[] = {2, 4, 8, 9};
// The slot numbers are shared with the shaders, for the compute and pixel stages alike, so they
// can only change together.
constexpr uint32_t kSlotSkyConstants = 6;
constexpr uint32_t kSlotViewConstants = 3;
constexpr uint32_t kRasterizerNoCull = 1;
constexpr uint32_t kPointList = 0;  // the renderer's topology numbers: 0 points, 3 triangle lists
// Thread groups, not texels: the volume covered is this times the shader's group size, so a new
// dome size needs new counts here.
constexpr uint32_t kDomeGroups[3] = {8, 16, 16};
// The additive blend of the stars: source alpha plus what is there (factors as the device numbers
// them).
constexpr int32_t kStarSourceFactor = 4;
constexpr int32_t kStarDestinationFactor = 1;
// The first 90 % of the stars are the faint ones.
constexpr float kFaintShare = 0.9f;
// These gains multiply the star colour, so a bright star is 50 / 3, about 17 times, as strong as a
// faint one with the same draws.
constexpr float kFaintGain = 3.0f;
constexpr float kBrightGain = 50.0f;

// The volume is both writable from compute and readable as a shader resource, because the lookup
// passes write it before other shaders sample it. It has a single mip level, so there is no chain
// to regenerate after a write.
vrx::Texture* CreateVolume(vrx::RenderDevice& device, vrx::RenderDataFormat format, uint32_t width, uint32_t height,
                           uint32_t depth) {
  vrx::TextureDesc desc;
  desc.format = format;
  desc.width = width;
  desc.height = height;
  desc.depth = depth;
  desc.mipLevels = 1;
  desc.arraySize = 1;
  desc.shaderResource = 1;
  desc.unorderedAccess = 1;
  return device.CreateTexture(desc);
}

Manager* Programs() { return Manager::GetInstance(); }

}  // namespace

// Packs 36 floats in groups of four, the layout the shaders read, so an entry can't move without
// changing them too. The dome's inputs s[2], s[4], s[8] and s[9] land in out[12..14], out[16..18],
// out[23] and out[27]. If the dome shader starts to read another parameter, add its index to
// kDomeInputs, or the dome will keep old values.
void Sky::WriteConstants(const SkyParams& params, const float sunDirection[3], float nearClip, float* out) {
  const float* s = params.s;
  // The alpha is scaled along with the colour: color (1, 0.5, 0, 1) with s[0] = 2 gives (2, 1, 0,
  // 2).
  for (uint32_t i = 0; i < 4; ++i) out[i] = params.color[i] * s[0];
  for (uint32_t i = 0; i < 3; ++i) {
    out[4 + i] = kRayleigh[i] * s[1];
    out[8 + i] = kMie * s[3];
    out[12 + i] = kRayleigh[i] * s[2];
    out[16 + i] = kMie * s[4];
  }
  // The fourth float of each scattering group is padding, zeroed so that the buffer holds no stray
  // values.
  out[7] = out[11] = out[15] = out[19] = 0.0f;
  out[20] = kRayleighHeight;
  out[21] = kMieHeight;
  out[22] = 0.0f;
  out[23] = s[8];
  out[24] = sunDirection[0];
  out[25] = sunDirection[1];
  out[26] = sunDirection[2];
  out[27] = s[9];
  out[28] = s[5];
  out[29] = s[7];
  out[30] = kPlanetRadius;
  out[31] = kAtmosphereHeight;
  out[32] = s[6];
  out[33] = nearClip / kFarDistance;
  out[34] = kFarDistance;
  out[35] = s[10];
}

// Fills at most kMaxStars entries of `out`, which must have room for them. The generator's
// sequence is fixed by the C++ standard, so a seed gives the same directions each time, and a
// larger count keeps the earlier stars' directions. Their brightness can still change, since the
// faint share is taken from the count.
void Sky::BuildStars(uint32_t seed, uint32_t count, float distance, StarVertex* out) {
  count = std::min(count, kMaxStars);
  std::mt19937 random(seed);
  const float twoToMinus31 = 1.0f / 2147483648.0f;
  const float twoToMinus32 = 1.0f / 4294967296.0f;
  // Rounded up, so small sets may have no bright star: 5 gives ceil(4.5) = 5 faint, while 15 gives
  // ceil(13.5) = 14 faint and one bright.
  const auto faint = static_cast<uint32_t>(std::ceil(kFaintShare * static_cast<float>(count)));
  for (uint32_t j = 0; j < count; ++j) {
    // Four draws a star, in this order.
    const float g = static_cast<float>(random()) * twoToMinus31 - 1.0f;
    // This draw lies in 0 to 1, where g and o lie in -1 to 1. It becomes the height, so no star
    // falls below the horizon.
    const float l = static_cast<float>(random()) * twoToMinus32;
    const float o = static_cast<float>(random()) * twoToMinus31 - 1.0f;
    const float w = static_cast<float>(random()) * twoToMinus32;
    // Dividing by the length puts each star on a sphere of radius `distance`. With g = 0.6, l =
    // 0.8, o = 0 and a distance of 1000, r is 1 and the star sits at (0, 800, 600).
    const float r = std::sqrt(g * g + l * l + o * o);
    StarVertex& star = out[j];
    if (r > 0.0f) {
      star.position[0] = o / r * distance;
      star.position[1] = l / r * distance;
      star.position[2] = g / r * distance;
    } else {
      // All three draws hit zero, which leaves no direction to normalise, so the star goes
      // straight overhead instead of dividing by zero.
      star.position[0] = star.position[2] = 0.0f;
      star.position[1] = distance;
    }
    star.position[3] = 1.0f;
    // One draw sets both tint and brightness: w near 0 gives a saturated hue of 0.984 that the
    // gain fades to black, and w near 1 gives a hue of 0.6 at a saturation of about 0.13.
    const vmath::Vector3 rgb =
        vrx::HSVToRGB(0.9843137f - 0.3843137f * w, 0.9098039f - 0.78431374f * w, 0.9764706f + 0.02352941f * w);
    // Stars near the horizon are dimmer.
    const float gain = (j < faint ? kFaintGain : kBrightGain) * w * std::pow(l, 0.75f);
    // The gain uses the raw draw l, not the normalised height. With w = 1 and l = 0.0625 the power
    // is 0.125, so a faint star gets 0.375 and a bright one 6.25.
    star.color[0] = rgb.x * gain;
    star.color[1] = rgb.y * gain;
    star.color[2] = rgb.z * gain;
    star.color[3] = 1.0f;
  }
}

// Can be called again, since it releases the earlier resources first. `quad` is borrowed and must
// outlive its use in Draw. On false, whatever was made is kept until Finalize, and the other
// methods check most of these pointers before using them.
bool Sky::Initialize(vrx::VertexBuffer* quad) {
  Finalize();
  quad_ = quad;
  // New buffers hold no constants yet, so the next UpdateConstants has to write them even if no
  // parameter has changed.
  dirty_ = true;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  constants_ = device->CreateConstantBuffer(kConstantBytes, 1, nullptr);
  viewConstants_ = device->CreateConstantBuffer(kViewConstantBytes, 1, nullptr);
  vrx::BlendDesc blend;
  blend.targets[0].blendEnable = 1;
  blend.targets[0].srcBlend = kStarSourceFactor;
  blend.targets[0].destBlend = kStarDestinationFactor;
  starBlend_ = device->CreateBlendState(blend);
  vrx::RenderTargetDesc target;
  // Two channels are enough for the density, which is drawn once as a render target and then read
  // as a texture by the compute passes and Draw.
  target.format = vrx::RenderDataFormat::R32G32_FLOAT;
  target.width = target.height = kDensitySize;
  density_ = device->CreateRenderTarget(target);
  for (vrx::Texture*& volume : atmosphere_) {
    volume = CreateVolume(*device, vrx::RenderDataFormat::R16G16B16A16_FLOAT, kAtmosphereSize, kAtmosphereSize,
                          kAtmosphereDepth);
  }
  // The dome's result is split over two volumes, with four and two channels, which one dispatch
  // writes together and Draw binds to resource slots 0 and 1.
  dome_[0] = CreateVolume(*device, vrx::RenderDataFormat::R16G16B16A16_FLOAT, kDomeWidth, kDomeHeight, kDomeDepth);
  dome_[1] = CreateVolume(*device, vrx::RenderDataFormat::R16G16_FLOAT, kDomeWidth, kDomeHeight, kDomeDepth);
  // The density pass covers its whole target, whatever the renderer's quad holds this frame.
  ownQuad_ = vrx::CreateFullScreenQuad();
  return constants_ != nullptr && viewConstants_ != nullptr && density_ != nullptr && atmosphere_[0] != nullptr &&
         atmosphere_[1] != nullptr && dome_[0] != nullptr && dome_[1] != nullptr && ownQuad_ != nullptr;
}

// Clearing the built marks makes UpdateLookups refill the textures after another Initialize. The
// parameters and enabled_ are kept, so the sky comes back with the same settings.
void Sky::Finalize() {
  ReleaseStars();
  vrx::ReleaseAndClear(constants_);
  vrx::ReleaseAndClear(viewConstants_);
  vrx::ReleaseAndClear(density_);
  for (vrx::Texture*& volume : atmosphere_) vrx::ReleaseAndClear(volume);
  for (vrx::Texture*& volume : dome_) vrx::ReleaseAndClear(volume);
  vrx::ReleaseAndClear(ownQuad_);
  // Only forgotten, not released, because the caller owns it; ownQuad_ above is the one made here.
  quad_ = nullptr;
  starBlend_ = 0xFFFFFFFFu;
  densityBuilt_ = false;
  domeBuilt_ = false;
}

// Leaves dirty_ and domeBuilt_ alone; SetEnvironment sets them itself when enabled_ changes.
void Sky::RestoreDefaults() {
  params_ = SkyParams();
  starCount_ = 0;
  starDistance_ = 1000.0f;
}

// Can be called every frame, as unchanged input marks nothing. While disabled, the passed values
// are ignored and the defaults stay in place.
void Sky::SetEnvironment(const SkyParams& params, bool enabled, int32_t starCount, float starDistance) {
  if (!enabled) {
    if (enabled_) RestoreDefaults();
  } else {
    // A bytewise test, so the smallest change rewrites the constants. It has to come before
    // params_ is overwritten, because the dome check needs the old values. Moving only the sun
    // sets dirty_ but keeps the dome, while s[8] going from 0.8 to 0.85 makes both stale.
    if (std::memcmp(&params, &params_, sizeof params) != 0) {
      dirty_ = true;
      for (uint32_t i : kDomeInputs) {
        if (std::fabs(params.s[i] - params_.s[i]) > kChangeEpsilon) domeBuilt_ = false;
      }
    }
    params_ = params;
    // The stars follow their count and distance as well as the block's seed.
    if (starCount != starCount_ || starDistance != starDistance_) dirty_ = true;
    starCount_ = starCount;
    starDistance_ = starDistance;
  }
  if (enabled != enabled_) {
    dirty_ = true;
    domeBuilt_ = false;
    enabled_ = enabled;
  }
}

// The sky constants are written only when dirty, but the view constants on each call, because the
// camera may move at any time.
void Sky::UpdateConstants(vrx::Renderer* renderer, const vrx::Camera* camera) {
  if (renderer == nullptr || camera == nullptr) return;
  if (dirty_) {
    vmath::Vector3 rows[3];
    vrx::math::RotationFromEuler(params_.sunAngles[0], params_.sunAngles[1], params_.sunAngles[2], rows);
    // The sun direction is the third row of the rotation built from the sun angles.
    const float sun[3] = {rows[2].x, rows[2].y, rows[2].z};
    float floats[kConstantFloats];
    WriteConstants(params_, sun, camera->nearClip, floats);
    if (constants_ != nullptr) {
      if (void* mapped = constants_->Map(renderer)) {
        std::memcpy(mapped, floats, sizeof floats);
        constants_->Unmap(renderer);
      }
    }
    // A negative count becomes 0, which equals builtStars_ when there are no stars, so it causes
    // no rebuild by itself.
    const auto wanted = static_cast<uint32_t>(std::clamp(starCount_, 0, static_cast<int32_t>(INT32_MAX)));
    if (wanted != builtStars_ || params_.starSeed != builtSeed_ || starDistance_ != builtDistance_) BuildStarBuffers();
    dirty_ = false;
  }
  vmath::Matrix4 view = camera->view;
  // Dropping the camera's translation keeps the sky centred on the viewer: it turns with the
  // camera but never gets nearer.
  view.col[3] = vmath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
  // Uses kFarDistance for the far plane in place of the camera's own, matching the distance in the
  // sky constants.
  const vmath::Matrix4 projection =
      vrx::Camera::MakePerspective(camera->fov, camera->aspect, camera->nearClip, kFarDistance);
  float floats[16];
  StoreTransposed(projection * view, floats);
  if (viewConstants_ != nullptr) {
    if (void* mapped = viewConstants_->Map(renderer)) {
      std::memcpy(mapped, floats, sizeof floats);
      viewConstants_->Unmap(renderer);
    }
  }
}

void Sky::ReleaseStars() {
  vrx::ReleaseAndClear(starVertices_);
  vrx::ReleaseAndClear(starIndices_);
  builtStars_ = 0;
}

// Starts by releasing the old stars, which zeroes builtStars_. Each early return therefore leaves
// no stars for Draw, and a failed build is tried again at the next dirty update.
void Sky::BuildStarBuffers() {
  ReleaseStars();
  // Recorded before the count is tested, so that an empty set isn't taken for stale because of its
  // seed or distance.
  builtSeed_ = params_.starSeed;
  builtDistance_ = starDistance_;
  if (starCount_ <= 0) return;
  uint32_t count = static_cast<uint32_t>(starCount_);
  if (count > kMaxStars) {
    VRX_LOG(3, "%s", kStarCountMessage);
    count = kMaxStars;
  }
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return;
  std::unique_ptr<StarVertex[]> vertices(new (std::nothrow) StarVertex[count]);
  std::unique_ptr<uint16_t[]> indices(new (std::nothrow) uint16_t[count]);
  if (vertices == nullptr || indices == nullptr) return;
  BuildStars(static_cast<uint32_t>(params_.starSeed), count, starDistance_, vertices.get());
  // The indices are 16-bit, so kMaxStars must not exceed 65536 or they would wrap round to the
  // first stars.
  for (uint32_t i = 0; i < count; ++i) indices[i] = static_cast<uint16_t>(i);
  vrx::BufferDesc vertexDesc;
  vertexDesc.size = count * static_cast<uint32_t>(sizeof(StarVertex));
  vertexDesc.stride = sizeof(StarVertex);
  vrx::BufferDesc indexDesc;
  indexDesc.size = count * static_cast<uint32_t>(sizeof(uint16_t));
  indexDesc.stride = sizeof(uint16_t);
  starVertices_ = device->CreateVertexBuffer(vertexDesc, vertices.get());
  starIndices_ = device->CreateIndexBuffer(indexDesc, indices.get());
  // Draw needs both buffers, so if one fails the other is released as well.
  if (starVertices_ == nullptr || starIndices_ == nullptr) {
    ReleaseStars();
    return;
  }
  builtStars_ = count;
}

// Shared by the two compute passes. The density must no longer be the render target here, since a
// texture can't be written and sampled at once.
void Sky::BindLookupInputs(vrx::Renderer* renderer) {
  renderer->SetCSResource(0, density_ != nullptr ? density_->GetTexture() : nullptr);
  renderer->SetCSSampler(0, sp::kSamplerLinear);
  renderer->SetCSConstantBuffer(kSlotSkyConstants, constants_);
  renderer->SetCSConstantBuffer(kSlotViewConstants, viewConstants_);
}

// The density is drawn once, the atmosphere volumes are recomputed on each call, and the dome only
// after one of its inputs or enabled_ has changed. The density comes first because both compute
// passes sample it. Afterwards no render target is bound if the density was drawn, and its
// viewport remains, so the caller sets its own before drawing.
void Sky::UpdateLookups(vrx::Renderer* renderer) {
  Manager* programs = Programs();
  // Until a frame with an environment has written the constants the passes would read zeros, and
  // the density, drawn once, would keep them.
  if (renderer == nullptr || programs == nullptr || dirty_) return;
  if (!densityBuilt_ && density_ != nullptr && ownQuad_ != nullptr) {
    renderer->SetRenderTargets(1, &density_, nullptr, false, nullptr, 0);
    renderer->SetViewport(0, 0, static_cast<int32_t>(kDensitySize), static_cast<int32_t>(kDensitySize));
    renderer->SetDepthStencilState(sp::kDepthOff);
    renderer->SetBlendState(sp::kBlendOpaque);
    renderer->SetRasterizerState(kRasterizerNoCull);
    renderer->SetVertexShader(programs->vertexShaders[0], 0);
    renderer->SetPixelShader(programs->pixelShaders[Manager::kPostSkyParticleDensity]);
    renderer->SetPSConstantBuffer(kSlotSkyConstants, constants_);
    renderer->SetVertexBuffer(ownQuad_, sp::kQuadStride, 0);
    renderer->SetPrimitiveTopology(sp::kTriangleStrip);
    renderer->Draw(4);
    renderer->SetRasterizerState(sp::kRasterizerDefault);
    // Unbinds the density as a target so that the passes below can read it.
    renderer->SetRenderTargets(0, nullptr, nullptr, false, nullptr, 0);
    densityBuilt_ = true;
  }
  if (atmosphere_[0] != nullptr && atmosphere_[1] != nullptr) {
    BindLookupInputs(renderer);
    renderer->SetCSUnorderedAccess(0, atmosphere_[0], nullptr, 0);
    renderer->SetCSUnorderedAccess(1, atmosphere_[1], nullptr, 0);
    renderer->SetComputeShader(programs->computeShaders[Manager::kComputeAtmosphereScatter]);
    renderer->Dispatch(1, 1, 1);
  }
  if (!domeBuilt_ && dome_[0] != nullptr && dome_[1] != nullptr) {
    BindLookupInputs(renderer);
    // Takes over the slots the atmosphere volumes used, so the dispatch below writes only the
    // dome.
    renderer->SetCSUnorderedAccess(0, dome_[0], nullptr, 0);
    renderer->SetCSUnorderedAccess(1, dome_[1], nullptr, 0);
    renderer->SetComputeShader(programs->computeShaders[Manager::kComputeSkyDome]);
    renderer->Dispatch(kDomeGroups[0], kDomeGroups[1], kDomeGroups[2]);
    domeBuilt_ = true;
  }
  // The volumes have to leave the writable slots before another pass can sample them.
  renderer->SetCSUnorderedAccess(0, static_cast<vrx::Texture*>(nullptr), nullptr, 0);
  renderer->SetCSUnorderedAccess(1, static_cast<vrx::Texture*>(nullptr), nullptr, 0);
  renderer->SetCSResource(0, static_cast<vrx::Texture*>(nullptr));
}

// Expects the caller's render target and viewport to be set. It does not look at enabled_, so the
// caller decides whether there is a sky to draw.
void Sky::Draw(vrx::Renderer* renderer) {
  Manager* programs = Programs();
  if (renderer == nullptr || programs == nullptr || quad_ == nullptr) return;
  renderer->SetDepthStencilState(sp::kDepthOff);
  renderer->SetBlendState(sp::kBlendOpaque);
  renderer->SetVertexShader(programs->vertexShaders[0], 0);
  renderer->SetPixelShader(programs->pixelShaders[Manager::kPostSkyDome]);
  renderer->SetPSConstantBuffer(kSlotSkyConstants, constants_);
  renderer->SetPSConstantBuffer(kSlotViewConstants, viewConstants_);
  renderer->SetPSResource(0, dome_[0]);
  renderer->SetPSResource(1, dome_[1]);
  renderer->SetPSResource(2, density_ != nullptr ? density_->GetTexture() : nullptr);
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  renderer->SetVertexBuffer(quad_, sp::kQuadStride, 0);
  renderer->SetPrimitiveTopology(sp::kTriangleStrip);
  renderer->Draw(4);
  // Unbound so that the next UpdateLookups can write the dome volumes again without them still
  // being bound for reading.
  for (uint32_t slot = 0; slot < 3; ++slot) renderer->SetPSResource(slot, static_cast<vrx::Texture*>(nullptr));

  // The stars add to what is already in the target, so they have to follow the opaque dome, which
  // would otherwise overwrite them.
  if (builtStars_ != 0 && starVertices_ != nullptr && starIndices_ != nullptr) {
    renderer->SetVertexShader(programs->vertexShaders[Manager::kVertexSkyStar], 0);
    renderer->SetPixelShader(programs->pixelShaders[Manager::kPostSkyStar]);
    renderer->SetBlendState(starBlend_);
    vrx::VertexBuffer* const streams[2] = {starVertices_, starVertices_};
    const uint32_t strides[2] = {sizeof(StarVertex), sizeof(StarVertex)};
    // One buffer serves as both streams, the second starting halfway through the vertex, where the
    // colour follows the four position floats. Adding a field to StarVertex would break this
    // offset.
    const uint32_t offsets[2] = {0, sizeof(StarVertex) / 2};
    renderer->SetVertexBuffers(2, streams, strides, offsets);
    renderer->SetIndexBuffer(starIndices_);
    renderer->SetPrimitiveTopology(kPointList);
    renderer->DrawIndexed(builtStars_, 0, 0);
    renderer->SetIndexBuffer(nullptr);
  }
  // What follows draws opaque triangle lists.
  renderer->SetBlendState(sp::kBlendOpaque);
  renderer->SetPrimitiveTopology(sp::kTriangleList);
}

}  // namespace tenvo::graphics
