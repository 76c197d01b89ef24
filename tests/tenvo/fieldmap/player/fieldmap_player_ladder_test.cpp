// The leader on ladders on the field bench: mounting with the climbing flags, where a climb ends
// at either end, the ladders that lead to other maps, arriving on a map through a ladder with the
// field camera turned to the ladder's angle, and letting go above the exit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/player/fieldmap_player.h"

namespace fieldmap_player_ladder_test {
namespace {

using tenvo::chara::Actor;
using tenvo::fieldmap::CameraController;
using tenvo::fieldmap::EventBox;
using tenvo::fieldmap::Manager;
using tenvo::fieldmap::Player;
using vmath::Vector3;

constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kClimbFlags = tenvo::chara::CharaFlags::kNoCollision | tenvo::chara::CharaFlags::kNoGround;
// The ladder: its foot at (0, 0, 5), 6 high and 1 deep, facing +z; the climbing poses lie on its
// centre line.
constexpr float kTop = 6.0f;
constexpr float kBottomPoseZ = 5.25f;
constexpr float kExitZ = 4.5f;

const std::vector<std::string> kLadderAnis = {"AniLadderUpStart", "AniLadderDownStart", "AniLadderUp",
                                              "AniLadderDown",    "AniLadderUpEnd",     "AniLadderDownEnd",
                                              "AniFall",          "AniLand"};

class PlayerLadderTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, kLadderAnis,
                    "global is_armed\n"}});
    LoadFlatMap();
    leader_ = MakeChara(kLeaderId);
    ASSERT_NE(leader_, nullptr);
    EnterField();
    vrx::Transform* transform = box_.GetTransform();
    transform->position = Vector3(0.0f, 0.0f, 5.0f);
    transform->scale = Vector3(1.0f, kTop, 1.0f);
    box_.RefreshTransform();
    box_.event_type = EventBox::kTypeLinked;
    box_.attr = 77;
    player().SetChara(leader_);
    player().ResetState();
    player().SetControlEnabled(true);
    Step();
  }
  void TearDown() override {
    input_.leftStick = vrx::InputVector{};
    player().ResetState();
    FieldBench::TearDown();
  }
  Player& player() { return field_->player; }
  int32_t State() { return player().states.GetCurrentState(); }
  Vector3 Position() const { return leader_->GetTransform()->position; }
  void PutAt(const Vector3& p) {
    vrx::Transform* transform = leader_->GetTransform();
    transform->position = transform->previousPosition = p;
  }
  // The leader takes hold of the box and climbs in `state` (20 up, 22 down), as the field input
  // starts it.
  void Mount(int32_t state) {
    player().ladder = &box_;
    player().onLadder = true;
    player().RestartState(state);
  }

  Actor* leader_ = nullptr;
  EventBox box_;
};

TEST_F(PlayerLadderTest, MountingAtTheFootRaisesTheHoldOnLongLaddersAndSetsTheClimbingFlags) {
  const struct {
    int32_t steps;
    float height;
  } cases[] = {{8, 0.0f}, {9, 0.25f}, {10, 0.5f}, {14, 0.5f}};
  for (const auto& c : cases) {
    box_.steps = c.steps;
    PutAt(Vector3(0.0f, 0.0f, 3.0f));
    Mount(Player::kStateLadderUpStart);
    Step();
    EXPECT_EQ(leader_->charaFlags & kClimbFlags, kClimbFlags) << c.steps;
    EXPECT_EQ(leader_->groundHit.materialOverride, 77) << c.steps;
    EXPECT_EQ(player().ladderState, 0);
    EndAniFunctions(true);
    Step(30);
    EXPECT_NEAR(Position().y, c.height, 1e-4f) << c.steps;
    EXPECT_NEAR(Position().z, kBottomPoseZ, 1e-4f) << c.steps;
    EXPECT_EQ(State(), Player::kStateLadderIdle) << c.steps;
    EndAniFunctions(false);
  }
}

TEST_F(PlayerLadderTest, AClimbEndsNearTheTopAndTheBottomAndLeavingDropsTheFlags) {
  Mount(Player::kStateLadderUpStart);
  EndAniFunctions(true);
  Step(30);
  ASSERT_EQ(State(), Player::kStateLadderIdle);
  const struct {
    const char* what;
    float stick;  // negative: up
    float height;
    int32_t state;
  } cases[] = {
      {"below the top", -1.0f, 3.2f, Player::kStateLadderUp},
      {"the top within reach", -1.0f, 3.3f, Player::kStateLadderUpEnd},
      {"above the bottom", 1.0f, 0.8f, Player::kStateLadderDown},
      {"the bottom within reach", 1.0f, 0.7f, Player::kStateLadderDownEnd},
      {"no input", 0.0f, 2.0f, Player::kStateLadderIdle},
  };
  for (const auto& c : cases) {
    player().ladder = &box_;
    player().onLadder = true;
    PutAt(Vector3(0.0f, c.height, kBottomPoseZ));
    input_.leftStick = vrx::InputVector{0.0f, c.stick};
    player().RestartState(Player::kStateLadderIdle);
    Step(3);
    EXPECT_EQ(State(), c.state) << c.what;
    if (c.state == Player::kStateLadderUpEnd || c.state == Player::kStateLadderDownEnd) {
      input_.leftStick = vrx::InputVector{};
      Step(30);
      EXPECT_EQ(State(), Player::kStateWait) << c.what;
      EXPECT_FALSE(player().onLadder) << c.what;
      EXPECT_EQ(leader_->charaFlags & kClimbFlags, 0u) << c.what;
      EXPECT_EQ(player().GetLadder(), nullptr) << c.what;
      EXPECT_EQ(player().ladderState, c.state == Player::kStateLadderUpEnd ? 1 : 2) << c.what;
      if (c.state == Player::kStateLadderDownEnd) {
        EXPECT_NEAR(Position().z, kExitZ, 1e-4f) << c.what;
      }
      leader_->SetCharaFlags(leader_->charaFlags | kClimbFlags);
    }
  }
}

TEST_F(PlayerLadderTest, ALadderToAnotherMapClimbsWithoutInputAndJumps) {
  field_->currentMapName = "m29";
  box_.flag = EventBox::kFlagLadderLeadsAway;
  box_.entryMapUpper = "m30";
  box_.entryUpper = "up";
  box_.entryMapLower = "m29";
  box_.entryLower = "down";
  const struct {
    int32_t mount;
    const char* map;
    const char* entry;
    uint32_t flags;
  } cases[] = {
      {Player::kStateLadderUpStart, "m30", "up", Manager::kJumpLadderTop},
      {Player::kStateLadderDownStart, "m29", "down",
       Manager::kJumpLadderBottom | Manager::kJumpReinitialize},
  };
  EndAniFunctions(true);
  for (const auto& c : cases) {
    // Only the request is looked at: the change it starts is called off.
    field_->busy = 0;
    field_->stateMachine.Reset(Manager::kStateField);
    field_->jumpFlags = 0;
    field_->nextMapName = "";
    Mount(c.mount);
    for (int i = 0; i < 40 && field_->jumpFlags == 0; ++i) Step();
    EXPECT_EQ(State(), c.mount == Player::kStateLadderUpStart ? Player::kStateLadderUp : Player::kStateLadderDown);
    EXPECT_EQ(std::string(field_->nextMapName.CStr()), c.map);
    EXPECT_EQ(std::string(field_->entryName.CStr()), c.entry);
    EXPECT_EQ(field_->jumpFlags, c.flags);
  }
  field_->busy = 0;
  field_->stateMachine.Reset(Manager::kStateField);
}

TEST_F(PlayerLadderTest, ArrivingFromBelowClimbsOffTheTopAtOnceAndFromAboveClimbsDownWithoutInput) {
  player().PlaceOnLadderUp(&box_);
  EXPECT_EQ(State(), Player::kStateLadderUpEnd);
  EXPECT_TRUE(leader_->IsAniRunning(Actor::ANI_THREAD_0, "AniLadderUpEnd"));
  EXPECT_NEAR(Position().y, kTop - 1.5f, 1e-5f);
  EXPECT_NEAR(Position().z, kBottomPoseZ, 1e-5f);
  EXPECT_NEAR(leader_->GetTransform()->previousPosition.y, kTop - 1.5f, 1e-5f);
  EXPECT_EQ(player().GetLadder(), &box_);
  EXPECT_EQ(player().ladderDirection, 1);
  // On the rungs, held as a mount holds it: the climb off starts where the leader was put.
  EXPECT_EQ(leader_->charaFlags & kClimbFlags, kClimbFlags);
  Step(10);
  EXPECT_NEAR(Position().y, kTop - 1.5f, 1e-4f) << "it does not fall while the climb off plays";

  player().PlaceOnLadderDown(&box_);
  EXPECT_EQ(leader_->charaFlags & kClimbFlags, kClimbFlags);
  EXPECT_EQ(State(), Player::kStateLadderDown);
  EXPECT_NEAR(Position().y, 1.0f, 1e-5f);
  EXPECT_EQ(player().ladderDirection, -1);
  // No input, and still it climbs down, even on a ladder that leads away.
  box_.flag = EventBox::kFlagLadderLeadsAway;
  Step(5);
  EXPECT_EQ(State(), Player::kStateLadderDown);
  EXPECT_EQ(field_->jumpFlags, 0u);
  PutAt(Vector3(0.0f, 0.7f, kBottomPoseZ));
  EndAniFunctions(true);
  Step(6);
  EXPECT_EQ(State(), Player::kStateLadderDownEnd);
}

TEST_F(PlayerLadderTest, AMapChangeThroughALadderPutsTheLeaderOnTheLadderOfTheEntry) {
  field_bench::MapDecl map;
  map.actors.push_back(R"({"id": 70, "name": "lad", "type": "EventBox", "translation": {"x": 0, "y": 0, "z": 5},
                          "scale": {"x": 1, "y": 6, "z": 1}, "event_type": 2})");
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m31", map));
  // The leader of the party is made again on the new map.
  field_->GetCurrentParty()->Join(static_cast<int32_t>(kLeaderId), 0);
  field_->MapJump("m31", "lad", Vector3(0.0f, 0.0f, 0.0f), 0.0f, Manager::kJumpLadderTop);
  RunMapChange();
  ASSERT_NE(player().chara, nullptr);
  ASSERT_NE(player().GetLadder(), nullptr);
  EXPECT_EQ(std::string(player().GetLadder()->GetName()), "lad");
  EXPECT_EQ(player().ladderState, 1);
  EXPECT_NEAR(player().chara->GetTransform()->position.z, kBottomPoseZ, 1e-4f);
}

TEST_F(PlayerLadderTest, ALadderArrivalTurnsTheFieldCameraToTheLaddersAngleForItsEnd) {
  field_bench::MapDecl map;
  map.actors.push_back(R"({"id": 70, "name": "lad", "type": "EventBox", "translation": {"x": 0, "y": 0, "z": 5},
                          "rotation": {"x": 0, "y": 90, "z": 0}, "scale": {"x": 1, "y": 6, "z": 1},
                          "event_type": 2, "flag": 512, "entry_camera_rot_upper": 1.0,
                          "entry_camera_rot_lower": -0.5})");
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m32", map));
  field_->GetCurrentParty()->Join(static_cast<int32_t>(kLeaderId), 0);
  // The arrival from another map, then the same map again without a load.
  const struct {
    uint32_t flags;
    float turn;  // radians, after the box's own quarter turn
  } cases[] = {{Manager::kJumpLadderTop, 1.0f},
               {Manager::kJumpLadderBottom, -0.5f},
               {Manager::kJumpReinitialize | Manager::kJumpLadderTop, 1.0f}};
  for (const auto& c : cases) {
    field_->MapJump("m32", "lad", Vector3(0.0f, 0.0f, 0.0f), 0.0f, c.flags);
    // Up to the frame the leader is placed: the camera faces the ladder's way then, before the
    // leader's climb off moves it on.
    for (int i = 0; i < 300 && field_->fieldCamera.placement == CameraController::kPlaceNone &&
                    (field_->busy & Manager::kBusyReinitialize) == 0;
         ++i) {
      Step();
      RunLoadingJobs();
    }
    ASSERT_NE(player().GetLadder(), nullptr) << c.flags;
    const vmath::Quat expected = vmath::Quat::RotationY(1.5707964f + c.turn);
    EXPECT_NEAR(std::fabs(vmath::Dot(field_->fieldCamera.data->yaw.current, expected)), 1.0f, 1e-4f) << c.flags;
    RunMapChange();
  }
}

TEST_F(PlayerLadderTest, LettingGoAndFallingLandAfterTheTimeOfTheFallOrNextFrameLevelWithTheGround) {
  const struct {
    int32_t state;
    float height;
    float speed;  // of the move across to the exit; 0: placed there at once
  } cases[] = {{Player::kStateLadderFall, 3.0f, 0.75f / std::sqrt(2.0f * 3.0f / 39.2f)},
               {Player::kStateLadderFall, 0.0f, 0.0f},
               {Player::kStateLadderFall, -0.5f, 0.0f},
               {Player::kStateFall, 2.0f, 0.0f}};
  for (const auto& c : cases) {
    const bool ladder = c.state == Player::kStateLadderFall;
    player().ladder = ladder ? &box_ : nullptr;
    player().onLadder = ladder;
    player().ladderState = 3;
    // A drop from a ladder's top has let go of the ladder's track before it falls.
    leader_->SetCharaFlags(leader_->charaFlags | (ladder ? kClimbFlags : tenvo::chara::CharaFlags::kNoCollision));
    PutAt(Vector3(0.0f, c.height, kBottomPoseZ));
    player().RestartState(c.state);
    Step();
    const Vector3 p = Position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.height;
    EXPECT_FALSE(player().onLadder) << c.height;
    if (c.speed > 0.0f) {
      EXPECT_NEAR(leader_->moveController->speed, c.speed, 1e-4f);
    } else if (ladder) {
      EXPECT_NEAR(p.x, 0.0f, 1e-5f) << c.height;
      EXPECT_NEAR(p.z, kExitZ, 1e-5f) << c.height;
    }
    // Where the leader stood when the landing was seen, before its collision came back on.
    float touchdown = Position().y;
    int frames = 1;
    for (; frames < 120 && player().states.GetRequestedState() != Player::kStateLand; ++frames) {
      touchdown = Position().y;
      Step();
    }
    EXPECT_EQ(player().states.GetRequestedState(), Player::kStateLand) << c.height;
    if (c.height > 0.0f) {
      // The landing is seen in the frame after the chara touched the ground.
      const float fall = std::sqrt(2.0f * c.height / 39.2f);
      EXPECT_LE(std::fabs(static_cast<float>(frames - 1) * field_bench::kFrame - fall), field_bench::kFrame)
          << c.height << ": " << frames;
    } else {
      EXPECT_LE(frames, 2) << c.height;
    }
    EXPECT_NEAR(touchdown, 0.0f, 1e-4f) << c.height;
    EXPECT_EQ(player().ladderState, 0) << c.height;
    EXPECT_EQ(leader_->charaFlags & kClimbFlags, 0u) << c.height;
    leader_->moveController->Cancel();
  }
}

}  // namespace
}  // namespace fieldmap_player_ladder_test
