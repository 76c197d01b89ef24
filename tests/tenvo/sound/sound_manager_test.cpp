#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/vectormath/vectormath.h"
#include "tenvo/support/sound_fixture.h"
#include "support/audio_test_engine.h"
#include "support/output_capture.h"

namespace sound_manager_test {
namespace {

using tenvo::sound::Manager;

TEST(SoundManager, VolumeLevelsInDecibels) {
  const float expected[] = {-100.0f, -16.901f, -10.881f, -7.359f, -4.861f, -2.923f,
                            -1.339f, 0.0f,     2.499f,   4.437f,  6.021f};
  for (int32_t level = 0; level <= 10; ++level) {
    EXPECT_NEAR(Manager::LevelToDecibel(level), expected[level], 0.001f) << level;
  }
  EXPECT_EQ(Manager::LevelToDecibel(7), 0.0f);
  EXPECT_EQ(Manager::LevelToDecibel(-1), -120.0f);
  EXPECT_EQ(Manager::LevelToDecibel(-100), -120.0f);
}

TEST(SoundManager, BusNumbersOutsideTheMapHaveNoVoice) {
  Manager manager;
  test::OutputCapture capture;
  EXPECT_EQ(manager.GetBusVoice(0), vrx::audio::kNoVoice);
  EXPECT_EQ(manager.GetBusVoice(255), vrx::audio::kNoVoice);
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
  const Manager manager;
  const uint8_t levels[4] = {7, 0, 10, 3};
  manager.ApplyVolumeSettings(levels);

  ASSERT_EQ(engine->commands.size(), 4u);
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
  EXPECT_EQ(block.voice, manager.GetBusVoice(Manager::kEnvironmentVoiceBus));
  EXPECT_EQ(block.volume, Manager::LevelToDecibel(3));
  vrx::audio::Audio::SetInstance(nullptr);
}

class PlaySETest : public sound_test::SoundFixture {};

TEST_F(PlaySETest, ARowPlaysWithItsOwnVolumeBusAndLoop) {
  LoadSETable({sound_test::SERow(40394, "logo_b", 5, 1.5f, 1), sound_test::SERow(10002, "cursor", 3, -2.0f)});
  const vrx::audio::PlayId first = sounds_.PlaySE(10002, 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, -1, 0);
  const vrx::audio::PlayId second = sounds_.PlaySE(40394, 3.0f, 0.5f, -0.25f, 0.8f, 300, 2, 77, 0);
  EXPECT_NE(capture_.Debugger().find("ボイスIDが範囲外です(id = 300)\n"), std::string::npos);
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
  EXPECT_EQ(menu.loopMode, 1);
  EXPECT_EQ(menu.outputVoice, sounds_.GetBusVoice(3));
  EXPECT_EQ(menu.pitch, 1.0f);
  EXPECT_EQ(menu.envelope.enabled, 1);
  EXPECT_EQ(menu.envelope.attackTime, 0.0f);
  ASSERT_EQ(menu.tagCount, 1u);
  EXPECT_EQ(menu.tags[0], 0xFFFFFFFFu);

  const vrx::audio::PlayParam& logo = plays[1].param;
  EXPECT_EQ(plays[1].name, "logo_b");
  EXPECT_EQ(logo.volume, 4.5f);
  EXPECT_EQ(logo.loopMode, vrx::audio::PlayParam::kLoopWhole);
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
  sounds_.PlaySEOnActor(300, at, 0.0f, -6.0f, 0.0f, 0.0f, 1.0f, -1, 0, 7);
  sounds_.PlaySEOnActor(300, at, 4.0f);
  sounds_.PlaySEOnActor(301, at, -1.0f);
  sounds_.PlaySE(300);
  const std::vector<sound_test::Play> plays = Plays();
  ASSERT_EQ(plays.size(), 4u);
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
  EXPECT_EQ(plays[0].param.volume, -7.0f);
  EXPECT_EQ(plays[0].param.outputVoice, sounds_.GetBusVoice(2));
  ASSERT_EQ(plays[0].param.tagCount, 1u);
  EXPECT_EQ(plays[0].param.tags[0], 7u);
  EXPECT_EQ(sounds_.PlaySEOnActor(999, at, 1.0f), vrx::audio::kNoPlayId);
}

TEST_F(PlaySETest, IdZeroMissingRowsAndRefusedPlaysGiveNoPlay) {
  LoadSETable({sound_test::SERow(5000, "logo_a"), sound_test::SERow(5001, std::string(261, 'x'))});
  EXPECT_EQ(sounds_.PlaySE(0), vrx::audio::kNoPlayId);
  EXPECT_EQ(sounds_.PlaySE(6000), vrx::audio::kNoPlayId);
  EXPECT_NE(capture_.Debugger().find("SEパラメータが見つかりません(id = 6000)\n"), std::string::npos);
  // Values the engine cannot take, a full engine.
  EXPECT_EQ(sounds_.PlaySE(5000, std::nanf("")), vrx::audio::kNoPlayId);
  EXPECT_EQ(sounds_.PlaySE(5000, 0.0f, INFINITY), vrx::audio::kNoPlayId);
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
  engine_ = nullptr;
  EXPECT_EQ(sounds_.PlaySE(5000), vrx::audio::kNoPlayId);
}

}  // namespace
}  // namespace sound_manager_test
