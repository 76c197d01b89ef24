// Feeds arbitrary bytes to the PNG decoder, as a thumbnail from the user's folder would reach it:
// whatever libpng makes of them, the decoder must come back with a whole image or nothing.
// Mutations rarely keep a chunk's checksum right, so the target first rewrites the checksum of
// every chunk it can frame; that lets them reach the image data instead of stopping at the first
// chunk. libpng reports each refusal on the standard error stream: run with -close_fd_mask=2.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/vrx_memory.h"
#include "core/vrx_png.h"

namespace {

uint32_t ReadBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void FixChecksums(std::vector<uint8_t>& file) {
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint64_t length = ReadBigEndian(&file[at]);
    if (length > file.size() - at - 12) return;
    const uLong crc = crc32(0, &file[at + 4], static_cast<uInt>(length + 4));
    uint8_t* out = &file[at + 8 + length];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A block of exactly the input's size, so that any read past it is caught.
  std::vector<uint8_t> block(data, data + size);
  FixChecksums(block);
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t* pixels = vrx::DecodePNG(block.data(), block.size(), &width, &height);
  if (pixels != nullptr) {
    // Touch every pixel the decoder claims to have written.
    volatile uint32_t sum = 0;
    for (uint64_t i = 0; i < static_cast<uint64_t>(width) * height * 4; ++i) sum = sum + pixels[i];
    vrx::FreeMemory(pixels);
  }
  return 0;
}
