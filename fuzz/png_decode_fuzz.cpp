// Feeds arbitrary bytes to the PNG decoder, as a thumbnail from the user's folder would reach it:
// whatever libpng makes of them, the decoder must come back with a whole image or nothing.
// The chunk checksums are put right first (fuzz::FixPNGChecksums), so that mutations reach the
// image data. libpng reports each refusal on the standard error stream: run with -close_fd_mask=2.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memory/vrx_memory.h"
#include "core/resource/vrx_png.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A block of exactly the input's size, so that any read past it is caught.
  std::vector<uint8_t> block(data, data + size);
  fuzz::FixPNGChecksums(block);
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
