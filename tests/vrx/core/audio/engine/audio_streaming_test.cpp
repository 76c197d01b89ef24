#include "core/audio/engine/audio_streaming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/audio_writer/audio_writer.h"

namespace audio_streaming_test {

namespace {

namespace writer = tools::audio;
using vrx::audio::AudioStreaming;
using vrx::audio::StreamBlock;

constexpr uint32_t kMono16 = 2;  // bytes per mono 16-bit sample

// A mono 16-bit wave whose sample i holds the value i (mod 65536), so any sample read back names
// its own position.
std::string WriteCountingWave(const test::TempDir& dir, const char* name, uint32_t samples,
                              const writer::Loop* loop = nullptr, uint32_t sampleRate = 8000) {
  writer::WaveDescription description;
  description.channels = 1;
  description.sampleRate = sampleRate;
  description.data.resize(static_cast<std::size_t>(samples) * kMono16);
  for (uint32_t i = 0; i < samples; ++i) {
    description.data[i * 2] = static_cast<uint8_t>(i);
    description.data[i * 2 + 1] = static_cast<uint8_t>(i >> 8);
  }
  if (loop != nullptr) {
    description.writeSmpl = true;
    description.loops = {*loop};
  }
  const std::vector<uint8_t> file = writer::WriteWave(description);
  const std::string path = dir.Join(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  return path;
}

uint16_t StreamSampleAt(const StreamBlock& block, uint32_t sample) {
  const uint32_t index = sample - block.content.decodeStart;
  return static_cast<uint16_t>(block.data[index * 2] | block.data[index * 2 + 1] << 8);
}

TEST(AudioStreamingTest, OpenRefusesShortFilesAndLoopsWithTheirMessages) {
  test::TempDir dir;
  const writer::Loop loop16384{1000, 1000 + 16384, 0};
  const writer::Loop loop16385{1000, 1000 + 16385, 0};
  const writer::Loop pastEnd{1000, 50000, 0};
  const struct {
    const char* file;
    uint32_t samples;
    const writer::Loop* loop;
    bool opens;
    const char* message;  // a line the log must hold, or null for none
  } kCases[] = {
      {"short.wav", 16383, nullptr, false,
       "ストリームライン(3) ファイル(%s) のサンプル数が少なすぎます (最低 16384サンプル)"},
      {"least.wav", 16384, nullptr, true, nullptr},
      {"loopshort.wav", 40000, &loop16384, false,
       "ストリームライン(3) ファイル(%s) のループ範囲が短すぎです (最短 16384サンプル)"},
      {"loopleast.wav", 40000, &loop16385, true, nullptr},
      {"loopbad.wav", 40000, &pastEnd, false, "ストリームライン(3) ファイル(%s) のループ範囲が不正です"},
      {"tune.ogg", 40000, nullptr, false, "ファイル(%s) が開けないか、サポートされていない形式です"},
  };
  for (const auto& c : kCases) {
    const std::string path = WriteCountingWave(dir, c.file, c.samples, c.loop);
    AudioStreaming line;
    line.SetLineId(3);
    test::OutputCapture capture;
    EXPECT_EQ(line.Open(path.c_str(), 0, 8, 0), c.opens) << c.file;
    EXPECT_EQ(line.IsOpen(), c.opens) << c.file;
    if (c.message != nullptr) {
      char expected[512];
      std::snprintf(expected, sizeof(expected), c.message, path.c_str());
      EXPECT_NE(capture.Debugger().find(expected), std::string::npos) << c.file << "\n" << capture.Debugger();
      EXPECT_EQ(line.BlockCount(), 0u) << c.file;
    }
  }
  AudioStreaming missing;
  test::OutputCapture capture;
  const std::string absent = dir.Join("absent.wav");
  EXPECT_FALSE(missing.Open(absent.c_str(), 0, 8, 0));
  EXPECT_NE(capture.Debugger().find("ファイル(" + absent + ") を読み込めませんでした"), std::string::npos);
}

TEST(AudioStreamingTest, BuffersAreHalfSecondBlocksOfWholePagesAndAtLeastEight) {
  const struct {
    uint32_t bytesPerSecond, seconds;
    uint64_t blockSize;
    uint32_t blockCount;
  } kCases[] = {
      {192000, 8, 98304, 16},  // 48 kHz stereo 16-bit
      {100, 1, 4096, 8},       // a very low rate
      {0, 0, 4096, 8},
      {40000, 1, 8192, 8},     // fewer than 8 half seconds: the time split in eight
  };
  for (const auto& c : kCases) {
    AudioStreaming line;
    ASSERT_TRUE(line.AllocateBuffers(c.bytesPerSecond, c.seconds));
    EXPECT_EQ(line.BlockSize(), c.blockSize) << c.bytesPerSecond;
    EXPECT_EQ(line.BlockCount(), c.blockCount) << c.bytesPerSecond;
    EXPECT_EQ(line.BufferSize(), (c.blockCount + 4) * c.blockSize) << c.bytesPerSecond;
    // Slots follow the ring in the same buffer, each a block long.
    EXPECT_EQ(line.SubmitSlots()[0].data, line.Blocks()[c.blockCount - 1].data + c.blockSize);
    EXPECT_EQ(line.SubmitSlots()[3].capacity, c.blockSize);
  }
  AudioStreaming huge;
  huge.SetLineId(5);
  test::OutputCapture capture;
  EXPECT_FALSE(huge.AllocateBuffers(0xFFFFFFFFu, 0xFFFFFFFFu));
  EXPECT_NE(capture.Debugger().find("ストリームライン(5) バッファを確保できません"), std::string::npos);
  EXPECT_EQ(huge.Blocks(), nullptr);
}

TEST(AudioStreamingTest, OpenSettlesTheLoopAndClampsTheStartAwayFromTheEnds) {
  test::TempDir dir;
  const writer::Loop loop{2000, 30000, 0};
  const std::string plain = WriteCountingWave(dir, "plain.wav", 40000);
  const std::string looped = WriteCountingWave(dir, "looped.wav", 40000, &loop);
  constexpr uint32_t kEndless = vrx::audio::kEndlessLoop;
  const struct {
    const std::string* path;
    int32_t loopMode;
    uint32_t start, expected;
    uint32_t loopStart, loopEnd, loopCount;
  } kCases[] = {
      {&plain, 0, 100, 100, 0, 0, 0},
      {&plain, 0, 36000, 35904, 0, 0, 0},
      {&plain, 0, 90000, 35904, 0, 0, 0},
      {&plain, 2, 0, 0, 0, 40000, kEndless},  // the whole file loops
      {&looped, 0, 31000, 25904, 2000, 30000, kEndless},
      {&looped, 0, 27000, 25904, 2000, 30000, kEndless},
      {&looped, 0, 20000, 20000, 2000, 30000, kEndless},
      {&looped, 1, 31000, 31000, 0, 0, 0},  // mode 1 plays the file once
  };
  for (const auto& c : kCases) {
    AudioStreaming line;
    ASSERT_TRUE(line.Open(c.path->c_str(), c.loopMode, 8, c.start));
    EXPECT_EQ(line.StartOffset(), c.expected) << *c.path << " " << c.start;
    EXPECT_EQ(line.Info().loopStart, c.loopStart) << *c.path << " " << c.loopMode;
    EXPECT_EQ(line.Info().loopEnd, c.loopEnd) << *c.path << " " << c.loopMode;
    EXPECT_EQ(line.Info().loopCount, c.loopCount) << *c.path << " " << c.loopMode;
  }
}

// Reads the whole ring, hands every block to `take` and empties it, until `blocks` were taken.
template <typename Take>
void DrainBlocks(AudioStreaming& line, uint32_t blocks, Take take) {
  uint32_t next = 0;
  for (uint32_t n = 0; n < blocks; ++n) {
    if (line.ReadNextBlock() == 0) return;
    StreamBlock& block = line.Blocks()[next];
    ASSERT_EQ(block.filled, 1);
    take(block);
    block.filled = 0;
    next = (next + 1) % line.BlockCount();
  }
}

TEST(AudioStreamingTest, LoopWrapRestartsBeforeTheLoopStartAndPlaysSampleExact) {
  test::TempDir dir;
  // Three passes of the loop, then the tail to the end.
  const writer::Loop loop{3000, 23000, 3};
  const uint32_t total = 30000;
  const std::string path = WriteCountingWave(dir, "loop3.wav", total, &loop);
  plat::RecursiveMutex mutex;
  AudioStreaming line;
  line.SetLock(&mutex);
  ASSERT_TRUE(line.Open(path.c_str(), 0, 1, 0));
  const uint32_t preroll = line.DecoderPreroll();
  ASSERT_EQ(preroll, 1u);

  std::vector<uint16_t> heard;
  bool sawWrapFollower = false;
  bool previousWrapped = false;
  mutex.Lock();
  DrainBlocks(line, 200, [&](const StreamBlock& block) {
    const auto& c = block.content;
    if (previousWrapped) {
      EXPECT_EQ(c.decodeStart, loop.start - preroll);
      EXPECT_EQ(c.playStart, loop.start);
      EXPECT_EQ(c.justLooped, 1);
      sawWrapFollower = true;
    }
    previousWrapped = c.wrapped != 0;
    EXPECT_EQ(block.content.byteEnd - block.content.byteStart, (c.decodeEnd - c.decodeStart) * kMono16);
    for (uint32_t s = c.playStart; s < c.playEnd; ++s) heard.push_back(StreamSampleAt(block, s));
  });
  EXPECT_TRUE(line.EndReached());
  mutex.Unlock();
  EXPECT_TRUE(sawWrapFollower);

  std::vector<uint16_t> expected;
  for (uint32_t s = 0; s < loop.end; ++s) expected.push_back(static_cast<uint16_t>(s));
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t s = loop.start; s < loop.end; ++s) expected.push_back(static_cast<uint16_t>(s));
  }
  // After the third wrap the loop is spent: from its start on to the end of the file.
  for (uint32_t s = loop.start; s < total; ++s) expected.push_back(static_cast<uint16_t>(s));
  ASSERT_EQ(heard.size(), expected.size());
  EXPECT_TRUE(heard == expected);
}

TEST(AudioStreamingTest, ReadErrorEndsTheStreamAfterTheFilledBlocks) {
  test::TempDir dir;
  const std::string path = WriteCountingWave(dir, "cut.wav", 60000);
  AudioStreaming line;
  ASSERT_TRUE(line.Open(path.c_str(), 0, 1, 0));
  ASSERT_GT(line.ReadNextBlock(), 0u);
  // The file loses its tail while it plays, past what the file stream has buffered.
  std::filesystem::resize_file(path, 44 + 40000 * kMono16);
  uint32_t oldest = 0;
  uint32_t next = 1;
  uint32_t lastPlayEnd = 0;
  for (int i = 0; i < 100; ++i) {
    if (line.FilledCount() == line.BlockCount()) {  // the voice takes the oldest block
      line.Blocks()[oldest].filled = 0;
      oldest = (oldest + 1) % line.BlockCount();
    }
    if (line.ReadNextBlock() == 0) break;
    lastPlayEnd = line.Blocks()[next].content.playEnd;
    next = (next + 1) % line.BlockCount();
  }
  EXPECT_TRUE(line.EndReached());
  EXPECT_LE(lastPlayEnd, 40000u);
  EXPECT_GT(lastPlayEnd, 30000u);
  // What was read stays for the voice; the failed block carries the end mark; nothing more is read.
  EXPECT_EQ(line.FilledCount(), line.BlockCount() - 1);
  EXPECT_EQ(line.Blocks()[next].filled, 0);
  EXPECT_EQ(line.Blocks()[next].content.lastBlock, 1);
  EXPECT_EQ(line.ReadNextBlock(), 0u);
}

TEST(AudioStreamingTest, ReadinessAndPlayPositionFollowTheSubmittedSlots) {
  test::TempDir dir;
  const writer::Loop loop{2000, 30000, 0};
  const std::string path = WriteCountingWave(dir, "pos.wav", 40000, &loop);
  AudioStreaming line;
  ASSERT_TRUE(line.Open(path.c_str(), 0, 1, 100));
  for (uint32_t i = 0; i < 4; ++i) ASSERT_GT(line.ReadNextBlock(), 0u);
  EXPECT_FALSE(line.IsReady());  // still pre-filling
  line.ClearPrefillPending();
  EXPECT_FALSE(line.IsReady());  // nothing submitted yet
  line.CountSubmitted();
  EXPECT_TRUE(line.IsReady());

  vrx::audio::StreamPlayPosition position;
  EXPECT_FALSE(line.GetPlayPosition(&position, 0));  // no slot holds data
  vrx::audio::StreamSubmitSlot& slot = line.SubmitSlots()[0];
  slot.used = 1;
  slot.content.playStart = 100;
  slot.content.playEnd = 2100;
  slot.content.loopsDone = 1;
  slot.startPlayed = 29500;
  // While every slot is still ahead the earliest one counts; inside a slot the rest is what is
  // left of it. The position takes back the loop length once per loop done.
  ASSERT_TRUE(line.GetPlayPosition(&position, 29000));
  EXPECT_EQ(position.position, 100u + 29000u - 28000u);
  ASSERT_TRUE(line.GetPlayPosition(&position, 30000));
  EXPECT_EQ(position.position, 100u + 30000u - 28000u);
  EXPECT_EQ(position.loopsDone, 1u);
  const float slots = static_cast<float>(line.BlockCount() + 4);
  EXPECT_FLOAT_EQ(position.fill, (4.0f + 0.75f) / slots);
  EXPECT_FALSE(line.GetPlayPosition(&position, 40000));  // past every slot

  vrx::audio::StreamFileInfo info;
  ASSERT_TRUE(line.GetInfo(&info));
  EXPECT_STREQ(info.name.name, "pos");
  line.Close();
  EXPECT_FALSE(line.GetInfo(&info));
  EXPECT_FALSE(line.IsReady());
}

}  // namespace

}  // namespace audio_streaming_test
