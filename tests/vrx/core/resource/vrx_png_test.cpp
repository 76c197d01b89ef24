// PNG images in memory: the thumbnail encoder's round trip, the decoder's conversions (alpha
// blended onto the file's background or black, 16-bit, palettes with transparency, grey,
// interlacing), its refusal of broken input, and the texture it hands on.
#include <png.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/render_resource.h"
#include "core/memory/vrx_memory.h"
#include "core/resource/vrx_png.h"
#include "core/math/vrx_random.h"
#include "vrx/core/resource/resource_fixture.h"

namespace resource_test {
namespace {

// A PNG file made with libpng directly, in the variants the encoder never writes.
struct ImageDesc {
  uint32_t width = 1;
  uint32_t height = 1;
  int bitDepth = 8;
  int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  int interlace = PNG_INTERLACE_NONE;
  std::vector<uint8_t> rows;  // height rows of packed samples, 16-bit samples big-endian
  std::vector<png_color> palette;
  std::vector<uint8_t> paletteAlpha;
  bool hasBackground = false;
  png_color_16 background = {};
};

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

// libpng jumps back here on an error; nothing in this frame needs destroying.
bool WriteRows(png_structp png, png_infop info, const ImageDesc* desc, png_bytep* rows, std::vector<uint8_t>* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, Append, Flush);
  png_set_IHDR(png, info, desc->width, desc->height, desc->bitDepth, desc->colorType, desc->interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!desc->palette.empty()) {
    png_set_PLTE(png, info, desc->palette.data(), static_cast<int>(desc->palette.size()));
  }
  if (!desc->paletteAlpha.empty()) {
    png_set_tRNS(png, info, desc->paletteAlpha.data(), static_cast<int>(desc->paletteAlpha.size()), nullptr);
  }
  if (desc->hasBackground) png_set_bKGD(png, info, &desc->background);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

std::vector<uint8_t> MakePNG(const ImageDesc& desc) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> data = desc.rows;
  std::vector<png_bytep> rows(desc.height);
  const size_t rowBytes = data.size() / desc.height;
  for (uint32_t y = 0; y < desc.height; ++y) rows[y] = data.data() + y * rowBytes;
  const bool written = WriteRows(png, info, &desc, rows.data(), &out);
  png_destroy_write_struct(&png, &info);
  EXPECT_TRUE(written);
  return out;
}

// The decoded pixels as "r,g,b,a" groups, or "null".
std::string Decoded(const std::vector<uint8_t>& file) {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t* pixels = vrx::DecodePNG(file.data(), file.size(), &width, &height);
  if (pixels == nullptr) return "null";
  std::string text;
  for (uint32_t i = 0; i < width * height; ++i) {
    const uint8_t* p = pixels + i * 4;
    text.append(i == 0 ? "" : " ").append(std::to_string(p[0])).append(",").append(std::to_string(p[1])).append(",");
    text.append(std::to_string(p[2])).append(",").append(std::to_string(p[3]));
  }
  vrx::FreeMemory(pixels);
  return text;
}

// One pixel of foreground over background at `alpha`, as libpng's 8-bit compositing rounds it.
int Over(int foreground, int alpha, int background) {
  return (foreground * alpha + background * (255 - alpha) + 127) / 255;
}

std::string Pixel(int r, int g, int b) {
  return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ",255";
}

// Four pixels of every opacity: opaque red, half-transparent blue, transparent grey, and a
// quarter-opaque orange.
const std::vector<uint8_t> kRGBA = {255, 0, 0, 255, 0, 0, 255, 128, 100, 100, 100, 0, 200, 50, 10, 64};

std::string OverBackground(int br, int bg, int bb) {
  std::string text;
  for (size_t i = 0; i < kRGBA.size(); i += 4) {
    const int a = kRGBA[i + 3];
    text.append(i == 0 ? "" : " ").append(Pixel(Over(kRGBA[i], a, br), Over(kRGBA[i + 1], a, bg), Over(kRGBA[i + 2], a, bb)));
  }
  return text;
}

TEST(PNGTest, EncodingKeepsTheColoursOfEveryRowAndMakesThePictureOpaque) {
  // Three by two pixels with transparent ones, rows eight bytes apart from their end.
  const uint32_t pitch = 3 * 4 + 8;
  std::vector<uint8_t> pixels(pitch * 2, 0xEE);
  const uint8_t colours[6][4] = {{1, 2, 3, 0}, {250, 128, 0, 0}, {9, 9, 9, 17},
                                 {255, 255, 255, 255}, {0, 0, 0, 0}, {40, 50, 60, 200}};
  for (int i = 0; i < 6; ++i) std::memcpy(&pixels[(i / 3) * pitch + (i % 3) * 4], colours[i], 4);

  uint64_t size = 99;
  uint8_t* file = vrx::EncodePNG(pixels.data(), 3, 2, pitch, size);
  ASSERT_NE(file, nullptr);
  ASSERT_GT(size, 8u);
  const std::vector<uint8_t> bytes(file, file + size);
  vrx::FreeMemory(file);
  std::string expected;
  for (int i = 0; i < 6; ++i) expected.append(i == 0 ? "" : " ").append(Pixel(colours[i][0], colours[i][1], colours[i][2]));
  EXPECT_EQ(Decoded(bytes), expected);

  size = 99;
  EXPECT_EQ(vrx::EncodePNG(nullptr, 3, 2, pitch, size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(vrx::EncodePNG(pixels.data(), 0, 2, pitch, size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(PNGTest, TheDecoderBlendsAlphaAndWidensEveryKindOfPixelToOpaqueRGBA) {
  ImageDesc rgba;
  rgba.width = 4;
  rgba.rows = kRGBA;
  ImageDesc withBackground = rgba;
  withBackground.hasBackground = true;
  withBackground.background.red = 10;
  withBackground.background.green = 200;
  withBackground.background.blue = 30;

  // The same four pixels through a palette with transparency.
  ImageDesc palette;
  palette.width = 4;
  palette.colorType = PNG_COLOR_TYPE_PALETTE;
  palette.rows = {0, 1, 2, 3};
  for (size_t i = 0; i < kRGBA.size(); i += 4) {
    palette.palette.push_back({kRGBA[i], kRGBA[i + 1], kRGBA[i + 2]});
    palette.paletteAlpha.push_back(kRGBA[i + 3]);
  }

  // 16-bit samples that are 257 times an 8-bit value scale to that value.
  ImageDesc deep;
  deep.width = 2;
  deep.bitDepth = 16;
  deep.colorType = PNG_COLOR_TYPE_RGB;
  deep.rows = {0xAB, 0xAB, 0x12, 0x12, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x01, 0x01};

  ImageDesc grey;
  grey.width = 4;
  grey.colorType = PNG_COLOR_TYPE_GRAY;
  grey.rows = {0, 77, 200, 255};
  ImageDesc mono = grey;
  mono.bitDepth = 1;
  mono.rows = {0xA0};
  ImageDesc greyAlpha = grey;
  greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  greyAlpha.rows = {200, 255, 200, 128, 200, 0, 50, 64};
  greyAlpha.hasBackground = true;
  greyAlpha.background.gray = 100;

  ImageDesc interlaced;
  interlaced.width = 8;
  interlaced.height = 8;
  interlaced.colorType = PNG_COLOR_TYPE_RGB;
  interlaced.interlace = PNG_INTERLACE_ADAM7;
  std::string ramp;
  for (int i = 0; i < 64; ++i) {
    for (int c = 0; c < 3; ++c) interlaced.rows.push_back(static_cast<uint8_t>(i * 3 + c));
    ramp.append(i == 0 ? "" : " ").append(Pixel(i * 3, i * 3 + 1, i * 3 + 2));
  }

  const struct {
    const char* name;
    ImageDesc desc;
    std::string pixels;
  } cases[] = {
      {"RGBA onto black", rgba, OverBackground(0, 0, 0)},
      {"RGBA onto its background", withBackground, OverBackground(10, 200, 30)},
      {"palette with transparency", palette, OverBackground(0, 0, 0)},
      {"16-bit RGB", deep, Pixel(171, 18, 255) + " " + Pixel(0, 128, 1)},
      {"grey", grey, Pixel(0, 0, 0) + " " + Pixel(77, 77, 77) + " " + Pixel(200, 200, 200) + " " + Pixel(255, 255, 255)},
      {"1-bit grey", mono, Pixel(255, 255, 255) + " " + Pixel(0, 0, 0) + " " + Pixel(255, 255, 255) + " " + Pixel(0, 0, 0)},
      {"grey with alpha onto its background", greyAlpha,
       Pixel(200, 200, 200) + " " + Pixel(150, 150, 150) + " " + Pixel(100, 100, 100) + " " + Pixel(87, 87, 87)},
      {"interlaced", interlaced, ramp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decoded(MakePNG(c.desc)), c.pixels);
  }
}

TEST(PNGTest, BrokenOrOversizedFilesGiveNothing) {
  ImageDesc desc;
  desc.width = 4;
  desc.rows = kRGBA;
  const std::vector<uint8_t> file = MakePNG(desc);

  // Every cut short of the end-of-image chunk, then the signature alone and not a signature.
  const size_t ending = file.size() - 12;
  for (size_t length = 0; length < ending; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(Decoded(std::vector<uint8_t>(file.begin(), file.begin() + length)), "null");
  }
  EXPECT_EQ(Decoded({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, 0}), "null");

  // Random bytes after a real header, with a fixed seed.
  vrx::MersenneTwister random;
  random.Seed(9);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> noisy(file.begin(), file.begin() + 33);
    for (int i = 0; i < 64; ++i) noisy.push_back(static_cast<uint8_t>(random.Next()));
    EXPECT_EQ(Decoded(noisy), "null");
  }

  // Larger than a thumbnail can be, per side and in pixels.
  for (const auto& [width, height] : {std::pair{20000u, 1u}, std::pair{5000u, 5000u}}) {
    ImageDesc large;
    large.width = width;
    large.height = height;
    large.colorType = PNG_COLOR_TYPE_GRAY;
    large.bitDepth = 1;
    large.rows.assign(static_cast<size_t>((width + 7) / 8) * height, 0);
    EXPECT_EQ(Decoded(MakePNG(large)), "null");
  }
}

TEST(PNGTest, TheDecodedImageBecomesAnRGBATextureOfTheDevice) {
  ImageDesc desc;
  desc.width = 4;
  desc.rows = kRGBA;
  const std::vector<uint8_t> file = MakePNG(desc);
  EXPECT_EQ(vrx::DecodePNGToTexture(file.data(), file.size()), nullptr);  // no device yet

  TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  vrx::Texture* texture = vrx::DecodePNGToTexture(file.data(), file.size());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetDesc().width, 4u);
  EXPECT_EQ(texture->GetDesc().height, 1u);
  EXPECT_EQ(texture->GetDesc().format, vrx::RenderDataFormat::R8G8B8A8_UNORM);
  vrx::TextureData* data = texture->ReadSubresource(0, 0);
  ASSERT_NE(data, nullptr);
  std::string pixels;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* p = data->data + i * 4;
    pixels += (i == 0 ? "" : " ") + Pixel(p[0], p[1], p[2]);
    EXPECT_EQ(p[3], 255);
  }
  EXPECT_EQ(pixels, OverBackground(0, 0, 0));
  delete data;
  delete texture;
  EXPECT_EQ(vrx::DecodePNGToTexture(file.data(), 7), nullptr);
}

}  // namespace
}  // namespace resource_test
