// The model file and model resource: files of every version made by the model writer, loaded
// through the resource cache; chunk contents, bounds, LOD and GPU-data counting, and every broken
// variant refused without a crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/animation/animation_curve.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "tools/model_writer/model_writer_file.h"
#include "vrx/core/resource/resource_fixture.h"

namespace model_file_test {

namespace {

namespace mdl = tools::model;
using vrx::Model;

// Two materials, two meshes of one part each, three nodes (root, mesh node, its child), one
// curve, and render data for both parts.
mdl::ModelFile SampleFile(uint32_t version) {
  mdl::ModelFile file;
  file.version = version;
  for (const char* name : {"skin", "metal"}) {
    mdl::MaterialRecord material;
    material.name = name;
    material.flags2 = vrx::Material::kFlagNoShaders;
    mdl::TextureRecord texture;
    // Both materials name the one texture that SetUp puts on disk, so loading the sample needs no
    // other texture file.
    texture.file = "skin";
    texture.addressU = 2;
    texture.addressV = 1;
    material.textures.push_back(texture);
    file.materials.push_back(material);
  }
  for (int i = 0; i < 2; ++i) {
    mdl::MeshRecord mesh;
    mesh.name = i == 0 ? "body" : "head";
    mdl::PartRecord part;
    // Part i uses material i, so body is drawn with skin and head with metal.
    part.material = static_cast<uint32_t>(i);
    mesh.parts.push_back(part);
    // The x range is lo - 1 to lo + 1: body covers -1 to 1 and head covers 1 to 3. The two differ
    // on x alone, and their union of -1 to 3 is what the bounds checks expect.
    const float lo = static_cast<float>(i) * 2.0f;
    mesh.boundsMin[0] = lo - 1;
    mesh.boundsMin[1] = -1;
    mesh.boundsMin[2] = -1;
    mesh.boundsMax[0] = lo + 1;
    mesh.boundsMax[1] = 1;
    mesh.boundsMax[2] = 1;
    file.meshes.push_back(mesh);
  }
  mdl::NodeRecord root;
  root.name = "root";
  // Children are indices into file.nodes, so the order of that list matters: 1 is body and 2 is
  // tip.
  root.children = {1};
  mdl::NodeRecord body;
  body.name = "body";
  body.kind = 2;
  body.meshIndex = 0;
  // The version test looks for this pivot on node 1 after loading.
  body.pivot[1] = 0.5f;
  body.children = {2};
  mdl::NodeRecord tip;
  tip.name = "tip";
  file.nodes = {root, body, tip};
  mdl::CurveRecord curve;
  curve.name = "tx";
  curve.target = "body";
  // The keys are 0 at time 0 and 3 at time 1, so the value half way between them is 1.5.
  for (int k = 0; k < 2; ++k) {
    mdl::CurveKey key;
    key.time = static_cast<float>(k);
    key.value[0] = static_cast<float>(k) * 3.0f;
    curve.keys.push_back(key);
  }
  file.curves.push_back(curve);
  file.startTime = 0.25f;
  file.endTime = 1.0f;
  // Each mesh gets one 48-byte stream record and one 12-byte index record. Over both meshes that
  // makes 2 x 60 = 120 bytes, the GPU size the tests count on; changing either length means
  // changing those expectations.
  for (uint32_t i = 0; i < 2; ++i) {
    mdl::RenderDataRecord positions;
    positions.mesh = i;
    positions.data.assign(48, static_cast<uint8_t>(i));
    positions.format = 6;
    mdl::RenderDataRecord indices;
    indices.kind = 7;
    indices.mesh = i;
    indices.data.assign(12, 0);
    file.renderData.push_back(positions);
    file.renderData.push_back(indices);
  }
  // No test looks for this chunk in the loaded model. It shows that a reader meeting a chunk of
  // another kind goes on without a message.
  file.otherChunks.push_back({77, {1, 2, 3}});
  return file;
}

// Writes models and their information files where the cache looks for them, then loads them by
// bare name. The two kinds of file belong together through that name, so WriteInfo must be given
// the name of the model it describes, and must run before the model is loaded.
class ModelFileTest : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first; after that the sample's texture is on disk before any test
    // loads a model.
    ResourceFixture::SetUp();
    WriteTexture("skin", 4, 4);
  }

  // When the damage is left out it is the zero enumerator, and every test that expects a good load
  // depends on that one changing nothing.
  void WriteModelFile(const std::string& name, const mdl::ModelFile& file, mdl::FileDamage damage = {}) {
    WriteFile("asset/common/model/" + name + ".mdl", mdl::WriteModelFile(file, damage));
  }
  void WriteInfo(const std::string& name, const std::string& json) {
    std::string error;
    const std::vector<uint8_t> bytes = mdl::WriteModelInfo(json, &error);
    // A fatal assertion in a helper ends only the helper. If the JSON is rejected the test runs on
    // without the information file, so later failures may follow from this one.
    ASSERT_FALSE(bytes.empty()) << error;
    WriteFile("asset/common/model_info/" + name + ".mi", bytes);
  }
};

// Loads one file per version and checks the same model each time, apart from where the vertex data
// sits and whether the pivot is there.
TEST_F(ModelFileTest, AWrittenModelOfEveryVersionLoadsThroughTheCache) {
  for (uint32_t version : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(version);
    mdl::ModelFile file = SampleFile(version);
    if (version < 2) {
      // Versions 0 and 1 carry their vertex data in the part records.
      file.renderData.clear();
      file.renderDataChunk = false;
      for (mdl::MeshRecord& mesh : file.meshes) {
        mdl::StreamRecord stream;
        stream.kind = 0;
        stream.stride = 12;
        // 36 bytes at a stride of 12 make three vertices for each part.
        stream.data.assign(36, 0);
        mesh.parts[0].streams.push_back(stream);
      }
    }
    const std::string name = "sample" + std::to_string(version);
    WriteModelFile(name, file);
    Model* model = cache_->LoadModel(name.c_str(), 0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetVersion(), version);
    // Loading with flags 0 takes the first GPU-data reference itself, so the count starts at 1 and
    // not at 0.
    EXPECT_EQ(model->GetGPUDataCount(), 1);
    ASSERT_EQ(model->GetMaterials().GetCount(), 2u);
    EXPECT_STREQ(model->GetMaterials()[1]->GetName(), "metal");
    // Samplers replaced: anisotropic at level 1.
    const vrx::MaterialTexture& texture = model->GetMaterials()[0]->GetTextures()[0];
    EXPECT_EQ(texture.filter, 2u);
    EXPECT_EQ(texture.anisotropy, 1u);
    ASSERT_EQ(model->GetMeshes().GetCount(), 2u);
    EXPECT_TRUE(model->HasGPUResources());

    ASSERT_EQ(model->GetNodes().GetCount(), 3u);
    vrx::DAGNode* root = model->GetRoot();
    // The root is the first node of the file, not one found by name.
    ASSERT_EQ(root, model->GetNodes()[0]);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(root->GetFirstChild(), model->GetNodes()[1]);
    EXPECT_EQ(root->Find("tip"), model->GetNodes()[2]);
    EXPECT_EQ(model->GetNodes()[2]->GetParent(), model->GetNodes()[1]);
    // The pivot is in the record from version 1 only.
    EXPECT_EQ(model->GetNodes()[1]->transform.pivot != nullptr, version >= 1);

    ASSERT_NE(model->GetCurveSet(), nullptr);
    ASSERT_EQ(model->GetCurveSet()->curves.GetCount(), 1u);
    EXPECT_EQ(model->GetCurveSet()->startTime, 0.25f);
    float value[4];
    vrx::AnimationCurve::Evaluate(model->GetCurveSet()->curves[0], 0.5f, value);
    EXPECT_FLOAT_EQ(value[0], 1.5f);

    const vrx::MeshPart* part = model->GetMeshes()[1]->GetParts()[0];
    // Of the two render records per mesh, one becomes the stream and the other the index buffer. A
    // stream count of 1 shows that the indices are not counted as a stream.
    if (version >= 2) {
      ASSERT_EQ(part->GetStreamCount(), 1u);
      // The stride equals the 6 that SampleFile writes as the record's format.
      EXPECT_EQ(part->GetStream(0)->GetDesc().stride, 6u);
      ASSERT_NE(part->GetIndexBuffer(), nullptr);
      EXPECT_EQ(model->GetGPUSize(), 2u * (48 + 12));
    } else {
      // One 36-byte stream for each of the two meshes gives 72 bytes; there are no index records
      // here.
      EXPECT_EQ(model->GetGPUSize(), 2u * 36);
    }
    EXPECT_FLOAT_EQ(model->GetBoundsMin().x, -1.0f);
    EXPECT_FLOAT_EQ(model->GetBoundsMax().x, 3.0f);
    cache_->Release(model);
  }
  // Checked once after all four versions, so a message from any of them fails the test here.
  EXPECT_EQ(Logged(), "");
}

// The block has neither render data nor streams in its part records, so the parts load empty while
// the node tree is complete.
TEST_F(ModelFileTest, AVersionTwoBlockMayEndWithTheEndMarker) {
  mdl::ModelFile file = SampleFile(2);
  file.renderData.clear();
  file.renderDataChunk = false;
  WriteModelFile("no_render", file);
  Model* model = cache_->LoadModel("no_render", 0);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetMeshes()[0]->GetParts()[0]->GetStreamCount(), 0u);
  EXPECT_EQ(model->GetNodes().GetCount(), 3u);
  cache_->Release(model);
}

// Follows the count through 0, 1, 2, 1, 0, then an extra release at 0, a fresh acquire back to 1,
// and an acquire that fails. The steps build on each other and cannot be reordered.
TEST_F(ModelFileTest, DeferredGPUDataIsAcquiredAndReleasedByItsCount) {
  WriteModelFile("deferred", SampleFile(3));
  // The box is offset plus or minus half the size, and missing offset members are 0: y starts at 0
  // - 4/2 = -2 and x ends at 1 + 2/2 = 2.
  WriteInfo("deferred", R"({"Bounding":{"type":1,"size":{"x":2,"y":4,"z":6},"offset":{"x":1}}})");
  Model* model = cache_->LoadModel("deferred", Model::kLoadFlagDeferRenderData);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetGPUDataCount(), 0);
  EXPECT_FALSE(model->HasGPUResources());
  EXPECT_EQ(model->GetNodes().GetCount(), 3u);
  EXPECT_EQ(model->GetMeshes()[0]->GetParts()[0]->GetStreamCount(), 0u);
  // The model information is read all the same (the model has meshes).
  EXPECT_TRUE(model->GetModelInfo().loaded);
  EXPECT_FLOAT_EQ(model->GetBoundsMin().y, -2.0f);
  EXPECT_FLOAT_EQ(model->GetBoundsMax().x, 2.0f);

  ASSERT_TRUE(model->AcquireGPUData());
  EXPECT_EQ(model->GetGPUDataCount(), 1);
  EXPECT_EQ(model->GetMeshes()[0]->GetParts()[0]->GetStreamCount(), 1u);
  EXPECT_EQ(model->GetGPUSize(), 120u);
  // The second acquire only raises the count; a release is now owed for each of the two.
  EXPECT_TRUE(model->AcquireGPUData());
  EXPECT_EQ(model->GetGPUDataCount(), 2);
  // Going from 2 to 1 keeps everything. Only the step from 1 to 0 drops the materials and the GPU
  // size, and even then the nodes stay.
  model->ReleaseGPUData();
  EXPECT_EQ(model->GetMaterials().GetCount(), 2u);
  model->ReleaseGPUData();
  EXPECT_EQ(model->GetGPUDataCount(), 0);
  EXPECT_EQ(model->GetMaterials().GetCount(), 0u);
  EXPECT_EQ(model->GetGPUSize(), 0u);
  EXPECT_EQ(model->GetNodes().GetCount(), 3u);
  // A release without a reference is reported and the count stays at 0.
  capture_.Clear();
  model->ReleaseGPUData();
  EXPECT_EQ(model->GetGPUDataCount(), 0);
  EXPECT_EQ(Logged(), "Model GPU Data Ref Count hen (0)\n");
  // Acquiring from 0 brings the materials back as well as the buffers. It reads the model file
  // again, which is why the acquire after the file is removed fails.
  ASSERT_TRUE(model->AcquireGPUData());
  EXPECT_EQ(model->GetGPUDataCount(), 1);
  EXPECT_EQ(model->GetMaterials().GetCount(), 2u);
  model->ReleaseGPUData();

  // Gone from the disk: the count stays where it was.
  ASSERT_EQ(std::remove("asset/common/model/deferred.mdl"), 0);
  capture_.Clear();
  EXPECT_FALSE(model->AcquireGPUData());
  EXPECT_EQ(model->GetGPUDataCount(), 0);
  EXPECT_EQ(Logged(), "file not found:\rasset/common/model/deferred.mdl\n");
  cache_->Release(model);
}

// Each row gives the expected x range only, as the sample's meshes do not differ on the other
// axes.
TEST_F(ModelFileTest, BoundsFollowTheModelInformation) {
  const struct {
    const char* what;
    std::string info;
    bool meshes;
    // The box row works out as 10 - 4/2 = 8 and 10 + 4/2 = 12. The named mesh gives head's own 1
    // to 3, and the last row stays at 0 because its information is not read.
    float minX, maxX;
  } cases[] = {
      {"union of the meshes", "", true, -1.0f, 3.0f},
      {"box from size and offset", R"({"Bounding":{"type":1,"size":{"x":4,"y":4,"z":4},"offset":{"x":10,"y":0,"z":0}}})", true, 8.0f, 12.0f},
      {"the named mesh", R"({"Bounding":{"type":2,"node_name":"head"}})", true, 1.0f, 3.0f},
      {"a mesh there is not: the union", R"({"Bounding":{"type":2,"node_name":"tail"}})", true, -1.0f, 3.0f},
      {"no meshes, no model information", R"({"Bounding":{"type":1,"size":{"x":4,"y":4,"z":4}}})", false, 0.0f, 0.0f},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row needs its own name; with a shared one, a row without information would find the
    // file left by an earlier row.
    const std::string name = "bounds" + std::to_string(n++);
    mdl::ModelFile file = SampleFile(2);
    // Render records and the body node refer to meshes by index, so they are removed together with
    // the meshes.
    if (!c.meshes) {
      file.meshes.clear();
      file.renderData.clear();
      file.nodes.clear();
    }
    WriteModelFile(name, file);
    if (!c.info.empty()) WriteInfo(name, c.info);
    Model* model = cache_->LoadModel(name.c_str(), 0);
    ASSERT_NE(model, nullptr);
    EXPECT_FLOAT_EQ(model->GetBoundsMin().x, c.minX);
    EXPECT_FLOAT_EQ(model->GetBoundsMax().x, c.maxX);
    // The information counts as loaded only when the file exists and the model has meshes.
    EXPECT_EQ(model->GetModelInfo().loaded, c.meshes && !c.info.empty());
    if (!c.meshes) {
      EXPECT_EQ(model->GetRoot(), nullptr);
    }
    cache_->Release(model);
  }
}

TEST_F(ModelFileTest, RenderDataRecordsMakeTheirBuffers) {
  for (uint32_t version : {2u, 3u}) {
    SCOPED_TRACE(version);
    mdl::ModelFile file = SampleFile(version);
    file.renderData.clear();
    // A colour stream of format 4, then 18 more streams for the same part.
    for (int i = 0; i < 19; ++i) {
      // The mesh is not set, so all 19 records go to the same default target, which the checks
      // find at mesh 0.
      mdl::RenderDataRecord record;
      record.kind = i == 0 ? 3 : 0;
      record.format = i == 0 ? 4 : 1;
      record.data.assign(8, 1);
      file.renderData.push_back(record);
    }
    const std::string name = "streams" + std::to_string(version);
    WriteModelFile(name, file);
    Model* model = cache_->LoadModel(name.c_str(), 0);
    ASSERT_NE(model, nullptr);
    const vrx::MeshPart* part = model->GetMeshes()[0]->GetParts()[0];
    // The 18th and later records of one part are read and not kept.
    ASSERT_EQ(part->GetStreamCount(), 17u);
    // Only the stream of format 4 depends on the version here; the format 1 stream after it gives
    // 1 in both.
    EXPECT_EQ(part->GetStream(0)->GetDesc().streams, version < 3 ? 0u : 1u);
    EXPECT_EQ(part->GetStream(1)->GetDesc().streams, 1u);
    // The size counts all 19 records of 8 bytes, 152 in total, including the two that were not
    // kept.
    EXPECT_EQ(model->GetGPUSize(), 19u * 8);
    cache_->Release(model);
  }
  // Dropping the surplus records is silent.
  EXPECT_EQ(Logged(), "");
}

TEST_F(ModelFileTest, LODModelsAreLoadedWithTheFirstReferenceAndReleasedWithTheLast) {
  WriteModelFile("high", SampleFile(2));
  WriteModelFile("low", SampleFile(2));
  // The second entry names the model itself on purpose, to reach the placeholder case.
  WriteInfo("high", R"({"LOD":[{"filename":"low","dist":30},{"filename":"high","dist":60}]})");
  Model* model = cache_->LoadModel("high", 0);
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(model->AcquireLOD(0));
  ASSERT_EQ(model->GetLODModels().GetCount(), 2u);
  Model* low = model->GetLODModels()[0];
  ASSERT_NE(low, nullptr);
  EXPECT_STREQ(low->GetName(), "low");
  // The one reference to low is held by the LOD list of high.
  EXPECT_EQ(low->info->refCount.load(), 1);
  // Naming the model itself gives an empty placeholder with one node.
  Model* placeholder = model->GetLODModels()[1];
  ASSERT_NE(placeholder, nullptr);
  EXPECT_STREQ(placeholder->GetName(), "");
  EXPECT_NE(placeholder->GetRoot(), nullptr);
  // The self reference is reported but does not fail the acquire, and its slot is filled so that
  // the list keeps one model per entry.
  EXPECT_EQ(Logged(), "LODにハイモデルと同名のアセットを指定してはいけません(high)\n");

  capture_.Clear();
  // A second acquire raises the LOD count alone: the same low model stays in the list and gets no
  // further reference.
  ASSERT_TRUE(model->AcquireLOD(0));
  EXPECT_EQ(model->GetLODModels()[0], low);
  EXPECT_EQ(low->info->refCount.load(), 1);
  EXPECT_EQ(model->GetLODCount(), 2);
  model->ReleaseLOD();
  EXPECT_EQ(model->GetLODModels().GetCount(), 2u);
  // The last release empties the list and gives back the reference to low. Reading its count
  // afterwards needs low to stay in memory with no references.
  model->ReleaseLOD();
  EXPECT_EQ(model->GetLODModels().GetCount(), 0u);
  EXPECT_EQ(low->info->refCount.load(), 0);
  // One release more than there were acquires leaves the count at 0 and is reported. The capture
  // was cleared above, so this is the only message.
  model->ReleaseLOD();
  EXPECT_EQ(model->GetLODCount(), 0);
  EXPECT_EQ(Logged(), "Model LOD Ref Count hen (0)\n");

  // No LOD entries: nothing to acquire.
  Model* plain = cache_->LoadModel("low", 0);
  EXPECT_FALSE(plain->AcquireLOD(0));
  EXPECT_EQ(plain->GetLODCount(), 0);
  cache_->Release(plain);
  cache_->Release(model);
}

TEST_F(ModelFileTest, EveryBrokenVariantIsRefusedWithoutACrash) {
  for (uint32_t version : {0u, 1u, 2u, 3u}) {
    for (mdl::FileDamage damage : mdl::AllFileDamages()) {
      if (damage == mdl::FileDamage::BufferSizeShort && version < 2) continue;
      SCOPED_TRACE(std::string(mdl::FileDamageName(damage)) + " version " + std::to_string(version));
      // The name holds both damage and version, so no combination can be answered by a model that
      // another one left in the cache.
      const std::string name = std::string("broken_") + mdl::FileDamageName(damage) + std::to_string(version);
      WriteModelFile(name, SampleFile(version), damage);
      Model* model = cache_->LoadModel(name.c_str(), 0);
      // Render data aimed at a part that does not exist is the one damage that still loads; all
      // others must give null.
      const bool loads = damage == mdl::FileDamage::None || damage == mdl::FileDamage::RenderDataForNoPart;
      EXPECT_EQ(model != nullptr, loads) << Logged();
      if (model != nullptr) cache_->Release(model);
      if (!loads) {
        // A refused model must not stay in the cache under its name, where a later load could find
        // it.
        EXPECT_EQ(Find(name.c_str(), vrx::kResourceTypeModel), nullptr);
      }
    }
  }
}

TEST_F(ModelFileTest, NodeLinksOutsideATreeAreRefused) {
  const struct {
    const char* what;
    // Entry i lists the children of node i. In the first row nodes 1 and 2 are each other's only
    // child, so neither has two parents and neither is the root; just the search for cycles can
    // catch it.
    std::vector<std::vector<int32_t>> children;
    const char* message;
  } cases[] = {
      {"a cycle away from the root", {{}, {2}, {1}}, "invalid mdl: the node links form a cycle\n"},
      {"the root as a child", {{1}, {0}}, "invalid mdl: child_index=0 (node n1)\n"},
      {"a node as its own child", {{1}, {1}}, "invalid mdl: child_index=1 (node n1)\n"},
      {"two parents", {{1, 2}, {2}, {}}, "invalid mdl: child_index=2 (node n1)\n"},
      {"an index beyond the nodes", {{5}}, "invalid mdl: child_index=5 (node n0)\n"},
      {"a negative index", {{-1}}, "invalid mdl: child_index=-1 (node n0)\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mdl::ModelFile file = SampleFile(2);
    file.nodes.clear();
    for (size_t i = 0; i < c.children.size(); ++i) {
      mdl::NodeRecord node;
      // The names n0, n1 and so on appear in the messages and tell which parent held the bad link.
      node.name = std::string("n").append(std::to_string(i));
      node.children = c.children[i];
      file.nodes.push_back(node);
    }
    const std::string name = "links" + std::to_string(n++);
    WriteModelFile(name, file);
    // Cleared for each row, because the log is compared whole.
    capture_.Clear();
    EXPECT_EQ(cache_->LoadModel(name.c_str(), 0), nullptr);
    EXPECT_EQ(Logged(), c.message);
  }
  // Nodes no parent reaches but in no cycle belong to no tree; they go with the model.
  mdl::ModelFile file = SampleFile(2);
  // Cutting the root's only link leaves body and tip joined to each other but out of the root's
  // reach.
  file.nodes[0].children.clear();
  WriteModelFile("loose", file);
  Model* model = cache_->LoadModel("loose", 0);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetRoot()->GetFirstChild(), nullptr);
  cache_->Release(model);
}

TEST_F(ModelFileTest, CountsAboveTheLimitsAreRefusedWithTheirMessage) {
  mdl::ModelFile file = SampleFile(2);
  // The records are left blank, as the refusal is about their number.
  file.curves.assign(10001, mdl::CurveRecord());
  WriteModelFile("many_curves", file);
  EXPECT_EQ(cache_->LoadModel("many_curves", 0), nullptr);
  EXPECT_EQ(Logged(), "invalid mdl: curve_count=10001\n");

  mdl::ModelFile empty = SampleFile(2);
  empty.curves.clear();
  // Asks for the curve chunk although there are no curves. The model then has a null curve set and
  // not an empty one, so users of the set must test for null.
  empty.curveChunk = true;
  WriteModelFile("no_curves", empty);
  Model* model = cache_->LoadModel("no_curves", 0);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetCurveSet(), nullptr);
  cache_->Release(model);
}

}  // namespace

}  // namespace model_file_test
