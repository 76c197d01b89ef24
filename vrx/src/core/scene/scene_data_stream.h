// The scene's companion data file (the scene document's path with ".bin" in place of its
// extension): binary blocks for individual actors, found by the actor's type hash and id and read
// by the types that need them while they load. The file starts either with an index or directly
// with the first block.
#pragma once

#include <cstdint>

#include "core/file/stream/file_stream.h"
#include "core/templates/vrx_array.h"

namespace vrx {

// Layout, little-endian u32 words. With an index the file starts with {0, unused, record count
// (this header included), unused}, followed by count - 1 records {type hash, actor id, block
// size, block data offset from the start of the file}. A block is a 16-byte header {type hash,
// actor id, data size, unused} followed by its data.
inline constexpr uint32_t kSceneDataHeaderSize = 16;

struct SceneDataIndexRecord {
  uint32_t typeHash = 0;
  uint32_t actorId = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
};

class SceneDataStream {
 public:
  SceneDataStream() = default;
  SceneDataStream(const SceneDataStream&) = delete;
  SceneDataStream& operator=(const SceneDataStream&) = delete;

  // Opens the file from the packs or the loose files and reads its index when it has one. False,
  // with nothing kept open, when the file cannot be opened (an empty file among them) or its
  // index claims more records than the file holds (logged).
  bool Open(const char* path);
  void Close();
  // Positions the stream at the data of the actor's block and reports its size. With an index
  // only indexed blocks are found, and a block that would reach past the end of the file is
  // refused (logged); without one the blocks are walked from the start, stopping when fewer than
  // a header's bytes remain or a block would run past the end.
  bool FindBlock(uint32_t typeHash, uint32_t actorId, uint32_t* size);

  // The stream to read a found block's data from; null when nothing is open.
  IOStream* GetStream() { return open_ ? &stream_ : nullptr; }
  uint64_t GetSize() const { return size_; }
  const Array<SceneDataIndexRecord>& GetIndex() const { return index_; }

 private:
  bool ReadRecord(SceneDataIndexRecord* record);
  bool FindIndexed(uint32_t typeHash, uint32_t actorId, uint32_t* size);
  bool FindSequential(uint32_t typeHash, uint32_t actorId, uint32_t* size);

  FileStream stream_;
  bool open_ = false;
  uint64_t size_ = 0;
  Array<SceneDataIndexRecord> index_;
};

}  // namespace vrx
