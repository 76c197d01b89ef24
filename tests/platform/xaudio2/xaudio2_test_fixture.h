// The mixer stand-in for its own tests: an engine of manual passes made through the library's
// entry point, with its mastering voice, on a fresh environment that records; signal builders;
// and a callback that logs what it hears with the thread it heard it on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_sync.h"
#include "platform/plat_thread.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "platform/xaudio2/xaudio2_module.h"

namespace test {

// Logs every callback as text ("end:<context>", "pass-end", ...) with the thread it came on,
// and signals a waiter on each buffer end.
class CallbackLog : public plat::xaudio2::VoiceCallback, public plat::xaudio2::EngineCallback {
 public:
  void OnProcessingPassStart() override { Add("pass-start"); }
  void OnProcessingPassEnd() override { Add("pass-end"); }
  void OnCriticalError(plat::xaudio2::Result error) override { Add("critical:" + std::to_string(error)); }
  void OnVoiceProcessingPassStart(uint32_t) override {}
  void OnVoiceProcessingPassEnd() override {}
  void OnStreamEnd() override { Add("stream-end"); }
  void OnBufferStart(void* context) override { Add("start:" + Name(context)); }
  void OnBufferEnd(void* context) override {
    Add("end:" + Name(context));
    ended_.Set();
  }
  void OnLoopEnd(void* context) override { Add("loop:" + Name(context)); }
  void OnVoiceError(void*, plat::xaudio2::Result) override { Add("error"); }

  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  size_t Count(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t count = 0;
    for (const std::string& seen : events_) count += seen == event ? 1 : 0;
    return count;
  }
  std::vector<uint32_t> Threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    threads_.clear();
  }
  // Waits for a buffer end, at most `milliseconds`.
  bool WaitForBufferEnd(uint32_t milliseconds) { return ended_.WaitFor(milliseconds); }

 private:
  static std::string Name(void* context) { return context != nullptr ? static_cast<const char*>(context) : "null"; }
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
    threads_.push_back(plat::GetCurrentThreadId());
  }

  std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<uint32_t> threads_;
  plat::Event ended_{false, false};
};

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::xaudio2::Environment::Get().Reset();
    plat::xaudio2::Environment::Get().SetManualPasses(true);
    plat::xaudio2::Environment::Get().SetRecording(true);
    ASSERT_EQ(MakeEngine(&engine_), plat::xaudio2::kOk);
    ASSERT_EQ(engine_->CreateMasteringVoice(&master_, 2, 48000, 0, nullptr, nullptr,
                                            plat::xaudio2::kCategoryGameEffects),
              plat::xaudio2::kOk);
  }
  void TearDown() override {
    if (engine_ != nullptr) engine_->Release();
    EXPECT_EQ(plat::xaudio2::Environment::Get().GetLiveEngineCount(), 0u);
    plat::xaudio2::Environment::Get().Reset();
  }


 public:
  // Through the library, as the engine's back end finds it.
  static plat::xaudio2::Result MakeEngine(plat::xaudio2::Engine** engine) {
    using namespace plat::xaudio2;
    const ModuleHandle module = LoadModule(kLibraryName, kLoadFromSystemFolder);
    if (module == 0) return kErrorNotFound;
    const auto create = EntryAs<CreateWithVersionInfoProc>(FindEntry(module, kEntryCreateWithVersionInfo));
    if (create == nullptr) return kErrorNotFound;
    return create(engine, 0, kDefaultProcessor, kSystemVersionWin10);
  }

  static plat::xaudio2::WaveFormat Pcm16(uint16_t channels, uint32_t rate) {
    plat::xaudio2::WaveFormat format;
    format.formatTag = plat::xaudio2::kFormatPcm;
    format.channels = channels;
    format.samplesPerSecond = rate;
    format.bitsPerSample = 16;
    format.blockAlign = static_cast<uint16_t>(channels * 2);
    format.averageBytesPerSecond = rate * format.blockAlign;
    return format;
  }

  static plat::xaudio2::WaveFormat Float32(uint16_t channels, uint32_t rate) {
    plat::xaudio2::WaveFormat format = Pcm16(channels, rate);
    format.formatTag = plat::xaudio2::kFormatFloat;
    format.bitsPerSample = 32;
    format.blockAlign = static_cast<uint16_t>(channels * 4);
    format.averageBytesPerSecond = rate * format.blockAlign;
    return format;
  }

  // Interleaved float frames of a square wave: +amplitude and -amplitude in turn every
  // `halfPeriod` frames, on every channel.
  static std::vector<float> Square(uint32_t frames, uint16_t channels, float amplitude, uint32_t halfPeriod = 24) {
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (uint32_t frame = 0; frame < frames; ++frame) {
      const float value = (frame / halfPeriod) % 2 == 0 ? amplitude : -amplitude;
      for (uint16_t channel = 0; channel < channels; ++channel) samples[static_cast<size_t>(frame) * channels + channel] = value;
    }
    return samples;
  }

  // A buffer over `bytes`, playing all of it.
  static plat::xaudio2::Buffer Whole(const void* data, size_t bytes, void* context = nullptr, uint32_t flags = 0) {
    plat::xaudio2::Buffer buffer;
    buffer.audioData = static_cast<const uint8_t*>(data);
    buffer.audioBytes = static_cast<uint32_t>(bytes);
    buffer.context = context;
    buffer.flags = flags;
    return buffer;
  }

  static plat::xaudio2::Result Submit(plat::xaudio2::SourceVoice* voice, const plat::xaudio2::Buffer& buffer) {
    return voice->SubmitSourceBuffer(&buffer);
  }

  // Makes `effect` the voice's one effect, enabled, at `channels`.
  static plat::xaudio2::Result SetOneEffect(plat::xaudio2::Voice* voice, plat::xaudio2::Xapo* effect,
                                            uint32_t channels) {
    const plat::xaudio2::EffectDescriptor descriptor{effect, true, channels};
    const plat::xaudio2::EffectChain chain{1, &descriptor};
    return voice->SetEffectChain(&chain);
  }

 protected:
  // A float source voice into the mastering voice with the log as its callback.
  plat::xaudio2::SourceVoice* FloatSource(uint16_t channels, CallbackLog* log = nullptr, uint32_t rate = 48000) {
    const plat::xaudio2::WaveFormat format = Float32(channels, rate);
    plat::xaudio2::SourceVoice* voice = nullptr;
    EXPECT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, 4.0f, log, nullptr, nullptr), plat::xaudio2::kOk);
    return voice;
  }

  static plat::xaudio2::VoiceState State(plat::xaudio2::SourceVoice* voice) {
    plat::xaudio2::VoiceState state;
    voice->GetState(&state);
    return state;
  }

  plat::xaudio2::Engine* engine_ = nullptr;
  plat::xaudio2::MasteringVoice* master_ = nullptr;
};

}  // namespace test
