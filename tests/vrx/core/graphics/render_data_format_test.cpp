#include "core/graphics/render_data_format.h"

#include <gtest/gtest.h>

#include "core/graphics/render_device.h"
#include "support/output_capture.h"

namespace render_data_format_test {

namespace {

using vrx::RenderDataFormat;
using vrx::RenderDataFormatConverter;

TEST(RenderDataFormat, ConvertsBothWaysThroughTheTable) {
  const uint32_t dxgi[] = {0, 2, 3, 10, 12, 16, 17, 26, 28, 30, 34, 36, 41, 42, 45, 49, 54, 61, 71, 74, 77, 80, 83, 98};
  for (uint32_t i = 0; i < vrx::kRenderDataFormatCount; ++i) {
    EXPECT_EQ(RenderDataFormatConverter::Convert(static_cast<RenderDataFormat>(i)), dxgi[i]) << i;
    EXPECT_EQ(RenderDataFormatConverter::Convert(dxgi[i]), static_cast<RenderDataFormat>(i)) << i;
  }
  // A value past the table reads as no format rather than past its end.
  EXPECT_EQ(RenderDataFormatConverter::Convert(static_cast<RenderDataFormat>(24)), 0u);
}

TEST(RenderDataFormat, UnknownDxgiFormatLogsAndGivesUnknown) {
  test::OutputCapture capture;
  EXPECT_EQ(RenderDataFormatConverter::Convert(uint32_t{87}), RenderDataFormat::UNKNOWN);  // B8G8R8A8_UNORM
  EXPECT_NE(capture.Debugger().find("RenderDataFormatConverter::Convert: Unsupport DXGI_FORMAT"), std::string::npos);
}

vrx::TextureDesc Desc(RenderDataFormat format, uint32_t width, uint32_t height, uint32_t mips) {
  vrx::TextureDesc desc;
  desc.format = format;
  desc.width = width;
  desc.height = height;
  desc.mipLevels = mips;
  desc.arraySize = 1;
  return desc;
}

TEST(RenderDataFormat, MemoryEstimateFollowsTheAccountingRule) {
  vrx::TextureDesc cube = Desc(RenderDataFormat::R8G8B8A8_UNORM, 64, 64, 1);
  cube.cube = 1;
  EXPECT_EQ(vrx::RenderDevice::EstimateTextureBytes(cube), 98304);

  // BC1 256x256, 9 levels, 8 bytes a block: 4096 + 1024 + 256 + 64 + 16 + 4 + 1 blocks for the
  // levels of 256 down to 4 texels, and one block each for the 2x2 and 1x1 levels: 5463 blocks.
  EXPECT_EQ(vrx::RenderDevice::EstimateTextureBytes(Desc(RenderDataFormat::BC1_UNORM, 256, 256, 9)), 43704);

  struct Case {
    vrx::TextureDesc desc;
    int64_t bytes;
  } cases[] = {
      {Desc(RenderDataFormat::R32G32B32A32_FLOAT, 4, 2, 1), 128},  // 8 texels x 16 bytes
      {Desc(RenderDataFormat::R16_FLOAT, 4, 4, 1), 32},
      {Desc(RenderDataFormat::R8_UNORM, 4, 4, 1), 16},
      // BC4 and BC5 are counted at a flat 4 bytes per texel, as the rule has it.
      {Desc(RenderDataFormat::BC4_UNORM, 8, 8, 1), 256},
      {Desc(RenderDataFormat::BC7_UNORM, 8, 8, 1), 64},
      // "Every level" counts the whole chain: 4x4, 2x2, 1x1, that is 21 texels of 4 bytes.
      {Desc(RenderDataFormat::R8G8B8A8_UNORM, 4, 4, 0), 84},
  };
  for (const Case& c : cases) EXPECT_EQ(vrx::RenderDevice::EstimateTextureBytes(c.desc), c.bytes);

  vrx::TextureDesc volume = Desc(RenderDataFormat::R8G8B8A8_UNORM, 4, 4, 2);
  volume.depth = 3;  // not reduced per level
  EXPECT_EQ(vrx::RenderDevice::EstimateTextureBytes(volume), 240);  // (16 + 4) texels x 4 bytes x 3
  vrx::TextureDesc array = Desc(RenderDataFormat::R8G8B8A8_UNORM, 4, 4, 1);
  array.arraySize = 5;
  EXPECT_EQ(vrx::RenderDevice::EstimateTextureBytes(array), 320);  // 16 texels x 4 bytes x 5
}

}  // namespace

}  // namespace render_data_format_test
