// The engine's pixel and element formats, and their conversion to and from the DXGI format
// numbers the Direct3D 11 device and DDS files use.
#pragma once

#include <cstdint>

namespace vrx {

enum class RenderDataFormat : uint32_t {
  UNKNOWN = 0,
  R32G32B32A32_FLOAT = 1,
  R32G32B32A32_UINT = 2,
  R16G16B16A16_FLOAT = 3,
  R16G16B16A16_UINT = 4,
  R32G32_FLOAT = 5,
  R32G32_UINT = 6,
  R11G11B10_FLOAT = 7,
  R8G8B8A8_UNORM = 8,
  R8G8B8A8_UINT = 9,
  R16G16_FLOAT = 10,
  R16G16_UINT = 11,
  R32_FLOAT = 12,  // also the 32-bit depth format
  R32_UINT = 13,
  D24_UNORM_S8_UINT = 14,
  R8G8_UNORM = 15,
  R16_FLOAT = 16,  // also the 16-bit depth format
  R8_UNORM = 17,
  BC1_UNORM = 18,
  BC2_UNORM = 19,
  BC3_UNORM = 20,
  BC4_UNORM = 21,
  BC5_UNORM = 22,
  BC7_UNORM = 23,
};

inline constexpr uint32_t kRenderDataFormatCount = 24;

class RenderDataFormatConverter {
 public:
  // The DXGI format a value stands for; 0 for a value outside the table.
  static uint32_t Convert(RenderDataFormat format);
  // The first engine format standing for a DXGI format; logs and yields UNKNOWN for one that
  // none stands for.
  static RenderDataFormat Convert(uint32_t dxgiFormat);
};

// Levels of a full mip chain down to 1x1 for a texture of that size.
uint32_t CountMipLevels(uint32_t width, uint32_t height);

// Whether the format stores 4x4 blocks (BC1 to BC7).
bool IsBlockCompressed(RenderDataFormat format);

// Bytes the memory statistics count for a (width x height) level of the format: whole 4x4
// blocks for BC1, BC2, BC3 and BC7, otherwise a flat size per texel (BC4 and BC5 included).
uint64_t EstimateLevelBytes(RenderDataFormat format, uint32_t width, uint32_t height);

}  // namespace vrx
