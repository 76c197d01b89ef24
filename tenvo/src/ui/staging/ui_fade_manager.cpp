/*
 * Covers the screen with sprite layers whose alpha is tweened, and separately steers a fade
 * parameter handed in from outside. Initialize has to succeed before a sprite fade can be seen.
 * SetFade then starts either a sprite's alpha tween or fadeTween, and Update advances only the
 * latter. Without the sprite or the fade target it needs, a request starts no fade.
 */
#include "ui/staging/ui_fade_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/debug/debug_print.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/post/graphics_screen_filters.h"

namespace tenvo {
namespace {

constexpr uint32_t kFadeGroupMask = 2;

// The input is an integer, so only 0 falls within epsilon: 0 gives 10000, 1080 stays 1080.
float SizeOf(int32_t dimension) {
  const float size = static_cast<float>(dimension);
  return std::fabs(size) <= std::numeric_limits<float>::epsilon() ? FadeManager::kUnboundedSize : size;
}

}  // namespace

FadeManager::~FadeManager() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout != nullptr) ui->ReleaseLayout(layout);
  layout = nullptr;
  // The layout owns the sprites, so they are not deleted here; only the pointers are dropped.
  for (Layer& layer : layers) layer.sprite = nullptr;
}

void FadeManager::Initialize() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(0, kFadeGroupMask, true) : nullptr;
  if (layout == nullptr) {
    VRX_LOG(3, "FadeManager: the fade layout could not be created");
    return;
  }
  const vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  vrx::Texture* white = device != nullptr ? device->GetWhiteTexture() : nullptr;
  for (int32_t i = 0; i < kLayerCount; ++i) {
    auto* sprite = static_cast<vrx::ui::Sprite*>(vrx::ui::CreateSprite(nullptr));
    if (sprite == nullptr) {
      VRX_LOG(3, "FadeManager: no memory for the sprite of fade layer %d", i);
      continue;
    }
    sprite->SetTexture(white, false);
    sprite->color = vrx::Tween<vmath::Vector3>{};
    sprite->alpha = vrx::Tween<float>{};
    layout->root->AddChild(sprite, nullptr);
    // A null parent after AddChild means the root did not take the sprite, so it has no owner and
    // is deleted here. The layer then stays without a sprite, which the other methods check for.
    if (sprite->parent == nullptr) {
      delete sprite;
      continue;
    }
    sprite->SetRenderLayer(kRenderLayers[i]);
    layers[i].sprite = sprite;
  }
  UpdateSizes();
}

void FadeManager::UpdateSizes() {
  if (layout == nullptr) return;
  for (Layer& layer : layers) {
    if (layer.sprite == nullptr) continue;
    layer.sprite->width = SizeOf(layout->width);
    layer.sprite->height = SizeOf(layout->height);
  }
}

void FadeManager::SetFade(int32_t layer, int32_t type, float duration, float value) {
  if (type == kFadeField) {
    if (fadeTarget == nullptr) return;
    fadeTarget->SetValue(1.0f);
    fadeTarget->restart = true;
    // The renderer restarts the cross-fade only at its next frame; until then the record still
    // says an earlier frame was taken, and a wait for the capture would end before it is made.
    if (graphics::CrossFadeRenderer* capture = GetCaptureRecord()) {
      capture->captured = false;
      capture->captureRequest = true;
    }
    fadeTween = vrx::Tween<float>{};
    // The tween runs from its current value, so 1 is set first: a linear fade over 2 seconds
    // stands at 0.5 after 1 second.
    fadeTween.current = duration > 0.0f ? 1.0f : 0.0f;
    fadeTween.Start(0.0f, duration, vrx::kEasingLinear);
    // A fade without duration lands at its end at once: the per-frame step has nothing to run.
    if (fadeTween.IsFinished()) fadeTarget->SetValue(fadeTween.current);
    return;
  }
  if (layer < 0 || layer >= kLayerCount) return;
  Layer& target = layers[layer];
  target.type = type;
  if (target.sprite == nullptr) return;
  // Another type, such as 3, keeps the layer's colour and moves only its alpha.
  if (type == kFadeBlack || type == kFadeWhite) {
    const float level = type == kFadeWhite ? 1.0f : 0.0f;
    target.sprite->color.Start(vmath::Vector3(level, level, level), 0.0f, vrx::kKeepEasing);
  }
  // Starting from the current alpha lets a fade turn round midway without a jump: at 0.4, a call
  // with value 0 goes down from 0.4.
  target.sprite->alpha.Start(value, duration, vrx::kEasingLinear);
}

// Once the tween has ended, the target is no longer written, so a value set elsewhere stays.
void FadeManager::Update(float dt) {
  if (fadeTarget == nullptr || !(fadeTween.elapsed < fadeTween.duration)) return;
  fadeTween.Update(dt);
  fadeTarget->SetValue(fadeTween.current);
}

bool FadeManager::IsLayerFading(int32_t layer) const {
  if (layer < 0 || layer >= kLayerCount || layers[layer].sprite == nullptr) return false;
  return !layers[layer].sprite->alpha.IsFinished();
}

graphics::CrossFadeRenderer* FadeManager::GetCaptureRecord() const {
  if (fadeTarget == nullptr) return nullptr;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->sceneRenderer.GetCrossFade() : nullptr;
}

// A running tween gives false even at alpha 0, since the layer may be about to cover the screen.
bool FadeManager::AreLayersClear() const {
  float highest = 0.0f;
  for (const Layer& layer : layers) {
    if (layer.sprite == nullptr) continue;
    if (!layer.sprite->alpha.IsFinished()) return false;
    highest = std::max(highest, layer.sprite->alpha.current);
  }
  return highest <= 0.0f;
}

}  // namespace tenvo
