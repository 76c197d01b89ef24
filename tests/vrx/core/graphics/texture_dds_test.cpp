/*
 * Builds DDS files in memory with the DDS writer, loads them through a test device and compares
 * the resulting texture with the bytes that went in. A Description fixes format, size, mip count
 * and cube flag, and the writer turns it into a file, optionally damaged. The loaded texture is
 * then checked through its description, its memory estimate, its Direct3D 11 subresource layouts
 * and a read-back. The last test calls the parser directly and needs no device, so a failure there
 * points at header or offset arithmetic rather than at texture creation.
 */
#include "core/graphics/texture_dds.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/graphics/dx11/texture_dx11.h"
#include "graphics_test_device.h"
#include "support/output_capture.h"
#include "tools/dds_writer/dds_writer.h"

namespace texture_dds_test {

namespace {

namespace d3d = plat::d3d11;
using tools::dds::Encoding;
using vrx::RenderDataFormat;

tools::dds::Description Describe(Encoding encoding, uint32_t width, uint32_t height, uint32_t mips, bool cube = false) {
  tools::dds::Description description;
  description.encoding = encoding;
  description.width = width;
  description.height = height;
  description.mipCount = mips;
  description.cube = cube;
  return description;
}

class TextureDDS : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp makes googletest skip the test body, so no test runs on a device
  // that failed to start.
  void SetUp() override { ASSERT_EQ(device_.Initialize(), 0); }

  // Takes ownership of the raw pointer the device returns; a refused file gives an empty pointer,
  // so callers assert before use. The file bytes need to last only for the call: the masked-texel
  // test passes a temporary and reads the texture back after it is gone.
  std::unique_ptr<vrx::Texture> Load(const std::vector<uint8_t>& file) {
    return std::unique_ptr<vrx::Texture>(device_.CreateTextureFromDDS(file.data(), file.size()));
  }

  test::TestDevice device_;
};

TEST_F(TextureDDS, Dxt5ExampleHasBlockSizedLevels) {
  const std::vector<uint8_t> file = tools::dds::WriteDDS(Describe(Encoding::DXT5, 256, 128, 9));
  // Taken before the load so that the later difference counts this texture alone, whatever the
  // device already holds.
  const int64_t before = device_.GetTextureBytes();
  std::unique_ptr<vrx::Texture> texture = Load(file);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetDesc().format, RenderDataFormat::BC3_UNORM);
  EXPECT_EQ(texture->GetDesc().mipLevels, 9u);
  // BC3 stores 16 bytes per 4x4 block, and a level never has less than one block per side. The
  // nine levels take 32768 + 8192 + 2048 + 512 + 128 + 32 + 16 + 16 + 16 = 43728 bytes.
  EXPECT_EQ(texture->GetMemoryEstimate(), 43728);
  EXPECT_EQ(device_.GetTextureBytes() - before, 43728);

  d3d::Resource* resource = static_cast<vrx::TextureDX11*>(texture.get())->GetResource();
  EXPECT_EQ(resource->GetFormat(), d3d::FORMAT_BC3_UNORM);
  // Index 8 is the last of nine levels. It is one texel in size but still occupies a whole block,
  // hence 16 bytes for both pitches.
  const d3d::SubresourceLayout& last = resource->GetSubresourceLayout(8);
  EXPECT_EQ(last.width, 1u);
  EXPECT_EQ(last.height, 1u);
  EXPECT_EQ(last.rowPitch, 16u);
  EXPECT_EQ(last.depthPitch, 16u);

  // Each level holds the file's bytes; read-back copies whole block rows and no more.
  std::unique_ptr<vrx::TextureData> top(texture->ReadSubresource(0, 0));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->rowPitch, 64u * 16u);
  EXPECT_EQ(top->size, 64u * 16u * 32u);
  // Pixel data starts at byte 128, after the 4-byte magic and the 124-byte header. This encoding
  // has no extended header.
  EXPECT_EQ(std::memcmp(top->data, file.data() + 128, top->size), 0);
  std::unique_ptr<vrx::TextureData> tiny(texture->ReadSubresource(0, 8));
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(tiny->size, 16u);
  EXPECT_EQ(tiny->rowPitch, 16u);
  EXPECT_EQ(std::memcmp(tiny->data, file.data() + file.size() - 16, 16), 0);
}

TEST_F(TextureDDS, HeaderVariantsLoadWithTheirFormats) {
  struct Case {
    tools::dds::Description description;
    RenderDataFormat format;
    uint32_t topRowPitch;
  } cases[] = {
      {Describe(Encoding::DXT1, 16, 8, 1), RenderDataFormat::BC1_UNORM, 4 * 8},
      {Describe(Encoding::DXT3, 16, 8, 2), RenderDataFormat::BC2_UNORM, 4 * 16},
      {Describe(Encoding::BC4U, 8, 8, 0), RenderDataFormat::BC4_UNORM, 2 * 8},
      {Describe(Encoding::BC7, 8, 4, 3), RenderDataFormat::BC7_UNORM, 2 * 16},
      {Describe(Encoding::Float16, 4, 4, 1), RenderDataFormat::R16G16B16A16_FLOAT, 4 * 8},
      {Describe(Encoding::Float32, 4, 2, 2), RenderDataFormat::R32G32B32A32_FLOAT, 4 * 16},
      {Describe(Encoding::Masked32, 5, 3, 2), RenderDataFormat::R8G8B8A8_UNORM, 5 * 4},
      {Describe(Encoding::DXT1, 8, 8, 4, true), RenderDataFormat::BC1_UNORM, 2 * 8},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = tools::dds::WriteDDS(c.description);
    std::unique_ptr<vrx::Texture> texture = Load(file);
    ASSERT_NE(texture, nullptr) << static_cast<int>(c.description.encoding);
    const vrx::TextureDesc& desc = texture->GetDesc();
    // A mip count of 0 in the description stands for a single level, which the BC4U case
    // exercises.
    const uint32_t mips = c.description.mipCount > 1 ? c.description.mipCount : 1;
    const uint32_t faces = c.description.cube ? 6 : 1;
    EXPECT_EQ(desc.format, c.format);
    EXPECT_EQ(desc.mipLevels, mips);
    EXPECT_EQ(desc.arraySize, faces);
    EXPECT_EQ(desc.cube, c.description.cube ? 1 : 0);
    EXPECT_EQ(texture->GetMemoryEstimate(), static_cast<int32_t>(tools::dds::DataSize(c.description)));
    auto* dx11 = static_cast<vrx::TextureDX11*>(texture.get());
    // Pitches in the table are blocks per row times block size, or texels times texel size when
    // uncompressed: a 16-wide BC1 level has 4 blocks of 8 bytes, a 5-wide RGBA level 5 texels of
    // 4.
    EXPECT_EQ(dx11->GetResource()->GetSubresourceLayout(0).rowPitch, c.topRowPitch);
    EXPECT_EQ(dx11->GetResource()->GetSubresourceCount(), mips * faces);
    d3d::ShaderResourceViewDesc view;
    dx11->GetShaderView()->GetDesc(&view);
    EXPECT_EQ(view.viewDimension, c.description.cube ? d3d::SRV_DIMENSION_TEXTURECUBE : d3d::SRV_DIMENSION_TEXTURE2D);
    if (c.description.encoding == Encoding::Masked32) continue;  // rewritten as RGBA
    // Faces and levels are stored in file order.
    const uint64_t lastLevel = mips * faces - 1;
    // For the cube with 4 levels this is subresource 4 * 6 - 1 = 23, the smallest level of the
    // sixth face. It must equal the tail of the file; a loader that walked level by level across
    // the faces would still match here only for the final entry, so the parser test checks the
    // order in between.
    const d3d::SubresourceLayout& layout = dx11->GetResource()->GetSubresourceLayout(static_cast<uint32_t>(lastLevel));
    EXPECT_EQ(std::memcmp(dx11->GetResource()->GetSubresourceData(static_cast<uint32_t>(lastLevel)),
                          file.data() + file.size() - layout.depthPitch, layout.depthPitch),
              0);
  }
}

// Each channel is picked out of the little-endian word by its mask and written as one byte in R,
// G, B, A order. With the red mask 0xFF0000, the word 0x80332211 gives red 0x33; with 0xFF it
// gives 0x11. An empty alpha mask yields 0, not full opacity.
TEST_F(TextureDDS, MaskedTexelsAreRewrittenAsRgbaBytes) {
  struct Case {
    uint32_t masks[4];
    uint32_t word;
    uint8_t rgba[4];
  } cases[] = {
      {{0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u}, 0x80332211u, {0x33, 0x22, 0x11, 0x80}},  // BGRA order
      {{0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u}, 0x80332211u, {0x11, 0x22, 0x33, 0x80}},  // already RGBA
      {{0xFF0000u, 0xFF00u, 0xFFu, 0u}, 0x80332211u, {0x33, 0x22, 0x11, 0x00}},           // no alpha mask
  };
  for (const Case& c : cases) {
    tools::dds::Description description = Describe(Encoding::Masked32, 2, 1, 1);
    std::memcpy(description.masks, c.masks, sizeof c.masks);
    description.pixels.resize(8);
    std::memcpy(description.pixels.data(), &c.word, 4);
    std::memcpy(description.pixels.data() + 4, &c.word, 4);
    std::unique_ptr<vrx::Texture> texture = Load(tools::dds::WriteDDS(description));
    ASSERT_NE(texture, nullptr);
    std::unique_ptr<vrx::TextureData> data(texture->ReadSubresource(0, 0));
    ASSERT_NE(data, nullptr);
    // Compares the second texel, so the conversion must have advanced through the row and not just
    // handled its start.
    EXPECT_EQ(std::memcmp(data->data + 4, c.rgba, 4), 0);
  }
}

TEST_F(TextureDDS, EveryBrokenFileIsRefusedWithAMessage) {
  // Both counters are compared again at the end: a refused file must leave behind neither texture
  // bytes nor live Direct3D objects, however far the loader got.
  const int64_t bytes = device_.GetTextureBytes();
  const int64_t objects = d3d::Environment::Get().GetLiveObjectCount();
  const tools::dds::Description bases[] = {
      Describe(Encoding::DXT5, 16, 16, 3), Describe(Encoding::Masked32, 4, 4, 1), Describe(Encoding::BC7, 8, 8, 1, true)};
  for (const tools::dds::Description& base : bases) {
    for (tools::dds::Damage damage : tools::dds::AllDamages()) {
      // A fresh capture for each damage, so a message from an earlier file cannot satisfy the
      // search below.
      test::OutputCapture capture;
      std::vector<uint8_t> file = tools::dds::WriteDDS(base, damage);
      // The bytes live exactly as long as the call, so any read past them is caught.
      EXPECT_EQ(device_.CreateTextureFromDDS(file.data(), file.size()), nullptr) << tools::dds::DamageName(damage);
      EXPECT_NE(capture.Debugger().find("DDS data refused"), std::string::npos) << tools::dds::DamageName(damage);
    }
  }
  EXPECT_EQ(device_.CreateTextureFromDDS(nullptr, 0), nullptr);
  EXPECT_EQ(device_.GetTextureBytes(), bytes);
  EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(), objects);
}

// Levels are indexed by face * mips + level. An 8x8 BC7 face has 4 blocks (64 bytes) plus 1 block
// (16 bytes), so each face takes 80 bytes and face 1 starts at 148 + 80 = 228.
TEST(TextureDDSParse, LevelsAreLaidOutFaceByFaceFromTheDataOffset) {
  std::vector<uint8_t> file = tools::dds::WriteDDS(Describe(Encoding::BC7, 8, 8, 2, true));
  vrx::DDSImage image;
  ASSERT_TRUE(vrx::ParseDDS(file.data(), file.size(), &image));
  EXPECT_EQ(image.dxgiFormat, 98u);
  EXPECT_EQ(image.faceCount, 6u);
  ASSERT_EQ(image.levels.GetCount(), 12u);
  EXPECT_EQ(image.levels[0].offset, 148u);  // after the extended header
  EXPECT_EQ(image.levels[0].size, 4u * 16u);
  EXPECT_EQ(image.levels[1].size, 16u);
  EXPECT_EQ(image.levels[2].offset, 148u + 64u + 16u);  // face 1, level 0
  EXPECT_EQ(image.totalSize, 6u * 80u);
}

}  // namespace

}  // namespace texture_dds_test
