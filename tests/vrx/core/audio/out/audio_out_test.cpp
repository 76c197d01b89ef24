/*
 * Checks AudioOut::ConvertPcm, which changes sample format, channel count and rate in one call.
 * Each test fills a PcmConversion, runs it and compares both the samples and the two byte counts
 * the call writes back. Those counts matter to callers that feed data in pieces, since they tell
 * how far source and destination have advanced. Buffers are larger than the expected output and
 * pre-filled, so a write past the end is noticed.
 */
#include "core/audio/out/audio_out.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace audio_out_test {
namespace {

using vrx::audio::AudioOut;
using vrx::audio::PcmConversion;

// Source side first, then destination. Sizes are in bytes, and format 0 is 16-bit integer while 1
// is 32-bit float, as the buffers passed by the tests show.
PcmConversion Conversion(const void* source, uint64_t sourceSize, uint32_t format, uint32_t channels, uint32_t rate,
                         void* destination, uint64_t destinationSize, uint32_t toFormat, uint32_t toChannels,
                         uint32_t toRate) {
  PcmConversion c;
  c.source = source;
  c.sourceSize = sourceSize;
  c.sourceFormat = format;
  c.sourceChannels = channels;
  c.sourceRate = rate;
  c.destination = destination;
  c.destinationSize = destinationSize;
  c.destinationFormat = toFormat;
  c.destinationChannels = toChannels;
  c.destinationRate = toRate;
  return c;
}

TEST(AudioOutConvertPcm, StereoShortsFoldIntoMonoFloats) {
  // Four stereo frames become four floats, 16 bytes. The first is (16384 + 0) / 2 / 32768 = 0.25,
  // and the second reaches exactly -1.0.
  const int16_t source[] = {16384, 0, -32768, -32768, 1000, 3000, 32767, 32767};
  std::vector<float> out(8, 9.0f);
  PcmConversion c = Conversion(source, sizeof(source), 0, 2, 48000, out.data(), out.size() * 4, 1, 1, 48000);
  AudioOut::ConvertPcm(c);
  EXPECT_EQ(c.sourceConsumed, sizeof(source));
  EXPECT_EQ(c.destinationProduced, 16u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(out[i], (source[2 * i] + source[2 * i + 1]) / 2.0f / 32768.0f) << i;
  }
  EXPECT_EQ(out[4], 9.0f);
}

TEST(AudioOutConvertPcm, DoublingTheRateInterpolatesWithinTheCall) {
  const float source[] = {0.0f, 0.5f, -0.5f};
  // Room for 14 shorts while 12 are expected, so out[12] must keep its 7.
  std::vector<int16_t> out(14, 7);
  PcmConversion c = Conversion(source, sizeof(source), 1, 1, 24000, out.data(), out.size() * 2, 0, 2, 48000);
  AudioOut::ConvertPcm(c);
  // Six frames (two per source frame, the second halfway; the last source frame repeated), each
  // on both channels.
  const int16_t expected[] = {0, 0, 8192, 8192, 16384, 16384, 0, 0, -16384, -16384, -16384, -16384};
  ASSERT_EQ(c.destinationProduced, sizeof(expected));
  EXPECT_EQ(c.sourceConsumed, sizeof(source));
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  EXPECT_EQ(out[12], 7);
}

TEST(AudioOutConvertPcm, HalvingTheRateTakesEverySecondFrameAndClampsOnWrite) {
  // Frames 0, 2 and 4 are taken. The 2.0 and 0.5 between them are skipped, not averaged in, yet
  // they count as consumed.
  const float source[] = {0.25f, 2.0f, -3.0f, 0.5f, 1.0f};
  std::vector<int16_t> out(8, 7);
  PcmConversion c = Conversion(source, sizeof(source), 1, 1, 48000, out.data(), out.size() * 2, 0, 1, 24000);
  AudioOut::ConvertPcm(c);
  ASSERT_EQ(c.destinationProduced, 6u);
  EXPECT_EQ(out[0], 8192);
  EXPECT_EQ(out[1], -32768);  // -3.0 is clamped
  EXPECT_EQ(out[2], 32767);   // 1.0 x 32768 is limited
  EXPECT_EQ(c.sourceConsumed, sizeof(source));
}

TEST(AudioOutConvertPcm, CopiesRefusalsAndRoomLimits) {
  const int16_t source[] = {1, 2, 3, 4, 5, 6};
  int16_t out[4] = {};
  // The destination holds 8 of the 12 source bytes, two whole stereo frames, so the copy ends with
  // the sample 4.
  PcmConversion same = Conversion(source, sizeof(source), 0, 2, 48000, out, sizeof(out), 0, 2, 48000);
  AudioOut::ConvertPcm(same);  // identical formats: copied as far as there is room
  EXPECT_EQ(same.sourceConsumed, 8u);
  EXPECT_EQ(same.destinationProduced, 8u);
  EXPECT_EQ(out[3], 4);

  const struct {
    uint32_t format, channels, toFormat, toChannels;
    const void* source;
    uint64_t sourceSize;
  } refused[] = {
      {0, 6, 1, 2, source, sizeof(source)},  // more than two channels
      {1, 2, 1, 6, source, sizeof(source)},
      {0, 0, 1, 2, source, sizeof(source)},  // no channels
      {0, 2, 1, 1, nullptr, sizeof(source)},
      {0, 2, 1, 1, source, 0},
  };
  // A refusal is visible only through both counts staying 0, so a caller that loops until its data
  // is used up has to check for it.
  for (const auto& r : refused) {
    SCOPED_TRACE(testing::Message() << r.channels << " -> " << r.toChannels);
    float sink[8] = {};
    PcmConversion c = Conversion(r.source, r.sourceSize, r.format, r.channels, 48000, sink, sizeof(sink), r.toFormat,
                                 r.toChannels, 48000);
    AudioOut::ConvertPcm(c);
    EXPECT_EQ(c.sourceConsumed, 0u);
    EXPECT_EQ(c.destinationProduced, 0u);
  }

  // Room for one frame only; half a source frame is left alone.
  float mono[1] = {};
  // 6 source bytes are one and a half stereo frames and 7 destination bytes are one float and
  // three spare bytes. Both are rounded down to whole frames, so 4 bytes are consumed and 4
  // produced.
  PcmConversion c = Conversion(source, 6, 0, 2, 48000, mono, 7, 1, 1, 48000);
  AudioOut::ConvertPcm(c);
  EXPECT_EQ(c.sourceConsumed, 4u);
  EXPECT_EQ(c.destinationProduced, 4u);
}

}  // namespace
}  // namespace audio_out_test
