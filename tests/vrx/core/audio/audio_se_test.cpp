/*
 * Checks the sound-effect side of the facade and the geometry used for line-shaped sound sources.
 * The command tests install a recording engine, call the facade, and read back the command blocks
 * that reached the queue, including the calls that must leave nothing there. The geometry test
 * feeds points straight to a static function and needs no engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/audio/audio.h"
#include "core/audio/audio_3d_module.h"
#include "support/audio_test_engine.h"
#include "support/output_capture.h"

namespace audio_se_test {

namespace {

using vmath::Vector3;
using vrx::audio::Audio;
using vrx::audio::SeSelector;

TEST(AudioSeCommands, StopAndVolumeQueueTheirBlocksForTheSelectedPlay) {
  Audio audio;
  auto* engine = new test::AudioTestEngine();
  // The facade takes the engine over. The test keeps a plain pointer to look into the queue and
  // does not delete it.
  audio.SetImpl(engine);
  SeSelector selector;
  selector.playId = 42;
  audio.StopSe(selector, 1, 0.25f);
  audio.SetSeVolume(selector, -6.0f, 1.5f);
  audio.SetSeVolume(selector, std::numeric_limits<float>::quiet_NaN(), 1.0f);
  audio.StopSe(selector, 1, std::numeric_limits<float>::infinity());
  // Four calls leave two commands: a NaN volume and an infinite fade are dropped before anything
  // is queued.
  ASSERT_EQ(engine->commands.size(), 2u);
  EXPECT_EQ(engine->commands[0]->code, vrx::audio::kCommandStopSe);
  const auto stop = test::AudioTestEngine::BlockOf<vrx::audio::StopSeBlock>(engine->commands[0]);
  EXPECT_EQ(stop.selector.playId, 42u);
  // Fields the caller did not set travel with their defaults, so this command selects by play id
  // alone.
  EXPECT_EQ(stop.selector.voice, vrx::audio::kNoVoice);
  EXPECT_EQ(stop.selector.tagCount, 0u);
  EXPECT_EQ(stop.maxCount, 1u);
  EXPECT_EQ(stop.fade, 0.25f);
  EXPECT_EQ(engine->commands[1]->code, vrx::audio::kCommandSetSeVolume);
  const auto volume = test::AudioTestEngine::BlockOf<vrx::audio::SeVolumeBlock>(engine->commands[1]);
  EXPECT_EQ(volume.volume, -6.0f);
  EXPECT_EQ(volume.fade, 1.5f);

  // A name would point outside the queued block.
  test::OutputCapture output;
  selector.name = "wind";
  audio.StopSe(selector, 0, 0.0f);
  EXPECT_EQ(engine->commands.size(), 2u);
  EXPECT_NE(output.Debugger().find("Audio::StopSe"), std::string::npos);
}

TEST(AudioSeCommands, TheBaseEngineKnowsNoListenerAndNoPlay) {
  test::AudioTestEngine engine;
  Vector3 listener(1.0f, 2.0f, 3.0f);
  vrx::audio::SeStatus status;
  EXPECT_FALSE(engine.GetListenerPosition(&listener));
  EXPECT_FALSE(engine.QuerySe(7, &status));
}

TEST(Audio3dModule, LineBoundsTakeTheBoxCentreAndTheHorizontalRadius) {
  Vector3 centre;
  float radius = -1.0f, reach = -1.0f;
  // Without points the call fails but still writes 0 over the -1 in both outputs, so no old value
  // is left behind.
  EXPECT_FALSE(vrx::audio::Audio3dModule::GetLineBounds(nullptr, 0, &centre, &radius, &reach));
  EXPECT_EQ(radius, 0.0f);
  EXPECT_EQ(reach, 0.0f);

  const Vector3 one[] = {{3.0f, 4.0f, 5.0f}};
  EXPECT_TRUE(vrx::audio::Audio3dModule::GetLineBounds(one, 1, &centre, &radius, &reach));
  EXPECT_EQ(centre.y, 4.0f);
  EXPECT_EQ(radius, 0.0f);

  // The height of a point does not count towards the radius.
  const Vector3 line[] = {{-4.0f, 0.0f, 0.0f}, {4.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 3.0f}};
  // The box runs from -4 to 4, 0 to 10 and 0 to 3, so its centre is (0, 5, 1.5).
  EXPECT_TRUE(vrx::audio::Audio3dModule::GetLineBounds(line, 3, &centre, &radius, &reach));
  EXPECT_FLOAT_EQ(centre.x, 0.0f);
  EXPECT_FLOAT_EQ(centre.y, 5.0f);
  EXPECT_FLOAT_EQ(centre.z, 1.5f);
  // The farthest points are 4 away in x and 1.5 in z: sqrt(18.25) is about 4.272. Counting the
  // height of 5 would give a larger value.
  EXPECT_FLOAT_EQ(radius, std::sqrt(16.0f + 2.25f));
  // The reach adds 2r/pi to the radius: 4.272 + 2.720 is about 6.992.
  EXPECT_FLOAT_EQ(reach, radius + 2.0f * radius / 3.14159265f);
}

}  // namespace

}  // namespace audio_se_test
