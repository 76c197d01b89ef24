// The turn controller: snapping, timed, relative and rate turns, the turn Ani chosen by angle and
// side with its speed fitted to the turn time, and turns that last as long as their Ani.
#include "chara/motion/chara_turn_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/math/vrx_math.h"

namespace chara_turn_controller_test {
namespace {

using tenvo::chara::Actor;
using tenvo::chara::TurnController;
using Flag = TurnController::TurnFlag;
using vrx::script::Value;

constexpr float kPi = vrx::kPi;
constexpr float kDegree = kPi / 180;

// Each turn Ani keeps the speed it was played at in its own global; the wait Ani counts its starts.
constexpr char kAniScript[] = R"(global l35
global l
global r
global waits
function AniTurnL35
  param pa
  param pb
  param pf
  push_local -8
  pop_global 0
  return
function AniTurnL
  param pa
  param pb
  param pf
  push_local -8
  pop_global 1
  return
function AniTurnR
  param pa
  param pb
  param pf
  push_local -8
  pop_global 2
  return
function AniWait
  param pa
  param pb
  param pf
  push_global 3
  push 1
  add
  pop_global 3
  return
)";

// A long right turn that plays for a second.
constexpr char kLongTurnScript[] = R"(function AniTurnR140
  param pa
  param pb
  param pf
  push 1.0
  command 0 6 1
  drop_values 1
  return
)";

enum Global : uint32_t { kL35 = 0, kL = 1, kR = 2, kWaits = 3 };

class TurnControllerTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    ani_ = AssembleScript(kAniScript);
    chara_.chrId = 3;
    chara_.aniScript = ani_;
    chara_.CreateScriptThreads();
    chara_.turnController = new TurnController(&chara_);
  }
  void TearDown() override {
    chara_.ReleaseScriptThreads();
    chara_.aniScript = nullptr;
    chara_.extraScripts.RemoveAll();
    CharaFixture::TearDown();
  }
  Value Played(Global global) const { return Value(ani_->GetGlobalValues()[global]); }
  void ClearPlayed() {
    for (uint32_t i = 0; i < 4; ++i) const_cast<uint32_t*>(ani_->GetGlobalValues())[i] = Value::FromInt(0).GetWord();
  }
  TurnController& Turn() { return *chara_.turnController; }
  void Face(float yaw) { chara_.GetTransform()->rotation = vmath::Quat::RotationY(yaw); }
  // One frame of the turn and of the Ani thread.
  void Frame(float dt) {
    Turn().Update(dt);
    tenvo::chara::GetScriptLink().updateThread(chara_.scriptThreads[Actor::ANI_THREAD_0], dt);
  }

  vrx::script::Script* ani_ = nullptr;
  Actor chara_;
};

TEST_F(TurnControllerTest, NoSpeedSnapsAndAFacedYawLeavesItIdle) {
  Face(0.0f);
  Turn().TurnToYaw(kPi / 2, 0.0f, 0, -1, kDegree);
  EXPECT_NEAR(chara_.GetYaw(), kPi / 2, 1e-5f);
  EXPECT_FALSE(Turn().IsTurning());
  EXPECT_TRUE(Turn().turnAniName.IsEmpty());
  EXPECT_EQ(Played(kL).GetInt(), 0);
  // Already facing the yaw: snapped, nothing started.
  Turn().TurnToYaw(kPi / 2, kPi, 0, -1, kDegree);
  EXPECT_FALSE(Turn().IsTurning());
  EXPECT_EQ(Played(kL).GetInt(), 0);
}

TEST_F(TurnControllerTest, TheTurnAniFitsItsSpeedToTheTurnTime) {
  struct Case {
    float yaw;  // from facing +z; positive turns left
    float time;
    Global played;
    const char* name;
    float speed;
  };
  const Case cases[] = {
      {30 * kDegree, 0.2f, kL35, "AniTurnL35", 2.0f},  // 0.46666667 / 0.2, clamped
      {30 * kDegree, 4.0f, kL35, "AniTurnL35", 0.25f},
      {30 * kDegree, 1.0f, kL35, "AniTurnL35", 0.46666667f},
      {-120 * kDegree, 0.5f, kR, "AniTurnR", 1.4f},  // no "AniTurnR140": the plain turn
      {-120 * kDegree, 0.2f, kR, "AniTurnR", 2.0f},
      {70 * kDegree, 1.4f, kL, "AniTurnL", 0.5f},
  };
  for (const Case& c : cases) {
    Face(0.0f);
    ClearPlayed();
    Turn().TurnToYaw(c.yaw, c.time, Flag::kDuration, -1, kDegree);
    EXPECT_TRUE(Turn().IsTurning());
    EXPECT_STREQ(Turn().turnAniName.CStr(), c.name);
    EXPECT_FLOAT_EQ(Played(c.played).GetFloat(), c.speed) << c.name << " " << c.time;
  }
  // A turn below the threshold plays nothing.
  Face(0.0f);
  ClearPlayed();
  Turn().TurnToYaw(30 * kDegree, 0.2f, Flag::kDuration, -1, 40 * kDegree);
  EXPECT_TRUE(Turn().turnAniName.IsEmpty());
  EXPECT_EQ(Played(kL35).GetInt(), 0);
}

TEST_F(TurnControllerTest, ARelativeTurnOfThreePiAtPiPerSecondTakesThreeSecondsAndEndsReversed) {
  Face(0.0f);
  Turn().TurnToYaw(3 * kPi, kPi, Flag::kRelative, 0, kDegree);
  for (int i = 0; i < 12; ++i) Frame(0.125f);
  // Half way it has turned one and a half times round: facing -x.
  EXPECT_NEAR(chara_.GetFacing().x, -1.0f, 1e-4f);
  for (int i = 0; i < 11; ++i) Frame(0.125f);
  EXPECT_TRUE(Turn().IsTurning());
  Frame(0.125f);
  EXPECT_FALSE(Turn().IsTurning());
  EXPECT_NEAR(chara_.GetFacing().z, -1.0f, 1e-4f);
  EXPECT_NEAR(chara_.GetFacing().x, 0.0f, 1e-3f);
  EXPECT_EQ(Played(kWaits).GetInt(), 1);  // the plain turn ended at once, then the wait Ani
}

TEST_F(TurnControllerTest, ATimedTurnFollowsItsTweenToTheWantedYaw) {
  Face(0.0f);
  Turn().TurnToYaw(-90 * kDegree, 1.0f, Flag::kDuration | Flag::kNoAni, vrx::kEasingLinear, kDegree);
  Frame(0.5f);
  EXPECT_NEAR(chara_.GetYaw(), 2 * kPi - 45 * kDegree, 1e-4f);
  Frame(0.5f);
  EXPECT_FALSE(Turn().IsTurning());
  EXPECT_NEAR(chara_.GetYaw(), 2 * kPi - 90 * kDegree, 1e-4f);
  EXPECT_EQ(Played(kR).GetInt(), 0);
}

TEST_F(TurnControllerTest, ATurnLastsAsLongAsItsAni) {
  chara_.extraScripts.PushBack(AssembleScript(kLongTurnScript));
  for (uint32_t keep : {0u, Flag::kKeepAni}) {
    Face(0.0f);
    ClearPlayed();
    Turn().TurnToYaw(-120 * kDegree, 0.5f, Flag::kDuration | keep, -1, kDegree);
    EXPECT_STREQ(Turn().turnAniName.CStr(), "AniTurnR140");
    for (int i = 0; i < 6; ++i) Frame(0.1f);
    // Turned, but the Ani plays on.
    EXPECT_NEAR(chara_.GetYaw(), 2 * kPi - 120 * kDegree, 1e-4f);
    EXPECT_TRUE(Turn().IsTurning()) << keep;
    for (int i = 0; i < 6; ++i) Frame(0.1f);
    EXPECT_FALSE(Turn().IsTurning()) << keep;
    EXPECT_EQ(Played(kWaits).GetInt(), keep != 0 ? 0 : 1) << keep;
  }
}

TEST_F(TurnControllerTest, ARateTurnEndsWithinTwoDegrees) {
  Face(0.0f);
  vmath::Quat wanted = vmath::Quat::RotationY(kPi / 2);
  Turn().StartTurn(wanted, 0.2f, Flag::kByRate | Flag::kNoAni, -1, kDegree);
  EXPECT_FLOAT_EQ(Turn().turnRate, 0.2f);
  int frames = 0;
  while (Turn().IsTurning() && frames < 100) {
    Frame(1.0f / 30);
    ++frames;
  }
  EXPECT_LT(frames, 100);
  EXPECT_LT(std::fabs(chara_.GetYaw() - kPi / 2), 2 * kDegree);
  // Relative rotations come back absolute.
  vmath::Quat relative = vmath::Quat::RotationY(kPi / 2);
  Face(kPi / 2);
  Turn().StartTurn(relative, 0.0f, Flag::kRelative, -1, kDegree);
  EXPECT_NEAR(chara_.GetYaw(), kPi, 1e-5f);
  EXPECT_NEAR(std::fabs(relative.y), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace chara_turn_controller_test
