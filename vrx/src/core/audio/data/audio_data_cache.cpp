/*
 * Keeps copies of sound data in a fixed table and finds them by sound name. Insert is the main
 * path: it looks the sound up, takes a free entry or evicts one, parses the file's bytes, evicts
 * further until the data fits, then copies it and stamps the entry. Allocate and Free keep used_
 * in step with the blocks handed out, and useCounter_ supplies the stamps that order entries by
 * age. ChooseVictim goes by the flags RefreshUsage last wrote, so that call has to come first for
 * playing sounds to be spared.
 */
#include "core/audio/data/audio_data_cache.h"

#include <cstring>
#include <new>

#include "core/audio/voice/audio_sampler_voice.h"
#include "core/debug/debug_print.h"
#include "core/memory/vrx_memory.h"

namespace vrx::audio {

namespace {

bool CacheEntryHasName(const SeCacheEntry& entry, const NameRecord& name) {
  return entry.info.kind != 0 && SameSoundName(entry.name, name);
}

}  // namespace

// Virtual calls made inside these two also resolve to this class, so a derived cache with its own
// Free or FinalizeMemory must finalize in its own destructor.
AudioDataCache::~AudioDataCache() {
  // Finalize of this class, not of a derived one that is already gone.
  AudioDataCache::Finalize();
  AudioDataCache::FinalizeMemory();
}

bool AudioDataCache::Initialize(uint64_t capacity, uint32_t entryCount) {
  // A second start gives back what the first one holds.
  Finalize();
  if (!InitMemory(capacity != 0 ? capacity : 1)) return false;
  const uint32_t count = entryCount != 0 ? entryCount : 1;
  entries_.reset(new (std::nothrow) SeCacheEntry[count]);
  // Stays 0 when the table could not be had, so every loop over the entries runs zero times.
  entryCount_ = entries_ != nullptr ? count : 0;
  useCounter_.store(0);
  return entries_ != nullptr;
}

void AudioDataCache::Finalize() {
  for (uint32_t i = 0; i < entryCount_; ++i) {
    // Each block goes back through the virtual Free before FinalizeMemory runs, so an override
    // that releases a pool there finds no block still out.
    Free(entries_[i].data, entries_[i].dataSize, nullptr);
    ResetEntry(&entries_[i]);
  }
  entries_.reset();
  entryCount_ = 0;
  FinalizeMemory();
}

bool AudioDataCache::InitMemory(uint64_t capacity) {
  capacity_ = capacity;
  used_ = 0;
  return true;
}

void AudioDataCache::FinalizeMemory() {}

void* AudioDataCache::Allocate(uint64_t size, SeCacheEntry* /*entry*/) {
  // Written without adding used_ and size, which could overflow; the first test keeps the
  // subtraction from wrapping. With capacity 1000 and 700 used, 300 bytes fit (700 > 700 is false)
  // and 301 do not (700 > 699).
  if (size > capacity_ || used_ > capacity_ - size) return nullptr;
  void* block = AllocateMemory(static_cast<std::size_t>(size));
  if (block == nullptr) return nullptr;
  used_ += size;
  return block;
}

void AudioDataCache::Free(void* pointer, uint64_t size, AudioSamplerVoice* /*sampler*/) {
  if (pointer == nullptr) return;
  FreeMemory(pointer);
  // `size` must be the one given to Allocate, or the budget drifts; the count stops at 0 instead
  // of wrapping.
  used_ = size < used_ ? used_ - size : 0;
}

void AudioDataCache::ResetEntry(SeCacheEntry* entry) {
  entry->name = {};
  entry->lastUse = 0;
  entry->playing = 0;
  entry->looping = 0;
  entry->info = {};
  entry->seekTable.Resize(0);
  entry->data = nullptr;
  entry->dataSize = 0;
}

uint32_t AudioDataCache::Find(const char* path) const {
  if (path == nullptr || path[0] == '\0') return kNoCacheEntry;
  const NameRecord name = SoundNameOf(path);
  for (uint32_t i = 0; i < entryCount_; ++i) {
    if (CacheEntryHasName(entries_[i], name)) return i;
  }
  return kNoCacheEntry;
}

void AudioDataCache::Touch(uint32_t index) {
  if (index >= entryCount_) return;
  // The entry gets the counter's new value: from 5 both become 6, which is age 0 in ChooseVictim.
  entries_[index].lastUse = useCounter_.fetch_add(1) + 1;
}

void AudioDataCache::Evict(uint32_t index, AudioSamplerVoice* seSampler) {
  if (index >= entryCount_) return;
  SeCacheEntry& entry = entries_[index];
  // Tracks are stopped before the block they play from is freed. Without a sampler nothing is
  // stopped.
  if (seSampler != nullptr) seSampler->StopTracksByName(entry.name);
  Free(entry.data, entry.dataSize, seSampler);
  ResetEntry(&entry);
}

uint32_t AudioDataCache::ChooseVictim() const {
  const uint32_t now = useCounter_.load();
  // The first pass skips playing entries; the second accepts them but still skips endless loops.
  for (int pass = 0; pass < 2; ++pass) {
    uint32_t victim = kNoCacheEntry;
    uint32_t oldest = 0;
    for (uint32_t i = 0; i < entryCount_; ++i) {
      const SeCacheEntry& entry = entries_[i];
      if (entry.info.kind == 0 || entry.looping != 0) continue;
      if (pass == 0 && entry.playing != 0) continue;
      // Unsigned ages keep their order when the counter wraps around.
      const uint32_t age = now - entry.lastUse;
      // The first candidate is taken even at age 0; after that only a strictly greater age wins,
      // so ties go to the lower index. With the counter at 2, a stamp of 0xFFFFFFFE has age 4 and
      // beats a stamp of 1 with age 1.
      if (victim == kNoCacheEntry || age > oldest) {
        victim = i;
        oldest = age;
      }
    }
    if (victim != kNoCacheEntry) return victim;
  }
  return kNoCacheEntry;
}

void AudioDataCache::RefreshUsage(AudioSamplerVoice* seSampler) {
  for (uint32_t i = 0; i < entryCount_; ++i) {
    SeCacheEntry& entry = entries_[i];
    if (entry.info.kind == 0) continue;
    entry.playing = 0;
    entry.looping = 0;
    if (seSampler == nullptr) continue;
    for (uint32_t t = 0; t < seSampler->trackCount; ++t) {
      const SamplerTrack& track = seSampler->tracks[t];
      // A track that is claimed but not yet started does not protect its entry.
      if (track.inUse == 0 || track.started == 0) continue;
      if (!SameSoundName(track.name, entry.name)) continue;
      entry.playing = 1;
      // A play length of -1 marks an endless loop. One such track is enough, and later tracks of
      // the same sound do not clear the flag.
      if (track.playLength == -1) entry.looping = 1;
    }
  }
}

uint32_t AudioDataCache::Insert(const char* path, const void* fileData, uint64_t fileSize,
                                AudioSamplerVoice* seSampler) {
  const uint32_t cached = Find(path);
  if (cached != kNoCacheEntry) {
    Touch(cached);
    return cached;
  }
  const char* shown = path != nullptr ? path : "";
  uint32_t index = kNoCacheEntry;
  for (uint32_t i = 0; i < entryCount_; ++i) {
    if (entries_[i].info.kind == 0) {
      index = i;
      break;
    }
  }
  if (index == kNoCacheEntry) {
    index = ChooseVictim();
    if (index == kNoCacheEntry) {
      VRX_LOG(2, "ファイル(%s) を読み込むためのキャッシュ管理数が不足しています。SEキャッシュ数を確認してください。", shown);
      return kNoCacheEntry;
    }
    // The entry stays free from here on unless the whole load succeeds.
    Evict(index, seSampler);
  }
  AudioDataParser* parser = CreateAudioDataParser(GetAudioFileKind(path));
  if (parser == nullptr) {
    VRX_LOG(2, "ファイル(%s) が開けないか、サポートされていない形式です", shown);
    return kNoCacheEntry;
  }
  uint32_t result = kNoCacheEntry;
  if (!parser->OpenMemory(path, fileData, fileData != nullptr ? fileSize : 0)) {
    VRX_LOG(2, "ファイル(%s) を読み込めませんでした", shown);
  } else if (!parser->Parse()) {
    VRX_LOG(2, "ファイル(%s) が開けないか、サポートされていない形式です", shown);
  } else {
    SeCacheEntry& entry = entries_[index];
    ResetEntry(&entry);
    entry.name = SoundNameOf(path);
    entry.dataSize = parser->GetDataSize();
    void* data = nullptr;
    // Data exactly as large as the capacity is refused too. Without this test a file that can
    // never fit would empty the cache before failing.
    if (entry.dataSize < capacity_) {
      // The entry being filled still has kind 0, so ChooseVictim cannot pick it. Each round
      // empties one loaded entry, so the loop ends at the latest when only looping entries, or
      // none, remain.
      while ((data = Allocate(entry.dataSize, &entry)) == nullptr) {
        const uint32_t victim = ChooseVictim();
        if (victim == kNoCacheEntry) break;
        Evict(victim, seSampler);
      }
    }
    if (data == nullptr) {
      VRX_LOG(2, "ファイル(%s) を読み込むための空き容量が不足しています (必要容量:%dKB)。SEキャッシュ容量を確認してください。",
              shown, static_cast<int>(entry.dataSize / 1024));
      ResetEntry(&entry);
    } else {
      parser->GetFormat(&entry.info);
      entry.data = data;
      // The parser checked that the data range lies within the file's bytes.
      std::memcpy(data, static_cast<const uint8_t*>(fileData) + parser->GetDataOffset(),
                  static_cast<std::size_t>(entry.dataSize));
      // The table's storage is moved, not copied, and this must happen before the parser is
      // destroyed, which would free it.
      if (AudioByteBuffer* table = parser->GetSeekTable()) entry.seekTable = static_cast<AudioByteBuffer&&>(*table);
      // Without a fresh stamp the entry would keep lastUse 0 and soon look like the oldest.
      Touch(index);
      result = index;
    }
  }
  // Runs for success and failure alike. The parser read straight from `fileData`, which the caller
  // may release once Insert returns.
  parser->Close();
  DestroyAudioDataParser(parser);
  return result;
}

}  // namespace vrx::audio
