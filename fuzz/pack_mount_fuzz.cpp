// Random bytes as a pack archive and as a stream: mounting refuses whatever does not fit the
// file, and every entry of a pack that mounts reads within its bounds, straight from the pack
// and through the file cache. Any read outside a buffer is caught by the sanitizers; a broken
// stream rule stops the run with a trap.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/file/pack/file_cache_manager.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/file/pack/file_pack_file.h"
#include "core/file/stream/file_stream.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_string.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

constexpr uint32_t kMaxEntriesVisited = 64;

// Reads the stream to its end in pieces and checks the position rules on the way.
void ReadThrough(vrx::IOStream& stream, uint64_t piece) {
  const uint64_t size = stream.GetSize();
  std::vector<uint8_t> buffer(piece);
  uint64_t total = 0;
  for (;;) {
    const uint64_t got = stream.Read(buffer.data(), piece);
    Require(got <= piece);
    total += got;
    if (got < piece) break;
  }
  Require(total == size);
  Require(stream.Tell() == size);
  Require(!stream.Seek(1, vrx::kSeekCurrent));
  Require(stream.Read(buffer.data(), 1) == 0);
  if (size > 0) {
    Require(stream.Seek(-1, vrx::kSeekEnd));
    Require(stream.Tell() == size - 1);
    Require(stream.Read(buffer.data(), 4) == 1);
  }
  Require(stream.Seek(0, vrx::kSeekBegin));
  vrx::String text;
  uint64_t read = 0;
  while (const uint64_t got = vrx::IOStream::ReadString(stream, text)) read += got;
  Require(read == size);
}

void FuzzMemoryStream(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  vrx::MemoryStream stream(copy.data(), copy.size());
  stream.Open("", vrx::kStreamModeReadBinary);
  ReadThrough(stream, 7);
  // Writes stay inside the buffer whatever the position.
  for (size_t i = 0; i + 8 <= size; i += 8) {
    int64_t offset = 0;
    std::memcpy(&offset, data + i, sizeof(offset));
    stream.Seek(offset, static_cast<int32_t>(data[i] % 4));
    Require(stream.Tell() <= copy.size());
    stream.Write(data, size);
  }
}

void FuzzDirectory(const uint8_t* data, size_t size) {
  vrx::PackDirectory directory;
  vrx::PackHeader header;
  if (size < vrx::kPackHeaderSize || !vrx::ReadPackHeader(data, &header)) return;
  if (!directory.Attach(data, header.directorySize, size)) return;
  for (uint32_t i = 0; i < directory.GetCount() && i < kMaxEntriesVisited; ++i) {
    const char* name = directory.GetName(i);
    const int64_t found = directory.Find(name, vrx::ComputeNameHash(name));
    if (found >= 0) Require(std::strcmp(directory.GetName(static_cast<uint32_t>(found)), name) == 0);
  }
}

void FuzzMountedPack(const uint8_t* data, size_t size) {
  vrx::PackFileManager& packs = *vrx::PackFileManager::GetInstance();
  fuzz::WriteFile("pac/steam/fuzz.pac", data, size);
  const uint32_t id = packs.Mount("fuzz");
  if (id == vrx::kInvalidPackId) {
    Require(packs.GetPackCount() == 0);
    return;
  }
  const vrx::PackDirectory& entries = packs.GetPack(0)->entries;
  std::vector<std::string> names;
  for (uint32_t i = 0; i < entries.GetCount() && i < kMaxEntriesVisited; ++i) {
    names.emplace_back(entries.GetName(i));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    // Half the opens go through the file cache, which loads the entry from the pack.
    const int32_t flags = vrx::kFileOpenUsePacks | vrx::kFileOpenRawPath |
                          ((i & 1) != 0 ? vrx::kFileOpenUseCache : 0);
    vrx::FileStream stream;
    if (stream.Open(names[i].c_str(), vrx::kStreamModeReadBinary, flags) != 0) continue;
    ReadThrough(stream, 1 + i % 5);
  }
  packs.Unmount(id);
  Require(packs.GetPackCount() == 0);
  for (const std::string& name : names) Require(vrx::FileCacheManager::GetInstance()->Find(name.c_str()) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMemoryStream(data, size);
  FuzzDirectory(data, size);
  FuzzMountedPack(data, size);
  return 0;
}
