// The command threads' loops and how the sound-effect thread lets a later command pass one that
// waits for its data: command targets, track matching and the independence of two commands.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "core/audio/engine/audio_impl.h"
#include "platform/plat_thread.h"

namespace vrx::audio {

namespace {

using ImplQueueLock = plat::ScopedLock<plat::RecursiveMutex>;

// These waits are upper limits, since setting a thread's event ends its wait early. A command that
// cannot finish yet is tried again at this pace even if nothing sets the event.
constexpr uint32_t kSeCommandWaitMilliseconds = 16;
constexpr uint32_t kBgmCommandWaitMilliseconds = 33;
constexpr uint32_t kLoadingWaitMilliseconds = 100;
constexpr uint32_t kStreamingBusyWaitMilliseconds = 10;
constexpr uint32_t kStreamingIdleWaitMilliseconds = 100;
// A loader or streaming thread with nothing to look after: every request that gives it work sets
// its event, so it only looks again this rarely, in case a wake-up was missed.
constexpr uint32_t kNothingToWatchWaitMilliseconds = 1000;
// Tracks from index 256 on take no part when two commands are compared by their track masks.
constexpr uint32_t kTrackMaskBits = 256;

// Without its event (before Initialize, after Finalize) a thread still must not spin.
void WaitOnAudioEvent(const std::unique_ptr<plat::Event>& event, uint32_t milliseconds) {
  if (event != nullptr) {
    event->WaitFor(milliseconds);
  } else {
    plat::SleepMilliseconds(milliseconds);
  }
}

bool IsCodeAmong(uint32_t code, std::initializer_list<uint32_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool IsSameSoundName(const NameRecord& a, const NameRecord& b) {
  return a.hash == b.hash && std::strncmp(a.name, b.name, kSoundNameSize) == 0;
}

bool ShareAnyTag(const uint32_t* a, uint32_t aCount, const uint32_t* b, uint32_t bCount) {
  for (uint32_t i = 0; i < aCount; ++i) {
    for (uint32_t j = 0; j < bCount; ++j) {
      if (a[i] == b[j]) return true;
    }
  }
  return false;
}

void SetMatchSoundName(SeMatch* out, const char* path) {
  char soundName[kSoundNameSize];
  MakeSoundName(soundName, path);
  SetNameRecord(&out->name, soundName);
  out->hasName = true;
}

// Tags beyond kMaxTrackTags are dropped. An empty list leaves hasTags false, so tags then put no
// condition on a track.
void SetMatchTags(SeMatch* out, const uint32_t* tags, uint32_t count) {
  out->tagCount = std::min(count, kMaxTrackTags);
  std::copy(tags, tags + out->tagCount, out->tags);
  out->hasTags = out->tagCount != 0;
}

template <typename Block>
bool ReadCommandBlock(const AudioCommand& command, Block* out) {
  // A longer block is accepted and only its leading bytes are copied. MakeCommandTarget depends on
  // this when it reads just a SeSelector from the front of a command's block.
  if (command.block == nullptr || command.blockSize < sizeof(Block)) return false;
  std::memcpy(out, command.block, sizeof(Block));
  return true;
}

}  // namespace

// Targets and tracks -----------------------------------------------------------------------------

void AudioImpl::MakeSelectorMatch(const SeSelector& selector, SeMatch* out) const {
  *out = SeMatch{};
  if (selector.playId != kNoPlayId) {
    out->playId = selector.playId;
    out->hasPlayId = true;
  }
  if (selector.name != nullptr) SetMatchSoundName(out, selector.name);
  SetMatchTags(out, selector.tags, selector.tagCount);
  // hasVoice is set even when the handle resolves to nullptr, so the voice stays a condition of
  // the match. The play command in MakeCommandTarget sets it only for a handle that resolves.
  if (selector.voice != kNoVoice) {
    out->voice = ResolveVoiceHandle(selector.voice);
    out->hasVoice = true;
  }
}

// Works out which sounds a command touches without running it. A code in none of the lists leaves
// the match empty, and TrackMatches finds no track for an empty match.
void AudioImpl::MakeCommandTarget(const AudioCommand& command, SeMatch* out) const {
  *out = SeMatch{};
  if (command.group != kCommandGroupSe) return;
  const uint32_t code = command.code;
  if (IsCodeAmong(code, {1, 2, 3, 4, 5, 20, 21, 27, 29, 30, 31, 36, 37, 41})) {
    out->matchesEverything = true;
  } else if (code == kCommandPrepareSe) {
    FileReference reference;
    if (ReadCommandBlock(command, &reference) && reference.name != nullptr) SetMatchSoundName(out, reference.name);
  } else if (code == kCommandPlaySe) {
    out->playId = command.key;
    out->hasPlayId = true;
    PlayParam play;
    if (!ReadCommandBlock(command, &play)) return;
    if (play.name != nullptr) SetMatchSoundName(out, play.name);
    SetMatchTags(out, play.tags, play.tagCount);
    if (AudioVoice* voice = ResolveVoiceHandle(play.outputVoice); voice != nullptr) {
      out->voice = voice;
      out->hasVoice = true;
    }
  } else if (IsCodeAmong(code, {24, 25, 26, 28, 32, 33, 34, 35, 38, 39})) {
    SeSelector selector;
    if (ReadCommandBlock(command, &selector)) MakeSelectorMatch(selector, out);
  }
}

// A criterion is compared only when both sides have it, and one shared value is enough for an
// overlap. Play id 7 with name A and play id 9 with name A are not disjoint, because the names
// agree.
bool AudioImpl::AreTargetsDisjoint(const SeMatch& a, const SeMatch& b) {
  if (a.matchesEverything || b.matchesEverything) return false;
  if (a.hasPlayId && b.hasPlayId && a.playId == b.playId) return false;
  if (a.hasName && b.hasName && IsSameSoundName(a.name, b.name)) return false;
  if (a.hasTags && b.hasTags && ShareAnyTag(a.tags, a.tagCount, b.tags, b.tagCount)) return false;
  if (a.hasVoice && b.hasVoice) {
    if (a.voice == b.voice) return false;
    // Two different voices still overlap when one reaches the other. The question is asked both
    // ways because the answer can differ by direction.
    if (a.voice != nullptr && a.voice->Reaches(b.voice)) return false;
    if (b.voice != nullptr && b.voice->Reaches(a.voice)) return false;
  }
  return true;
}

// Every criterion that is set must hold here, while a single shared one already makes two targets
// overlap in AreTargetsDisjoint. For tags, one common tag is enough.
bool AudioImpl::TrackMatches(uint32_t index, const SeMatch& match) const {
  if (seSampler_ == nullptr || index >= seSampler_->trackCount) return false;
  const SamplerTrack& track = seSampler_->tracks[index];
  if (track.inUse == 0) return false;
  if (match.matchesEverything) return true;
  // Without this test an empty match would pass all the conditions below and select every track in
  // use.
  if (!match.hasPlayId && !match.hasName && !match.hasTags && !match.hasVoice) return false;
  if (match.hasPlayId && track.playId != match.playId) return false;
  if (match.hasName && !IsSameSoundName(track.name, match.name)) return false;
  if (match.hasTags && !ShareAnyTag(track.tags, std::min(track.tagCount, kMaxTrackTags), match.tags, match.tagCount)) {
    return false;
  }
  if (match.hasVoice) {
    // A track's output is the target of the port with the same index, so a track beyond the port
    // count cannot meet a voice criterion.
    const AudioVoice* output = index < seSampler_->portCount ? seSampler_->ports[index].target : nullptr;
    if (output == nullptr || !output->Reaches(match.voice)) return false;
  }
  return true;
}

// Puts the earliest start time first. Indices outside the sampler go to the end and rank equal
// among themselves, which gives std::sort a consistent order and keeps tracks[] from being read
// out of range.
void AudioImpl::SortTracksByAge(uint32_t* tracks, uint32_t count) const {
  if (tracks == nullptr || count < 2) return;
  const uint32_t trackCount = seSampler_ != nullptr ? seSampler_->trackCount : 0;
  std::sort(tracks, tracks + count, [this, trackCount](uint32_t a, uint32_t b) {
    if (a >= trackCount || b >= trackCount) return a < trackCount && b >= trackCount;
    return seSampler_->tracks[a].startTime < seSampler_->tracks[b].startTime;
  });
}

// The stored pass is one above the pass it was computed in, so that a fresh node (0) is never taken
// for one computed in the first pass.
void AudioImpl::ComputeTrackMask(AudioCommand& command, uint32_t pass) const {
  // The mask is kept for one pass only, because tracks start and stop between passes. Within a
  // pass, a command compared with many others is matched against the tracks once.
  if (command.matchPass == pass + 1) return;
  command.matchPass = pass + 1;
  const bool matched = command.group == kCommandGroupSe && command.code >= kCommandPrepareSe &&
                       command.code <= kCommandSetSoundParams;
  // Codes outside the range get every bit set, so they collide with any command that matches at
  // least one compared track. Codes inside it start clear and gain a bit per matching track: track
  // 70 is bit 6 of word 1.
  const uint64_t fill = matched ? 0 : ~uint64_t{0};
  std::fill(std::begin(command.matchedTracks), std::end(command.matchedTracks), fill);
  if (!matched || seSampler_ == nullptr) return;
  SeMatch target;
  MakeCommandTarget(command, &target);
  const uint32_t tracks = std::min(seSampler_->trackCount, kTrackMaskBits);
  for (uint32_t i = 0; i < tracks; ++i) {
    if (TrackMatches(i, target)) command.matchedTracks[i / 64] |= uint64_t{1} << (i % 64);
  }
}

// If either command carries the selector flag, the targets themselves are compared, so a sound
// that is not playing yet counts too. Otherwise the commands conflict only if they match a common
// track that is in use now.
bool AudioImpl::AreIndependent(AudioCommand& a, AudioCommand& b, uint32_t pass) const {
  if (a.group != kCommandGroupSe || b.group != kCommandGroupSe) return false;
  if (((a.flags | b.flags) & kCommandFlagSelectorTarget) != 0) {
    // A flag counts only when both commands carry it, and the exclusive flag is tested first, so
    // it wins over the one that lets equal commands pass.
    if (a.code == b.code) {
      if ((a.flags & b.flags & kCommandFlagExclusive) != 0) return false;
      if ((a.flags & b.flags & kCommandFlagPassesEquals) != 0) return true;
    }
    SeMatch targetA;
    SeMatch targetB;
    MakeCommandTarget(a, &targetA);
    MakeCommandTarget(b, &targetB);
    return AreTargetsDisjoint(targetA, targetB);
  }
  ComputeTrackMask(a, pass);
  ComputeTrackMask(b, pass);
  const uint32_t tracks = std::min(seSampler_ != nullptr ? seSampler_->trackCount : kTrackMaskBits, kTrackMaskBits);
  for (uint32_t word = 0; word * 64 < tracks; ++word) {
    // The last word may be partial: with 100 tracks, word 1 has 36 valid bits and the mask is (1
    // << 36) - 1. A full word is handled apart because shifting a 64-bit value by 64 is undefined.
    const uint32_t bits = std::min(tracks - word * 64, 64u);
    const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    if ((a.matchedTracks[word] & b.matchedTracks[word] & mask) != 0) return false;
  }
  return true;
}

// Moves the first command that may overtake all those before it to the front and returns its mark,
// or -1 if there is none. The caller holds the voice lock, as tracks are read, and the working
// queue's mutex, as links change.
int32_t AudioImpl::PromoteIndependentCommand(uint32_t pass) {
  CommandQueue& queue = queues_[kWorkingSe];
  AudioCommand* head = queue.first;
  if (head == nullptr || head->next == nullptr) return -1;
  for (AudioCommand* candidate = head->next; candidate != nullptr; candidate = candidate->next) {
    if (candidate->promotionMark != head->promotionMark) continue;
    bool passes = true;
    // Independence from the head alone is not enough, since the candidate also overtakes
    // everything between them.
    for (AudioCommand* before = head; before != candidate && passes; before = before->next) {
      passes = AreIndependent(*before, *candidate, pass);
    }
    if (!passes) continue;
    // Flipping the mark gives each command one turn per round. Take H, A and B, independent and
    // marked 0, with H waiting: A moves ahead and H becomes 1. If A waits too, H is skipped, B
    // moves ahead and A becomes 1. If B waits as well, no other 0 is left, so B becomes 1, the
    // result is -1, and the next round runs on mark 1.
    head->promotionMark ^= 1;
    candidate->previous->next = candidate->next;
    if (candidate->next != nullptr) {
      candidate->next->previous = candidate->previous;
    } else {
      queue.last = candidate->previous;
    }
    candidate->previous = nullptr;
    candidate->next = head;
    head->previous = candidate;
    queue.first = candidate;
    return static_cast<int32_t>(candidate->promotionMark);
  }
  head->promotionMark ^= 1;
  return -1;
}

// Threads ----------------------------------------------------------------------------------------

struct AudioImpl::CommandLoop {
  QueueIndex incoming;
  QueueIndex working;
  // Points to the owning member rather than to the event, so each wait sees whether the event
  // exists at that moment.
  const std::unique_ptr<plat::Event>* event;
  uint32_t waitMilliseconds;
  bool soundEffects;  // promotion and batches that end early
};

int32_t AudioImpl::RunSeCommandThread(AudioThreadSlot* slot) {
  return RunCommandLoop(slot, CommandLoop{kIncomingSe, kWorkingSe, &seCommandEvent_, kSeCommandWaitMilliseconds, true});
}

void AudioImpl::RunBgmCommandThread(AudioThreadSlot* slot) {
  RunCommandLoop(slot, CommandLoop{kIncomingBgm, kWorkingBgm, &bgmCommandEvent_, kBgmCommandWaitMilliseconds, false});
}

// Only kCommandDone removes a command. One that has to wait stays queued and is executed again
// from the start, so its handler must bear repetition. passTime is renewed only when a batch ends,
// so PeekCommand gets the same time throughout a batch.
int32_t AudioImpl::RunCommandLoop(AudioThreadSlot* slot, const CommandLoop& loop) {
  if (slot == nullptr) return 0;
  CommandQueue& incoming = queues_[loop.incoming];
  CommandQueue& working = queues_[loop.working];
  uint32_t executed = 0;
  uint32_t pass = 0;
  bool mergeNeeded = true;
  bool batchEnded = false;
  int32_t lastMark = -1;
  double passTime = CommandTime();
  while (slot->stop.load() == 0) {
    AudioCommand* command = mergeNeeded ? nullptr : PeekCommand(&working, passTime);
    if (command == nullptr) {
      {
        // The whole incoming chain is detached and appended under both mutexes, incoming first.
        // The loop holds neither while a command executes, so new commands can be queued
        // meanwhile.
        ImplQueueLock incomingLock(incoming.mutex);
        ImplQueueLock workingLock(working.mutex);
        if (incoming.first != nullptr) {
          AudioCommand* chain = incoming.first;
          incoming.first = nullptr;
          incoming.last = nullptr;
          AppendCommands(&working, chain);
        }
      }
      // The working queue ran dry: what follows is a new batch.
      if (!mergeNeeded) batchEnded = true;
      mergeNeeded = false;
      command = PeekCommand(&working, passTime);
      if (command == nullptr) {
        // Nothing queued: the next command sets the event, so a thread with it waits longer.
        const uint32_t wait = *loop.event != nullptr
                                  ? IdleCommandWaitMilliseconds(loop.soundEffects, executed, loop.waitMilliseconds)
                                  : loop.waitMilliseconds;
        WaitOnAudioEvent(*loop.event, wait);
        mergeNeeded = true;
        batchEnded = true;
      }
    }
    if (command != nullptr) {
      const int32_t result = ExecuteCommand(*command);
      ++executed;
      // Without promotion, a command waiting for data is treated like a retry: it stays at the
      // head, and the ones behind it keep their order.
      if (result == kCommandNotReady || result == kCommandRetry || (result == kCommandWaitData && !loop.soundEffects)) {
        WaitOnAudioEvent(*loop.event, loop.waitMilliseconds);
        mergeNeeded = true;
        batchEnded = true;
      } else if (result == kCommandDone) {
        if (loop.soundEffects && (command->flags & kCommandFlagEndsBatch) != 0) batchEnded = true;
        PopCommand(&working);
      } else if (result == kCommandWaitData) {
        int32_t mark = -1;
        {
          ImplQueueLock voiceLock(voiceLock_);
          ImplQueueLock workingLock(working.mutex);
          if (seSampler_ != nullptr) mark = PromoteIndependentCommand(pass);
        }
        // The loop goes on without sleeping only within one round of marks. No candidate, or a
        // mark other than the previous promotion's, ends the round; without the wait the thread
        // would spin over commands whose data is still missing.
        if (mark == -1 || (lastMark != -1 && mark != lastMark)) {
          WaitOnAudioEvent(*loop.event, loop.waitMilliseconds);
          mergeNeeded = true;
          batchEnded = true;
        }
        lastMark = mark;
      }
    }
    if (batchEnded) {
      DoAfterPassWork(loop.soundEffects, executed);
      passTime = CommandTime();
      batchEnded = false;
    }
    ++pass;
  }
  return slot->stop.load();
}

// The executed count is the thread's running total, not the size of the batch.
void AudioImpl::DoAfterPassWork(bool soundEffects, uint32_t executed) {
  if (!soundEffects) {
    UpdateBgmCommandRate(executed);
    return;
  }
  if (seCache_ != nullptr) {
    // A sound stopped in the batch no longer protects its data from eviction.
    plat::ScopedLock<plat::RecursiveMutex> lock(voiceLock_);
    seCache_->RefreshUsage(seSampler_);
  }
  UpdateSeCommandRate(executed);
  UpdateCacheStatistics();
}

void AudioImpl::RunSeLoadingThread(AudioThreadSlot* slot) {
  if (slot == nullptr) return;
  while (slot->stop.load() == 0) {
    // A command waiting for its data runs again as soon as a load step got somewhere.
    if (LoadNextSeData()) {
      WakeSeCommandThread();
    } else {
      // A successful step loops back without a wait, so queued requests load back to back. Without
      // progress, the long wait is used only if no request is queued and an event exists to cut it
      // short.
      const bool queued = seLoader_ != nullptr && seLoader_->HasQueuedRequest();
      WaitOnAudioEvent(seLoadingEvent_, queued || seLoadingEvent_ == nullptr ? kLoadingWaitMilliseconds
                                                                              : kNothingToWatchWaitMilliseconds);
    }
  }
}

bool AudioImpl::LoadNextSeData() { return seLoader_ != nullptr && seLoader_->LoadNext() != 0; }

void AudioImpl::RunStreamingThread(AudioThreadSlot* slot) {
  if (slot == nullptr) return;
  while (slot->stop.load() == 0) {
    const bool worked = UpdateStreaming(bgmSampler_, &voiceLock_);
    uint32_t wait = kStreamingBusyWaitMilliseconds;
    // Idle lines that need watching are polled every 100 ms. The one-second wait is left for the
    // case where only the event can bring new work.
    if (!worked) {
      wait = StreamLinesNeedWatching() || streamingEvent_ == nullptr ? kStreamingIdleWaitMilliseconds
                                                                      : kNothingToWatchWaitMilliseconds;
    }
    WaitOnAudioEvent(streamingEvent_, wait);
  }
}

}  // namespace vrx::audio
