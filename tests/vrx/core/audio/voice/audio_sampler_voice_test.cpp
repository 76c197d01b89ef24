/*
 * Checks the sampler's track logic without an audio engine: fades, pauses, envelopes, pitch, names
 * and level history. A subclass logs the immediate stop, pause and resume calls, then lets the
 * base class do the work. Tests fill track slots by hand, move time with Tick and compare gains,
 * flags and the call log. Play positions do not move by themselves, so a test that needs an
 * envelope sets them before the tick.
 */
#include "core/audio/voice/audio_sampler_voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/audio/engine/audio_impl.h"

namespace audio_sampler_voice_test {
namespace {

using vrx::audio::AudioSamplerVoice;
using vrx::audio::SamplerTrack;

// A sampler whose back end records its calls and applies the back end's rules for ending tracks
// when it applies its outputs; track levels come from the test.
class RecordingSampler : public AudioSamplerVoice {
 public:
  explicit RecordingSampler(uint32_t ports, vrx::audio::VoiceContext* context = nullptr)
      : AudioSamplerVoice(context, ports, kTypeSe, "sys_se_sampler") {}

  // The call is logged before the base class sees it, so calls for ports without a track show up
  // too.
  void StopTrackImmediate(uint32_t track) override {
    calls.push_back("stop:" + std::to_string(track));
    AudioSamplerVoice::StopTrackImmediate(track);
  }
  bool PauseTrackImmediate(uint32_t track) override {
    calls.push_back("pause:" + std::to_string(track));
    return AudioSamplerVoice::PauseTrackImmediate(track);
  }
  bool ResumeTrackImmediate(uint32_t track) override {
    calls.push_back("resume:" + std::to_string(track));
    return AudioSamplerVoice::ResumeTrackImmediate(track);
  }
  // Stands in for a meter: an update of a metered track stores whatever level the test has put
  // here.
  float GetTrackLevel(uint32_t) override { return nextLevel; }
  // Stop is asked before pause, so a track due for both is stopped. The pause goes through
  // PauseTrack with no fade, which in turn calls PauseTrackImmediate and so appears in the log.
  bool ApplyOutputMatrix(uint32_t, bool) override {
    for (uint32_t i = 0; i < trackCount; ++i) {
      if (IsStopDue(i)) {
        StopTrackImmediate(i);
      } else if (IsPauseDue(i)) {
        PauseTrack(i, 0.0f, 0, false);
      }
    }
    return true;
  }
  // The update comes first so that a fade ending in this tick stops or pauses its track in the
  // same tick, not the next one.
  void Tick(float dt) {
    Update(dt, false);
    ApplyOutputs(true);
  }
  // A track playing a 48000 Hz sound of `length` frames.
  SamplerTrack& Play(uint32_t track, int64_t length = -1) {
    // Fills in what a back end would set up. The sample rate matters: envelopes turn their times
    // into frames with it. A length of -1 means that the track has no end.
    SamplerTrack& t = tracks[track];
    t.inUse = 1;
    t.sampleRate = 48000;
    t.channels = 2;
    t.playLength = length;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(StartTrack(track, false));
    return t;
  }

  std::vector<std::string> calls;
  float nextLevel = 0.0f;
};

TEST(AudioSamplerVoice, TracksAreCappedAt256AndStopAllWalksEveryPort) {
  RecordingSampler sampler(300);
  EXPECT_EQ(sampler.trackCount, 256u);
  EXPECT_EQ(sampler.trackStateCount, 256u);
  EXPECT_EQ(sampler.tracks[255].index, 255);
  EXPECT_EQ(sampler.kind, vrx::audio::kVoiceKindSampler);
  sampler.Play(3);
  // The walk covers the 300 ports asked for, not the 256 tracks, so StopTrackImmediate has to
  // accept indexes that have no track. A slot that is cleared keeps its own index.
  sampler.StopAllTracks();
  ASSERT_EQ(sampler.calls.size(), 300u);
  EXPECT_EQ(sampler.calls.back(), "stop:299");
  EXPECT_EQ(sampler.tracks[3].inUse, 0);
  EXPECT_EQ(sampler.tracks[3].index, 3);
  EXPECT_FALSE(sampler.StartTrack(256, false));
  EXPECT_FALSE(sampler.PauseTrack(256, 1.0f, 0, false));
  EXPECT_FALSE(sampler.SetTrackEnvelope(300, vrx::audio::Envelope{}));
}

TEST(AudioSamplerVoice, AStopFadeKeepsTheTrackWhileItsLevelFalls) {
  RecordingSampler sampler(4);
  sampler.Play(1);
  // Each tick of 0.125 s is a quarter of the 0.5 s fade, leaving 0.75, 0.5 and 0.25. The fourth
  // tick reaches 0 and only then is the track stopped. These step sizes are exact in binary, so
  // the fade ends on that tick without rounding.
  EXPECT_TRUE(sampler.StopTrack(1, 0.5f, 0));
  for (int step = 1; step <= 3; ++step) {
    sampler.Tick(0.125f);
    SCOPED_TRACE(step);
    EXPECT_EQ(sampler.tracks[1].inUse, 1);
    EXPECT_FLOAT_EQ(sampler.ComputeTrackGain(1), 1.0f - 0.25f * static_cast<float>(step));
  }
  sampler.Tick(0.125f);
  EXPECT_EQ(sampler.tracks[1].inUse, 0);
  EXPECT_EQ(sampler.calls, std::vector<std::string>{"stop:1"});
  EXPECT_DOUBLE_EQ(sampler.tracks[1].stopTime, sampler.clock);

  sampler.Play(2);
  // A fade of no length stops the track inside the call, without waiting for a tick.
  EXPECT_TRUE(sampler.StopTrack(2, 0.0f, 0));
  EXPECT_EQ(sampler.tracks[2].inUse, 0);
}

TEST(AudioSamplerVoice, ReleaseStopsAtOnceWithoutEnvelopeAndFadesWithOne) {
  RecordingSampler sampler(4);
  EXPECT_FALSE(sampler.ReleaseTrack(0));  // not started
  sampler.Play(0);
  EXPECT_TRUE(sampler.ReleaseTrack(0));
  EXPECT_EQ(sampler.tracks[0].inUse, 0);

  SamplerTrack& track = sampler.tracks[1];
  // The envelope is put into the slot before Play because StartTrack takes it up from there. The
  // first two phases take no time, the level then holds at 0.8, and the release lasts 0.2 s.
  track.envelope = vrx::audio::Envelope{1, 0.0f, 1.0f, 0.0f, 0.8f, 0.2f};
  sampler.Play(1);
  track.position = 48000;
  sampler.Tick(0.01f);
  EXPECT_FLOAT_EQ(sampler.ComputeTrackGain(1), 0.8f);
  EXPECT_TRUE(sampler.ReleaseTrack(1));
  EXPECT_EQ(sampler.trackStates[1].envelope.phase, vrx::audio::kEnvelopeRelease);
  // This flag turns a finished release into a stop; the track itself has no end that would do so.
  EXPECT_EQ(track.stopOnFadeEnd, 1);
  // 9600 frames with easing 2: a quarter of the level is left half-way.
  track.position += 4800;
  sampler.Tick(0.1f);
  EXPECT_NEAR(sampler.ComputeTrackGain(1), 0.2f, 1e-5f);
  EXPECT_EQ(track.inUse, 1);
  track.position += 4800;
  sampler.Tick(0.1f);
  EXPECT_EQ(track.inUse, 0);
  EXPECT_EQ(sampler.calls.back(), "stop:1");
}

TEST(AudioSamplerVoice, AKeepRunningPauseSilencesUntilPauseSilencedTracks) {
  RecordingSampler sampler(2);
  sampler.Play(0);
  sampler.Play(1);
  // The last argument chooses what happens at the end of the fade: with true the track runs on
  // unheard, with false it is really paused.
  EXPECT_TRUE(sampler.PauseTrack(0, 1.0f, 0, true));
  EXPECT_TRUE(sampler.PauseTrack(1, 1.0f, 0, false));
  // Seven ticks make 0.875 s of the 1 s fade, so no track is silent yet; the eighth completes it.
  for (int i = 0; i < 7; ++i) sampler.Tick(0.125f);
  EXPECT_FALSE(sampler.AnySilencedByPause());
  sampler.Tick(0.125f);
  EXPECT_EQ(sampler.ComputeTrackGain(0), 0.0f);
  EXPECT_TRUE(sampler.IsSilencedByPause(0));
  EXPECT_EQ(sampler.tracks[0].paused, 0);
  EXPECT_EQ(sampler.tracks[1].paused, 1);  // paused by the back end as its fade ended
  EXPECT_EQ(sampler.calls, std::vector<std::string>{"pause:1"});
  EXPECT_TRUE(sampler.AnySilencedByPause());
  sampler.PauseSilencedTracks();
  EXPECT_EQ(sampler.tracks[0].paused, 1);
  // Once paused for real, the track no longer counts as merely silenced, so a second sweep would
  // find nothing to do.
  EXPECT_FALSE(sampler.AnySilencedByPause());
  EXPECT_EQ(sampler.calls.back(), "pause:0");
}

TEST(AudioSamplerVoice, AResumeRestartsAtOnceAndRaisesTheLevelFromSilence) {
  RecordingSampler sampler(1);
  sampler.Play(0);
  // With no fade the pause takes effect inside the call and leaves the pause level at 0, the level
  // from which the resume below has to climb.
  EXPECT_TRUE(sampler.PauseTrack(0, 0.0f, 0, false));
  EXPECT_EQ(sampler.tracks[0].paused, 1);
  EXPECT_FALSE(sampler.PauseTrack(0, 0.0f, 0, false));  // paused already
  sampler.calls.clear();
  // The voice has to run again before its level rises, so the resume reaches the back end at once
  // while the gain takes 0.5 s: 0.5 after the first tick, 1.0 after the second.
  EXPECT_TRUE(sampler.ResumeTrack(0, 0.5f, 0));
  EXPECT_EQ(sampler.calls, std::vector<std::string>{"resume:0"});
  EXPECT_EQ(sampler.tracks[0].paused, 0);
  EXPECT_EQ(sampler.tracks[0].pauseLevel.current, 0.0f);
  sampler.Tick(0.25f);
  EXPECT_FLOAT_EQ(sampler.ComputeTrackGain(0), 0.5f);
  sampler.Tick(0.25f);
  EXPECT_FLOAT_EQ(sampler.ComputeTrackGain(0), 1.0f);
  // Resuming a track that is already playing is accepted, and with no fade it sets the level
  // straight to 1.
  EXPECT_TRUE(sampler.ResumeTrack(0, 0.0f, 0));
  EXPECT_EQ(sampler.tracks[0].pauseLevel.current, 1.0f);
}

TEST(AudioSamplerVoice, PitchNeedsAContextAndIsClampedWhenApplied) {
  RecordingSampler contextless(1);
  EXPECT_FALSE(contextless.SetTrackPitch(0, 2.0f, 0.0f, 0));
  vrx::audio::VoiceContext context;
  RecordingSampler sampler(2, &context);
  EXPECT_FALSE(sampler.SetTrackPitch(2, 2.0f, 0.0f, 0));
  const struct {
    float ratio;
    float applied;
  } cases[] = {{2.0f, 2.0f}, {8.0f, 4.0f}, {0.01f, 0.0625f}, {0.5f, 0.5f}};
  // The applied ratio is held between 0.0625 and 4, so 8 becomes 4 and 0.01 becomes 0.0625. The
  // last case matters beyond the loop: it leaves the pitch at 0.5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    EXPECT_TRUE(sampler.SetTrackPitch(1, c.ratio, 0.0f, 0));
    EXPECT_FLOAT_EQ(sampler.ComputeTrackFrequencyRatio(1), c.applied);
  }
  // The fade starts from that 0.5, so half-way to 1.5 it stands at 1.0.
  sampler.SetTrackPitch(1, 1.5f, 1.0f, 0);
  sampler.Tick(0.5f);
  EXPECT_FLOAT_EQ(sampler.tracks[1].pitch.current, 1.0f);
}

TEST(AudioSamplerVoice, AnEnvelopeSetOnAStartedTrackStartsAtItsPosition) {
  RecordingSampler sampler(1);
  SamplerTrack& track = sampler.Play(0, 96000);
  track.position = 2400;
  vrx::audio::Envelope envelope{1, 0.1f, 1.0f, 0.2f, 0.5f, 0.5f};
  EXPECT_TRUE(sampler.SetTrackEnvelope(0, envelope));
  EXPECT_EQ(sampler.trackStates[0].envelope.phase, vrx::audio::kEnvelopeAttack);
  // The attack of 0.1 s is 4800 frames, so position 2400 is half-way up. The gain is right without
  // a tick, as setting the envelope already evaluates it.
  EXPECT_FLOAT_EQ(sampler.ComputeTrackGain(0), 0.5f);
  // The release is counted back from the end of the sound: 0.5 s is 24000 frames, so it begins at
  // 72000. Position 84000 is half-way, where a quarter of the held level 0.5 is left, 0.125.
  track.position = 84000;
  sampler.Tick(0.01f);
  EXPECT_NEAR(sampler.ComputeTrackGain(0), 0.125f, 1e-5f);
  track.position = 96000;
  sampler.Tick(0.01f);
  EXPECT_EQ(track.inUse, 0);  // the finished envelope stops the track
}

TEST(AudioSamplerVoice, StopByNameMatchesHashAndText) {
  RecordingSampler sampler(3);
  vrx::audio::SetNameRecord(&sampler.Play(0).name, "door");
  vrx::audio::SetNameRecord(&sampler.Play(1).name, "DOOR");
  vrx::audio::SetNameRecord(&sampler.Play(2).name, "doors");
  vrx::audio::NameRecord door;
  vrx::audio::SetNameRecord(&door, "door");
  // "DOOR" is stopped along with "door", since names are compared without regard to case; "doors"
  // is a different name and plays on.
  sampler.StopTracksByName(door);
  EXPECT_EQ(sampler.calls, (std::vector<std::string>{"stop:0", "stop:1"}));
  EXPECT_EQ(sampler.tracks[2].inUse, 1);
}

TEST(AudioSamplerVoice, TheLevelWindowKeepsTheNewestEntry) {
  RecordingSampler sampler(1);
  SamplerTrack& track = sampler.Play(0);
  // Written by hand here; it is the factor that separates the raw level from the one heard.
  track.appliedGain = 0.5f;
  EXPECT_EQ(sampler.GetTrackLevelOverWindow(0, 1.0, true), 0.0f);  // no meter
  sampler.trackStates[0].meterKind = 1;
  const float levels[] = {0.8f, 0.2f, 0.4f};
  for (float level : levels) {
    sampler.nextLevel = level;
    sampler.Tick(0.5f);  // samples at 0.5, 1.0 and 1.5 s
  }
  const struct {
    uint32_t kind;
    double window;
    bool raw;
    float level;
  } cases[] = {
      {1, 0.6, true, 0.4f},  {1, 0.6, false, 0.2f}, {1, 10.0, true, 0.8f},
      {2, 0.6, true, std::sqrt((0.2f * 0.2f + 0.4f * 0.4f) / 2.0f)},
      {3, 10.0, true, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.window);
    // The kind only decides how the stored samples are combined. With the clock at 1.5 s, a window
    // of 0.6 s holds 0.2 and 0.4: kind 1 takes the larger, kind 2 the root of the mean square, and
    // an unknown kind gives 0. Without `raw` the result is multiplied by the applied gain, 0.4 *
    // 0.5 = 0.2.
    sampler.trackStates[0].meterKind = c.kind;
    EXPECT_NEAR(sampler.GetTrackLevelOverWindow(0, c.window, c.raw), c.level, 1e-6f);
  }
  // The clock runs on without samples: the newest is still taken, the older are not.
  sampler.trackStates[0].meterKind = 0;
  sampler.Tick(5.0f);
  sampler.trackStates[0].meterKind = 1;
  EXPECT_FLOAT_EQ(sampler.GetTrackLevelOverWindow(0, 0.5, true), 0.4f);
}

}  // namespace
}  // namespace audio_sampler_voice_test
