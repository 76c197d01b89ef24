// The sound-effect commands that act on playing sounds and on their data, the table of per-sound
// defaults, and the engine steps a back end's play rests on: acquiring a sound's data, the
// same-sound limit and the choice of a track, stealing one when all are busy.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/audio/engine/audio_impl.h"
#include "core/debug/debug_print.h"

namespace vrx::audio {

namespace {

using SeVoiceLock = plat::ScopedLock<plat::RecursiveMutex>;

bool SeIsSameName(const NameRecord& a, const NameRecord& b) {
  return a.hash == b.hash && std::strncmp(a.name, b.name, kSoundNameSize) == 0;
}

// A track with a sound-parameter id is the same sound only as a request with that id; without
// one, the names decide.
bool SeIsSameSound(const SamplerTrack& track, const NameRecord& name, int32_t soundParamId) {
  if (track.soundParamId != -1) return soundParamId != -1 && soundParamId == track.soundParamId;
  return soundParamId == -1 && SeIsSameName(track.name, name);
}

// The centre of the points' bounding box, as the 3D module places a point-list emitter.
bool SePointsCentre(const vmath::Vector3* points, uint32_t count, vmath::Vector3* out) {
  // On an empty list the output is left as it was, and CheckSeLimit relies on that to keep the
  // plain position as its emitter. The result is the middle of the extent, not the average: x
  // values 0, 0 and 6 give 3, not 2.
  if (points == nullptr || count == 0) return false;
  vmath::Vector3 low = points[0];
  vmath::Vector3 high = points[0];
  for (uint32_t i = 1; i < count; ++i) {
    low = vmath::Vector3(std::min(low.x, points[i].x), std::min(low.y, points[i].y), std::min(low.z, points[i].z));
    high = vmath::Vector3(std::max(high.x, points[i].x), std::max(high.y, points[i].y), std::max(high.z, points[i].z));
  }
  *out = (low + high) * 0.5f;
  return true;
}

// A point list takes precedence over the position, which is used only when there are no points.
vmath::Vector3 SeTrackEmitter(const SamplerTrack& track) {
  vmath::Vector3 centre;
  if (SePointsCentre(track.spatial.points, track.spatial.pointCount, &centre)) return centre;
  return track.spatial.position;
}

float SeDistanceSquared(const vmath::Vector3& a, const vmath::Vector3& b) {
  const vmath::Vector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Gives the largest power of two below count: 5 and 8 both give 4, and 2 gives 1. The cap makes
// the doubling stop at 0x40000000 at the latest, so power cannot overflow to 0 and loop forever.
uint32_t SeSearchStep(uint32_t count) {
  if (count < 2) return 0;
  const uint32_t capped = std::min(count, 0x3FFFFFFFu);
  uint32_t power = 1;
  while (power < capped) power <<= 1;
  return power / 2;
}

// Only ASCII capitals change, and '\0' stays '\0', which UnloadSeData takes to mean everything.
// The names it compares with are not folded there, so a match relies on their first letter being
// stored in lower case.
char SeFoldPrefix(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Per-sound defaults ------------------------------------------------------------------------------

SoundParamTable::~SoundParamTable() {
  Clear();
  hashIndex_.Clear();
  idIndex_.Clear();
}

// Both indexes hold raw pointers into entries_, so they have to be emptied whenever the entries
// are released.
void SoundParamTable::Clear() {
  entries_.reset();
  hashIndex_.RemoveAll();
  idIndex_.RemoveAll();
  count_ = 0;
  searchStep_ = 0;
}

// Replaces the whole table; nothing of the old one is merged. Names and ids are optional, but
// without defaults the table ends up empty.
void SoundParamTable::Set(const NameRecord* names, const int32_t* ids, const SoundDefaults* defaults,
                          uint32_t count) {
  Clear();
  if (defaults == nullptr || count == 0) return;
  entries_.reset(new (std::nothrow) SoundParamEntry[count]);
  // All memory is obtained before the first entry is filled. If any part fails, the table is left
  // empty rather than half indexed, and every lookup then finds nothing.
  if (entries_ == nullptr || !hashIndex_.Reserve(count) || (ids != nullptr && !idIndex_.Reserve(count))) {
    Clear();
    return;
  }
  count_ = count;
  for (uint32_t i = 0; i < count; ++i) {
    SoundParamEntry& entry = entries_[i];
    if (names != nullptr) entry.name = names[i];
    if (ids != nullptr) entry.id = ids[i];
    entry.defaults = defaults[i];
    hashIndex_.PushBack(&entry);
    if (ids != nullptr) idIndex_.PushBack(&entry);
  }
  // The entries keep their input order and only the pointers are sorted. Equal hashes may end up
  // in any order, so Find walks through the whole run of them.
  std::sort(hashIndex_.begin(), hashIndex_.end(),
            [](const SoundParamEntry* a, const SoundParamEntry* b) { return a->name.hash < b->name.hash; });
  // Ids are ordered as unsigned numbers, which puts -1 last, as 0xFFFFFFFF. Find must search with
  // the same conversion, or its binary search would miss negative ids.
  std::sort(idIndex_.begin(), idIndex_.end(), [](const SoundParamEntry* a, const SoundParamEntry* b) {
    return static_cast<uint32_t>(a->id) < static_cast<uint32_t>(b->id);
  });
  searchStep_ = SeSearchStep(count);
}

// An id other than -1 is looked up by id alone, with no fallback to the name. With -1 the name
// decides, and only entries that have no id themselves qualify. The result points into entries_,
// so the next Set or Clear invalidates it.
const SoundDefaults* SoundParamTable::Find(int32_t id, const NameRecord& name) const {
  if (id != -1) {
    const uint32_t key = static_cast<uint32_t>(id);
    const auto found = std::lower_bound(idIndex_.begin(), idIndex_.end(), key, [](const SoundParamEntry* e, uint32_t k) {
      return static_cast<uint32_t>(e->id) < k;
    });
    return found != idIndex_.end() && (*found)->id == id ? &(*found)->defaults : nullptr;
  }
  auto it = std::lower_bound(hashIndex_.begin(), hashIndex_.end(), name.hash,
                             [](const SoundParamEntry* e, uint32_t hash) { return e->name.hash < hash; });
  // Different names can share a hash, so each entry with this hash is checked by its text. For
  // example, if the first of two has an id or another name, the second can still be the answer.
  for (; it != hashIndex_.end() && (*it)->name.hash == name.hash; ++it) {
    if ((*it)->id == -1 && std::strncmp((*it)->name.name, name.name, kSoundNameSize) == 0) return &(*it)->defaults;
  }
  return nullptr;
}

// A block that is missing or too short still counts as done, so it leaves the queue instead of
// being tried forever. A valid block without records clears the table.
int32_t AudioImpl::SetSoundParams(AudioCommand& command) {
  if (command.block == nullptr || command.blockSize < sizeof(SoundParamsBlock)) return kCommandDone;
  SoundParamsBlock block;
  std::memcpy(&block, command.block, sizeof(block));
  SeVoiceLock lock(voiceLock_);
  if (block.records == nullptr || block.count == 0) {
    soundParams_.Clear();
    return kCommandDone;
  }
  Array<NameRecord> names;
  Array<int32_t> ids;
  Array<SoundDefaults> defaults;
  // If this memory cannot be had, the previous table stays in force, because Set has not been
  // called yet. A failure inside Set, by contrast, leaves the table empty.
  if (!names.Resize(block.count) || !ids.Resize(block.count) || !defaults.Resize(block.count)) return kCommandDone;
  for (uint32_t i = 0; i < block.count; ++i) {
    const SoundParam& record = block.records[i];
    names[i] = NameRecord{};
    // A record without a name keeps a blank NameRecord at its index, so names, ids and defaults
    // stay aligned.
    if (record.name != nullptr && record.name[0] != '\0') {
      char soundName[kSoundNameSize];
      MakeSoundName(soundName, record.name);
      SetNameRecord(&names[i], soundName);
    }
    ids[i] = record.id;
    defaults[i] = record.defaults;
  }
  soundParams_.Set(names.GetData(), ids.GetData(), defaults.GetData(), block.count);
  return kCommandDone;
}

// Data --------------------------------------------------------------------------------------------

int32_t AudioImpl::AcquireSeData(uint32_t* outIndex, SeCacheEntry** outEntry, const char* path) {
  if (outIndex != nullptr) *outIndex = kNoCacheEntry;
  if (outEntry != nullptr) *outEntry = nullptr;
  if (seCache_ == nullptr || seLoader_ == nullptr) return kSeDataFailed;
  const auto ready = [&](uint32_t index) {
    if (outIndex != nullptr) *outIndex = index;
    if (outEntry != nullptr) *outEntry = seCache_->GetEntry(index);
    return kSeDataReady;
  };
  {
    // The voice lock is released before the loader's mutex is taken. InsertLoaded is later given
    // the voice lock while that mutex is held, so taking the mutex inside this block would reverse
    // the order of the two.
    SeVoiceLock voice(voiceLock_);
    const uint32_t cached = seCache_->Find(path);
    if (cached != kNoCacheEntry) {
      seCache_->Touch(cached);
      return ready(cached);
    }
  }
  {
    SeVoiceLock loader(seLoader_->GetMutex());
    const SeLoadRequest* request = seLoader_->FindRequest(path);
    // A request still in progress falls through to RequestLoad below, whose answer decides between
    // pending and failed.
    if (request != nullptr && (request->state == kSeLoadReady || request->state == kSeLoadFailed)) {
      int32_t result = kSeDataFailed;
      if (request->state == kSeLoadReady) {
        const uint32_t index = seLoader_->InsertLoaded(path, seCache_.get(), seSampler_, &voiceLock_);
        if (index != kNoCacheEntry) result = ready(index);
      }
      while (SeLoadRequest* same = seLoader_->FindRequest(path)) AudioAsyncLoader::ClearRequest(same);
      return result;
    }
  }
  // Only a newly queued request has to wake the loading thread. Any other answer except an ignored
  // request is reported as pending, and the command asks again when it is next executed.
  switch (seLoader_->RequestLoad(path)) {
    case kSeRequestQueued:
      if (seLoadingEvent_ != nullptr) seLoadingEvent_->Set();
      return kSeDataPending;
    case kSeRequestIgnored:
      return kSeDataFailed;
    default:
      return kSeDataPending;
  }
}

// Brings data into the cache without playing it, so no index or entry is asked for. A failed load
// also ends the command; only pending data makes it wait, which lets RunCommandLoop try to move an
// independent command ahead.
int32_t AudioImpl::PrepareSe(AudioCommand& command) {
  if (command.block == nullptr || command.blockSize < sizeof(FileReference)) return kCommandDone;
  FileReference reference;
  std::memcpy(&reference, command.block, sizeof(reference));
  char path[kMaxPathLength + 1];
  ResolvePath(path, reference, sizeof(path));
  return AcquireSeData(nullptr, nullptr, path) == kSeDataPending ? kCommandWaitData : kCommandDone;
}

// Pending loads are dropped before cached entries, so a load that has already finished cannot be
// put into the cache from its old request afterwards. The loader's mutex is released before the
// voice lock is taken.
int32_t AudioImpl::UnloadSeData(AudioCommand& command) {
  if (command.block == nullptr || command.blockSize < sizeof(UnloadSeDataBlock)) return kCommandDone;
  UnloadSeDataBlock block;
  std::memcpy(&block, command.block, sizeof(block));
  const char prefix = SeFoldPrefix(block.prefix);
  if (seLoader_ != nullptr) {
    SeVoiceLock loader(seLoader_->GetMutex());
    for (uint32_t i = 0; i < seLoader_->GetRequestCount(); ++i) {
      SeLoadRequest* request = seLoader_->GetRequest(i);
      // With a prefix, a free request is left alone whatever its name holds. With '\0' each
      // request is cleared without looking at its state.
      if (prefix == '\0' || (request->state != kSeLoadFree && request->name.name[0] == prefix)) {
        AudioAsyncLoader::ClearRequest(request);
      }
    }
  }
  SeVoiceLock voice(voiceLock_);
  if (seSampler_ == nullptr || seCache_ == nullptr) return kCommandDone;
  // Unloading everything stops all tracks before the first entry is evicted. With a prefix no
  // track is stopped here; Evict receives the sampler for each entry it removes.
  if (prefix == '\0') seSampler_->StopAllTracks();
  for (uint32_t i = 0; i < seCache_->GetEntryCount(); ++i) {
    const SeCacheEntry* entry = seCache_->GetEntry(i);
    if (entry->info.kind == 0) continue;
    if (prefix == '\0' || entry->name.name[0] == prefix) seCache_->Evict(i, seSampler_);
  }
  return kCommandDone;
}

// Limits and tracks -------------------------------------------------------------------------------

bool AudioImpl::CheckSeLimit(AudioSamplerVoice* sampler, const NameRecord& name, int32_t soundParamId,
                             const Audio3dParam& spatial, const SoundDefaults* defaults, uint32_t* victim) {
  if (victim != nullptr) *victim = kNoTrack;
  if (sampler == nullptr || defaults == nullptr) return false;
  if (defaults->minInterval <= 0.0f && defaults->maxCount == 0) return false;
  const bool spatialRequest = spatial.enabled != 0;
  vmath::Vector3 emitter = spatial.position;
  // The centre is needed only for the interval test, so it is not computed when there is no
  // minimum interval. A request without points keeps its position.
  if (spatialRequest && defaults->minInterval > 0.0f) SePointsCentre(spatial.points, spatial.pointCount, &emitter);
  // Squared to match SeDistanceSquared and save a square root: a distance of 5 becomes 25. Without
  // a limit distance, FLT_MAX makes the interval apply however far apart the two sounds are.
  const float radiusSquared =
      defaults->limitDistance > 0.0f && spatialRequest ? defaults->limitDistance * defaults->limitDistance : FLT_MAX;
  const vmath::Vector3 listener(sampler->listenerPosition[0], sampler->listenerPosition[1],
                                sampler->listenerPosition[2]);

  uint32_t sameCount = 0;
  uint32_t candidate = kNoTrack;
  float bestScore = 0.0f;
  for (uint32_t i = 0; i < sampler->trackCount; ++i) {
    const SamplerTrack& track = sampler->tracks[i];
    // A track already fading towards its stop counts neither for the interval nor for the maximum,
    // so it does not block its own replacement.
    if (track.started == 0 || track.stopOnFadeEnd != 0 || !SeIsSameSound(track, name, soundParamId)) continue;
    const float age = static_cast<float>(sampler->clock - track.startTime);
    const bool trackSpatial = track.spatial.enabled != 0;
    // With an interval of 0.1, a track of the same sound started 0.05 ago refuses the request. Two
    // spatial sounds are the exception: they may start close together in time if they are farther
    // apart than the limit distance.
    if (defaults->minInterval > 0.0f && age < defaults->minInterval) {
      if (!spatialRequest || !trackSpatial) return true;
      if (SeDistanceSquared(SeTrackEmitter(track), emitter) <= radiusSquared) return true;
    }
    if (defaults->maxCount > 0) {
      // The highest score becomes the candidate, and on a tie the lower track index stays. With a
      // distance weight of 1 and an age weight of 2, a track 10 away and 3 old scores 10 + 6 = 16.
      // Listener distance counts only if both sounds are spatial.
      float score = 0.0f;
      if (defaults->distanceWeight != 0.0f && spatialRequest && trackSpatial) {
        score = defaults->distanceWeight * vmath::Length(SeTrackEmitter(track) - listener);
      }
      if (defaults->ageWeight != 0.0f) score += defaults->ageWeight * age;
      // The first same sound is taken whatever its score, since negative weights can put every
      // score below the initial 0.
      if (sameCount == 0 || score > bestScore) {
        candidate = i;
        bestScore = score;
      }
      ++sameCount;
    }
  }
  // The limit is reached when as many are playing as allowed: with a maximum of 3, two let the
  // sound start, and a third brings the policy into play.
  if (candidate == kNoTrack || defaults->maxCount == 0 || sameCount < defaults->maxCount) return false;
  // Policy 0 gives up the candidate for the new sound and policy 1 refuses the new sound. Any
  // other value lets it start without naming a victim.
  if (defaults->stealPolicy == 0) {
    if (victim != nullptr) *victim = candidate;
    return false;
  }
  return defaults->stealPolicy == 1;
}

// Returns a stopped track for the new sound, or kNoTrack if it may not start or no track can be
// had. The same-sound limit comes first, then the overall limit. The voice lock is held
// throughout, so the tracks cannot change between the choice and the stop.
uint32_t AudioImpl::AllocateSeTrack(AudioSamplerVoice* sampler, const NameRecord& name, int32_t soundParamId,
                                    const Audio3dParam& spatial, const SoundDefaults* defaults) {
  if (sampler == nullptr) return kNoTrack;
  SeVoiceLock lock(voiceLock_);
  uint32_t victim = kNoTrack;
  const bool refused = CheckSeLimit(sampler, name, soundParamId, spatial, defaults, &victim);
  if (victim != kNoTrack) {
    if (defaults != nullptr && defaults->stealFade > 0.0f) {
      sampler->StopTrack(victim, defaults->stealFade, defaults->stealCurve);
    } else {
      sampler->StopTrackImmediate(victim);
    }
  }
  if (refused) return kNoTrack;

  uint32_t active = 0;
  uint32_t idle = kNoTrack;
  for (uint32_t i = 0; i < sampler->trackCount; ++i) {
    const SamplerTrack& track = sampler->tracks[i];
    if (track.started != 0) {
      // Among idle tracks the one with the earliest stop time is chosen, so the most recently
      // stopped ones are reused last.
      ++active;
    } else if (idle == kNoTrack || track.stopTime < sampler->tracks[idle].stopTime) {
      idle = i;
    }
  }
  uint32_t result = idle;
  // The overall limit applies even while tracks are idle. With a limit of 32 and 40 tracks, the
  // 33rd sound steals one of the playing tracks. Below the limit nothing is stolen, so if every
  // track is busy then, idle is kNoTrack and the request fails.
  if (active >= maxSimultaneousSe_) {
    uint32_t stolen = kNoTrack;
    for (uint32_t i = 0; i < sampler->trackCount; ++i) {
      const SamplerTrack& track = sampler->tracks[i];
      // A track whose playLength is -1 is never stolen. If all started tracks are like that, the
      // request fails, even with an idle track at hand.
      if (track.started == 0 || track.playLength == -1) continue;
      if (stolen == kNoTrack) {
        stolen = i;
        continue;
      }
      const SamplerTrack& best = sampler->tracks[stolen];
      // The lowest priority loses, and among equals the earliest start: with priorities 5, 3 and 3
      // started at 1, 4 and 2, the third track is taken.
      if (track.priority < best.priority || (track.priority == best.priority && track.startTime < best.startTime)) {
        stolen = i;
      }
    }
    if (stolen == kNoTrack) return kNoTrack;
    // With an idle track available, the stolen one is only silenced and the new sound goes to the
    // idle track. Otherwise the new sound takes over the stolen track itself.
    if (idle != kNoTrack) {
      sampler->StopTrackImmediate(stolen);
    } else {
      result = stolen;
    }
  }
  if (result == kNoTrack) return kNoTrack;
  // For a stolen track that is reused, this is where it gets stopped. An idle track passes through
  // the same call.
  sampler->StopTrackImmediate(result);
  return result;
}

// The play region ---------------------------------------------------------------------------------

SePlayRegion ComputeSePlayRegion(const AudioFormatInfo& info, int32_t startPosition, int32_t loopMode,
                                 const char* soundName) {
  const uint32_t total = info.sampleCount;
  bool loops = false;
  bool endless = false;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint32_t count = 0;
  if (loopMode == 0 || loopMode == PlayParam::kLoopWhole) {
    if (info.loopCount != 0 && info.loopStart < info.loopEnd) {
      loops = true;
      loopStart = info.loopStart;
      loopEnd = std::min(info.loopEnd, total);
      endless = info.loopCount == kEndlessLoop;
      count = info.loopCount;
      if (loopStart > loopEnd) std::swap(loopStart, loopEnd);
    } else if (loopMode == PlayParam::kLoopWhole) {
      loops = true;
      endless = true;
      loopEnd = total;
    }
  }
  // A negative start would wrap to a position far past the end.
  uint32_t begin = std::min(static_cast<uint32_t>(std::max(startPosition, 0)), total);
  // A start at or past the end becomes the last sample, so a sound that is not empty keeps at
  // least one sample to play: with 1000 samples, a start of 5000 gives 999.
  if (begin != 0 && total != 0 && begin >= total) begin = total - 1;
  loopStart = std::min(loopStart, total);
  loopEnd = std::min(loopEnd, total);
  // A start behind the loop goes back to the loop's beginning and uses up one repeat. With a loop
  // from 200 to 600, three repeats and a start at 700, playback begins at 200 with two repeats
  // left.
  if (loops && begin >= loopEnd) {
    begin = loopStart;
    if (!endless) --count;
  }
  // A finite loop used up by the start plays once: the mixer refuses a region with no repeats.
  if (loops && !endless && count == 0) loops = false;

  SePlayRegion region;
  region.playBegin = begin;
  // The length runs to the end of the sound, not to the end of the loop, so the part after the
  // loop belongs to the region.
  region.playLength = total - begin;
  if (!loops) return region;
  region.loopBegin = loopStart;
  region.loopLength = loopEnd - loopStart;
  if (endless) {
    region.loopCount = kSeLoopEndless;
  } else if (count <= kSeMaxFiniteLoops) {
    region.loopCount = count;
  } else {
    region.loopCount = kSeMaxFiniteLoops;
    VRX_LOG(2,
            "ファイル(%s) のループ回数が多すぎます。有限回数ループは%d回までです。これ以上は無限ループを使用してください。",
            soundName != nullptr ? soundName : "", static_cast<int>(kSeMaxFiniteLoops));
  }
  return region;
}

// Selector commands -------------------------------------------------------------------------------

uint32_t AudioImpl::CollectSeMatches(const SeSelector* selector, uint32_t* out) const {
  if (seSampler_ == nullptr) return 0;
  SeMatch match;
  if (selector != nullptr) {
    MakeSelectorMatch(*selector, &match);
  } else {
    match.matchesEverything = true;
  }
  uint32_t count = 0;
  for (uint32_t i = 0; i < seSampler_->trackCount && count < kMaxSamplerTracks; ++i) {
    if (TrackMatches(i, match)) out[count++] = i;
  }
  return count;
}

// A maximum of 0 means no limit. Without a sampler the collected count is 0, so the loop never
// touches seSampler_.
int32_t AudioImpl::StopOldestSe(AudioCommand& command, bool release) {
  return RunWithBlock<StopSeBlock>(command, [&](const StopSeBlock& block) {
    uint32_t list[kMaxSamplerTracks];
    const uint32_t count = CollectSeMatches(&block.selector, list);
    SortTracksByAge(list, count);
    uint32_t acted = 0;
    for (uint32_t i = 0; i < count && (block.maxCount == 0 || acted < block.maxCount); ++i) {
      const SamplerTrack& track = seSampler_->tracks[list[i]];
      // Tracks already on their way to a stop are passed over without being counted. If five
      // match, the maximum is 2 and the oldest is already fading out, the second and third oldest
      // are stopped.
      if (track.started == 0 || track.stopOnFadeEnd != 0) continue;
      if (release) {
        seSampler_->ReleaseTrack(list[i]);
      } else {
        seSampler_->StopTrack(list[i], block.fade, block.curve);
      }
      ++acted;
    }
  });
}

int32_t AudioImpl::StopSe(AudioCommand& command) { return StopOldestSe(command, false); }
int32_t AudioImpl::ReleaseSe(AudioCommand& command) { return StopOldestSe(command, true); }

// The callback checks neither a maximum nor stopOnFadeEnd, unlike StopOldestSe.
int32_t AudioImpl::StopAllSe(AudioCommand& command) {
  return ForEachSeMatch<FadeBlock>(
      command, [&](uint32_t track, const FadeBlock& block) { seSampler_->StopTrack(track, block.fade, block.curve); });
}

int32_t AudioImpl::PauseSe(AudioCommand& command) {
  return ForEachSeMatch<SeSelectorFadeBlock>(command, [&](uint32_t track, const SeSelectorFadeBlock& block) {
    seSampler_->PauseTrack(track, block.fade, block.curve, false);
  });
}

int32_t AudioImpl::PauseAllSe(AudioCommand& command) {
  return ForEachSeMatch<FadeBlock>(command, [&](uint32_t track, const FadeBlock& block) {
    seSampler_->PauseTrack(track, block.fade, block.curve, false);
  });
}

int32_t AudioImpl::ResumeSe(AudioCommand& command) {
  return ForEachSeMatch<SeSelectorFadeBlock>(command, [&](uint32_t track, const SeSelectorFadeBlock& block) {
    seSampler_->ResumeTrack(track, block.fade, block.curve);
  });
}

int32_t AudioImpl::ResumeAllSe(AudioCommand& command) {
  return ForEachSeMatch<FadeBlock>(
      command, [&](uint32_t track, const FadeBlock& block) { seSampler_->ResumeTrack(track, block.fade, block.curve); });
}

int32_t AudioImpl::SetSeVolume(AudioCommand& command) {
  return ForEachSeMatch<SeVolumeBlock>(command, [&](uint32_t track, const SeVolumeBlock& block) {
    // The command carries decibels while the sampler is given a gain, so 0 dB is passed on as a
    // gain of 1.
    seSampler_->SetOutputVolume(track, DecibelsToGain(block.volume), block.fade, block.curve);
  });
}

int32_t AudioImpl::SetSePan(AudioCommand& command) {
  return ForEachSeMatch<SePanBlock>(command, [&](uint32_t track, const SePanBlock& block) {
    seSampler_->SetOutputPan(track, block.pan, block.fade, block.curve);
  });
}

int32_t AudioImpl::SetSePitch(AudioCommand& command) {
  return ForEachSeMatch<SePitchBlock>(command, [&](uint32_t track, const SePitchBlock& block) {
    seSampler_->SetTrackPitch(track, block.pitch, block.fade, block.curve);
  });
}

int32_t AudioImpl::SetSePosition(AudioCommand& command) {
  return ForEachSeMatch<SePositionBlock>(command, [&](uint32_t track, const SePositionBlock& block) {
    const float position[3] = {block.position.x, block.position.y, block.position.z};
    seSampler_->SetTrack3DPosition(track, position);
  });
}

// Entries are applied in order and matched anew each time, so a track matched by two entries ends
// up at the later position.
int32_t AudioImpl::SetSePositions(AudioCommand& command) {
  return RunWithBlock<SePositionsBlock>(command, [&](const SePositionsBlock& block) {
    if (block.entries == nullptr) return;
    for (uint32_t e = 0; e < block.count; ++e) {
      uint32_t list[kMaxSamplerTracks];
      const uint32_t count = CollectSeMatches(&block.entries[e].selector, list);
      const vmath::Vector3& at = block.entries[e].position;
      const float position[3] = {at.x, at.y, at.z};
      for (uint32_t i = 0; i < count; ++i) seSampler_->SetTrack3DPosition(list[i], position);
    }
  });
}

int32_t AudioImpl::SetSePositionsByHandle(AudioCommand& command) {
  return RunWithBlock<SeHandlePositionsBlock>(command, [&](const SeHandlePositionsBlock& block) {
    // The sampler is tested here because this command walks the tracks itself instead of going
    // through CollectSeMatches.
    if (seSampler_ == nullptr || block.entries == nullptr) return;
    for (uint32_t e = 0; e < block.count; ++e) {
      const SeHandlePosition& entry = block.entries[e];
      // An entry without a play id is skipped, or it would move the first track whose playId is
      // kNoPlayId.
      if (entry.playId == kNoPlayId) continue;
      for (uint32_t i = 0; i < seSampler_->trackCount; ++i) {
        if (seSampler_->tracks[i].playId != entry.playId) continue;
        const float position[3] = {entry.position.x, entry.position.y, entry.position.z};
        seSampler_->SetTrack3DPosition(i, position);
        // Only the first track with this play id is moved.
        break;
      }
    }
  });
}

int32_t AudioImpl::SetSeEmitterPoints(AudioCommand& command) {
  return ForEachSeMatch<SeEmitterPointsBlock>(command, [&](uint32_t track, const SeEmitterPointsBlock& block) {
    // This refers to the track's own parameters, so the change is already in place when
    // SetTrack3DSource is called with them. CheckSeLimit, through SeTrackEmitter, also measures
    // from these points afterwards. An empty list removes the points.
    Audio3dParam& spatial = seSampler_->tracks[track].spatial;
    if (block.points == nullptr || block.count == 0) {
      Audio3dModule::ClearParamPoints(spatial);
    } else {
      Audio3dModule::SetParamPoints(spatial, block.points, block.count, true);
    }
    seSampler_->SetTrack3DSource(track, spatial);
  });
}

int32_t AudioImpl::SetSeEmitterAxes(AudioCommand& command) {
  return ForEachSeMatch<SeEmitterAxesBlock>(command, [&](uint32_t track, const SeEmitterAxesBlock& block) {
    Audio3dParam& spatial = seSampler_->tracks[track].spatial;
    // The points are cleared before the axes are set, so a point list from an earlier command does
    // not stay in force beside them.
    Audio3dModule::ClearParamPoints(spatial);
    for (int i = 0; i < 3; ++i) spatial.axes[i] = block.axes[i];
    seSampler_->SetTrack3DSource(track, spatial);
  });
}

}  // namespace vrx::audio
