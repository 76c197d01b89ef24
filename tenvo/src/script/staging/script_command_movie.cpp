/*
 * Plays movies on numbered handles and holds script threads until they end. Play opens a player
 * through the video manager, starts it and hands the handle to the UI. Stop and wait share one end
 * test, which closes the player once the UI no longer shows the handle and the player has stopped.
 * Handles are checked before any lookup, so a bad one leaves the thread's wait state as it was.
 */
#include "script/staging/script_command_movie.h"

#include "core/video/video_manager.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::script {
namespace {

bool MovieHandleValid(int32_t handle) {
  return handle >= 0 && handle < static_cast<int32_t>(CommandMovie::kHandleCount);
}

vrx::video::Player* MoviePlayer(int32_t handle) {
  vrx::video::Manager* video = vrx::video::Manager::GetInstance();
  return video != nullptr ? video->GetPlayer(handle) : nullptr;
}

bool MovieShown(int32_t handle) {
  const ui::Manager* ui = ui::Manager::GetInstance();
  return ui != nullptr && ui->GetMovieHandle() == handle;
}

// Frees the handle at once, so that the next play on it finds it free.
void MovieClose(int32_t handle) {
  if (vrx::video::Manager* video = vrx::video::Manager::GetInstance()) video->Close(handle);
}

// Waits while the UI shows the movie or its player runs; then closes the player.
void MovieWaitForEnd(Thread* thread, int32_t handle) {
  const vrx::video::Player* player = MoviePlayer(handle);
  // A missing player counts as ended, yet the thread still waits while the UI shows the handle.
  if (MovieShown(handle) || (player != nullptr && !player->IsStopped())) {
    thread->AddRunState(vrx::script::ThreadState::kCommandWait);
    return;
  }
  thread->ClearRunState(vrx::script::ThreadState::kCommandWait);
  if (player != nullptr) MovieClose(handle);
}

}  // namespace

CommandMovie::CommandMovie() {
  for (uint32_t i = 0; i < kVirtualCount; ++i) AddFlags(i, vrx::script::command::CommandFlag::kNormal);
}

void CommandMovie::VirtualCommand(uint32_t slot, Thread* thread) {
  switch (slot) {
    case 5: ScpMoviePlay(thread); break;
    case 6: ScpMovieStop(thread); break;
    case 7: ScpMovieWait(thread); break;
    default: break;
  }
}

void CommandMovie::ScpMoviePlay(Thread* thread) {
  const int32_t handle = thread->GetArgInt(2);
  if (!MovieHandleValid(handle)) return;
  const char* name = thread->GetArgString(1);
  const uint32_t flags = static_cast<uint32_t>(thread->GetArgInt(3));
  vrx::video::Manager* video = vrx::video::Manager::GetInstance();
  // Only the two low bits reach the player: flags 7 give 7 & 3 = 3. A negative result reports
  // failure.
  if (video == nullptr || video->Play(name, flags & kPlayerFlags, handle) < 0) {
    thread->ScriptError(kMessageMoviePlayFailed, name);
    return;
  }
  vrx::video::Player* player = video->GetPlayer(handle);
  if (player == nullptr || !player->Play()) {
    thread->ScriptError(kMessageMoviePlayFailed, name);
    // The handle is already open here, so a player that does not start has to be closed to free
    // it.
    if (player != nullptr) MovieClose(handle);
    return;
  }
  if ((flags & kFlagUnseen) != 0) return;
  if (ui::Manager* ui = ui::Manager::GetInstance()) ui->ShowMovie(handle, flags);
}

void CommandMovie::ScpMovieStop(Thread* thread) {
  const int32_t handle = thread->GetArgInt(1);
  if (!MovieHandleValid(handle)) return;
  // The first run stops the player and sets the wait; later runs find the wait set and go on to
  // the end test, so one command calls Stop once.
  if (!IsWaiting(thread)) {
    if (vrx::video::Player* player = MoviePlayer(handle)) player->Stop();
    thread->AddRunState(vrx::script::ThreadState::kCommandWait);
    return;
  }
  MovieWaitForEnd(thread, handle);
}

void CommandMovie::ScpMovieWait(Thread* thread) {
  const int32_t handle = thread->GetArgInt(1);
  if (MovieHandleValid(handle)) MovieWaitForEnd(thread, handle);
}

}  // namespace tenvo::script
