// Random bytes as a thumbnail from the user's folder, decoded into a texture of the render device
// (DecodePNGToTexture). A texture it makes is R8G8B8A8 of the size the decoder reports and holds
// exactly the decoded pixels. The chunk checksums are put right first (fuzz::FixPNGChecksums), so
// that mutations reach the image data. libpng reports each refusal on the standard error stream:
// run with -close_fd_mask=2.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/memory/vrx_memory.h"
#include "core/resource/vrx_png.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

// The texture's texels against the decoder's pixels, row by row.
void CompareWithDecoded(vrx::Texture* texture, const std::vector<uint8_t>& file) {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t* pixels = vrx::DecodePNG(file.data(), file.size(), &width, &height);
  Require(pixels != nullptr);
  const vrx::TextureDesc& desc = texture->GetDesc();
  Require(desc.width == width && desc.height == height);
  Require(desc.format == vrx::RenderDataFormat::R8G8B8A8_UNORM);
  vrx::TextureData* texels = texture->ReadSubresource(0, 0);
  Require(texels != nullptr);
  const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
  Require(texels->rowPitch >= rowBytes && static_cast<uint64_t>(texels->rowPitch) * (height - 1) + rowBytes <= texels->size);
  for (uint32_t y = 0; y < height; ++y) {
    Require(std::memcmp(texels->data + static_cast<uint64_t>(y) * texels->rowPitch, pixels + y * rowBytes, rowBytes) == 0);
  }
  delete texels;
  vrx::FreeMemory(pixels);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kDevice);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A block of exactly the input's size, so that any read past it is caught.
  std::vector<uint8_t> file(data, data + size);
  fuzz::FixPNGChecksums(file);
  vrx::Texture* texture = vrx::DecodePNGToTexture(file.data(), file.size());
  if (texture == nullptr) return 0;
  CompareWithDecoded(texture, file);
  fuzz::Device()->ReleaseResource(texture);
  return 0;
}
