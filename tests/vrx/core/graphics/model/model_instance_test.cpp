// The model instance: its LOD instances (placed and skinned by its nodes) and the LOD choice, the
// colour and material-flag operations that reach every mesh and LOD, and attaching child
// instances without cycles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "tools/model_writer/model_writer_file.h"
#include "vrx/core/resource/resource_fixture.h"

namespace model_instance_test {

namespace {

namespace mdl = tools::model;
using vrx::Model;
using vrx::ModelInstance;

// One material of flag word `flags2` and one mesh "body" of one part with its render data.
std::vector<uint8_t> ModelFile(uint32_t flags2) {
  mdl::ModelFile file;
  mdl::MaterialRecord material;
  material.name = "skin";
  // SetUp passes 0x1, so every material carries 0x1 together with the no-shaders bit. The material
  // flag test depends on this word: it is what starts a new material instance in state 0x8.
  material.flags2 = vrx::Material::kFlagNoShaders | flags2;
  file.materials.push_back(material);
  mdl::MeshRecord mesh;
  mesh.name = "body";
  mesh.parts.push_back(mdl::PartRecord());
  file.meshes.push_back(mesh);
  mdl::NodeRecord root;
  root.name = "root";
  // The file's own tree holds just "root", so no node in it shares the mesh's name. The placement
  // test therefore brings a tree of its own, with a "body" node.
  file.nodes = {root};
  mdl::RenderDataRecord positions;
  // Zeroed data is enough here: the tests look at matrices, colours and flags, not at the
  // geometry.
  positions.data.assign(48, 0);
  positions.format = 6;
  mdl::RenderDataRecord indices;
  indices.kind = 7;
  indices.data.assign(12, 0);
  file.renderData = {positions, indices};
  return mdl::WriteModelFile(file, mdl::FileDamage::None);
}

// Makes a named node and hangs it under the parent, or leaves it as the root of a new tree when
// the parent is null. The tests hand each root to an instance through SetRoot and keep plain
// pointers only for comparing.
vrx::DAGNode* Node(const char* name, vrx::DAGNode* parent) {
  auto* node = new vrx::DAGNode;
  node->SetName(name);
  if (parent != nullptr) parent->AddChild(node);
  return node;
}

// The model "high" with LOD models "low0" at 10 and "low1" at 20.
class ModelInstanceTest : public resource_test::ResourceFixture {
 protected:
  // The order matters: the three model files and the info that lists the LODs must be on disk
  // before "high" is loaded, because the load is what brings in the LOD models.
  void SetUp() override {
    ResourceFixture::SetUp();
    // All three models get the same contents, so index 0 is a valid mesh and material in the
    // high-detail model and in both LODs.
    for (const char* name : {"high", "low0", "low1"}) {
      WriteFile(std::string("asset/common/model/") + name + ".mdl", ModelFile(0x1));
    }
    std::string error;
    const std::vector<uint8_t> info =
        mdl::WriteModelInfo(R"({"LOD":[{"filename":"low0","dist":10},{"filename":"low1","dist":20}]})", &error);
    // An empty result is how the writer reports failure; the error text then explains why.
    ASSERT_FALSE(info.empty()) << error;
    WriteFile("asset/common/model_info/high.mi", info);
    model_ = cache_->LoadModel("high", 0);
    ASSERT_NE(model_, nullptr);
    // Paired with the ReleaseLOD in TearDown.
    ASSERT_TRUE(model_->AcquireLOD(0));
  }

  void TearDown() override {
    // The instances point at the model, so they must go before it is released. Left to the
    // fixture's destructor, they would outlive it.
    instances_.clear();
    model_->ReleaseLOD();
    cache_->Release(model_);
    ResourceFixture::TearDown();
  }

  // The fixture owns the instance and the caller gets a plain pointer. Because the vector holds
  // unique_ptrs, later calls may grow it without moving instances already handed out. The model
  // may be null.
  ModelInstance* Make(Model* model, uint32_t flags = 0) {
    instances_.push_back(std::make_unique<ModelInstance>(model, flags));
    return instances_.back().get();
  }

  // Element 0 is the instance's own blend and element i + 1 that of LOD instance i, so three
  // values describe a whole fade.
  static std::vector<float> Blends(const ModelInstance* instance) {
    std::vector<float> blends = {instance->GetLODBlend()};
    for (const ModelInstance* lod : instance->GetLODInstances()) blends.push_back(lod->GetLODBlend());
    return blends;
  }

  Model* model_ = nullptr;
  std::vector<std::unique_ptr<ModelInstance>> instances_;
};

TEST_F(ModelInstanceTest, LODInstancesFollowTheDistanceThresholds) {
  ModelInstance* instance = Make(model_);
  ASSERT_EQ(instance->GetLODInstances().GetCount(), 2u);
  // The LOD number is one more than the index here, while GetCurrentLOD below speaks in indices,
  // with -1 for the high-detail instance itself.
  EXPECT_EQ(instance->GetLODInstances()[1]->GetLODNumber(), 2);
  EXPECT_EQ(instance->GetLODInstances()[1]->GetParentInstance(), instance);
  EXPECT_EQ(instance->GetCurrentLOD(), -1);

  // The arguments are the distance, the blend step and keep-first. 5 is under the first threshold
  // of 10, and a step of 1 finishes any fade at once.
  instance->UpdateLOD(5.0f, 1.0f, false);  // near: the instance alone
  EXPECT_EQ(Blends(instance), (std::vector<float>{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(instance->GetCurrentLOD(), -1);
  // 15 lies between 10 and 20, which selects LOD 0. The instance goes from 1 to 0.75 and LOD 0
  // from 0 to 0.25, while LOD 1 is already at 0 and stays clamped there.
  instance->UpdateLOD(15.0f, 0.25f, false);  // the instance fades out, LOD 0 in, LOD 1 out
  EXPECT_EQ(instance->GetCurrentLOD(), 0);
  EXPECT_EQ(Blends(instance), (std::vector<float>{0.75f, 0.25f, 0.0f}));
  // The instance rises from 0.75 to 1, and LOD 0 from 0.25 to 0.5 although the distance no longer
  // selects it.
  instance->UpdateLOD(5.0f, 0.25f, true);  // keep-first: the instance and LOD 0 both fade in
  EXPECT_EQ(Blends(instance), (std::vector<float>{1.0f, 0.5f, 0.0f}));
  // Past the last threshold of 20 LOD 1 takes over, and the full step clamps the other two at 0.
  instance->UpdateLOD(25.0f, 1.0f, false);
  EXPECT_EQ(instance->GetCurrentLOD(), 1);
  EXPECT_EQ(Blends(instance), (std::vector<float>{0.0f, 0.0f, 1.0f}));

  // The colour's alpha is scaled by each instance's own blend.
  instance->UpdateLOD(15.0f, 0.5f, false);
  // The half step from {0, 0, 1} gave blends of {0, 0.5, 0.5}, so an alpha of 1 becomes 0 on the
  // instance and 0.5 on LOD 0. Red, green and blue are passed on unscaled.
  instance->SetColor(vmath::Vector4(0.2f, 0.4f, 0.6f, 1.0f));
  EXPECT_EQ(instance->GetMeshInstances()[0]->color.w, 0.0f);
  EXPECT_EQ(instance->GetLODInstances()[0]->GetMeshInstances()[0]->color.w, 0.5f);
  EXPECT_EQ(instance->GetLODInstances()[1]->GetMeshInstances()[0]->color.x, 0.2f);
  // The way back: the instance climbs from 0 to 0.5, which is the alpha expected below.
  instance->UpdateLOD(5.0f, 0.5f, false);
  instance->SetColor(vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_EQ(instance->GetMeshInstances()[0]->color.w, 0.5f);

  // Without LOD instances the blend is 1 whatever the distance.
  instance->UpdateLOD(100.0f, 1.0f, false);
  instance->ReleaseLODInstances();
  // The blend had been driven to 0 before the release. Fading by 0.1 would reach only 0.1, so a
  // result of 1 shows that the value is set outright.
  instance->UpdateLOD(100.0f, 0.1f, false);
  EXPECT_EQ(instance->GetLODBlend(), 1.0f);
  EXPECT_EQ(Make(model_, ModelInstance::kFlagNoLODInstances)->GetLODInstances().GetCount(), 0u);
}

TEST_F(ModelInstanceTest, LODMeshesArePlacedByTheNodesOfTheHighDetailTree) {
  ModelInstance* instance = Make(model_);
  vrx::DAGNode* root = Node("root", nullptr);
  vrx::DAGNode* body = Node("body", root);
  instance->SetRoot(root);
  // The LOD instances are built again once the new tree is in place, so that their meshes can be
  // matched by name against its nodes.
  ASSERT_TRUE(instance->CreateLODInstances());
  for (const ModelInstance* lod : instance->GetLODInstances()) {
    // Addresses are compared, not values: the LOD mesh refers to the node's own matrix and so
    // follows the node without a copy step.
    EXPECT_EQ(lod->GetMeshInstances()[0]->GetWorldMatrix(), &body->transform.worldMatrix);
  }
  // A model without LOD models builds none.
  vrx::Model* low = model_->GetLODModels()[0];
  // SetUp writes model info for "high" alone, so "low0" has no LODs of its own.
  EXPECT_FALSE(Make(low)->CreateLODInstances());
}

TEST_F(ModelInstanceTest, MeshParametersAndMaterialFlagsReachEveryLOD) {
  ModelInstance* instance = Make(model_);
  ModelInstance* lod = instance->GetLODInstances()[1];
  // One material instance each, as their mesh parts would make.
  for (ModelInstance* owner : {instance, lod}) {
    ASSERT_TRUE(owner->AddMaterialInstance(new vrx::MaterialInstance(owner->GetModel()->GetMaterials()[0], true)));
  }
  vrx::MaterialInstance* material = lod->GetMaterialInstances()[0];
  // The material's flag word has 0x1 and 0x10: a new instance starts in state 0x8.
  EXPECT_EQ(material->GetInstanceFlags(), 0x8u);

  // Everything is set through the high-detail instance and read back from the last LOD's mesh. The
  // extra colour arrives in shadingA and the extra vector in shadingB.
  instance->SetAddColor(vmath::Vector4(1, 2, 3, 4));
  instance->SetExtraColor(vmath::Vector4(5, 6, 7, 8));
  instance->SetExtraVector(vmath::Vector3(9, 10, 11));
  // Marked by hand, so that the clear has something to remove on the LOD.
  lod->GetMeshInstances()[0]->mark = 1;
  instance->ClearMeshInstanceMarks();
  const vrx::MeshInstance* mesh = lod->GetMeshInstances()[0];
  EXPECT_EQ(mesh->addColor.w, 4.0f);
  EXPECT_EQ(mesh->shadingA.x, 5.0f);
  EXPECT_EQ(mesh->shadingB.z, 11.0f);
  EXPECT_EQ(mesh->mark, 0);

  // The argument is a bit number, not a mask: bit 3 is 0x8. Committing swaps 0x8 for 0x4, after
  // which no material reports bit 3.
  EXPECT_TRUE(instance->HasMaterialFlag(3));
  instance->CommitMaterialAnimationFlags();
  EXPECT_EQ(material->GetInstanceFlags(), 0x4u);
  EXPECT_FALSE(instance->HasMaterialFlag(3));
  // Restoring turns 0x4 back into 0x8 and must leave the unrelated 0x40 alone, giving 0x48.
  material->SetInstanceFlags(0x4 | 0x40);
  instance->RestoreMaterialFlags();
  EXPECT_EQ(material->GetInstanceFlags(), 0x8u | 0x40u);
  // Bit 6 was set on the LOD's material alone, so the query has to look through the LOD instances
  // too.
  EXPECT_TRUE(instance->HasMaterialFlag(6));
  EXPECT_FALSE(instance->HasMaterialFlag(40));
}

TEST_F(ModelInstanceTest, AttachingRefusesRepeatsMissingNodesAndCycles) {
  ModelInstance* parent = Make(nullptr);
  ModelInstance* child = Make(nullptr);
  ModelInstance* grandchild = Make(nullptr);
  vrx::DAGNode* parentRoot = Node("root", nullptr);
  vrx::DAGNode* hand = Node("hand", parentRoot);
  parent->SetRoot(parentRoot);
  vrx::DAGNode* childRoot = Node("root", nullptr);
  vrx::DAGNode* grip = Node("grip", childRoot);
  child->SetRoot(childRoot);
  grandchild->SetRoot(Node("root", nullptr));

  // The first name is looked up in the parent's tree and the second in the child's.
  ModelInstance::Attachment* attachment = parent->AttachModelInstance(child, "hand", "grip");
  ASSERT_NE(attachment, nullptr);
  EXPECT_EQ(attachment->node, hand);
  EXPECT_EQ(attachment->childNode, grip);
  EXPECT_EQ(attachment->offset, nullptr);
  EXPECT_EQ(parent->AttachModelInstance(child, "", ""), nullptr);  // already attached
  // Neither tree has a "foot", and a missing node on either side refuses the attachment.
  EXPECT_EQ(parent->AttachModelInstance(grandchild, "foot", ""), nullptr);
  EXPECT_EQ(parent->AttachModelInstance(grandchild, "", "foot"), nullptr);
  // Completes the chain parent, child, grandchild that the cycle checks below need.
  ModelInstance::Attachment* second = child->AttachModelInstance(grandchild, "", "");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->node, childRoot);
  // The instance itself and its ancestors would make the update endless.
  EXPECT_EQ(parent->AttachModelInstance(parent, "", ""), nullptr);
  EXPECT_EQ(child->AttachModelInstance(parent, "", ""), nullptr);
  // The parent is two levels up here, so the check must climb the whole chain and not just one
  // step.
  EXPECT_EQ(grandchild->AttachModelInstance(parent, "", ""), nullptr);
  ModelInstance* withLODs = Make(model_);
  // A LOD instance counts its high-detail instance as an ancestor, since updating that one also
  // updates its LODs.
  EXPECT_EQ(withLODs->GetLODInstances()[0]->AttachModelInstance(withLODs, "", ""), nullptr);
  // The refused calls left nothing behind; the child is still the only entry.
  EXPECT_EQ(parent->GetAttachments().GetCount(), 1u);
}

TEST_F(ModelInstanceTest, OnlyLODInstancesWithSomeBlendAreUpdated) {
  ModelInstance* instance = Make(model_);
  std::vector<int> updates(2, 0);
  for (int i = 0; i < 2; ++i) {
    // The index is captured by value because each hook outlives its loop pass.
    instance->GetLODInstances()[i]->SetUpdateHook([&updates, i](float, ModelInstance*) { ++updates[i]; });
  }
  instance->UpdateLOD(5.0f, 1.0f, false);    // both LOD instances faded out
  // From 0, a step of 0.01 leaves LOD 0 barely visible and LOD 1 at exactly 0. Any blend above 0
  // earns an update, hence the counts 1 and 0.
  instance->UpdateLOD(15.0f, 0.01f, false);  // LOD 0 at 0.01
  instance->Update(0.1f, vmath::Matrix4::Identity(), nullptr, nullptr);
  EXPECT_EQ(updates, (std::vector<int>{1, 0}));
  // A LOD instance is placed by the same world matrix as its high-detail instance.
  EXPECT_EQ(instance->GetLODInstances()[0]->GetRoot()->transform.worldMatrix.col[3].x, 0.0f);
}

TEST_F(ModelInstanceTest, AnInstanceStartsWithAnEmptyClipSet) {
  // A null model still gives a usable instance: the animation object exists with no clips, there
  // is no tree and no mesh, and the blend is 1.
  ModelInstance* empty = Make(nullptr);
  ASSERT_NE(empty->GetAnimation(), nullptr);
  EXPECT_TRUE(empty->GetAnimation()->GetClips().IsEmpty());
  EXPECT_EQ(empty->GetRoot(), nullptr);
  EXPECT_EQ(empty->GetMeshInstances().GetCount(), 0u);
  EXPECT_EQ(empty->GetLODBlend(), 1.0f);
  EXPECT_EQ(empty->swayingInertia, 1.0f);
  EXPECT_FALSE(Make(model_, ModelInstance::kFlagNoRenderData)->HasRenderData());
}

}  // namespace

}  // namespace model_instance_test
