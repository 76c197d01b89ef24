// The sound-effect loader: a small table of requests for whole sound files, served one at a time
// by the loading thread, so that the command threads never wait for the disk. A play whose data
// is missing queues a request and is retried until the file's bytes wait here.
//
// Lock order: the loader's mutex, then the engine's voice lock, never the other way round; the
// loading thread takes only the loader's mutex, and never holds it while it reads.
#pragma once

#include <cstdint>
#include <memory>

#include "core/audio/data/audio_data_cache.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "platform/plat_sync.h"

namespace vrx::audio {

class AudioSamplerVoice;

inline constexpr uint32_t kSeLoadPathSize = 260;

// Request states.
inline constexpr int32_t kSeLoadFree = 0;
inline constexpr int32_t kSeLoadQueued = 1;
inline constexpr int32_t kSeLoadReading = 2;
inline constexpr int32_t kSeLoadReady = 3;  // read; the data waits to be taken
inline constexpr int32_t kSeLoadFailed = 4;

// What RequestLoad answers.
inline constexpr int32_t kSeRequestQueued = 0;
inline constexpr int32_t kSeRequestPending = 1;  // already queued or being read
inline constexpr int32_t kSeRequestReady = 2;    // already read, waiting
inline constexpr int32_t kSeRequestIgnored = 3;  // no table, an empty path, or a state out of range
inline constexpr int32_t kSeRequestFull = 4;

struct SeLoadRequest {
  NameRecord name;
  char path[kSeLoadPathSize];
  void* data;  // the file's bytes, owned while the request holds them
  uint64_t dataSize;
  int32_t state;
};

class AudioAsyncLoader {
 public:
  AudioAsyncLoader() = default;
  AudioAsyncLoader(const AudioAsyncLoader&) = delete;
  AudioAsyncLoader& operator=(const AudioAsyncLoader&) = delete;
  ~AudioAsyncLoader() { FinalizeLoader(); }

  // `requestCount` free requests; files above max(maxFileSize, 1) bytes are refused. False when
  // the table cannot be had.
  bool InitializeLoader(uint32_t requestCount, uint64_t maxFileSize);
  int32_t RequestLoad(const char* path);
  // The request for the sound of the path, or null. The caller holds the mutex.
  SeLoadRequest* FindRequest(const char* path);
  // Reads the next queued file; the bytes read, 0 when nothing was read.
  uint64_t LoadNext();
  // Whether a request waits to be read.
  bool HasQueuedRequest();
  // Moves the file of the sound's ready request into the cache, under the voice lock taken after
  // the loader's mutex: on success every request for the sound is cleared and the entry's index
  // returned. A file the cache refuses leaves its request failed (its bytes freed), so that the
  // play reports the failure instead of loading the file again. kNoCacheEntry also without a
  // ready request.
  uint32_t InsertLoaded(const char* path, AudioDataCache* cache, AudioSamplerVoice* seSampler,
                        plat::RecursiveMutex* voiceLock);
  // Frees the request's data and leaves it free. The caller holds the mutex.
  static void ClearRequest(SeLoadRequest* request);
  void FinalizeLoader();

  plat::RecursiveMutex& GetMutex() { return mutex_; }
  uint32_t GetRequestCount() const { return requestCount_; }
  // Null for an index past the table. The caller holds the mutex.
  SeLoadRequest* GetRequest(uint32_t index) { return index < requestCount_ ? &requests_[index] : nullptr; }

 private:
  plat::RecursiveMutex mutex_;
  std::unique_ptr<SeLoadRequest[]> requests_;
  uint32_t requestCount_ = 0;
  uint64_t maxFileSize_ = 1;
  uint32_t serveIndex_ = 0;
};

}  // namespace vrx::audio
