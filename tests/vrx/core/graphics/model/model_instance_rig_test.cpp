// A model instance built from a rigged model and its model information ("rig": a spine with an
// arm and a hair strand, and a body mesh with collision triangles): what the set-up builds and in
// which order, and the frame update with its run-time controls (node resets, joint controllers,
// bone colliders, swaying-bone settling, attachments, LOD updates, bounds and the occluder).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/light.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_driven_key.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/occluder.h"
#include "tools/model_writer/model_writer_collision.h"
#include "tools/model_writer/model_writer_file.h"
#include "vrx/core/resource/resource_fixture.h"

namespace model_instance_rig_test {

namespace mdl = tools::model;
using vrx::DAGNode;
using vrx::ModelInstance;

constexpr float kTolerance = 1e-5f;

// Nodes in file order: root, spine (1 up), arm (1 along x), hand (1 further), hair (1 down from
// the spine), tip (1 further down), and body, which places mesh 0.
std::vector<uint8_t> RigFile() {
  mdl::ModelFile file;
  mdl::MeshRecord mesh;
  mesh.name = "body";
  for (int i = 0; i < 3; ++i) {
    mesh.boundsMin[i] = -1.0f;
    mesh.boundsMax[i] = 1.0f;
  }
  mdl::BuildCollision({{0, 0, 0, 1, 0, 0, 0, 1, 0}}, &mesh);
  mesh.collisionFlags = 0x30;
  file.meshes.push_back(mesh);
  auto node = [](const char* name, float x, float y, std::vector<int32_t> children) {
    mdl::NodeRecord record;
    record.name = name;
    record.position[0] = x;
    record.position[1] = y;
    record.children = std::move(children);
    return record;
  };
  file.nodes = {node("root", 0, 0, {1, 6}), node("spine", 0, 1, {2, 4}), node("arm", 1, 0, {3}),
                node("hand", 1, 0, {}),     node("hair", 0, -1, {5}),  node("tip", 0, -1, {}),
                node("body", 0, 0, {})};
  file.nodes[6].kind = DAGNode::kKindMesh;
  file.nodes[6].meshIndex = 0;
  return mdl::WriteModelFile(file, mdl::FileDamage::None);
}

const char* const kRigInfo = R"({
  "Bounding": {"type": 2, "node_name": "nomesh"},
  "Collider": [
    {"name": "knuckle", "usage": 1, "target_node": "hand", "type": 0, "param0": 0.25, "offset_y": 0.5,
     "attr": 3, "flags": 4},
    {"name": "ghost", "usage": 1, "target_node": "nowhere", "type": 0},
    {"name": "odd", "usage": 1, "target_node": "spine", "type": 3},
    {"usage": 2, "target_node": "body", "attr": 11, "flags": 12},
    {"usage": 2, "target_node": "body", "attr": 21, "flags": 22}],
  "TwoBoneIK": [
    {"root": "hand", "top": "hand", "omit_middle": true, "length_limit": false},
    {"root": "spine", "middle": "arm", "top": "hand"},
    {"root": "grip", "top": "hand"}],
  "LookIK": [{"Joint": [{"node": "x"}, {"node": "y"}]}, {"Joint": [{"node": "x"}, {"node": "spine"}]}],
  "DrivenKeys": [{"driven": "ghost", "blend": 2, "Drivers": [
    {"joint": "spine", "Curve": {"Keys": [{"time": 0, "value": [0]}, {"time": 1, "value": [1]}]}},
    {"joint": "arm", "Curve": {"Keys": []}},
    {"joint": "nowhere", "Curve": {"Keys": [{"time": 0, "value": [0]}]}}]}],
  "DynamicBoneCollider": [
    {"name": "everyone", "node": "arm", "type": 0, "param0": 0.5, "offset_x": 1, "offset_rot_z": 90},
    {"name": "picky", "node": "spine", "type": 4, "need_specific": true},
    {"name": "lost", "node": "nowhere", "type": 0},
    {"name": "round", "node": "spine", "type": 5}],
  "DynamicBone": [
    {"Joint": [{"node": "hair"}, {"node": "tip"}], "SpecificCollider": ["picky"], "NeighborBones": ["arm"]},
    {"Joint": [{"node": "arm"}, {"node": "hand"}], "NeighborBones": ["hair", "nothing"]}],
  "Animation": [{"name": "wave", "start_frame": 0, "end_frame": 30, "flag": 1}],
  "Lights": [
    {"name": "torch", "node": "hand", "light_type": 1, "offset_x": 0.5, "rot_z": 90},
    {"name": "glow", "node": "arm", "radius": 3},
    {"name": "astray", "node": "nowhere"}],
  "Locators": [
    {"name": "grip", "node": "hand", "offset_x": 0.5, "rot_z": 90},
    {"name": "grip_tip", "node": "grip", "offset_x": 1},
    {"name": "lost", "node": "nowhere"}],
  "Occluder": {"is_valid": true, "type": 0, "translation": {"z": 5}, "scale": {"x": 2, "y": 4, "z": 1}}
})";

vmath::Vector3 At(const DAGNode* node) { return node->transform.worldMatrix.col[3].GetXYZ(); }

void ExpectNear(const vmath::Vector3& actual, const vmath::Vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance);
  EXPECT_NEAR(actual.y, expected.y, kTolerance);
  EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Counts the swaying-bone steps through the external force it is asked for.
class CountingModifier : public vrx::DynamicBoneModifier {
 public:
  vmath::Vector3 GetExternalForce(float, vrx::DynamicBone*, vrx::DynamicBone::Joint*) override {
    ++forces;
    return vmath::Vector3();
  }
  void OnUpdated(float, vrx::DynamicBone*) override { ++updated; }
  int forces = 0;
  int updated = 0;
};

class ModelInstanceRigTest : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    WriteFile("asset/common/model/rig.mdl", RigFile());
    std::string error;
    const std::vector<uint8_t> info = mdl::WriteModelInfo(kRigInfo, &error);
    ASSERT_FALSE(info.empty()) << error;
    WriteFile("asset/common/model_info/rig.mi", info);
    model_ = cache_->LoadModel("rig", 0);
    ASSERT_NE(model_, nullptr);
    instance_ = std::make_unique<ModelInstance>(model_, 0u);
  }

  void TearDown() override {
    instance_.reset();
    cache_->Release(model_);
    ResourceFixture::TearDown();
  }

  DAGNode* Node(const char* name) const { return instance_->GetRoot()->Find(name); }
  // Turns the solvers and the swaying bones off, so that the pose is the tree's own.
  static void Hold(ModelInstance* instance) {
    for (vrx::IKSolver* solver : instance->GetIKSolvers()) solver->SetEnabled(false);
    for (vrx::DynamicBone* chain : instance->GetDynamicBones()) chain->enabled = false;
  }
  void Step(float dt, const float* swayingStep = nullptr) {
    instance_->Update(dt, vmath::Matrix4::Identity(), nullptr, swayingStep);
  }

  vrx::Model* model_ = nullptr;
  std::unique_ptr<ModelInstance> instance_;
};

TEST_F(ModelInstanceRigTest, TheTreeCopiesTheModelUnderARootNamedLikeIt) {
  DAGNode* root = instance_->GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->GetName(), "rig");
  EXPECT_EQ(root->kind, 0);
  ASSERT_NE(root->GetFirstChild(), nullptr);
  EXPECT_STREQ(root->GetFirstChild()->GetName(), "root");
  EXPECT_EQ(root->GetFirstChild()->GetNextSibling(), nullptr);
  // A copy, not the model's own nodes.
  EXPECT_NE(Node("spine"), model_->GetRoot()->Find("spine"));
  EXPECT_EQ(Node("hand")->GetParent(), Node("arm"));
  EXPECT_EQ(Node("tip")->GetParent(), Node("hair"));
  ExpectNear(At(Node("hand")), vmath::Vector3(2, 1, 0));  // the first world pass ran

  ASSERT_EQ(instance_->GetMeshInstances().GetCount(), 1u);
  const vrx::MeshInstance* body = instance_->GetMeshInstances()[0];
  EXPECT_EQ(body->GetWorldMatrix(), &Node("body")->transform.worldMatrix);
  // The bounding mesh is missing: reported, and the bounds come from the meshes.
  EXPECT_EQ(instance_->boundingMesh, nullptr);
  EXPECT_TRUE(body->visible);
  EXPECT_NE(Logged().find("bounding mesh not found (model = rig, mesh = nomesh)"), std::string::npos);
}

TEST_F(ModelInstanceRigTest, CollidersComeFromTheMeshAndTheNodesTheElementsName) {
  const auto& colliders = instance_->GetColliders();
  ASSERT_EQ(colliders.GetCount(), 2u);  // the mesh's, then "knuckle"; the rest name no node or shape
  ASSERT_EQ(colliders[0]->kind, vrx::Collider::kKindMesh);
  const auto* mesh = static_cast<const vrx::MeshCollider*>(colliders[0]);
  EXPECT_EQ(mesh->meshInstance, instance_->GetMeshInstances()[0]);
  EXPECT_EQ(mesh->meshMatrix, &Node("body")->transform.worldMatrix);
  EXPECT_EQ(mesh->category, vrx::Collider::kCategoryNoPush);
  EXPECT_EQ(mesh->group, 0x30u);
  // The first "usage" 2 element of the mesh gives the attribute and flags.
  EXPECT_EQ(mesh->attribute, 11u);
  EXPECT_EQ(mesh->userFlags, 12u);

  ASSERT_EQ(colliders[1]->kind, vrx::Collider::kKindSphere);
  const auto* knuckle = static_cast<const vrx::SphereCollider*>(colliders[1]);
  EXPECT_STREQ(knuckle->name.CStr(), "knuckle");
  EXPECT_EQ(knuckle->transform, &Node("hand")->transform);
  EXPECT_EQ(knuckle->category, vrx::Collider::kCategoryNoPush);
  EXPECT_EQ(knuckle->radius, 0.25f);
  EXPECT_EQ(knuckle->localMatrix.col[3].y, 0.5f);
  EXPECT_EQ(knuckle->attribute, 3u);
  EXPECT_EQ(knuckle->userFlags, 4u);

  // Each frame the colliders are placed and their bounds joined.
  Step(0.0f);
  EXPECT_NEAR(instance_->colliderBoundsMax.y, 1.75f, kTolerance);  // knuckle: hand y 1 + 0.5 + 0.25
  EXPECT_NEAR(instance_->colliderBoundsMin.x, 0.0f, kTolerance);   // the body's triangle
}

TEST_F(ModelInstanceRigTest, SetupStepsRunInOrder) {
  // Solvers: elements whose joints exist, higher root joints first; the solver on the locator
  // "grip" is skipped because locators come after the solvers.
  const auto& solvers = instance_->GetIKSolvers();
  std::vector<std::string> order;
  for (vrx::IKSolver* solver : solvers) {
    order.push_back(std::string(solver->GetType() == vrx::IKSolver::kTypeLook ? "look:" : "two:") +
                    solver->GetRootJoint()->GetName());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"two:spine", "look:spine", "two:hand"}));

  // Driven keys: the driven node may be missing; drivers need a node and keys.
  ASSERT_EQ(instance_->GetDrivenKeys().GetCount(), 1u);
  vrx::DrivenKey* key = instance_->GetDrivenKeys()[0];
  EXPECT_EQ(key->GetDrivenNode(), nullptr);
  ASSERT_EQ(key->GetDrivers().GetCount(), 1u);
  EXPECT_EQ(key->GetDrivers()[0].node, Node("spine"));

  // Bone colliders, with id -1, before the chains: a chain's joint on the collider's node takes it.
  const auto& bones = instance_->GetBoneColliders();
  ASSERT_EQ(bones.GetCount(), 2u);
  EXPECT_EQ(bones[0].id, -1);
  EXPECT_EQ(bones[0].node, Node("arm"));
  EXPECT_EQ(bones[0].collider->transform, &Node("arm")->transform);
  EXPECT_EQ(bones[0].collider->group, 0xFFFFFFFFu);
  EXPECT_EQ(bones[0].collider->mask, 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<const vrx::SphereCollider*>(bones[0].collider)->radius, 0.5f);
  ExpectNear(bones[0].collider->localMatrix.col[0].GetXYZ(), vmath::Vector3(0, 1, 0));  // 90 degrees about z
  EXPECT_EQ(bones[0].collider->localMatrix.col[3].x, 1.0f);
  EXPECT_EQ(bones[1].collider->kind, vrx::Collider::kKindPlane);

  const auto& chains = instance_->GetDynamicBones();
  ASSERT_EQ(chains.GetCount(), 2u);
  vrx::DynamicBone* hair = instance_->FindDynamicBone("hair");
  vrx::DynamicBone* arm = instance_->FindDynamicBone("arm");
  ASSERT_EQ(hair, chains[0]);
  ASSERT_EQ(arm, chains[1]);
  EXPECT_EQ(arm->GetJoints()[0].attachedCollider, bones[0].collider);
  // "picky" needs naming: only the hair chain lists it.
  EXPECT_EQ(hair->GetColliders().GetCount(), 2u);
  ASSERT_EQ(arm->GetColliders().GetCount(), 1u);
  EXPECT_EQ(arm->GetColliders()[0], bones[0].collider);
  // Neighbours are linked both ways.
  EXPECT_FALSE(hair->GetJoints()[1].neighbours.IsEmpty());
  EXPECT_FALSE(arm->GetJoints()[1].neighbours.IsEmpty());

  // The model has no curves: "Animation" elements add no clips.
  EXPECT_TRUE(instance_->GetAnimation()->GetClips().IsEmpty());

  // Locators come last, in element order on the growing tree.
  DAGNode* grip = Node("grip");
  ASSERT_NE(grip, nullptr);
  EXPECT_EQ(grip->GetParent(), Node("hand"));
  EXPECT_EQ(grip->flags, DAGNode::kFlagLocator);
  EXPECT_EQ(grip->kind, 0);
  EXPECT_TRUE(grip->transform.eulerValid);
  ASSERT_NE(Node("grip_tip"), nullptr);
  EXPECT_EQ(Node("grip_tip")->GetParent(), grip);
  EXPECT_NE(Logged().find("モデル情報エディタで設定されたロケーターの親ノードが見つかりません(asset(rig),node(nowhere))"),
            std::string::npos);
  Hold(instance_.get());
  Step(0.0f);
  ExpectNear(At(Node("grip_tip")), vmath::Vector3(2.5f, 2.0f, 0.0f));  // turned 90 degrees by the grip
}

// Each "Lights" element hangs a copy of its light on the node it names: a spot light for type 1,
// a point light otherwise; an element naming no node is reported and skipped.
TEST_F(ModelInstanceRigTest, LightsHangCopiesOfTheInformationsLightsOnTheirNodes) {
  const auto& info = instance_->GetModel()->GetModelInfo().lights;
  ASSERT_EQ(info.GetCount(), 3u);
  const auto& lights = instance_->GetLights();
  ASSERT_EQ(lights.GetCount(), 2u);
  EXPECT_EQ(lights[0]->node, Node("hand"));
  ASSERT_NE(lights[0]->light, nullptr);
  EXPECT_EQ(lights[0]->light->GetType(), vrx::kLightSpot);
  EXPECT_NE(lights[0]->light, info[0].light);  // the instance's own copy
  EXPECT_NEAR(lights[0]->rotation.z, 1.5707963f, kTolerance);
  EXPECT_TRUE(lights[0]->enabled);
  EXPECT_EQ(lights[1]->node, Node("arm"));
  ASSERT_EQ(lights[1]->light->GetType(), vrx::kLightPoint);
  EXPECT_FLOAT_EQ(static_cast<vrx::PointLight*>(lights[1]->light)->radius, 3.0f);
  EXPECT_NE(Logged().find("モデル情報エディタで設定されたライトのアタッチノードが見つかりません(asset(rig),node(nowhere))"),
            std::string::npos);

  Hold(instance_.get());
  Step(0.0f);
  lights[1]->Update(0.0f, vmath::Vector3(0.0f, 0.0f, 10.0f), true, -1.0f);
  ExpectNear(static_cast<vrx::PointLight*>(lights[1]->light)->position, At(Node("arm")));
}

TEST_F(ModelInstanceRigTest, ResetNodePoseBlendsBackToTheModelPose) {
  DAGNode* arm = Node("arm");
  arm->transform.position = vmath::Vector3(3, 0, 0);
  EXPECT_FALSE(instance_->ResetNodePose("nowhere", 1.0f, -1));
  EXPECT_FALSE(instance_->ResetNodePose("grip", 1.0f, -1));  // a locator: not in the model's tree

  ASSERT_TRUE(instance_->ResetNodePose("arm", 1.0f, vrx::kEasingLinear));
  Step(0.5f);
  EXPECT_NEAR(arm->transform.position.x, 2.0f, kTolerance);
  EXPECT_NEAR(arm->transform.previousPosition.x, 2.0f, kTolerance);
  EXPECT_EQ(instance_->GetNodeResets().GetCount(), 1u);
  // A second call restarts the same record from where the node is.
  ASSERT_TRUE(instance_->ResetNodePose("arm", 0.0f, -1));
  EXPECT_EQ(instance_->GetNodeResets().GetCount(), 1u);
  arm->transform.position = vmath::Vector3(9, 9, 9);  // the record writes the node at the update
  Step(0.1f);
  ExpectNear(arm->transform.position, vmath::Vector3(1, 0, 0));
  EXPECT_TRUE(instance_->GetNodeResets().IsEmpty());  // dropped once its time has run
  arm->transform.position = vmath::Vector3(5, 0, 0);
  Step(0.1f);
  EXPECT_EQ(arm->transform.position.x, 5.0f);
}

TEST_F(ModelInstanceRigTest, JointControllersBlendBackInAndAreReleasedAtZero) {
  EXPECT_EQ(instance_->AcquireNodeControl("nowhere"), nullptr);
  vrx::NodeControl* control = instance_->AcquireNodeControl("arm");
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(Node("arm")->control, control);
  EXPECT_EQ(control->node, Node("arm"));
  EXPECT_EQ(control->weight.current, 1.0f);
  EXPECT_EQ(control->rotation.current.w, 1.0f);
  EXPECT_EQ(control->scale.current.x, 1.0f);

  control->position.Start(vmath::Vector3(0, 0, 2), 0.0f, -1);
  Hold(instance_.get());
  Step(0.0f);
  ExpectNear(At(Node("hand")), vmath::Vector3(2, 1, 2));  // the offset moves the arm and below

  // Fading out with 0.4 s elapsed, then acquired again: back to weight 1 over 0.4 s.
  control->weight.Start(0.0f, 1.0f, vrx::kEasingLinear);
  control->flags = vrx::NodeControl::kFlagReleaseAtZero;
  Step(0.4f);
  EXPECT_NEAR(control->weight.current, 0.6f, kTolerance);
  EXPECT_EQ(instance_->AcquireNodeControl("arm"), control);
  EXPECT_EQ(control->flags & vrx::NodeControl::kFlagReleaseAtZero, 0u);
  EXPECT_NEAR(control->weight.duration, 0.4f, kTolerance);
  Step(0.2f);
  EXPECT_NEAR(control->weight.current, 0.8f, kTolerance);
  Step(0.2f);
  EXPECT_EQ(control->weight.current, 1.0f);

  // Released when its weight reaches 0 with bit 0 set.
  control->weight.Start(0.0f, 0.0f, -1);
  control->flags = vrx::NodeControl::kFlagReleaseAtZero;
  Step(0.1f);
  EXPECT_EQ(Node("arm")->control, nullptr);
  EXPECT_TRUE(instance_->GetNodeControls().IsEmpty());
  ExpectNear(At(Node("hand")), vmath::Vector3(2, 1, 0));
}

// The empty name is the root; a controller is found by its node's name and removed at once.
TEST_F(ModelInstanceRigTest, JointControllersAreFoundByNodeAndRemovedAtOnce) {
  vrx::NodeControl* root = instance_->AcquireNodeControl("");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->node, instance_->GetRoot());
  vrx::NodeControl* arm = instance_->AcquireNodeControl("arm");
  EXPECT_EQ(instance_->FindNodeControl(""), root);
  EXPECT_EQ(instance_->FindNodeControl("arm"), arm);
  EXPECT_EQ(instance_->FindNodeControl("hand"), nullptr);
  EXPECT_EQ(instance_->FindNodeControl("nowhere"), nullptr);
  EXPECT_TRUE(instance_->RemoveNodeControl(arm));
  EXPECT_EQ(Node("arm")->control, nullptr);
  EXPECT_EQ(instance_->FindNodeControl("arm"), nullptr);
  ASSERT_EQ(instance_->GetNodeControls().GetCount(), 1u);
  EXPECT_EQ(instance_->GetNodeControls()[0], root);
  vrx::NodeControl stranger;
  EXPECT_FALSE(instance_->RemoveNodeControl(&stranger));
}

TEST_F(ModelInstanceRigTest, SwayingSettlePassesAndNegativeStepsAreSpentByOneUpdate) {
  CountingModifier modifier;
  instance_->dynamicBoneModifier = &modifier;
  const float dt = 1.0f / 60.0f;
  Step(dt);
  const int perStep = modifier.forces;
  ASSERT_GT(perStep, 0);
  EXPECT_EQ(modifier.updated, 2);  // once per chain

  modifier.forces = 0;
  instance_->settleCount = 2;
  Step(dt);
  EXPECT_EQ(modifier.forces, 3 * perStep);
  EXPECT_EQ(instance_->settleCount, 0);
  modifier.forces = 0;
  Step(dt);
  EXPECT_EQ(modifier.forces, perStep);

  // A negative swaying step skips the chains but still spends the settle count.
  modifier.forces = modifier.updated = 0;
  instance_->settleCount = 2;
  const float skip = -1.0f;
  Step(dt, &skip);
  EXPECT_EQ(modifier.forces, 0);
  EXPECT_EQ(modifier.updated, 0);
  EXPECT_EQ(instance_->settleCount, 0);
}

TEST_F(ModelInstanceRigTest, SwayingInertiaDecidesWhetherJointsAreCarriedWithTheRoot) {
  for (const float inertia : {0.0f, 1.0f}) {
    SCOPED_TRACE(inertia);
    instance_ = std::make_unique<ModelInstance>(model_, 0u);
    instance_->swayingInertia = inertia;
    const float dt = 1.0f / 60.0f;
    instance_->Update(dt, vmath::Matrix4::Identity(), nullptr, nullptr);
    const vmath::Vector3 before = instance_->FindDynamicBone("hair")->GetJoints()[1].position;
    const float none = -1.0f;  // move the root without a swaying step
    instance_->Update(dt, vmath::Matrix4::Translation(vmath::Vector3(10, 0, 0)), nullptr, &none);
    const vmath::Vector3 carried = before + vmath::Vector3(10, 0, 0) * (1.0f - inertia);
    instance_->Update(0.0f, vmath::Matrix4::Translation(vmath::Vector3(10, 0, 0)), nullptr, nullptr);
    EXPECT_NEAR(instance_->previousRootPosition.x, 10.0f, kTolerance);
    // With no time passing the joint stays where the carrying put it.
    EXPECT_NEAR(instance_->FindDynamicBone("hair")->GetJoints()[1].previousPosition.x, carried.x, kTolerance);
  }
}

TEST_F(ModelInstanceRigTest, BoneCollidersAddedAtRunTimeReachEveryChainUntilRemoved) {
  vrx::SphereCollider prototype;
  prototype.radius = 0.3f;
  EXPECT_FALSE(instance_->AddBoneCollider(-1, prototype, nullptr));
  EXPECT_FALSE(instance_->AddBoneCollider(7, prototype, "nowhere"));
  ASSERT_TRUE(instance_->AddBoneCollider(7, prototype, "hand"));
  EXPECT_FALSE(instance_->AddBoneCollider(7, prototype, nullptr));  // the id is taken
  ASSERT_TRUE(instance_->AddBoneCollider(8, prototype, nullptr));
  ASSERT_TRUE(instance_->AddBoneCollider(9, prototype, ""));

  const auto& bones = instance_->GetBoneColliders();
  ASSERT_EQ(bones.GetCount(), 5u);
  EXPECT_EQ(bones[2].node, Node("hand"));
  EXPECT_EQ(bones[2].collider->transform, &Node("hand")->transform);
  EXPECT_EQ(bones[2].collider->category, vrx::Collider::kCategoryNoPush);
  EXPECT_EQ(static_cast<const vrx::SphereCollider*>(bones[2].collider)->radius, 0.3f);
  ASSERT_NE(bones[3].ownTransform, nullptr);
  EXPECT_EQ(bones[3].collider->transform, bones[3].ownTransform);
  EXPECT_EQ(bones[4].node, instance_->GetRoot());
  vrx::Collider* added = bones[2].collider;
  for (const vrx::DynamicBone* chain : instance_->GetDynamicBones()) {
    EXPECT_EQ(chain->GetColliders()[chain->GetColliders().GetCount() - 3], added);
  }

  EXPECT_FALSE(instance_->RemoveBoneCollider(-1));
  EXPECT_TRUE(instance_->RemoveBoneCollider(42));
  EXPECT_TRUE(instance_->RemoveBoneCollider(7));
  EXPECT_EQ(bones.GetCount(), 4u);
  EXPECT_EQ(instance_->FindDynamicBone("arm")->GetColliders().GetCount(), 3u);  // "everyone", 8 and 9
  for (const vrx::DynamicBone* chain : instance_->GetDynamicBones()) {
    for (const vrx::Collider* collider : chain->GetColliders()) EXPECT_NE(collider, added);
  }
  Step(1.0f / 60.0f);  // the chains collide with what is left
}

TEST_F(ModelInstanceRigTest, AttachedChildrenLandOnTheirNodeAndTheOccluderFollows) {
  auto child = std::make_unique<ModelInstance>(model_, 0u);
  const vmath::Matrix4 offset = vmath::Matrix4::Translation(vmath::Vector3(0, 0, 1));
  ModelInstance::Attachment* attachment = instance_->AttachModelInstance(child.get(), "hand", "arm");
  ASSERT_NE(attachment, nullptr);
  attachment->offset = &offset;
  Hold(instance_.get());
  Hold(child.get());
  const vmath::Matrix4 world = vmath::Matrix4::Translation(vmath::Vector3(0, 0, 10));
  // The first update places the child from its pose at set-up; later ones keep it there.
  for (int i = 0; i < 2; ++i) instance_->Update(0.0f, world, nullptr, nullptr);
  ExpectNear(At(child->GetRoot()->Find("arm")), vmath::Vector3(2, 1, 11));
  ExpectNear(At(child->GetRoot()->Find("hand")), vmath::Vector3(3, 1, 11));

  // The plane occluder: the unit square scaled, moved and then placed by the world matrix.
  ASSERT_NE(instance_->GetOccluder(), nullptr);
  ASSERT_EQ(instance_->GetOccluder()->GetType(), vrx::Occluder::kTypePlane);
  const auto* plane = static_cast<const vrx::OccluderPlane*>(instance_->GetOccluder());
  ExpectNear(plane->corners[0].GetXYZ(), vmath::Vector3(-1, -2, 15));
  ExpectNear(plane->corners[2].GetXYZ(), vmath::Vector3(1, 2, 15));
  ExpectNear(plane->plane.normal, vmath::Vector3(0, 0, 1));
  EXPECT_NEAR(plane->plane.distance, 15.0f, kTolerance);

  // Bounds: the body mesh's box placed by its node, the root moved by the world matrix.
  ExpectNear(instance_->boundsMin, vmath::Vector3(-1, -1, 9));
  ExpectNear(instance_->boundsMax, vmath::Vector3(1, 1, 11));
}

TEST_F(ModelInstanceRigTest, ClipsComeFromTheModelsCurvesAndTheAnimationElements) {
  mdl::ModelFile file;
  mdl::NodeRecord root;
  root.name = "root";
  file.nodes = {root};
  mdl::CurveRecord curve;
  curve.target = "root";
  curve.keys.resize(2);
  curve.keys[1].time = 2.0f;
  file.curves = {curve};
  file.endTime = 2.0f;
  mdl::MeshRecord mesh;
  mesh.name = "shown";
  file.meshes = {mesh, mesh};
  file.meshes[1].name = "box";
  WriteFile("asset/common/model/clip.mdl", mdl::WriteModelFile(file, mdl::FileDamage::None));
  std::string error;
  const std::vector<uint8_t> info = mdl::WriteModelInfo(R"({
    "Bounding": {"type": 2, "node_name": "box"},
    "Animation": [{"name": "wave", "start_frame": 15, "end_frame": 45, "flag": 3},
                  {"name": "idle", "start_frame": 0, "end_frame": 30, "flag": 0}]})", &error);
  ASSERT_FALSE(info.empty()) << error;
  WriteFile("asset/common/model_info/clip.mi", info);
  vrx::Model* model = cache_->LoadModel("clip", 0);
  ASSERT_NE(model, nullptr);
  {
    ModelInstance instance(model, 0u);
    vrx::ModelAnimation* animation = instance.GetAnimation();
    ASSERT_EQ(animation->GetClips().GetCount(), 3u);
    EXPECT_STREQ(animation->GetClip(0)->name.CStr(), "default");
    const vrx::ModelAnimation::Clip* wave = animation->GetClip(animation->FindClip("wave"));
    ASSERT_NE(wave, nullptr);
    EXPECT_FLOAT_EQ(wave->start, 0.5f);
    EXPECT_FLOAT_EQ(wave->end, 1.5f);
    EXPECT_TRUE(wave->isPlaying);
    EXPECT_TRUE(wave->loop);
    EXPECT_FALSE(animation->GetClip(animation->FindClip("idle"))->isPlaying);
    // Bounding type 2: the named mesh gives the bounds and is hidden.
    ASSERT_EQ(instance.boundingMesh, instance.GetMeshInstances()[1]);
    EXPECT_FALSE(instance.boundingMesh->visible);
    EXPECT_TRUE(instance.GetMeshInstances()[0]->visible);
    EXPECT_TRUE(ModelInstance(model, ModelInstance::kFlagNoClips).GetAnimation()->GetClips().IsEmpty());
  }
  cache_->Release(model);
}

// The force reaches only swaying chains: an instance without them, and without an attached
// instance that has them, ends the same with any force or none, so its owner may skip working
// one out.
TEST_F(ModelInstanceRigTest, OnlySwayingChainsHereOrInAnAttachedInstanceReadTheForce) {
  mdl::ModelFile file;
  mdl::NodeRecord root;
  root.name = "root";
  root.children = {1};
  mdl::NodeRecord tip;
  tip.name = "tip";
  tip.position[1] = 1.0f;
  file.nodes = {root, tip};
  WriteFile("asset/common/model/plain.mdl", mdl::WriteModelFile(file, mdl::FileDamage::None));
  std::string error;
  const std::vector<uint8_t> info = mdl::WriteModelInfo("{}", &error);
  ASSERT_FALSE(info.empty()) << error;
  WriteFile("asset/common/model_info/plain.mi", info);
  vrx::Model* model = cache_->LoadModel("plain", 0);
  ASSERT_NE(model, nullptr);
  {
    const vmath::Vector4 force(40.0f, 5.0f, -30.0f, 0.0f);
    const vmath::Matrix4 world = vmath::Matrix4::Translation(vmath::Vector3(1, 2, 3));
    ModelInstance pushed(model, 0u);
    ModelInstance still(model, 0u);
    EXPECT_FALSE(pushed.ReadsForce());
    for (int i = 0; i < 3; ++i) {
      pushed.Update(1.0f / 60.0f, world, &force, nullptr);
      still.Update(1.0f / 60.0f, world, nullptr, nullptr);
    }
    for (const char* name : {"plain", "root", "tip"}) {
      const DAGNode* a = pushed.GetRoot()->Find(name);
      const DAGNode* b = still.GetRoot()->Find(name);
      ASSERT_TRUE(a != nullptr && b != nullptr) << name;
      EXPECT_EQ(std::memcmp(&a->transform.worldMatrix, &b->transform.worldMatrix, sizeof(vmath::Matrix4)), 0) << name;
    }

    // The rig's chains feel it, and so does whatever carries the rig.
    EXPECT_TRUE(instance_->ReadsForce());
    ModelInstance::Attachment* attachment = pushed.AttachModelInstance(instance_.get(), "tip", "");
    ASSERT_NE(attachment, nullptr);
    EXPECT_TRUE(pushed.ReadsForce());
    ModelInstance calm(model_, 0u);
    for (ModelInstance* rig : {instance_.get(), &calm}) {
      for (vrx::DynamicBone* chain : rig->GetDynamicBones()) {
        for (vrx::DynamicBone::Joint& joint : chain->GetJoints()) joint.windFactor = joint.windInfluence = 1.0f;
      }
    }
    for (int i = 0; i < 10; ++i) {
      instance_->Update(1.0f / 60.0f, vmath::Matrix4::Identity(), &force, nullptr);
      calm.Update(1.0f / 60.0f, vmath::Matrix4::Identity(), nullptr, nullptr);
    }
    const vmath::Vector3 moved = instance_->FindDynamicBone("hair")->GetJoints()[1].position;
    const vmath::Vector3 rest = calm.FindDynamicBone("hair")->GetJoints()[1].position;
    EXPECT_GT(vmath::Length(moved - rest), 1e-4f);
    EXPECT_TRUE(pushed.DetachModelInstance(attachment));
    EXPECT_FALSE(pushed.ReadsForce());
  }
  cache_->Release(model);
}

TEST_F(ModelInstanceRigTest, AnInstanceWithoutNodesOnlyRefreshesItsColliders) {
  ModelInstance empty(nullptr, 0);
  bool hooked = false;
  empty.SetUpdateHook([&hooked](float, ModelInstance*) { hooked = true; });
  empty.settleCount = 3;
  empty.Update(0.1f, vmath::Matrix4::Identity(), nullptr, nullptr);
  EXPECT_FALSE(hooked);
  EXPECT_EQ(empty.settleCount, 3);
  EXPECT_GT(empty.colliderBoundsMin.x, empty.colliderBoundsMax.x);  // empty: no colliders
}

}  // namespace model_instance_rig_test
