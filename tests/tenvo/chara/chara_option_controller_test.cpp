// The option controller: when the option starts following its parent, its speed and turn rate by
// the distance to its goal, the walk and run clips, passing through the world while far behind,
// the rise over what it overlaps, the option set-up with its snap, and the parent's hiding copied.
#include "chara/motion/chara_option_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "chara/actor/chara_actor.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/collision/collision_collider.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/scene/scene.h"
#include "core/math/vrx_math.h"
#include "vrx/core/scene/scene_collision_fixture.h"

namespace chara_option_controller_test {
namespace {

using tenvo::chara::Actor;
using tenvo::chara::OptionController;
using tenvo::chara::OptionSettings;
using Flag = OptionController::OptionFlag;
using vrx::script::Value;

constexpr float kDt = 1.0f / 30;
constexpr uint32_t kWorldBits = 0x10u | 0x80000000u;

// Each Ani counts its starts in its own global.
constexpr char kAniScript[] = R"(global waits
global walks
global runs
function AniWait
  push_global 0
  push 1
  add
  pop_global 0
  return
function AniWalk
  push_global 1
  push 1
  add
  pop_global 1
  return
function AniRun
  push_global 2
  push 1
  add
  pop_global 2
  return
)";

enum Global : uint32_t { kWaits = 0, kWalks = 1, kRuns = 2 };

class OptionControllerTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    ani_ = AssembleScript(kAniScript);
    option_.chrId = 4;
    option_.aniScript = ani_;
    option_.CreateScriptThreads();
    option_.SetMainCollider(option_.CreateCapsuleCollider(0.3f, 1.6f, vmath::Vector3(0.0f), 1, kWorldBits | 0x1));
    PlaceParent(vmath::Vector3(0.0f), 0.0f);
  }
  void TearDown() override {
    option_.ReleaseScriptThreads();
    option_.aniScript = nullptr;
    CharaFixture::TearDown();
  }
  void PlaceParent(const vmath::Vector3& position, float yaw) {
    vrx::Transform& t = *parent_.GetTransform();
    t.position = position;
    t.rotation = vmath::Quat::RotationY(yaw);
    t.UpdateWorldMatrix(nullptr, true);
  }
  // The option of the parent at (1, 0, 0), its speed eased at once.
  OptionController& SetOption(OptionSettings settings) {
    settings.easeRate = 100.0f;
    option_.SetOption(&parent_, vmath::Vector3(1.0f, 0.0f, 0.0f), settings);
    return *option_.optionController;
  }
  void PlaceOption(const vmath::Vector3& position) {
    option_.GetTransform()->position = position;
    option_.GetTransform()->previousPosition = position;
  }
  int32_t Played(Global global) const { return Value(ani_->GetGlobalValues()[global]).GetInt(); }

  vrx::script::Script* ani_ = nullptr;
  Actor parent_;
  Actor option_;
};

TEST_F(OptionControllerTest, FollowsBeyondItsDistanceFromTheParentOrFromItsGoal) {
  struct Case {
    vmath::Vector3 at;  // the parent stands at the origin, the goal at (1, 0, 0)
    uint32_t flags;
    bool follows;
  };
  const Case cases[] = {
      {{-1.99f, 0, 0}, 0, false},       {{-2.01f, 0, 0}, 0, true},  // followDistance + offset length 2
      {{0, 0, 1.2f}, 0, false},         {{0, 0, 1.2f}, Flag::kFromGoal, true},  // 1.56 from the goal
      {{1, 0, 0.99f}, Flag::kFromGoal, false}, {{-1.9f, 0, 0}, Flag::kFromGoal, true},
  };
  for (const Case& c : cases) {
    OptionSettings settings;
    settings.followDistance = 1.0f;
    settings.flags = c.flags;
    OptionController& option = SetOption(settings);
    option.stateMachine.Reset(OptionController::kStateWait);
    PlaceOption(c.at);
    option.Update(kDt);
    EXPECT_EQ(option.stateMachine.GetRequestedState() == OptionController::kStateFollow, c.follows)
        << c.at.x << " " << c.at.z << " " << c.flags;
  }
}

TEST_F(OptionControllerTest, SpeedAndTurnRateGrowWithTheSquareOfTheDistance) {
  struct Case {
    float fullSpeedDistance;
    float distance;  // from the goal
    float speed;
    float turnRate;
  };
  const Case cases[] = {
      {4.0f, 2.0f, 1.0f + 8.0f / 4, 0.1f + 0.4f / 4},  // half the full-speed distance
      {4.0f, 6.0f, 9.0f, 0.5f},                      // beyond it
      {4.0f, 0.0f, 1.0f, 0.1f},
      {0.0f, 2.0f, 9.0f, 0.5f},  // none: full speed at once
      {-1.0f, 0.0f, 9.0f, 0.5f},
  };
  for (const Case& c : cases) {
    OptionSettings settings;
    settings.minSpeed = 1.0f;
    settings.maxSpeed = 9.0f;
    settings.minTurnRate = 0.1f;
    settings.maxTurnRate = 0.5f;
    settings.fullSpeedDistance = c.fullSpeedDistance;
    settings.flags = Flag::kNoAni;
    OptionController& option = SetOption(settings);
    PlaceOption(vmath::Vector3(1.0f, 0.0f, -c.distance));
    option_.GetTransform()->rotation = vmath::Quat::RotationY(vrx::kPi / 2);  // facing +x
    option.speed = 0.0f;
    OptionController::StateFollow(&option, kDt);
    EXPECT_FLOAT_EQ(option.speed, c.speed) << c.fullSpeedDistance << " " << c.distance;
    // It steps toward the goal by speed x dt and turns toward its way by the rate.
    const vmath::Vector3 at = option_.GetTransform()->position;
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    EXPECT_NEAR(at.z, std::fmin(-c.distance + c.speed * kDt, 0.0f), 1e-5f);
    if (c.distance > 0.0f) {
      const float turned = vrx::kPi / 2 - option_.GetYaw();
      EXPECT_NEAR(turned, std::fmin(c.turnRate * kDt * 30, 1.0f) * vrx::kPi / 2, 1e-4f);
    }
  }
}

TEST_F(OptionControllerTest, WalksUpToTwoRunsFromFiveAndKeepsItsClipBetween) {
  struct Case {
    float speed;
    int32_t walks;
    int32_t runs;
  };
  const Case cases[] = {{1.0f, 1, 0}, {2.0f, 2, 0}, {3.0f, 2, 0}, {4.9f, 2, 0}, {5.0f, 2, 1}, {3.0f, 2, 1}};
  for (const Case& c : cases) {
    OptionSettings settings;
    settings.minSpeed = c.speed;
    settings.maxSpeed = c.speed;
    settings.fullSpeedDistance = 10.0f;
    OptionController& option = SetOption(settings);
    PlaceOption(vmath::Vector3(1.0f, 0.0f, -30.0f));
    OptionController::StateFollow(&option, kDt);
    EXPECT_EQ(Played(kWalks), c.walks) << c.speed;
    EXPECT_EQ(Played(kRuns), c.runs) << c.speed;
  }
}

TEST_F(OptionControllerTest, FarBehindItPassesThroughTheWorld) {
  OptionSettings settings;
  settings.minSpeed = 1.0f;
  settings.maxSpeed = 1.0f;
  settings.followDistance = 0.5f;
  OptionController& option = SetOption(settings);
  vrx::Collider& main = *option_.GetMainCollider();
  // The parent warps 20 away: the option follows without colliding...
  PlaceParent(vmath::Vector3(0.0f, 0.0f, 20.0f), 0.0f);
  option.Update(kDt);
  option.Update(kDt);
  ASSERT_EQ(option.stateMachine.GetCurrentState(), OptionController::kStateFollow);
  EXPECT_EQ(main.mask & kWorldBits, 0u);
  EXPECT_EQ(main.mask & 0x1u, 0x1u);  // other bits stay
  // ... until it is within offsetLengthXZ + 5 = 6 of its goal.
  PlaceOption(vmath::Vector3(1.0f, 0.0f, 13.9f));
  option.Update(kDt);
  EXPECT_EQ(main.mask & kWorldBits, 0u);
  PlaceOption(vmath::Vector3(1.0f, 0.0f, 14.1f));
  option.Update(kDt);
  EXPECT_EQ(main.mask & kWorldBits, kWorldBits);
  // Arrived: back to waiting.
  PlaceOption(vmath::Vector3(1.0f, 0.0f, 20.0f));
  option.Update(kDt);
  option.Update(kDt);
  EXPECT_EQ(option.stateMachine.GetCurrentState(), OptionController::kStateWait);
}

TEST_F(OptionControllerTest, OverlappingAWallItRisesByATenthAFrameWithinTheVerticalFollow) {
  vrx::Scene scene;
  scene_test::TestActor* wall = new scene_test::TestActor();
  auto* box = scene_test::OwnedCollider<vrx::BoxCollider>(wall, vrx::Collider::kCategoryStatic);
  box->size = vmath::Vector3(4.0f, 4.0f, 4.0f);
  wall->SetMainCollider(box);
  scene_test::Place(wall, vmath::Vector3(1.0f, 0.0f, 0.0f));  // around the option
  scene.AddActor(wall, vrx::kSceneAddNoNode);
  scene.BuildBVH();
  scene.Update(0.0f);
  option_.SetScene(&scene);
  OptionSettings settings;
  settings.riseHeight = 1.0f;
  settings.followDistance = 10.0f;  // it stays waiting
  settings.flags = Flag::kNoAni;
  OptionController& option = SetOption(settings);
  option_.loaded = true;
  // The chara's own update steps the option.
  option_.Update(kDt);
  EXPECT_FLOAT_EQ(option.heightBoost, 0.1f);
  EXPECT_NEAR(option_.GetTransform()->position.y, kDt, 1e-6f);  // 1 unit a second at most
  option_.Update(kDt);
  EXPECT_FLOAT_EQ(option.heightBoost, 0.19f);
  for (int i = 0; i < 300; ++i) option_.Update(kDt);
  EXPECT_NEAR(option.heightBoost, 1.0f, 1e-3f);
  EXPECT_NEAR(option_.GetTransform()->position.y, 1.0f, 1e-3f);
  // A wall that pushes nothing is passed over: the option comes down again.
  box->flags |= vrx::Collider::kFlagNoPush;
  option_.Update(kDt);
  EXPECT_NEAR(option.heightBoost, 0.9f, 1e-3f);
  option_.SetScene(nullptr);
}

TEST_F(OptionControllerTest, TheSetUpSnapsANewOptionAndCopiesTheParentsHiding) {
  PlaceParent(vmath::Vector3(3.0f, 0.5f, 0.0f), vrx::kPi / 2);  // facing +x: the offset's +x is -z
  PlaceOption(vmath::Vector3(50.0f, 0.0f, 0.0f));
  OptionSettings settings;
  settings.riseHeight = 0.5f;
  option_.SetOption(&parent_, vmath::Vector3(1.0f, 0.0f, 0.0f), settings);
  OptionController* option = option_.optionController;
  ASSERT_NE(option, nullptr);
  const vmath::Vector3 at = option_.GetTransform()->position;
  EXPECT_NEAR(at.x, 3.0f, 1e-5f);
  EXPECT_NEAR(at.y, 0.5f, 1e-5f);
  EXPECT_NEAR(at.z, -1.0f, 1e-5f);
  EXPECT_NEAR(option_.GetYaw(), vrx::kPi / 2, 1e-5f);
  EXPECT_EQ(option_.GetMainCollider()->priority, -10);
  EXPECT_NE(option_.charaFlags & tenvo::chara::CharaFlags::kNoClassBit30, 0u);
  EXPECT_TRUE(option->active);
  EXPECT_EQ(Played(kWaits), 1);
  // A second set-up keeps the place and, already on, plays nothing.
  PlaceOption(vmath::Vector3(50.0f, 0.0f, 0.0f));
  option_.SetOption(&parent_, vmath::Vector3(2.0f, 0.0f, 0.0f), settings);
  EXPECT_EQ(option_.optionController, option);
  EXPECT_EQ(option_.GetTransform()->position.x, 50.0f);
  EXPECT_EQ(Played(kWaits), 1);
  EXPECT_FLOAT_EQ(option->offsetLengthXZ, 2.0f);
  // The parent's hiding is copied even while the option is off, unless the flag keeps it.
  option->SetActive(false);
  parent_.charaFlags |= tenvo::chara::CharaFlags::kNoDraw;
  option->Update(kDt);
  EXPECT_NE(option_.charaFlags & tenvo::chara::CharaFlags::kNoDraw, 0u);
  parent_.charaFlags = 0;
  option->Update(kDt);
  EXPECT_EQ(option_.charaFlags & tenvo::chara::CharaFlags::kNoDraw, 0u);
  option->settings.flags = Flag::kKeepDrawFlag;
  parent_.charaFlags |= tenvo::chara::CharaFlags::kNoDraw;
  option->Update(kDt);
  EXPECT_EQ(option_.charaFlags & tenvo::chara::CharaFlags::kNoDraw, 0u);
  // Switching on again plays the wait Ani afresh; a parent that goes takes the controller along.
  option->SetActive(true);
  EXPECT_EQ(Played(kWaits), 2);
  // So does its follow record.
  option_.follow = {&parent_, tenvo::chara::Actor::FollowRecord::kFlagBattle};
  option_.OnActorRemoved(&parent_);
  EXPECT_EQ(option_.optionController, nullptr);
  EXPECT_EQ(option_.follow.leader, nullptr);
  EXPECT_EQ(option_.follow.flags, 0u);
}

}  // namespace
}  // namespace chara_option_controller_test
