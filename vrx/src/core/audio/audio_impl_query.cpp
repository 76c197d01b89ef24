// What the engine answers without queueing: the listener, the playing sounds' ids and the
// statistics its threads keep; and the external input ports other producers of sound feed.
#include <cstdint>

#include "core/audio/audio_impl.h"
#include "core/audio/audio_out.h"
#include "core/debug/debug_print.h"
#include "core/vrx_tween.h"

namespace vrx::audio {

namespace {

using QueryPortLock = plat::ScopedLock<plat::RecursiveMutex>;

void QueryResetPort(ExternalPortRecord* record) { *record = ExternalPortRecord{}; }

void QueryWarnPortMissing(uint32_t uid) {
  VRX_LOG(2, "指定されたUIDの外部入力オーディオ出力ポートが見つかりません。(uid=0x%08x)", uid);
}

}  // namespace

// External input ports ----------------------------------------------------------------------------

uint32_t AudioImpl::OpenExternalPort(const ExternalPortFormat& format) {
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
  // The record and the device port are searched for separately, so their indexes may differ;
  // portIndex ties them together. If the device refuses the format, the record is still untouched
  // and stays free.
  for (uint32_t i = 0; i < AudioOut::kPortCount; ++i) {
    if (!audioOut_->IsOpen(i)) {
      port = static_cast<int32_t>(i);
      break;
    }
  }
  if (port < 0 || !audioOut_->Open(static_cast<uint32_t>(port), format)) return kNoExternalPort;
  const auto taken = [this](uint32_t uid) {
    for (const ExternalPortRecord& open : externalPorts_) {
      if (open.uid == uid) return true;
    }
    return false;
  };
  // The chosen record still holds kNoExternalPort here, so taken() turns down a key of that value
  // as well as the uids of open ports. The new uid therefore goes into the record only after the
  // loop.
  uint32_t uid = NextCommandKey();
  while (taken(uid)) uid = NextCommandKey();
  QueryResetPort(record);
  record->uid = uid;
  record->portIndex = port;
  return uid;
}

// Frees the record under the mutex, then closes the device port with the mutex released. From the
// reset on the uid is unknown, so a second close only logs the warning.
void AudioImpl::CloseExternalPort(uint32_t uid) {
  int32_t port = -1;
  {
    QueryPortLock lock(portMutex_);
    ExternalPortRecord* record = nullptr;
    for (ExternalPortRecord& candidate : externalPorts_) {
      if (uid != kNoExternalPort && candidate.uid == uid) record = &candidate;
    }
    if (record == nullptr) {
      QueryWarnPortMissing(uid);
      return;
    }
    port = record->portIndex;
    QueryResetPort(record);
  }
  if (port >= 0 && audioOut_ != nullptr) {
    // The request has to come first: the empty submit carries out a close only when one is already
    // pending.
    audioOut_->RequestClose(static_cast<uint32_t>(port));
    audioOut_->Submit(static_cast<uint32_t>(port), nullptr, 0);
  }
}

// Looks up the port index under the mutex and submits after releasing it, so a long Submit does
// not hold up volume calls or the update.
void AudioImpl::SubmitExternalPort(uint32_t uid, const void* data, uint64_t bytes) {
  int32_t port = -1;
  {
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

// Starts a fade from the volume reached so far: a port at 0.25 on its way to 1.0 that is now faded
// to 0.5 starts at 0.25. Nothing reaches the device here; UpdateExternalPorts sends the volume.
void AudioImpl::SetExternalPortVolume(uint32_t uid, float volumeDb, float fade, int32_t curve) {
  QueryPortLock lock(portMutex_);
  for (ExternalPortRecord& record : externalPorts_) {
    if (uid == kNoExternalPort || record.uid != uid) continue;
    PortFade& f = record.fade;
    f.targetVolume = DecibelsToGain(volumeDb);
    // This precedes the copy to startVolume, so without a fade start, current and target all
    // agree.
    if (fade <= 0.0f) f.currentVolume = f.targetVolume;
    f.startVolume = f.currentVolume;
    f.fadeTime = fade;
    f.elapsed = 0.0f;
    if (curve != -1) f.curve = curve;
    return;
  }
  QueryWarnPortMissing(uid);
}

// Advances each open port's fade through a temporary Tween and keeps only its current volume and
// elapsed time. The volume is sent on every pass, whether or not a fade is running.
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

void AudioImpl::SetSystemPassTiming(double timeStep, double duration) {
  passTimingLock_.Lock();
  passTiming_.timeStep = timeStep;
  passTiming_.duration = duration;
  passTimingLock_.Unlock();
}

// The count passed in is a running total. With 120 stored at time 10.0, a call at 10.5 changes
// nothing, and one at 11.2 with a total of 150 sets lastSecond to 30. When calls come less often,
// the figure covers more than a second.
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

void AudioImpl::UpdateSeCommandRate(uint32_t executed) {
  SampleCommandRate(&seCommandRateLock_, &seCommandRate_, executed);
}

void AudioImpl::UpdateBgmCommandRate(uint32_t executed) {
  SampleCommandRate(&bgmCommandRateLock_, &bgmCommandRate_, executed);
}

// Gathers the figures under the voice lock and publishes them under the spin lock, after the inner
// scope has released the first. Without a cache the default record is published.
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
  if (out == nullptr) return true;
  listenerLock_.Lock();
  *out = listener_;
  listenerLock_.Unlock();
  return true;
}

// Lists tracks that are both in use and started, in track order. The list is cut at capacity, so a
// result equal to capacity may be incomplete.
uint32_t AudioImpl::ListPlayIds(PlayId* out, uint32_t capacity) {
  if (out == nullptr) return 0;
  plat::ScopedLock<plat::RecursiveMutex> voice(voiceLock_);
  if (seSampler_ == nullptr) return 0;
  uint32_t count = 0;
  for (uint32_t i = 0; i < seSampler_->trackCount && count < capacity; ++i) {
    if (seSampler_->tracks[i].inUse != 0 && seSampler_->tracks[i].started != 0) out[count++] = seSampler_->tracks[i].playId;
  }
  return count;
}

}  // namespace vrx::audio
