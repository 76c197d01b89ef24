// The mixer stand-in as the engine's voices see it in tests: an engine of manual passes with its
// mastering voice on a device of the test's choice, recording, and a voice context filled as the
// back end fills it; plus readers of the recorded calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/audio/engine/audio_impl.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "platform/xaudio2/xaudio2_module.h"
#include "platform/xaudio2/xaudio2_voice.h"

namespace test {

class AudioMixerContext : public ::testing::Test {
 protected:
  void SetUp() override { Open(2, 48000); }
  void TearDown() override { Close(); }

  void Open(uint32_t channels, uint32_t rate) {
    namespace xa = plat::xaudio2;
    Close();
    xa::Environment::Get().Reset();
    xa::Environment::Get().SetDevice(channels, rate);
    xa::Environment::Get().SetManualPasses(true);
    xa::Environment::Get().SetRecording(true);
    const xa::ModuleHandle module = xa::LoadModule(xa::kLibraryName, xa::kLoadFromSystemFolder);
    const auto create = xa::EntryAs<xa::CreateWithVersionInfoProc>(xa::FindEntry(module, xa::kEntryCreateWithVersionInfo));
    ASSERT_EQ(create(&engine, 0, xa::kDefaultProcessor, xa::kSystemVersionWin10), xa::kOk);
    ASSERT_EQ(engine->CreateMasteringVoice(&master, channels, rate, 0, nullptr, nullptr, xa::kCategoryGameEffects),
              xa::kOk);
    context = vrx::audio::VoiceContext{engine, master, rate, channels, false};
  }
  // Every voice must be gone before: the engine takes the mastering voice with it.
  void Close() {
    if (engine != nullptr) engine->Release();
    engine = nullptr;
    master = nullptr;
    plat::xaudio2::Environment::Get().Reset();
  }

  static std::vector<plat::xaudio2::CallRecord> Calls(const char* name, uint64_t voice = 0) {
    std::vector<plat::xaudio2::CallRecord> found;
    for (const plat::xaudio2::CallRecord& call : plat::xaudio2::Environment::Get().GetCalls()) {
      if (std::string(call.call) == name && (voice == 0 || call.voice == voice)) found.push_back(call);
    }
    return found;
  }
  static std::vector<plat::xaudio2::VoiceRecord> Voices(plat::xaudio2::VoiceKind kind) {
    std::vector<plat::xaudio2::VoiceRecord> found;
    for (const plat::xaudio2::VoiceRecord& voice : plat::xaudio2::Environment::Get().GetVoices()) {
      if (voice.kind == kind && plat::xaudio2::Succeeded(voice.result)) found.push_back(voice);
    }
    return found;
  }
  // 32-bit float frames at the device rate.
  plat::xaudio2::WaveFormat FloatFormat(uint16_t channels) const {
    plat::xaudio2::WaveFormat format;
    format.formatTag = plat::xaudio2::kFormatFloat;
    format.channels = channels;
    format.samplesPerSecond = context.sampleRate;
    format.bitsPerSample = 32;
    format.blockAlign = static_cast<uint16_t>(channels * 4);
    format.averageBytesPerSecond = format.samplesPerSecond * format.blockAlign;
    return format;
  }
  // A float source voice playing `value` on every channel for `frames` frames, sending into
  // `target` (the mastering voice for null).
  plat::xaudio2::SourceVoice* ConstantSource(uint16_t channels, float value, uint32_t frames,
                                             plat::xaudio2::Voice* target) {
    namespace xa = plat::xaudio2;
    samples.assign(static_cast<size_t>(frames) * channels, value);
    const xa::WaveFormat format = FloatFormat(channels);
    const xa::SendDescriptor send{0, target};
    const xa::VoiceSends sends{1, &send};
    xa::SourceVoice* voice = nullptr;
    EXPECT_EQ(engine->CreateSourceVoice(&voice, &format, 0, 4.0f, nullptr, target != nullptr ? &sends : nullptr,
                                        nullptr),
              xa::kOk);
    xa::Buffer buffer;
    buffer.audioData = reinterpret_cast<const uint8_t*>(samples.data());
    buffer.audioBytes = static_cast<uint32_t>(samples.size() * sizeof(float));
    EXPECT_EQ(voice->SubmitSourceBuffer(&buffer), xa::kOk);
    EXPECT_EQ(voice->Start(), xa::kOk);
    return voice;
  }

  plat::xaudio2::Engine* engine = nullptr;
  plat::xaudio2::MasteringVoice* master = nullptr;
  vrx::audio::VoiceContext context;
  std::vector<float> samples;
};

}  // namespace test
