// The character group's creation, destruction, placement and flag commands on the field bench: the
// party placed as a whole, the leader's place kept by the player controller, flags on one chara or
// a group, charas made outside and inside events and in an asynchronous run, refused asset names,
// and destruction under a waiting thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "platform/vectormath/vectormath.h"
#include "scenario/scenario_event_kind_link.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_create_test {
namespace {

using tenvo::chara::Actor;
using tenvo::chara::CharaFlags;
using tenvo::script::CommandChr;

constexpr uint32_t kLeader = 1;
constexpr uint32_t kMember = 2;
constexpr uint32_t kNpc = 3;
constexpr uint32_t kOtherNpc = 4;
constexpr uint32_t kMade = 50;

uint32_t gEventKind = 0;
uint32_t EventKind(const void*) { return gEventKind; }
const tenvo::eventlink::Hooks kEventHooks{&EventKind, nullptr, nullptr};

class ChrCreateCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kLeader, .kind = tenvo::chara::kCharaKindPlayer, .aniScript = "global is_armed\n"},
          {.chrId = kMember, .kind = tenvo::chara::kCharaKindPartyMember, .position = {2.0f, 0.0f, 0.0f},
           .aniScript = "global is_armed\n"},
          {.chrId = kNpc, .position = {-3.0f, 0.0f, 0.0f}},
          {.chrId = kOtherNpc, .position = {0.0f, 0.0f, 5.0f}}});
    tenvo::fieldmap::Manager& field = Field();
    field.player.chara = &Chara(kLeader);
    tenvo::fieldmap::Party* party = field.GetCurrentParty();
    party->Join(kLeader, 0);
    party->Join(kMember, 0);
    follower_ = new tenvo::fieldmap::Follower(0);
    follower_->SetChara(&Chara(kMember));
    field.followers[0] = follower_;
    field.followerCount = 1;
    tenvo::eventlink::Install(&gEventKind, &kEventHooks);
    gEventKind = 0;
    ClearLog();
  }
  void TearDown() override {
    tenvo::eventlink::Uninstall(&gEventKind);
    gEventKind = 0;
    CharaCommandFixture::TearDown();
  }
  vmath::Vector3 Position(uint32_t chrId) { return Chara(chrId).GetTransform()->position; }
  bool InScene(const Actor* chara) {
    for (const vrx::Actor* actor : Field().GetScene()->GetActors()) {
      if (actor == chara) return true;
    }
    return false;
  }

  tenvo::fieldmap::Follower* follower_ = nullptr;
};

void ExpectAt(const vmath::Vector3& actual, const vmath::Vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The party id places the leader, records its place and yaw with the player controller and
// brings the follower to its side; the leader's own id keeps the record too, so the next frame
// finds no move to make.
TEST_F(ChrCreateCommandTest, PlacingTheLeaderKeepsThePlayersRecordAndTheFollowersBeside) {
  Start(CommandChr::kSetPos, {"0xFFFB", "10.0", "0.0", "4.0", "90.0"});
  const vmath::Vector3 placed(10.0f, 0.0f, 4.0f);
  ExpectAt(Position(kLeader), placed);
  ExpectAt(Chara(kLeader).GetTransform()->previousPosition, placed);
  EXPECT_NEAR(Chara(kLeader).GetYaw(), 90.0f * 0.017453292f, 1e-5f);
  ExpectAt(Field().player.lastPosition, placed);
  EXPECT_NEAR(Field().player.lastYaw, 90.0f * 0.017453292f, 1e-5f);
  EXPECT_LT(vmath::Length(Position(kMember) - placed), 3.0f);

  Start(CommandChr::kSetPos, {"1", "-6.0", "0.0", "3.0", "0.0"});
  ExpectAt(Field().player.lastPosition, vmath::Vector3(-6.0f, 0.0f, 3.0f));
  Frames(1);
  // The player controller keeps its chara a little above the flat ground; across it stays put.
  EXPECT_NEAR(Position(kLeader).x, -6.0f, 1e-4f);
  EXPECT_NEAR(Position(kLeader).z, 3.0f, 1e-4f);
  EXPECT_NEAR(Field().player.lastPosition.x, -6.0f, 1e-4f);
  EXPECT_NEAR(Field().player.lastPosition.z, 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(vmath::Length(Field().player.moveDelta), 0.0f);

  // Another chara is only placed; the player's record stays.
  Start(CommandChr::kSetPos, {"3", "1.0", "0.0", "1.0", "180.0"});
  ExpectAt(Position(kNpc), vmath::Vector3(1.0f, 0.0f, 1.0f));
  ExpectAt(Field().player.lastPosition, vmath::Vector3(-6.0f, 0.0f, 3.0f));
  Start(CommandChr::kSetRot, {"3", "0.0", "-90.0", "0.0"});
  EXPECT_NEAR(Chara(kNpc).GetYaw(), 270.0f * 0.017453292f, 1e-4f);
  EXPECT_NEAR(Chara(kNpc).GetTransform()->eulerAngles.y, -90.0f * 0.017453292f, 1e-6f);
}

// Flags on the group of all field charas reach each; on one id only that one, with their effect
// at once; a query on an id that names nobody leaves register 0.
TEST_F(ChrCreateCommandTest, FlagsReachOneCharaOrTheGroup) {
  Start(CommandChr::kSetFlags, {"0xFFFC", "0x20"});
  for (uint32_t id : {kLeader, kMember, kNpc, kOtherNpc}) EXPECT_NE(Chara(id).charaFlags & 0x20u, 0u) << id;
  Start(CommandChr::kResetFlags, {"3", "0x20"});
  EXPECT_EQ(Chara(kNpc).charaFlags & 0x20u, 0u);
  EXPECT_NE(Chara(kOtherNpc).charaFlags & 0x20u, 0u);
  EXPECT_EQ(Result(Start(CommandChr::kCheckFlags, {"4", "0x22"})).GetInt(), 0x20);
  EXPECT_TRUE(Untouched(Start(CommandChr::kCheckFlags, {"999", "0x20"})));

  Start(CommandChr::kSetFlags, {"4", std::to_string(CharaFlags::kNoDraw)});
  EXPECT_NE(Chara(kOtherNpc).GetFlags() & vrx::kActorNoDraw, 0u);
  EXPECT_EQ(Chara(kNpc).GetFlags() & vrx::kActorNoDraw, 0u);
}

// Outside events and battles a made chara looks only at the player; inside an event it keeps the
// given flags. Made in an asynchronous run it exists at once and joins the scene with the next
// update. An asset name that leaves the data folders makes nothing.
TEST_F(ChrCreateCommandTest, CreationAddsThePlayerLookOutsideEventsAndRefusesBadNames) {
  Start(CommandChr::kCreate, {std::to_string(kMade), "\"\"", "\"bench3\"", "0x4"});
  Actor* made = Field().FindChara(kMade);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->charaFlags & 0x104u, 0x104u);

  gEventKind = 1;
  Start(CommandChr::kCreate, {std::to_string(kMade + 1), "\"\"", "\"bench3\"", "0x4"}, {.async = true});
  Actor* inEvent = Field().FindChara(kMade + 1);
  ASSERT_NE(inEvent, nullptr);
  EXPECT_EQ(inEvent->charaFlags & 0x104u, 0x4u);
  EXPECT_FALSE(InScene(inEvent));
  Frames(1);
  EXPECT_TRUE(InScene(inEvent));
  EXPECT_TRUE(InScene(made));

  const tenvo::script::Thread* refused = Start(CommandChr::kCreate, {"52", "\"../x\"", "\"bench3\"", "0"});
  EXPECT_EQ(Field().FindChara(52), nullptr);
  EXPECT_EQ(std::string(refused->GetLastScriptError()), "script: the data path ../x leaves the data folders; refused");
  // A flag-1 command of the group is skipped in the same asynchronous run.
  Start(CommandChr::kDestroy, {std::to_string(kMade)}, {.async = true});
  EXPECT_EQ(Field().FindChara(kMade), made);
}

// A chara destroyed while another thread waits on it lets that thread go on at the next run; one
// destroyed from its own script goes once its script has let go of it.
TEST_F(ChrCreateCommandTest, DestructionEndsTheWaitsOnTheChara) {
  Start(CommandChr::kMove, {"4", "0.0", "0.0", "20.0", "1.0", "0", "0"});
  tenvo::script::Thread* waiting = Start(CommandChr::kWaitMove, {"4"});
  Frames(1);
  EXPECT_TRUE(Waiting(waiting));
  Start(CommandChr::kDestroy, {"4"});
  charas_.erase(kOtherNpc);
  RunLoadingJobs();
  Frames(1);
  EXPECT_EQ(Field().FindChara(kOtherNpc), nullptr);
  EXPECT_TRUE(Finished(waiting));

  Start(CommandChr::kDestroy, {"0xFFFE"}, {.owner = &Chara(kNpc)});
  charas_.erase(kNpc);
  RunLoadingJobs();
  Frames(2);
  EXPECT_EQ(Field().FindChara(kNpc), nullptr);
}

}  // namespace
}  // namespace script_command_chr_create_test
