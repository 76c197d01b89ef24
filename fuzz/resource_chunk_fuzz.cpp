// The resource cache's chunk reader over random streams and chunk sizes. The input is the source
// of the stream (byte 0: 0 memory, 1 loose file, 2 file served from the file cache), the number
// of chunks (byte 1, at most 16), each chunk's byte count as 16 bits (the top bit: taken from the
// chunk before instead of the stream), then the stream's bytes; fuzz/make_seeds.cpp writes it so.
// A chunk that is taken holds exactly the next bytes of its stream, which moves past them, and
// borrows them exactly when the file cache holds the file; one that is not taken leaves its
// stream where it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/file/stream/file_memory_stream.h"
#include "core/file/stream/file_stream.h"
#include "core/resource/resource_chunk_reader.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

constexpr uint32_t kMaxChunks = 16;
constexpr uint32_t kNested = 0x8000;

// A stream and the bytes it must hold.
struct Source {
  vrx::IOStream* stream;
  const uint8_t* bytes;
  uint64_t size;
  bool cached;
};

// Takes one chunk from the source and checks it; the chunk, when taken, becomes a source too.
std::unique_ptr<vrx::ResourceCache::ChunkReader> TakeChunk(const Source& source, uint32_t count) {
  const uint64_t position = source.stream->Tell();
  auto chunk = std::make_unique<vrx::ResourceCache::ChunkReader>(*source.stream, count);
  if (!chunk->IsOpen()) {
    Require(chunk->GetSize() == 0);
    Require(source.stream->Tell() == position);
    Require(count == 0 || position + count > source.size || !source.cached);
    return chunk;
  }
  Require(count > 0 && position + count <= source.size);
  Require(chunk->GetSize() == count && chunk->Tell() == 0);
  Require(source.stream->Tell() == position + count);
  Require(chunk->IsBorrowed() == source.cached);
  std::vector<uint8_t> read(count + 1);
  Require(chunk->Read(read.data(), count + 1) == count);
  Require(std::memcmp(read.data(), source.bytes + position, count) == 0);
  Require(chunk->Seek(0, vrx::kSeekBegin));
  return chunk;
}

void TakeChunks(Source source, const uint8_t* counts, uint32_t chunkCount) {
  std::vector<std::unique_ptr<vrx::ResourceCache::ChunkReader>> chunks;
  Source previous = source;
  for (uint32_t i = 0; i < chunkCount; ++i) {
    const uint32_t word = counts[2 * i] | (uint32_t{counts[2 * i + 1]} << 8);
    const Source& from = (word & kNested) != 0 ? previous : source;
    chunks.push_back(TakeChunk(from, word & ~kNested));
    vrx::ResourceCache::ChunkReader& chunk = *chunks.back();
    // A chunk's bytes are those of its source from where it was taken.
    if (chunk.IsOpen()) previous = Source{&chunk, from.bytes + (from.stream->Tell() - chunk.GetSize()), chunk.GetSize(), false};
  }
  // Chunks go before the chunks and streams they were taken from.
  while (!chunks.empty()) chunks.pop_back();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t kind = data[0] % 3;
  const uint32_t chunkCount = data[1] < kMaxChunks ? data[1] : kMaxChunks;
  if (size < 2 + 2 * size_t{chunkCount}) return 0;
  const uint8_t* counts = data + 2;
  const uint8_t* bytes = counts + 2 * chunkCount;
  const uint64_t length = size - 2 - 2 * chunkCount;
  if (kind == 0) {
    std::vector<uint8_t> copy(bytes, bytes + length);  // exactly the stream's size
    vrx::MemoryStream stream(copy.data(), copy.size());
    Require(stream.Open(nullptr, vrx::kStreamModeReadBinary) == 0);
    TakeChunks(Source{&stream, bytes, length, false}, counts, chunkCount);
    return 0;
  }
  fuzz::WriteFile("chunk.bin", bytes, length);
  const bool cached = kind == 2;
  vrx::FileStream stream;
  if (stream.Open("chunk.bin", vrx::kStreamModeReadBinary, cached ? vrx::kFileOpenUseCache : 0) != 0) {
    Require(length == 0);  // only an empty file is refused
    return 0;
  }
  Require(stream.GetSize() == length);
  TakeChunks(Source{&stream, bytes, length, cached}, counts, chunkCount);
  return 0;
}
