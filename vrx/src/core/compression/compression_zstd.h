// zstd frames in memory: the save data is compressed in one call at a given level, and read
// back by the content size its frame header records. Input to the decompressor is untrusted.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

namespace vrx {

class Compressor {
 public:
  // Replaces `out` with one zstd frame of `size` bytes at `data` (content size recorded in the
  // header) at compression `level`. False, with "Compressor::CompressZstd failed." logged and
  // `out` emptied, when zstd refuses or no memory is left.
  static bool CompressZstd(const void* data, uint64_t size, int level, Array<uint8_t>& out);
};

class Decompressor {
 public:
  // Replaces `out` (reusing its storage) with the content of the zstd frame at `data`. The size the header records is
  // read first: a buffer that is not a frame or a frame without a recorded size is refused with
  // its message; a recorded size above `maxSize` is refused before anything is allocated
  // (nothing logged: the caller knows what it expected). False, with `out` empty, on failure.
  static bool DecompressZstd(const void* data, uint64_t size, uint64_t maxSize, Array<uint8_t>& out);
};

// True when the bytes begin with the magic number of a zstd frame (28 B5 2F FD).
bool HasZstdMagic(const void* data, uint64_t size);

// The largest frame one call can make of `size` bytes (ZSTD_compressBound); 0 when too large.
uint64_t GetZstdCompressBound(uint64_t size);

}  // namespace vrx
