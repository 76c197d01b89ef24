#include "core/audio/data/audio_data_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/voice/audio_sampler_voice.h"
#include "support/output_capture.h"
#include "tools/audio_writer/audio_writer.h"

namespace audio_data_cache_test {

namespace {

namespace writer = tools::audio;
using vrx::audio::AudioDataCache;
using vrx::audio::AudioSamplerVoice;
using vrx::audio::kNoCacheEntry;

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
const char kNoEntryWarning[] =
    "ファイル(se/new.wav) を読み込むためのキャッシュ管理数が不足しています。SEキャッシュ数を確認してください。";
const char kUnsupported[] = "が開けないか、サポートされていない形式です";

// A 16-bit stereo wave whose data chunk holds `dataBytes` bytes of a pattern.
std::vector<uint8_t> WaveFile(uint64_t dataBytes) {
  writer::WaveDescription description;
  description.data.assign(dataBytes, 0x5A);
  for (size_t i = 0; i < description.data.size() && i < 256; ++i) description.data[i] = static_cast<uint8_t>(i);
  return writer::WriteWave(description);
}

class TestCache : public AudioDataCache {
 public:
  void StartCounterAt(uint32_t value) { useCounter_.store(value); }
  uint32_t Counter() const { return useCounter_.load(); }
};

// A sound-effect sampler that records the names whose tracks it was told to stop.
class RecordingSampler : public AudioSamplerVoice {
 public:
  RecordingSampler() : AudioSamplerVoice(8, kTypeSe, "se") {}
  void StopTracksByName(const vrx::audio::NameRecord& name) override {
    stopped.emplace_back(name.name);
    AudioSamplerVoice::StopTracksByName(name);
  }
  // Track `track` plays the sound, started, in an endless loop when asked.
  void Play(uint32_t track, const char* sound, bool endless) {
    tracks[track].inUse = 1;
    tracks[track].started = 1;
    tracks[track].playLength = endless ? -1 : 1000;
    vrx::audio::SetNameRecord(&tracks[track].name, sound);
  }
  std::vector<std::string> stopped;
};

class AudioDataCacheTest : public ::testing::Test {
 protected:
  // Inserts "se/<name>.wav" holding `dataBytes` bytes of data.
  uint32_t Insert(const std::string& name, uint64_t dataBytes = 1000) {
    const std::vector<uint8_t> file = WaveFile(dataBytes);
    return cache_.Insert(("se/" + name + ".wav").c_str(), file.data(), file.size(), &sampler_);
  }
  uint32_t IndexOf(const char* name) { return cache_.Find((std::string("se/") + name + ".wav").c_str()); }

  TestCache cache_;
  RecordingSampler sampler_;
};

TEST_F(AudioDataCacheTest, InitializeClampsAndInsertCopiesTheDataRange) {
  ASSERT_TRUE(cache_.Initialize(0, 0));
  EXPECT_EQ(cache_.GetCapacity(), 1u);
  EXPECT_EQ(cache_.GetEntryCount(), 1u);
  ASSERT_TRUE(cache_.Initialize(4096, 2));
  const std::vector<uint8_t> file = WaveFile(1000);
  const uint32_t index = cache_.Insert("dir\\Jump.WAV", file.data(), file.size(), &sampler_);
  ASSERT_EQ(index, 0u);
  const vrx::audio::SeCacheEntry& entry = *cache_.GetEntry(index);
  EXPECT_STREQ(entry.name.name, "jump");
  EXPECT_EQ(entry.info.kind, vrx::audio::kAudioFileWave);
  EXPECT_EQ(entry.info.sampleCount, 250u);
  ASSERT_EQ(entry.dataSize, 1000u);
  EXPECT_EQ(cache_.GetUsed(), 1000u);
  // The data chunk's bytes, not the header's.
  EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(entry.data), static_cast<const uint8_t*>(entry.data) + 1000),
            std::vector<uint8_t>(file.end() - 1000, file.end()));
  EXPECT_EQ(cache_.Find("other/jump.at9"), 0u);  // the sound name is what matches
  EXPECT_EQ(cache_.Find(""), kNoCacheEntry);
  EXPECT_EQ(cache_.Find(nullptr), kNoCacheEntry);
}

TEST_F(AudioDataCacheTest, ACachedSoundIsOnlyTouched) {
  ASSERT_TRUE(cache_.Initialize(4096, 2));
  ASSERT_EQ(Insert("a"), 0u);
  const uint32_t firstUse = cache_.GetEntry(0)->lastUse;
  // No bytes at all: parsing them would fail.
  test::OutputCapture capture;
  EXPECT_EQ(cache_.Insert("se/a.wav", nullptr, 0, &sampler_), 0u);
  EXPECT_EQ(capture.StandardOutput(), "");
  EXPECT_GT(cache_.GetEntry(0)->lastUse, firstUse);
  EXPECT_EQ(cache_.GetUsed(), 1000u);
}

TEST_F(AudioDataCacheTest, EvictsTheLeastRecentlyTouchedAlsoAcrossTheCounterWrap) {
  for (const uint32_t start : {0u, 0xFFFFFFFEu}) {
    SCOPED_TRACE(start);
    ASSERT_TRUE(cache_.Initialize(1 * kMiB, 3));
    cache_.StartCounterAt(start);
    ASSERT_NE(Insert("a"), kNoCacheEntry);
    ASSERT_NE(Insert("b"), kNoCacheEntry);
    ASSERT_NE(Insert("c"), kNoCacheEntry);
    cache_.Touch(IndexOf("a"));
    const uint32_t bIndex = IndexOf("b");
    EXPECT_EQ(cache_.ChooseVictim(), bIndex);
    EXPECT_EQ(Insert("d"), bIndex);
    EXPECT_EQ(IndexOf("b"), kNoCacheEntry);
    EXPECT_EQ(sampler_.stopped, std::vector<std::string>{"b"});
    sampler_.stopped.clear();
    EXPECT_EQ(cache_.GetUsed(), 3000u);
  }
}

TEST_F(AudioDataCacheTest, PlayingSoundsGoLastAndEndlessLoopsNever) {
  ASSERT_TRUE(cache_.Initialize(1 * kMiB, 2));
  ASSERT_EQ(Insert("a"), 0u);
  ASSERT_EQ(Insert("b"), 1u);
  // "a" is the older, but a one-shot plays it: "b" goes first.
  sampler_.Play(0, "a", false);
  cache_.RefreshUsage(&sampler_);
  EXPECT_EQ(cache_.GetEntry(0)->playing, 1);
  EXPECT_EQ(cache_.GetEntry(0)->looping, 0);
  EXPECT_EQ(cache_.ChooseVictim(), 1u);
  // With both playing the older goes, and its one-shot stops at once.
  sampler_.Play(1, "b", false);
  cache_.RefreshUsage(&sampler_);
  EXPECT_EQ(Insert("c"), 0u);
  EXPECT_EQ(sampler_.stopped, std::vector<std::string>{"a"});
  EXPECT_EQ(sampler_.tracks[0].inUse, 0);
  EXPECT_EQ(sampler_.tracks[1].inUse, 1);

  // Every entry held by an endless loop: nothing can be evicted, nothing is stopped.
  sampler_.stopped.clear();
  sampler_.Play(2, "b", true);
  sampler_.Play(3, "c", true);
  cache_.RefreshUsage(&sampler_);
  test::OutputCapture capture;
  EXPECT_EQ(Insert("new"), kNoCacheEntry);
  EXPECT_NE(capture.StandardOutput().find(kNoEntryWarning), std::string::npos) << capture.StandardOutput();
  EXPECT_TRUE(sampler_.stopped.empty());
  EXPECT_NE(IndexOf("b"), kNoCacheEntry);
  EXPECT_NE(IndexOf("c"), kNoCacheEntry);
  // A stopped track no longer protects its entry after the next refresh.
  sampler_.tracks[2] = {};
  sampler_.tracks[1] = {};
  cache_.RefreshUsage(&sampler_);
  EXPECT_EQ(cache_.ChooseVictim(), IndexOf("b"));
}

TEST_F(AudioDataCacheTest, SpaceIsMadeByAsManyEvictionsAsNeeded) {
  ASSERT_TRUE(cache_.Initialize(32 * kKiB, 8));
  for (const char* name : {"a", "b", "c"}) ASSERT_NE(Insert(name, 10 * kKiB), kNoCacheEntry);
  sampler_.Play(0, "a", true);  // looping: stays
  cache_.RefreshUsage(&sampler_);
  ASSERT_NE(Insert("big", 20 * kKiB), kNoCacheEntry);
  EXPECT_EQ(sampler_.stopped, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(cache_.GetUsed(), 30 * kKiB);

  // Data of the whole capacity or more is never taken, and no entry is left behind.
  test::OutputCapture capture;
  EXPECT_EQ(Insert("huge", 32 * kKiB), kNoCacheEntry);
  EXPECT_NE(capture.StandardOutput().find("ファイル(se/huge.wav) を読み込むための空き容量が不足しています "
                                          "(必要容量:32KB)。SEキャッシュ容量を確認してください。"),
            std::string::npos)
      << capture.StandardOutput();
  EXPECT_EQ(IndexOf("huge"), kNoCacheEntry);
  EXPECT_EQ(cache_.GetUsed(), 30 * kKiB);
}

// Files the parsers refuse never reach an entry, and nothing is read past their bytes.
TEST_F(AudioDataCacheTest, RefusedFilesLeaveNoEntry) {
  ASSERT_TRUE(cache_.Initialize(1 * kMiB, 4));
  writer::WaveDescription wave;
  wave.data.resize(400);
  writer::NXOpusDescription table;
  table.frameSizes = {100, 200, 300};
  const struct {
    const char* path;
    std::vector<uint8_t> file;
    const char* message;
  } kCases[] = {
      {"se/cut.wav", writer::WriteWave(wave, writer::Damage::TruncatedData), kUnsupported},
      {"se/wrap.wav", writer::WriteWave(wave, writer::Damage::WrappingChunkSize), kUnsupported},
      {"se/cut.at9", writer::WriteAtrac9({}, writer::Damage::TruncatedData), kUnsupported},
      {"se/wrap.at9", writer::WriteAtrac9({}, writer::Damage::WrappingChunkSize), kUnsupported},
      {"se/cut.nxopus", writer::WriteNXOpus(table, writer::Damage::TruncatedData), kUnsupported},
      {"se/table.nxopus", writer::WriteNXOpus(table, writer::Damage::TableOutsideFile), kUnsupported},
      {"se/tone.ogg", writer::WriteWave(wave), kUnsupported},
      {"se/noext", writer::WriteWave(wave), kUnsupported},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    // Exactly the file's bytes, so that a read past them is caught by the sanitizer.
    auto exact = std::make_unique<uint8_t[]>(c.file.size());
    std::copy(c.file.begin(), c.file.end(), exact.get());
    test::OutputCapture capture;
    EXPECT_EQ(cache_.Insert(c.path, exact.get(), c.file.size(), &sampler_), kNoCacheEntry);
    EXPECT_NE(capture.StandardOutput().find(std::string("ファイル(") + c.path + ") " + c.message), std::string::npos)
        << capture.StandardOutput();
    EXPECT_EQ(cache_.Find(c.path), kNoCacheEntry);
  }
  EXPECT_EQ(cache_.GetUsed(), 0u);
  for (uint32_t i = 0; i < cache_.GetEntryCount(); ++i) EXPECT_EQ(cache_.GetEntry(i)->info.kind, 0u);

  // An NXOpus file keeps its seek table with the entry.
  const std::vector<uint8_t> good = writer::WriteNXOpus(table);
  const uint32_t index = cache_.Insert("se/good.nxopus", good.data(), good.size(), &sampler_);
  ASSERT_NE(index, kNoCacheEntry);
  EXPECT_EQ(cache_.GetEntry(index)->seekTable.size, 36u);
  EXPECT_EQ(cache_.GetEntry(index)->dataSize, 600u);
}

}  // namespace

}  // namespace audio_data_cache_test
