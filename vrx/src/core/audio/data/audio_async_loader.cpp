/*
 * Keeps a fixed table of load requests, reads the queued files one by one and hands the bytes to
 * the data cache. RequestLoad moves a slot from free to queued, LoadNext to reading and then to
 * ready or failed, and InsertLoaded passes ready bytes to AudioDataCache::Insert and frees the
 * slot. One recursive mutex guards the table; LoadNext gives it up for the read and checks the
 * slot again afterwards. InitializeLoader has to succeed first, since without a table requests are
 * ignored and LoadNext returns 0.
 */
#include "core/audio/data/audio_async_loader.h"

#include <cstring>
#include <new>

#include "core/audio/data/audio_data_parser.h"
#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/templates/vrx_bounded_copy.h"
#include "core/memory/vrx_memory.h"

namespace vrx::audio {

namespace {

// ASCII capitals and lower case compare equal, as the file system treats them.
bool LoaderSamePath(const char* a, const char* b) {
  for (uint32_t i = 0; i < kSeLoadPathSize; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == '\0') return true;
  }
  // Reached only when all 260 characters match and neither path ended; the bound keeps the walk
  // inside the request's path array.
  return true;
}

}  // namespace

bool AudioAsyncLoader::InitializeLoader(uint32_t requestCount, uint64_t maxFileSize) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // Locks the mutex a second time on this thread, which the recursive mutex allows. The old table
  // is gone even when the new one then fails.
  FinalizeLoader();
  maxFileSize_ = maxFileSize != 0 ? maxFileSize : 1;
  serveIndex_ = 0;
  if (requestCount == 0) return false;
  requests_.reset(new (std::nothrow) SeLoadRequest[requestCount]);
  if (requests_ == nullptr) return false;
  requestCount_ = requestCount;
  // The array form of new leaves plain members unset, so each slot is assigned a zeroed request:
  // state 0 is kSeLoadFree and data is null.
  for (uint32_t i = 0; i < requestCount_; ++i) requests_[i] = SeLoadRequest{};
  return true;
}

void AudioAsyncLoader::ClearRequest(SeLoadRequest* request) {
  if (request == nullptr) return;
  FreeMemory(request->data);
  *request = SeLoadRequest{};
}

void AudioAsyncLoader::FinalizeLoader() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (uint32_t i = 0; i < requestCount_; ++i) ClearRequest(&requests_[i]);
  requests_.reset();
  requestCount_ = 0;
}

SeLoadRequest* AudioAsyncLoader::FindRequest(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  // Requests are matched by sound name, not by full path, so two paths that yield the same name
  // share one request.
  const NameRecord name = SoundNameOf(path);
  for (uint32_t i = 0; i < requestCount_; ++i) {
    SeLoadRequest& request = requests_[i];
    if (request.state != kSeLoadFree && SameSoundName(request.name, name)) {
      return &request;
    }
  }
  return nullptr;
}

int32_t AudioAsyncLoader::RequestLoad(const char* path) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  if (requestCount_ == 0) return kSeRequestIgnored;
  if (SeLoadRequest* existing = FindRequest(path)) {
    switch (existing->state) {
      case kSeLoadQueued:
      case kSeLoadReading: return kSeRequestPending;
      case kSeLoadReady: return kSeRequestReady;
      // The cleared slot is free again, so the search below is sure to find at least this one.
      case kSeLoadFailed: ClearRequest(existing); break;  // asked again: queued afresh
      default: return kSeRequestIgnored;
    }
  }
  if (path == nullptr || path[0] == '\0') return kSeRequestIgnored;
  for (uint32_t step = 0; step < requestCount_; ++step) {
    // The walk starts at the slot served last and wraps: with serveIndex_ 2 and 4 slots it tries
    // 2, 3, 0, 1. LoadNext looks for queued slots in the same order.
    SeLoadRequest& request = requests_[(serveIndex_ + step) % requestCount_];
    if (request.state != kSeLoadFree) continue;
    request = SeLoadRequest{};
    request.name = SoundNameOf(path);
    CopyTerminated(request.path, path);
    request.state = kSeLoadQueued;
    return kSeRequestQueued;
  }
  return kSeRequestFull;
}

uint32_t AudioAsyncLoader::InsertLoaded(const char* path, AudioDataCache* cache, AudioSamplerVoice* seSampler,
                                        plat::RecursiveMutex* voiceLock) {
  if (cache == nullptr || voiceLock == nullptr) return kNoCacheEntry;
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  SeLoadRequest* request = FindRequest(path);
  if (request == nullptr || request->state != kSeLoadReady) return kNoCacheEntry;
  uint32_t index;
  {
    plat::ScopedLock<plat::RecursiveMutex> voice(*voiceLock);
    // Insert copies the data range it needs, so the request still owns the whole file's bytes and
    // they are freed below on either outcome.
    index = cache->Insert(path, request->data, request->dataSize, seSampler);
  }
  if (index == kNoCacheEntry) {
    FreeMemory(request->data);
    request->data = nullptr;
    request->dataSize = 0;
    request->state = kSeLoadFailed;
    return kNoCacheEntry;
  }
  while (SeLoadRequest* same = FindRequest(path)) ClearRequest(same);
  return index;
}

// A request already in the reading state does not count. LoadNext also returns 0 for a failed
// file, so this is the way to tell whether more work waits.
bool AudioAsyncLoader::HasQueuedRequest() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (uint32_t i = 0; i < requestCount_; ++i) {
    if (requests_[i].state == kSeLoadQueued) return true;
  }
  return false;
}

uint64_t AudioAsyncLoader::LoadNext() {
  char path[kSeLoadPathSize];
  uint32_t served = 0;
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
    if (requestCount_ == 0) return 0;
    const uint32_t start = serveIndex_ % requestCount_;
    bool found = false;
    for (uint32_t step = 0; step < requestCount_ && !found; ++step) {
      served = (start + step) % requestCount_;
      found = requests_[served].state == kSeLoadQueued;
    }
    if (!found) return 0;
    serveIndex_ = served;
    // Marked before the mutex is released: RequestLoad now answers pending for this sound and
    // cannot hand the slot to another one.
    requests_[served].state = kSeLoadReading;
    // A private copy, because the slot may be cleared or reused while the file is being read.
    std::memcpy(path, requests_[served].path, kSeLoadPathSize);
  }

  // The file is read without the mutex, so that requests can be made meanwhile.
  void* data = nullptr;
  uint64_t size = 0;
  {
    AudioFileIO file;
    if (file.OpenFile(path, kStreamModeReadBinary, kFileOpenUsePacks) == 0) {
      const uint64_t fileSize = file.GetSize();
      if (fileSize > maxFileSize_) {
        VRX_LOG(2, "ファイル(%s) のサイズが大きすぎます(%dKB)。SEキャッシュ容量を確認してください。", path,
                static_cast<int>(fileSize / 1024));
      } else {
        data = AllocateMemory(static_cast<std::size_t>(fileSize));
        if (data != nullptr && file.Read(data, fileSize) == fileSize) {
          size = fileSize;
        } else {
          // A short read counts as a failure; the partial bytes are dropped and the null pointer
          // marks the request failed further down.
          FreeMemory(data);
          data = nullptr;
        }
      }
    }
  }

  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // The slot is found again by index, since FinalizeLoader may have released the table meanwhile
  // and an older pointer would dangle.
  SeLoadRequest* request = served < requestCount_ ? &requests_[served] : nullptr;
  if (request == nullptr || request->state != kSeLoadReading ||
      !LoaderSamePath(request->path, path)) {
    // Taken away or replaced while the file was read.
    FreeMemory(data);
    return 0;
  }
  FreeMemory(request->data);
  // Ownership of the bytes passes to the request here; ClearRequest or a refused InsertLoaded
  // frees them.
  request->data = data;
  request->dataSize = size;
  if (data != nullptr) {
    request->state = kSeLoadReady;
    return size;
  }
  request->state = kSeLoadFailed;
  VRX_LOG(2, "ファイル(%s) を読み込めませんでした", path);
  return 0;
}

}  // namespace vrx::audio
