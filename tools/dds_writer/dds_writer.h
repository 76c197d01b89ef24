// Writes DDS files in the header variants the engine's texture loader reads: FourCC DXT1, DXT3,
// DXT5 and BC4U, the two float codes, the extended header with BC7, and 32-bit texels with
// channel masks; cube maps and mip chains. It can also make broken files, so that every error
// path of the reader is tested.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::dds {

enum class Encoding { DXT1, DXT3, DXT5, BC4U, Float16, Float32, BC7, Masked32 };

struct Description {
  Encoding encoding = Encoding::DXT1;
  uint32_t width = 4;
  uint32_t height = 4;
  uint32_t mipCount = 1;  // written as it stands (0 is allowed and means one level)
  bool cube = false;
  uint32_t masks[4] = {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u};  // Masked32: R, G, B, A
  uint32_t extendedFormat = 98;  // BC7: the DXGI format of the extended header
  std::vector<uint8_t> pixels;   // the stored levels; empty for a pattern of the exact size
};

enum class Damage {
  None,
  BadMagic,           // not "DDS "
  BadHeaderSize,      // a header size other than 124
  HeaderCut,          // shorter than the 128-byte header
  ExtendedHeaderCut,  // "DX10" without the whole extended header
  DataCut,            // the last level cut short by one byte
  ZeroWidth,
  HugeDimensions,     // 65536 x 65536
  HugeMipCount,       // more levels than the chain has
  ExtendedFormatOther,  // an extended header naming a format other than BC7
  BitCountOther,      // masked texels of 24 bits
};

// Every damage the writer can make, for tests that try them all.
const std::vector<Damage>& AllDamages();
const char* DamageName(Damage damage);

// Bytes of pixel data the description stores (every face and level).
uint64_t DataSize(const Description& description);

std::vector<uint8_t> WriteDDS(const Description& description, Damage damage = Damage::None);

}  // namespace tools::dds
