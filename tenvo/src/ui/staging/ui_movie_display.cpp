/*
 * Shows a movie from a video player slot on a full-screen sprite and steers it through a small
 * state machine of playing, ending and closed. Start takes the slot handle and puts the player's
 * texture on the sprite. Update then steps the state functions, which leave playing when the
 * player stops or a skip is pressed, fade to black and close the slot. The frame-rate limit is
 * saved when a movie starts and put back when it ends, is skipped from outside or the display is
 * destroyed. Once the slot is closed handle_ is -1, so closing can be repeated without harm.
 */
#include "ui/staging/ui_movie_display.h"

#include "core/app/framework.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/input/input.h"
#include "core/input/input_records.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/video/video_manager.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::ui {
namespace {

constexpr int32_t kMovieCentreAnchor = 8;
constexpr uint32_t kMovieGroupMask = 1;
constexpr uint32_t kMovieGroupMask2 = 2;
constexpr int32_t kMovieDefaultLayer = 0;

// Gives null for a handle of -1 and when there is no video manager, so callers can treat both like
// an empty slot.
vrx::video::Player* MoviePlayer(int32_t handle) {
  const vrx::video::Manager* video = vrx::video::Manager::GetInstance();
  return handle != -1 && video != nullptr ? video->GetPlayer(handle) : nullptr;
}

bool MoviePressed(int32_t code, bool keyboardAlias) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && (input->GetKeyState(code, keyboardAlias) & vrx::kKeyStatePressed) != 0;
}

// The limit goes to the framework and the render device alike, and whichever is absent is passed
// over. A limit of 0 means none.
void SetMovieFrameRate(uint32_t limit) {
  if (vrx::Framework* framework = vrx::Framework::GetInstance()) framework->frameRateLimit = limit;
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) device->SetFrameRateLimit(static_cast<int32_t>(limit));
}

}  // namespace

MovieDisplay::MovieDisplay() {
  machine_.user = this;
  machine_.states[kPlaying] = StatePlay;
  machine_.states[kEnding] = StateEnd;
  machine_.states[kClosed] = StateClosed;
  sprite_ = new vrx::ui::Sprite;
  sprite_->widescreenAnchor = kMovieCentreAnchor;
  if (sprite_->blend != 0) {
    sprite_->blend = 0;
    sprite_->UpdateMaterial();
  }
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) layout_ = ui->CreateLayout(0, kMovieGroupMask, false);
  if (layout_ != nullptr && layout_->root != nullptr) layout_->root->AddChild(sprite_, nullptr);
}

MovieDisplay::~MovieDisplay() {
  CloseSlot();
  RestoreFrameRate();
  // A sprite without a parent was not taken over by a layout and is deleted here. The test has to
  // come before ReleaseLayout, since an attached sprite belongs to the layout and may go with it.
  if (sprite_->parent == nullptr) delete sprite_;
  if (layout_ != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout_);
  }
}

void MovieDisplay::Start(int32_t movieHandle, uint32_t newFlags) {
  flags_ = newFlags;
  handle_ = movieHandle;
  fading_ = false;
  vrx::video::Player* player = MoviePlayer(handle_);
  vrx::Texture* texture = player != nullptr ? player->GetTexture() : nullptr;
  // The handle is kept on this path. The first step of the closed state hands it to CloseSlot, so
  // a slot whose player has no texture is still closed.
  if (texture == nullptr) {
    machine_.Reset(kClosed);
    return;
  }
  sprite_->SetTexture(texture, true);
  const vrx::TextureDesc& desc = texture->GetDesc();
  sprite_->textureRect = vmath::Vector4(0.0f, 0.0f, static_cast<float>(desc.width), static_cast<float>(desc.height));
  if (layout_ != nullptr) {
    vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    const int32_t layer = (flags_ & kFlagMessageLayer) != 0 ? kMessageLayer : kMovieDefaultLayer;
    if (ui != nullptr && layout_->root != nullptr) {
      // The wanted layer may not exist. With the message flag, layer 95 is tried first and layer 0
      // next; if neither is found the root keeps the layer it has.
      if (ui->FindRenderLayerIndex(layer) >= 0) {
        layout_->root->SetRenderLayer(layer);
      } else if (ui->FindRenderLayerIndex(kMovieDefaultLayer) >= 0) {
        layout_->root->SetRenderLayer(kMovieDefaultLayer);
      }
    }
    layout_->groupMask = (flags_ & kFlagGroup2) != 0 ? kMovieGroupMask2 : kMovieGroupMask;
    layout_->visible = 1;
  }
  skipped_ = false;
  machine_.Reset(kPlaying);
  HoldFrameRate();
}

void MovieDisplay::Update(uint8_t skipAction) { machine_.Update(skipAction); }

// Ends the movie without a fade. The closed state's first step calls CloseSlot once more, which
// finds handle_ at -1 and leaves the slot alone.
void MovieDisplay::Skip() {
  skipped_ = true;
  CloseSlot();
  RestoreFrameRate();
  machine_.Reset(kClosed);
}

void MovieDisplay::HoldFrameRate() {
  // The limit is saved on the first hold alone. A later hold, such as the one StatePlay makes as
  // the movie stops, would otherwise save 30 as the value to go back to: with 60 found at the
  // start, 60 is what returns.
  if (!frameRateHeld_) {
    const vrx::Framework* framework = vrx::Framework::GetInstance();
    savedFrameRate_ = framework != nullptr ? framework->frameRateLimit : 0;
    frameRateHeld_ = true;
  }
  SetMovieFrameRate(kMovieFrameRate);
}

// The limit found at the start goes back, 0 (no limit) included.
void MovieDisplay::RestoreFrameRate() {
  if (!frameRateHeld_) return;
  frameRateHeld_ = false;
  SetMovieFrameRate(savedFrameRate_);
}

bool MovieDisplay::IsSkipPressed(uint8_t skipAction) const {
  if ((skipAction & vrx::kKeyStatePressed) != 0) return true;
  if (MoviePressed(kEscapeKey, true) || MoviePressed(kSkipPadCode, false)) return true;
  if ((flags_ & kFlagAnyKey) == 0) return false;
  for (int32_t code : kAnyKeyCodes) {
    if (MoviePressed(code, true)) return true;
  }
  for (int32_t code : kAnyPadCodes) {
    if (MoviePressed(code, false)) return true;
  }
  return false;
}

void MovieDisplay::StatePlay(MovieDisplay* self, uint8_t skipAction) {
  vrx::video::Player* player = MoviePlayer(self->handle_);
  // The stop is tested before the no-skip flag, so a movie that cannot be skipped still ends. A
  // missing player counts as stopped.
  if (player == nullptr || player->IsStopped()) {
    self->machine_.ChangeState(kEnding);
    self->HoldFrameRate();
    return;
  }
  if ((self->flags_ & kFlagNoSkip) != 0) return;
  if (self->IsSkipPressed(skipAction)) {
    self->skipped_ = true;
    self->machine_.ChangeState(kEnding);
  }
}

void MovieDisplay::StateEnd(MovieDisplay* self, uint8_t) {
  FadeManager* fades = FadeManager::GetInstance();
  // The first frame in this state puts the frame rate back and asks for the fade. Its return
  // leaves the test for a finished fade to the next frame.
  if (self->machine_.GetFramesInState() == 0) {
    self->RestoreFrameRate();
    if ((self->flags_ & kFlagNoFade) != 0 || fades == nullptr || fades->layers[0].sprite == nullptr) {
      self->machine_.ChangeState(kClosed);
      return;
    }
    fades->SetFade(0, kFadeBlack, kFadeSeconds, 1.0f);
    self->fading_ = true;
    return;
  }
  const vrx::ui::Sprite* fade = fades != nullptr ? fades->layers[0].sprite : nullptr;
  // A fade manager gone meanwhile has nothing left to wait for.
  if (fade == nullptr || fade->alpha.IsFinished()) self->machine_.ChangeState(kClosed);
}

void MovieDisplay::StateClosed(MovieDisplay* self, uint8_t) {
  if (self->machine_.GetFramesInState() == 0) self->CloseSlot();
}

void MovieDisplay::CloseSlot() {
  // The sprite lets go of the player's texture before the player is closed, so that it does not go
  // on pointing at a frame that is gone.
  if (sprite_->texture != nullptr) sprite_->ClearTexture();
  if (layout_ != nullptr) layout_->visible = 0;
  if (handle_ == -1) return;
  if (vrx::video::Manager* video = vrx::video::Manager::GetInstance()) {
    if (video->GetPlayer(handle_) != nullptr) video->Close(handle_);
  }
  handle_ = -1;
}

}  // namespace tenvo::ui
