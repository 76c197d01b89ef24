/*
 * Keeps a fixed set of off-screen slots, each with its own render target, camera, light colour,
 * clear colour and list of characters. CreateScreen claims a slot and returns its index, which the
 * other calls use to address it; the setters only store values, Update advances the light colours,
 * and Impl::Render later goes over the slots and draws those that are ready. Two locks guard the
 * slots. A method that needs both takes screenLock_ before parameterLock_, and new code has to
 * keep that order or two threads can block each other. Impl also owns the GPU resources shared by
 * the screens, such as the edge-fade meshes.
 */
#include "graphics/graphics_offscreen_renderer.h"

#include <algorithm>
#include <new>

#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "chara/chara_actor.h"
#include "core/vfx/vfx_manager.h"
#include "graphics/graphics_manager.h"

namespace tenvo::graphics {

OffScreenRenderer::OffScreenRenderer() : impl_(new Impl(*this)) {}

// The Impl goes first, while the locks and slots it reaches through its owner still exist, because
// its Finalize locks them and clears the screens. The loop after it then finds null targets.
OffScreenRenderer::~OffScreenRenderer() {
  delete impl_;
  for (Screen& screen : screens_) Clear(screen);
}

// Resetting the whole slot also sets active to 0, which is what marks it as free, and drops the
// character list. It takes no lock itself, so callers that share the slots must hold both.
void OffScreenRenderer::Clear(Screen& screen) {
  if (screen.target != nullptr) vrx::ReleaseGraphicsResource(screen.target);
  screen = Screen{};
}

// Returns null for an index out of range as well as for a free slot, so callers need one check
// only. The caller must hold screenLock_ while it uses the result, since the slot could otherwise
// be released meanwhile.
OffScreenRenderer::Screen* OffScreenRenderer::Find(int32_t screen) {
  if (screen < 0 || screen >= kScreenCount || screens_[screen].active == 0) return nullptr;
  return &screens_[screen];
}

// With slot -1 the first free slot from 0 upwards is taken, and this search may also hand out the
// explicit ones. A given slot must be at least kFirstExplicitSlot and free; an occupied one is
// refused with -1, not replaced.
int32_t OffScreenRenderer::CreateScreen(int32_t width, int32_t height, int32_t slot) {
  // Refusing sizes of 0 or less here also keeps the aspect division below from dividing by zero.
  if (width <= 0 || height <= 0) return -1;
  plat::ScopedLock screenGuard(screenLock_);
  int32_t taken = -1;
  if (slot == -1) {
    for (int32_t i = 0; i < kScreenCount && taken < 0; ++i) {
      if (screens_[i].active == 0) taken = i;
    }
  } else if (slot >= kFirstExplicitSlot && slot < kScreenCount && screens_[slot].active == 0) {
    taken = slot;
  }
  if (taken < 0) return -1;
  plat::ScopedLock parameterGuard(parameterLock_);
  Screen& screen = screens_[taken];
  Clear(screen);
  screen.active = 1;
  screen.width = width;
  screen.height = height;
  screen.camera.fov = 0.38397244f;  // 22 degrees
  screen.camera.nearClip = 0.1f;
  screen.camera.farClip = 100.0f;
  screen.camera.aspect = static_cast<float>(width) / static_cast<float>(height);
  screen.camera.Update();
  // The screen stays active and its index is returned even if the target could not be made;
  // RenderScreen then skips it.
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) {
    vrx::RenderTargetDesc desc;
    desc.format = static_cast<vrx::RenderDataFormat>(Impl::kColorFormat);
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.arraySize = 1;
    desc.mipLevels = 1;
    screen.target = device->CreateRenderTarget(desc);
  }
  const vmath::Vector3 white(1.0f, 1.0f, 1.0f);
  // Setting all three values makes the colour white at once, with no fade from an earlier value.
  screen.lightColor.start = screen.lightColor.target = screen.lightColor.current = white;
  return taken;
}

void OffScreenRenderer::ReleaseScreen(int32_t screen) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  if (Screen* found = Find(screen)) Clear(*found);
}

// An actor is listed at most once per screen, but may be listed in several screens. The list keeps
// the bare pointer, so the actor has to be taken out with RemoveChara before it is destroyed.
bool OffScreenRenderer::AddChara(int32_t screen, chara::Actor* actor, int32_t mode) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  Screen* found = Find(screen);
  if (found == nullptr || actor == nullptr) return false;
  for (const chara::Actor* listed : found->charas) {
    if (listed == actor) return false;
  }
  found->charas.PushBack(actor);
  // The mode belongs to the whole screen, so the character added last decides it.
  found->mode = mode;
  actor->offScreenMode[1] = 0;
  actor->SetOffScreenMode(mode);
  return true;
}

// Searches every slot, free or not, because one actor can be in several lists. The pointer is only
// compared, and the actor's own off-screen mode is left as it is.
void OffScreenRenderer::RemoveChara(const chara::Actor* actor) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  for (Screen& screen : screens_) {
    for (chara::Actor** it = screen.charas.begin(); it != screen.charas.end();) {
      // Erase moves the following elements down and gives the position to go on from, so the
      // iterator advances only when nothing was erased.
      it = *it == actor ? screen.charas.Erase(it) : it + 1;
    }
  }
}

void OffScreenRenderer::PauseScreen(int32_t screen) {
  plat::ScopedLock screenGuard(screenLock_);
  if (Screen* found = Find(screen)) found->paused = 1;
}

void OffScreenRenderer::ResumeScreen(int32_t screen) {
  plat::ScopedLock screenGuard(screenLock_);
  if (Screen* found = Find(screen)) found->paused = 0;
}

void OffScreenRenderer::SetClearColor(int32_t screen, float red, float green, float blue, float alpha) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  if (Screen* found = Find(screen)) found->clearColor = vmath::Vector4(red, green, blue, alpha);
}

// Checks only the range, so a free slot is accepted too; CreateScreen later overwrites such a
// colour with white.
bool OffScreenRenderer::SetLightColor(uint32_t screen, const vmath::Vector3& color, float time, int32_t easing) {
  if (screen >= static_cast<uint32_t>(kScreenCount)) return false;
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  screens_[screen].lightColor.Start(color, time, easing);
  return true;
}

bool OffScreenRenderer::ResetLightColor(int32_t screen, float time, int32_t easing) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  Screen* found = Find(screen);
  if (found == nullptr) return false;
  // This resting colour lies slightly above white in each channel, so it differs from the plain
  // white a new screen starts with.
  found->lightColor.Start(vmath::Vector3(1.1f, 1.0784314f, 1.0266666f), time, easing);
  return true;
}

void OffScreenRenderer::SetResolutionScale(int32_t screen, float scale, float second) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  Screen* found = Find(screen);
  if (found == nullptr) return;
  // Only the first value is limited, so 1.5 is stored as 1.0; the second is stored as given.
  found->resolutionScale = std::clamp(scale, 0.0f, 1.0f);
  found->resolutionSecond = second;
}

// Stores the values for later use and does not recompute the slot's camera matrices here.
void OffScreenRenderer::SetCamera(int32_t screen, const vmath::Vector3& position, const vmath::Vector3& rotation,
                                  float distance) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  Screen* found = Find(screen);
  if (found == nullptr) return;
  found->cameraDistance = distance;
  found->cameraPosition = position;
  found->cameraRotation = rotation;
}

void OffScreenRenderer::Update(float dt) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  for (Screen& screen : screens_) screen.lightColor.Update(dt);
}

// Copies the slot under both locks, so the fields in the copy belong to the same moment. `out` is
// left untouched when false is returned.
bool OffScreenRenderer::GetScreen(int32_t screen, Screen* out) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  const Screen* found = Find(screen);
  if (found == nullptr || out == nullptr) return false;
  *out = *found;
  return true;
}

void OffScreenRenderer::AssignEffectCameras(vrx::vfx::Manager& effects) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  // Effect camera numbers are one above the slot index: slot 0 becomes camera 1. The address
  // handed over is that of the slot's own camera; releasing a screen resets that camera in place,
  // so the address stays the same as long as this renderer lives.
  for (uint32_t i = 0; i < kScreenCount; ++i) effects.SetCamera(i + 1, &screens_[i].camera);
}

OffScreenRenderer::Impl::~Impl() { Finalize(); }

// A failed resource does not stop the rest from being made; the result is false, and Finalize
// releases whatever exists, since it skips null pointers.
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
    renderer->ClearRenderTarget(exposureTarget_, vmath::Vector4(1.0f, 1.0f, 0.0f, 0.0f), 0);
  }

  vrx::BufferDesc vertexDesc;
  vertexDesc.size = kEdgeFadeVertexCount * kEdgeFadeVertexFloats * sizeof(float);
  vertexDesc.stride = kEdgeFadeVertexFloats * sizeof(float);
  float vertices[kEdgeFadeVertexCount * kEdgeFadeVertexFloats];
  bool made = lightIndexBuffer_ != nullptr && exposureTarget_ != nullptr && renderer != nullptr;
  for (uint32_t i = 0; i < kEdgeFadeMeshCount; ++i) {
    // Bit 0 of the index selects the bottom fade, and indices from 2 select the right side instead
    // of the left: mesh 1 fades left and bottom, mesh 2 fades right only.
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
  return made && edgeFadeIndices_ != nullptr;
}

void OffScreenRenderer::Impl::Finalize() {
  RenderFlow::Finalize();
  auto release = [](auto*& resource) {
    if (resource != nullptr) vrx::ReleaseGraphicsResource(resource);
    resource = nullptr;
  };
  release(lightIndexBuffer_);
  release(exposureTarget_);
  {
    // Both locks are held only while the screens are cleared, as other threads may still be
    // calling the owner's methods.
    plat::ScopedLock screenGuard(owner_.screenLock_);
    plat::ScopedLock parameterGuard(owner_.parameterLock_);
    for (Screen& screen : owner_.screens_) Clear(screen);
  }
  for (vrx::VertexBuffer*& mesh : edgeFadeMeshes_) release(mesh);
  release(edgeFadeIndices_);
}

// Writes 3 columns of 8 vertices with 5 floats each: x, y, u, v, alpha. The column borders lie at
// u 0, 0.25, 0.75 and 1, and interpolation between an alpha of 0 and 1 gives the fade, so a side
// fade spans one quarter of the width.
void OffScreenRenderer::Impl::BuildEdgeFadeVertices(bool rightFade, bool bottomFade, float* out) {
  static constexpr float kBorders[4] = {0.0f, 0.25f, 0.75f, 1.0f};
  // Per column: the main quad above y = -0.91, then the strip below it.
  static constexpr float kRows[8][2] = {{-0.91f, 0.955f}, {-0.91f, 0.955f}, {1.0f, 0.0f},       {1.0f, 0.0f},
                                        {-1.0f, 1.0f},    {-1.0f, 1.0f},    {-0.91f, 0.955f}, {-0.91f, 0.955f}};
  for (uint32_t column = 0; column < 3; ++column) {
    for (uint32_t corner = 0; corner < 8; ++corner) {
      const bool right = (corner & 1) != 0;
      const float u = kBorders[column + (right ? 1 : 0)];
      float alpha = 1.0f;
      // Only the outermost border goes to 0. The matching border of the neighbouring column keeps
      // alpha 1, so no seam shows where columns meet.
      if (!rightFade && column == 0 && !right) alpha = 0.0f;
      if (rightFade && column == 2 && right) alpha = 0.0f;
      // The exact float comparison holds because the value is read unchanged from the table. Only
      // the strip's lowest corners match, so the bottom fade runs from y = -0.91 to -1.
      if (bottomFade && kRows[corner][0] == -1.0f) alpha = 0.0f;
      float* vertex = out + (column * 8 + corner) * kEdgeFadeVertexFloats;
      // Maps u from 0..1 to clip space: u 0.25 gives x -0.5. The table's v follows the opposite
      // direction, (1 - y) / 2, so y -0.91 gives 0.955.
      vertex[0] = 2.0f * u - 1.0f;
      vertex[1] = kRows[corner][0];
      vertex[2] = u;
      vertex[3] = kRows[corner][1];
      vertex[4] = alpha;
    }
  }
}

// Each column has two quads of two triangles that share no vertices with each other. Column 2
// starts at vertex 16, so its last index is 16 + 7 = 23, the last of the 24 vertices.
void OffScreenRenderer::Impl::BuildEdgeFadeIndices(uint16_t* out) {
  static constexpr uint16_t kQuad[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  for (uint16_t column = 0; column < 3; ++column) {
    for (uint32_t i = 0; i < 12; ++i) out[column * 12 + i] = static_cast<uint16_t>(column * 8 + kQuad[i]);
  }
}

// Holds parameterLock_ for the whole pass, so slots cannot be created, released or given new
// parameters while they are drawn. A paused screen, or one without characters, is skipped and its
// target is not cleared.
void OffScreenRenderer::Impl::Render(vrx::Renderer* renderer) {
  if (renderer == nullptr) return;
  plat::ScopedLock parameterGuard(owner_.parameterLock_);
  for (Screen& screen : owner_.screens_) {
    if (screen.active != 0 && screen.paused == 0 && screen.charas.GetCount() != 0) RenderScreen(renderer, screen);
  }
}

void OffScreenRenderer::Impl::RenderScreen(vrx::Renderer* renderer, Screen& screen) {
  Manager* graphics = Manager::GetInstance();
  if (graphics == nullptr || screen.target == nullptr) return;
  // The targets are borrowed for this call only. Two screens of the same size drawn one after the
  // other therefore share the same five pool entries.
  PooledRenderTarget* color = graphics->AcquireRenderTarget(kColorFormat, screen.width, screen.height, false);
  PooledRenderTarget* depth = graphics->AcquireRenderTarget(kDepthFormat, screen.width, screen.height, true);
  PooledRenderTarget* gbuffers[3] = {};
  for (uint32_t i = 0; i < 3; ++i) {
    gbuffers[i] = graphics->AcquireRenderTarget(kGBufferFormats[i], screen.width, screen.height, false);
  }
  PooledRenderTarget* taken[] = {gbuffers[0], gbuffers[1], gbuffers[2], color, depth};
  bool complete = true;
  for (PooledRenderTarget* entry : taken) complete = complete && entry != nullptr;
  // Without every target the screen only shows its clear colour this frame.
  if (complete) {
    const vmath::Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    for (PooledRenderTarget* entry : {gbuffers[0], gbuffers[1], gbuffers[2], color}) {
      renderer->ClearRenderTarget(entry->target, zero, 0);
    }
    renderer->ClearDepthStencil(depth->target, 0.0f, 0, 1, 0);
  }
  renderer->ClearRenderTarget(screen.target, screen.clearColor, 0);
  // The geometry, outline, occlusion, layer, edge and anti-aliasing passes come with the game
  // scene renderer's passes; until then a screen shows its clear colour.
  for (PooledRenderTarget* entry : taken) {
    // Entries are given back on the incomplete path too, where some may be null; one left marked
    // would stay unavailable until the next reset of the pool.
    if (entry != nullptr) entry->inUse = false;
  }
}

// The answer holds only for the moment of the call, because the lock is released on return.
bool OffScreenRenderer::IsScreenActive(int32_t screen) {
  plat::ScopedLock screenGuard(screenLock_);
  return Find(screen) != nullptr;
}

}  // namespace tenvo::graphics
