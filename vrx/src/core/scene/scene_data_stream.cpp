/*
 * Opens a scene data file, loads the index if the file starts with one, and leaves the stream at
 * the data of a requested block. Whether index_ holds anything decides between the two searches: a
 * lookup in memory, or a walk over the block headers in the file. Both move the one shared stream,
 * so a found block has to be read before the next search.
 */
#include "core/scene/scene_data_stream.h"

#include <cstring>

#include "core/debug/debug_print.h"

namespace vrx {

bool SceneDataStream::Open(const char* path) {
  Close();
  if (path == nullptr || stream_.Open(path, kStreamModeReadBinary, kFileOpenUsePacks) != 0) return false;
  open_ = true;
  size_ = stream_.GetSize();
  // A first type hash of zero with a non-zero size marks an index. Otherwise index_ stays empty,
  // which sends FindBlock to the sequential walk.
  SceneDataIndexRecord header;
  // A file shorter than one header has no index, and no block either.
  if (size_ < kSceneDataHeaderSize || !ReadRecord(&header) || header.typeHash != 0 || header.size == 0) return true;
  const uint32_t count = header.size;
  // The product is taken in 64 bits: a count of 0x10000000 would wrap to 0 in 32 bits and pass the
  // check.
  if (static_cast<uint64_t>(count) * kSceneDataHeaderSize > size_) {
    VRX_LOG(3, "Scene data index of %u records does not fit the file(%s)", count, path);
    Close();
    return false;
  }
  if (!index_.Reserve(count)) {
    Close();
    return false;
  }
  // The header itself becomes entry 0, so index_ is not empty even for a count of 1.
  index_.PushBack(header);
  for (uint32_t i = 1; i < count; ++i) {
    SceneDataIndexRecord record;
    if (!ReadRecord(&record)) {
      Close();
      return false;
    }
    index_.PushBack(record);
  }
  return true;
}

void SceneDataStream::Close() {
  if (open_) stream_.Close();
  open_ = false;
  size_ = 0;
  index_.Clear();
}

bool SceneDataStream::FindBlock(uint32_t typeHash, uint32_t actorId, uint32_t* size) {
  if (!open_) return false;
  return index_.IsEmpty() ? FindSequential(typeHash, actorId, size) : FindIndexed(typeHash, actorId, size);
}

bool SceneDataStream::ReadRecord(SceneDataIndexRecord* record) {
  uint8_t bytes[kSceneDataHeaderSize] = {};
  if (stream_.Read(bytes, sizeof bytes) != sizeof bytes) return false;
  uint32_t words[4];
  for (int i = 0; i < 4; ++i) {
    words[i] = static_cast<uint32_t>(bytes[i * 4]) | static_cast<uint32_t>(bytes[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(bytes[i * 4 + 2]) << 16 | static_cast<uint32_t>(bytes[i * 4 + 3]) << 24;
  }
  *record = SceneDataIndexRecord{words[0], words[1], words[2], words[3]};
  return true;
}

bool SceneDataStream::FindIndexed(uint32_t typeHash, uint32_t actorId, uint32_t* size) {
  for (const SceneDataIndexRecord& record : index_) {
    if (record.typeHash != typeHash || record.actorId != actorId) continue;
    // The first matching record decides, as the index says.
    if (static_cast<uint64_t>(record.offset) + record.size > size_) {
      VRX_LOG(3, "Scene data block %08X/%u lies outside the file", typeHash, actorId);
      return false;
    }
    if (!stream_.Seek(record.offset, kSeekBegin)) return false;
    if (size != nullptr) *size = record.size;
    return true;
  }
  return false;
}

bool SceneDataStream::FindSequential(uint32_t typeHash, uint32_t actorId, uint32_t* size) {
  uint64_t position = 0;
  // The size check below keeps position at or under size_, so the unsigned subtraction cannot
  // wrap. A block at 0 with 20 data bytes puts the next header at 36.
  while (size_ - position >= kSceneDataHeaderSize) {
    SceneDataIndexRecord header;
    if (!stream_.Seek(static_cast<int64_t>(position), kSeekBegin) || !ReadRecord(&header)) return false;
    const uint64_t remaining = size_ - position - kSceneDataHeaderSize;
    if (header.size > remaining) {
      VRX_LOG(3, "Scene data block %08X/%u runs past the end of the file", header.typeHash, header.actorId);
      return false;
    }
    // ReadRecord has consumed the header, so the stream already stands at the data.
    if (header.typeHash == typeHash && header.actorId == actorId) {
      if (size != nullptr) *size = header.size;
      return true;
    }
    position += kSceneDataHeaderSize + static_cast<uint64_t>(header.size);
  }
  return false;
}

}  // namespace vrx
