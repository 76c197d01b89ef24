// The chara's frame: the sub-step length and plan, sub-stepped model updates of charas with
// swaying bones, the scenario flag that pauses charas, the time factor of charas that ignore the
// game speed, a chara loading on the loading thread, the off-screen mirror, the end of a voice
// and the gate of the battle side.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_turn_state.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "chara/actor/chara_links.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/audio/engine/audio.h"
#include "core/app/framework.h"
#include "core/graphics/model/model_instance.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/loading_thread_harness.h"
#include "platform/plat_sync.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"

namespace chara_update_test {
namespace {

using tenvo::chara::Actor;

// Slack for comparing step lengths in seconds. Positions are compared with wider bounds, as they
// come from several products and sums.
constexpr float kTolerance = 1e-6f;

// Supplies three charas on small models. Chara 1 uses the model with swaying bones, while 2 and 3
// share the one without. The tests for the off-screen mirror and its face take chara 3, because it
// comes with a subChara.
class CharaUpdateTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    // The inner braces give the lengths of the bone chains, here one of 3 bones and one of 4. The
    // model below has an empty list, so nothing on it sways.
    WriteCharaModel("swayer", {1.5f, {3, 4}, false, false});
    WriteCharaModel("plain", {1.5f, {}, false, false});
    WriteScript("ani/chr_empty", "function Init\n  return\n");
    LoadNames({{1, "Swayer", "swayer", "", "", ""}, {2, "Plain", "plain"}, {3, "Owner", "plain", "", "", "F"}});
  }
  // With delay false the chara is already loaded when Make returns, so its model can be used at
  // once. With delay true it comes back unloaded and the caller has to run LoadChara.
  std::unique_ptr<Actor> Make(uint32_t id, uint32_t kind = tenvo::chara::kCharaKindNpc, bool delay = false) {
    auto chara = std::make_unique<Actor>();
    chara->Setup(id, kind, delay, "", "", 0, Actor::kChrIdNone, nullptr);
    return chara;
  }
  // The lengths the chara's model is advanced by, from now on.
  static void Record(Actor& chara, std::vector<float>* steps) {
    // The hook lives on the model instance, so the chara must be loaded before Record is called.
    // It keeps the bare pointer, so the vector has to outlive the last update of that chara.
    chara.modelInstance->SetUpdateHook([steps](float dt, vrx::ModelInstance*) { steps->push_back(dt); });
  }
};

// The step is one over the frame rate limit, which the display's refresh rate lowers when vsync is
// on: a limit of 120 at 100 Hz gives 1/100 with vsync and 1/120 without. A rate outside the range
// falls back to 1/60, as a limit of 999 does, or a limit of 240 held to 50 by the display.
TEST_F(CharaUpdateTest, TheSubStepFollowsTheFrameRateLimitAndTheDisplay) {
  vrx::Framework framework(nullptr);
  vrx::Framework::SetInstance(&framework);
  vrx::GraphicsSetting& settings = device_.GetSettings();
  // The settings belong to the fixture's device and are changed in place, so a copy is kept to put
  // back after the cases.
  const vrx::GraphicsSetting saved = settings;
  const struct {
    uint32_t limit;
    int32_t refresh;
    bool vsync;
    float step;
  } cases[] = {
      {60, 60, true, 1.0f / 60},    {120, 144, true, 1.0f / 120}, {120, 100, true, 1.0f / 100},
      {120, 100, false, 1.0f / 120}, {61, 144, true, 1.0f / 61},  {998, 1000, false, 1.0f / 998},
      {999, 1000, false, 1.0f / 60}, {240, 50, true, 1.0f / 60},
  };
  for (const auto& c : cases) {
    framework.frameRateLimit = c.limit;
    settings.refresh_rate = c.refresh;
    settings.vsync = c.vsync;
    EXPECT_FLOAT_EQ(Actor::GetSubStepLength(), c.step) << c.limit << " " << c.refresh << " " << c.vsync;
  }
  settings = saved;
  // The framework is a local object, so the global pointer to it is cleared before it goes. That
  // also sets up the last check.
  vrx::Framework::SetInstance(nullptr);
  EXPECT_FLOAT_EQ(Actor::GetSubStepLength(), 1.0f / 60);  // no framework: no rate
}

TEST_F(CharaUpdateTest, AFrameIsPlannedRemainderFirstAndAtMostEightSteps) {
  const struct {
    float s;
    float step;
    std::vector<float> lengths;
    float stepAfter;
  } cases[] = {
      {1.0f / 20, 1.0f / 60, {1.0f / 60, 1.0f / 60, 1.0f / 60}, 1.0f / 60},
      {0.04f, 1.0f / 60, {0.04f - 2.0f / 60, 1.0f / 60, 1.0f / 60}, 1.0f / 60},
      {1.0f / 60, 1.0f / 60, {1.0f / 60}, 1.0f / 60},
      {8.0f / 60, 1.0f / 60, std::vector<float>(8, 1.0f / 60), 1.0f / 60},
      {1.0f / 2, 1.0f / 60, std::vector<float>(8, 1.0f / 16), 1.0f / 16},
      {0.0f, 1.0f / 60, {}, 1.0f / 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s);
    float out[8] = {};
    // PlanSubSteps takes the step by reference and may lengthen it, so it gets a copy and the
    // case's own value stays as it was.
    float step = c.step;
    const uint32_t n = Actor::PlanSubSteps(c.s, step, out);
    // This has to be an ASSERT: the loop below indexes the expected lengths by n, and a larger n
    // would read past their end.
    ASSERT_EQ(n, c.lengths.size());
    for (uint32_t i = 0; i < n; ++i) EXPECT_NEAR(out[i], c.lengths[i], kTolerance) << i;
    EXPECT_NEAR(step, c.stepAfter, kTolerance);
  }
}

// At 60 frames per second (no framework: the default step) a chara with swaying bones advances
// its model in sub-steps; one without advances once.
TEST_F(CharaUpdateTest, SwayingBonesAdvanceTheModelInSubSteps) {
  auto swayer = Make(1);
  auto plain = Make(2);
  // Checked before the recorders go in, since they reach through the model instance of a loaded
  // chara.
  ASSERT_TRUE(swayer->loaded.load() && plain->loaded.load());
  std::vector<float> swaying;
  std::vector<float> still;
  Record(*swayer, &swaying);
  Record(*plain, &still);
  swayer->UpdateModelTransform(1.0f / 20);
  plain->UpdateModelTransform(1.0f / 20);
  // 1/20 s is exactly three steps of 1/60. The exact count also shows that rounding leaves no tiny
  // fourth step at the front.
  ASSERT_EQ(swaying.size(), 3u);
  for (float dt : swaying) EXPECT_NEAR(dt, 1.0f / 60, kTolerance);
  ASSERT_EQ(still.size(), 1u);
  EXPECT_NEAR(still[0], 1.0f / 20, kTolerance);
  swaying.clear();
  // Half a second passes the limit of eight steps, so the steps grow to 1/16 and still add up to
  // the whole frame.
  swayer->UpdateModelTransform(1.0f / 2);
  ASSERT_EQ(swaying.size(), 8u);
  for (float dt : swaying) EXPECT_NEAR(dt, 1.0f / 16, kTolerance);
  // A frame shorter than a step is one update.
  swaying.clear();
  swayer->UpdateModelTransform(1.0f / 120);
  EXPECT_EQ(swaying.size(), 1u);
}

TEST_F(CharaUpdateTest, ScenarioFlag21PausesTheActorAndModelSteps) {
  auto chara = Make(2);
  std::vector<float> steps;
  Record(*chara, &steps);
  chara->velocity.tween.current = vmath::Vector3(3.0f, 0.0f, 4.0f);
  // Start, target and current are all equal, so the velocity stays constant over its duration and
  // the distance is simply velocity times time.
  chara->velocity.tween.start = chara->velocity.tween.target = chara->velocity.tween.current;
  chara->velocity.duration = 1.0f;
  // With the flag set, the half second below must neither move the chara nor reach its model. The
  // same two calls after the flag is cleared show that the flag was what held them back.
  scripts_->SetScenarioFlag(21);
  chara->Update(0.5f);
  chara->UpdateModel(0.5f);
  EXPECT_FLOAT_EQ(chara->GetTransform()->position.x, 0.0f);
  EXPECT_TRUE(steps.empty());
  scripts_->ClearScenarioFlag(21);
  chara->Update(0.5f);
  chara->UpdateModel(0.5f);
  // The push velocity moved it by half its course, and the model step measured the move.
  EXPECT_NEAR(chara->GetTransform()->position.x, 1.5f, 1e-5f);
  EXPECT_NEAR(chara->GetTransform()->position.z, 2.0f, 1e-5f);
  EXPECT_EQ(steps.size(), 1u);
  // The move was (1.5, 0, 2), whose length is the square root of 2.25 + 4, or 2.5. It has no
  // height, so the length on the XZ plane is the same.
  EXPECT_NEAR(chara->frameMoveLength, 2.5f, 1e-5f);
  EXPECT_NEAR(chara->frameMoveLengthXZ, 2.5f, 1e-5f);
  EXPECT_EQ(chara->frameMove.y, 0.0f);
  // The velocity runs out with its duration.
  chara->Update(2.0f);
  // Half a second of the one second duration was left, so a frame of 2 s adds just 1.5 more.
  // Without the cut at the duration, x would be 7.5.
  EXPECT_NEAR(chara->GetTransform()->position.x, 3.0f, 1e-4f);
}

// The link's callback captures nothing and reads this variable, so a test can change the speed
// between two updates without installing another link.
float gGameSpeed = 1.0f;

// Flag 0x800 makes the factor one over the game speed, so at speed 4 a frame of 0.1 s advances the
// model by 0.025. A speed of 0 gives a factor of 0 instead of a division by zero. Without the flag
// the factor stays 1 whatever the speed.
TEST_F(CharaUpdateTest, CharasThatIgnoreTheGameSpeedDivideTheirTimeByIt) {
  const tenvo::chara::GameLink link = {[] { return gGameSpeed; }, nullptr};
  tenvo::chara::InstallGameLink(&link);
  auto chara = Make(2);
  std::vector<float> steps;
  Record(*chara, &steps);
  const struct {
    uint32_t flags;
    float speed;
    float factor;
  } cases[] = {{0x800, 2.0f, 0.5f}, {0x800, 4.0f, 0.25f}, {0x800, 0.0f, 0.0f}, {0x0, 2.0f, 1.0f}};
  for (const auto& c : cases) {
    gGameSpeed = c.speed;
    chara->SetCharaFlags(c.flags);
    EXPECT_FLOAT_EQ(chara->GetTimeFactor(), c.factor) << c.flags << " " << c.speed;
    steps.clear();
    chara->UpdateModel(0.1f);
    // A factor of 0 still makes one model update, with length 0, so the count is 1 in all four
    // cases.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NEAR(steps[0], 0.1f * c.factor, kTolerance);
  }
}

// The loader stops inside the model read while the update thread runs every step of the frame:
// none of them touches the chara until its load is whole.
TEST_F(CharaUpdateTest, ACharaLoadingOnTheLoadingThreadIsSkippedUntilLoaded) {
  test::LoadingThreadHarness harness;
  tenvo::LoadingThread loading;
  ASSERT_TRUE(loading.Start());
  auto chara = Make(1, tenvo::chara::kCharaKindNpc, true);
  // A push of 1 unit per second is already waiting, so an update that did not skip the unloaded
  // chara would show as a change in its position.
  chara->velocity.tween.current = vmath::Vector3(1.0f, 0.0f, 0.0f);
  chara->velocity.tween.start = chara->velocity.tween.target = chara->velocity.tween.current;
  chara->velocity.duration = 10.0f;
  // The two events make the order of the threads certain: the loader sets reading once it is
  // inside the model read, then stays there until the test sets letGo.
  plat::Event reading(true, false);
  plat::Event letGo(true, false);
  resource_test::g_modelGate = [&] {
    reading.Set();
    letGo.Wait();
    return true;
  };
  harness.Hold(loading);
  bool ok = false;
  loading.AddJob([&](bool cancelled) { ok = !cancelled && chara->LoadChara(false, nullptr); }, 2, 1.0f);
  harness.Release();
  // Without this wait the frames could run before the load has begun, and the half-loaded state
  // would not be tested.
  reading.Wait();
  for (int frame = 0; frame < 3; ++frame) {
    chara->UpdateStates(0.1f);
    chara->Update(0.1f);
    chara->UpdateModel(0.1f);
  }
  EXPECT_FALSE(chara->loaded.load());
  EXPECT_FLOAT_EQ(chara->GetTransform()->position.x, 0.0f);
  EXPECT_EQ(chara->frameMoveLength, 0.0f);
  // The loader is still blocked in the gate, so it must be let go before the drain, which waits
  // for the job to end.
  letGo.Set();
  test::LoadingThreadHarness::Drain(loading);
  // The gate refers to the local events, so it is taken out once the loader is done and before
  // they are destroyed.
  resource_test::g_modelGate = nullptr;
  ASSERT_TRUE(ok);
  ASSERT_TRUE(chara->loaded.load());
  std::vector<float> steps;
  Record(*chara, &steps);
  chara->Update(0.1f);
  chara->UpdateModel(0.1f);
  // One frame of 0.1 s at speed 1 gives 0.1. The three frames during the load left nothing to
  // catch up on, or x would be 0.4.
  EXPECT_NEAR(chara->GetTransform()->position.x, 0.1f, 1e-5f);
  EXPECT_FALSE(steps.empty());
}

TEST_F(CharaUpdateTest, ACharaShownOffScreenUpdatesItsPopupFaceDouble) {
  auto owner = Make(3);
  ASSERT_NE(owner->subChara, nullptr);
  std::vector<float> mirrored;
  Record(*owner->subChara, &mirrored);
  // In mode 0 the double gets no update from its owner, which saves the work while it is not
  // shown.
  owner->UpdateModel(0.1f);
  EXPECT_TRUE(mirrored.empty());
  owner->SetOffScreenMode(2);
  EXPECT_EQ(owner->offScreenMode[0], 2);
  mirrored.clear();  // the mode's first placement advanced it by 0
  owner->UpdateModel(0.1f);
  ASSERT_EQ(mirrored.size(), 1u);
  EXPECT_NEAR(mirrored[0], 0.1f, kTolerance);
  // Going back to mode 0 must stop the updates again, so the recorder is emptied after the switch
  // and has to stay empty.
  owner->SetOffScreenMode(0);
  mirrored.clear();
  owner->UpdateModel(0.1f);
  EXPECT_TRUE(mirrored.empty());
}

TEST_F(CharaUpdateTest, TheFaceAdvancesWithTheModelAndTheDoubleCopiesIt) {
  auto owner = Make(3);
  ASSERT_NE(owner->subChara, nullptr);
  owner->faceController = new tenvo::chara::FaceController(owner.get(), nullptr);
  owner->subChara->faceController = new tenvo::chara::FaceController(owner->subChara, nullptr);
  owner->faceController->OnFaceCode('H', "2", false);
  owner->UpdateModel(0.1f);
  EXPECT_EQ(owner->faceController->cheek, 2);
  // The double has a face controller of its own, and the owner's face is not copied to it until an
  // off-screen mode is on.
  EXPECT_EQ(owner->subChara->faceController->cheek, 0);
  owner->SetOffScreenMode(2);
  owner->UpdateModel(0.1f);
  EXPECT_EQ(owner->subChara->faceController->cheek, 2);
}

// A voice handle is kept while its play sounds; once the play has ended the handle is cleared and
// a mouth in lip sync goes back to the still pose of its code.
TEST_F(CharaUpdateTest, AnEndedVoiceClearsItsHandleAndEndsTheLipSync) {
  // One face row, named autoM1, with the command text 12#1x. It is what the mouth plays once its
  // auto command is 1, so the test can tell the lip sync from the still pose by the text.
  LoadSections(tenvo::datatable::kHolderFaceAnime,
               {{"FaceAnimeData", 24, {table_test::Row().U16(0, 0xFFFF).Str(8, "autoM1").Str(16, "12#1x")}, {}}});
  vrx::audio::Audio audio;
  auto* engine = new test::AudioTestEngine();
  audio.SetImpl(engine);
  vrx::audio::Audio::SetInstance(&audio);
  tenvo::sound::Manager sounds;
  tenvo::sound::Manager::SetInstance(&sounds);
  vrx::audio::PlayParam voice;
  voice.name = "voice";
  const vrx::audio::PlayId first = audio.PlaySe(voice);
  const vrx::audio::PlayId second = audio.PlaySe(voice);
  ASSERT_NE(second, vrx::audio::kNoPlayId);

  auto chara = Make(2);
  chara->faceController = new tenvo::chara::FaceController(chara.get(), nullptr);
  tenvo::chara::FaceController& face = *chara->faceController;
  tenvo::chara::FaceController::PartController& mouth = *face.parts[tenvo::chara::kFaceMouth];
  mouth.SetAutoCommand('1');
  chara->UpdateModel(0.1f);
  ASSERT_TRUE(mouth.autoMode);
  chara->voiceHandles[0] = static_cast<int32_t>(first);
  // Two slots hold two different plays, so the test can end one and see that the other is left
  // alone.
  chara->voiceHandles[1] = static_cast<int32_t>(second);
  face.BeginLipSync();
  // Both plays still sound, so this update must change nothing: the handle stays and the mouth
  // keeps its animated command.
  chara->UpdateModel(0.1f);
  EXPECT_EQ(chara->voiceHandles[1], static_cast<int32_t>(second));
  EXPECT_TRUE(face.lipSync);
  EXPECT_STREQ(mouth.command.CStr(), "12#1x");

  // The test engine reports the plays in this set as ended, which lets the test choose the frame
  // in which a voice stops.
  engine->endedPlays.insert(second);
  chara->UpdateModel(0.1f);
  EXPECT_EQ(chara->voiceHandles[0], static_cast<int32_t>(first));
  // An empty slot holds -1. The lip sync ends here although the voice in slot 0 still sounds.
  EXPECT_EQ(chara->voiceHandles[1], -1);
  EXPECT_FALSE(face.lipSync);
  EXPECT_STREQ(mouth.command.CStr(), "1");

  // Without a face waiting for it, an ended voice only lets go of its handle.
  engine->endedPlays.insert(first);
  mouth.SetCommand("3");
  chara->UpdateModel(0.1f);
  EXPECT_EQ(chara->voiceHandles[0], -1);
  EXPECT_STREQ(mouth.command.CStr(), "3");

  tenvo::sound::Manager::SetInstance(nullptr);
  vrx::audio::Audio::SetInstance(nullptr);
}

// Flags 0x1 and 0x2 both keep the results from being shown outside a running battle. In one, 0x2
// lets them show in turn state 5, or in state 4 if battle flag 1 is set, while 0x1 alone does not.
// With both set, 0x2 decides.
TEST_F(CharaUpdateTest, TheBattleSideOfAHiddenCharaOnlyAdvancesOutsideTheTurnsThatShowIt) {
  tenvo::battle::Manager battles;
  tenvo::battle::Manager::SetInstance(&battles);
  auto chara = Make(2, tenvo::chara::kCharaKindPlayer);
  ASSERT_NE(chara->battleObject, nullptr);
  using Step = Actor::BattleObjectStep;
  const struct {
    uint32_t flags;
    bool running;
    int32_t turnState;  // -1: no turn state
    uint32_t battleFlags;
    Step step;
  } cases[] = {
      {0x0, false, -1, 0, Step::kShowResultsAndAdvance}, {0x2, false, -1, 0, Step::kAdvanceOnly},
      {0x2, true, -1, 0, Step::kAdvanceOnly},            {0x2, true, 0, 0, Step::kAdvanceOnly},
      {0x2, true, 4, 0, Step::kAdvanceOnly},             {0x2, true, 4, 1, Step::kShowResultsAndAdvance},
      {0x2, true, 5, 0, Step::kShowResultsAndAdvance},   {0x1, true, 5, 0, Step::kAdvanceOnly},
      {0x3, true, 5, 0, Step::kShowResultsAndAdvance},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.flags << " " << c.running << " " << c.turnState << " " << c.battleFlags);
    chara->charaFlags = c.flags;
    battles.running = c.running ? 1 : 0;
    // The state of the previous case goes first, and the pointer is cleared so that a case with -1
    // really runs without one.
    delete battles.turnState;
    battles.turnState = nullptr;
    if (c.turnState >= 0) {
      battles.turnState = new tenvo::battle::TurnState;
      battles.turnState->state = c.turnState;
    }
    battles.flags = c.battleFlags;
    EXPECT_EQ(chara->GetBattleObjectStep(), c.step);
  }
  // The last case would show its results, so kNone here comes from hidden alone, which overrides
  // the flags and the turn.
  chara->hidden = true;
  EXPECT_EQ(chara->GetBattleObjectStep(), Step::kNone);
  tenvo::battle::Manager::SetInstance(nullptr);

  const struct {
    int32_t type;
    float factor;
  } popups[] = {{15, 0.0f}, {16, 0.5f}, {26, 0.75f}, {36, 0.5f}, {37, 0.75f},
                {40, 0.75f}, {41, 0.0f}, {42, 0.75f}, {49, 0.75f}, {50, 0.0f}};
  // Several kinds are neighbours on either side of a change: 15 and 16, 36 and 37, 40 to 42, 49
  // and 50.
  for (const auto& p : popups) EXPECT_FLOAT_EQ(Actor::GetPopupHeightFactor(p.type), p.factor) << p.type;
}

// What the battle side's frame hands to the pop-ups, through the flow link.
struct ShownPopup {
  int32_t kind;
  const Actor* chara;
  float delay;
  uint32_t flags;
};
// The link's callback captures nothing, so it leaves its records here. The list outlives a test
// and has to be cleared before use.
std::vector<ShownPopup> g_shown;

TEST_F(CharaUpdateTest, TheBattleSideShowsItsResultsAsPopupsThenEmptiesThem) {
  tenvo::battle::Manager battles;
  tenvo::battle::Manager::SetInstance(&battles);
  tenvo::battle::FlowLink link;
  link.showDamagePopup = [](tenvo::battle::Manager&, const tenvo::battle::ResultEntry& result, Actor* chara,
                            float delay, uint32_t flags) { g_shown.push_back({result.result.kind, chara, delay, flags}); };
  tenvo::battle::InstallFlowLink(&link);
  g_shown.clear();
  auto chara = Make(2, tenvo::chara::kCharaKindPlayer);
  ASSERT_NE(chara->battleObject, nullptr);
  // Puts a result straight into the battle object's list, so no attack has to be played out to get
  // one.
  auto addResult = [&](int32_t kind) {
    tenvo::battle::ResultEntry entry;
    entry.result.kind = kind;
    chara->battleObject->results.PushBack(entry);
  };

  // On the field: each result once, with its kind's delay, and none kept for the next frame.
  addResult(1);
  addResult(26);
  chara->UpdateBattleObject(1.0f / 60.0f);
  ASSERT_EQ(g_shown.size(), 2u);
  EXPECT_EQ(g_shown[0].kind, 1);
  EXPECT_EQ(g_shown[0].chara, chara.get());
  EXPECT_FLOAT_EQ(g_shown[0].delay, 0.0f);
  EXPECT_EQ(g_shown[0].flags, 0u);
  EXPECT_FLOAT_EQ(g_shown[1].delay, 0.75f);
  EXPECT_EQ(chara->battleObject->results.GetCount(), 0u);
  // A second frame without new results must show nothing, which proves that the first one emptied
  // the list.
  chara->UpdateBattleObject(1.0f / 60.0f);
  EXPECT_EQ(g_shown.size(), 2u);

  // In a turn battle the numbers stay on screen.
  battles.turnBattleActive = 1;
  addResult(4);
  chara->UpdateBattleObject(1.0f / 60.0f);
  ASSERT_EQ(g_shown.size(), 3u);
  EXPECT_EQ(g_shown[2].flags, tenvo::battle::kPopupKeepOnScreen);

  // A disabled chara outside a battle only advances: its results go unseen.
  battles.turnBattleActive = 0;
  chara->charaFlags = 0x1;
  addResult(1);
  chara->UpdateBattleObject(1.0f / 60.0f);
  EXPECT_EQ(g_shown.size(), 3u);
  // The list is emptied even when nothing is shown, so old results cannot pop up later when the
  // chara is enabled again.
  EXPECT_EQ(chara->battleObject->results.GetCount(), 0u);

  // The link and the manager are locals, so both global pointers are cleared before they go out of
  // scope.
  tenvo::battle::InstallFlowLink(nullptr);
  tenvo::battle::Manager::SetInstance(nullptr);
}

}  // namespace
}  // namespace chara_update_test
