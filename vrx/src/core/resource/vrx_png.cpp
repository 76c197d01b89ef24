/*
 * Converts between RGBA pixels and PNG bytes, with libpng reading and writing through memory
 * callbacks. EncodePNG makes an opaque copy of the rows, and WriteImage pushes it through libpng
 * while WriteData collects the output. DecodePNG checks the signature, then ReadImage takes the
 * header, checks the size, requests conversions to four bytes per pixel, and only then allocates
 * and reads. The two entry points own the libpng structs and free the job's temporary blocks
 * whether or not the image function succeeded.
 */
#include "core/resource/vrx_png.h"

#include <png.h>

#include <cstring>

#include "core/graphics/render_device.h"
#include "core/memory/vrx_memory.h"

// libpng reports errors by jumping back to the point set with setjmp. The functions that set it
// hold no object with a destructor, and everything a failure must free lives in a job record
// outside their frames.

namespace vrx {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The 64-bit parameters keep the product of two 32-bit sides from overflowing. 16384 x 1024 is
// exactly the pixel limit of 16777216 and passes; 16384 x 1025 fails although both sides are
// allowed.
bool FitsLimits(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kPNGMaxDimension && height <= kPNGMaxDimension &&
         width * height <= kPNGMaxPixels;
}

// position never exceeds size, which ReadData relies on when it subtracts them.
struct ReadState {
  const uint8_t* data;
  uint64_t position;
  uint64_t size;
};

struct WriteState {
  uint8_t* buffer;
  uint64_t size;
};

struct EncodeJob {
  WriteState output;
  png_bytep* rows;
  uint32_t width;
  uint32_t height;
};

struct DecodeJob {
  ReadState input;
  uint8_t* pixels;
  png_bytep* rows;
  uint32_t width;
  uint32_t height;
};

// Data that runs out is an error: libpng must not go on with bytes it never got.
void ReadData(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  // png_error does not return; it jumps to the setjmp in ReadImage. Comparing with the remainder
  // avoids the overflow that position + length could have.
  if (length > state->size - state->position) png_error(png, "PNG data ends early");
  std::memcpy(out, state->data + state->position, length);
  state->position += length;
}

// The result grows by exactly what is written, so it ends up as long as the file.
void WriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  auto* grown = static_cast<uint8_t*>(AllocateMemory(state->size + length));
  // The old buffer is still in state here, so EncodePNG can free it after the jump.
  if (grown == nullptr) png_error(png, "out of memory");
  if (state->buffer != nullptr) std::memcpy(grown, state->buffer, state->size);
  std::memcpy(grown + state->size, data, length);
  FreeMemory(state->buffer);
  state->buffer = grown;
  state->size += length;
}

// WriteData stores everything at once, so there is nothing to flush. Given null instead, libpng
// would use its stdio flush and take the WriteState for a FILE.
void FlushData(png_structp) {}

// Row pointers into one block of `height` rows of `rowBytes`; null when no memory.
png_bytep* MakeRows(uint8_t* block, uint32_t height, uint64_t rowBytes) {
  // Only the pointer array is allocated, so it can be freed while the block lives on.
  auto* rows = static_cast<png_bytep*>(AllocateMemory(sizeof(png_bytep) * height));
  if (rows == nullptr) return nullptr;
  for (uint32_t y = 0; y < height; ++y) rows[y] = block + y * rowBytes;
  return rows;
}

bool WriteImage(png_structp png, png_infop info, EncodeJob* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &job->output, WriteData, FlushData);
  png_set_IHDR(png, info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color_8 bits;
  bits.red = 8;
  bits.green = 8;
  bits.blue = 8;
  bits.gray = 0;
  bits.alpha = 8;
  png_set_sBIT(png, info, &bits);
  png_write_info(png, info);
  png_set_invert_mono(png);
  png_set_shift(png, &bits);
  png_set_packing(png);
  png_set_swap(png);
  png_set_packswap(png);
  png_write_image(png, job->rows);
  png_write_end(png, info);
  return true;
}

bool ReadImage(png_structp png, png_infop info, DecodeJob* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &job->input, ReadData);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  // The size comes from the file, so it is checked before it sets any allocation; what passes
  // needs at most 16777216 x 4 = 67108864 bytes of pixels.
  if (!FitsLimits(width, height)) return false;

  // These calls only register conversions. libpng applies them to each row during png_read_image,
  // in its own fixed order rather than the order of the calls.
  png_set_scale_16(png);
  png_set_strip_alpha(png);
  png_set_packing(png);
  png_set_packswap(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // Palette or single-colour transparency becomes alpha, so that the background blend below covers
  // it too.
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  png_color_16p background = nullptr;
  if (png_get_bKGD(png, info, &background) != 0) {
    // The 1 says the colour is in the file's own format, such as a palette index or low-depth
    // grey, and must be expanded with the samples; the black below needs no expansion.
    png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
  } else {
    png_color_16 black;
    std::memset(&black, 0, sizeof black);
    png_set_background(png, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
  }
  png_set_invert_mono(png);
  png_color_8p significant = nullptr;
  if (png_get_sBIT(png, info, &significant) != 0) png_set_shift(png, significant);
  // Grey has one sample per pixel; the texture takes three and the filler.
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_swap_alpha(png);
  png_set_swap(png);
  // For 8-bit samples the low byte of the filler, 255, becomes the fourth byte of each pixel.
  png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Until this call png_get_rowbytes would still describe the file's rows, not the converted ones.
  // A width of 100 must now give 400, or the image is refused.
  png_read_update_info(png, info);
  const uint64_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes != static_cast<uint64_t>(width) * 4) return false;

  job->width = width;
  job->height = height;
  job->pixels = static_cast<uint8_t*>(AllocateMemory(rowBytes * height));
  if (job->pixels == nullptr) return false;
  job->rows = MakeRows(job->pixels, height, rowBytes);
  if (job->rows == nullptr) return false;
  png_read_image(png, job->rows);
  return true;
}

}  // namespace

uint8_t* EncodePNG(const void* pixels, uint32_t width, uint32_t height, uint32_t rowPitch, uint64_t& outSize) {
  outSize = 0;
  if (pixels == nullptr || !FitsLimits(width, height)) return nullptr;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return nullptr;
  }

  // The rows copied with every alpha set to 255: the file is always opaque.
  const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
  auto* image = static_cast<uint8_t*>(AllocateMemory(rowBytes * height));
  EncodeJob job{};
  job.width = width;
  job.height = height;
  if (image != nullptr) {
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* row = image + y * rowBytes;
      // rowPitch may exceed rowBytes: with width 100 and pitch 512, row 2 copies 400 bytes from
      // offset 1024.
      std::memcpy(row, static_cast<const uint8_t*>(pixels) + static_cast<uint64_t>(y) * rowPitch, rowBytes);
      for (uint64_t x = 3; x < rowBytes; x += 4) row[x] = 255;
    }
    job.rows = MakeRows(image, height, rowBytes);
  }
  // A failed allocation leaves rows null, which skips the encoding and shares the cleanup below.
  const bool written = job.rows != nullptr && WriteImage(png, info, &job);

  png_free_data(png, info, PNG_FREE_ALL, -1);
  png_destroy_write_struct(&png, &info);
  FreeMemory(job.rows);
  FreeMemory(image);
  if (!written) {
    FreeMemory(job.output.buffer);
    return nullptr;
  }
  outSize = job.output.size;
  return job.output.buffer;
}

uint8_t* DecodePNG(const void* bytes, uint64_t size, uint32_t* width, uint32_t* height) {
  if (bytes == nullptr || size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
    return nullptr;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  DecodeJob job{};
  job.input.data = static_cast<const uint8_t*>(bytes);
  job.input.size = size;
  const bool read = ReadImage(png, info, &job);
  png_free_data(png, info, PNG_FREE_ALL, -1);
  png_destroy_read_struct(&png, &info, nullptr);
  FreeMemory(job.rows);
  // A jump out of png_read_image can leave pixels partly filled, so they are dropped; width and
  // height stay unwritten.
  if (!read) {
    FreeMemory(job.pixels);
    return nullptr;
  }
  *width = job.width;
  *height = job.height;
  return job.pixels;
}

Texture* DecodePNGToTexture(const void* bytes, uint64_t size) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t* pixels = DecodePNG(bytes, size, &width, &height);
  if (pixels == nullptr) return nullptr;
  Texture* texture = device->CreateTexture2D(pixels, width, height, RenderDataFormat::R8G8B8A8_UNORM, nullptr);
  // Freed whether or not a texture came back; a null texture is returned as it is.
  FreeMemory(pixels);
  return texture;
}

}  // namespace vrx
