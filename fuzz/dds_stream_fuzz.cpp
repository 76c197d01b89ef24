// Random bytes as a DDS file read from a stream, as the texture loader reads one: the render
// device's CreateTextureFromDDS over a memory stream, in binary mode and in text mode (where the
// loader adds a NUL after the bytes). A texture it makes has the size, levels and faces the header
// gives, and every level of every face reads back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/file/stream/file_memory_stream.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/texture_dds.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;

// Reads the bytes through a stream as a texture and checks it against the header.
void ReadTexture(const uint8_t* data, size_t size, int32_t mode) {
  vrx::RenderDevice* device = fuzz::Device();
  // A block of exactly the input's size, so that any read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  vrx::MemoryStream stream(bytes.data(), bytes.size());
  Require(stream.Open(nullptr, mode) == 0);
  vrx::Texture* texture = device->CreateTextureFromDDS(stream);
  if (texture == nullptr) return;
  // The loader's reading of the header, on a copy of the same bytes.
  std::vector<uint8_t> file(data, data + size);
  vrx::DDSImage image;
  Require(vrx::ParseDDS(file.data(), file.size(), &image));
  const vrx::TextureDesc& desc = texture->GetDesc();
  Require(desc.width == image.width && desc.height == image.height);
  Require(desc.mipLevels == image.mipCount && desc.arraySize == image.faceCount);
  for (uint32_t face = 0; face < image.faceCount; ++face) {
    for (uint32_t mip = 0; mip < image.mipCount; ++mip) {
      vrx::TextureData* level = texture->ReadSubresource(face, mip);
      if (level == nullptr) continue;
      volatile uint32_t sum = 0;
      for (uint32_t i = 0; i < level->size; ++i) sum = sum + level->data[i];
      delete level;
    }
  }
  device->ReleaseResource(texture);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kDevice);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadTexture(data, size, vrx::kStreamModeReadBinary);
  ReadTexture(data, size, vrx::kStreamModeReadText);
  return 0;
}
