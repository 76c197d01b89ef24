/*
 * Runs the phone window and the portraits in it. CutinPhone waits for its layout to load,
 * instantiates it, builds a CutinFrame for each chara that has both an actor on the field and an
 * inner frame, then plays the opening clips. A frame takes an off-screen screen, puts the chara on
 * it, aims its camera and shows the image on a portrait and a ghost sprite. The phone steps itself
 * before its frames and closes when the clip is over and no frame holds a screen. Frames write to
 * items of the layout, so they must be released before it.
 */
#include "ui/staging/ui_cutin_phone.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "shell/shell_async_loader.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::ui {
namespace {

using graphics::OffScreenRenderer;

constexpr char kPhoneLayoutPath[] = "layout/cutin.lay";
constexpr uint32_t kPhoneGroupMask = 1;
// Item flags 0x2, 0x8 and 0x10: translation, scale and alpha from the parent.
constexpr uint32_t kPhoneFollowParentFlags =
    vrx::ui::kItemFlagInheritTranslation | vrx::ui::kItemFlagInheritScale | vrx::ui::kItemFlagAlphaFromParent;
constexpr uint32_t kPhoneClampFlags = vrx::ui::kSpriteFlagClampU | vrx::ui::kSpriteFlagClampV;
// The inner frames lie at most this deep below the layout root (its children and two levels
// below them).
constexpr int32_t kInnerFrameDepth = 3;
// The scroll clips start at r / (2^32 / 5) seconds, the divisor in single precision: [0, 5).
constexpr float kScrollTimeDivisor = 4294967296.0f / 5.0f;

bool IsPhoneSprite(const vrx::ui::Item* item) {
  // An exact type match, which is what permits the static cast to Sprite in UpdateMonoFrames.
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash;
}

void ClearPhoneSprite(vrx::ui::Sprite* sprite) {
  if (sprite != nullptr) sprite->ClearTexture();
}

// A monotone copy takes the look of its source: pivot, texture, drawn size and rectangle.
void CopyPhoneLook(vrx::ui::Sprite* copy, const vrx::ui::Sprite& source) {
  copy->pivot = source.pivot;
  // The drawn size is taken because the source may derive its size from its rectangle; with that
  // flag cleared on the copy below, these two numbers stand. The texture is not set here: callers
  // set it themselves.
  const vrx::Vector2 size = source.GetDrawnSize();
  copy->width = size.x;
  copy->height = size.y;
  copy->textureRect = source.textureRect;
  copy->flags |= kPhoneFollowParentFlags;
  copy->spriteFlags &= ~vrx::ui::kSpriteFlagSizeFromRect;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The frame.

int32_t CutinFrame::PivotOf(int32_t frameSide) {
  switch (frameSide) {
    case 0: return 5;
    case 2: return 4;
    // Side 1, and any side out of range, gets pivot 8, the value ui_cutin.cpp uses for the centre.
    default: return 8;
  }
}

CutinFrame::CutinFrame(vrx::ui::Item* item, int32_t newSide, bool mono, int32_t requested)
    : frameItem(item), side(newSide), monotone(mono), requestedScreen(requested) {
  stateMachine.user = this;
  stateMachine.states[kIdle] = StateIdle;
  stateMachine.states[kFadeIn] = StateFadeIn;
  stateMachine.states[kShown] = StateShown;
  stateMachine.states[kFadeOut] = StateFadeOut;
  stateMachine.Reset(kIdle);
  portrait = new vrx::ui::Sprite;
  ghost = new vrx::ui::Sprite;
  for (vrx::ui::Sprite* sprite : {portrait, ghost}) {
    sprite->pivot = PivotOf(side);
    sprite->flags |= kPhoneFollowParentFlags;
    // The ghost's rectangle is shifted in Setup and can reach past the texture's edge; clamping
    // repeats the edge there instead of wrapping to the opposite side.
    sprite->spriteFlags |= kPhoneClampFlags;
    sprite->UpdateMaterial();
    sprite->width = kPortraitWidth;
    sprite->height = kPortraitHeight;
    sprite->spriteFlags &= ~vrx::ui::kSpriteFlagSizeFromRect;
  }
  portrait->depthOffset = kPriorityPortrait;
  ghost->depthOffset = kPriorityGhost;
  // The item belongs to the layout and must not be null; BuildFrames tests it before making a
  // frame.
  frameItem->AddChild(ghost, nullptr);
  frameItem->AddChild(portrait, nullptr);
}

void CutinFrame::Setup(chara::Actor* newChara) {
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  // A frame that still holds a screen is only resumed, because fading out pauses it. The chara
  // passed in is then ignored and the earlier one stays on the screen.
  if (screen >= 0) {
    if (renderer != nullptr) renderer->ResumeScreen(static_cast<uint32_t>(screen));
    stateMachine.Reset(kFadeIn);
    return;
  }
  const float angle = side == 0 ? kGhostAngleLeft : kGhostAngleOther;
  // The angle is in radians; distance and angle give the ghost's shift as an x and y pair.
  const float ghostX = kGhostDistance * std::cos(angle);
  const float ghostY = kGhostDistance * std::sin(angle);
  const CutinDisplay display = GetCutinDisplay();
  const int32_t width = static_cast<int32_t>(kScreenSize * display.renderScaleX);
  const int32_t height = static_cast<int32_t>(kScreenSize * display.renderScaleY);
  const float rectWidth = kPortraitWidth * display.renderScaleX;
  const float rectHeight = kPortraitHeight * display.renderScaleY;

  screen = TakeCutinScreen(width, height, requestedScreen);
  if (renderer != nullptr && screen >= 0) {
    renderer->AddChara(static_cast<uint32_t>(screen), newChara);
    vrx::Texture* texture = renderer->GetScreenTexture(static_cast<uint32_t>(screen)).texture;
    // The portrait shows a part of the image that is centred across and flush with its bottom: a
    // 1000 pixel wide image with a 600 pixel rectangle gives left = 200.
    const float left = (static_cast<float>(width) - rectWidth) * 0.5f;
    const float top = static_cast<float>(height) - rectHeight;
    portrait->SetTexture(texture, false);
    portrait->textureRect = vmath::Vector4(left, top, rectWidth, rectHeight);
    portrait->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    ghost->SetTexture(texture, false);
    // The rectangle moves and the sprite stays, so the ghost covers the same area as the portrait
    // while the figure inside it appears displaced by (ghostX, ghostY).
    ghost->textureRect = vmath::Vector4(left - ghostX, top - ghostY, rectWidth, rectHeight);
    ghost->specular.Set(vmath::Vector3(0.749f, 0.918f, 1.0f));
    ghost->alpha.Set(kGhostAlpha);
    ghost->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  }
  chara = newChara;
  // Kept beside the pointer so that LiveChara can look the actor up without touching an object
  // that may be gone.
  charaId = newChara->chrId;
  // Invisible until StateFadeIn starts the fade on its first step.
  frameItem->alpha.Set(0.0f);
  // Without a screen there is no camera of its own to look at.
  if (newChara->lookIK != nullptr && screen >= 0) newChara->lookIK->LookAtCamera(-1.0f, screen);
  // Needs the screen taken above, since the camera controller is looked up by its index.
  PlaceCamera(*newChara);
  UpdatePortraitMono();
  stateMachine.Reset(kFadeIn);
}

// The popup-face row frames the chara: its first distance, height offset and the yaws 1 to 3 for
// the sides 0 to 2.
void CutinFrame::PlaceCamera(chara::Actor& shown) {
  const datatable::PopupFaceParam* row = shown.popupFaceParam;
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  // Without a row the chara and screen are still shown, with the camera left where it is.
  if (row == nullptr || renderer == nullptr || screen < 0) return;
  camera::Controller* controller = renderer->GetImpl().GetCameraController(static_cast<uint32_t>(screen));
  if (controller == nullptr) return;
  const float sideYaw[3] = {row->yaw1, row->yaw2, row->yaw3};
  controller->SetDistance(row->popupCameraDistance, 0.0f, 0);
  // Waits on the chara's close-up point (its first focus node record); its look point stands in.
  const vmath::Vector3 focus = chara::LookIKController::GetLookPoint(shown);
  controller->MoveTo(focus + vmath::Vector3(0.0f, row->heightOffsetA, 0.0f), 0.0f, 0);
  // The row's yaw is in degrees and the chara's in radians. A row yaw of -20 gives 160 degrees,
  // 2.793 radians, to which the chara's yaw is added, so the view turns with the chara. A side
  // outside 0 to 2 uses the middle yaw.
  const float yaw = (sideYaw[side >= 0 && side < 3 ? side : 1] + 180.0f) * vrx::kPi / 180.0f + shown.GetYaw();
  controller->RotateYawTo(vmath::Quat(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)), 0.0f, 0);
}

void CutinFrame::UpdatePortraitMono() {
  if (!monotone) {
    // Hidden and not deleted, so switching monotone on again reuses the same sprite.
    if (monoCopy != nullptr) monoCopy->SetHidden(true);
    return;
  }
  if (monoCopy == nullptr) {
    monoCopy = new vrx::ui::Sprite;
    frameItem->AddChild(monoCopy, nullptr);
  }
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  if (renderer != nullptr && screen >= 0) {
    monoCopy->SetTexture(renderer->GetScreenTexture(static_cast<uint32_t>(screen)).texture, false);
  }
  // Runs after Setup has given the portrait its rectangle, since the copy takes it from there.
  // Clamping is not part of the copied look and is set separately below.
  CopyPhoneLook(monoCopy, *portrait);
  monoCopy->depthOffset = kPriorityPortraitMono;
  monoCopy->spriteFlags |= kPhoneClampFlags;
  monoCopy->UpdateMaterial();
  monoCopy->translation.Set(portrait->translation.current);
  monoCopy->SetHidden(false);
  Manager::ApplyMonoTone(monoCopy);
}

chara::Actor* CutinFrame::LiveChara() const {
  if (chara == nullptr) return nullptr;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // Both id and pointer have to agree: the actor may have left the field, or its id may now belong
  // to another actor. The stored pointer is compared here, not dereferenced.
  return field != nullptr && field->FindChara(static_cast<int32_t>(charaId)) == chara ? chara : nullptr;
}

void CutinFrame::LetGo() {
  // Undoes what the frame did to the chara, but only if that actor is still on the field; an actor
  // already gone is not touched.
  if (chara::Actor* shown = LiveChara()) {
    shown->HideMarkers();
    if (shown->lookIK != nullptr) shown->lookIK->Reset(-1.0f);
  }
  chara = nullptr;
  if (screen >= 0) {
    if (OffScreenRenderer* renderer = OffScreenRenderer::GetInstance()) {
      renderer->ReleaseScreen(static_cast<uint32_t>(screen));
    }
    // With -1 a later Setup takes a new screen instead of trying to resume this one.
    screen = -1;
  }
  ClearPhoneSprite(portrait);
  ClearPhoneSprite(ghost);
  ClearPhoneSprite(monoCopy);
  frameItem->SetHidden(true);
}

void CutinFrame::Release() {
  // Ends without a fade. It writes to frameItem, and so does LetGo, so the layout has to be alive
  // at this point.
  frameItem->alpha.Set(0.0f);
  LetGo();
  stateMachine.Reset(kIdle);
}

void CutinFrame::StateIdle(CutinFrame*, float) {}

void CutinFrame::StateFadeIn(CutinFrame* self, float) {
  // The fade is started before the test below, which would otherwise judge the previous tween and
  // end the state at once.
  if (self->stateMachine.GetFramesInState() == 0) {
    self->frameItem->SetHidden(false);
    self->frameItem->alpha.Start(1.0f, kFadeTime, vrx::kEasingLinear);
  }
  if (self->frameItem->alpha.IsFinished()) self->stateMachine.ChangeState(kShown);
}

void CutinFrame::StateShown(CutinFrame*, float) {}

void CutinFrame::StateFadeOut(CutinFrame* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    self->frameItem->alpha.Start(0.0f, kFadeTime, vrx::kEasingLinear);
    OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
    // The portrait stands still while it fades. The screen itself stays held until LetGo, as the
    // sprites still draw its texture.
    if (renderer != nullptr && self->screen >= 0) renderer->PauseScreen(static_cast<uint32_t>(self->screen));
  }
  // A hidden frame is not stepped by its layout, so its fade would never end.
  if (!self->frameItem->alpha.IsFinished() && !self->frameItem->IsHidden()) return;
  self->LetGo();
  self->stateMachine.ChangeState(kIdle);
}

// ---------------------------------------------------------------------------------------------
// The phone.

int32_t CutinPhone::GetSide(uint32_t index, uint32_t count) {
  if (count == 1) return 1;
  if (count == 2) return index == 0 ? 0 : 2;
  return static_cast<int32_t>(index);
}

CutinPhone::CutinPhone(int32_t newId, int32_t requested) : Cutin(newId), requestedScreen(requested) {
  stateMachine.user = this;
  stateMachine.states[kIdle] = StateIdle;
  stateMachine.states[kLoad] = StateLoad;
  stateMachine.states[kOpen] = StateOpen;
  stateMachine.states[kShown] = StateShown;
  stateMachine.states[kClose] = StateClose;
  stateMachine.states[kClosed] = StateClosed;
  stateMachine.Reset(kIdle);
}

CutinPhone::~CutinPhone() {
  // First, because releasing a frame hides its item, which lives in the layout released next.
  ReleaseFrames();
  if (layout != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
    layout = nullptr;
  }
  // Handed back after the layout instance is gone; a reopened phone keeps the request it already
  // has.
  if (loadRequest != nullptr) {
    if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(loadRequest);
    loadRequest = nullptr;
  }
}

bool CutinPhone::Open(float) {
  const int32_t state = stateMachine.GetCurrentState();
  // Opening is accepted while loading, closing or closed. StateLoad then starts over but reuses a
  // layout or request it already has.
  if (state == kOpen || state == kShown) return false;
  stateMachine.Reset(kLoad);
  return true;
}

void CutinPhone::Close(float) {
  // StateLoad sets active at its end, so a Close during loading is ignored and the phone still
  // opens.
  if (!active) return;
  active = false;
  stateMachine.ChangeState(kClose);
}

void CutinPhone::Release() {
  ReleaseFrames();
  stateMachine.ChangeState(kClosed);
}

void CutinPhone::Update(float dt) {
  stateMachine.Update(dt);
  // After the phone's own step, so frames built or told to fade out in that step are advanced in
  // the same call.
  for (uint32_t i = 0; i < frameCount; ++i) frames[i]->Update(dt);
}

bool CutinPhone::UsesChara(const chara::Actor* chara) const {
  if (chara == nullptr) return false;
  for (uint32_t i = 0; i < charaCount; ++i) {
    // Compares the requested ids and not the frames, so this is true while the layout still loads
    // and for a chara that got no frame.
    if (charas[i] == chara->chrId) return true;
  }
  return false;
}

vrx::Texture* CutinPhone::GetTexture() const {
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  // Frame 0 is the first one built, which need not be that of the first chara: BuildFrames skips
  // those it cannot find.
  if (renderer == nullptr || frameCount == 0 || frames[0]->screen < 0) return GetCutinDefaultTexture();
  return renderer->GetScreenTexture(static_cast<uint32_t>(frames[0]->screen)).texture;
}

// Only a phone asked for a screen has one to scale: the screen its first frame actually holds.
void CutinPhone::SetResolutionScale(float scale, float budget) {
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  if (renderer == nullptr || requestedScreen == -1 || frameCount == 0 || frames[0]->screen < 0) return;
  renderer->SetResolutionScale(static_cast<uint32_t>(frames[0]->screen), scale, budget);
}

bool CutinPhone::LoadEnded() const {
  // No request, as when there is no loader, counts as ended; otherwise StateLoad would wait for
  // ever.
  if (loadRequest == nullptr) return true;
  // The job sets the state before it reports having run: a run job that left the request
  // requested was cancelled.
  const bool ran = loadRequest->finished.load() != 0;
  // A job that ran without loading ends the wait as well; Instantiate then finds out whether the
  // layout can be made.
  return loadRequest->state.load() == ASyncLoadRequest::kLoaded || ran;
}

void CutinPhone::Instantiate() {
  // A reopened phone keeps its instance, including the sprites added under it.
  if (layout != nullptr) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kPhoneGroupMask, true) : nullptr;
  // The phone goes on without a layout: opening passes straight to shown and closing has no clip
  // to wait for.
  if (layout == nullptr) {
    VRX_LOG(3, "CutinPhone: %s could not be loaded; the phone %d shows nothing", kPhoneLayoutPath, id);
  }
}

vrx::ui::Item* CutinPhone::FindInnerFrame(uint32_t index) const {
  if (layout == nullptr || layout->root == nullptr) return nullptr;
  char name[32];
  // The name carries the side and not the index: the second of two charas has side 2 and gets
  // "inner_frame2".
  std::snprintf(name, sizeof(name), "inner_frame%d", GetSide(index, charaCount));
  return layout->root->Find(name, kInnerFrameDepth, false);
}

void CutinPhone::BuildFrames() {
  // On a reopen the old frames still hold screens; they are freed before new ones are asked for.
  ReleaseFrames();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  for (uint32_t i = 0; i < charaCount && frameCount < kMaxCharas; ++i) {
    chara::Actor* chara = field != nullptr ? field->FindChara(static_cast<int32_t>(charas[i])) : nullptr;
    vrx::ui::Item* item = FindInnerFrame(i);
    // Skipped charas leave no hole in frames, yet the others keep their side: of three with the
    // middle one absent, frames[0] has side 0 and frames[1] side 2.
    if (chara == nullptr || item == nullptr) continue;
    vrx::ui::Item* name = item->Find("name", vrx::ui::kFindWholeTree, false);
    // The type test guards the cast. Without a name row the text in the layout stays.
    if (name != nullptr && name->GetTypeHash() == vrx::ui::kTextTypeHash && chara->nameRow != nullptr &&
        chara->nameRow->name != nullptr) {
      static_cast<vrx::ui::Text*>(name)->SetText(chara->nameRow->name);
    }
    auto* frame = new CutinFrame(item, GetSide(i, charaCount), monotone, requestedScreen);
    frame->Setup(chara);
    frames[frameCount++] = frame;
  }
}

void CutinPhone::UpdateMonoFrames() {
  if (!monotone) {
    for (vrx::ui::Sprite* copy : monoFrames) {
      if (copy != nullptr) copy->SetHidden(true);
    }
    return;
  }
  // charaCount must not exceed kMaxCharas, as monoFrames is indexed by it.
  for (uint32_t i = 0; i < charaCount; ++i) {
    vrx::ui::Item* inner = FindInnerFrame(i);
    if (!IsPhoneSprite(inner)) continue;
    if (monoFrames[i] == nullptr) {
      monoFrames[i] = new vrx::ui::Sprite;
      inner->AddChild(monoFrames[i], nullptr);
    }
    vrx::ui::Sprite* copy = monoFrames[i];
    const auto& source = *static_cast<const vrx::ui::Sprite*>(inner);
    // Read again on each call: StateOpen calls this every step, so the copy follows the texture,
    // size and rectangle of its source while the opening clip runs.
    copy->SetTexture(source.texture, false);
    CopyPhoneLook(copy, source);
    copy->depthOffset = CutinFrame::kPriorityInnerFrameMono;
    copy->SetHidden(false);
    Manager::ApplyMonoTone(copy);
  }
}

void CutinPhone::ReleaseFrames() {
  for (uint32_t i = 0; i < frameCount; ++i) {
    // Release comes before the delete, so the screen is given back and the chara's gaze reset
    // while the frame can still reach them.
    frames[i]->Release();
    delete frames[i];
    frames[i] = nullptr;
  }
  frameCount = 0;
}

void CutinPhone::StateIdle(CutinPhone*, float) {}

void CutinPhone::StateLoad(CutinPhone* self, float) {
  // One request per phone: neither an existing layout nor a pending request is asked for again.
  if (self->stateMachine.GetFramesInState() == 0 && self->layout == nullptr && self->loadRequest == nullptr) {
    ASyncLoader* loader = ASyncLoader::GetInstance();
    self->loadRequest = loader != nullptr ? loader->LoadLayout(kPhoneLayoutPath, kLayoutId) : nullptr;
  }
  if (!self->LoadEnded()) return;
  self->Instantiate();
  if (self->layout != nullptr) {
    vrx::ui::Item* root = self->layout->root;
    root->SetHidden(false);
    self->layout->PlayAnimationClip("default");
    // Needs the layout, where it looks up the inner frames, and the field, where it looks up the
    // charas.
    self->BuildFrames();
    if (vrx::ui::Item* frame = root->Find("frame", 1, false)) frame->scale.Set(vmath::Vector3(self->scale, 1.0f, 1.0f));
    if (vrx::ui::Item* inner = root->Find("inner_frame", 2, false)) {
      inner->scale.Set(vmath::Vector3(self->scale, self->scale, 1.0f));
    }
  }
  // Set even if the layout failed, since Close does nothing on an inactive phone and it could then
  // not be closed that way.
  self->active = true;
  self->stateMachine.ChangeState(kOpen);
}

void CutinPhone::StateOpen(CutinPhone* self, float) {
  vrx::ui::Layout* layout = self->layout;
  if (layout == nullptr) {
    self->stateMachine.ChangeState(kShown);
    return;
  }
  char openClip[32];
  // The opening clip depends on the number of charas, "open_2" for two. The name is made on each
  // step because the test at the end needs it too.
  std::snprintf(openClip, sizeof(openClip), "open_%u", self->charaCount);
  if (self->stateMachine.GetFramesInState() == 0) {
    layout->PlayAnimationClip(openClip);
    fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    for (int32_t i = 0; i < 3; ++i) {
      char scrollClip[32];
      std::snprintf(scrollClip, sizeof(scrollClip), "scroll_%d", i);
      layout->PlayAnimationClip(scrollClip);
      // Each scroll clip draws its own start time so that the three do not run in step; without a
      // field they start at 0.
      const uint32_t r = field != nullptr ? static_cast<uint32_t>(field->random()) : 0u;
      // A draw of 2^31 is half the range and starts the clip at 2.5 seconds.
      layout->SetAnimationClipTime(scrollClip, static_cast<float>(r) / kScrollTimeDivisor);
    }
  }
  self->UpdateMonoFrames();
  // The clip was started above on the first step, so this cannot end the state before it has been
  // played.
  if (!layout->IsAnimationClipPlaying(openClip)) self->stateMachine.ChangeState(kShown);
}

void CutinPhone::StateShown(CutinPhone*, float) {}

void CutinPhone::StateClose(CutinPhone* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->layout != nullptr) self->layout->PlayAnimationClip("close");
    // Clip and fades start together, and the slower of the two decides when the phone closes.
    for (uint32_t i = 0; i < self->frameCount; ++i) self->frames[i]->FadeOut();
  }
  if (self->layout != nullptr && self->layout->IsAnimationClipPlaying("close")) return;
  for (uint32_t i = 0; i < self->frameCount; ++i) {
    // A frame still holding its screen is still fading; closing now would have the list delete the
    // phone and cut that fade short.
    if (self->frames[i]->HoldsScreen()) return;
  }
  self->stateMachine.ChangeState(kClosed);
}

void CutinPhone::StateClosed(CutinPhone*, float) {}

}  // namespace tenvo::ui
