/*
 * Conversions and size estimates read two tables indexed by the format's numeric value, so the
 * enumeration, both tables and the count have to change together. Input outside the tables gives
 * 0, UNKNOWN or a 4-byte texel instead of a failure.
 */
#include "core/graphics/render_data_format.h"

#include "core/debug/debug_print.h"

namespace vrx {
namespace {

constexpr uint32_t kDxgiFormats[kRenderDataFormatCount] = {
    0, 2, 3, 10, 12, 16, 17, 26, 28, 30, 34, 36, 41, 42, 45, 49, 54, 61, 71, 74, 77, 80, 83, 98,
};

// The accounting rule's bytes per texel; block formats are counted per block instead.
constexpr uint32_t kEstimateBytesPerTexel[kRenderDataFormatCount] = {
    4, 16, 4, 8, 4, 8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 1, 0, 0, 0, 4, 4, 0,
};

// A result of 0 sends EstimateLevelBytes to the per-texel table.
uint32_t EstimateBlockBytes(RenderDataFormat format) {
  switch (format) {
    case RenderDataFormat::BC1_UNORM: return 8;
    case RenderDataFormat::BC2_UNORM:
    case RenderDataFormat::BC3_UNORM:
    case RenderDataFormat::BC7_UNORM: return 16;
    default: return 0;
  }
}

}  // namespace

uint32_t RenderDataFormatConverter::Convert(RenderDataFormat format) {
  const uint32_t index = static_cast<uint32_t>(format);
  return index < kRenderDataFormatCount ? kDxgiFormats[index] : 0;
}

// DXGI 28 is found at index 8, R8G8B8A8_UNORM. DXGI 0 matches the first entry, so it gives UNKNOWN
// without a log line.
RenderDataFormat RenderDataFormatConverter::Convert(uint32_t dxgiFormat) {
  for (uint32_t i = 0; i < kRenderDataFormatCount; ++i) {
    if (kDxgiFormats[i] == dxgiFormat) return static_cast<RenderDataFormat>(i);
  }
  VRX_LOG(3, "RenderDataFormatConverter::Convert: Unsupport DXGI_FORMAT");
  return RenderDataFormat::UNKNOWN;
}

// Halves the larger side only: 256x64 counts 9 levels, and a size of 0 still counts 1.
uint32_t CountMipLevels(uint32_t width, uint32_t height) {
  uint32_t count = 1;
  for (uint32_t largest = width > height ? width : height; largest > 1; largest >>= 1) ++count;
  return count;
}

bool IsBlockCompressed(RenderDataFormat format) {
  // Relies on the BC values being consecutive in the enumeration.
  return format >= RenderDataFormat::BC1_UNORM && format <= RenderDataFormat::BC7_UNORM;
}

uint64_t EstimateLevelBytes(RenderDataFormat format, uint32_t width, uint32_t height) {
  const uint32_t blockBytes = EstimateBlockBytes(format);
  if (blockBytes != 0) {
    // Partial blocks round up: a 5x5 BC1 level is 2x2 blocks, 32 bytes.
    return ((static_cast<uint64_t>(width) + 3) / 4) * ((static_cast<uint64_t>(height) + 3) / 4) * blockBytes;
  }
  const uint32_t index = static_cast<uint32_t>(format);
  const uint32_t texelBytes = index < kRenderDataFormatCount ? kEstimateBytesPerTexel[index] : 4;
  return static_cast<uint64_t>(width) * height * texelBytes;
}

}  // namespace vrx
