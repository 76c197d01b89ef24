// Random bytes as a scene data stream (the ".bin" beside a scene document): it opens or is
// refused, and every block it finds, by its index or by walking the block headers, lies wholly
// inside the file and reads in full. The queries are the file's own index records and block
// headers, so that mutations keep finding blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/scene/scene_data_stream.h"
#include "fuzz_support.h"

namespace {

uint32_t Word(const uint8_t* data, size_t size, size_t offset) {
  uint32_t value = 0;
  if (offset + 4 <= size) std::memcpy(&value, data + offset, 4);
  return value;
}

void Query(vrx::SceneDataStream& stream, uint32_t typeHash, uint32_t actorId) {
  uint32_t blockSize = 0;
  if (!stream.FindBlock(typeHash, actorId, &blockSize)) return;
  vrx::IOStream* source = stream.GetStream();
  fuzz::Require(source != nullptr);
  const uint64_t position = source->Tell();
  fuzz::Require(position <= stream.GetSize() && blockSize <= stream.GetSize() - position);
  std::vector<uint8_t> block(blockSize);
  fuzz::Require(source->Read(block.data(), blockSize) == blockSize);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("scene/fuzz.bin", data, size);
  vrx::SceneDataStream stream;
  if (!stream.Open("scene/fuzz.bin")) return 0;
  fuzz::Require(stream.GetSize() == size);
  // Every 16-byte record of the file as a query (at most 64 of them), then one that matches nothing.
  for (size_t offset = 0; offset + 16 <= size && offset < 64 * 16; offset += 16) {
    Query(stream, Word(data, size, offset), Word(data, size, offset + 4));
  }
  for (const vrx::SceneDataIndexRecord& record : stream.GetIndex()) Query(stream, record.typeHash, record.actorId);
  Query(stream, 0x12345678u, 0x9ABCDEF0u);
  return 0;
}
