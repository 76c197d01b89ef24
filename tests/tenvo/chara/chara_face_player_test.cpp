// The reader of face command texts: poses with blend shares and instant switches, directives
// (repeat, waits, speed, eye weight, weight mode) and bracket commands, with the step clock that
// paces it and the random waits; and texts that end anywhere never read past their end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chara/body/chara_face_controller.h"
#include "chara/body/chara_face_player.h"
#include "core/math/vrx_random.h"

namespace chara_face_player_test {
namespace {

using tenvo::chara::AdvanceFacePlayer;
using tenvo::chara::FacePlayer;
using Part = tenvo::chara::FaceController::PartController;

// Every pose the text shows until it ends, at most `limit` steps.
std::vector<int32_t> PlayAll(const char* text, FacePlayer& player, int limit) {
  std::vector<int32_t> poses;
  for (int i = 0; i < limit && !player.ended; ++i) {
    Part::Step(text, player);
    if (!player.ended) poses.push_back(player.value);
  }
  return poses;
}

TEST(FaceStep, PosesBlendSharesAndSwitches) {
  const struct {
    const char* text;
    int32_t value;
    float blend;
    bool interpolate;
    int32_t position;
    bool ended;
  } cases[] = {
      {"5+3", 5, 0.3f, true, 3, false},   {"5,", 5, 0.0f, false, 2, false}, {"5+3,7", 5, 0.3f, false, 4, false},
      {"Z", 35, 0.0f, true, 1, false},    {"5+x", 5, 0.0f, true, 3, false}, {"5+", 5, 0.0f, true, 2, false},
      {"ab 7", 7, 0.0f, true, 4, false},  {"", 0, 0.0f, false, 0, true},    {"-~", 0, 0.0f, false, 2, true},
      {"#12", 0, 0.0f, false, 3, true},   // a directive cut by the end ends the command
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FacePlayer player;
    Part::Step(c.text, player);
    EXPECT_EQ(player.value, c.value);
    EXPECT_FLOAT_EQ(player.blend, c.blend);
    EXPECT_EQ(player.interpolate, c.interpolate);
    EXPECT_EQ(player.position, c.position);
    EXPECT_EQ(player.ended, c.ended);
  }
}

TEST(FaceStep, DirectivesSetThePlayerAndSomeGoOnReading) {
  FacePlayer player;
  Part::Step("#200s#50e#1c#1C4", player);  // none of these ends the step
  EXPECT_FLOAT_EQ(player.speed, 2.0f);
  EXPECT_FLOAT_EQ(player.eyeWeight, 0.5f);
  EXPECT_EQ(player.weightMode, 1);
  EXPECT_TRUE(player.keepWeightMode);
  EXPECT_EQ(player.value, 4);

  player = FacePlayer();
  Part::Step("#1a5w3", player);  // other characters inside are skipped; the wait ends the step
  EXPECT_FLOAT_EQ(player.wait, 0.15f);
  EXPECT_EQ(player.position, 5);
  Part::Step("#1a5w3", player);
  EXPECT_EQ(player.value, 3);

  // Sixteen characters without a letter: one more goes and reading goes on.
  player = FacePlayer();
  Part::Step("#yyyyyyyyyyyyyyyyy5", player);
  EXPECT_EQ(player.value, 5);
  EXPECT_FALSE(player.ended);

  // A count beyond the int range does not wrap.
  player = FacePlayer();
  Part::Step("#999999999999999c", player);
  EXPECT_EQ(player.weightMode, INT32_MAX);

  // A random wait without a source lasts one second.
  player = FacePlayer();
  Part::Step("#r", player);
  EXPECT_FLOAT_EQ(player.wait, 1.0f);
}

TEST(FaceStep, RepeatPlaysNTimesAndOneOrZeroWithoutEnd) {
  const struct {
    const char* text;
    size_t plays;  // 0: endless
  } cases[] = {{"12#3x", 3}, {"12#2x", 2}, {"12#1x", 0}, {"12#0x", 0}, {"12", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FacePlayer player;
    const std::vector<int32_t> poses = PlayAll(c.text, player, 400);
    if (c.plays == 0) {
      EXPECT_FALSE(player.ended);
      continue;
    }
    EXPECT_TRUE(player.ended);
    std::vector<int32_t> expected;
    for (size_t i = 0; i < c.plays; ++i) {
      expected.push_back(1);
      expected.push_back(2);
      // The repeat directive is a step of its own, showing the last pose again.
      if (i + 1 < c.plays) expected.push_back(2);
    }
    if (c.plays > 1) expected.push_back(2);  // the pass that goes on past the directive
    EXPECT_EQ(poses, expected);
  }
}

TEST(FaceStep, BracketCommandsGoToTheHandler) {
  std::vector<std::string> seen;
  bool accept = false;
  FacePlayer player;
  player.handler = [&](const char* text) {
    seen.push_back(text);
    return accept;
  };
  player.weightMode = 2;
  // Refused: the reader stays on the "[" and tries again at the next step.
  Part::Step("3[autoE7]", player);
  EXPECT_EQ(player.value, 3);
  EXPECT_EQ(player.position, 1);
  Part::Step("3[autoE7]", player);
  EXPECT_EQ(player.position, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"autoE7", "autoE7"}));

  // Accepted: the pose is the sixth character, reading starts over, the weight mode is kept.
  accept = true;
  player.time = 0.5f;
  player.handler = [&](const char* text) {
    seen.push_back(text);
    player.weightMode = 0;
    return true;
  };
  Part::Step("3[autoE7]", player);
  EXPECT_EQ(player.value, 7);
  EXPECT_EQ(player.position, 0);
  EXPECT_TRUE(player.interpolate);
  EXPECT_EQ(player.weightMode, 2);
  EXPECT_EQ(player.time, 0.0f);

  // Short, long, unclosed and empty commands.
  const struct {
    const char* text;
    const char* handed;  // null: the handler is not asked
    int32_t value;
  } cases[] = {
      {"[ab]", "ab", 0},
      {"[abcdeZghijklmnopqrstu]", "abcdeZghijklmnop", 35},
      {"[abcde", "abcde", 0},
      {"[]", nullptr, 0},
      {"[", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    seen.clear();
    player = FacePlayer();
    player.handler = [&](const char* text) {
      seen.push_back(text);
      return true;
    };
    Part::Step(c.text, player);
    if (c.handed == nullptr) {
      EXPECT_TRUE(seen.empty());
      EXPECT_EQ(player.position, 0);  // refused: back on the "["
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], c.handed);
    EXPECT_EQ(player.value, c.value);
  }

  // A handler that replaces the command resets the player it was called from.
  player = FacePlayer();
  player.handler = [&](const char*) {
    player.Reset();
    return true;
  };
  Part::Step("[autoM5]", player);
  EXPECT_EQ(player.value, 5);
  EXPECT_EQ(player.lastStep, -1);
  EXPECT_FALSE(player.handler);

  // Without a handler a command is refused.
  player = FacePlayer();
  Part::Step("1,[autoB0]", player);
  EXPECT_EQ(player.value, 1);
  EXPECT_FALSE(player.interpolate);
  EXPECT_EQ(player.position, 2);
}

TEST(FaceStep, APositionBeyondTheTextReadsAsItsEnd) {
  FacePlayer player;
  player.position = 40;
  Part::Step("12", player);
  EXPECT_TRUE(player.ended);
  player = FacePlayer();
  player.position = -3;
  Part::Step("12", player);
  EXPECT_TRUE(player.ended);
}

// Frames of dt until `steps` steps came due; the frame time that took.
float TimeForSteps(FacePlayer& player, const char* text, int steps, float dt) {
  float elapsed = 0.0f;
  for (int frame = 0; frame < 100000 && steps > 0; ++frame) {
    elapsed += dt;
    if (AdvanceFacePlayer(player, dt, 1.0f)) {
      Part::Step(text, player);
      --steps;
    }
  }
  return elapsed;
}

TEST(FaceStepClock, SpeedWaitsAndRetriesPaceTheSteps) {
  // Speed 200: one step every 0.05 s of frame time, against every 0.1 s at speed 1.
  FacePlayer fast;
  const char* text = "#200s0123456789012345678901234567890123456789";
  const float fastTime = TimeForSteps(fast, text, 21, 0.01f);
  FacePlayer normal;
  const float normalTime = TimeForSteps(normal, text + 5, 21, 0.01f);
  EXPECT_NEAR(fastTime, 1.0f, 0.02f);
  EXPECT_NEAR(normalTime, 2.0f, 0.02f);

  // A random wait holds the next step 4 to 6 s.
  for (uint32_t counter : {0u, 17u, 4242u}) {
    vrx::SetHashRandomCounter(counter);
    FacePlayer player;
    player.randomInterval = tenvo::chara::FaceRandomInterval;
    const char* waiting = "1#r2";
    ASSERT_TRUE(AdvanceFacePlayer(player, 0.0f, 1.0f));
    Part::Step(waiting, player);  // 1
    TimeForSteps(player, waiting, 1, 0.01f);  // the wait is drawn
    EXPECT_GE(player.wait, 4.0f);
    EXPECT_LT(player.wait, 6.0f);
    const float drawn = player.wait;
    const float held = TimeForSteps(player, waiting, 1, 0.01f);
    EXPECT_EQ(player.value, 2);
    EXPECT_NEAR(held, drawn + 0.1f, 0.03f);
  }

  // A refused bracket command is asked again at every later step, and only at steps.
  int asked = 0;
  FacePlayer player;
  player.handler = [&](const char*) {
    ++asked;
    return false;
  };
  TimeForSteps(player, "[autoE1]", 10, 0.05f);
  EXPECT_EQ(asked, 10);
  EXPECT_FALSE(player.ended);
}

TEST(FaceStepClock, ALipFactorSpeedsTheClockAndAWaitEndsTheFrame) {
  FacePlayer player;
  player.wait = 0.05f;
  EXPECT_FALSE(AdvanceFacePlayer(player, 0.1f, 1.0f));  // the wait runs down, time stands
  EXPECT_EQ(player.wait, 0.0f);
  EXPECT_EQ(player.time, 0.0f);
  EXPECT_TRUE(AdvanceFacePlayer(player, 0.05f, 2.0f));  // first step: 0
  EXPECT_TRUE(AdvanceFacePlayer(player, 0.05f, 2.0f));  // 0.2 scaled: step 1 (or its rounding)
  EXPECT_GE(player.lastStep, 0);
}

TEST(FaceRandomInterval, DrawsFourToSixSecondsFromTheSharedCounter) {
  for (uint32_t counter : {0u, 1u, 9999u, 10000u, 123456u}) {
    vrx::SetHashRandomCounter(counter);
    const float value = tenvo::chara::FaceRandomInterval();
    const double n = static_cast<double>((counter + 1) % 10000);
    const double hashed = std::fabs(std::sin(n * 0.1 * 12.9898)) * 43758.547;
    EXPECT_NEAR(value, 2.0 * (hashed - std::floor(hashed)) + 4.0, 1e-4);
    EXPECT_GE(value, 4.0f);
    EXPECT_LT(value, 6.0f);
    EXPECT_EQ(vrx::GetHashRandomCounter(), counter + 1);
  }
}

}  // namespace
}  // namespace chara_face_player_test
