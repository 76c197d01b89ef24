/*
 * Keeps loaded files in one array sorted by path hash and counts their openers. Load either raises
 * the count of an entry it finds or reads the file and inserts it with a count of one. Each
 * successful Load needs one Release, and the last of them frees the bytes. The public methods take
 * the lock before they touch the array, and the private helpers rely on that.
 */
#include "core/file/pack/file_cache_manager.h"

#include <cstring>

#include "core/text/vrx_hash.h"
#include "core/memory/vrx_memory.h"
#include "core/templates/vrx_sorted.h"

namespace vrx {

using Lock = plat::ScopedLock<plat::RecursiveMutex>;

FileCacheManager::~FileCacheManager() { Clear(); }

FileCacheManager::CachedFile* FileCacheManager::Load(const char* path, int32_t mode,
                                                     int32_t flags, uint16_t attribute,
                                                     IOStream& reader) {
  if (path == nullptr) return nullptr;
  const uint32_t hash = ComputeNameHash(path);
  // Held for the whole load, so two first opens of one file read it once.
  Lock lock(lock_);
  if (CachedFile* entry = FindLocked(path, hash)) {
    ++entry->openCount;
    return entry;
  }

  auto* entry = new CachedFile;
  if (entry == nullptr) return nullptr;
  if (!entry->path.Append(path)) {
    delete entry;
    return nullptr;
  }
  entry->hash = hash;

  if (reader.Open(path, mode, flags, attribute) != 0) {
    delete entry;
    return nullptr;
  }
  const uint64_t size = reader.GetSize();
  // An empty file, or a size whose extra NUL byte would wrap to 0, gets no buffer and so ends as a
  // failed read.
  if (size != 0 && size != UINT64_MAX) {
    entry->data = static_cast<uint8_t*>(AllocateMemory(size + 1));
  }
  const bool read = entry->data != nullptr && reader.Read(entry->data, size) == size;
  reader.Close();
  if (!read) {
    Destroy(entry);
    return nullptr;
  }
  entry->data[size] = 0;
  entry->size = size;
  entry->openCount = 1;
  if (!Insert(entry)) {
    Destroy(entry);
    return nullptr;
  }
  return entry;
}

// Does not pin the result: the entry stays valid only while some opener still holds it.
FileCacheManager::CachedFile* FileCacheManager::Find(const char* path) {
  if (path == nullptr) return nullptr;
  const uint32_t hash = ComputeNameHash(path);
  Lock lock(lock_);
  return FindLocked(path, hash);
}

void FileCacheManager::Release(CachedFile* entry) {
  Lock lock(lock_);
  // Found by address alone: after Clear the entry is gone and must not be read.
  for (CachedFile*& held : entries_) {
    if (held != entry) continue;
    if (--entry->openCount <= 0) {
      entries_.Erase(&held);
      Destroy(entry);
    }
    return;
  }
}

void FileCacheManager::Free(void* bytes) {
  Lock lock(lock_);
  FreeMemory(bytes);
}

void FileCacheManager::Clear() {
  Lock lock(lock_);
  // Open counts are ignored here, so a pointer an opener still holds dangles afterwards.
  for (CachedFile* entry : entries_) Destroy(entry);
  entries_.Clear();
}

FileCacheManager::CachedFile* FileCacheManager::FindLocked(const char* path,
                                                           uint32_t hash) const {
  // Hashes 10, 20, 20, 30 searched for 20 start at index 1, compare paths at 1 and 2, and stop at
  // 3.
  const uint64_t first = LowerBound(entries_.GetCount(), [&](uint64_t i) { return entries_[i]->hash < hash; });
  for (uint64_t i = first; i < entries_.GetCount(); ++i) {
    CachedFile* entry = entries_[i];
    if (entry->hash != hash) break;
    if (std::strcmp(entry->path.CStr(), path) == 0) return entry;
  }
  return nullptr;
}

bool FileCacheManager::Insert(CachedFile* entry) {
  const uint64_t count = entries_.GetCount();
  // An unchanged count means nothing was appended. The search below covers just the old entries,
  // since the new last one is not in order yet.
  if (entries_.PushBack(entry) == count) return false;
  // At the end of its hash's run, keeping the array sorted.
  const uint64_t at = LowerBound(count, [&](uint64_t i) { return entries_[i]->hash <= entry->hash; });
  MoveLastTo(entries_.GetData(), count + 1, at);
  return true;
}

void FileCacheManager::Destroy(CachedFile* entry) {
  FreeMemory(entry->data);
  delete entry;
}

}  // namespace vrx
