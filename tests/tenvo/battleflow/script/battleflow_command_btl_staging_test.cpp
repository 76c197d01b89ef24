// The battle commands that stage S-crafts: the scene suspension and its resumption, the S-craft
// scene load with a scene left from before and a name too long, the space entered and left,
// actors added, the craft position, the scene colour, and the camera turned, moved to a node and
// swung to the freest angle; with the angle choice's order checked on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/field/battleflow_field_battle.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "battleflow/turn/battleflow_scraft_space.h"
#include "camera/camera_controller.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_value.h"
#include "core/math/vrx_transform.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_thread.h"
#include "support/output_capture.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"

namespace battleflow_command_btl_staging_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::SCraftSpace;
using tenvo::battle::SCraftSpaceScene;
using tenvo::script::CommandBtl;
using tenvo::script::StagingAngleCandidate;

constexpr float kPi = 3.14159265f;

// The space's stand-in scenes are bytes of g_scenes; the calls it made, in order.
char g_scenes[8];
int g_loads = 0;
int g_stageMoves = 0;
// Tests compare the whole vector, so an unexpected extra call fails them just as a missing or
// misplaced one does.
std::vector<std::string> g_calls;
// The log as it stood when the space released a scene.
const test::OutputCapture* g_capture = nullptr;
// Each release overwrites this, so it holds the output as it stood at the latest release. That is
// how a test can tell that a message came before the release and not after it.
std::string g_logAtRelease;

// The pointer serves as an identity alone: no Scene lives at that byte, and the link functions
// below never read through it.
tenvo::fieldmap::Scene* SceneAt(int i) { return reinterpret_cast<tenvo::fieldmap::Scene*>(&g_scenes[i]); }

// The lambdas capture nothing and keep their state in the globals above, so one constant link can
// serve every test while SetUp resets what it recorded.
tenvo::battle::SCraftSpaceLink MakeSpaceLink() {
  tenvo::battle::SCraftSpaceLink link;
  link.loadScene = [](const char* path, SCraftSpaceScene* out) {
    g_calls.push_back(std::string("load ") + path);
    // The post-increment hands out byte 0 for the first load and byte 7 for the eighth; the ninth
    // wraps round to byte 0 again.
    out->scene = SceneAt(g_loads++ % 8);
    return true;
  };
  link.releaseScene = [](SCraftSpaceScene&, vrx::Actor* const*, uint32_t) {
    g_calls.push_back("release");
    // There is no null check here, so SetUp must have pointed g_capture at the fixture's capture
    // before a scene can be released.
    g_logAtRelease = g_capture->StandardOutput();
  };
  link.addActor = [](tenvo::fieldmap::Scene*, vrx::Actor*) { g_calls.push_back("add actor"); };
  link.showSpace = [](tenvo::fieldmap::Scene*, tenvo::fieldmap::Scene*) { g_calls.push_back("show space"); };
  link.showField = [](tenvo::fieldmap::Scene*) { g_calls.push_back("show field"); };
  return link;
}
// Installed by address, so it lives at namespace scope and outlasts each test's space.
const tenvo::battle::SCraftSpaceLink kSpaceLink = MakeSpaceLink();

tenvo::battle::FieldBattleLink MakeFieldLink() {
  tenvo::battle::FieldBattleLink link;
  // The x of 10 is the number the craft position test later finds in turnAreaCenter.
  link.battleStagePoint = [](vmath::Vector3* out) {
    *out = vmath::Vector3(10.0f, 0.0f, 0.0f);
    return true;
  };
  link.moveToStagePoint = [](tenvo::battle::Manager&) { ++g_stageMoves; };
  return link;
}
const tenvo::battle::FieldBattleLink kFieldLink = MakeFieldLink();

class CommandBtlStagingTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    // The recorders are globals and outlive the fixture object, so what the previous test left in
    // them is wiped here.
    g_loads = 0;
    g_stageMoves = 0;
    g_calls.clear();
    g_capture = &capture_;
    g_logAtRelease.clear();
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    tenvo::battle::InstallSCraftSpaceLink(&kSpaceLink);
    space_ = std::make_unique<SCraftSpace>();
    // The battle manager gets a plain pointer; space_ keeps the ownership, and TearDown clears
    // this pointer before the space goes.
    battles_.scraftSpace = space_.get();
    tenvo::camera::Manager::SetInstance(&cameras_);
    // Two separate sets of camera data are in play: the current view in slot 0 works on viewData_,
    // the field's own camera on fieldData_. Which one a test reads shows which camera the command
    // moved.
    view_.data = &viewData_;
    cameras_.controllers[0] = &view_;
    cameras_.currentSlot = 0;
    field_->fieldCamera.data = &fieldData_;
  }
  void TearDown() override {
    threads_.clear();
    field_->charas.RemoveAll();
    // The managers hold plain pointers to members of this fixture, so they are detached before
    // those members are destroyed.
    field_->fieldCamera.data = nullptr;
    cameras_.controllers[0] = nullptr;
    tenvo::camera::Manager::SetInstance(nullptr);
    battles_.scraftSpace = nullptr;
    space_.reset();
    tenvo::battle::InstallSCraftSpaceLink(nullptr);
    tenvo::battle::InstallFieldBattleLink(nullptr);
    // The actors point at models that models_ owns. The pointers are cleared first, or the actors
    // would be left with dangling ones for the base TearDown.
    for (auto& [actor, model] : models_) actor->modelInstance = nullptr;
    models_.clear();
    ActionFixture::TearDown();
  }
  // The chara is also put in the field's list. Kinds other than kMonster are named "Hero", a name
  // the missing node's error message repeats.
  Chara* MakeListed(uint32_t chrId, uint32_t kind) {
    Chara* chara = MakeActing(chrId, kind == kMonster ? "Mob" : "Hero", kind);
    field_->charas.PushBack(chara->actor);
    return chara;
  }
  // The chara's model: an empty instance whose bounds are `height` tall.
  void GiveHeight(Chara* chara, float height) {
    auto model = std::make_unique<vrx::ModelInstance>(nullptr, 0u);
    model->boundsMin = vmath::Vector3(-0.5f, 0.0f, -0.5f);
    model->boundsMax = vmath::Vector3(0.5f, height, 0.5f);
    // The actor borrows the model. Moving the unique_ptr into models_ on the next line leaves the
    // instance at the same address, so this pointer stays good.
    chara->actor->modelInstance = model.get();
    models_.emplace_back(chara->actor, std::move(model));
  }
  // Wraps one command in a function "Main" and runs it at once on a new thread, so its effects can
  // be checked straight after the call. The returned pointer stays valid until TearDown clears
  // threads_, since growth of the vector moves the unique_ptrs and not the threads.
  tenvo::script::Thread* Run(uint32_t index, const std::vector<std::string>& arguments,
                             tenvo::chara::Actor* owner = nullptr) {
    vrx::script::Script* script = AssembleScript(
        battleflow_test::Function("Main", "  line 42\n" + battleflow_test::Command(index, arguments)));
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test", owner));
    // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(threads_.back()->Call(script, 0, nullptr, 0));
    return threads_.back().get();
  }
  // The heading of the rotated +z axis, from atan2(x, z): the identity gives 0, and a forward of
  // (1, 0, 0) gives pi/2.
  static float Yaw(const vmath::Quat& q) {
    const vmath::Vector3 forward = vmath::Rotate(q, vmath::Vector3::ZAxis());
    return std::atan2(forward.x, forward.z);
  }

  std::unique_ptr<SCraftSpace> space_;
  tenvo::camera::Manager cameras_;
  tenvo::camera::Controller view_;
  tenvo::camera::CameraData viewData_;
  tenvo::camera::CameraData fieldData_;
  // Each model is kept with its actor so that TearDown knows whose pointer to clear.
  std::vector<std::pair<tenvo::chara::Actor*, std::unique_ptr<vrx::ModelInstance>>> models_;
  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

TEST_F(CommandBtlStagingTest, TheSuspensionHidesAndTheResumptionShowsAndOnlyTheFlagsDoMore) {
  MakeListed(1, kParty);
  field_->charas.PushBack(MakeActor(300, "Hero", tenvo::chara::kCharaKindNpc));
  // The HUD starts fully shown, so a suspension that hides it is seen as the target falling from 1
  // to 0.
  hud_.fades[0].Set(1.0f);
  Run(CommandBtl::kSuspendScene, {"1", "0"});
  // With flags of 0 the suspension takes no snapshot, sets no scene bit and leaves the HUD's
  // target at 1.
  EXPECT_TRUE(battles_.flagSnapshot.IsEmpty());
  EXPECT_EQ(battles_.stagingFlags & 1u, 0u);
  EXPECT_FLOAT_EQ(hud_.fades[0].target, 1.0f);
  Run(CommandBtl::kResumeScene, {"1", "0"});
  EXPECT_EQ(battles_.stagingFlags & 1u, 0u);

  viewData_.distance.Set(7.0f);
  // 7 sets the three lowest flag bits together: the snapshot is taken, the scene bit is set and
  // the HUD fades towards 0.
  Run(CommandBtl::kSuspendScene, {"1", "7"});
  EXPECT_FALSE(battles_.flagSnapshot.IsEmpty());
  EXPECT_NE(battles_.stagingFlags & 1u, 0u);
  EXPECT_FLOAT_EQ(hud_.fades[0].target, 0.0f);
  // The resumption wants a battle chara for its first argument.
  Run(CommandBtl::kResumeScene, {"55", "7"});
  // No chara has the id 55, so the scene bit set by the suspension is still there.
  EXPECT_NE(battles_.stagingFlags & 1u, 0u);
  // During a running brave attack the scene bit clears and the HUD is left as it is.
  brave_.active = true;
  Run(CommandBtl::kResumeScene, {"1", "4"});
  EXPECT_EQ(battles_.stagingFlags & 1u, 0u);
  EXPECT_FLOAT_EQ(hud_.fades[0].target, 0.0f);
  brave_.active = false;
}

TEST_F(CommandBtlStagingTest, ASceneLeftFromBeforeIsReleasedBeforeTheNewOneLoadsAndALongNameLoadsNothing) {
  Run(CommandBtl::kLoadScraftScene, {"\"btl_s01.json\""});
  // The rest of the test needs a scene standing in the space, so it stops here if the first load
  // failed.
  ASSERT_TRUE(space_->extraSpace.IsLoaded());
  g_calls.clear();
  capture_.Clear();
  Run(CommandBtl::kLoadScraftScene, {"\"btl_s02.json\""});
  // The order matters: the old scene goes first, then the new one loads from its name with
  // "scene/" put in front.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"release", "load scene/btl_s02.json"}));
  EXPECT_STREQ(space_->extraName.CStr(), "btl_s02.json");
  // The left scene is told of before it goes (its release's own progress lines are level 0,
  // which the log drops).
  const std::string left = "エラー：前回のＳクラ用シーンが残っています";
  EXPECT_NE(g_logAtRelease.find(left), std::string::npos) << Log();
  const std::string out = capture_.StandardOutput();
  // Equal first and last positions mean one occurrence. They would also be equal if the text were
  // absent, which the check on the log at the release rules out.
  EXPECT_EQ(out.find(left), out.rfind(left)) << "told once";

  g_calls.clear();
  capture_.Clear();
  Run(CommandBtl::kLoadScraftScene, {"\"" + std::string(40, 'a') + "\""});
  EXPECT_NE(Log().find("StaticString length over!!"), std::string::npos) << Log();
  // The name of 40 letters is refused before the standing scene is touched: there is neither a
  // load nor a release.
  EXPECT_TRUE(g_calls.empty());
  EXPECT_STREQ(space_->extraName.CStr(), "btl_s02.json");
  // The longest name that fits loads.
  space_->ReleaseExtraSpace();
  // Drops the "release" that emptying the space has just recorded, so the load stands alone in the
  // comparison.
  g_calls.clear();
  // 25 letters and the 6 of "scene/" make a path of 31 characters.
  Run(CommandBtl::kLoadScraftScene, {"\"" + std::string(25, 'b') + "\""});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"load scene/" + std::string(25, 'b')}));
}

TEST_F(CommandBtlStagingTest, TheSpaceIsEnteredOnceTakesActorsOnceAndIsLeft) {
  Chara* chara = MakeListed(1, kParty);
  Run(CommandBtl::kLoadScraftScene, {"\"btl_s01.json\""});
  Run(CommandBtl::kScraftSpace, {"1"});
  EXPECT_TRUE(space_->IsActive());
  EXPECT_EQ(space_->stateMachine.GetRequestedState(), SCraftSpace::kStateEntered);
  // Forgets the load and the first entry, so that what follows is measured alone.
  g_calls.clear();
  Run(CommandBtl::kScraftSpace, {"1"});
  Run(CommandBtl::kAddScraftActor, {"1"});
  Run(CommandBtl::kAddScraftActor, {"1"});
  Run(CommandBtl::kAddScraftActor, {"55"});
  // One entry for four commands: entering again, adding the same actor again and naming the
  // unknown id 55 all record nothing.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"add actor"}));
  ASSERT_EQ(space_->movedActors.GetCount(), 1u);
  EXPECT_EQ(space_->movedActors[0], chara->actor);
  // A string argument leaves the space, as the number 0 does in the option flag test.
  Run(CommandBtl::kScraftSpace, {"\"leave\""});
  EXPECT_FALSE(space_->IsActive());
  EXPECT_TRUE(space_->movedActors.IsEmpty());
}

// With the space's option flag, entering turns the scene renderer's S-craft switch off and
// leaving turns it on; without it the switch stays on.
TEST_F(CommandBtlStagingTest, TheOptionFlagTurnsTheSceneSwitchOffWhileTheSpaceIsEntered) {
  // The second pass relies on the first having left the space, as the fixture's one space serves
  // both. No scene is loaded here, and the space can be entered all the same.
  for (const uint8_t option : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(option));
    space_->optionFlag = option;
    Run(CommandBtl::kScraftSpace, {"1"});
    ASSERT_TRUE(space_->IsActive());
    // Option 1 expects the switch to be false, option 0 expects it to be true.
    EXPECT_EQ(field_->sceneRenderer.scraftSceneSwitch, option == 0);
    Run(CommandBtl::kScraftSpace, {"0"});
    EXPECT_FALSE(space_->IsActive());
    EXPECT_TRUE(field_->sceneRenderer.scraftSceneSwitch);
  }
}

TEST_F(CommandBtlStagingTest, TheCraftPositionIsTakenOnceAndLeft) {
  // Installed by this test and not by SetUp; TearDown removes it.
  tenvo::battle::InstallFieldBattleLink(&kFieldLink);
  // A command's result comes back in the thread's register 0.
  EXPECT_EQ(vrx::script::Value(Run(CommandBtl::kIsCraftPos, {})->GetRegister(0)).GetInt(), 0);
  Run(CommandBtl::kEnterCraftPos, {});
  Run(CommandBtl::kEnterCraftPos, {});
  // Two entries but one move: the second finds the position already taken.
  EXPECT_EQ(g_stageMoves, 1);
  EXPECT_EQ(vrx::script::Value(Run(CommandBtl::kIsCraftPos, {})->GetRegister(0)).GetInt(), 1);
  EXPECT_FLOAT_EQ(battles_.turnAreaCenter.x, 10.0f);
  Run(CommandBtl::kLeaveCraftPos, {});
  EXPECT_EQ(vrx::script::Value(Run(CommandBtl::kIsCraftPos, {})->GetRegister(0)).GetInt(), 0);
}

TEST_F(CommandBtlStagingTest, TheSceneColourTweensFromWhereItStands) {
  field_->sceneRenderer.sceneColor.Set(vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f));
  Run(CommandBtl::kTweenSceneColor, {"0.5", "0.25", "0.0", "1.0", "2.0", "3"});
  // A reference, so the checks after the second command see the new tween.
  const auto& color = field_->sceneRenderer.sceneColor;
  EXPECT_FLOAT_EQ(color.target.x, 0.5f);
  EXPECT_FLOAT_EQ(color.target.y, 0.25f);
  // The start is the colour that stood before the command, not the one asked for.
  EXPECT_FLOAT_EQ(color.start.x, 1.0f);
  EXPECT_FLOAT_EQ(color.duration, 2.0f);
  EXPECT_EQ(color.easing, 3);
  Run(CommandBtl::kTweenSceneColor, {"0.1", "0.1", "0.1", "1.0", "0.0", "-1"});
  // A duration of 0 puts the colour in place at once, and an easing of -1 keeps the 3 set by the
  // previous tween.
  EXPECT_FLOAT_EQ(color.current.x, 0.1f);
  EXPECT_EQ(color.easing, 3);
}

TEST_F(CommandBtlStagingTest, TheCameraTurnsByTheAngleToTheTargetAndTheOtherWayWhenNegated) {
  MakeListed(1, kParty);
  Chara* target = MakeListed(100, kMonster);
  // From the origin, (3, 0, 3) lies at atan2(3, 3), an eighth of a turn.
  target->actor->GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 3.0f);
  Run(CommandBtl::kTurnCamera, {"1", "100", "1.0", "0", "0"});
  const float turned = view_.yawAngle.target;
  // The sign is left open here; the negated run below must give the exact opposite of whatever
  // came out.
  EXPECT_NEAR(std::fabs(turned), kPi / 4.0f, 1e-4f);
  // Brings the view back to its first heading, so both turns are measured from the same place.
  viewData_.yaw.Set(vmath::Quat::Identity());
  Run(CommandBtl::kTurnCamera, {"1", "100", "1.0", "0", "1"});
  EXPECT_NEAR(view_.yawAngle.target, -turned, 1e-4f);
  EXPECT_FLOAT_EQ(view_.yawAngle.duration, 1.0f);
}

TEST_F(CommandBtlStagingTest, AMissingNodeMovesTheCameraFromTheOriginAndIsOnlyReported) {
  Chara* chara = MakeListed(1, kParty);
  chara->actor->GetTransform()->position = vmath::Vector3(5.0f, 0.0f, 5.0f);
  capture_.Clear();
  tenvo::script::Thread* thread = Run(CommandBtl::kCameraToNode, {"1", "\"Head\"", "0.0", "1.0", "2.0", "0.0", "0"});
  EXPECT_STREQ(thread->GetLastScriptError(), "script: ノードが見つかりません (Hero: Head)");
  // The message goes to the thread's script error and leaves the log empty.
  EXPECT_EQ(Log(), "");
  // The look-at is the bare offset (0, 1, 2): had the chara's place been used, x would be 5 and z
  // 7.
  EXPECT_FLOAT_EQ(viewData_.lookAt.current.x, 0.0f);
  EXPECT_FLOAT_EQ(viewData_.lookAt.current.y, 1.0f);
  EXPECT_FLOAT_EQ(viewData_.lookAt.current.z, 2.0f);
  // Without a node name the chara's own place, turned with it.
  Run(CommandBtl::kCameraToNode, {"1", "\"\"", "0.0", "1.0", "0.0", "0.0", "0"});
  // The chara's x of 5 plus an offset of 0; the y below is 0 plus 1.
  EXPECT_FLOAT_EQ(viewData_.lookAt.current.x, 5.0f);
  EXPECT_FLOAT_EQ(viewData_.lookAt.current.y, 1.0f);
}

TEST_F(CommandBtlStagingTest, ATallAttackerNeverTakesTheNarrowTurns) {
  Chara* small = MakeListed(1, kParty);
  Chara* target = MakeListed(100, kMonster);
  target->actor->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 3.0f);
  small->targets.Add(tenvo::battle::TargetEntry{target});
  // The view looks along +z, as the chara faces: the narrow turns face it best.
  viewData_.eye.Set(vmath::Vector3(0.0f, 0.0f, -5.0f));
  viewData_.lookAt.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  Run(CommandBtl::kChooseCameraAngle, {"1", "0.5"});
  // The view's eye and look-at come from viewData_, while the chosen angle is written to the field
  // camera's data.
  EXPECT_NEAR(Yaw(fieldData_.yaw.target), kPi / 4.0f, 1e-4f);
  // 0.17453292 radians is 10 degrees; the negative y means the camera's forward tips downwards.
  EXPECT_NEAR(vmath::Rotate(fieldData_.pitch.target, vmath::Vector3::ZAxis()).y, -std::sin(0.17453292f), 1e-4f);
  GiveHeight(small, 3.0f);
  Run(CommandBtl::kChooseCameraAngle, {"1", "0.5"});
  const float yaw = Yaw(fieldData_.yaw.target);
  // The bound is about 0.885 radians, so the 45 degree turn chosen before the chara grew cannot
  // pass.
  EXPECT_GT(std::fabs(yaw), kPi / 4.0f + 0.1f);
  // Without a target nothing turns.
  fieldData_.yaw.Set(vmath::Quat::Identity());
  small->targets.Clear();
  Run(CommandBtl::kChooseCameraAngle, {"1", "0.5"});
  // The yaw was set back to the identity just above, so 0 shows that the command left it alone.
  EXPECT_NEAR(Yaw(fieldData_.yaw.target), 0.0f, 1e-6f);
}

// Each row is an offset, a free distance and a score, and the offset serves as the row's name in
// the checks.
TEST(StagingAngleOrderTest, TheCandidatesOrderTheSameWayEveryRun) {
  // Facing candidates first by free distance, then the rest by score; ties keep the tried order.
  const std::vector<StagingAngleCandidate> tried = {
      {0.1f, 5.0f, -0.5f}, {0.2f, 9.0f, 0.2f}, {0.3f, 2.0f, 0.9f}, {0.4f, 9.0f, -0.1f},
      {0.5f, 7.0f, 0.0f},  {0.6f, 1.0f, -0.1f},
  };
  // A strict weak order: irreflexive and transitive over the table (checked in full).
  for (const auto& a : tried) {
    // std::stable_sort requires this of its comparison; a candidate placed before itself would
    // make the sort undefined.
    EXPECT_FALSE(StagingAngleCandidate::ComesBefore(a, a));
    for (const auto& b : tried) {
      for (const auto& c : tried) {
        if (StagingAngleCandidate::ComesBefore(a, b) && StagingAngleCandidate::ComesBefore(b, c)) {
          EXPECT_TRUE(StagingAngleCandidate::ComesBefore(a, c));
        }
      }
    }
  }
  // Sorted from every rotation of the tried order, the order is the same but for the two equal
  // candidates, which stay in the order they came.
  for (size_t run = 0; run < tried.size(); ++run) {
    std::vector<StagingAngleCandidate> sorted = tried;
    // Run 0 keeps the tried order. In runs 4 and 5 the candidate 0.6 comes ahead of 0.4, so the
    // tie is met from both sides.
    std::rotate(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(run), sorted.end());
    std::stable_sort(sorted.begin(), sorted.end(), StagingAngleCandidate::ComesBefore);
    std::vector<float> offsets;
    for (const auto& c : sorted) offsets.push_back(c.offset);
    // Exact comparison is fine, as the offsets are copied and never computed.
    EXPECT_EQ(offsets[0], 0.2f);
    // A score of 0.0 still counts as facing: 0.5 with a free distance of 7 comes ahead of 0.3 with
    // 2, though 0.3 has the better score.
    EXPECT_EQ(offsets[1], 0.5f);
    EXPECT_EQ(offsets[2], 0.3f);
    // 0.4 and 0.6 share the score -0.1, and their free distances of 9 and 1 do not part them, so
    // either may come first.
    EXPECT_EQ(std::min(offsets[3], offsets[4]), 0.4f);
    EXPECT_EQ(std::max(offsets[3], offsets[4]), 0.6f);
    // The lowest score, -0.5, comes last in spite of a free distance of 5, more than the 2 of a
    // facing candidate.
    EXPECT_EQ(offsets[5], 0.1f);
  }
}

}  // namespace
}  // namespace battleflow_command_btl_staging_test
