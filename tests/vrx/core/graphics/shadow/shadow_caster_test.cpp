// The static shadow caster registry and the budgeted caster selection.
#include <gtest/gtest.h>

#include <vector>

#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/shadow/shadow_caster.h"
#include "vrx/core/graphics/mesh_batch_test_fixture.h"

namespace shadow_caster_test {

namespace {

using batch_test::BatchFixture;

// Registers small sets of casters, refills a selection from the registry and checks which holders
// end up in its batch. Refill decides what is pending, and each Select then works part of that off
// within its budget, so Refill has to come before Select for anything to be drawn. The registry is
// also tested alone, for its pool, its order and the bounds it derives. Tests build their own
// registry and selection, so nothing is carried from one to the next.
class ShadowCasterTest : public BatchFixture {
 protected:
  // Holders added by each Select until nothing is pending (at most 10 frames).
  std::vector<uint64_t> HoldersPerFrame(vrx::ShadowCasterSelection& selection,
                                        const vrx::ShadowCasterSelection::Params& params) {
    std::vector<uint64_t> counts;
    // The cap ends the loop for a selection that never drains, so a failure shows as a wrong
    // vector and not as a hang.
    for (int frame = 0; frame < 10 && selection.HasPending(); ++frame) {
      selection.Select(params, renderer_);
      // Read straight after Select, because the next Select starts the batch anew: the counts are
      // per frame, not running totals.
      counts.push_back(selection.GetBatch()->GetHolders().GetCount());
    }
    return counts;
  }

  // Matrices that place instances along x.
  static std::vector<vmath::Matrix4> Row(uint32_t count) {
    std::vector<vmath::Matrix4> matrices;
    // A step of 5 keeps boxes of half side 1 apart, with gaps of 3 between them.
    for (uint32_t i = 0; i < count; ++i) matrices.push_back(vmath::Matrix4::Translation(vmath::Vector3(5.0f * i, 0, 0)));
    return matrices;
  }
};

// 65 casters are one too many for the first block. The second block leaves 65 used and 63 free,
// 128 in all.
TEST_F(ShadowCasterTest, PoolGrowsByBlocksAndUnregisteringKeepsTheOthersInOrder) {
  vrx::ShadowCasterRegistry registry(nullptr);
  vrx::MeshInstance* instance = Instance(AddMesh(opaque_));
  int ownerA = 0, ownerB = 0;
  std::vector<vrx::ShadowCaster*> kept;
  for (int i = 0; i < 65; ++i) {
    // The second owner's casters lie scattered inside the order, so removing them has to close
    // three separate gaps.
    const bool b = i == 5 || i == 30 || i == 50;
    vrx::ShadowCaster* caster = registry.Register(b ? &ownerB : &ownerA, instance, -1.0f, -1.0f, 0, nullptr, nullptr, 0);
    ASSERT_NE(caster, nullptr);
    EXPECT_EQ(caster->instanceCount, 1u);  // a count of 0 is stored as 1
    EXPECT_EQ(caster->isNew, 1);
    // Collects the casters of the first owner in registration order, the order expected after the
    // removal.
    if (!b) kept.push_back(caster);
  }
  EXPECT_EQ(registry.GetBlockCount(), 2u);
  EXPECT_EQ(registry.GetFreeCount(), 63u);

  registry.Unregister(&ownerB);
  // The three casters go back to the pool: 63 + 3 = 66.
  EXPECT_EQ(registry.GetFreeCount(), 66u);
  // Asserted because the loop below indexes the registry by the size of kept, which is 62.
  ASSERT_EQ(registry.GetCasters().GetCount(), kept.size());
  // Comparing pointers shows that the remaining casters keep both their address and their order.
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(registry.GetCasters()[i], kept[i]);
}

// Register derives the sphere and the size from the boxes of the instances, so the expected
// numbers follow from boxes of side 2.
TEST_F(ShadowCasterTest, SphereAndSizeCoverEveryInstance) {
  vrx::ShadowCasterRegistry registry(nullptr);
  vrx::MeshInstance* instance = Instance(AddMesh(opaque_), vmath::Vector3(0, 0, 0), 1.0f);
  const std::vector<vmath::Matrix4> matrices = Row(3);  // boxes -1..1, 4..6, 9..11 on x
  vrx::ShadowCaster* many = registry.Register(nullptr, instance, -1, -1, 3, matrices.data(), nullptr, 0);
  // The boxes together reach from -1 to 11 on x, so the centre is at (-1 + 11) / 2 = 5.
  EXPECT_FLOAT_EQ(many->sphere.x, 5.0f);
  // The radius is half the diagonal of the joined box, whose sides are 12, 2 and 2: about 6.16.
  EXPECT_NEAR(many->sphere.w, 0.5f * std::sqrt(12.0f * 12.0f + 4.0f + 4.0f), 1e-4f);
  EXPECT_NEAR(many->size, std::sqrt(12.0f), 1e-4f);  // the largest single box's diagonal
  // Without matrices the caster takes its bounds from the world box of the mesh instance.
  vrx::ShadowCaster* one = registry.Register(nullptr, instance, -1, -1, 1, nullptr, nullptr, 0);
  // About 1.73, where the caster with matrices above has 3.46 for boxes of the same side: the two
  // ways of registering measure size differently.
  EXPECT_NEAR(one->size, 0.5f * std::sqrt(12.0f), 1e-4f);  // half the world box's diagonal
  EXPECT_FLOAT_EQ(one->sphere.w, one->size);

  // Distances are kept squared, bands widened on both sides.
  vrx::ShadowCaster* ranged = registry.Register(nullptr, instance, 3.0f, 10.0f, 1, nullptr, nullptr, 4.0f);
  // The squares of 3 and 10, which can be compared with a squared distance without taking a root.
  EXPECT_FLOAT_EQ(ranged->near2, 9.0f);
  EXPECT_FLOAT_EQ(ranged->far2, 100.0f);
  // 3 - 4 is below zero and is clamped before squaring; squaring -1 would give 1.
  EXPECT_FLOAT_EQ(ranged->nearBand[0], 0.0f);
  // (3 + 4) squared.
  EXPECT_FLOAT_EQ(ranged->nearBand[1], 49.0f);
  // The far band runs from (10 - 4) squared to (10 + 4) squared.
  EXPECT_FLOAT_EQ(ranged->farBand[0], 36.0f);
  EXPECT_FLOAT_EQ(ranged->farBand[1], 196.0f);
}

// The budget counts mesh parts, not holders. An instance that fits whole adds one holder whatever
// its part count, while one that is split over frames adds a holder for each part. That is why two
// instances of two parts, 4 parts under a budget of 5, give just 2 holders.
TEST_F(ShadowCasterTest, SelectionSpreadsItsFillOverFramesByBudget) {
  struct Case {
    uint32_t instances;
    uint32_t parts;
    uint32_t budget;
    // Expected holder count of each Select, one element per frame.
    std::vector<uint64_t> holders;
  };
  const Case cases[] = {
      {3, 1, 2, {2, 1}},     // two whole instances, then the third
      {1, 5, 2, {2, 2, 1}},  // the parts of one instance, resumed in its middle
      {2, 2, 5, {2}},        // both fit whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.instances << " instances of " << c.parts << " parts, budget " << c.budget);
    vrx::ShadowCasterRegistry registry(nullptr);
    const std::vector<vmath::Matrix4> matrices = Row(c.instances);
    // One Register call makes one caster, however many instances and parts it has.
    registry.Register(nullptr, Instance(AddMesh(opaque_, 0, c.parts)), -1, -1, c.instances, matrices.data(), nullptr, 0);
    vrx::ShadowCasterSelection selection;
    ASSERT_TRUE(selection.Create(16, 0));
    selection.Refill(registry, nullptr, 7);
    // Pending counts casters: the first case has three instances but one caster.
    EXPECT_EQ(selection.GetPendingWhenFilled(), 1);
    // The last argument of Refill is kept as the frame of the fill.
    EXPECT_EQ(selection.GetLastFillFrame(), 7u);
    vrx::ShadowCasterSelection::Params params;
    params.budget = c.budget;
    params.eye = vmath::Vector3(0, 100, 0);
    EXPECT_EQ(HoldersPerFrame(selection, params), c.holders);
    // An exact comparison: progress must end at 1 itself, not near it.
    EXPECT_EQ(selection.GetProgress(), 1.0f);
    selection.Select(params, renderer_);  // nothing pending: the batch stays empty
    EXPECT_TRUE(selection.GetBatch()->GetHolders().IsEmpty());
  }
}

// A selection with nothing pending leaves its batch as a clear does, whether the batch was
// never filled, was filled, built and uploaded the frame before, or was already left so; a
// refill fills it again.
TEST_F(ShadowCasterTest, NothingPendingLeavesTheBatchAsAClearDoes) {
  vrx::ShadowCasterRegistry registry(nullptr);
  registry.Register(nullptr, Instance(AddMesh(opaque_)), -1, -1, 1, nullptr, nullptr, 0);
  vrx::ShadowCasterSelection selection;
  ASSERT_TRUE(selection.Create(16, 0));
  // The reference is taken once and used through all fills, so the selection has to keep the same
  // batch object.
  vrx::MeshBatch& batch = *selection.GetBatch();
  // The state of a cleared batch: no holders, no entries, no draw calls, and marked dirty.
  const auto expectClear = [&batch](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(batch.GetHolders().IsEmpty());
    EXPECT_TRUE(batch.GetDrawEntries().IsEmpty());
    EXPECT_TRUE(batch.GetDrawCalls().IsEmpty());
    EXPECT_TRUE(batch.IsDirty());
  };
  vrx::ShadowCasterSelection::Params params;
  params.budget = 4;
  // Select has to cope with a selection that was never refilled.
  selection.Select(params, renderer_);
  expectClear("never filled");
  // The second round shows that a batch left clear can be filled again.
  for (int round = 0; round < 2; ++round) {
    selection.Refill(registry, nullptr, round);
    selection.Select(params, renderer_);
    ASSERT_EQ(batch.GetHolders().GetCount(), 1u) << "round " << round;
    // Select has built and uploaded the batch by the time it returns, so it is no longer dirty.
    EXPECT_FALSE(batch.IsDirty());
    EXPECT_FALSE(batch.GetDrawCalls().IsEmpty());
    // One part under a budget of 4 was finished by the Select before, so nothing is pending here.
    selection.Select(params, renderer_);
    expectClear("filled the frame before");
    selection.Select(params, renderer_);
    expectClear("left clear");
  }
}

// The small caster is registered first, so plain registration order would fail the test.
TEST_F(ShadowCasterTest, LargestCastersDrawFirst) {
  vrx::ShadowCasterRegistry registry(nullptr);
  vrx::Mesh* mesh = AddMesh(opaque_);
  vrx::MeshInstance* small = Instance(mesh, vmath::Vector3(), 1.0f);
  // Half side 4 against 1, so the size is about 6.93 against 1.73.
  vrx::MeshInstance* large = Instance(mesh, vmath::Vector3(), 4.0f);
  registry.Register(nullptr, small, -1, -1, 1, nullptr, nullptr, 0);
  registry.Register(nullptr, large, -1, -1, 1, nullptr, nullptr, 0);
  vrx::ShadowCasterSelection selection;
  ASSERT_TRUE(selection.Create(16, 0));
  selection.Refill(registry, nullptr, 0);
  vrx::ShadowCasterSelection::Params params;
  // Both meshes have one part, so one caster is drawn and the other has to wait.
  params.budget = 1;
  selection.Select(params, renderer_);
  ASSERT_EQ(selection.GetBatch()->GetHolders().GetCount(), 1u);
  EXPECT_EQ(selection.GetBatch()->GetHolders()[0].meshInstance, large);
  // One of the two casters is done: 1 / 2.
  EXPECT_FLOAT_EQ(selection.GetProgress(), 0.5f);
}

// Type 1 compares the eye's distance with the caster's own range. Type 2 asks whether the range
// from nearLimit to farLimit overlaps the caster's range; merely touching, as 0 to 10 does with 10
// to 20, is not enough. Type 0 tests neither.
TEST_F(ShadowCasterTest, SelectionTypesTestDistances) {
  // One caster with near 10 and far 20, its instance at the origin.
  struct Case {
    const char* what;
    uint32_t type;
    float eyeDistance;
    float nearLimit;
    float farLimit;
    bool drawn;
  };
  const Case cases[] = {
      {"type 1 inside the range", 1, 15, 0, 0, true},
      {"type 1 nearer than near", 1, 5, 0, 0, false},
      {"type 1 beyond far", 1, 25, 0, 0, false},
      {"type 2 ranges meet", 2, 0, 5, 15, true},
      {"type 2 far limit at the caster's near", 2, 0, 0, 10, false},
      {"type 2 near limit beyond the caster's far", 2, 0, 21, 40, false},
      {"type 0 ignores distances", 0, 100, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vrx::ShadowCasterRegistry registry(nullptr);
    // A band width of 0 leaves sharp limits at 10 and 20.
    registry.Register(nullptr, Instance(AddMesh(opaque_)), 10.0f, 20.0f, 1, nullptr, nullptr, 0);
    vrx::ShadowCasterSelection selection;
    ASSERT_TRUE(selection.Create(16, 0));
    selection.Refill(registry, nullptr, 0);
    vrx::ShadowCasterSelection::Params params;
    params.budget = 4;
    params.type = c.type;
    // The instance sits at the origin, so the x of the eye is the distance.
    params.eye = vmath::Vector3(c.eyeDistance, 0, 0);
    params.nearLimit = c.nearLimit;
    params.farLimit = c.farLimit;
    selection.Select(params, renderer_);
    EXPECT_EQ(selection.GetBatch()->GetHolders().GetCount(), c.drawn ? 1u : 0u);
    // A caster that fails the distance test is used up as well; it does not stay pending for a
    // later frame.
    EXPECT_FALSE(selection.HasPending());
  }
}

TEST_F(ShadowCasterTest, TypeZeroSkipsModelsWithASecondaryModel) {
  vrx::Model* linked = Keep(new vrx::Model("linked"));
  vrx::ModelInstance modelInstance(linked, 0);
  // Built by hand because the instance has to lead to the linked model through its model instance.
  vrx::MeshInstance* instance = Keep(new vrx::MeshInstance(AddMesh(opaque_), nullptr, &modelInstance, 0));
  // The bounds must be set before Register, which computes the sphere and the size from them.
  instance->worldBounds.minimum = vmath::Vector4(-1, -1, -1, 0);
  instance->worldBounds.maximum = vmath::Vector4(1, 1, 1, 0);
  vrx::ShadowCasterRegistry registry(nullptr);
  registry.Register(nullptr, instance, -1, -1, 1, nullptr, nullptr, 0);
  vrx::ShadowCasterSelection selection;
  ASSERT_TRUE(selection.Create(16, 0));
  vrx::ShadowCasterSelection::Params params;
  params.budget = 4;
  params.type = 0;
  for (const bool link : {true, false}) {
    // The caster is registered once, before the link changes, so the link has to be looked up at
    // the refill or the selection and not at registration.
    linked->SetSecondaryModel(link ? model_ : nullptr);
    selection.Refill(registry, nullptr, 0);
    selection.Select(params, renderer_);
    EXPECT_EQ(selection.GetBatch()->GetHolders().GetCount(), link ? 0u : 1u);
  }
}

// Inside a band the instance is put in the band list instead of the batch, and the entry records
// whether it was drawn later.
TEST_F(ShadowCasterTest, InstancesInADistanceBandWaitInTheBandList) {
  vrx::ShadowCasterRegistry registry(nullptr);
  // Far 10 with width 2 gives a band from 8 to 12, squared 64 to 144.
  vrx::ShadowCaster* caster = registry.Register(nullptr, Instance(AddMesh(opaque_)), -1.0f, 10.0f, 1, nullptr, nullptr, 2.0f);
  vrx::ShadowCasterSelection selection;
  ASSERT_TRUE(selection.Create(16, 0));
  vrx::Array<vrx::ShadowBandEntry> bands;
  vrx::ShadowCasterSelection::Params params;
  params.budget = 4;
  // The list belongs to the caller and lives on between selections, which lets the second Select
  // find the entry of the first.
  params.bandList = &bands;

  params.eye = vmath::Vector3(9.0f, 0, 0);  // h = 81, inside the far band (64, 144)
  selection.Refill(registry, nullptr, 0);
  selection.Select(params, renderer_);
  EXPECT_TRUE(selection.GetBatch()->GetHolders().IsEmpty());
  ASSERT_EQ(bands.GetCount(), 1u);
  EXPECT_EQ(bands[0].caster, caster);
  EXPECT_EQ(bands[0].drawn, 0);

  // 5 squared is 25, below the 64 where the band starts.
  params.eye = vmath::Vector3(5.0f, 0, 0);  // out of the band: drawn after all, the entry marked
  selection.Refill(registry, nullptr, 0);
  selection.Select(params, renderer_);
  EXPECT_EQ(selection.GetBatch()->GetHolders().GetCount(), 1u);
  // The second pass updates the existing entry and adds no other.
  ASSERT_EQ(bands.GetCount(), 1u);
  EXPECT_EQ(bands[0].drawn, 1);
}

// Each of the two tests removes one of three instances: the second is invisible but within the
// planes, the third is visible but outside.
TEST_F(ShadowCasterTest, InvisibleInstancesAndInstancesOutsideThePlanesAreNotDrawn) {
  vrx::ShadowCasterRegistry registry(nullptr);
  const std::vector<vmath::Matrix4> matrices = Row(3);
  // One byte per instance, in the order of the matrices; 0 hides it.
  const uint8_t visibility[3] = {1, 0, 1};
  registry.Register(nullptr, Instance(AddMesh(opaque_)), -1, -1, 3, matrices.data(), visibility, 0);
  // The frustum of an orthographic box around x in [-2, 7]: the third instance (x 9..11) lies outside.
  vmath::Vector4 planes[6] = {{1, 0, 0, 2}, {-1, 0, 0, 7}, {0, 1, 0, 10}, {0, -1, 0, 10}, {0, 0, 1, 10}, {0, 0, -1, 10}};
  vrx::ShadowCasterSelection selection;
  ASSERT_TRUE(selection.Create(16, 0));
  selection.Refill(registry, nullptr, 0);
  vrx::ShadowCasterSelection::Params params;
  // More than the three instances need, so the budget cannot be what leaves them out.
  params.budget = 8;
  params.planes = planes;
  selection.Select(params, renderer_);
  EXPECT_EQ(selection.GetBatch()->GetHolders().GetCount(), 1u);
}

TEST_F(ShadowCasterTest, MeshesMarkedAsCastingNoShadowAreLeftOutOfBothPasses) {
  vrx::ShadowCasterRegistry registry(nullptr);
  vrx::Mesh* mesh = AddMesh(opaque_);
  vrx::MeshInstance* casting = Instance(mesh);
  vrx::MeshInstance* silent = Instance(mesh);
  silent->castShadow = false;
  // The silent instance goes in first, so finding the casting one at index 0 means the other was
  // skipped, not just placed later.
  registry.Register(nullptr, silent, -1, -1, 1, nullptr, nullptr, 0);
  registry.Register(nullptr, casting, -1, -1, 1, nullptr, nullptr, 0);

  vrx::ShadowCasterSelection selection;
  ASSERT_TRUE(selection.Create(16, 0));
  selection.Refill(registry, nullptr, 0);
  vrx::ShadowCasterSelection::Params params;
  params.budget = 8;
  selection.Select(params, renderer_);
  ASSERT_EQ(selection.GetBatch()->GetHolders().GetCount(), 1u);
  EXPECT_EQ(selection.GetBatch()->GetHolders()[0].meshInstance, casting);

  // These planes hold both instances, so castShadow alone decides.
  vmath::Vector4 planes[6] = {{1, 0, 0, 10}, {-1, 0, 0, 10}, {0, 1, 0, 10}, {0, -1, 0, 10}, {0, 0, 1, 10}, {0, 0, -1, 10}};
  vrx::MeshBatch batch;
  vrx::Array<const vmath::Matrix4*> holderMatrices;
  // This pass fills the batch straight from the registry, with no selection, refill or budget in
  // between.
  vrx::FillCasterBatch(registry, planes, vmath::Vector3(), &batch, &holderMatrices);
  ASSERT_EQ(batch.GetHolders().GetCount(), 1u);
  EXPECT_EQ(batch.GetHolders()[0].meshInstance, casting);
}

TEST_F(ShadowCasterTest, InstanceRecordsTakeTheirMatrixAndTheCasterMark) {
  vrx::ShadowCasterRegistry registry(nullptr);
  const std::vector<vmath::Matrix4> matrices = Row(2);
  registry.Register(nullptr, Instance(AddMesh(opaque_)), -1, -1, 2, matrices.data(), nullptr, 0);
  vrx::ShadowCasterSelection selection;
  ASSERT_TRUE(selection.Create(16, 0));
  selection.Refill(registry, nullptr, 0);
  vrx::ShadowCasterSelection::Params params;
  params.budget = 8;
  selection.Select(params, renderer_);
  // Select has uploaded the records already, so the buffer can be read back here.
  const std::vector<uint8_t> bytes = Bytes(selection.GetBatch()->GetInstanceBuffer());
  // Two records of 128 bytes each.
  ASSERT_GE(bytes.size(), 256u);
  std::vector<float> translations;
  for (size_t record = 0; record < 2; ++record) {
    // The matrix is stored by rows, which puts the x translation in the fourth float: byte 12 of
    // the first record and 140 of the second.
    translations.push_back(At<float>(bytes, record * 128 + 3 * 4));  // row 0, column 3
    // The caster mark is float 19, at byte 76 of the record.
    EXPECT_EQ(At<float>(bytes, record * 128 + 19 * 4), 1.0f);
  }
  // The order of the records is not part of the test, so they are sorted before comparing.
  std::sort(translations.begin(), translations.end());
  EXPECT_EQ(translations, (std::vector<float>{0.0f, 5.0f}));
}

TEST_F(ShadowCasterTest, UnregisteringPurgesPendingCasters) {
  vrx::ShadowCasterRegistry registry(nullptr);
  int owner = 0;
  // Four parts against a budget of 2 leave the caster half drawn after one Select.
  registry.Register(&owner, Instance(AddMesh(opaque_, 0, 4)), -1, -1, 1, nullptr, nullptr, 0);
  vrx::ShadowCasterSelection selection;
  ASSERT_TRUE(selection.Create(16, 0));
  selection.Refill(registry, nullptr, 0);
  vrx::ShadowCasterSelection::Params params;
  params.budget = 2;
  selection.Select(params, renderer_);  // stops in the middle of the caster
  // Without something pending, the purge below would prove nothing.
  ASSERT_TRUE(selection.HasPending());
  // Purge is called directly, with the caster still registered, and has to drop it even though the
  // selection stands in its middle.
  selection.Purge(registry.GetCasters()[0]);
  EXPECT_FALSE(selection.HasPending());
  // The count taken at the refill goes down too, from 1 to 0.
  EXPECT_EQ(selection.GetPendingWhenFilled(), 0);
}

}  // namespace

}  // namespace shadow_caster_test
