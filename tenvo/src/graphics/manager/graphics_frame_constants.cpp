/*
 * Fills float blocks owned by the caller from plain input structs, and keeps no state between
 * calls. WriteFrameConstants updates its block in place, so values whose source is absent carry
 * over from the last call. WriteMirrorConstants starts from a finished frame block and replaces
 * only what differs for the mirror, so the frame's block has to be written first. Matrices go
 * through StoreTransposed, and sizes and ranges through SafeReciprocal, which turns an empty range
 * into the factor 0 instead of an infinity.
 */
#include "graphics/manager/graphics_frame_constants.h"

#include <cmath>
#include <cstring>

#include "core/collision/collision_primitives.h"
#include "core/graphics/camera.h"
#include "core/graphics/light.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "graphics/scene/graphics_scene_accumulator.h"

namespace tenvo::graphics {
namespace {

// The light clusters cut the view into 32 x 18 tiles.
constexpr float kClusterColumns = 32.0f;
constexpr float kClusterRows = 18.0f;
constexpr uint32_t kTurnAreaHiddenValue = 19;

// Touches three floats only: the fourth of the row often belongs to another value, as kSplitCount
// at 111 follows the shadow colour at 108 to 110.
void Store3(float* out, const vmath::Vector3& value) {
  out[0] = value.x;
  out[1] = value.y;
  out[2] = value.z;
}

void Store4(float* out, const vmath::Vector4& value) {
  out[0] = value.x;
  out[1] = value.y;
  out[2] = value.z;
  out[3] = value.w;
}

// Copies the integer's bit pattern into the float slot without converting it, so the reader has to
// take the slot as an integer. A count of 1 is stored as the bits 0x00000001, not as 1.0f.
void StoreBits(float* out, uint32_t bits) { std::memcpy(out, &bits, sizeof bits); }

// Shared by the frame and the mirror. The projection is left out, so the mirror's block keeps the
// one copied from the frame.
void StoreCameraMatrices(const vmath::Matrix4& view, const vmath::Matrix4& viewProjection, float* out) {
  namespace fc = frame_constants;
  StoreTransposed(view, out + fc::kView);
  StoreTransposed(vmath::Inverse(view), out + fc::kInverseView);
  StoreTransposed(viewProjection, out + fc::kViewProjection);
  StoreTransposed(vmath::Inverse(viewProjection), out + fc::kInverseViewProjection);
}

}  // namespace

// Sorted, the sixteen values climb from 0.062 to 0.994 in steps of about 0.062, so they spread
// evenly over 0 to 1; the table holds them shuffled.
const float kSampleOffsets[16] = {0.062f, 0.559f, 0.248f, 0.745f, 0.807f, 0.311f, 0.994f, 0.497f,
                                  0.186f, 0.683f, 0.124f, 0.621f, 0.932f, 0.435f, 0.870f, 0.373f};

float SafeReciprocal(float x) { return std::fabs(x) <= vrx::collision::kEpsilon ? 0.0f : 1.0f / x; }

// Copies first and then transposes in place, so the source matrix is left untouched.
void StoreTransposed(const vmath::Matrix4& matrix, float* out) {
  std::memcpy(out, &matrix, 16 * sizeof(float));
  vrx::TransposeMatrixFloats(out);
}

void WriteFrameConstants(const FrameConstantInputs& in, float* out) {
  namespace fc = frame_constants;
  if (in.camera != nullptr) {
    StoreCameraMatrices(in.camera->view, in.camera->viewProjection, out);
    StoreTransposed(in.camera->projection, out + fc::kProjection);
    StoreTransposed(vmath::Inverse(in.camera->projection), out + fc::kInverseProjection);
  }
  out[fc::kViewSize + 0] = in.viewWidth;
  out[fc::kViewSize + 1] = in.viewHeight;
  out[fc::kViewSize + 2] = SafeReciprocal(in.viewWidth);
  out[fc::kViewSize + 3] = SafeReciprocal(in.viewHeight);
  out[fc::kFieldTime] = in.field.fieldTime;
  Store3(out + fc::kShadowColor, in.shadowColor.GetXYZ());
  out[fc::kSplitCount] = static_cast<float>(in.splitCount);
  // Angle 0 gives (0, 0, 1) and a quarter turn gives (1, 0, 0). Without wind the direction is
  // zeroed explicitly, because the block still holds last frame's.
  if (in.field.hasWind) {
    Store3(out + fc::kWindDirection, vmath::Vector3(std::sin(in.field.windAngle), 0.0f, std::cos(in.field.windAngle)));
  } else {
    Store3(out + fc::kWindDirection, vmath::Vector3(0.0f, 0.0f, 0.0f));
  }
  out[fc::kSceneTime] = in.sceneTime;
  // Tiles per pixel: a view 1920 wide has tiles of 1920 / 32 = 60 pixels, so the factor is 1 / 60
  // and pixel 150 falls in column 2.
  out[fc::kClusterTileScale + 0] = SafeReciprocal(in.viewWidth / kClusterColumns);
  out[fc::kClusterTileScale + 1] = SafeReciprocal(in.viewHeight / kClusterRows);
  out[fc::kFogNear] = in.fogNear;
  out[fc::kFogRange] = SafeReciprocal(in.fogFar - in.fogNear);
  Store3(out + fc::kFogColor, in.fogColor.GetXYZ());
  out[fc::kFogIntensity] = in.fogIntensity;
  out[fc::kFogHeightMax] = in.field.fogHeightMax;
  // Minimum less maximum, so the factor is negative when the maximum is the higher: heights 0 to
  // 10 give -0.1. Scaling (height - maximum) by it gives 0 at the maximum and 1 at the minimum.
  out[fc::kFogHeightRange] = SafeReciprocal(in.field.fogHeightMin - in.field.fogHeightMax);
  StoreBits(out + fc::kTurnAreaValue, in.turnAreaValue);
  out[fc::kWaveFrequency] = in.field.waveFrequency;
  StoreBits(out + fc::kProbeCount, in.probeCount);
  std::memcpy(out + fc::kSampleOffsets, kSampleOffsets, sizeof kSampleOffsets);
  // Nine rows of four fill floats 148 to 183, right up to the sun direction at 184. Null writes
  // zeros here, unlike a null camera or light, which keeps the old floats.
  for (uint32_t i = 0; i < 9; ++i) {
    const vmath::Vector4 row =
        in.sphericalHarmonics != nullptr ? in.sphericalHarmonics[i] : vmath::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    Store4(out + fc::kSphericalHarmonics + 4 * i, row);
  }
  Store3(out + fc::kSunDirection, in.sunDirection);
  out[fc::kWindForce] = in.field.windForce;
  Store4(out + fc::kScreenColor, in.screenColor);
  // Dynamic resolution moves the scale from frame to frame, light or not; a kept scale would
  // have the shaders read outside the drawn part of their sources.
  out[fc::kRenderScale + 0] = in.renderScaleX;
  out[fc::kRenderScale + 1] = in.renderScaleY;

  // What follows belongs to the light, so a value needed in every frame has to be written above
  // this return.
  if (in.light == nullptr) return;
  const vrx::DirectionalLight& light = *in.light;
  Store3(out + fc::kLightColor, light.color.GetXYZ() * light.intensity);
  out[fc::kEventLighting] = in.eventLighting ? 1.0f : 0.0f;
  Store3(out + fc::kLightDirection, light.direction);
  out[fc::kGlossiness] = light.glossiness;
  out[fc::kSpecularIntensity] = light.specularIntensity;
  out[fc::kLocalShadowTexel] = SafeReciprocal(static_cast<float>(in.localShadowWidth));
  Store4(out + fc::kClipPlane, in.clipPlane);
  out[fc::kShadowTexel + 0] = SafeReciprocal(static_cast<float>(in.shadowMapWidth));
  out[fc::kShadowTexel + 1] = SafeReciprocal(static_cast<float>(in.shadowMapHeight));
  const vmath::Vector3 shadow = in.shadowColor.GetXYZ();
  // The shadow colour is moved halfway to its own luminance. Pure red (1, 0, 0) has luminance
  // 0.299 and becomes about (0.65, 0.15, 0.15).
  const float luminance = 0.299f * shadow.x + 0.587f * shadow.y + 0.114f * shadow.z;
  Store3(out + fc::kShadowGrey, (shadow + vmath::Vector3(luminance)) * 0.5f);
  out[fc::kFadeStart] = in.fadeStart;
  if (in.camera != nullptr) {
    for (uint32_t i = 0; i < 6; ++i) Store4(out + fc::kFrustumPlanes + 4 * i, in.camera->frustumPlanes[i]);
  }
  for (uint32_t i = 0; i < kMaxShadowSplits - 1; ++i) out[fc::kSplitFar + i] = in.splitFar[i];
  out[fc::kFadeRange] = SafeReciprocal(in.fadeEnd - in.fadeStart);
  // Both bounds matter: a fifth matrix would start at float 296, just past the end of the block. A
  // null entry leaves its slot's previous matrix in place.
  for (uint32_t i = 0; i < in.splitMatrixCount && i < kMaxShadowSplits; ++i) {
    if (in.splitMatrices[i] != nullptr) StoreTransposed(*in.splitMatrices[i], out + fc::kSplitMatrices + 16 * i);
  }
}

void WriteMirrorConstants(const float* frame, const vrx::Camera& mirror, const vmath::Vector4& plane,
                          const vmath::Vector3& sunDirection, float* out) {
  namespace fc = frame_constants;
  // The whole block is copied before any replacement, or the copy would overwrite the mirror's
  // values. The two blocks must not overlap, as memcpy requires.
  std::memcpy(out, frame, kFrameConstantFloats * sizeof(float));
  StoreCameraMatrices(mirror.view, mirror.viewProjection, out);
  Store4(out + fc::kClipPlane, plane);
  // The probe count is read as integer bits; 0.0f has all bits clear, so it is also the integer 0.
  out[fc::kProbeCount] = 0.0f;
  out[fc::kClusterTileScale + 0] = 0.0f;
  out[fc::kClusterTileScale + 1] = 0.0f;
  Store3(out + fc::kSunDirection, sunDirection);
}

void WriteViewConstants(const ViewConstantInputs& in, uint32_t* out) {
  float words[kViewConstantWords] = {};
  // The last drawn pixel as a fraction of the full size: 1920 at scale 0.5 draws 960 pixels, so
  // the limit is 959 / 1920, about 0.4995.
  const auto limit = [](float size, float scale) {
    return SafeReciprocal(size) * static_cast<float>(static_cast<int32_t>(size * scale) - 1);
  };
  words[2] = limit(in.viewWidth, in.renderScaleX);
  words[3] = limit(in.viewHeight, in.renderScaleY);
  if (const TurnAreaRecord* area = in.activeTurnArea) {
    words[4] = area->minX;
    words[5] = area->minZ;
    words[6] = SafeReciprocal(std::fabs(area->maxX - area->minX));
    words[7] = SafeReciprocal(std::fabs(area->maxZ - area->minZ));
  } else {
    words[6] = words[7] = 1.0f;
  }
  Store4(words + 8, in.aoColor);
  Store3(words + 12, in.shadowEdgeColor);
  words[15] = in.fogScale;
  // The integer count goes in after the copy, which would otherwise overwrite word 0 with a float
  // zero.
  std::memcpy(out, words, sizeof words);
  out[0] = in.turnAreaCount;
}

uint32_t WriteTurnAreas(vrx::Array<const TurnAreaRecord*>& areas, bool hideValue, float* out) {
  // An insertion sort: stable, in place, and short for the few areas of a battle.
  const uint64_t count = areas.GetCount();
  // The strict comparison stops at an equal key, which is what keeps equal keys in order. The
  // caller's array itself is reordered, and sorting before the cut to 32 means the lowest keys are
  // the ones kept.
  for (uint64_t i = 1; i < count; ++i) {
    const TurnAreaRecord* moving = areas[i];
    uint64_t j = i;
    for (; j > 0 && areas[j - 1]->key > moving->key; --j) areas[j] = areas[j - 1];
    areas[j] = moving;
  }
  const uint32_t written = count < kMaxTurnAreas ? static_cast<uint32_t>(count) : kMaxTurnAreas;
  for (uint32_t i = 0; i < written; ++i) {
    float* record = out + kTurnAreaFloats * i;
    StoreTransposed(areas[i]->matrix, record);
    std::memcpy(record + 16, areas[i]->values, sizeof areas[i]->values);
    if (hideValue) record[kTurnAreaHiddenValue] = 0.0f;
  }
  return written;
}

vmath::Vector3 SunDirection(float elevation, float azimuth, const vmath::Matrix4& cameraWorld) {
  // The absolute value keeps the horizontal part along the heading past a right angle: at 120
  // degrees the cosine is -0.5 and 0.5 is used.
  const float flat = std::fabs(std::cos(elevation));
  const vmath::Vector4& heading = cameraWorld.col[2];
  vmath::Vector3 v(heading.x * flat, std::sin(elevation), heading.z * flat);
  const float length = vmath::Length(v);
  // A vertical heading with elevation 0 leaves no length to divide by; the zero vector is then
  // returned as it is.
  if (length > 0.0f) v = v / length;
  // A quaternion takes the sine and cosine of half the angle, hence the factor 0.5.
  const vmath::Quat turn(0.0f, std::sin(0.5f * azimuth), 0.0f, std::cos(0.5f * azimuth));
  return vmath::Rotate(turn, v);
}

}  // namespace tenvo::graphics
