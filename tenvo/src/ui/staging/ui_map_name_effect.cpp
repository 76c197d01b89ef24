/*
 * Runs a place-name plate through a state machine: load the layout, fit it to the name, play the
 * opening, wait, play the closing, release. Show stores the request and restarts the machine; the
 * owner then calls Update every frame, and each state handler decides when to move on. SetupLayout
 * leaves its computed width in windowWidth_, which the opening state uses as the target of the
 * width tween. A failed load request or layout instance goes straight to the releasing state, so
 * the owner sees the effect close either way.
 */
#include "ui/staging/ui_map_name_effect.h"

#include <cstdint>

#include "core/debug/debug_print.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sheet_item.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "core/text/vrx_utf8.h"
#include "savedata/savedata_manager.h"
#include "shell/shell_async_loader.h"
#include "ui/staging/ui_staging.h"

namespace tenvo::ui {
namespace {

constexpr char kMessageMapNameLoadFailed[] = "ui::MapNameEffect: %s could not be loaded";

vrx::ui::Item* MapNameFind(vrx::ui::Layout* layout, const char* name) {
  return layout->root->Find(name, vrx::ui::kFindWholeTree, false);
}

uint32_t MapNameTextLanguage() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // Without save data the game runs in its first language.
  return save != nullptr ? save->GetSystemData().GetSettings()[MapNameEffect::kSettingTextLanguage] : 0;
}

}  // namespace

// kIdle and kReleased get no handler here; Update returns early in both.
MapNameEffect::MapNameEffect() {
  machine_.user = this;
  machine_.states[kLoading] = StateLoad;
  machine_.states[kOpening] = StateOpen;
  machine_.states[kShowing] = StateShow;
  machine_.states[kClosing] = StateClose;
  machine_.states[kReleasing] = StateRelease;
  machine_.Reset(kReleased);
  machine_.Update(0.0f);
}

MapNameEffect::~MapNameEffect() { ReleaseResources(); }

// Each pointer is cleared after its release, so Show, StateRelease and the destructor can call
// this in any order and more than once. The layout instance goes before the request that loaded
// its data.
void MapNameEffect::ReleaseResources() {
  if (layout_ != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout_);
    layout_ = nullptr;
  }
  if (loadRequest_ != nullptr) {
    if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(loadRequest_);
    loadRequest_ = nullptr;
  }
}

void MapNameEffect::Show(const char* newText, float newX, float newY, float time) {
  // A restart begins afresh: nothing of the plate it replaces stays loaded or sized.
  ReleaseResources();
  // 0 means that no widened size was computed; StateOpen then falls back to kWindowWidth.
  windowWidth_ = 0.0f;
  widthTweenStarted_ = false;
  widthTween_ = vrx::Tween<float>{};
  x_ = newX;
  y_ = newY;
  z_ = 0.0f;
  if (newText != nullptr) text_ = newText;
  displayTime_ = time;
  machine_.Reset(kLoading);
}

void MapNameEffect::Update(float dt) {
  const int32_t state = GetState();
  if (state == kIdle || state == kReleased) return;
  // The handler runs before the time is added, so it sees the state time without this frame's dt.
  // The width tween also advances last, so the step that starts it still shows the start width.
  machine_.Update(dt);
  machine_.stateCounter += dt;
  widthTween_.Update(dt);
}

// The releasing state already counts as closed: if the owner deletes the effect then, the
// destructor releases what is left.
bool MapNameEffect::IsClosed() const {
  const int32_t state = GetState();
  return state == kReleasing || state == kReleased;
}

// In valid UTF-8 the first non-ASCII byte decides, so one accented letter (0xC3 0xA9) is enough
// for true. Other text is tested byte by byte against lead-byte ranges like those of Shift-JIS:
// 0x83 gives true, while a lone 0xB1 does not. The name must not be null.
bool MapNameEffect::IsDoubleWidthName(const char* name) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(name);
  if (vrx::IsValidUTF8(name)) {
    for (const uint8_t* at = bytes; *at != 0; ++at) {
      if (*at >= 0x80) return *at >= 0xC2 && *at <= 0xFD;
    }
    return false;
  }
  for (const uint8_t* at = bytes; *at != 0; ++at) {
    if ((*at >= 0x80 && *at <= 0x9F) || *at >= 0xE0) return true;
  }
  return false;
}

// One double-width character doubles the whole count: 12 letters become 24 in language 0 and stay
// 12 in the others.
uint32_t MapNameEffect::GetWidthLength(const char* name, uint32_t letters, uint32_t textLanguage) {
  return textLanguage == 0 && IsDoubleWidthName(name) ? letters * 2 : letters;
}

bool MapNameEffect::SetupLayout() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout_ = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroups, true) : nullptr;
  if (layout_ == nullptr || layout_->root == nullptr) return false;
  layout_->root->SetHidden(false);
  vrx::ui::Item* parent = MapNameFind(layout_, "parent_pos");
  if (parent != nullptr) parent->translation.Set(vmath::Vector3(x_, y_, z_));
  vrx::ui::Item* textItem = MapNameFind(layout_, "text");
  // Find returns a plain Item, so the type hash has to match before the cast to Text.
  if (textItem != nullptr && textItem->GetTypeHash() == vrx::ui::kTextTypeHash) {
    auto* text = static_cast<vrx::ui::Text*>(textItem);
    // The text has to be set before letterTotal is read, since the count belongs to the text the
    // item holds.
    text->SetText(text_.CStr());
    const uint32_t length = GetWidthLength(text_.CStr(), text->letterTotal, MapNameTextLanguage());
    if (length > kBaseLength) {
      // For length 24, m is 1 + 6 * 0.0625 = 1.375: the window becomes 708.125 wide, the text box
      // 522.5, and the text's x 354.0625 + 14.4375 = 368.5. Up to 18 letters the layout's own
      // sizes stay.
      const float m = 1.0f + static_cast<float>(length - kBaseLength) * kGrowthPerLetter;
      if (MapNameFind(layout_, "window") != nullptr) windowWidth_ = kWindowWidth * m;
      const float boxWidth = kTextWidth * m;
      if (text->width != boxWidth) {
        text->width = boxWidth;
        text->relayout = true;
      }
      const vmath::Vector3 at = text->translation.current;
      text->translation.Set(vmath::Vector3(windowWidth_ * 0.5f + kTextMargin * m, at.y, 0.0f));
    }
  }
  machine_.ChangeState(kOpening);
  if (parent != nullptr) {
    // The plate is anchored to the half of the screen it stands in; exactly at the middle it
    // counts as right. With a design width of 1280, x 300 is left and 640 is right.
    parent->widescreenAnchor = x_ < static_cast<float>(layout_->designWidth) * 0.5f ? kAnchorLeft : kAnchorRight;
  }
  return true;
}

// Needs layout_ to be set, as does IsClipPlaying; the opening and closing states that call them
// are reached only after SetupLayout has succeeded.
bool MapNameEffect::PlayClip(const char* clipName) {
  vrx::ui::AnimationClipPlayer* player = FindClipPlayer(*layout_, clipName, true);
  if (player != nullptr) StartClipPlayer(*player, 0.0f);
  return player != nullptr;
}

// A clip the layout lacks counts as not playing.
bool MapNameEffect::IsClipPlaying(const char* clipName) {
  const vrx::ui::AnimationClipPlayer* player = FindClipPlayer(*layout_, clipName, true);
  return player != nullptr && (player->flags & vrx::ui::kClipPlaying) != 0;
}

void MapNameEffect::StateLoad(MapNameEffect* self, float) {
  if (self->machine_.GetFramesInState() == 0) {
    ASyncLoader* loader = ASyncLoader::GetInstance();
    self->loadRequest_ = loader != nullptr ? loader->LoadLayout(kLayoutPath, kLayoutId) : nullptr;
    if (self->loadRequest_ == nullptr) {
      VRX_LOG(3, kMessageMapNameLoadFailed, kLayoutPath);
      self->machine_.ChangeState(kReleasing);
      return;
    }
  }
  const ASyncLoadRequest* request = self->loadRequest_;
  if (request->finished.load() == 0 || request->state.load() != ASyncLoadRequest::kLoaded) return;
  // An instance that cannot be made (the framework logged why) ends the effect, so that a script
  // waiting on it goes on.
  if (!self->SetupLayout()) self->machine_.ChangeState(kReleasing);
}

void MapNameEffect::StateOpen(MapNameEffect* self, float) {
  if (self->machine_.GetFramesInState() == 0) {
    for (const char* clip : {"open", "gear1", "gear2", "gear3"}) self->PlayClip(clip);
  }
  // The window is widened only in this state, so "open" has to play for about 0.4 + 0.6 = 1 second
  // for the full width to be reached.
  if (self->machine_.stateCounter > kOpenDelay) {
    if (!self->widthTweenStarted_) {
      vrx::Tween<float>& tween = self->widthTween_;
      tween.start = kWindowStartWidth;
      // A name of 18 letters or fewer widens from 315 to 515.
      tween.target = self->windowWidth_ > 0.0f ? self->windowWidth_ : kWindowWidth;
      tween.current = kWindowStartWidth;
      tween.duration = kWidenSeconds;
      tween.elapsed = 0.0f;
      tween.easing = vrx::kEasingQuadraticOut;
      self->widthTweenStarted_ = true;
    }
    vrx::ui::Item* window = MapNameFind(self->layout_, "window");
    if (window != nullptr && window->GetTypeHash() == vrx::ui::kWindowTypeHash) {
      static_cast<vrx::ui::Window*>(window)->width = self->widthTween_.current;
    }
  }
  // If the layout lacks the clip, the plate moves on to showing at once.
  if (!self->IsClipPlaying("open")) self->machine_.ChangeState(kShowing);
}

void MapNameEffect::StateShow(MapNameEffect* self, float) {
  // The comparison is strict, so even a display time of 0 lasts until some state time has been
  // added.
  if (self->machine_.stateCounter > self->displayTime_) self->machine_.ChangeState(kClosing);
}

void MapNameEffect::StateClose(MapNameEffect* self, float) {
  // The clip has to start before the test below, which would otherwise find it not playing and
  // skip the closing animation.
  if (self->machine_.GetFramesInState() == 0) self->PlayClip("close");
  if (!self->IsClipPlaying("close")) self->machine_.ChangeState(kReleasing);
}

void MapNameEffect::StateRelease(MapNameEffect* self, float) {
  self->ReleaseResources();
  // From here Update does nothing until Show is called again.
  self->machine_.Reset(kReleased);
}

}  // namespace tenvo::ui
