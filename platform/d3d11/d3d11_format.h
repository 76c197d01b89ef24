// Pixel and element formats of the Direct3D 11 stand-in, with their real numeric values (stored
// files and the engine's format table rely on them), their storage sizes and the rules for which
// formats may view which.
#pragma once

#include <cstdint>

namespace plat::d3d11 {

enum Format : uint32_t {
  FORMAT_UNKNOWN = 0,
  FORMAT_R32G32B32A32_TYPELESS = 1,
  FORMAT_R32G32B32A32_FLOAT = 2,
  FORMAT_R32G32B32A32_UINT = 3,
  FORMAT_R32G32B32A32_SINT = 4,
  FORMAT_R32G32B32_TYPELESS = 5,
  FORMAT_R32G32B32_FLOAT = 6,
  FORMAT_R32G32B32_UINT = 7,
  FORMAT_R32G32B32_SINT = 8,
  FORMAT_R16G16B16A16_TYPELESS = 9,
  FORMAT_R16G16B16A16_FLOAT = 10,
  FORMAT_R16G16B16A16_UNORM = 11,
  FORMAT_R16G16B16A16_UINT = 12,
  FORMAT_R16G16B16A16_SNORM = 13,
  FORMAT_R16G16B16A16_SINT = 14,
  FORMAT_R32G32_TYPELESS = 15,
  FORMAT_R32G32_FLOAT = 16,
  FORMAT_R32G32_UINT = 17,
  FORMAT_R32G32_SINT = 18,
  FORMAT_R10G10B10A2_TYPELESS = 23,
  FORMAT_R10G10B10A2_UNORM = 24,
  FORMAT_R10G10B10A2_UINT = 25,
  FORMAT_R11G11B10_FLOAT = 26,
  FORMAT_R8G8B8A8_TYPELESS = 27,
  FORMAT_R8G8B8A8_UNORM = 28,
  FORMAT_R8G8B8A8_UNORM_SRGB = 29,
  FORMAT_R8G8B8A8_UINT = 30,
  FORMAT_R8G8B8A8_SNORM = 31,
  FORMAT_R8G8B8A8_SINT = 32,
  FORMAT_R16G16_TYPELESS = 33,
  FORMAT_R16G16_FLOAT = 34,
  FORMAT_R16G16_UNORM = 35,
  FORMAT_R16G16_UINT = 36,
  FORMAT_R16G16_SNORM = 37,
  FORMAT_R16G16_SINT = 38,
  FORMAT_R32_TYPELESS = 39,
  FORMAT_D32_FLOAT = 40,
  FORMAT_R32_FLOAT = 41,
  FORMAT_R32_UINT = 42,
  FORMAT_R32_SINT = 43,
  FORMAT_R24G8_TYPELESS = 44,
  FORMAT_D24_UNORM_S8_UINT = 45,
  FORMAT_R24_UNORM_X8_TYPELESS = 46,
  FORMAT_X24_TYPELESS_G8_UINT = 47,
  FORMAT_R8G8_TYPELESS = 48,
  FORMAT_R8G8_UNORM = 49,
  FORMAT_R8G8_UINT = 50,
  FORMAT_R8G8_SNORM = 51,
  FORMAT_R8G8_SINT = 52,
  FORMAT_R16_TYPELESS = 53,
  FORMAT_R16_FLOAT = 54,
  FORMAT_D16_UNORM = 55,
  FORMAT_R16_UNORM = 56,
  FORMAT_R16_UINT = 57,
  FORMAT_R16_SNORM = 58,
  FORMAT_R16_SINT = 59,
  FORMAT_R8_TYPELESS = 60,
  FORMAT_R8_UNORM = 61,
  FORMAT_R8_UINT = 62,
  FORMAT_R8_SNORM = 63,
  FORMAT_R8_SINT = 64,
  FORMAT_BC1_TYPELESS = 70,
  FORMAT_BC1_UNORM = 71,
  FORMAT_BC1_UNORM_SRGB = 72,
  FORMAT_BC2_TYPELESS = 73,
  FORMAT_BC2_UNORM = 74,
  FORMAT_BC2_UNORM_SRGB = 75,
  FORMAT_BC3_TYPELESS = 76,
  FORMAT_BC3_UNORM = 77,
  FORMAT_BC3_UNORM_SRGB = 78,
  FORMAT_BC4_TYPELESS = 79,
  FORMAT_BC4_UNORM = 80,
  FORMAT_BC4_SNORM = 81,
  FORMAT_BC5_TYPELESS = 82,
  FORMAT_BC5_UNORM = 83,
  FORMAT_BC5_SNORM = 84,
  FORMAT_B8G8R8A8_UNORM = 87,
  FORMAT_B8G8R8A8_TYPELESS = 90,
  FORMAT_B8G8R8A8_UNORM_SRGB = 91,
  FORMAT_BC7_TYPELESS = 97,
  FORMAT_BC7_UNORM = 98,
  FORMAT_BC7_UNORM_SRGB = 99,
};

// What the stand-in knows of a format. A format it does not know has bytesPerElement 0 and is
// refused by every creation call.
struct FormatInfo {
  uint32_t bytesPerElement = 0;  // per texel, or per 4x4 block when blockSize is 4
  uint32_t blockSize = 1;        // 1, or 4 for the block-compressed formats
  Format typelessGroup = FORMAT_UNKNOWN;  // the family's typeless member
  bool typeless = false;
  bool depth = false;  // a depth-stencil view format
};

FormatInfo GetFormatInfo(Format format);

// Whether `viewFormat` may view storage of `resourceFormat`: the same format, or a typed member
// of the typeless storage format's family.
bool IsViewFormatCompatible(Format resourceFormat, Format viewFormat);

// Whether two resources may be copied into each other: the same family.
bool AreCopyCompatible(Format a, Format b);

// Row and slice layout of one mip level, in whole blocks for block-compressed formats. False for
// an unknown format.
struct LevelLayout {
  uint32_t rowPitch = 0;   // bytes per row of texels (or of blocks)
  uint32_t rowCount = 0;   // rows of texels (or of blocks)
  uint32_t slicePitch = 0; // rowPitch * rowCount
};
bool ComputeLevelLayout(Format format, uint32_t width, uint32_t height, LevelLayout* out);

// Number of levels of a full mip chain for the largest dimension.
uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth);

// Encodes an RGBA clear colour as one texel of `format` (up to 16 bytes). False for formats a
// render target cannot have.
bool EncodeColor(Format format, const float rgba[4], uint8_t* out, uint32_t* byteCount);

// IEEE half-precision conversion, as render targets of 16-bit float formats store it.
uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t value);

}  // namespace plat::d3d11
