/*
 * Keeps one blur's settings, its fade and the model node it may follow, and draws it in two
 * passes. Script calls only change that state; Update advances the fade, writes the constants and
 * fixes the mode, layer and scale that Render then uses, so a change shows after the next Update.
 * Update also stores the camera for the next frame's comparison, which is why it should run once a
 * frame. A followed model is held by plain pointer: its owner has to report destruction through
 * ForgetModel and replacement through ReleaseModel and RebindModel.
 */
#include "graphics/post/graphics_motion_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/graphics/camera.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "core/templates/vrx_bounded_copy.h"
#include "graphics/post/graphics_dof.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

// Pixel positions are divided by this size whatever the render size is: x = 960 becomes 0.5.
constexpr float kPointScreenWidth = 1920.0f;
constexpr float kPointScreenHeight = 1080.0f;

// A leg from `from` to `to` over `time`.
void Leg(vrx::Tween<float>& tween, float from, float to, float time) {
  tween.Set(from);
  tween.Start(to, time, vrx::kEasingLinear);
}

}  // namespace

MotionBlurRenderer::MotionBlurRenderer() = default;

MotionBlurRenderer::~MotionBlurRenderer() { Finalize(); }

bool MotionBlurRenderer::Initialize(vrx::VertexBuffer* quad, uint32_t renderWidth, uint32_t renderHeight) {
  Finalize();
  quad_ = quad;
  halfWidth_ = renderWidth >> 1;
  halfHeight_ = renderHeight >> 1;
  layer = appliedLayer_ = kLayerScene;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr || halfWidth_ == 0 || halfHeight_ == 0) return false;
  constants_ = device->CreateConstantBuffer(kConstantBytes, 1, nullptr);
  frameQuad_ = vrx::CreateFullScreenQuad();
  // After a partial failure IsReady stays false, so Render draws nothing; what was made is
  // released by the next Finalize.
  return IsReady();
}

void MotionBlurRenderer::Finalize() {
  vrx::ReleaseAndClear(constants_);
  vrx::ReleaseAndClear(frameQuad_);
}

// Sets up all three legs at once, though AdvanceFade moves only the one of the current phase. The
// fade-out leg thus waits at 1, or at 0 without a fade-out, which is the weight StartFadeOut
// begins from.
void MotionBlurRenderer::SetFade(float fadeIn, float hold, float fadeOut) {
  phase_ = kPhaseFadeIn;
  if (fadeIn > 0.0f) {
    Leg(fadeIn_, 0.0f, 1.0f, fadeIn);
  } else {
    fadeIn_.Set(1.0f);
    phase_ = kPhaseHold;
  }
  fadeValue_ = fadeIn_.current;
  if (hold > 0.0f) {
    Leg(hold_, 0.0f, 1.0f, hold);
  } else {
    // A current value of 0 is the mark AdvanceFade reads as a hold without end.
    hold_.Set(0.0f);
  }
  if (fadeOut > 0.0f) {
    Leg(fadeOut_, 1.0f, 0.0f, fadeOut);
  } else {
    fadeOut_.Set(0.0f);
  }
}

// The node is looked up before any member changes, so a false return leaves a running blur as it
// was. A start also drops a pending wait for a replaced model.
bool MotionBlurRenderer::StartAtNode(vrx::ModelInstance* model, const char* name, const vmath::Vector3& at,
                                     float newAngle, float newLength, float newIntensity, float fadeIn, float hold,
                                     float fadeOut, float newDepthStart, float newDepthEnd) {
  vrx::DAGNode* node = nullptr;
  if (model != nullptr) {
    node = FindModelNode(model, name);
    if (node == nullptr) return false;
  }
  point = at;
  model_ = model;
  node_ = node;
  rebindKey_ = nullptr;
  vrx::CopyTerminated(nodeName_, name);
  angle = newAngle;
  length = newLength;
  intensity = newIntensity;
  depthStart = newDepthStart;
  depthEnd = newDepthEnd;
  mode = kModeLine;
  offset = 0.0f;
  // WriteScreenPoint turns a scale of 0 into 1.
  scale = 0.0f;
  pointInWorld = true;
  layer = kLayerScene;
  SetFade(fadeIn, hold, fadeOut);
  return true;
}

void MotionBlurRenderer::StartFadeOut(float time) {
  Leg(fadeOut_, fadeOut_.current, 0.0f, time);
  phase_ = kPhaseFadeOut;
}

// Changes only what is followed; the mode, the fade and the point's coordinates stay, the latter
// now read in the node's space.
bool MotionBlurRenderer::AttachToNode(vrx::ModelInstance* model, const char* name) {
  vrx::DAGNode* node = FindModelNode(model, name);
  if (node == nullptr) return false;
  model_ = model;
  node_ = node;
  rebindKey_ = nullptr;
  vrx::CopyTerminated(nodeName_, name);
  return true;
}

void MotionBlurRenderer::DetachNode() {
  model_ = nullptr;
  node_ = nullptr;
  nodeName_[0] = '\0';
  // Ends a wait as well: a later RebindModel with the old key finds no match.
  rebindKey_ = nullptr;
}

void MotionBlurRenderer::Stop() {
  mode = kModeOff;
  DetachNode();
}

void MotionBlurRenderer::ForgetModel(const vrx::ModelInstance* model, const void* key) {
  // The null tests matter because model_ and rebindKey_ are null when unused, and a null argument
  // would otherwise match them and stop an unrelated blur.
  if ((model != nullptr && model == model_) || (key != nullptr && key == rebindKey_)) Stop();
}

void MotionBlurRenderer::ReleaseModel(const vrx::ModelInstance* model, const void* key) {
  if (model == nullptr || model != model_) return;
  // The old model's pointers are dropped here, before they can dangle; nodeName_ stays for the
  // lookup in RebindModel.
  model_ = nullptr;
  node_ = nullptr;
  rebindKey_ = key;
}

void MotionBlurRenderer::RebindModel(const void* key, vrx::ModelInstance* model) {
  if (key == nullptr || key != rebindKey_) return;
  rebindKey_ = nullptr;
  vrx::DAGNode* node = model != nullptr ? FindModelNode(model, nodeName_) : nullptr;
  if (node == nullptr) {
    Stop();
    return;
  }
  model_ = model;
  node_ = node;
}

// Moves one phase per call and carries no leftover time over: with 0.01 left of the fade-in and a
// dt of 0.03, this call returns the finished fade-in and the hold starts at the next one.
float MotionBlurRenderer::AdvanceFade(float dt) {
  switch (phase_) {
    case kPhaseFadeIn:
      fadeIn_.Update(dt);
      if (fadeIn_.IsFinished()) phase_ = kPhaseHold;
      return fadeIn_.current;
    case kPhaseHold:
      hold_.Update(dt);
      // A hold from 0 to 0 lasts until the next command.
      if (hold_.IsFinished() && hold_.current > 0.0f) phase_ = kPhaseFadeOut;
      return 1.0f;
    default:
      fadeOut_.Update(dt);
      // Update tests the mode after this call, so the blur ends and lets go of its node in the
      // same frame.
      if (fadeOut_.IsFinished()) mode = kModeOff;
      return fadeOut_.current;
  }
}

// Compares camera position, direction and field of view with the last frame's; one exceeded limit
// is enough. The inverse view holds the position in column 3 and the viewing axis in column 2.
// previousFov_ starts at 0, so the first frame counts as a cut for a field of view above fovCut.
bool MotionBlurRenderer::CameraCut(const vrx::Camera& camera) const {
  const vmath::Matrix4 previous = vmath::Inverse(previousView_);
  const vmath::Matrix4 current = vmath::Inverse(camera.view);
  if (vmath::Length(current.col[3].GetXYZ() - previous.col[3].GetXYZ()) > kCutDistance) return true;
  const vmath::Vector3 a = vmath::Normalize(previous.col[2].GetXYZ());
  const vmath::Vector3 b = vmath::Normalize(current.col[2].GetXYZ());
  // Rounding can push the dot product of unit vectors just past 1, where acos returns NaN and the
  // test would fail silently.
  if (std::acos(std::clamp(vmath::Dot(a, b), -1.0f, 1.0f)) > cutAngle) return true;
  return std::fabs(camera.fov - previousFov_) > fovCut;
}

void MotionBlurRenderer::WriteScreenPoint(const vrx::Camera& camera, float scaleX, float scaleY) {
  // A blur waiting for its node's new model keeps the point it had.
  if (rebindKey_ != nullptr) return;
  float screenX = point.x / kPointScreenWidth;
  float screenY = point.y / kPointScreenHeight;
  float depth = 0.0f;
  // A followed node wins over pointInWorld. Only a plain screen point skips the projection and
  // keeps a depth of 0.
  if (node_ != nullptr || pointInWorld) {
    const vmath::Vector3 world = node_ != nullptr ? NodePoint(node_, point) : point;
    const vmath::Vector4 screen = camera.WorldToScreen(world);
    screenX = screen.x;
    screenY = screen.y;
    depth = std::fabs((camera.view * vmath::Vector4(world, 1.0f)).z);
  }
  const float half = static_cast<float>(halfWidth_);
  // Words 20 and 21 have two meanings: the centre within the drawn part for a radial blur, else a
  // direction, (0, 1) at angle 0.
  if (mode == kModeRadial) {
    words_[20] = screenX * scaleX;
    words_[21] = screenY * scaleY;
  } else {
    words_[20] = std::sin(angle);
    words_[21] = std::cos(angle);
  }
  // Update calls this only with a half width above 0. A length of 100 at half width 960 gives
  // 0.104.
  words_[16] = length / half;
  words_[19] = offset / half;
  words_[22] = scale > 0.0f ? scale : 1.0f;
  words_[23] = fadeValue_ * intensity;
  words_[17] = 0.0f;
  words_[18] = 0.0f;
  if (depthStart > 0.0f || depthEnd > 0.0f) {
    // The range is counted from the point's own depth: start 2, end 6 and depth 10 give 12 and 1 /
    // 4 = 0.25.
    words_[17] = depthStart + depth;
    words_[18] = depthEnd != depthStart ? 1.0f / (depthEnd - depthStart) : 0.0f;
  }
}

void MotionBlurRenderer::Update(vrx::Renderer* renderer, const vrx::Camera& camera, float scaleX, float scaleY,
                                float dt) {
  appliedLayer_ = layer;
  if (appliedLayer_ == kLayerApplication) scaleX = scaleY = 1.0f;
  scaleX_ = scaleX;
  scaleY_ = scaleY;
  // Must use last frame's matrix, so the present camera is stored only at the end, after CameraCut
  // has compared as well.
  StoreTransposed(vmath::Inverse(previousViewProjection_), words_);
  const float halfWidth = static_cast<float>(halfWidth_);
  const float halfHeight = static_cast<float>(halfHeight_);
  // The last drawn pixel as a coordinate: 960 at scale 0.75 gives floor(719.25) / 960 = 0.749.
  words_[24] = halfWidth > 0.0f ? std::floor((halfWidth - 1.0f) * scaleX) / halfWidth : 0.0f;
  words_[25] = halfHeight > 0.0f ? std::floor((halfHeight - 1.0f) * scaleY) / halfHeight : 0.0f;
  fadeValue_ = AdvanceFade(dt);
  if (mode == kModeOff) {
    DetachNode();
  } else if (mode == kModeCamera) {
    words_[16] = halfWidth > 0.0f ? cameraLength / halfWidth : 0.0f;
    words_[17] = cameraDepthStart;
    words_[18] = cameraDepthEnd != cameraDepthStart ? 1.0f / (cameraDepthEnd - cameraDepthStart) : 1.0f;
    words_[23] = fadeValue_ * cameraIntensity;
    // Only the weight is zeroed, and it is computed anew each frame, so the blur returns in the
    // frame after the cut.
    if (CameraCut(camera)) words_[23] = 0.0f;
  } else if (halfWidth > 0.0f) {
    WriteScreenPoint(camera, scaleX, scaleY);
  }
  UploadConstants(renderer, constants_, words_);
  previousFov_ = camera.fov;
  previousView_ = camera.view;
  previousViewProjection_ = camera.viewProjection;
  // Taken last because AdvanceFade may have switched the mode off.
  appliedMode_ = mode;
}

void MotionBlurRenderer::Render(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::Texture* source,
                                vrx::Texture* depth, vrx::Texture* extra) {
  if (renderer == nullptr || !IsReady() || sp::TextureOf(target) == nullptr) return;
  uint32_t program = 0;
  switch (appliedMode_) {
    case kModeCamera:
      if (appliedLayer_ != kLayerScene) return;
      program = Manager::kPostMotionBlurCamera;
      break;
    case kModeRadial:
      program = Manager::kPostMotionBlurRadial;
      break;
    case kModeLine:
      program = Manager::kPostMotionBlurLine;
      break;
    default:
      return;
  }
  vrx::VertexBuffer* quad = appliedLayer_ == kLayerApplication ? frameQuad_ : quad_;
  sp::PooledTargets held;
  vrx::RenderTarget* half =
      sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R8G8B8A8_UNORM), halfWidth_, halfHeight_, false);
  if (half == nullptr) return;
  BeginScaledFullScreenPass(renderer, half, program, scaleX_, scaleY_);
  renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  renderer->SetPSResource(0, source);
  renderer->SetPSResource(1, depth);
  if (appliedMode_ == kModeCamera) renderer->SetPSResource(2, extra);
  renderer->SetPSSampler(0, sp::kSamplerPoint);
  renderer->SetPSSampler(1, sp::kSamplerLinear);
  DrawFullScreenQuad(renderer, quad);
  // `source` may be the target's own texture, so it has to be unbound before the next pass draws
  // into the target.
  UnbindPixelTextures(renderer, 0, 4);

  BeginScaledFullScreenPass(renderer, target, Manager::kPostCopy, scaleX_, scaleY_);
  renderer->SetPSResource(0, half->GetTexture());
  renderer->SetBlendState(sp::kBlendAlpha);
  renderer->SetPSSampler(0, sp::kSamplerLinear);
  DrawFullScreenQuad(renderer, quad);
  // Restored so that later passes do not blend by accident.
  renderer->SetBlendState(sp::kBlendOpaque);
  UnbindPixelTextures(renderer, 0, 1);
}

}  // namespace tenvo::graphics
