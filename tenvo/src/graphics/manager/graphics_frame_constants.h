// The constant blocks the scene renderer writes each frame, as plain functions of plain inputs:
// the 296-float frame constants every scene shader reads at constant slot 0 (and the mirror's
// copy of them), the 64-byte view constants of the deferred lighting, the 128-byte turn-area
// records, and the sun direction. Matrices are stored transposed (rows of the column-major
// matrix: the translation lands at floats 3, 7 and 11).
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Camera;
class DirectionalLight;
}  // namespace vrx

namespace tenvo::graphics {

struct TurnAreaRecord;

inline constexpr uint32_t kFrameConstantFloats = 296;
inline constexpr uint32_t kViewConstantWords = 16;
inline constexpr uint32_t kTurnAreaFloats = 32;
inline constexpr uint32_t kMaxTurnAreas = 32;
inline constexpr uint32_t kMaxShadowSplits = 4;

// Where each value sits in the frame constants, in floats.
namespace frame_constants {
inline constexpr uint32_t kView = 0;
inline constexpr uint32_t kInverseView = 16;
inline constexpr uint32_t kProjection = 32;
inline constexpr uint32_t kInverseProjection = 48;
inline constexpr uint32_t kViewProjection = 64;
inline constexpr uint32_t kInverseViewProjection = 80;
inline constexpr uint32_t kViewSize = 96;  // width, height, 1 / width, 1 / height
inline constexpr uint32_t kLightColor = 100;
inline constexpr uint32_t kEventLighting = 103;
inline constexpr uint32_t kLightDirection = 104;
inline constexpr uint32_t kFieldTime = 107;
inline constexpr uint32_t kShadowColor = 108;
inline constexpr uint32_t kSplitCount = 111;
inline constexpr uint32_t kWindDirection = 112;
inline constexpr uint32_t kSceneTime = 115;
inline constexpr uint32_t kClusterTileScale = 116;
inline constexpr uint32_t kFogNear = 118;
inline constexpr uint32_t kFogRange = 119;
inline constexpr uint32_t kFogColor = 120;
inline constexpr uint32_t kFogIntensity = 123;
inline constexpr uint32_t kFogHeightMax = 124;
inline constexpr uint32_t kFogHeightRange = 125;
inline constexpr uint32_t kTurnAreaValue = 126;
inline constexpr uint32_t kWaveFrequency = 127;
inline constexpr uint32_t kProbeCount = 128;
inline constexpr uint32_t kGlossiness = 129;
inline constexpr uint32_t kSpecularIntensity = 130;
inline constexpr uint32_t kLocalShadowTexel = 131;
inline constexpr uint32_t kSampleOffsets = 132;
inline constexpr uint32_t kSphericalHarmonics = 148;
inline constexpr uint32_t kSunDirection = 184;
inline constexpr uint32_t kWindForce = 187;
inline constexpr uint32_t kScreenColor = 188;
inline constexpr uint32_t kClipPlane = 192;
inline constexpr uint32_t kRenderScale = 196;
inline constexpr uint32_t kShadowTexel = 198;
inline constexpr uint32_t kShadowGrey = 200;
inline constexpr uint32_t kFadeStart = 203;
inline constexpr uint32_t kFrustumPlanes = 204;
inline constexpr uint32_t kSplitFar = 228;
inline constexpr uint32_t kFadeRange = 231;
inline constexpr uint32_t kSplitMatrices = 232;
}  // namespace frame_constants

// The sixteen sample offsets every frame carries at floats 132 to 147.
extern const float kSampleOffsets[16];

// What the field hands the renderer of its scene each frame, before Prepare: the values of its
// environment and map settings that the constants and the screen passes take beside the
// framework's. Until the field hands them, the passes keep the values they start with.
struct FieldFrameValues {
  float fieldTime = 0.0f;
  bool hasWind = false;
  float windAngle = 0.0f;  // radians
  float windForce = 0.0f;
  float waveFrequency = 0.0f;
  float fogHeightMin = 0.0f;
  float fogHeightMax = 0.0f;
  vmath::Vector4 aoColor{0.0f, 0.0f, 0.0f, 0.0f};  // the map's ambient-occlusion colour and radius
  // The rest of the map's ambient occlusion, for the occlusion pass.
  float aoIntensity = 1.0f;
  float aoLimit = 1.0f;
  float aoBias = 0.0f;
  float aoFadeStart = 50.0f;
  float aoFadeEnd = 100.0f;
  // The environment's glow and the atmosphere's fade, for the glow pass.
  float glowIntensity = 1.0f;
  float glowThreshold = 1.0f;
  float atmosphereFadeStart = 80.0f;
  float atmosphereFadeEnd = 120.0f;
  float atmosphereIntensity = 0.0f;
};

// Everything the frame constants are made of. Without a light the floats that need one (100 to
// 106, 129 to 131, 192 to 195, 198 to 231 and the split matrices) keep what the output held; the
// render scale (196 and 197) is written every frame.
struct FrameConstantInputs {
  const vrx::Camera* camera = nullptr;  // null leaves the camera's floats as they are
  float viewWidth = 0.0f;
  float viewHeight = 0.0f;
  float renderScaleX = 1.0f;
  float renderScaleY = 1.0f;
  const vrx::DirectionalLight* light = nullptr;
  bool eventLighting = false;
  FieldFrameValues field;
  float sceneTime = 0.0f;
  vmath::Vector4 shadowColor{0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t splitCount = 0;
  float fogNear = 0.0f;
  float fogFar = 0.0f;
  vmath::Vector4 fogColor{0.0f, 0.0f, 0.0f, 0.0f};
  float fogIntensity = 0.0f;
  uint32_t turnAreaValue = 0;
  uint32_t probeCount = 0;
  uint32_t localShadowWidth = 0;
  const vmath::Vector4* sphericalHarmonics = nullptr;  // nine rows, or null for zeros
  vmath::Vector3 sunDirection{0.0f, 1.0f, 0.0f};
  vmath::Vector4 screenColor{1.0f, 1.0f, 1.0f, 1.0f};
  vmath::Vector4 clipPlane{0.0f, 0.0f, 0.0f, -1.0f};  // (0, 0, 0, -1): none
  uint32_t shadowMapWidth = 0;
  uint32_t shadowMapHeight = 0;
  float fadeStart = 0.0f;
  float fadeEnd = 0.0f;
  float splitFar[kMaxShadowSplits - 1] = {};
  uint32_t splitMatrixCount = 0;
  const vmath::Matrix4* splitMatrices[kMaxShadowSplits] = {};
};

// 1 / x, or 0 when x is within 1.1920929e-7 of 0.
float SafeReciprocal(float x);
// The 16 floats of a matrix, stored transposed.
void StoreTransposed(const vmath::Matrix4& matrix, float* out);
// Rewrites `out` (296 floats, the kept copy of the last frame) for this frame.
void WriteFrameConstants(const FrameConstantInputs& in, float* out);
// The mirror's frame constants from the frame's: the mirror camera's view and view-projection
// (with their inverses), its clip plane and sun direction, and no clustered lights or probes.
void WriteMirrorConstants(const float* frame, const vrx::Camera& mirror, const vmath::Vector4& plane,
                          const vmath::Vector3& sunDirection, float* out);

struct ViewConstantInputs {
  uint32_t turnAreaCount = 0;
  float viewWidth = 0.0f;
  float viewHeight = 0.0f;
  float renderScaleX = 1.0f;
  float renderScaleY = 1.0f;
  const TurnAreaRecord* activeTurnArea = nullptr;
  vmath::Vector4 aoColor{0.0f, 0.0f, 0.0f, 0.0f};  // colour and radius
  vmath::Vector3 shadowEdgeColor{0.0f, 0.0f, 0.0f};
  float fogScale = 1.0f;
};

// The 16 words of the view constants (word 0 an integer, the rest floats).
void WriteViewConstants(const ViewConstantInputs& in, uint32_t* out);

// Orders the areas by key, keeping the gathering order of equal keys, and writes the first 32 as
// 32-float records (the matrix transposed, then the sixteen values; value 3, float 19, is 0
// while `hideValue` is set). Returns how many were written.
uint32_t WriteTurnAreas(vrx::Array<const TurnAreaRecord*>& areas, bool hideValue, float* out);

// The direction towards the sun: elevation a above the camera's heading (the horizontal part of
// the camera's z axis in `cameraWorld`), turned about the world y axis by the azimuth b.
vmath::Vector3 SunDirection(float elevation, float azimuth, const vmath::Matrix4& cameraWorld);

}  // namespace tenvo::graphics
