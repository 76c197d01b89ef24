/*
 * ParseDDS turns the header into a format and a byte size per texel or block, then walks faces and
 * mips to build the level table, and converts masked texels last, once the table is known to fit.
 * BuildDDSHeader works the other way, and the masks it writes for R8G8B8A8_UNORM are those
 * ParseDDS leaves alone, so such a file loads without conversion. Both reach header fields by byte
 * offset through ReadU32 and WriteU32, which copy in the machine's own byte order and so rely on a
 * little-endian one. Nothing is kept between calls.
 */
#include "core/graphics/texture_dds.h"

#include <cstring>

#include "core/debug/debug_print.h"

namespace vrx {
namespace {

constexpr uint32_t kMaxDimension = 16384;  // the largest texture the device makes
// The cube flag and all six face flags together. ParseDDS compares the whole field with this, so
// any other value is read as a single face.
constexpr uint32_t kCubeCaps2 = 0xFE00;

// The first character lands in the lowest byte, matching what ReadU32 gets from the file: "DXT1"
// becomes 0x31545844.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// memcpy keeps the read valid at any alignment. The bounds are the caller's duty: offset + 4 must
// lie within the block.
uint32_t ReadU32(const uint8_t* bytes, uint64_t offset) {
  uint32_t value;
  std::memcpy(&value, bytes + offset, 4);
  return value;
}

void WriteU32(uint8_t* bytes, uint64_t offset, uint32_t value) { std::memcpy(bytes + offset, &value, 4); }

bool Refuse(const char* reason) {
  VRX_LOG(3, "DDS data refused: %s", reason);
  return false;
}

// A masked channel moved down to its lowest set bit; an empty mask gives 0.
uint32_t ExtractChannel(uint32_t word, uint32_t mask) {
  // __builtin_ctz is undefined for 0, so this test has to come before the shift.
  if (mask == 0) return 0;
  return ((word & mask) >> __builtin_ctz(mask)) & 0xFFu;
}

}  // namespace

// The image is filled in as the checks proceed, so after a false return it may hold a format,
// dimensions and even levels that must not be used.
bool ParseDDS(uint8_t* block, uint64_t size, DDSImage* image) {
  image->levels.Clear();
  if (block == nullptr || size < kDDSHeaderBytes) return Refuse("shorter than a header");
  if (std::memcmp(block, "DDS ", 4) != 0) return Refuse("no DDS magic");
  if (ReadU32(block, 4) != 124) return Refuse("wrong header size");

  const uint32_t fourCC = ReadU32(block, 84);
  uint64_t dataOffset = kDDSHeaderBytes;
  uint32_t elementBytes = 0;
  bool blocks = false;
  bool masked = false;
  if (fourCC == 113) {
    image->dxgiFormat = 10;  // R16G16B16A16_FLOAT
    elementBytes = 8;
  } else if (fourCC == 116) {
    image->dxgiFormat = 2;  // R32G32B32A32_FLOAT
    elementBytes = 16;
  } else if (fourCC == FourCC("DXT1")) {
    image->dxgiFormat = 71;
    // For block formats this counts the bytes of one 4x4 block, not of a texel; the level loop
    // divides the dimensions to match.
    elementBytes = 8;
    blocks = true;
  } else if (fourCC == FourCC("DXT3")) {
    image->dxgiFormat = 74;
    elementBytes = 16;
    blocks = true;
  } else if (fourCC == FourCC("DXT5")) {
    image->dxgiFormat = 77;
    elementBytes = 16;
    blocks = true;
  } else if (fourCC == FourCC("BC4U")) {
    image->dxgiFormat = 80;
    elementBytes = 8;
    blocks = true;
  } else if (fourCC == FourCC("DX10")) {
    if (size < kDDSHeaderBytes + kDDSExtendedHeaderBytes) return Refuse("extended header missing");
    image->dxgiFormat = ReadU32(block, kDDSHeaderBytes);
    // Only BC7 has a size rule among the extended formats.
    if (image->dxgiFormat != 98) return Refuse("extended format other than BC7");
    elementBytes = 16;
    blocks = true;
    dataOffset = kDDSHeaderBytes + kDDSExtendedHeaderBytes;
  } else {
    if (ReadU32(block, 88) != 32) return Refuse("uncompressed texels other than 32 bits");
    image->dxgiFormat = 28;  // R8G8B8A8_UNORM
    elementBytes = 4;
    masked = true;
  }

  image->width = ReadU32(block, 16);
  image->height = ReadU32(block, 12);
  if (image->width == 0 || image->height == 0 || image->width > kMaxDimension || image->height > kMaxDimension) {
    return Refuse("dimensions out of range");
  }
  const uint32_t mipField = ReadU32(block, 28);
  // A stored 0 and a stored 1 both mean that only the top level is present.
  image->mipCount = mipField > 1 ? mipField : 1;
  if (image->mipCount > CountMipLevels(image->width, image->height)) return Refuse("more mips than the chain has");
  image->faceCount = ReadU32(block, 112) == kCubeCaps2 ? 6 : 1;

  if (!image->levels.Reserve(static_cast<uint64_t>(image->faceCount) * image->mipCount)) {
    return Refuse("no memory for the level table");
  }
  uint64_t offset = dataOffset;
  for (uint32_t face = 0; face < image->faceCount; ++face) {
    for (uint32_t mip = 0; mip < image->mipCount; ++mip) {
      DDSLevel level;
      level.width = image->width >> mip > 0 ? image->width >> mip : 1;
      level.height = image->height >> mip > 0 ? image->height >> mip : 1;
      // Partial blocks are stored whole, hence the rounding up. A 10x10 DXT1 level has 3 columns
      // and 3 rows of blocks: rowPitch 24, size 72. Its next mip, 5x5, has 2 by 2 blocks and 32
      // bytes, starting 72 bytes later.
      const uint32_t columns = blocks ? (level.width + 3) / 4 : level.width;
      const uint32_t rows = blocks ? (level.height + 3) / 4 : level.height;
      level.rowPitch = columns * elementBytes;
      level.size = static_cast<uint64_t>(level.rowPitch) * rows;
      level.offset = offset;
      offset += level.size;
      image->levels.PushBack(level);
    }
  }
  image->totalSize = offset - dataOffset;
  // One check of the final offset covers every level, since each starts where the previous one
  // ends. It must stay ahead of the conversion below, so that a refused file keeps its texels
  // unchanged.
  if (offset > size) return Refuse("pixel data shorter than its levels");

  const uint32_t masks[4] = {ReadU32(block, 92), ReadU32(block, 96), ReadU32(block, 100), ReadU32(block, 104)};
  // Masks that already hold red, green, blue and alpha in bytes 0 to 3 (how the content's
  // pictures are stored) leave every texel as it is.
  const bool inPlace = masks[0] == 0xFFu && masks[1] == 0xFF00u && masks[2] == 0xFF0000u && masks[3] == 0xFF000000u;
  if (masked && !inPlace) {
    // Rounds the payload down to whole texels: with size 135 the end is 132, and the last three
    // bytes are left alone.
    const uint64_t end = kDDSHeaderBytes + (size - kDDSHeaderBytes) / 4 * 4;
    for (uint64_t at = kDDSHeaderBytes; at < end; at += 4) {
      // With red in 0xFF0000, green in 0xFF00, blue in 0xFF and alpha in 0xFF000000, the word
      // 0xFF112233 becomes 0xFF332211, stored as bytes 11 22 33 FF.
      const uint32_t word = ReadU32(block, at);
      WriteU32(block, at,
               ExtractChannel(word, masks[0]) | ExtractChannel(word, masks[1]) << 8 |
                   ExtractChannel(word, masks[2]) << 16 | ExtractChannel(word, masks[3]) << 24);
    }
  }
  return true;
}

uint32_t GetDDSSaveTexelBytes(RenderDataFormat format) {
  switch (format) {
    case RenderDataFormat::R32G32B32A32_FLOAT: return 16;
    case RenderDataFormat::R16G16B16A16_FLOAT: return 8;
    case RenderDataFormat::R8G8B8A8_UNORM: return 4;
    default: return 0;
  }
}

// An unsupported format returns before `out` is touched. Otherwise the buffer is zeroed first, so
// every field not written below reads as 0.
bool BuildDDSHeader(RenderDataFormat format, uint32_t width, uint32_t height, uint32_t mipCount, bool cube,
                    uint8_t out[kDDSHeaderBytes]) {
  const uint32_t texelBytes = GetDDSSaveTexelBytes(format);
  if (texelBytes == 0) return false;
  std::memset(out, 0, kDDSHeaderBytes);
  std::memcpy(out, "DDS ", 4);
  WriteU32(out, 4, 124);
  WriteU32(out, 8, mipCount > 1 ? 0x21007u : 0x1007u);
  WriteU32(out, 12, height);
  WriteU32(out, 16, width);
  // Covers the top level of one face only; further mips and faces are not counted.
  WriteU32(out, 20, width * height * texelBytes);
  WriteU32(out, 24, 0);
  WriteU32(out, 28, mipCount);
  WriteU32(out, 76, 32);
  if (format == RenderDataFormat::R8G8B8A8_UNORM) {
    WriteU32(out, 80, 0x41);
    WriteU32(out, 88, 32);
    WriteU32(out, 92, 0xFFu);
    WriteU32(out, 96, 0xFF00u);
    WriteU32(out, 100, 0xFF0000u);
    WriteU32(out, 104, 0xFF000000u);
  } else {
    WriteU32(out, 80, 4);
    WriteU32(out, 84, format == RenderDataFormat::R32G32B32A32_FLOAT ? 116u : 113u);
    WriteU32(out, 88, format == RenderDataFormat::R32G32B32A32_FLOAT ? 0u : 64u);
  }
  WriteU32(out, 108, mipCount > 1 ? 0x401008u : 0x1000u);
  WriteU32(out, 112, cube ? kCubeCaps2 : 0u);
  return true;
}

}  // namespace vrx
