/*
 * Checks how the sound manager turns calls and table rows into engine commands: volume levels, bus
 * voices, sound effects, voices, stops and capture modes. Most tests load a few rows into the
 * fixture, call the manager, then read back the queued play and stop commands field by field,
 * along with the messages sent to the debugger. The row's values and the call's arguments are
 * combined by the manager, so the numbers are chosen to show which of the two wins or how they add
 * up. The capture tests depend on call order, since each mode acts on the plays recorded before
 * it.
 */
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/vfx/vfx_manager.h"
#include "platform/vectormath/vectormath.h"
#include "tenvo/support/sound_fixture.h"
#include "support/audio_test_engine.h"
#include "support/output_capture.h"

namespace sound_manager_test {
namespace {

using tenvo::sound::Manager;

TEST(SoundManager, VolumeLevelsInDecibels) {
  // Up to level 7 the gain is level / 7, so level 6 gives 20 * log10(6/7) = -1.339. Above 7 each
  // step adds a third: level 8 is 4/3, or 2.499 dB, and level 10 is 2, or 6.021 dB. Level 0 has no
  // logarithm and is fixed at -100.
  const float expected[] = {-100.0f, -16.901f, -10.881f, -7.359f, -4.861f, -2.923f,
                            -1.339f, 0.0f,     2.499f,   4.437f,  6.021f};
  for (int32_t level = 0; level <= 10; ++level) {
    EXPECT_NEAR(Manager::LevelToDecibel(level), expected[level], 0.001f) << level;
  }
  // Checked again without the tolerance, since level 7 has to leave the volume exactly unchanged.
  // Levels below zero give -120, which is lower than level 0.
  EXPECT_EQ(Manager::LevelToDecibel(7), 0.0f);
  EXPECT_EQ(Manager::LevelToDecibel(-1), -120.0f);
  EXPECT_EQ(Manager::LevelToDecibel(-100), -120.0f);
}

TEST(SoundManager, BusNumbersOutsideTheMapHaveNoVoice) {
  Manager manager;
  test::OutputCapture capture;
  EXPECT_EQ(manager.GetBusVoice(0), vrx::audio::kNoVoice);
  EXPECT_EQ(manager.GetBusVoice(255), vrx::audio::kNoVoice);
  // A bus inside the map that has no voice is silent about it; only numbers outside 0 to 255 write
  // a message, though the result is the same for both.
  EXPECT_EQ(capture.Debugger(), "");
  EXPECT_EQ(manager.GetBusVoice(256), vrx::audio::kNoVoice);
  EXPECT_EQ(manager.GetBusVoice(-1), vrx::audio::kNoVoice);
  EXPECT_EQ(capture.Debugger(), "ボイスIDが範囲外です(id = 256)\nボイスIDが範囲外です(id = -1)\n");
}

TEST(SoundManager, TheFourVolumeLevelsGoToTheirGroupsAndTheEnvironmentBus) {
  vrx::audio::Audio audio;
  vrx::audio::Audio::SetInstance(&audio);
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  Manager manager;
  manager.SetBusVoice(Manager::kEnvironmentVoiceBus, 0x00010003u);
  // Four different levels, so that a swapped pair would show: 0 dB, -100 dB, 6.021 dB and -7.359
  // dB.
  const uint8_t levels[4] = {7, 0, 10, 3};
  manager.ApplyVolumeSettings(levels);

  ASSERT_EQ(engine->commands.size(), 4u);
  // The first three levels go to ports 4, 0 and 1 in that order, with no fade. The fourth is sent
  // last, as a voice volume on the voice mapped to the environment bus.
  const int32_t ports[3] = {4, 0, 1};
  for (uint32_t i = 0; i < 3; ++i) {
    const vrx::audio::AudioCommand* command = engine->commands[i];
    EXPECT_EQ(command->code, vrx::audio::kCommandSetGroupVolume);
    const auto block = test::AudioTestEngine::BlockOf<vrx::audio::GroupVolumeBlock>(command);
    EXPECT_EQ(block.port, ports[i]);
    EXPECT_EQ(block.volume, Manager::LevelToDecibel(levels[i]));
    EXPECT_EQ(block.fade, 0.0f);
  }
  const vrx::audio::AudioCommand* voice = engine->commands[3];
  EXPECT_EQ(voice->code, vrx::audio::kCommandSetVoiceVolume);
  const auto block = test::AudioTestEngine::BlockOf<vrx::audio::VoiceVolumeBlock>(voice);
  EXPECT_EQ(block.voice, 0x00010003u);
  EXPECT_EQ(block.volume, Manager::LevelToDecibel(3));
  // The audio object is a local, so the instance must not keep pointing at it after the test
  // returns.
  vrx::audio::Audio::SetInstance(nullptr);
}

class PlaySETest : public sound_test::SoundFixture {};

TEST_F(PlaySETest, ARowPlaysWithItsOwnVolumeBusAndLoop) {
  LoadSETable({sound_test::SERow(40394, "logo_b", 5, 1.5f, 1), sound_test::SERow(10002, "cursor", 3, -2.0f)});
  // The -1 for the bus means the row's own bus, here 3. The -1 for the tag is not dropped: it is
  // carried as the single tag 0xFFFFFFFF.
  const vrx::audio::PlayId first = sounds_.PlaySE(10002, 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, -1, 0);
  // Sets each argument away from its default: volume 3, fade-in 0.5, pan -0.25, pitch 0.8, bus
  // 300, port 2 and tag 77.
  const vrx::audio::PlayId second = sounds_.PlaySE(40394, 3.0f, 0.5f, -0.25f, 0.8f, 300, 2, 77, 0);
  EXPECT_NE(capture_.Debugger().find("ボイスIDが範囲外です(id = 300)\n"), std::string::npos);
  // The closing bracket matters here: without it, the search for bus 3 would also match the
  // message about bus 300.
  EXPECT_EQ(capture_.Debugger().find("ボイスIDが範囲外です(id = 3)"), std::string::npos);
  const std::vector<sound_test::Play> plays = Plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_NE(first, second);
  EXPECT_NE(first, vrx::audio::kNoPlayId);
  EXPECT_NE(second, vrx::audio::kNoPlayId);
  EXPECT_EQ(plays[0].key, first);
  EXPECT_EQ(plays[1].key, second);

  const vrx::audio::PlayParam& menu = plays[0].param;
  EXPECT_EQ(plays[0].name, "cursor");
  EXPECT_STREQ(menu.name, "cursor");  // the command's own copy
  EXPECT_EQ(menu.baseDirId, 1);
  EXPECT_EQ(menu.volume, -2.0f);
  // A row's loop value of 0 reaches the engine as mode 1, and a value of 1 as kLoopWhole, so the
  // two numberings must not be mixed up.
  EXPECT_EQ(menu.loopMode, 1);
  EXPECT_EQ(menu.outputVoice, sounds_.GetBusVoice(3));
  EXPECT_EQ(menu.pitch, 1.0f);
  EXPECT_EQ(menu.envelope.enabled, 1);
  EXPECT_EQ(menu.envelope.attackTime, 0.0f);
  ASSERT_EQ(menu.tagCount, 1u);
  EXPECT_EQ(menu.tags[0], 0xFFFFFFFFu);

  const vrx::audio::PlayParam& logo = plays[1].param;
  EXPECT_EQ(plays[1].name, "logo_b");
  // The call's volume is added to the row's: 1.5 + 3.0 = 4.5 dB.
  EXPECT_EQ(logo.volume, 4.5f);
  EXPECT_EQ(logo.loopMode, vrx::audio::PlayParam::kLoopWhole);
  // A bus outside the map leaves the play without a voice; it does not fall back to the row's bus
  // 5. The port is passed on as given.
  EXPECT_EQ(logo.outputVoice, vrx::audio::kNoVoice);
  EXPECT_EQ(logo.outputPort, 2);
  EXPECT_EQ(logo.pan, -0.25f);
  EXPECT_EQ(logo.pitch, 0.8f);
  EXPECT_EQ(logo.envelope.attackTime, 0.5f);
  EXPECT_EQ(logo.envelope.attackLevel, 1.0f);
  EXPECT_EQ(logo.envelope.sustainLevel, 1.0f);
  ASSERT_EQ(logo.tagCount, 1u);
  EXPECT_EQ(logo.tags[0], 77u);
}

TEST_F(PlaySETest, APlayOnAnActorComesFromItsPointWithinTheGivenElseTheRowsRange) {
  LoadSETable({sound_test::SERow(300, "step", 2, -1.0f, 0, 12.0f), sound_test::SERow(301, "near", 2)});
  const vmath::Vector3 at(1.0f, 2.0f, 3.0f);
  sounds_.PlaySE3D(300, at, 0.0f, -6.0f, 0.0f, 0.0f, 1.0f, -1, 0, 7);
  sounds_.PlaySE3D(300, at, 4.0f);
  sounds_.PlaySE3D(301, at, -1.0f);
  sounds_.PlaySE(300);
  const std::vector<sound_test::Play> plays = Plays();
  ASSERT_EQ(plays.size(), 4u);
  // The range comes from the call if it is above zero, else from the row, else from the engine's
  // default. So 0 with a row range of 12 gives 12, 4 overrides that 12, and -1 on a row without a
  // range gives the default. The plain PlaySE stays flat and leaves the default untouched even
  // though its row has a range.
  const struct {
    uint8_t enabled;
    float range;
  } expected[] = {{1, 12.0f}, {1, 4.0f}, {1, vrx::audio::Audio3dParam().farDistance}, {0, vrx::audio::Audio3dParam().farDistance}};
  for (size_t i = 0; i < plays.size(); ++i) {
    const vrx::audio::Audio3dParam& spatial = plays[i].param.spatial;
    EXPECT_EQ(spatial.enabled, expected[i].enabled) << i;
    EXPECT_EQ(spatial.farDistance, expected[i].range) << i;
    if (spatial.enabled == 0) continue;
    EXPECT_EQ(spatial.position.x, at.x) << i;
    EXPECT_EQ(spatial.position.y, at.y) << i;
    EXPECT_EQ(spatial.position.z, at.z) << i;
  }
  // Otherwise the row plays as PlaySE plays it.
  EXPECT_EQ(plays[0].name, "step");
  // The row's -1 and the call's -6 add up to -7, as in PlaySE.
  EXPECT_EQ(plays[0].param.volume, -7.0f);
  EXPECT_EQ(plays[0].param.outputVoice, sounds_.GetBusVoice(2));
  ASSERT_EQ(plays[0].param.tagCount, 1u);
  EXPECT_EQ(plays[0].param.tags[0], 7u);
  EXPECT_EQ(sounds_.PlaySE3D(999, at, 1.0f), vrx::audio::kNoPlayId);
}

TEST_F(PlaySETest, IdZeroMissingRowsAndRefusedPlaysGiveNoPlay) {
  // The second name is one character longer than the 260 that a play can carry, the smallest
  // length that has to be cut.
  LoadSETable({sound_test::SERow(5000, "logo_a"), sound_test::SERow(5001, std::string(261, 'x'))});
  EXPECT_EQ(sounds_.PlaySE(0), vrx::audio::kNoPlayId);
  EXPECT_EQ(sounds_.PlaySE(6000), vrx::audio::kNoPlayId);
  EXPECT_NE(capture_.Debugger().find("SEパラメータが見つかりません(id = 6000)\n"), std::string::npos);
  // Values the engine cannot take, a full engine.
  EXPECT_EQ(sounds_.PlaySE(5000, std::nanf("")), vrx::audio::kNoPlayId);
  EXPECT_EQ(sounds_.PlaySE(5000, 0.0f, INFINITY), vrx::audio::kNoPlayId);
  // A refusing engine makes PlaySE return no id, and nothing from the refused calls above is left
  // queued. The same row plays once the engine accepts again, so a refusal has no lasting effect.
  engine_->refuse = true;
  EXPECT_EQ(sounds_.PlaySE(5000), vrx::audio::kNoPlayId);
  EXPECT_TRUE(Plays().empty());
  engine_->refuse = false;
  EXPECT_NE(sounds_.PlaySE(5000), vrx::audio::kNoPlayId);
  ASSERT_EQ(Plays().size(), 1u);
  // A name past 260 characters plays cut to 260.
  EXPECT_NE(sounds_.PlaySE(5001), vrx::audio::kNoPlayId);
  ASSERT_EQ(Plays().size(), 2u);
  EXPECT_EQ(Plays()[1].name, std::string(260, 'x'));
  // Without an engine nothing plays.
  audio_.DestroyImpl();
  // The fixture's own pointer is cleared together with the engine, so nothing uses it after
  // DestroyImpl.
  engine_ = nullptr;
  EXPECT_EQ(sounds_.PlaySE(5000), vrx::audio::kNoPlayId);
}

// The selectors of the queued stop commands, with their fades.
std::vector<vrx::audio::StopSeBlock> Stops(const std::vector<const vrx::audio::AudioCommand*>& commands) {
  std::vector<vrx::audio::StopSeBlock> stops;
  for (const vrx::audio::AudioCommand* command : commands) {
    stops.push_back(test::AudioTestEngine::BlockOf<vrx::audio::StopSeBlock>(command));
  }
  return stops;
}

// Loads one voice row on bus 4 with volume -3 and range 9 and gives that bus a voice, so the tests
// can tell row values from call arguments.
class VoiceTest : public sound_test::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    LoadVoiceTable({sound_test::VoiceRow(500, "v_hello", 4, -3.0f, 0, 9.0f)});
    sounds_.SetBusVoice(4, 0x00020004u);
  }
};

TEST_F(VoiceTest, TheSpeakersEarlierVoiceStopsAndThePlayCarriesTheVoiceTags) {
  // By default a play first stops the speaker's earlier voice and carries the tag 70010.
  // kVoiceActiveVoiceTag changes that tag to 70015, kVoiceKeepPrevious leaves the earlier voice
  // running, and kNoSpeaker has no speaker whose voice could be stopped.
  const struct {
    uint16_t speaker;
    uint32_t flags;
    bool stopsEarlier;
    uint32_t voiceTag;
  } cases[] = {
      {5, 0, true, 70010},
      {5, Manager::kVoiceActiveVoiceTag, true, 70015},
      {5, Manager::kVoiceKeepPrevious, false, 70010},
      {Manager::kNoSpeaker, 0, false, 70010},
  };
  for (const auto& c : cases) {
    ClearCommands();
    const int32_t handle = sounds_.PlayVoice(500, c.speaker, 1.0f, 0.5f, 1.0f, -1, 0, c.flags);
    const std::vector<vrx::audio::StopSeBlock> stops = Stops(Commands(vrx::audio::kCommandStopSe));
    ASSERT_EQ(stops.size(), c.stopsEarlier ? 1u : 0u) << c.speaker << " " << c.flags;
    if (c.stopsEarlier) {
      EXPECT_EQ(stops[0].selector.tagCount, 1u);
      // The stop finds the earlier voice by the speaker number, which each voice play carries as
      // its first tag. If the play stopped carrying it there, voices of one speaker would overlap.
      EXPECT_EQ(stops[0].selector.tags[0], c.speaker);
      EXPECT_EQ(stops[0].maxCount, 0u);
      EXPECT_EQ(stops[0].fade, 0.1f);
    }
    const std::vector<sound_test::Play> plays = Plays();
    ASSERT_EQ(plays.size(), 1u);
    // The handle is the engine's play id as a signed number, which leaves -1 free to mean that
    // nothing was played.
    EXPECT_EQ(static_cast<uint32_t>(handle), plays[0].key);
    const vrx::audio::PlayParam& voice = plays[0].param;
    EXPECT_EQ(plays[0].name, "v_hello");
    EXPECT_EQ(voice.baseDirId, 2);
    EXPECT_EQ(voice.volume, -2.0f);
    EXPECT_EQ(voice.pan, 0.5f);
    EXPECT_EQ(voice.loopMode, 1);
    EXPECT_EQ(voice.outputVoice, 0x00020004u);
    // Voices play with the envelope off and the meter on, while a sound effect has its envelope on
    // even when the fade-in is zero.
    EXPECT_EQ(voice.envelope.enabled, 0);
    EXPECT_EQ(voice.meterMode, 1u);
    EXPECT_EQ(voice.spatial.enabled, 0);
    ASSERT_EQ(voice.tagCount, 2u);
    EXPECT_EQ(voice.tags[0], c.speaker);
    EXPECT_EQ(voice.tags[1], c.voiceTag);
  }
}

TEST_F(VoiceTest, MissingVoicesStillStopTheSpeakerAndPlayNothing) {
  EXPECT_EQ(sounds_.PlayVoice(0, 5), -1);
  EXPECT_EQ(sounds_.PlayVoice(501, 5), -1);
  EXPECT_NE(capture_.Debugger().find("ボイスパラメータが見つかりません(id = 501)\n"), std::string::npos);
  // One stop for each of the two calls: the speaker is silenced even when the id is 0 or has no
  // row, so asking for a missing line still cuts off the current one.
  EXPECT_EQ(Commands(vrx::audio::kCommandStopSe).size(), 2u);
  EXPECT_TRUE(Plays().empty());
  EXPECT_FALSE(sounds_.IsVoicePlaying(0));
  EXPECT_FALSE(sounds_.IsVoicePlaying(501));
}

TEST_F(VoiceTest, AVoiceIsPlayingUntilItsPlayEnds) {
  EXPECT_FALSE(sounds_.IsVoicePlaying(500));
  const int32_t handle = sounds_.PlayVoice(500, 5);
  EXPECT_TRUE(sounds_.IsPlaying(handle));
  EXPECT_TRUE(sounds_.IsVoicePlaying(500));
  // Marks the play as ended in the test engine. IsPlaying asks by handle and IsVoicePlaying by row
  // id, and both have to notice the end without an Update in between.
  engine_->endedPlays.insert(static_cast<vrx::audio::PlayId>(handle));
  EXPECT_FALSE(sounds_.IsPlaying(handle));
  EXPECT_FALSE(sounds_.IsVoicePlaying(500));
  EXPECT_FALSE(sounds_.IsPlaying(-1));
}

TEST_F(VoiceTest, AVoiceAtAPointAlwaysStopsTheSpeakerAndUsesTheRowsRange) {
  const vmath::Vector3 at(4.0f, 0.0f, -2.0f);
  sounds_.PlayVoiceAt(500, 7, at, 0.0f);
  // A range of 3 replaces the row's 9, while the 0 in the call above keeps it. Bus 9 replaces the
  // row's bus 4 and has no voice, so the play goes out on port 1 without one.
  sounds_.PlayVoiceAt(500, 7, at, 3.0f, 0.0f, 0.0f, 1.0f, 9, 1);
  EXPECT_EQ(Commands(vrx::audio::kCommandStopSe).size(), 2u);
  const std::vector<sound_test::Play> plays = Plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].param.spatial.enabled, 1);
  EXPECT_EQ(plays[0].param.spatial.position.x, 4.0f);
  EXPECT_EQ(plays[0].param.spatial.farDistance, 9.0f);
  EXPECT_EQ(plays[1].param.spatial.farDistance, 3.0f);
  EXPECT_EQ(plays[1].param.outputVoice, vrx::audio::kNoVoice);
  EXPECT_EQ(plays[1].param.outputPort, 1);
  ASSERT_EQ(plays[1].param.tagCount, 2u);
  EXPECT_EQ(plays[1].param.tags[1], 70010u);
}

TEST_F(VoiceTest, StopsByRowNameAndByTag) {
  LoadSETable({sound_test::SERow(300, "door")});
  // True means the row was found and a stop was queued, not that something was sounding: nothing
  // has been played here.
  EXPECT_TRUE(sounds_.StopSE(300, 0.5f));
  EXPECT_FALSE(sounds_.StopSE(0, 0.5f));
  EXPECT_FALSE(sounds_.StopSE(301, 0.5f));
  EXPECT_NE(capture_.Debugger().find("SEパラメータが見つかりません(id = 301)\n"), std::string::npos);
  sounds_.StopByTag(42, 0.25f);
  const std::vector<vrx::audio::StopSeBlock> stops = Stops(Commands(vrx::audio::kCommandStopSe));
  // Only the stop by row and the stop by tag are queued; id 0 and the missing row 301 send
  // nothing. The first selects by name with no tags, the second by tag with a null name.
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_STREQ(stops[0].selector.name, "door");
  EXPECT_EQ(stops[0].selector.tagCount, 0u);
  EXPECT_EQ(stops[0].maxCount, 0u);
  EXPECT_EQ(stops[0].fade, 0.5f);
  EXPECT_EQ(stops[1].selector.name, nullptr);
  EXPECT_EQ(stops[1].selector.tags[0], 42u);
  EXPECT_EQ(stops[1].fade, 0.25f);
}

class CaptureTest : public sound_test::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    LoadSETable({sound_test::SERow(10002, "cursor", 1)});
    LoadVoiceTable({sound_test::VoiceRow(500, "v_hello")});
  }
  // One play of each kind that records, the last of a missing row; their play ids.
  std::vector<vrx::audio::PlayId> PlayEachKind() {
    const vmath::Vector3 at(1.0f, 0.0f, 0.0f);
    // A braced list is evaluated from left to right, so the ids come back in the order the plays
    // were made and can be compared directly with the recorded list. A refused voice's -1 equals
    // kNoPlayId after the cast, which lets one check cover all six.
    return {sounds_.PlaySE(10002),
            sounds_.PlaySE3D(10002, at, 5.0f),
            sounds_.PlaySEAt(10002, at, 5.0f, 0.0f, 0.1f, 1.0f, 0.0f, 1.0f, 0.2f, 0.0f, 1.0f, -1, 0, -1),
            static_cast<vrx::audio::PlayId>(sounds_.PlayVoice(500, 3)),
            static_cast<vrx::audio::PlayId>(sounds_.PlayVoiceAt(500, 3, at, 5.0f)),
            sounds_.PlaySE(10003)};
  }
};

TEST_F(CaptureTest, RecordedPlaysAreStoppedWhenBlockedAndBlockedPlaysAreRefused) {
  sounds_.SetSECaptureMode(Manager::kCaptureStart);
  std::vector<vrx::audio::PlayId> recorded = PlayEachKind();
  ASSERT_EQ(recorded.back(), vrx::audio::kNoPlayId);
  // Plays that may sound while blocked stay out of the list.
  EXPECT_NE(sounds_.PlaySE(10002, 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, -1, Manager::kPlayUnblocked), vrx::audio::kNoPlayId);
  EXPECT_NE(sounds_.PlayVoice(500, 3, 0.0f, 0.0f, 1.0f, -1, 0, Manager::kPlayUnblocked), -1);
  // The list holds all six ids in call order, including the kNoPlayId of the missing row, and
  // neither of the two kPlayUnblocked plays.
  EXPECT_EQ(sounds_.GetRecordedPlays(), recorded);

  ClearCommands();
  sounds_.SetSECaptureMode(Manager::kCaptureBlock);
  const std::vector<vrx::audio::StopSeBlock> stops = Stops(Commands(vrx::audio::kCommandStopSe));
  // Blocking sends one stop per recorded entry, each by play id with a 0.1 fade, and then empties
  // the list. The entry without a play gets a stop as well, so the counts match exactly.
  ASSERT_EQ(stops.size(), recorded.size());
  for (size_t i = 0; i < stops.size(); ++i) {
    EXPECT_EQ(stops[i].selector.playId, recorded[i]) << i;
    EXPECT_EQ(stops[i].selector.tagCount, 0u) << i;
    EXPECT_EQ(stops[i].maxCount, 0u) << i;
    EXPECT_EQ(stops[i].fade, 0.1f) << i;
  }
  EXPECT_TRUE(sounds_.GetRecordedPlays().empty());
  // Blocking is added to recording and does not replace it, which is why unblocking below goes
  // back to recording alone.
  EXPECT_EQ(sounds_.GetFlags(), Manager::kFlagRecord | Manager::kFlagBlocked);

  // Blocked: only the plays allowed to sound through a block start.
  ClearCommands();
  for (const vrx::audio::PlayId play : PlayEachKind()) EXPECT_EQ(play, vrx::audio::kNoPlayId);
  // Requests from the framework and from effects come in through OnPlaySe and are refused under
  // the same block, though they carry no table id.
  vrx::audio::PlaySeCallbackParam ambient;
  ambient.play.name = "river";
  EXPECT_EQ(sounds_.OnPlaySe(ambient), vrx::audio::kNoPlayId);
  vrx::vfx::PlaySeCallbackArgs effect;
  effect.play.name = "spark";
  EXPECT_EQ(sounds_.OnPlaySe(effect), vrx::audio::kNoPlayId);
  EXPECT_TRUE(Plays().empty());
  EXPECT_NE(sounds_.PlaySE(10002, 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, -1, Manager::kPlayUnblocked), vrx::audio::kNoPlayId);
  EXPECT_NE(sounds_.PlayVoice(500, 3, 0.0f, 0.0f, 1.0f, -1, 0, Manager::kPlayUnblocked), -1);
  EXPECT_EQ(Plays().size(), 2u);
  // Nothing is recorded while blocked, neither the refused plays nor the two that were let
  // through.
  EXPECT_TRUE(sounds_.GetRecordedPlays().empty());

  sounds_.SetSECaptureMode(Manager::kCaptureUnblock);
  EXPECT_EQ(sounds_.GetFlags(), Manager::kFlagRecord);
  EXPECT_NE(sounds_.PlaySE(10002), vrx::audio::kNoPlayId);
}

TEST_F(CaptureTest, TheOtherModesEmptyTheListWithoutStoppingAndUnknownModesChangeNothing) {
  // Start, stop and unblock empty the list of six, and none of them sends a stop command, so the
  // recorded sounds play on. The numbers 4 and -1 are not modes and leave both the flags and the
  // list alone.
  const struct {
    int32_t mode;
    uint32_t flagsAfter;
    size_t listAfter;
  } cases[] = {
      {Manager::kCaptureStart, Manager::kFlagRecord, 0},
      {Manager::kCaptureStop, 0, 0},
      {Manager::kCaptureUnblock, Manager::kFlagRecord, 0},
      {4, Manager::kFlagRecord, 6},
      {-1, Manager::kFlagRecord, 6},
  };
  for (const auto& c : cases) {
    // Starting a capture also empties the list, so each case begins with exactly six entries even
    // after an unknown mode has left the previous six in place.
    sounds_.SetSECaptureMode(Manager::kCaptureStart);
    PlayEachKind();
    ASSERT_EQ(sounds_.GetRecordedPlays().size(), 6u);
    ClearCommands();
    sounds_.SetSECaptureMode(c.mode);
    EXPECT_TRUE(Commands(vrx::audio::kCommandStopSe).empty()) << c.mode;
    EXPECT_EQ(sounds_.GetFlags(), c.flagsAfter) << c.mode;
    EXPECT_EQ(sounds_.GetRecordedPlays().size(), c.listAfter) << c.mode;
  }
  // Not recording: nothing is kept.
  sounds_.SetSECaptureMode(Manager::kCaptureStop);
  PlayEachKind();
  EXPECT_TRUE(sounds_.GetRecordedPlays().empty());
}

TEST_F(CaptureTest, TheCallbacksPlayOnTheRequestsBusAndRecord) {
  sounds_.SetBusVoice(20, 0x00030014u);
  sounds_.SetBusVoice(23, 0x00040017u);
  sounds_.SetSECaptureMode(Manager::kCaptureStart);
  vrx::audio::PlaySeCallbackParam ambient;
  ambient.requester = 2;
  ambient.bus = 20;
  ambient.play.baseDirId = 3;
  ambient.play.name = "river";
  ambient.play.volume = -4.0f;
  vrx::vfx::PlaySeCallbackArgs effect;
  effect.bus = 23;
  // The effect asks for directory 0 but plays from 1, the sound effect directory, whereas the
  // ambient request's 3 goes through unchanged.
  effect.play.baseDirId = 0;
  effect.play.name = "spark";
  const vrx::audio::PlayId first = sounds_.OnPlaySe(ambient);
  const vrx::audio::PlayId second = sounds_.OnPlaySe(effect);
  const std::vector<sound_test::Play> plays = Plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].name, "river");
  EXPECT_EQ(plays[0].param.baseDirId, 3);
  EXPECT_EQ(plays[0].param.volume, -4.0f);
  EXPECT_EQ(plays[0].param.outputVoice, 0x00030014u);
  EXPECT_EQ(plays[1].name, "spark");
  EXPECT_EQ(plays[1].param.baseDirId, 1);
  EXPECT_EQ(plays[1].param.outputVoice, 0x00040017u);
  // Both callbacks record their plays like direct calls do, so a later block can stop them too.
  EXPECT_EQ(sounds_.GetRecordedPlays(), (std::vector<vrx::audio::PlayId>{first, second}));
}

}  // namespace
}  // namespace sound_manager_test
