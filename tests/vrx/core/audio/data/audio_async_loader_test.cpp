#include "core/audio/data/audio_async_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/audio/data/audio_data_cache.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/voice/audio_sampler_voice.h"
#include "core/thread/vrx_thread.h"
#include "platform/plat_sync.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/audio_writer/audio_writer.h"

namespace audio_async_loader_test {

namespace {

namespace writer = tools::audio;
using vrx::audio::AudioAsyncLoader;
using vrx::audio::SeLoadRequest;

constexpr uint64_t kMiB = 1024 * 1024;

class AudioAsyncLoaderTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.Join(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  static std::vector<uint8_t> Wave(uint64_t dataBytes, writer::Damage damage = writer::Damage::None) {
    writer::WaveDescription description;
    description.data.resize(dataBytes, 0x5A);
    return writer::WriteWave(description, damage);
  }
  int32_t StateOf(const std::string& path) {
    plat::ScopedLock<plat::RecursiveMutex> lock(loader_.GetMutex());
    const SeLoadRequest* request = loader_.FindRequest(path.c_str());
    return request != nullptr ? request->state : -1;
  }

  test::TempDir dir_;
  AudioAsyncLoader loader_;
};

TEST_F(AudioAsyncLoaderTest, RequestsAreQueuedOncePerSoundInATableOfEight) {
  EXPECT_EQ(loader_.RequestLoad("se/a.wav"), vrx::audio::kSeRequestIgnored);  // no table yet
  ASSERT_TRUE(loader_.InitializeLoader(8, 1 * kMiB));
  EXPECT_FALSE(loader_.HasQueuedRequest());
  const std::string ready = Write("ready.wav", Wave(100));
  EXPECT_EQ(loader_.RequestLoad(ready.c_str()), vrx::audio::kSeRequestQueued);
  EXPECT_EQ(loader_.RequestLoad(ready.c_str()), vrx::audio::kSeRequestPending);
  EXPECT_TRUE(loader_.HasQueuedRequest());
  EXPECT_EQ(loader_.LoadNext(), std::filesystem::file_size(ready));
  EXPECT_EQ(StateOf(ready), vrx::audio::kSeLoadReady);
  // A read request waiting to be taken gives the loading thread nothing to do.
  EXPECT_FALSE(loader_.HasQueuedRequest());
  EXPECT_EQ(loader_.RequestLoad(ready.c_str()), vrx::audio::kSeRequestReady);
  // The same sound under another folder or case is the same request.
  EXPECT_EQ(loader_.RequestLoad("voice/READY.at9"), vrx::audio::kSeRequestReady);
  EXPECT_EQ(loader_.RequestLoad(""), vrx::audio::kSeRequestIgnored);
  EXPECT_EQ(loader_.RequestLoad(nullptr), vrx::audio::kSeRequestIgnored);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(loader_.RequestLoad(("se/q" + std::to_string(i) + ".wav").c_str()), vrx::audio::kSeRequestQueued);
  }
  EXPECT_EQ(loader_.RequestLoad("se/ninth.wav"), vrx::audio::kSeRequestFull);

  // A file that cannot be read fails its request; asking again queues it afresh.
  test::OutputCapture capture;
  EXPECT_EQ(loader_.LoadNext(), 0u);
  EXPECT_EQ(StateOf("se/q0.wav"), vrx::audio::kSeLoadFailed);
  EXPECT_NE(capture.StandardOutput().find("ファイル(se/q0.wav) を読み込めませんでした"), std::string::npos)
      << capture.StandardOutput();
  EXPECT_EQ(loader_.RequestLoad("se/q0.wav"), vrx::audio::kSeRequestQueued);
  EXPECT_EQ(StateOf("se/q0.wav"), vrx::audio::kSeLoadQueued);
  // The search starts at the request served last: the renewed one first, then the rest in order.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(loader_.LoadNext(), 0u);
    EXPECT_EQ(StateOf("se/q" + std::to_string(i) + ".wav"), vrx::audio::kSeLoadFailed) << i;
    if (i < 6) {
      EXPECT_EQ(StateOf("se/q" + std::to_string(i + 1) + ".wav"), vrx::audio::kSeLoadQueued) << i;
    }
  }
  EXPECT_EQ(loader_.LoadNext(), 0u);  // nothing queued
}

TEST_F(AudioAsyncLoaderTest, FilesAboveTheCacheCapacityNeverReachTheCache) {
  const uint64_t capacity = 32 * kMiB;
  ASSERT_TRUE(loader_.InitializeLoader(8, capacity));
  vrx::audio::AudioDataCache cache;
  ASSERT_TRUE(cache.Initialize(capacity, 4));
  vrx::audio::AudioSamplerVoice sampler(4, vrx::audio::AudioSamplerVoice::kTypeSe, "se");
  plat::RecursiveMutex voiceLock;

  const std::string huge = Write("huge.wav", Wave(16));
  std::filesystem::resize_file(huge, 33 * kMiB);  // sparse: nothing of it is read
  ASSERT_EQ(loader_.RequestLoad(huge.c_str()), vrx::audio::kSeRequestQueued);
  test::OutputCapture capture;
  EXPECT_EQ(loader_.LoadNext(), 0u);
  EXPECT_NE(capture.StandardOutput().find("ファイル(" + huge +
                                          ") のサイズが大きすぎます(33792KB)。SEキャッシュ容量を確認してください。"),
            std::string::npos)
      << capture.StandardOutput();
  EXPECT_EQ(StateOf(huge), vrx::audio::kSeLoadFailed);
  EXPECT_EQ(loader_.InsertLoaded(huge.c_str(), &cache, &sampler, &voiceLock), vrx::audio::kNoCacheEntry);
  EXPECT_EQ(cache.GetUsed(), 0u);

  // A smaller file is read whole and moved into the cache; its request is gone then.
  const std::string fits = Write("fits.wav", Wave(3 * kMiB));
  ASSERT_EQ(loader_.RequestLoad(fits.c_str()), vrx::audio::kSeRequestQueued);
  EXPECT_EQ(loader_.LoadNext(), std::filesystem::file_size(fits));
  const uint32_t index = loader_.InsertLoaded(fits.c_str(), &cache, &sampler, &voiceLock);
  ASSERT_NE(index, vrx::audio::kNoCacheEntry);
  EXPECT_EQ(cache.GetEntry(index)->dataSize, 3 * kMiB);
  EXPECT_EQ(StateOf(fits), -1);
}

// A file the parsers refuse ends its request failed, with no entry left in the cache.
TEST_F(AudioAsyncLoaderTest, ARefusedFileFailsItsRequest) {
  ASSERT_TRUE(loader_.InitializeLoader(8, 1 * kMiB));
  vrx::audio::AudioDataCache cache;
  ASSERT_TRUE(cache.Initialize(1 * kMiB, 4));
  plat::RecursiveMutex voiceLock;
  const std::string cut = Write("cut.wav", Wave(400, writer::Damage::TruncatedData));
  ASSERT_EQ(loader_.RequestLoad(cut.c_str()), vrx::audio::kSeRequestQueued);
  EXPECT_EQ(loader_.LoadNext(), std::filesystem::file_size(cut));
  EXPECT_EQ(loader_.InsertLoaded(cut.c_str(), &cache, nullptr, &voiceLock), vrx::audio::kNoCacheEntry);
  EXPECT_EQ(StateOf(cut), vrx::audio::kSeLoadFailed);
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(loader_.GetMutex());
    EXPECT_EQ(loader_.FindRequest(cut.c_str())->data, nullptr);
  }
  EXPECT_EQ(cache.Find(cut.c_str()), vrx::audio::kNoCacheEntry);
  EXPECT_EQ(cache.GetUsed(), 0u);
}

// The engine's loading thread body, with the loader and the events it uses in reach.
class LoadingEngine : public vrx::audio::AudioImpl {
 public:
  using AudioImpl::seCache_;
  using AudioImpl::seCommandEvent_;
  using AudioImpl::seLoader_;
  using AudioImpl::seLoadingEvent_;
};

// The engine makes its cache and a loader of eight requests from the configuration; its loading
// thread reads a queued file and wakes the sound-effect command thread.
TEST_F(AudioAsyncLoaderTest, TheLoadingThreadReadsAndWakesTheCommandThread) {
  LoadingEngine engine;
  vrx::audio::Audio::InitParam configuration;
  configuration.cacheCapacity = 1 * kMiB;
  configuration.cacheEntryLimit = 3;
  ASSERT_TRUE(engine.Initialize(&configuration));
  EXPECT_EQ(engine.seCache_->GetCapacity(), 1 * kMiB);
  EXPECT_EQ(engine.seCache_->GetEntryCount(), 3u);
  EXPECT_EQ(engine.seLoader_->GetRequestCount(), vrx::audio::kSeLoadRequestCount);
  const std::string path = Write("tone.wav", Wave(400));
  ASSERT_EQ(engine.seLoader_->RequestLoad(path.c_str()), vrx::audio::kSeRequestQueued);

  vrx::audio::AudioThreadSlot slot;
  vrx::Thread thread;
  vrx::ThreadStartParam param;
  param.body = [&engine, &slot] { engine.RunSeLoadingThread(&slot); };
  ASSERT_TRUE(thread.Start(param));
  EXPECT_TRUE(engine.seCommandEvent_->WaitFor(20000));
  slot.stop.store(1);
  engine.seLoadingEvent_->Set();
  thread.Join();
  {
    plat::ScopedLock<plat::RecursiveMutex> lock(engine.seLoader_->GetMutex());
    ASSERT_NE(engine.seLoader_->FindRequest(path.c_str()), nullptr);
    EXPECT_EQ(engine.seLoader_->FindRequest(path.c_str())->state, vrx::audio::kSeLoadReady);
  }
  engine.Finalize();
}

}  // namespace

}  // namespace audio_async_loader_test
