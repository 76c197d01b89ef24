// The engine's back end on the mixer stand-in for tests: the application's audibility in the
// test's hands, the order its threads stop in recorded, and a fixture that brings the device and
// the system voices up on the test's own thread with manual passes and an injected clock.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/audio/out/audio_impl_xaudio2.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "platform/plat_clock.h"
#include "platform/xaudio2/xaudio2_environment.h"

namespace test {

inline std::atomic<uint64_t> g_backEndClock{1'000'000'000};
inline uint64_t BackEndClock() { return g_backEndClock.load(); }

// The back end with the application's audibility in the test's hands, recording the order its
// threads stop in.
class TestBackEnd : public vrx::audio::AudioImpl_XAudio2 {
 public:
  using vrx::audio::AudioImpl::seCache_;
  using vrx::audio::AudioImpl::seLoader_;
  bool IsApplicationAudible() const override { return audible.load(); }
  std::atomic<bool> audible{true};
  std::vector<int32_t> stopped;

 protected:
  void OnThreadStopped(int32_t type) override { stopped.push_back(type); }
};

class AudioBackEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::xaudio2::Environment::Get().Reset();
    plat::xaudio2::Environment::Get().SetManualPasses(true);
    plat::xaudio2::Environment::Get().SetRecording(true);
  }
  void TearDown() override {
    plat::SetPerformanceCounterSourceForTests(nullptr);
    plat::xaudio2::Environment::Get().Reset();
  }
  // The device and the system voices as the system thread makes them, on this thread, with the
  // clock in the test's hands.
  void StartDevice(TestBackEnd& backEnd) {
    plat::SetPerformanceCounterSourceForTests(&BackEndClock);
    ASSERT_TRUE(backEnd.vrx::audio::AudioImpl::Initialize(&configuration));
    ASSERT_TRUE(backEnd.CreateEngine());
    backEnd.RunSystemStep();
  }
  static void StopDevice(TestBackEnd& backEnd) {
    backEnd.ShutdownEngine();
    backEnd.vrx::audio::AudioImpl::Finalize();
  }
  static void Advance(double seconds) { g_backEndClock += static_cast<uint64_t>(seconds * 1e9); }
  static int32_t RunPortCommand(TestBackEnd& backEnd, bool mute, uint32_t port) {
    vrx::audio::AudioCommand* command = backEnd.AllocateCommand(false);
    vrx::audio::SetCommandBlock(command, &port, sizeof(port));
    const int32_t result = mute ? backEnd.MutePadSpeaker(*command) : backEnd.SetPadSpeaker(*command);
    backEnd.FreeCommand(command);
    return result;
  }

  vrx::audio::Audio::InitParam configuration;
};

}  // namespace test
