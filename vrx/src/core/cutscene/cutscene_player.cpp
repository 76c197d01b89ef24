/*
 * Drives a cutscene along one clock: Load gathers the tracks, Bind attaches them, Play sets the
 * clock to zero, and Update moves it and passes it to the timelines. The track list only borrows
 * its pointers; the timelines own the tracks, so Stop empties both together. Script tracks steer
 * the clock, either by holding it before a waited call or by making it jump to the next waited
 * key. Ending takes two updates: one shows the final time, the next reports that playing is over.
 */
#include "core/cutscene/cutscene_player.h"

#include <new>

#include "core/cutscene/cutscene_cutscene.h"
#include "core/cutscene/cutscene_player_callback.h"
#include "core/cutscene/cutscene_track.h"
#include "core/cutscene/track/cutscene_track_script.h"
#include "core/debug/debug_print.h"
#include "core/memory/vrx_memory.h"

namespace vrx::cutscene {

void* Player::operator new(std::size_t size) noexcept { return AllocateMemory(size); }
void Player::operator delete(void* pointer) noexcept { FreeMemory(pointer); }

Player::Player(Scene* scene) : scene_(scene), cutscene_(new (std::nothrow) Cutscene) {
  if (cutscene_ == nullptr) VRX_LOG(3, "cutscene player: the cutscene could not be made");
}

Player::~Player() {
  // This must come first because unbinding the tracks still goes through the callback, which is
  // deleted last.
  Stop();
  delete cutscene_;
  delete callback_;
}

void Player::SetCallback(PlayerCallback* callback) {
  if (callback == callback_) return;
  delete callback_;
  callback_ = callback;
}

bool Player::Load(const char* path) {
  SpinLockGuard guard(lock_);
  if (cutscene_ == nullptr || !cutscene_->Load(path)) return false;
  // The cutscene keeps earlier timelines, so the list is rebuilt from all of them; appending would
  // list their tracks twice.
  tracks_.RemoveAll();
  for (sequence::Timeline* timeline : cutscene_->GetTimelines()) {
    for (sequence::Track* track : timeline->GetTracks()) {
      auto* cutsceneTrack = dynamic_cast<Track*>(track);
      if (cutsceneTrack == nullptr) continue;  // a sequence track of another layer
      cutsceneTrack->player = this;
      const uint64_t before = tracks_.GetCount();
      if (tracks_.Add(cutsceneTrack) == before) VRX_LOG(3, "cutscene player: no memory for the track list");
    }
  }
  return true;
}

void Player::Bind() {
  SpinLockGuard guard(lock_);
  for (Track* track : tracks_) track->Bind();
}

void Player::Play() {
  // Without a binding context the tracks have nothing bound to reset and nobody to tell; the
  // time still runs, so that whoever waits for the end is let go.
  if (callback_ != nullptr) {
    for (Track* track : tracks_) track->Reset();
  }
  playing_ = true;
  finished_ = waiting_ = skip_ = false;
  time_ = 0.0f;
  endTime_ = 0.0f;
  if (cutscene_ != nullptr) {
    for (const sequence::Timeline* timeline : cutscene_->GetTimelines()) {
      if (timeline->timeLength > endTime_) endTime_ = timeline->timeLength;
    }
  }
  if (callback_ != nullptr) callback_->SetPlaying(true);
}

void Player::ClearFlags() { playing_ = finished_ = waiting_ = skip_ = false; }

bool Player::WaitedCallDue(float time) const {
  for (const Track* track : tracks_) {
    const auto* script = dynamic_cast<const track::Script*>(track);
    if (script == nullptr) continue;
    const int32_t index = script->PeekFunction(time);
    if (index >= 0 && script->functions[static_cast<uint64_t>(index)].call_mode == 0) return true;
  }
  return false;
}

bool Player::FindSkipDistance(float* distance) const {
  bool found = false;
  for (const Track* track : tracks_) {
    const auto* script = dynamic_cast<const track::Script*>(track);
    float keyTime = 0.0f;
    if (script == nullptr || !script->FindNextWaitedKey(time_, &keyTime)) continue;
    const float gap = keyTime - time_;
    if (!found || gap < *distance) *distance = gap;
    found = true;
  }
  return found;
}

void Player::Update(float dt) {
  if (!playing_) return;
  SpinLockGuard guard(lock_);
  if (finished_) {
    ClearFlags();
    if (callback_ != nullptr) callback_->SetPlaying(false);
    return;
  }
  // The test looks at the time this update would reach. While it holds, neither the clock nor the
  // tracks move, so the waited function is not fired until the running script ends.
  if (callback_ != nullptr && callback_->IsScriptRunning() && WaitedCallDue(time_ + dt)) {
    waiting_ = true;
    return;
  }
  waiting_ = false;
  if (skip_) {
    skip_ = false;
    float distance = 0.0f;
    // Keys at 5 and 7 seen from time 4 give a distance of 1, so the clock lands on 5. With no key
    // left it stands still for this update, as `dt` is not added.
    if (FindSkipDistance(&distance)) time_ += distance;
  } else {
    time_ += dt;
  }
  // With an end of 10, a step from 9.98 by 0.033 is cut back to 10. An end of 0 finishes on the
  // first update.
  if (!(time_ < endTime_)) {
    time_ = endTime_;
    finished_ = true;
  }
  if (cutscene_ == nullptr) return;
  for (sequence::Timeline* timeline : cutscene_->GetTimelines()) timeline->Update(time_);
}

void Player::Stop() {
  if (playing_) {
    ClearFlags();
    if (callback_ != nullptr) callback_->SetPlaying(false);
  }
  // Unbinding needs living tracks, and Clear deletes them; the list is emptied afterwards so that
  // no pointer to a deleted track remains.
  for (Track* track : tracks_) track->Unbind();
  if (cutscene_ != nullptr) cutscene_->Clear();
  tracks_.RemoveAll();
}

}  // namespace vrx::cutscene
