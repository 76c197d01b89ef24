/*
 * Loads the time limit layout in the background, counts down on it and fades it out. The loading
 * state queues a job that registers the layout file, then polls a shared flag and builds the
 * instance on the updating side. From then on Update runs the countdown, whatever the state, and
 * the digits and the alert clip follow from the remaining time. Start sets a new countdown and
 * fades the display in, and Close leads through the fade to the closed state.
 */
#include "ui/staging/ui_time_limit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "shell/shell_loading_thread.h"
#include "ui/staging/ui_staging.h"

namespace tenvo::ui {
namespace {

// Far beyond what a script counts down, so that the whole seconds stay in range.
constexpr float kTimeLimitMaxSeconds = 1.0e9f;

vrx::ui::Text* TimeLimitDigits(vrx::ui::Item* root, const char* name) {
  vrx::ui::Item* item = root->Find(name, vrx::ui::kFindWholeTree, false);
  // The type hash is checked before the cast, so an item of another type under that name counts as
  // not found. TimeLimitShow accepts the null.
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

void TimeLimitShow(vrx::ui::Text* text, int64_t value) {
  if (text == nullptr) return;
  // Room for the longest 64-bit value with its sign and terminator. Values below 10 get a leading
  // zero, and larger ones are never cut: 5 gives "05" and 120 gives "120".
  char digits[24];
  std::snprintf(digits, sizeof(digits), "%02lld", static_cast<long long>(value));
  text->SetText(digits);
}

void TimeLimitRegister(std::atomic<uint8_t>& loaded, bool cancelled) {
  if (!cancelled) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
      ui->RegisterLayout(TimeLimitController::kLayoutPath, TimeLimitController::kLayoutId);
    }
  }
  // The flag is set last, so whoever sees it finds the registration done. It is also set after a
  // cancel or without the framework, as it means finished and not succeeded; SetupLayout finds out
  // which.
  loaded.store(1);
}

}  // namespace

// The flag is shared with the job, which holds its own reference and never touches the controller,
// so the job may outlive it.
TimeLimitController::TimeLimitController() : loaded_(std::make_shared<std::atomic<uint8_t>>(0)) {
  machine_.user = this;
  machine_.states[kLoading] = StateLoad;
  machine_.states[kClosing] = StateClose;
  machine_.Reset(kLoading);
}

TimeLimitController::~TimeLimitController() {
  // The id is nonzero only while the load has not been seen to finish, for example when the
  // display was closed during loading.
  if (jobId_ != 0) {
    if (LoadingThread* loading = LoadingThread::GetInstance()) loading->CancelJob(jobId_);
  }
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    if (display_.layout != nullptr) ui->ReleaseLayout(display_.layout);
    ui->UnregisterLayout(kLayoutId);
  }
}

void TimeLimitController::Start(float time, float threshold, float x, float y) {
  display_.remaining = time;
  display_.threshold = threshold;
  display_.paused = false;
  vrx::ui::Layout* layout = display_.layout;
  // The alert is stopped and rewound before the countdown step below, which may start it again at
  // once when the new time is already under the threshold.
  if (layout != nullptr && display_.alertClip >= 0) {
    vrx::ui::AnimationClipPlayer& alert = layout->players[static_cast<uint64_t>(display_.alertClip)];
    alert.speed = -1.0f;
    alert.time = 0.0f;
    alert.flags &= ~vrx::ui::kClipPlaying;
  }
  // A step of zero shows the new digits without using up time.
  UpdateCountdown(0.0f);
  // Before the layout exists only the countdown values are kept, so the position and the fade-in
  // need a finished load.
  if (layout == nullptr || layout->root == nullptr) return;
  layout->root->translation.Set(vmath::Vector3(x, y, 0.0f));
  layout->root->alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
}

void TimeLimitController::Close() {
  if (GetState() != kClosed) machine_.ChangeState(kClosing);
}

void TimeLimitController::Update(float dt) {
  machine_.Update(dt);
  // The counter grows after the handler has run, so StateClose compares the time of the earlier
  // frames.
  machine_.stateCounter += dt;
  if (GetState() != kLoading) UpdateCountdown(dt);
}

void TimeLimitController::UpdateCountdown(float dt) {
  // A pause stops only the subtraction; the digits and the alert below are still brought up to
  // date.
  if (!display_.paused) display_.remaining = std::max(display_.remaining - dt, 0.0f);
  const float remaining = std::clamp(display_.remaining, 0.0f, kTimeLimitMaxSeconds);
  // 125.5 seconds give minute 02, second 05 and, in the item named "millisecond", the hundredths
  // 50. The clamp above keeps the conversion to an integer in range.
  const float whole = std::floor(remaining);
  const auto seconds = static_cast<int64_t>(whole);
  TimeLimitShow(display_.minute, seconds / 60);
  TimeLimitShow(display_.second, seconds % 60);
  TimeLimitShow(display_.millisecond, static_cast<int64_t>((remaining - whole) * 100.0f));
  vrx::ui::Layout* layout = display_.layout;
  if (layout == nullptr || display_.alertClip < 0 || display_.remaining >= display_.threshold) return;
  vrx::ui::AnimationClipPlayer& alert = layout->players[static_cast<uint64_t>(display_.alertClip)];
  // An alert that has run out is started again while the time stays under the threshold; one still
  // playing is left alone. A remaining time equal to the threshold does not start it.
  if ((alert.flags & vrx::ui::kClipPlaying) == 0) StartClipPlayer(alert, 0.0f);
}

bool TimeLimitController::SetupLayout() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Layout* layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroups, true) : nullptr;
  if (layout == nullptr) return false;
  // A layout is kept only when it has a root, which is why StateLoad and StateClose use the root
  // without testing it.
  if (layout->root == nullptr) {
    ui->ReleaseLayout(layout);
    return false;
  }
  display_.layout = layout;
  layout->PlayAnimationClip("large");
  const auto& layers = ui->GetRenderLayers();
  if (layers.GetCount() != 0) layout->root->SetRenderLayer(layers[0].id);
  display_.minute = TimeLimitDigits(layout->root, "minute");
  display_.second = TimeLimitDigits(layout->root, "second");
  display_.millisecond = TimeLimitDigits(layout->root, "millisecond");
  if (const vrx::ui::AnimationClipPlayer* alert = FindClipPlayer(*layout, "alert", false)) {
    // The position in the player array is stored, not the pointer; it stays negative when the
    // layout has no "alert" clip.
    display_.alertClip = static_cast<int32_t>(alert - layout->players.GetData());
  }
  return true;
}

void TimeLimitController::StateLoad(TimeLimitController* self, float) {
  if (self->machine_.GetFramesInState() == 0) {
    std::shared_ptr<std::atomic<uint8_t>> loaded = self->loaded_;
    auto job = [loaded](bool cancelled) { TimeLimitRegister(*loaded, cancelled); };
    if (LoadingThread* loading = LoadingThread::GetInstance()) {
      self->jobId_ = loading->AddJob(job, kJobGroupMask, kJobPriority);
    } else {
      // Without a loading thread the registration runs here.
      job(false);
    }
  }
  if (self->loaded_->load() == 0) return;
  self->jobId_ = 0;
  // A layout that cannot be made (the framework logged why) ends the display, so that a script
  // waiting on the load goes on.
  if (!self->SetupLayout()) {
    self->machine_.ChangeState(kClosed);
    return;
  }
  // The display stays invisible after loading until Start fades it in.
  self->display_.layout->root->alpha.Set(0.0f);
  self->machine_.ChangeState(kShown);
}

void TimeLimitController::StateClose(TimeLimitController* self, float) {
  vrx::ui::Layout* layout = self->display_.layout;
  if (self->machine_.GetFramesInState() == 0 && layout != nullptr) {
    layout->root->alpha.Start(0.0f, kFadeSeconds, vrx::kEasingLinear);
  }
  // Without a layout, as when closed during loading, there is nothing to fade and the state ends
  // on its first frame.
  if (layout == nullptr || self->machine_.stateCounter >= kFadeSeconds) self->machine_.ChangeState(kClosed);
}

}  // namespace tenvo::ui
