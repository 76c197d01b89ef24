/*
 * Takes a character picture through loading, fading in, holding and fading out with a small state
 * machine. Show stores the wanted character and picks the first state; Update runs the current
 * handler, and the handlers choose what follows. An old texture stays on the sprite until its
 * fade-out ends, and the load after it reads chrId afresh, so the last character asked for wins.
 */
#include <cstdint>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/status/campmenu_status_menu.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_sprite.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_chara.h"
#include "platform/vectormath/vectormath.h"
#include "ui/manager/ui_chara_resource_holder.h"

namespace tenvo::campmenu {

StatusImageView::StatusImageView(int32_t newKind, bool newPlaced) : kind(newKind), placed(newPlaced) {
  machine.user = this;
  machine.states[kStateHidden] = &StateHidden;
  machine.states[kStateLoad] = &StateLoad;
  machine.states[kStateFadeIn] = &StateFadeIn;
  machine.states[kStateShown] = nullptr;
  machine.states[kStateFadeOut] = &StateFadeOut;
}

StatusImageView::~StatusImageView() { ReleaseTexture(); }

void StatusImageView::Show(int32_t newChrId) {
  // The replaced id decides the path: from kNoChara there is nothing to fade, so loading starts at
  // once, while a change from 5 to 7 fades 5 out first.
  const int32_t previous = chrId;
  chrId = newChrId;
  machine.ChangeState(previous == kNoChara ? kStateLoad : kStateFadeOut);
}

void StatusImageView::Update(float dt) {
  machine.Update(dt);
  machine.stateCounter += dt;
}

void StatusImageView::ReleaseTexture() {
  // The sprite lets go of the texture before the cache takes it back, and nulling the pointer
  // below keeps a second call from releasing it twice.
  if (sprite != nullptr) sprite->ClearTexture();
  if (texture == nullptr) return;
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(texture);
  texture = nullptr;
}

void StatusImageView::StateHidden(StatusImageView* self, float) {
  if (self->machine.GetFramesInState() == 0 && self->sprite != nullptr) self->sprite->alpha.Set(0.0f);
}

void StatusImageView::StateLoad(StatusImageView* self, float) {
  if (self->machine.GetFramesInState() == 0) {
    if (self->sprite != nullptr) self->sprite->alpha.Set(0.0f);
    self->ReleaseTexture();
    // Without a name row, a status row or an image name the member shows no image; the name
    // lookup logs what is missing.
    vrx::StaticString<64> imageName;
    vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
    if (cache != nullptr && ui::FindCharaImageName(imageName, self->chrId, self->kind)) {
      self->texture = cache->LoadTexture(imageName.CStr(), 0);
    }
    if (self->placed && self->sprite != nullptr) {
      const datatable::PortraitDataParam* place = FindPortraitData(self->chrId);
      self->sprite->translation.Set(
          vmath::Vector3(place != nullptr ? place->x : 0.0f, place != nullptr ? place->y : 0.0f, 0.0f));
    }
  }
  // Without a texture the view waits here at alpha 0 until the next Show; the load is not retried,
  // as it runs on the state's first frame alone.
  if (self->texture == nullptr || self->sprite == nullptr) return;
  self->sprite->SetTexture(self->texture, true);
  self->sprite->SetHidden(false);
  self->machine.ChangeState(kStateFadeIn);
}

void StatusImageView::StateFadeIn(StatusImageView* self, float) {
  vrx::ui::Sprite* sprite = self->sprite;
  if (sprite == nullptr) return;
  if (self->machine.GetFramesInState() == 0) {
    sprite->alpha.Set(0.0f);
    sprite->alpha.Start(1.0f, kFadeTime, vrx::kEasingLinear);
  }
  if (sprite->alpha.IsFinished()) self->machine.ChangeState(kStateShown);
}

void StatusImageView::StateFadeOut(StatusImageView* self, float) {
  vrx::ui::Sprite* sprite = self->sprite;
  if (self->machine.GetFramesInState() == 0 && sprite != nullptr) sprite->alpha.Start(0.0f, kFadeTime, vrx::kEasingLinear);
  // The texture must outlast the fade, so release waits for alpha 0; without a sprite there is
  // nothing to wait for.
  if (sprite != nullptr && sprite->alpha.current > 0.0f) return;
  self->ReleaseTexture();
  self->machine.ChangeState(self->chrId == kNoChara ? kStateHidden : kStateLoad);
}

}  // namespace tenvo::campmenu
