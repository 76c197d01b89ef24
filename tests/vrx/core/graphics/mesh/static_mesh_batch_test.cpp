/*
 * Drives a static mesh batch through set-up, merging, purging, culling, drawing, editing and
 * release, and checks the results against buffer bytes and the command log of a test Direct3D 11
 * device. A batch is filled between BeginSetup and EndSetup, where a callback writes each record's
 * matrix and box and keeps the arguments it was given. Those positions encode the call, copy and
 * record index, so a value read back from a buffer tells which callback call produced it. Merge
 * tests need the target set up first, because the source batches take their indirect record
 * indices from it.
 */
#include "core/graphics/mesh/static_mesh_batch.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model_instance.h"
#include "vrx/core/graphics/mesh_batch_test_fixture.h"

namespace static_mesh_batch_test {

namespace {

using namespace batch_test;
using Batch = vrx::StaticMeshBatch;
using vmath::Vector4;

// The helpers hold the set-up order in one place. Tests that need several AddModelInstance calls,
// extra context options or a refused set-up write the sequence out themselves.
class StaticMeshBatchTest : public BatchFixture {
 protected:
  // An instance of this test's model (one mesh instance per mesh added so far).
  vrx::ModelInstance* ModelInstance() {
    // Each call makes a distinct instance, so two calls give different part instances of the same
    // mesh parts. Keep owns it until TearDown, which outlasts the batches local to a test body.
    return Keep(new vrx::ModelInstance(model_, vrx::ModelInstance::kFlagNoLODInstances));
  }
  // Accepts the parts of one mesh.
  static Batch::PartFilter Only(const vrx::Mesh* mesh) {
    // Compares mesh pointers, so a mesh added twice with equal content still counts as two
    // different meshes. The pointer is captured by value and the filter may outlive the caller's
    // variable.
    return [mesh](const vrx::MeshPartInstance* part) { return part->GetPart()->GetMesh() == mesh; };
  }
  // Writes each copy a translation of (10 * call + copy, record index, 0) and a unit box there.
  Batch::SetupCallback Placing(float call) {
    // The callback captures this, so it must not run after the fixture is gone.
    return [this, call](const Batch::SetupArgs& args) {
      calls_.push_back(args);
      const float x = 10.0f * call + static_cast<float>(args.copyIndex);
      const float y = static_cast<float>(args.recordIndex);
      // Indices 0, 5, 10 and 15 are the diagonal, which makes an identity matrix. The translation
      // then goes into elements 12 and 13, the last row as the callback sees it.
      for (int i = 0; i < 16; ++i) args.instanceRecord[i] = (i % 5 == 0) ? 1.0f : 0.0f;
      args.instanceRecord[12] = x;
      args.instanceRecord[13] = y;
      Batch::UserRecordHeader header{};
      // The header is read first and written back whole, so fields not set here keep what the
      // record already held.
      std::memcpy(&header, args.userRecord, sizeof header);
      // For call 1, copy 2 and record index 5 the box runs from 11.5 to 12.5 in x and from 4.5 to
      // 5.5 in y.
      const float minimum[3] = {x - 0.5f, y - 0.5f, -0.5f}, maximum[3] = {x + 0.5f, y + 0.5f, 0.5f};
      std::memcpy(header.boxMin, minimum, sizeof minimum);
      std::memcpy(header.boxMax, maximum, sizeof maximum);
      header.flags = 0x20;
      std::memcpy(args.userRecord, &header, sizeof header);
    };
  }
  // A batch set up with `copies` copies of `mesh` from one model instance.
  void SetUp(Batch& batch, uint32_t copies, const vrx::Mesh* mesh, uint32_t spare, Batch* target) {
    // This overload hides the fixture's SetUp() for calls by name only; the test framework still
    // reaches that one through the virtual call. A failed ASSERT here leaves just this helper, so
    // the test body goes on with a batch that is not set up.
    Batch::SetupContext context;
    context.spareCapacity = spare;
    // With a target, the batch draws its indirect record index from the target's allocator, so the
    // target must already be set up with spare capacity. Null makes the batch stand on its own.
    context.targetBatch = target;
    batch.BeginSetup();
    ASSERT_TRUE(batch.AddModelInstance(context, copies, ModelInstance(), Placing(0), Only(mesh), nullptr, nullptr));
    ASSERT_TRUE(batch.EndSetup(context));
  }
  // The same with every part of one model instance.
  void SetUpAll(Batch& batch, uint32_t copies) {
    // The context keeps its default spare capacity and target, and the empty filter lets every
    // part through.
    Batch::SetupContext context;
    batch.BeginSetup();
    ASSERT_TRUE(batch.AddModelInstance(context, copies, ModelInstance(), Placing(0), {}, nullptr, nullptr));
    ASSERT_TRUE(batch.EndSetup(context));
  }
  // The caller must keep offset + 4 * count within bytes, as nothing checks it here. Copying
  // avoids reading words through a byte pointer that may not be aligned.
  static std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes, size_t offset, size_t count) {
    std::vector<uint32_t> words(count);
    std::memcpy(words.data(), bytes.data() + offset, count * 4);
    return words;
  }

  // Grows in callback order and is not cleared during a test, so an index counts from the first
  // set-up of that test.
  std::vector<Batch::SetupArgs> calls_;
};

TEST_F(StaticMeshBatchTest, CopiesOfOnePartShareOneDrawRecordWithBakedRecords) {
  AddMesh(opaque_);
  vrx::Mesh* skinned = AddMesh(opaque_, 2);
  vrx::ModelInstance* first = ModelInstance();
  vrx::ModelInstance* second = ModelInstance();
  Batch batch;
  Batch::SetupContext context;
  batch.BeginSetup();
  // The first call makes callbacks 0 to 5, three copies for each of two parts, and the second
  // makes 6 to 11.
  ASSERT_TRUE(batch.AddModel(context, 3, first, Placing(0), Batch::PartFilter(), nullptr, nullptr));
  ASSERT_TRUE(batch.AddModel(context, 3, second, Placing(1), Batch::PartFilter(), nullptr, nullptr));
  ASSERT_TRUE(batch.EndSetup(context));

  // Two mesh parts: two records of six copies; the setup callback saw each copy once.
  ASSERT_EQ(batch.GetDrawRecords().GetCount(), 2u);
  ASSERT_EQ(calls_.size(), 12u);
  // Callback 6 is the first copy of the first part in the second call. It joins the entry begun by
  // the first instance, which stays the representative, and its record index is 3 because three
  // copies are already there.
  EXPECT_EQ(calls_[6].representative, first->GetMeshInstances()[0]->GetPartInstances()[0]);
  EXPECT_EQ(calls_[6].recordIndex, 3u);
  EXPECT_EQ(calls_[6].partInstance, second->GetMeshInstances()[0]->GetPartInstances()[0]);
  for (uint32_t r = 0; r < 2; ++r) {
    const Batch::DrawRecord& record = batch.GetDrawRecords()[r];
    EXPECT_EQ(record.instanceCount, 6u);
    EXPECT_EQ(record.firstInstance, 6 * r);
    EXPECT_EQ(record.firstVisible, 6 * r);
    EXPECT_EQ(record.firstIndirect, r);
    ASSERT_EQ(record.constantCount, 1u);
    // The first constant word is the record's base, 0 or 6. firstInstance and firstVisible agree
    // here, so this check does not tell which of them it comes from.
    EXPECT_EQ(Words(Bytes(record.constants[0]), 0, 4), (std::vector<uint32_t>{6 * r, 0, 0, 0}));
  }
  EXPECT_EQ(batch.GetInstanceCount(), 12u);

  // Instance records: the matrix transposed (translation in the rows' last column), the mesh
  // base at 112.
  const std::vector<uint8_t> records = Bytes(batch.GetInstanceBuffer());
  ASSERT_EQ(records.size(), 12u * 128);
  // Entry 0 holds three copies of call 0 and then those of call 1, so record 4 is copy 1 of call
  // 1: x = 10 * 1 + 1 = 11.
  EXPECT_EQ(At<float>(records, 4 * 128 + 3 * 4), 11.0f);  // entry 0, copy 1 of the second call
  EXPECT_EQ(At<float>(records, 4 * 128 + 7 * 4), 4.0f);   // its record index
  EXPECT_EQ(At<float>(records, 4 * 128 + 12 * 4), 0.0f);
  EXPECT_EQ(At<uint32_t>(records, 1 * 128 + 112), 0u);
  EXPECT_EQ(At<uint32_t>(records, 4 * 128 + 112), 6u);  // the second call began after six copies
  // The mesh base counts copies in callback order, not in buffer order. Record 10 belongs to the
  // second mesh in the second call, which starts after 6 + 3 = 9 copies.
  EXPECT_EQ(At<uint32_t>(records, 10 * 128 + 112), 9u);

  // User records: words 0, 1 and 7 from the batch, the rest from the callback.
  const std::vector<uint8_t> users = Bytes(batch.GetUserRecordBuffer());
  ASSERT_EQ(users.size(), 12u * 48);
  // These are the first and last copies of both entries, so a value written to only part of an
  // entry's range would show.
  for (uint32_t copy : {0u, 5u, 6u, 11u}) {
    const uint32_t entry = copy / 6;
    EXPECT_EQ(At<uint32_t>(users, copy * 48 + 0), 6 * entry);
    EXPECT_EQ(At<uint32_t>(users, copy * 48 + 4), entry);
    EXPECT_EQ(At<uint32_t>(users, copy * 48 + 8), 0x20u);
    EXPECT_EQ(At<uint32_t>(users, copy * 48 + 28), 6u);
  }

  // One palette per mesh, baked; the indirect template holds each part's index count.
  const std::vector<uint8_t> bones = Bytes(batch.GetBoneBuffer());
  ASSERT_EQ(bones.size(), 2u * 48);
  // Each joint takes 48 bytes, a 3x4 matrix, and only the second mesh has joints. Byte 20 of the
  // second joint is the sixth float, on the diagonal, so an identity bind gives 1.
  EXPECT_EQ(At<float>(bones, 48 + 20), 1.0f);
  EXPECT_EQ(skinned->GetJoints().GetCount(), 2u);
  const std::vector<uint8_t> arguments = Bytes(batch.GetIndirectTemplate());
  // Five words make one indexed indirect argument record: index count, instance count, start
  // index, base vertex and start instance. The instance count is 0 in the template, for the
  // culling to fill in.
  EXPECT_EQ(Words(arguments, 0, 10), (std::vector<uint32_t>{6, 0, 0, 0, 0, 6, 0, 0, 0, 0}));
  EXPECT_EQ(batch.GetVisibleBuffer()->GetDesc().size, 12u * 128);

  // Published bounds: every copy's box.
  EXPECT_EQ(batch.GetBounds()->minimum.x, -0.5f);
  EXPECT_EQ(batch.GetBounds()->maximum.x, 12.5f);
  EXPECT_EQ(batch.GetBounds()->maximum.y, 5.5f);
}

TEST_F(StaticMeshBatchTest, OneRecordPerEntryStandsForItsCopiesAndDrawsOnlyWhenCulled) {
  AddMesh(opaque_);
  AddMesh(opaque_);
  Batch batch;
  Batch::SetupContext context;
  // Both calls feed the same two entries, so each entry stands for 3 + 2 = 5 copies while storing
  // one instance record and one user record.
  context.oneRecordPerEntry = true;
  batch.BeginSetup();
  ASSERT_TRUE(batch.AddModelInstance(context, 3, ModelInstance(), Placing(0), {}, nullptr, nullptr));
  ASSERT_TRUE(batch.AddModelInstance(context, 2, ModelInstance(), Placing(1), {}, nullptr, nullptr));
  ASSERT_TRUE(batch.EndSetup(context));
  EXPECT_EQ(calls_.size(), 2u);  // one record per entry, made once
  EXPECT_EQ(batch.GetInstanceCount(), 2u);
  ASSERT_EQ(batch.GetDrawRecords().GetCount(), 2u);
  // Each entry's single record sits at its own index.
  EXPECT_EQ(batch.GetDrawRecords()[1].firstInstance, 1u);
  // Instance records advance by one per entry, but visible space still advances by copies, so the
  // second entry starts at 1 in one buffer and 5 in the other. Word 0 of its user record follows
  // the visible start.
  EXPECT_EQ(batch.GetDrawRecords()[1].firstVisible, 5u);
  const std::vector<uint8_t> users = Bytes(batch.GetUserRecordBuffer());
  ASSERT_EQ(users.size(), 2u * 48);
  EXPECT_EQ(At<uint32_t>(users, 28), 5u);
  EXPECT_EQ(At<uint32_t>(users, 48 + 0), 5u);
  EXPECT_EQ(At<uint32_t>(users, 48 + 28), 5u);

  vrx::MeshDrawContext drawContext;
  drawContext.renderer = renderer_;
  // One stored record cannot feed an instanced draw of five copies, so without a culling result
  // nothing is drawn. Once the cull callback returns true, each entry gets its indirect draw.
  batch.Draw(drawContext, 0, 15, 1);
  EXPECT_TRUE(Logged(d3d::Command::DrawIndexedInstanced).empty());
  batch.Cull(renderer_, [](const Batch::CullArgs&) { return true; });
  batch.Draw(drawContext, 0, 15, 1);
  EXPECT_EQ(Logged(d3d::Command::DrawIndexedInstancedIndirect).size(), 2u);
}

TEST_F(StaticMeshBatchTest, BoundsGrowFromCopiesAndShadowBoundsOnlyFromCasters) {
  vrx::Mesh* plain = AddMesh(opaque_);
  vrx::Mesh* caster = AddMesh(AddMaterial(Record("caster", 0, 0, 0.0f, vrx::MaterialRenderState::kCastsShadows)));
  vrx::BoundingBox given;
  given.minimum = Vector4(-7, -7, -7, 0);
  given.maximum = Vector4(7, 7, 7, 0);
  // Three copies reach x = 2 + 0.5 = 2.5. Given boxes replace the boxes of the copies, so the last
  // case has shadow bounds of 7 although its material casts none.
  const struct {
    const vrx::Mesh* mesh;
    bool giveBoxes;
    float boundsMax, shadowMax;  // -FLT_MAX: empty
  } cases[] = {{plain, false, 2.5f, -FLT_MAX}, {caster, false, 2.5f, 2.5f}, {plain, true, 7.0f, 7.0f}};
  for (const auto& c : cases) {
    Batch batch;
    Batch::SetupContext context;
    batch.BeginSetup();
    ASSERT_TRUE(batch.AddModelInstance(context, 3, ModelInstance(), Placing(0), Only(c.mesh),
                                       c.giveBoxes ? &given : nullptr, c.giveBoxes ? &given : nullptr));
    ASSERT_TRUE(batch.EndSetup(context));
    vrx::BoundingBox shadow;
    // Returns true even when no part casts a shadow; the caller recognises the empty box by its
    // maximum of -FLT_MAX.
    EXPECT_TRUE(batch.GetShadowBounds(&shadow));
    EXPECT_EQ(batch.GetBounds()->maximum.x, c.boundsMax);
    EXPECT_EQ(shadow.maximum.x, c.shadowMax);
  }
}

TEST_F(StaticMeshBatchTest, SetupsTheBatchCannotHoldAreRefused) {
  vrx::Mesh* mesh = AddMesh(opaque_);
  Batch noAllocator;
  // No spare capacity means no indirect record allocator, which makes this batch unfit as a merge
  // target.
  SetUp(noAllocator, 1, mesh, 0, nullptr);
  enum Fault { kSmallUserRecord, kNoCallback, kFiveSubDraws, kTargetWithoutAllocator };
  for (Fault fault : {kSmallUserRecord, kNoCallback, kFiveSubDraws, kTargetWithoutAllocator}) {
    // Clears the captured output so that the message found below belongs to this fault and not to
    // an earlier one.
    capture_.Clear();
    Batch batch;
    Batch::SetupContext context;
    if (fault == kSmallUserRecord) context.userRecordSize = 40;
    if (fault == kTargetWithoutAllocator) context.targetBatch = &noAllocator;
    batch.BeginSetup();
    const bool added = batch.AddModelInstance(context, 2, ModelInstance(),
                                              fault == kNoCallback ? Batch::SetupCallback() : Placing(0), {},
                                              nullptr, nullptr);
    // The record size and the callback are checked when a model is added. The sub-draw count and
    // the target are checked only in EndSetup, so those two faults pass this step.
    EXPECT_EQ(added, fault != kSmallUserRecord && fault != kNoCallback) << fault;
    // The entries gather in the context between adding and EndSetup, which is why the count can be
    // changed here.
    if (fault == kFiveSubDraws) context.entries[0].subDrawCount = 5;
    if (added) {
      EXPECT_FALSE(batch.EndSetup(context)) << fault;
    }
    EXPECT_NE(Logged().find("static mesh batch setup refused"), std::string::npos) << fault;
    EXPECT_TRUE(batch.GetDrawRecords().IsEmpty());
    EXPECT_EQ(batch.GetInstanceBuffer(), nullptr);
  }
  // Purging and merging need what a setup with spare capacity makes.
  capture_.Clear();
  // The range covers the batch's one copy exactly, so the record that remains shows the purge was
  // refused and did not merely miss.
  noAllocator.PurgeRange(renderer_, 0, 1, {});
  EXPECT_EQ(noAllocator.GetDrawRecords().GetCount(), 1u);
  Batch stranger;
  // Set up without a target, so its indirect index was not reserved in the target's allocator. The
  // merge is refused for that, as the target has room for one more copy.
  SetUp(stranger, 1, mesh, 0, nullptr);
  Batch target;
  SetUp(target, 1, mesh, 10, nullptr);
  EXPECT_EQ(target.MergeBatch(renderer_, &stranger, {}), -1);
  EXPECT_NE(Logged().find("purge refused"), std::string::npos);
  EXPECT_NE(Logged().find("merge refused"), std::string::npos);
}

TEST_F(StaticMeshBatchTest, MergesTakeTheFirstGapAfterARecordAndPurgesGiveItBack) {
  vrx::Mesh* meshes[5] = {AddMesh(opaque_), AddMesh(opaque_), AddMesh(opaque_), AddMesh(opaque_), AddMesh(opaque_)};
  Batch target;
  SetUp(target, 40, meshes[0], 100, nullptr);
  // The capacity includes the target's own 40 copies: with merges of 20 and 40 it is used up at
  // 100.
  EXPECT_EQ(target.GetCapacity(), 100u);
  std::vector<Batch::BufferMergeArgs> merges;
  auto merged = [&](const Batch::BufferMergeArgs& args) { merges.push_back(args); };

  Batch a, b;
  SetUp(a, 20, meshes[1], 0, &target);
  SetUp(b, 40, meshes[2], 0, &target);
  // The index is reserved during the source's set-up, before any merge. The target's own record
  // holds 0, so a gets 1 and b gets 2.
  EXPECT_EQ(a.GetDrawRecords()[0].firstIndirect, 1u);  // from the target's allocator
  EXPECT_EQ(b.GetDrawRecords()[0].firstIndirect, 2u);
  EXPECT_EQ(a.GetIndirectArguments(), nullptr);
  EXPECT_EQ(a.GetVisibleBuffer(), nullptr);
  // The result is the first instance of the place found, or -1 when there is none. The callback
  // receives that place together with the target's and the source's buffers.
  ASSERT_EQ(target.MergeBatch(renderer_, &a, merged), 40);
  ASSERT_EQ(target.MergeBuffer(renderer_, &b, merged), 60);  // fills the visible capacity exactly
  ASSERT_EQ(merges.size(), 2u);
  EXPECT_EQ(merges[0].placedStart, 40u);
  EXPECT_EQ(merges[0].sourceCount, 20u);
  EXPECT_EQ(merges[0].placedVisible, 40u);
  EXPECT_EQ(merges[0].instances, target.GetInstanceBuffer());
  EXPECT_EQ(merges[0].sourceUserRecords, a.GetUserRecordBuffer());
  EXPECT_EQ(target.GetInstanceCount(), 100u);
  // The merged record's constant names its place in the target, 60, not a place within b.
  EXPECT_EQ(Words(Bytes(target.GetDrawRecords()[2].constants[0]), 0, 1), (std::vector<uint32_t>{60}));
  EXPECT_EQ(target.GetIndirectTemplate()->GetDesc().size, 3u * 20);

  // Purge the first merge: its indirect record is free again, the others stay as they were.
  const Batch::DrawRecord kept[2] = {target.GetDrawRecords()[0], target.GetDrawRecords()[2]};
  std::vector<Batch::BufferPurgeArgs> purges;
  target.PurgeBuffer(renderer_, 40, 20, [&](const Batch::BufferPurgeArgs& args) { purges.push_back(args); });
  ASSERT_EQ(purges.size(), 1u);
  EXPECT_EQ(purges[0].first, 40u);
  EXPECT_EQ(purges[0].count, 20u);
  ASSERT_EQ(target.GetDrawRecords().GetCount(), 2u);
  for (int r = 0; r < 2; ++r) {
    const Batch::DrawRecord& record = target.GetDrawRecords()[r];
    EXPECT_EQ(record.firstInstance, kept[r].firstInstance);
    EXPECT_EQ(record.firstVisible, kept[r].firstVisible);
    EXPECT_EQ(record.firstIndirect, kept[r].firstIndirect);
    EXPECT_EQ(record.constants[0], kept[r].constants[0]);
  }
  // Only index 1 is freed. The high water stays at 3 because index 2 is still in use above it.
  EXPECT_EQ(target.GetAllocatorMap()[1], 0u);
  EXPECT_EQ(target.GetAllocatorHighWater(), 3u);

  // [0, 40) and [60, 100): a merge of 20 lands at 40 and reuses the freed indirect record; one
  // of 21 finds no gap.
  Batch c, d;
  SetUp(c, 20, meshes[3], 0, &target);
  EXPECT_EQ(c.GetDrawRecords()[0].firstIndirect, 1u);
  SetUp(d, 21, meshes[4], 0, &target);
  merges.clear();
  // The gap from 40 to 60 holds 20 copies, one too few. The failed merge calls no callback and
  // leaves the records as they were, so c can still take the gap afterwards.
  EXPECT_EQ(target.MergeBatch(renderer_, &d, merged), -1);
  EXPECT_TRUE(merges.empty());
  EXPECT_EQ(target.GetDrawRecords().GetCount(), 2u);
  EXPECT_EQ(target.MergeBatch(renderer_, &c, merged), 40);
  // The merged record is placed between the other two, in order of first instance, not appended at
  // the end.
  EXPECT_EQ(target.GetDrawRecords()[1].firstInstance, 40u);
  EXPECT_EQ(target.GetDrawRecords()[1].firstIndirect, 1u);
}

TEST_F(StaticMeshBatchTest, ABatchWithNothingOfItsOwnTakesMergesFromTheStart) {
  vrx::Mesh* mesh = AddMesh(opaque_);
  Batch target;
  Batch::SetupContext context;
  context.spareCapacity = 10;
  target.BeginSetup();
  // A set-up with no entries succeeds. The allocator exists but has handed out nothing, so the
  // first cell gets indirect index 0.
  ASSERT_TRUE(target.EndSetup(context));
  EXPECT_EQ(target.GetCapacity(), 10u);
  EXPECT_EQ(target.GetAllocatorHighWater(), 0u);
  Batch cell;
  SetUp(cell, 4, mesh, 0, &target);
  EXPECT_EQ(target.MergeBatch(renderer_, &cell, {}), 0);
  EXPECT_EQ(target.GetInstanceCount(), 4u);
}

TEST_F(StaticMeshBatchTest, TheIndirectRecordAllocatorGrowsByAtLeastTheRequest) {
  vrx::Mesh* mesh = AddMesh(opaque_);
  Batch batch;
  SetUp(batch, 2, mesh, 8, nullptr);
  // A request for none returns 0 and reserves nothing: the next request still starts at 1, right
  // after the batch's own record.
  EXPECT_EQ(batch.AllocateIndirectRecords(0), 0u);
  EXPECT_EQ(batch.AllocateIndirectRecords(20), 1u);
  EXPECT_EQ(batch.GetAllocatorMap().GetCount(), 21u);
  EXPECT_EQ(batch.GetAllocatorHighWater(), 21u);
  EXPECT_EQ(batch.AllocateIndirectRecords(3), 21u);
  const vrx::Array<uint8_t> map = batch.GetAllocatorMap();
  // The request for 3 found the 21-entry map full, and it grew by 16 to 37. The earlier request
  // for 20 grew it by 20, from 1 to 21, so the step is the larger of 16 and the request.
  ASSERT_EQ(map.GetCount(), 37u);
  for (uint32_t i = 0; i < map.GetCount(); ++i) EXPECT_EQ(map[i], i < 24 ? 1u : 0u) << i;
  EXPECT_EQ(batch.AllocateIndirectRecords(13), 24u);  // fits in what is left
  EXPECT_EQ(batch.GetAllocatorMap().GetCount(), 37u);
}

TEST_F(StaticMeshBatchTest, CullFillsTheArgumentsAndDrawsReadThemOrFallBackToInstancing) {
  AddMesh(opaque_);
  AddMesh(opaque_);
  Batch batch;
  SetUpAll(batch, 3);
  vrx::MeshDrawContext drawContext;
  drawContext.renderer = renderer_;

  std::vector<Batch::CullArgs> culls;
  // The false pass comes second, so it also shows that a cull which declines undoes the state left
  // by the one before.
  for (bool culled : {true, false}) {
    context_->ClearLog();
    batch.Cull(renderer_, [&](const Batch::CullArgs& args) {
      culls.push_back(args);
      args.renderer->Dispatch(1, 1, 1);  // the owner's compute pass
      return culled;
    });
    EXPECT_EQ(batch.IsComputeCulled(), culled);
    // The arguments are reset from the template before the compute pass runs.
    std::vector<d3d::Command> order;
    // Only copies and dispatches are kept, so the comparison checks their order and that there is
    // exactly one of each. A reset after the dispatch would wipe the counts the compute pass
    // wrote.
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command == d3d::Command::CopyResource || entry.command == d3d::Command::Dispatch) {
        order.push_back(entry.command);
      }
    }
    EXPECT_EQ(order, (std::vector<d3d::Command>{d3d::Command::CopyResource, d3d::Command::Dispatch}));
    // The 15 is the vertex shader resource slot and the 1 the constant buffer slot, as the
    // snapshots below confirm.
    batch.Draw(drawContext, 0, 15, 1);
    // The culling asks for no fence, so the draws signal none.
    EXPECT_TRUE(Logged(d3d::Command::Signal).empty()) << culled;
    const auto draws = Logged(culled ? d3d::Command::DrawIndexedInstancedIndirect : d3d::Command::DrawIndexedInstanced);
    ASSERT_EQ(draws.size(), 2u) << culled;
    for (size_t r = 0; r < 2; ++r) {
      const d3d::StateSnapshot& snapshot = *draws[r]->snapshot;
      // Culled draws read the compacted visible records, the fallback reads the baked ones. Both
      // use the same base constant, 3 * r, as each record reserves visible space for all its
      // copies.
      vrx::GPUBuffer* bound = culled ? batch.GetVisibleBuffer() : batch.GetInstanceBuffer();
      EXPECT_EQ(snapshot.Stage(d3d::ShaderStage::Vertex).resources[15],
                static_cast<vrx::GPUBufferDX11*>(bound)->GetObjects().shaderView);
      EXPECT_EQ(At<uint32_t>(snapshot.Constants(d3d::ShaderStage::Vertex, 1), 0), 3 * r);
      if (culled) {
        // The first logged argument is the byte offset: five words of 4 bytes per record, so
        // record 1 starts at 20.
        EXPECT_EQ(draws[r]->args[0], 20 * r);  // the record's indirect arguments
      } else {
        EXPECT_EQ(draws[r]->args[1], 3u);
      }
    }
  }
  ASSERT_EQ(culls.size(), 2u);
  EXPECT_EQ(culls[0].batch, &batch);
  EXPECT_EQ(culls[0].indirectArguments, batch.GetIndirectArguments());
  EXPECT_EQ(culls[0].visibleInstances, batch.GetVisibleBuffer());

  // Single sub-draw 0 draws every record's first sub-draw; 1 lies beyond them all.
  const struct {
    // The last cull returned false, so these draws use plain instancing and are counted under that
    // command.
    int32_t single;
    size_t draws;
  } singles[] = {{0, 2}, {1, 0}};
  for (const auto& s : singles) {
    context_->ClearLog();
    batch.SetSingleSubDraw(s.single);
    batch.Draw(drawContext, 0, 15, 1);
    EXPECT_EQ(Logged(d3d::Command::DrawIndexedInstanced).size(), s.draws) << s.single;
  }
}

TEST_F(StaticMeshBatchTest, EditsReachTheCopyTheirHandleNames) {
  AddMesh(opaque_);
  AddMesh(opaque_);
  Batch batch;
  SetUpAll(batch, 3);
  ASSERT_EQ(calls_.size(), 6u);
  // With three copies per part, callback 5 is 3 + 2. The handle names the copy by group and index
  // within it, so it needs no absolute position.
  const Batch::EditHandle handle = calls_[5].GetEditHandle();  // the second part's third copy

  Batch::EditRecord edit{};
  edit.value = 2;
  edit.color[3] = 0.5f;
  EXPECT_TRUE(batch.AddEditRecord(handle, edit));
  Batch::EditHandle outside = handle;
  // Valid indices are 0 to 2, so 3 is the first one past the end. Refused edits are not queued,
  // which the pending count of 1 confirms.
  outside.index = 3;
  EXPECT_FALSE(batch.AddEditRecord(outside, edit));
  Batch::EditHandle unknown = handle;
  unknown.group = nullptr;
  EXPECT_FALSE(batch.AddEditRecord(unknown, edit));
  EXPECT_EQ(batch.GetPendingEditCount(), 1u);

  std::vector<Batch::ModifyArgs> modifies;
  auto modify = [&](const Batch::ModifyArgs& args) { modifies.push_back(args); };
  batch.Modify(renderer_, modify);
  ASSERT_EQ(modifies.size(), 1u);
  EXPECT_EQ(modifies[0].recordCount, 1u);
  EXPECT_EQ(batch.GetPendingEditCount(), 0u);
  const std::vector<uint8_t> uploaded = Bytes(batch.GetModificationBuffer());
  ASSERT_EQ(uploaded.size(), 96u);
  // The batch turns the handle into an absolute instance index, here 3 + 2 = 5, and writes it as
  // the first word of the uploaded record.
  const uint32_t copy = batch.GetDrawRecords()[1].firstInstance + 2;
  EXPECT_EQ(At<uint32_t>(uploaded, 0), copy);
  EXPECT_EQ(At<uint32_t>(uploaded, 4), 2u);
  // Byte 28 is color[3], the fourth float of a colour that starts at byte 16.
  EXPECT_EQ(At<float>(uploaded, 28), 0.5f);

  // Nothing queued: no call. A smaller queue reuses the buffer.
  batch.ApplyModifications(renderer_, modify);
  EXPECT_EQ(modifies.size(), 1u);
  vrx::GPUBuffer* buffer = batch.GetModificationBuffer();
  edit.value = 3;
  ASSERT_TRUE(batch.AddEditRecord(handle, edit));
  batch.ApplyModifications(renderer_, modify);
  // The buffer pointer stays the same between uploads, so a holder of it sees its contents
  // replaced: the value word is now 3.
  EXPECT_EQ(batch.GetModificationBuffer(), buffer);
  EXPECT_EQ(At<uint32_t>(Bytes(buffer), 4), 3u);
}

TEST_F(StaticMeshBatchTest, ANewSetupHandsTheOldBuffersToTheDeferredRelease) {
  AddMesh(opaque_);
  Batch batch;
  SetUpAll(batch, 2);
  // Counted after the set-up, so it includes the batch's buffers and gives a level to compare with
  // before and after the release.
  const int64_t live = d3d::Environment::Get().GetLiveObjectCount();
  batch.BeginSetup();
  EXPECT_EQ(batch.GetInstanceBuffer(), nullptr);
  EXPECT_TRUE(batch.GetDrawRecords().IsEmpty());
  // A view drawing this frame may still use them: they go after the frames in flight.
  EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(), live);
  // Each turn ends a frame and then runs the release pass. BeginSetup has already cleared the
  // batch's pointers, so only the device's deferred release can free these objects.
  for (int frame = 0; frame < 3; ++frame) {
    device_->Present(1);
    device_->RunReleasePass();
  }
  EXPECT_LT(d3d::Environment::Get().GetLiveObjectCount(), live);
}

}  // namespace

}  // namespace static_mesh_batch_test
