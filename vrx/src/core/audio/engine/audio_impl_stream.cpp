// The engine's music line table and the streaming thread's pass over it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "core/audio/voice/audio_sampler_voice.h"
#include "core/audio/engine/audio_streaming.h"
#include "core/templates/vrx_bounded_copy.h"
#include "core/memory/vrx_memory.h"
#include "platform/plat_sync.h"

namespace vrx::audio {

namespace {

// Holds the stream mutex for one scope, so the early returns and `continue` statements below
// release it. The mutex is recursive, which lets a method that already holds it call another that
// takes it again, as SetStreamPause does with FindStreamGroup.
class ImplStreamGuard {
 public:
  explicit ImplStreamGuard(plat::RecursiveMutex& lock) : lock_(lock) { lock_.Lock(); }
  ~ImplStreamGuard() { lock_.Unlock(); }
  ImplStreamGuard(const ImplStreamGuard&) = delete;
  ImplStreamGuard& operator=(const ImplStreamGuard&) = delete;

 private:
  plat::RecursiveMutex& lock_;
};

// Size of the stack arrays that receive a group's line numbers. It is handed to FindStreamGroup as
// the capacity, which keeps the writes inside the array.
constexpr uint32_t kImplStreamGroupCapacity = 256;

}  // namespace

// Builds one reader and one state record per configured line, and line i uses entry i of both
// arrays. Zero lines counts as success and leaves both arrays null, which the other methods treat
// as nothing to do.
bool AudioImpl::CreateStreamLines() {
  // Frees the tables of an earlier call first, so calling this twice does not leak them.
  DestroyStreamLines();
  const uint32_t lines =
      configuration_ != nullptr ? std::min(configuration_->streamLineCount, Audio::kMaxStreamLines) : 0;
  if (lines == 0) return true;
  void* readers = AllocateMemory(sizeof(AudioStreaming) * lines);
  if (readers == nullptr) return false;
  streamLines_ = static_cast<AudioStreaming*>(readers);
  for (uint32_t i = 0; i < lines; ++i) {
    new (&streamLines_[i]) AudioStreaming();
    streamLines_[i].SetLineId(static_cast<int32_t>(i));
    // All readers share the engine's stream mutex, the same one that guards the state records.
    streamLines_[i].SetLock(&streamMutex_);
  }
  // Set before the second allocation: if that fails, DestroyStreamLines still knows how many
  // readers to close and destroy.
  streamLineCount_ = lines;
  void* records = AllocateMemory(sizeof(StreamLineState) * lines);
  if (records == nullptr) return false;
  streamStates_ = static_cast<StreamLineState*>(records);
  for (uint32_t i = 0; i < lines; ++i) new (&streamStates_[i]) StreamLineState();
  return true;
}

// The objects were built with placement new in raw memory, so each destructor is run by hand
// before the block is freed. Both loops depend on streamLineCount_, so it is cleared last. Null
// arrays are skipped, which makes a call on empty or half-built tables harmless.
void AudioImpl::DestroyStreamLines() {
  if (streamLines_ != nullptr) {
    for (uint32_t i = 0; i < streamLineCount_; ++i) {
      streamLines_[i].Close();
      streamLines_[i].~AudioStreaming();
    }
    FreeMemory(streamLines_);
    streamLines_ = nullptr;
  }
  if (streamStates_ != nullptr) {
    for (uint32_t i = 0; i < streamLineCount_; ++i) streamStates_[i].~StreamLineState();
    FreeMemory(streamStates_);
    streamStates_ = nullptr;
  }
  streamLineCount_ = 0;
}

// Only records the request; UpdateStreaming does the opening on a later pass. A newer request for
// the same line overwrites one that has not been opened yet.
void AudioImpl::RequestStreamStart(uint32_t line, const char* path, uint32_t requestKey, bool multitrack,
                                   int32_t loopMode, uint32_t startSample) {
  {
    ImplStreamGuard guard(streamMutex_);
    if (streamStates_ == nullptr || line >= streamLineCount_) return;
    StreamLineState& record = streamStates_[line];
    record.state = StreamLineState::kStartRequested;
    record.requestKey = requestKey;
    record.loopMode = loopMode;
    record.startSample = startSample;
    // A null path leaves the one already stored in the record.
    if (path != nullptr) CopyTerminated(record.path, path);
    // UpdateStreaming opens a line when requestKey differs from openedKey. Clearing openedKey
    // makes a second request with the same key, say 7 after 7, open the file again.
    record.openedKey = StreamLineState::kNoKey;
    record.openResult = StreamLineState::kOpenNone;
    record.multitrack = multitrack;
    record.groupKey = multitrack ? requestKey : StreamLineState::kNoKey;
    record.startResult = StreamLineState::kOpenNone;
  }
  // Signalled after the mutex is released, so a thread woken by it does not run straight into a
  // held lock.
  if (streamingEvent_ != nullptr) streamingEvent_->Set();
}

// Replaces the state, so a start that was not opened yet is dropped. The reader is not closed
// here: UpdateStreaming keeps refilling it until the sampler has no voice for the line, which lets
// a fade-out play real data.
void AudioImpl::RequestStreamStop(uint32_t line) {
  {
    ImplStreamGuard guard(streamMutex_);
    if (streamStates_ == nullptr || line >= streamLineCount_) return;
    streamStates_[line].state = StreamLineState::kStopRequested;
  }
  if (streamingEvent_ != nullptr) streamingEvent_->Set();
}

uint32_t AudioImpl::FindStreamGroup(uint32_t* out, uint32_t capacity, uint32_t groupKey) const {
  ImplStreamGuard guard(streamMutex_);
  if (streamLines_ == nullptr || streamStates_ == nullptr || out == nullptr) return 0;
  uint32_t count = 0;
  for (uint32_t i = 0; i < streamLineCount_ && count < capacity; ++i) {
    if (streamLines_[i].IsOpen() && streamStates_[i].multitrack && streamStates_[i].groupKey == groupKey) {
      out[count++] = i;
    }
  }
  return count;
}

// Stores the wish in the records and leaves the sampler alone; UpdateStreamPause applies it. For a
// multitrack line the wish goes to every open line of its group, so the members cannot drift
// apart. A closed line ignores the call.
void AudioImpl::SetStreamPause(uint32_t line, float fade, int32_t curve, bool pause) {
  ImplStreamGuard guard(streamMutex_);
  if (streamLines_ == nullptr || streamStates_ == nullptr || line >= streamLineCount_) return;
  if (!streamLines_[line].IsOpen()) return;
  uint32_t lines[kImplStreamGroupCapacity] = {line};
  uint32_t count = 1;
  if (streamStates_[line].multitrack) {
    count = FindStreamGroup(lines, kImplStreamGroupCapacity, streamStates_[line].groupKey);
  }
  for (uint32_t i = 0; i < count; ++i) {
    StreamLineState& record = streamStates_[lines[i]];
    record.pauseRequested = pause;
    record.pauseFade = fade;
    record.pauseCurve = curve;
    record.pauseChanged = true;
  }
}

// One pass over the lines: opens, closes and refills each as its record asks. Returns true if at
// least one block was read, so false means the pass moved no data.
bool AudioImpl::UpdateStreaming(AudioSamplerVoice* sampler, plat::RecursiveMutex* voiceLock) {
  if (streamLines_ == nullptr || streamStates_ == nullptr) return false;
  const uint32_t seconds = configuration_ != nullptr ? configuration_->streamBufferSeconds : 8;
  // Asked under the voice lock, never while the stream mutex is held (voice lock comes first).
  auto trackGone = [&](uint32_t line) {
    // Without a sampler nothing can still be playing the line, so its reader may be closed.
    if (sampler == nullptr) return true;
    if (voiceLock != nullptr) voiceLock->Lock();
    const bool gone = !sampler->HasNativeVoice(line);
    if (voiceLock != nullptr) voiceLock->Unlock();
    return gone;
  };
  uint64_t total = 0;
  for (uint32_t i = 0; i < streamLineCount_; ++i) {
    AudioStreaming& reader = streamLines_[i];
    StreamLineState& record = streamStates_[i];
    // Locked by hand instead of with a guard, because each branch has to release the mutex before
    // it opens a file or takes the voice lock.
    streamMutex_.Lock();
    const int32_t state = record.state;
    if (state == StreamLineState::kStartRequested && record.requestKey != record.openedKey) {
      record.openResult = StreamLineState::kOpening;
      // A new stream begins as starved with a change pending, so UpdateStreamPause holds its track
      // until the reader is ready. Resetting the pause fields keeps a pause meant for the previous
      // stream from carrying over.
      record.starved = true;
      record.pauseRequested = false;
      record.pauseChanged = true;
      record.pauseFade = 0.0f;
      record.pauseCurve = 0;
      const uint32_t key = record.requestKey;
      const int32_t loopMode = record.loopMode;
      const uint32_t start = record.startSample;
      // Open runs without the mutex, so it gets its own copy of the path; a new request may
      // overwrite record.path meanwhile.
      char path[StreamLineState::kPathSize];
      std::memcpy(path, record.path, sizeof(path));
      streamMutex_.Unlock();
      const bool opened = reader.Open(path, loopMode, seconds, start);
      streamMutex_.Lock();
      // Stores the key that was copied before opening, not the current one. If request 8 arrives
      // while 7 is opening, openedKey becomes 7, differs from 8, and the next pass opens the line
      // again.
      record.openedKey = key;
      record.openResult = opened ? StreamLineState::kOpened : StreamLineState::kOpenFailed;
      streamMutex_.Unlock();
    } else if (state == StreamLineState::kIdle || state == StreamLineState::kStartRequested) {
      // The end of the file alone is not enough to close: blocks already read must be used up and
      // the track must be gone too.
      const bool drained = reader.IsOpen() && reader.EndReached() && reader.FilledCount() == 0;
      streamMutex_.Unlock();
      if (drained && trackGone(i)) reader.Close();
    } else if (state == StreamLineState::kStopRequested) {
      const bool open = reader.IsOpen();
      streamMutex_.Unlock();
      if (open && trackGone(i)) reader.Close();
    } else {
      streamMutex_.Unlock();
    }

    ImplStreamGuard guard(streamMutex_);
    if (!reader.IsOpen() || !reader.NeedsRefill()) continue;
    const uint32_t filled = reader.FilledCount();
    const uint32_t blocks = reader.BlockCount();
    // Stops when the buffer is full or a read returns nothing. The count on n also bounds the
    // loop, so one line cannot hold the mutex indefinitely if its filled count does not rise.
    for (uint32_t n = 0; n < blocks + kStreamSubmitSlotCount - filled && reader.FilledCount() < blocks; ++n) {
      const uint64_t read = reader.ReadNextBlock();
      if (read == 0) break;
      total += read;
    }
    reader.ClearPrefillPending();
  }
  return total != 0;
}

// Tells whether another pass may have work without a new request arriving. The first test matches
// the condition under which UpdateStreaming opens a line.
bool AudioImpl::StreamLinesNeedWatching() const {
  ImplStreamGuard guard(streamMutex_);
  if (streamLines_ == nullptr || streamStates_ == nullptr) return false;
  for (uint32_t i = 0; i < streamLineCount_; ++i) {
    const AudioStreaming& reader = streamLines_[i];
    const StreamLineState& record = streamStates_[i];
    if (record.state == StreamLineState::kStartRequested && record.requestKey != record.openedKey) return true;
    // A line that wants blocks it did not get, one whose data has ended and one asked to stop
    // wait for a read to succeed or for their track to go, which nothing announces.
    if (reader.IsOpen() && (reader.NeedsRefill() || reader.EndReached() ||
                            record.state == StreamLineState::kStopRequested)) {
      return true;
    }
  }
  return false;
}

// Turns the recorded pause wishes and the readers' readiness into PauseTrack and ResumeTrack
// calls. The sampler is called only when something changed, so repeated passes do not restart a
// fade.
void AudioImpl::UpdateStreamPause() {
  AudioSamplerVoice* sampler = bgmSampler_;
  ImplStreamGuard guard(streamMutex_);
  if (streamLines_ == nullptr || streamStates_ == nullptr || sampler == nullptr) return;
  // A starved line stops at once; otherwise the game's pause or resume runs with its fade.
  auto apply = [&](uint32_t line, bool keepRunning) {
    StreamLineState& record = streamStates_[line];
    if (!record.pauseChanged) return;
    // Starvation wins over the game's wish but does not erase it. If a pause arrives while the
    // line is starved, pauseRequested stays true, so the line remains paused once data is back
    // instead of resuming.
    if (record.starved) {
      sampler->PauseTrack(line, 0.0f, 0, keepRunning);
    } else if (record.pauseRequested) {
      sampler->PauseTrack(line, record.pauseFade, record.pauseCurve, keepRunning);
    } else {
      sampler->ResumeTrack(line, record.pauseFade, record.pauseCurve);
    }
    // The fade is used once. A later change caused by starvation then pauses or resumes with a
    // fade of zero.
    record.pauseChanged = false;
    record.pauseFade = 0.0f;
    record.pauseCurve = 0;
  };
  for (uint32_t i = 0; i < streamLineCount_; ++i) {
    StreamLineState& record = streamStates_[i];
    if (record.multitrack) continue;
    const bool starved = !streamLines_[i].IsReady();
    if (starved != record.starved) {
      record.starved = starved;
      record.pauseChanged = true;
    }
    apply(i, false);
  }
  // A group pauses and resumes as one, inside one batch, so its lines stay sample-aligned; each
  // group is handled by its lowest line.
  uint32_t group[kImplStreamGroupCapacity];
  for (uint32_t i = 0; i < streamLineCount_; ++i) {
    if (!streamStates_[i].multitrack) continue;
    const uint32_t count = FindStreamGroup(group, kImplStreamGroupCapacity, streamStates_[i].groupKey);
    if (count == 0 || group[0] != i) continue;
    bool starved = false;
    for (uint32_t k = 0; k < count; ++k) {
      // One member that is not ready holds back the whole group.
      if (!streamStates_[group[k]].groupReady || !streamLines_[group[k]].IsReady()) starved = true;
    }
    for (uint32_t k = 0; k < count; ++k) {
      StreamLineState& record = streamStates_[group[k]];
      if (record.starved != starved) {
        record.starved = starved;
        record.pauseChanged = true;
      }
    }
    BeginDeferred();
    for (uint32_t k = 0; k < count; ++k) apply(group[k], true);
    CommitDeferred();
  }
}

// Copies the line numbers under the stream mutex and releases it before taking the voice lock,
// since the voice lock must never be requested while the stream mutex is held. A line that is
// closed or not multitrack is stopped alone.
void AudioImpl::StopStreamTracks(AudioSamplerVoice* sampler, plat::RecursiveMutex* voiceLock, uint32_t line,
                                 float fade, int32_t curve) {
  uint32_t lines[kImplStreamGroupCapacity] = {line};
  uint32_t count = 0;
  {
    ImplStreamGuard guard(streamMutex_);
    if (streamLines_ == nullptr || streamStates_ == nullptr || line >= streamLineCount_) return;
    count = 1;
    if (streamLines_[line].IsOpen() && streamStates_[line].multitrack) {
      count = FindStreamGroup(lines, kImplStreamGroupCapacity, streamStates_[line].groupKey);
    }
  }
  if (sampler == nullptr) return;
  if (voiceLock != nullptr) voiceLock->Lock();
  for (uint32_t i = 0; i < count; ++i) sampler->StopTrack(lines[i], fade, curve);
  if (voiceLock != nullptr) voiceLock->Unlock();
}

int32_t AudioImpl::StartStreamTrack(uint32_t, bool, const StreamPlayParam&, AudioSamplerVoice*) {
  return StreamLineState::kOpenFailed;
}

namespace {
// These two results mean the outcome is still open; any other is final and ends the retries.
bool ImplStreamStillOpening(int32_t result) {
  return result == StreamLineState::kOpenNone || result == StreamLineState::kOpening;
}
}  // namespace

// A missing sampler or an undersized block finishes the command, since retrying could not help.
// Otherwise the command is retried for as long as the start has no final result.
int32_t AudioImpl::PlayBgm(AudioCommand& command) {
  if (bgmSampler_ == nullptr || command.block == nullptr || command.blockSize < sizeof(StreamPlayParam)) {
    return kCommandDone;
  }
  const auto& param = *static_cast<const StreamPlayParam*>(command.block);
  return ImplStreamStillOpening(StartStreamTrack(command.key, false, param, bgmSampler_)) ? kCommandRetry
                                                                                           : kCommandDone;
}

int32_t AudioImpl::PlayBgmMultiTrack(AudioCommand& command) {
  if (streamStates_ == nullptr || bgmSampler_ == nullptr || command.block == nullptr ||
      command.blockSize < sizeof(MultiTrackBlock)) {
    return kCommandDone;
  }
  const auto& block = *static_cast<const MultiTrackBlock*>(command.block);
  if (block.entries == nullptr) return kCommandDone;
  int32_t result = kCommandDone;
  // A retry starts only the lines that are not final yet: each line is started once per command.
  for (uint32_t i = 0; i < block.count; ++i) {
    const StreamPlayParam& entry = block.entries[i];
    // A negative line number becomes a huge unsigned value, -1 turning into 4294967295, so the
    // single range check below rejects it as well.
    const uint32_t line = static_cast<uint32_t>(entry.line);
    if (line >= streamLineCount_) continue;
    {
      ImplStreamGuard guard(streamMutex_);
      const StreamLineState& record = streamStates_[line];
      // The stored result counts only if the record belongs to this command's key; one left by
      // another command does not make the line look finished.
      if (record.groupKey == command.key && !ImplStreamStillOpening(record.startResult)) continue;
    }
    const int32_t started = StartStreamTrack(command.key, true, entry, bgmSampler_);
    ImplStreamGuard guard(streamMutex_);
    StreamLineState& record = streamStates_[line];
    record.startResult = started;
    if (ImplStreamStillOpening(started)) {
      result = kCommandRetry;
    } else {
      // A line that failed leaves the group; the others play without it.
      record.multitrack = started == StreamLineState::kOpened;
    }
  }
  // While a line is still opening, the group is not marked ready, so UpdateStreamPause keeps its
  // open lines starved and none starts ahead of the others.
  if (result == kCommandRetry) return result;
  ImplStreamGuard guard(streamMutex_);
  for (uint32_t i = 0; i < block.count; ++i) {
    const uint32_t line = static_cast<uint32_t>(block.entries[i].line);
    if (line >= streamLineCount_) continue;
    StreamLineState& record = streamStates_[line];
    if (record.multitrack && record.groupKey == command.key) record.groupReady = true;
  }
  return kCommandDone;
}

// Without a block there is no line to act on, and the command simply finishes.
int32_t AudioImpl::PauseBgm(AudioCommand& command) {
  if (const auto* block = static_cast<const StreamLineFadeBlock*>(command.block)) {
    SetStreamPause(static_cast<uint32_t>(block->line), block->fade, block->curve, true);
  }
  return kCommandDone;
}

int32_t AudioImpl::ResumeBgm(AudioCommand& command) {
  if (const auto* block = static_cast<const StreamLineFadeBlock*>(command.block)) {
    SetStreamPause(static_cast<uint32_t>(block->line), block->fade, block->curve, false);
  }
  return kCommandDone;
}

// Stops the track first, then asks for the reader to be closed. Both use the same line number, and
// each checks its range itself.
int32_t AudioImpl::StopBgm(AudioCommand& command) {
  const auto* block = static_cast<const StreamLineFadeBlock*>(command.block);
  if (block == nullptr) return kCommandDone;
  const uint32_t line = static_cast<uint32_t>(block->line);
  if (bgmSampler_ != nullptr) StopStreamTracks(bgmSampler_, &voiceLock_, line, block->fade, block->curve);
  RequestStreamStop(line);
  return kCommandDone;
}

// A missing block still stops everything, with a fade of zero. The voice lock is held across all
// tracks and released before the stop requests take the stream mutex.
int32_t AudioImpl::StopAllBgm(AudioCommand& command) {
  const auto* block = static_cast<const FadeBlock*>(command.block);
  const float fade = block != nullptr ? block->fade : 0.0f;
  const int32_t curve = block != nullptr ? block->curve : 0;
  voiceLock_.Lock();
  if (bgmSampler_ != nullptr) {
    for (uint32_t i = 0; i < streamLineCount_; ++i) bgmSampler_->StopTrack(i, fade, curve);
  }
  voiceLock_.Unlock();
  for (uint32_t i = 0; i < streamLineCount_; ++i) RequestStreamStop(i);
  return kCommandDone;
}

// The block carries the volume in decibels, while the sampler is given a linear gain.
int32_t AudioImpl::SetBgmVolume(AudioCommand& command) {
  const auto* block = static_cast<const BgmVolumeBlock*>(command.block);
  if (block == nullptr) return kCommandDone;
  voiceLock_.Lock();
  if (bgmSampler_ != nullptr) {
    bgmSampler_->SetOutputVolume(static_cast<uint32_t>(block->line), DecibelsToGain(block->volume), block->fade,
                                 block->curve);
  }
  voiceLock_.Unlock();
  return kCommandDone;
}

}  // namespace vrx::audio
