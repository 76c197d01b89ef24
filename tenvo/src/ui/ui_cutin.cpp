/*
 * Drives cut-ins through open, closing and closed, with a fade that decides when closing ends. The
 * phone kind adds a display time after which it closes itself; the vertex-sprite kind adds moving
 * corners and colours and holds an off-screen screen and a movie until it is destroyed. Both
 * Update overrides end in Cutin::Update, without which the fade would stand still and no cut-in
 * would ever become closed.
 */
#include "ui/ui_cutin.h"

#include <cmath>

#include "core/debug/debug_print.h"
#include "core/video/video_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "ui/ui_staging.h"

namespace tenvo::ui {

void Cutin::Open(float fadeTime) {
  fade.Start(1.0f, fadeTime, vrx::kKeepEasing);
  // The state is open from the start of the fade-in, and opening a closing cut-in drops the
  // pending close.
  state_ = kStateOpen;
}

void Cutin::Close(float fadeTime) {
  if (state_ == kStateClosed) return;
  fade.Start(0.0f, fadeTime, vrx::kKeepEasing);
  state_ = kStateClosing;
}

void Cutin::Update(float dt) {
  fade.Update(dt);
  if (state_ == kStateClosing && fade.IsFinished()) state_ = kStateClosed;
}

// charaCount must not exceed kMaxCharas, as it alone bounds the loop over the array.
bool CutinPhone::ContainsChara(uint32_t chrId) const {
  for (uint32_t i = 0; i < charaCount; ++i) {
    if (charas[i] == chrId) return true;
  }
  return false;
}

void CutinPhone::Open(float fadeTime) {
  Cutin::Open(fadeTime);
  // Kept for the automatic close, which fades out over the same time as the fade-in.
  openFade_ = fadeTime;
  shown_ = 0.0f;
}

void CutinPhone::Update(float dt) {
  // The fade-in counts towards the time: with a time of 3 and a fade of 0.5, closing starts 3
  // seconds after Open. The state is then no longer open, so Close is not called again.
  if (state_ == kStateOpen && time > 0.0f) {
    shown_ += dt;
    if (shown_ >= time) Close(openFade_);
  }
  Cutin::Update(dt);
}

void CutinVertexSprite::GetScreenSize(int32_t sizeType, int32_t* width, int32_t* height) {
  switch (sizeType) {
    case 1: *width = *height = 512; break;
    case 2: *width = *height = 1024; break;
    // An aspect of 1.5 gives 1080 x 1.5 = 1620 columns; rounding keeps a product just under a
    // whole number from losing one.
    case 3:
      *height = 1080;
      *width = static_cast<int32_t>(std::lround(1080.0f * GetWindowAspect()));
      break;
    default: *width = *height = 256; break;
  }
}

CutinVertexSprite::CutinVertexSprite(int32_t newId, int32_t sizeType, int32_t slot) : Cutin(newId) {
  for (vmath::Vector4& cornerColor : cornerColors) cornerColor = vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  const vmath::Vector3 white(1.0f, 1.0f, 1.0f);
  // Setting start, target and current alike leaves the tween resting on white, with nothing to
  // blend from.
  color.start = color.target = color.current = white;
  alpha.start = alpha.target = alpha.current = 1.0f;
  graphics::OffScreenRenderer* renderer = graphics::OffScreenRenderer::GetInstance();
  if (renderer == nullptr) return;
  int32_t width = 0;
  int32_t height = 0;
  GetScreenSize(sizeType, &width, &height);
  screen = renderer->CreateScreen(width, height, static_cast<uint32_t>(slot));
  // With slot -1 the first call has already looked for any free screen, so a retry is only
  // worthwhile for a named slot.
  if (screen < 0 && slot != -1) {
    VRX_LOG(2, kMessageScreenInUse, slot);
    screen = renderer->CreateScreen(width, height, graphics::OffScreenRenderer::kAnySlot);
  }
  static constexpr float kOpaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (screen >= 0) renderer->SetClearColor(static_cast<uint32_t>(screen), kOpaqueBlack);
}

CutinVertexSprite::~CutinVertexSprite() {
  if (graphics::OffScreenRenderer* renderer = graphics::OffScreenRenderer::GetInstance()) {
    renderer->ReleaseScreen(static_cast<uint32_t>(screen));
  }
  if (movieHandle >= 0) {
    if (vrx::video::Manager* video = vrx::video::Manager::GetInstance()) video->Close(movieHandle);
  }
}

void CutinVertexSprite::Update(float dt) {
  for (vrx::Tween<vrx::Vector2>& corner : corners) {
    // Tested before the step, so the step in which a corner arrives still asks for a rebuild and
    // its final position is not missed.
    if (!corner.IsFinished()) rebuild = 1;
    corner.Update(dt);
  }
  rootPosition.Update(dt);
  rootRotationZ.Update(dt);
  color.Update(dt);
  alpha.Update(dt);
  Cutin::Update(dt);
}

void CutinVertexSprite::SetScreenActive(bool on) {
  graphics::OffScreenRenderer* renderer = graphics::OffScreenRenderer::GetInstance();
  if (renderer == nullptr) return;
  if (on) {
    renderer->ResumeScreen(static_cast<uint32_t>(screen));
  } else {
    renderer->PauseScreen(static_cast<uint32_t>(screen));
  }
}

void CutinVertexSprite::SetResolution(float scale, float second) {
  if (graphics::OffScreenRenderer* renderer = graphics::OffScreenRenderer::GetInstance()) {
    renderer->SetResolutionScale(static_cast<uint32_t>(screen), scale, second);
  }
}

bool CutinVertexSprite::PlayMovie(const char* name) {
  if (movieHandle >= 0) return false;
  vrx::video::Manager* video = vrx::video::Manager::GetInstance();
  if (video == nullptr) return false;
  movieHandle = video->Play(name, 1);
  // A failed start leaves the handle negative, so a later call may try again.
  if (movieHandle < 0) return false;
  if (vrx::video::Player* player = video->GetPlayer(movieHandle)) player->Play();
  return true;
}

}  // namespace tenvo::ui
