#include "core/resource/resource_chunk_reader.h"

#include "core/debug/debug_print.h"
#include "core/file/pack/file_cache_manager.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {


}  // namespace

ResourceCache::ChunkReader::ChunkReader(IOStream& stream, uint32_t count) {
  if (count == 0) return;
  const uint64_t position = stream.Tell();
  const uint64_t size = stream.GetSize();
  const uint64_t left = position <= size ? size - position : 0;

  // A file served from the file cache stays in memory while its stream is open.
  const uint8_t* cached = stream.GetType() == kStreamTypeFile ? stream.GetMemoryPointer() : nullptr;
  if (cached != nullptr) {
    if (count > left) return;
    SetBuffer(const_cast<uint8_t*>(cached), count);
    Open(nullptr, kStreamModeReadBinary);
    borrowed_ = true;
    stream.Seek(count, kSeekCurrent);
    return;
  }

  owned_ = static_cast<uint8_t*>(AllocateMemory(count));
  if (owned_ == nullptr) {
    VRX_LOG(3, "ChunkReader: allocate memory(%u) failed", count);
    return;
  }
  const uint64_t got = stream.Read(owned_, count);
  if (got != count) {
    // Bytes that were never read are not handed to a parser.
    stream.Seek(-static_cast<int64_t>(got), kSeekCurrent);
    FreeMemory(owned_);
    owned_ = nullptr;
    return;
  }
  SetBuffer(owned_, count);
  Open(nullptr, kStreamModeReadBinary);
}

ResourceCache::ChunkReader::~ChunkReader() {
  if (borrowed_ || owned_ == nullptr) return;
  Close();
  if (FileCacheManager* cache = FileCacheManager::GetInstance()) {
    cache->Free(owned_);
  } else {
    FreeMemory(owned_);
  }
}

}  // namespace vrx
