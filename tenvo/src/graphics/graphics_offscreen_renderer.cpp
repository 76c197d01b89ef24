#include "graphics/graphics_offscreen_renderer.h"

#include <algorithm>

namespace tenvo::graphics {

OffScreenRenderer::OffScreenRenderer() = default;

OffScreenRenderer::Screen* OffScreenRenderer::Find(int32_t screen) {
  if (screen < 0 || screen >= kScreenCount || screens_[screen].active == 0) return nullptr;
  return &screens_[screen];
}

int32_t OffScreenRenderer::CreateScreen(int32_t width, int32_t height, int32_t slot) {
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
  screen = Screen{};
  screen.active = 1;
  screen.width = width;
  screen.height = height;
  const vmath::Vector3 white(1.0f, 1.0f, 1.0f);
  screen.lightColor.start = screen.lightColor.target = screen.lightColor.current = white;
  return taken;
}

void OffScreenRenderer::ReleaseScreen(int32_t screen) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  if (Screen* found = Find(screen)) *found = Screen{};
}

void OffScreenRenderer::AddChara(int32_t screen, chara::Actor* actor) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  Screen* found = Find(screen);
  if (found == nullptr || actor == nullptr) return;
  for (const chara::Actor* listed : found->charas) {
    if (listed == actor) return;
  }
  found->charas.PushBack(actor);
}

void OffScreenRenderer::RemoveChara(const chara::Actor* actor) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  for (Screen& screen : screens_) {
    for (chara::Actor** it = screen.charas.begin(); it != screen.charas.end();) {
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
  found->lightColor.Start(vmath::Vector3(1.1f, 1.0784314f, 1.0266666f), time, easing);
  return true;
}

void OffScreenRenderer::SetResolutionScale(int32_t screen, float scale, float second) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  Screen* found = Find(screen);
  if (found == nullptr) return;
  found->resolutionScale = std::clamp(scale, 0.0f, 1.0f);
  found->resolutionSecond = second;
}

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

bool OffScreenRenderer::GetScreen(int32_t screen, Screen* out) {
  plat::ScopedLock screenGuard(screenLock_);
  plat::ScopedLock parameterGuard(parameterLock_);
  const Screen* found = Find(screen);
  if (found == nullptr || out == nullptr) return false;
  *out = *found;
  return true;
}

bool OffScreenRenderer::IsScreenActive(int32_t screen) {
  plat::ScopedLock screenGuard(screenLock_);
  return Find(screen) != nullptr;
}

}  // namespace tenvo::graphics
