// The 64 KiB buffer of the file sources (loose files and pack entries). Reading, it holds bytes
// read ahead, so that small reads cost a copy instead of a system call; reads of a whole buffer
// or more, and reads that take the rest of the range, go straight to the caller. The loose file
// also keeps its pending writes in it.
#pragma once

#include <cstdint>

#include "platform/plat_file.h"

namespace vrx {

struct FileBuffer {
  static constexpr uint64_t kSize = 65536;

  FileBuffer() = default;
  ~FileBuffer() { Release(); }
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  // Reads up to `count` bytes at *position of the range [base, base + end) of `file` and
  // advances *position by the bytes read; positions count from `base`. Nothing is read at or
  // past `end`.
  uint64_t Read(const plat::File& file, uint64_t base, uint64_t end, uint64_t* position,
                void* out, uint64_t count);
  // Makes sure the storage exists: kSize bytes, or `want` when that is less (a small pack entry
  // needs no more). False when no memory is left.
  bool Allocate(uint64_t want);
  // Frees the storage and forgets what it held.
  void Release();

  uint8_t* data = nullptr;
  uint64_t capacity = 0;
  uint64_t offset = 0;  // the position of data[0]
  uint64_t length = 0;  // bytes held from there
};

}  // namespace vrx
