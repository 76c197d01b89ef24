// The character group's follow commands on bench charas: the option controller made once and set
// up anew, its Ani, pause and resume, snapping, flags, and its end (which gives the chara back to
// the world's collision).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_option_controller.h"
#include "core/collision/collision_collider.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/field/chara_fixture.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_follow_test {
namespace {

using tenvo::chara::Actor;
using tenvo::chara::OptionController;
using tenvo::script::CommandChr;

constexpr uint32_t kFollower = 1;
constexpr uint32_t kLeader = 2;
constexpr uint32_t kWorldBits = 0x10u | 0x80000000u;

class ChrFollowCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kFollower, .position = {5.0f, 0.0f, 5.0f}}, {.chrId = kLeader, .position = {0.0f, 0.0f, 0.0f}}});
    Frames(1);
    // An Ani the controller never plays, to tell its own from what ran before.
    Follower().PlayAni(Actor::ANI_THREAD_0, "AniBtlWait", 0.0f, 1.0f, 0);
  }
  Actor& Follower() { return Chara(kFollower); }
  // Follows the leader one unit behind it: follow distance 0.5, speeds 1 to 6, turn rates 2 to 8,
  // full speed at 4, ease rate 1, no ground probe.
  void Follow(uint32_t flags) {
    Start(CommandChr::kFollowChr, {"1", "2", "0.0", "0.0", "-1.0", "0.5", "1.0", "6.0", "2.0", "8.0", "4.0", "1.0",
                                   "0.0", std::to_string(flags)});
  }
  bool Playing(const char* ani) { return Follower().IsAniRunning(Actor::ANI_THREAD_0, ani); }
};

// The first call makes the controller, snaps the follower behind the leader and plays "AniWait";
// a second call keeps the controller and the place and, the controller being active, plays
// nothing anew.
TEST_F(ChrFollowCommandTest, ASecondFollowReusesTheControllerWithoutSnapOrAni) {
  Follow(0);
  OptionController* option = Follower().optionController;
  ASSERT_NE(option, nullptr);
  EXPECT_TRUE(option->active);
  chara_test::ExpectNear(Follower().GetTransform()->position, vmath::Vector3(0.0f, 0.0f, -1.0f));
  EXPECT_TRUE(Playing("AniWait"));

  Follower().GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 3.0f);
  Follower().PlayAni(Actor::ANI_THREAD_0, "AniWalk", 0.0f, 1.0f, 0);
  Follow(0);
  EXPECT_EQ(Follower().optionController, option);
  chara_test::ExpectNear(Follower().GetTransform()->position, vmath::Vector3(3.0f, 0.0f, 3.0f));
  EXPECT_TRUE(Playing("AniWalk"));
  EXPECT_FALSE(Playing("AniWait"));
}

// With flag 16 the controller plays no Ani, neither at its start nor while it follows.
TEST_F(ChrFollowCommandTest, FlagSixteenPlaysNoAni) {
  Follow(OptionController::OptionFlag::kNoAni);
  EXPECT_TRUE(Playing("AniBtlWait"));
  Chara(kLeader).GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 10.0f);
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    ASSERT_TRUE(Playing("AniBtlWait")) << "frame " << i;
  }
  EXPECT_EQ(Follower().optionController->stateMachine.GetCurrentState(), OptionController::kStateFollow);
}

// Pausing stops all following; resuming plays "AniWait" afresh and the chara follows again, and
// resuming an active controller plays nothing.
TEST_F(ChrFollowCommandTest, ActiveZeroStopsAllFollowing) {
  Follow(0);
  Start(CommandChr::kFollowActive, {"1", "0"});
  const vmath::Vector3 held = Follower().GetTransform()->position;
  Chara(kLeader).GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 10.0f);
  Frames(30);
  chara_test::ExpectNear(Follower().GetTransform()->position, held);

  Follower().PlayAni(Actor::ANI_THREAD_0, "AniRun", 0.0f, 1.0f, 0);
  Start(CommandChr::kFollowActive, {"1", "1"});
  EXPECT_TRUE(Playing("AniWait"));
  Follower().PlayAni(Actor::ANI_THREAD_0, "AniRun", 0.0f, 1.0f, 0);
  Start(CommandChr::kFollowActive, {"1", "1"});
  EXPECT_TRUE(Playing("AniRun"));
  Frames(30);
  EXPECT_GT(Follower().GetTransform()->position.z, held.z + 0.5f);
}

// Snap puts the follower at its point behind the turned leader, facing its way; the flag commands
// set and clear bits; every command leaves a chara without a controller (or an id naming nobody)
// as it is.
TEST_F(ChrFollowCommandTest, SnapFlagsAndCommandsWithoutAController) {
  for (const uint32_t index : {CommandChr::kFollowEnd, CommandChr::kFollowActive, CommandChr::kFollowSnap,
                               CommandChr::kFollowSetFlags, CommandChr::kFollowResetFlags}) {
    Start(index, {"1", "1"});
    Start(index, {"99", "1"});
  }
  EXPECT_EQ(Follower().optionController, nullptr);
  chara_test::ExpectNear(Follower().GetTransform()->position, vmath::Vector3(5.0f, 0.0f, 5.0f));

  Follow(0);
  Chara(kLeader).GetTransform()->rotation = vmath::Quat::RotationY(1.5707963f);
  Chara(kLeader).GetTransform()->UpdateWorldMatrix(nullptr, true);
  Start(CommandChr::kFollowSnap, {"1"});
  chara_test::ExpectNear(Follower().GetTransform()->position, vmath::Vector3(-1.0f, 0.0f, 0.0f), 1e-4f);
  EXPECT_NEAR(Follower().GetYaw(), 1.5707963f, 1e-4f);

  Start(CommandChr::kFollowSetFlags, {"1", "0x18"});
  Start(CommandChr::kFollowResetFlags, {"1", "0x8"});
  EXPECT_EQ(Follower().optionController->settings.flags, 0x10u);
}

// Ending the following deletes the controller and leaves the chara where it is; one left far
// behind (and so passing through the world) collides with the world again.
TEST_F(ChrFollowCommandTest, EndLeavesTheCharaInPlaceAndCollidingWithTheWorld) {
  Follow(0);
  Chara(kLeader).GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 20.0f);
  Frames(3);
  vrx::Collider* main = Follower().GetMainCollider();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->mask & kWorldBits, 0u);
  const vmath::Vector3 here = Follower().GetTransform()->position;
  Start(CommandChr::kFollowEnd, {"1"});
  EXPECT_EQ(Follower().optionController, nullptr);
  EXPECT_EQ(main->mask & kWorldBits, kWorldBits);
  Frames(5);
  EXPECT_NEAR(Follower().GetTransform()->position.z, here.z, 1e-3f);
}

}  // namespace
}  // namespace script_command_chr_follow_test
