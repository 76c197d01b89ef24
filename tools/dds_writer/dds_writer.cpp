/*
 * Builds a DDS file in memory: magic, header, the extended header for BC7, then the pixel data of
 * all faces and levels. WriteDDS first settles the encoding, which a damage may override, and
 * sizes a zeroed buffer from DataSize; it then puts each header field at its fixed offset and
 * fills in the pixels. A damage either changes one field as it is written or cuts the finished
 * buffer at the end. Fields that are not written stay zero.
 */
#include "tools/dds_writer/dds_writer.h"

#include <cstring>

namespace tools::dds {
namespace {

// The 4 bytes of magic and the 124 bytes of the header proper; offsets passed to Put count from
// the magic.
constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kExtendedHeaderBytes = 20;

bool IsBlock(Encoding encoding) {
  return encoding == Encoding::DXT1 || encoding == Encoding::DXT3 || encoding == Encoding::DXT5 ||
         encoding == Encoding::BC4U || encoding == Encoding::BC7;
}

// Bytes of one 4x4 block for the block encodings, and of one texel for the others. LevelSize
// counts in the same unit, so the two must agree on which encodings are blocks.
uint32_t ElementBytes(Encoding encoding) {
  switch (encoding) {
    case Encoding::DXT1:
    case Encoding::BC4U: return 8;
    case Encoding::DXT3:
    case Encoding::DXT5:
    case Encoding::BC7:
    case Encoding::Float32: return 16;
    case Encoding::Float16: return 8;
    case Encoding::Masked32: return 4;
  }
  return 4;
}

uint32_t FourCC(Encoding encoding) {
  // Copies the letters as they lie in memory. Put copies the value back the same way, so the file
  // holds them in reading order whatever the byte order of the host.
  auto code = [](const char* text) {
    uint32_t value;
    std::memcpy(&value, text, 4);
    return value;
  };
  switch (encoding) {
    case Encoding::DXT1: return code("DXT1");
    case Encoding::DXT3: return code("DXT3");
    case Encoding::DXT5: return code("DXT5");
    case Encoding::BC4U: return code("BC4U");
    // The float formats have no letters: the field holds the plain D3DFORMAT number instead.
    case Encoding::Float16: return 113;
    case Encoding::Float32: return 116;
    case Encoding::BC7: return code("DX10");
    case Encoding::Masked32: return 0;
  }
  return 0;
}

// Blocks are rounded up, so a level smaller than a block still takes a whole one. DXT1 at 5x4 is 2
// * 1 blocks of 8 bytes, 16 in all; at 1x1 it is still 8.
uint64_t LevelSize(Encoding encoding, uint32_t width, uint32_t height) {
  const uint64_t columns = IsBlock(encoding) ? (width + 3) / 4 : width;
  const uint64_t rows = IsBlock(encoding) ? (height + 3) / 4 : height;
  return columns * rows * ElementBytes(encoding);
}

// Does no bounds check: the buffer must already reach offset + 4. WriteDDS allocates the full file
// before its first call.
void Put(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }

}  // namespace

const std::vector<Damage>& AllDamages() {
  static const std::vector<Damage> damages = {
      Damage::BadMagic,     Damage::BadHeaderSize,  Damage::HeaderCut,           Damage::ExtendedHeaderCut,
      Damage::DataCut,      Damage::ZeroWidth,      Damage::HugeDimensions,      Damage::HugeMipCount,
      Damage::ExtendedFormatOther, Damage::BitCountOther,
  };
  return damages;
}

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::None: return "none";
    case Damage::BadMagic: return "bad-magic";
    case Damage::BadHeaderSize: return "bad-header-size";
    case Damage::HeaderCut: return "header-cut";
    case Damage::ExtendedHeaderCut: return "extended-header-cut";
    case Damage::DataCut: return "data-cut";
    case Damage::ZeroWidth: return "zero-width";
    case Damage::HugeDimensions: return "huge-dimensions";
    case Damage::HugeMipCount: return "huge-mip-count";
    case Damage::ExtendedFormatOther: return "extended-format-other";
    case Damage::BitCountOther: return "bit-count-other";
  }
  return "none";
}

// Each side halves per level and stops at 1. DXT1 at 8x8 with 4 levels takes 32 + 8 + 8 + 8 = 56
// bytes, and six times that, 336, as a cube. A mip count of 0 counts as one level.
uint64_t DataSize(const Description& description) {
  const uint32_t mips = description.mipCount > 1 ? description.mipCount : 1;
  uint64_t size = 0;
  // The bound of 32 keeps the shifts below the width of a 32-bit value, where they would be
  // undefined.
  for (uint32_t mip = 0; mip < mips && mip < 32; ++mip) {
    const uint32_t width = description.width >> mip > 0 ? description.width >> mip : 1;
    const uint32_t height = description.height >> mip > 0 ? description.height >> mip : 1;
    size += LevelSize(description.encoding, width, height);
  }
  return size * (description.cube ? 6 : 1);
}

std::vector<uint8_t> WriteDDS(const Description& description, Damage damage) {
  // The damages that a format does not have fall back to their nearest form.
  Encoding encoding = description.encoding;
  // BC7 is the one encoding here with an extended header, so these two damages need it whatever
  // the caller asked for.
  if (damage == Damage::ExtendedHeaderCut || damage == Damage::ExtendedFormatOther) encoding = Encoding::BC7;
  if (damage == Damage::BitCountOther) encoding = Encoding::Masked32;
  // The size has to come from the encoding really written; with the caller's own, the buffer and
  // the data would disagree after an override.
  Description effective = description;
  effective.encoding = encoding;

  const bool extended = encoding == Encoding::BC7;
  const uint32_t dataOffset = kHeaderBytes + (extended ? kExtendedHeaderBytes : 0);
  const uint64_t dataSize = DataSize(effective);
  std::vector<uint8_t> bytes(dataOffset + dataSize, 0);
  std::memcpy(bytes.data(), damage == Damage::BadMagic ? "DDS!" : "DDS ", 4);
  // The header counts its own size without the magic, hence 124 and not 128.
  Put(bytes, 4, damage == Damage::BadHeaderSize ? 128 : 124);
  const bool mipmapped = description.mipCount > 1;
  // Caps, height, width and pixel format are flagged as present in every file; the mip count is
  // flagged only for a real chain.
  Put(bytes, 8, 0x1007u | (mipmapped ? 0x20000u : 0u) | (IsBlock(encoding) ? 0x80000u : 0x8u));
  uint32_t width = description.width;
  uint32_t height = description.height;
  // These damages touch only the header fields. The data keeps the size of the description, so
  // HugeDimensions claims 65536 x 65536 without allocating it.
  if (damage == Damage::ZeroWidth) width = 0;
  if (damage == Damage::HugeDimensions) width = height = 65536;
  Put(bytes, 12, height);
  Put(bytes, 16, width);
  Put(bytes, 20, static_cast<uint32_t>(LevelSize(encoding, description.width, description.height)));
  Put(bytes, 28, damage == Damage::HugeMipCount ? 40u : description.mipCount);
  Put(bytes, 76, 32);
  if (encoding == Encoding::Masked32) {
    // Marks uncompressed RGB with alpha, which makes the bit count and the four masks below the
    // valid fields. The other branch marks the FourCC as valid instead.
    Put(bytes, 80, 0x41);
    Put(bytes, 88, damage == Damage::BitCountOther ? 24u : 32u);
    for (int i = 0; i < 4; ++i) Put(bytes, 92 + 4 * i, description.masks[i]);
  } else {
    Put(bytes, 80, 0x4);
    Put(bytes, 84, FourCC(encoding));
  }
  Put(bytes, 108, 0x1000u | (mipmapped ? 0x400008u : 0u) | (description.cube ? 0x8u : 0u));
  // The cube map flag 0x200 together with the six face flags 0x400 to 0x8000.
  Put(bytes, 112, description.cube ? 0xFE00u : 0u);
  if (extended) {
    Put(bytes, kHeaderBytes, damage == Damage::ExtendedFormatOther ? 28u : description.extendedFormat);
    Put(bytes, kHeaderBytes + 4, 3);  // a 2D texture
    Put(bytes, kHeaderBytes + 8, description.cube ? 0x4u : 0u);
    // The array size counts whole cubes, so a cube map also has 1 here and not 6.
    Put(bytes, kHeaderBytes + 12, 1);
  }
  if (!description.pixels.empty()) {
    // Given pixels may be shorter or longer than the data: a short set leaves the rest zero, and a
    // surplus is ignored.
    std::memcpy(bytes.data() + dataOffset, description.pixels.data(),
                description.pixels.size() < dataSize ? description.pixels.size() : dataSize);
  } else {
    // A repeatable pattern of 3, 10, 17 and so on. As 7 is odd, it runs through all 256 byte
    // values before it repeats.
    for (uint64_t i = 0; i < dataSize; ++i) bytes[dataOffset + i] = static_cast<uint8_t>(i * 7 + 3);
  }
  // The cuts come last because everything above writes into the full buffer. The extended header
  // cut keeps 136 bytes, which is 8 of the 20 after the main header.
  if (damage == Damage::DataCut) bytes.pop_back();
  if (damage == Damage::HeaderCut) bytes.resize(100);
  if (damage == Damage::ExtendedHeaderCut) bytes.resize(kHeaderBytes + 8);
  return bytes;
}

}  // namespace tools::dds
