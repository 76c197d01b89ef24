// DDS files as the engine reads and writes them: the header variants the texture loader accepts
// (FourCC DXT1/DXT3/DXT5/BC4U and the two float codes, the extended header with BC7, 32-bit
// masked texels), the layout of their mip levels and faces, and the header SaveDDS writes.
#pragma once

#include <cstdint>

#include "core/graphics/render_data_format.h"
#include "core/templates/vrx_array.h"

namespace vrx {

inline constexpr uint32_t kDDSHeaderBytes = 128;  // magic and the 124-byte header
inline constexpr uint32_t kDDSExtendedHeaderBytes = 20;

// One stored level of one face.
struct DDSLevel {
  uint64_t offset = 0;  // from the start of the file
  uint64_t size = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rowPitch = 0;  // one row of texels, or of 4x4 blocks
};

struct DDSImage {
  uint32_t dxgiFormat = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mipCount = 1;
  uint32_t faceCount = 1;  // 6 for a cube
  uint64_t totalSize = 0;  // the levels' sizes summed
  Array<DDSLevel> levels;  // face by face, each from mip 0, as stored
};

// Reads the header of the DDS file in `block` and lays out its levels, every size and offset
// checked against `size`. A masked 32-bit file has its texels rewritten in place as RGBA bytes.
// Logs and returns false for a file it cannot read; nothing outside the block is touched.
bool ParseDDS(uint8_t* block, uint64_t size, DDSImage* image);

// Bytes per texel of the formats SaveDDS writes (R32G32B32A32_FLOAT, R16G16B16A16_FLOAT,
// R8G8B8A8_UNORM); 0 for any other.
uint32_t GetDDSSaveTexelBytes(RenderDataFormat format);

// The 128-byte header SaveDDS writes; false for a format it does not write.
bool BuildDDSHeader(RenderDataFormat format, uint32_t width, uint32_t height, uint32_t mipCount, bool cube,
                    uint8_t out[kDDSHeaderBytes]);

}  // namespace vrx
