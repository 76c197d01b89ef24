// Feeds arbitrary bytes to the DDS reader; when it accepts them, the texture's storage is made on
// the stand-in device from the levels it laid out, by the loader's own code, so that any level
// reaching past the data is caught by the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/graphics/texture_dds.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "fuzz_support.h"
#include "platform/d3d11/d3d11_device.h"

namespace d3d = plat::d3d11;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  fuzz::StandInDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A block of exactly the input's size, as the loader reads a file into one.
  std::vector<uint8_t> block(data, data + size);
  vrx::DDSImage image;
  if (!vrx::ParseDDS(block.data(), block.size(), &image)) return 0;
  d3d::Texture2D* texture = nullptr;
  if (d3d::Succeeded(vrx::CreateDDSStorage(fuzz::StandInDevice(), block.data(), image, &texture))) {
    texture->Release();
  }
  return 0;
}
