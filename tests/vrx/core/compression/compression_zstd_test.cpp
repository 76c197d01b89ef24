/*
 * Compresses a generated image with vrx::Compressor, restores it with vrx::Decompressor and
 * compares the bytes, then hands both sides input they must refuse. The zstd library is also
 * called directly, to read the size recorded in a frame and to build a frame without one. Refusals
 * are judged by the return value and by the debugger text that OutputCapture collects; for
 * decompression the output array must end up empty as well.
 */
#include "core/compression/compression_zstd.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/output_capture.h"

namespace compression_zstd_test {

// A save-like image: long runs with some variation, so that zstd has work to do.
std::vector<uint8_t> MakeImage(size_t size) {
  // Each 251-byte stretch is 200 zeros and then 51 bytes taken from i * 7. As 251 does not divide
  // 256 the bursts differ: the first starts with 120 (i = 200), the second with 85 (i = 451).
  std::vector<uint8_t> image(size);
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>((i % 251) < 200 ? 0 : i * 7);
  return image;
}

TEST(CompressionZstdTest, RoundTripRecordsTheContentSizeAndDecodesAtEveryLevel) {
  const std::vector<uint8_t> image = MakeImage(100'000);
  for (int level : {1, 22}) {
    vrx::Array<uint8_t> frame;
    ASSERT_TRUE(vrx::Compressor::CompressZstd(image.data(), image.size(), level, frame));
    EXPECT_LT(frame.GetCount(), image.size() / 4);
    // The block is cut to the frame: nothing of the bound-sized buffer stays held.
    EXPECT_EQ(frame.GetCapacity(), frame.GetCount());
    EXPECT_TRUE(vrx::HasZstdMagic(frame.GetData(), frame.GetCount()));
    // zstd reports an unknown size or a bad header as special values near 2^64, so equality rules
    // those out too.
    EXPECT_EQ(ZSTD_getFrameContentSize(frame.GetData(), frame.GetCount()), image.size());

    vrx::Array<uint8_t> back;
    // The limit is inclusive: the exact size passes here, while 4095 for a 4096-byte image is
    // refused in the next test.
    ASSERT_TRUE(vrx::Decompressor::DecompressZstd(frame.GetData(), frame.GetCount(), image.size(), back));
    ASSERT_EQ(back.GetCount(), image.size());
    EXPECT_EQ(std::memcmp(back.GetData(), image.data(), image.size()), 0);
  }
}

TEST(CompressionZstdTest, RefusesWhatIsNotAWholeFrameOfAnAcceptableSize) {
  const std::vector<uint8_t> image = MakeImage(4096);
  vrx::Array<uint8_t> frame;
  ASSERT_TRUE(vrx::Compressor::CompressZstd(image.data(), image.size(), 1, frame));
  const std::vector<uint8_t> whole(frame.begin(), frame.end());

  // A frame whose header leaves the size out.
  std::vector<uint8_t> unsized(ZSTD_compressBound(image.size()));
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
  // The buffer starts at the worst-case bound, so one call is sure to have room, and is then cut
  // to the bytes written.
  unsized.resize(ZSTD_compress2(context, unsized.data(), unsized.size(), image.data(), image.size()));
  ZSTD_freeCCtx(context);

  // A header claiming 2^40 bytes: single-segment frame, 8-byte content size.
  std::vector<uint8_t> huge = {0x28, 0xB5, 0x2F, 0xFD, 0xE0, 0, 0, 0, 0, 0, 1, 0, 0};

  const std::string notZstd = "Decompressor::DecompressZstd failed. Not compressed by zstd.\n";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t maxSize;
    // The start of the expected debugger text. Empty means that nothing at all may be logged, as
    // for the two rows refused over their size.
    std::string log;
  };
  const Case cases[] = {
      {"random bytes", {0x06, 0, 0, 0, 0x55, 0x12, 0x99, 0x01}, 4096, notZstd},
      {"empty", {}, 4096, notZstd},
      {"no size in the header", unsized, 4096, "Decompressor::DecompressZstd failed. Unknown file size.\n"},
      {"larger than allowed", whole, 4095, ""},
      {"claims 2^40 bytes", huge, 4096, ""},
      {"truncated", std::vector<uint8_t>(whole.begin(), whole.end() - 3), 4096, "Decompressor::DecompressZstd failed."},
  };
  for (const Case& c : cases) {
    test::OutputCapture capture;
    vrx::Array<uint8_t> out;
    // Filled beforehand, so that a count of zero shows the refusal cleared the array.
    out.PushBack(1);
    EXPECT_FALSE(vrx::Decompressor::DecompressZstd(c.bytes.data(), c.bytes.size(), c.maxSize, out)) << c.name;
    EXPECT_EQ(out.GetCount(), 0u) << c.name;
    EXPECT_EQ(capture.Debugger().substr(0, c.log.size()), c.log) << c.name;
    // Comparing an empty prefix succeeds whatever was logged, so silence needs its own check.
    if (c.log.empty()) {
      EXPECT_EQ(capture.Debugger(), "") << c.name;
    }
  }
}

TEST(CompressionZstdTest, CompressRefusesAMissingBuffer) {
  test::OutputCapture capture;
  vrx::Array<uint8_t> frame;
  EXPECT_FALSE(vrx::Compressor::CompressZstd(nullptr, 16, 1, frame));
  EXPECT_EQ(capture.Debugger(), "Compressor::CompressZstd failed.\n");
  // The magic number is four bytes long, so three matching ones are not enough.
  EXPECT_FALSE(vrx::HasZstdMagic("\x28\xB5\x2F", 3));
}

}  // namespace compression_zstd_test
