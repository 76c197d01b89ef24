/*
 * Checks how the shared audio engine answers queries and drives external output ports, with a fake
 * device and a settable clock standing in for hardware and time. QueryEngine plugs its own
 * QueryTestAudioOut and sampler into the base class, so a test calls the engine and then reads the
 * effect from the fake's arrays, the sampler's tracks or the captured output. Port tests follow a
 * uid from opening through volume and submission to closing. The other tests set the clock or the
 * tracks by hand before they ask for a result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/audio/audio.h"
#include "core/audio/audio_impl.h"
#include "core/audio/audio_out.h"
#include "core/audio/audio_sampler_voice.h"
#include "support/output_capture.h"

namespace audio_impl_query_test {

namespace {

using vrx::audio::ExternalPortFormat;
using vrx::audio::kNoExternalPort;

const char kNoFreePort[] = "外部入力オーディオ出力ポートに空きがありません。";
const char kUidMissing[] = "指定されたUIDの外部入力オーディオ出力ポートが見つかりません。";

// Four device ports that record what the engine asks of them.
class QueryTestAudioOut : public vrx::audio::AudioOut {
 public:
  // Does not look at open[port], so a port that is already taken shows only through IsOpen.
  bool Open(uint32_t port, const ExternalPortFormat&) override {
    if (port >= kPortCount || refuseOpen) return false;
    open[port] = true;
    return true;
  }
  bool IsOpen(uint32_t port) override { return port < kPortCount && open[port]; }
  int32_t Submit(uint32_t port, const void* data, uint64_t bytes) override {
    submitted.push_back({port, data, bytes});
    // A null submission frees the port only when RequestClose came before it. In the other order
    // the port stays open and cannot be handed out again.
    if (data == nullptr && port < kPortCount && closeRequested[port]) open[port] = false;
    return 0;
  }
  void RequestClose(uint32_t port) override {
    if (port < kPortCount) closeRequested[port] = true;
  }
  void SetVolume(uint32_t port, float volume) override {
    if (port < kPortCount) volumes[port] = volume;
  }

  struct Submission {
    uint32_t port;
    const void* data;
    uint64_t bytes;
  };
  bool open[kPortCount] = {};
  bool closeRequested[kPortCount] = {};
  float volumes[kPortCount] = {};
  std::vector<Submission> submitted;
  bool refuseOpen = false;
};

class QueryEngine : public vrx::audio::AudioImpl {
 public:
  // The base class gets addresses of this object's own members, so the pointers are good only
  // while this object lives.
  QueryEngine() : sampler(8, vrx::audio::AudioSamplerVoice::kTypeSe, "sys_se_sampler") {
    audioOut_ = &out;
    seSampler_ = &sampler;
  }
  // The members are destroyed before the base destructor runs, so the base pointers are cleared
  // here to keep it from reaching objects that are already gone.
  ~QueryEngine() override {
    audioOut_ = nullptr;
    seSampler_ = nullptr;
  }
  double StatisticsTime() const override { return now; }
  vrx::audio::CommandRateRecord SeRate() const { return seCommandRate_; }

  QueryTestAudioOut out;
  vrx::audio::AudioSamplerVoice sampler;
  // Tests move this by hand, so no time passes between two engine calls unless a test says so.
  double now = 10.0;
};

TEST(AudioImplQueryTest, ExternalPortsOpenUpToFourWithDistinctUidsAndWarnForClosedOnes) {
  QueryEngine engine;
  test::OutputCapture capture;
  const ExternalPortFormat format{4, 2, 1, 512, 48000};
  std::vector<uint32_t> uids;
  for (int i = 0; i < 4; ++i) uids.push_back(engine.OpenExternalPort(format));
  // Comparing each uid with the ones before it covers all six pairs of the four.
  for (size_t i = 0; i < uids.size(); ++i) {
    EXPECT_NE(uids[i], kNoExternalPort);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(uids[i], uids[j]);
  }
  EXPECT_EQ(engine.OpenExternalPort(format), kNoExternalPort);
  EXPECT_NE(capture.StandardOutput().find(kNoFreePort), std::string::npos);

  engine.CloseExternalPort(uids[1]);
  ASSERT_EQ(engine.out.submitted.size(), 1u);  // the close is carried out at once
  // Ports are handed out in ascending order, so the second uid, uids[1], sits on device port 1.
  EXPECT_EQ(engine.out.submitted[0].port, 1u);
  EXPECT_EQ(engine.out.submitted[0].data, nullptr);
  // The freed device port is used again under a new uid. The old uid must stay dead, or a late
  // caller could reach the new owner's port.
  const uint32_t again = engine.OpenExternalPort(format);
  EXPECT_NE(again, kNoExternalPort);
  EXPECT_NE(again, uids[1]);
  EXPECT_TRUE(engine.out.IsOpen(1));

  const int pcm = 7;
  engine.SubmitExternalPort(again, &pcm, sizeof(pcm));
  EXPECT_EQ(engine.out.submitted.back().port, 1u);
  EXPECT_EQ(engine.out.submitted.back().bytes, sizeof(pcm));

  // Dropping the earlier output makes the count below cover just the three calls that follow.
  capture.Clear();
  const size_t before = engine.out.submitted.size();
  for (const auto& use : std::vector<std::function<void()>>{
           [&] { engine.CloseExternalPort(uids[1]); },
           [&] { engine.SubmitExternalPort(uids[1], &pcm, sizeof(pcm)); },
           [&] { engine.SetExternalPortVolume(kNoExternalPort, 0.0f, 0.0f, 0); }}) {
    use();
  }
  EXPECT_EQ(engine.out.submitted.size(), before);
  size_t warnings = 0;
  // Each search resumes one byte past the last match, so the same warning is not counted twice.
  for (size_t at = capture.StandardOutput().find(kUidMissing); at != std::string::npos;
       at = capture.StandardOutput().find(kUidMissing, at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, 3u);
}

TEST(AudioImplQueryTest, WithoutAudioOutOrAFreeDevicePortNothingOpens) {
  QueryEngine engine;
  const ExternalPortFormat format{4, 2, 0, 512, 44100};
  engine.out.refuseOpen = true;
  EXPECT_EQ(engine.OpenExternalPort(format), kNoExternalPort);
  engine.out.refuseOpen = false;
  // The engine has handed out no uid here, yet it must still refuse: the device's own state counts
  // as well as the engine's table.
  for (bool& open : engine.out.open) open = true;  // another producer holds every device port
  EXPECT_EQ(engine.OpenExternalPort(format), kNoExternalPort);
}

// A fade of one second with the linear curve moves in equal steps; without a fade the target
// holds at the next update.
TEST(AudioImplQueryTest, PortVolumesFadeOverTheSystemSteps) {
  QueryEngine engine;
  const uint32_t uid = engine.OpenExternalPort(ExternalPortFormat{4, 2, 1, 512, 48000});
  ASSERT_NE(uid, kNoExternalPort);
  engine.UpdateExternalPorts(0.1f);
  EXPECT_FLOAT_EQ(engine.out.volumes[0], 1.0f);
  // The fade runs in gain, not in decibels: starting from 1.0, step 1 gives 0.9, step 5 gives 0.5
  // and step 10 gives 0. The gain of -200 dB is about 1e-10, far below the tolerance.
  engine.SetExternalPortVolume(uid, -200.0f, 1.0f, 0);
  for (int step = 1; step <= 10; ++step) {
    engine.UpdateExternalPorts(0.1f);
    EXPECT_NEAR(engine.out.volumes[0], 1.0f - 0.1f * step, 1e-5f) << step;
  }
  // With a fade of 0 the volume jumps from silence to a gain of about 0.501 in a single update.
  engine.SetExternalPortVolume(uid, -6.0f, 0.0f, -1);
  engine.UpdateExternalPorts(0.1f);
  EXPECT_FLOAT_EQ(engine.out.volumes[0], vrx::audio::DecibelsToGain(-6.0f));
}

TEST(AudioImplQueryTest, TheCommandRateSamplesOncePerSecond) {
  QueryEngine engine;
  // The first call samples at time 10.0 and counts from zero, so lastSecond is 5 as well.
  engine.UpdateSeCommandRate(5);
  engine.now = 10.5;
  engine.UpdateSeCommandRate(9);  // within the second: not taken
  EXPECT_EQ(engine.SeRate().executedAtSample, 5u);
  EXPECT_EQ(engine.SeRate().lastSecond, 5u);
  engine.now = 11.0;
  engine.UpdateSeCommandRate(12);
  EXPECT_EQ(engine.SeRate().executedAtSample, 12u);
  // The difference is taken from the last accepted sample: 12 - 5 = 7. The 9 seen at 10.5 leaves
  // no trace.
  EXPECT_EQ(engine.SeRate().lastSecond, 7u);
  EXPECT_DOUBLE_EQ(engine.SeRate().sampleTime, 11.0);
}

TEST(AudioImplQueryTest, PlayIdsListTheStartedTracksUpToTheCapacity) {
  QueryEngine engine;
  // A zero marks an idle track. Tracks 1, 3 and 4 play, and a capacity of two returns the first
  // two in track order, leaving 42 out.
  const uint32_t ids[] = {0, 40, 0, 41, 42};
  for (uint32_t i = 0; i < 5; ++i) {
    engine.sampler.tracks[i].inUse = ids[i] != 0;
    engine.sampler.tracks[i].started = ids[i] != 0;
    engine.sampler.tracks[i].playId = ids[i];
  }
  engine.sampler.tracks[6].inUse = 1;  // set up, not started
  vrx::audio::PlayId out[2] = {};
  EXPECT_EQ(engine.ListPlayIds(out, 2), 2u);
  EXPECT_EQ(out[0], 40u);
  EXPECT_EQ(out[1], 41u);
  EXPECT_EQ(engine.ListPlayIds(nullptr, 2), 0u);
}

}  // namespace

}  // namespace audio_impl_query_test
