// The fishing game's main states without a field: the ways out of an attempt (a cancel while
// aiming, a pull before the bite), the hooks and their arguments, the opening voice once per game,
// the help page that holds the game, the follow-up event, the held scenario flags, and the cast
// controller's aim step (movement, distance limit, bait refusal).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/script/script_value.h"
#include "core/ui/ui_circle.h"
#include "datatable/world/datatable_minigame.h"
#include "minigame/fishing/minigame_fishing.h"
#include "minigame/fishing/minigame_fishing_cast.h"
#include "script/manager/script_manager.h"

namespace {

using tenvo::minigame::Fishing;
using Cast = tenvo::minigame::Fishing::CastController;

// Frame counts in the tests come from this step: 60 frames make a second, so a wait of 1.5 s is 90
// frames and one of 0.8 s is 48.
constexpr float kStep = 1.0f / 60.0f;

// What the game reached outside itself, shared with the services' plain functions.
struct World {
  uint8_t confirm = 0;
  uint8_t cancel = 0;
  int32_t pad = 0;
  bool helpRunning = false;
  std::vector<int32_t> sounds;
  std::vector<std::string> hooks;
  std::vector<std::pair<int32_t, int32_t>> added;
};
// The service lambdas capture nothing, so this pointer is their way to the current test's World.
// It is set before the game is made and cleared only after Release, so a service called in between
// finds its record.
World* gWorld = nullptr;

// Joins the hook's name and its arguments, read as script integers, with single spaces:
// "PlayVoiceFishing 0 3 0 0", or the bare name "ResultEnd" without arguments. The tests compare
// these strings whole.
std::string Describe(const char* name, const uint32_t* args, uint32_t count) {
  std::string text = name;
  for (uint32_t i = 0; i < count; ++i) text += " " + std::to_string(vrx::script::Value(args[i]).GetInt());
  return text;
}

Fishing::Services TestServices() {
  Fishing::Services services;
  services.actionInput = [](int32_t action) -> uint8_t {
    if (action == Fishing::kActionConfirm) return gWorld->confirm;
    return action == Fishing::kActionCancel ? gWorld->cancel : 0;
  };
  services.padPressed = [](int32_t code) { return gWorld->pad == code; };
  services.playSE = [](int32_t id) { gWorld->sounds.push_back(id); };
  services.callHook = [](vrx::script::Script*, const char* name, const uint32_t* args, uint32_t count) {
    gWorld->hooks.push_back(Describe(name, args, count));
    return true;
  };
  // Only the help page can be kept running; for any other hook the answer is that it has ended, so
  // a state that waits for it goes on.
  services.hookRunning = [](const char* name) { return gWorld->helpRunning && std::string(name) == "ShowHelp"; };
  // Zero stands for no follow-up event. The result details test replaces this function to report
  // one.
  services.hookResult = [] { return 0; };
  services.random = [] { return 0u; };
  services.addItem = [](int32_t id, int32_t n) {
    gWorld->added.emplace_back(id, n);
    return true;
  };
  return services;
}

class FishingTest : public testing::Test {
 protected:
  void SetUp() override {
    gWorld = &world;
    game = std::make_unique<Fishing>(vrx::Array<uint32_t>{});
    // The services go in before Setup, so that what the game does from there on lands in the
    // record.
    game->services = TestServices();
    game->Setup();
  }
  void TearDown() override {
    game->Release();
    gWorld = nullptr;
  }
  void Frames(int count) {
    // The count is an upper bound: the loop stops as soon as the game is finished, so a finished
    // game gets no further update from here.
    for (int i = 0; i < count && !game->IsFinished(); ++i) game->Update(kStep);
  }
  // One frame with a key pressed.
  void Press(uint8_t World::*key) {
    // The key is given as a pointer to member, so one helper serves both confirm and cancel. It is
    // down for exactly one update; held longer, it could also be taken by the state that follows.
    world.*key = 1;
    game->Update(kStep);
    world.*key = 0;
  }
  size_t Count(const std::string& hook) const {
    size_t count = 0;
    // Arguments are part of the match: "ShowHelp 0" does not count a recorded "ShowHelp 2".
    for (const std::string& made : world.hooks) count += made == hook ? 1 : 0;
    return count;
  }
  bool Played(int32_t id) const {
    // The list is not emptied during a test, so true means the sound came at some time since
    // SetUp, not in the last frame.
    for (int32_t sound : world.sounds) {
      if (sound == id) return true;
    }
    return false;
  }

  // Declared before the game, so it is destroyed after it.
  World world;
  std::unique_ptr<Fishing> game;
};

TEST_F(FishingTest, ACancelWhileAimingEndsTheGameThroughTheEndStateWithoutTheEvent) {
  Frames(5);
  ASSERT_EQ(game->GetState(), Fishing::kStateAim);
  EXPECT_EQ(world.hooks.front(), "PlayVoiceFishing 0 0 0 0");
  EXPECT_EQ(Count("ShowHelp 2"), 1u);
  Press(&World::cancel);
  // The cancel is first a result of the cast controller; the main machine then needs a few updates
  // to take it over and pass through its end state.
  Frames(3);
  EXPECT_TRUE(Played(Fishing::kSeCancel));
  EXPECT_EQ(game->cast->result, Cast::kResultCancelled);
  EXPECT_TRUE(game->IsFinished());
  EXPECT_EQ(game->quit, 1);
  EXPECT_EQ(Count("EventExecute 0"), 0u);
}

TEST_F(FishingTest, WithAFollowUpEventTheEndStateRunsItWithTheFishId) {
  Frames(5);
  game->hasEvent = 1;
  game->fishId = 3002;
  game->Quit(0.0f);
  Frames(2);
  EXPECT_TRUE(game->IsFinished());
  EXPECT_EQ(Count("EventExecute 3002"), 1u);
}

TEST_F(FishingTest, APullBeforeTheBiteFailsTheHookShowsTheMessageAndEndsOnAPadButton) {
  Frames(5);
  // Puts the bite far beyond the few frames run here, so the pull surely comes first.
  game->biteTime = 100.0f;
  game->stateMachine.ChangeState(Fishing::kStateWait);
  Frames(3);
  EXPECT_EQ(Count("ShowHelp 0"), 1u);
  ASSERT_EQ(game->GetState(), Fishing::kStateWait);
  Press(&World::confirm);
  Frames(1);
  EXPECT_EQ(game->GetState(), Fishing::kStateLost);
  EXPECT_TRUE(Played(Fishing::kSeDecide));
  // A pull before the bite is a failed attempt, not an escaped fish, so the flag stays 0; the
  // unanswered bite further down sets it to 1.
  EXPECT_EQ(game->fishLost, 0);
  EXPECT_EQ(Count("PlayVoiceFishing 0 3 0 0"), 1u);
  // The lost fish's message comes 1.5 s later.
  Frames(88);
  EXPECT_EQ(game->GetState(), Fishing::kStateLost);
  Frames(4);
  ASSERT_EQ(game->GetState(), Fishing::kStateLostMessage);
  EXPECT_TRUE(Played(Fishing::kSeLost));
  world.pad = 263;
  Frames(1);
  world.pad = 0;
  // The button only requests the change. The current state follows in a later update, so the
  // request is what can be checked here.
  EXPECT_EQ(game->stateMachine.GetRequestedState(), Fishing::kStateExit);
  Frames(3);
  EXPECT_EQ(Count("ResultEnd"), 1u);
  EXPECT_TRUE(game->IsFinished());
}

TEST_F(FishingTest, TheOpeningVoiceIsPlayedOncePerGame) {
  Frames(5);
  // Turning back leads into the aim state a second time, where the voice would sound again if the
  // game did not remember having played it.
  game->stateMachine.PushState(Fishing::kStateTurnBack);
  Frames(5);
  EXPECT_EQ(game->GetState(), Fishing::kStateAim);
  EXPECT_EQ(Count("PlayVoiceFishing 0 0 0 0"), 1u);
}

TEST_F(FishingTest, TheHelpPageHoldsTheCastControllerTheLoadersAndTheTweensUntilItsHookEnds) {
  Frames(5);
  // Must be set before the state is pushed: the help state leaves once its hook no longer runs,
  // and by default the hook counts as ended at once.
  world.helpRunning = true;
  game->stateMachine.PushState(Fishing::kStateHelp);
  // Both tweens are given a move of one second. Ten unheld frames would carry them visibly away
  // from their start values, so unchanged values prove that the help page stops them.
  game->gauge.Start(0.0f, 1.0f, 0);
  game->ringSpeed.Start(3.0f, 1.0f, 0);
  const int32_t castState = game->cast->GetState();
  // The same state alone would not show that the controller stood still; its frame counter would
  // grow with every update it got.
  const int32_t castFrames = game->cast->stateMachine.GetFramesInState();
  for (int i = 0; i < 10; ++i) {
    game->Update(kStep);
    EXPECT_EQ(game->GetState(), Fishing::kStateHelp);
  }
  EXPECT_FLOAT_EQ(game->gauge.current, Fishing::kGaugeStart);
  EXPECT_FLOAT_EQ(game->ringSpeed.current, 0.0f);
  EXPECT_EQ(game->cast->GetState(), castState);
  EXPECT_EQ(game->cast->stateMachine.GetFramesInState(), castFrames);
  world.helpRunning = false;
  Frames(2);
  EXPECT_NE(game->GetState(), Fishing::kStateHelp);
  EXPECT_LT(game->gauge.current, Fishing::kGaugeStart);
}

TEST(FishingFlagsTest, TheGameHoldsItsScenarioFlagsUntilItIsReleased) {
  tenvo::script::Manager scripts;
  // The manager has to be in place before the game is constructed, since the constructor already
  // takes the flags; Setup is not called in this test.
  tenvo::script::Manager::SetInstance(&scripts);
  constexpr uint32_t kFlags[] = {1, 2, 3, 10, 11, 13, 82};
  Fishing game(vrx::Array<uint32_t>{});
  // Flag 3 is the exception: construction leaves it clear here. It is set by hand below to show
  // that Release clears it along with the flags the constructor raised.
  for (uint32_t flag : kFlags) EXPECT_EQ(scripts.GetScenarioFlag(flag), flag != 3) << flag;
  scripts.SetScenarioFlag(3);
  game.Release();
  for (uint32_t flag : kFlags) EXPECT_FALSE(scripts.GetScenarioFlag(flag)) << flag;
  tenvo::script::Manager::SetInstance(nullptr);
}

// The aim step with the camera looking along -z (its eye on +z) and no field: a full stick for
// one second moves the target 7 units; a target without a spot refuses the cast with SE 10019.
TEST_F(FishingTest, TheAimStepMovesSevenUnitsASecondAndRefusesACastWithoutASpot) {
  Cast& cast = *game->cast;
  // A stick y of -1 means away from the camera. With the camera's back along +z that is -z, so 60
  // steps of 1/60 s at 7 units a second end at z = -7.
  cast.readStick = [](float* x, float* y) {
    *x = 0.0f;
    *y = -1.0f;
  };
  cast.cameraBack = [] { return vmath::Vector3(0.0f, 0.0f, 1.0f); };
  cast.probeWater = nullptr;
  cast.target = vmath::Vector3(0.0f, 0.0f, 0.0f);
  cast.inputEnabled = 1;
  for (int i = 0; i < 60; ++i) cast.Aim(kStep);
  EXPECT_NEAR(cast.target.z, -7.0f, 1e-4f);
  EXPECT_NEAR(cast.target.x, 0.0f, 1e-5f);
  // Set by hand and not through Press, because Press would update the whole game while this test
  // drives the aim step alone.
  world.confirm = 1;
  cast.Aim(kStep);
  world.confirm = 0;
  EXPECT_TRUE(Played(Cast::kSeRefused));
  // A refusal leaves the result open, so the player can go on aiming.
  EXPECT_EQ(cast.result, Cast::kResultNone);
}

TEST_F(FishingTest, TheCastDistanceStaysWithinThePlacesBoundsAndStartsAtTenWithoutThem) {
  Cast& cast = *game->cast;
  EXPECT_EQ(cast.castInfo, nullptr);
  EXPECT_NEAR(vmath::Length(cast.target - cast.origin), Cast::kStartDistance, 1e-5f);
  const tenvo::datatable::FishingCastInfo info{5, 5.0f, 12.0f};
  cast.castInfo = &info;
  cast.probeWater = nullptr;
  // An origin away from zero shows that the bounds are measured from the fisher and not from the
  // world's origin.
  cast.origin = vmath::Vector3(2.0f, 0.0f, 3.0f);
  cast.cameraBack = [] { return vmath::Vector3(0.0f, 0.0f, 1.0f); };
  // Only x and z count for the distance; a difference in height is left out.
  const auto horizontal = [&cast] {
    const vmath::Vector3 d = cast.target - cast.origin;
    return std::sqrt(d.x * d.x + d.z * d.z);
  };
  // Away from the fisher for 2 s: held at 12; back past it for 4 s: held at 5 on the other side.
  cast.target = cast.origin + vmath::Vector3(0.0f, 0.0f, -6.0f);
  cast.readStick = [](float* x, float* y) {
    *x = 0.0f;
    *y = -1.0f;
  };
  // Unbounded, 2 s at 7 units a second would take the target from 6 to 20 units away. The bound is
  // checked after each step, since a brief overshoot would not show at the end.
  for (int i = 0; i < 120; ++i) {
    cast.Aim(kStep);
    ASSERT_LE(horizontal(), 12.0f + 1e-4f);
  }
  EXPECT_NEAR(horizontal(), 12.0f, 1e-4f);
  cast.readStick = [](float* x, float* y) {
    *x = 0.0f;
    *y = 1.0f;
  };
  // One second is enough to come back from 12 to 5, so the rest of the 4 s covers the crossing.
  // The distance may not drop below 5 in any frame, which means the target has to skip the inner
  // circle.
  for (int i = 0; i < 240; ++i) {
    cast.Aim(kStep);
    ASSERT_GE(horizontal(), 5.0f - 1e-4f);
    ASSERT_LE(horizontal(), 12.0f + 1e-4f);
  }
}


// ---- The bite and the fight ----

tenvo::datatable::FishInfo MakeFish(uint16_t id, float minLength, float maxLength) {
  tenvo::datatable::FishInfo info{};
  info.id = id;
  info.minLength = minLength;
  info.maxLength = maxLength;
  return info;
}

// The first row's range of 6 splits into thirds at 12 and 14, the numbers used by the size and
// length checks below. The rows are global so that the pointers findFish returns stay valid.
tenvo::datatable::FishInfo gFishRows[2] = {MakeFish(1, 10.0f, 16.0f), MakeFish(2, 30.0f, 60.0f)};
uint32_t gDraws[4] = {};
uint32_t gDrawIndex = 0;

Fishing::Services PickServices() {
  Fishing::Services services;
  services.findFish = [](int32_t id) -> const tenvo::datatable::FishInfo* {
    for (const tenvo::datatable::FishInfo& row : gFishRows) {
      if (row.id == id) return &row;
    }
    return nullptr;
  };
  // Draws are read in turn from a ring of four. A pick uses the first for the fish and the second
  // for the length, so the index goes back to 0 before each pick.
  services.random = [] { return gDraws[gDrawIndex++ % 4]; };
  return services;
}

TEST(FishingFightTest, ThePickWeighsRanksInIntegersAndTheSpecialBaitRaisesItsFishToTheTopThird) {
  tenvo::datatable::FishingSpot spot{};
  spot.fish[0] = {1, 0, 0, 0, 0, 0};
  spot.fish[1] = {2, 2, 0, 0, 1, 0};
  spot.fish[2] = {7, 2, 0, 0, 0, 0};  // no fish row: weighs nothing
  const Fishing::Services services = PickServices();
  struct Case {
    uint32_t draw;
    bool special;
    int32_t fish;
  };
  // W = 1 + 3: draws below 2^30 pick the first. With the special bait the second (its target)
  // weighs 3 and the first stays at rank 0.
  for (const Case& c : {Case{(1u << 30) - 1, false, 1}, Case{1u << 30, false, 2}, Case{0xFFFFFFFFu, false, 2},
                        Case{(1u << 30) - 1, true, 1}, Case{1u << 30, true, 2}}) {
    // The first fish owns a quarter of the 2^32 draws, hence the border at 2^30. If the fish
    // without a row weighed 3 as well, the total would be 7, and the draw just below 2^30 would
    // already fall to the second fish.
    gDraws[0] = c.draw;
    gDraws[1] = 0x80000000u;
    gDrawIndex = 0;
    int32_t fish = -1;
    float length = 0.0f;
    ASSERT_TRUE(Fishing::PickFish(&spot, c.special, c.special, services, &fish, &length));
    EXPECT_EQ(fish, c.fish) << c.draw;
  }
  // The special bait's target has rank 2 with it. The checks after this one swap the roles: a fish
  // of rank 1 that is not the target drops to 0, and a target of rank 0 rises to 2.
  EXPECT_EQ(Fishing::ProbabilityRank(&spot, 1, true), 2);
  spot.fish[1].probabilityRank = 1;
  spot.fish[1].specialBait = 0;
  spot.fish[0].specialBait = 1;
  spot.fish[0].probabilityRank = 0;
  EXPECT_EQ(Fishing::ProbabilityRank(&spot, 1, true), 0);
  EXPECT_EQ(Fishing::ProbabilityRank(&spot, 0, true), 2);
  // The special bait's own fish is drawn from the top third of its range.
  gDraws[0] = 0;
  // The lowest length draw gives the bottom of the range drawn from: 10 + 6 * 2/3 = 14 for the top
  // third, where the full range would give 10.
  gDraws[1] = 0;
  gDrawIndex = 0;
  int32_t fish = 0;
  float length = 0.0f;
  ASSERT_TRUE(Fishing::PickFish(&spot, true, true, services, &fish, &length));
  EXPECT_EQ(fish, 1);
  EXPECT_NEAR(length, 14.0f, 1e-4f);
  // Without any fish that has a row there is nothing to pick.
  tenvo::datatable::FishingSpot empty{};
  // No row has id 9, so the total weight is 0. The pick then fails and also sets the fish to 0,
  // which shows because the variable still held 1 from the pick before.
  empty.fish[0] = {9, 1, 0, 0, 0, 0};
  EXPECT_FALSE(Fishing::PickFish(&empty, false, false, services, &fish, &length));
  EXPECT_EQ(fish, 0);
}

TEST(FishingFightTest, SizeClassesAreThirdsOfTheRange) {
  EXPECT_EQ(Fishing::SizeClass(&gFishRows[0], 11.9f), 0);
  EXPECT_EQ(Fishing::SizeClass(&gFishRows[0], 12.3f), 1);
  // A length exactly on a border belongs to the upper class. Without a row the class is 0.
  EXPECT_EQ(Fishing::SizeClass(&gFishRows[0], 14.0f), 2);
  EXPECT_EQ(Fishing::SizeClass(nullptr, 50.0f), 0);
}

TEST(FishingFightTest, TheWindowAndTheExcellentBandWrapAcrossPi) {
  const float degree = Fishing::kDegree;
  // The window starts at 170 degrees and is 20 wide, so it ends at 190, which is -170. An angle of
  // -175 is 185 and lies inside; -165 is 195 and lies outside.
  EXPECT_TRUE(Fishing::IsAngleInWindow(170 * degree, 20 * degree, -175 * degree));
  EXPECT_FALSE(Fishing::IsAngleInWindow(170 * degree, 20 * degree, -165 * degree));
  EXPECT_TRUE(Fishing::IsAngleInWindow(-10 * degree, 20 * degree, 5 * degree));
  EXPECT_FALSE(Fishing::IsAngleInWindow(-10 * degree, 20 * degree, 15 * degree));
  // Across the border 179 and -178 degrees are only 3 apart, though their plain difference is 357.
  // The limit of the band lies between the 4 and 6 degrees tried below.
  EXPECT_TRUE(Fishing::IsExcellent(179 * degree, -178 * degree));
  EXPECT_TRUE(Fishing::IsExcellent(-179 * degree, 178 * degree));
  EXPECT_FALSE(Fishing::IsExcellent(179 * degree, -170 * degree));
  EXPECT_TRUE(Fishing::IsExcellent(0.0f, 4 * degree));
  EXPECT_FALSE(Fishing::IsExcellent(0.0f, 6 * degree));
}

TEST(FishingFightTest, TheFloatFollowsTheSameShareOfTheWaterAtAnyFrameRate) {
  EXPECT_NEAR(Fishing::FloatFollow(1.0f / 60.0f), 0.25f, 1e-5f);
  // Two steps at 60 frames a second leave 0.75 * 0.75 = 0.5625 of the gap, so one step of double
  // length has to close 0.4375, not 0.5.
  EXPECT_NEAR(Fishing::FloatFollow(1.0f / 30.0f), 0.4375f, 1e-5f);
}

TEST(FishingFightTest, ThePictureNameIsAPlainFileNameOrNone) {
  char name[64];
  ASSERT_TRUE(Fishing::MakePictureName("pike", name, sizeof name));
  EXPECT_STREQ(name, "notefish_pike");
  EXPECT_FALSE(Fishing::MakePictureName("../x", name, sizeof name));
  EXPECT_FALSE(Fishing::MakePictureName("a\\b", name, sizeof name));
  // The prefix adds 9 characters to these 60, which with the terminator exceeds the buffer of 64.
  // The name is refused, not cut short.
  EXPECT_FALSE(Fishing::MakePictureName(std::string(60, 'a').c_str(), name, sizeof name));
}

TEST_F(FishingTest, ABiteLeftUnansweredFor0Point8SecondsLosesTheFishWithoutAFishJob) {
  Frames(5);
  game->stateMachine.ChangeState(Fishing::kStateBite);
  // The 48 frames of 0.8 s plus one for the state change are still within the bite; the two frames
  // after that are past it.
  Frames(49);
  EXPECT_EQ(game->GetState(), Fishing::kStateBite);
  Frames(2);
  EXPECT_EQ(game->GetState(), Fishing::kStateLost);
  EXPECT_EQ(game->fishLost, 1);
  // A fish lost this way never had its loading started, so the loader has not reached its load
  // state and no job is left behind.
  EXPECT_LT(game->fishLoader.GetCurrentState(), Fishing::kLoaderLoad);
  EXPECT_EQ(game->fishJob, 0u);
}

// A judgement from a set window: the stick and the needle placed, the constants 20 / 30 / 40.
void Judge(Fishing& game, float gaugeValue, float stickDegrees, int32_t misses) {
  const float degree = Fishing::kDegree;
  game.constants[0] = 20.0f;
  // The gain of a great: 65 + 30 = 95. The next value is that of an excellent: 60 + 40 = 100.
  game.constants[1] = 30.0f;
  game.constants[2] = 40.0f;
  game.windowWidthBase = 90.0f * degree;
  // Base and current width are both reset, so the narrowing by one judgement does not carry over
  // into the next.
  game.windowWidth.Set(game.windowWidthBase);
  game.windowStart = 0.0f;
  // The needle stands in the middle of a window from 0 to 90 degrees. A stick at 44 is 1 degree
  // off and excellent, 20 is inside the window but too far off for that and so a great, and -90 is
  // outside and a miss.
  game.needleAngle = 45.0f * degree;
  game.stickAngle = stickDegrees * degree;
  game.missCount = misses;
  game.gauge.Set(gaugeValue);
  game.stateMachine.ChangeState(Fishing::kStateJudge);
}

TEST_F(FishingTest, JudgementsMoveTheGaugeNarrowTheWindowAndLandTheFishAtAHundred) {
  Frames(5);
  // The third miss aims the gauge at 0, which is not yet an escape: the fight goes on.
  Judge(*game, 60.0f, -90.0f, 2);
  Frames(16);
  EXPECT_TRUE(Played(Fishing::kSeMiss));
  EXPECT_EQ(game->missCount, 3);
  EXPECT_EQ(game->gauge.current, 0.0f);
  EXPECT_EQ(game->GetState(), Fishing::kStateFight);
  // A great to 95 leaves half the window.
  Judge(*game, 65.0f, 20.0f, 0);
  Frames(16);
  EXPECT_TRUE(Played(Fishing::kSeGreat));
  EXPECT_EQ(game->GetState(), Fishing::kStateFight);
  EXPECT_NEAR(game->windowWidth.current, 45.0f * Fishing::kDegree, 1e-6f);
  // An excellent to exactly 100 is a catch once the fish loader is done.
  game->StartFishLoader();
  Judge(*game, 60.0f, 44.0f, 0);
  Frames(16);
  EXPECT_TRUE(Played(Fishing::kSeExcellent));
  EXPECT_EQ(game->GetState(), Fishing::kStateCatchUp);
}

TEST_F(FishingTest, TheGaugeDrawsFromThirtySevenDegreesFullToOneHundredFortyEmpty) {
  vrx::ui::Circle circle;
  game->items.gauge = &circle;
  // The angle falls evenly as the gauge fills, by 103 degrees over 100 points: at 50 it is 140 -
  // 51.5 = 88.5.
  for (const auto& [value, degrees] : {std::pair{100.0f, 37.0f}, std::pair{0.0f, 140.0f}, std::pair{50.0f, 88.5f}}) {
    game->gauge.Set(value);
    game->UpdateGaugeDisplay();
    EXPECT_NEAR(circle.beginAngle.current, degrees * Fishing::kDegree, 1e-5f) << value;
  }
  // The circle is local to this test, so the pointer is taken back before the fixture releases the
  // game.
  game->items.gauge = nullptr;
}

TEST_F(FishingTest, TheLureFliesFromItsStartAndLandsOnTheTargetAfterTheFlightTimes) {
  Frames(5);
  game->lurePosition = vmath::Vector3(0.0f, 1.0f, 0.0f);
  game->cast->target = vmath::Vector3(6.0f, 0.0f, 8.0f);
  game->stateMachine.ChangeState(Fishing::kStateCast);
  Frames(1);
  // The target is 10 units away on the ground, so a level speed of 10 gives a flight of 1 s. In
  // that time the lure must drop 1 unit: 1 + 3.903325 - 9.80665 / 2 = 0.
  EXPECT_NEAR(game->lureVelocity.y, 3.903325f, 1e-5f);
  EXPECT_NEAR(std::hypot(game->lureVelocity.x, game->lureVelocity.z), 10.0f, 1e-5f);
  // The lure stays on the rod through the first part of the throw, here 69 frames. Its flight has
  // begun three frames later, and 60 more cover the whole second in the air.
  Frames(68);
  EXPECT_EQ(game->flightTime, 0.0f);
  Frames(3);
  EXPECT_GT(game->flightTime, 0.0f);
  Frames(60);
  EXPECT_NEAR(game->lurePosition.x, 6.0f, 1e-4f);
  EXPECT_NEAR(game->lurePosition.z, 8.0f, 1e-4f);
}

TEST_F(FishingTest, TheResultFloorsTheLengthAndPaysTheFishTheRewardAndTheSepithOnce) {
  // Static, because the lambda below captures nothing and could not reach a plain local.
  static tenvo::datatable::FishInfo row{};
  row.id = 5;
  row.minLength = 10.0f;
  row.maxLength = 16.0f;
  row.rewardItemIds[1] = 77;
  row.rewardCounts[1] = 2;
  row.sepith[1][0] = 5;
  row.sepith[1][3] = 20;
  game->services.findFish = [](int32_t id) -> const tenvo::datatable::FishInfo* { return id == 5 ? &row : nullptr; };
  // A fish without a row pays nothing, not even the fish itself.
  game->fishId = 6;
  game->FillResult();
  EXPECT_TRUE(world.added.empty());
  game->fishId = 5;
  game->fishLength = 12.37f;
  game->FillResult();
  // The length is cut down to a tenth, not rounded: 12.37 becomes 12.3. That lies between 12 and
  // 14, so size class 1 chooses the entries at index 1 of the rewards and the sepith.
  EXPECT_NEAR(game->fishLength, 12.3f, 1e-5f);
  // Sepith columns 0 and 3 arrive as items 310 and 313; the columns holding zero add no entry.
  EXPECT_EQ(game->GetSizeClass(5, game->fishLength), 1);
  EXPECT_EQ(world.added,
            (std::vector<std::pair<int32_t, int32_t>>{{5, 1}, {77, 2}, {310, 5}, {313, 20}}));
}

// A window sprite sized by its uv scale keeps its layout width times that scale however many
// frames pass; one without the flag keeps its width.
TEST_F(FishingTest, TheDialogWindowsSpritesTakeTheirBaseWidthTimesTheirUvScale) {
  vrx::ui::Sprite window;
  auto* scaled = new vrx::ui::Sprite;
  auto* plain = new vrx::ui::Sprite;
  scaled->width = 100.0f;
  scaled->textureScale.Set(vrx::Vector2{1.5f, 1.0f});
  plain->width = 80.0f;
  // Clears the flag that ties the width to the uv scale, so 80 stays 80 despite a scale of 2.
  plain->spriteFlags = 0;
  plain->textureScale.Set(vrx::Vector2{2.0f, 1.0f});
  window.AddChild(scaled, nullptr);
  window.AddChild(plain, nullptr);
  Cast& cast = *game->cast;
  cast.window = &window;
  // Has to run before the first dialog update, which scales these remembered widths. Scaling the
  // current width instead would compound: 150 after one frame, 225 after two.
  cast.RememberWindowWidths();
  for (int i = 0; i < 600; ++i) cast.UpdateDialog(kStep);
  EXPECT_FLOAT_EQ(scaled->width, 150.0f);
  EXPECT_FLOAT_EQ(plain->width, 80.0f);
  EXPECT_NEAR(scaled->height, Cast::kDialogMargin, 1e-3f);
  cast.window = nullptr;
}

// The result details: the stamp sounds once each however the frames fall, then, with a follow-up
// event, the way out that runs it in place of the continue menu.
TEST_F(FishingTest, TheResultDetailsSoundBothStampsOnceAndAnEventSkipsTheContinueMenu) {
  Frames(5);
  game->fishId = 5;
  // Any event number will do as long as it is not zero; the game keeps only the fact, as hasEvent
  // 1.
  game->services.hookResult = [] { return 3; };
  game->stateMachine.ChangeState(Fishing::kStateResultInfo);
  // Steps of a whole second jump over the moments at which the stamps are due, so each must sound
  // because its time has passed, and must not sound again in the second step.
  game->Update(1.0f);
  game->Update(1.0f);
  size_t first = 0;
  size_t second = 0;
  for (int32_t sound : world.sounds) {
    first += sound == Fishing::kSeStampFirst ? 1 : 0;
    second += sound == Fishing::kSeStampSecond ? 1 : 0;
  }
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(Count("EventCheck 5"), 1u);
  EXPECT_EQ(game->hasEvent, 1);
  EXPECT_EQ(game->GetState(), Fishing::kStateResultInfo);
  // The button stays down for all the frames that follow, and the result must still be ended just
  // once.
  world.pad = 264;
  Frames(5);
  EXPECT_TRUE(game->IsFinished());
  EXPECT_EQ(Count("ResultEnd"), 1u);
  EXPECT_EQ(Count("EventExecute 5"), 1u);
}

// Going on after a catch ends the result once and turns back before the next aim.
TEST_F(FishingTest, GoingOnEndsTheResultAndTurnsBackBeforeTheNextAim) {
  Frames(5);
  game->stateMachine.ChangeState(Fishing::kStateRetry);
  Frames(2);
  EXPECT_EQ(Count("ResultEnd"), 1u);
  Frames(8);
  EXPECT_EQ(game->GetState(), Fishing::kStateAim);
  // Unlike the opening voice, the aim's help is asked for again on each of the two entries into
  // the aim state.
  EXPECT_EQ(Count("ShowHelp 2"), 2u);
  EXPECT_EQ(Count("ResultEnd"), 1u);
}

}  // namespace
