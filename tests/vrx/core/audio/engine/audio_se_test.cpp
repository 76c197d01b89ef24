/*
 * Checks that sound-effect calls on an Audio object either queue one command on its engine or
 * leave the queue as it was, and what a queued command carries. Most tests put a test engine
 * behind the Audio, make their calls, then read the engine's commands and waits lists and unpack a
 * command with PlayOf or BlockOf. The engine has to be in place first, through Initialize or
 * SetImpl, because an Audio without one refuses a play. The last two tests use no Audio and call
 * the engine and the line-bounds function directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_3d_module.h"
#include "platform/plat_clock.h"
#include "support/audio_test_engine.h"

namespace audio_se_test {

namespace {

using vmath::Vector3;
using vrx::audio::Audio;
using vrx::audio::AudioCommand;
using vrx::audio::kNoPlayId;
using vrx::audio::PlayId;
using vrx::audio::PlayParam;
using vrx::audio::SeSelector;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(AudioPlaySe, APlayIsRefusedWithoutAnEngineAndForValuesThatAreNotFinite) {
  Audio idle;
  PlayParam plain;
  plain.name = "se_a";
  EXPECT_EQ(idle.PlaySe(plain), kNoPlayId);  // before Initialize

  test::AudioWithTestEngine audio;
  ASSERT_TRUE(audio.Initialize(Audio::InitParam{}));
  // Static, so that the captureless lambdas below can name it. The first point is finite and the
  // second is not, so a check that stopped after the first point would fail the "a point, 3D on"
  // row.
  static const Vector3 kBadPoints[] = {{0.0f, 0.0f, 0.0f}, {kNaN, 0.0f, 0.0f}};
  // Each row spoils one valid play. Envelope and 3D values appear with their switch off as well as
  // on: a NaN release time is accepted while the envelope is off and refused once it is enabled,
  // so validation must look at the switch before the value.
  const struct {
    const char* what;
    std::function<void(PlayParam&)> change;
    bool refused;
  } cases[] = {
      {"volume", [](PlayParam& p) { p.volume = kNaN; }, true},
      {"pitch", [](PlayParam& p) { p.pitch = kInfinity; }, true},
      {"pan", [](PlayParam& p) { p.pan = -kInfinity; }, true},
      {"load timeout", [](PlayParam& p) { p.loadTimeout = kNaN; }, true},
      {"release time, envelope off", [](PlayParam& p) { p.envelope.releaseTime = kNaN; }, false},
      {"release time, envelope on",
       [](PlayParam& p) {
         p.envelope.enabled = 1;
         p.envelope.releaseTime = kNaN;
       },
       true},
      {"attack level, envelope on",
       [](PlayParam& p) {
         p.envelope.enabled = 1;
         p.envelope.attackLevel = kInfinity;
       },
       true},
      {"position, 3D off", [](PlayParam& p) { p.spatial.position.x = kNaN; }, false},
      {"position, 3D on",
       [](PlayParam& p) {
         p.spatial.enabled = 1;
         p.spatial.position.y = kNaN;
       },
       true},
      {"axis, 3D on",
       [](PlayParam& p) {
         p.spatial.enabled = 1;
         p.spatial.axes[2].z = kInfinity;
       },
       true},
      {"far, 3D on",
       [](PlayParam& p) {
         p.spatial.enabled = 1;
         p.spatial.farDistance = kNaN;
       },
       true},
      {"near, 3D on",
       [](PlayParam& p) {
         p.spatial.enabled = 1;
         p.spatial.nearDistance = kInfinity;
       },
       true},
      {"a point, 3D off",
       [](PlayParam& p) {
         p.spatial.points = kBadPoints;
         p.spatial.pointCount = 2;
       },
       false},
      {"a point, 3D on",
       [](PlayParam& p) {
         p.spatial.enabled = 1;
         p.spatial.points = kBadPoints;
         p.spatial.pointCount = 2;
       },
       true},
      {"five tags", [](PlayParam& p) { p.tagCount = 5; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayParam param;
    param.name = "se_a";
    c.change(param);
    // The engine is shared by all rows and keeps the commands of accepted ones, so each row is
    // measured against the count just before its own call: unchanged if refused, one more if
    // accepted.
    const size_t before = audio.Engine()->commands.size();
    const PlayId id = audio.PlaySe(param);
    EXPECT_EQ(id == kNoPlayId, c.refused);
    EXPECT_EQ(audio.Engine()->commands.size(), before + (c.refused ? 0 : 1));
  }
}

TEST(AudioPlaySe, PlaysTakeDistinctKeysAndQueueACopyOfTheirParameters) {
  test::AudioWithTestEngine audio;
  ASSERT_TRUE(audio.Initialize(Audio::InitParam{}));
  // Three characters plus 300 make 303, which is over the 260 kept in the queued copy; the
  // expected name below is the prefix and 257 letters.
  const std::string name = "se\\" + std::string(300, 'n');
  const Vector3 line[] = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
  PlayParam param;
  param.baseDirId = 1;
  param.name = name.c_str();
  param.priority = 3;
  param.outputVoice = 0x1002;
  param.tags[0] = 70010;
  param.tagCount = 1;
  param.soundParamId = 12;
  param.loopMode = PlayParam::kLoopWhole;
  param.spatial.enabled = 1;
  param.spatial.mode = vrx::audio::Audio3dParam::kModeLine;
  param.spatial.points = line;
  param.spatial.pointCount = 2;
  param.meterMode = 2;
  // The same parameters are played twice on purpose: the ids must differ because of the call, not
  // because of the content.
  const PlayId first = audio.PlaySe(param);
  const PlayId second = audio.PlaySe(param);
  EXPECT_NE(first, second);
  for (PlayId id : {first, second}) {
    EXPECT_NE(id, kNoPlayId);
    EXPECT_NE(id, 0u);
  }

  ASSERT_EQ(audio.Engine()->commands.size(), 2u);
  const AudioCommand* command = audio.Engine()->commands[0];
  EXPECT_EQ(command->key, first);
  EXPECT_EQ(command->group, vrx::audio::kCommandGroupSe);
  EXPECT_EQ(command->code, vrx::audio::kCommandPlaySe);
  EXPECT_EQ(command->flags, vrx::audio::kCommandFlagSelectorTarget | vrx::audio::kCommandFlagPassesEquals |
                                vrx::audio::kCommandFlagEndsBatch);
  EXPECT_EQ(command->firstAttemptTime, 0.0);  // no load timeout
  const PlayParam* queued = test::AudioTestEngine::PlayOf(command);
  ASSERT_NE(queued, nullptr);
  // The pointers must differ as well as the contents match, since the caller may free or reuse its
  // name and points once PlaySe returns.
  EXPECT_NE(queued->name, param.name);
  EXPECT_EQ(std::string(queued->name), name.substr(0, 260));
  EXPECT_NE(queued->spatial.points, line);
  ASSERT_EQ(queued->spatial.pointCount, 2u);
  EXPECT_EQ(queued->spatial.points[1].z, 6.0f);
  EXPECT_EQ(queued->priority, 3);
  EXPECT_EQ(queued->outputVoice, 0x1002u);
  EXPECT_EQ(queued->soundParamId, 12);
  EXPECT_EQ(queued->meterMode, 2u);
  EXPECT_TRUE(audio.Engine()->waits.empty());

  // A count without points carries none.
  param.spatial.points = nullptr;
  // pointCount is still 2 here, so the 0 expected below shows that the count is reset when the
  // pointer is null.
  audio.PlaySe(param);
  EXPECT_EQ(test::AudioTestEngine::PlayOf(audio.Engine()->commands[2])->spatial.pointCount, 0u);
}

// Global because the clock source is a plain function pointer, which cannot carry captured state.
uint64_t g_clock = 0;
uint64_t FixedCounter() { return g_clock; }

TEST(AudioPlaySe, ALoadTimeoutCountsFromQueueingAndAWaitingPlayWaitsForItsKey) {
  test::AudioWithTestEngine audio;
  ASSERT_TRUE(audio.Initialize(Audio::InitParam{}));
  g_clock = 42'500'000'000;  // 42.5 s
  plat::SetPerformanceCounterSourceForTests(&FixedCounter);
  PlayParam param;
  param.name = "v_hello";
  param.loadTimeout = 2.0f;
  param.waitUntilTaken = 1;
  const PlayId id = audio.PlaySe(param);
  // The fake clock is removed before the first assertion that follows, because a failing ASSERT
  // leaves the test at once and would leave the clock installed for later tests.
  plat::SetPerformanceCounterSourceForTests(nullptr);
  ASSERT_EQ(audio.Engine()->commands.size(), 1u);
  // The command threads' clock: seconds plus 1, so that 0 means not stamped.
  EXPECT_EQ(audio.Engine()->commands[0]->firstAttemptTime, 43.5);
  ASSERT_EQ(audio.Engine()->waits.size(), 1u);
  EXPECT_EQ(audio.Engine()->waits[0].first, vrx::audio::kCommandGroupSe);
  EXPECT_EQ(audio.Engine()->waits[0].second, id);

  // A refused play is freed (the leak check sees it otherwise), reports no id and waits for none.
  audio.Engine()->refuse = true;
  // The parameters still ask to wait, so an unchanged waits list shows that the refusal is noticed
  // before any waiting starts.
  EXPECT_EQ(audio.PlaySe(param), kNoPlayId);
  EXPECT_EQ(audio.Engine()->waits.size(), 1u);
}

TEST(AudioPlaySe, KeysStayUniqueWhenFourThreadsPlayAtOnce) {
  test::AudioWithTestEngine audio;
  ASSERT_TRUE(audio.Initialize(Audio::InitParam{}));
  constexpr int kThreads = 4;
  constexpr int kPlays = 500;
  // Sized before the threads start, so the outer vector never reallocates under them. Each thread
  // appends only to its own inner list, which is why no lock is needed here.
  std::vector<std::vector<PlayId>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&audio, &ids, t] {
      PlayParam param;
      param.name = "se_step";
      for (int i = 0; i < kPlays; ++i) ids[t].push_back(audio.PlaySe(param));
    });
  }
  // All threads must be joined before the lists and the engine's queue are read.
  for (std::thread& thread : threads) thread.join();
  std::set<PlayId> unique;
  for (const std::vector<PlayId>& list : ids) unique.insert(list.begin(), list.end());
  // A set drops duplicates, so 4 times 500 plays give 2000 entries only if no id was handed out
  // twice.
  EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kPlays));
  EXPECT_EQ(unique.count(kNoPlayId), 0u);
  EXPECT_EQ(audio.Engine()->commands.size(), static_cast<size_t>(kThreads * kPlays));
}

TEST(AudioSeCommands, StopAndVolumeQueueTheirBlocksForTheSelectedPlay) {
  Audio audio;
  // The raw pointer is kept to inspect the queue after the engine is handed over; the test does
  // not delete it itself.
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  SeSelector selector;
  selector.playId = 42;
  audio.StopSe(selector, 1, 0.25f);
  audio.SetSeVolume(selector, -6.0f, 1.5f);
  // This call and the next pass a value that is not finite and must queue nothing, so four calls
  // leave two commands.
  audio.SetSeVolume(selector, std::numeric_limits<float>::quiet_NaN(), 1.0f);
  audio.StopSe(selector, 1, std::numeric_limits<float>::infinity());
  ASSERT_EQ(engine->commands.size(), 2u);
  EXPECT_EQ(engine->commands[0]->code, vrx::audio::kCommandStopSe);
  const auto stop = test::AudioTestEngine::BlockOf<vrx::audio::StopSeBlock>(engine->commands[0]);
  EXPECT_EQ(stop.selector.playId, 42u);
  // Selector fields the caller left alone must arrive as "no voice" and "no tags", so that the
  // play id alone picks the target.
  EXPECT_EQ(stop.selector.voice, vrx::audio::kNoVoice);
  EXPECT_EQ(stop.selector.tagCount, 0u);
  EXPECT_EQ(stop.maxCount, 1u);
  EXPECT_EQ(stop.fade, 0.25f);
  EXPECT_EQ(engine->commands[1]->code, vrx::audio::kCommandSetSeVolume);
  const auto volume = test::AudioTestEngine::BlockOf<vrx::audio::SeVolumeBlock>(engine->commands[1]);
  EXPECT_EQ(volume.volume, -6.0f);
  EXPECT_EQ(volume.fade, 1.5f);

  // A name is carried in the command's own storage, cut to 260 characters.
  std::string name = "wind_" + std::string(300, 'w');
  selector.name = name.c_str();
  audio.StopSe(selector, 0, 0.0f);
  // Overwrites the caller's text after queueing. A command that had kept the caller's pointer
  // would now read x's instead of the name.
  name.assign(name.size(), 'x');
  ASSERT_EQ(engine->commands.size(), 3u);
  const auto named = test::AudioTestEngine::BlockOf<vrx::audio::StopSeBlock>(engine->commands[2]);
  ASSERT_NE(named.selector.name, nullptr);
  // Five characters of prefix and 255 letters make the 260 that are kept.
  EXPECT_EQ(std::string(named.selector.name), "wind_" + std::string(255, 'w'));
  EXPECT_EQ(named.selector.playId, 42u);
}

TEST(AudioSeCommands, TheBaseEngineHasTheListenerAtTheOriginAndNoPlay) {
  test::AudioTestEngine engine;
  // Starts away from the origin, so the zeros below prove that the call wrote the position.
  Vector3 listener(1.0f, 2.0f, 3.0f);
  vrx::audio::SeStatus status;
  EXPECT_TRUE(engine.GetListenerPosition(&listener));
  EXPECT_EQ(listener.x, 0.0f);
  EXPECT_EQ(listener.z, 0.0f);
  EXPECT_FALSE(engine.QuerySe(7, &status));
}

TEST(Audio3dModule, LineBoundsTakeTheBoxCentreAndTheHorizontalRadius) {
  Vector3 centre;
  // Negative start values show that both outputs are set to 0 even when the function returns false
  // for an empty line.
  float radius = -1.0f, reach = -1.0f;
  EXPECT_FALSE(vrx::audio::Audio3dModule::GetLineBounds(nullptr, 0, &centre, &radius, &reach));
  EXPECT_EQ(radius, 0.0f);
  EXPECT_EQ(reach, 0.0f);

  const Vector3 one[] = {{3.0f, 4.0f, 5.0f}};
  EXPECT_TRUE(vrx::audio::Audio3dModule::GetLineBounds(one, 1, &centre, &radius, &reach));
  EXPECT_EQ(centre.y, 4.0f);
  EXPECT_EQ(radius, 0.0f);

  // The height of a point does not count towards the radius.
  const Vector3 line[] = {{-4.0f, 0.0f, 0.0f}, {4.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 3.0f}};
  EXPECT_TRUE(vrx::audio::Audio3dModule::GetLineBounds(line, 3, &centre, &radius, &reach));
  EXPECT_FLOAT_EQ(centre.x, 0.0f);
  EXPECT_FLOAT_EQ(centre.y, 5.0f);
  EXPECT_FLOAT_EQ(centre.z, 1.5f);
  // The farthest points lie 4 away in x and 1.5 in z, giving the root of 18.25, about 4.27.
  // Counting the 5 of height would give about 6.58.
  EXPECT_FLOAT_EQ(radius, std::sqrt(16.0f + 2.25f));
  // The reach adds 2/pi of the radius to the radius itself: about 4.27 + 2.72 = 6.99.
  EXPECT_FLOAT_EQ(reach, radius + 2.0f * radius / 3.14159265f);
}

}  // namespace

}  // namespace audio_se_test
