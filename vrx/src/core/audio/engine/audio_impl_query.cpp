// What the engine answers without queueing: the listener, the playing sounds' ids and the
// statistics its threads keep; and the external input ports other producers of sound feed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/audio/effect/audio_effect_modules.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/engine/audio_streaming.h"
#include "core/audio/effect/audio_voice_efx_delay.h"
#include "core/audio/effect/audio_voice_efx_reverb.h"
#include "core/audio/voice/audio_voice_submix.h"
#include "core/audio/out/audio_out.h"
#include "core/debug/debug_print.h"
#include "core/templates/vrx_bounded_copy.h"
#include "core/math/vrx_tween.h"

namespace vrx::audio {

namespace {

using QueryPortLock = plat::ScopedLock<plat::RecursiveMutex>;
using QueryLock = plat::ScopedLock<plat::RecursiveMutex>;

// Taking the array by reference fixes its size at compile time: a destination that is not 64
// characters long does not compile.
void QueryCopyName(char (&out)[64], const char* name) {
  CopyTerminated(out, name);
}

// Whether a queued play's target gives every criterion the selector gives, agreeing with it.
bool QueryTargetAgrees(const SeMatch& selector, const SeMatch& target) {
  // Either side matching everything settles the question, before criteria that such a match may
  // not have filled in are read.
  if (selector.matchesEverything || target.matchesEverything) return true;
  if (selector.hasPlayId && (!target.hasPlayId || target.playId != selector.playId)) return false;
  // The hash turns most different names away cheaply; the comparison of the text then tells apart
  // two names that share a hash.
  if (selector.hasName && (!target.hasName || target.name.hash != selector.name.hash ||
                           std::strncmp(target.name.name, selector.name.name, kSoundNameSize) != 0)) {
    return false;
  }
  // One shared tag is enough: a selector with tags 3 and 7 agrees with a target that has 7 alone.
  // A selector that claims tags but counts none agrees with no target here.
  if (selector.hasTags) {
    if (!target.hasTags) return false;
    bool shared = false;
    for (uint32_t i = 0; i < selector.tagCount && !shared; ++i) {
      for (uint32_t j = 0; j < target.tagCount; ++j) shared = shared || selector.tags[i] == target.tags[j];
    }
    if (!shared) return false;
  }
  // A selector voice that did not resolve agrees with every target.
  if (selector.hasVoice && selector.voice != nullptr) {
    // The target's voice need not be the selector's own; it is enough that its signal reaches it,
    // so selecting a submix also takes in plays routed to it through other voices.
    if (!target.hasVoice || target.voice == nullptr || !target.voice->Reaches(selector.voice)) return false;
  }
  return true;
}

// Puts a record back to its defaults. CloseExternalPort frees a slot this way, and
// OpenExternalPort clears what an earlier owner left, such as a fade half done.
void QueryResetPort(ExternalPortRecord* record) { *record = ExternalPortRecord{}; }

void QueryWarnPortMissing(uint32_t uid) {
  VRX_LOG(2, "指定されたUIDの外部入力オーディオ出力ポートが見つかりません。(uid=0x%08x)", uid);
}

}  // namespace

// External input ports ----------------------------------------------------------------------------

uint32_t AudioImpl::OpenExternalPort(const ExternalPortFormat& format) {
  // Opening needs two free places, a record here and a port of the output. The record is written
  // after the device port has opened, so each failure on the way returns kNoExternalPort and
  // leaves the records as they were.
  if (audioOut_ == nullptr) return kNoExternalPort;
  QueryPortLock lock(portMutex_);
  ExternalPortRecord* record = nullptr;
  for (ExternalPortRecord& candidate : externalPorts_) {
    if (candidate.uid == kNoExternalPort) {
      record = &candidate;
      break;
    }
  }
  if (record == nullptr) {
    VRX_LOG(3, "外部入力オーディオ出力ポートに空きがありません。");
    return kNoExternalPort;
  }
  int32_t port = -1;
  for (uint32_t i = 0; i < AudioOut::kPortCount; ++i) {
    if (!audioOut_->IsOpen(i)) {
      port = static_cast<int32_t>(i);
      break;
    }
  }
  if (port < 0 || !audioOut_->Open(static_cast<uint32_t>(port), format)) return kNoExternalPort;
  // The free record still holds kNoExternalPort while this runs, so that value counts as taken too
  // and cannot be handed out as the uid of an open port.
  const auto taken = [this](uint32_t uid) {
    for (const ExternalPortRecord& open : externalPorts_) {
      if (open.uid == uid) return true;
    }
    return false;
  };
  uint32_t uid = NextCommandKey();
  while (taken(uid)) uid = NextCommandKey();
  QueryResetPort(record);
  record->uid = uid;
  record->portIndex = port;
  return uid;
}

void AudioImpl::CloseExternalPort(uint32_t uid) {
  int32_t port = -1;
  {
    QueryPortLock lock(portMutex_);
    ExternalPortRecord* record = nullptr;
    for (ExternalPortRecord& candidate : externalPorts_) {
      // The first test keeps kNoExternalPort from matching, as the free records carry that value.
      if (uid != kNoExternalPort && candidate.uid == uid) record = &candidate;
    }
    if (record == nullptr) {
      QueryWarnPortMissing(uid);
      return;
    }
    port = record->portIndex;
    // The port index is saved first, as the reset wipes it. From here the uid is unknown to the
    // other port calls, though the device port is still to be closed.
    QueryResetPort(record);
  }
  if (port >= 0 && audioOut_ != nullptr) {
    // Done outside the port lock, so a slow output does not hold up callers working on other
    // ports. The close is requested before the empty submit that follows it.
    audioOut_->RequestClose(static_cast<uint32_t>(port));
    audioOut_->Submit(static_cast<uint32_t>(port), nullptr, 0);
  }
}

void AudioImpl::SubmitExternalPort(uint32_t uid, const void* data, uint64_t bytes) {
  int32_t port = -1;
  {
    // Covers the lookup alone. The index is copied out and the data submitted after the lock is
    // gone, so a long submit does not keep UpdateExternalPorts waiting.
    QueryPortLock lock(portMutex_);
    for (const ExternalPortRecord& record : externalPorts_) {
      if (uid != kNoExternalPort && record.uid == uid) port = record.portIndex;
    }
  }
  if (port < 0) {
    QueryWarnPortMissing(uid);
    return;
  }
  if (audioOut_ != nullptr) audioOut_->Submit(static_cast<uint32_t>(port), data, bytes);
}

// Starts a fade from the volume the port has at this moment. If a fade from 1.0 to 0.0 stands at
// 0.4 and a new one to 0.8 arrives, it runs from 0.4 to 0.8 with its time back at zero, so there
// is no jump. UpdateExternalPorts then moves it on.
void AudioImpl::SetExternalPortVolume(uint32_t uid, float volumeDb, float fade, int32_t curve) {
  QueryPortLock lock(portMutex_);
  for (ExternalPortRecord& record : externalPorts_) {
    if (uid == kNoExternalPort || record.uid != uid) continue;
    PortFade& f = record.fade;
    f.targetVolume = DecibelsToGain(volumeDb);
    // With no fade time the volume is at its target now, and the start taken on the next line
    // equals it as well.
    if (fade <= 0.0f) f.currentVolume = f.targetVolume;
    f.startVolume = f.currentVolume;
    f.fadeTime = fade;
    f.elapsed = 0.0f;
    // A curve of -1 keeps the one the port already has.
    if (curve != -1) f.curve = curve;
    return;
  }
  QueryWarnPortMissing(uid);
}

// Moves the fades on by the time step and hands the volumes to the output. A Tween is built from
// the record for each step, so progress lives in the record, and current volume and elapsed time
// have to be written back or the fade would stand still.
void AudioImpl::UpdateExternalPorts(float timeStep) {
  QueryPortLock lock(portMutex_);
  for (ExternalPortRecord& record : externalPorts_) {
    if (record.uid == kNoExternalPort) continue;
    PortFade& f = record.fade;
    Tween<float> tween;
    tween.start = f.startVolume;
    tween.target = f.targetVolume;
    tween.current = f.currentVolume;
    tween.duration = f.fadeTime;
    tween.elapsed = f.elapsed;
    tween.easing = static_cast<EasingType>(f.curve);
    tween.Update(timeStep);
    f.currentVolume = tween.current;
    f.elapsed = tween.elapsed;
    if (audioOut_ != nullptr && record.portIndex >= 0) {
      audioOut_->SetVolume(static_cast<uint32_t>(record.portIndex), f.currentVolume);
    }
  }
}

// Statistics --------------------------------------------------------------------------------------

double AudioImpl::StatisticsTime() const { return CommandTime(); }

// Both numbers are written under one lock, so a reader that takes it gets the step and the
// duration of the same pass.
void AudioImpl::SetSystemPassTiming(double timeStep, double duration) {
  passTimingLock_.Lock();
  passTiming_.timeStep = timeStep;
  passTiming_.duration = duration;
  passTimingLock_.Unlock();
}

// Turns a running total into a rate by remembering the total at the last sample. With 500 executed
// at time 10.0, a call at 10.6 changes nothing, and one at 11.25 with 530 records 30 and starts
// the next interval there. The interval lasts a second or more, depending on when the calls come.
// The unsigned difference stays right when the total wraps past its maximum.
void AudioImpl::SampleCommandRate(AudioSpinLock* lock, CommandRateRecord* record, uint32_t executed) {
  const double now = StatisticsTime();
  lock->Lock();
  if (now - record->sampleTime >= 1.0) {
    record->lastSecond = executed - record->executedAtSample;
    record->executedAtSample = executed;
    record->sampleTime = now;
  }
  lock->Unlock();
}

// Tells a command thread how long it may sleep without leaving its rate stale. If the last sample
// found nothing and nothing has run since, the long wait is allowed; otherwise the sleep ends when
// the next sample is due. Sampled at 10.0 and asked at 10.25, that is 750 ms. The result is not
// below shortest, which wins even over the long wait.
uint32_t AudioImpl::IdleCommandWaitMilliseconds(bool soundEffects, uint32_t executed, uint32_t shortest) {
  // A look once a second all the same, as a thread that misses no wake-up can afford.
  constexpr uint32_t kLongestIdleWait = 1000;
  AudioSpinLock& lock = soundEffects ? seCommandRateLock_ : bgmCommandRateLock_;
  const CommandRateRecord& record = soundEffects ? seCommandRate_ : bgmCommandRate_;
  lock.Lock();
  // Both halves are needed: with the total unchanged but a last rate of 30, one more sample has to
  // be taken before the rate falls to 0.
  const bool settled = record.executedAtSample == executed && record.lastSecond == 0;
  // Copied while the lock is held, so the time belongs to the same sample as the flag above.
  const double due = record.sampleTime + 1.0;
  lock.Unlock();
  if (settled) return std::max(shortest, kLongestIdleWait);
  // Rounded up, so that the thread does not wake a fraction of a millisecond early and find the
  // sample not yet due.
  const double left = std::ceil((due - StatisticsTime()) * 1000.0);
  // The cap is applied while the value is still a double, and what is zero or less is sorted out
  // first, so the cast stays in range.
  const uint32_t wait = left <= 0.0 ? 0 : static_cast<uint32_t>(std::min(left, double{kLongestIdleWait}));
  return std::max(shortest, wait);
}

void AudioImpl::UpdateSeCommandRate(uint32_t executed) {
  SampleCommandRate(&seCommandRateLock_, &seCommandRate_, executed);
}

void AudioImpl::UpdateBgmCommandRate(uint32_t executed) {
  SampleCommandRate(&bgmCommandRateLock_, &bgmCommandRate_, executed);
}

// Gathers the figures under the voice lock into a local and publishes them under a lock of their
// own. The spin lock is thus held for one assignment, not for the walk over the entries. Without a
// cache the default figures are published, replacing older ones.
void AudioImpl::UpdateCacheStatistics() {
  CacheStatisticsRecord figures;
  if (seCache_ != nullptr) {
    plat::ScopedLock<plat::RecursiveMutex> voice(voiceLock_);
    figures.capacity = seCache_->GetCapacity();
    figures.used = seCache_->GetUsed();
    figures.entryCount = seCache_->GetEntryCount();
    for (uint32_t i = 0; i < figures.entryCount; ++i) {
      if (seCache_->GetEntry(i)->info.kind != 0) ++figures.entriesInUse;
    }
  }
  cacheStatisticsLock_.Lock();
  cacheStatistics_ = figures;
  cacheStatisticsLock_.Unlock();
}

// Sounds ------------------------------------------------------------------------------------------

bool AudioImpl::GetListener(ListenerRecord* out) {
  // With nowhere to write the answer is still true; the call has no failing case.
  if (out == nullptr) return true;
  listenerLock_.Lock();
  *out = listener_;
  listenerLock_.Unlock();
  return true;
}

uint32_t AudioImpl::ListPlayIds(PlayId* out, uint32_t capacity) {
  // The result is the number written, so a caller whose list came back full cannot tell whether
  // more sounds are playing.
  if (out == nullptr) return 0;
  plat::ScopedLock<plat::RecursiveMutex> voice(voiceLock_);
  if (seSampler_ == nullptr) return 0;
  uint32_t count = 0;
  for (uint32_t i = 0; i < seSampler_->trackCount && count < capacity; ++i) {
    // A track in use but not yet started is left out, the same condition under which QueryPlay
    // reports a sound as playing.
    if (seSampler_->tracks[i].inUse != 0 && seSampler_->tracks[i].started != 0) out[count++] = seSampler_->tracks[i].playId;
  }
  return count;
}

// Voices -----------------------------------------------------------------------------------------

float LevelToDecibels(float level) { return level >= 1e-5f ? 20.0f * std::log10(level) : -120.0f; }

// Fills a snapshot of the voice under the voice lock. False means that the handle does not
// resolve; a null output makes the call a plain test of the handle.
bool AudioImpl::GetVoiceInfo(VoiceHandle handle, VoiceInfo* out) const {
  QueryLock lock(voiceLock_);
  const AudioVoice* voice = ResolveVoiceHandle(handle);
  if (voice == nullptr) return false;
  if (out == nullptr) return true;
  *out = VoiceInfo{};
  out->kind = voice->kind;
  out->flags = voice->flags;
  QueryCopyName(out->name, voice->name.name);
  out->volumeDb = LevelToDecibels(voice->GetVolume());
  // Outputs beyond the room in VoiceInfo are left out, and outputCount gives the number filled in,
  // not the voice's own port count.
  out->outputCount = std::min(voice->portCount, kMaxVoiceInfoOutputs);
  for (uint32_t i = 0; i < out->outputCount; ++i) {
    out->outputs[i].voice = FindVoiceHandle(voice->ports[i].target);
    out->outputs[i].inputPort = voice->ports[i].targetInputPort;
    out->outputs[i].volumeDb = LevelToDecibels(voice->GetOutputVolume(i));
  }
  return true;
}

// Answers false for a handle that does not resolve, a voice that is not a submix and a module it
// does not have. The kind is tested before the cast, and either output may be null when the caller
// wants just the other. GetReverbParam and GetDelayParam work the same way.
bool AudioImpl::GetFilterParam(VoiceHandle handle, uint32_t module, FilterParam* out, bool* enabled) const {
  QueryLock lock(voiceLock_);
  AudioVoice* voice = ResolveVoiceHandle(handle);
  if (voice == nullptr || voice->kind != kVoiceKindSubmix) return false;
  auto* submix = static_cast<AudioSubmixVoice*>(voice);
  const AudioFilterModule* filter = submix->GetFilterModule(module);
  if (filter == nullptr) return false;
  if (out != nullptr) submix->GetFilterParam(module, out);
  if (enabled != nullptr) *enabled = filter->enabled != 0;
  return true;
}

// Has no test of the kind, as GetCompressor is asked of the voice itself and null covers both an
// unresolved handle and a voice without the module.
bool AudioImpl::GetCompressorParam(VoiceHandle handle, CompressorParam* out, bool* enabled) const {
  QueryLock lock(voiceLock_);
  AudioVoice* voice = ResolveVoiceHandle(handle);
  const AudioCompressorModule* compressor = voice != nullptr ? voice->GetCompressor() : nullptr;
  if (compressor == nullptr) return false;
  if (out != nullptr) voice->GetCompressorParam(out);
  if (enabled != nullptr) *enabled = compressor->enabled != 0;
  return true;
}

bool AudioImpl::GetCompressorStatus(VoiceHandle handle, CompressorMeter* out) const {
  QueryLock lock(voiceLock_);
  AudioVoice* voice = ResolveVoiceHandle(handle);
  if (voice == nullptr || voice->GetCompressor() == nullptr) return false;
  if (out != nullptr) voice->GetCompressorLevel(out);
  return true;
}

bool AudioImpl::GetReverbParam(VoiceHandle handle, ReverbParam* out, bool* enabled) const {
  QueryLock lock(voiceLock_);
  AudioVoice* voice = ResolveVoiceHandle(handle);
  if (voice == nullptr || voice->kind != kVoiceKindEfxReverb) return false;
  auto* reverb = static_cast<AudioEfxReverbVoice*>(voice);
  if (reverb->effect == nullptr) return false;
  if (out != nullptr) reverb->GetReverbParam(out);
  if (enabled != nullptr) *enabled = reverb->effect->enabled != 0;
  return true;
}

bool AudioImpl::GetDelayParam(VoiceHandle handle, DelayParam* out, bool* enabled) const {
  QueryLock lock(voiceLock_);
  AudioVoice* voice = ResolveVoiceHandle(handle);
  if (voice == nullptr || voice->kind != kVoiceKindEfxDelay) return false;
  auto* delay = static_cast<AudioEfxDelayVoice*>(voice);
  if (delay->effect == nullptr) return false;
  if (out != nullptr) delay->GetDelayParam(out);
  if (enabled != nullptr) *enabled = delay->effect->enabled != 0;
  return true;
}

// Without a master mix the gain counts as 0, which LevelToDecibels reports as its floor of -120 dB
// and does not pass to the logarithm. GetMasterVolumeDb does the same.
float AudioImpl::GetMasterPortVolumeDb(uint32_t port) const {
  QueryLock lock(voiceLock_);
  return LevelToDecibels(masterMix_ != nullptr ? masterMix_->GetOutputVolume(port) : 0.0f);
}

float AudioImpl::GetMasterVolumeDb() const {
  QueryLock lock(voiceLock_);
  return LevelToDecibels(masterMix_ != nullptr ? masterMix_->GetVolume() : 0.0f);
}

float AudioImpl::GetVoicePortLevel(VoiceHandle handle, uint32_t port) const {
  QueryLock lock(voiceLock_);
  AudioVoice* voice = ResolveVoiceHandle(handle);
  return voice != nullptr ? voice->GetInputLevel(port) : 0.0f;
}

// Takes no lock of its own: the linear call has let go of the voice lock before the conversion,
// which touches nothing shared. An unresolved handle gives 0 there and so -120 dB here.
float AudioImpl::GetVoicePortLevelDb(VoiceHandle handle, uint32_t port) const {
  return LevelToDecibels(GetVoicePortLevel(handle, port));
}

float AudioImpl::GetVoiceOutputLevel(VoiceHandle handle, int32_t port, bool raw) const {
  QueryLock lock(voiceLock_);
  AudioVoice* voice = ResolveVoiceHandle(handle);
  return voice != nullptr ? voice->GetOutputLevel(port, raw) : 0.0f;
}

float AudioImpl::GetVoiceOutputLevelDb(VoiceHandle handle, int32_t port, bool raw) const {
  return LevelToDecibels(GetVoiceOutputLevel(handle, port, raw));
}

// Sounds and lines ---------------------------------------------------------------------------------

uint32_t AudioImpl::CountSe(const SeSelector* selector, bool includeQueued) const {
  // The voice lock comes first, as on the command threads: the queue mutexes are never held while
  // it is waited for.
  QueryLock voice(voiceLock_);
  // A null selector counts everything; otherwise the selector is resolved once, under the voice
  // lock, and the same match is held against queued plays and tracks.
  SeMatch match;
  if (selector != nullptr) {
    MakeSelectorMatch(*selector, &match);
  } else {
    match.matchesEverything = true;
  }
  uint32_t count = 0;
  if (includeQueued) {
    // Both queues stay locked for the whole walk, incoming before working, the order the other
    // queries here use too. Two orders in different places could leave two threads waiting for
    // each other.
    QueryLock incoming(queues_[kIncomingSe].mutex);
    QueryLock working(queues_[kWorkingSe].mutex);
    for (const CommandQueue* queue : {&queues_[kIncomingSe], &queues_[kWorkingSe]}) {
      for (const AudioCommand* node = queue->first; node != nullptr; node = node->next) {
        if (node->group != kCommandGroupSe || node->code != kCommandPlaySe) continue;
        SeMatch target;
        // A queued play has no track yet, so its name, tags and voice are drawn from the command
        // to be compared with the selector.
        MakeCommandTarget(*node, &target);
        if (QueryTargetAgrees(match, target)) ++count;
      }
    }
  }
  if (seSampler_ == nullptr) return count;
  // Bounded by kMaxSamplerTracks as well as the track count, the size GetSeLevel gives its own
  // list of matches.
  for (uint32_t i = 0; i < seSampler_->trackCount && i < kMaxSamplerTracks; ++i) {
    if (TrackMatches(i, match)) ++count;
  }
  return count;
}

// Looks through the queued plays first and then the tracks. A queued play is reported as pending
// with what its command says; a started one as playing, with the live figures of its track. False
// means that the id is neither queued nor started.
bool AudioImpl::QueryPlay(PlayId playId, SePlayInfo* info, SePlayDetails* details) const {
  if (playId == kNoPlayId) return false;
  {
    QueryLock incoming(queues_[kIncomingSe].mutex);
    QueryLock working(queues_[kWorkingSe].mutex);
    for (const CommandQueue* queue : {&queues_[kIncomingSe], &queues_[kWorkingSe]}) {
      for (const AudioCommand* node = queue->first; node != nullptr; node = node->next) {
        if (node->group != kCommandGroupSe || node->code != kCommandPlaySe || node->key != playId) continue;
        if (info != nullptr) {
          *info = SePlayInfo{};
          info->pending = 1;
          info->playId = playId;
          // A command whose block is missing or too short is still reported as pending, with its
          // id but without name, priority or tags.
          if (node->block != nullptr && node->blockSize >= sizeof(PlayParam)) {
            const auto* play = static_cast<const PlayParam*>(node->block);
            char name[kSoundNameSize];
            MakeSoundName(name, play->name);
            QueryCopyName(info->name, name);
            info->soundParamId = play->soundParamId;
            info->priority = play->priority;
            info->tagCount = std::min(play->tagCount, kMaxTrackTags);
            for (uint32_t i = 0; i < info->tagCount; ++i) info->tags[i] = play->tags[i];
          }
        }
        // There is no track yet, hence no output voice, port or meter to tell, and the details go
        // back to their defaults.
        if (details != nullptr) *details = SePlayDetails{};
        return true;
      }
    }
  }
  // Taken once the queue mutexes are released, in keeping with the rule in CountSe that the voice
  // lock is not waited for while they are held.
  QueryLock voice(voiceLock_);
  if (seSampler_ == nullptr) return false;
  for (uint32_t i = 0; i < seSampler_->trackCount; ++i) {
    const SamplerTrack& track = seSampler_->tracks[i];
    if (track.playId != playId) continue;
    // The track that bears the id decides the answer: if it is not in use or has not started, the
    // search ends here.
    if (track.inUse == 0 || track.started == 0) return false;
    if (info != nullptr) {
      *info = SePlayInfo{};
      info->playing = 1;
      QueryCopyName(info->name, track.name.name);
      info->playId = playId;
      info->soundParamId = track.soundParamId;
      info->priority = track.priority;
      info->tagCount = std::min(track.tagCount, kMaxTrackTags);
      for (uint32_t t = 0; t < info->tagCount; ++t) info->tags[t] = track.tags[t];
      info->sampleRate = track.sampleRate;
      info->channels = track.channels;
      info->playBegin = track.playBegin;
      info->playLength = track.playLength;
      info->position = track.position;
      info->envelope = track.envelope;
      info->volumeDb = LevelToDecibels(seSampler_->GetOutputVolume(i));
      info->pan = seSampler_->GetOutputPan(i);
    }
    if (details != nullptr) {
      *details = SePlayDetails{};
      details->outputVoice = i < seSampler_->portCount ? FindVoiceHandle(seSampler_->ports[i].target) : kNoVoice;
      details->port = seSampler_->GetOutputTargetPort(i);
      details->meterMode = i < seSampler_->trackStateCount ? seSampler_->trackStates[i].meterKind : 0;
      details->spatial = track.spatial;
      // The copied spatial data would carry a pointer to points owned elsewhere, which may change
      // once the lock is gone. Pointer and count are cleared together so the caller cannot follow
      // it.
      details->spatial.points = nullptr;
      details->spatial.pointCount = 0;
    }
    return true;
  }
  return false;
}

// Pieces the answer together in three steps, each under its own locks: the queues for a play still
// to come, the sampler track for what sounds now, and the stream line for position and group.
// Facts needed later are carried over in locals. Either output may be null.
bool AudioImpl::QueryStreamLine(StreamLineId line, StreamLineInfo* info, StreamLineDetails* details) const {
  bool pending = false;
  char pendingName[kSoundNameSize] = {};
  {
    QueryLock incoming(queues_[kIncomingBgm].mutex);
    QueryLock working(queues_[kWorkingBgm].mutex);
    for (const CommandQueue* queue : {&queues_[kIncomingBgm], &queues_[kWorkingBgm]}) {
      // Stops at the first command found for the line, so pendingName is that of the earliest one,
      // with the incoming queue searched before the working one.
      for (const AudioCommand* node = queue->first; node != nullptr && !pending; node = node->next) {
        if (node->block == nullptr) continue;
        if (node->code == kCommandPlayBgm && node->blockSize >= sizeof(StreamPlayParam)) {
          const auto* play = static_cast<const StreamPlayParam*>(node->block);
          if (play->line != line) continue;
          pending = true;
          MakeSoundName(pendingName, play->name);
        } else if (node->code == kCommandPlayBgmMultiTrack && node->blockSize >= sizeof(MultiTrackBlock)) {
          const auto* block = static_cast<const MultiTrackBlock*>(node->block);
          // One multi-track command can start several lines, so its entries are searched for this
          // one. The block's size covers the header alone; the entries lie behind a pointer,
          // tested here.
          for (uint32_t i = 0; i < block->count && block->entries != nullptr && !pending; ++i) {
            if (block->entries[i].line != line) continue;
            pending = true;
            MakeSoundName(pendingName, block->entries[i].name);
          }
        }
      }
    }
  }
  uint64_t samplesPlayed = 0;
  const uint32_t index = line >= 0 ? static_cast<uint32_t>(line) : 0;
  {
    QueryLock voice(voiceLock_);
    if (bgmSampler_ == nullptr || line < 0 || static_cast<uint32_t>(line) >= bgmSampler_->trackCount) return false;
    const SamplerTrack& track = bgmSampler_->tracks[index];
    const bool playing = track.inUse != 0 && track.started != 0;
    // A queued play makes a silent line known. If the line is playing as well, the playing sound
    // wins below, and the queued one shows neither in the name nor in the pending mark.
    if (!playing && !pending) return false;
    if (info != nullptr) {
      *info = StreamLineInfo{};
      info->line = line;
      info->playing = playing ? 1 : 0;
      info->pending = playing ? 0 : 1;
      QueryCopyName(info->name, playing ? track.name.name : pendingName);
      if (playing) info->volumeDb = LevelToDecibels(bgmSampler_->GetOutputVolume(index));
    }
    if (details != nullptr) {
      *details = StreamLineDetails{};
      if (playing) {
        details->outputVoice = index < bgmSampler_->portCount ? FindVoiceHandle(bgmSampler_->ports[index].target) : kNoVoice;
        details->port = bgmSampler_->GetOutputTargetPort(index);
        details->meterMode = index < bgmSampler_->trackStateCount ? bgmSampler_->trackStates[index].meterKind : 0;
      }
    }
    if (!playing) return true;
    // Carried out of the lock, since the stream line turns the samples its track has played into a
    // position further down.
    samplesPlayed = track.position;
  }
  // The voice lock and the stream mutex are never held together here.
  QueryLock stream(streamMutex_);
  // Still true: the track was found playing, and what is missing is just the part the stream line
  // would add.
  if (streamLines_ == nullptr || streamStates_ == nullptr || index >= streamLineCount_) return true;
  if (details != nullptr && streamStates_[index].multitrack) {
    details->groupCount =
        FindStreamGroup(details->groupLines, StreamLineDetails::kMaxGroupLines, streamStates_[index].groupKey);
  }
  if (info != nullptr) {
    StreamPlayPosition position;
    // Replaces the pending mark set above: a playing line that cannot tell its position yet is
    // reported as both playing and pending.
    if (streamLines_[index].GetPlayPosition(&position, samplesPlayed)) {
      info->position = position.position;
      info->loopsDone = position.loopsDone;
      info->fill = position.fill;
    } else {
      info->pending = 1;
    }
  }
  return true;
}

// Sums several tracks up in one level, by how each is metered: the highest of the peak-metered
// ones, the root of the mean square of the RMS-metered ones, and then the larger of the two. RMS
// tracks at 0.3 and 0.4 give the root of 0.25 / 2, about 0.354; a peak track at 0.5 beside them
// makes the result 0.5. Tracks with another meter kind add nothing.
float AudioImpl::MeasureTrackLevel(const AudioSamplerVoice* sampler, const uint32_t* tracks, uint32_t count,
                                   double window, bool raw) const {
  if (sampler == nullptr || tracks == nullptr) return 0.0f;
  float peak = 0.0f;
  double squares = 0.0;
  uint32_t rmsTracks = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t track = tracks[i];
    // Has to be inside both arrays, as the meter kind comes from the track states.
    // GetStreamLineLevel relies on this to turn away a line number that is too high.
    if (track >= sampler->trackCount || track >= sampler->trackStateCount) continue;
    const uint32_t mode = sampler->trackStates[track].meterKind;
    const float level = sampler->GetTrackLevelOverWindow(track, window, raw);
    if (mode == 1) {
      peak = std::max(peak, level);
    } else if (mode == 2) {
      squares += static_cast<double>(level) * level;
      ++rmsTracks;
    }
  }
  // With no RMS track the mean would be 0 / 0, so the level is set to 0 instead.
  const float rms = rmsTracks == 0 ? 0.0f : static_cast<float>(std::sqrt(squares / rmsTracks));
  return std::max(peak, rms);
}

float AudioImpl::GetSeLevel(const SeSelector& selector, double window, bool raw) const {
  QueryLock voice(voiceLock_);
  if (seSampler_ == nullptr) return 0.0f;
  // Room for kMaxSamplerTracks matches, filled and measured under the one lock, so the track
  // numbers still mean the same sounds when they are read.
  uint32_t list[kMaxSamplerTracks];
  const uint32_t count = CollectSeMatches(&selector, list);
  return MeasureTrackLevel(seSampler_, list, count, window, raw);
}

float AudioImpl::GetSeLevelDb(const SeSelector& selector, double window, bool raw) const {
  return LevelToDecibels(GetSeLevel(selector, window, raw));
}

float AudioImpl::GetStreamLineLevel(StreamLineId line, double window, bool raw) const {
  QueryLock voice(voiceLock_);
  if (bgmSampler_ == nullptr) return 0.0f;
  // Tested before the cast, as a negative line would become a large unsigned number.
  if (line < 0) return 0.0f;
  const uint32_t track = static_cast<uint32_t>(line);
  // A single line is measured as a list of one, so it follows the same metering rules as the
  // sounds.
  return MeasureTrackLevel(bgmSampler_, &track, 1, window, raw);
}

float AudioImpl::GetStreamLineLevelDb(StreamLineId line, double window, bool raw) const {
  return LevelToDecibels(GetStreamLineLevel(line, window, raw));
}

// What the game asked before these queries ---------------------------------------------------------

bool AudioImpl::GetListenerPosition(vmath::Vector3* out) const {
  if (out == nullptr) return true;
  // The position is copied whole under the lock, so the caller does not get coordinates from two
  // different updates.
  listenerLock_.Lock();
  *out = listener_.position;
  listenerLock_.Unlock();
  return true;
}

// Reduces QueryPlay to a yes or no with a pending mark. False leaves the output as it was, and a
// null output still gives the answer.
bool AudioImpl::QuerySe(PlayId playId, SeStatus* out) const {
  SePlayInfo info;
  if (!QueryPlay(playId, &info, nullptr)) return false;
  if (out != nullptr) *out = SeStatus{1, info.pending};
  return true;
}

// Builds a selector with chrId as its one tag and leaves the rest at the defaults, then asks
// GetSeLevel with a window of 0 and the raw flag off. The result is linear, not in decibels, and 0
// when no track matches.
float AudioImpl::GetVoiceLevel(uint32_t chrId) const {
  SeSelector selector;
  selector.tags[0] = chrId;
  selector.tagCount = 1;
  return GetSeLevel(selector, 0.0, false);
}

}  // namespace vrx::audio
