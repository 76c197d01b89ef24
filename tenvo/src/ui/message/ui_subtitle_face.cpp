/*
 * Runs one subtitle face through a small state machine: Open() binds a screen and starts the
 * fade-in, Close() starts the fade-out, and the state handlers called from Update() finish the
 * work frame by frame. The face, shadow and mono sprites hang under one holder, so a single alpha
 * tween on the holder fades them together. The off-screen screen is held from Open() until the
 * closing fade ends or Reset() runs, and a `screen` of -1 means none is held. Closing pauses the
 * screen before releasing it, which lets an Open() during the fade pick up the same picture.
 */
#include "ui/message/ui_subtitle_face.h"

#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::ui {
namespace {

using graphics::OffScreenRenderer;

constexpr float kSubFaceScreenSize = 512.0f;
constexpr float kSubFaceDisplaySecond = 0.6666667f;
constexpr float kSubFaceDepthOffset = -2.0f;
constexpr float kSubFaceDegreesToRadians = 3.14159265f / 180.0f;
constexpr uint32_t kSubFaceSpriteFlags = vrx::ui::kSpriteFlagClampU | vrx::ui::kSpriteFlagClampV;

// Layout of one face type: the side it stands on, the edge length of its square sprite, the kind
// handed to AddCharaActor(), and the shadow's offset from the face.
struct SubFaceRow {
  bool left;
  float size;
  int32_t kind;
  float shadowX;
  float shadowY;
};
// Face types 0-3; any other type reads as type 1.
constexpr SubFaceRow kSubFaceRows[] = {
    {true, 512.0f, 3, -50.0f, 15.0f},
    {false, 512.0f, 4, 50.0f, 15.0f},
    {true, 384.0f, 5, -30.0f, 10.0f},
    {false, 384.0f, 6, 30.0f, 10.0f},
};

bool SubFaceTypeKnown(int32_t type) { return type >= 0 && type < 4; }
// An unknown type is not small, which agrees with the fallback to row 1, a 512 face.
bool SubFaceSmall(int32_t type) { return type == 2 || type == 3; }

// Larger text leaves the faces less room: they move toward the screen's edges.
float SubFaceTextShift() {
  // Without a save manager or settings the size reads as 1, which means no shift. ShowScreen()
  // adds the result on the left and subtracts it on the right: size 2 gives -30, so a type 0 face
  // goes from x 100 to 70 and a type 1 face from 1308 to 1338.
  savedata::Manager* save = savedata::Manager::GetInstance();
  const uint8_t* settings = save != nullptr ? save->GetSystemData().GetSettings() : nullptr;
  const uint8_t size = settings != nullptr ? settings[Manager::kSettingTextSize] : 1;
  return size == 0 ? 30.0f : size == 2 ? -30.0f : 0.0f;
}

// Both sprites of a face and its mono copy are drawn the same way: size set by hand, clamped edges.
void PrepareSubFaceSprite(vrx::ui::Sprite* sprite) {
  sprite->depthOffset = kSubFaceDepthOffset;
  sprite->flags |= vrx::ui::kItemFlagAlphaFromParent;
  sprite->spriteFlags |= kSubFaceSpriteFlags;
  sprite->UpdateMaterial();
  // This puts the size back to 512 on every call, so a caller that wants another size must set it
  // afterwards, as ShowScreen() and ShowMono() do.
  sprite->width = kSubFaceScreenSize;
  sprite->height = kSubFaceScreenSize;
  sprite->spriteFlags &= ~vrx::ui::kSpriteFlagSizeFromRect;
}

void ShowSubFaceTexture(vrx::ui::Sprite* sprite, const OffScreenRenderer::ScreenTexture& image) {
  sprite->SetTexture(image.texture, false);
  sprite->textureRect = vmath::Vector4(image.x, image.y, image.width, image.height);
}

void PlaceSubFaceSprite(vrx::ui::Sprite* sprite, float x, float y) {
  const vmath::Vector3 at(x, y, 0.0f);
  sprite->translation.Set(at);
}

}  // namespace

SubtitleFace::SubtitleFace(vrx::ui::Layout* newLayout) : layout(newLayout) {
  // The state handlers are static and reach the face through this pointer, so the object must stay
  // at its address; copying is deleted for that reason too. Idle and shown get no handler here.
  machine.user = this;
  machine.states[kStateOpening] = &SubtitleFace::StateOpening;
  machine.states[kStateClosing] = &SubtitleFace::StateClosing;
  faceSprite_ = new vrx::ui::Sprite;
  shadowSprite_ = new vrx::ui::Sprite;
  PrepareSubFaceSprite(faceSprite_);
  PrepareSubFaceSprite(shadowSprite_);
  holder_ = new vrx::ui::NullItem;
  holder_->AddChild(shadowSprite_, nullptr);
  holder_->AddChild(faceSprite_, nullptr);
  holder_->SetHidden(true);
  if (layout != nullptr && layout->root != nullptr) {
    layout->root->AddChild(holder_, nullptr);
  } else {
    // Without a layout nothing else would own the tree.
    delete holder_;
    // A null holder marks a face that can't show anything: Open() returns on it before any sprite
    // is touched, and the handlers and ClearSprites() test it as well.
    holder_ = nullptr;
    faceSprite_ = shadowSprite_ = nullptr;
  }
}

void SubtitleFace::Open(chara::Actor* speaker, int32_t type, bool withMono) {
  if (holder_ == nullptr) return;
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  // Only a face without a screen takes the new speaker and type. One that still holds its screen
  // keeps its actor, type and current alpha, so a reopened face fades up from where the closing
  // fade had got to.
  if (screen == -1) {
    ShowScreen(speaker, type);
    faceType = type;
    actor = speaker;
    holder_->alpha.Set(0.0f);
  } else if (renderer != nullptr) {
    // StateClosing() pauses the screen on its first frame, so a face reopened during that fade has
    // to be set running again.
    renderer->ResumeScreen(static_cast<uint32_t>(screen));
  }
  if (withMono) {
    ShowMono();
  } else if (monoSprite_ != nullptr) {
    // The mono sprite outlives the opening that created it, so one without mono has to hide it.
    monoSprite_->SetHidden(true);
  }
  // From the first frame of the fade-in, whatever the face was doing.
  machine.Reset(kStateOpening);
}

// Without a free screen the sprites keep what they had and the face runs on without a picture.
void SubtitleFace::ShowScreen(chara::Actor* speaker, int32_t type) {
  const SubFaceRow& row = kSubFaceRows[SubFaceTypeKnown(type) ? type : 1];
  faceSprite_->width = faceSprite_->height = row.size;
  shadowSprite_->width = shadowSprite_->height = row.size;
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  if (renderer == nullptr) return;
  const float shift = SubFaceTextShift();
  // Type 2 with text size 0 starts at 228 + 30 = 258; type 3 with the same setting starts at 1308
  // - 30 = 1278.
  float x = row.left ? (SubFaceSmall(type) ? kSmallLeftX : kLeftX) + shift : kRightX - shift;
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const double scaleX = ui != nullptr ? ui->screenScaleX : 1.0;
  const double scaleY = ui != nullptr ? ui->screenScaleY : 1.0;
  // The screen is sized from 512 for small faces too; only the sprite shrinks to 384. A UI scale
  // of 1.5 asks for 768 by 768.
  screen = renderer->CreateScreen(static_cast<int32_t>(scaleX * kSubFaceScreenSize),
                                  static_cast<int32_t>(scaleY * kSubFaceScreenSize), OffScreenRenderer::kAnySlot);
  if (screen < 0) {
    // Every failure value becomes -1, because the rest of the class compares with exactly that.
    screen = -1;
    return;
  }
  const auto slot = static_cast<uint32_t>(screen);
  renderer->GetImpl().AddCharaActor(slot, speaker, row.kind);
  const OffScreenRenderer::ScreenTexture image = renderer->GetScreenTexture(slot);
  ShowSubFaceTexture(faceSprite_, image);
  ShowSubFaceTexture(shadowSprite_, image);
  // The shadow shows the same picture in black at low alpha, so it follows the speaker's outline.
  shadowSprite_->color.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  shadowSprite_->alpha.Set(kShadowAlpha);
  // Half of the width beyond the design width is added for both sides: a layout 2560 wide with a
  // design width of 1920 moves the face by 320.
  x += static_cast<float>((layout->width - layout->designWidth) / 2);
  // The sprite's bottom edge meets the layout's bottom, so the row's size must already be set.
  // With a height of 1080 and a drawn height of 384, y is 696, and the lift for small faces makes
  // it 636.
  float y = static_cast<float>(layout->height) - faceSprite_->GetDrawnSize().y;
  if (SubFaceSmall(type)) y -= kSmallLift;
  PlaceSubFaceSprite(faceSprite_, x, y);
  PlaceSubFaceSprite(shadowSprite_, x + row.shadowX, y + row.shadowY);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::PopupFaceTable* faces = tables != nullptr ? tables->GetPopupFaceTable() : nullptr;
  const datatable::PopupFaceParam* camera =
      faces != nullptr && speaker != nullptr ? faces->FindParam(static_cast<uint16_t>(speaker->chrId))
                                                     : nullptr;
  camera::Controller* controller = renderer->GetImpl().GetCameraController(slot);
  if (camera != nullptr && controller != nullptr) {
    // The table holds degrees and the camera takes radians: 30 becomes about 0.524. A speaker
    // without a row keeps the camera's own values.
    controller->SetFov(camera->subtitleFieldOfView * kSubFaceDegreesToRadians, 0.0f, 0);
    controller->SetDistance(camera->subtitleCameraDistance, 0.0f, 0);
  }
  renderer->SetRenderScale(slot, 1.0f, kSubFaceDisplaySecond);
}

void SubtitleFace::ShowMono() {
  // Created on first use and then kept under the holder for later openings.
  if (monoSprite_ == nullptr) {
    monoSprite_ = new vrx::ui::Sprite;
    holder_->AddChild(monoSprite_, nullptr);
  }
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  if (renderer != nullptr && screen != -1) {
    ShowSubFaceTexture(monoSprite_, renderer->GetScreenTexture(static_cast<uint32_t>(screen)));
  }
  PrepareSubFaceSprite(monoSprite_);
  // Rect, size and place are copied after PrepareSubFaceSprite(), which has just set 512 by 512;
  // otherwise the copy of a 384 face would be too large.
  monoSprite_->textureRect = faceSprite_->textureRect;
  const vrx::Vector2 size = faceSprite_->GetDrawnSize();
  monoSprite_->width = size.x;
  monoSprite_->height = size.y;
  monoSprite_->translation.Set(faceSprite_->translation.target);
  monoSprite_->SetHidden(false);
  Manager::ApplyMonoTone(monoSprite_);
}

void SubtitleFace::Close() {
  // A close while closing starts the fade again from where it is.
  if (machine.GetCurrentState() == kStateClosing) {
    machine.Reset(kStateClosing);
  } else {
    machine.ChangeState(kStateClosing);
  }
}

void SubtitleFace::Reset() {
  if (holder_ != nullptr) holder_->alpha.Set(0.0f);
  if (actor != nullptr) {
    // Hidden before the pointer is dropped, since nothing here could reach the actor's markers
    // afterwards.
    actor->HideMarkers();
    actor = nullptr;
  }
  ReleaseScreen();
  ClearSprites();
  machine.ChangeState(kStateIdle);
}

void SubtitleFace::ReleaseScreen() {
  if (screen == -1) return;
  if (OffScreenRenderer* renderer = OffScreenRenderer::GetInstance()) {
    renderer->ReleaseScreen(static_cast<uint32_t>(screen));
  }
  // Cleared even when there is no renderer, so the next Open() asks for a new screen.
  screen = -1;
}

void SubtitleFace::ClearSprites() {
  if (holder_ == nullptr) return;
  for (vrx::ui::Sprite* sprite : {faceSprite_, shadowSprite_, monoSprite_}) {
    if (sprite != nullptr) sprite->ClearTexture();
  }
  holder_->SetHidden(true);
}

void SubtitleFace::StateOpening(SubtitleFace* self, float) {
  vrx::ui::Item* holder = self->holder_;
  if (holder == nullptr) return;
  // The first frame only starts the tween; looking at IsFinished() begins on the next one. The
  // holder has to be unhidden here because ClearSprites() hides it after each run.
  if (self->machine.GetFramesInState() == 0) {
    holder->SetHidden(false);
    holder->alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
    return;
  }
  if (holder->alpha.IsFinished()) self->machine.ChangeState(kStateShown);
}

void SubtitleFace::StateClosing(SubtitleFace* self, float) {
  vrx::ui::Item* holder = self->holder_;
  if (holder == nullptr) return;
  if (self->machine.GetFramesInState() == 0) {
    holder->alpha.Start(0.0f, kFadeSeconds, vrx::kEasingLinear);
    OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
    // Paused rather than released, so the sprites still have a picture to fade out.
    if (renderer != nullptr && self->screen != -1) renderer->PauseScreen(static_cast<uint32_t>(self->screen));
    return;
  }
  if (!holder->alpha.IsFinished()) return;
  // Forget() may have cleared the actor during the fade, so it is tested again here.
  if (self->actor != nullptr) self->actor->HideMarkers();
  self->ReleaseScreen();
  self->ClearSprites();
  self->actor = nullptr;
  self->machine.ChangeState(kStateIdle);
}

}  // namespace tenvo::ui
