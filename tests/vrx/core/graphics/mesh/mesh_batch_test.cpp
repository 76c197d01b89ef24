#include "core/graphics/mesh/mesh_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/camera.h"
#include "core/graphics/occluder.h"
#include "core/thread/vrx_job_manager.h"
#include "vrx/core/graphics/mesh_batch_test_fixture.h"
#include "tools/model_writer/model_writer_file.h"

namespace mesh_batch_test {

namespace {

using namespace batch_test;
using vmath::Matrix4;
using vmath::Vector3;
using vmath::Vector4;
using Holder = vrx::MeshBatch::MeshInstanceHolder;

// Both texts are searched for verbatim in the captured log, so a change to the wording of the
// batch's messages has to be made here as well.
const char kInstanceOverflow[] = "graphics: メッシュバッチ最大インスタンス数オーバー！";
const char kBoneOverflow[] = "graphics: メッシュバッチ最大ボーン数オーバー！";

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// A drawable nested in a batch: notes what the batch asks of it.
class Nested : public vrx::MeshBatchRendererInterface {
 public:
  float GetSortDepth() override { return depth; }
  void UpdateSortDepth(const vrx::Camera&) override { ++depthUpdates; }
  const vrx::BoundingBox* GetBounds() override { return &bounds; }
  bool GetShadowBounds(vrx::BoundingBox*) override { return false; }
  bool IsCullEnabled() override { return true; }
  // Bit n of the mask stands for sub-pass n: a mask of 0x3 enables sub-passes 0 and 1, and the
  // default of 1 enables only sub-pass 0.
  bool IsPassEnabled(uint32_t subPass) override { return ((mask >> subPass) & 1u) != 0; }
  void UpdateGPUBuffer(vrx::Renderer*) override { ++uploads; }
  void Draw(vrx::MeshDrawContext&, uint32_t bone, uint32_t instance, uint32_t constant) override {
    // Keeps the three slot numbers of each call in the order bone, instance, constant, so a test
    // can compare the whole call history with one nested list.
    draws.push_back({bone, instance, constant});
  }
  float depth = 0.0f;
  uint32_t mask = 1;
  vrx::BoundingBox bounds;
  int depthUpdates = 0;
  int uploads = 0;
  std::vector<std::vector<uint32_t>> draws;
};

// A custom renderer handing the batch a mesh and a material of its own.
class Custom : public vrx::MeshBatch::MeshRendererInterface {
 public:
  vrx::MeshInstance* GetMeshInstance() override { return mesh; }
  vrx::MaterialInstance* GetMaterialInstance() override { return material; }
  void WriteInstance(vrx::ShaderConst::Instance* out) override {
    // Element i holds the value i, so the value read back from the buffer tells which element the
    // batch moved there.
    for (int i = 0; i < 16; ++i) out->world[i] = static_cast<float>(i);  // column order
    // A value no palette in these tests would give, so finding it in the buffer proves that the
    // renderer's own offset was kept.
    out->boneOffset = 99;
  }
  float GetSortDepth() override { return 0.0f; }
  void UpdateSortDepth(const vrx::Camera&) override {}
  const vrx::BoundingBox* GetBounds() override { return nullptr; }
  bool IsCullEnabled() override { return true; }
  bool IsPassEnabled(uint32_t) override { return true; }
  vrx::MeshInstance* mesh = nullptr;
  vrx::MaterialInstance* material = nullptr;
};

class MeshBatchTest : public BatchFixture {
 protected:
  // The instance counts of the batch's draw calls after building and uploading its list.
  static std::vector<uint32_t> Runs(vrx::MeshBatch& batch, vrx::Renderer* renderer) {
    // The order matters: the draw calls are read only after the upload, because that is when
    // entries that do not fit have been dropped and the instance counts are final.
    batch.BuildDrawList();
    batch.UpdateGPUBuffer(renderer);
    std::vector<uint32_t> runs;
    for (const vrx::MeshBatch::DrawCall& call : batch.GetDrawCalls()) runs.push_back(call.instanceCount);
    return runs;
  }
  // With the eye at z = 10 and the target at the origin, a point's depth along the view is 10 - z.
  // The depth checks further down rest on this: z = -5 gives 15.
  static vrx::Camera LookingDownZ() {
    vrx::Camera camera;
    camera.eye = Vector3(0, 0, 10);
    camera.target = Vector3(0, 0, 0);
    camera.Update();
    return camera;
  }
};

// Three instances of one mesh are added and at most the middle one is changed. A result of {2, 1}
// rather than {1, 1, 1} shows that the outer two are brought together although they were not added
// next to each other.
TEST_F(MeshBatchTest, RunsOfOnePartMaterialAndMaskBecomeOneInstancedDraw) {
  vrx::Mesh* mesh = AddMesh(opaque_);
  const uint32_t other = AddMaterial(Record("other", 0, 0));
  const uint32_t single = AddMaterial(Record("single", 0, 0x2));
  enum Change { kNone, kSameMaterial, kOtherMaterial, kOnePerDraw, kOtherMask };
  const struct {
    Change change;
    std::vector<uint32_t> runs;
  } cases[] = {{kNone, {3}}, {kSameMaterial, {3}}, {kOtherMaterial, {2, 1}}, {kOnePerDraw, {2, 1}},
               {kOtherMask, {2, 1}}};
  for (const auto& c : cases) {
    vrx::MeshBatch batch;
    ASSERT_TRUE(batch.Initialize(8, 0, 128));
    std::vector<vrx::MeshInstance*> instances = {Instance(mesh), Instance(mesh), Instance(mesh)};
    vrx::MaterialInstance* changed = nullptr;
    // A separate material instance over the same material must not break the run; the expected
    // count stays at 3.
    if (c.change == kSameMaterial) changed = Keep(new vrx::MaterialInstance(MaterialAt(opaque_), true));
    if (c.change == kOtherMaterial) changed = Keep(new vrx::MaterialInstance(MaterialAt(other), true));
    if (c.change == kOnePerDraw) changed = Keep(new vrx::MaterialInstance(MaterialAt(single), true));
    if (c.change == kOtherMask) {
      changed = Keep(new vrx::MaterialInstance(MaterialAt(opaque_), true));
      // Adds the shadow bit to the mask and leaves the material alone, so the mask is the only
      // difference that can split the run.
      changed->SetSubPassMask(changed->GetSubPassMask() | vrx::MaterialInstance::kSubPassShadow);
    }
    // The override goes on the part instance, not the mesh, so the other two instances of the same
    // mesh keep their material.
    if (changed != nullptr) instances[1]->GetPartInstances()[0]->SetOverrideMaterialInstance(changed);
    for (vrx::MeshInstance* instance : instances) batch.AddInstance(Hold(instance));
    std::vector<uint32_t> runs = Runs(batch, renderer_);
    // The order of the runs is not part of the contract tested here, so the counts are sorted from
    // large to small before the comparison.
    std::sort(runs.begin(), runs.end(), std::greater<>());
    EXPECT_EQ(runs, c.runs) << "case " << c.change;
    // A successful upload clears the dirty state; building the list alone does not.
    EXPECT_FALSE(batch.IsDirty());
  }
}

TEST_F(MeshBatchTest, TheBatchLimitSplitsALongRunIntoDrawsOfAtMostThatMany) {
  vrx::Mesh* mesh = AddMesh(opaque_);
  const struct {
    uint32_t limit;
    std::vector<uint32_t> runs;
  } cases[] = {{0, {5}}, {2, {2, 2, 1}}, {5, {5}}};
  for (const auto& c : cases) {
    vrx::MeshBatch batch;
    ASSERT_TRUE(batch.Initialize(8, 0, 128));
    batch.SetBatchLimit(c.limit);
    for (int i = 0; i < 5; ++i) batch.AddInstance(Hold(Instance(mesh)));
    std::vector<uint32_t> runs = Runs(batch, renderer_);
    std::sort(runs.begin(), runs.end(), std::greater<>());
    EXPECT_EQ(runs, c.runs) << "limit " << c.limit;
  }
}

// Each case adds one opaque instance and three glass ones. The order column gives, for each
// position after the opaque entry, the index of the glass instance expected there: depths 5, 20,
// 10 give 1, 2, 0.
TEST_F(MeshBatchTest, TransparentEntriesFollowTheOpaqueOnesFarToNear) {
  vrx::Mesh* opaqueMesh = AddMesh(opaque_);
  vrx::Mesh* glass = AddMesh(AddMaterial(Record("glass", 1, 0)));
  // The 30 set on this material moves its entry further back in the sort: the instance with depth
  // 5 then comes ahead of the one at 20, which gives the order 0, 1, 2.
  const uint32_t biased = AddMaterial(Record("biased", 1, 0, 30.0f));
  const struct {
    std::vector<float> depths;
    int biasedEntry;  // -1: none
    std::vector<int> order;
  } cases[] = {{{5, 20, 10}, -1, {1, 2, 0}},
               {{5, 20, 10}, 0, {0, 1, 2}},
               {{NAN, 20, 10}, -1, {1, 2, 0}},
               {{5, NAN, 10}, -1, {2, 0, 1}}};
  for (const auto& c : cases) {
    vrx::MeshBatch batch;
    std::vector<vrx::MeshInstance*> instances;
    batch.AddInstance(Hold(Instance(opaqueMesh)));
    for (size_t i = 0; i < c.depths.size(); ++i) {
      instances.push_back(Instance(glass));
      // A depth of NaN has to end up last whichever instance carries it. NaN compares false with
      // everything, so a plain comparison would not give the sort a consistent order.
      instances.back()->sortDepth = c.depths[i];
      batch.AddInstance(Hold(instances.back()));
    }
    if (c.biasedEntry >= 0) {
      instances[c.biasedEntry]->GetPartInstances()[0]->SetOverrideMaterialInstance(
          Keep(new vrx::MaterialInstance(MaterialAt(biased), true)));
    }
    // The batch was never initialized, which is enough here: sorting needs no GPU buffers.
    batch.BuildDrawList();
    const vrx::Array<vrx::MeshBatch::DrawEntry>& entries = batch.GetDrawEntries();
    ASSERT_EQ(entries.GetCount(), 4u);
    EXPECT_EQ(entries[0].holder->meshInstance->GetMesh(), opaqueMesh);
    for (size_t i = 0; i < c.order.size(); ++i) {
      EXPECT_EQ(entries[i + 1].holder->meshInstance, instances[c.order[i]]) << "position " << i;
    }
    // Nothing was uploaded, so the batch still counts as dirty.
    EXPECT_TRUE(batch.IsDirty());
  }
}

TEST_F(MeshBatchTest, InstanceRecordsAndPalettesAreLaidOutForTheShaders) {
  vrx::Mesh* plain = AddMesh(opaque_);
  vrx::Mesh* skinned = AddMesh(opaque_, 2);
  vrx::MeshInstance* a = Instance(plain);
  // Scaling by 2 and then moving by (3, 4, 5) gives rows such as 2 0 0 3. The translation
  // therefore shows in the fourth column of the uploaded record, and a missing transpose would be
  // noticed.
  const Matrix4 world = Matrix4::Translation(Vector3(3, 4, 5)) * Matrix4::Scale(Vector3(2, 2, 2));
  a->SetWorldMatrix(&world);
  a->color = Vector4(0.1f, 0.2f, 0.3f, 0.4f);
  a->addColor = Vector4(1, 2, 3, 4);
  a->shadingA = Vector4(5, 6, 7, 8);
  a->shadingB = Vector3(9, 10, 11);
  a->shadingId = 7;
  // Skinned meshes whose joints were never bound still get a palette of their own.
  vrx::MeshInstance* b = Instance(skinned);
  vrx::MeshInstance* c = Instance(skinned);
  // Both skinned instances get the shading id 5, so that a record which wrongly kept the id could
  // not pass for a palette offset of 0 or 2.
  b->shadingId = c->shadingId = 5;
  const Matrix4 node = Matrix4::Translation(Vector3(3, 0, 0));
  // Every joint is bound to the same node, so both matrices of this palette carry the translation
  // of 3. The batch reads the node through its address, so it has to live until the upload.
  c->BindJoints([&](const char*) { return &node; });

  vrx::MeshBatch batch;
  ASSERT_TRUE(batch.Initialize(4, 8, 128));
  std::vector<const vrx::MeshInstance*> called;
  batch.SetInstanceCallback([&](vrx::ShaderConst::Instance* record, const Holder& holder) {
    called.push_back(holder.meshInstance);
    // The callback edits the record after the batch has filled it: 11 becomes 111, which is
    // checked at byte 124 below.
    record->shadingB[2] += 100.0f;
  });
  for (vrx::MeshInstance* instance : {a, b, c}) batch.AddInstance(Hold(instance));
  batch.BuildDrawList();
  batch.UpdateGPUBuffer(renderer_);
  ASSERT_EQ(batch.GetDrawEntries().GetCount(), 3u);
  EXPECT_EQ(called.size(), 3u);

  // The buffers are read back as raw bytes because the shaders depend on exact offsets. A record
  // has the world rows at 0, three four-float vectors from 64, one integer at 112 and three floats
  // from 116, 128 bytes in all.
  const std::vector<uint8_t> records = Bytes(batch.GetInstanceBuffer());
  const std::vector<uint8_t> bones = Bytes(batch.GetBoneBuffer());
  for (uint32_t i = 0; i < 3; ++i) {
    // Records lie in the order of the draw entries, which need not be the order of adding, so each
    // one is matched to its instance first.
    const vrx::MeshInstance* instance = batch.GetDrawEntries()[i].holder->meshInstance;
    const size_t base = i * 128;
    if (instance == a) {
      const float expected[] = {2, 0, 0, 3, 0, 2, 0, 4, 0, 0, 2, 5, 0, 0, 0, 1,  // rows
                                0.1f, 0.2f, 0.3f, 0.4f, 1, 2, 3, 4, 5, 6, 7, 8};
      // Compares the first 28 floats, 112 bytes, in one go: the world matrix and then the three
      // vectors.
      EXPECT_EQ(std::memcmp(records.data() + base, expected, sizeof expected), 0);
      EXPECT_EQ(At<int32_t>(records, base + 112), 7);  // the shading id
      EXPECT_EQ(At<float>(records, base + 116), 9.0f);
      EXPECT_EQ(At<float>(records, base + 120), 10.0f);
      EXPECT_EQ(At<float>(records, base + 124), 111.0f);  // changed by the callback
      continue;
    }
    // Skinned: identity world, the holder's palette offset in place of the shading id.
    EXPECT_EQ(At<float>(records, base + 0), 1.0f);
    EXPECT_EQ(At<float>(records, base + 12), 0.0f);
    const int32_t offset = At<int32_t>(records, base + 112);
    EXPECT_EQ(offset, batch.GetDrawEntries()[i].holder->boneOffset);
    const float translation = instance == c ? 3.0f : 0.0f;
    const float palette[] = {1, 0, 0, translation, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int joint = 0; joint < 2; ++joint) {
      // The offset counts joints, not bytes. Each joint takes 48 bytes, three rows of four floats,
      // so with an offset of 2 the second joint starts at (2 + 1) * 48 = 144.
      EXPECT_EQ(std::memcmp(bones.data() + (offset + joint) * 48, palette, sizeof palette), 0) << "joint " << joint;
    }
  }
  // Confirms that the instance really has no full set of bound joints, so its identity palette
  // above came from the batch.
  EXPECT_NE(b->GetJointNodes().GetCount(), 2u);
  const std::vector<int32_t> offsets = {batch.GetHolders()[1].boneOffset, batch.GetHolders()[2].boneOffset};
  // Two palettes of two joints must sit side by side without overlapping; which of them comes
  // first is left open.
  EXPECT_TRUE((offsets == std::vector<int32_t>{0, 2}) || (offsets == std::vector<int32_t>{2, 0}));
}

TEST_F(MeshBatchTest, ACustomRendererWritesItsOwnRecordTransposed) {
  vrx::Mesh* mesh = AddMesh(opaque_, 0, 2);
  Custom custom;
  custom.mesh = Instance(mesh);
  custom.material = Keep(new vrx::MaterialInstance(MaterialAt(opaque_), true));
  vrx::MeshBatch batch;
  ASSERT_TRUE(batch.Initialize(4, 0, 144));
  Holder holder;
  // The holder stores only the address, so the renderer has to outlive the batch. Being declared
  // earlier, it is destroyed later.
  holder.renderer = &custom;
  batch.AddInstance(holder);
  // A holder naming two things to draw is refused.
  Holder twice = Hold(Instance(mesh));
  twice.renderer = &custom;
  batch.AddInstance(twice);
  batch.BuildDrawList();
  EXPECT_NE(Logged().find("exactly one thing"), std::string::npos);
  // The refused holder adds nothing: the two entries are the two parts of the custom renderer's
  // mesh.
  ASSERT_EQ(batch.GetDrawEntries().GetCount(), 2u);  // one per part, both with its material
  EXPECT_EQ(batch.GetDrawEntries()[1].materialInstance, custom.material);
  batch.UpdateGPUBuffer(renderer_);
  const std::vector<uint8_t> records = Bytes(batch.GetInstanceBuffer());
  for (uint32_t i = 0; i < 2; ++i) {
    // The renderer writes 0 to 15 by columns, so after the transpose the first row reads 0, 4, 8,
    // 12. Both parts must get this same record, hence the loop.
    EXPECT_EQ(At<float>(records, i * 144 + 1 * 4), 4.0f);  // row 0, column 1 = column-order float 4
    EXPECT_EQ(At<float>(records, i * 144 + 3 * 4), 12.0f);
    EXPECT_EQ(At<int32_t>(records, i * 144 + 112), 99);
  }
}

// A custom renderer whose shaders read a record of 71 values, value i in slot i.
class LongCustom : public Custom {
 public:
  void WriteInstance(vrx::ShaderConst::Instance* out) override {
    float values[71];
    for (int i = 0; i < 71; ++i) values[i] = static_cast<float>(i);
    // Writes past the fixed part of the record, so the memory behind the pointer must hold at
    // least as many bytes as GetInstanceDataSize reports, even when the batch's stride is smaller.
    std::memcpy(out, values, sizeof values);
  }
  // 71 floats take 284 bytes: 4 fewer than the stride of 288 used below and well over the one of
  // 144.
  uint32_t GetInstanceDataSize() const override { return 71 * 4; }
};

TEST_F(MeshBatchTest, ALongerCustomRecordFillsAWideStrideAndIsCutToANarrowOne) {
  vrx::Mesh* mesh = AddMesh(opaque_, 0, 2);
  LongCustom custom;
  custom.mesh = Instance(mesh);
  custom.material = Keep(new vrx::MaterialInstance(MaterialAt(opaque_), true));
  for (const uint32_t stride : {288u, 144u}) {
    vrx::MeshBatch batch;
    ASSERT_TRUE(batch.Initialize(4, 0, stride));
    Holder holder;
    holder.renderer = &custom;
    batch.AddInstance(holder);
    batch.BuildDrawList();
    batch.UpdateGPUBuffer(renderer_);
    const std::vector<uint8_t> records = Bytes(batch.GetInstanceBuffer());
    // The number of floats that survive: a stride of 288 has room for 72, so all 71 stay, while
    // 144 bytes keep 36.
    const uint32_t kept = std::min(stride / 4, 71u);
    for (uint32_t record = 0; record < 2; ++record) {
      EXPECT_EQ(At<float>(records, record * stride + 4), 4.0f) << stride;  // the matrix, transposed
      // Checks the last float that fits, 70 in the wide slot and 35 in the narrow one. Both lie
      // beyond the first 16 values, so the transpose does not touch them.
      EXPECT_EQ(At<float>(records, record * stride + (kept - 1) * 4), static_cast<float>(kept - 1)) << stride;
    }
    if (stride > 71 * 4) {
      // In the wide slot 4 bytes remain after the record, and they must be zero rather than
      // leftover memory.
      EXPECT_EQ(At<float>(records, 71 * 4), 0.0f);  // the rest of the slot is clear
    }
  }
}

// In the plain cases three instances meet room for two or three. In the skinned cases two palettes
// of 60 joints need 120 in all, so with 100 the second is refused and one skinned and one plain
// instance remain.
TEST_F(MeshBatchTest, OverflowsLogAndDrawOnlyWhatFits) {
  vrx::Mesh* plain = AddMesh(opaque_);
  vrx::Mesh* skinned = AddMesh(opaque_, 60);
  const struct {
    uint32_t instances, bones;
    bool skinnedMeshes;
    const char* message;  // null: none
    uint32_t drawn;
  } cases[] = {{2, 0, false, kInstanceOverflow, 2},
               {3, 0, false, nullptr, 3},
               {4, 100, true, kBoneOverflow, 2},
               {4, 120, true, nullptr, 3}};
  for (const auto& c : cases) {
    // The capture is emptied for each case, since the check below counts messages and would
    // otherwise include those of earlier cases.
    capture_.Clear();
    vrx::MeshBatch batch;
    ASSERT_TRUE(batch.Initialize(c.instances, c.bones, 128));
    if (c.skinnedMeshes) {
      // Two skinned instances around an unskinned one, which is still drawn.
      batch.AddInstance(Hold(Instance(skinned)));
      batch.AddInstance(Hold(Instance(plain)));
      batch.AddInstance(Hold(Instance(skinned)));
    } else {
      for (int i = 0; i < 3; ++i) batch.AddInstance(Hold(Instance(plain)));
    }
    batch.BuildDrawList();
    batch.UpdateGPUBuffer(renderer_);
    uint32_t drawn = 0;
    for (const vrx::MeshBatch::DrawCall& call : batch.GetDrawCalls()) {
      // A run that lost all of its instances must vanish from the list, not stay behind as a draw
      // of zero instances.
      EXPECT_GT(call.instanceCount, 0u);
      drawn += call.instanceCount;
    }
    EXPECT_EQ(drawn, c.drawn) << c.instances << " " << c.bones;
    const std::string log = Logged();
    // The two messages are counted together, so a repeated message or one of the wrong kind fails
    // as well.
    EXPECT_EQ(Count(log, kInstanceOverflow) + Count(log, kBoneOverflow), c.message != nullptr ? 1u : 0u);
    if (c.message != nullptr) {
      EXPECT_NE(log.find(c.message), std::string::npos);
    }
    if (c.skinnedMeshes) {
      // The second skinned holder is placed after the first palette whether or not it fits.
      std::vector<int32_t> offsets;
      for (const Holder& holder : batch.GetHolders()) {
        if (holder.meshInstance->GetMesh() == skinned) offsets.push_back(holder.boneOffset);
      }
      std::sort(offsets.begin(), offsets.end());
      EXPECT_EQ(offsets, (std::vector<int32_t>{0, 60}));
    }
  }
}

TEST_F(MeshBatchTest, JobAndDirectUploadsWriteTheSameBuffers) {
  vrx::JobManager jobs;
  // The manager is reached through a global pointer, so it has to be set before an upload uses
  // jobs and reset at the end, before the local object is destroyed.
  vrx::JobManager::SetInstance(&jobs);
  ASSERT_EQ(jobs.Initialize(), 0);
  vrx::Mesh* plain = AddMesh(opaque_);
  vrx::Mesh* skinned = AddMesh(opaque_, 3, 3);  // three parts share one palette
  std::vector<Matrix4> nodes;
  for (int i = 0; i < 3; ++i) nodes.push_back(Matrix4::Translation(Vector3(static_cast<float>(i), 1, 2)));
  std::vector<vrx::MeshInstance*> instances;
  // Every third instance is skinned with three parts: 50 * 3 + 100 = 250 entries for 200 slots.
  // The 50 palettes of three joints need 150 places where 120 exist, room for 40.
  for (int i = 0; i < 150; ++i) {
    vrx::MeshInstance* instance = Instance(i % 3 == 0 ? skinned : plain);
    instance->shadingId = i;
    instance->color = Vector4(static_cast<float>(i), 0, 0, 1);
    // Only half of the skinned instances are bound, so the comparison covers real and default
    // palettes alike.
    if (i % 6 == 0) {
      size_t joint = 0;
      // Hands out the three nodes in turn, one for each joint asked for. The vector of nodes must
      // not grow from here on, or the addresses given out would dangle.
      instance->BindJoints([&](const char*) { return &nodes[joint++ % nodes.size()]; });
    }
    instances.push_back(instance);
  }
  // 250 entries: two chunks of jobs; the capacities cut off the last instances and refuse
  // some palettes.
  std::vector<uint8_t> records[2], bones[2];
  for (int withJobs = 0; withJobs < 2; ++withJobs) {
    vrx::MeshBatch batch;
    ASSERT_TRUE(batch.Initialize(200, 120, 128));
    batch.SetUploadWithJobs(withJobs == 1);
    batch.SetInstanceCallback([](vrx::ShaderConst::Instance* record, const Holder& holder) {
      // Copies the palette offset into the record, so a difference in offsets between the two ways
      // would also show in the instance bytes. The callback touches nothing outside its own
      // record, so calls do not depend on each other.
      record->shadingB[0] = static_cast<float>(holder.boneOffset);
    });
    for (vrx::MeshInstance* instance : instances) batch.AddInstance(Hold(instance));
    batch.BuildDrawList();
    batch.UpdateGPUBuffer(renderer_);
    records[withJobs] = Bytes(batch.GetInstanceBuffer());
    bones[withJobs] = Bytes(batch.GetBoneBuffer());
    uint32_t drawn = 0;
    for (const vrx::MeshBatch::DrawCall& call : batch.GetDrawCalls()) drawn += call.instanceCount;
    EXPECT_EQ(drawn, 200u);
  }
  // The whole buffers must match byte for byte, so the contents may not depend on the order in
  // which jobs finish.
  EXPECT_EQ(records[0], records[1]);
  EXPECT_EQ(bones[0], bones[1]);
  jobs.Finalize();
  vrx::JobManager::SetInstance(nullptr);
}

TEST_F(MeshBatchTest, CullingLeavesOutWhatTheCameraCannotSee) {
  vrx::Mesh* mesh = AddMesh(opaque_);
  const vrx::Camera camera = LookingDownZ();
  const struct {
    Vector3 centre;
    float half;
    bool frustumTest;
    bool cull;
    bool kept;
  } cases[] = {
      {Vector3(0, 0, 0), 1, true, true, true},     // in view
      {Vector3(0, 0, 30), 1, true, true, false},   // behind the eye
      {Vector3(0, 0, 30), 1, false, true, true},   // frustum test off
      {Vector3(0, 0, 0), 0, true, true, false},    // a point
      {Vector3(0, 0, 0), 0, true, false, true},    // a point, no culling
      {Vector3(0, 0, 0), -1, true, true, true},    // empty bounds: unknown, drawn
  };
  for (const auto& c : cases) {
    vrx::MeshBatch batch;
    vrx::MeshInstance* instance = Instance(mesh, c.centre, c.half);
    instance->frustumTest = c.frustumTest;
    batch.AddInstance(Hold(instance));
    // A null list with a count of 0 means no occluders, so only the frustum and size tests decide
    // here.
    batch.BuildDrawListForCamera(camera, nullptr, 0, c.cull);
    EXPECT_EQ(batch.GetDrawEntries().GetCount(), c.kept ? 1u : 0u) << c.centre.z << " " << c.half;
  }
  // Depth-sorted instances take their distance along the view.
  vrx::MeshBatch batch;
  vrx::MeshInstance* instance = Instance(mesh, Vector3(0, 0, -5));
  batch.AddInstance(Hold(instance));
  batch.BuildDrawListForCamera(camera, nullptr, 0, true);
  // The build writes the depth into the mesh instance itself: 10 - (-5) = 15 along the view.
  EXPECT_NEAR(instance->sortDepth, 15.0f, 1e-4f);
}

// Answers the sphere test as scripted and the point test for a set number of corners.
class ScriptedOccluder : public vrx::Occluder {
 public:
  ScriptedOccluder(bool hides, int cornersInside) : hides_(hides), cornersInside_(cornersInside) {}
  bool IsOccluding(const Vector4&, const vrx::Camera&) const override { return hides_; }
  // Says yes for the first cornersInside_ questions and no after that: with 7, the eighth corner
  // is reported as outside. The count is never reset, so one object serves one holder and one
  // build only.
  bool Contains(float, float) const override { return asked_++ < cornersInside_; }
  bool Setup(const vrx::Camera&) override { return true; }
  const Vector4* GetPoint(uint32_t) const override { return nullptr; }
  uint32_t GetPointCount() const override { return 0; }
  uint32_t GetPlanes(vrx::collision::Plane*) const override { return 0; }
  int GetType() const override { return kTypePlane; }
  // Mutable because the point test is const but has to count its calls.
  mutable int asked_ = 0;

 private:
  bool hides_;
  int cornersInside_;
};

// A holder is hidden only when a single occluder passes the sphere test and contains all eight
// corners. Seven corners are not enough, but the next occluder in the list still gets its chance.
TEST_F(MeshBatchTest, OccludersHideHoldersWhoseEightCornersAllLieBehindOne) {
  vrx::Mesh* mesh = AddMesh(opaque_);
  const vrx::Camera camera = LookingDownZ();
  const struct {
    std::vector<std::pair<bool, int>> occluders;
    bool occlusionTest;
    bool kept;
  } cases[] = {
      {{{true, 8}}, true, false},
      {{{true, 7}}, true, true},             // one corner outside
      {{{false, 8}}, true, true},            // the sphere test fails
      {{{true, 7}, {true, 8}}, true, false},  // the next occluder hides it
      {{{true, 8}}, false, true},            // occlusion test off
      {{}, true, true},                      // no occluders
  };
  for (const auto& c : cases) {
    // Owns the occluders for the length of one case; the batch is handed a separate array of plain
    // pointers into it.
    std::vector<std::unique_ptr<ScriptedOccluder>> owned;
    std::vector<vrx::Occluder*> occluders;
    for (const auto& o : c.occluders) {
      owned.push_back(std::make_unique<ScriptedOccluder>(o.first, o.second));
      occluders.push_back(owned.back().get());
    }
    vrx::MeshBatch batch;
    vrx::MeshInstance* instance = Instance(mesh);
    instance->occlusionTest = c.occlusionTest;
    batch.AddInstance(Hold(instance));
    batch.BuildDrawListForCamera(camera, occluders.data(), static_cast<uint32_t>(occluders.size()), true);
    EXPECT_EQ(batch.GetDrawEntries().GetCount(), c.kept ? 1u : 0u) << c.occluders.size();
  }
}

TEST_F(MeshBatchTest, DrawBindsTheBuffersPerRunAndNestedDrawablesDrawThemselves) {
  vrx::Mesh* mesh = AddMesh(opaque_);
  vrx::MeshBatch batch;
  ASSERT_TRUE(batch.Initialize(8, 4, 128));
  batch.SetInstanceSlots(10, -1, -1);
  Nested nested;
  // Two sub-passes are enabled, so the second draw below, for sub-pass 1, still reaches the nested
  // drawable while the meshes drop out.
  nested.mask = 0x3;
  Holder nestedHolder;
  nestedHolder.drawable = &nested;
  batch.AddInstance(Hold(Instance(mesh)));
  batch.AddInstance(nestedHolder);
  batch.AddInstance(Hold(Instance(mesh)));
  batch.BuildDrawList();
  batch.UpdateGPUBuffer(renderer_);
  EXPECT_EQ(nested.uploads, 1);
  // The two meshes form one run even though the nested drawable was added between them, which
  // leaves two draw calls.
  ASSERT_EQ(batch.GetDrawCalls().GetCount(), 2u);

  context_->ClearLog();
  vrx::MeshDrawContext drawContext;
  drawContext.renderer = renderer_;
  // The three numbers are the bone, instance and constant slots, in the order the nested drawable
  // receives them. The checks below look for the buffers in exactly these vertex slots.
  batch.Draw(drawContext, 0, 15, 1);
  const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::DrawIndexedInstanced);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->args[1], 2u);
  // The bindings are taken from the snapshot made at the draw, because the batch unbinds its
  // buffers before it returns.
  const d3d::StateSnapshot& snapshot = *draws[0]->snapshot;
  const auto& objects = static_cast<vrx::GPUBufferDX11*>(batch.GetInstanceBuffer())->GetObjects();
  const auto& boneObjects = static_cast<vrx::GPUBufferDX11*>(batch.GetBoneBuffer())->GetObjects();
  EXPECT_EQ(snapshot.Stage(d3d::ShaderStage::Vertex).resources[15], objects.shaderView);
  EXPECT_EQ(snapshot.Stage(d3d::ShaderStage::Vertex).resources[0], boneObjects.shaderView);
  // Slot 10 was asked for with SetInstanceSlots: the pixel stage sees the same instance buffer as
  // the vertex stage, but at a slot of its own.
  EXPECT_EQ(snapshot.Stage(d3d::ShaderStage::Pixel).resources[10], objects.shaderView);
  const std::vector<uint8_t>& constants = snapshot.Constants(d3d::ShaderStage::Vertex, 1);
  ASSERT_EQ(constants.size(), 16u);
  // The first four bytes of the 16-byte constant block hold the run's first instance. In Direct3D
  // 11 SV_InstanceID starts at zero for every draw, so a shader that indexes by it needs this
  // value to find its records.
  EXPECT_EQ(At<uint32_t>(constants, 0), batch.GetDrawCalls()[0].firstInstance);
  EXPECT_EQ(nested.draws, (std::vector<std::vector<uint32_t>>{{0, 15, 1}}));
  // The slots are free again afterwards.
  EXPECT_EQ(context_->GetBoundState().stages[static_cast<uint32_t>(d3d::ShaderStage::Vertex)].resources[15], nullptr);
  EXPECT_EQ(context_->GetBoundState().stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].resources[10], nullptr);

  // A sub-pass the materials lack draws only the nested drawable that has it.
  context_->ClearLog();
  drawContext.subPass = 1;
  batch.Draw(drawContext, 0, 15, 1);
  EXPECT_TRUE(Logged(d3d::Command::DrawIndexedInstanced).empty());
  EXPECT_EQ(nested.draws.size(), 2u);
}

TEST_F(MeshBatchTest, EveryDrawReadsItsRunsFirstInstanceAcrossDrawsOfTheBatch) {
  vrx::Mesh* mesh = AddMesh(opaque_);
  vrx::MeshBatch batch;
  ASSERT_TRUE(batch.Initialize(8, 0, 128));
  // Three instances with a limit of 2 make runs starting at 0 and 2, so a stale constant would
  // show as a wrong first instance.
  batch.SetBatchLimit(2);
  for (int i = 0; i < 3; ++i) batch.AddInstance(Hold(Instance(mesh)));
  batch.BuildDrawList();
  batch.UpdateGPUBuffer(renderer_);
  ASSERT_EQ(batch.GetDrawCalls().GetCount(), 2u);

  // Drawn as a pass would draw it, again and again: runs 0 and 2 alternate, and a draw of one
  // run alone keeps what the constants hold.
  vrx::MeshDrawContext drawContext;
  drawContext.renderer = renderer_;
  context_->ClearLog();
  batch.Draw(drawContext, 0, 15, 1);
  batch.Draw(drawContext, 0, 15, 1);
  batch.SetBatchLimit(0);
  // A new limit shows only in the next list, so the build and the upload are repeated before
  // drawing.
  batch.BuildDrawList();
  batch.UpdateGPUBuffer(renderer_);
  batch.Draw(drawContext, 0, 15, 1);
  batch.Draw(drawContext, 0, 15, 1);
  std::vector<uint32_t> firsts;
  for (const d3d::LogEntry* draw : Logged(d3d::Command::DrawIndexedInstanced)) {
    // Read from each draw's own snapshot: the live buffer would show only what was written last.
    const std::vector<uint8_t>& constants = draw->snapshot->Constants(d3d::ShaderStage::Vertex, 1);
    ASSERT_EQ(constants.size(), 16u);
    firsts.push_back(At<uint32_t>(constants, 0));
  }
  EXPECT_EQ(firsts, (std::vector<uint32_t>{0, 2, 0, 2, 0, 0}));
}

TEST_F(MeshBatchTest, ARunsConstantsAreWrittenAgainOnlyWhenTheyMayHoldAnotherFirstInstance) {
  vrx::Mesh* mesh = AddMesh(opaque_);
  vrx::MeshBatch batch;
  ASSERT_TRUE(batch.Initialize(8, 0, 128));
  batch.SetBatchLimit(2);
  for (int i = 0; i < 5; ++i) batch.AddInstance(Hold(Instance(mesh)));
  batch.BuildDrawList();
  batch.UpdateGPUBuffer(renderer_);
  ASSERT_EQ(batch.GetDrawCalls().GetCount(), 3u);
  vrx::MeshDrawContext drawContext;
  drawContext.renderer = renderer_;
  // Collects the first instance seen by each indexed draw since the log was last cleared, so every
  // use has to follow a ClearLog and the draws it is about.
  auto firstsDrawn = [&] {
    std::vector<uint32_t> firsts;
    for (const d3d::LogEntry* draw : Logged(d3d::Command::DrawIndexedInstanced)) {
      firsts.push_back(At<uint32_t>(draw->snapshot->Constants(d3d::ShaderStage::Vertex, 1), 0));
    }
    return firsts;
  };

  // Through the immediate renderer each run's constants are written at its first draw only.
  context_->ClearLog();
  batch.Draw(drawContext, 0, 15, 1);
  // Each map of a buffer stands for one write of constants. The upload was done before the log was
  // cleared, so its own writes are not counted: three runs, three maps.
  EXPECT_EQ(Logged(d3d::Command::Map).size(), 3u);
  context_->ClearLog();
  batch.Draw(drawContext, 0, 15, 1);
  EXPECT_TRUE(Logged(d3d::Command::Map).empty());
  EXPECT_EQ(firstsDrawn(), (std::vector<uint32_t>{0, 2, 4}));

  // New runs: only the constants whose first instance moved are written.
  batch.SetBatchLimit(3);
  batch.BuildDrawList();
  batch.UpdateGPUBuffer(renderer_);
  context_->ClearLog();
  batch.Draw(drawContext, 0, 15, 1);
  // The runs now start at 0 and 3 instead of 0, 2 and 4. The first run's constants still hold 0,
  // so only the second run's, which held 2, are written.
  EXPECT_EQ(Logged(d3d::Command::Map).size(), 1u);
  EXPECT_EQ(firstsDrawn(), (std::vector<uint32_t>{0, 3}));
}

TEST_F(MeshBatchTest, ABatchWithoutBuffersDrawsNothingAndSaysSoOnce) {
  vrx::Mesh* mesh = AddMesh(opaque_);
  vrx::MeshBatch batch;
  // Zero capacity is accepted by Initialize; the missing buffers are reported only at the upload.
  ASSERT_TRUE(batch.Initialize(0, 0, 128));
  batch.AddInstance(Hold(Instance(mesh)));
  batch.BuildDrawList();
  capture_.Clear();
  batch.UpdateGPUBuffer(renderer_);
  // The second upload must stay silent, as a batch without buffers would otherwise fill the log
  // every frame.
  batch.UpdateGPUBuffer(renderer_);
  EXPECT_EQ(Count(Logged(), "mesh batch draws nothing"), 1u);
  EXPECT_TRUE(batch.IsDirty());
  context_->ClearLog();
  vrx::MeshDrawContext drawContext;
  drawContext.renderer = renderer_;
  batch.Draw(drawContext, 0, 15, 1);
  EXPECT_TRUE(Logged(d3d::Command::DrawIndexedInstanced).empty());

  // An empty list stays dirty and draws nothing.
  vrx::MeshBatch empty;
  ASSERT_TRUE(empty.Initialize(4, 0, 128));
  empty.BuildDrawList();
  empty.UpdateGPUBuffer(renderer_);
  EXPECT_TRUE(empty.IsDirty());
  EXPECT_TRUE(empty.GetDrawCalls().IsEmpty());
}

TEST_F(MeshBatchTest, NestedBatchesAnswerFromTheirBoundsAndMask) {
  vrx::MeshBatch batch;
  vrx::BoundingBox bounds;
  bounds.minimum = Vector4(-1, -1, -1, 0);
  bounds.maximum = Vector4(1, 1, 3, 0);
  batch.SetBounds(bounds);
  batch.SetShadowBounds(bounds);
  batch.SetSubPassMask(0x4);
  batch.UpdateSortDepth(LookingDownZ());
  // The depth is that of the centre of the bounds: z runs from -1 to 3, so the centre is at 1 and
  // 10 - 1 = 9. The nearest face would give 7.
  EXPECT_NEAR(batch.GetSortDepth(), 9.0f, 1e-4f);
  EXPECT_EQ(batch.GetBounds()->maximum.z, 3.0f);
  vrx::BoundingBox shadow;
  EXPECT_TRUE(batch.GetShadowBounds(&shadow));
  EXPECT_EQ(shadow.maximum.z, 3.0f);
  // The mask 0x4 has only bit 2 set, so sub-pass 2 is on and sub-pass 0 is off.
  EXPECT_TRUE(batch.IsPassEnabled(2));
  EXPECT_FALSE(batch.IsPassEnabled(0));
}

TEST_F(MeshBatchTest, ModelInstancePartsPassTheFilterAndAnEmptyFilterTakesAll) {
  // A model instance over this test's model: one mesh instance per mesh.
  AddMesh(opaque_, 0, 2);
  vrx::Mesh* second = AddMesh(opaque_, 0, 1);
  vrx::ModelInstance* model = Keep(new vrx::ModelInstance(model_, vrx::ModelInstance::kFlagNoLODInstances));
  ASSERT_EQ(model->GetMeshInstances().GetCount(), 2u);
  model->GetMeshInstances()[1]->visible = false;
  vrx::MeshBatch batch;
  batch.AddModelInstance(model);
  ASSERT_EQ(batch.GetHolders().GetCount(), 1u);
  // A null part means that the holder stands for the whole mesh instance. The invisible second
  // mesh got no holder.
  EXPECT_EQ(batch.GetHolders()[0].partInstance, nullptr);

  model->GetMeshInstances()[1]->visible = true;
  vrx::MeshBatch filtered;
  filtered.AddModelInstanceParts(model, [&](const vrx::MeshPartInstance* part) {
    // Turns away only the first part of the first mesh, so two of the three parts remain, in mesh
    // order.
    return part->GetPart() != model->GetMeshInstances()[0]->GetPartInstances()[0]->GetPart();
  });
  ASSERT_EQ(filtered.GetHolders().GetCount(), 2u);
  EXPECT_EQ(filtered.GetHolders()[1].meshInstance->GetMesh(), second);
  vrx::MeshBatch all;
  // A default-constructed filter holds no function, so it must be tested for before it is called;
  // it lets all three parts through.
  all.AddModelInstanceParts(model, vrx::MeshBatch::PartFilter());
  EXPECT_EQ(all.GetHolders().GetCount(), 3u);
}

TEST_F(MeshBatchTest, ModelInstancesGiveTheirLODsFirstAndOnlyWhatIsBlendedIn) {
  // The model "high" with LOD models "low0" at 10 and "low1" at 20, one mesh each.
  mdl::ModelFile file;
  std::string error;
  ASSERT_TRUE(mdl::ParseModelFile("material skin mesh\nflags2 16\nmesh body\npart 0\ndagnode root 0 -1\n"
                                  "renderdata 0 6 0 0 48\nrenderdata 7 0 0 0 12\n",
                                  &file, &error))
      << error;
  // All three models share the same content; only the file names tell them apart, and the LOD list
  // refers to them by name.
  for (const char* name : {"high", "low0", "low1"}) {
    WriteFile(std::string("asset/common/model/") + name + ".mdl", mdl::WriteModelFile(file));
  }
  WriteFile("asset/common/model_info/high.mi",
            mdl::WriteModelInfo(R"({"LOD":[{"filename":"low0","dist":10},{"filename":"low1","dist":20}]})"));
  vrx::Model* model = cache_->LoadModel("high", 0);
  ASSERT_NE(model, nullptr);
  // The LOD models have to be acquired before the instance is built, as it is checked for two LOD
  // instances right after construction.
  ASSERT_TRUE(model->AcquireLOD(0));
  {
    // The inner scope ends the life of the instance, and of the batch that points to it, before
    // the LOD models and the model are released.
    vrx::ModelInstance instance(model, 0);
    ASSERT_EQ(instance.GetLODInstances().GetCount(), 2u);
    instance.UpdateLOD(5.0f, 1.0f, false);    // the instance alone
    // A distance of 15 lies between the LOD distances 10 and 20, so LOD 0 is the target. The step
    // of 0.25 leaves the change unfinished, with the instance and LOD 0 both partly shown.
    instance.UpdateLOD(15.0f, 0.25f, false);  // the instance fades out, LOD 0 in, LOD 1 stays out
    ASSERT_GT(instance.GetLODInstances()[0]->GetLODBlend(), 0.0f);
    ASSERT_EQ(instance.GetLODInstances()[1]->GetLODBlend(), 0.0f);
    vrx::MeshBatch batch;
    batch.AddModelInstance(&instance);
    // Two holders, not three: LOD 1 has a blend of 0 and is skipped.
    ASSERT_EQ(batch.GetHolders().GetCount(), 2u);
    EXPECT_EQ(batch.GetHolders()[0].meshInstance, instance.GetLODInstances()[0]->GetMeshInstances()[0]);
    EXPECT_EQ(batch.GetHolders()[1].meshInstance, instance.GetMeshInstances()[0]);
  }
  // Undoes AcquireLOD, then LoadModel, in the reverse order of the calls above.
  model->ReleaseLOD();
  cache_->Release(model);
}

}  // namespace

}  // namespace mesh_batch_test
