// The chara's ground following on the field bench: a drop falls under gravity and lands on flat
// ground and on a slope, a chara thrown up by a slanted push volume comes down again, and a chara
// following the leader settles over a drop that would make another fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "chara/actor/chara_actor.h"
#include "core/collision/collision_ray.h"
#include "core/math/vrx_transform.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "tenvo/support/field/field_bench.h"

namespace chara_ground_test {
namespace {

using field_bench::kFrame;
using field_bench::MapBox;
using field_bench::MapDecl;
using tenvo::chara::Actor;
using vmath::Vector3;

constexpr float kGravity = 39.2f;

class CharaGroundTest : public field_bench::FieldBench {
 protected:
  Actor* MakeFaller(const MapDecl& map = {}) {
    LoadFlatMap(map);
    field_bench::CharaDecl decl;
    decl.chrId = 10;
    Actor* chara = MakeCharas({decl})[0];
    EnterField();
    return chara;
  }
  static void PutAt(Actor* chara, const Vector3& p) {
    vrx::Transform* transform = chara->GetTransform();
    transform->position = transform->previousPosition = p;
    chara->RefreshTransform();
  }
  static bool Landed(const Actor* chara) {
    return chara->fallVelocity.x == 0.0f && chara->fallVelocity.y == 0.0f && chara->fallVelocity.z == 0.0f &&
           chara->airborneTimer == 0.0f;
  }
  // Frames until the chara has landed, at most `limit`.
  int StepUntilLanded(const Actor* chara, int limit) {
    int frames = 0;
    do {
      Step();
      ++frames;
    } while (!Landed(chara) && frames < limit);
    return frames;
  }
};

TEST_F(CharaGroundTest, ADropOfTwoFallsUnderGravityAndLandsOnFlatGroundAndOnASlope) {
  MapDecl map;
  // A ledge 2 high whose edge lies at z = -1, and a ramp turned 20 degrees about x further off.
  map.blocks.push_back(MapBox{Vector3(0.0f, 1.0f, -3.0f), Vector3(4.0f, 2.0f, 4.0f)});
  map.blocks.push_back(MapBox{Vector3(10.0f, 0.5f, 0.0f), Vector3(6.0f, 1.0f, 6.0f), field_bench::kGroundGroup,
                              Vector3(20.0f, 0.0f, 0.0f)});
  Actor* chara = MakeFaller(map);
  ASSERT_NE(chara, nullptr);
  float ground[2] = {};
  ASSERT_TRUE(chara->ProbeGround(Vector3(10.0f, 5.0f, -1.0f), &ground[0], 0.0f, nullptr));
  ASSERT_TRUE(chara->ProbeGround(Vector3(10.0f, 5.0f, 1.0f), &ground[1], 0.0f, nullptr));
  ASSERT_GT(std::fabs(ground[1] - ground[0]), 0.5f) << "the ramp slopes";

  const float fallTime = std::sqrt(2.0f * 2.0f / kGravity);
  const struct {
    const char* what;
    Vector3 at;  // the ground under it lies 2 below
    float ground;
  } cases[] = {
      {"past the ledge's edge", Vector3(0.0f, 2.0f, 0.5f), 0.0f},
      {"over the ramp", Vector3(10.0f, ground[1] + 2.0f, 1.0f), ground[1]},
  };
  for (const auto& c : cases) {
    PutAt(chara, c.at);
    // A third of the way down it is falling freely, not easing toward the ground.
    Step(6);
    const float t = 6.0f * kFrame;
    EXPECT_GT(chara->airborneTimer, 0.0f) << c.what;
    EXPECT_NEAR(chara->GetTransform()->position.y, c.at.y - 0.5f * kGravity * t * t, kGravity * kFrame * t)
        << c.what;
    const int frames = 6 + StepUntilLanded(chara, 120);
    EXPECT_LE(std::fabs(static_cast<float>(frames) * kFrame - fallTime), kFrame) << c.what << ": " << frames;
    EXPECT_NEAR(chara->GetTransform()->position.y, c.ground, 1e-4f) << c.what;
    // It stands there.
    Step(10);
    EXPECT_TRUE(Landed(chara)) << c.what;
    EXPECT_NEAR(chara->GetTransform()->position.y, c.ground, 1e-4f) << c.what;
    EXPECT_NEAR(chara->GetTransform()->position.x, c.at.x, 1e-5f) << c.what;
    EXPECT_NEAR(chara->GetTransform()->position.z, c.at.z, 1e-5f) << c.what;
  }
}

TEST_F(CharaGroundTest, ACharaThrownUpBySlantedPushVolumeComesDownAgain) {
  Actor* chara = MakeFaller();
  ASSERT_NE(chara, nullptr);
  tenvo::fieldmap::EventBox push;
  push.event_type = tenvo::fieldmap::EventBox::kTypeBlocker;
  push.speed = 10.0f;
  push.GetTransform()->rotation = vmath::Quat::RotationX(-0.6435011f);  // forward (0, 0.6, 0.8)
  push.RefreshTransform();
  float highest = 0.0f;
  for (int i = 0; i < 3; ++i) {
    field_->GetScene()->OnActorHit(chara, &push, vrx::collision::HitResult{}, i == 0);
    Step();
    highest = std::max(highest, chara->GetTransform()->position.y);
  }
  for (int i = 0; i < 120 && !Landed(chara); ++i) {
    Step();
    highest = std::max(highest, chara->GetTransform()->position.y);
  }
  EXPECT_GT(highest, 0.5f) << "thrown up";
  EXPECT_TRUE(Landed(chara));
  EXPECT_NEAR(chara->GetTransform()->position.y, 0.0f, 1e-4f);
  EXPECT_GT(chara->GetTransform()->position.z, 1.0f) << "carried along the volume's forward axis";
}

TEST_F(CharaGroundTest, ACharaFollowingTheLeaderSettlesOverADropThatMakesAnotherFall) {
  Actor* chara = MakeFaller();
  ASSERT_NE(chara, nullptr);
  for (const uint8_t following : {uint8_t{0}, uint8_t{1}}) {
    chara->following = following;
    PutAt(chara, Vector3(0.0f, 0.7f, 0.0f));
    Step();
    EXPECT_EQ(chara->airborneTimer > 0.0f, following == 0) << int{following};
    EXPECT_LT(StepUntilLanded(chara, 120), 120) << int{following};
    EXPECT_NEAR(chara->GetTransform()->position.y, 0.0f, 1e-4f) << int{following};
  }
  chara->following = 0;
}

}  // namespace
}  // namespace chara_ground_test
