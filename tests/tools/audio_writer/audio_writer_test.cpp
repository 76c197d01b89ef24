/*
 * Builds audio data in memory with the writer and checks it byte by byte through two little-endian
 * readers, without a decoder. The tone is checked as raw 16-bit samples, the wave file by walking
 * its chunks from one stored size to the next, and the NXOpus file by following the offsets in its
 * header. The wave and NXOpus tests then ask for damaged output and check that the damage shows in
 * the size or field concerned.
 */
#include "tools/audio_writer/audio_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace audio_writer_test {

namespace {

namespace writer = tools::audio;

// Reads little-endian without a bounds check. The top byte is widened to unsigned before its
// shift, since a promoted int would have its sign bit hit by values from 0x80 up.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The index counts single samples across channels, so frame i of a three-channel tone starts at i
// * 3. The cast makes values from 0x8000 up negative.
int16_t SampleAt(const std::vector<uint8_t>& bytes, size_t index) {
  return static_cast<int16_t>(bytes[index * 2] | bytes[index * 2 + 1] << 8);
}

TEST(AudioWriterToneTest, ASineOfTheAskedFrequencyOnEveryChannel) {
  const std::vector<uint8_t> tone = writer::Tone(1000.0, 480, 48000, 3);
  ASSERT_EQ(tone.size(), 480u * 3 * 2);
  int crossings = 0;
  int16_t peak = 0;
  for (size_t i = 0; i < 480; ++i) {
    EXPECT_EQ(SampleAt(tone, i * 3), SampleAt(tone, i * 3 + 2)) << i;
    peak = std::max<int16_t>(peak, SampleAt(tone, i * 3));
    // Zero counts as positive, so a sample of exactly 0 adds no extra crossing on a rise from
    // below.
    if (i > 0 && (SampleAt(tone, (i - 1) * 3) < 0) != (SampleAt(tone, i * 3) < 0)) ++crossings;
  }
  // 10 ms of 1 kHz: ten periods, two sign changes each.
  EXPECT_NEAR(crossings, 20, 1);
  // A quarter of the 16-bit peak: 32767 / 4 is about 8191.
  EXPECT_NEAR(peak, 8191, 2);
}

// The chunks follow each other in the asked order at their stored sizes, without pad bytes.
TEST(AudioWriterWaveTest, ChunksInTheAskedOrderAtTheirStoredSizes) {
  writer::WaveDescription description;
  // Seven bytes is an odd size on purpose: a pad byte after the data would shift every later chunk
  // by one.
  description.data.assign(7, 1);
  description.writeFact = true;
  description.factSamples = 3;
  description.writeSmpl = true;
  description.loops = {{0, 2, 0}};
  description.order = {writer::kChunkData, writer::kChunkSmpl, writer::kChunkFmt, writer::kChunkFact};
  const std::vector<uint8_t> file = writer::WriteWave(description);
  ASSERT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  // The RIFF size leaves out its own id and size field, 8 bytes together.
  EXPECT_EQ(U32At(file, 4), file.size() - 8);
  std::vector<std::string> ids;
  // Starts behind the 12-byte RIFF header and steps by the 8-byte chunk header plus the stored
  // size, so one wrong size garbles the ids that follow.
  for (size_t at = 12; at + 8 <= file.size(); at += 8 + U32At(file, at + 4)) {
    ids.emplace_back(file.begin() + at, file.begin() + at + 4);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"data", "smpl", "fmt ", "fact"}));
  // The smpl chunk's 60 bytes are 36 fixed ones and 24 for its single loop. The sum is 131 bytes.
  EXPECT_EQ(file.size(), 12u + 8 + 7 + 8 + 60 + 8 + 16 + 8 + 4);

  // Broken forms: data cut short, and a chunk whose size wraps a 32-bit end onto its start.
  const std::vector<uint8_t> cut = writer::WriteWave(description, writer::Damage::TruncatedData);
  EXPECT_LT(cut.size(), 12u + 8 + 7);
  description.order = {writer::kChunkFmt, writer::kChunkData};
  const std::vector<uint8_t> wrap = writer::WriteWave(description, writer::Damage::WrappingChunkSize);
  const size_t junk = 12 + 8 + 16;
  ASSERT_EQ(std::string(wrap.begin() + junk, wrap.begin() + junk + 4), "junk");
  // The stored size has to be 2^32 - 8: 36 + 8 + size then wraps to 36, and a reader with 32-bit
  // offsets would stay on this chunk forever.
  EXPECT_EQ(static_cast<uint32_t>(junk + 8 + U32At(wrap, junk + 4)), junk);
}

TEST(AudioWriterNXOpusTest, TableAndDataWhereTheHeaderSays) {
  writer::NXOpusDescription description;
  description.frameSizes = {10, 20, 30};
  const std::vector<uint8_t> file = writer::WriteNXOpus(description);
  EXPECT_EQ(std::memcmp(file.data(), "foxn", 4), 0);
  EXPECT_EQ(U32At(file, 0x10), 64u);       // table
  EXPECT_EQ(U32At(file, 0x14), 1u);        // one entry: four offsets
  EXPECT_EQ(U32At(file, 0x18), 64u + 36);  // data
  // The frame sizes add up: 10 + 20 + 30.
  EXPECT_EQ(U32At(file, 0x1C), 60u);
  EXPECT_EQ(file.size(), 64u + 36 + 60);
  EXPECT_EQ(U32At(file, 0x20), 3u * 960);
  const std::vector<uint8_t> outside = writer::WriteNXOpus(description, writer::Damage::TableOutsideFile);
  // Widened to 64 bits so that the table's end cannot wrap and seem to lie inside the file.
  EXPECT_GT(U32At(outside, 0x10) + uint64_t{U32At(outside, 0x14)} * 36, outside.size());
  EXPECT_EQ(U32At(writer::WriteNXOpus(description, writer::Damage::ZeroBitRate), 0x0C), 0u);
}

}  // namespace

}  // namespace audio_writer_test
