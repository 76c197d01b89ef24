// The sound-effect data cache: the data ranges of recently used sound files, kept in a fixed
// table of entries under a byte budget. When it needs room it evicts the least recently used
// entry, stopping the tracks that play it, but never one an endless loop plays. Every call but
// Touch runs under the engine's voice lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/audio/data/audio_data_parser.h"
#include "core/audio/engine/audio_utility_internal.h"

namespace vrx::audio {

class AudioSamplerVoice;

inline constexpr uint32_t kNoCacheEntry = 0xFFFFFFFFu;

struct SeCacheEntry {
  NameRecord name = {};
  uint32_t lastUse = 0;
  uint8_t playing = 0;  // some started track plays the sound
  uint8_t looping = 0;  // some started track plays it in an endless loop
  AudioFormatInfo info = {};  // kind 0: the entry is free
  AudioByteBuffer seekTable;  // the parser's, taken over (empty for wave data)
  void* data = nullptr;       // from Allocate
  uint64_t dataSize = 0;
};

class AudioDataCache {
 public:
  AudioDataCache() = default;
  AudioDataCache(const AudioDataCache&) = delete;
  AudioDataCache& operator=(const AudioDataCache&) = delete;
  virtual ~AudioDataCache();

  // Gives back what it held, then: a capacity of 0 becomes 1; max(entryCount, 1) free entries.
  // False when they cannot be had.
  virtual bool Initialize(uint64_t capacity, uint32_t entryCount);
  // Frees every entry's data (no tracks are stopped) and the entries.
  virtual void Finalize();
  virtual bool InitMemory(uint64_t capacity);
  virtual void FinalizeMemory();
  // Null when the block would take the cache past its capacity or memory runs out.
  virtual void* Allocate(uint64_t size, SeCacheEntry* entry);
  // Returns a block taken with Allocate; null does nothing.
  virtual void Free(void* pointer, uint64_t size, AudioSamplerVoice* sampler);

  // The entry holding the sound of the path, or kNoCacheEntry (also for a null or empty path).
  uint32_t Find(const char* path) const;
  // The entry that holds the sound of the file afterwards, or kNoCacheEntry with a warning. A
  // cached sound is only touched; otherwise the file's bytes are parsed by their extension and the
  // data range the parser checked is copied, after evictions as needed (their tracks stopped on
  // `seSampler`).
  uint32_t Insert(const char* path, const void* fileData, uint64_t fileSize, AudioSamplerVoice* seSampler);
  // Recomputes which entries the sampler's started tracks play, and which in endless loops.
  void RefreshUsage(AudioSamplerVoice* seSampler);
  // The least recently used entry no track plays, else the least recently used one no endless
  // loop plays; kNoCacheEntry when every loaded entry loops (or none is loaded).
  uint32_t ChooseVictim() const;
  // Marks the entry as just used.
  void Touch(uint32_t index);
  // Stops the entry's tracks, frees its data and leaves it free.
  void Evict(uint32_t index, AudioSamplerVoice* seSampler);

  // Null for an index past the table.
  SeCacheEntry* GetEntry(uint32_t index) { return index < entryCount_ ? &entries_[index] : nullptr; }
  uint32_t GetEntryCount() const { return entryCount_; }
  uint64_t GetCapacity() const { return capacity_; }
  uint64_t GetUsed() const { return used_; }

 protected:
  // Clears every field; the caller has freed the data.
  static void ResetEntry(SeCacheEntry* entry);

  std::atomic<uint32_t> useCounter_{0};
  uint64_t capacity_ = 0;
  uint64_t used_ = 0;
  std::unique_ptr<SeCacheEntry[]> entries_;
  uint32_t entryCount_ = 0;
};

}  // namespace vrx::audio
