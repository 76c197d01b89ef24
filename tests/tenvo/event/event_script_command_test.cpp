// The event commands of group 3: beginning and ending events by kind, the field's Maya scene
// players and the cutscene player.
#include "event/event_script_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/cutscene/cutscene_cutscene.h"
#include "core/cutscene/cutscene_player.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene_animation_player.h"
#include "event/event_manager.h"
#include "event/event_que.h"
#include "datatable/world/datatable_npc.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/staging_command_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/model_writer/model_writer_file.h"

namespace event_script_command_test {
namespace {

using tenvo::event::CommandEvent;
using tenvo::script::Thread;
using vmath::Vector3;

constexpr uint32_t kGroup = 3;
constexpr uint32_t kCharaId = 4;

// Test bed for the commands of group 3. Every test runs commands by index as small script threads,
// then reads the event manager, field, camera or save data they changed. A command that waits is
// driven by hand with thread->Run.
class EventCommandTest : public staging_test::StagingCommandFixture {
 protected:
  // The base comes first because it provides the script manager that the command group is
  // registered with. The event manager gets queue_ as a plain pointer, so the queue has to outlive
  // it.
  void SetUp() override {
    StagingCommandFixture::SetUp();
    events_ = std::make_unique<tenvo::event::Manager>();
    events_->queue = &queue_;
    tenvo::script::Manager::GetInstance()->SetCommandGroup(kGroup, new CommandEvent);
  }
  // The event manager goes before the base is torn down, so that it is destroyed while the
  // fixture's field, charas and managers still exist.
  void TearDown() override {
    events_.reset();
    StagingCommandFixture::TearDown();
  }
  // Arguments are script source text, so their spelling sets their type: "2" is an integer, "2.0"
  // a float, and a string has to bring its own quotes, as in "\"main\"".
  Thread* Run(uint32_t index, const std::vector<std::string>& arguments) {
    return Start(kGroup, index, arguments);
  }
  // A scene of a root and "chr_loc", with curves that move "chr_loc" along x over two seconds.
  static void WriteSceneModel(const std::string& name) {
    namespace mdl = tools::model;
    mdl::ModelFile file;
    mdl::NodeRecord root;
    root.name = "root";
    // Children are indices into file.nodes, so 1 means "chr_loc" and holds only while the root is
    // stored first.
    root.children = {1};
    mdl::NodeRecord loc;
    loc.name = "chr_loc";
    file.nodes = {root, loc};
    mdl::CurveRecord curve;
    curve.name = "chr_loc_translate";
    curve.target = "chr_loc";
    curve.attr = vrx::AnimationCurve::kAttrTranslation;
    mdl::CurveKey first;
    mdl::CurveKey last;
    // The first key keeps its defaults and the last puts x at 6 after 2 s. The clip range set
    // below, 0 to 2 s, matches the keys.
    last.time = 2.0f;
    last.value[0] = 6.0f;
    curve.keys = {first, last};
    file.curves = {curve};
    file.curveChunk = true;
    file.startTime = 0.0f;
    file.endTime = 2.0f;
    WriteModelFiles(name, file, "{}");
  }
  // Indexes the field's players unchecked; the tests pass 0 here and give out-of-range numbers to
  // the commands only.
  vrx::MayaScenePlayer& Player(uint32_t number) { return *Field().mayaScenePlayers[number]; }
  // Player 0 with the scene loaded and its clip "main".
  void LoadScene() {
    // Command 2 takes the scene, the clip and the player number. It loads without starting the
    // clip, so tests that need a current clip run command 4 afterwards.
    WriteSceneModel("evset");
    Run(2, {"\"evset\"", "\"main\"", "0"});
    ASSERT_NE(Player(0).GetInstance(), nullptr);
  }

  // Declared before events_, which points to it, so that member destruction also takes the manager
  // first.
  tenvo::event::EventQue queue_;
  std::unique_ptr<tenvo::event::Manager> events_;
};

TEST(EventCommandFlags, OnlyTheLoadsAndTheBindRunAsynchronously) {
  CommandEvent group;
  for (uint32_t i = 0; i < 52; ++i) {
    // Indices 2, 13 and 15 expect 3, index 30 expects 2 and the rest expect 1; index 31, for
    // example, falls through to 1. A new or moved command has to be entered here too.
    const uint32_t expected = i == 2 || i == 13 || i == 15 ? 3u : i == 30 ? 2u : 1u;
    EXPECT_EQ(group.GetFlags(i), expected) << i;
  }
  EXPECT_EQ(group.FindUnusedIndex(), 0xFFFFFFFFu);
  // 52 is one past the last index. The thread is null, so the index has to be refused before the
  // thread is touched.
  EXPECT_FALSE(group.Execute(nullptr, 52));
}

TEST_F(EventCommandTest, BeginAndEndFollowTheKind) {
  // The 100 is not kept as the kind: the event reads back as kind 1 with beginOption 1, and the
  // end command has to name 1 to close it.
  Run(0, {"100", "7"});
  EXPECT_EQ(events_->GetKind(), 1u);
  EXPECT_EQ(events_->beginOption, 1);
  // Another kind's end changes nothing and goes on.
  Thread* other = Run(1, {"2"});
  EXPECT_FALSE(Waiting(other));
  EXPECT_EQ(events_->GetKind(), 1u);
  Run(1, {"1"});
  EXPECT_EQ(events_->GetKind(), 0u);

  // A scene's end releases its settled frame and ends at once.
  Run(0, {"2", "0"});
  ASSERT_EQ(events_->GetKind(), 2u);
  // Beginning kind 2 pushes one participant frame. The matching end has to pop it, or the next
  // event would start on top of a leftover frame.
  ASSERT_EQ(events_->GetParticipantStack().GetCount(), 1u);
  Thread* end = Run(1, {"2"});
  EXPECT_FALSE(Waiting(end));
  EXPECT_TRUE(events_->GetParticipantStack().IsEmpty());
}

// A story begin waits for the loading group 0x20, whose queued jobs go first.
TEST_F(EventCommandTest, AStoryBeginWaitsForItsLoadingGroup) {
  tenvo::LoadingThread& loading = *tenvo::LoadingThread::GetInstance();
  std::vector<std::string> order;
  // Loading is held so that both jobs are still queued when the begin command runs; otherwise the
  // first could finish before its group is moved ahead.
  HoldLoading();
  loading.AddJob([&order](bool) { order.push_back("other"); }, 0x1, 10.0f);
  loading.AddJob([&order](bool) { order.push_back("story"); }, CommandEvent::kStoryLoadGroup, 0.0f);
  Thread* thread = Run(0, {"1", "3"});
  EXPECT_TRUE(Waiting(thread));
  ReleaseLoading();
  RunLoadingJobs();
  EXPECT_EQ(order, (std::vector<std::string>{"story", "other"}));
  // A step of zero seconds calls the waiting command again, so it goes on because its loading
  // group is finished and not because time has passed.
  thread->Run(0.0f);
  EXPECT_TRUE(WentOn(thread));
}

TEST_F(EventCommandTest, MayaPlayersPlaySetFramesAndIgnoreOtherNumbers) {
  LoadScene();
  vrx::ModelAnimation* animation = Player(0).GetInstance()->GetAnimation();
  ASSERT_NE(animation, nullptr);
  // No clip current yet: the frame changes nothing.
  Run(8, {"45.0", "0"});
  // -1 means no current clip. Loading the scene did not select one, so the set-frame command has
  // nothing to act on.
  EXPECT_EQ(Player(0).GetCurrentClip(), -1);
  Run(4, {"\"main\"", "0"});
  ASSERT_GE(Player(0).GetCurrentClip(), 0);
  Thread* wait = Run(5, {"0"});
  EXPECT_TRUE(Waiting(wait));
  Run(8, {"45.0", "0"});
  // Frames count at 30 per second: 45 / 30 = 1.5 s, inside the 2 s clip.
  EXPECT_FLOAT_EQ(animation->GetClip(Player(0).GetCurrentClip())->time, 1.5f);

  ClearLog();
  Run(4, {"\"missing\"", "0"});
  EXPECT_TRUE(Logged("アニメーションクリップが見つかりません(missing)")) << LogText();
  // After a failed play there is nothing to wait for, so the wait command must not hold the
  // script.
  EXPECT_FALSE(Waiting(Run(5, {"0"})));

  // Numbers outside the field's players do nothing.
  for (const char* number : {"9", "-1", "6"}) {
    Run(7, {"3.0", number});
    Run(2, {"\"evset\"", "\"main\"", number});
  }
  // Player 0 still has its initial speed, so none of the bad numbers was clamped or wrapped onto
  // it.
  EXPECT_FLOAT_EQ(Player(0).GetSpeed(), 1.0f);
  Run(7, {"3.0", "0"});
  EXPECT_FLOAT_EQ(Player(0).GetSpeed(), 3.0f);
}

TEST_F(EventCommandTest, SetPositionIsAbsoluteOrRelativeToAChara) {
  LoadScene();
  // 57.295776 is degrees per radian (180 / pi): the commands take degrees while the transform
  // holds radians.
  const auto yawOf = [](const vrx::Transform& root) { return root.eulerAngles.y * 57.295776f; };
  // Id 0xFFFF stands for no chara, which makes the position and yaw absolute.
  Run(6, {"0xFFFF", "1.0", "0.0", "2.0", "90.0", "0"});
  // A reference, so the checks after the second command see the new placement without fetching it
  // again.
  const vrx::Transform& root = Player(0).GetRootTransform();
  EXPECT_NEAR(root.position.x, 1.0f, 1e-5f);
  EXPECT_NEAR(root.position.z, 2.0f, 1e-5f);
  EXPECT_NEAR(yawOf(root), 90.0f, 1e-3f);

  DeclareCharas({{kCharaId}});
  tenvo::chara::Actor* chara = MakeChara(kCharaId);
  ASSERT_NE(chara, nullptr);
  chara->GetTransform()->position = Vector3(10.0f, 0.0f, 0.0f);
  chara->GetTransform()->rotation = vmath::Quat::RotationY(30.0f / 57.295776f);
  Run(6, {std::to_string(kCharaId), "1.0", "0.0", "2.0", "90.0", "0"});
  // The offset is added without being turned by the chara's yaw: 10 + 1 = 11 and 0 + 2 = 2,
  // although the chara faces 30 degrees. Only the yaws add up, 30 + 90 = 120.
  EXPECT_NEAR(root.position.x, 11.0f, 1e-4f);
  EXPECT_NEAR(root.position.z, 2.0f, 1e-4f);
  EXPECT_NEAR(yawOf(root), 120.0f, 1e-2f);
}

TEST_F(EventCommandTest, CameraAttachSetsTheSceneDrivenBits) {
  LoadScene();
  tenvo::camera::Manager& cameras = *tenvo::camera::Manager::GetInstance();
  Player(0).SetCamera(&cameras.camera);
  constexpr uint32_t kBoth = tenvo::camera::Manager::kFlagExternalCamera | tenvo::camera::Manager::kFlagExternalCollision;
  struct Case {
    const char* flags;
    uint32_t bits;
  };
  // The case with both bits runs first, so a collision bit left over by the detach would also show
  // up in the second case, which expects the camera bit alone.
  for (const Case& c : {Case{"2", kBoth}, Case{"0", tenvo::camera::Manager::kFlagExternalCamera}}) {
    Run(9, {"\"cam\"", "0", c.flags});
    EXPECT_EQ(cameras.flags & kBoth, c.bits) << c.flags;
    EXPECT_TRUE(Player(0).IsCameraAttached());
    Run(10, {"0", "1"});
    EXPECT_EQ(cameras.flags & kBoth, 0u) << c.flags;
    EXPECT_FALSE(Player(0).IsCameraAttached());
  }
}

TEST_F(EventCommandTest, CutscenesLoadByCheckedNameAndPlayToTheirEnd) {
  vrx::cutscene::Player* player = Field().GetScene()->GetCutscenePlayer();
  ASSERT_NE(player, nullptr);
  ClearLog();
  Run(13, {"\"../x\""});
  // A name with a path in it is refused before anything loads, so the cutscene still has no
  // timeline.
  EXPECT_EQ(player->GetCutscene()->GetTimelines().GetCount(), 0u);

  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("cutscene/two.cut",
                                     R"({"Cutscene": {"Timeline": [{"time_length": 1.0}, {"time_length": 2.5}]}})", {},
                                     &error))
      << error;
  Run(13, {"\"two\""});
  ASSERT_EQ(player->GetCutscene()->GetTimelines().GetCount(), 2u);
  Run(15, {});
  Run(16, {});
  // Timelines run side by side, so the end is the longest one, 2.5 s, and not the sum of 3.5 s.
  EXPECT_FLOAT_EQ(player->GetEndTime(), 2.5f);
  Thread* wait = Run(17, {});
  // Two updates bring the time to 1 s and 2 s, both short of 2.5 s, so the script has to be held
  // each time.
  for (int frame = 0; frame < 2; ++frame) {
    player->Update(1.0f);
    wait->Run(0.0f);
    EXPECT_FALSE(WentOn(wait)) << frame;
  }
  player->Update(1.0f);  // reaches 2.5 s
  player->Update(0.0f);  // the update after the end stops
  wait->Run(0.0f);
  EXPECT_TRUE(WentOn(wait));

  // A stop lets a waiting script go as well.
  Run(13, {"\"two\""});
  Run(16, {});
  Thread* stopped = Run(17, {});
  EXPECT_TRUE(Waiting(stopped));
  Run(14, {});
  stopped->Run(0.0f);
  EXPECT_TRUE(WentOn(stopped));
}

// Talk-flag ids: a chara id with no chara writes its byte; ids outside 0..0xFFFF are refused.
TEST_F(EventCommandTest, TalkFlagIdsOutsideTheBytesAreRefused) {
  tenvo::script::Manager& scripts = *tenvo::script::Manager::GetInstance();
  Run(32, {"5", "1"});
  EXPECT_EQ(scripts.talkFlags[5], 1);
  for (const char* id : {"70000", "-1"}) {
    ClearLog();
    Run(32, {id, "2"});
    EXPECT_TRUE(Logged("一般会話フラグの範囲外アクセス")) << id << LogText();
    ClearLog();
    Run(33, {id, "1"});
    EXPECT_TRUE(Logged("一般会話フラグの範囲外アクセス")) << id << LogText();
  }
  // Cut to 16 bits, -1 would be 0xFFFF. This byte still being 0 shows that the id was refused and
  // not wrapped.
  EXPECT_EQ(scripts.talkFlags[0xFFFF], 0);
  EXPECT_EQ(scripts.talkFlags[5], 1);
  Run(33, {"5", "1"});
  EXPECT_EQ(scripts.talkFlags[5], 0);
}

// A chara whose placement names a scenario flag clears that flag, not its talk byte.
TEST_F(EventCommandTest, TalkFlagClearTakesThePlacementsScenarioFlag) {
  DeclareCharas({{kCharaId}});
  tenvo::chara::Actor* chara = MakeChara(kCharaId);
  ASSERT_NE(chara, nullptr);
  tenvo::script::Manager& scripts = *tenvo::script::Manager::GetInstance();
  tenvo::datatable::NPCTableData placement{};
  placement.talkScenarioFlag = 300;
  // The placement is a local, so the chara's own pointer is kept and put back before the local
  // goes out of scope and the fixture tears the chara down.
  const tenvo::datatable::NPCTableData* kept = chara->npcPlacement;
  chara->npcPlacement = &placement;
  scripts.SetScenarioFlag(300);
  // Both the scenario flag and the talk byte are set beforehand, so the checks can tell which of
  // the two the command cleared.
  scripts.talkFlags[kCharaId] = 1;
  Run(33, {std::to_string(kCharaId), "1"});
  chara->npcPlacement = kept;
  EXPECT_FALSE(scripts.GetScenarioFlag(300));
  EXPECT_EQ(scripts.talkFlags[kCharaId], 1);
}

// A chara in delayed-load mode is loaded first, then entered with the flags to set.
TEST_F(EventCommandTest, ChrEntryLoadsADelayedCharaThenEntersIt) {
  DeclareCharas({{kCharaId}});
  tenvo::chara::Actor* chara = MakeChara(kCharaId, tenvo::fieldmap::CharaCreateMode::DelayLoad);
  ASSERT_NE(chara, nullptr);
  ASSERT_TRUE(chara->delayLoadMode);
  ASSERT_FALSE(chara->loaded.load());
  EnterField();
  Thread* thread = Run(29, {std::to_string(kCharaId), "0x10", "0"});
  EXPECT_TRUE(Waiting(thread));
  // Each round steps the field, runs the loading jobs and then calls the command again. The limit
  // of 120 rounds turns a load that never finishes into a failure instead of a hang.
  for (int frame = 0; frame < 120 && !WentOn(thread); ++frame) {
    Step();
    RunLoadingJobs();
    thread->Run(0.0f);
  }
  ASSERT_TRUE(WentOn(thread));
  EXPECT_TRUE(chara->loaded.load());
  EXPECT_NE(chara->charaFlags & 0x10u, 0u);
  bool entered = false;
  for (const tenvo::event::Manager::EntryChara& entry : events_->GetEntryCharas()) {
    entered = entered || (entry.chrId == static_cast<int32_t>(kCharaId) && entry.entered == 1);
  }
  EXPECT_TRUE(entered);
}

// The leader turns toward the speaker when it faces more than 70 degrees away, over 0.5 s; with
// flags 1 nobody turns.
TEST_F(EventCommandTest, PartyReadyTurnsTheLeaderTowardTheSpeaker) {
  constexpr uint32_t kSpeakerId = 6;
  DeclareCharas({{kCharaId, tenvo::chara::kCharaKindPlayer}, {kSpeakerId, tenvo::chara::kCharaKindNpc}});
  tenvo::chara::Actor* leader = MakeChara(kCharaId);
  tenvo::chara::Actor* speaker = MakeChara(kSpeakerId);
  ASSERT_NE(leader, nullptr);
  ASSERT_NE(speaker, nullptr);
  ASSERT_NE(leader->turnController, nullptr);
  leader->GetTransform()->position = Vector3(0.0f, 0.0f, 0.0f);
  // With the speaker on +Z, yaw 0 faces it, so facingDegrees is directly the angle that the 70
  // degree limit is compared with.
  speaker->GetTransform()->position = Vector3(0.0f, 0.0f, 5.0f);  // straight along +Z
  Field().player.chara = leader;
  struct Case {
    const char* what;
    float facingDegrees;  // away from the speaker
    const char* flags;
    bool turns;
  };
  const Case cases[] = {
      {"90 degrees away", 90.0f, "0", true},
      {"60 degrees away", 60.0f, "0", false},
      {"flags 1", 90.0f, "1", false},
  };
  for (const Case& c : cases) {
    // Cleared for each case; a turn left from the 90 degree case would make the later ones read as
    // turning.
    leader->turnController->flags = 0;
    leader->GetTransform()->rotation = vmath::Quat::RotationY(c.facingDegrees / 57.295776f);
    Thread* thread = Start(kGroup, 36, {"0", c.flags}, speaker);
    // The command waits on its first call even when nobody turns, and ends on the second.
    EXPECT_TRUE(Waiting(thread)) << c.what;
    thread->Run(0.0f);
    EXPECT_TRUE(WentOn(thread)) << c.what;
    EXPECT_EQ(leader->turnController->IsTurning(), c.turns) << c.what;
  }
  Field().player.chara = nullptr;
}

// For an interaction (mode 4) the player looks at the point where the actor it interacts with has
// its eyes, taken once, rather than at the actor it would then follow.
TEST_F(EventCommandTest, PartyReadyForAnInteractionLooksAtTheTargetsLookPoint) {
  constexpr uint32_t kTargetId = 6;
  DeclareCharas({{kCharaId, tenvo::chara::kCharaKindPlayer, Vector3(0.0f, 0.0f, 0.0f), false, true},
                 {kTargetId, tenvo::chara::kCharaKindNpc, Vector3(1.0f, 0.0f, 3.0f)}});
  tenvo::chara::Actor* leader = MakeChara(kCharaId);
  tenvo::chara::Actor* target = MakeChara(kTargetId);
  ASSERT_NE(leader, nullptr);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(leader->lookIK, nullptr);
  Field().player.chara = leader;
  Field().player.talkTarget = target;
  Thread* thread = Start(kGroup, 36, {"4", "1"});
  EXPECT_TRUE(Waiting(thread));
  const tenvo::chara::LookIKController& look = *leader->lookIK;
  // A position target without the actor bit means the look is fixed on a point and does not follow
  // the target.
  EXPECT_NE(look.flags & tenvo::chara::LookIKController::kPosition, 0u);
  EXPECT_EQ(look.flags & tenvo::chara::LookIKController::kActor, 0u);
  const Vector3 point = tenvo::chara::LookIKController::GetLookPoint(*target);
  EXPECT_GT(point.y, 1.0f);  // the head, not the feet
  EXPECT_FLOAT_EQ(look.targetPosition.x, point.x);
  EXPECT_FLOAT_EQ(look.targetPosition.y, point.y);
  EXPECT_FLOAT_EQ(look.targetPosition.z, point.z);
  thread->Run(0.0f);
  EXPECT_TRUE(WentOn(thread));
  Field().player.talkTarget = nullptr;
  Field().player.chara = nullptr;
}

TEST_F(EventCommandTest, StashesTakeOnlyTheNumbersOneToThree) {
  tenvo::script::Manager& scripts = *tenvo::script::Manager::GetInstance();
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  ASSERT_NE(save, nullptr);
  // The first and last bytes carry different values, so a copy that stops short or is shifted
  // shows up in the stash.
  scripts.talkFlags[0] = 7;
  scripts.talkFlags[0xFFFF] = 9;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"0"}, {"4"}, {"\"2\""}, {"2.0"}, {}}) {
    Run(45, arguments);
  }
  for (const auto& area : save->talkFlagStashes) EXPECT_EQ(area[0], 0);
  Run(45, {"2"});
  // Stash numbers start at 1 and the array at 0, so number 2 lands in element 1.
  EXPECT_EQ(save->talkFlagStashes[1][0], 7);
  EXPECT_EQ(save->talkFlagStashes[1][0xFFFF], 9);
  EXPECT_EQ(save->talkFlagStashes[0][0], 0);
  // The live flags are wiped first, so that the values seen after command 46 can have come only
  // from the stash.
  Run(34, {});
  EXPECT_EQ(scripts.talkFlags[0xFFFF], 0);
  Run(46, {"4"});
  EXPECT_EQ(scripts.talkFlags[0], 0);
  Run(46, {"2"});
  EXPECT_EQ(scripts.talkFlags[0], 7);
  EXPECT_EQ(scripts.talkFlags[0xFFFF], 9);
}

TEST_F(EventCommandTest, AFullPreparationListTakesNoNewChara) {
  DeclareCharas({{kCharaId}});
  tenvo::chara::Actor* chara = MakeChara(kCharaId);
  ASSERT_NE(chara, nullptr);
  tenvo::event::ParticipantSet& list = events_->GetCurrentSet();
  list.Clear();
  for (uint32_t i = 0; i < tenvo::event::ParticipantSet::kCapacity; ++i) {
    // Made-up, distinct, non-null addresses (entry 5 gets 0x1050) that fill the list. They may be
    // compared but never followed, which is why the list is cleared again at the end of the test.
    list.entries[i].chara = reinterpret_cast<tenvo::chara::Actor*>(static_cast<uintptr_t>(0x1000 + 16 * i));
  }
  list.count = tenvo::event::ParticipantSet::kCapacity;
  ClearLog();
  Run(31, {std::to_string(kCharaId), "0x4", "0"});
  EXPECT_EQ(list.count, tenvo::event::ParticipantSet::kCapacity);
  // The full list drops the request silently, with no log line.
  EXPECT_EQ(LogText(), "");
  // A listed chara takes the flags at once, with 0x20.
  list.entries[5].chara = chara;
  const uint32_t before = chara->charaFlags;
  Run(31, {std::to_string(kCharaId), "0x4", "0"});
  // 0x4 from the argument and the added 0x20 give 0x24; flags that were already set stay.
  EXPECT_EQ(chara->charaFlags, before | 0x24u);
  list.Clear();
}

TEST_F(EventCommandTest, FlowQueriesAndFlags) {
  // Nothing pending, no frames, no event: the neutral answers.
  EXPECT_EQ(Result(kGroup, 42, {}).GetInt(), 0);
  EXPECT_EQ(Result(kGroup, 43, {}).GetInt(), 0);
  EXPECT_EQ(Result(kGroup, 41, {}).GetInt(), 0);
  EXPECT_EQ(Result(kGroup, 23, {}).GetInt(), 1);
  Run(40, {"0", "0"});
  Run(40, {"123", "1"});
  EXPECT_TRUE(queue_.GetEntries().IsEmpty());

  tenvo::script::Manager& scripts = *tenvo::script::Manager::GetInstance();
  scripts.SetScenarioFlag(382);
  Run(26, {});
  // The flag the event's skip and message-log inputs wait on.
  EXPECT_EQ(events_->inputEnabled, 1);
  EXPECT_FALSE(scripts.GetScenarioFlag(382));
  // Command 26 leaves the first ten global works at -1, so an event does not read values from the
  // one before.
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(vrx::script::Value(scripts.GetGlobalWork(i)).GetInt(), -1) << i;

  Run(20, {"1"});
  EXPECT_EQ(Result(kGroup, 49, {}).GetInt(), 1);
  Run(21, {});
  EXPECT_EQ(Result(kGroup, 49, {}).GetInt(), 0);

  // A pending jump is carried out once.
  events_->mapJump.set = 1;
  events_->mapJump.map = "bench9";
  // Order matters here: 43 takes the pending jump and answers 1, after which 42 reports 1, and a
  // second 43 finds nothing left to take.
  EXPECT_EQ(Result(kGroup, 43, {}).GetInt(), 1);
  EXPECT_EQ(Result(kGroup, 42, {}).GetInt(), 1);
  EXPECT_EQ(Result(kGroup, 43, {}).GetInt(), 0);
}

TEST_F(EventCommandTest, WaitsEndWithNothingToWaitFor) {
  Thread* load = Run(48, {});
  // With no load outstanding, the command ends within its first call, unlike command 36 below,
  // which needs two.
  EXPECT_FALSE(Waiting(load));
  EXPECT_TRUE(WentOn(load));
  // Mode 3 without bit 0's turns: the party comes to a stop and the command ends on its second call.
  Thread* ready = Run(36, {"3", "1"});
  EXPECT_TRUE(Waiting(ready));
  ready->Run(0.0f);
  EXPECT_TRUE(WentOn(ready));
}

}  // namespace
}  // namespace event_script_command_test
