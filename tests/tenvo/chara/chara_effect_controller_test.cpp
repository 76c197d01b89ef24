// The effect controller: load slots addressed by effect ids, plays under keys, the deferred
// release, the three kinds of movement, the play speed and the finished test, over a real effect
// manager with effect files on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/math/vrx_math.h"
#include "chara/model/chara_effect_controller.h"
#include "vrx/core/file/file_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tools/tool_text.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace chara_effect_controller_test {
namespace {

using tenvo::EffectController;
using vrx::vfx::Manager;

// Runs the effect controller against a live effect manager: a test loads data into a slot, plays
// it under a key, adjusts the instance it finds there and steps Update to see what reaches the
// effect. The fixture writes the effect files, starts the manager, publishes it as the global
// instance and installs a link that points at the speed variables below, so a test changes the
// application's speed by assigning to them. The two plain effects bring no emitters, so their
// instances count as finished at the next Update unless a stub emitter is put in their active
// list.
const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};

// The link holds the addresses of these three and they are read at Update, long after SetUp has
// returned, so they need static lifetime. SetUp resets them because a test that changes them would
// otherwise pass its speed on to the next.
uint32_t gSpeedFlags = 0;
float gSpeedA = 1.0f;
float gSpeedB = 1.0f;

// Controllers are locals of the test bodies, so they are destroyed before TearDown, while the
// manager and the link are still installed.
class EffectControllerTest : public file_test::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    // LoadEffect takes the bare name, such as fire, and finds vfx/fire.vfx, so both files have to
    // be on disk before a test loads them.
    for (const char* path : {"vfx/fire.vfx", "vfx/smoke.vfx"}) {
      std::string error;
      ASSERT_TRUE(tools::WriteVfx(path, tools::kEmptyVfx, &error)) << error;
    }
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 1;
    param.capacities[Manager::kCapacityInstances] = 8;
    // The range for automatic ids lies far above the data ids used in these tests, the largest
    // being 5242, so the two cannot overlap.
    param.capacities[Manager::kCapacityAutoIdFirst] = 1000000;
    param.capacities[Manager::kCapacityAutoIdLast] = 1000100;
    ASSERT_TRUE(manager_.Initialize(param));
    Manager::SetInstance(&manager_);
    gSpeedFlags = 0;
    gSpeedA = gSpeedB = 1.0f;
    tenvo::EffectLink link;
    link.speedFlags = &gSpeedFlags;
    link.speedFactors[0] = &gSpeedA;
    link.speedFactors[1] = &gSpeedB;
    EffectController::InstallLink(&link);
  }
  void TearDown() override {
    // The global manager pointer leads into this fixture, so it is cleared here, before the member
    // it points to is destroyed.
    EffectController::InstallLink(nullptr);
    Manager::SetInstance(nullptr);
    FileFixture::TearDown();
  }

  // An effect that stays alive while it has this emitter.
  EffectController::Instance* Alive(EffectController& controller, int32_t key) {
    // One stub emitter serves all instances, since a list holds just its address. Clearing one
    // instance's list leaves the others alone, which is how a test ends effects one at a time. An
    // unknown key gives null and adds nothing.
    EffectController::Instance* instance = controller.FindInstance(key);
    if (instance != nullptr) instance->effect->activeEmitters.PushBack(&emitter_);
    return instance;
  }

  Manager manager_;
  vrx::vfx::EmitterInstance emitter_;
};

// A tolerance of 0 asks for exact equality; it is used where values are only copied or added
// without rounding.
void ExpectNear(const vmath::Vector3& actual, const vmath::Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A hit effect's field-attack record rides in the instance's user data, a block of the manager's
// size: the record is copied and the rest zeroed (nothing is read past the record), and a manager
// whose user data cannot hold the record keeps none for the play.
TEST_F(EffectControllerTest, AHitPlayCarriesItsRecordInAZeroedBlockOfTheManagersSize) {
  // 96 has to stay at least the size of the record and 8 below it. With a record larger than both,
  // each pass would take the early branch and the copy checks would never run.
  for (const uint32_t size : {96u, 8u}) {
    SCOPED_TRACE(size);
    // The user data size is a capacity given to Initialize, so the manager is closed and started
    // again for each size. The controller is made inside the loop body and is gone before the next
    // Finalize.
    manager_.Finalize();
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 1;
    param.capacities[Manager::kCapacityInstances] = 8;
    param.capacities[Manager::kCapacityUserDataSize] = size;
    ASSERT_TRUE(manager_.Initialize(param));
    EffectController controller(1, 4999);
    ASSERT_TRUE(controller.LoadEffect(1, "fire", false));
    tenvo::chara::FieldAttack hit;
    hit.attackId = 77;
    hit.hitEffect = 5;
    hit.hitFunction = "OnHit";
    ASSERT_EQ(controller.Play(1, 3, &hit, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
    const EffectController::Instance* instance = controller.FindInstance(3);
    ASSERT_NE(instance, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(instance->effect->GetUserData());
    // The play itself still succeeds when the block is too small; the record is dropped whole,
    // never cut to fit.
    if (size < sizeof hit) {
      EXPECT_EQ(bytes, nullptr);
      continue;
    }
    ASSERT_NE(bytes, nullptr);
    const auto* copied = reinterpret_cast<const tenvo::chara::FieldAttack*>(bytes);
    EXPECT_EQ(copied->attackId, 77);
    EXPECT_EQ(copied->hitEffect, 5);
    EXPECT_STREQ(copied->hitFunction, "OnHit");
    EXPECT_TRUE(std::all_of(bytes + sizeof hit, bytes + size, [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(EffectControllerTest, EffectIdsAddressTheSlotsAndTheGlobalTable) {
  // The arguments are the first data id and the number of slots. Ids below 5000 count from 1 here
  // and ids from 5000 count from 0, so 1 and 5000 both mean slot 0, whose data id is 1 + 0.
  EffectController global(1, 4999);
  EXPECT_TRUE(global.LoadEffect(1, "fire", false));
  EXPECT_EQ(global.loadSlots[0].dataId, 1);
  // 5000 names the same slot 0, which is taken.
  EXPECT_FALSE(global.LoadEffect(5000, "smoke", false));
  // A taken slot is refused silently, unlike the index out of range that follows.
  EXPECT_EQ(capture_.Debugger(), "");
  // 9999 - 5000 = 4999, one past the last slot, 4998. The message carries this index and not the
  // id passed in.
  EXPECT_FALSE(global.LoadEffect(5000 + 4999, "smoke", false));
  EXPECT_NE(capture_.Debugger().find("エフェクトIDが不正です(4999)"), std::string::npos);
  // Names go through the path check.
  EXPECT_FALSE(global.LoadEffect(2, "../fire", false));
  EXPECT_NE(capture_.Debugger().find("Refused data path(../fire)"), std::string::npos);
  EXPECT_FALSE(global.LoadEffect(3, std::string(200, 'a').c_str(), false));
  EXPECT_EQ(global.loadSlots[2].dataId, -1);
  EXPECT_FALSE(global.LoadEffect(4, "missing", false));
  // Loaded as 1 and released as 5000: either form reaches the slot. The data count of 0 also shows
  // that the refused loads above left nothing in the manager.
  EXPECT_TRUE(global.ReleaseEffect(5000, 0, false));
  EXPECT_EQ(global.loadSlots[0].dataId, -1);
  EXPECT_EQ(manager_.GetDataCount(), 0u);

  // A chara with effect id base 3: its own effect 2 is data 5242; 17 plays the global data 17.
  EffectController chara(5000 + 80 * 3, 80);
  // 5002 - 5000 gives slot 2, and the data id is the controller's first id plus the slot: 5240 + 2
  // = 5242. Charas with different bases can so load the same effect id without sharing data.
  EXPECT_TRUE(chara.LoadEffect(5002, "fire", false));
  EXPECT_EQ(chara.loadSlots[2].dataId, 5242);
  // The data is loaded straight into the manager, because id 17 lies below 5000 and the chara has
  // no slot for it; Play passes such an id on unchanged.
  ASSERT_EQ(manager_.LoadData("vfx/smoke.vfx", 17, 0), 17u);
  EXPECT_EQ(chara.Play(5002, 1, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
  EXPECT_EQ(chara.Play(17, 2, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
  EXPECT_EQ(chara.FindInstance(1)->effect->GetDataId(), 5242u);
  EXPECT_EQ(chara.FindInstance(2)->effect->GetDataId(), 17u);
  // Slot 3 was never loaded, so the play fails and must not leave an entry behind: the count stays
  // at 2.
  EXPECT_EQ(chara.Play(5003, 3, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayNoInstance);
  EXPECT_EQ(chara.instances.GetCount(), 2u);
}

TEST_F(EffectControllerTest, KeysPassToTheNewestPlayAndAutomaticKeysSkipTakenOnes) {
  EffectController controller(1, 4999);
  ASSERT_TRUE(controller.LoadEffect(1, "fire", false));
  ASSERT_EQ(controller.Play(1, 7, nullptr, 0x20000 | 0x40, 2.5f, 1, nullptr), EffectController::kPlayed);
  EffectController::Instance* first = controller.FindInstance(7);
  // The request: layer 10, the option bit, the value and the screen's order.
  EXPECT_EQ(first->effect->layerOverride, 10);
  EXPECT_TRUE(first->effect->ownerOption);
  EXPECT_FLOAT_EQ(first->effect->startTime, 2.5f);
  EXPECT_EQ(first->effect->layerOffset, 200);
  // The effect points into the instance, so an instance must stay at the same address for as long
  // as its effect lives.
  EXPECT_EQ(first->effect->parentTransform, &first->transform);
  ASSERT_EQ(controller.Play(1, 7, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
  EffectController::Instance* second = controller.FindInstance(7);
  EXPECT_NE(second, first);
  // The older play is not stopped. It loses its key and runs on, so calls by key, like the
  // SetTransform below, can no longer reach it.
  EXPECT_EQ(first->key, -1);
  const vmath::Vector3 moved(1.0f, 2.0f, 3.0f);
  EXPECT_TRUE(controller.SetTransform(7, moved, vmath::Quat::Identity(), vmath::Vector3(1.0f), nullptr, nullptr, 0, true));
  ExpectNear(second->transform.worldMatrix.GetTranslation(), moved, 0.0f);
  ExpectNear(first->transform.worldMatrix.GetTranslation(), vmath::Vector3(), 0.0f);

  ASSERT_EQ(controller.Play(1, 1024, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
  ASSERT_EQ(controller.Play(1, 1025, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
  // 1024 and 1025 are in use, so the next free key is 1026. Low keys that are free, such as 8, are
  // not handed out.
  EXPECT_EQ(controller.PlayAuto(1, nullptr, 0, 0.0f), 1026);

  // A missing key reports its move as ended, so a caller that waits for the end does not wait
  // forever; the log tells of the bad key.
  EXPECT_TRUE(controller.IsMoveEnd(99));
  EXPECT_NE(capture_.Debugger().find("IsMoveEnd: 存在しないエフェクトスロットです(99)"), std::string::npos);
  // A blocked controller refuses plays and keeps quiet about missing keys.
  controller.ControlPlayback(2);
  // The message from IsMoveEnd is still in the log and would fail the check for silence at the
  // end.
  capture_.Clear();
  EXPECT_EQ(controller.Play(1, 8, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayRefused);
  // The bit 0x10000 lets a single play through while the controller is blocked; the same key
  // without it was refused just before.
  EXPECT_EQ(controller.Play(1, 8, nullptr, 0x10000, 0.0f, -1, nullptr), EffectController::kPlayed);
  EXPECT_FALSE(controller.SetTransform(99, moved, vmath::Quat::Identity(), moved, nullptr, nullptr, 0, true));
  EXPECT_EQ(capture_.Debugger(), "");
}

TEST_F(EffectControllerTest, ADeferredReleaseKeepsTheDataUntilTheLastInstanceFinishes) {
  EffectController controller(1, 10);
  ASSERT_TRUE(controller.LoadEffect(2, "fire", false));
  ASSERT_EQ(controller.Play(2, 1, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
  ASSERT_EQ(controller.Play(2, 2, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
  Alive(controller, 1);
  EffectController::Instance* second = Alive(controller, 2);
  EXPECT_TRUE(controller.ReleaseEffect(2, 1, true));
  // The slot counts its two running instances. The data may go only when this reaches 0, as the
  // effects still use it.
  EXPECT_EQ(controller.loadSlots[1].useCount, 2);
  controller.Update(0.1f);
  EXPECT_EQ(manager_.GetDataCount(), 1u);
  // An empty emitter list makes the instance finished, and the next Update removes it. Key 2 still
  // uses the data, so the data count stays at 1.
  controller.FindInstance(1)->effect->activeEmitters.Clear();
  controller.Update(0.1f);
  EXPECT_EQ(controller.instances.GetCount(), 1u);
  EXPECT_EQ(manager_.GetDataCount(), 1u);
  second->effect->activeEmitters.Clear();
  controller.Update(0.1f);
  EXPECT_EQ(controller.instances.GetCount(), 0u);
  EXPECT_EQ(manager_.GetDataCount(), 0u);
  EXPECT_EQ(controller.loadSlots[1].dataId, -1);
  EXPECT_EQ(manager_.GetInstanceCount(), 0u);
  // With nothing waiting the frames stop scanning the slots; a later deferred release is still
  // carried out once its instance finishes.
  EXPECT_FALSE(controller.releaseMayBePending);
  ASSERT_TRUE(controller.LoadEffect(3, "fire", false));
  ASSERT_EQ(controller.Play(3, 1, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
  Alive(controller, 1);
  // This frame runs with no release waiting, so the scan is off when ReleaseEffect is called. The
  // call has to turn it on again, or the data would never be freed.
  controller.Update(0.1f);
  EXPECT_TRUE(controller.ReleaseEffect(3, 1, true));
  controller.Update(0.1f);
  EXPECT_EQ(manager_.GetDataCount(), 1u);
  controller.FindInstance(1)->effect->activeEmitters.Clear();
  controller.Update(0.1f);
  EXPECT_EQ(manager_.GetDataCount(), 0u);
  EXPECT_EQ(controller.loadSlots[2].dataId, -1);

  // Mode 0 removes the instances at once and frees the data.
  ASSERT_TRUE(controller.LoadEffect(2, "fire", false));
  ASSERT_EQ(controller.Play(2, 1, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
  EXPECT_TRUE(controller.ReleaseEffect(2, 0, true));
  EXPECT_EQ(controller.instances.GetCount(), 0u);
  EXPECT_EQ(manager_.GetDataCount(), 0u);
}

TEST_F(EffectControllerTest, FinishedInstancesGoUnlessFarClippedKeptAliveOrParents) {
  EffectController controller(1, 10);
  ASSERT_TRUE(controller.LoadEffect(1, "fire", false));
  // None of the four gets an emitter, so all would go at the first Update. Each line below gives
  // one of them a reason to stay, except for key 4, which becomes the child.
  for (int32_t key = 1; key <= 4; ++key) ASSERT_EQ(controller.Play(1, key, nullptr, 0, 0.0f, -1, nullptr), 0);
  controller.FindInstance(2)->effect->farDistance = 30.0f;  // culled: no emitters while away
  controller.FindInstance(3)->flags |= EffectController::kPlayKeepAlive;
  // The link is made by hand on both sides: the child's pointer and the parent's count. The count
  // of 1 holds key 1 through the first Update; removing key 4 lowers it to 0, and the second
  // Update takes the parent.
  controller.FindInstance(4)->parentInstance = controller.FindInstance(1);
  ++controller.FindInstance(1)->childCount;
  controller.Update(0.1f);
  EXPECT_EQ(controller.FindInstance(4), nullptr);
  EXPECT_NE(controller.FindInstance(2), nullptr);
  EXPECT_NE(controller.FindInstance(3), nullptr);
  ASSERT_NE(controller.FindInstance(1), nullptr);
  EXPECT_EQ(controller.FindInstance(1)->childCount, 0);
  controller.Update(0.1f);
  EXPECT_EQ(controller.FindInstance(1), nullptr);
}

TEST_F(EffectControllerTest, PlaySpeedFollowsTheApplicationUnlessItsSwitchIsSet) {
  EffectController controller(1, 10);
  ASSERT_TRUE(controller.LoadEffect(1, "fire", false));
  ASSERT_EQ(controller.Play(1, 1, nullptr, 0, 0.0f, -1, nullptr), 0);
  ASSERT_EQ(controller.Play(1, 2, nullptr, 0, 0.0f, -1, nullptr), 0);
  EffectController::Instance* plain = Alive(controller, 1);
  EffectController::Instance* grouped = Alive(controller, 2);
  // An effect with a group id keeps its own speed, and Update must not write over the 0.25.
  grouped->effect->groupId = 3;
  grouped->effect->playSpeed = 0.25f;
  plain->speed.Set(2.0f);
  controller.speedScale = 1.5f;
  gSpeedA = 2.0f;
  gSpeedB = 3.0f;
  controller.Update(0.1f);
  // The controller's scale, both application factors and the instance's own speed multiply: 1.5 *
  // 2 * 3 * 2 = 18.
  EXPECT_FLOAT_EQ(plain->effect->playSpeed, 1.5f * 2.0f * 3.0f * 2.0f);
  EXPECT_FLOAT_EQ(grouped->effect->playSpeed, 0.25f);
  // Bit 0 drops the two application factors but not the controller's scale or the instance's
  // speed, so 18 becomes 1.5 * 2 = 3.
  gSpeedFlags = 1;
  controller.Update(0.1f);
  EXPECT_FLOAT_EQ(plain->effect->playSpeed, 1.5f * 2.0f);
}

TEST_F(EffectControllerTest, HomingStartsAtTheTargetAndFliesStraightWithoutTurning) {
  EffectController controller(1, 10);
  ASSERT_TRUE(controller.LoadEffect(1, "fire", false));
  ASSERT_EQ(controller.Play(1, 1, nullptr, 0, 0.0f, -1, nullptr), 0);
  EffectController::Instance* instance = Alive(controller, 1);
  // The target is 5 units away, so the unit direction is (3/5, 4/5, 0).
  const vmath::Vector3 target(3.0f, 4.0f, 0.0f);
  ASSERT_TRUE(controller.MoveHoming(1, 5.0f, 0.0f, 0.0f, vrx::kPi * 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, nullptr,
                                    nullptr, target, 0, true));
  ExpectNear(instance->homing.direction, vmath::Vector3(0.6f, 0.8f, 0.0f), 1e-5f);
  // Moving the target does not turn an effect without a turn rate.
  instance->target = vmath::Vector3(-10.0f, 0.0f, 0.0f);
  controller.Update(0.2f);
  // Speed 5 for 0.2 s covers 1 unit along the first direction, although the target now lies on the
  // other side.
  ExpectNear(instance->transform.worldMatrix.GetTranslation(), vmath::Vector3(0.6f, 0.8f, 0.0f), 1e-5f);
  ExpectNear(instance->homing.direction, vmath::Vector3(0.6f, 0.8f, 0.0f), 1e-5f);
  EXPECT_FALSE(controller.IsMoveEnd(1));

  // Pitch 0 starts straight down; a turn rate brings it round; it ends within the arrive distance.
  ASSERT_EQ(controller.Play(1, 2, nullptr, 0, 0.0f, -1, nullptr), 0);
  EffectController::Instance* turning = Alive(controller, 2);
  ASSERT_TRUE(controller.MoveHoming(2, 4.0f, 0.0f, 0.0f, 0.0f, 20.0f, 0.0f, 0.5f, 0.0f, 0.0f, nullptr, nullptr,
                                    vmath::Vector3(0.0f, 0.0f, 2.0f), 0, true));
  ExpectNear(turning->homing.direction, vmath::Vector3(0.0f, -1.0f, 0.0f), 1e-5f);
  // The limit of 30 steps, 1.5 s in all, makes a flight that circles its target fail instead of
  // looping forever. A step covers 4 * 0.05 = 0.2 units, finer than the arrive distance of 0.5.
  for (int i = 0; i < 30 && !controller.IsMoveEnd(2); ++i) controller.Update(0.05f);
  EXPECT_TRUE(controller.IsMoveEnd(2));
  EXPECT_LT(vmath::Length(turning->transform.worldMatrix.GetTranslation() - vmath::Vector3(0.0f, 0.0f, 2.0f)), 0.5f);
}

TEST_F(EffectControllerTest, ACurveMoveReachesItsTargetInExactlyItsTime) {
  EffectController controller(1, 10);
  ASSERT_TRUE(controller.LoadEffect(1, "fire", false));
  const vmath::Vector3 start(1.0f, 0.0f, 0.0f);
  const vmath::Vector3 target(1.0f, 0.0f, 4.0f);
  // Without a bend the path is a line at even speed, so each quarter second can be checked: z = 1,
  // 2, 3, 4. With a bend only the end point and the end time are checked.
  const struct {
    vmath::Vector3 bend;
    bool straight;
  } cases[] = {{vmath::Vector3(), true}, {vmath::Vector3(0.0f, 0.6f, 0.0f), false}};
  int32_t key = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.straight);
    ASSERT_EQ(controller.Play(1, key, nullptr, 0, 0.0f, -1, nullptr), 0);
    EffectController::Instance* instance = Alive(controller, key);
    // The curve starts from where the instance stands, so the start position has to be set before
    // MoveCurve.
    controller.SetTransform(key, start, vmath::Quat::Identity(), vmath::Vector3(1.0f), nullptr, nullptr, 0, true);
    ASSERT_TRUE(controller.MoveCurve(key, 1.0f, c.bend, -1, 0.0f, 1.0f, nullptr, nullptr, target, 0));
    for (int step = 1; step <= 4; ++step) {
      controller.Update(0.25f);
      const vmath::Vector3 at = instance->transform.worldMatrix.GetTranslation();
      if (c.straight) ExpectNear(at, vmath::Vector3(1.0f, 0.0f, static_cast<float>(step)), 1e-5f);
      // Four steps of 0.25 add up to exactly 1.0 in binary, so the end falls on step 4. Steps such
      // as 0.1 could miss it by rounding.
      EXPECT_EQ(controller.IsMoveEnd(key), step == 4);
    }
    ExpectNear(instance->transform.worldMatrix.GetTranslation(), target, 1e-5f);
    // Held at the target afterwards.
    controller.Update(0.25f);
    ExpectNear(instance->transform.worldMatrix.GetTranslation(), target, 1e-5f);
    ++key;
  }
}

TEST_F(EffectControllerTest, LookingAlongAVerticalStepKeepsTheRotation) {
  EffectController controller(1, 10);
  ASSERT_TRUE(controller.LoadEffect(1, "fire", false));
  ASSERT_EQ(controller.Play(1, 1, nullptr, EffectController::kPlayLookAlongMotion, 0.0f, -1, nullptr), 0);
  EffectController::Instance* instance = Alive(controller, 1);
  // The linear move is set up by hand. The lifetime of 10 s outlasts the two half-second updates,
  // so the move does not end during the test.
  instance->moveMode = EffectController::kMoveLinear;
  instance->linear.velocity = vmath::Vector3(0.0f, 0.0f, 2.0f);
  instance->linear.lifetime = 10.0f;
  controller.Update(0.5f);
  const vmath::Quat flat = instance->transform.rotation;
  EXPECT_NEAR(flat.w, 1.0f, 1e-6f);  // +z is the effect's own forward
  instance->linear.velocity = vmath::Vector3(0.0f, 3.0f, 0.0f);
  controller.Update(0.5f);
  const vmath::Quat& after = instance->transform.rotation;
  // A step along (0, 3, 0) has no horizontal part to take a heading from, and normalizing a zero
  // vector would give NaN. The old rotation is kept while the position still moves: 2 * 0.5 = 1 in
  // z, then 3 * 0.5 = 1.5 in y.
  EXPECT_FALSE(std::isnan(after.x) || std::isnan(after.w));
  EXPECT_NEAR(vmath::Length(after), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(after.w, flat.w);
  ExpectNear(instance->transform.worldMatrix.GetTranslation(), vmath::Vector3(0.0f, 1.5f, 1.0f), 1e-5f);
}

TEST_F(EffectControllerTest, EffectsFollowTheirNodeAndAreReboundAfterTheModelReloads) {
  EffectController controller(1, 10);
  ASSERT_TRUE(controller.LoadEffect(1, "fire", false));
  vrx::ModelInstance model(nullptr, 0);
  auto* root = new vrx::DAGNode();
  auto* hand = new vrx::DAGNode();
  hand->SetName("hand");
  root->AddChild(hand);
  model.SetRoot(root);
  // The world matrix is written directly, as no step of this test computes it from the node tree.
  hand->transform.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 2.0f, 0.0f));
  ASSERT_EQ(controller.Play(1, 1, nullptr, 0, 0.0f, -1, nullptr), 0);
  EffectController::Instance* instance = Alive(controller, 1);
  // The position is an offset from the hand, not a place in the world: (1, 0, 0) on a hand at (0,
  // 2, 0) gives (1, 2, 0). AttachNode applies it at once, before any Update.
  controller.SetTransform(1, vmath::Vector3(1.0f, 0.0f, 0.0f), vmath::Quat::Identity(), vmath::Vector3(1.0f), hand,
                          nullptr, 0, true);
  ASSERT_TRUE(controller.AttachNode(1, &model, hand, nullptr, EffectController::kPlayFollowNode, true));
  ExpectNear(instance->transform.worldMatrix.GetTranslation(), vmath::Vector3(1.0f, 2.0f, 0.0f), 1e-6f);
  EXPECT_NE(instance->effect->playFlags & vrx::vfx::kPlayInheritRotation, 0u);
  EXPECT_EQ(instance->effect->playFlags & vrx::vfx::kPlayInheritScale, 0u);
  hand->transform.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 5.0f, 0.0f));
  controller.Update(0.1f);
  ExpectNear(instance->transform.worldMatrix.GetTranslation(), vmath::Vector3(1.0f, 5.0f, 0.0f), 1e-6f);

  // The instance has to let go of the node before its model goes away, or it would follow a dead
  // pointer. The two trees share no node, so only the name hand can lead ReattachModel to the new
  // one.
  controller.DetachModel(&model, nullptr);
  EXPECT_EQ(instance->node, nullptr);
  vrx::ModelInstance reloaded(nullptr, 0);
  auto* newRoot = new vrx::DAGNode();
  auto* newHand = new vrx::DAGNode();
  newHand->SetName("hand");
  newRoot->AddChild(newHand);
  reloaded.SetRoot(newRoot);
  controller.ReattachModel(&reloaded, nullptr);
  EXPECT_EQ(instance->node, newHand);
  EXPECT_EQ(instance->model, &reloaded);
  controller.DetachModelInstance(&reloaded);
  EXPECT_EQ(instance->node, nullptr);
  EXPECT_EQ(instance->model, nullptr);
}

// The link's callbacks capture nothing, so the values they return have to live outside the test
// body. SetUp does not reset these two; only the next test uses them.
float gActorAlpha = 1.0f;
bool gMenuCovers = false;

TEST_F(EffectControllerTest, AlphaTakesTheCharaThePlayerLightAndTheMenus) {
  tenvo::EffectLink link;
  link.actorAlpha = [](const tenvo::chara::Actor*) { return gActorAlpha; };
  link.playerLightLevel = [] { return 0.5f; };
  link.menuCoversField = [] { return gMenuCovers; };
  link.speedFlags = &gSpeedFlags;
  // Replaces the link installed by SetUp; TearDown removes this one in the same way.
  EffectController::InstallLink(&link);
  EffectController controller(1, 10);
  ASSERT_TRUE(controller.LoadEffect(1, "fire", false));
  const uint32_t flags = EffectController::kPlayActorAlpha | EffectController::kPlayPlayerLight |
                         EffectController::kPlayHiddenByMenus;
  ASSERT_EQ(controller.Play(1, 1, nullptr, flags, 0.0f, -1, nullptr), 0);
  EffectController::Instance* instance = Alive(controller, 1);
  // Only compared by the link, never used.
  instance->attachActor = reinterpret_cast<tenvo::chara::Actor*>(&emitter_);
  instance->alpha.Set(0.8f);
  gActorAlpha = 0.5f;
  controller.Update(0.1f);
  // The instance's alpha, the chara's alpha and the light level multiply: 0.8 * 0.5 * 0.5 = 0.2.
  EXPECT_FLOAT_EQ(instance->effect->alpha.current, 0.8f * 0.5f * 0.5f);
  gMenuCovers = true;
  controller.Update(0.1f);
  EXPECT_FLOAT_EQ(instance->effect->alpha.current, 0.0f);
  // The menus are taken away again first, so that the next zero can come only from the chara's
  // alpha.
  gMenuCovers = false;
  gActorAlpha = 0.0f;  // a culled chara
  controller.Update(0.1f);
  EXPECT_FLOAT_EQ(instance->effect->alpha.current, 0.0f);
  // GetAlpha gives the instance's own value and not the product, so hiding an effect does not lose
  // the alpha it was given.
  EXPECT_FLOAT_EQ(controller.GetAlpha(1), 0.8f);
}

TEST_F(EffectControllerTest, ShiftsMoveFreeEffectsAndWorldParticlesOfAttachedOnes) {
  EffectController controller(1, 10);
  ASSERT_TRUE(controller.LoadEffect(1, "fire", false));
  ASSERT_EQ(controller.Play(1, 1, nullptr, 0, 0.0f, -1, nullptr), 0);
  ASSERT_EQ(controller.Play(1, 2, nullptr, 0, 0.0f, -1, nullptr), 0);
  EffectController::Instance* free = Alive(controller, 1);
  EffectController::Instance* attached = controller.FindInstance(2);
  vrx::DAGNode node;
  attached->node = &node;
  vrx::vfx::EmitterInstance recorded;
  vmath::Vector3 offset;
  // Three emitters cover the cases of an attached effect: mode 1 with an offset record, mode 1
  // without one, whose particles must be moved themselves, and mode 0, which is left alone.
  recorded.dataMode = 1;
  recorded.offsetRecord = &offset;
  vrx::vfx::EmitterInstance loose;
  loose.dataMode = 1;
  vrx::vfx::Particle particle;
  particle.position = vmath::Vector3(1.0f, 1.0f, 1.0f);
  loose.particles.PushBack(&particle);
  vrx::vfx::EmitterInstance local;  // mode 0 moves with its node
  vrx::vfx::Particle still;
  local.particles.PushBack(&still);
  attached->effect->activeEmitters.PushBack(&recorded);
  attached->effect->activeEmitters.PushBack(&loose);
  attached->effect->activeEmitters.PushBack(&local);
  const vmath::Vector3 delta(0.0f, 0.0f, -10.0f);
  controller.ShiftPositions(delta, nullptr);
  controller.ShiftPositions(delta, nullptr);
  // Two shifts of -10 add up to -20 on the free effect and take the loose particle from 1 to -19,
  // while the record holds just the last -10.
  ExpectNear(free->effect->positionOffset, delta * 2.0f, 0.0f);
  ExpectNear(offset, delta, 0.0f);  // the record is set, not added to
  ExpectNear(particle.position, vmath::Vector3(1.0f, 1.0f, -19.0f), 0.0f);
  ExpectNear(still.position, vmath::Vector3(), 0.0f);
  // The stub emitters and the node were declared after the controller and are destroyed before it,
  // so the instance must drop their addresses before the test ends.
  attached->effect->activeEmitters.Clear();
  attached->node = nullptr;
}

TEST_F(EffectControllerTest, BlockingPlaybackStopsTheRecordedKeys) {
  EffectController controller(1, 10);
  ASSERT_TRUE(controller.LoadEffect(1, "fire", false));
  // Mode 0 starts recording the keys that are played. Key 6 is played unblocked and is not
  // recorded, hence the count of 1.
  controller.ControlPlayback(0);
  ASSERT_EQ(controller.Play(1, 5, nullptr, 0, 0.0f, -1, nullptr), 0);
  ASSERT_EQ(controller.Play(1, 6, nullptr, EffectController::kPlayUnblocked, 0.0f, -1, nullptr), 0);
  EXPECT_EQ(controller.recordedKeys.GetCount(), 1u);
  // The 9 serves as a marker: stopping an instance sets the distance to 0. No Update runs in this
  // test, so the stopped key 5 can still be found.
  controller.FindInstance(5)->effect->farDistance = 9.0f;
  controller.FindInstance(6)->effect->farDistance = 9.0f;
  // Mode 2 stops the recorded keys, empties the list and refuses plays until mode 3 lifts the
  // block.
  controller.ControlPlayback(2);
  EXPECT_FLOAT_EQ(controller.FindInstance(5)->effect->farDistance, 0.0f);  // stopped
  EXPECT_FLOAT_EQ(controller.FindInstance(6)->effect->farDistance, 9.0f);
  EXPECT_TRUE(controller.recordedKeys.IsEmpty());
  EXPECT_EQ(controller.Play(1, 7, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayRefused);
  controller.ControlPlayback(3);
  EXPECT_EQ(controller.Play(1, 7, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
  // Suspending one key freezes and hides only it; later plays run.
  controller.Suspend(7);
  EXPECT_EQ(controller.FindInstance(7)->effect->playFlags & EffectController::kInstanceFrozenHidden,
            EffectController::kInstanceFrozenHidden);
  EXPECT_EQ(controller.FindInstance(5)->effect->playFlags & EffectController::kInstanceFrozenHidden, 0u);
  // Suspending a single key must leave the controller's own suspended flag clear, since that flag
  // is not about one instance.
  EXPECT_EQ(controller.flags & EffectController::kFlagSuspended, 0u);
  // Resuming a key thaws only it; -1 thaws them all.
  controller.Suspend(5);
  controller.Resume(7);
  EXPECT_EQ(controller.FindInstance(7)->effect->playFlags & EffectController::kInstanceFrozenHidden, 0u);
  EXPECT_NE(controller.FindInstance(5)->effect->playFlags & EffectController::kInstanceFrozenHidden, 0u);
  controller.Resume(-1);
  EXPECT_EQ(controller.FindInstance(5)->effect->playFlags & EffectController::kInstanceFrozenHidden, 0u);
}

// The program's sample effect, written from its content source, runs its emitter frame by frame:
// bursts of 2 to 4 sparks every 0.25 s, each living 0.5 to 1.5 s and flying up (wandering by
// noise, with a collider each) from where its Position module put it, handed back when they end;
// a spark that ends starts a child emitter of embers whose particles carry pooled lights.
TEST_F(EffectControllerTest, TheSampleEffectSpawnsAndRetiresItsParticlesFrameByFrame) {
  std::string text;
  ASSERT_TRUE(tools::ReadTextFile(std::string(tenvo_test::SampleEffectsFolder()) + "/sample_spark.json", &text));
  std::string error;
  // The source text is converted into the folder LoadEffect reads, so the sample loads by its bare
  // name like the other effects.
  ASSERT_TRUE(tools::WriteVfx("vfx/sample_spark.vfx", text, &error)) << error;
  EffectController controller(1, 10);
  ASSERT_TRUE(controller.LoadEffect(1, "sample_spark", false));
  ASSERT_EQ(controller.Play(1, 1, nullptr, 0, 0.0f, -1, nullptr), EffectController::kPlayed);
  vrx::vfx::Instance* effect = controller.FindInstance(1)->effect;
  uint32_t most = 0;
  uint32_t mostEmitters = 0;
  uint32_t mostLights = 0;
  float highest = 0.0f;
  // 90 frames of 1/30 s make 3 s, twice the longest spark life of 1.5 s, so sparks are both born
  // and retired within the run.
  for (int frame = 0; frame < 90; ++frame) {
    // Only the manager is stepped. Without a controller Update no instance is removed, so the
    // effect pointer taken above stays valid.
    manager_.UpdateInstances(1.0f / 30.0f, nullptr);
    // Asserted first because the next lines index element 0. The sparks emitter has to stay there,
    // with the child emitters behind it.
    ASSERT_GE(effect->activeEmitters.GetCount(), 1u) << frame;
    ASSERT_STREQ(effect->activeEmitters[0]->name.CStr(), "sparks");
    for (const vrx::vfx::Particle* particle : effect->activeEmitters[0]->particles) {
      // A particle that has reached its life must be handed back within the same step, so none is
      // seen here at or past its end.
      EXPECT_LT(particle->age, particle->life) << frame;
      EXPECT_NE(particle->collider, nullptr) << frame;
      // Born on a shell of 0.1 to 0.3 around (0, 1, 0), they fly up and out of it.
      highest = std::max(highest, particle->worldMatrix.GetTranslation().y);
    }
    // The counts rise and fall as particles end, so the peaks over the run are kept, not the last
    // values.
    most = std::max(most, manager_.GetParticlesInUse());
    mostEmitters = std::max(mostEmitters, static_cast<uint32_t>(effect->activeEmitters.GetCount()));
    mostLights = std::max(mostLights, manager_.GetLightsInUse());
  }
  // Bursts come 0.25 s apart and each spark lives at least 0.5 s, so two bursts of at least 2 are
  // alive together: 4 or more.
  EXPECT_GE(most, 4u);
  EXPECT_GT(mostEmitters, 1u);  // embers of ended sparks
  EXPECT_GT(mostLights, 0u);
  // No spark is born above 1 + 0.3 = 1.3, so a height over 1.5 is reached only by flying up.
  EXPECT_GT(highest, 1.5f);
  effect->Stop(0);
  // The pools are counted after both the stop and this call, which destroys the emitter instances
  // that were released; any particle or light still in use then has leaked.
  manager_.DestroyReleasedEmitterInstances();
  EXPECT_EQ(manager_.GetParticlesInUse(), 0u);
  EXPECT_EQ(manager_.GetLightsInUse(), 0u);
  EXPECT_EQ(capture_.Debugger(), "");
}

}  // namespace
}  // namespace chara_effect_controller_test
