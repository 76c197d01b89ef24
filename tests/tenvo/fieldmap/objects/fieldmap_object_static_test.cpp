// Static copies of map objects: the placement block, the copies' colliders, what every copy
// writes into a static batch (records, instance flags, registrations), the skin-bound refusal,
// the three kinds of edit that later changes send, and the hide names reaching the drawn model.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/collision/collision_collider.h"
#include "core/file/json/json_impl_binary.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene_data_stream.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/scene/fieldmap_static_mesh_batch.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/model_writer/model_writer_file.h"
#include "tools/scene_data_writer/scene_data_writer.h"

namespace fieldmap_object_static_test {
namespace {

using Engine = vrx::StaticMeshBatch;
using tenvo::fieldmap::ObjectActor;
namespace scene_data = tools::scene_data;

// Static without the instanced flag, used by the plant attribute test, which loads its objects
// without a placement block.
constexpr uint32_t kStatic = ObjectActor::kFlagStaticInstance;
constexpr uint32_t kInstanced = ObjectActor::kFlagStaticInstance | ObjectActor::kFlagInstanced;
// Must equal the "dist" written for "rock" in SetUp; the level 0 far distance and the level 1 near
// distance are both compared with it.
constexpr float kLodDistance = 20.0f;

// Fixture for the whole path of a static object. WriteModel puts model files on disk, Load writes
// a scene document and a data stream and builds an actor from them, Batch runs the actor's batch
// setup and snapshots what it wrote, and Edits drains the changes queued afterwards. Cull and
// Copies read the snapshot, so they describe the most recent Batch call, not the batch as later
// edits leave it.
class ObjectStaticTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // "rock": two meshes, each with a material of its own; a sphere collider for actors;
    // the LOD model "rock_low" beyond 20. "puppet": one skinned mesh.
    WriteModel("rock", {"stone", "moss"}, false,
               R"({"Collider": [{"usage": 0, "base_flags": 0, "type": 0, "param0": 0.5}],
                   "LOD": [{"filename": "rock_low", "dist": 20}]})");
    WriteModel("rock_low", {"stone"}, false, "{}");
    WriteModel("puppet", {"body"}, true, "{}");
  }
  void TearDown() override {
    // Objects go while the batches they registered their edit handles with still exist, and both
    // go before the bench takes down the scene the objects were given.
    objects_.clear();
    batches_.clear();
    FieldBench::TearDown();
  }

  // One material per mesh; with `skinned` every mesh has a joint.
  static void WriteModel(const std::string& name, const std::vector<std::string>& meshes, bool skinned,
                         const std::string& info) {
    namespace mdl = tools::model;
    mdl::ModelFile file;
    mdl::NodeRecord root;
    root.name = "root";
    file.nodes.push_back(root);
    for (size_t i = 0; i < meshes.size(); ++i) {
      mdl::MaterialRecord material;
      material.name = "material" + std::to_string(i);
      material.flags2 = vrx::Material::kFlagNoShaders;
      file.materials.push_back(material);
      mdl::NodeRecord node;
      node.name = meshes[i];
      node.kind = vrx::DAGNode::kKindMesh;
      node.meshIndex = static_cast<int32_t>(i);
      file.nodes.push_back(node);
      // Node 0 is the root, so mesh i sits at node i + 1. For "rock" the nodes are root 0, "stone"
      // 1 and "moss" 2, and the root's children become {1, 2}.
      file.nodes[0].children.push_back(static_cast<int32_t>(file.nodes.size() - 1));
      mdl::MeshRecord mesh;
      mesh.name = "mesh" + std::to_string(i);
      mdl::PartRecord part;
      part.material = static_cast<uint32_t>(i);
      mesh.parts.push_back(part);
      if (skinned) {
        mdl::JointRecord joint;  // an identity bind matrix
        joint.name = "root";
        mesh.joints.push_back(joint);
      }
      // A box of 1 unit either way around the mesh origin. The cull record check relies on it: a
      // copy placed at x = 12 must have its box start at 11.
      mesh.boundsMin[0] = mesh.boundsMin[1] = mesh.boundsMin[2] = -1.0f;
      mesh.boundsMax[0] = mesh.boundsMax[1] = mesh.boundsMax[2] = 1.0f;
      file.meshes.push_back(mesh);
    }
    WriteModelFiles(name, file, info);
  }

  // A map object of the field scene loaded from the members and, unless null, its placement block.
  ObjectActor* Load(const std::string& members, const std::vector<uint8_t>* block) {
    // The counter gives each call its own pair of files, so a test that loads several objects
    // never reads an earlier one's data.
    const std::string name = "objects" + std::to_string(++files_);
    // The members are spliced in after a comma, so they must be non-empty and carry no comma at
    // either end. The id 7 and the name "rock" are fixed here and reappear in the expected log
    // messages.
    const std::string text = R"({"Actor": [{"id": 7, "name": "rock", )" + members + "}]}";
    std::string error;
    EXPECT_TRUE(tools::WriteJSONBinary(name + ".json", text, {}, &error)) << error;
    // This decoy has the object's id but another type hash, so a lookup by id alone would take its
    // four bytes for placements.
    std::vector<scene_data::Block> blocks = {{scene_data::TypeHash("Other"), 7, {1, 2, 3, 4}}};
    // A null block leaves the placement block out of the stream, while an empty vector writes one
    // with no bytes. The two are different inputs and are tested separately.
    if (block != nullptr) blocks.push_back({ObjectActor::kTypeHash, 7, *block});
    WriteFile(name + ".bin", scene_data::WriteSceneData(blocks, true));
    vrx::JSONImplBinary document;
    EXPECT_EQ(document.Load((name + ".json").c_str(), 0), 0);
    vrx::SceneDataStream stream;
    EXPECT_TRUE(stream.Open((name + ".bin").c_str()));
    objects_.push_back(std::make_unique<ObjectActor>());
    ObjectActor* object = objects_.back().get();
    object->SetScene(Field().GetScene());
    object->Load(document.GetElement(document.Find("Actor"), 0), &stream);
    return object;
  }

  // Sets the object up in a new batch; the setup's entries stay in `context_` for inspection.
  tenvo::fieldmap::StaticMeshBatch* Batch(ObjectActor* object) {
    batches_.push_back(std::make_unique<tenvo::fieldmap::StaticMeshBatch>());
    context_ = Engine::SetupContext{};
    batches_.back()->BeginSetup(context_);
    object->SetupStaticMeshBatch(batches_.back()->GetBatch(), context_, nullptr);
    entries_.clear();
    // Copied before EndSetup is handed the context, so the checks see what the object wrote
    // whatever EndSetup does with the entries.
    for (const Engine::SetupEntry& entry : context_.entries) entries_.push_back(Copy(entry));
    batches_.back()->EndSetup(context_);
    return batches_.back().get();
  }

  // One entry of the setup: `records` has an element per copy, while `user` is raw bytes holding
  // one cull record of kSceneCullStride bytes per copy, in the same order.
  struct Entry {
    std::vector<Engine::InstanceRecord> records;
    std::vector<uint8_t> user;
  };
  static Entry Copy(const Engine::SetupEntry& entry) {
    Entry out;
    out.records.assign(entry.records.begin(), entry.records.end());
    out.user.assign(entry.userRecords.begin(), entry.userRecords.end());
    return out;
  }
  // Word `word` of cull record `copy` of entry `entry`.
  template <typename T>
  T Cull(size_t entry, size_t copy, size_t byte) const {
    T value;
    // The position is counted in bytes: Cull<uint32_t>(0, 2, 8) reads four bytes at 2 * stride + 8
    // of the first entry. memcpy avoids alignment trouble in the byte buffer. Nothing is range
    // checked, so callers assert the entry and copy counts first.
    std::memcpy(&value, entries_[entry].user.data() + copy * tenvo::fieldmap::StaticMeshBatch::kSceneCullStride + byte,
                sizeof value);
    return value;
  }
  size_t Copies() const {
    size_t n = 0;
    for (const Entry& entry : entries_) n += entry.records.size();
    return n;
  }

  // The edits queued on the batch, taken from it.
  static std::vector<Engine::EditRecord> Edits(tenvo::fieldmap::StaticMeshBatch* batch) {
    std::vector<Engine::EditRecord> out;
    // The records are copied out inside the callback, and if it is not called the result stays
    // empty. Applying also empties the queue, so a second call returns only edits made since the
    // first.
    batch->GetBatch()->ApplyModifications(nullptr, [&out](const Engine::ModifyArgs& args) {
      const auto* records = reinterpret_cast<const Engine::EditRecord*>(args.records);
      out.assign(records, records + args.recordCount);
    });
    return out;
  }

  Engine::SetupContext context_;
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<tenvo::fieldmap::StaticMeshBatch>> batches_;
  // Declared after `batches_`, so objects are also destroyed first if the members are ever torn
  // down without TearDown.
  std::vector<std::unique_ptr<ObjectActor>> objects_;
  int files_ = 0;
};

// Returns members without a closing comma, so that a caller can append more, starting with ", ".
// The model is always "rock".
std::string Flags(uint32_t flags) { return "\"model_path\": \"rock\", \"flags\": " + std::to_string(flags); }

TEST_F(ObjectStaticTest, TenPlacementsGiveTenCopiesOfEveryAcceptedPartAtEveryLevelEachWithColliders) {
  std::vector<scene_data::Placement> placements;
  for (int i = 0; i < 10; ++i) placements.push_back(scene_data::MakePlacement(3.0f * static_cast<float>(i), 0, 0));
  const std::vector<uint8_t> block = scene_data::PlacementBlock(placements, 40);
  ASSERT_EQ(block.size(), 680u);
  // The placements vary only x and the object itself is moved only in z. A copy found at (3k, 0,
  // 5) therefore shows that both transforms were combined.
  ObjectActor* object = Load(Flags(kInstanced) + R"(, "translation": {"x": 0, "y": 0, "z": 5})", &block);
  ASSERT_EQ(object->instanceTransforms.GetCount(), 10u);
  ASSERT_NE(object->modelInstance, nullptr);
  ASSERT_EQ(object->modelInstance->GetLODInstances().GetCount(), 1u);

  // The copies' colliders: one clone of the sphere per copy, placed by it, static and owned.
  ASSERT_NE(object->instanceColliderModel, nullptr);
  EXPECT_EQ(object->GetModelInstance(), object->instanceColliderModel);
  EXPECT_EQ(object->GetMainCollider(), nullptr);
  const vrx::Array<vrx::Collider*>& colliders = object->instanceColliderModel->GetColliders();
  ASSERT_EQ(colliders.GetCount() % 10, 0u);
  ASSERT_GE(colliders.GetCount(), 10u);
  // The number of colliders per copy is left open; only a multiple of ten is required. Colliders
  // are grouped by copy, so with two per copy, copy 3 would start at index 6.
  const uint64_t perCopy = colliders.GetCount() / 10;
  for (uint64_t k = 0; k < 10; ++k) {
    const vrx::Collider* first = colliders[k * perCopy];
    EXPECT_EQ(first->category, vrx::Collider::kCategoryStatic);
    EXPECT_EQ(first->owner, object);
    EXPECT_FLOAT_EQ(first->transform->worldMatrix.GetTranslation().x, 3.0f * static_cast<float>(k));
    EXPECT_FLOAT_EQ(first->transform->worldMatrix.GetTranslation().z, 5.0f);
  }

  // Two parts at level 0 and one at level 1, ten copies each.
  tenvo::fieldmap::StaticMeshBatch* batch = Batch(object);
  ASSERT_EQ(entries_.size(), 3u);
  EXPECT_EQ(Copies(), 30u);
  // One handle per record: three parts times ten copies.
  EXPECT_EQ(object->staticEditHandles.GetCount(), 30u);
  EXPECT_EQ(batch->GetInstanceCount(), 30u);
  for (size_t k = 0; k < 10; ++k) {
    // Level 0: far at the LOD distance; level 1 (the last): near at it, level-1 and last-level bits.
    EXPECT_EQ(Cull<uint32_t>(0, k, 8) & 0x201C, 0x4u);
    EXPECT_FLOAT_EQ(Cull<float>(0, k, 56), kLodDistance);
    // The mask covers bits 0x4, 0x8, 0x10 and 0x2000. Level 0 has only 0x4 of these; the last
    // level has the other three and not 0x4.
    EXPECT_EQ(Cull<uint32_t>(2, k, 8) & 0x201C, 0x2018u);
    // Near is read at byte 52 and far at byte 56. Both levels hold the same 20, so one takes over
    // exactly where the other stops.
    EXPECT_FLOAT_EQ(Cull<float>(2, k, 52), kLodDistance);
    // Each copy placed by its own matrix, its pivot and box with it.
    EXPECT_FLOAT_EQ(entries_[0].records[k].world[3], 3.0f * static_cast<float>(k));
    EXPECT_FLOAT_EQ(entries_[0].records[k].world[11], 5.0f);
    EXPECT_FLOAT_EQ(Cull<float>(0, k, 64), 3.0f * static_cast<float>(k));
    EXPECT_FLOAT_EQ(Cull<float>(0, k, 16), 3.0f * static_cast<float>(k) - 1.0f);
    // Handles run through the copies of the first part before the next part begins, so the first
    // ten carry placements 0 to 9.
    EXPECT_EQ(object->staticEditHandles[k].placement, k);
  }

  // A moved object sends one transform edit per registration, each with its copy's placement.
  object->SetPosition(0.0f, 2.0f, 5.0f);
  // The move only marks the transform dirty; Update turns the mark into edits and clears it.
  object->Update(1.0f / 60.0f);
  EXPECT_EQ(object->objectFlags & ObjectActor::kFlagTransformDirty, 0u);
  const std::vector<Engine::EditRecord> edits = Edits(batch);
  ASSERT_EQ(edits.size(), 30u);
  for (size_t k = 0; k < 10; ++k) {
    // The value tells the kinds of edit apart: 0 and 1 are visibility, 2 is colour, 3 is
    // transform.
    EXPECT_EQ(edits[k].value, 3u);
    EXPECT_FLOAT_EQ(edits[k].matrix[3], 3.0f * static_cast<float>(k));  // rows: translation at 3, 7, 11
    EXPECT_FLOAT_EQ(edits[k].matrix[7], 2.0f);
  }
  // With the dirty flag cleared and the queue drained, a frame without a move must send nothing.
  object->Update(1.0f / 60.0f);
  EXPECT_TRUE(Edits(batch).empty());

  // Unloading drops the registrations and the copies' colliders.
  object->UnloadModel();
  EXPECT_TRUE(object->staticEditHandles.IsEmpty());
  EXPECT_EQ(object->instanceColliderModel, nullptr);
  EXPECT_EQ(object->GetModelInstance(), nullptr);
}

TEST_F(ObjectStaticTest, OnePlacementPlacesTheOnlyCopyAndNoneStandsAtTheObjectsPlace) {
  const std::vector<uint8_t> one = scene_data::PlacementBlock({scene_data::MakePlacement(4, 0, 0)});
  const std::vector<uint8_t> empty;
  // `logged` doubles as "has no placements": a null and an empty block must behave alike, with a
  // message, one copy at the origin and no separate collider model.
  struct Case {
    const std::vector<uint8_t>* block;
    float x;
    bool logged;
  } cases[] = {{&one, 4.0f, false}, {&empty, 0.0f, true}, {nullptr, 0.0f, true}};
  for (const Case& c : cases) {
    // The log is emptied for each case, so the message of an earlier one cannot satisfy a later
    // check.
    ClearLog();
    ObjectActor* object = Load(Flags(kInstanced), c.block);
    Batch(object);
    ASSERT_EQ(entries_.size(), 3u);
    EXPECT_EQ(Copies(), 3u);
    EXPECT_FLOAT_EQ(entries_[0].records[0].world[3], c.x);
    char line[256];
    std::snprintf(line, sizeof line, tenvo::fieldmap::kMessageNoInstancePlacement, "rock", 7);
    EXPECT_EQ(Logged(line), c.logged);
    // Without placements the model's own colliders serve the object.
    EXPECT_EQ(object->instanceColliderModel == nullptr, c.logged);
  }
}

TEST_F(ObjectStaticTest, HideNamesReachTheModelAnInstancedObjectDrawsNotTheHolderOfItsCopiesColliders) {
  LoadFlatMap();
  const std::vector<uint8_t> block =
      scene_data::PlacementBlock({scene_data::MakePlacement(0, 0, 0), scene_data::MakePlacement(3, 0, 0)});
  ObjectActor* object = Load(Flags(kInstanced), &block);
  ASSERT_NE(object->modelInstance, nullptr);
  ASSERT_NE(object->instanceColliderModel, nullptr);
  // This is the precondition that gives the test its meaning: GetModelInstance returns the
  // collider holder here, so hiding nodes through it would leave the drawn model untouched.
  ASSERT_EQ(object->GetModelInstance(), object->instanceColliderModel);
  tenvo::fieldmap::Scene* scene = Field().GetScene();
  auto* environment = static_cast<tenvo::fieldmap::Environment*>(scene->GetCurrentEnvironment());
  ASSERT_NE(environment, nullptr);
  environment->hideNodes.PushBack(vrx::StaticString<32>("moss"));
  scene->ApplyHideNodesToActor(object);
  std::string visible;
  for (vrx::MeshInstance* mesh : object->modelInstance->GetMeshInstances()) visible += mesh->visible ? '1' : '0';
  // One digit per mesh in model order: "stone" stays visible and "moss" is hidden.
  EXPECT_EQ(visible, "10");
}

TEST_F(ObjectStaticTest, ASkinBoundModelIsLoggedOncePerSetupAndBatchesNothing) {
  // The members are spelled out because Flags would name the "rock" model.
  ObjectActor* object = Load(R"("model_path": "puppet", "flags": 16)", nullptr);
  ASSERT_NE(object->modelInstance, nullptr);
  // Cleared after loading, so that the count of one line below covers the batch setup alone.
  ClearLog();
  Batch(object);
  EXPECT_EQ(Copies(), 0u);
  EXPECT_TRUE(object->staticEditHandles.IsEmpty());
  char line[256];
  // "rock" is the object's name, which Load fixes, not the name of its "puppet" model.
  std::snprintf(line, sizeof line, tenvo::fieldmap::kMessageSkinBoundStatic, Field().GetScene()->GetName(), "rock");
  EXPECT_TRUE(Logged(line));
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(ObjectStaticTest, VisibilityAndColourEditsReachEveryCopy) {
  const std::vector<uint8_t> block =
      scene_data::PlacementBlock({scene_data::MakePlacement(0, 0, 0), scene_data::MakePlacement(6, 0, 0)});
  ObjectActor* object = Load(Flags(kInstanced | ObjectActor::kFlagHidden), &block);
  tenvo::fieldmap::StaticMeshBatch* batch = Batch(object);
  ASSERT_EQ(Copies(), 6u);
  // Loaded with kFlagHidden, the object must write bit 0x20 into the cull flags of all six copies
  // (two placements times three parts) at setup, before any edit is sent.
  for (size_t e = 0; e < entries_.size(); ++e) {
    for (size_t k = 0; k < entries_[e].records.size(); ++k) EXPECT_NE(Cull<uint32_t>(e, k, 8) & 0x20, 0u);
  }

  // The steps build on each other, so their order matters: show the hidden object, hide it for
  // battle, show it again, then set a flag unrelated to visibility. 99 is free as a marker because
  // no edit kind uses it.
  struct Step {
    uint32_t set;
    uint32_t clear;
    uint32_t value;  // of every visibility edit; none sent when 99
  } steps[] = {{0, ObjectActor::kFlagHidden, 1},
               {ObjectActor::kFlagHiddenForBattle, 0, 0},
               {0, ObjectActor::kFlagHiddenForBattle, 1},
               {ObjectActor::kFlagFollowCamera, 0, 99}};
  for (const Step& s : steps) {
    object->ChangeObjectFlags(s.set, s.clear);
    const std::vector<Engine::EditRecord> edits = Edits(batch);
    ASSERT_EQ(edits.size(), s.value == 99 ? 0u : 6u);
    for (const Engine::EditRecord& edit : edits) {
      EXPECT_EQ(edit.value, s.value);
      // The same bit that setup wrote into the cull flags; an edit names it in the mask and gives
      // the new state in the value.
      EXPECT_EQ(edit.flagMask, 0x20u);
    }
  }

  // An alpha asked for goes out at once with the current colour; a running tween sends the
  // current values every frame.
  object->SetAlpha(0.5f, 1.0f, 0);
  // Taken without an Update in between, which shows that SetAlpha queues its edits itself.
  std::vector<Engine::EditRecord> edits = Edits(batch);
  ASSERT_EQ(edits.size(), 6u);
  EXPECT_EQ(edits[0].value, 2u);
  // A colour edit touches no instance flags, so its mask is empty.
  EXPECT_EQ(edits[0].flagMask, 0u);
  EXPECT_FLOAT_EQ(edits[0].color[3], 0.5f);
  object->Update(0.5f);
  edits = Edits(batch);
  ASSERT_EQ(edits.size(), 6u);
  // Only strict bounds are checked, which proves the tween is under way without tying the test to
  // its curve.
  EXPECT_GT(edits[5].color[3], 0.5f);
  EXPECT_LT(edits[5].color[3], 1.0f);
}

TEST_F(ObjectStaticTest, ThePlantCollisionAttributeAndTheScenesIndexReachTheInstanceFlags) {
  // Set before any Batch call, because the index goes into the instance flags during setup.
  Field().GetScene()->sceneIndex = 1;
  struct Case {
    int32_t attr;
    // The attribute lands in bits 24 and 25: 130 sets the lower one, 140 the upper one, and -1
    // leaves both clear.
    uint32_t expected;
  } cases[] = {{130, 0x01000000}, {140, 0x02000000}, {-1, 0}};
  for (const Case& c : cases) {
    ObjectActor* object = Load(Flags(kStatic | ObjectActor::kFlagCastShadow | ObjectActor::kFlagInteractionReactive) +
                                   ", \"plant_collision_attr\": " + std::to_string(c.attr),
                               nullptr);
    Batch(object);
    ASSERT_FALSE(entries_.empty());
    const uint32_t flags = Cull<uint32_t>(0, 0, 8);
    EXPECT_EQ(flags & 0x03000000, c.expected) << c.attr;
    EXPECT_EQ(flags & 0x3, 0x3u) << c.attr;  // casts a shadow, reacts to interaction
    // The scene index fills bits 16 to 23, so index 1 reads as 1 << 16 = 0x00010000, whatever the
    // plant attribute is.
    EXPECT_EQ(flags & 0x00FF0000, 0x00010000u) << c.attr;
  }
}

}  // namespace
}  // namespace fieldmap_object_static_test
