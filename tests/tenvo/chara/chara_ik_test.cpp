// The chara's inverse-kinematics controllers: the look (snapping and blended turns, a target on
// the eye, resets, joint limits, the automatic look and the event direction), the feet (ground
// probes, slopes, the two casts, lifting and setting down, pins while carried) and the arms (pins,
// modes, reach with a hand tip, and targets in models that go away).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/body/chara_arm_ik_controller.h"
#include "chara/body/chara_foot_ik_controller.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_look_ik_controller.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/model/model_look_ik.h"
#include "core/scene/scene.h"
#include "core/script/script_file.h"
#include "core/math/vrx_transform.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"
#include "tools/script_assembler/script_assembler.h"

namespace chara_ik_test {
namespace {

using tenvo::chara::Actor;
using tenvo::chara::ArmIKController;
using tenvo::chara::FootIKController;
using tenvo::chara::LookIKController;
using vmath::Vector3;

constexpr float kFrame = 1.0f / 30.0f;

// The field's side as the controllers see it: a list of charas, the leader and the event mode.
struct FakeField {
  std::vector<Actor*> charas;
  Actor* leader = nullptr;
  int32_t eventMode = 0;
  // Locks minus unlocks: above zero while the list is held, and back at zero once each lock has
  // been matched.
  int lockDepth = 0;
  // Sticky: one walk over the list without the lock sets it for the rest of the test.
  bool visitedUnlocked = false;
};
// The link's lambdas capture nothing, so they reach the running test's field through this pointer.
// It must be set whenever a controller may call the link.
FakeField* g_field = nullptr;

void InstallFakeField(FakeField* field) {
  g_field = field;
  tenvo::chara::FieldLink link;
  link.lockCharaList = [] { ++g_field->lockDepth; };
  link.unlockCharaList = [] { --g_field->lockDepth; };
  link.forEachChara = [](void (*visit)(Actor*, void*), void* context) {
    if (g_field->lockDepth == 0) g_field->visitedUnlocked = true;
    for (Actor* chara : g_field->charas) visit(chara, context);
  };
  link.leaderChara = [] { return g_field->leader; };
  link.eventMode = [] { return g_field->eventMode; };
  tenvo::chara::InstallFieldLink(&link);
}

// A static box of the ground, tested by rays of category 2.
class GroundActor : public vrx::Actor {
 public:
  const char* GetTypeName() const override { return "Ground"; }
  uint32_t GetTypeHash() const override { return 1; }
  uint32_t GetTypeId() const override { return 1; }
};

// Places the chara without any apparent motion: the previous position is set as well, and the
// model is updated with a time of zero so that no blend advances. Copying the local matrix to the
// world one treats the chara as having no parent.
void Move(Actor& chara, const Vector3& position, const vmath::Quat& rotation = vmath::Quat::Identity()) {
  vrx::Transform* t = chara.GetTransform();
  t->position = position;
  t->previousPosition = position;
  t->rotation = rotation;
  t->UpdateLocalMatrix();
  t->worldMatrix = t->localMatrix;
  chara.UpdateModelTransform(0.0f);
}

// Advances the model side alone, in steps of kFrame; 30 frames are one second for the tweens.
void Frames(Actor& chara, int count) {
  for (int i = 0; i < count; ++i) chara.UpdateModelTransform(kFrame);
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The look chain ("Spine2" then "Head") with wide limits; the eye is on the head.
const char kLookInfo[] =
    "\"LookIK\":[{\"up_vec_y\":1,\"Joint\":["
    "{\"node\":\"Spine2\",\"axis_z\":1,\"rx_limit_min\":-1.5,\"rx_limit_max\":1.5,\"ry_limit_min\":-1.5,"
    "\"ry_limit_max\":1.5},"
    "{\"node\":\"Head\",\"axis_z\":1,\"rx_limit_min\":-1.2,\"rx_limit_max\":1.3,\"ry_limit_min\":-1.4,"
    "\"ry_limit_max\":1.45}]}]";

// A leg (thigh, knee, ankle at 0.1) with a toe chain below the ankle (toe at 0).
const std::vector<chara_test::CharaModel::ExtraNode> kLegNodes = {
    {"thigh", "root", 0.1f, 0.9f, 0.0f},
    {"knee", "thigh", 0.0f, -0.45f, 0.02f},
    {"ankle", "knee", 0.0f, -0.35f, -0.02f},
    {"toe", "ankle", 0.0f, -0.1f, 0.15f},
};
// A fragment of the model's info, not a whole JSON text. It has to end with the array's closing
// bracket, because SetUp cuts that last character off to append an entry for the twin.
const char kLegInfo[] =
    "\"TwoBoneIK\":[{\"root\":\"thigh\",\"middle\":\"knee\",\"top\":\"ankle\",\"type\":1,\"axis_x\":1,"
    "\"root_rot_min\":-3,\"root_rot_max\":3,\"mid_rot_min\":-3,\"mid_rot_max\":3},"
    "{\"root\":\"ankle\",\"top\":\"toe\",\"omit_middle\":true}]";

// An arm (shoulder, elbow, wrist) with a hand tip below the wrist.
const std::vector<chara_test::CharaModel::ExtraNode> kArmNodes = {
    {"shoulder", "root", 0.2f, 1.4f, 0.0f},
    {"elbow", "shoulder", 0.3f, 0.0f, -0.02f},
    {"wrist", "elbow", 0.3f, 0.0f, 0.02f},
    {"fingertip", "wrist", 0.1f, 0.0f, 0.0f},
};
// Type 3 makes the chain an arm where type 1 makes it a foot; the twin model puts both on the same
// thigh. The second entry, without a middle joint, becomes the arm's tip solver and not an arm of
// its own.
const char kArmInfo[] =
    "\"TwoBoneIK\":[{\"root\":\"shoulder\",\"middle\":\"elbow\",\"top\":\"wrist\",\"type\":3,\"axis_y\":1,"
    "\"root_rot_min\":-3,\"root_rot_max\":3,\"mid_rot_min\":-3,\"mid_rot_max\":3},"
    "{\"root\":\"wrist\",\"top\":\"fingertip\",\"omit_middle\":true}]";

class CharaIKTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    chara_test::CharaModel looker{1.6f, {}, false, true, true, false};
    looker.extraInfo = kLookInfo;
    WriteCharaModel("looker", looker);
    WriteCharaModel("plain", {1.5f, {}, false, true});
    chara_test::CharaModel walker{1.6f, {}, false, false, false, false};
    walker.extraNodes = kLegNodes;
    walker.extraInfo = kLegInfo;
    WriteCharaModel("walker", walker);
    chara_test::CharaModel reacher{1.6f, {}, false, false, false, false};
    reacher.extraNodes = kArmNodes;
    reacher.extraInfo = kArmInfo;
    WriteCharaModel("reacher", reacher);
    // A leg that is also set up as an arm: a foot and an arm IK of the one name "thigh".
    chara_test::CharaModel twin = walker;
    // Dropping the last character reopens the array: "...}]" becomes "...}", and the appended text
    // adds a third entry and closes it again.
    twin.extraInfo = std::string(kLegInfo).substr(0, std::string(kLegInfo).size() - 1) +
                     ",{\"root\":\"thigh\",\"middle\":\"knee\",\"top\":\"ankle\",\"type\":3,\"axis_y\":1}]";
    WriteCharaModel("twin", twin);
    chara_test::CharaModel prop;
    prop.extraNodes = {{"grip", "root", 0.0f, 0.2f, 0.0f}};
    WriteCharaModel("prop", prop);
    WriteScript("ani/chr_empty", "function Init\n  return\n");
    // Make takes these ids, so the number in a test picks the model: 1 can look, 2 has no IK, 3
    // has a leg, 4 an arm and 5 both on one chain.
    LoadNames({{1, "Looker", "looker"},
               {2, "Plain", "plain"},
               {3, "Walker", "walker"},
               {4, "Reacher", "reacher"},
               {5, "Twin", "twin"}});
    // The link reads the fixture's own field, so a test changes what the controllers see just by
    // assigning to field_.
    InstallFakeField(&field_);
  }
  void TearDown() override {
    // The charas are locals of the test bodies and are already destroyed here, so none of them
    // asks the link for a field any more.
    g_field = nullptr;
    CharaFixture::TearDown();
  }
  std::unique_ptr<Actor> Make(uint32_t id, uint32_t kind = tenvo::chara::kCharaKindNpc) {
    auto chara = std::make_unique<Actor>();
    chara->Setup(id, kind, false, "", "", 0, Actor::kChrIdNone, nullptr);
    // Make returns a value, and gtest's ASSERT macros work only in functions returning void, hence
    // an EXPECT.
    EXPECT_TRUE(chara->loaded.load());
    return chara;
  }
  // The look controller of a fresh looker at full weight.
  LookIKController* Look(Actor& chara) {
    // Borrowed from the chara: the pointer is good only as long as the chara lives.
    LookIKController* look = chara.lookIK;
    EXPECT_NE(look, nullptr);
    // A time of zero gives full weight at once, and the frame that follows lets the solver work
    // with it, so that a test starts from a solved pose.
    look->SetLookWeight(1.0f, 0.0f);
    Frames(chara, 1);
    return look;
  }
  // `size` is the full edge length, so the top of an unrotated box lies at center.y + size.y / 2:
  // a center at -0.5 with a height of 1 puts the ground at 0.
  GroundActor* AddGround(const Vector3& center, const Vector3& size, uint32_t group,
                         const vmath::Quat& rotation = vmath::Quat::Identity()) {
    auto* ground = new GroundActor;
    auto* box = new vrx::BoxCollider;
    box->category = vrx::Collider::kCategoryNoPush;
    // Group and mask both carry the mask of one of the controller's two ground casts, which lets a
    // test build ground that the other cast does not see.
    box->group = group;
    box->mask = group;
    box->ownerKind = vrx::Collider::kOwnerActor;
    box->owner = ground;
    // The box borrows the actor's transform, so the position and rotation set on the actor below
    // also place the box.
    box->transform = ground->GetTransform();
    box->size = size;
    ground->SetMainCollider(box);
    ground->GetTransform()->position = center;
    ground->GetTransform()->rotation = rotation;
    ground->Update(0.0f);
    scene_.AddActor(ground, vrx::kSceneAddNoNode);
    // Brings the scene up to date with the new box before a test casts a ray into it.
    scene_.Update(0.0f);
    return ground;
  }

  FakeField field_;
  vrx::Scene scene_;
};

// ---- Look ----------------------------------------------------------------------------------------

TEST_F(CharaIKTest, AModelWithoutALookSolverHasNoLookController) {
  // The plain model has no LookIK info. The calls below pass simply by not touching the null
  // controller.
  auto chara = Make(2);
  EXPECT_EQ(chara->lookIK, nullptr);
  chara->Reset(0);
  chara->SetCharaFlags(tenvo::chara::CharaFlags::kPartyMember);
  Frames(*chara, 2);
}

TEST_F(CharaIKTest, LookAtAnglesWithTimeZeroSnapsInTheNextFrame) {
  auto chara = Make(1);
  LookIKController* look = Look(*chara);
  look->LookAtAngles(0.0f, 0.5f, 0.0f);
  Frames(*chara, 1);
  const Vector3 forward = look->solver->GetLookDirection();
  // A yaw of zero faces +z and a positive one turns towards +x, so atan2(x, z) gives the angle
  // back: (sin 0.5, cos 0.5) yields 0.5.
  EXPECT_NEAR(std::atan2(forward.x, forward.z), 0.5f, 1e-3f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-3f);
  // The full rate served one solve only.
  EXPECT_FLOAT_EQ(look->solver->GetParam(), LookIKController::kFollowRate);
}

TEST_F(CharaIKTest, LookAtAnglesWithATimeTurnsOverThatTimeAndFollowsSlowly) {
  auto chara = Make(1);
  LookIKController* look = Look(*chara);
  look->LookAtAngles(0.0f, 0.5f, 0.5f);
  Frames(*chara, 1);
  // One frame of 1/30 s out of 0.5 s is a fraction of about 0.067.
  EXPECT_NEAR(look->blendTween.current, kFrame / 0.5f, 1e-4f);
  const Vector3 first = look->solver->GetLookDirection();
  EXPECT_LT(std::atan2(first.x, first.z), 0.01f);
  EXPECT_FLOAT_EQ(look->solver->GetParam(), LookIKController::kFollowRate);
  // Fourteen frames make 0.467 s, still short of 0.5; three more make 0.567 s. The test steps over
  // frame 15, which would land on the end itself and leave the answer to rounding.
  Frames(*chara, 13);
  EXPECT_FALSE(look->blendTween.IsFinished());
  Frames(*chara, 3);
  EXPECT_TRUE(look->blendTween.IsFinished());
  const Vector3 halfway = look->solver->GetLookDirection();
  EXPECT_LT(std::atan2(halfway.x, halfway.z), 0.45f);  // the solver still lags behind
  // The tween has ended, but the solver closes the gap at its follow rate, so three more seconds
  // pass before the angle is compared closely.
  Frames(*chara, 90);
  const Vector3 settled = look->solver->GetLookDirection();
  EXPECT_NEAR(std::atan2(settled.x, settled.z), 0.5f, 5e-3f);
}

TEST_F(CharaIKTest, ATargetOnTheEyeGivesNoTarget) {
  auto chara = Make(1);
  LookIKController* look = Look(*chara);
  const Vector3 eye = look->solver->GetEyePosition();
  // From the eye to itself there is no direction to look in, so ComputeTarget reports failure
  // instead of a point.
  look->LookAtPosition(eye, 0.0f);
  Vector3 point;
  EXPECT_FALSE(look->ComputeTarget(kFrame, &point));
  look->LookAtPosition(eye + Vector3(0.0f, 0.0f, 2.0f), 0.0f);
  EXPECT_TRUE(look->ComputeTarget(kFrame, &point));
  // The target lies two units ahead and the point one: only the direction is kept, laid off one
  // unit from the eye.
  ExpectNear(point, eye + Vector3(0.0f, 0.0f, 1.0f), 1e-4f);
}

TEST_F(CharaIKTest, ResetAtOnceLeavesNoWeightNoFlagsAndNoAutomaticTarget) {
  auto chara = Make(1);
  auto other = Make(2);
  LookIKController* look = Look(*chara);
  look->LookAtAngles(0.2f, 0.4f, 0.0f);
  look->SetTwist(0.3f, 0.0f);
  // Set by hand, because the field's list is empty in this test and the automatic look has nobody
  // to find.
  look->autoTarget = other.get();
  look->flags |= LookIKController::kAuto2;
  Frames(*chara, 2);
  look->Reset(0.0f);
  EXPECT_EQ(look->flags, 0u);
  EXPECT_EQ(look->autoTarget, nullptr);
  EXPECT_EQ(look->solver->GetWeight().current, 0.0f);
  // A further frame shows that the weight stays at zero and does not start to climb again.
  Frames(*chara, 1);
  EXPECT_EQ(look->solver->GetWeight().current, 0.0f);
  EXPECT_FALSE(look->active);
}

TEST_F(CharaIKTest, ResetOverATimeTurnsBackThenClearsTheFlags) {
  auto chara = Make(1);
  LookIKController* look = Look(*chara);
  look->LookAtPosition(Vector3(2.0f, 1.6f, 2.0f), 0.0f);
  Frames(*chara, 3);
  look->Reset(0.2f);
  // The way back is itself a turn to angles: the position mode has been replaced, and the flag
  // remains until the turn is over.
  EXPECT_EQ(look->flags, LookIKController::kAngles);
  // Eight frames are 0.267 s, past the 0.2 s of the reset.
  Frames(*chara, 8);
  EXPECT_EQ(look->flags, 0u);
  // Only the goal of the weight is checked, not its current value.
  EXPECT_EQ(look->solver->GetWeight().target, 0.0f);
}

TEST_F(CharaIKTest, JointLimitsAreNegatedWhereAskedAndRestoredByNegativeValues) {
  auto chara = Make(1);
  LookIKController* look = Look(*chara);
  // Joints stand in the order of kLookInfo: 0 is "Spine2", 1 is "Head".
  vrx::LookIKSolver::Joint& head = look->solver->GetJoints()[1];
  // All four limits are given as positive sizes, pitch first and then yaw, each lower before
  // upper. The lower ones are stored negated, so 0.2 becomes -0.2.
  ASSERT_TRUE(look->SetJointLimits("Head", 0.2f, 0.3f, 0.4f, 0.5f));
  EXPECT_FLOAT_EQ(head.pitchLimits[0], -0.2f);
  EXPECT_FLOAT_EQ(head.pitchLimits[1], 0.3f);
  EXPECT_FLOAT_EQ(head.yawLimits[0], -0.4f);
  EXPECT_FLOAT_EQ(head.yawLimits[1], 0.5f);
  // A negative argument brings back the model's own limit for that side alone: the lower pitch
  // returns to -1.2 from kLookInfo, although the call before had set -0.2.
  ASSERT_TRUE(look->SetJointLimits("Head", -1.0f, 0.1f, -1.0f, -1.0f));
  EXPECT_FLOAT_EQ(head.pitchLimits[0], -1.2f);
  EXPECT_FLOAT_EQ(head.pitchLimits[1], 0.1f);
  ASSERT_TRUE(look->SetJointLimits("Head", -1.0f, -1.0f, -1.0f, -1.0f));
  EXPECT_FLOAT_EQ(head.pitchLimits[0], -1.2f);
  EXPECT_FLOAT_EQ(head.pitchLimits[1], 1.3f);
  EXPECT_FLOAT_EQ(head.yawLimits[0], -1.4f);
  EXPECT_FLOAT_EQ(head.yawLimits[1], 1.45f);
  // The beginning of a name is no match; the whole node name is needed.
  EXPECT_FALSE(look->SetJointLimits("Hea", 0.1f, 0.1f, 0.1f, 0.1f));
}

TEST_F(CharaIKTest, TheAutomaticLookIgnoresACharaBehindAndWithBitOneTakesOnlyThePlayer) {
  auto chara = Make(1);
  auto behind = Make(2);
  auto ahead = Make(2);
  auto player = Make(2);
  // Changed after Setup, so the player differs from the other two in its kind and place but not in
  // its model.
  player->kind = tenvo::chara::kCharaKindPlayer;
  // At a distance of 1 this is the nearest of the three, against about 2.02 and 2.52, so passing
  // it over can only be due to its being behind.
  Move(*behind, Vector3(0.0f, 0.0f, -1.0f));
  Move(*ahead, Vector3(0.3f, 0.0f, 2.0f));
  Move(*player, Vector3(-0.3f, 0.0f, 2.5f));
  // The looker is in the list too, as it would be in a field, and must not choose itself.
  field_.charas = {chara.get(), behind.get(), ahead.get(), player.get()};
  LookIKController* look = Look(*chara);
  look->flags = LookIKController::kAuto2;
  Frames(*chara, 1);
  EXPECT_EQ(look->autoTarget, ahead.get());
  EXPECT_TRUE(look->active);
  EXPECT_FALSE(field_.visitedUnlocked);
  EXPECT_EQ(field_.lockDepth, 0);

  // Without this the target already held could be kept, and the frame would not show a new choice.
  look->autoTarget = nullptr;
  look->flags = LookIKController::kAutoPlayerOnly;
  Frames(*chara, 1);
  // The player is farther away than `ahead`, so the flag and not the distance decides.
  EXPECT_EQ(look->autoTarget, player.get());

  // Disabled by battle: nothing is chosen.
  look->autoTarget = nullptr;
  look->flags = LookIKController::kAuto2 | LookIKController::kAutoDisabled;
  Frames(*chara, 1);
  EXPECT_EQ(look->autoTarget, nullptr);
}

TEST_F(CharaIKTest, TheAutomaticLookSwitchesToANearerCharaOnlyAfterThreeSeconds) {
  auto chara = Make(1);
  auto first = Make(2);
  auto nearer = Make(2);
  Move(*first, Vector3(0.0f, 0.0f, 2.5f));
  // Twenty units away it is out of reach, so the first choice can only be `first`.
  Move(*nearer, Vector3(0.0f, 0.0f, 20.0f));
  field_.charas = {first.get(), nearer.get()};
  LookIKController* look = Look(*chara);
  look->flags = LookIKController::kAuto4;
  Frames(*chara, 1);
  ASSERT_EQ(look->autoTarget, first.get());
  Move(*nearer, Vector3(0.2f, 0.0f, 1.0f));
  // Whole seconds keep the count easy: after 1, 2 and 3 s the old target still holds, and at 3.5 s
  // the nearer one takes over.
  for (int i = 0; i < 3; ++i) {
    chara->UpdateModelTransform(1.0f);
    EXPECT_EQ(look->autoTarget, first.get()) << i;
  }
  chara->UpdateModelTransform(0.5f);
  EXPECT_EQ(look->autoTarget, nearer.get());
  // Leaving the keep radius (r + 2) drops the target at once.
  Move(*nearer, Vector3(0.0f, 0.0f, 6.0f));
  chara->UpdateModelTransform(kFrame);
  // Dropping the target and choosing another happen in the same frame; `first`, still at 2.5, is
  // taken again without a new wait.
  EXPECT_EQ(look->autoTarget, first.get());
}

// The model jobs move every chara at once: a look solver aims where the others stood when the
// jobs started, never at a transform another job is writing.
TEST_F(CharaIKTest, TheAutomaticLookAimsAtTheSnapshotTakenBeforeTheModelJobs) {
  auto chara = Make(1);
  auto other = Make(2);
  Move(*other, Vector3(0.0f, 0.0f, 2.0f));
  field_.charas = {other.get()};
  LookIKController* look = Look(*chara);
  look->flags = LookIKController::kAuto2;
  // The order matters: snapshot, then move. The solver must aim at `before`, though the other
  // already stands half a unit further along x and z.
  LookIKController::TakeLookSnapshot(*other);
  const Vector3 before = LookIKController::GetLookPoint(*other);
  Move(*other, Vector3(0.5f, 0.0f, 2.5f));
  Frames(*chara, 1);
  ASSERT_EQ(look->autoTarget, other.get());
  ExpectNear(look->solver->GetTarget(), before, 1e-5f);
  LookIKController::TakeLookSnapshot(*other);
  Frames(*chara, 1);
  ExpectNear(look->solver->GetTarget(), LookIKController::GetLookPoint(*other), 1e-5f);
  // A fade-out seen in the snapshot rules the chara out until the next one.
  other->materialTweenA.current = 1.0f;
  LookIKController::TakeLookSnapshot(*other);
  // Put back before the frame runs, so that only the snapshot still knows of the fade.
  other->materialTweenA.current = 0.0f;
  Frames(*chara, 1);
  EXPECT_EQ(look->autoTarget, nullptr);
}

TEST_F(CharaIKTest, InAnEventATargetBehindIsLookedPastOnItsOwnSide) {
  auto chara = Make(1);
  auto target = Make(2);
  // The script group flag and the event mode are both set up here, before the target behind is
  // judged.
  chara->charaFlags |= Actor::kCharaFlagScriptGroup;
  field_.eventMode = 2;
  LookIKController* look = Look(*chara);
  const float sides[] = {1.0f, -1.0f};
  for (float side : sides) {
    // Three units behind and 0.4 to one side, almost straight back. The side is read from the sign
    // of x, and the look goes to (1, 0, 0) or (-1, 0, 0).
    Move(*target, Vector3(0.4f * side, 0.0f, -3.0f));
    // Clears the event direction left by the first side, so that the second has to earn the flag
    // again.
    look->flags = 0;
    look->LookAtActor(target.get(), 0.0f);
    Vector3 point;
    ASSERT_TRUE(look->ComputeTarget(kFrame, &point));
    EXPECT_NE(look->flags & LookIKController::kEventDirection, 0u);
    ExpectNear(look->eventDirection, Vector3(side, 0.0f, 0.0f), 2e-2f);
  }
}

TEST_F(CharaIKTest, ACharaDestroyedWhileAnotherLooksAtItIsForgotten) {
  auto chara = Make(1);
  auto target = Make(2);
  Move(*target, Vector3(0.0f, 0.0f, 2.0f));
  field_.charas = {target.get()};
  LookIKController* look = Look(*chara);
  look->LookAtActor(target.get(), 0.0f);
  Frames(*chara, 1);
  // Now both the explicit target and the automatic one point at the same chara, and the removal
  // has to clear both.
  look->flags |= LookIKController::kAuto2;
  Frames(*chara, 1);
  ASSERT_EQ(look->autoTarget, target.get());
  // Taken off the list before the notice, or the automatic look could find the chara again in a
  // later frame.
  field_.charas.clear();
  // The notice has to come while the target still exists; the object is destroyed only afterwards.
  chara->OnActorRemoved(target.get());
  target.reset();
  EXPECT_EQ(look->targetActor, nullptr);
  EXPECT_EQ(look->autoTarget, nullptr);
  EXPECT_EQ(look->flags & LookIKController::kActor, 0u);
  // These frames would read freed memory if the controller still held the pointer somewhere.
  Frames(*chara, 3);
}

TEST_F(CharaIKTest, CharaFlagsSetThePartyBitAndSwitchTheSpine) {
  auto chara = Make(1);
  LookIKController* look = chara->lookIK;
  ASSERT_NE(look, nullptr);
  vrx::LookIKSolver::Joint& spine = look->solver->GetJoints()[0];
  chara->SetCharaFlags(tenvo::chara::CharaFlags::kPartyMember | tenvo::chara::CharaFlags::kNoSpine2Look);
  EXPECT_NE(look->flags & LookIKController::kAutoPlayerOnly, 0u);
  EXPECT_TRUE(spine.disabled);
  // The call replaces the whole set of flags, so zero undoes both effects: the party bit and the
  // disabled spine joint.
  chara->SetCharaFlags(0);
  EXPECT_EQ(look->flags & LookIKController::kAutoPlayerOnly, 0u);
  EXPECT_FALSE(spine.disabled);
}

// ---- Feet ----------------------------------------------------------------------------------------

class CharaFootIKTest : public CharaIKTest {
 protected:
  FootIKController* Foot(Actor& chara) {
    // kLegInfo has two entries, yet there is one controller: the ankle and toe chain becomes its
    // tip solver.
    EXPECT_EQ(chara.footIKControllers.GetCount(), 1u);
    FootIKController* foot = chara.FindFootIKController("thigh");
    EXPECT_NE(foot, nullptr);
    EXPECT_NE(foot->tipSolver, nullptr);
    // The ground casts run in the chara's scene, so it has to be the one AddGround fills.
    chara.SetScene(&scene_);
    return foot;
  }
  // A vertical ray from 2 down to -2 at the x of the thigh, through the middle of the boxes the
  // tests place there.
  bool Cast(FootIKController* foot, vrx::collision::HitResult* hit) {
    return foot->RayCastGround(hit, Vector3(0.1f, 2.0f, 0.0f), Vector3(0.1f, -2.0f, 0.0f));
  }
};

TEST_F(CharaFootIKTest, OnlyGroundNoSteeperThanSixtyDegreesCounts) {
  auto chara = Make(3);
  FootIKController* foot = Foot(*chara);
  // The slopes of 59 and 61 degrees close in on the limit from both sides. The steep boxes are
  // truly under the ray: at 75 degrees the surface is met at -0.5 + 0.5 / cos 75, about 1.43,
  // below the ray's start at 2.
  const struct {
    float degrees;
    bool ground;
  } cases[] = {{0.0f, true}, {50.0f, true}, {59.0f, true}, {61.0f, false}, {75.0f, false}};
  for (const auto& c : cases) {
    // Takes away the box of the previous case, which the ray could otherwise hit first.
    scene_.Cleanup();
    AddGround(Vector3(0.1f, -0.5f, 0.0f), Vector3(6.0f, 1.0f, 6.0f), FootIKController::kFirstCastMask,
              vmath::Quat::RotationZ(c.degrees * vrx::kPi / 180.0f));
    vrx::collision::HitResult hit;
    EXPECT_EQ(Cast(foot, &hit), c.ground) << c.degrees;
  }
}

TEST_F(CharaFootIKTest, TheSecondCastWinsWhenItIsHalfAUnitNearerOrMore) {
  auto chara = Make(3);
  FootIKController* foot = Foot(*chara);
  // The first ground is at 0. A second at 0.5 is exactly half a unit nearer and wins, while 0.375
  // is nearer but not by enough. These values are exact in binary, so the case on the limit does
  // not hang on rounding.
  const struct {
    float secondTop;
    float expected;
  } cases[] = {{0.5f, 0.5f}, {0.75f, 0.75f}, {0.375f, 0.0f}, {-0.5f, 0.0f}};
  for (const auto& c : cases) {
    scene_.Cleanup();
    AddGround(Vector3(0.1f, -0.5f, 0.0f), Vector3(2.0f, 1.0f, 2.0f), FootIKController::kFirstCastMask);
    AddGround(Vector3(0.1f, c.secondTop - 0.5f, 0.0f), Vector3(2.0f, 1.0f, 2.0f), FootIKController::kSecondCastMask);
    vrx::collision::HitResult hit;
    ASSERT_TRUE(Cast(foot, &hit)) << c.secondTop;
    EXPECT_FLOAT_EQ(hit.position.y, c.expected) << c.secondTop;
  }
}

TEST_F(CharaFootIKTest, SubAndMenuCharasNeverProbe) {
  auto chara = Make(3);
  FootIKController* foot = Foot(*chara);
  AddGround(Vector3(0.1f, -0.5f, 0.0f), Vector3(2.0f, 1.0f, 2.0f), FootIKController::kFirstCastMask);
  vrx::collision::HitResult hit;
  // Shows that there is ground to be hit, so the failures below come from the kind alone.
  ASSERT_TRUE(Cast(foot, &hit));
  for (uint32_t kind : {tenvo::chara::kCharaKindSubChara, tenvo::chara::kCharaKindMenu}) {
    chara->kind = kind;
    EXPECT_FALSE(Cast(foot, &hit)) << kind;
  }
}

TEST_F(CharaFootIKTest, AFootIsRaisedOutOfTheGroundButAWalkingFootAboveItStays) {
  auto chara = Make(3);
  FootIKController* foot = Foot(*chara);
  // The leg's offsets add up to the rest height: 0.9 - 0.45 - 0.35 = 0.1. The raised targets are
  // the ground plus this value, for example 0.3 + 0.1 = 0.4.
  const float ankle = vrx::PositionOf(foot->legSolver->GetEndJoint()).y;
  ASSERT_NEAR(ankle, 0.1f, 1e-5f);
  const struct {
    float groundTop;
    int32_t moveMode;
    float moved;
    float targetY;
  } cases[] = {
      {0.3f, 0, 0.0f, 0.4f},    // sinking: raised to the ground plus the rest height
      {-0.2f, 0, 0.0f, 0.1f},   // above the ground: where the animation puts it
      {-0.2f, 1, 0.5f, 0.1f},   // walking in a fitted mode: still only raised
      {-0.2f, 1, 0.0f, -0.1f},  // standing in a fitted mode: set down on the ground
  };
  for (const auto& c : cases) {
    scene_.Cleanup();
    AddGround(Vector3(0.1f, c.groundTop - 1.0f, 0.0f), Vector3(4.0f, 2.0f, 4.0f), FootIKController::kFirstCastMask);
    // Mode and step length are set by hand and UpdateLeg is called directly. The last two cases
    // differ only in the length: 0.5 counts as walking, 0 as standing, where the target becomes
    // -0.2 + 0.1 = -0.1.
    chara->moveMode = c.moveMode;
    chara->frameMoveLength = c.moved;
    foot->UpdateLeg(kFrame, foot->legSolver);
    EXPECT_TRUE(foot->hasGroundPlane) << c.groundTop;
    EXPECT_NEAR(foot->legSolver->GetTarget().y, c.targetY, 1e-4f) << c.groundTop << " " << c.moveMode;
    EXPECT_NEAR(foot->groundHeight, c.groundTop, 1e-4f);
  }
}

TEST_F(CharaFootIKTest, CarriedCharasAndFlagEightGetNoGroundButAPinHolds) {
  auto chara = Make(3);
  FootIKController* foot = Foot(*chara);
  // The top lies at -0.7 + 1 = 0.3, which would raise the ankle to 0.4 for a chara that takes the
  // ground. A target of 0.1 thus proves that it was left out.
  AddGround(Vector3(0.1f, -0.7f, 0.0f), Vector3(4.0f, 2.0f, 4.0f), FootIKController::kFirstCastMask);
  const auto attached = [](Actor& c, bool on) { c.attachedToChara = on; };
  const auto noGround = [](Actor& c, bool on) {
    c.charaFlags = on ? tenvo::chara::CharaFlags::kNoGround : 0u;
  };
  // Destroyed before the chara, which is declared earlier, so the switch has to set
  // parentTransform back to null before the body ends.
  vrx::Transform riding;
  const auto ridingTransform = [&riding](Actor& c, bool on) { c.parentTransform = on ? &riding : nullptr; };
  const std::function<void(Actor&, bool)> switches[] = {attached, noGround, ridingTransform};
  for (const auto& set : switches) {
    // The pin check of the previous switch left the chara at x = 1; each switch starts from the
    // origin again.
    Move(*chara, Vector3(0.0f, 0.0f, 0.0f));
    set(*chara, true);
    foot->UpdateLeg(kFrame, foot->legSolver);
    EXPECT_FALSE(foot->hasGroundPlane);
    const Vector3 free = foot->legSolver->GetTarget();
    EXPECT_NEAR(free.y, 0.1f, 1e-4f);  // left where the animation puts it
    foot->SetPin(true, 0.0f, false);
    Move(*chara, Vector3(1.0f, 0.0f, 0.0f));
    foot->UpdateLeg(kFrame, foot->legSolver);
    // The chara has moved one unit, but the pinned target is still where the free foot was.
    ExpectNear(foot->legSolver->GetTarget(), free, 1e-5f);
    foot->SetPin(false, 0.0f, false);
    set(*chara, false);
  }
}

// ---- Arms ----------------------------------------------------------------------------------------

class CharaArmIKTest : public CharaIKTest {
 protected:
  ArmIKController* Arm(Actor& chara) {
    // The wrist and fingertip chain is the tip solver of this one controller, so looking it up by
    // its root "wrist" finds nothing.
    EXPECT_EQ(chara.armIKControllers.GetCount(), 1u);
    ArmIKController* arm = chara.FindArmIKController("shoulder");
    EXPECT_NE(arm, nullptr);
    EXPECT_NE(arm->tipSolver, nullptr);
    EXPECT_EQ(chara.FindArmIKController("wrist"), nullptr);
    // Both solvers get full weight at once, so that the first frame already moves the hand.
    arm->armSolver->SetWeight(1.0f, 0.0f, 0);
    arm->tipSolver->SetWeight(1.0f, 0.0f, 0);
    return arm;
  }
};

TEST_F(CharaArmIKTest, APinWithTimeZeroFreezesTheHandFromTheNextFrame) {
  auto chara = Make(4);
  ArmIKController* arm = Arm(*chara);
  Frames(*chara, 1);
  const Vector3 free = arm->armTarget;
  // With no mode set, the arm aims where the animation has the wrist, and the solve leaves it
  // there.
  ExpectNear(free, vrx::PositionOf(arm->armSolver->GetEndJoint()), 1e-5f);
  arm->SetPin(true, 0.0f, false);
  EXPECT_EQ(arm->flags, ArmIKController::kPinned);
  Move(*chara, Vector3(1.0f, 0.0f, 0.5f));
  Frames(*chara, 1);
  ExpectNear(arm->armSolver->GetTarget(), free, 1e-5f);
  // A local pin follows the chara instead.
  arm->SetPin(true, 0.0f, true);
  Move(*chara, Vector3(2.0f, 0.0f, 0.5f));
  Frames(*chara, 1);
  // The local pin starts from the frozen target and not from the animated wrist. The chara then
  // goes from x = 1 to 2, so the target becomes `free` plus one unit.
  ExpectNear(arm->armSolver->GetTarget(), free + Vector3(1.0f, 0.0f, 0.0f), 1e-4f);
}

TEST_F(CharaArmIKTest, ReleasingAPinEndsEveryMode) {
  auto chara = Make(4);
  ArmIKController* arm = Arm(*chara);
  // Assigned directly, so that modes are on together without the calls that would normally set
  // them one by one.
  arm->flags = ArmIKController::kOffset | ArmIKController::kFollowNode | ArmIKController::kReach |
               ArmIKController::kPole | ArmIKController::kPinned;
  arm->SetPin(false, 0.3f, false);
  EXPECT_EQ(arm->flags, 0u);
  // The flags go at once, but the tween only gets its goal here and needs the 0.3 s to fade the
  // pin out.
  EXPECT_EQ(arm->pinTween.target, 0.0f);
}

TEST_F(CharaArmIKTest, ReachPutsTheHandTipOnThePoint) {
  auto chara = Make(4);
  auto holder = Make(2);
  ArmIKController* arm = Arm(*chara);
  Move(*holder, Vector3(0.5f, -0.3f, 0.3f));
  vrx::DAGNode* node = holder->headNode;
  ASSERT_NE(node, nullptr);
  const Vector3 point = vrx::PositionOf(node);
  arm->targetNode = node;
  arm->targetOffset = Vector3(0.0f, 0.0f, 0.0f);
  arm->flags = ArmIKController::kReachAttach;
  // Four seconds, which gives the arm and tip solvers the time to settle on the point together.
  Frames(*chara, 120);
  ExpectNear(vrx::PositionOf(arm->tipSolver->GetEndJoint()), point, 2e-2f);
  // The fingertip is 0.1 beyond the wrist. With the tip on the point the wrist has to stay about
  // that far away, which shows that the tip and not the wrist was aimed.
  EXPECT_GT(vmath::Length(vrx::PositionOf(arm->armSolver->GetEndJoint()) - point), 0.08f);
}

TEST_F(CharaArmIKTest, LocalCoordinatesKeepTheAxesAskedFor) {
  auto chara = Make(4);
  ArmIKController* arm = Arm(*chara);
  Frames(*chara, 1);
  const Vector3 wrist = vrx::PositionOf(arm->armSolver->GetEndJoint());
  // The 9.0 is a decoy: with kKeepY the wrist's own height is used. The chara stands unturned at
  // the origin, so the local x and z are also the world's.
  arm->offset = Vector3(0.5f, 9.0f, 0.2f);
  arm->offsetTween.Set(1.0f);
  arm->flags = ArmIKController::kLocalCoordinates | ArmIKController::kKeepY;
  arm->UpdateArm(kFrame, arm->armSolver);
  ExpectNear(arm->armSolver->GetTarget(), Vector3(0.5f, wrist.y, 0.2f), 1e-4f);
  // The offset mode pushes by the offset turned with the chara.
  Move(*chara, Vector3(0.0f, 0.0f, 0.0f), vmath::Quat::RotationY(vrx::kPi * 0.5f));
  const Vector3 turned = vrx::PositionOf(arm->armSolver->GetEndJoint());
  arm->offset = Vector3(0.0f, 0.0f, 1.0f);
  arm->flags = ArmIKController::kOffset;
  arm->UpdateArm(kFrame, arm->armSolver);
  ExpectNear(arm->armSolver->GetTarget(), turned + Vector3(1.0f, 0.0f, 0.0f), 1e-4f);
}

TEST_F(CharaArmIKTest, AnArmLetsGoOfANodeWhoseModelIsReleased) {
  auto chara = Make(4);
  auto holder = Make(2);
  auto bystander = Make(4);
  field_.charas = {chara.get(), holder.get(), bystander.get()};
  ArmIKController* arm = Arm(*chara);
  ArmIKController* other = Arm(*bystander);
  Move(*holder, Vector3(0.5f, -0.3f, 0.3f));
  arm->targetNode = holder->headNode;
  arm->flags = ArmIKController::kFollowNode | ArmIKController::kOffset;
  // Aims into the model of `chara`, so that releasing the holder's model must leave this arm
  // alone.
  other->targetNode = chara->headNode;
  other->flags = ArmIKController::kReach;
  Frames(*chara, 2);
  // Has to run before the model is unloaded, while its nodes can still be told from others;
  // UnloadChara follows below.
  ArmIKController::ForgetNodesOfModel(holder->modelInstance->GetRoot(), holder.get());
  EXPECT_EQ(arm->targetNode, nullptr);
  // Only the mode that needs the node ends. The offset works without one and stays.
  EXPECT_EQ(arm->flags, ArmIKController::kOffset);
  EXPECT_EQ(other->targetNode, chara->headNode);  // a node of another model stays
  EXPECT_EQ(field_.lockDepth, 0);
  holder->UnloadChara(false);
  Frames(*chara, 2);

  // A chara destroyed while an arm aims at its model is forgotten the same way.
  bystander->OnActorRemoved(chara.get());
  EXPECT_EQ(other->targetNode, nullptr);
  // The list must not name a chara that is about to be destroyed, since the remaining arm runs two
  // more frames.
  field_.charas = {bystander.get()};
  chara.reset();
  Frames(*bystander, 2);
}

// ---- Commands -------------------------------------------------------------------------------------

class CharaIKCommandTest : public CharaIKTest {
 protected:
  // Runs `command 1 index` with the arguments (texts of the assembler) on a thread of the chara.
  void Run(Actor& chara, uint32_t index, const std::vector<std::string>& arguments) {
    std::string body;
    // Arguments are pushed last to first, so that the first ends on top of the stack. For
    // {"0xFFFE", "0.0"} the text is push 0.0, push 0xFFFE, the command with a count of 2, then
    // drop_values 2.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
    body += "  command 1 " + std::to_string(index) + " " + std::to_string(arguments.size()) + "\n";
    body += "  drop_values " + std::to_string(arguments.size()) + "\n  return\n";
    tools::script::ScriptAssembler assembler;
    std::string error;
    // An ASSERT in here leaves only Run and not the test that called it; the checks after the call
    // still run.
    ASSERT_TRUE(tools::script::AssembleText("function Main\n" + body, &assembler, &error)) << error;
    tools::script::ScriptImage image;
    ASSERT_TRUE(assembler.Build(&image, &error)) << error;
    images_.push_back(std::make_unique<std::vector<uint8_t>>(image.bytes));
    scripts_.push_back(std::make_unique<vrx::script::Script>());
    // The script is set up on a bare pointer into the image's bytes, so both are kept in members
    // for the rest of the test.
    ASSERT_TRUE(scripts_.back()->Setup(images_.back()->data(), static_cast<uint32_t>(images_.back()->size()), "cmd"));
    tenvo::script::Thread thread("test", &chara);
    thread.owner = &chara;
    thread.Call(scripts_.back().get(), 0, nullptr, 0);
    // Copied out now, because the thread ends with this function.
    lastScriptError_ = thread.GetLastScriptError();
  }
  // What the last run handed to the script-error hook.
  std::string lastScriptError_;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> images_;
  std::vector<std::unique_ptr<vrx::script::Script>> scripts_;
};

TEST_F(CharaIKCommandTest, LookCommandsConvertDegreesNegateYawAndRollAndCapLimits) {
  using tenvo::script::CommandChr;
  auto chara = Make(1);
  LookIKController* look = chara->lookIK;
  ASSERT_NE(look, nullptr);
  // 30 degrees aside and 10 down: the yaw negated, the pitch (down above 0) as given.
  Run(*chara, CommandChr::kLookAngle, {"0xFFFE", "30.0", "10.0", "0.0"});
  EXPECT_NE(look->flags & LookIKController::kAngles, 0u);
  EXPECT_FLOAT_EQ(look->yawOffset, -30.0f * vrx::kPi / 180.0f);
  EXPECT_FLOAT_EQ(look->pitchOffset, 10.0f * vrx::kPi / 180.0f);
  Run(*chara, CommandChr::kLookRoll, {"0xFFFE", "20.0", "0.0"});
  EXPECT_FLOAT_EQ(look->twistTween.current, -20.0f * vrx::kPi / 180.0f);
  Run(*chara, CommandChr::kSetLookLimit, {"0xFFFE", "\"Head\"", "120.0", "-1.0", "30.0", "45.0"});
  const vrx::LookIKSolver::Joint& head = look->solver->GetJoints()[1];
  // The 120 degrees are cut to 90 before the sign is turned. The -1.0 beside it is not converted
  // but restores the model's upper limit of 1.3.
  EXPECT_FLOAT_EQ(head.pitchLimits[0], -vrx::kPi / 2.0f);
  EXPECT_FLOAT_EQ(head.pitchLimits[1], 1.3f);
  EXPECT_FLOAT_EQ(head.yawLimits[0], -30.0f * vrx::kPi / 180.0f);
  EXPECT_FLOAT_EQ(head.yawLimits[1], 45.0f * vrx::kPi / 180.0f);
  // A weight of -1.0 is no real weight: both the controller and the solver end at 0.5.
  Run(*chara, CommandChr::kSetLookWeight, {"0xFFFE", "-1.0", "0.0"});
  EXPECT_FLOAT_EQ(look->weight, 0.5f);
  EXPECT_FLOAT_EQ(look->solver->GetWeight().current, 0.5f);
  EXPECT_FLOAT_EQ(look->solver->GetParam(), 1.0f);
  Run(*chara, CommandChr::kSetLookDistance, {"0xFFFE", "4.5"});
  EXPECT_FLOAT_EQ(look->autoRadius, 4.5f);
  Run(*chara, CommandChr::kSetLookJoint, {"0xFFFE", "\"Head\"", "1"});
  EXPECT_TRUE(look->solver->GetJoints()[1].disabled);
  Run(*chara, CommandChr::kLookReset, {"0xFFFE", "0.0"});
  EXPECT_EQ(look->flags, 0u);
  // A chara without a look controller ignores them.
  auto plain = Make(2);
  // There is nothing to compare; the two runs pass by not using the null controller.
  Run(*plain, CommandChr::kLookAngle, {"0xFFFE", "30.0", "10.0", "0.0"});
  Run(*plain, CommandChr::kSetLookLimit, {"0xFFFE", "\"Head\"", "10.0", "10.0", "10.0", "10.0"});
}

TEST_F(CharaIKCommandTest, ArmCommandsSetModesPinsAndNodesAndReportWhatIsMissing) {
  using tenvo::script::CommandChr;
  auto chara = Make(4);
  ArmIKController* arm = chara->FindArmIKController("shoulder");
  ASSERT_NE(arm, nullptr);
  // The mode 0x22 reaches the flags unchanged, and the 9.0 for y is stored as 0, because that axis
  // keeps the hand's own value.
  Run(*chara, CommandChr::kSetArmIKTarget, {"0xFFFE", "\"shoulder\"", "0.5", "9.0", "0.2", "0.0", "0x22"});
  EXPECT_EQ(arm->flags, 0x22u);
  ExpectNear(arm->offset, Vector3(0.5f, 0.0f, 0.2f), 1e-6f);
  EXPECT_FLOAT_EQ(arm->offsetTween.current, 1.0f);
  Run(*chara, CommandChr::kSetIKWeight, {"0xFFFE", "\"shoulder\"", "1.0", "0.0"});
  EXPECT_FLOAT_EQ(arm->armSolver->GetWeight().current, 1.0f);
  EXPECT_FLOAT_EQ(arm->tipSolver->GetWeight().current, 1.0f);
  // Pinning replaces the modes set above instead of adding to them.
  Run(*chara, CommandChr::kSetIKEnable, {"0xFFFE", "\"shoulder\"", "1", "0.0", "0"});
  EXPECT_EQ(arm->flags, ArmIKController::kPinned);
  EXPECT_FLOAT_EQ(arm->pinTween.current, 1.0f);
  // The closing 0xFFFE names the chara that runs the script, so the arm is bound to a node of its
  // own model.
  Run(*chara, CommandChr::kAttachArmIK, {"0xFFFE", "\"shoulder\"", "\"Head\"", "0.1", "0.0", "0.0", "0xFFFE"});
  EXPECT_EQ(arm->flags, ArmIKController::kFollowNode);
  EXPECT_EQ(arm->targetNode, chara->headNode);
  Run(*chara, CommandChr::kDetachArmIK, {"0xFFFE", "\"shoulder\""});
  EXPECT_EQ(arm->flags, 0u);
  EXPECT_EQ(arm->targetNode, nullptr);

  // Empties the log so that the search below finds only what this command wrote.
  capture_.Clear();
  Run(*chara, CommandChr::kAttachArmIK, {"0xFFFE", "\"shoulder\"", "\"nothere\"", "0.0", "0.0", "0.0", "0xFFFF"});
  EXPECT_EQ(arm->flags, 0u);
  EXPECT_NE(Log().find("IKアタッチノードが見つかりません(nothere)"), std::string::npos);
  // An unknown IK name goes to the script-error hook only.
  capture_.Clear();
  Run(*chara, CommandChr::kSetIKEnable, {"0xFFFE", "\"nope\"", "1", "0.0", "0"});
  EXPECT_EQ(lastScriptError_, "キャラのIKが見つかりません(chrid = 4, name = nope)");
  EXPECT_EQ(Log().find("キャラのIKが見つかりません"), std::string::npos);
}

// A name both a foot and an arm IK carry reaches the foot alone, through both commands that look
// for feet.
TEST_F(CharaIKCommandTest, ANameOfAFootAndAnArmReachesTheFoot) {
  using tenvo::script::CommandChr;
  auto chara = Make(5);
  FootIKController* foot = chara->FindFootIKController("thigh");
  ArmIKController* arm = chara->FindArmIKController("thigh");
  ASSERT_NE(foot, nullptr);
  ASSERT_NE(arm, nullptr);
  // Read before the commands, to show afterwards that neither of them touched the arm.
  const float armWeight = arm->armSolver->GetWeight().current;
  Run(*chara, CommandChr::kSetIKWeight, {"0xFFFE", "\"thigh\"", "0.25", "0.0"});
  EXPECT_FLOAT_EQ(foot->legSolver->GetWeight().current, 0.25f);
  EXPECT_FLOAT_EQ(foot->weight, 0.25f);
  EXPECT_FLOAT_EQ(arm->armSolver->GetWeight().current, armWeight);
  Run(*chara, CommandChr::kSetIKEnable, {"0xFFFE", "\"thigh\"", "1", "2.0", "0"});
  EXPECT_FLOAT_EQ(foot->pinTween.current, 1.0f);
  EXPECT_EQ(arm->flags, 0u);
}

// The hand reaches for a node of an attach object's model; a missing node is logged and leaves
// the arm unbound, a missing object changes nothing.
TEST_F(CharaIKCommandTest, AnArmReachesForANodeOfAnAttachObject) {
  using tenvo::script::CommandChr;
  auto chara = Make(4);
  ArmIKController* arm = chara->FindArmIKController("shoulder");
  ASSERT_NE(arm, nullptr);
  const tenvo::chara::AttachObject* prop = chara->LoadAttachObject(2, "prop", false);
  ASSERT_NE(prop, nullptr);
  ASSERT_NE(prop->modelInstance, nullptr);
  // The first 2 is the number the prop was loaded under; the last three arguments are the offset
  // from the node.
  Run(*chara, CommandChr::kAttachArmIKToObject, {"0xFFFE", "\"shoulder\"", "2", "\"grip\"", "0.1", "0.2", "0.3"});
  EXPECT_EQ(arm->flags, ArmIKController::kReachAttach);
  EXPECT_EQ(arm->targetNode, prop->modelInstance->GetRoot()->Find("grip"));
  ExpectNear(arm->targetOffset, Vector3(0.1f, 0.2f, 0.3f), 1e-6f);
  // No object was loaded under 9, so the binding to the grip stays as it was.
  Run(*chara, CommandChr::kAttachArmIKToObject, {"0xFFFE", "\"shoulder\"", "9", "\"grip\"", "0.0", "0.0", "0.0"});
  EXPECT_EQ(arm->flags, ArmIKController::kReachAttach);
  capture_.Clear();
  Run(*chara, CommandChr::kAttachArmIKToObject, {"0xFFFE", "\"shoulder\"", "2", "\"nothere\"", "0.0", "0.0", "0.0"});
  EXPECT_EQ(arm->flags, 0u);
  EXPECT_EQ(arm->targetNode, nullptr);
  EXPECT_NE(Log().find("IKアタッチノードが見つかりません(nothere)"), std::string::npos);
}

TEST_F(CharaIKCommandTest, AFootAnswersItsNameFirstAndItsPinHoldsAtOnce) {
  using tenvo::script::CommandChr;
  auto chara = Make(3);
  FootIKController* foot = chara->FindFootIKController("thigh");
  ASSERT_NE(foot, nullptr);
  // The time of 2.0 is not used for setting the pin: it holds fully at once. Releasing it below
  // does take the two seconds.
  Run(*chara, CommandChr::kSetIKEnable, {"0xFFFE", "\"thigh\"", "1", "2.0", "0"});
  EXPECT_FLOAT_EQ(foot->pinTween.current, 1.0f);
  Run(*chara, CommandChr::kSetIKEnable, {"0xFFFE", "\"thigh\"", "0", "2.0", "0"});
  EXPECT_FLOAT_EQ(foot->pinTween.target, 0.0f);
  EXPECT_FLOAT_EQ(foot->pinTween.duration, 2.0f);
}

}  // namespace
}  // namespace chara_ik_test
