// The character group's swaying-bone commands on a bench chara with one chain of three joints
// ("hair0_0" to "hair0_2"): plane shapes added once per id in the world or a node's space and
// removed from every chain, shapes switched by name or all at once, weight fades of chains and
// joints, inertia, frozen chains, chain resets, and the attach model's weight and inertia.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/graphics/model/model_instance.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_swing_test {
namespace {

using tenvo::script::CommandChr;

constexpr uint32_t kChara = 1;
constexpr int32_t kAttachId = 3;

class ChrSwingCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    chara_test::CharaModel prop;
    prop.chains = {2, 2};
    WriteCharaModel("swing_prop", prop);
    Make({{.chrId = kChara, .swayingChain = true}});
    model_ = Chara(kChara).modelInstance;
    ASSERT_NE(model_, nullptr);
    ASSERT_EQ(model_->GetDynamicBones().GetCount(), 1u);
    chain_ = model_->GetDynamicBones()[0];
    ASSERT_EQ(chain_->GetJoints().GetCount(), 3u);
    ClearLog();
  }
  tenvo::script::Thread* Run(uint32_t index, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::to_string(kChara));
    return Start(index, arguments);
  }
  // (chr id, shape id, point, rotation in degrees, node, flags).
  void AddPlane(int32_t id, const std::string& y, const std::string& rotZ, const std::string& node, int32_t flags) {
    Run(CommandChr::kAddSwingPlane, {std::to_string(id), "0.0", y, "0.0", "0.0", "0.0", rotZ, "\"" + node + "\"",
                                     std::to_string(flags)});
  }
  const vrx::ModelInstance::BoneCollider* Shape(int32_t id) const {
    for (const vrx::ModelInstance::BoneCollider& entry : model_->GetBoneColliders()) {
      if (entry.id == id) return &entry;
    }
    return nullptr;
  }
  bool ChainHas(const vrx::Collider* collider) const {
    for (const vrx::Collider* each : chain_->GetColliders()) {
      if (each == collider) return true;
    }
    return false;
  }
  std::string LastError(const tenvo::script::Thread* thread) const { return thread->GetLastScriptError(); }
  vrx::DynamicBone::Joint& Joint(int index) { return chain_->GetJoints()[static_cast<uint64_t>(index)]; }
  // The tip joint's position in the chara's root space.
  vmath::Vector3 TipInRoot() {
    const vmath::Matrix4 root = vmath::Inverse(model_->GetRoot()->transform.worldMatrix);
    return (root * vmath::Vector4(Joint(2).position, 1.0f)).GetXYZ();
  }
  void MoveChara(float x) {
    Start(CommandChr::kSetPos, {std::to_string(kChara), std::to_string(x), "0.0", "0.0", "0.0"});
  }

  vrx::ModelInstance* model_ = nullptr;
  vrx::DynamicBone* chain_ = nullptr;
};

// Rotation (0, 0, 0) through (0, 0.1, 0) in the world is the floor y = 0.1, kept once per id and
// reaching the chain; a plane turned 90 degrees about z follows its node with the normal -x; a
// node the model lacks and id -1 add nothing; a removal takes the id out of the list and the chain
// and leaves the model's own shapes.
TEST_F(ChrSwingCommandTest, PlanesAreAddedOncePerIdAndRemovedFromEveryChain) {
  AddPlane(5, "0.1", "0.0", "", 1);
  AddPlane(5, "0.7", "0.0", "", 1);
  ASSERT_EQ(model_->GetBoneColliders().GetCount(), 1u);
  const vrx::ModelInstance::BoneCollider* floor = Shape(5);
  ASSERT_NE(floor, nullptr);
  ASSERT_EQ(floor->collider->kind, static_cast<uint32_t>(vrx::Collider::kKindPlane));
  const auto* plane = static_cast<const vrx::PlaneCollider*>(floor->collider);
  chara_test::ExpectNear(plane->localPlane.normal, vmath::Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_NEAR(plane->localPlane.distance, 0.1f, 1e-6f);
  EXPECT_EQ(floor->node, nullptr);
  EXPECT_NE(floor->ownTransform, nullptr);
  EXPECT_TRUE(ChainHas(floor->collider));
  vrx::Collider* floorShape = floor->collider;

  AddPlane(6, "0.2", "90.0", "Head", 0);
  const vrx::ModelInstance::BoneCollider* wall = Shape(6);
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->node, model_->GetRoot()->Find("Head"));
  const auto* wallPlane = static_cast<const vrx::PlaneCollider*>(wall->collider);
  chara_test::ExpectNear(wallPlane->localPlane.normal, vmath::Vector3(-1.0f, 0.0f, 0.0f));
  EXPECT_NEAR(wallPlane->localPlane.distance, 0.0f, 1e-6f);
  AddPlane(7, "0.0", "0.0", "Tail", 0);
  AddPlane(-1, "0.0", "0.0", "", 1);
  EXPECT_EQ(model_->GetBoneColliders().GetCount(), 2u);

  vrx::Collider* own = wall->collider->Clone();
  own->SetName("skirt");
  ASSERT_TRUE(model_->AddBoneCollider(vrx::ModelInstance::BoneCollider{-1, own, model_->GetRoot(), nullptr}));
  ASSERT_TRUE(chain_->AddCollider(own));
  Run(CommandChr::kRemoveSwingCollider, {"5"});
  Run(CommandChr::kRemoveSwingCollider, {"-1"});
  EXPECT_EQ(Shape(5), nullptr);
  EXPECT_FALSE(ChainHas(floorShape));
  EXPECT_EQ(model_->GetBoneColliders().GetCount(), 2u);
  EXPECT_TRUE(ChainHas(own));

  // A hidden chara takes no plane.
  Chara(kChara).hidden = true;
  AddPlane(8, "0.0", "0.0", "", 1);
  EXPECT_EQ(Shape(8), nullptr);
  EXPECT_EQ(LogText(), "");
}

// "" with enable 0 switches off every shape, script planes included; a name switches the first
// shape of that name; a string as the switch turns off; a missing name goes to the script error.
TEST_F(ChrSwingCommandTest, CollidersSwitchByNameOrAll) {
  AddPlane(5, "0.1", "0.0", "", 1);
  vrx::Collider* skirt = new vrx::SphereCollider;
  skirt->SetName("skirt");
  ASSERT_TRUE(model_->AddBoneCollider(vrx::ModelInstance::BoneCollider{-1, skirt, model_->GetRoot(), nullptr}));
  vrx::Collider* plane = Shape(5)->collider;
  const auto off = [](const vrx::Collider* collider) { return (collider->flags & vrx::Collider::kFlagDisabled) != 0; };

  Run(CommandChr::kSetSwingCollider, {"0", "\"\""});
  EXPECT_TRUE(off(plane));
  EXPECT_TRUE(off(skirt));
  Run(CommandChr::kSetSwingCollider, {"1.0", "\"skirt\""});
  EXPECT_TRUE(off(plane));
  EXPECT_FALSE(off(skirt));
  Run(CommandChr::kSetSwingCollider, {"\"yes\"", "\"skirt\""});
  EXPECT_TRUE(off(skirt));
  Run(CommandChr::kSetSwingCollider, {"1", "\"\""});
  EXPECT_FALSE(off(plane));
  EXPECT_FALSE(off(skirt));

  const tenvo::script::Thread* missing = Run(CommandChr::kSetSwingCollider, {"1", "\"cape\""});
  EXPECT_EQ(LastError(missing), "キャラの揺れ骨コライダーが見つかりません(chrid = 1, name = cape)");
  EXPECT_EQ(LogText(), "");
}

// Weight 0 without a time lets the joints follow their nodes from the next frame while the chara
// moves; weight 1 over half a second is half back after a quarter second.
TEST_F(ChrSwingCommandTest, ChainWeightFadesOutAtOnceAndBackOverTime) {
  Frames(2);
  Run(CommandChr::kSetSwingWeight, {"0.0", "0.0", "\"hair0_0\"", "0"});
  EXPECT_FLOAT_EQ(chain_->GetWeight().current, 0.0f);
  MoveChara(2.0f);
  Frames(1);
  for (int i = 0; i < 3; ++i) {
    chara_test::ExpectNear(Joint(i).position, Joint(i).node->transform.worldMatrix.col[3].GetXYZ(), 1e-4f);
  }
  Run(CommandChr::kSetSwingWeight, {"1.0", "0.5", "\"hair0_0\"", "0"});
  Frames(8);
  EXPECT_GT(chain_->GetWeight().current, 0.0f);
  EXPECT_LT(chain_->GetWeight().current, 1.0f);
  Frames(40);
  EXPECT_FLOAT_EQ(chain_->GetWeight().current, 1.0f);
}

// Joint fades: flags 3 on the middle joint fade it and the tip, flags 1 only it, "" every joint;
// flag 4 reports a chain or node the model lacks, without it nothing is reported.
TEST_F(ChrSwingCommandTest, JointWeightsFadeAtANodeAndBelow) {
  const auto weights = [this] {
    return std::vector<float>{Joint(0).weight.current, Joint(1).weight.current, Joint(2).weight.current};
  };
  Run(CommandChr::kSetSwingWeight, {"0.0", "0.0", "\"hair0_1\"", "3"});
  EXPECT_EQ(weights(), (std::vector<float>{1.0f, 0.0f, 0.0f}));
  Run(CommandChr::kSetSwingWeight, {"0.5", "0.0", "\"hair0_1\"", "1"});
  EXPECT_EQ(weights(), (std::vector<float>{1.0f, 0.5f, 0.0f}));
  Run(CommandChr::kSetSwingWeight, {"0.25", "0.0", "\"\"", "1"});
  EXPECT_EQ(weights(), (std::vector<float>{0.25f, 0.25f, 0.25f}));
  EXPECT_FLOAT_EQ(chain_->GetWeight().current, 1.0f);

  struct Case {
    const char* name;
    int32_t flags;
    const char* error;
  };
  const Case cases[] = {
      {"Tail", 4, "キャラの揺れ骨が見つかりません(chrid = 1, name = Tail)"},
      {"Tail", 5, "キャラの揺れ骨が見つかりません(chrid = 1, name = Tail)"},
      {"Tail", 1, ""},
      {"Head", 4, "キャラの揺れ骨が見つかりません(chrid = 1, name = Head)"},
  };
  for (const Case& c : cases) {
    const tenvo::script::Thread* thread =
        Run(CommandChr::kSetSwingWeight, {"0.0", "0.0", std::string("\"").append(c.name).append("\""), std::to_string(c.flags)});
    EXPECT_EQ(LastError(thread), c.error) << c.name << " " << c.flags;
  }
  EXPECT_EQ(weights(), (std::vector<float>{0.25f, 0.25f, 0.25f}));
}

// -1 is 0.2; with 0 the chain is carried rigidly: a jump of the chara leaves the tip where it was
// in the chara's space.
TEST_F(ChrSwingCommandTest, InertiaZeroCarriesTheChainRigidly) {
  Run(CommandChr::kSetSwingInertia, {"-1.0"});
  EXPECT_FLOAT_EQ(model_->swayingInertia, 0.2f);
  Run(CommandChr::kSetSwingInertia, {"0.0"});
  EXPECT_FLOAT_EQ(model_->swayingInertia, 0.0f);
  Frames(30);
  const vmath::Vector3 before = TipInRoot();
  MoveChara(3.0f);
  Frames(1);
  chara_test::ExpectNear(TipInRoot(), before, 1e-3f);
}

// A frozen chain keeps its shape in the chara's space while the chara moves and is no longer
// simulated; unfrozen it is simulated again; an unknown chain changes nothing.
TEST_F(ChrSwingCommandTest, FrozenChainsKeepTheirShape) {
  Run(CommandChr::kSetSwingInertia, {"1.0"});
  Frames(30);
  Run(CommandChr::kFreezeSwing, {"\"hair0_0\"", "1"});
  Frames(1);
  EXPECT_EQ(Joint(2).pinState, vrx::DynamicBone::kPinned);
  const vmath::Vector3 before = TipInRoot();
  MoveChara(3.0f);
  Frames(1);
  chara_test::ExpectNear(TipInRoot(), before, 1e-3f);

  Run(CommandChr::kFreezeSwing, {"\"cape\"", "0"});
  EXPECT_EQ(Joint(2).pinState, vrx::DynamicBone::kPinned);
  Run(CommandChr::kFreezeSwing, {"\"\"", "0"});
  EXPECT_EQ(Joint(2).pinState, vrx::DynamicBone::kPinFree);
}

// A reset asks the chara's chains to settle; a larger pending count is kept.
TEST_F(ChrSwingCommandTest, ResetSwingKeepsTheLargerCount) {
  Run(CommandChr::kResetSwing, {"5", "2"});
  Run(CommandChr::kResetSwing, {"3", "1"});
  EXPECT_EQ(Chara(kChara).dynamicBoneReset.frames, 5);
  EXPECT_EQ(Chara(kChara).dynamicBoneReset.mode, 1);
}

// The attach model: a named chain or every chain fades, a missing chain goes to the script error;
// inertia -1 is 0.2; a missing object changes nothing.
TEST_F(ChrSwingCommandTest, AttachModelWeightAndInertia) {
  Run(CommandChr::kAttachLoadModel, {std::to_string(kAttachId), "\"swing_prop\"", "0"});
  const tenvo::chara::AttachObject* object = Chara(kChara).FindAttachObject(kAttachId);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(object->modelInstance, nullptr);
  const vrx::Array<vrx::DynamicBone*>& chains = object->modelInstance->GetDynamicBones();
  ASSERT_EQ(chains.GetCount(), 2u);
  const std::string id = std::to_string(kAttachId);

  Run(CommandChr::kAttachSetSwingWeight, {id, "0.0", "0.0", "\"hair1_0\""});
  EXPECT_FLOAT_EQ(chains[0]->GetWeight().current, 1.0f);
  EXPECT_FLOAT_EQ(chains[1]->GetWeight().current, 0.0f);
  Run(CommandChr::kAttachSetSwingWeight, {id, "0.5", "0.0", "\"\""});
  EXPECT_FLOAT_EQ(chains[0]->GetWeight().current, 0.5f);
  EXPECT_FLOAT_EQ(chains[1]->GetWeight().current, 0.5f);
  const tenvo::script::Thread* missing = Run(CommandChr::kAttachSetSwingWeight, {id, "0.0", "0.0", "\"cape\""});
  EXPECT_EQ(LastError(missing), "キャラのアタッチ品の揺れ骨が見つかりません(chrid = 1, obj = 3, name = cape)");
  EXPECT_FLOAT_EQ(chains[0]->GetWeight().current, 0.5f);

  Run(CommandChr::kAttachSetSwingInertia, {id, "-1.0"});
  EXPECT_FLOAT_EQ(object->modelInstance->swayingInertia, 0.2f);
  const tenvo::script::Thread* none = Run(CommandChr::kAttachSetSwingInertia, {"9", "0.5"});
  EXPECT_EQ(LastError(none), "");
  EXPECT_FLOAT_EQ(object->modelInstance->swayingInertia, 0.2f);
  // The chara's own model is untouched.
  EXPECT_FLOAT_EQ(chain_->GetWeight().current, 1.0f);
}

}  // namespace
}  // namespace script_command_chr_swing_test
