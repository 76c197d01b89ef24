// The effect message: one large line over layout 70, loaded for the line and released after it,
// typed with its own sound while a wait mark follows the pen, blinking once the line is complete,
// held for the display time and faded out.
#include <cmath>

#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "shell/shell_async_loader.h"
#include "sound/sound_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::ui {
namespace {

// Axis 0 reads the bounds pair [0] and [2], axis 1 the pair [1] and [3]. Bounds from 10 to 110
// give 100; empty or inverted bounds give 0 rather than a negative size that would push the
// centred line off its place.
float EffectExtent(const vrx::ui::Text* text, int axis) {
  const int32_t low = text->textBounds[axis];
  const int32_t high = text->textBounds[axis + 2];
  return high > low ? static_cast<float>(high - low) : 0.0f;
}

}  // namespace

// The handlers are static and reach the message through user, so the object has to stay at one
// address while the machine runs. No handler is set for kStateDone.
EffectMessage::EffectMessage() {
  machine_.user = this;
  machine_.states[kStateLoad] = StateLoad;
  machine_.states[kStateFadeIn] = StateFadeIn;
  machine_.states[kStateType] = StateType;
  machine_.states[kStateHold] = StateHold;
  machine_.states[kStateFadeOut] = StateFadeOut;
  machine_.states[kStateRelease] = StateRelease;
  machine_.Reset(kStateDone);
}

EffectMessage::~EffectMessage() { ReleaseLayout(); }

// The callback goes first because its lambda holds this message and the text item belongs to the
// layout. The item pointers are dropped before the layout is given back, and the request goes
// last. Every pointer is checked and then nulled, so a repeated call does nothing.
void EffectMessage::ReleaseLayout() {
  if (textItem_ != nullptr) textItem_->notificationCallback = nullptr;
  textItem_ = nullptr;
  waitMark_ = nullptr;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (layout_ != nullptr && ui != nullptr) ui->ReleaseLayout(layout_);
  layout_ = nullptr;
  if (request_ != nullptr) {
    if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(request_);
  }
  request_ = nullptr;
}

bool EffectMessage::Show(const char* text) {
  if (!IsIdle()) return false;
  // A line ended by a release request that has not run yet leaves its layout behind.
  ReleaseLayout();
  SetText(text);
  machine_.Reset(kStateLoad);
  return true;
}

// Only asks for the change: the layout is freed when Update next runs StateRelease.
void EffectMessage::Release() {
  if (!IsIdle()) machine_.ChangeState(kStateRelease);
}

// stateCounter grows after the handler has run, so a handler sees the time without the current
// frame's dt.
void EffectMessage::Update(float dt) {
  const int32_t state = GetState();
  if (state < kStateLoad || state > kStateRelease) return;
  machine_.Update(dt);
  machine_.stateCounter += dt;
}

// The request is made on the first frame and polled on later ones. This is the only way into
// StateFadeIn, and it has checked layout_ and its root by then, which is why the later states use
// both without a test.
void EffectMessage::StateLoad(EffectMessage* self, float) {
  if (self->machine_.GetFramesInState() == 0) {
    ASyncLoader* loader = ASyncLoader::GetInstance();
    self->request_ = loader != nullptr ? loader->LoadLayout(kLayoutPath, kLayoutId) : nullptr;
  }
  // The wait command goes on with the line ended rather than holding the script for good.
  if (self->request_ == nullptr) {
    VRX_LOG(3, "ui::EffectMessage: %s cannot be requested; the line ends", kLayoutPath);
    self->machine_.ChangeState(kStateRelease);
    return;
  }
  if (self->request_->finished.load() == 0) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // A job that was cancelled leaves the request unloaded for good: that line ends as well.
  if (self->request_->state.load() == ASyncLoadRequest::kLoaded && ui != nullptr) {
    self->layout_ = ui->CreateLayout(kLayoutId, kLayoutGroups, true);
  }
  if (self->layout_ == nullptr || self->layout_->root == nullptr) {
    VRX_LOG(3, "ui::EffectMessage: no instance of %s; the line ends", kLayoutPath);
    self->machine_.ChangeState(kStateRelease);
    return;
  }
  self->layout_->root->SetHidden(false);
  // The mark may be missing from the layout; SetupText and PlaceMark both test for null.
  self->waitMark_ = self->layout_->root->Find("wait1", vrx::ui::kFindWholeTree, false);
  self->machine_.ChangeState(kStateFadeIn);
}

void EffectMessage::StateFadeIn(EffectMessage* self, float) {
  vrx::Tween<float>& alpha = self->layout_->root->alpha;
  if (self->machine_.GetFramesInState() == 0) {
    if (alpha.current < 1.0f) alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
    self->SetupText();
  }
  if (alpha.IsFinished()) self->machine_.ChangeState(kStateType);
}

// The text is set with no tag parser, which is attached just before the sequence starts. The
// sequence is then put on hold until StateType clears the flag, so that the fade-in ends before
// the letters come.
void EffectMessage::SetupText() {
  vrx::ui::Item* item = layout_->root->Find("Text", vrx::ui::kFindWholeTree, false);
  textItem_ = item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item)
                                                                                : nullptr;
  if (textItem_ != nullptr) {
    textItem_->tagParser = nullptr;
    textItem_->SetText("");
    textItem_->SetText(text_.CStr());
    textItem_->tagParser = this;
    textItem_->StartSequence();
    if ((textItem_->textFlag & vrx::ui::Text::Sequence) != 0) textItem_->textFlag |= vrx::ui::Text::SequenceHold;
    // -1 in an axis means centre on that axis, so -1 itself cannot be used as a coordinate. A text
    // 600 wide in a layout 1920 wide starts at (1920 - 600) / 2 = 660. The axes are decided
    // separately, and z is taken as it stands.
    const float x = position[0] != -1.0f ? position[0]
                                         : (static_cast<float>(layout_->width) - EffectExtent(textItem_, 0)) / 2.0f;
    const float y = position[1] != -1.0f ? position[1]
                                         : (static_cast<float>(layout_->height) - EffectExtent(textItem_, 1)) / 2.0f;
    textItem_->translation.Set(vmath::Vector3(x, y, position[2]));
  }
  // Every line is centred unless its own position command says otherwise.
  position[0] = position[1] = -1.0f;
  position[2] = 0.0f;
  if (waitMark_ == nullptr) return;
  // Comes after the translation is set, since PlaceMark adds the pen to it.
  PlaceMark();
  waitMark_->SetHidden(false);
  // The mark is drawn for letters of size 36.
  const float size = textItem_ != nullptr ? std::trunc(static_cast<float>(textItem_->fontSize)) : kMarkLetterSize;
  // A font size of 54 gives 54 / 36 = 1.5. Without a text item the size falls back to 36 and the
  // scale is 1.
  const float scale = size / kMarkLetterSize;
  waitMark_->scale.Set(vmath::Vector3(scale, scale, 1.0f));
}

// The pen is relative to the text item, so a text at (660, 500) with the pen at (120, 0) puts the
// mark at (780, 500). The result is also kept in markPosition.
void EffectMessage::PlaceMark() {
  if (textItem_ == nullptr || waitMark_ == nullptr) return;
  vrx::ui::Text::UpdateContext& pen = textItem_->GetLiveContext();
  const vmath::Vector3 at = textItem_->translation.current + vmath::Vector3(pen.penX, pen.penY, 0.0f);
  markPosition[0] = at.x;
  markPosition[1] = at.y;
  markPosition[2] = at.z;
  waitMark_->translation.Set(at);
}

void EffectMessage::StateType(EffectMessage* self, float) {
  vrx::ui::Text* text = self->textItem_;
  if (self->machine_.GetFramesInState() == 0 && text != nullptr) {
    text->textFlag &= ~vrx::ui::Text::SequenceHold;
    // The options are read at each notification, so switching the letter sound off takes effect in
    // the middle of a line.
    text->notificationCallback = [self](vrx::ui::Text::NotifyMessage) {
      if ((self->options & kOptionNoLetterSound) == 0) sound::PlaySE(kSoundLetter);
    };
  }
  // Placed before the completion test, so the mark stands at the last pen position when the line
  // goes on to StateHold. Without a text item this does nothing.
  self->PlaceMark();
  if (!self->AllLettersShown()) return;
  self->layout_->PlayAnimationClip("blinking");
  self->machine_.ChangeState(kStateHold);
}

void EffectMessage::StateHold(EffectMessage* self, float) {
  if (self->machine_.stateCounter > self->displayTime) self->machine_.ChangeState(kStateFadeOut);
}

void EffectMessage::StateFadeOut(EffectMessage* self, float) {
  vrx::Tween<float>& alpha = self->layout_->root->alpha;
  if (self->machine_.GetFramesInState() == 0) alpha.Start(0.0f, kFadeSeconds, vrx::kEasingLinear);
  if (alpha.IsFinished()) self->machine_.ChangeState(kStateRelease);
}

// Reset leaves the machine in kStateDone, outside the range that Update lets through, so nothing
// more runs until Show starts a new line.
void EffectMessage::StateRelease(EffectMessage* self, float) {
  self->ReleaseLayout();
  self->machine_.Reset(kStateDone);
}

}  // namespace tenvo::ui
