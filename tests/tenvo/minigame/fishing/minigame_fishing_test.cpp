// The fishing game's main states without a field: the ways out of an attempt (a cancel while
// aiming, a pull before the bite), the hooks and their arguments, the opening voice once per game,
// the help page that holds the game, the follow-up event, the held scenario flags, and the cast
// controller's aim step (movement, distance limit, bait refusal).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/script/script_value.h"
#include "datatable/world/datatable_minigame.h"
#include "minigame/fishing/minigame_fishing.h"
#include "minigame/fishing/minigame_fishing_cast.h"
#include "script/manager/script_manager.h"

namespace {

using tenvo::minigame::Fishing;
using Cast = tenvo::minigame::Fishing::CastController;

constexpr float kStep = 1.0f / 60.0f;

// What the game reached outside itself, shared with the services' plain functions.
struct World {
  uint8_t confirm = 0;
  uint8_t cancel = 0;
  int32_t pad = 0;
  bool helpRunning = false;
  std::vector<int32_t> sounds;
  std::vector<std::string> hooks;
};
World* gWorld = nullptr;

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
  services.hookRunning = [](const char* name) { return gWorld->helpRunning && std::string(name) == "ShowHelp"; };
  services.hookResult = [] { return 0; };
  return services;
}

class FishingTest : public testing::Test {
 protected:
  void SetUp() override {
    gWorld = &world;
    game = std::make_unique<Fishing>(vrx::Array<uint32_t>{});
    game->services = TestServices();
    game->Setup();
  }
  void TearDown() override {
    game->Release();
    gWorld = nullptr;
  }
  void Frames(int count) {
    for (int i = 0; i < count && !game->IsFinished(); ++i) game->Update(kStep);
  }
  // One frame with a key pressed.
  void Press(uint8_t World::*key) {
    world.*key = 1;
    game->Update(kStep);
    world.*key = 0;
  }
  size_t Count(const std::string& hook) const {
    size_t count = 0;
    for (const std::string& made : world.hooks) count += made == hook ? 1 : 0;
    return count;
  }
  bool Played(int32_t id) const {
    for (int32_t sound : world.sounds) {
      if (sound == id) return true;
    }
    return false;
  }

  World world;
  std::unique_ptr<Fishing> game;
};

TEST_F(FishingTest, ACancelWhileAimingEndsTheGameThroughTheEndStateWithoutTheEvent) {
  Frames(5);
  ASSERT_EQ(game->GetState(), Fishing::kStateAim);
  EXPECT_EQ(world.hooks.front(), "PlayVoiceFishing 0 0 0 0");
  EXPECT_EQ(Count("ShowHelp 2"), 1u);
  Press(&World::cancel);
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
  game->biteTime = 100.0f;
  game->stateMachine.ChangeState(Fishing::kStateWait);
  Frames(3);
  EXPECT_EQ(Count("ShowHelp 0"), 1u);
  ASSERT_EQ(game->GetState(), Fishing::kStateWait);
  Press(&World::confirm);
  Frames(1);
  EXPECT_EQ(game->GetState(), Fishing::kStateLost);
  EXPECT_TRUE(Played(Fishing::kSeDecide));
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
  EXPECT_EQ(game->stateMachine.GetRequestedState(), Fishing::kStateExit);
  Frames(3);
  EXPECT_EQ(Count("ResultEnd"), 1u);
  EXPECT_TRUE(game->IsFinished());
}

TEST_F(FishingTest, TheOpeningVoiceIsPlayedOncePerGame) {
  Frames(5);
  game->stateMachine.PushState(Fishing::kStateTurnBack);
  Frames(5);
  EXPECT_EQ(game->GetState(), Fishing::kStateAim);
  EXPECT_EQ(Count("PlayVoiceFishing 0 0 0 0"), 1u);
}

TEST_F(FishingTest, TheHelpPageHoldsTheCastControllerTheLoadersAndTheTweensUntilItsHookEnds) {
  Frames(5);
  world.helpRunning = true;
  game->stateMachine.PushState(Fishing::kStateHelp);
  game->gauge.Start(0.0f, 1.0f, 0);
  game->ringSpeed.Start(3.0f, 1.0f, 0);
  const int32_t castState = game->cast->GetState();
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
  tenvo::script::Manager::SetInstance(&scripts);
  constexpr uint32_t kFlags[] = {1, 2, 3, 10, 11, 13, 82};
  Fishing game(vrx::Array<uint32_t>{});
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
  world.confirm = 1;
  cast.Aim(kStep);
  world.confirm = 0;
  EXPECT_TRUE(Played(Cast::kSeRefused));
  EXPECT_EQ(cast.result, Cast::kResultNone);
}

TEST_F(FishingTest, TheCastDistanceStaysWithinThePlacesBoundsAndStartsAtTenWithoutThem) {
  Cast& cast = *game->cast;
  EXPECT_EQ(cast.castInfo, nullptr);
  EXPECT_NEAR(vmath::Length(cast.target - cast.origin), Cast::kStartDistance, 1e-5f);
  const tenvo::datatable::FishingCastInfo info{5, 5.0f, 12.0f};
  cast.castInfo = &info;
  cast.probeWater = nullptr;
  cast.origin = vmath::Vector3(2.0f, 0.0f, 3.0f);
  cast.cameraBack = [] { return vmath::Vector3(0.0f, 0.0f, 1.0f); };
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
  for (int i = 0; i < 120; ++i) {
    cast.Aim(kStep);
    ASSERT_LE(horizontal(), 12.0f + 1e-4f);
  }
  EXPECT_NEAR(horizontal(), 12.0f, 1e-4f);
  cast.readStick = [](float* x, float* y) {
    *x = 0.0f;
    *y = 1.0f;
  };
  for (int i = 0; i < 240; ++i) {
    cast.Aim(kStep);
    ASSERT_GE(horizontal(), 5.0f - 1e-4f);
    ASSERT_LE(horizontal(), 12.0f + 1e-4f);
  }
}

}  // namespace
