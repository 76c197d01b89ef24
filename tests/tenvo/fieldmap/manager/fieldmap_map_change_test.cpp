// The map change on the field bench: the request's stacks and refusals, the whole change through
// the cleanup, the loading-thread job and the grid wait, the map-local flags, the same-map
// re-initialisation, the title's backdrop map, the load from save data with its checked records,
// gauges and achievements, the arrival box, the cameras' reset with the field camera's view of the
// arriving leader, what the map left takes with it (effects, events, named threads), the event
// waiting for the next map, the place flags, the calls at the end of a load, the shadow budget of
// the waits, and the arriving party (followers by the leader, weapons as the leader's).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_result_dialog.h"
#include "camera/camera_field_link.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/scene/scene_env_sound_actor.h"
#include "core/graphics/model/model.h"
#include "core/graphics/shadow/shadowmap_renderer.h"
#include "core/trophy/trophy_manager.h"
#include "core/ui/ui_manager.h"
#include "core/vfx/vfx_manager.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_math.h"
#include "core/graphics/render_resource.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_event.h"
#include "datatable/world/datatable_place.h"
#include "event/event_manager.h"
#include "event/event_que.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/trophy_recorder.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_save_records.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/scene/fieldmap_environment_override.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "application/links/application_title_link.h"
#include "application/links/application_note_menu_link.h"
#include "fieldmap/manager/fieldmap_title_link.h"
#include "title/title_menu.h"
#include "notemenu/notemenu_quest_manager.h"
#include "quest/quest_record.h"
#include "savedata/savedata_party_record.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "tools/field_save_writer/field_save_writer.h"

namespace fieldmap_map_change_test {
namespace {

using tenvo::fieldmap::EventBox;
using tenvo::fieldmap::Manager;
using tenvo::fieldmap::MapLoadMode;

// What the field asked of the scripts, with whether a probe flag was set at the time.
struct ScriptCall {
  std::string name;
  // The first argument of the call, or -1 when the call had none. The later arguments are not
  // kept.
  int32_t argument = -1;
  bool probeFlagSet = false;
};
// RecordCall is a plain function without a context parameter, so its log has to be a global. SetUp
// empties it, or a test would see the calls of the one before it.
std::vector<ScriptCall> gCalls;
// A copy of the installed link with callFunction replaced. Manager::scriptLink points at it for
// the length of a test, so it needs static storage.
Manager::ScriptLink gLink;
// The link that was installed before the hook. RecordCall forwards through it and TearDown puts it
// back, so it has to be set before gLink goes in.
const Manager::ScriptLink* gRealLink = nullptr;
// Lies outside the two runs of flags that a plain change clears (100 to 299 and 2500 to 3499), so
// it keeps its value through one. The title load, which resets the flags, does clear it.
constexpr uint32_t kProbeFlag = 700;

// Notes the call and then passes it on with the same arguments and result pointer, so the scripts
// really run and the change under test behaves as it would without the hook.
bool RecordCall(vrx::script::Script* script, const char* name, const int32_t* arguments, uint32_t count,
                int32_t* result) {
  const tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  // The entry is made before the call is forwarded: the flag is seen as it was on entry, and a
  // flag the called function sets itself shows up from the next call on. The arguments may only be
  // read when count is not 0.
  gCalls.push_back({name, count != 0 ? arguments[0] : -1, scripts->GetScenarioFlag(kProbeFlag)});
  return gRealLink->callFunction(script, name, arguments, count, result);
}

class MapChangeTest : public field_bench::FieldBench {
 protected:
  // The link is read after the bench has been set up, so the copy holds whatever is installed by
  // then. Entries other than callFunction keep their real targets.
  void SetUp() override {
    FieldBench::SetUp();
    gCalls.clear();
    gRealLink = Manager::scriptLink;
    gLink = *gRealLink;
    gLink.callFunction = &RecordCall;
    Manager::scriptLink = &gLink;
    // The three functions of the system script that a map change calls by name.
    // GetMapEnvironmentID leaves 2 in register 0 as its result, which is the environment id the
    // whole-change test expects on the scene.
    WriteScript("scena/system", "function OnMapInit\n  return\nfunction MapReinit\n  return\n"
                                "function GetMapEnvironmentID\n  push 2\n  pop_reg 0\n  return\n");
    ASSERT_NE(scripts_->LoadScript("scena/system", tenvo::script::kOwnerKeyAny, 1, false), nullptr);
  }
  // The real link returns before the bench is torn down, so calls made from there on no longer
  // pass through RecordCall.
  void TearDown() override {
    Manager::scriptLink = gRealLink;
    FieldBench::TearDown();
  }

  // Keeps the order of the calls, and repeats too, so a test can compare the whole sequence and
  // would notice an extra call as well as a missing one.
  std::vector<std::string> CalledNames() const {
    std::vector<std::string> names;
    for (const ScriptCall& call : gCalls) names.push_back(call.name);
    return names;
  }

  // The state the bottom level runs (or runs next).
  // The sound groups the audio was told to stop, with their fades.
  std::vector<std::pair<uint32_t, float>> StoppedGroups() const {
    std::vector<std::pair<uint32_t, float>> groups;
    for (const auto& command : engine_->commands) {
      // The engine's list holds commands of other kinds as well, and the block below may only be
      // read as a StopSeBlock once the code says that it is one.
      if (command->code != vrx::audio::kCommandStopSe) continue;
      const auto stop = test::AudioTestEngine::BlockOf<vrx::audio::StopSeBlock>(command);
      // A stop counts as a group stop when it selects by exactly one tag and has a maxCount of 0.
      // Stops with several tags or a limit are left out, so the expected lists don't have to name
      // them.
      if (stop.selector.tagCount == 1 && stop.maxCount == 0) groups.emplace_back(stop.selector.tags[0], stop.fade);
    }
    return groups;
  }

  // Reads the requested state, not one that has been run: right after MapJump it already names the
  // load or re-initialisation state, and after a finished change it names the state that play is
  // in.
  int32_t BottomState() const { return Field().stateMachine.stack[0].requested; }
  const Manager& Field() const { return *field_; }
};

// No frame runs here. MapJump by itself only files the request, so the stack, the busy bits and
// the stored names can be checked before any state has acted on them.
TEST_F(MapChangeTest, RequestsStackTheirStatesAndABusyFieldIgnoresTheNext) {
  EnterField();
  // The map name is stored in lower case ("M01" becomes "m01"), while the entry name keeps its
  // case ("Gate").
  field_->MapJump("M01", "Gate", vmath::Vector3(1.0f, 2.0f, 3.0f), 0.5f, 0);
  EXPECT_EQ(field_->stateMachine.stack[0].requested, Manager::kStateLoadMap);
  EXPECT_EQ(PushedStates(), (std::vector<int32_t>{Manager::kStateCancelLoading, Manager::kStateFadeOut}));
  EXPECT_EQ(field_->busy, Manager::kBusyMapJump);
  EXPECT_STREQ(field_->nextMapName.CStr(), "m01");
  EXPECT_STREQ(field_->entryName.CStr(), "Gate");
  // The busy bit of the first jump is still set, so this request is dropped whole and the stored
  // name stays "m01".
  field_->MapJump("m02", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  EXPECT_STREQ(field_->nextMapName.CStr(), "m01");

  struct Case {
    uint32_t flags;
    int32_t bottom;
    std::vector<int32_t> pushed;
    uint32_t busy;
  };
  // Without a fade-out the cancel state is pushed alone and the busy bit is not raised. A
  // re-initialisation loads nothing, so it has no cancel state: it pushes the fade and has a
  // bottom state of its own.
  for (const Case& c : {Case{Manager::kJumpNoFadeOut, Manager::kStateLoadMap, {Manager::kStateCancelLoading}, 0},
                        Case{Manager::kJumpReinitialize, Manager::kStateReinitMap, {Manager::kStateFadeOut},
                             Manager::kBusyMapJump}}) {
    // Both have to be put back by hand, because no change runs to its end here. With the busy bit
    // of an earlier jump left standing, MapJump would ignore the next case.
    field_->busy = 0;
    field_->stateMachine.Reset(Manager::kStateField);
    field_->MapJump("m03", nullptr, vmath::Vector3(0.0f), 0.0f, c.flags);
    EXPECT_EQ(field_->stateMachine.stack[0].requested, c.bottom) << c.flags;
    EXPECT_EQ(PushedStates(), c.pushed) << c.flags;
    EXPECT_EQ(field_->busy, c.busy) << c.flags;
  }
}

TEST_F(MapChangeTest, NamesThatAreNotShortBareNamesJumpNowhere) {
  EnterField();
  // The longest name allowed, 31 characters. The list below adds one letter to it and gets 32, the
  // shortest name refused for its length.
  const std::string longest(31, 'a');
  for (const std::string& name : {std::string("../x"), std::string("a/b"), std::string("a\\b"), std::string(".."),
                                  longest + "b"}) {
    // Emptied for each name, so the message looked for below must come from this jump.
    ClearLog();
    field_->MapJump(name.c_str(), nullptr, vmath::Vector3(0.0f), 0.0f, 0);
    // A refused jump must leave no trace: with a busy bit or a pushed state left behind, the field
    // would wait for a change that never comes.
    EXPECT_EQ(field_->busy, 0u) << name;
    EXPECT_TRUE(PushedStates().empty()) << name;
    EXPECT_TRUE(field_->nextMapName.IsEmpty()) << name;
    EXPECT_TRUE(Logged(std::string("fieldmap: the map name ") + name +
                       " is not a bare name of at most 31 characters; no jump"))
        << name;
  }
  // The longest name loads its whole path.
  ASSERT_NO_FATAL_FAILURE(JumpTo(longest));
  EXPECT_STREQ(field_->currentMapName.CStr(), longest.c_str());
  EXPECT_EQ(BottomState(), Manager::kStateField);
  // Starts at a value the flat ground can't give, so the 0 expected below must have been written
  // by the ray cast.
  float height = -1.0f;
  // The ray starts at height 5 and reaches 10 down. A hit shows that the ground of the long-named
  // map was really loaded, which the stored name alone would not prove.
  EXPECT_TRUE(field_->RayCastGround(vmath::Vector3(0.0f, 5.0f, 0.0f), &height, nullptr, 0.0f, 10.0f, 0x40, nullptr));
  EXPECT_FLOAT_EQ(height, 0.0f);
}

TEST_F(MapChangeTest, AWholeChangeLoadsTheSceneAndItsScriptsAndEndsInPlay) {
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  EXPECT_TRUE(Logged("Map Load Request (m01)"));
  EXPECT_TRUE(Logged("Scene Load Finish"));
  const std::vector<std::string> lines = LogLines();
  // Counted, where the other lines are just looked for: a load that ended twice would also log the
  // line, but it would run the work at the end of the load a second time.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Map Load End"), 1);
  EXPECT_EQ(BottomState(), Manager::kStateField);
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_EQ(field_->mapScriptCount, 1u);
  // The flags and the script argument belong to one jump. They must be back at rest after it, or
  // the next change would inherit them.
  EXPECT_EQ(field_->jumpFlags, 0u);
  EXPECT_EQ(field_->jumpScriptArgument, -1);
  EXPECT_EQ(field_->mapNameHash, vrx::ComputeNameHash("m01"));
  // The party application between them sets the costume flags up.
  EXPECT_EQ(CalledNames(), (std::vector<std::string>{"Init", "system.OnMapInit", "system.SetupCostumeFlags",
                                                     "system.GetMapEnvironmentID", "system.MapReinit"}));
  // The second call is system.OnMapInit. Its argument tells the script how the map was entered: 0
  // here, and 1 in the load from save data further down.
  EXPECT_EQ(gCalls[1].argument, 0);
  // A normal change stops the map's sounds only.
  EXPECT_EQ(StoppedGroups(), (std::vector<std::pair<uint32_t, float>>{{70010u, 0.2f}}));
  // The environment the script answered.
  ASSERT_NE(field_->GetScene()->GetCurrentEnvironment(), nullptr);
  // Id 2 is what GetMapEnvironmentID in the script written by SetUp returns.
  EXPECT_EQ(field_->GetScene()->GetCurrentEnvironment()->id, 2u);
  // A missing scene is named and leaves the map empty; the change still ends in play.
  ClearLog();
  // No files were written for this name, so the scene can't be found. The jump itself is accepted,
  // since the name is well formed.
  field_->MapJump("nomap", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  RunMapChange();
  EXPECT_TRUE(Logged("fieldmap: the scene scene/nomap.json could not be loaded; the map is empty"));
  // m01 was loaded just before, so the empty list also shows that its actors have gone and don't
  // stand in for the missing scene.
  EXPECT_TRUE(field_->GetScene()->GetActors().IsEmpty());
  EXPECT_EQ(BottomState(), Manager::kStateField);
  EXPECT_EQ(field_->busy, 0u);
}

TEST_F(MapChangeTest, TheMapLeftTakesItsNpcTableAndMonsterSettingsAlong) {
  EnterField();
  LoadNpcRows({table_test::Row().U32(0, 100)});
  LoadMonsterSettings({table_test::Row().Str(0, "area01").U16(8, 300)});
  // Both tables must be there before the jump; otherwise the null checks after it would pass
  // without anything having been released.
  ASSERT_NE(tables_.GetMonsterSettingTable(), nullptr);
  ASSERT_NE(tables_.GetTable(tenvo::datatable::kHolderNpc), nullptr);
  // The new map's "Init" loads no tables of its own: its areas find no rows of the old map.
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  EXPECT_EQ(tables_.GetMonsterSettingTable(), nullptr);
  EXPECT_EQ(tables_.GetTable(tenvo::datatable::kHolderNpc), nullptr);
  // The list of holders is checked as well as the lookup, since a holder that stayed in the list
  // would keep the old map's rows within reach.
  EXPECT_TRUE(tables_.GetMonsterSettingHolders().IsEmpty());
}

TEST_F(MapChangeTest, EachMapLoadGathersItsAmbientSoundsAndTheLeftSceneTakesItsOwnAlong) {
  // Gathers the names of the registered ambient sounds in their order. It reads them through
  // entry.actor, so an entry that outlived its scene would point at an actor that had left with
  // it.
  const auto ambient = [this] {
    std::vector<std::string> names;
    sounds_.ForEachAmbient([&](tenvo::sound::Manager::AmbientEntry& entry) { names.emplace_back(entry.actor->GetName()); });
    return names;
  };
  EnterField();
  field_bench::MapDecl river;
  // The actor is muted in its declaration. What counts here is whether it is registered, not
  // whether it plays.
  river.actors = {R"({"id": 70, "name": "river", "type": "EnvironmentSound", "file_name": "river", "mute": true})"};
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01", 0, river));
  EXPECT_EQ(ambient(), (std::vector<std::string>{"river"}));
  // This map is written without a sound actor, so an entry found now could only be left over from
  // m01.
  ASSERT_NO_FATAL_FAILURE(JumpTo("m02"));
  EXPECT_TRUE(ambient().empty());
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01", 0, river));
  // Takes the scene away without a map change. The entries must go with the scene itself and not
  // depend on the clean-up state having run.
  field_->SetScene(nullptr);
  EXPECT_TRUE(ambient().empty());
}

TEST_F(MapChangeTest, MapLocalFlagsAreClearedUnlessTheJumpKeepsThem) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m01"));
  // The first and last flags of the two map-local runs, 100 to 299 and 2500 to 3499.
  const std::vector<uint32_t> local = {100, 299, 2500, 3499};
  // Flags next to those runs, where an error of one in a bound would show. Flag 99 can't serve as
  // the lower neighbour, because a change uses it itself for a deferred party change, so 1099
  // takes its place.
  const std::vector<uint32_t> kept = {99 + 1000, 300, 2499, 3500};
  for (uint32_t flags : {0u, static_cast<uint32_t>(Manager::kJumpKeepMapFlags)}) {
    // The second round starts from play again and sets the flags anew, so it doesn't depend on
    // what the first round cleared.
    EnterField();
    for (uint32_t flag : local) scripts_->SetScenarioFlag(flag);
    for (uint32_t flag : kept) scripts_->SetScenarioFlag(flag);
    field_->MapJump("m01", nullptr, vmath::Vector3(0.0f), 0.0f, flags);
    RunMapChange();
    // With flags 0 the local flags must be gone, with kJumpKeepMapFlags they must all still be
    // set. The kept ones have to survive both rounds.
    for (uint32_t flag : local) EXPECT_EQ(scripts_->GetScenarioFlag(flag), flags != 0) << flag << " " << flags;
    for (uint32_t flag : kept) EXPECT_TRUE(scripts_->GetScenarioFlag(flag)) << flag;
  }
}

TEST_F(MapChangeTest, TheSameMapIsReinitialisedWithoutALoad) {
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  // Held just to compare addresses. A load would build new actors, so finding the same pointer
  // after the jump shows that the scene was not replaced.
  const vrx::Actor* ground = field_->GetScene()->GetActors()[0];
  // Drops the calls of the first load, so the list at the end holds those of the second jump
  // alone.
  gCalls.clear();
  ClearLog();
  // The name is that of the map already loaded. Together with this flag it sends the bottom level
  // to the re-initialisation state, which the next line checks.
  field_->MapJump("m01", nullptr, vmath::Vector3(4.0f, 0.0f, 0.0f), 1.0f, Manager::kJumpToSpotOnThisMap);
  EXPECT_EQ(field_->stateMachine.stack[0].requested, Manager::kStateReinitMap);
  RunMapChange();
  EXPECT_FALSE(Logged("Map Load Request (m01)"));
  EXPECT_EQ(field_->GetScene()->GetActors()[0], ground);
  EXPECT_EQ(BottomState(), Manager::kStateField);
  EXPECT_EQ(field_->busy, 0u);
  // The fast travel's script ran with the spot.
  EXPECT_EQ(CalledNames(), (std::vector<std::string>{"sound.OnMapReinit", "system.MapJumpAfterCallScript"}));
}

TEST_F(MapChangeTest, AReinitialisationAppliesADeferredPartyChangeBeforePlayResumes) {
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  // Flag 99 asks for a deferred party change. The change clears it once the party has been
  // applied.
  scripts_->SetScenarioFlag(99);
  ClearLog();
  field_->MapJump("m01", nullptr, vmath::Vector3(0.0f), 0.0f, Manager::kJumpReinitialize);
  RunMapChange();
  EXPECT_FALSE(scripts_->GetScenarioFlag(99));
  // The party of this test is empty, so applying it ends in the message that there is no playable
  // leader, with 65535 (0xFFFF) as the chara id. The message is the proof that the party was
  // applied at all.
  EXPECT_TRUE(Logged("パーティリーダーが非プレイアブルです。パーティリーダーを設定できません。（chrid=65535）"));
  EXPECT_EQ(field_->busy, 0u);
  EXPECT_EQ(BottomState(), Manager::kStateField);
}

TEST_F(MapChangeTest, CamerasLeaveTheSceneAloneWhileTheLoadingThreadReplacesIt) {
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  ASSERT_NE(tenvo::camera::FieldScene(), nullptr);
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m02"));
  // The worker is held, so the load job queued by the clean-up waits: from the frame that queues
  // it until the change ends, the cameras see no scene to sweep.
  HoldLoading();
  field_->MapJump("m02", nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0);
  // The limit of 200 frames lets the test fail at the assertion below when the load never starts,
  // instead of running on for ever.
  for (int i = 0; i < 200 && (field_->busy & Manager::kBusyMapLoad) == 0; ++i) Step();
  ASSERT_NE(field_->busy & Manager::kBusyMapLoad, 0u);
  EXPECT_EQ(tenvo::camera::FieldScene(), nullptr);
  // This value and the hit flag below start out as the opposite of what is expected, so the checks
  // can't pass on a variable that nobody wrote.
  float fov = -1.0f;
  EXPECT_FALSE(tenvo::camera::FieldSceneFov(&fov));
  bool hit = true;
  const vmath::Vector3 to(0.0f, 1.0f, -5.0f);
  // With no scene to sweep, the sphere must reach its target unhindered: the stop is the target
  // itself and no hit is reported.
  const vmath::Vector3 stop = tenvo::camera::SweepFieldSphere(vmath::Vector3(0.0f, 1.0f, 0.0f), to, 0.3f, &hit);
  EXPECT_FALSE(hit);
  EXPECT_EQ(stop.z, to.z);
  // Must come before RunMapChange, because the change can't end while the loading worker is held.
  ReleaseLoading();
  RunMapChange();
  EXPECT_STREQ(field_->currentMapName.CStr(), "m02");
  EXPECT_NE(tenvo::camera::FieldScene(), nullptr);
}

TEST_F(MapChangeTest, TheFieldCameraStandsStillWhileTheLoadJobPlacesTheParty) {
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m02"));
  tenvo::fieldmap::CameraController& camera = field_->fieldCamera;
  // A running ease gives the test something to watch: its elapsed time would move with any frame
  // in which the camera was updated.
  camera.followSpeed.Start(30.0f, 1.0f, vrx::kEasingLinear);
  HoldLoading();
  field_->MapJump("m02", nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0);
  // Held in this stretch, the change has begun and the scene counts as changing, but the load job
  // has not run.
  for (int i = 0; i < 200 && !field_->IsSceneChanging(); ++i) Step();
  ASSERT_TRUE(field_->IsSceneChanging());
  // The job (held here) sets the leader's chara and the follow speed: frames that run meanwhile
  // leave the field camera as it was.
  const float elapsed = camera.followSpeed.elapsed;
  const vmath::Vector3 lookAt = camera.data->lookAt.current;
  // The hold time counts down while the camera runs, so it must still be 1 after the five frames
  // below.
  camera.targetHoldTime = 1.0f;
  Step(5);
  EXPECT_FLOAT_EQ(camera.targetHoldTime, 1.0f);
  EXPECT_FLOAT_EQ(camera.followSpeed.elapsed, elapsed);
  EXPECT_FLOAT_EQ(camera.data->lookAt.current.x, lookAt.x);
  EXPECT_FLOAT_EQ(camera.data->lookAt.current.y, lookAt.y);
  EXPECT_FLOAT_EQ(camera.data->lookAt.current.z, lookAt.z);
  ReleaseLoading();
  RunMapChange();
  ASSERT_FALSE(field_->IsSceneChanging());
  // Once the change is over the camera runs again.
  camera.targetHoldTime = 1.0f;
  // The counterpart of the check above: one frame now shortens the hold time, which shows that the
  // value does move when the camera is updated.
  Step();
  EXPECT_LT(camera.targetHoldTime, 1.0f);
}

TEST_F(MapChangeTest, TheLoadJobLeavesTheMapsCameraValuesForTheNextFieldFrame) {
  // The F32 at offset 0 of the common settings is the map's far clip, 750. It is the value the
  // test waits for at the end.
  LoadSections(tenvo::datatable::kHolderSceneSetting,
               {{"SceneCommonSetting", 16, {table_test::Row().F32(0, 750.0f)}, {}}, {"SceneSkySetting", 16, {}, {}}});
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m02"));
  // Values that differ from the new map's 0.1 and 750, so it can be told at which moment the map's
  // own values take their place.
  cameras_.nearClip = 3.0f;
  cameras_.farClip = 500.0f;
  field_->fieldCamera.restPitch.Start(0.25f, 0.0f, vrx::kEasingLinear);
  HoldLoading();
  field_->MapJump("m02", nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0);
  // A job id other than 0 means that the clean-up is done and the load has been queued, so values
  // set from here on are not reset by the clean-up any more.
  for (int i = 0; i < 200 && field_->loadJobId == 0; ++i) Step();
  ASSERT_NE(field_->loadJobId, 0u);
  // After the clean-up, which put the cameras back to rest.
  field_->fieldCamera.SetFov(1.2f, 0.0f, vrx::kEasingLinear);
  ReleaseLoading();
  // The cameras run here while the job loads the map on the loading thread.
  cameras_.Update(field_bench::kFrame, cameras_.currentSlot);
  // Runs the queued job to its end without a field frame. The camera values checked next must
  // still be the old ones, because the job must not write what the cameras use at the same time.
  RunLoadingJobs();
  EXPECT_FLOAT_EQ(cameras_.farClip, 500.0f);
  EXPECT_FLOAT_EQ(cameras_.slots[0].fov.current, 1.2f);
  EXPECT_FLOAT_EQ(field_->fieldCamera.restPitch.current, 0.25f);
  // The next field frame puts the new map's values in force, before the cameras run in it.
  Step();
  EXPECT_FLOAT_EQ(cameras_.nearClip, 0.1f);
  EXPECT_FLOAT_EQ(cameras_.farClip, 750.0f);
  // The manager's own camera takes the far clip over when the cameras run. Finding 750 in it after
  // a single frame shows that the map's values were put in force earlier in that same frame.
  EXPECT_FLOAT_EQ(cameras_.camera.farClip, 750.0f);
  EXPECT_FLOAT_EQ(cameras_.slots[0].fov.current, field_->GetScene()->currentSettings.fov);
  // The rest pitch of 0.25 set before the jump is gone as well: it is taken back by the same
  // frame, not by the job.
  EXPECT_FLOAT_EQ(field_->fieldCamera.restPitch.current, 0.0f);
  RunMapChange();
  EXPECT_STREQ(field_->currentMapName.CStr(), "m02");
}

TEST_F(MapChangeTest, AMapLoadResetsTheCamerasHoldsThemWhileItPreparesAndShowsTheLeaderFromBehind) {
  using tenvo::camera::Manager;
  DeclareCharas({{1}});
  field_->GetCurrentParty()->Join(1, 0);
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  ASSERT_NE(field_->player.chara, nullptr);
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m02"));
  // A cutscene holds the camera, a shake runs and the player has turned the camera aside.
  cameras_.flags = Manager::kFlagUpdateEnabled | Manager::kFlagExternalCamera;
  // Long enough that the shake would still be running when the job is queued, so finding it
  // inactive means that it was reset.
  cameras_.shakes[0].duration = 5.0f;
  // A turn of 2 radians, far from the arrival yaw of 0.5. If it survived, the camera would not
  // stand behind the leader at the end.
  field_->fieldCamera.userYaw = vmath::Quat::RotationY(2.0f);
  HoldLoading();
  field_->MapJump("m02", nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.5f, tenvo::fieldmap::Manager::kJumpAtPosition);
  for (int i = 0; i < 200 && field_->loadJobId == 0; ++i) Step();
  ASSERT_NE(field_->loadJobId, 0u);
  // Both bits are gone, the cutscene's and the update bit, so the cameras are held while the map
  // is being prepared. The update bit comes back at the end of the change.
  EXPECT_EQ(cameras_.flags, 0u);
  EXPECT_FALSE(cameras_.shakes[0].IsActive());
  ReleaseLoading();
  RunMapChange();
  EXPECT_EQ(cameras_.flags, Manager::kFlagUpdateEnabled);
  const tenvo::chara::Actor* leader = field_->player.chara;
  ASSERT_NE(leader, nullptr);
  ASSERT_NEAR(leader->GetYaw(), 0.5f, 1e-4f);
  // Turns the forward axis by the camera's yaw and reads the angle back with atan2(x, z). A yaw of
  // 0.5 gives about (0.48, 0, 0.88) and so 0.5 again. The same angle as the leader's means a view
  // from behind.
  const vmath::Vector3 seen = vmath::Rotate(cameras_.slots[0].yaw.current, vmath::Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(std::atan2(seen.x, seen.z), 0.5f, 1e-3f);
}

TEST_F(MapChangeTest, ALeaderArrivingOnALadderIsSeenAlongTheLaddersArrivalDirection) {
  DeclareCharas({{1}});
  field_->GetCurrentParty()->Join(1, 0);
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  ASSERT_NE(field_->player.chara, nullptr);
  // The leader faces along yaw 0, so the third case can expect 0 as the leader's own direction and
  // tell it from the ladder's 1 and -1.
  ASSERT_NEAR(field_->player.chara->GetYaw(), 0.0f, 1e-4f);
  // Lives on the stack of this test. The player points at it in the loop, so that pointer has to
  // be taken back before the test returns.
  EventBox ladder;
  ladder.event_type = EventBox::kTypeLinked;
  ladder.entryCameraRotUpper = 1.0f;
  ladder.entryCameraRotLower = -1.0f;
  const struct {
    const char* what;
    uint32_t jumpFlags;
    bool onLadder;
    float yaw;
  } cases[] = {
      {"at the top", Manager::kJumpLadderTop, true, 1.0f},
      {"at the bottom", Manager::kJumpLadderBottom, true, -1.0f},
      {"a ladder jump that left the leader off the ladder", Manager::kJumpLadderTop, false, 0.0f},
  };
  for (const auto& c : cases) {
    // The arrival is called directly, with the player's ladder state and the jump flags set by
    // hand, so no map with a ladder has to be loaded.
    SCOPED_TRACE(c.what);
    field_->player.ladder = &ladder;
    field_->player.onLadder = c.onLadder;
    field_->player.ladderDirection = c.onLadder ? 1 : 0;
    field_->jumpFlags = c.jumpFlags;
    // Turned aside again for each case, so a right angle can't be left over from the case before.
    field_->fieldCamera.userYaw = vmath::Quat::RotationY(2.0f);
    field_->PlaceCameraOnArrival();
    const vmath::Vector3 seen = vmath::Rotate(cameras_.slots[0].yaw.current, vmath::Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(std::atan2(seen.x, seen.z), c.yaw, 1e-3f);
  }
  // Puts the player and the flags back as they were, so the tear-down doesn't meet a pointer to
  // the box or a leader on a ladder.
  field_->player.ladder = nullptr;
  field_->player.onLadder = false;
  field_->player.ladderDirection = 0;
  field_->jumpFlags = 0;
}

TEST_F(MapChangeTest, GpuMemoryDecidesWhetherTheLeftMapsResourcesStayAndTheCachesAreCleared) {
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  // The test device's budget: 1 GiB.
  device_.budget = int64_t{1} << 30;
  vrx::RenderDevice* device = &device_;
  vrx::GPUMemoryStatus status;
  struct Case {
    double used;  // share of the budget
    bool cleared;  // above 78% used
    bool kept;     // 21% or more available
  };
  int map = 2;
  // The shares lie on both sides of each limit. At 0.785 the two rules part: more than 78% is
  // used, so the caches are cleared, yet 21.5% is still available, so the resources stay. At 0.8
  // just 20% is left and they go.
  for (const Case& c : {Case{0.5, false, true}, Case{0.77, false, true}, Case{0.785, true, true},
                        Case{0.8, true, false}, Case{0.95, true, false}}) {
    // Read anew for each case, since the map loaded in between has changed what is in use.
    device->GetGPUMemoryStatus(&status);
    // The bytes missing to the wanted share. At 0.5 of 1 GiB that is 536870912 less whatever is in
    // use already.
    const int64_t added = static_cast<int64_t>(c.used * static_cast<double>(status.budget)) - status.used;
    device->AddTextureBytes(added);
    const std::string left = field_->currentMapName.CStr();
    // Emptied first, so a name found here after the jump must have been written by this change.
    field_->previousMapName = "";
    ClearLog();
    ASSERT_NO_FATAL_FAILURE(JumpTo("m0" + std::to_string(map++), Manager::kJumpKeepResources));
    // The same amount is taken off again before the checks, so the next case starts from the real
    // use of the map that is now loaded.
    device->AddTextureBytes(-added);
    EXPECT_EQ(Logged("clear gpu resource cache"), c.cleared) << c.used;
    EXPECT_EQ(std::string(field_->previousMapName.CStr()) == left, c.kept) << c.used << " " << left;
  }
}

TEST_F(MapChangeTest, TheTitleLoadPlacesNoPartyResetsTheFlagsAndEndsInTheTitleState) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap(tenvo::title::Menu::kBackdropMapName));
  // A lambda without captures can be stored as a function pointer, and it can count in a static
  // variable. The count is set to 0 below because a static keeps its value when the test is
  // repeated in the same process.
  static int voiceResets = 0;
  voiceResets = 0;
  // The hook is a static member of the field manager and outlives this test, so the installed one
  // is kept here and put back further down.
  const auto installedReset = Manager::resetActiveVoices;
  Manager::resetActiveVoices = [] { ++voiceResets; };
  EnterField();
  scripts_->SetScenarioFlag(kProbeFlag);
  cameras_.ChangeCamera(1);
  tenvo::InstallTitleLink();
  // The map name is left empty: with this flag the field chooses the backdrop map itself. The menu
  // exists and the load mode is set as soon as the call returns, before a frame has run.
  field_->MapJump("", nullptr, vmath::Vector3(0.0f), 0.0f, Manager::kJumpBootToTitle);
  ASSERT_NE(field_->titleMenu, nullptr);
  EXPECT_EQ(field_->loadMode, MapLoadMode::Title);
  RunMapChange();
  EXPECT_EQ(cameras_.currentSlot, 0u);  // a load other than a plain jump leaves the event camera
  EXPECT_STREQ(field_->currentMapName.CStr(), "title00");
  EXPECT_EQ(BottomState(), Manager::kStateTitle);
  EXPECT_TRUE(PushedStates().empty());
  EXPECT_NE(field_->titleMenu, nullptr);
  EXPECT_FALSE(scripts_->GetScenarioFlag(kProbeFlag));
  // The test has no party. If the load had tried to apply it, this message would have been logged,
  // so its absence shows that the step was left out.
  EXPECT_FALSE(Logged("パーティリーダーが非プレイアブルです。パーティリーダーを設定できません。（chrid=65535）"));
  // The mode counts for one load and falls back to Normal, so the next jump is not taken for
  // another title load.
  EXPECT_EQ(field_->loadMode, MapLoadMode::Normal);
  // A normal change stops group 70010 alone; the title load stops 70015 too, with the same fade of
  // 0.2.
  EXPECT_EQ(StoppedGroups(), (std::vector<std::pair<uint32_t, float>>{{70010u, 0.2f}, {70015u, 0.2f}}));
  // The active voices of the game left go.
  EXPECT_EQ(voiceResets, 1);
  Manager::resetActiveVoices = installedReset;
  // The title's own clean-up runs through the link when the field lets it go.
  field_->DestroyTitleMenu();
  EXPECT_EQ(field_->titleMenu, nullptr);

  // Without the title screen the jump still loads the backdrop, logged once.
  tenvo::RemoveTitleLink();
  // Emptied so that the message checked below must come from the second jump, made with the link
  // removed.
  ClearLog();
  field_->MapJump("", nullptr, vmath::Vector3(0.0f), 0.0f, Manager::kJumpBootToTitle);
  EXPECT_EQ(field_->titleMenu, nullptr);
  EXPECT_TRUE(Logged(tenvo::fieldmap::kMessageNoTitleMenu));
  RunMapChange();
  EXPECT_STREQ(field_->currentMapName.CStr(), "title00");
  EXPECT_EQ(BottomState(), Manager::kStateTitle);
}

using tools::field_save::CharaRecord;

// The save image's chara records as the writer lays them out.
void PutRecords(uint8_t* out, const std::vector<CharaRecord>& records,
                tools::field_save::Damage damage = tools::field_save::Damage::None) {
  // The writer returns the whole block, which is copied without a check of its length. The
  // caller's buffer must have room for the full set of records, not just for those given.
  const std::vector<uint8_t> bytes = tools::field_save::WriteCharaRecords(records, damage);
  std::memcpy(out, bytes.data(), bytes.size());
}

TEST_F(MapChangeTest, ALoadFromSaveDataRestoresTheFlagsFirstAndAppliesOnlySoundRecords) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m01"));
  DeclareCharas({{10}, {11}});
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  ASSERT_NE(save, nullptr);
  tenvo::savedata::FieldSaveData& data = save->field;
  data.Clear();
  // The flags are packed eight to a byte, lowest bit first. Flag 700 is bit 4 of byte 87, since 87
  // * 8 + 4 = 700.
  data.scenarioFlags[kProbeFlag / 8] |= static_cast<uint8_t>(1u << (kProbeFlag % 8));
  // One bad component is enough to have the whole rotation dropped: the valid 1.0 set next comes
  // back as 0 too.
  data.cameraRotation[1] = std::numeric_limits<float>::quiet_NaN();
  data.cameraRotation[0] = 1.0f;
  // One sound record, followed by two that must be refused, each for a reason of its own. The
  // messages checked at the end give their index, so the order matters.
  PutRecords(data.charaRecords, {{10, tenvo::chara::kCharaKindNpc, 0x4, {3.0f, 0.0f, 0.0f}, 0.0f},
                                 {22001, tenvo::chara::kCharaKindNpc, 0x4, {}, 0.0f},   // a local id
                                 {11, tenvo::chara::kCharaKindMenu, 0x4, {}, 0.0f}});  // a menu chara
  EnterField();
  // Has to be set before the jump. It lasts for one load and is Normal again afterwards.
  field_->loadMode = MapLoadMode::FromSaveData;
  field_->MapJump("m01", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  RunMapChange();
  ASSERT_GE(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].name, "Init");
  // Init is the first script call of the load and already sees the flag from the image, so the
  // flags are restored before any script of the map runs.
  EXPECT_TRUE(gCalls[0].probeFlagSet);
  EXPECT_EQ(gCalls[1].name, "system.OnMapInit");
  // 1 tells the script that the map was entered from save data. A plain change passes 0.
  EXPECT_EQ(gCalls[1].argument, 1);
  EXPECT_TRUE(scripts_->GetScenarioFlag(302));
  EXPECT_TRUE(Logged("savedata camera rotation is nan"));
  EXPECT_FLOAT_EQ(field_->savedCameraRotation.x, 0.0f);
  EXPECT_FLOAT_EQ(field_->savedCameraRotation.y, 0.0f);
  tenvo::chara::Actor* chara = field_->FindChara(10);
  ASSERT_NE(chara, nullptr);
  // The refused charas must not exist at all; a message alone would not show that they were kept
  // out.
  EXPECT_EQ(field_->FindChara(22001), nullptr);
  EXPECT_EQ(field_->FindChara(11), nullptr);
  EXPECT_TRUE(Logged("fieldmap: saved chara record 1 (chrid 22001, kind 0) skipped"));
  EXPECT_TRUE(Logged("fieldmap: saved chara record 2 (chrid 11, kind 5) skipped"));
}

TEST_F(MapChangeTest, ALoadFromSaveDataBringsBackTheQuestsAndThePartyListsOfTheImage) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m01"));
  DeclareCharas({{10}, {11}});
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  ASSERT_NE(save, nullptr);
  tenvo::quest::Manager quests;
  // The manager is a local of this test, so it has to be taken out of the instance again before
  // the test returns.
  tenvo::quest::Manager::SetInstance(&quests);
  // The field reaches the quest book through the notebook's link.
  tenvo::InstallNoteMenuLink();
  tenvo::savedata::GameSaveData& image = save->GetLiveImage();
  image.quests[5].state = tenvo::quest::kQuestStarted;
  image.quests[5].AddStep(3);
  image.quests[5].bonus = 12;
  tenvo::savedata::PartySaveRecord& list = image.partyLists[2];
  // 0xFFFF marks an empty slot. Without it the slots not filled below would read as members.
  std::fill(std::begin(list.chrIds), std::end(list.chrIds), uint16_t{0xFFFF});
  list.chrIds[0] = 11;
  list.chrIds[1] = 10;
  list.flags[1] = 0x40;
  // Index 1 points at chara 10, and not at the first entry, so the list's order and its leader
  // differ.
  list.leaderIndex = 1;
  list.memberLimit = 3;
  image.currentPartyList = 2;
  EnterField();
  field_->loadMode = MapLoadMode::FromSaveData;
  field_->MapJump("m01", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  RunMapChange();
  // Compares the whole record byte by byte, so the state, the step and the bonus set above are
  // covered in one go.
  EXPECT_EQ(std::memcmp(quests.quests.Find(5), &image.quests[5], sizeof image.quests[5]), 0);
  EXPECT_EQ(field_->partyIndex, 2u);
  const tenvo::fieldmap::Party& party = field_->parties[2];
  // Two slots are in use and the rest hold 0xFFFF, so the count must be 2, in the order of the
  // image: 11 and then 10.
  ASSERT_EQ(party.count, 2u);
  EXPECT_EQ(party.entries[0].chrId, 11);
  EXPECT_EQ(party.entries[1].chrId, 10);
  EXPECT_EQ(party.entries[1].flags, 0x40u);
  EXPECT_EQ(party.memberLimit, 3);

  // A stored list index out of range is told and the index stays; the lists still come back.
  image.currentPartyList = 9;
  // Empties the second slot, so the count of 1 below can come only from a new restore of the list
  // and not from the first load.
  list.chrIds[1] = 0xFFFF;
  // Needed a second time, as the first change has set the mode back to Normal.
  field_->loadMode = MapLoadMode::FromSaveData;
  field_->MapJump("m01", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  RunMapChange();
  EXPECT_TRUE(Logged("fieldmap: saved party-list index 9 is out of range"));
  EXPECT_EQ(field_->partyIndex, 2u);
  EXPECT_EQ(field_->parties[2].count, 1u);
  tenvo::RemoveNoteMenuLink();
  tenvo::quest::Manager::SetInstance(nullptr);
}

// The gauges a save holds come back with a load from it; any other load leaves the battle's own.
TEST_F(MapChangeTest, ALoadFromSaveDataGivesTheBattleTheGaugesOfTheImage) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m01"));
  DeclareCharas({{10}});
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  ASSERT_NE(save, nullptr);
  tenvo::battle::Hud hud;
  battles_.hud = &hud;
  EnterField();
  // The gauges start each round at 5 and 7. A normal load must leave these, while a load from a
  // save replaces them by the 150 and 320 of the image.
  const struct {
    MapLoadMode mode;
    int32_t charge;
    int32_t brave;
  } cases[] = {{MapLoadMode::Normal, 5, 7}, {MapLoadMode::FromSaveData, 150, 320}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.mode));
    // The image and the gauges are filled anew in each round, so neither case depends on what the
    // change before it has written.
    save->GetLiveImage().battleFieldWords[0] = 150;
    save->GetLiveImage().battleFieldWords[1] = 320;
    hud.chargeGauge = 5;
    hud.bravePoints = 7;
    field_->loadMode = c.mode;
    field_->MapJump("m01", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
    RunMapChange();
    EXPECT_EQ(hud.chargeGauge, c.charge);
    EXPECT_EQ(hud.bravePoints, c.brave);
  }
  // The HUD is a local of this test, so the battle manager must let go of it before the test
  // returns.
  battles_.hud = nullptr;
}

// A walk to the next map leaves a result on screen; a load from a save lets it go.
TEST_F(MapChangeTest, OnlyALoadFromSaveDataReleasesTheResultDialogWhenNoEventTakesTheMapOver) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m01"));
  tenvo::battle::ResultDialog dialog;
  battles_.resultDialog = &dialog;
  EnterField();
  for (const MapLoadMode mode : {MapLoadMode::Normal, MapLoadMode::FromSaveData}) {
    SCOPED_TRACE(static_cast<uint32_t>(mode));
    dialog.state = tenvo::battle::ResultDialog::kStateExp;
    // Cleared for each round, so a release bit found afterwards was set by this change.
    dialog.pending = 0;
    field_->loadMode = mode;
    // The map is the same in both rounds and no event waits for it, so the load mode is all that
    // differs.
    field_->MapJump("m01", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
    RunMapChange();
    EXPECT_EQ(dialog.pending & tenvo::battle::ResultDialog::kPendingRelease,
              mode == MapLoadMode::Normal ? 0 : tenvo::battle::ResultDialog::kPendingRelease);
  }
  // The dialog lives on this test's stack and must not stay registered past its end.
  battles_.resultDialog = nullptr;
}

// Needs no field: the check works on the bytes of one record and gives a verdict. The load uses
// the verdict to apply the record or to skip it with a message.
TEST(SavedCharaRecordTest, OnlyKnownKindsWithFieldIdsAndFinitePlacementsApply) {
  using tenvo::fieldmap::SavedCharaCheck;
  using tools::field_save::Damage;
  struct Case {
    uint16_t chrId;
    uint8_t kind;
    Damage damage;
    SavedCharaCheck check;
  };
  // Shows the limits from both sides: kinds 0, 3 and 6 apply while 4 and 5 don't; 22000 and 22011
  // are local ids while 22012 is not. An id of 0xFFFF makes the record empty, which is no error.
  for (const Case& c : {Case{0xFFFF, 0, Damage::None, SavedCharaCheck::kEmpty},
                        Case{10, 0, Damage::None, SavedCharaCheck::kApply},
                        Case{10, 3, Damage::None, SavedCharaCheck::kApply},
                        Case{10, 6, Damage::None, SavedCharaCheck::kApply},
                        Case{10, 4, Damage::None, SavedCharaCheck::kBadKind},
                        Case{10, 5, Damage::None, SavedCharaCheck::kBadKind},
                        Case{10, 0, Damage::UnknownKind, SavedCharaCheck::kBadKind},
                        Case{22000, 0, Damage::None, SavedCharaCheck::kLocalId},
                        Case{22011, 2, Damage::None, SavedCharaCheck::kLocalId},
                        Case{22012, 2, Damage::None, SavedCharaCheck::kApply},
                        Case{10, 0, Damage::LocalId, SavedCharaCheck::kLocalId},
                        Case{10, 0, Damage::NanPosition, SavedCharaCheck::kNotFinite}}) {
    // Room for all the records of a save, since the writer lays out the full block even when just
    // one record is given.
    uint8_t bytes[tools::field_save::kCharaRecordCount * tools::field_save::kCharaRecordSize] = {};
    PutRecords(bytes, {{c.chrId, c.kind, 0x4, {1.0f, 2.0f, 3.0f}, 0.5f}}, c.damage);
    tenvo::fieldmap::SavedCharaRecord record;
    EXPECT_EQ(tenvo::fieldmap::ReadSavedCharaRecord(bytes, &record), c.check)
        << c.chrId << " " << int{c.kind} << " " << tools::field_save::DamageName(c.damage);
    // A damaged record no longer holds the values it was made from, so it isn't compared. An
    // undamaged one is read out in full whatever the verdict: also a refused kind or local id
    // fills the fields, which a message can then name.
    if (c.damage == Damage::None) {
      EXPECT_EQ(record.chrId, c.chrId);
      EXPECT_FLOAT_EQ(record.position[2], 3.0f);
      EXPECT_FLOAT_EQ(record.yaw, 0.5f);
    }
    // The records after the first are empty.
    EXPECT_EQ(tenvo::fieldmap::ReadSavedCharaRecord(bytes + tools::field_save::kCharaRecordSize, &record),
              SavedCharaCheck::kEmpty);
  }
}

TEST(ArrivalBoxTest, TheNamedExitElseTheFirstOpenExitElseTheFirstExit) {
  EventBox plain;
  EventBox toTown;
  EventBox open;
  EventBox ladder;
  // Two boxes share the name "town" and differ in type, an exit and a ladder. The box "plain"
  // keeps its default type, so it is never a place to arrive at, even by name.
  plain.SetName("plain");
  toTown.SetName("town");
  toTown.event_type = EventBox::kTypeEntry;
  toTown.exit.entry_map = "t0100";
  open.SetName("open");
  open.event_type = EventBox::kTypeEntry;
  ladder.SetName("town");
  ladder.event_type = EventBox::kTypeLinked;
  vrx::Array<EventBox*> boxes;
  // The order matters, since the fallbacks take the first box that fits. The box that is no exit
  // comes first, to show that it is passed over.
  for (EventBox* box : {&plain, &toTown, &open, &ladder}) boxes.PushBack(box);
  EXPECT_EQ(Manager::ChooseArrivalBox(boxes, "town", 0), &toTown);
  // No box has this name, so the first exit without an entry map is taken. toTown comes earlier in
  // the array but has one and is not open.
  EXPECT_EQ(Manager::ChooseArrivalBox(boxes, "unknown", 0), &open);
  EXPECT_EQ(Manager::ChooseArrivalBox(boxes, "", 0), &open);
  // The same name with the ladder flag finds the linked box, not the exit that comes before it.
  EXPECT_EQ(Manager::ChooseArrivalBox(boxes, "town", Manager::kJumpLadderTop), &ladder);
  // Now both exits have an entry map and none is open, so the last fallback applies: the first
  // exit of the array.
  open.exit.entry_map = "r0100";
  EXPECT_EQ(Manager::ChooseArrivalBox(boxes, "unknown", 0), &toTown);
  vrx::Array<EventBox*> none;
  // The name matches here but the type doesn't. With no exit in the array there is no fallback
  // either, and the result is null.
  none.PushBack(&plain);
  EXPECT_EQ(Manager::ChooseArrivalBox(none, "plain", 0), nullptr);
}

// ---- What the map left takes with it, and the events of the next one ----

using tenvo::EffectController;

// The bench effect that StartEvents is given in SetUp, so that the tests can play it by this id.
constexpr uint32_t kEffectId = 222;
// Set by the event function of the event that waits for map "m02".
constexpr uint32_t kArrivalFlag = 710;
// The fades asked for, true for a fade to black.
std::vector<bool> gFades;

class MapChangeEventTest : public MapChangeTest {
 protected:
  void SetUp() override {
    MapChangeTest::SetUp();
    gFades.clear();
    // The link takes a function without captures, so the fades are gathered in a global. The
    // duration is of no interest to these tests.
    field_->shellLink.fade = [](bool out, float) { gFades.push_back(out); };
    ASSERT_NO_FATAL_FAILURE(StartEvents({kEffectId}));
  }
};

TEST_F(MapChangeEventTest, WhatTheMapLeftStartedEndsWithItButAnEffectKeptAcrossMapsPlaysOn) {
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  constexpr int32_t kMapEffect = 10;
  constexpr int32_t kKeptEffect = 11;
  // The bench effect has no content: both are kept alive until they are removed.
  constexpr uint32_t kAlive = EffectController::kPlayKeepAlive;
  // The second effect differs from the first in one flag, kPlaySurvivesReleaseAll, so that flag
  // alone decides which of them lasts through the change.
  ASSERT_EQ(field_->effects->Play(kEffectId, kMapEffect, nullptr, kAlive, 0.0f, 0, nullptr), EffectController::kPlayed);
  ASSERT_EQ(field_->effects->Play(kEffectId, kKeptEffect, nullptr, kAlive | EffectController::kPlaySurvivesReleaseAll,
                                  0.0f, 0, nullptr),
            EffectController::kPlayed);
  // A story event runs, and a named thread waits in a resident script, which the change keeps.
  events_->BeginEvent(1, nullptr, 0, false);
  // The wait of 100 is far longer than the test needs, so the thread can't end by itself; if it
  // stops, the change has stopped it.
  WriteScript("scena/waits", "function Main\n  push 100.0\n  command 0 6 1\n  drop_values 1\n  return\n");
  vrx::script::Script* waits = scripts_->LoadScript("scena/waits", tenvo::script::kOwnerKeyAny, 1, false);
  ASSERT_NE(waits, nullptr);
  // Thread 0xF1 is the one that GetNamedThread(1) returns below.
  ASSERT_TRUE(scripts_->RunOnThread(0xF1, waits, "Main", nullptr, nullptr, nullptr, 0));
  const tenvo::script::Thread* thread = scripts_->GetNamedThread(1);
  Step();
  // The event, its camera and the thread must really be active before the jump. Otherwise the
  // checks after it would find nothing running in any case.
  ASSERT_NE(thread->GetRunState(), 0u);
  ASSERT_EQ(tenvo::eventlink::CurrentKind(), 1u);
  ASSERT_EQ(cameras_.currentSlot, 1u);
  tenvo::savedata::PositionTrail& trail = tenvo::savedata::Manager::GetInstance()->positionTrail;
  trail.Record(vmath::Vector3(1.0f, 0.0f, 0.0f));
  // Forgets the fades asked for so far, so the list at the end holds those of the change alone.
  gFades.clear();

  ASSERT_NO_FATAL_FAILURE(JumpTo("m02"));
  EXPECT_EQ(field_->effects->FindInstance(kMapEffect), nullptr);
  EXPECT_NE(field_->effects->FindInstance(kKeptEffect), nullptr);
  EXPECT_EQ(tenvo::eventlink::CurrentKind(), 0u);
  EXPECT_FALSE(tenvo::eventlink::IsEventRunning());
  EXPECT_EQ(events_->GetStateMachine().GetCurrentState(), tenvo::event::Manager::kStateIdle);
  EXPECT_EQ(thread->GetRunState(), 0u);
  // The script itself stays loaded, but the thread must not hold on to it once it has been
  // stopped.
  EXPECT_EQ(thread->GetScript(), nullptr);
  // The leader's trail lay on the map left.
  EXPECT_EQ(trail.count, 0u);
  // The field is the map's again: its camera, and the fade-in nothing else would run.
  EXPECT_EQ(cameras_.currentSlot, 0u);
  // One fade to black and one back in. In the next test the event takes the fade-in over and the
  // list ends after the first.
  EXPECT_EQ(gFades, (std::vector<bool>{true, false}));
  EXPECT_EQ(BottomState(), Manager::kStateField);
}

TEST_F(MapChangeEventTest, AnEventWaitingForTheNextMapStartsOnArrivalAndKeepsItsFlags) {
  // The row ties event 5 to map "m02": the event function is at offset 8, the map at 56 and the
  // condition function at 72.
  LoadRows(tenvo::datatable::kHolderEvent, "EventTableData", sizeof(tenvo::datatable::EventTableData),
           {table_test::Row().U16(0, 5).Str(8, "EvArrive").Str(56, "m02").Str(72, "EvCheck")});
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m02"));
  // The event's condition function sets the probe flag, its event function the arrival flag.
  WriteScript("scena/m02", "function Init\n  return\nfunction EvCheck\n  push " + std::to_string(kProbeFlag) +
                               "\n  command 0 1 1\n  drop_values 1\n  return\nfunction EvArrive\n  push " +
                               std::to_string(kArrivalFlag) + "\n  command 0 1 1\n  drop_values 1\n  return\n");
  // Flag 2 is one a change clears unless an event waits for the next map.
  scripts_->SetScenarioFlag(2);
  // Names the event that StartEvent is to begin. It belongs to another map, so StartEvent asks for
  // the jump to m02 and the event waits until that map is there.
  events_->SetNextEvent(5);
  events_->StartEvent();
  ASSERT_STREQ(field_->nextMapName.CStr(), "m02");
  // A result on screen goes with the walk once the event takes the new map over.
  tenvo::battle::ResultDialog dialog;
  dialog.state = tenvo::battle::ResultDialog::kStateSupport;
  battles_.resultDialog = &dialog;
  // Emptied after the jump was requested but before a frame has run, so the fade to black made by
  // the change is still counted.
  gFades.clear();
  gCalls.clear();
  RunMapChange();
  EXPECT_STREQ(field_->currentMapName.CStr(), "m02");
  // The condition ran once the map had loaded, before the map's re-initialisation.
  const auto reinit = std::find_if(gCalls.begin(), gCalls.end(),
                                   [](const ScriptCall& call) { return call.name == "system.MapReinit"; });
  // Checked before the iterator is used, which at the end of the list would point at no call.
  ASSERT_NE(reinit, gCalls.end());
  EXPECT_TRUE(reinit->probeFlagSet);
  EXPECT_TRUE(scripts_->GetScenarioFlag(kArrivalFlag));
  // 0 means that the event waits no longer, so a later map load can't start it a second time.
  EXPECT_EQ(events_->pendingStart, 0);
  EXPECT_EQ(events_->GetEventId(), 5);
  EXPECT_TRUE(scripts_->GetScenarioFlag(2));
  // The event fades the map in itself.
  EXPECT_TRUE(tenvo::eventlink::IsEventRunning());
  EXPECT_EQ(gFades, (std::vector<bool>{true}));
  EXPECT_EQ(BottomState(), Manager::kStateField);
  // A normal walk leaves this bit clear, as the result dialog test above shows. What sets it here
  // is the event that takes the map over.
  EXPECT_EQ(dialog.pending & tenvo::battle::ResultDialog::kPendingRelease, tenvo::battle::ResultDialog::kPendingRelease);
  battles_.resultDialog = nullptr;
}

class MapChangeUiTest : public MapChangeTest {
 protected:
  void SetUp() override {
    MapChangeTest::SetUp();
    vrx::ui::Manager::SetInstance(&ui_);
  }
  void TearDown() override {
    // The manager is a member of this fixture and goes with it, so it must not stay registered as
    // the instance.
    vrx::ui::Manager::SetInstance(nullptr);
    MapChangeTest::TearDown();
  }

  vrx::ui::Manager ui_;
};

TEST_F(MapChangeUiTest, ALoadHidesTheHudGroupsEmptiesTheSystemLogAndItsEndSetsTheScreenBack) {
  static int lowResolutionEnds = 0;
  static int systemLogResets = 0;
  lowResolutionEnds = 0;
  systemLogResets = 0;
  field_->shellLink.endLowResolutionEffects = [] { ++lowResolutionEnds; };
  field_->shellLink.resetSystemLog = [] { ++systemLogResets; };
  constexpr uint32_t kOtherGroup = 0x1000;
  // The change adds 0x40D to this mask when it starts, which makes 0x142D. Its end takes those
  // bits and the title's 0x20 away and leaves 0x1000.
  ui_.hiddenGroupMask = 0x20 | kOtherGroup;  // the title's groups and one the change leaves alone
  // Black, so it would be noticed if the end of the load reset the screen passes itself. It must
  // still be black when the change is over.
  field_->sceneRenderer.sceneColor.Set(vmath::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
  // A menu left the HUD faded out, the menu background up and a chara on an off-screen screen.
  ui_.SetGroupAlpha(1, 0.0f, 0.0f);
  // This only files the request. ApplyPendingMenuBackground, normally part of the render
  // preparation, puts it into effect, and the test has to call it by hand.
  field_->SetMenuBackgroundEffect(true, 0.0f, 0);
  field_->ApplyPendingMenuBackground();
  const tenvo::graphics::ScreenCaptureFilter* filter = field_->sceneRenderer.GetCaptureFilter();
  ASSERT_NE(filter, nullptr);
  tenvo::graphics::OffScreenRenderer offScreen;
  tenvo::graphics::OffScreenRenderer::SetInstance(&offScreen);
  ASSERT_EQ(offScreen.CreateScreen(32, 32, 4), 4);
  tenvo::chara::Actor listed;
  ASSERT_TRUE(offScreen.AddChara(4, &listed));
  EnterField();
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m01"));
  // Holding the worker stops the change between the clean-up and the load, where the hidden groups
  // and the emptied screens can be looked at.
  HoldLoading();
  field_->MapJump("m01", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  for (int i = 0; i < 200 && field_->loadJobId == 0; ++i) Step();
  EXPECT_EQ(ui_.hiddenGroupMask.load(), 0x20u | kOtherGroup | 0x40Du);
  EXPECT_FLOAT_EQ(ui_.groupFades[0].current, 1.0f);
  EXPECT_EQ(systemLogResets, 1);  // the clean-up empties the system log, which the UI's reset keeps
  // The render preparation takes the load's fade-out of the menu background.
  field_->ApplyPendingMenuBackground();
  EXPECT_FLOAT_EQ(filter->cover.target, 0.0f);
  EXPECT_FLOAT_EQ(filter->cover.duration, 0.25f);
  // The screen is given back and its draw list emptied, so it keeps no pointer to the chara that
  // was listed on it.
  EXPECT_FALSE(offScreen.GetScreen(4)->InUse());
  EXPECT_EQ(offScreen.GetScreen(4)->drawList.GetCount(), 0u);
  // The renderer is a local of this test, so it is taken out of the instance before the rest of
  // the change runs.
  tenvo::graphics::OffScreenRenderer::SetInstance(nullptr);
  ReleaseLoading();
  RunMapChange();
  EXPECT_EQ(ui_.hiddenGroupMask.load(), kOtherGroup);
  EXPECT_EQ(lowResolutionEnds, 1);
  // The screen passes are the render thread's: the load's end leaves them to it and asks its render
  // hook for their reset before the next frame.
  EXPECT_FLOAT_EQ(field_->sceneRenderer.sceneColor.current.x, 0.0f);
  EXPECT_TRUE(field_->rendererResetPending.load());
}

// Builds one row of the place table: the id at offset 0, the map at 8, an empty string at 16, the
// flag letters at 88 and the name at 96.
table_test::Row Place(uint32_t id, const char* map, const char* letters) {
  table_test::Row row;
  row.U32(0, id).Str(8, map).Str(16, "").Str(96, "name").Flags(88, letters);
  return row;
}

TEST_F(MapChangeTest, TheNextPlaceLetsCutPlantsGrowBackAndAPairOfPlacesKeepsTheLeftMapsModels) {
  // m01 keeps its models for m02 (R then C); m03 lets cut plants grow back (W).
  LoadPlaces({Place(1, "m01", "R"), Place(2, "m02", "C"), Place(3, "m03", "W")});
  device_.budget = int64_t{1} << 30;  // nothing short of memory
  WriteNodeModel("lamp_post", {"post"}, {}, "{}");
  field_bench::MapDecl withPost;
  withPost.actors.push_back(R"({"type": "MapObject", "id": 100, "name": "post", "model_path": "lamp_post"})");
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01", 0, withPost));
  const tenvo::fieldmap::ObjectActor* post = field_->FindObject("post");
  ASSERT_NE(post, nullptr);
  ASSERT_NE(post->model, nullptr);
  // Kept to compare its address with the list of retained resources. It says nothing about whether
  // the model is still loaded, and the test doesn't read through it.
  const vrx::ResourceBase* postModel = post->model;
  tenvo::savedata::WeedingRecord& weeding = tenvo::savedata::Manager::GetInstance()->weeding;
  // The mark of a plant cut. It must outlast the jump to m02, whose place lacks the letter W, and
  // go with the jump to m03, which has it.
  ASSERT_TRUE(weeding.Set(7, 3, true));

  ASSERT_NO_FATAL_FAILURE(JumpTo("m02"));
  EXPECT_STREQ(field_->previousMapName.CStr(), "m01");
  // Looks for the very model of the post: the name of the left map alone would not show that its
  // resources are held.
  EXPECT_NE(std::find(field_->retainedResources.begin(), field_->retainedResources.end(), postModel),
            field_->retainedResources.end());
  EXPECT_TRUE(weeding.IsSet(7, 3));

  ASSERT_NO_FATAL_FAILURE(JumpTo("m03"));
  // m02 and m03 are no such pair, so what was kept from m01 is let go as soon as the next change
  // is made.
  EXPECT_TRUE(field_->retainedResources.IsEmpty());
  EXPECT_FALSE(weeding.IsSet(7, 3));
  EXPECT_EQ(weeding.slots[0].key, 0u);
}

TEST_F(MapChangeTest, TheNewMapStartsWithoutTheEnvironmentOverridesOfTheMapLeft) {
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  tenvo::fieldmap::Scene* scene = field_->GetScene();
  scene->environmentOverride.SetStarCount(5);
  // Eases the wind toward 3 over 10 seconds, so it is still on its way when the map is left 30
  // frames later.
  scene->environmentOverride.SetWindForce(3.0f, 10.0f);
  ASSERT_EQ(scene->environmentOverride.GetMask(),
            tenvo::fieldmap::EnvironmentOverride::kStarCount | tenvo::fieldmap::EnvironmentOverride::kWindForce);
  Step(30);
  // Shows that the frames have reached the scene. If its time stood still, the wind would not have
  // moved either and the last check would mean nothing.
  ASSERT_GT(scene->GetTime(), 0.0f);
  ASSERT_NO_FATAL_FAILURE(JumpTo("m02"));
  EXPECT_EQ(scene->environmentOverride.GetMask(), 0u);
  // The wind no longer eases toward the left map's force.
  const float wind = scene->environmentOverride.windForce.current;
  // With the old ease still running, these 30 frames would carry the wind further toward 3.
  Step(30);
  EXPECT_FLOAT_EQ(scene->environmentOverride.windForce.current, wind);
}

TEST_F(MapChangeTest, CallsWaitingForTheMapLoadRunOnceWhenItEnds) {
  static int calls[2];
  calls[0] = calls[1] = 0;
  const auto count = [](void* context) { ++*static_cast<int*>(context); };
  // The same function is added twice with different contexts, so each call counts in a counter of
  // its own.
  ASSERT_TRUE(field_->AddMapLoadedCallback(count, &calls[0]));
  ASSERT_TRUE(field_->AddMapLoadedCallback(count, &calls[1]));
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  EXPECT_EQ(calls[0], 1);
  EXPECT_EQ(calls[1], 1);
  ASSERT_NO_FATAL_FAILURE(JumpTo("m02"));
  // A second change leaves the count at 1: the calls are dropped from the list once they have run
  // and must be added again for another load.
  EXPECT_EQ(calls[0], 1);
  // The 33rd waiting call is refused and named.
  for (uint32_t i = 0; i < Manager::kMaxMapLoadedCallbacks; ++i) {
    ASSERT_TRUE(field_->AddMapLoadedCallback(count, &calls[0]));
  }
  EXPECT_FALSE(field_->AddMapLoadedCallback(count, &calls[1]));
  EXPECT_TRUE(Logged("fieldmap: 32 calls wait for the map load already; one more is dropped"));
  ASSERT_NO_FATAL_FAILURE(JumpTo("m03"));
  // One call from the first load and 32 from the full list make 33. The refused call would have
  // counted in the other counter, which stays at 1.
  EXPECT_EQ(calls[0], 33);
  EXPECT_EQ(calls[1], 1);
}

TEST_F(MapChangeTest, TheWaitsForGridsAndTheFadeInLetEveryShadowBeDrawnAtOnce) {
  EnterField();
  vrx::ShadowMapRenderer* shadow = field_->sceneRenderer.GetShadowMapRenderer();
  ASSERT_NE(shadow, nullptr);
  // Without a split the loops below would check nothing and the test would pass for no reason.
  ASSERT_GT(shadow->GetSettings().splitCount, 0u);
  for (int32_t state : {Manager::kStateWaitGrids, Manager::kStateFadeIn}) {
    // Starts from the smallest budget, so the 128 expected after one frame must have been set by
    // the waiting state.
    for (uint32_t i = 0; i < shadow->GetSettings().splitCount; ++i) shadow->GetSplit(i).budget = 1;
    ASSERT_TRUE(field_->PushState(state));
    Step();
    for (uint32_t i = 0; i < shadow->GetSettings().splitCount; ++i) {
      EXPECT_EQ(shadow->GetSplit(i).budget, 128u) << state << " " << i;
    }
    // Lets the pushed state run to its end before the next one is pushed.
    RunMapChange();
  }
}

TEST_F(MapChangeTest, ALoadFromSaveDataReportsTheAchievementsTheSaveHoldsAgain) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m01"));
  auto* recorder = new trophy_recorder::RecordingTrophies();
  vrx::trophy::Manager trophies(recorder);
  vrx::trophy::Manager::SetInstance(&trophies);
  tenvo::achievement::Manager achievements;
  tenvo::achievement::Manager::SetInstance(&achievements);
  tenvo::savedata::FieldSaveData& data = tenvo::savedata::Manager::GetInstance()->field;
  data.Clear();
  // Flags 900 to 999 stand for the achievements 0 to 99. Of these four, 903 gives 3 and 999 gives
  // 99, while 899 and 1000 lie just outside and must report nothing.
  for (uint32_t flag : {899u, 903u, 999u, 1000u}) {
    data.scenarioFlags[flag / 8] |= static_cast<uint8_t>(1u << (flag % 8));
  }
  EnterField();
  field_->loadMode = MapLoadMode::FromSaveData;
  field_->MapJump("m01", nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  RunMapChange();
  EXPECT_EQ(recorder->unlocked, (std::vector<uint32_t>{3, 99}));
  // A normal change reports nothing.
  recorder->unlocked.clear();
  // The flags are still set at this point, so the empty list shows that it is the load from save
  // data that reports them and not each change of map.
  JumpTo("m02");
  EXPECT_TRUE(recorder->unlocked.empty());
  tenvo::achievement::Manager::SetInstance(nullptr);
  vrx::trophy::Manager::SetInstance(nullptr);
}

// The weapon functions of a party chara set a flag each: kArmedAway + chr id when the weapon is
// put away, kTakenOff + chr id when it is taken off.
constexpr uint32_t kArmedAway = 750;
// Ten above the other base, so for the chara ids 1 to 3 the flags 751 to 753 and 761 to 763 don't
// overlap.
constexpr uint32_t kTakenOff = 760;
// While this flag is set the arriving party takes its weapons off; while it is clear they are put
// away.
constexpr uint32_t kWeaponsOffFlag = 55;

// Writes the text of a script function that does nothing but set one flag, so the test can tell
// from the flag that the function has run.
std::string SetsFlag(const char* function, uint32_t flag) {
  return std::string("function ") + function + "\n  push " + std::to_string(flag) +
         "\n  command 0 1 1\n  drop_values 1\n  return\n";
}

// The chara id is added to both bases, so each chara sets flags of its own. Chara 2, for instance,
// sets 752 or 762.
std::string WeaponFunctions(uint32_t chrId) {
  return SetsFlag("AniAttachWeaponDisarm", kArmedAway + chrId) + SetsFlag("AniDetachWeapon", kTakenOff + chrId);
}

class ArrivingPartyTest : public MapChangeTest {
 protected:
  void SetUp() override {
    MapChangeTest::SetUp();
    // Chara 3 has no weapon functions.
    DeclareCharas({{.chrId = 1, .aniScript = WeaponFunctions(1)}, {.chrId = 2, .aniScript = WeaponFunctions(2)}, {3}});
    // The order of joining matters: the first to join leads, and the two others become the
    // followers counted below.
    for (int32_t id : {1, 2, 3}) field_->GetCurrentParty()->Join(id, 0);
    EnterField();
    ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
    ASSERT_NE(field_->player.chara, nullptr);
    ASSERT_EQ(field_->followerCount, 2u);
  }
  // The followers somewhere far from the leader, their weapon flags clear.
  static void ScatterFollowers(void* context) {
    // Takes its object as a void pointer because it also serves as a map-loaded callback, which
    // hands back the context it was given.
    auto* self = static_cast<ArrivingPartyTest*>(context);
    for (uint32_t i = 0; i < self->field_->followerCount; ++i) {
      tenvo::chara::Actor* chara = self->field_->followers[i]->GetChara();
      // The followers stand 2 apart, at z -25 and -23, more than 30 away from both spots the tests
      // send the leader to. The limit of 6 can't be met unless they are moved.
      chara->GetTransform()->position = vmath::Vector3(-25.0f, 0.0f, -25.0f + 2.0f * static_cast<float>(i));
      chara->RefreshTransform();
    }
    // Clears the flags of both weapon functions, so those found set at the end were set after this
    // point.
    for (uint32_t id : {1u, 2u, 3u}) {
      self->scripts_->ClearScenarioFlag(kArmedAway + id);
      self->scripts_->ClearScenarioFlag(kTakenOff + id);
    }
  }
  void ExpectGatheredBy(const vmath::Vector3& where) {
    tenvo::chara::Actor* leader = field_->player.chara;
    // The leader has settled on the ground there.
    EXPECT_LT(vmath::Length(leader->GetTransform()->position - where), 1.0f);
    for (uint32_t i = 0; i < field_->followerCount; ++i) {
      tenvo::chara::Actor* chara = field_->followers[i]->GetChara();
      SCOPED_TRACE(chara->chrId);
      // The direction a follower has to face: atan2(x, z) of this vector is its expected yaw. The
      // difference is wrapped by std::remainder, so that angles close to pi and -pi count as
      // equal.
      const vmath::Vector3 toLeader = leader->GetTransform()->position - chara->GetTransform()->position;
      EXPECT_LT(vmath::Length(toLeader), 6.0f);
      // Facing the leader.
      EXPECT_NEAR(std::remainder(chara->GetYaw() - std::atan2(toLeader.x, toLeader.z), 2.0f * vrx::kPi), 0.0f, 1e-3f);
    }
  }
};

TEST_F(ArrivingPartyTest, TheFollowersGatherByTheLeaderAndTheWholePartyPutsItsWeaponsAsTheLeaderDoes) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m02"));
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m03"));
  // One round for each way to carry the weapons. Chara 3 has neither function, so a message that
  // names the missing one shows that it was asked too and that its lack doesn't stop the change.
  const struct {
    const char* map;
    bool weaponsOff;
    uint32_t flags;        // the flags the party's weapon functions set
    const char* function;  // the one chara 3 lacks
  } cases[] = {
      {"m02", false, kArmedAway, "AniAttachWeaponDisarm"},
      {"m03", true, kTakenOff, "AniDetachWeapon"},
  };
  const vmath::Vector3 arrival(20.0f, 0.0f, 10.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    if (c.weaponsOff) {
      scripts_->SetScenarioFlag(kWeaponsOffFlag);
    } else {
      scripts_->ClearScenarioFlag(kWeaponsOffFlag);
    }
    // What the load itself did is undone once the map has loaded: what is seen after is the end
    // of the change's own doing.
    ASSERT_TRUE(field_->AddMapLoadedCallback(&ScatterFollowers, this));
    // Emptied in each round so that the message about chara 3 must come from this change.
    ClearLog();
    field_->MapJump(c.map, nullptr, arrival, 0.5f, Manager::kJumpAtPosition);
    RunMapChange();
    ASSERT_EQ(BottomState(), Manager::kStateField);
    ExpectGatheredBy(arrival);
    for (uint32_t id : {1u, 2u}) {
      EXPECT_TRUE(scripts_->GetScenarioFlag(c.flags + id)) << id;
      // The other function must not have run: with weapons put away on m02, flags 751 and 752 are
      // set while 761 and 762 stay clear.
      EXPECT_FALSE(scripts_->GetScenarioFlag((c.flags == kArmedAway ? kTakenOff : kArmedAway) + id)) << id;
    }
    EXPECT_TRUE(Logged(std::string("Ani関数が見つかりません (chrid=3)(") + c.function + ")"));
  }
  scripts_->ClearScenarioFlag(kWeaponsOffFlag);
}

TEST_F(ArrivingPartyTest, AReinitialisationBringsTheFollowersToTheLeadersNewPlace) {
  // Called directly here, as no load takes place that could run it as a callback. The followers
  // are already far away when the jump is asked for.
  ScatterFollowers(this);
  const vmath::Vector3 spot(-10.0f, 0.0f, 12.0f);
  field_->MapJump("m01", nullptr, spot, 1.0f, Manager::kJumpToSpotOnThisMap);
  RunMapChange();
  ASSERT_EQ(BottomState(), Manager::kStateField);
  ExpectGatheredBy(spot);
}

}  // namespace
}  // namespace fieldmap_map_change_test
