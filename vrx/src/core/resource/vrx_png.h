// PNG files held in memory, over libpng: the save-slot thumbnail is encoded from RGBA pixels, and
// thumbnails read back from the user's folder are decoded into textures. Neither touches a file;
// every block comes from the framework allocator. Decoding treats its input as untrusted.
#pragma once

#include <cstdint>

namespace vrx {

class Texture;

// Largest image the decoder accepts, per side and in pixels.
inline constexpr uint32_t kPNGMaxDimension = 16384;
inline constexpr uint64_t kPNGMaxPixels = 4096ull * 4096ull;

// The PNG file of width x height RGBA pixels whose rows lie rowPitch bytes apart, always opaque
// (every alpha written as 255). The caller frees the bytes with FreeMemory. Null, with outSize
// 0, on failure.
uint8_t* EncodePNG(const void* pixels, uint32_t width, uint32_t height, uint32_t rowPitch, uint64_t& outSize);

// The image as width x height RGBA pixels (rows width x 4 bytes apart): alpha blended onto the
// file's background colour (black without one), every alpha 255, grey turned into RGB, 16-bit
// samples scaled to 8. The caller frees the pixels with FreeMemory. Null for anything that is
// not a whole PNG file within the size limits.
uint8_t* DecodePNG(const void* bytes, uint64_t size, uint32_t* width, uint32_t* height);

// The decoded image as a texture of the render device (R8G8B8A8), or null.
Texture* DecodePNGToTexture(const void* bytes, uint64_t size);

}  // namespace vrx
