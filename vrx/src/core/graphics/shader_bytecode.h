// Compiled shader bytecode as the engine reads it: the DXBC container and its chunks. Bytecode
// comes from files, so the container is checked whole before any chunk is read.
#pragma once

#include <cstdint>

namespace vrx {

// The data of one chunk of a container.
struct ShaderChunk {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// True when the bytes are a DXBC container: the magic, a total size equal to `size`, and a chunk
// table whose chunks all lie inside.
bool IsValidShaderContainer(const void* code, uint64_t size);

// The first chunk with that four-character code in a valid container; false when it has none.
bool FindShaderChunk(const void* code, uint64_t size, const char* fourCC, ShaderChunk* chunk);

// Reads a little-endian u32 of a chunk; the caller has checked that it lies inside.
uint32_t ReadChunkU32(const ShaderChunk& chunk, uint32_t offset);

// True when a zero-terminated name starts at `offset` and ends inside the chunk.
bool IsChunkNameInside(const ShaderChunk& chunk, uint32_t offset);

// True when `count` records of `recordSize` bytes from `offset` lie inside the chunk.
bool AreChunkRecordsInside(const ShaderChunk& chunk, uint32_t offset, uint32_t count, uint32_t recordSize);

}  // namespace vrx
