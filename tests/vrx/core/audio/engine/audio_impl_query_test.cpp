/*
 * Checks the engine's bookkeeping and queries without a real device or running command threads.
 * QueryEngine plugs a recording audio output and a bare sampler into the engine's own pointers and
 * replaces the statistics clock with a field the tests set. The tests then call the engine
 * directly, fill sampler tracks or queue play commands by hand, and compare the answers with that
 * state. As nothing here executes the queue, a queued play stays pending for the whole test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/out/audio_out.h"
#include "core/audio/voice/audio_sampler_voice.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "support/output_capture.h"

namespace audio_impl_query_test {

namespace {

using vrx::audio::ExternalPortFormat;
using vrx::audio::kNoExternalPort;

// Both warnings are searched for within standard output, so text around them does not matter.
const char kNoFreePort[] = "外部入力オーディオ出力ポートに空きがありません。";
const char kUidMissing[] = "指定されたUIDの外部入力オーディオ出力ポートが見つかりません。";

// Four device ports that record what the engine asks of them.
class QueryTestAudioOut : public vrx::audio::AudioOut {
 public:
  // A port that is already open is not refused here. Ports held by someone else can be noticed
  // through IsOpen alone, while refuseOpen plays a device that turns the request down.
  bool Open(uint32_t port, const ExternalPortFormat&) override {
    if (port >= kPortCount || refuseOpen) return false;
    open[port] = true;
    return true;
  }
  bool IsOpen(uint32_t port) override { return port < kPortCount && open[port]; }
  // Every submission is recorded before anything else happens, the closing one included. A port
  // closes in two steps: RequestClose marks it, and the next submission without data shuts it.
  // Null data on an unmarked port leaves it open.
  int32_t Submit(uint32_t port, const void* data, uint64_t bytes) override {
    submitted.push_back({port, data, bytes});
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
  // The pointers are set in the body because out and sampler are constructed after the base class
  // and have no usable object before that.
  QueryEngine() : sampler(8, vrx::audio::AudioSamplerVoice::kTypeSe, "sys_se_sampler") {
    audioOut_ = &out;
    seSampler_ = &sampler;
  }
  // Members are destroyed before the base destructor runs, so the pointers are cleared first and
  // the base finds null instead of objects that are gone.
  ~QueryEngine() override {
    audioOut_ = nullptr;
    seSampler_ = nullptr;
  }
  // Time stands still at 10.0 until a test moves it, which makes rates and waits exact.
  double StatisticsTime() const override { return now; }
  vrx::audio::CommandRateRecord SeRate() const { return seCommandRate_; }
  using AudioImpl::IdleCommandWaitMilliseconds;

  QueryTestAudioOut out;
  vrx::audio::AudioSamplerVoice sampler;
  double now = 10.0;
};

TEST(AudioImplQueryTest, ExternalPortsOpenUpToFourWithDistinctUidsAndWarnForClosedOnes) {
  QueryEngine engine;
  test::OutputCapture capture;
  const ExternalPortFormat format{4, 2, 1, 512, 48000};
  std::vector<uint32_t> uids;
  // Four openings use up the ports, so the fifth one fails with the warning.
  for (int i = 0; i < 4; ++i) uids.push_back(engine.OpenExternalPort(format));
  for (size_t i = 0; i < uids.size(); ++i) {
    EXPECT_NE(uids[i], kNoExternalPort);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(uids[i], uids[j]);
  }
  EXPECT_EQ(engine.OpenExternalPort(format), kNoExternalPort);
  EXPECT_NE(capture.StandardOutput().find(kNoFreePort), std::string::npos);

  engine.CloseExternalPort(uids[1]);
  ASSERT_EQ(engine.out.submitted.size(), 1u);  // the close is carried out at once
  EXPECT_EQ(engine.out.submitted[0].port, 1u);
  EXPECT_EQ(engine.out.submitted[0].data, nullptr);
  // The freed device port 1 is used again under a new uid. A caller still holding the old uid
  // therefore cannot reach the new stream.
  const uint32_t again = engine.OpenExternalPort(format);
  EXPECT_NE(again, kNoExternalPort);
  EXPECT_NE(again, uids[1]);
  EXPECT_TRUE(engine.out.IsOpen(1));

  const int pcm = 7;
  engine.SubmitExternalPort(again, &pcm, sizeof(pcm));
  EXPECT_EQ(engine.out.submitted.back().port, 1u);
  EXPECT_EQ(engine.out.submitted.back().bytes, sizeof(pcm));

  capture.Clear();
  // The stale uid, used twice, and the empty uid must each warn and leave the device alone, so the
  // number of submissions is noted first.
  const size_t before = engine.out.submitted.size();
  for (const auto& use : std::vector<std::function<void()>>{
           [&] { engine.CloseExternalPort(uids[1]); },
           [&] { engine.SubmitExternalPort(uids[1], &pcm, sizeof(pcm)); },
           [&] { engine.SetExternalPortVolume(kNoExternalPort, 0.0f, 0.0f, 0); }}) {
    use();
  }
  EXPECT_EQ(engine.out.submitted.size(), before);
  size_t warnings = 0;
  // Counts every occurrence by searching on from just behind the last hit; three uses have to give
  // exactly three warnings.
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
  // The refusal is lifted so that the second attempt fails because of the occupied ports and
  // nothing else.
  engine.out.refuseOpen = false;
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
  // A target of -200 dB is a gain of about 1e-10, zero within the tolerance. The fade runs over
  // gain and not over decibels: after five steps of 0.1 s the port stands at 0.5.
  engine.SetExternalPortVolume(uid, -200.0f, 1.0f, 0);
  for (int step = 1; step <= 10; ++step) {
    engine.UpdateExternalPorts(0.1f);
    EXPECT_NEAR(engine.out.volumes[0], 1.0f - 0.1f * step, 1e-5f) << step;
  }
  engine.SetExternalPortVolume(uid, -6.0f, 0.0f, -1);
  // The call alone is not expected to reach the device; the update hands over the new gain, about
  // 0.501 for -6 dB.
  engine.UpdateExternalPorts(0.1f);
  EXPECT_FLOAT_EQ(engine.out.volumes[0], vrx::audio::DecibelsToGain(-6.0f));
}

TEST(AudioImplQueryTest, TheCommandRateSamplesOncePerSecond) {
  QueryEngine engine;
  // The argument is a running total of executed commands, not an increment. The first sample
  // counts from zero, so a total of 5 gives a rate of 5.
  engine.UpdateSeCommandRate(5);
  engine.now = 10.5;
  engine.UpdateSeCommandRate(9);  // within the second: not taken
  EXPECT_EQ(engine.SeRate().executedAtSample, 5u);
  EXPECT_EQ(engine.SeRate().lastSecond, 5u);
  engine.now = 11.0;
  // A full second after the sample at 10.0 the next one is taken: 12 - 5 = 7. The 9 seen at 10.5
  // left no trace, or the result would be 3.
  engine.UpdateSeCommandRate(12);
  EXPECT_EQ(engine.SeRate().executedAtSample, 12u);
  EXPECT_EQ(engine.SeRate().lastSecond, 7u);
  EXPECT_DOUBLE_EQ(engine.SeRate().sampleTime, 11.0);
}

// An idle command thread looks again only when the rate's next sample would change it.
TEST(AudioImplQueryTest, AnIdleCommandThreadWaitsForTheRatesNextSampleOrASecond) {
  QueryEngine engine;
  // With no command run and a rate of zero there is nothing to update, so the full second is
  // waited.
  EXPECT_EQ(engine.IdleCommandWaitMilliseconds(true, 0, 16), 1000u);
  engine.UpdateSeCommandRate(5);  // five in the last second, sampled at 10.0
  // The next sample is due at 11.0. At 10.25 that leaves 750 ms, at 10.9995 half a millisecond,
  // which is raised to the shortest wait of 16, and at 12.0 the sample is overdue and gives 16 as
  // well.
  const struct {
    double now;
    uint32_t wait;
  } cases[] = {{10.0, 1000u}, {10.25, 750u}, {10.9995, 16u}, {12.0, 16u}};
  for (const auto& c : cases) {
    engine.now = c.now;
    EXPECT_EQ(engine.IdleCommandWaitMilliseconds(true, 5, 16), c.wait) << c.now;
  }
  // The music thread's rate is its own, and a longer shortest wait holds.
  EXPECT_EQ(engine.IdleCommandWaitMilliseconds(false, 0, 33), 1000u);
  EXPECT_EQ(engine.IdleCommandWaitMilliseconds(true, 5, 1200), 1200u);
  // The sample that finds no new command brings the rate to zero: nothing left to look for.
  engine.now = 11.0;
  engine.UpdateSeCommandRate(5);
  EXPECT_EQ(engine.SeRate().lastSecond, 0u);
  EXPECT_EQ(engine.IdleCommandWaitMilliseconds(true, 5, 16), 1000u);
  // A command run since the last sample makes the next one count again.
  engine.now = 11.5;
  // The total of 6 differs from the 5 of the sample at 11.0, so the thread must be back at 12.0,
  // which is 500 ms away.
  EXPECT_EQ(engine.IdleCommandWaitMilliseconds(true, 6, 16), 500u);
}

TEST(AudioImplQueryTest, PlayIdsListTheStartedTracksUpToTheCapacity) {
  QueryEngine engine;
  const uint32_t ids[] = {0, 40, 0, 41, 42};
  for (uint32_t i = 0; i < 5; ++i) {
    engine.sampler.tracks[i].inUse = ids[i] != 0;
    engine.sampler.tracks[i].started = ids[i] != 0;
    engine.sampler.tracks[i].playId = ids[i];
  }
  engine.sampler.tracks[6].inUse = 1;  // set up, not started
  vrx::audio::PlayId out[2] = {};
  // Tracks 1 and 3 fill the two places and 42 is left out; the return value is the number of ids
  // written, not of those playing. Without an output array it is zero.
  EXPECT_EQ(engine.ListPlayIds(out, 2), 2u);
  EXPECT_EQ(out[0], 40u);
  EXPECT_EQ(out[1], 41u);
  EXPECT_EQ(engine.ListPlayIds(nullptr, 2), 0u);
}

// A started track of the sound effects, metered as asked, its last meter sample at `level`.
void QueryPlayTrack(QueryEngine& engine, uint32_t track, vrx::audio::PlayId playId, const char* name, uint32_t tag,
                    uint32_t meter, float level) {
  // Writes the track's state directly, with no sound data behind it. Meter kind 0 is unmetered, 1
  // takes the peak and 2 the root mean square, as the level cases use them.
  vrx::audio::SamplerTrack& t = engine.sampler.tracks[track];
  t.inUse = 1;
  t.started = 1;
  t.playId = playId;
  vrx::audio::SetNameRecord(&t.name, name);
  t.tags[0] = tag;
  t.tagCount = 1;
  t.appliedGain = 1.0f;
  engine.sampler.trackStates[track].meterKind = meter;
  engine.sampler.trackStates[track].levels[0] = vrx::audio::TrackLevelSample{0.0, level, 1};
}

// Queues a play without executing it. The command belongs to the engine's queue afterwards;
// callers merely read its key, which is the play id to ask for.
vrx::audio::AudioCommand* QueryQueuePlay(QueryEngine& engine, const char* name, uint32_t tag) {
  vrx::audio::AudioCommand* command = engine.AllocateCommand(true);
  command->group = vrx::audio::kCommandGroupSe;
  command->code = vrx::audio::kCommandPlaySe;
  vrx::audio::PlayParam play;
  play.name = name;
  play.tags[0] = tag;
  play.tagCount = 1;
  play.priority = 3;
  vrx::audio::SetCommandBlock(command, &play, sizeof(play));
  engine.EnqueueCommand(vrx::audio::kCommandGroupSe, command);
  return command;
}

TEST(AudioImplQueryTest, APlayIsPendingWhileQueuedThenPlayingUntilItsTrackEnds) {
  QueryEngine engine;
  const vrx::audio::PlayId id = QueryQueuePlay(engine, "se\\Bell", 9)->key;
  vrx::audio::SePlayInfo info;
  vrx::audio::SePlayDetails details;
  ASSERT_TRUE(engine.QueryPlay(id, &info, &details));
  EXPECT_EQ(info.pending, 1);
  EXPECT_EQ(info.playing, 0);
  EXPECT_STREQ(info.name, "bell");
  EXPECT_EQ(info.priority, 3);
  EXPECT_EQ(info.tags[0], 9u);
  EXPECT_EQ(details.outputVoice, vrx::audio::kNoVoice);
  EXPECT_EQ(details.spatial.farDistance, 50.0f);

  // An id well away from the queued one, so that the answer for the track cannot come from the
  // pending command.
  const vrx::audio::PlayId played = id + 1000;
  QueryPlayTrack(engine, 2, played, "bell", 9, 2, 0.5f);
  engine.sampler.SetOutputVolume(2, 0.5f, 0.0f, 0);
  ASSERT_TRUE(engine.QueryPlay(played, &info, &details));
  EXPECT_EQ(info.playing, 1);
  EXPECT_EQ(info.pending, 0);
  // The track's output volume of 0.5 is reported in decibels: 20 * log10(0.5) = -6.0206.
  EXPECT_NEAR(info.volumeDb, -6.0206f, 1e-3f);
  EXPECT_EQ(details.meterMode, 2u);
  vrx::audio::SeStatus status;
  EXPECT_TRUE(engine.QuerySe(played, &status));
  // The track is still in use, so it is the started flag that decides whether a play counts as
  // playing. The details pointer may be null.
  engine.sampler.tracks[2].started = 0;  // played out
  EXPECT_FALSE(engine.QueryPlay(played, &info, nullptr));
  EXPECT_FALSE(engine.QueryPlay(vrx::audio::kNoPlayId, &info, nullptr));
}

TEST(AudioImplQueryTest, CountingTakesTracksAndQueuedPlaysAsTheSelectorAgrees) {
  QueryEngine engine;
  QueryPlayTrack(engine, 0, 50, "door", 1, 0, 0.0f);
  QueryPlayTrack(engine, 1, 51, "step", 2, 0, 0.0f);
  QueryQueuePlay(engine, "door", 1);
  QueryQueuePlay(engine, "wind", 3);
  // Two tracks and two queued plays make four; without the pending ones two remain.
  EXPECT_EQ(engine.CountSe(nullptr, true), 4u);
  EXPECT_EQ(engine.CountSe(nullptr, false), 2u);
  const vrx::audio::SeSelector none;
  // A selector without a criterion matches no track but lets both queued plays through, whereas a
  // null selector takes everything.
  EXPECT_EQ(engine.CountSe(&none, true), 2u);  // no track, every queued play
  vrx::audio::SeSelector door;
  door.name = "DOOR";
  // One track and one queued play are called door; the comparison ignores case.
  EXPECT_EQ(engine.CountSe(&door, true), 2u);
  vrx::audio::SeSelector tagged;
  tagged.tags[0] = 3;
  tagged.tagCount = 1;
  EXPECT_EQ(engine.CountSe(&tagged, true), 1u);
}

TEST(AudioImplQueryTest, LevelsTakeThePeakOrTheRootMeanSquareOfTheMeteredTracks) {
  struct Case {
    const char* what;
    uint32_t meters[2];
    float levels[2];
    float db;
  };
  // Unmetered tracks are ignored, so the 0.9 in the first case has no effect, and with none
  // metered the floor of -120 dB is returned. With both kinds present the larger result wins, 0.4
  // over 0.2. Two RMS tracks are averaged as squares: sqrt((0.09 + 0.16) / 2) = 0.354, about -9.03
  // dB.
  const Case cases[] = {
      {"one peak track at 0.5", {1, 0}, {0.5f, 0.9f}, -6.0206f},
      {"unmetered tracks only", {0, 0}, {0.5f, 0.5f}, -120.0f},
      {"peak below the RMS", {1, 2}, {0.2f, 0.4f}, 20.0f * std::log10(0.4f)},
      {"two RMS tracks", {2, 2}, {0.3f, 0.4f}, 20.0f * std::log10(std::sqrt((0.09f + 0.16f) / 2.0f))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new engine for each case keeps the tracks of the previous one out of the level.
    QueryEngine engine;
    QueryPlayTrack(engine, 0, 60, "voice", 7, c.meters[0], c.levels[0]);
    QueryPlayTrack(engine, 1, 61, "voice", 7, c.meters[1], c.levels[1]);
    vrx::audio::SeSelector selector;
    selector.tags[0] = 7;
    selector.tagCount = 1;
    EXPECT_NEAR(engine.GetSeLevelDb(selector, 0.0, false), c.db, 1e-3f);
    // The chara's voice level is the level of the sounds tagged with its id.
    EXPECT_NEAR(vrx::audio::LevelToDecibels(engine.GetVoiceLevel(7)), c.db, 1e-3f);
  }
}

}  // namespace

}  // namespace audio_impl_query_test
