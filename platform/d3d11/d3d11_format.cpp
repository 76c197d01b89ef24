/*
 * Answers questions about formats from two switch tables: one gives a format's storage size and
 * family, the other the channel layout of the plain colour formats. The view, copy and level
 * layout checks use only the first table and take an element size of 0 to mean an unknown format.
 * EncodeColor packs the 10- and 11-bit formats by hand and sends the rest through the second
 * table, clamping and rounding each channel on the way. The half-float conversions work directly
 * on the bits. Nothing here keeps state, so calls need no lock and no order.
 */
#include "platform/d3d11/d3d11_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::d3d11 {
namespace {

// `group` is the family's typeless member, or the format itself when it has none. `bytes` must not
// be 0, since callers read that as an unknown format.
FormatInfo Info(uint32_t bytes, Format group, bool typeless = false, bool depth = false,
                uint32_t block = 1) {
  FormatInfo info;
  info.bytesPerElement = bytes;
  info.blockSize = block;
  info.typelessGroup = group;
  info.typeless = typeless;
  info.depth = depth;
  return info;
}

// `bytes` covers a whole 4x4 block, so 8 bytes means half a byte per texel.
FormatInfo Block(uint32_t bytes, Format group, bool typeless = false) {
  return Info(bytes, group, typeless, false, 4);
}

// How a clear colour is written into a texel of a plain format.
enum class Channel { Float32, Float16, Unorm8, Snorm8, Unorm16, Snorm16, Uint, Sint };

// Describes texels made of equal, byte-sized channels stored one after another. Formats with
// channels of 10 or 11 bits do not fit and are packed in EncodeColor.
struct ColorLayout {
  Channel channel;
  uint32_t channels;
  uint32_t bytesPerChannel;
  bool bgra;
};

// Typeless, depth and block-compressed formats fall to the default and give false, with `out` left
// untouched.
bool GetColorLayout(Format format, ColorLayout* out) {
  switch (format) {
    case FORMAT_R32G32B32A32_FLOAT: *out = {Channel::Float32, 4, 4, false}; return true;
    case FORMAT_R32G32B32A32_UINT: *out = {Channel::Uint, 4, 4, false}; return true;
    case FORMAT_R32G32B32A32_SINT: *out = {Channel::Sint, 4, 4, false}; return true;
    case FORMAT_R32G32B32_FLOAT: *out = {Channel::Float32, 3, 4, false}; return true;
    case FORMAT_R32G32B32_UINT: *out = {Channel::Uint, 3, 4, false}; return true;
    case FORMAT_R32G32B32_SINT: *out = {Channel::Sint, 3, 4, false}; return true;
    case FORMAT_R16G16B16A16_FLOAT: *out = {Channel::Float16, 4, 2, false}; return true;
    case FORMAT_R16G16B16A16_UNORM: *out = {Channel::Unorm16, 4, 2, false}; return true;
    case FORMAT_R16G16B16A16_UINT: *out = {Channel::Uint, 4, 2, false}; return true;
    case FORMAT_R16G16B16A16_SNORM: *out = {Channel::Snorm16, 4, 2, false}; return true;
    case FORMAT_R16G16B16A16_SINT: *out = {Channel::Sint, 4, 2, false}; return true;
    case FORMAT_R32G32_FLOAT: *out = {Channel::Float32, 2, 4, false}; return true;
    case FORMAT_R32G32_UINT: *out = {Channel::Uint, 2, 4, false}; return true;
    case FORMAT_R32G32_SINT: *out = {Channel::Sint, 2, 4, false}; return true;
    case FORMAT_R8G8B8A8_UNORM:
    case FORMAT_R8G8B8A8_UNORM_SRGB: *out = {Channel::Unorm8, 4, 1, false}; return true;
    case FORMAT_R8G8B8A8_UINT: *out = {Channel::Uint, 4, 1, false}; return true;
    case FORMAT_R8G8B8A8_SNORM: *out = {Channel::Snorm8, 4, 1, false}; return true;
    case FORMAT_R8G8B8A8_SINT: *out = {Channel::Sint, 4, 1, false}; return true;
    case FORMAT_B8G8R8A8_UNORM:
    case FORMAT_B8G8R8A8_UNORM_SRGB: *out = {Channel::Unorm8, 4, 1, true}; return true;
    case FORMAT_R16G16_FLOAT: *out = {Channel::Float16, 2, 2, false}; return true;
    case FORMAT_R16G16_UNORM: *out = {Channel::Unorm16, 2, 2, false}; return true;
    case FORMAT_R16G16_UINT: *out = {Channel::Uint, 2, 2, false}; return true;
    case FORMAT_R16G16_SNORM: *out = {Channel::Snorm16, 2, 2, false}; return true;
    case FORMAT_R16G16_SINT: *out = {Channel::Sint, 2, 2, false}; return true;
    case FORMAT_R32_FLOAT: *out = {Channel::Float32, 1, 4, false}; return true;
    case FORMAT_R32_UINT: *out = {Channel::Uint, 1, 4, false}; return true;
    case FORMAT_R32_SINT: *out = {Channel::Sint, 1, 4, false}; return true;
    case FORMAT_R8G8_UNORM: *out = {Channel::Unorm8, 2, 1, false}; return true;
    case FORMAT_R8G8_UINT: *out = {Channel::Uint, 2, 1, false}; return true;
    case FORMAT_R8G8_SNORM: *out = {Channel::Snorm8, 2, 1, false}; return true;
    case FORMAT_R8G8_SINT: *out = {Channel::Sint, 2, 1, false}; return true;
    case FORMAT_R16_FLOAT: *out = {Channel::Float16, 1, 2, false}; return true;
    case FORMAT_R16_UNORM: *out = {Channel::Unorm16, 1, 2, false}; return true;
    case FORMAT_R16_UINT: *out = {Channel::Uint, 1, 2, false}; return true;
    case FORMAT_R16_SNORM: *out = {Channel::Snorm16, 1, 2, false}; return true;
    case FORMAT_R16_SINT: *out = {Channel::Sint, 1, 2, false}; return true;
    case FORMAT_R8_UNORM: *out = {Channel::Unorm8, 1, 1, false}; return true;
    case FORMAT_R8_UINT: *out = {Channel::Uint, 1, 1, false}; return true;
    case FORMAT_R8_SNORM: *out = {Channel::Snorm8, 1, 1, false}; return true;
    case FORMAT_R8_SINT: *out = {Channel::Sint, 1, 1, false}; return true;
    default: return false;
  }
}

// The negated test matters: `value < lo` is false for NaN and would let it through to the rounding
// and integer casts of the callers, which have no defined result for it.
float Saturate(float value, float lo, float hi) {
  if (!(value >= lo)) return lo;  // NaN becomes the low end
  return value > hi ? hi : value;
}

uint32_t QuantizeUnsigned(float value, uint32_t maximum) {
  // lround takes halves away from zero: 0.5 with a maximum of 255 is 127.5 and becomes 128.
  return static_cast<uint32_t>(std::lround(Saturate(value, 0.0f, 1.0f) * static_cast<float>(maximum)));
}

// The range is symmetric: -1 with a maximum of 127 gives -127, so -128 is never produced.
int32_t QuantizeSigned(float value, int32_t maximum) {
  return static_cast<int32_t>(std::lround(Saturate(value, -1.0f, 1.0f) * static_cast<float>(maximum)));
}

// Packs a non-negative float into the small unsigned floats of R11G11B10 (5-bit exponent and a
// mantissa of `mantissaBits`), rounding to nearest.
uint32_t PackSmallFloat(float value, uint32_t mantissaBits) {
  // These formats have no sign bit, so negative values become 0, as does NaN, which fails the
  // comparison.
  if (!(value > 0.0f)) return 0;
  // Exponent 31 is kept for infinity and NaN, which leaves 30 as the highest for finite values.
  const uint32_t maxExponent = 30;
  // With 6 mantissa bits this is (2 - 1/64) * 2^15 = 65024, with 5 bits 64512. Anything from there
  // up, infinity included, is stored as the largest finite value.
  const float largest = std::ldexp(2.0f - std::ldexp(1.0f, -static_cast<int>(mantissaBits)), 15);
  if (value >= largest) return (maxExponent << mantissaBits) | ((1u << mantissaBits) - 1);
  int exponent = 0;
  const float fraction = std::frexp(value, &exponent);  // value = fraction * 2^exponent, [0.5, 1)
  // frexp gives a fraction in [0.5, 1) while the stored form is 1.x, so the exponent drops by one
  // before the bias of 15 is added. For 1.0 it returns 0.5 and 1, which gives 15.
  int biased = exponent - 1 + 15;
  if (biased <= 0) {  // denormal
    // Below 2^-14 the mantissa counts steps of 2^-(14 + mantissaBits): with 6 bits, 2^-15 becomes
    // 32. Rounding up to 64 sets the lowest exponent bit, which is exactly the smallest normal
    // value.
    const float scaled = std::ldexp(value, 14 + static_cast<int>(mantissaBits));
    return static_cast<uint32_t>(std::lround(scaled));
  }
  uint32_t mantissa = static_cast<uint32_t>(
      std::lround((fraction * 2.0f - 1.0f) * static_cast<float>(1u << mantissaBits)));
  // Rounding can fill the mantissa: 1.999 with 6 bits gives 64, so it is stored as 2.0, with
  // mantissa 0 and the next exponent. The exponent cannot reach 31 here, because values at or
  // above `largest` have already returned.
  if (mantissa == (1u << mantissaBits)) {
    mantissa = 0;
    ++biased;
  }
  return (static_cast<uint32_t>(biased) << mantissaBits) | mantissa;
}

}  // namespace

// The family stored here decides which formats may view or copy each other, so a format listed
// under the wrong group changes both checks. A typeless format is its own group, and
// IsViewFormatCompatible relies on that.
FormatInfo GetFormatInfo(Format format) {
  switch (format) {
    case FORMAT_R32G32B32A32_TYPELESS: return Info(16, FORMAT_R32G32B32A32_TYPELESS, true);
    case FORMAT_R32G32B32A32_FLOAT:
    case FORMAT_R32G32B32A32_UINT:
    case FORMAT_R32G32B32A32_SINT: return Info(16, FORMAT_R32G32B32A32_TYPELESS);
    case FORMAT_R32G32B32_TYPELESS: return Info(12, FORMAT_R32G32B32_TYPELESS, true);
    case FORMAT_R32G32B32_FLOAT:
    case FORMAT_R32G32B32_UINT:
    case FORMAT_R32G32B32_SINT: return Info(12, FORMAT_R32G32B32_TYPELESS);
    case FORMAT_R16G16B16A16_TYPELESS: return Info(8, FORMAT_R16G16B16A16_TYPELESS, true);
    case FORMAT_R16G16B16A16_FLOAT:
    case FORMAT_R16G16B16A16_UNORM:
    case FORMAT_R16G16B16A16_UINT:
    case FORMAT_R16G16B16A16_SNORM:
    case FORMAT_R16G16B16A16_SINT: return Info(8, FORMAT_R16G16B16A16_TYPELESS);
    case FORMAT_R32G32_TYPELESS: return Info(8, FORMAT_R32G32_TYPELESS, true);
    case FORMAT_R32G32_FLOAT:
    case FORMAT_R32G32_UINT:
    case FORMAT_R32G32_SINT: return Info(8, FORMAT_R32G32_TYPELESS);
    case FORMAT_R10G10B10A2_TYPELESS: return Info(4, FORMAT_R10G10B10A2_TYPELESS, true);
    case FORMAT_R10G10B10A2_UNORM:
    case FORMAT_R10G10B10A2_UINT: return Info(4, FORMAT_R10G10B10A2_TYPELESS);
    // Its own group and not typeless, so it can be viewed only as itself and copied only to
    // itself.
    case FORMAT_R11G11B10_FLOAT: return Info(4, FORMAT_R11G11B10_FLOAT);
    case FORMAT_R8G8B8A8_TYPELESS: return Info(4, FORMAT_R8G8B8A8_TYPELESS, true);
    case FORMAT_R8G8B8A8_UNORM:
    case FORMAT_R8G8B8A8_UNORM_SRGB:
    case FORMAT_R8G8B8A8_UINT:
    case FORMAT_R8G8B8A8_SNORM:
    case FORMAT_R8G8B8A8_SINT: return Info(4, FORMAT_R8G8B8A8_TYPELESS);
    case FORMAT_R16G16_TYPELESS: return Info(4, FORMAT_R16G16_TYPELESS, true);
    case FORMAT_R16G16_FLOAT:
    case FORMAT_R16G16_UNORM:
    case FORMAT_R16G16_UINT:
    case FORMAT_R16G16_SNORM:
    case FORMAT_R16G16_SINT: return Info(4, FORMAT_R16G16_TYPELESS);
    case FORMAT_R32_TYPELESS: return Info(4, FORMAT_R32_TYPELESS, true);
    // Depth formats share the group of the colour formats of their size, which lets one
    // R32_TYPELESS texture have both a depth view and an R32_FLOAT view.
    case FORMAT_D32_FLOAT: return Info(4, FORMAT_R32_TYPELESS, false, true);
    case FORMAT_R32_FLOAT:
    case FORMAT_R32_UINT:
    case FORMAT_R32_SINT: return Info(4, FORMAT_R32_TYPELESS);
    case FORMAT_R24G8_TYPELESS: return Info(4, FORMAT_R24G8_TYPELESS, true);
    case FORMAT_D24_UNORM_S8_UINT: return Info(4, FORMAT_R24G8_TYPELESS, false, true);
    // Despite their names these two count as typed. They are view formats for the depth and the
    // stencil part of R24G8 storage, and the view check refuses typeless views of other formats.
    case FORMAT_R24_UNORM_X8_TYPELESS:
    case FORMAT_X24_TYPELESS_G8_UINT: return Info(4, FORMAT_R24G8_TYPELESS);
    case FORMAT_R8G8_TYPELESS: return Info(2, FORMAT_R8G8_TYPELESS, true);
    case FORMAT_R8G8_UNORM:
    case FORMAT_R8G8_UINT:
    case FORMAT_R8G8_SNORM:
    case FORMAT_R8G8_SINT: return Info(2, FORMAT_R8G8_TYPELESS);
    case FORMAT_R16_TYPELESS: return Info(2, FORMAT_R16_TYPELESS, true);
    case FORMAT_D16_UNORM: return Info(2, FORMAT_R16_TYPELESS, false, true);
    case FORMAT_R16_FLOAT:
    case FORMAT_R16_UNORM:
    case FORMAT_R16_UINT:
    case FORMAT_R16_SNORM:
    case FORMAT_R16_SINT: return Info(2, FORMAT_R16_TYPELESS);
    case FORMAT_R8_TYPELESS: return Info(1, FORMAT_R8_TYPELESS, true);
    case FORMAT_R8_UNORM:
    case FORMAT_R8_UINT:
    case FORMAT_R8_SNORM:
    case FORMAT_R8_SINT: return Info(1, FORMAT_R8_TYPELESS);
    case FORMAT_BC1_TYPELESS: return Block(8, FORMAT_BC1_TYPELESS, true);
    case FORMAT_BC1_UNORM:
    case FORMAT_BC1_UNORM_SRGB: return Block(8, FORMAT_BC1_TYPELESS);
    case FORMAT_BC2_TYPELESS: return Block(16, FORMAT_BC2_TYPELESS, true);
    case FORMAT_BC2_UNORM:
    case FORMAT_BC2_UNORM_SRGB: return Block(16, FORMAT_BC2_TYPELESS);
    case FORMAT_BC3_TYPELESS: return Block(16, FORMAT_BC3_TYPELESS, true);
    case FORMAT_BC3_UNORM:
    case FORMAT_BC3_UNORM_SRGB: return Block(16, FORMAT_BC3_TYPELESS);
    case FORMAT_BC4_TYPELESS: return Block(8, FORMAT_BC4_TYPELESS, true);
    case FORMAT_BC4_UNORM:
    case FORMAT_BC4_SNORM: return Block(8, FORMAT_BC4_TYPELESS);
    case FORMAT_BC5_TYPELESS: return Block(16, FORMAT_BC5_TYPELESS, true);
    case FORMAT_BC5_UNORM:
    case FORMAT_BC5_SNORM: return Block(16, FORMAT_BC5_TYPELESS);
    case FORMAT_B8G8R8A8_TYPELESS: return Info(4, FORMAT_B8G8R8A8_TYPELESS, true);
    case FORMAT_B8G8R8A8_UNORM:
    case FORMAT_B8G8R8A8_UNORM_SRGB: return Info(4, FORMAT_B8G8R8A8_TYPELESS);
    case FORMAT_BC7_TYPELESS: return Block(16, FORMAT_BC7_TYPELESS, true);
    case FORMAT_BC7_UNORM:
    case FORMAT_BC7_UNORM_SRGB: return Block(16, FORMAT_BC7_TYPELESS);
    // The element size of 0 in the default value is what makes the functions below refuse the
    // format.
    default: return FormatInfo{};
  }
}

bool IsViewFormatCompatible(Format resourceFormat, Format viewFormat) {
  // A format may view itself only if it is known, so FORMAT_UNKNOWN paired with itself is refused.
  if (resourceFormat == viewFormat) return GetFormatInfo(viewFormat).bytesPerElement != 0;
  const FormatInfo resource = GetFormatInfo(resourceFormat);
  const FormatInfo view = GetFormatInfo(viewFormat);
  if (resource.bytesPerElement == 0 || view.bytesPerElement == 0) return false;
  // The order of the arguments matters: R32_TYPELESS storage can be viewed as R32_UINT, but
  // R32_FLOAT storage cannot, because its type is already fixed.
  return resource.typeless && !view.typeless && view.typelessGroup == resourceFormat;
}

bool AreCopyCompatible(Format a, Format b) {
  const FormatInfo infoA = GetFormatInfo(a);
  const FormatInfo infoB = GetFormatInfo(b);
  // Checking only `a` for unknown is enough, since an unknown `b` has the group FORMAT_UNKNOWN,
  // which no known format has. Equal size does not suffice: R8G8B8A8 and B8G8R8A8 both take 4
  // bytes but are separate families.
  return infoA.bytesPerElement != 0 && infoA.typelessGroup == infoB.typelessGroup;
}

bool ComputeLevelLayout(Format format, uint32_t width, uint32_t height, LevelLayout* out) {
  const FormatInfo info = GetFormatInfo(format);
  if (info.bytesPerElement == 0) return false;
  // Rounds up to whole blocks: a 10x10 BC1 level has (10 + 3) / 4 = 3 columns and 3 rows, so a
  // pitch of 24 bytes and a slice of 72. The 64-bit type keeps the addition from wrapping for
  // widths near the 32-bit limit.
  const uint64_t columns = (static_cast<uint64_t>(width) + info.blockSize - 1) / info.blockSize;
  const uint64_t rows = (static_cast<uint64_t>(height) + info.blockSize - 1) / info.blockSize;
  const uint64_t rowPitch = columns * info.bytesPerElement;
  // The results are 32-bit, so a larger slice is refused rather than cut: 32768x32768 texels of 16
  // bytes would need 2^34. `out` is not written then.
  if (rowPitch * rows > 0xFFFFFFFFull) return false;
  out->rowPitch = static_cast<uint32_t>(rowPitch);
  out->rowCount = static_cast<uint32_t>(rows);
  out->slicePitch = static_cast<uint32_t>(rowPitch * rows);
  return true;
}

uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth) {
  uint32_t largest = std::max(width, std::max(height, depth));
  uint32_t count = 1;
  // Halving drops the remainder, as mip sizes do: 1920 takes 10 halvings to reach 1, which makes
  // 11 levels. Sizes of 0 or 1 give one level.
  while (largest > 1) {
    largest >>= 1;
    ++count;
  }
  return count;
}

// `out` needs room for up to 16 bytes. On false, neither `out` nor `byteCount` is written.
bool EncodeColor(Format format, const float rgba[4], uint8_t* out, uint32_t* byteCount) {
  if (format == FORMAT_R11G11B10_FLOAT) {
    // Red takes bits 0 to 10, green 11 to 21 and blue 22 to 31; blue has one mantissa bit fewer. A
    // value of 1.0 packs to 960 for red and green and to 480 for blue. Alpha is dropped.
    const uint32_t packed = PackSmallFloat(rgba[0], 6) | (PackSmallFloat(rgba[1], 6) << 11) |
                            (PackSmallFloat(rgba[2], 5) << 22);
    std::memcpy(out, &packed, 4);
    *byteCount = 4;
    return true;
  }
  if (format == FORMAT_R10G10B10A2_UNORM || format == FORMAT_R10G10B10A2_UINT) {
    const bool unorm = format == FORMAT_R10G10B10A2_UNORM;
    uint32_t packed = 0;
    for (uint32_t i = 0; i < 4; ++i) {
      // The three colours have 10 bits and alpha only 2, so a UNORM alpha of 0.5 is 1.5 and rounds
      // to 2.
      const uint32_t maximum = i == 3 ? 3u : 1023u;
      // The UINT case cuts off the fraction, so 5.9 gives 5. The bound of 4.0e9 keeps the cast
      // within 32 bits, since converting a float beyond them is undefined; min then brings the
      // value down to the field's maximum.
      const uint32_t value = unorm ? QuantizeUnsigned(rgba[i], maximum)
                                   : std::min(static_cast<uint32_t>(Saturate(rgba[i], 0.0f, 4.0e9f)), maximum);
      packed |= value << (i * 10);
    }
    std::memcpy(out, &packed, 4);
    *byteCount = 4;
    return true;
  }
  ColorLayout layout;
  if (!GetColorLayout(format, &layout)) return false;
  for (uint32_t i = 0; i < layout.channels; ++i) {
    // For BGRA, bytes 0 and 2 swap sources, so the first byte takes rgba[2]; green and alpha stay
    // in place.
    const float value = rgba[layout.bgra && i < 3 ? 2 - i : i];
    uint8_t* channel = out + i * layout.bytesPerChannel;
    switch (layout.channel) {
      case Channel::Float32: std::memcpy(channel, &value, 4); break;
      case Channel::Float16: {
        const uint16_t half = FloatToHalf(value);
        std::memcpy(channel, &half, 2);
        break;
      }
      case Channel::Unorm8: *channel = static_cast<uint8_t>(QuantizeUnsigned(value, 255)); break;
      case Channel::Snorm8: *channel = static_cast<uint8_t>(static_cast<int8_t>(QuantizeSigned(value, 127))); break;
      case Channel::Unorm16: {
        const uint16_t v = static_cast<uint16_t>(QuantizeUnsigned(value, 65535));
        // `out` is a byte buffer with no promised alignment, so wider channels are copied in
        // rather than stored through a cast pointer.
        std::memcpy(channel, &v, 2);
        break;
      }
      case Channel::Snorm16: {
        const int16_t v = static_cast<int16_t>(QuantizeSigned(value, 32767));
        std::memcpy(channel, &v, 2);
        break;
      }
      case Channel::Uint:
      case Channel::Sint: {
        // Integer targets take the value converted, cut to the channel's width.
        const double limit = layout.channel == Channel::Uint ? 4294967295.0 : 2147483647.0;
        const double low = layout.channel == Channel::Uint ? 0.0 : -2147483648.0;
        // A double holds both 32-bit limits exactly. As a float, 4294967295 would round up to
        // 4294967296, and casting that to uint32_t is undefined.
        double v = static_cast<double>(value);
        // Written as a negation so that NaN is caught as well.
        if (!(v >= low)) v = low;
        if (v > limit) v = limit;
        // Signed values go through int32_t because casting a negative floating-point value
        // straight to unsigned is undefined. -1 becomes 0xFFFFFFFF, and its low one or two bytes
        // still read as -1 in a narrower channel.
        const uint32_t bits = layout.channel == Channel::Uint
                                  ? static_cast<uint32_t>(v)
                                  : static_cast<uint32_t>(static_cast<int32_t>(v));
        std::memcpy(channel, &bits, layout.bytesPerChannel);  // little-endian: the low bytes
        break;
      }
    }
  }
  *byteCount = layout.channels * layout.bytesPerChannel;
  return true;
}

// Rounds to the nearest half and, on a tie, to the one with an even last bit. The sign is kept
// throughout, even for zero.
uint16_t FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const uint32_t exponent = (bits >> 23) & 0xFFu;
  uint32_t mantissa = bits & 0x7FFFFFu;
  // Infinity stays infinity. Any NaN becomes a quiet NaN with its sign, and the rest of its
  // payload is dropped.
  if (exponent == 0xFF) return static_cast<uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
  // Changes the bias from 127 to 15: 1.0 has exponent 127, gets 15 here and ends as 0x3C00.
  const int32_t halfExponent = static_cast<int32_t>(exponent) - 127 + 15;
  // 65536.0 arrives here as 31, beyond the largest finite half, and becomes infinity.
  if (halfExponent >= 31) return static_cast<uint16_t>(sign | 0x7C00u);
  if (halfExponent <= 0) {
    // Below 2^-25 a value is less than half of the smallest subnormal, 2^-24, and rounds to zero.
    if (halfExponent < -10) return static_cast<uint16_t>(sign);
    // Subnormal halves have no implied leading one, so it must be written out before the shift.
    // For 2^-15 the shift is 14, and 0x800000 becomes 0x200, or 512 steps of 2^-24.
    mantissa |= 0x800000u;
    const uint32_t shift = static_cast<uint32_t>(14 - halfExponent);
    uint32_t half = mantissa >> shift;
    const uint32_t remainder = mantissa & ((1u << shift) - 1);
    const uint32_t halfway = 1u << (shift - 1);
    if (remainder > halfway || (remainder == halfway && (half & 1u))) ++half;
    return static_cast<uint16_t>(sign | half);
  }
  uint32_t half = (static_cast<uint32_t>(halfExponent) << 10) | (mantissa >> 13);
  const uint32_t remainder = mantissa & 0x1FFFu;
  // Adding one to the joined fields lets a full mantissa carry into the exponent. 65520 lies
  // halfway above the largest half, 0x7BFF, whose last bit is odd, so it goes up to 0x7C00,
  // infinity.
  if (remainder > 0x1000u || (remainder == 0x1000u && (half & 1u))) ++half;  // may carry to inf
  return static_cast<uint16_t>(sign | half);
}

// The conversion is exact, since a float can hold every half value.
float HalfToFloat(uint16_t value) {
  const uint32_t sign = (value & 0x8000u) << 16;
  const uint32_t exponent = (value >> 10) & 0x1Fu;
  const uint32_t mantissa = value & 0x3FFu;
  uint32_t bits;
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {
      // Subnormal halves are normal floats, so ldexp works out the new exponent: a mantissa of 1
      // becomes 2^-24. The sign is added to the bits afterwards.
      const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
      std::memcpy(&bits, &magnitude, 4);
      bits |= sign;
    }
  } else if (exponent == 31) {
    // A mantissa of 0 gives infinity; otherwise the value stays NaN with its payload moved up.
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else {
    // For exponents below 15 the unsigned subtraction wraps and adding 127 brings it back: 1 gives
    // 113. For 0x3C00 the result is 127, which is 1.0.
    bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
  }
  float result;
  std::memcpy(&result, &bits, 4);
  return result;
}

}  // namespace plat::d3d11
