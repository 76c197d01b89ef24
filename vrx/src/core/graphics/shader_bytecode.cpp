/*
 * Checks a shader container in one pass over its chunk table and then hands out views into the
 * same bytes. Nothing is copied, so a chunk is usable only as long as the bytecode it came from.
 * The chunk helpers answer range questions, and the plain reads rely on those answers.
 */
#include "core/graphics/shader_bytecode.h"

#include <cstring>

namespace vrx {
namespace {

constexpr uint64_t kHeaderBytes = 32;  // magic, checksum, version, total size, chunk count
constexpr uint64_t kChunkHeaderBytes = 8;  // four-character code, data size

uint32_t LoadU32(const uint8_t* bytes) {
  uint32_t value;
  // Copied rather than cast, since offsets taken from the data need not be aligned.
  std::memcpy(&value, bytes, 4);
  return value;
}

}  // namespace

bool IsValidShaderContainer(const void* code, uint64_t size) {
  if (code == nullptr || size < kHeaderBytes) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(code);
  if (std::memcmp(bytes, "DXBC", 4) != 0 || LoadU32(bytes + 24) != size) return false;
  const uint64_t count = LoadU32(bytes + 28);
  // Bounds the table before it is walked: 40 bytes leave room for (40 - 32) / 4 = 2 entries.
  if (count > (size - kHeaderBytes) / 4) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t offset = LoadU32(bytes + kHeaderBytes + 4 * i);
    // The order matters: size - offset is unsigned and would wrap if offset > size were not ruled
    // out first.
    if (offset < kHeaderBytes + 4 * count || offset > size || size - offset < kChunkHeaderBytes) return false;
    if (LoadU32(bytes + offset + 4) > size - offset - kChunkHeaderBytes) return false;
  }
  return true;
}

bool FindShaderChunk(const void* code, uint64_t size, const char* fourCC, ShaderChunk* chunk) {
  if (!IsValidShaderContainer(code, size)) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(code);
  const uint32_t count = LoadU32(bytes + 28);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = LoadU32(bytes + kHeaderBytes + 4ull * i);
    if (std::memcmp(bytes + offset, fourCC, 4) == 0) {
      chunk->data = bytes + offset + kChunkHeaderBytes;
      chunk->size = LoadU32(bytes + offset + 4);
      return true;
    }
  }
  return false;
}

uint32_t ReadChunkU32(const ShaderChunk& chunk, uint32_t offset) { return LoadU32(chunk.data + offset); }

bool IsChunkNameInside(const ShaderChunk& chunk, uint32_t offset) {
  return offset < chunk.size && std::memchr(chunk.data + offset, 0, chunk.size - offset) != nullptr;
}

bool AreChunkRecordsInside(const ShaderChunk& chunk, uint32_t offset, uint32_t count, uint32_t recordSize) {
  // The product is taken in 64 bits, as 0x10000000 records of 24 bytes would wrap in 32.
  return offset <= chunk.size && static_cast<uint64_t>(count) * recordSize <= chunk.size - offset;
}

}  // namespace vrx
