/*
 * Checks that bytecode is a sound DXBC container and decodes the element table of its "ISGN"
 * chunk. ReadInputSignature runs IsWellFormedContainer first, and the chunk search relies on that,
 * as it follows the table's offsets without checking them again.
 */
#include "platform/d3d11/d3d11_dxbc.h"

#include <cstring>

namespace plat::d3d11 {
namespace {

constexpr uint64_t kHeaderSize = 32;  // magic, checksum, version, total size, chunk count

// Copies the bytes because chunk and element offsets need not be aligned for a uint32_t.
uint32_t ReadU32(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

// The chunk with that four-character code: its data and data size.
bool FindChunk(const uint8_t* bytes, uint64_t size, const char* fourCC, const uint8_t** data, uint32_t* dataSize) {
  const uint32_t count = ReadU32(bytes + 28);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = ReadU32(bytes + kHeaderSize + 4ull * i);
    if (std::memcmp(bytes + offset, fourCC, 4) == 0) {
      *data = bytes + offset + 8;
      *dataSize = ReadU32(bytes + offset + 4);
      return true;
    }
  }
  (void)size;
  return false;
}

}  // namespace

bool IsWellFormedContainer(const void* code, uint64_t size) {
  if (code == nullptr || size < kHeaderSize) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(code);
  if (std::memcmp(bytes, "DXBC", 4) != 0 || ReadU32(bytes + 24) != size) return false;
  const uint64_t count = ReadU32(bytes + 28);
  if (count > (size - kHeaderSize) / 4) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t offset = ReadU32(bytes + kHeaderSize + 4 * i);
    // Offsets count from the container's start. With size 100 and 3 chunks the table ends at 44,
    // so an offset must lie in 44..92, leaving 8 bytes for code and data size. Testing offset >
    // size first keeps the subtraction from wrapping.
    if (offset < kHeaderSize + 4 * count || offset > size || size - offset < 8) return false;
    if (ReadU32(bytes + offset + 4) > size - offset - 8) return false;
  }
  return true;
}

bool ReadInputSignature(const void* code, uint64_t size, std::vector<SignatureElement>* elements) {
  elements->clear();
  if (!IsWellFormedContainer(code, size)) return false;
  const uint8_t* chunk = nullptr;
  uint32_t chunkSize = 0;
  if (!FindChunk(static_cast<const uint8_t*>(code), size, "ISGN", &chunk, &chunkSize)) return false;
  // Keeps chunkSize - 8 below from wrapping.
  if (chunkSize < 8) return false;
  const uint64_t count = ReadU32(chunk);
  // Each element takes 24 bytes after the 8-byte head, so a 56-byte chunk holds at most 2.
  if (count > (chunkSize - 8) / 24) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* element = chunk + 8 + 24 * i;
    const uint32_t nameOffset = ReadU32(element);
    // Name offsets count from the chunk's data, and the terminator must lie inside it too.
    if (nameOffset >= chunkSize) return false;
    const void* end = std::memchr(chunk + nameOffset, 0, chunkSize - nameOffset);
    if (end == nullptr) return false;
    SignatureElement out;
    out.semanticName.assign(reinterpret_cast<const char*>(chunk + nameOffset),
                            static_cast<const uint8_t*>(end) - (chunk + nameOffset));
    out.semanticIndex = ReadU32(element + 4);
    out.systemValue = ReadU32(element + 8);
    out.componentType = ReadU32(element + 12);
    out.reg = ReadU32(element + 16);
    out.mask = element[20];
    elements->push_back(std::move(out));
  }
  return true;
}

}  // namespace plat::d3d11
