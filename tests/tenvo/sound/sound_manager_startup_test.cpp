/*
 * Drives the sound manager's start-up, its listener updates and its ambient sound list, and reads
 * the results back from the commands queued on a test audio engine. The start-up tests put a
 * second audio facade in place of the base fixture's one, so that Initialize starts the engine
 * itself, and they record script calls instead of running them. The listener tests move a camera
 * and count what each Update sends. The ambient tests build scenes by hand, gather their sound
 * actors and let a scene update on another thread start a sound through the manager's callback.
 */
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "camera/camera_manager.h"
#include "core/scene/scene.h"
#include "core/scene/scene_env_sound_actor.h"
#include "core/text/vrx_hash.h"
#include "savedata/savedata_manager.h"
#include "support/audio_test_engine.h"
#include "support/output_capture.h"
#include "tenvo/support/sound_fixture.h"

namespace sound_manager_startup_test {
namespace {

using tenvo::sound::Manager;

// The game's sound start-up over a facade that starts a test engine of its own.
class SoundStartTest : public sound_test::SoundFixture {
 protected:
  // The base set-up runs first, so starting_ is the audio instance left in place when a test calls
  // Initialize. The recorded calls are cleared here because the list is static and outlives each
  // test's fixture object.
  void SetUp() override {
    SoundFixture::SetUp();
    vrx::audio::Audio::SetInstance(&starting_);
    sounds_.callScript = &RecordScriptCall;
    g_scriptCalls.clear();
  }
  // The save data instance is cleared here because a test points it at a local that is gone by
  // now. The audio instance is cleared before starting_ loses its engine, so nothing can reach
  // that engine through the instance while it goes away.
  void TearDown() override {
    tenvo::savedata::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    starting_.DestroyImpl();
    SoundFixture::TearDown();
  }

  struct ScriptCall {
    std::string name;
    std::vector<int32_t> arguments;
  };
  // Static, so that it can be stored as a plain function pointer in callScript, which is also why
  // the list it fills is static. It copies the arguments, so a record stays good after the
  // caller's array has gone; a count of 0 gives an empty list.
  static bool RecordScriptCall(const char* name, const int32_t* arguments, uint32_t count) {
    g_scriptCalls.push_back({name, std::vector<int32_t>(arguments, arguments + count)});
    return true;
  }
  static inline std::vector<ScriptCall> g_scriptCalls;

  // Filters the engine's command list by code and keeps the queue order, which the tests rely on
  // when they index the result. Call it only once Initialize has started an engine, since the
  // engine pointer is dereferenced directly. The pointers returned belong to the engine.
  std::vector<const vrx::audio::AudioCommand*> StartedCommands(uint32_t code) const {
    std::vector<const vrx::audio::AudioCommand*> found;
    for (const vrx::audio::AudioCommand* command : starting_.Engine()->commands) {
      if (command->code == code) found.push_back(command);
    }
    return found;
  }

  test::AudioWithTestEngine starting_;
};

TEST_F(SoundStartTest, TheEngineStartsWithTheGamesConfigurationThenInitRunsAndTheVolumesApply) {
  tenvo::savedata::Manager save;
  tenvo::savedata::Manager::SetInstance(&save);
  uint8_t* settings = save.GetSystemData().GetSettings();
  // Level 7 is the one that converts to exactly 0 dB, so the volumes checked below can be compared
  // without a tolerance.
  std::fill(settings, settings + 4, uint8_t{7});
  // The script that Initialize runs is only recorded here and fills no bus map, so the test has to
  // give the environment bus its voice beforehand.
  sounds_.SetBusVoice(Manager::kEnvironmentVoiceBus, 0x0005003Bu);
  sounds_.Initialize();

  ASSERT_NE(starting_.Engine(), nullptr);
  const vrx::audio::Audio::InitParam& param = starting_.GetConfiguration();
  EXPECT_EQ(param.threadAffinityMask, 0u);
  EXPECT_EQ(param.threadPriority, 1);
  ASSERT_EQ(param.baseDirectories.GetCount(), 3u);
  // The position in this list is the directory id: 0 is bgm1, 1 is se and 2 is voice. Plays name
  // their directory by the same number in baseDirId, so reordering the list would send sounds to
  // the wrong folder.
  const char* directories[3] = {"bgm1", "se", "voice"};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(param.baseDirectories[i].id, static_cast<int32_t>(i));
    EXPECT_STREQ(param.baseDirectories[i].path, directories[i]);
  }
  EXPECT_EQ(param.cacheCapacity, 0x2000000u);
  EXPECT_EQ(param.cacheEntryLimit, 128u);
  EXPECT_EQ(param.maxSimultaneousSe, 32u);
  EXPECT_EQ(param.streamLineCount, 16u);
  EXPECT_EQ(param.streamBufferSeconds, 8u);
  const struct {
    int32_t id;
    const char* name;
  } buses[] = {{2, "3DシーンSE"}, {20, "環境音SE"}, {23, "エフェクトSE"}, {1, "メニューSE"}};
  ASSERT_EQ(param.buses.GetCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(param.buses[i].id, buses[i].id);
    EXPECT_STREQ(param.buses[i].name.CStr(), buses[i].name);
  }
  ASSERT_EQ(g_scriptCalls.size(), 1u);
  EXPECT_EQ(g_scriptCalls[0].name, "sound.Init");
  EXPECT_TRUE(g_scriptCalls[0].arguments.empty());

  // The default levels put every group and the environment bus at unity.
  const auto groups = StartedCommands(vrx::audio::kCommandSetGroupVolume);
  ASSERT_EQ(groups.size(), 3u);
  // The first three settings go to these group ports in this order, not to ports 0, 1 and 2. The
  // fourth goes to the environment bus's voice and is checked separately below.
  const int32_t ports[3] = {4, 0, 1};
  for (uint32_t i = 0; i < 3; ++i) {
    const auto block = test::AudioTestEngine::BlockOf<vrx::audio::GroupVolumeBlock>(groups[i]);
    EXPECT_EQ(block.port, ports[i]);
    EXPECT_EQ(block.volume, 0.0f);
  }
  const auto voices = StartedCommands(vrx::audio::kCommandSetVoiceVolume);
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(test::AudioTestEngine::BlockOf<vrx::audio::VoiceVolumeBlock>(voices[0]).voice, 0x0005003Bu);
  EXPECT_EQ(test::AudioTestEngine::BlockOf<vrx::audio::VoiceVolumeBlock>(voices[0]).volume, 0.0f);

  // Framework-side sources play through the manager.
  sounds_.SetBusVoice(20, 0x00060014u);
  vrx::audio::PlaySeCallbackParam request;
  request.bus = 20;
  request.play.baseDirId = 1;
  request.play.name = "river";
  // Calls the callback stored in the engine's configuration, as a framework source would. Bus 20
  // got its voice after Initialize, so this also shows that the bus map is read at the time of the
  // play and not copied at start-up.
  const vrx::audio::PlayId play = param.playSeCallback(request);
  const auto plays = StartedCommands(vrx::audio::kCommandPlaySe);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0]->key, play);
  EXPECT_EQ(test::AudioTestEngine::PlayOf(plays[0])->outputVoice, 0x00060014u);
}

TEST_F(SoundStartTest, WithoutAnEngineEveryLaterCallDoesNothing) {
  // The row is there so that the refused PlaySE below comes from the missing engine and not from a
  // missing row.
  LoadSETable({sound_test::SERow(10002, "cursor", 1, 0.0f, 0, 0.0f, 3, 2)});
  starting_.engineStarts = false;
  sounds_.Initialize();
  EXPECT_EQ(starting_.GetImpl(), nullptr);
  EXPECT_EQ(g_scriptCalls.size(), 1u);  // the scripts still set the bus map up
  EXPECT_EQ(sounds_.PlaySE(10002), vrx::audio::kNoPlayId);
  EXPECT_EQ(sounds_.PlayVoice(1, 5), -1);
  EXPECT_FALSE(sounds_.IsPlaying(0));
  // These two return nothing to check; they pass by coming back without an engine to talk to.
  sounds_.Update(0.1f);
  sounds_.StopByTag(5, 0.1f);
}

TEST_F(SoundStartTest, PerSoundDefaultsComeFromTheRowsWithLimitsOnePerNameInKeyOrder) {
  LoadSETable({
      sound_test::SERow(10, "hit_a", 0, 0.0f, 0, 20.0f, 3, 2),   // interval, count and range
      sound_test::SERow(11, "plain"),                            // no limit: no defaults
      sound_test::SERow(12, "hit_a", 0, 0.0f, 0, 0.0f, 9, 9),    // same name: the first kept
      sound_test::SERow(13, "shared", 0, 0.0f, 0, 0.0f, 0, 4),   // count only
      sound_test::SERow(14, "", 0, 0.0f, 0, 0.0f, 1, 0),         // an empty name keys as 0
  });
  LoadVoiceTable({
      sound_test::VoiceRow(1, "v_talk", 0, 0.0f, 6),
      sound_test::VoiceRow(2, "shared", 0, 0.0f, 6),  // also a sound effect: the effect's kept
      sound_test::VoiceRow(3, "v_quiet"),             // no interval: no defaults
  });
  sounds_.Initialize();

  const auto commands = StartedCommands(vrx::audio::kCommandSetSoundParams);
  ASSERT_EQ(commands.size(), 1u);
  const auto block = test::AudioTestEngine::BlockOf<vrx::audio::SoundParamsBlock>(commands[0]);
  // Eight rows come down to four records: the two rows without limits are dropped, the second
  // hit_a gives way to the first, and the voice named shared gives way to the sound effect.
  ASSERT_EQ(block.count, 4u);
  // Row intervals are in thirtieths of a second, so 3 becomes 0.1 s and 6 becomes 0.2 s. The
  // distance weight is 1 only where the row has a range, and the age weight is 1 only where it has
  // an interval. A voice row with an interval gets a count of 1.
  const struct {
    const char* name;
    vrx::audio::SoundDefaults defaults;
  } expected[] = {
      {"hit_a", {3.0f / 30.0f, 20.0f, 2, 0, 1.0f, 1.0f, 0.1f, 0}},
      {"shared", {0.0f, 0.0f, 4, 0, 0.0f, 0.0f, 0.1f, 0}},
      {"", {1.0f / 30.0f, 0.0f, 0, 0, 0.0f, 1.0f, 0.1f, 0}},
      {"v_talk", {6.0f / 30.0f, 0.0f, 1, 0, 0.0f, 1.0f, 0.1f, 0}},
  };
  uint32_t previousKey = 0;
  for (uint32_t i = 0; i < block.count; ++i) {
    const vrx::audio::SoundParam& record = block.records[i];
    // Rebuilds the sort key from the name, with the empty name as 0. The strict comparison below
    // fails both for records out of order and for two records sharing a key.
    const uint32_t key = record.name[0] == '\0' ? 0 : vrx::ComputeNameHash(record.name);
    if (i > 0) {
      EXPECT_LT(previousKey, key) << i;
    }
    previousKey = key;
    // The records come sorted by name hash, not in row order, so each one is matched to its
    // expectation by name.
    const auto* want = std::find_if(std::begin(expected), std::end(expected),
                                    [&](const auto& e) { return std::string(e.name) == record.name; });
    ASSERT_NE(want, std::end(expected)) << record.name;
    EXPECT_EQ(record.id, -1);
    const vrx::audio::SoundDefaults& d = record.defaults;
    EXPECT_FLOAT_EQ(d.minInterval, want->defaults.minInterval) << record.name;
    EXPECT_EQ(d.limitDistance, want->defaults.limitDistance) << record.name;
    EXPECT_EQ(d.maxCount, want->defaults.maxCount) << record.name;
    EXPECT_EQ(d.stealPolicy, 0) << record.name;
    EXPECT_EQ(d.distanceWeight, want->defaults.distanceWeight) << record.name;
    EXPECT_EQ(d.ageWeight, want->defaults.ageWeight) << record.name;
    EXPECT_EQ(d.stealFade, 0.1f) << record.name;
    EXPECT_EQ(d.stealCurve, 0) << record.name;
  }
  EXPECT_EQ(std::string(block.records[0].name), "");  // key 0 comes first
}

TEST_F(SoundStartTest, AmbientPlaceChangesRunTheirScriptWithBothPlaces) {
  sounds_.ChangeEnvSE(3, 0);
  ASSERT_EQ(g_scriptCalls.size(), 1u);
  EXPECT_EQ(g_scriptCalls[0].name, "sound.ChangeEnvSE");
  EXPECT_EQ(g_scriptCalls[0].arguments, (std::vector<int32_t>{3, 0}));
}

// Update takes the listener from the camera manager, so these tests put one of their own in place.
// It is a member of the fixture, and the instance is cleared in TearDown before that member is
// destroyed.
class ListenerTest : public sound_test::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    tenvo::camera::Manager::SetInstance(&cameras_);
  }
  void TearDown() override {
    tenvo::camera::Manager::SetInstance(nullptr);
    SoundFixture::TearDown();
  }
  tenvo::camera::Manager cameras_;
};

TEST_F(ListenerTest, TheListenerStandsAtTheEyeFacingTheTarget) {
  // The front is the direction from eye to target at length 1: from the origin to (3, 4, 0) the
  // distance is 5, which gives (0.6, 0.8, 0). With eye and target at one point there is no
  // direction, and the front is zero rather than a division by zero.
  const struct {
    vmath::Vector3 eye;
    vmath::Vector3 target;
    vmath::Vector3 front;
  } cases[] = {
      {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, -1.0f}, {0.0f, 0.0f, -1.0f}},
      {{0.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},
      {{5.0f, 5.0f, 5.0f}, {5.0f, 5.0f, 5.0f}, {0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    ClearCommands();
    cameras_.camera.eye = c.eye;
    cameras_.camera.target = c.target;
    sounds_.Update(1.0f / 30.0f);
    const auto commands = Commands(vrx::audio::kCommandSetListener);
    ASSERT_EQ(commands.size(), 1u);
    const auto block = test::AudioTestEngine::BlockOf<vrx::audio::ListenerBlock>(commands[0]);
    EXPECT_EQ(block.position[0], c.eye.x);
    EXPECT_EQ(block.position[1], c.eye.y);
    EXPECT_EQ(block.position[2], c.eye.z);
    EXPECT_FLOAT_EQ(block.front[0], c.front.x);
    EXPECT_FLOAT_EQ(block.front[1], c.front.y);
    EXPECT_FLOAT_EQ(block.front[2], c.front.z);
  }
}

TEST_F(ListenerTest, AStillListenerIsSentOnceAndEveryMoveOrTurnComesThrough) {
  cameras_.camera.eye = vmath::Vector3(1.0f, 2.0f, 3.0f);
  cameras_.camera.target = vmath::Vector3(1.0f, 2.0f, -1.0f);
  // Clears the queue before each update, so the count covers that update alone and the commands
  // read after a call are the ones it sent.
  const auto sentAfterUpdate = [&] {
    ClearCommands();
    sounds_.Update(1.0f / 30.0f);
    return Commands(vrx::audio::kCommandSetListener).size();
  };
  EXPECT_EQ(sentAfterUpdate(), 1u);
  EXPECT_EQ(sentAfterUpdate(), 0u);
  EXPECT_EQ(sentAfterUpdate(), 0u);
  // A move of the eye alone, then a turn to another target, each reaches the engine.
  cameras_.camera.eye = vmath::Vector3(1.0f, 2.0f, 3.5f);
  // Eye and target both shift by 0.5 along z, so the front stays (0, 0, -1) and only the position
  // differs. The next step keeps the eye and swings the front to (1, 0, 0).
  cameras_.camera.target = vmath::Vector3(1.0f, 2.0f, -0.5f);
  EXPECT_EQ(sentAfterUpdate(), 1u);
  cameras_.camera.target = vmath::Vector3(2.0f, 2.0f, 3.5f);
  EXPECT_EQ(sentAfterUpdate(), 1u);
  const auto commands = Commands(vrx::audio::kCommandSetListener);
  ASSERT_EQ(commands.size(), 1u);
  const auto block = test::AudioTestEngine::BlockOf<vrx::audio::ListenerBlock>(commands[0]);
  EXPECT_EQ(block.position[2], 3.5f);
  EXPECT_FLOAT_EQ(block.front[0], 1.0f);
  EXPECT_EQ(sentAfterUpdate(), 0u);
}

class AmbientTest : public sound_test::SoundFixture {
 protected:
  // A flat ambient sound on bus 20, added to the scene.
  static vrx::EnvSoundActor* AddAmbient(vrx::Scene& scene, const char* name) {
    auto* actor = static_cast<vrx::EnvSoundActor*>(vrx::EnvSoundActor::Create());
    actor->fileName = name;
    actor->playParam.baseDirId = 1;
    actor->outputVoiceId = 20;
    actor->is2D = true;
    actor->fadeTime = 0.0f;
    actor->SetScene(&scene);
    scene.AddActor(actor, vrx::kSceneAddNoNode);
    return actor;
  }
  // Returns the gathered actors in list order, and checks on the way that each entry starts
  // enabled and not muted by place.
  std::vector<vrx::EnvSoundActor*> Ambient() {
    std::vector<vrx::EnvSoundActor*> actors;
    sounds_.ForEachAmbient([&](Manager::AmbientEntry& entry) {
      EXPECT_EQ(entry.enabled, 1);
      EXPECT_EQ(entry.placeMuted, 0);
      actors.push_back(entry.actor);
    });
    return actors;
  }
};

TEST_F(AmbientTest, EachMapLoadReplacesTheListAndAReleasedSceneLeavesNone) {
  vrx::Scene first;
  vrx::EnvSoundActor* river = AddAmbient(first, "river");
  vrx::EnvSoundActor* wind = AddAmbient(first, "wind");
  sounds_.GatherEnvSEActors(&first);
  EXPECT_EQ(Ambient(), (std::vector<vrx::EnvSoundActor*>{river, wind}));

  vrx::Scene second;
  vrx::EnvSoundActor* birds = AddAmbient(second, "birds");
  sounds_.GatherEnvSEActors(&second);
  EXPECT_EQ(Ambient(), (std::vector<vrx::EnvSoundActor*>{birds}));

  vrx::Scene silent;
  sounds_.GatherEnvSEActors(&silent);
  EXPECT_TRUE(Ambient().empty());
  // The list is filled again first, because after the silent scene it is already empty and the
  // null call would prove nothing. Ending on null also leaves the manager with no pointers into
  // the scenes, which are destroyed when the test returns.
  sounds_.GatherEnvSEActors(&second);
  sounds_.GatherEnvSEActors(nullptr);
  EXPECT_TRUE(Ambient().empty());
}

TEST_F(AmbientTest, AnAmbientSoundStartsThroughTheManagerOnTheThreadThatUpdatesTheScene) {
  sounds_.SetBusVoice(20, 0x00070014u);
  std::thread::id calledOn;
  audio_.SetPlaySeCallback([&](vrx::audio::PlaySeCallbackParam& request) {
    calledOn = std::this_thread::get_id();
    return sounds_.OnPlaySe(request);
  });
  // Recording is switched on so that the play started by the callback can be found in the recorded
  // list at the end.
  sounds_.SetSECaptureMode(Manager::kCaptureStart);
  vrx::Scene scene;
  AddAmbient(scene, "river");
  std::thread update([&] { scene.Update(0.3f); });
  // The id has to be read before join, because a joined thread reports the empty id. The join also
  // makes it safe to read calledOn and the queued commands, which were written on the other
  // thread.
  const std::thread::id updateThread = update.get_id();
  update.join();
  EXPECT_EQ(calledOn, updateThread);
  const std::vector<sound_test::Play> plays = Plays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].param.outputVoice, 0x00070014u);
  EXPECT_EQ(sounds_.GetRecordedPlays(), (std::vector<vrx::audio::PlayId>{plays[0].key}));
}

}  // namespace
}  // namespace sound_manager_startup_test
