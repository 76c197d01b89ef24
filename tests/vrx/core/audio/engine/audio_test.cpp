/*
 * Checks what the Audio facade passes on to its engine and what it refuses beforehand. The command
 * tests hand a recording AudioTestEngine to SetImpl, call the facade and then read the queued
 * nodes in call order, taking each node's attached block back as the type that belongs to its
 * code. The initialization tests go through Initialize instead and look at the configuration the
 * facade keeps, the engine it holds and the log. Two rules recur throughout: bad arguments queue
 * nothing, and a queued command holds its own copies of the caller's data.
 */
#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/xaudio2/xaudio2_environment.h"
#include "support/audio_test_engine.h"
#include "support/output_capture.h"

namespace audio_test {

namespace {

using vrx::audio::Audio;
using vrx::audio::AudioCommand;
using vrx::audio::GroupVolumeBlock;
using vrx::audio::SeSelector;
using vrx::audio::StreamPlayParam;
using vrx::audio::VoiceVolumeBlock;

// NaN and the infinities are tested apart because NaN makes every ordered comparison false, so a
// range check that stops an infinity can still let a NaN through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Counts matches that do not overlap, since each search resumes behind the whole previous match:
// "aa" is found twice in "aaaa". The part must not be empty, because the search would then advance
// by 0 characters and never end.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The sanitizer build's leak check fails the program when a command that no queue took is not
// freed.
TEST(AudioCommands, WithoutAnEngineNothingIsQueuedAndTheCallerKeepsTheNode) {
  // Neither SetImpl nor Initialize is called on this object, so it has no queue to offer for the
  // rest of the test.
  Audio audio;
  AudioCommand* command = Audio::AllocateCommand();
  ASSERT_NE(command, nullptr);
  // Zero is no "unset" mark for the group: the sound-effect group has the number 0 as well. A new
  // node therefore already looks like a sound-effect command with code 0 and no block.
  EXPECT_EQ(command->group, 0u);
  EXPECT_EQ(command->code, 0u);
  EXPECT_EQ(command->block, nullptr);
  const char prefix = 'v';
  ASSERT_TRUE(Audio::AttachCommandBlock(command, &prefix, 1));
  // The false return is the ownership signal. The node and the one-byte block attached to it still
  // belong to the caller, so the free that follows has to release both.
  EXPECT_FALSE(audio.EnqueueCommand(vrx::audio::kCommandGroupSe, command));
  Audio::FreeCommand(command);
  // Null is accepted, so a caller can free the result of a failed allocation without testing it
  // first.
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
  ASSERT_TRUE(Audio::AttachCommandBlock(command, &prefix, 1));
  EXPECT_EQ(command->blockSize, 1u);
  EXPECT_EQ(*static_cast<const char*>(command->block), 'v');
  // A refused attach has to leave the node as it was. The size read next is still the 1 of the
  // prefix byte; a 4 would mean the size was stored before the source was checked.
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
  // The call before has the bad value in the volume and this one has it in the fade, so both
  // arguments are shown to be checked. Either one slipping through would make the count below 3
  // instead of 2.
  audio.SetVoiceVolume(1, 0.0f, std::numeric_limits<float>::infinity());

  ASSERT_EQ(engine->commands.size(), 2u);
  const AudioCommand* group = engine->commands[0];
  EXPECT_EQ(group->group, vrx::audio::kCommandGroupSe);
  EXPECT_EQ(group->code, vrx::audio::kCommandSetGroupVolume);
  // SetGroupVolume takes no curve, so the 0 expected in the block is filled in by the facade.
  // Volume and fade arrive unconverted, which is why they are compared exactly.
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
  // The arguments are finite on purpose: the call must get past the value check and reach the
  // queue, so that the refusal comes from the engine.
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
  // Only the count is raised, on a copy, so the count alone has to cause the refusal. Accepting it
  // would let a reader of the block run past the four tags.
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
    // The test never sets playId, so this is the selector's default travelling through unchanged
    // beside the tags.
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
  audio.PauseAllSe(0.0f);
  // A negative fade is a legal value and must arrive as -1, neither dropped nor clamped to 0. It
  // still counts as "0 or less" for the batch flag.
  audio.ResumeAllSe(-1.0f);
  audio.PauseAllSe(0.5f);
  audio.PauseBgm(6, 0.2f);
  audio.ResumeBgm(6, -1.0f);
  // A fade that is not finite is dropped.
  audio.PauseAllSe(std::numeric_limits<float>::infinity());
  audio.PauseBgm(0, std::numeric_limits<float>::quiet_NaN());

  struct Expected {
    uint32_t group, code, flags;
    float fade;
  };
  // The rows stand in call order and are matched to the queue by index. Nine calls were made but
  // there are seven rows, because the two calls with a fade that is not finite leave no command.
  const Expected expected[] = {
      {vrx::audio::kCommandGroupSe, vrx::audio::kCommandPauseAllSe, 0, 0.2f},
      // A fade of 0 or less ends the sound-effect thread's batch at once.
      {vrx::audio::kCommandGroupSe, vrx::audio::kCommandResumeAllSe, vrx::audio::kCommandFlagEndsBatch, 0.0f},
      {vrx::audio::kCommandGroupSe, vrx::audio::kCommandPauseAllSe, vrx::audio::kCommandFlagEndsBatch, 0.0f},
      {vrx::audio::kCommandGroupSe, vrx::audio::kCommandResumeAllSe, vrx::audio::kCommandFlagEndsBatch, -1.0f},
      {vrx::audio::kCommandGroupSe, vrx::audio::kCommandPauseAllSe, 0, 0.5f},
      {vrx::audio::kCommandGroupBgm, vrx::audio::kCommandPauseBgm, 0, 0.2f},
      {vrx::audio::kCommandGroupBgm, vrx::audio::kCommandResumeBgm, 0, -1.0f},
  };
  // This has to be an ASSERT: the loop indexes the queue by the table's size and would read past
  // its end if a command were missing.
  ASSERT_EQ(engine->commands.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const AudioCommand* command = engine->commands[i];
    EXPECT_EQ(command->group, expected[i].group) << i;
    EXPECT_EQ(command->code, expected[i].code) << i;
    EXPECT_EQ(command->flags, expected[i].flags) << i;
    // The group decides the block's type: the music block has a line number that the sound-effect
    // block lacks. Reading one as the other would misinterpret its bytes.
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
  EXPECT_EQ(audio.GetVoiceLevelDb(3), -120.0f);  // no engine
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  // The expected values follow 20 * log10(level): 0.1 gives 20 * -1 = -20 and 1e-5 gives -100.
  // Below 1e-5 the result drops straight to -120, although 0.99e-5 would compute to about -100.09.
  // Zero, negative levels and NaN, which have no usable logarithm, share that floor.
  const struct {
    float level;
    float db;
  } cases[] = {
      {1.0f, 0.0f},        {0.1f, -20.0f},   {0.125892541f, -18.0f}, {1e-5f, -100.0f},
      {0.99e-5f, -120.0f}, {0.0f, -120.0f},  {-1.0f, -120.0f},       {std::numeric_limits<float>::quiet_NaN(), -120.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    engine->voiceLevels[3] = c.level;
    // The tolerance only absorbs float rounding. A missing floor would still show, since 0.99e-5
    // would then be off by almost 20.
    EXPECT_NEAR(audio.GetVoiceLevelDb(3), c.db, 1e-3f);
  }
  EXPECT_EQ(audio.GetVoiceLevelDb(4), -120.0f);  // a chara that does not speak
}


TEST(AudioInitialize, CountsAreClampedTo1Through256AndOnlyTooManyAreReported) {
  // The last row shows that the clamp compares unsigned values: 0xFFFFFFFF read as signed is -1
  // and would be raised to 1 instead of being cut to 256. Its message nevertheless prints -1. A
  // count of 0 is raised to 1 without any message.
  const struct {
    uint32_t given;
    uint32_t kept;
    bool reported;
  } cases[] = {{0, 1, false}, {1, 1, false}, {32, 32, false}, {256, 256, false}, {257, 256, true},
               {0xFFFFFFFF, 256, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    // Each case needs its own object, because an Audio that is already initialized refuses another
    // Initialize.
    test::AudioWithTestEngine audio;
    Audio::InitParam configuration;
    configuration.maxSimultaneousSe = c.given;
    configuration.streamLineCount = c.given;
    test::OutputCapture output;
    ASSERT_TRUE(audio.Initialize(configuration));
    EXPECT_EQ(audio.GetConfiguration().maxSimultaneousSe, c.kept);
    EXPECT_EQ(audio.GetConfiguration().streamLineCount, c.kept);
    // The value is printed as a signed number.
    const std::string value = std::to_string(static_cast<int32_t>(c.given));
    const std::string log = output.Debugger();
    // Both counts were given the same value, so only the wording tells the two messages apart.
    // Each must appear exactly once when the value is above 256, which shows that one excess does
    // not hide the other.
    EXPECT_EQ(Occurrences(log, "SEの最大同時再生数に" + value + "が指定されましたが、許容最大値は256です"),
              c.reported ? 1u : 0u);
    EXPECT_EQ(Occurrences(log, "ストリーミングライン数に" + value + "が指定されましたが、許容最大値は256です"),
              c.reported ? 1u : 0u);
    if (!c.reported) {
      EXPECT_EQ(log, "");
    }
    // The engine works from the facade's copy.
    EXPECT_EQ(audio.Engine()->initializedWith, &audio.GetConfiguration());
  }
}

TEST(AudioInitialize, ASecondInitializeIsRefusedAndTheFirstConfigurationStays) {
  test::AudioWithTestEngine audio;
  Audio::InitParam first;
  first.maxSimultaneousSe = 32;
  first.cacheCapacity = 0x2000000;
  ASSERT_TRUE(audio.Initialize(first));
  const vrx::audio::AudioImpl* engine = audio.GetImpl();

  Audio::InitParam second;
  // The second configuration is valid in itself and differs in both fields, so the refusal can
  // only come from the first Initialize, and any partial overwrite would show in the values
  // checked below.
  second.maxSimultaneousSe = 8;
  second.cacheCapacity = 1;
  test::OutputCapture output;
  EXPECT_FALSE(audio.Initialize(second));
  EXPECT_EQ(Occurrences(output.Debugger(), "オーディオシステムは既に初期化済みです。"), 1u);
  EXPECT_EQ(audio.GetImpl(), engine);
  EXPECT_EQ(audio.GetConfiguration().maxSimultaneousSe, 32u);
  EXPECT_EQ(audio.GetConfiguration().cacheCapacity, 0x2000000u);
  // The refused call must not tear down the running engine. A failed start, by contrast, does
  // count one finalization.
  EXPECT_EQ(audio.finalized, 0);
}

TEST(AudioInitialize, TheConfigurationIsKeptWithItsOwnPathsBusNamesAndCallback) {
  test::AudioWithTestEngine audio;
  int calls = 0;
  {
    // The path strings live only in this inner block, while the checks run after it. A
    // configuration that merely kept their pointers would be left with dangling ones.
    std::string bgm = "bgm1";
    std::string se = "se/";
    Audio::InitParam configuration;
    configuration.threadPriority = 1;
    configuration.baseDirectories.PushBack({0, bgm.c_str()});
    configuration.baseDirectories.PushBack({1, se.c_str()});
    configuration.baseDirectories.PushBack({2, nullptr});
    configuration.buses.PushBack({2, vrx::String("3DシーンSE")});
    configuration.buses.PushBack({20, vrx::String("環境音SE")});
    // The callback refers to the counter, which is declared outside the block so that it is still
    // alive when the kept copy is called later.
    configuration.playSeCallback = [&calls](vrx::audio::PlaySeCallbackParam&) {
      ++calls;
      return 5u;
    };
    ASSERT_TRUE(audio.Initialize(configuration));
    // Writing the same number of characters overwrites the string's text in place, so a pointer
    // kept by the facade would now show "xxxx" instead of "bgm1".
    bgm.assign(bgm.size(), 'x');
    se.assign(se.size(), 'x');
  }
  const Audio::InitParam& kept = audio.GetConfiguration();
  ASSERT_EQ(kept.baseDirectories.GetCount(), 3u);
  EXPECT_EQ(kept.baseDirectories[0].id, 0);
  EXPECT_STREQ(kept.baseDirectories[0].path, "bgm1");
  EXPECT_EQ(kept.baseDirectories[1].id, 1);
  EXPECT_STREQ(kept.baseDirectories[1].path, "se/");
  // A directory without a path stays null. It is neither turned into an empty string nor left out,
  // so the count remains 3.
  EXPECT_EQ(kept.baseDirectories[2].path, nullptr);
  ASSERT_EQ(kept.buses.GetCount(), 2u);
  EXPECT_EQ(kept.buses[1].id, 20);
  EXPECT_STREQ(kept.buses[1].name.CStr(), "環境音SE");
  vrx::audio::PlaySeCallbackParam request;
  EXPECT_EQ(kept.playSeCallback(request), 5u);
  EXPECT_EQ(calls, 1);
}

TEST(AudioInitialize, AnEngineThatCannotBeHadLeavesEveryOperationIdle) {
  // A machine without an audio device gives no engine.
  plat::xaudio2::Environment::Get().Reset();
  plat::xaudio2::Environment::Get().SetFailure(plat::xaudio2::Fault::CreateMasteringVoice,
                                               plat::xaudio2::kErrorNotFound);
  // This is an ordinary Audio and not the test subclass, so Initialize really tries to create its
  // engine through XAudio2 and meets the failure set above.
  Audio plain;
  EXPECT_FALSE(plain.Initialize(Audio::InitParam{}));
  EXPECT_EQ(plain.GetImpl(), nullptr);
  // The environment is shared by everything that calls Get(), so the fault has to be removed here
  // or later users would inherit it.
  plat::xaudio2::Environment::Get().Reset();

  // The second kind of failure: an engine exists but does not start. It has to be finalized once
  // and dropped, leaving the facade with a null engine as in the first case.
  test::AudioWithTestEngine failing;
  failing.engineStarts = false;
  EXPECT_FALSE(failing.Initialize(Audio::InitParam{}));
  EXPECT_EQ(failing.GetImpl(), nullptr);
  EXPECT_EQ(failing.finalized, 1);
  vrx::audio::PlayParam play;
  play.name = "se_a";
  EXPECT_EQ(failing.PlaySe(play), vrx::audio::kNoPlayId);
  // These calls return nothing that could be checked. The test is that they come back without
  // touching the missing engine.
  failing.StopSe(SeSelector{}, 0, 0.0f);
  failing.SetSoundParams(nullptr, 0);
  const StreamPlayParam entry;
  failing.PlayBgmMultiTrack(&entry, 1);

  // A failed start may be tried again.
  failing.engineStarts = true;
  // The failed attempt must not count as initialized, or this call would be refused like any
  // second Initialize.
  EXPECT_TRUE(failing.Initialize(Audio::InitParam{}));
  EXPECT_NE(failing.GetImpl(), nullptr);
}

TEST(AudioCommands, EachOperationQueuesItsCodeAndNothingForAValueThatIsNotFinite) {
  // The selector is declared before the table because the lambdas hold a reference to it, and it
  // must outlive them.
  SeSelector selector;
  selector.playId = 9;
  // Each lambda puts x into a single argument or field and leaves the others finite, so a refusal
  // points at that one value. Groups and codes are written as plain numbers, so renumbering a
  // constant fails here even though tests that use its name would still pass.
  const struct {
    const char* what;
    std::function<void(Audio&, float)> call;
    uint32_t group;
    uint32_t code;
  } cases[] = {
      {"SetVoiceVolume", [](Audio& a, float x) { a.SetVoiceVolume(3, x, 0.0f); }, 0, 6},
      {"SetVoiceVolume fade", [](Audio& a, float x) { a.SetVoiceVolume(3, 0.0f, x); }, 0, 6},
      {"SetGroupVolume", [](Audio& a, float x) { a.SetGroupVolume(4, x, 0.0f); }, 0, 8},
      {"SetReverbParam",
       [](Audio& a, float x) {
         // Only one field inside the structure is bad, so the check has to look at the members and
         // not just at the plain arguments.
         vrx::audio::ReverbParam reverb;
         reverb.density = x;
         a.SetReverbParam(5, reverb);
       },
       0, 10},
      {"SetCompressorParam",
       [](Audio& a, float x) {
         vrx::audio::CompressorParam compressor;
         compressor.makeUpGain = x;
         a.SetCompressorParam(5, compressor, 0.0f);
       },
       0, 16},
      {"SetCompressorParam fade", [](Audio& a, float x) { a.SetCompressorParam(5, {}, x); }, 0, 16},
      {"StopSe", [&selector](Audio& a, float x) { a.StopSe(selector, 0, x); }, 0, 24},
      {"PauseSe", [&selector](Audio& a, float x) { a.PauseSe(selector, x); }, 0, 26},
      {"PauseAllSe", [](Audio& a, float x) { a.PauseAllSe(x); }, 0, 27},
      {"ResumeSe", [&selector](Audio& a, float x) { a.ResumeSe(selector, x); }, 0, 28},
      {"ResumeAllSe", [](Audio& a, float x) { a.ResumeAllSe(x); }, 0, 29},
      {"SetSeVolume", [&selector](Audio& a, float x) { a.SetSeVolume(selector, x, 0.0f); }, 0, 32},
      {"SetSePitch", [&selector](Audio& a, float x) { a.SetSePitch(selector, x, 0.0f, 0); }, 0, 34},
      {"SetSePitch fade", [&selector](Audio& a, float x) { a.SetSePitch(selector, 1.0f, x, 0); }, 0, 34},
      {"SetListener", [](Audio& a, float x) { a.SetListener({0.0f, x, 0.0f}, {0.0f, 0.0f, -1.0f}); }, 0, 40},
      {"SetListener front", [](Audio& a, float x) { a.SetListener({}, {0.0f, 0.0f, x}); }, 0, 40},
      {"SetSoundParams",
       [](Audio& a, float x) {
         // The bad value sits two levels down, in the defaults of a record in the array, so the
         // facade has to walk through the records before it queues anything.
         vrx::audio::SoundParam record;
         record.defaults.stealFade = x;
         a.SetSoundParams(&record, 1);
       },
       0, 41},
      {"PlayBgmMultiTrack",
       [](Audio& a, float x) {
         StreamPlayParam entry;
         entry.startVolume = x;
         a.PlayBgmMultiTrack(&entry, 1);
       },
       1, 2},
      {"PauseBgm", [](Audio& a, float x) { a.PauseBgm(2, x); }, 1, 3},
      {"ResumeBgm", [](Audio& a, float x) { a.ResumeBgm(2, x); }, 1, 4},
      {"StopBgm", [](Audio& a, float x) { a.StopBgm(2, x); }, 1, 5},
      {"SetBgmVolume", [](Audio& a, float x) { a.SetBgmVolume(2, x, 1.0f); }, 1, 7},
      {"SetBgmVolume fade", [](Audio& a, float x) { a.SetBgmVolume(2, -6.0f, x); }, 1, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new facade and engine for each row make the queue start empty, so the counts below belong
    // to this operation alone.
    Audio audio;
    auto* engine = new test::AudioTestEngine();
    audio.SetImpl(engine);
    c.call(audio, kNaN);
    c.call(audio, kInfinity);
    c.call(audio, -kInfinity);
    EXPECT_TRUE(engine->commands.empty());
    // The same call with a finite value must succeed. This proves that the three refusals were due
    // to the value and not to some other argument, and the count of 1 shows that they left nothing
    // behind.
    c.call(audio, 1.0f);
    ASSERT_EQ(engine->commands.size(), 1u);
    EXPECT_EQ(engine->commands[0]->group, c.group);
    EXPECT_EQ(engine->commands[0]->code, c.code);
    EXPECT_NE(engine->commands[0]->block, nullptr);
  }
}

TEST(AudioCommands, EffectPitchAndListenerBlocksCarryTheirValues) {
  Audio audio;
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  vrx::audio::ReverbParam reverb;
  reverb.room = -1000.0f;
  reverb.density = 75.0f;
  audio.SetReverbParam(0x2004, reverb);
  vrx::audio::CompressorParam compressor;
  compressor.threshold = -12.0f;
  compressor.detectionMode = 1;
  compressor.sideChain = 1;
  audio.SetCompressorParam(0x2005, compressor, 0.5f);
  SeSelector selector;
  selector.tags[0] = 7;
  selector.tagCount = 1;
  audio.SetSePitch(selector, 0.5f, 2.0f, 3);
  audio.SetListener({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, -1.0f});
  audio.SetBgmVolume(5, -120.0f, 2.5f);
  audio.StopBgm(5, 1.0f);
  // The six calls above queue one command each, so the indexes below follow their order: reverb,
  // compressor, pitch, listener, music volume, music stop.
  ASSERT_EQ(engine->commands.size(), 6u);

  const auto reverbBlock = test::AudioTestEngine::BlockOf<vrx::audio::ReverbBlock>(engine->commands[0]);
  EXPECT_EQ(reverbBlock.voice, 0x2004u);
  EXPECT_EQ(reverbBlock.reverb.room, -1000.0f);
  EXPECT_EQ(reverbBlock.reverb.density, 75.0f);
  const auto compressorBlock = test::AudioTestEngine::BlockOf<vrx::audio::CompressorBlock>(engine->commands[1]);
  EXPECT_EQ(compressorBlock.voice, 0x2005u);
  EXPECT_EQ(compressorBlock.compressor.threshold, -12.0f);
  EXPECT_EQ(compressorBlock.compressor.sideChain, 1);
  EXPECT_EQ(compressorBlock.fade, 0.5f);
  EXPECT_EQ(compressorBlock.curve, 0);
  const auto pitch = test::AudioTestEngine::BlockOf<vrx::audio::SePitchBlock>(engine->commands[2]);
  EXPECT_EQ(pitch.selector.tags[0], 7u);
  EXPECT_EQ(pitch.pitch, 0.5f);
  EXPECT_EQ(pitch.fade, 2.0f);
  EXPECT_EQ(pitch.curve, 3);  // the caller's curve, unlike the other fades
  const auto listener = test::AudioTestEngine::BlockOf<vrx::audio::ListenerBlock>(engine->commands[3]);
  EXPECT_EQ(listener.position[2], 3.0f);
  EXPECT_EQ(listener.front[2], -1.0f);
  const auto volume = test::AudioTestEngine::BlockOf<vrx::audio::BgmVolumeBlock>(engine->commands[4]);
  EXPECT_EQ(volume.line, 5);
  EXPECT_EQ(volume.volume, -120.0f);
  EXPECT_EQ(volume.fade, 2.5f);
  const auto stop = test::AudioTestEngine::BlockOf<vrx::audio::StreamLineFadeBlock>(engine->commands[5]);
  EXPECT_EQ(stop.line, 5);
  EXPECT_EQ(stop.fade, 1.0f);
  // None of these operations starts playback that would need identifying, so their key stays 0. A
  // multitrack play gets a key that is not 0.
  for (const AudioCommand* command : engine->commands) EXPECT_EQ(command->key, 0u);
}

TEST(AudioCommands, SoundParamsAreCopiedAndNoneClearTheDefaults) {
  Audio audio;
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  // Null with a count of 0 is a valid request and has to reach the engine as an empty block,
  // rather than being dropped like a bad argument.
  audio.SetSoundParams(nullptr, 0);
  ASSERT_EQ(engine->commands.size(), 1u);
  EXPECT_EQ(engine->commands[0]->code, vrx::audio::kCommandSetSoundParams);
  auto block = test::AudioTestEngine::BlockOf<vrx::audio::SoundParamsBlock>(engine->commands[0]);
  EXPECT_EQ(block.records, nullptr);
  EXPECT_EQ(block.count, 0u);

  vrx::audio::SoundParam records[2];
  records[0].name = "se_door";
  records[0].defaults.minInterval = 0.5f;
  records[1].name = "se_step";
  records[1].defaults.limitDistance = kNaN;
  audio.SetSoundParams(records, 2);
  // The NaN in the second record rejects the whole call. The valid first record is not sent alone,
  // so the queue still holds just the clearing command.
  EXPECT_EQ(engine->commands.size(), 1u);
  records[1].defaults.limitDistance = 10.0f;
  audio.SetSoundParams(records, 2);
  ASSERT_EQ(engine->commands.size(), 2u);
  block = test::AudioTestEngine::BlockOf<vrx::audio::SoundParamsBlock>(engine->commands[1]);
  ASSERT_EQ(block.count, 2u);
  EXPECT_NE(block.records, records);
  EXPECT_STREQ(block.records[1].name, "se_step");
  EXPECT_EQ(block.records[1].defaults.limitDistance, 10.0f);
}

TEST(AudioMusic, AMultiTrackPlayOnARepeatedLineIsRefusedWithAMessageForEachRepeat) {
  Audio audio;
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  // Builds one entry per line number with its other fields at their defaults, plays them and
  // returns only what was logged during that call, so messages of an earlier play cannot be
  // counted again.
  const auto play = [&audio](std::vector<int32_t> lines) {
    std::vector<StreamPlayParam> entries(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) entries[i].line = lines[i];
    test::OutputCapture output;
    audio.PlayBgmMultiTrack(entries.data(), static_cast<uint32_t>(entries.size()));
    return output.Debugger();
  };
  const auto message = [](int line) {
    return "マルチトラック再生パラメータに、ストリームラインID(" + std::to_string(line) + ")を使用するトラックが複数あります";
  };
  std::string log = play({3, 4, 3});
  EXPECT_EQ(Occurrences(log, message(3)), 1u);
  EXPECT_EQ(Occurrences(log, message(4)), 0u);
  log = play({5, 5, 5});
  // One message belongs to each entry whose line was already used by an earlier one: with 5, 5, 5
  // these are the second and the third, so 2. Reporting every equal pair would give 3.
  EXPECT_EQ(Occurrences(log, message(5)), 2u);
  EXPECT_TRUE(engine->commands.empty());

  // Null entries and a start volume that is not finite are dropped silently.
  audio.PlayBgmMultiTrack(nullptr, 2);
  StreamPlayParam loud;
  loud.startVolume = kNaN;
  test::OutputCapture output;
  audio.PlayBgmMultiTrack(&loud, 1);
  EXPECT_EQ(output.Debugger(), "");
  EXPECT_TRUE(engine->commands.empty());
}

TEST(AudioMusic, AMultiTrackPlayQueuesOneKeyedCommandWithCopiesOfItsEntries) {
  Audio audio;
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  std::vector<std::string> names = {"bgm_a", "bgm_b", "bgm_c"};
  std::vector<StreamPlayParam> entries(3);
  for (int32_t i = 0; i < 3; ++i) {
    entries[i].baseDirId = 0;
    entries[i].name = names[i].c_str();
    entries[i].line = i;
    entries[i].startVolume = -120.0f;
    entries[i].loop = 1;
  }
  audio.PlayBgmMultiTrack(entries.data(), 3);
  names.assign(3, std::string(8, 'x'));
  // From here on the name pointers inside the entries are garbage as well, so the checks below can
  // only pass on copies. The cast to void* keeps compilers from warning about overwriting a class
  // object byte by byte.
  std::memset(static_cast<void*>(entries.data()), 0xAB, entries.size() * sizeof(StreamPlayParam));

  ASSERT_EQ(engine->commands.size(), 1u);
  const AudioCommand* command = engine->commands[0];
  EXPECT_EQ(command->group, vrx::audio::kCommandGroupBgm);
  EXPECT_EQ(command->code, vrx::audio::kCommandPlayBgmMultiTrack);
  // Both 0 and kNoPlayId are excluded: 0 is what commands without a key hold, and kNoPlayId is
  // what a play that did not happen returns.
  EXPECT_NE(command->key, 0u);
  EXPECT_NE(command->key, vrx::audio::kNoPlayId);
  const auto block = test::AudioTestEngine::BlockOf<vrx::audio::MultiTrackBlock>(command);
  ASSERT_EQ(block.count, 3u);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(block.entries[i].line, i);
    EXPECT_EQ(block.entries[i].startVolume, -120.0f);
    EXPECT_EQ(block.entries[i].loop, 1u);
    EXPECT_EQ(std::string(block.entries[i].name), std::string("bgm_") + static_cast<char>('a' + i));
  }

  // No entries queue an empty multitrack play.
  audio.PlayBgmMultiTrack(entries.data(), 0);
  // The entries passed in are still filled with 0xAB. A count of 0 must therefore keep the facade
  // from reading them, while the command itself is queued all the same.
  ASSERT_EQ(engine->commands.size(), 2u);
  EXPECT_EQ(test::AudioTestEngine::BlockOf<vrx::audio::MultiTrackBlock>(engine->commands[1]).count, 0u);
  // Each play takes a new key, even an empty one, so two plays can be told apart.
  EXPECT_NE(engine->commands[1]->key, command->key);
}

// Each call's strings and arrays are freed right after it: under AddressSanitizer any later read
// of them fails the test, and the overwrite before the free catches it in other builds.
TEST(AudioCommands, NothingOfTheCallersMemoryIsReferencedAfterACall) {
  Audio audio;
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  // Returns a heap copy with room for the terminating zero, so that the test decides when the text
  // dies. Each copy has to go through the release function below exactly once.
  const auto text = [](const char* value) {
    char* copy = new char[std::strlen(value) + 1];
    std::strcpy(copy, value);
    return copy;
  };
  // The length is measured before the overwrite and the terminating zero is left alone, so the
  // text becomes a run of '#' of equal length and no longer matches any expected name.
  const auto release = [](char* value) {
    std::memset(value, '#', std::strlen(value));
    delete[] value;
  };
  {
    char* name = text("se_door");
    auto* points = new vmath::Vector3[2]{{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}};
    vrx::audio::PlayParam param;
    param.name = name;
    param.spatial.enabled = 1;
    param.spatial.points = points;
    param.spatial.pointCount = 2;
    audio.PlaySe(param);
    release(name);
    delete[] points;
  }
  // The five selector operations are brought to one signature so that the same allocate, call and
  // free cycle runs over each. Their order gives them queue indexes 1 to 5.
  const std::function<void(const SeSelector&)> selectorCalls[] = {
      [&audio](const SeSelector& s) { audio.StopSe(s, 0, 0.0f); },
      [&audio](const SeSelector& s) { audio.PauseSe(s, 0.0f); },
      [&audio](const SeSelector& s) { audio.ResumeSe(s, 0.0f); },
      [&audio](const SeSelector& s) { audio.SetSeVolume(s, 0.0f, 0.0f); },
      [&audio](const SeSelector& s) { audio.SetSePitch(s, 1.0f, 0.0f, 0); },
  };
  for (const auto& call : selectorCalls) {
    // The selector itself is on the heap as well as its name, so a facade that kept the address of
    // the structure would be caught too.
    auto* selector = new SeSelector();
    selector->name = text("se_wind");
    call(*selector);
    release(const_cast<char*>(selector->name));
    delete selector;
  }
  {
    auto* records = new vrx::audio::SoundParam[1];
    records[0].name = text("se_rain");
    audio.SetSoundParams(records, 1);
    release(const_cast<char*>(records[0].name));
    delete[] records;
  }
  {
    auto* entries = new StreamPlayParam[2];
    entries[0].name = text("bgm_field");
    // The second entry gets a line of its own, since two entries on the same line would have the
    // whole play refused and nothing queued.
    entries[1].line = 1;
    entries[1].name = text("bgm_field_b");
    audio.PlayBgmMultiTrack(entries, 2);
    release(const_cast<char*>(entries[0].name));
    release(const_cast<char*>(entries[1].name));
    delete[] entries;
  }

  // One sound-effect play, five selector operations, one parameter table and one music play make
  // 8. The fixed indexes below rely on this order.
  ASSERT_EQ(engine->commands.size(), 8u);
  const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(engine->commands[0]);
  EXPECT_STREQ(play->name, "se_door");
  EXPECT_EQ(play->spatial.points[1].x, 2.0f);
  for (size_t i = 1; i <= 5; ++i) {
    // Every selector block begins with its selector.
    SeSelector selector;
    // Only the leading selector is copied out, which lets one loop read blocks of different types.
    // The copy is shallow: its name still points to the command's text, so it may be read only
    // while the engine holds the command.
    std::memcpy(static_cast<void*>(&selector), engine->commands[i]->block, sizeof(selector));
    EXPECT_STREQ(selector.name, "se_wind") << i;
  }
  const auto params = test::AudioTestEngine::BlockOf<vrx::audio::SoundParamsBlock>(engine->commands[6]);
  EXPECT_STREQ(params.records[0].name, "se_rain");
  const auto tracks = test::AudioTestEngine::BlockOf<vrx::audio::MultiTrackBlock>(engine->commands[7]);
  EXPECT_STREQ(tracks.entries[0].name, "bgm_field");
  EXPECT_STREQ(tracks.entries[1].name, "bgm_field_b");
}

}  // namespace

}  // namespace audio_test
