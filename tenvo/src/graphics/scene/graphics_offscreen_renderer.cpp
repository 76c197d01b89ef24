/*
 * Draws lists of characters and models into one texture per screen, each with its own camera,
 * light and post passes. In a frame, Update advances the tweens and cameras, PrepareScreens
 * carries out requested releases and fills batches and constants, and Render draws the screens
 * that preparation made active. The operations take lockA_ and then lockB_, while Update and
 * PrepareScreens hold only the first and Render only the second, so an operation waits for both
 * stages. Keep that order in new operations, or two threads can block each other.
 */
#include "graphics/scene/graphics_offscreen_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "chara/actor/chara_actor.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/vfx/vfx_manager.h"
#include "core/ui/ui_manager.h"
#include "core/vfx/vfx_fullscreen_quad.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/post/graphics_fxaa.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/post/graphics_outline.h"
#include "graphics/scene/graphics_scene_pass.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "graphics/lighting/graphics_ssao.h"

namespace tenvo::graphics {

namespace {

using Lock = plat::ScopedLock<plat::RecursiveMutex>;

constexpr float kDefaultFov = 0.38397244f;  // 22 degrees
constexpr float kDefaultDistance = 1.2f;
constexpr float kPi = 3.14159265f;
constexpr vrx::Vector2 kDefaultLightAngle{0.9599311f, 5.5850534f};  // 55 and 320 degrees

// Euclid's method, used to reduce a screen's size to its aspect ratio: 1920 and 1080 leave 840,
// 240, 120 and then 0, so the result is 120 and the aspect 16 to 9.
uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b) {
  while (b != 0) {
    const uint32_t rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

// Starts from wherever the value is now, so a new fade can interrupt a running one without a jump.
// For a time of 0 or less the current value is moved first, which makes start and target equal.
template <typename T>
void StartTween(vrx::Tween<T>& tween, const T& target, float time, int32_t easing) {
  if (time <= 0.0f) tween.current = target;
  tween.start = tween.current;
  tween.target = target;
  tween.duration = time;
  tween.elapsed = 0.0f;
  if (easing != vrx::kKeepEasing) tween.easing = static_cast<vrx::EasingType>(easing);
}

// Clears the pointer as well, so a second release of the same screen does nothing.
template <typename Resource>
void ReleaseResource(Resource*& resource) {
  if (resource != nullptr) vrx::ReleaseGraphicsResource(resource);
  resource = nullptr;
}

template <typename Owned>
void DeleteOwned(Owned*& owned) {
  delete owned;
  owned = nullptr;
}

// The occlusion of the screens samples at their full size.
constexpr int32_t kOcclusionQuality = 3;
constexpr uint32_t kEdgeFadeStride = OffScreenRenderer::Impl::kEdgeFadeVertexFloats * sizeof(float);
// The alpha is the fifth float of a vertex, after x, y, u and v, and so starts at byte 16.
constexpr uint32_t kEdgeFadeAlphaOffset = 4 * sizeof(float);
constexpr uint32_t kLinearClampSampler = 2;
// Bytes of one instance record in the batch's buffer.
constexpr uint32_t kInstanceStride = 128;

}  // namespace

const vmath::Vector3 OffScreenRenderer::kDefaultLightColor(1.1f, 1.0784314f, 1.0266667f);
// A unit vector (0.408² + 0.408² + 0.816² = 1) that each screen gets as its light direction. The
// light that follows lightAngle goes into the sun direction instead.
const vmath::Vector3 OffScreenRenderer::Impl::kFixedLightDirection(0.40824828f, -0.40824828f, -0.81649655f);
// Nine groups of three values and a zero. They replace the field's harmonics, so the ambient light
// on a screen does not depend on the map.
const float OffScreenRenderer::Impl::kFixedHarmonics[36] = {
    0.319857f,  0.356385f,  0.370678f,  0.0f, 0.012996f,  0.00942f,   0.005682f,  0.0f,
    -0.08644f,  -0.034972f, 0.051064f,  0.0f, 0.043002f,  0.030092f,  0.000613f,  0.0f,
    0.014199f,  0.012822f,  0.012708f,  0.0f, 0.007739f,  0.000029f,  -0.005753f, 0.0f,
    0.011028f,  0.009644f,  0.009446f,  0.0f, -0.007333f, -0.006395f, -0.008859f, 0.0f,
    -0.014617f, -0.016116f, -0.028392f, 0.0f};

// ---- Screen ----

OffScreenRenderer::Screen::Screen() { controller.data = &cameraData; }

// Marks the screen as created before making its resources and may return false with only some of
// them made; the caller then has to call Release. The screen is not drawn until PrepareScreens
// sets active.
bool OffScreenRenderer::Screen::Setup(int32_t newWidth, int32_t newHeight) {
  created = 1;
  active = 0;
  releaseRequested = 0;
  paused = 0;
  pausedSeen.store(0);
  width = newWidth;
  height = newHeight;
  clearColor = vmath::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
  renderScale = renderSecond = effectiveScale = 1.0f;
  options = 0;
  variant = 0;
  drawMode = kDrawModeActor;
  controller.data = &cameraData;
  // Times of 0 put the camera at its defaults at once, half a turn about y and 1.2 from the
  // origin, and the UpdateCamera(0) below builds the matrices from them before anything reads the
  // camera.
  controller.MoveTo(vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0);
  controller.Rotate(vmath::Vector3(0.0f, kPi, 0.0f), 0.0f, 0);
  controller.SetDistance(kDefaultDistance, 0.0f, 0);
  controller.SetFov(kDefaultFov, 0.0f, 0);
  camera.nearClip = 0.1f;
  camera.farClip = 100.0f;
  UpdateCamera(0.0f);
  lightAngle.Set(kDefaultLightAngle);
  lightAngle.easing = static_cast<vrx::EasingType>(0);
  lightColor.Set(kDefaultLightColor);
  lightColor.easing = static_cast<vrx::EasingType>(0);
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t h = static_cast<uint32_t>(height);
  resolution = DynamicResolution{};
  // Base, minimum and current size start equal, so the screen is drawn at full size.
  // SetResolutionScale later lowers the minimum.
  resolution.baseWidth = resolution.minimumWidth = resolution.currentWidth = w;
  resolution.baseHeight = resolution.minimumHeight = resolution.currentHeight = h;
  // CreateScreen admits only sizes above 0, so the divisor is at least 1.
  const uint32_t divisor = GreatestCommonDivisor(w, h);
  resolution.aspectWidth = w / divisor;
  resolution.aspectHeight = h / divisor;
  resolution.frameBudget = 0.0f;

  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  vrx::RenderTargetDesc desc;
  desc.format = static_cast<vrx::RenderDataFormat>(Impl::kColorFormat);
  desc.width = w;
  desc.height = h;
  desc.arraySize = 1;
  desc.mipLevels = 1;
  target = device->CreateRenderTarget(desc);
  sceneConstants = device->CreateConstantBuffer(kSceneConstantBytes, 0, nullptr);
  scaleConstants = device->CreateConstantBuffer(kScaleConstantBytes, 0, nullptr);
  quad = vrx::CreateFullScreenQuad();
  // The allocations here give null instead of throwing, which lets a lack of memory end as a false
  // result like any other failure.
  batch = new (std::nothrow) vrx::MeshBatch();
  if (batch == nullptr || !batch->Initialize(kBatchInstances, kBatchBones, kInstanceStride)) return false;
  batch->SetBatchLimit(kBatchLimit);
  batch->SetSubPassMask(kBatchPassMask);
  outline = new (std::nothrow) OutLineRenderer();
  occlusion = new (std::nothrow) SSAORenderer();
  fxaa = new (std::nothrow) FXAARenderer();
  if (target == nullptr || sceneConstants == nullptr || scaleConstants == nullptr || quad == nullptr ||
      outline == nullptr || occlusion == nullptr || fxaa == nullptr) {
    return false;
  }
  return outline->Initialize(quad) && occlusion->Initialize(w, h, true, kOcclusionQuality) && fxaa->Initialize();
}

// Also works on a slot that was never set up or only partly, because each pointer is checked or
// may be null. The listed actors and models are not owned: the lists are emptied and nothing in
// them is deleted. The quad goes last, after the outline renderer that was given it.
void OffScreenRenderer::Screen::Release() {
  created = 0;
  active = 0;
  releaseRequested = 0;
  paused = 0;
  pausedSeen.store(0);
  drawList.Clear();
  modelList.Clear();
  ReleaseResource(target);
  ReleaseResource(sceneConstants);
  ReleaseResource(scaleConstants);
  if (outline != nullptr) outline->Finalize();
  if (occlusion != nullptr) occlusion->Release();
  if (fxaa != nullptr) fxaa->Release();
  DeleteOwned(outline);
  DeleteOwned(occlusion);
  DeleteOwned(fxaa);
  DeleteOwned(batch);
  ReleaseResource(quad);
}

void OffScreenRenderer::Screen::UpdateCamera(float dt) {
  // The chara's display row carries no camera pitch yet; the controller keeps its own.
  controller.Update(dt);
  // With this option the eye, target, up vector and field of view stay as written through
  // GetCamera. The controller still advances, so clearing the option takes up its current state.
  if ((options & kOptionDirectCamera) == 0) {
    camera.eye = cameraData.eye.current;
    camera.target = cameraData.lookAt.current;
    camera.up = cameraData.up.current;
    camera.fov = cameraData.fov.current;
  }
  camera.aspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  camera.Update();
}

// The share of the target that is drawn along each side: a base width of 800 with a current width
// of 600 and an effective scale of 0.5 gives 0.75 * 0.5 = 0.375. The width's ratio serves for the
// height too, which keeps the aspect.
float OffScreenRenderer::Screen::DrawnScale() const {
  if (resolution.baseWidth == 0) return effectiveScale;
  return static_cast<float>(resolution.currentWidth) / static_cast<float>(resolution.baseWidth) * effectiveScale;
}

// Rounds down to whole pixels: 800 x 450 at 0.375 gives 300 x 168.
void OffScreenRenderer::Screen::DrawnSize(int32_t* outWidth, int32_t* outHeight) const {
  const float scale = DrawnScale();
  *outWidth = static_cast<int32_t>(static_cast<float>(width) * scale);
  *outHeight = static_cast<int32_t>(static_cast<float>(height) * scale);
}

// ---- Operations ----

OffScreenRenderer::OffScreenRenderer() : impl_(new Impl(*this)) {}

// The flow goes first because its Finalize still uses this object's screens and locks. The second
// release then finds empty screens.
OffScreenRenderer::~OffScreenRenderer() {
  delete impl_;
  ReleaseAllScreens();
}

// Null for an index out of range as well as for a free slot, so callers need one check. The
// pointer holds only while the caller keeps a lock.
OffScreenRenderer::Screen* OffScreenRenderer::InUse(uint32_t screen) {
  return screen < kScreenCount && screens_[screen].InUse() ? &screens_[screen] : nullptr;
}

// With kAnySlot the lowest free slot is taken. A slot can be named only from kFirstExplicitSlot
// up, and if it is taken the result is -1 rather than another slot.
int32_t OffScreenRenderer::CreateScreen(int32_t width, int32_t height, uint32_t slot) {
  if (width <= 0 || height <= 0) return -1;
  Lock a(lockA_);
  Lock b(lockB_);
  int32_t taken = -1;
  if (slot == kAnySlot) {
    for (uint32_t i = 0; i < kScreenCount && taken < 0; ++i) {
      if (!screens_[i].InUse()) taken = static_cast<int32_t>(i);
    }
  } else if (slot >= kFirstExplicitSlot && slot < kScreenCount && !screens_[slot].InUse()) {
    taken = static_cast<int32_t>(slot);
  }
  if (taken < 0) return -1;
  Screen& screen = screens_[taken];
  if (!screen.Setup(width, height)) {
    // Setup may have made some of the resources and has already marked the slot as created; this
    // frees both.
    screen.Release();
    return -1;
  }
  return taken;
}

void OffScreenRenderer::ReleaseScreen(uint32_t screen) {
  Lock a(lockA_);
  Lock b(lockB_);
  // Only a request: the next PrepareScreens first resets the characters' off-screen modes, which
  // needs the list, and then frees the resources.
  if (Screen* found = InUse(screen)) found->releaseRequested = 1;
}

bool OffScreenRenderer::AddChara(uint32_t screen, chara::Actor* actor) {
  Lock a(lockA_);
  Lock b(lockB_);
  Screen* found = InUse(screen);
  if (found == nullptr || actor == nullptr) return false;
  // An actor is listed once per screen, or it would be drawn twice; a second call returns false.
  for (const chara::Actor* listed : found->drawList) {
    if (listed == actor) return false;
  }
  found->drawList.PushBack(actor);
  // The mode and variant belong to the screen and not to the actor, so this also changes how
  // actors already listed here are drawn.
  found->drawMode = kDrawModeActor;
  found->variant = 0;
  return true;
}

// The lists hold plain pointers that later calls read through, so an actor has to be removed here
// before it is destroyed. Screens of every state are searched.
void OffScreenRenderer::RemoveChara(const chara::Actor* actor) {
  Lock a(lockA_);
  Lock b(lockB_);
  for (Screen& screen : screens_) {
    for (chara::Actor** it = screen.drawList.begin(); it != screen.drawList.end();) {
      // Erase returns the element after the removed one, so the iterator must not advance as well,
      // or that element would be skipped.
      it = *it == actor ? screen.drawList.Erase(it) : it + 1;
    }
  }
}

// The angles are in radians, like the defaults, and are taken relative to the camera in
// KeyLightDirection.
bool OffScreenRenderer::SetLightAngle(uint32_t screen, float elevation, float azimuth, float time, int32_t easing) {
  Lock a(lockA_);
  Lock b(lockB_);
  Screen* found = InUse(screen);
  if (found == nullptr) return false;
  StartTween(found->lightAngle, vrx::Vector2{elevation, azimuth}, time, easing);
  return true;
}

bool OffScreenRenderer::ResetLightAngle(uint32_t screen) {
  Lock a(lockA_);
  Lock b(lockB_);
  Screen* found = InUse(screen);
  if (found == nullptr) return false;
  found->lightAngle.Set(kDefaultLightAngle);
  return true;
}

// Reads only the first three floats; the light's alpha is ignored.
bool OffScreenRenderer::SetLightColor(uint32_t screen, const float* rgba, float time, int32_t easing) {
  Lock a(lockA_);
  Lock b(lockB_);
  Screen* found = InUse(screen);
  if (found == nullptr || rgba == nullptr) return false;
  StartTween(found->lightColor, vmath::Vector3(rgba[0], rgba[1], rgba[2]), time, easing);
  return true;
}

void OffScreenRenderer::PauseScreen(uint32_t screen) {
  Lock a(lockA_);
  Lock b(lockB_);
  // Accepts a free slot too, but the flag is lost there because Setup clears it. A paused screen
  // keeps its last image, as Render skips it.
  if (screen < kScreenCount) screens_[screen].paused = 1;
}

void OffScreenRenderer::ResumeScreen(uint32_t screen) {
  Lock a(lockA_);
  Lock b(lockB_);
  if (screen < kScreenCount) screens_[screen].paused = 0;
}

OffScreenRenderer::ScreenTexture OffScreenRenderer::GetScreenTexture(uint32_t screen) {
  Lock a(lockA_);
  Lock b(lockB_);
  ScreenTexture result;
  const Screen* found = InUse(screen);
  if (found == nullptr) return result;
  // The full size and not the drawn one: the last pass of RenderScreen stretches the picture over
  // the whole target, so a user need not know the scale.
  result.width = static_cast<float>(found->width);
  result.height = static_cast<float>(found->height);
  result.texture = found->target != nullptr ? found->target->GetTexture() : nullptr;
  return result;
}

bool OffScreenRenderer::IsCharaIdInUse(int32_t charaId) {
  Lock a(lockA_);
  Lock b(lockB_);
  for (const Screen& screen : screens_) {
    for (const chara::Actor* listed : screen.drawList) {
      if (static_cast<int32_t>(listed->chrId) == charaId) return true;
    }
  }
  return false;
}

bool OffScreenRenderer::ScreenListsCharaId(uint32_t screen, int32_t charaId) {
  Lock a(lockA_);
  Lock b(lockB_);
  if (screen >= kScreenCount) return false;
  for (const chara::Actor* listed : screens_[screen].drawList) {
    if (static_cast<int32_t>(listed->chrId) == charaId) return true;
  }
  return false;
}

// Returns the lowest index when the actor is on several screens.
int32_t OffScreenRenderer::FindScreenOfChara(const chara::Actor* actor) {
  Lock a(lockA_);
  Lock b(lockB_);
  for (uint32_t i = 0; i < kScreenCount; ++i) {
    for (const chara::Actor* listed : screens_[i].drawList) {
      if (listed == actor) return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t OffScreenRenderer::FindScreenOfCharaInMode(const chara::Actor* actor, int32_t mode) {
  Lock a(lockA_);
  Lock b(lockB_);
  for (uint32_t i = 0; i < kScreenCount; ++i) {
    if (screens_[i].drawMode != mode) continue;
    for (const chara::Actor* listed : screens_[i].drawList) {
      if (listed == actor) return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void OffScreenRenderer::SetClearColor(uint32_t screen, const float* rgba) {
  Lock a(lockA_);
  Lock b(lockB_);
  Screen* found = InUse(screen);
  if (found != nullptr && rgba != nullptr) found->clearColor = vmath::Vector4(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// A paused screen does not count as a user, but only once a PrepareScreens has seen the pause.
// Testing the pause flag itself would report an actor as unused while a frame prepared before the
// pause may still draw it.
bool OffScreenRenderer::IsCharaUnused(const chara::Actor* actor) {
  Lock a(lockA_);
  Lock b(lockB_);
  for (const Screen& screen : screens_) {
    if (screen.pausedSeen.load() != 0) continue;
    for (const chara::Actor* listed : screen.drawList) {
      if (listed == actor) return false;
    }
  }
  return true;
}

void OffScreenRenderer::SetResolutionScale(uint32_t screen, float scale, float budget) {
  Lock a(lockA_);
  Lock b(lockB_);
  Screen* found = InUse(screen);
  if (found == nullptr) return;
  // Without a main full width the main view gives no ratio: no reduction.
  float ratio = 1.0f;
  if (mainResolution_ != nullptr && mainResolution_->baseWidth != 0) {
    ratio = static_cast<float>(mainResolution_->minimumWidth) / static_cast<float>(mainResolution_->baseWidth);
  }
  // Blends between the main view's smallest ratio and 1. With a main minimum of 960 of 1920 the
  // ratio is 0.5, so a scale of 0.5 gives 0.5 * 0.5 + 0.5 = 0.75 and an 800 wide screen may shrink
  // to 600. A scale of 1 allows no reduction, 0 as much as the main view.
  const float m = std::clamp(scale, 0.0f, 1.0f) * (1.0f - ratio) + ratio;
  found->resolution.minimumWidth = static_cast<uint32_t>(static_cast<float>(found->width) * m);
  found->resolution.minimumHeight = static_cast<uint32_t>(static_cast<float>(found->height) * m);
  found->resolution.frameBudget = budget;
}

void OffScreenRenderer::SetRenderScale(uint32_t screen, float scale, float second) {
  Lock a(lockA_);
  Lock b(lockB_);
  if (Screen* found = InUse(screen)) {
    // Reaches the drawing at the next PrepareScreen, which copies it into effectiveScale, so the
    // scale cannot change between preparing and drawing.
    found->renderScale = scale;
    found->renderSecond = second;
  }
}

void OffScreenRenderer::SetOptions(uint32_t screen, uint32_t bits, bool on) {
  Lock a(lockA_);
  Lock b(lockB_);
  if (Screen* found = InUse(screen)) found->options = on ? (found->options | bits) : (found->options & ~bits);
}

void OffScreenRenderer::ReleaseAllScreens() {
  Lock a(lockA_);
  Lock b(lockB_);
  // Frees at once, without waiting for PrepareScreens and without touching the actors' off-screen
  // modes.
  for (Screen& screen : screens_) screen.Release();
}

void OffScreenRenderer::SetMainResolution(const DynamicResolution* resolution) {
  Lock a(lockA_);
  Lock b(lockB_);
  // Keeps the pointer and reads it at each SetResolutionScale, so the object must outlive its use
  // here. Null is allowed and means no reduction.
  mainResolution_ = resolution;
}

void OffScreenRenderer::SetDefaultEnvironment(vrx::Texture* texture) {
  Lock a(lockA_);
  Lock b(lockB_);
  defaultEnvironment_ = texture;
}

void OffScreenRenderer::AssignEffectCameras(vrx::vfx::Manager& effects) {
  Lock a(lockA_);
  Lock b(lockB_);
  // Screen i uses effect camera i + 1, which leaves camera 0 alone and matches the effect layers
  // from 100 * (i + 1) that RenderScreen draws. The effects get the address of the screen's own
  // camera and so follow its changes.
  for (uint32_t i = 0; i < kScreenCount; ++i) effects.SetCamera(i + 1, &screens_[i].camera);
}

// ---- The render flow ----

OffScreenRenderer::Impl::~Impl() { Finalize(); }

// On failure it returns false without undoing what was made; Finalize, which the destructor also
// calls, frees it.
bool OffScreenRenderer::Impl::Initialize() {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  InitParam param;
  param.lightCapacity = kLightCapacity;
  param.shadow.cascadeWidth = 0;
  param.shadow.cascadeHeight = 0;
  param.shadow.splitCount = kShadowSplitCount;
  RenderFlow::Initialize(param);

  const uint8_t zeros[kLightIndexBytes] = {};
  vrx::GPUBufferDesc lightIndex;
  lightIndex.size = kLightIndexBytes;
  lightIndex.stride = 4;
  lightIndex.shaderResource = 1;
  lightIndex.structured = 1;
  lightIndexBuffer_ = device->CreateGPUBuffer(lightIndex, zeros, {});
  // The device makes textures with data of 4-byte texels only: the two floats are cleared in.
  vrx::RenderTargetDesc exposure;
  exposure.format = vrx::RenderDataFormat::R32G32_FLOAT;
  exposure.width = exposure.height = 1;
  exposure.arraySize = exposure.mipLevels = 1;
  exposureTarget_ = device->CreateRenderTarget(exposure);
  vrx::Renderer* renderer = device->GetImmediateRenderer();
  if (exposureTarget_ != nullptr && renderer != nullptr) {
    // An exposure of 1 that no later step adapts, so a screen's brightness does not follow the
    // luminance of the main scene.
    renderer->ClearRenderTarget(exposureTarget_, vmath::Vector4(1.0f, 1.0f, 0.0f, 0.0f), 0);
  }

  vrx::BufferDesc vertexDesc;
  vertexDesc.size = kEdgeFadeVertexCount * kEdgeFadeVertexFloats * sizeof(float);
  vertexDesc.stride = kEdgeFadeVertexFloats * sizeof(float);
  float vertices[kEdgeFadeVertexCount * kEdgeFadeVertexFloats];
  bool made = lightIndexBuffer_ != nullptr && exposureTarget_ != nullptr && renderer != nullptr;
  for (uint32_t i = 0; i < kEdgeFadeMeshCount; ++i) {
    // The index encodes the fades: 2 for the right side instead of the left, plus 1 for the
    // bottom. EdgeFadeMeshOf computes the same numbers, so the two must change together.
    BuildEdgeFadeVertices(i >= 2, (i & 1) != 0, vertices);
    edgeFadeMeshes_[i] = device->CreateVertexBuffer(vertexDesc, vertices);
    made &= edgeFadeMeshes_[i] != nullptr;
  }
  uint16_t indices[kEdgeFadeIndexCount];
  BuildEdgeFadeIndices(indices);
  vrx::BufferDesc indexDesc;
  indexDesc.size = sizeof(indices);
  indexDesc.stride = sizeof(uint16_t);
  edgeFadeIndices_ = device->CreateIndexBuffer(indexDesc, indices);
  {
    // Starts with each slot free; a screen created before this call is lost.
    Lock a(owner_.lockA_);
    Lock b(owner_.lockB_);
    for (Screen& screen : owner_.screens_) screen.Release();
  }
  return made && edgeFadeIndices_ != nullptr;
}

// Can run twice, by a direct call and again from the destructor, because the released pointers are
// cleared.
void OffScreenRenderer::Impl::Finalize() {
  RenderFlow::Finalize();
  ReleaseResource(lightIndexBuffer_);
  ReleaseResource(exposureTarget_);
  owner_.ReleaseAllScreens();
  for (vrx::VertexBuffer*& mesh : edgeFadeMeshes_) ReleaseResource(mesh);
  ReleaseResource(edgeFadeIndices_);
}

// Writes 3 columns of 8 vertices, 24 in all, so out needs room for 24 * kEdgeFadeVertexFloats
// floats. The fade comes from interpolating alpha: it is 0 on the outer edge of the faded side
// column and 1 at its inner border, a quarter of the width in. The bottom strip from y = -1 to
// -0.91 does the same over 4.5 percent of the height.
void OffScreenRenderer::Impl::BuildEdgeFadeVertices(bool rightFade, bool bottomFade, float* out) {
  static constexpr float kBorders[4] = {0.0f, 0.25f, 0.75f, 1.0f};
  // Per column: the main quad above y = -0.91, then the strip below it.
  static constexpr float kRows[8][2] = {{-0.91f, 0.955f}, {-0.91f, 0.955f}, {1.0f, 0.0f},       {1.0f, 0.0f},
                                        {-1.0f, 1.0f},    {-1.0f, 1.0f},    {-0.91f, 0.955f}, {-0.91f, 0.955f}};
  for (uint32_t column = 0; column < 3; ++column) {
    for (uint32_t corner = 0; corner < 8; ++corner) {
      const bool right = (corner & 1) != 0;
      // Odd corners lie on a column's right border: column 1 runs from u = 0.25 to 0.75, which is
      // x = -0.5 to 0.5.
      const float u = kBorders[column + (right ? 1 : 0)];
      float alpha = 1.0f;
      if (!rightFade && column == 0 && !right) alpha = 0.0f;
      if (rightFade && column == 2 && right) alpha = 0.0f;
      // Exact comparison works because -1 is copied from the table and never calculated.
      if (bottomFade && kRows[corner][0] == -1.0f) alpha = 0.0f;
      float* vertex = out + (column * 8 + corner) * kEdgeFadeVertexFloats;
      vertex[0] = 2.0f * u - 1.0f;
      vertex[1] = kRows[corner][0];
      vertex[2] = u;
      vertex[3] = kRows[corner][1];
      vertex[4] = alpha;
    }
  }
}

// Two quads of two triangles per column, 36 indices in all. Each column adds 8, so column 1 begins
// with 8, 9, 10, 10, 9, 11.
void OffScreenRenderer::Impl::BuildEdgeFadeIndices(uint16_t* out) {
  static constexpr uint16_t kQuad[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  for (uint16_t column = 0; column < 3; ++column) {
    for (uint32_t i = 0; i < 12; ++i) out[column * 12 + i] = static_cast<uint16_t>(column * 8 + kQuad[i]);
  }
}


// Paused screens are advanced too, so a fade or camera move goes on unseen and may be finished
// when the screen resumes.
void OffScreenRenderer::Impl::Update(float dt) {
  Lock a(owner_.lockA_);
  for (Screen& screen : owner_.screens_) {
    if (!screen.InUse()) continue;
    screen.lightAngle.Update(dt);
    screen.lightColor.Update(dt);
    screen.UpdateCamera(dt);
  }
}

// Differs from AddChara in the mode: GatherScreen then draws the actor's subChara instead of the
// actor itself. The variant applies to the whole screen and picks its edge fade and occlusion
// light, so the last actor added decides it.
bool OffScreenRenderer::Impl::AddCharaActor(uint32_t screen, chara::Actor* actor, int32_t variant) {
  Lock a(owner_.lockA_);
  Lock b(owner_.lockB_);
  Screen* found = owner_.InUse(screen);
  if (found == nullptr || actor == nullptr) return false;
  for (const chara::Actor* listed : found->drawList) {
    if (listed == actor) return false;
  }
  found->drawList.PushBack(actor);
  found->drawMode = kDrawModeChara;
  found->variant = variant;
  actor->offScreenMode[1] = 0;
  actor->SetOffScreenMode(variant);
  return true;
}

// The pointer is used after the locks are dropped. UpdateCamera overwrites the eye, target, up
// vector and field of view in each Update unless kOptionDirectCamera is set.
vrx::Camera* OffScreenRenderer::Impl::GetCamera(uint32_t screen) {
  Lock a(owner_.lockA_);
  Lock b(owner_.lockB_);
  Screen* found = owner_.InUse(screen);
  return found != nullptr ? &found->camera : nullptr;
}

camera::Controller* OffScreenRenderer::Impl::GetCameraController(uint32_t screen) {
  Lock a(owner_.lockA_);
  Lock b(owner_.lockB_);
  Screen* found = owner_.InUse(screen);
  return found != nullptr ? &found->controller : nullptr;
}

// Compares ids and not pointers, so another actor with the same id on a second screen also counts.
bool OffScreenRenderer::Impl::IsCharaIdListedInChara(const Screen& releasing, int32_t charaId) const {
  for (const Screen& other : owner_.screens_) {
    if (&other == &releasing || other.drawMode != kDrawModeChara) continue;
    for (const chara::Actor* listed : other.drawList) {
      if (static_cast<int32_t>(listed->chrId) == charaId) return true;
    }
  }
  return false;
}

// Turns the elevation and azimuth into a direction that follows the camera, so a character stays
// lit from the same side of the picture. With the camera's z axis at (0, 0, 1), an elevation of 55
// degrees and no azimuth give (0, 0.819, 0.574); an azimuth of 90 degrees turns that to (0.574,
// 0.819, 0).
vmath::Vector3 OffScreenRenderer::Impl::KeyLightDirection(float elevation, float azimuth,
                                                          const vmath::Matrix4& inverseView) {
  const vmath::Vector4& z = inverseView.col[2];
  // The absolute value keeps the light on the camera's side when the elevation passes 90 degrees.
  const float spread = std::fabs(std::cos(elevation));
  const vmath::Vector3 d = vmath::Normalize(vmath::Vector3(z.x * spread, std::sin(elevation), z.z * spread));
  // Turned about y by the azimuth.
  const float c = std::cos(azimuth);
  const float s = std::sin(azimuth);
  return vmath::Vector3(d.x * c + d.z * s, d.y, -d.x * s + d.z * c);
}

float OffScreenRenderer::Impl::OcclusionLightX(int32_t variant) {
  return variant == 1 || variant == 3 || variant == 5 ? -0.5f : 0.5f;
}

// Variant 0 has no fade and gives -1, which selects the plain composite. Variant 2 gives 0 (left),
// 3 gives 2 (right), 5 gives 3 (right and bottom) and 6 gives 1 (left and bottom).
int32_t OffScreenRenderer::Impl::EdgeFadeMeshOf(int32_t variant) {
  if (variant == 0) return -1;
  const bool right = variant == 1 || variant == 3 || variant == 5;
  const bool bottom = variant == 5 || variant == 6;
  return (right ? 2 : 0) + (bottom ? 1 : 0);
}

// Has to run before Render in a frame: it alone sets the active flags and the count that Render
// goes by, so a screen created in between is first drawn a frame later.
void OffScreenRenderer::Impl::PrepareScreens(vrx::Renderer* renderer) {
  Lock a(owner_.lockA_);
  activeCount_ = 0;
  for (Screen& screen : owner_.screens_) {
    if (screen.releaseRequested != 0) {
      if (screen.drawMode == kDrawModeChara) {
        for (chara::Actor* listed : screen.drawList) {
          // The mode is reset only for a character that no other screen of this mode lists, since
          // that screen still needs it.
          if (!IsCharaIdListedInChara(screen, static_cast<int32_t>(listed->chrId))) listed->SetOffScreenMode(0);
        }
      }
      screen.Release();
    }
    if (screen.InUse()) screen.active = 1;
    if (screen.active != 0) ++activeCount_;
  }
  if (activeCount_ == 0) return;
  ClearElements();
  Prepare(renderer);
  for (Screen& screen : owner_.screens_) {
    if (screen.active == 0) continue;
    // Publishes the pause that this frame goes by; IsCharaUnused reads it.
    screen.pausedSeen.store(screen.paused);
    if (screen.paused != 0 || (screen.drawList.GetCount() == 0 && screen.modelList.GetCount() == 0)) continue;
    PrepareScreen(renderer, screen);
  }
}

void OffScreenRenderer::Impl::PrepareScreen(vrx::Renderer* renderer, Screen& screen) {
  // Must come before DrawnScale, which multiplies by it. Everything prepared below uses this one
  // scale.
  screen.effectiveScale = screen.renderScale;
  const float scale = screen.DrawnScale();
  const vmath::Vector3 keyLight = KeyLightDirection(screen.lightAngle.current.x, screen.lightAngle.current.y,
                                                    vmath::Inverse(screen.camera.view));
  accumulator_.lightDirection[0] = keyLight.x;
  accumulator_.lightDirection[1] = keyLight.y;
  accumulator_.lightDirection[2] = keyLight.z;
  accumulator_.lightDirection[3] = 0.0f;
  GatherScreen(renderer, screen);
  WriteSceneConstants(screen, keyLight, scale);
  if (renderer != nullptr && screen.sceneConstants != nullptr) {
    screen.sceneConstants->Update(renderer, screen.sceneFloats);
  }
  const vmath::Vector3 occlusionLight(OcclusionLightX(screen.variant), -1.0f, -1.0f);
  if (screen.occlusion != nullptr) {
    // A squared distance, so changes below 0.1 are ignored. Going from one side to the other moves
    // x by 1 and marks the constants, while an unchanged variant costs no rewrite.
    if (vmath::LengthSqr(screen.occlusion->lightVector - occlusionLight) > 0.01f) {
      screen.occlusion->lightVector = occlusionLight;
      screen.occlusion->MarkConstantsDirty();
    }
  }
  if (renderer != nullptr) {
    if (screen.outline != nullptr) {
      screen.outline->UpdateConstants(renderer, static_cast<uint32_t>(screen.width),
                                      static_cast<uint32_t>(screen.height), 1920, 1080, scale, scale);
    }
    if (screen.occlusion != nullptr) screen.occlusion->UpdateConstants(renderer, screen.camera, scale, scale);
    if (screen.quad != nullptr) vrx::SetFullScreenQuadScale(screen.quad, renderer, scale, scale);
  }
  // Only the edge fade pass reads these constants, and variant 0 does not use it.
  if (screen.variant != 0 && renderer != nullptr && screen.scaleConstants != nullptr) {
    const float scaleFloats[4] = {scale, scale, 0.0f, 0.0f};
    screen.scaleConstants->Update(renderer, scaleFloats);
  }
}

// Rebuilds the screen's batch from nothing each frame: clear, add the instances, build the draw
// list, then upload. The upload comes last because it sends what the earlier steps made.
void OffScreenRenderer::Impl::GatherScreen(vrx::Renderer* renderer, Screen& screen) {
  accumulator_.Clear();
  accumulator_.camera = &screen.camera;
  accumulator_.meshBatch = screen.batch;
  if (screen.batch == nullptr) return;
  screen.batch->Clear();
  if (screen.drawMode == kDrawModeChara) {
    // A chara is drawn through its off-screen double.
    for (chara::Actor* listed : screen.drawList) {
      chara::Actor* double_ = listed->subChara;
      // A character still loading, or without a double or a model, is left out and appears by
      // itself in a later frame.
      if (!listed->loaded.load() || double_ == nullptr || double_->modelInstance == nullptr) continue;
      screen.batch->AddModelInstance(double_->modelInstance);
    }
  } else {
    for (chara::Actor* listed : screen.drawList) listed->Accumulate(&accumulator_);
  }
  for (vrx::ModelInstance* model : screen.modelList) screen.batch->AddModelInstance(model);
  screen.batch->BuildDrawList();
  if (renderer != nullptr) screen.batch->UpdateGPUBuffer(renderer);
}

void OffScreenRenderer::Impl::WriteSceneConstants(Screen& screen, const vmath::Vector3& keyLight, float scale) {
  namespace fc = frame_constants;
  float* out = screen.sceneFloats;
  // Starts from a copy of the field's constants, or from zeros without a field, and overwrites
  // what differs for a screen. A value not written below therefore carries the field's setting,
  // and each override has to follow the copy.
  const float* field = fieldRenderer_ != nullptr ? fieldRenderer_->GetFrameConstantsCopy() : nullptr;
  if (field != nullptr) {
    std::memcpy(out, field, kSceneConstantBytes);
  } else {
    std::memset(out, 0, kSceneConstantBytes);
  }
  const vrx::Camera& camera = screen.camera;
  StoreTransposed(camera.view, out + fc::kView);
  StoreTransposed(vmath::Inverse(camera.view), out + fc::kInverseView);
  StoreTransposed(camera.projection, out + fc::kProjection);
  StoreTransposed(vmath::Inverse(camera.projection), out + fc::kInverseProjection);
  StoreTransposed(camera.viewProjection, out + fc::kViewProjection);
  StoreTransposed(vmath::Inverse(camera.viewProjection), out + fc::kInverseViewProjection);
  int32_t drawnWidth = 0;
  int32_t drawnHeight = 0;
  screen.DrawnSize(&drawnWidth, &drawnHeight);
  // The drawn size in pixels and its reciprocals, not the full target size, because the viewport
  // covers only that part. SafeReciprocal covers a scale so small that a side rounds down to 0.
  out[fc::kViewSize + 0] = static_cast<float>(drawnWidth);
  out[fc::kViewSize + 1] = static_cast<float>(drawnHeight);
  out[fc::kViewSize + 2] = SafeReciprocal(static_cast<float>(drawnWidth));
  out[fc::kViewSize + 3] = SafeReciprocal(static_cast<float>(drawnHeight));
  const vmath::Vector3& color = screen.lightColor.current;
  const float colorFloats[3] = {color.x, color.y, color.z};
  std::memcpy(out + fc::kLightColor, colorFloats, sizeof colorFloats);
  const float lightFloats[3] = {kFixedLightDirection.x, kFixedLightDirection.y, kFixedLightDirection.z};
  std::memcpy(out + fc::kLightDirection, lightFloats, sizeof lightFloats);
  // The field's cluster scale, fog and probe count came in with the copy; zero keeps the map's
  // values out of the screen.
  out[fc::kClusterTileScale + 0] = 0.0f;
  out[fc::kClusterTileScale + 1] = 0.0f;
  out[fc::kFogIntensity] = 0.0f;
  out[fc::kProbeCount] = 0.0f;
  std::memcpy(out + fc::kSphericalHarmonics, kFixedHarmonics, sizeof kFixedHarmonics);
  const float keyFloats[3] = {keyLight.x, keyLight.y, keyLight.z};
  std::memcpy(out + fc::kSunDirection, keyFloats, sizeof keyFloats);
  out[fc::kRenderScale + 0] = scale;
  out[fc::kRenderScale + 1] = scale;
  // Replaces the field's cascade data: the three split distances become -1 and all four matrices,
  // 16 floats each, the camera's own view-projection.
  for (uint32_t i = 0; i < 3; ++i) out[fc::kSplitFar + i] = -1.0f;
  for (uint32_t i = 0; i < 4; ++i) StoreTransposed(camera.viewProjection, out + fc::kSplitMatrices + i * 16);
}

void OffScreenRenderer::Impl::Render(vrx::Renderer* renderer) {
  if (renderer == nullptr) return;
  Lock b(owner_.lockB_);
  // With no active screen nothing was prepared either, so no GPU state is touched.
  if (activeCount_ == 0) return;
  vrx::ScopedMarker marker(renderer, "OffScreen");
  for (uint32_t i = 0; i < kScreenCount; ++i) {
    Screen& screen = owner_.screens_[i];
    // Reads the pause flag itself, so a pause set after preparation already stops this frame's
    // drawing.
    if (screen.active != 0 && screen.paused == 0) RenderScreen(renderer, i, screen);
  }
}

void OffScreenRenderer::Impl::BindSceneResources(vrx::Renderer* renderer) {
  if (fieldRenderer_ != nullptr) fieldRenderer_->BindCommonResources(renderer, nullptr, nullptr, nullptr, nullptr);
  // Has to follow the field's bindings, so that the flow's own light index list and fixed exposure
  // are the ones left in slots 12 and 25.
  renderer->SetVSResource(12, lightIndexBuffer_);
  renderer->SetPSResource(12, lightIndexBuffer_);
  renderer->SetPSResource(25, GetExposureTexture());
}

// Pass 0 uses the material's opaque entry, the others the transparent one. Afterwards the first
// unbindCount pixel slots are emptied; 26 covers slots 0 to 25 and so the exposure too, which is
// why BindSceneResources runs again before the transparent pass.
void OffScreenRenderer::Impl::DrawBatchPass(vrx::Renderer* renderer, Screen& screen, uint32_t pass,
                                            uint32_t unbindCount) {
  if (screen.batch != nullptr) {
    renderer->SetPSResource(scene_pass::kSlotLightData, GetLightBuffer());
    renderer->SetPSSampler(kShadowSamplerSlot, GetShadowSampler());
    renderer->SetPSSampler(kWrapSamplerSlot, GetWrapSampler());
    renderer->SetPSSampler(kClampSamplerSlot, GetClampSampler());
    renderer->SetPSResource(scene_pass::kSlotEnvironment, environmentTexture);
    if (shadow_ != nullptr && shadow_->GetCascadeMap() != nullptr) {
      renderer->SetPSResource(scene_pass::kSlotShadowMap, shadow_->GetCascadeMap()->GetTexture());
    }
    vrx::MeshDrawContext context;
    context.renderer = renderer;
    context.pass = pass == 0 ? vrx::Material::kEntryOpaque : vrx::Material::kEntryTransparent;
    context.subPass = pass;
    screen.batch->Draw(context, 0, 15, 1);
  }
  UnbindPixelTextures(renderer, 0, unbindCount);
}

// Reads the screen's target and writes colorA, with the alpha faded at the edges that the variant
// names. Variant 0 takes the binary alpha shader and the ordinary quad.
void OffScreenRenderer::Impl::RenderEdgeComposite(vrx::Renderer* renderer, Screen& screen, vrx::RenderTarget* colorA,
                                                  int32_t width, int32_t height) {
  const int32_t mesh = EdgeFadeMeshOf(screen.variant);
  if (mesh < 0) {
    BeginFullScreenPass(renderer, colorA, Manager::kPostBinaryAlpha, width, height);
  } else {
    BeginFullScreenPassTargets(renderer, &colorA, 1, Manager::kPostPopupFace, Manager::kVertexPopupFace, width,
                               height);
  }
  renderer->SetPSSampler(0, 0);
  renderer->SetPSResource(0, screen.target->GetTexture());
  if (mesh < 0) {
    DrawFullScreenQuad(renderer, screen.quad);
    return;
  }
  // One buffer as two streams: position and texture coordinates, then alpha.
  vrx::VertexBuffer* streams[2] = {edgeFadeMeshes_[mesh], edgeFadeMeshes_[mesh]};
  const uint32_t strides[2] = {kEdgeFadeStride, kEdgeFadeStride};
  const uint32_t offsets[2] = {0, kEdgeFadeAlphaOffset};
  renderer->SetVertexBuffers(2, streams, strides, offsets);
  renderer->SetIndexBuffer(edgeFadeIndices_);
  // The fade meshes are built once and never rescaled, unlike the quad that PrepareScreen fits to
  // the scale, so the scale is passed as constants.
  renderer->SetPSConstantBuffer(2, screen.scaleConstants);
  renderer->SetPrimitiveTopology(scene_pass::kTriangleList);
  renderer->DrawIndexed(kEdgeFadeIndexCount, 0, 0);
}

// The picture moves back and forth between the screen's target and a pooled colour image, because
// a pass cannot read the image it writes. Geometry goes to the target, the outline to the colour
// image, the face shadow and transparent passes to the target, the edge composite to the colour
// image and the anti-aliasing back to the target. Two copies then stretch the drawn part to full
// size. A pass added or removed must keep this alternation, so that the last one ends in the
// target.
void OffScreenRenderer::Impl::RenderScreen(vrx::Renderer* renderer, uint32_t index, Screen& screen) {
  Manager* graphics = Manager::GetInstance();
  if (graphics == nullptr || screen.target == nullptr || screen.quad == nullptr) return;
  const float scale = screen.DrawnScale();
  int32_t drawnWidth = 0;
  int32_t drawnHeight = 0;
  screen.DrawnSize(&drawnWidth, &drawnHeight);
  // 1. The directional shadow of the screen's charas.
  if (lights_ != nullptr && !lights_->directionalLights.IsEmpty() && shadow_ != nullptr) {
    shadow_->Render(renderer, screen.batch);
  }
  // 2. The pooled targets at the full size.
  PooledRenderTarget* color = graphics->AcquireRenderTarget(kColorFormat, screen.width, screen.height, false);
  PooledRenderTarget* depth = graphics->AcquireRenderTarget(kDepthFormat, screen.width, screen.height, true);
  PooledRenderTarget* gbuffers[3] = {};
  for (uint32_t i = 0; i < 3; ++i) {
    gbuffers[i] = graphics->AcquireRenderTarget(kGBufferFormats[i], screen.width, screen.height, false);
  }
  // Collected in one list so that the targets acquired can be given back at the end even when
  // another is missing.
  PooledRenderTarget* taken[] = {gbuffers[0], gbuffers[1], gbuffers[2], color, depth};
  bool complete = true;
  for (PooledRenderTarget* entry : taken) complete = complete && entry != nullptr;
  // Without every target the screen keeps its last image this frame.
  if (complete) {
    const vmath::Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    for (PooledRenderTarget* entry : {gbuffers[0], gbuffers[1], gbuffers[2], color}) {
      renderer->ClearRenderTarget(entry->target, zero, 0);
    }
    renderer->ClearRenderTarget(screen.target, zero, 0);
    // 3. The charas are lit by the common cube, not by the field's probes.
    environmentTexture = owner_.defaultEnvironment_;
    renderer->ClearDepthStencil(depth->target, 0.0f, 0, 1, 0);
    renderer->ClearRenderTarget(screen.target, screen.clearColor, 0);
    // The draws below read slot 0 for the camera and lights, so this screen's constants take the
    // place of the main view's.
    renderer->SetVSConstantBuffer(0, screen.sceneConstants);
    renderer->SetPSConstantBuffer(0, screen.sceneConstants);
    vrx::RenderTarget* colorA = color->target;
    vrx::Texture* depthTexture = depth->target->GetTexture();
    vrx::Texture* g1 = gbuffers[0]->target->GetTexture();
    vrx::Texture* g2 = gbuffers[1]->target->GetTexture();
    vrx::Texture* g3 = gbuffers[2]->target->GetTexture();
    // 4. The geometry pass.
    vrx::RenderTarget* geometry[4] = {screen.target, gbuffers[0]->target, gbuffers[1]->target, gbuffers[2]->target};
    renderer->SetRenderTargets(4, geometry, depth->target, false, nullptr, 0);
    // Only the top left part of the full-size targets is drawn; the later passes get the same
    // scale to read no further.
    renderer->SetViewport(0, 0, drawnWidth, drawnHeight);
    BindSceneResources(renderer);
    DrawBatchPass(renderer, screen, 0, 26);
    // 5. and 6.
    if (screen.outline != nullptr) {
      screen.outline->RenderOutline(renderer, colorA, screen.target->GetTexture(), depthTexture, g1, g2, g3, scale,
                                    scale);
    }
    if (screen.occlusion != nullptr) {
      screen.occlusion->RenderFaceShadow(renderer, screen.target, colorA->GetTexture(), depth->target, g1, g3, scale,
                                         scale);
    }
    // 7. The transparent passes over the same targets, and the outline geometry when asked for.
    renderer->SetRenderTargets(4, geometry, depth->target, false, nullptr, 0);
    // The outline and face shadow passes drew with targets of their own and the first geometry
    // pass emptied the texture slots, so the viewport and the scene resources are set again.
    renderer->SetViewport(0, 0, drawnWidth, drawnHeight);
    BindSceneResources(renderer);
    DrawBatchPass(renderer, screen, 1, 26);
    if (accumulator_.outline != 0) {
      DrawBatchPass(renderer, screen, 8, 18);
      DrawBatchPass(renderer, screen, 9, 18);
    }
    // 8. The screen's effect and UI layers.
    vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
    // Each screen has its own block of effect layers: index 2 draws 300, 310, 330 and 325, then
    // its UI layer 502, and last 320, which lies over the UI.
    const int32_t layer = 100 * static_cast<int32_t>(index + 1);
    vrx::Texture* black = device != nullptr ? device->GetBlackTexture() : nullptr;
    vrx::Texture* white = device != nullptr ? device->GetWhiteTexture() : nullptr;
    if (fieldRenderer_ != nullptr) {
      for (int32_t offset : {0, 10, 30, 25}) fieldRenderer_->RenderEffectLayer(layer + offset, renderer, black, white, black);
    }
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
      ui->DrawRenderLayer(renderer, 500 + static_cast<int32_t>(index));
    }
    if (fieldRenderer_ != nullptr) fieldRenderer_->RenderEffectLayer(layer + 20, renderer, black, white, black);
    // 9. to 12.
    RenderEdgeComposite(renderer, screen, colorA, drawnWidth, drawnHeight);
    if (screen.fxaa != nullptr) {
      screen.fxaa->Render(renderer, screen.target, colorA->GetTexture(), static_cast<uint32_t>(drawnWidth),
                          static_cast<uint32_t>(drawnHeight), scale, scale, true);
    }
    // Moves the result out of the target so that the next pass can write there. At 0.75 an 800 x
    // 600 screen has a picture of 600 x 450, which that pass stretches to the full 800 x 600.
    BeginFullScreenPass(renderer, colorA, Manager::kPostCopy, drawnWidth, drawnHeight);
    renderer->SetPSSampler(0, 0);
    renderer->SetPSResource(0, screen.target->GetTexture());
    DrawFullScreenQuad(renderer, screen.quad);
    BeginFullScreenPass(renderer, screen.target, Manager::kPostCopy, screen.width, screen.height);
    // Linear filtering is needed only when the picture is enlarged; at full scale texels map one
    // to one.
    renderer->SetPSSampler(0, scale < 1.0f ? kLinearClampSampler : 0);
    renderer->SetPSResource(0, colorA->GetTexture());
    DrawFullScreenQuad(renderer, screen.quad);
    // 13.
    if (fieldRenderer_ != nullptr) fieldRenderer_->UnbindCommonResources(renderer);
    // Leaves no pooled image or screen texture bound for reading when a later pass draws into it.
    UnbindPixelTextures(renderer, 0, 26);
  }
  // Also runs when a target was missing; without it the acquired ones would stay marked as taken
  // in the pool.
  for (PooledRenderTarget* entry : taken) {
    if (entry != nullptr) entry->inUse = false;
  }
}

}  // namespace tenvo::graphics
