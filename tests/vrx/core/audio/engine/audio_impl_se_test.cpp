/*
 * Executes sound-effect commands against a sampler that writes down each track operation, and
 * checks which tracks they pick, in what order and with what value. SeEngine initialises a real
 * engine with a small cache and puts the recording sampler in place; tests lay out tracks with
 * Play and send commands through Run, which finishes before it returns. Further tests call the
 * engine's track allocation, play region and data loading directly. Loading takes place when a
 * test calls the loader, so each step from pending to ready can be observed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/audio/data/audio_data_parser.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/voice/audio_sampler_voice.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/audio_writer/audio_writer.h"

namespace audio_impl_se_test {

namespace {

using vrx::audio::AudioCommand;
using vrx::audio::AudioImpl;
using vrx::audio::AudioSamplerVoice;
using vrx::audio::NameRecord;
using vrx::audio::SamplerTrack;
using vrx::audio::SoundDefaults;
using vrx::audio::kNoPlayId;

constexpr uint32_t kNoTrack = AudioImpl::kNoTrack;

// A sampler that records the track operations the commands give it, as "Op track".
class SeRecordingSampler : public AudioSamplerVoice {
 public:
  SeRecordingSampler() : AudioSamplerVoice(8, kTypeSe, "sys_se_sampler") {}

  // Passes the stop on to the real sampler after recording it, because later commands depend on
  // the track now fading out. StopTrackImmediate does the same, so a stopped track really becomes
  // free.
  bool StopTrack(uint32_t track, float fade, int32_t easing) override {
    Record("Stop", track, fade);
    return AudioSamplerVoice::StopTrack(track, fade, easing);
  }
  void StopTrackImmediate(uint32_t track) override {
    Record("StopNow", track, 0.0f);
    AudioSamplerVoice::StopTrackImmediate(track);
  }
  // Recorded without reaching the real sampler, as are pausing, resuming, pitch, volume and pan.
  // The track state stays as the test laid it out, so one such command does not influence the
  // next.
  bool ReleaseTrack(uint32_t track) override {
    Record("Release", track, 0.0f);
    return true;
  }
  bool PauseTrack(uint32_t track, float fade, int32_t, bool keepRunning) override {
    // The two ways of pausing get different names, so an expected "Pause" also proves that
    // keepRunning was false.
    Record(keepRunning ? "PauseRunning" : "Pause", track, fade);
    return true;
  }
  bool ResumeTrack(uint32_t track, float fade, int32_t) override {
    Record("Resume", track, fade);
    return true;
  }
  bool SetTrackPitch(uint32_t track, float ratio, float, int32_t) override {
    Record("Pitch", track, ratio);
    return true;
  }
  // Output port n belongs to track n, so the port number is recorded as the track.
  void SetOutputVolume(uint32_t port, float volume, float, int32_t) override { Record("Volume", port, volume); }
  void SetOutputPan(uint32_t port, float pan, float, int32_t) override { Record("Pan", port, pan); }

  // A started track of the sound.
  void Play(uint32_t track, const char* name, double startTime, uint32_t playId = kNoPlayId) {
    // Makes the track look started without any data to play. The length of 1000 marks it as
    // finite; a test that needs an endless track has to set playLength to -1 after this call,
    // since Play overwrites it.
    SamplerTrack& t = tracks[track];
    t.inUse = 1;
    t.started = 1;
    vrx::audio::SetNameRecord(&t.name, name);
    t.startTime = startTime;
    t.playId = playId;
    t.playLength = 1000;
  }

  // The two lists grow together, so the entry at an index in values belongs to the call at the
  // same index. Clear both when values are to be compared.
  std::vector<std::string> calls;
  std::vector<float> values;

 private:
  void Record(const char* op, uint32_t track, float value) {
    calls.push_back(std::string(op) + " " + std::to_string(track));
    values.push_back(value);
  }
};

class SeEngine : public AudioImpl {
 public:
  // The configuration is filled in before Initialize reads it. The recording sampler is plugged in
  // afterwards, so initialisation cannot replace it.
  explicit SeEngine(uint32_t maxSe = 4) {
    configuration.maxSimultaneousSe = maxSe;
    configuration.cacheCapacity = 1024 * 1024;
    configuration.cacheEntryLimit = 4;
    Initialize(&configuration);
    seSampler_ = &sampler;
  }
  // The sampler is a member of this class and not the engine's to release, so the pointer is
  // cleared before Finalize runs.
  ~SeEngine() override {
    seSampler_ = nullptr;
    Finalize();
  }

  // The command and its block live on the stack, which is enough because ExecuteCommand finishes
  // within the call. The block type has to match the code, as its size is taken from the type.
  template <typename Block>
  int32_t Run(uint32_t code, const Block& block) {
    AudioCommand command;
    command.group = vrx::audio::kCommandGroupSe;
    command.code = code;
    Block copy = block;
    command.block = &copy;
    command.blockSize = sizeof(copy);
    return ExecuteCommand(command);
  }

  using AudioImpl::seCache_;
  using AudioImpl::seLoader_;
  using AudioImpl::seSampler_;
  vrx::audio::Audio::InitParam configuration;
  SeRecordingSampler sampler;
};

// Selects by name alone and leaves the other criteria at their defaults. The tests pass string
// literals, so the name outlives the command.
vrx::audio::SeSelector SelectName(const char* name) {
  vrx::audio::SeSelector selector;
  selector.name = name;
  return selector;
}

// Gives the name in the form the engine compares: a path such as "se\Jump.wav" is reduced to
// "jump", without folder, extension or capitals.
NameRecord SoundName(const char* name) {
  NameRecord record{};
  vrx::audio::SetNameRecord(&record, name);
  return record;
}

// Stopping by selector takes the oldest started tracks first and passes over one already fading
// out (it does not count); stopping all takes every track in use, started or not.
TEST(AudioImplSeTest, StopSeTakesTheOldestStartedAndStopAllSeTakesEveryTrackInUse) {
  SeEngine engine;
  SeRecordingSampler& sampler = engine.sampler;
  sampler.Play(0, "shot", 3.0);
  sampler.Play(1, "shot", 2.0);
  sampler.Play(2, "shot", 1.0);
  sampler.Play(3, "shot", 0.5);
  // The oldest of the shots is already on its way out. If it counted towards the two to stop,
  // track 1 would be left playing.
  sampler.tracks[3].stopOnFadeEnd = 1;
  sampler.Play(4, "other", 0.1);
  // Of the tracks at 3.0, 2.0 and 1.0 the two oldest are stopped, the one from 1.0 first. The
  // older "other" at 0.1 does not match the name.
  EXPECT_EQ(engine.Run(vrx::audio::kCommandStopSe, vrx::audio::StopSeBlock{SelectName("shot"), 2, 0.5f, 0}),
            vrx::audio::kCommandDone);
  EXPECT_EQ(sampler.calls, (std::vector<std::string>{"Stop 2", "Stop 1"}));

  sampler.calls.clear();
  // A count of 0 does not mean none: the one remaining candidate is still released. Tracks 1 and 2
  // drop out because the stop above went through to the real sampler.
  engine.Run(vrx::audio::kCommandReleaseSe, vrx::audio::StopSeBlock{SelectName("shot"), 0, 0.0f, 0});
  EXPECT_EQ(sampler.calls, (std::vector<std::string>{"Release 0"}));  // 1 and 2 are fading, 3 was

  sampler.calls.clear();
  sampler.tracks[5].inUse = 1;  // set up, not started
  engine.Run(vrx::audio::kCommandStopAllSe, vrx::audio::FadeBlock{0.25f, 0});
  // Here the order is that of the tracks, not of their age, and the one already fading is stopped
  // again.
  EXPECT_EQ(sampler.calls, (std::vector<std::string>{"Stop 0", "Stop 1", "Stop 2", "Stop 3", "Stop 4", "Stop 5"}));
}

// Every selector command reaches each matching track, in track order, with its value; a selector
// without a criterion matches nothing and the all-track commands match every track in use.
TEST(AudioImplSeTest, SelectorCommandsReachTheMatchingTracks) {
  SeEngine engine;
  SeRecordingSampler& sampler = engine.sampler;
  sampler.Play(1, "door", 1.0);
  sampler.Play(2, "step", 1.0);
  sampler.Play(3, "door", 1.0);
  // Each case holds a command to run, the calls expected from it and the single value that all
  // those calls must carry.
  struct Case {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> calls;
    float value;
  };
  // The commands run against the same three tracks without resetting them, which works because
  // these operations are merely recorded. Volume arrives at the sampler as a gain, so -6 dB is
  // expected as about 0.501, while pan and pitch arrive unchanged. The "DOOR" in the resume case
  // shows that case is ignored.
  const Case cases[] = {
      {"pause", [&] { engine.Run(vrx::audio::kCommandPauseSe, vrx::audio::SeSelectorFadeBlock{SelectName("door"), 0.5f, 0}); },
       {"Pause 1", "Pause 3"}, 0.5f},
      {"resume", [&] { engine.Run(vrx::audio::kCommandResumeSe, vrx::audio::SeSelectorFadeBlock{SelectName("DOOR"), 0.25f, 0}); },
       {"Resume 1", "Resume 3"}, 0.25f},
      {"volume", [&] { engine.Run(vrx::audio::kCommandSetSeVolume, vrx::audio::SeVolumeBlock{SelectName("step"), -6.0f, 0.0f, 0}); },
       {"Volume 2"}, vrx::audio::DecibelsToGain(-6.0f)},
      {"pan", [&] { engine.Run(vrx::audio::kCommandSetSePan, vrx::audio::SePanBlock{SelectName("step"), -1.0f, 0.0f, 0}); },
       {"Pan 2"}, -1.0f},
      {"pitch", [&] { engine.Run(vrx::audio::kCommandSetSePitch, vrx::audio::SePitchBlock{SelectName("door"), 2.0f, 0.0f, 0}); },
       {"Pitch 1", "Pitch 3"}, 2.0f},
      {"no criterion", [&] { engine.Run(vrx::audio::kCommandPauseSe, vrx::audio::SeSelectorFadeBlock{{}, 0.0f, 0}); }, {}, 0.0f},
      {"pause all", [&] { engine.Run(vrx::audio::kCommandPauseAllSe, vrx::audio::FadeBlock{0.0f, 0}); },
       {"Pause 1", "Pause 2", "Pause 3"}, 0.0f},
      {"resume all", [&] { engine.Run(vrx::audio::kCommandResumeAllSe, vrx::audio::FadeBlock{1.0f, 0}); },
       {"Resume 1", "Resume 2", "Resume 3"}, 1.0f},
  };
  for (const Case& c : cases) {
    sampler.calls.clear();
    sampler.values.clear();
    c.run();
    EXPECT_EQ(sampler.calls, c.calls) << c.what;
    // With no recorded value this loop checks nothing, so the 0 given for the case without a
    // criterion has no meaning; the empty call list is the real check there.
    for (float value : sampler.values) EXPECT_FLOAT_EQ(value, c.value) << c.what;
  }

  // Without a sampler nothing is touched and the command is done.
  engine.seSampler_ = nullptr;
  sampler.calls.clear();
  // A missing sampler is not an error and not a reason to retry: the command reports done, so it
  // would not be run again.
  EXPECT_EQ(engine.Run(vrx::audio::kCommandPauseAllSe, vrx::audio::FadeBlock{0.0f, 0}), vrx::audio::kCommandDone);
  EXPECT_TRUE(sampler.calls.empty());
}

TEST(AudioImplSeTest, PositionsMoveTheMatchingTracksAndHandlesSkipTheEmptyId) {
  SeEngine engine;
  SeRecordingSampler& sampler = engine.sampler;
  sampler.Play(0, "bird", 1.0, 10);
  sampler.Play(1, "wind", 1.0, 11);
  // This track shares its name with track 0 but has no play id, which makes it reachable by
  // selector and not by handle.
  sampler.Play(2, "bird", 1.0, kNoPlayId);
  // The block refers to this array by pointer, so the array has to stay alive until the command
  // has run.
  const vrx::audio::SePositionBlock entries[] = {{SelectName("bird"), vmath::Vector3(1.0f, 2.0f, 3.0f)},
                                                {SelectName("wind"), vmath::Vector3(4.0f, 0.0f, 0.0f)}};
  engine.Run(vrx::audio::kCommandSetSePositions, vrx::audio::SePositionsBlock{entries, 2});
  EXPECT_FLOAT_EQ(sampler.tracks[0].spatial.position.z, 3.0f);
  EXPECT_FLOAT_EQ(sampler.tracks[2].spatial.position.y, 2.0f);
  EXPECT_FLOAT_EQ(sampler.tracks[1].spatial.position.x, 4.0f);

  // The first entry carries the empty id, which is also what track 2 holds: comparing ids without
  // leaving out the empty one would move that track to 9. Id 99 belongs to no track and is passed
  // over.
  const vrx::audio::SeHandlePosition handles[] = {{kNoPlayId, vmath::Vector3(9.0f, 9.0f, 9.0f)},
                                                  {11, vmath::Vector3(7.0f, 0.0f, 0.0f)},
                                                  {99, vmath::Vector3(8.0f, 0.0f, 0.0f)}};
  engine.Run(vrx::audio::kCommandSetSePositionsByHandle, vrx::audio::SeHandlePositionsBlock{handles, 3});
  EXPECT_FLOAT_EQ(sampler.tracks[1].spatial.position.x, 7.0f);
  EXPECT_FLOAT_EQ(sampler.tracks[2].spatial.position.x, 1.0f);  // the empty id moved nothing
  EXPECT_FLOAT_EQ(sampler.tracks[0].spatial.position.x, 1.0f);
}

// Emitter points replace a track's own copy of its points (none for an empty list); axes drop
// the points and orient the emitter.
TEST(AudioImplSeTest, EmitterPointsAndAxesReplaceTheMatchingTracksSources) {
  SeEngine engine;
  SeRecordingSampler& sampler = engine.sampler;
  sampler.Play(0, "river", 1.0);
  sampler.Play(1, "fire", 1.0);
  const vmath::Vector3 points[] = {vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(4.0f, 0.0f, 0.0f)};
  engine.Run(vrx::audio::kCommandSetSeEmitterPoints, vrx::audio::SeEmitterPointsBlock{SelectName("river"), points, 2});
  // A reference into the track, so the checks after the axes command below see its new state
  // without fetching it again.
  const vrx::audio::Audio3dParam& river = sampler.tracks[0].spatial;
  ASSERT_EQ(river.pointCount, 2u);
  // The pointer must differ from the caller's array: the track keeps its own points and does not
  // depend on the array living on.
  EXPECT_NE(river.points, points);
  EXPECT_FLOAT_EQ(river.points[1].x, 4.0f);
  EXPECT_EQ(sampler.tracks[1].spatial.pointCount, 0u);

  vrx::audio::SeEmitterAxesBlock axes{SelectName("river"), {}};
  axes.axes[0] = vmath::Vector3(2.0f, 0.0f, 0.0f);
  engine.Run(vrx::audio::kCommandSetSeEmitterAxes, axes);
  EXPECT_EQ(river.pointCount, 0u);
  EXPECT_EQ(river.points, nullptr);
  // The axis keeps its length of 2; it is stored as given and not normalised.
  EXPECT_FLOAT_EQ(river.axes[0].x, 2.0f);

  engine.Run(vrx::audio::kCommandSetSeEmitterPoints, vrx::audio::SeEmitterPointsBlock{SelectName("fire"), points, 2});
  // A null list counts as empty even though the count says 2. The points set just before are
  // dropped, not kept.
  engine.Run(vrx::audio::kCommandSetSeEmitterPoints, vrx::audio::SeEmitterPointsBlock{SelectName("fire"), nullptr, 2});
  EXPECT_EQ(sampler.tracks[1].spatial.pointCount, 0u);
}

TEST(AudioImplSeTest, SoundParamsAreIndexedUnsignedAndFoundByIdOrName) {
  SeEngine engine;
  vrx::audio::SoundParam records[3];
  // One record with name and id, one with a name and the empty id -1, and one with an id and no
  // name cover the ways a sound can be registered.
  records[0] = {"se\\Jump.wav", 7, {}};
  records[1] = {"Land", -1, {}};
  records[2] = {nullptr, 3, {}};
  // maxCount serves as a label: 1, 2 and 3 tell which record a lookup returned.
  for (uint32_t i = 0; i < 3; ++i) records[i].defaults.maxCount = i + 1;
  engine.Run(vrx::audio::kCommandSetSoundParams, vrx::audio::SoundParamsBlock{records, 3});

  const vrx::audio::SoundParamTable& table = engine.GetSoundParams();
  ASSERT_EQ(table.GetCount(), 3u);
  EXPECT_EQ(table.GetSearchStep(), 2u);
  ASSERT_EQ(table.GetIdIndex().GetCount(), 3u);
  EXPECT_EQ(table.GetIdIndex()[0]->id, 3);
  EXPECT_EQ(table.GetIdIndex()[1]->id, 7);
  // Ids are ordered as unsigned numbers, so -1 counts as 0xffffffff and comes last, after 3 and 7.
  // A signed comparison in the search would not fit this order.
  EXPECT_EQ(table.GetIdIndex()[2]->id, -1);
  // Equal hashes may stand next to each other, so neighbours are compared with "not greater"
  // instead of "less".
  for (uint64_t i = 1; i < table.GetHashIndex().GetCount(); ++i) {
    EXPECT_LE(table.GetHashIndex()[i - 1]->name.hash, table.GetHashIndex()[i]->name.hash);
  }
  EXPECT_STREQ(table.GetIdIndex()[1]->name.name, "jump");

  // A given id decides alone, and the name "x" is not looked at. The name is used when the id is
  // -1.
  ASSERT_NE(table.Find(7, SoundName("x")), nullptr);
  EXPECT_EQ(table.Find(7, SoundName("x"))->maxCount, 1u);
  ASSERT_NE(table.Find(-1, SoundName("land")), nullptr);
  EXPECT_EQ(table.Find(-1, SoundName("land"))->maxCount, 2u);
  EXPECT_EQ(table.Find(-1, SoundName("jump")), nullptr);  // registered by its id only
  // An unknown id does not fall back to the name, although "land" is registered.
  EXPECT_EQ(table.Find(5, SoundName("land")), nullptr);

  // A count of zero empties the table even with a valid record pointer, and lookups by an id that
  // used to exist then return null.
  engine.Run(vrx::audio::kCommandSetSoundParams, vrx::audio::SoundParamsBlock{records, 0});
  EXPECT_EQ(table.GetCount(), 0u);
  EXPECT_EQ(table.GetSearchStep(), 0u);
  EXPECT_EQ(table.GetIdIndex().GetCount(), 0u);
  EXPECT_EQ(table.Find(7, SoundName("x")), nullptr);
}

// The same-sound limit: its refusals, its victim and the tracks AllocateSeTrack then gives.
TEST(AudioImplSeTest, TheSameSoundLimitRefusesStealsOrAllows) {
  // The first fields describe the earlier tracks and the request, the last two the expected
  // verdict. A victim is expected just where a track must give way.
  struct Case {
    const char* what;
    SoundDefaults defaults;
    bool spatial;
    float earlierDistance;  // of the earlier emitters from the request's (both at the origin)
    uint32_t earlier;       // started tracks 0.. of the sound, at 1.0, 1.5, ...
    double clock;
    bool refused;
    uint32_t victim;
  };
  // Starts of one sound must lie 0.1 s apart. With the earlier start at 1.0 a request at 1.05 is
  // too early and one at 1.2 is allowed.
  SoundDefaults interval{};
  interval.minInterval = 0.1f;
  // The same interval, but limited to emitters within 10 units of the request: one at distance 5
  // blocks it, one at 20 does not.
  SoundDefaults nearOnly = interval;
  nearOnly.limitDistance = 10.0f;
  // At most two tracks of the sound, with age as the weight for choosing the victim. At clock 3.0
  // the tracks from 1.0 and 1.5 are 2.0 and 1.5 s old, so track 0 has to go, fading over 0.5 s.
  SoundDefaults steal{};
  steal.maxCount = 2;
  steal.ageWeight = 1.0f;
  steal.stealFade = 0.5f;
  // The variants differ from steal in the policy alone: with 1 the new sound is refused at the
  // maximum, with 5 it starts in spite of it and nobody is stopped.
  SoundDefaults refuse = steal;
  refuse.stealPolicy = 1;
  SoundDefaults anyway = steal;
  anyway.stealPolicy = 5;
  const Case cases[] = {
      {"within the interval", interval, false, 0.0f, 1, 1.05, true, kNoTrack},
      {"after the interval", interval, false, 0.0f, 1, 1.2, false, kNoTrack},
      {"3D, far from the earlier emitter", nearOnly, true, 20.0f, 1, 1.05, false, kNoTrack},
      {"3D, near the earlier emitter", nearOnly, true, 5.0f, 1, 1.05, true, kNoTrack},
      {"at the maximum, steal the oldest", steal, false, 0.0f, 2, 3.0, false, 0},
      {"below the maximum", steal, false, 0.0f, 1, 3.0, false, kNoTrack},
      {"at the maximum, refuse", refuse, false, 0.0f, 2, 3.0, true, kNoTrack},
      {"at the maximum, start anyway", anyway, false, 0.0f, 2, 3.0, false, kNoTrack},
  };
  for (const Case& c : cases) {
    SeEngine engine;
    SeRecordingSampler& sampler = engine.sampler;
    for (uint32_t i = 0; i < c.earlier; ++i) {
      // Start times go up by half a second per track, so track 0 is the oldest in each case.
      sampler.Play(i, "coin", 1.0 + 0.5 * i);
      sampler.tracks[i].spatial.enabled = c.spatial ? 1 : 0;
      sampler.tracks[i].spatial.position = vmath::Vector3(c.earlierDistance, 0.0f, 0.0f);
    }
    sampler.clock = c.clock;
    vrx::audio::Audio3dParam spatial;
    spatial.enabled = c.spatial ? 1 : 0;
    // The odd starting value shows that the victim is written even when there is none; left
    // untouched, it would not compare equal to kNoTrack.
    uint32_t victim = 1234;
    EXPECT_EQ(engine.CheckSeLimit(&sampler, SoundName("coin"), -1, spatial, &c.defaults, &victim), c.refused)
        << c.what;
    EXPECT_EQ(victim, c.victim) << c.what;

    // Asks for a track with the same request and so meets the same limit, this time with its
    // consequences: a refusal yields kNoTrack, and a victim is stopped.
    const uint32_t track = engine.AllocateSeTrack(&sampler, SoundName("coin"), -1, spatial, &c.defaults);
    if (c.refused) {
      EXPECT_EQ(track, kNoTrack) << c.what;
    } else {
      // The victim's own track is not handed out, as it still needs its fade. With tracks 0 and 1
      // taken the new sound gets track 2.
      EXPECT_EQ(track, c.earlier) << c.what;  // the first free track
    }
    if (c.victim != kNoTrack) {
      // The stop has to be the first operation recorded, and its value is the fade taken from the
      // sound's defaults.
      EXPECT_EQ(sampler.calls.front(), "Stop 0") << c.what;
      EXPECT_FLOAT_EQ(sampler.values.front(), 0.5f) << c.what;
    }
  }
}

// A sound parameter id makes tracks the same sound only by that id, whatever their names.
TEST(AudioImplSeTest, TheSoundParamIdDecidesTheSameSound) {
  SeEngine engine;
  engine.sampler.Play(0, "a", 1.0);
  engine.sampler.tracks[0].soundParamId = 4;
  // Only 0.01 s after the start of track 0, so any request regarded as the same sound falls within
  // the interval and is refused.
  engine.sampler.clock = 1.01;
  SoundDefaults interval{};
  interval.minInterval = 0.1f;
  const vrx::audio::Audio3dParam flat;
  uint32_t victim = 0;
  // Id 4 matches the track although the names differ. The next two requests share the name "a" but
  // bring no id or another one, so they count as different sounds and pass.
  EXPECT_TRUE(engine.CheckSeLimit(&engine.sampler, SoundName("b"), 4, flat, &interval, &victim));
  EXPECT_FALSE(engine.CheckSeLimit(&engine.sampler, SoundName("a"), -1, flat, &interval, &victim));
  EXPECT_FALSE(engine.CheckSeLimit(&engine.sampler, SoundName("a"), 5, flat, &interval, &victim));
}

// With the maximum of sounds playing the lowest priority, then the oldest, gives way; endless
// loops never do, so with only those playing there is no track.
TEST(AudioImplSeTest, AFullSamplerStealsTheLowestPriorityFiniteTrack) {
  // A maximum of three while the sampler has eight tracks: the limit is reached although tracks 3
  // to 7 are free.
  SeEngine engine(3);
  SeRecordingSampler& sampler = engine.sampler;
  const vrx::audio::Audio3dParam flat;
  sampler.Play(0, "a", 1.0);
  sampler.Play(1, "b", 2.0);
  sampler.Play(2, "c", 0.5);
  // Track 0 is older than track 1 but has the higher priority, so track 1 is the one to give way.
  // Track 2 would be older still and is spared by its endless length.
  sampler.tracks[0].priority = 1;
  sampler.tracks[2].playLength = -1;
  // Stop times for the free tracks 3 to 7. The earliest, 4.0, belongs to track 4, which has
  // therefore been idle the longest.
  const double idleSince[] = {5.0, 4.0, 6.0, 7.0, 8.0};
  for (uint32_t i = 3; i < 8; ++i) sampler.tracks[i].stopTime = idleSince[i - 3];
  EXPECT_EQ(engine.AllocateSeTrack(&sampler, SoundName("d"), -1, flat, nullptr), 4u);  // the longest idle
  // Both stops are immediate. The first makes room under the limit by ending track 1; the second
  // clears the chosen track 4 before it is handed out, although it was not playing.
  EXPECT_EQ(sampler.calls, (std::vector<std::string>{"StopNow 1", "StopNow 4"}));

  for (uint32_t i = 0; i < 8; ++i) {
    sampler.Play(i, "loop", 1.0);
    // Written after Play, which has just set a finite length. With every track endless there is
    // neither a free one nor a victim, and no stop can help.
    sampler.tracks[i].playLength = -1;
  }
  EXPECT_EQ(engine.AllocateSeTrack(&sampler, SoundName("d"), -1, flat, nullptr), kNoTrack);
}

// The loop fields and the start with its mode go in; begin, loopBegin, loopLength and count are
// the region expected back. The play length has no column, as it follows from begin.
struct RegionCase {
  const char* what;
  uint32_t loopStart, loopEnd, loopCount;  // the file's
  int32_t start, mode;
  uint32_t begin, loopBegin, loopLength, count;
  bool warns;
};

TEST(AudioImplSeTest, PlayRegionAndLoopFollowTheFileTheModeAndTheStart) {
  constexpr uint32_t E = vrx::audio::kEndlessLoop;
  // XAudio2 takes at most 254 finite loops and uses 255 for endless, so 300 is cut to 254 with a
  // warning. Mode 2 loops the whole sound when the file has no loop. A start at the length moves
  // to the last sample, 999. The starts past the loop end land on sample 100 with one loop less: 3
  // becomes 2, and 1 becomes 0, which clears the loop range too. A loop end of 5000 is cut to the
  // length: 1000 - 100 = 900.
  const RegionCase cases[] = {
      {"no loop", 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
      {"too many loops", 100, 200, 300, 0, 0, 0, 100, 100, 254, true},
      {"endless file loop", 100, 200, E, 0, 0, 0, 100, 100, 255, false},
      {"mode 2 without a file loop", 0, 0, 0, 0, 2, 0, 0, 1000, 255, false},
      {"mode 1 ignores the file loop", 100, 200, 3, 0, 1, 0, 0, 0, 0, false},
      {"a start at the length", 0, 0, 0, 1000, 0, 999, 0, 0, 0, false},
      {"a start past the loop end", 100, 200, 3, 500, 0, 100, 100, 100, 2, false},
      {"a negative start", 0, 0, 0, -5, 0, 0, 0, 0, 0, false},
      {"a loop of one used up by the start", 100, 200, 1, 5000, 0, 100, 0, 0, 0, false},
      {"a loop end past the length", 100, 5000, 2, 0, 0, 0, 100, 900, 2, false},
  };
  for (const RegionCase& c : cases) {
    vrx::audio::AudioFormatInfo info{};
    // All cases share a sound of 1000 samples, which the expected begins and lengths are based on.
    info.sampleCount = 1000;
    info.loopStart = c.loopStart;
    info.loopEnd = c.loopEnd;
    info.loopCount = c.loopCount;
    test::OutputCapture capture;
    const vrx::audio::SePlayRegion region = vrx::audio::ComputeSePlayRegion(info, c.start, c.mode, "bell");
    EXPECT_EQ(region.playBegin, c.begin) << c.what;
    // What remains from the start to the end of the sound: a begin of 100 leaves 900 samples, and
    // the begin at 999 leaves one.
    EXPECT_EQ(region.playLength, 1000 - c.begin) << c.what;
    EXPECT_EQ(region.loopBegin, c.loopBegin) << c.what;
    EXPECT_EQ(region.loopLength, c.loopLength) << c.what;
    EXPECT_EQ(region.loopCount, c.count) << c.what;
    // Presence is compared with the expectation, so an unneeded warning fails the case just as a
    // missing one does.
    EXPECT_EQ(capture.StandardOutput().find("ファイル(bell) のループ回数が多すぎます。有限回数ループは254回まで") !=
                  std::string::npos,
              c.warns)
        << c.what;
  }
}

class AudioImplSeDataTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name) {
    tools::audio::WaveDescription description;
    description.data.resize(400, 0x5A);
    const std::vector<uint8_t> bytes = tools::audio::WriteWave(description);
    const std::string path = dir_.Join(name);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  // Acquires the file, letting the loader read it once when a load was queued.
  int32_t Acquire(const std::string& path, vrx::audio::SeCacheEntry** entry = nullptr) {
    uint32_t index = 0;
    int32_t result = engine_.AcquireSeData(&index, entry, path.c_str());
    // Plays the loader's part on the test's thread: a pending answer means a load is queued, one
    // LoadNext carries it out, and the second call collects the result. Data already cached skips
    // all this.
    if (result == AudioImpl::kSeDataPending) {
      engine_.seLoader_->LoadNext();
      result = engine_.AcquireSeData(&index, entry, path.c_str());
    }
    return result;
  }

  // Declared before the engine, so the directory is destroyed after it and the files are still
  // there while the engine shuts down.
  test::TempDir dir_;
  SeEngine engine_;
};

TEST_F(AudioImplSeDataTest, DataIsLoadedOnceThenFoundAndAMissingFileFails) {
  const std::string path = Write("tone.wav");
  uint32_t index = 0;
  // Starts with an address that is not null, to show that a pending answer really writes null. It
  // is not dereferenced before being overwritten.
  vrx::audio::SeCacheEntry* entry = reinterpret_cast<vrx::audio::SeCacheEntry*>(1);
  EXPECT_EQ(engine_.AcquireSeData(&index, &entry, path.c_str()), AudioImpl::kSeDataPending);
  EXPECT_EQ(index, vrx::audio::kNoCacheEntry);
  EXPECT_EQ(entry, nullptr);
  // Asking again while the load is queued is allowed and simply gives pending once more.
  EXPECT_EQ(engine_.AcquireSeData(&index, &entry, path.c_str()), AudioImpl::kSeDataPending);  // still queued
  ASSERT_NE(engine_.seLoader_->LoadNext(), 0u);
  ASSERT_EQ(engine_.AcquireSeData(&index, &entry, path.c_str()), AudioImpl::kSeDataReady);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name.name, "tone");
  {
    // The request list is looked at with the loader's mutex held. The request is gone once its
    // data was collected, so a later load of the same file is not mistaken for this one.
    plat::ScopedLock<plat::RecursiveMutex> lock(engine_.seLoader_->GetMutex());
    EXPECT_EQ(engine_.seLoader_->FindRequest(path.c_str()), nullptr);
  }
  // Ready without another LoadNext, so the data comes from the cache this time.
  EXPECT_EQ(engine_.AcquireSeData(&index, &entry, path.c_str()), AudioImpl::kSeDataReady);

  test::OutputCapture capture;
  // After the loader's single turn a missing file must come back as failed; a lasting pending
  // would make a caller wait forever.
  EXPECT_EQ(Acquire(dir_.Join("missing.wav")), AudioImpl::kSeDataFailed);
}

// Unloading by a first letter folds its case; 0 drops everything and stops every track.
TEST_F(AudioImplSeDataTest, UnloadDropsByFirstLetterOrEverything) {
  const std::string voice = Write("v_hello.wav");
  const std::string shot = Write("shot.wav");
  ASSERT_EQ(Acquire(voice), AudioImpl::kSeDataReady);
  ASSERT_EQ(Acquire(shot), AudioImpl::kSeDataReady);
  engine_.sampler.Play(0, "v_hello", 1.0);
  engine_.sampler.Play(1, "shot", 1.0);

  // The capital V reaches "v_hello" and stops its track along with dropping the data, while "shot"
  // keeps both its cache entry and its track.
  engine_.Run(vrx::audio::kCommandUnloadSeData, vrx::audio::UnloadSeDataBlock{'V'});
  EXPECT_EQ(engine_.seCache_->Find(voice.c_str()), vrx::audio::kNoCacheEntry);
  EXPECT_NE(engine_.seCache_->Find(shot.c_str()), vrx::audio::kNoCacheEntry);
  EXPECT_EQ(engine_.sampler.tracks[0].inUse, 0);
  EXPECT_EQ(engine_.sampler.tracks[1].inUse, 1);

  // The sound "other" was not loaded into the cache in this test, yet its track is stopped below:
  // with 0 the tracks are not matched against cached names.
  engine_.sampler.Play(2, "other", 1.0);
  engine_.Run(vrx::audio::kCommandUnloadSeData, vrx::audio::UnloadSeDataBlock{'\0'});
  EXPECT_EQ(engine_.seCache_->Find(shot.c_str()), vrx::audio::kNoCacheEntry);
  // Runs over the full track count, so tracks not used by the test are checked as well; the index
  // printed tells which one is still in use.
  for (uint32_t i = 0; i < engine_.sampler.trackCount; ++i) EXPECT_EQ(engine_.sampler.tracks[i].inUse, 0) << i;
}

}  // namespace

}  // namespace audio_impl_se_test
