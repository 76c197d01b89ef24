/*
 * Runs a title card from loading to its end through a state machine: load, fade in, open, hold,
 * fade out, finished. Start stores the card's values and requests the first state, and each Update
 * advances the state clock and then steps the current state. Loading polls two asynchronous
 * requests, then creates the layout and lets SetupItems pick the item and sprites for the card's
 * kind. The later states work on that layout and chosen item, and are timed by the clock or by the
 * opening clip. The texture stays with its request, so both requests are kept until the card is
 * destroyed.
 */
#include "ui/staging/ui_name_visual.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/render_resource.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/text/vrx_utf8.h"
#include "shell/shell_async_loader.h"
#include "ui/staging/ui_staging.h"

namespace tenvo::ui {
namespace {

constexpr char kMessageNameVisualLoadFailed[] = "ネームビジュアルのロードに失敗しました。";

// A null start gives null, so lookups can be chained: if the chosen item is missing, the sprites
// below it come out null too and NameVisualShow passes over them.
vrx::ui::Item* NameVisualFind(vrx::ui::Item* from, const char* name) {
  return from != nullptr ? from->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

vrx::ui::Sprite* NameVisualSprite(vrx::ui::Item* from, const char* name) {
  vrx::ui::Item* item = NameVisualFind(from, name);
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                           : nullptr;
}

// Shows the part (left, top, width, height) of the texture at its size in texels.
void NameVisualShow(vrx::ui::Sprite* sprite, vrx::Texture* texture, float top, float height) {
  if (sprite == nullptr) return;
  const auto width = static_cast<float>(texture->GetDesc().width);
  sprite->SetTexture(texture, true);
  sprite->textureRect = vmath::Vector4(0.0f, top, width, height);
  sprite->width = width;
  sprite->height = height;
}

// The pointer is taken by reference and cleared, so a second call does nothing. If the loader is
// already gone the pointer is simply dropped.
void NameVisualRelease(ASyncLoadRequest*& request) {
  if (request == nullptr) return;
  if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(request);
  request = nullptr;
}

}  // namespace

NameVisual::NameVisual() {
  machine_.user = this;
  // The idle and finished states get no function here; a card in either has no work of its own to
  // do.
  machine_.states[kLoading] = StateLoad;
  machine_.states[kFadingIn] = StateFadeIn;
  machine_.states[kOpening] = StateOpen;
  machine_.states[kHolding] = StateHold;
  machine_.states[kFadingOut] = StateFadeOut;
  machine_.onRequest = OnStateRequest;
  machine_.Reset(kIdle);
}

NameVisual::~NameVisual() {
  // The layout is released before the requests because its sprites show texture_, which belongs to
  // the texture request.
  if (layout_ != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout_);
  }
  NameVisualRelease(layoutRequest_);
  NameVisualRelease(textureRequest_);
}

// Puts the clock back to zero when a state change is requested, so stateTime_ measures each state
// by itself and the fades and the hold can compare it with their own lengths.
void NameVisual::OnStateRequest(NameVisual* self, int32_t, int32_t) { self->stateTime_ = 0.0f; }

void NameVisual::Start(int32_t newId, const char* newTextureName, float newX, float newY, int32_t newVariant,
                       float newDisplayTime, int32_t newType) {
  id = newId;
  if (newTextureName != nullptr) {
    // The buffer starts zeroed and at most 63 bytes are copied, so the name stays terminated. A
    // plain ASCII name of 70 characters keeps its first 63. A null name leaves the earlier one in
    // place.
    char name[64] = {};
    const std::size_t length = vrx::GetUTF8PrefixLength(newTextureName, sizeof(name) - 1);
    std::memcpy(name, newTextureName, length);
    textureName_ = name;
  }
  x = newX;
  y = newY;
  variant = newVariant;
  displayTime = newDisplayTime;
  type = newType;
  machine_.ChangeState(kLoading);
}

void NameVisual::Update(float dt) {
  stateTime_ += dt;
  machine_.Update(dt);
}

// Requests the finished state but does not leave the caller, so StateLoad has to return right
// after it.
void NameVisual::FailLoad() {
  VRX_LOG(3, kMessageNameVisualLoadFailed);
  machine_.ChangeState(kFinished);
}

void NameVisual::StateLoad(NameVisual* self, float) {
  // The kind indexes kLayoutPaths and kTemplateIds, so it must lie in 0 to 3. Any other value
  // makes no requests, and the null test below then fails the load.
  const bool known = self->type >= 0 && self->type < kKindCount;
  if (self->machine_.GetFramesInState() == 0) {
    ASyncLoader* loader = ASyncLoader::GetInstance();
    if (loader != nullptr && known) {
      self->layoutRequest_ = loader->LoadLayout(kLayoutPaths[self->type], kTemplateIds[self->type]);
      self->textureRequest_ = loader->LoadTexture(self->textureName_.CStr(), kTextureLoadMask);
    }
    if (self->layoutRequest_ == nullptr || self->textureRequest_ == nullptr) {
      self->FailLoad();
      return;
    }
  }
  // Both requests must be finished before either result is used; until then the state returns and
  // looks again on the next frame.
  if (self->layoutRequest_->finished.load() == 0 || self->textureRequest_->finished.load() == 0) return;
  self->texture_ = self->textureRequest_->texture;
  if (self->texture_ == nullptr) {
    self->FailLoad();
    return;
  }
  // A template that cannot be had is logged by the framework; the card ends as on a failed load.
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  self->layout_ = ui != nullptr ? ui->CreateLayout(kTemplateIds[self->type], kGroupMask, true) : nullptr;
  if (self->layout_ == nullptr || self->layout_->root == nullptr) {
    self->machine_.ChangeState(kFinished);
    return;
  }
  vrx::ui::Item* root = self->layout_->root;
  root->SetHidden(false);
  self->SetupItems();
  // The root begins transparent and the layout invisible, which gives StateFadeIn a start value of
  // 0. The chosen item is hidden separately and stays so until StateOpen, so it does not appear
  // during the fade-in.
  root->alpha.Set(0.0f);
  self->layout_->visible = 0;
  if (self->chosen_ != nullptr) self->chosen_->SetHidden(true);
  self->machine_.ChangeState(kFadingIn);
}

void NameVisual::SetupItems() {
  vrx::ui::Item* root = layout_->root;
  vrx::Texture* texture = texture_;
  const auto height = static_cast<float>(texture->GetDesc().height);
  switch (type) {
    case kChara: {
      chosen_ = NameVisualFind(root, variant != 0 ? "large" : "small");
      if (vrx::ui::Item* other = NameVisualFind(root, variant != 0 ? "small" : "large")) other->SetHidden(true);
      nameSprite_ = NameVisualSprite(chosen_, "name");
      voiceActorSprite_ = NameVisualSprite(chosen_, "voiceactor");
      // The name takes the top 80 rows and the credit the rest: an image 200 texels high gives a
      // credit part that starts at row 80 and is 120 high.
      NameVisualShow(nameSprite_, texture, 0.0f, kCharaNameHeight);
      // An image no taller than the name has no credit: its sprite keeps a height of 0.
      NameVisualShow(voiceActorSprite_, texture, kCharaNameHeight, std::max(height - kCharaNameHeight, 0.0f));
      break;
    }
    case kMap: {
      chosen_ = NameVisualFind(root, variant != 0 ? "down" : "up");
      if (vrx::ui::Item* other = NameVisualFind(root, variant != 0 ? "up" : "down")) other->SetHidden(true);
      nameSprite_ = NameVisualSprite(chosen_, "name");
      NameVisualShow(nameSprite_, texture, 0.0f, height);
      break;
    }
    case kBoss: {
      chosen_ = NameVisualFind(root, "boss");
      char clip[16];
      // The boss's variant is the name of a clip in decimal, so variant 3 starts the clip "3".
      // Sixteen bytes hold any 32-bit value, the longest being 11 characters and the terminator.
      std::snprintf(clip, sizeof(clip), "%d", variant);
      if (vrx::ui::AnimationClipPlayer* player = FindClipPlayer(*layout_, clip, true)) StartClipPlayer(*player, 0.0f);
      nameSprite_ = NameVisualSprite(chosen_, "name");
      NameVisualShow(nameSprite_, texture, 0.0f, height);
      break;
    }
    default: {
      // The chapter is the one kind left here, as StateLoad has already turned away values out of
      // range. Its four sprites share the one image, and their rectangles and sizes are not set
      // here as they are for the other kinds.
      chosen_ = NameVisualFind(root, "chapter");
      for (const char* part : {"upper_frame", "lower_frame", "chapter_title", "proverb"}) {
        if (vrx::ui::Sprite* sprite = NameVisualSprite(chosen_, part)) sprite->SetTexture(texture, true);
      }
      break;
    }
  }
}

void NameVisual::StateFadeIn(NameVisual* self, float) {
  if (self->machine_.GetFramesInState() == 0) {
    self->layout_->visible = 1;
    self->layout_->root->alpha.Start(1.0f, kFadeInSeconds, vrx::kEasingLinear);
  }
  if (self->stateTime_ >= kFadeInSeconds) self->machine_.ChangeState(kOpening);
}

void NameVisual::StateOpen(NameVisual* self, float) {
  // A missing clip is logged each frame that looks for it and counts as finished.
  vrx::ui::AnimationClipPlayer* open = FindClipPlayer(*self->layout_, "open", true);
  // The item is placed at the card's position and shown on the first frame, together with the
  // start of the clip. Without a clip the card moves on to the hold in this same step.
  if (self->machine_.GetFramesInState() == 0) {
    if (self->chosen_ != nullptr) {
      self->chosen_->SetHidden(false);
      self->chosen_->translation.Set(vmath::Vector3(self->x, self->y, 0.0f));
    }
    if (open != nullptr) StartClipPlayer(*open, 0.0f);
  }
  if (open == nullptr || (open->flags & vrx::ui::kClipPlaying) == 0) self->machine_.ChangeState(kHolding);
}

// The comparison is strict, so a display time of 0 ends the hold as soon as any time has passed.
void NameVisual::StateHold(NameVisual* self, float) {
  if (self->stateTime_ > self->displayTime) self->machine_.ChangeState(kFadingOut);
}

void NameVisual::StateFadeOut(NameVisual* self, float) {
  if (self->machine_.GetFramesInState() == 0) {
    self->layout_->root->alpha.Start(0.0f, kFadeOutSeconds, vrx::kEasingLinear);
  }
  if (self->stateTime_ >= kFadeOutSeconds) self->machine_.ChangeState(kFinished);
}

}  // namespace tenvo::ui
