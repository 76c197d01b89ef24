// The chara's motion and geometry: steps and turns toward targets, yaws and signed angles, surface
// distances, the slope speed factor, the starts of its tweens, the re-settling of swaying bones
// and copying another chara's place.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"

namespace chara_motion_test {
namespace {

using tenvo::chara::Actor;

constexpr float kPi = vrx::kPi;
constexpr float kTolerance = 1e-5f;

// Half-angle quaternion of a turn about +y. It carries +z toward +x, so Yaw(kPi / 2) is (0,
// 0.7071, 0, 0.7071) and faces +x.
vmath::Quat Yaw(float angle) { return vmath::Quat(0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2)); }

class CharaMotionTest : public chara_test::CharaFixture {
 protected:
  // Ids 1 and 2 share the status row "Round", so both get the collision radius 0.5. The bone test
  // relies on the model "swayer" having exactly two dynamic bone chains.
  void SetUp() override {
    CharaFixture::SetUp();
    WriteCharaModel("swayer", {1.5f, {3, 2}, false, false});
    WriteScript("ani/chr_empty", "function Init\n  return\n");
    LoadNames({{1, "Round", "swayer", "", "Round"}, {2, "Other", "swayer", "", "Round"}});
    LoadStatus({{"Round", "", "", "", "", 0.5f, 0.0f, 1.7f, 0.85f}});
  }
  // Runs the full Setup, so the chara has its model, status row and main collider. Tests that need
  // only a transform or tweens use a bare Actor instead, which has none of these.
  std::unique_ptr<Actor> Make(uint32_t id) {
    auto chara = std::make_unique<Actor>();
    chara->Setup(id, tenvo::chara::kCharaKindNpc, false, "", "", 0, Actor::kChrIdNone, nullptr);
    return chara;
  }
  // Writes the transform directly, without a move, so a test starts from exact values. The
  // previous position is left as it was.
  static void Place(Actor& chara, const vmath::Vector3& position, float yaw) {
    chara.GetTransform()->position = position;
    chara.GetTransform()->rotation = Yaw(yaw);
  }
};

TEST_F(CharaMotionTest, MoveTowardsStepsTurnsAndLandsExactly) {
  Actor chara;
  Place(chara, vmath::Vector3(1.3f, -0.4f, 2.9f), 0.0f);
  const vmath::Vector3 target(0.1f, 0.2f, 0.7f);
  // The offset is (-1.2, 0.6, -2.2), about 2.577 long. MoveTowards returns the distance before its
  // step, hence the full length is expected although the chara has moved by then.
  const float full = vmath::Length(target - vmath::Vector3(1.3f, -0.4f, 2.9f));

  // A step short of the target: along the line by speed x dt.
  EXPECT_FLOAT_EQ(chara.MoveTowards(target, 0.6f, 0.0f, 0.5f, false), full);
  // Speed 0.6 for 0.5 s is a step of 0.3, which leaves about 2.277.
  EXPECT_NEAR(vmath::Length(target - chara.GetTransform()->position), full - 0.3f, kTolerance);
  EXPECT_FLOAT_EQ(chara.GetYaw(), 0.0f);  // no turn rate, no turn

  // A reachable target is landed on exactly, turning fully with weight 1.
  const float left = vmath::Length(target - chara.GetTransform()->position);
  // The step could be 100 long with only about 2.277 left, so it is cut to the target. The
  // position is then compared exactly, since landing assigns the target rather than adding a
  // rounded step.
  EXPECT_FLOAT_EQ(chara.MoveTowards(target, 100.0f, 1.0f, 1.0f, false), left);
  EXPECT_EQ(chara.GetTransform()->position.x, target.x);
  EXPECT_EQ(chara.GetTransform()->position.y, target.y);
  EXPECT_EQ(chara.GetTransform()->position.z, target.z);
  // Yaw is atan2(x, z). From the landing point back to the start the offset is (1.2, 2.2), about
  // 0.499 rad; the height plays no part.
  EXPECT_NEAR(chara.GetYawTo(vmath::Vector3(1.3f, 0.0f, 2.9f)), std::atan2(1.2f, 2.2f), kTolerance);
  // The way went along (-1.2, -2.2), so after a full turn no angle is left to that yaw.
  EXPECT_NEAR(chara.GetAngleToYaw(std::atan2(-1.2f, -2.2f)), 0.0f, 1e-3f);

  // At the target nothing moves or turns.
  const vmath::Quat rotation = chara.GetTransform()->rotation;
  // With no distance there is no direction to face, so the rotation has to stay as it is even with
  // turn weight 1.
  EXPECT_EQ(chara.MoveTowards(target, 1.0f, 1.0f, 1.0f, false), 0.0f);
  EXPECT_EQ(chara.GetTransform()->rotation.y, rotation.y);
}

// The ground probe below is a lambda without captures, so it takes the ground height from here and
// leaves the upward reach it was given in gProbeUp.
float gGroundHeight = 0.0f;
float gProbeUp = 0.0f;

TEST_F(CharaMotionTest, AGroundSnappedStepIsHorizontalAndSettlesOnTheGround) {
  tenvo::chara::FieldLink link;
  // Stands in for the field: it reports a hit at gGroundHeight for each probe and checks the
  // downward reach and the mask the chara passes.
  link.rayCastGround = [](const vmath::Vector3&, float up, float down, uint32_t mask, const Actor*, float* height) {
    gProbeUp = up;
    EXPECT_EQ(down, 1000.0f);
    EXPECT_EQ(mask, 0x40u);
    *height = gGroundHeight;
    return true;
  };
  // The link has to be in place before the snapped step, which asks it for the ground height.
  tenvo::chara::InstallFieldLink(&link);
  Actor chara;
  Place(chara, vmath::Vector3(0.0f, 1.0f, 0.0f), 0.0f);
  gGroundHeight = 0.25f;
  // The height of the target does not count toward the distance.
  EXPECT_FLOAT_EQ(chara.MoveTowards(vmath::Vector3(4.0f, 5.0f, 3.0f), 1.0f, 0.0f, 1.0f, true), 5.0f);
  // Seen from above, the way to (4, 3) is 5 long, so a step of 1 covers a fifth of it: (0.8, 0.6).
  EXPECT_NEAR(chara.GetTransform()->position.x, 0.8f, kTolerance);
  EXPECT_NEAR(chara.GetTransform()->position.z, 0.6f, kTolerance);
  // The height comes from the probe, not from the line toward the target's 5.
  EXPECT_EQ(chara.GetTransform()->position.y, 0.25f);
  // The probe starts above the higher of the two ends: the target lies 4 above the chara (5 - 1),
  // and 1.5 is added on top.
  EXPECT_FLOAT_EQ(gProbeUp, 4.0f + 1.5f);
}

TEST_F(CharaMotionTest, TurnTowardsTurnsByItsRatePerThirtiethOfASecond) {
  Actor chara;
  Place(chara, vmath::Vector3(0.0f), 0.0f);
  // A quarter turn to the right at rate 0.1 for 1/30 s: a tenth of it.
  const float remaining = chara.TurnTowards(vmath::Vector3(2.0f, 7.0f, 0.0f), 0.1f, 1.0f / 30, kPi);
  // The share turned is rate x dt x 30 = 0.1, so about 0.157 of the 1.571 rad. The target's height
  // of 7 does not matter.
  EXPECT_NEAR(chara.GetYaw(), 0.1f * kPi / 2, kTolerance);
  // The return value is the angle still left after this turn, not the one before it.
  EXPECT_NEAR(remaining, 0.9f * kPi / 2, kTolerance);
  // A cap of the angle per call: at most maxAngle of it.
  Place(chara, vmath::Vector3(0.0f), 0.0f);
  // Rate 1 for a thirtieth of a second would finish the whole quarter turn of 1.571; the cap holds
  // it to 0.25.
  chara.TurnTowards(vmath::Vector3(1.0f, 0.0f, 0.0f), 1.0f, 1.0f / 30, 0.25f);
  EXPECT_NEAR(chara.GetYaw(), 0.25f * (1.0f / 30) * 30, 1e-4f);
  // No horizontal direction: nothing to turn.
  EXPECT_EQ(chara.TurnTowards(vmath::Vector3(0.0f, 1.0f, 0.0f), 1.0f, 1.0f, kPi), 0.0f);
}

TEST_F(CharaMotionTest, YawsAndSignedAngles) {
  Actor chara;
  Place(chara, vmath::Vector3(0.0f, 0.0f, 0.0f), kPi);  // facing -z
  EXPECT_NEAR(chara.GetYaw(), kPi, kTolerance);
  EXPECT_NEAR(std::fabs(chara.GetYawTo(vmath::Vector3(0.0f, 0.0f, 5.0f))), 0.0f, kTolerance);
  // A half turn may come out as +pi or -pi, so only its size is compared.
  EXPECT_NEAR(std::fabs(chara.GetYawTo(vmath::Vector3(0.0f, 3.0f, -5.0f))), kPi, kTolerance);
  // A point straight overhead has no horizontal direction, and the current yaw is the answer.
  EXPECT_FLOAT_EQ(chara.GetYawTo(vmath::Vector3(0.0f, 3.0f, 0.0f)), chara.GetYaw());
  Place(chara, vmath::Vector3(0.0f), -kPi / 2);
  EXPECT_NEAR(chara.GetYaw(), 1.5f * kPi, kTolerance);  // brought into [0, 2pi)

  Place(chara, vmath::Vector3(0.0f), 0.0f);  // facing +z
  // Angles toward +x are positive and toward -x negative. With the last argument true the sign is
  // dropped, as the third check shows.
  EXPECT_NEAR(chara.GetAngleTo(vmath::Vector3(1.0f, 0.0f, 0.0f), false), kPi / 2, kTolerance);
  EXPECT_NEAR(chara.GetAngleTo(vmath::Vector3(-1.0f, 0.0f, 0.0f), false), -kPi / 2, kTolerance);
  EXPECT_NEAR(chara.GetAngleTo(vmath::Vector3(-1.0f, 0.0f, 0.0f), true), kPi / 2, kTolerance);
  EXPECT_EQ(chara.GetAngleTo(vmath::Vector3(0.0f, 2.0f, 0.0f), false), 0.0f);
  // This one takes a world yaw rather than a point; the chara's own yaw is 0, so the difference is
  // the yaw itself.
  EXPECT_NEAR(chara.GetAngleToYaw(kPi / 3), kPi / 3, kTolerance);

  // The model yaw is the quaternion (0, 0, sin(a/2), cos(a/2)), at once or blended.
  chara.SetModelYaw(0.8f, 0.0f, 1.0f / 30);
  EXPECT_FLOAT_EQ(chara.modelYaw.z, std::sin(0.4f));
  EXPECT_FLOAT_EQ(chara.modelYaw.w, std::cos(0.4f));
  EXPECT_EQ(chara.modelYaw.y, 0.0f);
  // Blending starts from the present model yaw, so it is put back to no turn first.
  chara.modelYaw = vmath::Quat::Identity();
  chara.SetModelYaw(0.8f, 0.5f, 1.0f / 30);
  // Weight 0.5 for a thirtieth of a second goes halfway, to an angle of 0.4, whose half angle is
  // 0.2.
  EXPECT_NEAR(chara.modelYaw.z, std::sin(0.2f), kTolerance);
}

TEST_F(CharaMotionTest, DistancesAreBetweenCollisionSurfaces) {
  auto a = Make(1);
  auto b = Make(2);
  // The distances below all subtract two radii of 0.5, so a wrong radius would make each of them
  // fail for the wrong reason.
  ASSERT_FLOAT_EQ(a->GetCollisionRadius(), 0.5f);
  Place(*a, vmath::Vector3(1.0f, 0.0f, 1.0f), 0.0f);
  Place(*b, vmath::Vector3(1.0f, 0.0f, 4.0f), 0.0f);
  // The centres are 3 apart, less 0.5 + 0.5.
  EXPECT_FLOAT_EQ(a->GetSurfaceDistance(*b), 2.0f);
  b->GetTransform()->position.y = 12.0f;
  float height = 0.0f;
  bool sameLevel = true;
  EXPECT_FLOAT_EQ(a->GetHorizontalSurfaceDistance(*b, &height), 2.0f);
  EXPECT_FLOAT_EQ(height, 12.0f);
  EXPECT_FLOAT_EQ(a->GetSurfaceDistanceXZ(*b, &sameLevel), 2.0f);
  // 12 above is another level, while 10 below, checked next, still counts as the same one.
  EXPECT_FALSE(sameLevel);
  b->GetTransform()->position.y = -10.0f;
  a->GetSurfaceDistanceXZ(*b, &sameLevel);
  EXPECT_TRUE(sameLevel);
  // The scale widens the radius; no status row, no radius.
  b->GetTransform()->scale = vmath::Vector3(3.0f);
  EXPECT_FLOAT_EQ(b->GetCollisionRadius(), 1.5f);
  Actor bare;
  EXPECT_EQ(bare.GetCollisionRadius(), 0.0f);
}

TEST_F(CharaMotionTest, TheSlopeSpeedFactor) {
  Actor chara;
  vrx::CapsuleCollider ground;
  // The factor reads both the collider's flags and the normal from the ground hit, so a bare chara
  // needs both filled in by hand.
  chara.groundHit.groundCollider = &ground;
  const vmath::Vector3 east(1.0f, 0.0f, 0.0f);
  // Tilts the normal toward -x, so the ground rises toward +x: walking east goes uphill, walking
  // -east downhill.
  auto slope = [&chara](float degrees) {
    const float r = degrees * kPi / 180.0f;
    chara.groundHit.normal = vmath::Vector3(-std::sin(r), std::cos(r), 0.0f);
  };
  slope(15.0f);
  EXPECT_EQ(chara.GetSlopeSpeedFactor(east), 1.0f);  // the collider does not slow
  // With this flag on the ground collider the slope counts; the same 15 degrees gave 1 without it.
  ground.flags = 0x40;
  // The factors fit straight lines through 1 at 10 degrees, 0.9 at 20, 0.75 at 30 and 0.5 at 40,
  // flat beyond. At 25 degrees, halfway between 0.9 and 0.75, that gives 0.825.
  const struct {
    float degrees;
    float factor;
  } cases[] = {{0.0f, 1.0f}, {5.0f, 1.0f}, {15.0f, 0.95f}, {25.0f, 0.825f}, {35.0f, 0.625f}, {45.0f, 0.5f},
               {80.0f, 0.5f}};
  for (const auto& c : cases) {
    slope(c.degrees);
    EXPECT_NEAR(chara.GetSlopeSpeedFactor(east), c.factor, 1e-4f) << c.degrees;
    EXPECT_NEAR(chara.GetSlopeSpeedFactor(-east), c.factor, 1e-4f) << c.degrees;  // up or down alike
  }
  // Without a direction the way goes neither up nor down, so even the 80 degrees left from the
  // last case do not slow.
  EXPECT_EQ(chara.GetSlopeSpeedFactor(vmath::Vector3(0.0f)), 1.0f);
  // Ground material 140 slows on any ground; 130 does not, nor does 140 lose to it.
  ground.flags = 0;
  // Both material bits are set at once; the second check keeps only 0x1000000 and gets 1, so the
  // 0.65 comes from 0x2000000.
  chara.interactionSphere.contactBits = 0x2000000 | 0x1000000;
  EXPECT_FLOAT_EQ(chara.GetSlopeSpeedFactor(east), 0.65f);
  chara.interactionSphere.contactBits = 0x1000000;
  EXPECT_FLOAT_EQ(chara.GetSlopeSpeedFactor(east), 1.0f);
}

TEST_F(CharaMotionTest, TweenStartsFollowTheConvention) {
  Actor chara;
  // Duration 0: at once; easing -1 keeps the previous easing.
  chara.FadeOverlay(0.5f, 0.0f, 2);
  EXPECT_EQ(chara.materialTweenA.current, 0.5f);
  EXPECT_EQ(chara.materialTweenA.easing, 2);
  EXPECT_NE(chara.partSetDirty & 0x4, 0u);
  // A new fade starts from the value reached so far, 0.5. The call leaves current alone; only a
  // later update moves it.
  chara.FadeOverlay(1.5f, 2.0f, -1);
  EXPECT_EQ(chara.materialTweenA.start, 0.5f);
  EXPECT_EQ(chara.materialTweenA.target, 1.5f);
  EXPECT_EQ(chara.materialTweenA.current, 0.5f);
  EXPECT_EQ(chara.materialTweenA.easing, 2);
  EXPECT_EQ(chara.materialTweenA.duration, 2.0f);

  // A negative duration acts like 0: the value is there at once.
  chara.SetLightAngle({1.0f, 2.0f}, -1.0f, 3);
  EXPECT_EQ(chara.materialDirectionAngles.current.x, 1.0f);
  EXPECT_EQ(chara.materialDirectionAngles.easing, 3);

  chara.SetPointLightColor(vmath::Vector3(0.2f, 0.4f, 0.6f), 0.0f, 0);
  // The colour is passed with three components; the fourth is filled with 1.
  EXPECT_EQ(chara.pointLight.color.w, 1.0f);
  EXPECT_EQ(chara.pointLight.color.y, 0.4f);
  chara.SetPointLightColor(vmath::Vector3(1.0f), 1.0f, 0);
  EXPECT_EQ(chara.pointLight.color.y, 0.4f);  // the tween carries it from here
  EXPECT_EQ(chara.pointLight.colorTween.target.y, 1.0f);

  // The push velocity: v x fraction now, v x (1 - fraction) at the end; at once with duration 0.
  const vmath::Vector3 v(4.0f, 0.0f, -2.0f);
  chara.StartPush(v, 0.0f, 0, 0.25f);
  // With duration 0 the tween stands at its end value: 4 x (1 - 0.25) = 3, and -2 x 0.75 = -1.5
  // for z.
  EXPECT_FLOAT_EQ(chara.velocity.tween.current.x, 3.0f);
  EXPECT_FLOAT_EQ(chara.velocity.tween.current.z, -1.5f);
  chara.StartPush(v, 0.5f, 0, 1.0f);
  // Fraction 1 puts the whole push at the start and leaves nothing at the end, so it dies out over
  // the 0.5 s.
  EXPECT_FLOAT_EQ(chara.velocity.tween.current.x, 4.0f);
  EXPECT_FLOAT_EQ(chara.velocity.tween.target.x, 0.0f);
  EXPECT_EQ(chara.velocity.duration, 0.5f);
  chara.velocity.tween.Update(0.5f);
  EXPECT_FLOAT_EQ(chara.velocity.tween.current.x, 0.0f);
}

TEST_F(CharaMotionTest, TheColliderRadiusAndShape) {
  auto chara = Make(1);
  vrx::Collider* collider = chara->GetMainCollider();
  // These two checks stop the test before the cast below could be made on a null or differently
  // shaped collider.
  ASSERT_NE(collider, nullptr);
  ASSERT_EQ(collider->kind, vrx::Collider::kKindCapsule);
  auto* capsule = static_cast<vrx::CapsuleCollider*>(collider);
  chara->colliderRadius.Set(1.2f);
  chara->colliderOffset.Set(vmath::Vector3(0.1f, 0.2f, 0.3f));
  // Setting the tweens alone does not reach the collider; this call writes radius and offset into
  // it.
  chara->ApplyCollisionRadius();
  EXPECT_EQ(capsule->radius, 1.2f);
  // Lifted by the larger of half the height (0.85) and the radius.
  EXPECT_FLOAT_EQ(collider->localMatrix.col[3].y, 0.2f + 1.2f);
  EXPECT_FLOAT_EQ(collider->localMatrix.col[3].z, 0.3f);
  chara->ResetCollisionRadius(0.0f, -1);
  EXPECT_EQ(capsule->radius, 0.5f);
  // The offset's 0.2 survives the reset. With the radius back at 0.5 the half height 0.85 is the
  // larger again, so the lift falls from 1.4 to 1.05.
  EXPECT_FLOAT_EQ(collider->localMatrix.col[3].y, 0.2f + 0.85f);

  // The frame carries the point light's colour along its tween, from white.
  chara->SetPointLightColor(vmath::Vector3(0.0f, 1.0f, 0.5f), 1.0f, 0);
  chara->Update(0.5f);
  // Half of the one second has passed: red goes from 1 to 0 and stands at 0.5, blue from 1 to 0.5
  // and stands at 0.75.
  EXPECT_FLOAT_EQ(chara->pointLight.color.x, 0.5f);
  EXPECT_FLOAT_EQ(chara->pointLight.color.z, 0.75f);
  // This frame overshoots the half second left; the tween stops at its target instead of running
  // past it.
  chara->Update(1.0f);
  EXPECT_FLOAT_EQ(chara->pointLight.color.x, 0.0f);
}

TEST_F(CharaMotionTest, DynamicBoneResetsKeepTheLongerCountAndSwitchesReachTheirChains) {
  auto chara = Make(1);
  Actor unloaded;
  // Without Setup there is no model whose bones could settle, so the request is dropped and the
  // switch reports false.
  unloaded.ResetDynamicBone(10, 2);
  EXPECT_EQ(unloaded.dynamicBoneReset.frames, 0);
  EXPECT_FALSE(unloaded.SetDynamicBoneSwitch(nullptr, true));

  chara->ResetDynamicBone(10, 2);
  chara->ResetDynamicBone(3, 1);
  // The frames keep the larger of 10 and 3, but the mode is the one of the latest call.
  EXPECT_EQ(chara->dynamicBoneReset.frames, 10);
  EXPECT_EQ(chara->dynamicBoneReset.mode, 1);

  const vrx::Array<vrx::DynamicBone*>& chains = chara->modelInstance->GetDynamicBones();
  ASSERT_EQ(chains.GetCount(), 2u);
  // True when each joint of the chain has the given disabled state.
  auto all = [](const vrx::DynamicBone* chain, bool value) {
    for (const vrx::DynamicBone::Joint& joint : chain->GetJoints()) {
      if (joint.disabled != value) return false;
    }
    return true;
  };
  // A null name addresses all chains, and the value true sets the joints' disabled flag.
  EXPECT_TRUE(chara->SetDynamicBoneSwitch(nullptr, true));
  EXPECT_TRUE(all(chains[0], true) && all(chains[1], true));
  // An unknown name still returns true, since the model is loaded, but changes no chain.
  EXPECT_TRUE(chara->SetDynamicBoneSwitch("no such chain", false));
  EXPECT_TRUE(all(chains[0], true) && all(chains[1], true));
}

// The battle scripts' summed vectors offset the drawn model; the chara stays where it stands.
TEST_F(CharaMotionTest, TheScriptedVectorsOffsetTheModelNotTheChara) {
  auto chara = Make(1);
  Place(*chara, vmath::Vector3(1.0f, 0.0f, 2.0f), 0.0f);
  chara->vectorSlots[0].tween.Set(vmath::Vector3(0.0f, 0.5f, 0.0f));
  chara->vectorSlots[0].active = true;
  chara->vectorSlots[2].tween.Set(vmath::Vector3(0.25f, 0.0f, 0.0f));
  chara->vectorSlots[2].active = true;
  chara->vectorSlots[1].tween.Set(vmath::Vector3(9.0f, 9.0f, 9.0f));  // not started: no part
  // The frame update comes first; UpdateModelTransform then writes the root matrix that is read
  // below.
  chara->Update(1.0f / 60.0f);
  chara->UpdateModelTransform(0.0f);
  const vmath::Vector3 drawn = chara->modelInstance->GetRoot()->transform.worldMatrix.GetTranslation();
  // The active slots 0 and 2 add up to (0.25, 0.5, 0), on top of the chara's (1, 0, 2).
  EXPECT_NEAR(drawn.x, 1.25f, kTolerance);
  EXPECT_NEAR(drawn.y, 0.5f, kTolerance);
  EXPECT_NEAR(drawn.z, 2.0f, kTolerance);
  EXPECT_FLOAT_EQ(chara->GetTransform()->position.y, 0.0f);
}

TEST_F(CharaMotionTest, CopyingAPlaceTakesPositionAndFacingAndSettlesTheBones) {
  auto chara = Make(1);
  Actor other;
  Place(other, vmath::Vector3(3.0f, 1.0f, -2.0f), 1.0f);
  // Cleared so that the one frame found below can only come from the copy, not from Setup.
  chara->dynamicBoneReset = {};
  chara->CopyPoseFrom(other, 0x2);
  EXPECT_EQ(chara->GetTransform()->position.x, 3.0f);
  // The previous position is moved along too, so the copy does not look like a step from the old
  // place.
  EXPECT_EQ(chara->GetTransform()->previousPosition.z, -2.0f);
  EXPECT_NEAR(chara->GetYaw(), 1.0f, kTolerance);
  EXPECT_EQ(chara->dynamicBoneReset.frames, 1);
  EXPECT_EQ(chara->dynamicBoneReset.mode, 1);
}

}  // namespace
}  // namespace chara_motion_test
