// The cutscene player: loading cutscene files, binding, playing to the end and stopping, and what
// its actor, camera and script tracks ask of the game's callback while it plays.
#include "core/cutscene/cutscene_player.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cutscene/cutscene_cutscene.h"
#include "cutscene_fixture.h"

namespace cutscene_player_test {

namespace {

using cutscene_test::Curve;
using cutscene_test::RecordingCallback;
using vrx::cutscene::Player;
using Calls = std::vector<std::string>;

// A cutscene of one timeline of length 10 holding `tracks` (JSON objects joined by commas).
std::string OneTimeline(const std::string& tracks) {
  // The closing text ends the track list, the timeline, the timeline list, the Cutscene object and
  // the root, in that order. Empty `tracks` still gives valid JSON with an empty list.
  return R"({"Cutscene": {"Timeline": [{"name": "t", "time_length": 10, "Track": [)" + tracks + "]}]}}";
}

// Gives each test a new player whose callback knows characters 1 and 2. Their handles are the
// addresses of two ints in the test object; other ids are not found.
class CutscenePlayerTest : public cutscene_test::CutsceneFixture {
 protected:
  void SetUp() override {
    CutsceneFixture::SetUp();
    player_.reset(new Player(nullptr));
    callback_ = new RecordingCallback;
    callback_->actors = {{1, &actorA_}, {2, &actorB_}};
    player_->SetCallback(callback_);
  }

  void TearDown() override {
    // The player goes first, while the track types, the file managers and the actor handles it may
    // still use are there. `callback_` must not be used after this.
    player_.reset();
    CutsceneFixture::TearDown();
  }

  // Writes the cutscene, loads and binds it.
  void LoadAndBind(const std::string& text) {
    WriteCutscene("cutscene/test.cut", text);
    ASSERT_TRUE(player_->Load("cutscene/test.cut"));
    // Binding already logs calls such as FindActor and LoadScript, so tests that look at later
    // calls filter the log or clear it first.
    player_->Bind();
  }

  std::unique_ptr<Player> player_;
  RecordingCallback* callback_ = nullptr;  // owned by the player
  int actorA_ = 0;
  int actorB_ = 0;
};

TEST_F(CutscenePlayerTest, ACutsceneWithoutContentFinishesOnTheFirstUpdateAndStopsOnTheSecond) {
  // A file without a "Cutscene" member is valid and loads as zero timelines, which makes the end
  // time 0.
  WriteCutscene("cutscene/empty.cut", R"({"Other": 1})");
  ASSERT_TRUE(player_->Load("cutscene/empty.cut"));
  EXPECT_TRUE(player_->GetCutscene()->GetTimelines().IsEmpty());
  player_->Play();
  EXPECT_TRUE(player_->IsPlaying());
  EXPECT_EQ(player_->GetEndTime(), 0.0f);
  // Finishing and stopping are two steps. The update that reaches the end only marks the player
  // finished, and the next one stops it, so a caller can see IsFinished while IsPlaying still
  // holds.
  player_->Update(0.1f);
  EXPECT_TRUE(player_->IsPlaying());
  EXPECT_TRUE(player_->IsFinished());
  player_->Update(0.1f);
  EXPECT_FALSE(player_->IsPlaying());
  EXPECT_EQ(callback_->Calls("SetPlaying"), (Calls{"SetPlaying 1", "SetPlaying 0"}));
}

TEST_F(CutscenePlayerTest, ALoadFailureIsReportedAndKeepsWhatWasLoaded) {
  WriteCutscene("cutscene/a.cut", OneTimeline(R"({"type": "Camera"})"));
  ASSERT_TRUE(player_->Load("cutscene/a.cut"));
  // The failed load returns false, logs the path and leaves the first file's timeline in place, as
  // the count of 2 after the next load shows.
  EXPECT_FALSE(player_->Load("cutscene/missing.cut"));
  EXPECT_NE(capture_.Debugger().find("カットシーンのロードに失敗しました(cutscene/missing.cut)"), std::string::npos);
  // A second file adds its timelines to those loaded before; the track list holds them all.
  ASSERT_TRUE(player_->Load("cutscene/a.cut"));
  EXPECT_EQ(player_->GetCutscene()->GetTimelines().GetCount(), 2u);
  ASSERT_EQ(player_->GetTracks().GetCount(), 2u);
  EXPECT_EQ(player_->GetTracks()[1]->player, player_.get());
  // The end time is the longest timeline, and a timeline without a length reads 0.
  WriteCutscene("cutscene/b.cut", R"({"Cutscene": {"Timeline": [{"time_length": 12}, {"name": "none"}]}})");
  ASSERT_TRUE(player_->Load("cutscene/b.cut"));
  // Timelines keep their load order: 0 and 1 come from the two loads of a.cut, 2 and 3 from b.cut,
  // so index 3 is the one without a length.
  EXPECT_EQ(player_->GetCutscene()->GetTimelines()[3]->timeLength, 0.0f);
  player_->Play();
  // The lengths are 10, 10, 12 and 0, and the largest decides.
  EXPECT_EQ(player_->GetEndTime(), 12.0f);
}

// Without a callback nobody is told, but the time runs to the end, so that a waiting script goes on.
TEST_F(CutscenePlayerTest, WithoutACallbackPlayStillRunsToTheEnd) {
  Player bare(nullptr);
  WriteCutscene("cutscene/a.cut", R"({"Cutscene": {"Timeline": [{"time_length": 1}]}})");
  ASSERT_TRUE(bare.Load("cutscene/a.cut"));
  bare.Bind();
  bare.Play();
  EXPECT_TRUE(bare.IsPlaying());
  EXPECT_EQ(bare.GetEndTime(), 1.0f);
  bare.Update(0.5f);
  EXPECT_EQ(bare.GetTime(), 0.5f);
  // 0.5 + 0.75 = 1.25 passes the end time of 1, so the player is finished. The update by 0 then
  // stops it: the stop needs another call, not more time.
  bare.Update(0.75f);
  EXPECT_TRUE(bare.IsFinished());
  bare.Update(0.0f);
  EXPECT_FALSE(bare.IsPlaying());
  // An explicit Stop after the player has stopped by itself, and with no callback to tell, must do
  // no harm.
  bare.Stop();
}

TEST_F(CutscenePlayerTest, StopUnbindsEveryTrackOnceAndADuplicateActorTrackUndoesNothing) {
  // With actors reported as created, the player has to release them on unbinding. The expected
  // list holds one ReleaseActor, although two tracks asked for character 1.
  callback_->createdActors = true;
  LoadAndBind(OneTimeline(R"(
      {"type": "Actor", "chrid": 1, "FuncInfo": [{"name": "wave", "call_mode": 0}, {"name": "bow"}]},
      {"type": "Actor", "chrid": 1},
      {"type": "Actor", "chrid": 3},
      {"type": "Script", "script_path": "script/ev0100.dat"})"));
  // Binding follows track order. The second track finds character 1 already bound and the third
  // finds no actor, so neither reaches OnActorBound. The 2 is the number of FuncInfo entries of
  // the first track.
  EXPECT_EQ(callback_->calls, (Calls{"FindActor 1 ''", "OnActorBound chr1 2", "FindActor 1 ''", "FindActor 3 ''",
                                     "LoadScript script/ev0100.dat"}));
  EXPECT_NE(capture_.Debugger().find("一つのアクターに複数のアクタートラックが紐付けられています"), std::string::npos);
  player_->Play();
  // Play resets an actor through the track that is bound to it, so character 1 is reset once and
  // not a second time for the duplicate.
  EXPECT_EQ(callback_->Calls("ResetActor"), (Calls{"ResetActor chr1"}));
  player_->Update(0.1f);
  callback_->calls.clear();
  player_->Stop();
  EXPECT_FALSE(player_->IsPlaying());
  // The game hears that playing has ended before it loses its actors and the script.
  // OnActorUnbound comes before ReleaseActor, while the handle is still valid.
  EXPECT_EQ(callback_->calls, (Calls{"SetPlaying 0", "OnActorUnbound chr1 2", "ReleaseActor chr1", "UnloadScript 7"}));
  EXPECT_TRUE(player_->GetTracks().IsEmpty());
  EXPECT_TRUE(player_->GetCutscene()->GetTimelines().IsEmpty());
  callback_->calls.clear();
  // The first Stop emptied the tracks and timelines, so a second one must not unbind, release or
  // unload anything again.
  player_->Stop();
  EXPECT_TRUE(callback_->calls.empty());
}

TEST_F(CutscenePlayerTest, AnActorMovingAlongXTurnsToFaceItOverSixUpdatesWhilePlayingAndAtOnceOtherwise) {
  // Position runs from x 0 to 10 over 10 seconds, so six updates of 0.1 put the actor at x 0.6.
  // The rotation curve holds the identity, so any turn comes from the direction of movement.
  const std::string track = R"({"type": "Actor", "chrid": 1,
      "position": )" + Curve(9, 0, {{0, 0, 0, 0}, {10, 10, 0, 0}}) + R"(,
      "rotation": )" + Curve(10, 0, {{0, 0, 0, 0, 1}}) + "}";
  LoadAndBind(OneTimeline(track));
  player_->Play();
  for (int i = 0; i < 6; ++i) player_->Update(0.1f);
  ASSERT_EQ(callback_->placements.size(), 6u);
  // The fifth update must still be short of the full turn. Without this check a turn made at once
  // would pass too.
  const vmath::Quat fifth = callback_->placements[4].rotation;
  EXPECT_LT(fifth.y, 0.70f);
  const RecordingCallback::Placement last = callback_->placements[5];
  EXPECT_NEAR(last.position.x, 0.6f, 1e-5f);
  // The track has no scale curve, and the scale then reads 1, not 0.
  EXPECT_EQ(last.scale.x, 1.0f);
  EXPECT_NEAR(last.rotation.x, 0.0f, 1e-6f);
  // A quarter turn about y is (0, sin 45°, 0, cos 45°), and both are 0.70710677.
  EXPECT_NEAR(last.rotation.y, 0.70710677f, 1e-6f);
  EXPECT_NEAR(last.rotation.z, 0.0f, 1e-6f);
  EXPECT_NEAR(last.rotation.w, 0.70710677f, 1e-6f);
  player_->Stop();

  // Not playing: the timeline updated directly turns the actor at once.
  LoadAndBind(OneTimeline(track));
  callback_->placements.clear();
  player_->GetCutscene()->GetTimelines()[0]->Update(0.1f);
  ASSERT_EQ(callback_->placements.size(), 1u);
  EXPECT_NEAR(callback_->placements[0].rotation.y, 0.70710677f, 1e-6f);
  EXPECT_NEAR(callback_->placements[0].rotation.w, 0.70710677f, 1e-6f);
}

TEST_F(CutscenePlayerTest, ActorFunctionsFireByCallModeAndStatesChangeTheFlags) {
  LoadAndBind(OneTimeline(R"({"type": "Actor", "chrid": 2,
      "FuncInfo": [{"name": "a", "call_mode": 0}, {"name": "b", "call_mode": 1}, {"name": "c", "call_mode": 5}],
      "StateInfo": [{"flags": 0}],
      "function": )" + Curve(12, 1, {{0.5f, 0}, {1, 1}, {1.5f, 2}}) + R"(,
      "state": )" + Curve(12, 1, {{0.5f, 0}}) + "}"));
  player_->Play();
  // The updates land on 0.5, 1, 1.5 and 2, so each key is met. Entry 0 with mode 0 uses
  // CallActorFunction and entry 1 with mode 1 uses the Alt call. Entry 2 has mode 5, which calls
  // neither.
  for (int i = 0; i < 4; ++i) player_->Update(0.5f);
  EXPECT_EQ(callback_->Calls("CallActor"), (Calls{"CallActorFunction chr2 a 0", "CallActorFunctionAlt chr2 b 1"}));
  const auto* actor = static_cast<const vrx::cutscene::track::Actor*>(player_->GetTracks()[0]);
  // The state key at 0.5 selects StateInfo entry 0, and its flags value of 0 is what the actor
  // track then holds.
  EXPECT_EQ(actor->flags, 0);
}

TEST_F(CutscenePlayerTest, TheCameraTrackSetsTheViewUnlessEyeAndTargetCoincide) {
  // Look-at steps: ahead at time 0, on the eye at 1, straight up at 2.
  LoadAndBind(OneTimeline(R"({"type": "Camera",
      "eye": )" + Curve(9, 1, {{0, 1, 2, 3}}) + R"(,
      "look_at": )" + Curve(9, 1, {{0, 1, 2, -2}, {1, 1, 2, 3}, {2, 1, 7, 3}}) + R"(,
      "fov": )" + Curve(12, 1, {{0, 45}}) + "}"));
  vrx::sequence::Timeline* timeline = player_->GetCutscene()->GetTimelines()[0];
  // Updating the timeline directly gives the exact key times without Play. At time 1 eye and
  // target are both (1, 2, 3), which leaves no direction to look in, so three updates yield two
  // cameras.
  for (float t : {0.0f, 1.0f, 2.0f}) timeline->Update(t);
  ASSERT_EQ(callback_->cameras.size(), 2u);
  const vrx::cutscene::CameraParam& ahead = callback_->cameras[0];
  EXPECT_EQ(ahead.eye.z, 3.0f);
  EXPECT_EQ(ahead.lookAt.z, -2.0f);
  // The curve holds degrees and the callback gets radians: 45 * 0.017453292 is about 0.7854.
  EXPECT_FLOAT_EQ(ahead.fov, 45.0f * 0.017453292f);
  EXPECT_NEAR(ahead.up.y, 1.0f, 1e-6f);
  // The vertical view keeps the up vector of the view before it.
  const vrx::cutscene::CameraParam& vertical = callback_->cameras[1];
  EXPECT_EQ(vertical.lookAt.y, 7.0f);
  EXPECT_EQ(vertical.up.x, ahead.up.x);
  EXPECT_EQ(vertical.up.y, ahead.up.y);
  EXPECT_EQ(vertical.up.z, ahead.up.z);
}

TEST_F(CutscenePlayerTest, ScriptFunctionsAreNamedAfterTheScriptFile) {
  struct Case {
    const char* path;
    const char* function;
    const char* called;
  };
  // The prefix is the file name without its folder and its last extension, so ev0200.x.bin gives
  // "ev0200.x". A function name that already has a dot is left alone, and an empty path adds no
  // prefix. The four backslashes are two in the JSON text and one in the path read from it.
  const Case cases[] = {
      {"script/event/ev0100.dat", "start", "CallScriptAlt ev0100.start"},
      {"script/event/ev0100.dat", "other.go", "CallScriptAlt other.go"},
      {"", "start", "CallScriptAlt start"},
      {"data\\\\ev0200.x.bin", "go", "CallScriptAlt ev0200.x.go"},
  };
  for (const Case& c : cases) {
    callback_->calls.clear();
    LoadAndBind(OneTimeline(std::string(R"({"type": "Script", "script_path": ")") + c.path +
                            R"(", "FuncInfo": [{"name": ")" + c.function + R"(", "call_mode": 1}],
                            "function": )" + Curve(12, 1, {{0, 0}}) + "}"));
    player_->Play();
    player_->Update(0.1f);
    EXPECT_EQ(callback_->Calls("CallScript"), (Calls{c.called})) << c.path;
    // Loading adds to what is there, so without this Stop the script tracks of earlier cases would
    // fire again in the next one.
    player_->Stop();
  }
}

TEST_F(CutscenePlayerTest, AWaitedScriptHoldsTheTimeShortOfTheNextWaitedKey) {
  callback_->startsRunning = true;
  LoadAndBind(OneTimeline(R"({"type": "Script", "script_path": "ev.dat",
      "FuncInfo": [{"name": "first", "call_mode": 0}, {"name": "second", "call_mode": 0}],
      "function": )" + Curve(12, 1, {{0, 0}, {2, 1}}) + "}"));
  player_->Play();
  std::vector<float> times;
  // "first" starts on the first update and keeps running. The time moves on to 1.5, but the next
  // step would reach 2.0, where "second" is due, so it stays at 1.5 for the remaining updates.
  for (int i = 0; i < 5; ++i) {
    player_->Update(0.5f);
    times.push_back(player_->GetTime());
  }
  EXPECT_EQ(times, (std::vector<float>{0.5f, 1.0f, 1.5f, 1.5f, 1.5f}));
  EXPECT_TRUE(player_->IsWaiting());
  EXPECT_EQ(callback_->Calls("CallScript"), (Calls{"CallScript ev.first"}));
  callback_->scriptRunning = false;
  // Both settings are cleared: the first ends the running script, and the second keeps "second"
  // from counting as running once it is called, which would leave the player waiting.
  callback_->startsRunning = false;
  player_->Update(0.5f);
  EXPECT_EQ(player_->GetTime(), 2.0f);
  EXPECT_FALSE(player_->IsWaiting());
  EXPECT_EQ(callback_->Calls("CallScript"), (Calls{"CallScript ev.first", "CallScript ev.second"}));
}

TEST_F(CutscenePlayerTest, AWaitedScriptAskingToSkipJumpsToTheNextWaitedKeyWhenItEnds) {
  callback_->startsRunning = true;
  // Entry "a" has flags 1, the request to skip. "b" has call_mode 1 and is not waited for, so its
  // key at 1.8 is no place for the skip to stop. Without a script_path the names get no prefix.
  LoadAndBind(OneTimeline(R"({"type": "Script",
      "FuncInfo": [{"name": "a", "call_mode": 0, "flags": 1}, {"name": "b", "call_mode": 1},
                   {"name": "c", "call_mode": 0}],
      "function": )" + Curve(12, 1, {{1, 0}, {1.8f, 1}, {2, 2}}) + "}"));
  player_->Play();
  player_->Update(0.5f);
  player_->Update(0.5f);  // time 1: "a" starts
  EXPECT_EQ(callback_->Calls("CallScript"), (Calls{"CallScript a"}));
  callback_->scriptRunning = false;
  callback_->startsRunning = false;
  player_->Update(0.5f);  // time 1.5: the track sees "a" has ended
  EXPECT_EQ(player_->GetTime(), 1.5f);
  EXPECT_TRUE(player_->IsSkipping());
  player_->Update(0.1f);  // straight to the next waited key, past the unwaited "b"
  // An ordinary step of 0.1 would give 1.6. The jump lands exactly on 2.0, and "b" at 1.8 is not
  // called late, since a CallScriptAlt line would match the prefix as well.
  EXPECT_EQ(player_->GetTime(), 2.0f);
  EXPECT_EQ(callback_->Calls("CallScript"), (Calls{"CallScript a", "CallScript c"}));
}

}  // namespace

}  // namespace cutscene_player_test
