/*
 * Checks how volume levels become decibels, how bus numbers are looked up, and how four settings
 * turn into audio commands. The first two need no audio engine: they compare return values and the
 * captured debugger text. The last installs a recording engine behind the global audio instance
 * and reads back the queued commands in order.
 */
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include "support/audio_test_engine.h"
#include "support/output_capture.h"

namespace {

using tenvo::sound::Manager;

TEST(SoundManager, VolumeLevelsInDecibels) {
  // Level 7 is unity gain. Below it the gain is level / 7, so level 1 gives 20 * log10(1/7), about
  // -16.9; above it the gain is (level - 4) / 3, so level 10 doubles the amplitude, 6.021 dB.
  // Level 0 is a fixed -100.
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
  // Both ends of the valid range are silent on a new manager; only 256 and -1 are logged.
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
  // Ports in command order, not sorted: levels 7, 0 and 10 go to 4, 0 and 1, and the fourth level
  // goes to a voice.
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

}  // namespace
