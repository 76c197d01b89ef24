/*
 * Plays the two start-up logos on a small state stack that Update steps once a frame. The bottom
 * level holds the publisher's logo and then the maker's, while the waits are pushed above it and
 * pop themselves to let it go on. Both logo states start their movie on their first frame and end
 * once the UI no longer shows that handle.
 */
#include "application/application_boot_logos.h"

#include "core/video/video_manager.h"
#include "ui/staging/ui_fade_manager.h"
#include "application/application_now_loading.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_manager.h"

namespace tenvo {

BootLogos::BootLogos() {
  stateMachine.user = this;
  stateMachine.states[kStateMakerLogo] = StateMakerLogo;
  stateMachine.states[kStatePublisherLogo] = StatePublisherLogo;
  stateMachine.states[kStateWaitLoadingScreen] = StateWaitLoadingScreen;
  stateMachine.states[kStateInterval] = StateInterval;
  stateMachine.states[kStateDone] = StateDone;
  stateMachine.stack[0] = {decltype(stateMachine)::kNoState, kStatePublisherLogo, 0};
  stateMachine.depth = 0;
  Push(kStateWaitLoadingScreen);
}

void BootLogos::Update(float dt) {
  stateMachine.Update(dt);
  // Added after the states have run, so a state's check sees the time only up to the previous
  // frame.
  stateMachine.stateCounter += dt;
}

void BootLogos::Push(int32_t state) {
  // A push onto a full stack is dropped, and the current level simply carries on.
  if (stateMachine.depth + 1 >= decltype(stateMachine)::kStackSize) return;
  ++stateMachine.depth;
  stateMachine.stack[stateMachine.depth] = {decltype(stateMachine)::kNoState, state, 0};
}

void BootLogos::Pop() {
  if (stateMachine.depth > 0) --stateMachine.depth;
}

void BootLogos::StartLogo(const Logo& logo) {
  if (NowLoading* loading = NowLoading::GetInstance()) loading->RequestClose();
  // Cleared first, so that without a video manager the logo counts as over instead of matching an
  // earlier handle.
  movieHandle = -1;
  if (vrx::video::Manager* video = vrx::video::Manager::GetInstance()) {
    movieHandle = video->Play(logo.movie, 0, -1);
    if (vrx::video::Player* player = video->GetPlayer(movieHandle)) player->Play();
  }
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->PlaySE(logo.soundEffect);
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->ShowMovie(movieHandle, ui::Manager::kMovieFullScreen);
  if (FadeManager* fades = FadeManager::GetInstance()) {
    fades->SetFade(0, kFadeBlack, kFadeSeconds, 0.0f);
    fades->SetFade(1, kFadeBlack, kFadeSeconds, 0.0f);
  }
}

bool BootLogos::IsMovieShown() const {
  // A movie that could not be played (-1) is never waited for.
  if (movieHandle < 0) return false;
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr && gameUi->GetMovieHandle() == movieHandle;
}

void BootLogos::StateWaitLoadingScreen(BootLogos* self, float) {
  const NowLoading* loading = NowLoading::GetInstance();
  // A screen that never ran (-1) is as gone as a hidden one.
  if (loading != nullptr && loading->GetState() > NowLoading::kStateHidden) return;
  self->Pop();
}

void BootLogos::StateInterval(BootLogos* self, float) {
  if (self->stateMachine.stateCounter >= kIntervalSeconds) self->Pop();
}

void BootLogos::StatePublisherLogo(BootLogos* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) self->StartLogo(kPublisherLogo);
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  // Latched before the shown check, so a skip still counts on the frame the movie disappears.
  if (gameUi != nullptr && gameUi->IsMovieSkipped()) self->skipped = 1;
  if (self->IsMovieShown()) return;
  // Written before the push moves depth; afterwards it would land in the interval's own entry.
  // When the interval pops, this level goes on to the maker's logo.
  self->stateMachine.stack[self->stateMachine.depth].requested = kStateMakerLogo;
  if (self->skipped == 0) self->Push(kStateInterval);
}

void BootLogos::StateMakerLogo(BootLogos* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) self->StartLogo(kMakerLogo);
  if (self->IsMovieShown()) return;
  self->stateMachine.ChangeState(kStateDone);
}

void BootLogos::StateDone(BootLogos*, float) {}

}  // namespace tenvo
