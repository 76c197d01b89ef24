/*
 * Compresses and expands whole memory buffers as zstd frames, keeping no state between calls.
 * Compression works in a temporary block of worst-case size and copies the result to an output of
 * the exact length. Decompression reads the size recorded in the frame header, holds it against
 * the caller's limit, and only then allocates and decodes.
 */
#include "core/compression/compression_zstd.h"

#include <zstd.h>

#include <cstring>

#include "core/debug/debug_print.h"

namespace vrx {

uint64_t GetZstdCompressBound(uint64_t size) {
  if (size > static_cast<uint64_t>(SIZE_MAX)) return 0;
  const size_t bound = ZSTD_compressBound(static_cast<size_t>(size));
  // Zero can serve as the failure value because zstd's bound is above zero even for empty input.
  return ZSTD_isError(bound) ? 0 : bound;
}

bool HasZstdMagic(const void* data, uint64_t size) {
  static constexpr uint8_t kMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};
  return data != nullptr && size >= sizeof(kMagic) && std::memcmp(data, kMagic, sizeof(kMagic)) == 0;
}

bool Compressor::CompressZstd(const void* data, uint64_t size, int level, Array<uint8_t>& out) {
  out.Clear();
  const uint64_t bound = GetZstdCompressBound(size);
  Array<uint8_t> bounded;
  if (bound == 0 || (data == nullptr && size > 0) || !bounded.Resize(bound)) {
    VRX_LOG(3, "Compressor::CompressZstd failed.");
    return false;
  }
  const size_t written = ZSTD_compress(bounded.GetData(), static_cast<size_t>(bound), data,
                                       static_cast<size_t>(size), level);
  // The bound-sized block is given back: a 2 MB image compresses to a small fraction of it.
  if (ZSTD_isError(written) || !out.Reserve(written)) {
    VRX_LOG(3, "Compressor::CompressZstd failed.");
    return false;
  }
  // Reserve has already secured the room, so this only sets the length that memcpy then fills.
  out.Resize(written);
  std::memcpy(out.GetData(), bounded.GetData(), written);
  return true;
}

bool Decompressor::DecompressZstd(const void* data, uint64_t size, uint64_t maxSize, Array<uint8_t>& out) {
  out.RemoveAll();
  if (data == nullptr || size == 0 || size > static_cast<uint64_t>(SIZE_MAX)) {
    VRX_LOG(3, "Decompressor::DecompressZstd failed. Not compressed by zstd.");
    return false;
  }
  const unsigned long long content = ZSTD_getFrameContentSize(data, static_cast<size_t>(size));
  // Both special values sit at the very top of the 64-bit range, so they are tested before the
  // size limit, which would otherwise refuse them without a message.
  if (content == ZSTD_CONTENTSIZE_ERROR) {
    VRX_LOG(3, "Decompressor::DecompressZstd failed. Not compressed by zstd.");
    return false;
  }
  if (content == ZSTD_CONTENTSIZE_UNKNOWN) {
    VRX_LOG(3, "Decompressor::DecompressZstd failed. Unknown file size.");
    return false;
  }
  if (content > maxSize || content > static_cast<unsigned long long>(SIZE_MAX)) return false;
  // The storage of an earlier image is reused: loading again costs no new block.
  if (!out.Resize(content)) return false;
  const size_t produced = ZSTD_decompress(out.GetData(), static_cast<size_t>(content), data, static_cast<size_t>(size));
  // The output has exactly the recorded size, so further frames with content after the first fail
  // for lack of room. Partial output of a failed decode is dropped.
  if (ZSTD_isError(produced) || produced != content) {
    VRX_LOG(3, "Decompressor::DecompressZstd failed. %s", ZSTD_isError(produced) ? ZSTD_getErrorName(produced) : "Short frame.");
    out.RemoveAll();
    return false;
  }
  return true;
}

}  // namespace vrx
