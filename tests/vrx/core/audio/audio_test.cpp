/*
 * Checks how the audio facade turns calls into commands, and who owns a command at each point. A
 * caller allocates a node, attaches a copied data block and enqueues it. The engine owns the node
 * once it accepts it, and otherwise it must be freed. The tests install a recording engine and
 * compare the group, code, flags and block of what was queued, and also confirm that values which
 * are not finite queue nothing. The last test reads voice levels back through the facade as
 * decibels.
 */
#include "core/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

#include "support/audio_test_engine.h"

namespace audio_test {

namespace {

using vrx::audio::Audio;
using vrx::audio::AudioCommand;
using vrx::audio::GroupVolumeBlock;
using vrx::audio::VoiceVolumeBlock;

// The sanitizer build's leak check fails the program when a command that no queue took is not
// freed.
TEST(AudioCommands, WithoutAnEngineNothingIsQueuedAndTheCallerKeepsTheNode) {
  Audio audio;
  AudioCommand* command = Audio::AllocateCommand();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->group, 0u);
  EXPECT_EQ(command->code, 0u);
  EXPECT_EQ(command->block, nullptr);
  const char prefix = 'v';
  ASSERT_TRUE(Audio::AttachCommandBlock(command, &prefix, 1));
  // False means the node was not taken, so it and its block still belong to the caller and have to
  // be freed below.
  EXPECT_FALSE(audio.EnqueueCommand(vrx::audio::kCommandGroupSe, command));
  Audio::FreeCommand(command);
  // Freeing null is allowed and does nothing.
  Audio::FreeCommand(nullptr);

  // The volume operations make no command at all.
  audio.SetGroupVolume(4, -3.0f, 0.0f);
  audio.SetVoiceVolume(7, -3.0f, 0.0f);
}

TEST(AudioCommands, ABlockIsCopiedAndReplacesTheOneBefore) {
  AudioCommand* command = Audio::AllocateCommand();
  ASSERT_NE(command, nullptr);
  GroupVolumeBlock block{1, 2.0f, 3.0f, 0};
  ASSERT_TRUE(Audio::AttachCommandBlock(command, &block, sizeof(block)));
  block.port = 9;  // the node holds its own copy
  EXPECT_EQ(test::AudioTestEngine::BlockOf<GroupVolumeBlock>(command).port, 1);
  const char prefix = 'v';
  // Attaching again replaces the larger block with one byte. The old block has to be released on
  // the way, or the leak check would find it.
  ASSERT_TRUE(Audio::AttachCommandBlock(command, &prefix, 1));
  EXPECT_EQ(command->blockSize, 1u);
  EXPECT_EQ(*static_cast<const char*>(command->block), 'v');
  // A null source with a size of 4 is refused before the node is touched, so the one-byte block
  // attached earlier survives.
  EXPECT_FALSE(Audio::AttachCommandBlock(command, nullptr, 4));
  EXPECT_EQ(command->blockSize, 1u);
  Audio::FreeCommand(command);
}

TEST(AudioCommands, VolumeChangesQueueTheirCommandsToTheEngine) {
  Audio audio;
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  audio.SetGroupVolume(4, -16.5f, 0.25f);
  audio.SetVoiceVolume(0x1003, 2.5f, 0.0f);
  // Values that are not finite are dropped.
  audio.SetGroupVolume(0, std::numeric_limits<float>::quiet_NaN(), 0.0f);
  audio.SetVoiceVolume(1, 0.0f, std::numeric_limits<float>::infinity());

  // Commands are kept in call order, so index 0 is the group change and index 1 the voice change.
  // The two dropped calls leave no gap.
  ASSERT_EQ(engine->commands.size(), 2u);
  const AudioCommand* group = engine->commands[0];
  EXPECT_EQ(group->group, vrx::audio::kCommandGroupSe);
  EXPECT_EQ(group->code, vrx::audio::kCommandSetGroupVolume);
  const GroupVolumeBlock groupBlock = test::AudioTestEngine::BlockOf<GroupVolumeBlock>(group);
  EXPECT_EQ(groupBlock.port, 4);
  EXPECT_EQ(groupBlock.volume, -16.5f);
  EXPECT_EQ(groupBlock.fade, 0.25f);
  EXPECT_EQ(groupBlock.curve, 0);
  const AudioCommand* voice = engine->commands[1];
  EXPECT_EQ(voice->code, vrx::audio::kCommandSetVoiceVolume);
  const VoiceVolumeBlock voiceBlock = test::AudioTestEngine::BlockOf<VoiceVolumeBlock>(voice);
  EXPECT_EQ(voiceBlock.voice, 0x1003u);
  EXPECT_EQ(voiceBlock.volume, 2.5f);

  // A refused command is freed by the facade (the leak check sees it otherwise).
  engine->refuse = true;
  audio.SetGroupVolume(1, 0.0f, 0.0f);
  EXPECT_EQ(engine->commands.size(), 2u);
}

TEST(AudioCommands, PauseAndResumeCarryTheirSelectorAndFade) {
  Audio audio;
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  vrx::audio::SeSelector selector;
  selector.tags[0] = 70010;
  selector.tags[1] = 70015;
  selector.tagCount = 2;
  audio.PauseSe(selector, 0.2f);
  audio.ResumeSe(selector, 0.2f);
  // A fade that is not finite or a selector past its four tags is dropped.
  audio.PauseSe(selector, std::numeric_limits<float>::quiet_NaN());
  vrx::audio::SeSelector tooMany = selector;
  // The selector has room for four tags, so accepting a count of 5 would mean reading past the
  // array.
  tooMany.tagCount = 5;
  audio.ResumeSe(tooMany, 0.2f);

  ASSERT_EQ(engine->commands.size(), 2u);
  EXPECT_EQ(engine->commands[0]->code, vrx::audio::kCommandPauseSe);
  EXPECT_EQ(engine->commands[1]->code, vrx::audio::kCommandResumeSe);
  for (const AudioCommand* command : engine->commands) {
    EXPECT_EQ(command->group, vrx::audio::kCommandGroupSe);
    const auto block = test::AudioTestEngine::BlockOf<vrx::audio::SeSelectorFadeBlock>(command);
    EXPECT_EQ(block.selector.tagCount, 2u);
    EXPECT_EQ(block.selector.tags[1], 70015u);
    // No play id was set, so the default goes through unchanged and the tags alone choose the
    // plays.
    EXPECT_EQ(block.selector.playId, 0xFFFFFFFFu);
    EXPECT_EQ(block.fade, 0.2f);
    EXPECT_EQ(block.curve, 0);
  }
}

TEST(AudioCommands, PauseAndResumeOfAllSoundEffectsAndOfAMusicLineGoToTheirGroups) {
  Audio audio;
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  audio.PauseAllSe(0.2f);
  audio.ResumeAllSe(0.0f);
  audio.PauseBgm(6, 0.2f);
  // A negative fade is finite, so it is queued as given and reaches the block as -1.
  audio.ResumeBgm(6, -1.0f);
  // A fade that is not finite is dropped.
  audio.PauseAllSe(std::numeric_limits<float>::infinity());
  audio.PauseBgm(0, std::numeric_limits<float>::quiet_NaN());

  struct Expected {
    uint32_t group, code, flags;
    float fade;
  };
  // Listed in call order, since the loop matches commands by index. The music resume carries no
  // flag although its fade is below 0, because ending a batch early concerns the sound-effect
  // group alone.
  const Expected expected[] = {
      {vrx::audio::kCommandGroupSe, vrx::audio::kCommandPauseAllSe, 0, 0.2f},
      // A fade of 0 or less ends the sound-effect thread's batch at once.
      {vrx::audio::kCommandGroupSe, vrx::audio::kCommandResumeAllSe, vrx::audio::kCommandFlagEndsBatch, 0.0f},
      {vrx::audio::kCommandGroupBgm, vrx::audio::kCommandPauseBgm, 0, 0.2f},
      {vrx::audio::kCommandGroupBgm, vrx::audio::kCommandResumeBgm, 0, -1.0f},
  };
  // Has to stop the test on a mismatch, because the loop below indexes the queue by the size of
  // the expected table.
  ASSERT_EQ(engine->commands.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const AudioCommand* command = engine->commands[i];
    EXPECT_EQ(command->group, expected[i].group) << i;
    EXPECT_EQ(command->code, expected[i].code) << i;
    EXPECT_EQ(command->flags, expected[i].flags) << i;
    // The group decides how the block is laid out: the music commands also carry a line number, so
    // reading one as the other type would give wrong fields.
    if (command->group == vrx::audio::kCommandGroupSe) {
      const auto block = test::AudioTestEngine::BlockOf<vrx::audio::FadeBlock>(command);
      EXPECT_EQ(block.fade, expected[i].fade) << i;
      EXPECT_EQ(block.curve, 0) << i;
    } else {
      const auto block = test::AudioTestEngine::BlockOf<vrx::audio::StreamLineFadeBlock>(command);
      EXPECT_EQ(block.line, 6) << i;
      EXPECT_EQ(block.fade, expected[i].fade) << i;
    }
  }
}

TEST(AudioVoiceLevel, LevelsReadInDecibelsAndSilenceAsMinus120) {
  Audio audio;
  // Without an engine the answer is the silence value, so callers need no separate check.
  EXPECT_EQ(audio.GetVoiceLevelDb(3), -120.0f);  // no engine
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  // The conversion is 20 * log10(level), so 0.1 gives -20. The floor is at 1e-5: that level still
  // reads -100, while 0.99e-5, which would come to about -100.09, already drops to -120. Zero,
  // negative and NaN levels read as silence too.
  const struct {
    float level;
    float db;
  } cases[] = {
      {1.0f, 0.0f},        {0.1f, -20.0f},   {0.125892541f, -18.0f}, {1e-5f, -100.0f},
      {0.99e-5f, -120.0f}, {0.0f, -120.0f},  {-1.0f, -120.0f},       {std::numeric_limits<float>::quiet_NaN(), -120.0f},
  };
  for (const auto& c : cases) {
    // Adds the input level to a failure message, which otherwise would not show which row of the
    // table failed.
    SCOPED_TRACE(c.level);
    engine->voiceLevels[3] = c.level;
    EXPECT_NEAR(audio.GetVoiceLevelDb(3), c.db, 1e-3f);
  }
  EXPECT_EQ(audio.GetVoiceLevelDb(4), -120.0f);  // a chara that does not speak
}

}  // namespace

}  // namespace audio_test
