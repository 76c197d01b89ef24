// A chunk of a file taken into memory for parsing: the model and mesh readers parse one chunk
// through it instead of making many small reads. Over a file the file cache holds it borrows the
// cached bytes; otherwise it copies the chunk into a block of its own.
#pragma once

#include <cstdint>

#include "core/file/stream/file_memory_stream.h"
#include "core/resource/resource_cache.h"

namespace vrx {

class ResourceCache::ChunkReader : public MemoryStream {
 public:
  // Takes the next `count` bytes of `stream`. The reader stays closed (size 0) for a count of 0,
  // when no block can be had, and when the stream does not hold `count` more bytes; the stream
  // is then where it was, so its caller can read the chunk from it directly.
  ChunkReader(IOStream& stream, uint32_t count);
  // Frees a copied block.
  ~ChunkReader() override;

  bool IsBorrowed() const { return borrowed_; }

 private:
  uint8_t* owned_ = nullptr;
  bool borrowed_ = false;
};

}  // namespace vrx
