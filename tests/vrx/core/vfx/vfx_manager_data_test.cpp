/*
 * Checks the effect manager's data registry and instance pool without a renderer. The fixture
 * writes two effect files, and a test then calls Start, which fixes the pool size and the
 * automatic id range before anything is loaded. From there LoadData turns a path into an id,
 * CreateInstance turns that id into a pooled instance, and ReleaseData gives references back.
 * Refusals show up as a returned zero, null or release code, and for some of them also as text in
 * the capture.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/vfx/vfx_manager.h"
#include "vrx/core/file/file_fixture.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace vfx_manager_data_test {

using vrx::vfx::Instance;
using vrx::vfx::Manager;

const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};

// Gtest builds a new fixture for each test, so the manager's ids and counts start from nothing
// every time.
class VfxDataTest : public file_test::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    // Both files hold the same empty effect, so two different ids for them show that records are
    // told apart by path and not by content.
    for (const char* path : {"vfx/fire.vfx", "vfx/smoke.vfx"}) {
      std::string error;
      // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
      // files.
      ASSERT_TRUE(tools::WriteVfx(path, tools::kEmptyVfx, &error)) << error;
    }
  }

  // Instances, user-data bytes and the automatic id range.
  void Start(uint32_t instances, uint32_t userDataSize, uint32_t autoFirst, uint32_t autoLast) {
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    // Must follow the size of kShaders, which is passed as a bare pointer.
    param.shaderCount = 1;
    param.capacities[Manager::kCapacityInstances] = instances;
    param.capacities[Manager::kCapacityUserDataSize] = userDataSize;
    // Both ends belong to the range: 10 to 10 still leaves one id to hand out.
    param.capacities[Manager::kCapacityAutoIdFirst] = autoFirst;
    param.capacities[Manager::kCapacityAutoIdLast] = autoLast;
    ASSERT_TRUE(manager_.Initialize(param));
  }

  Manager manager_;
};

TEST_F(VfxDataTest, LoadDataSharesOnePathAndCountsReferences) {
  Start(4, 0, 6000000, 7000000);
  const uint32_t id = manager_.LoadData("vfx/fire.vfx", 0, 0);
  // An id argument of 0 asks for an automatic id, and the first one given is the start of the
  // range.
  EXPECT_EQ(id, 6000000u);
  EXPECT_EQ(manager_.LoadData("vfx/fire.vfx", 0, 0), id);
  EXPECT_EQ(manager_.LoadData("vfx/smoke.vfx", 0, 0), 6000001u);
  EXPECT_EQ(manager_.GetDataCount(), 2u);
  // Two loads of the path made two references: the first release leaves one, the second frees the
  // record, and the third no longer finds the id.
  EXPECT_EQ(manager_.ReleaseData(id), Manager::kReleaseReferenced);
  EXPECT_EQ(manager_.ReleaseData(id), Manager::kReleaseFreed);
  EXPECT_EQ(manager_.ReleaseData(id), Manager::kReleaseUnknown);
  EXPECT_EQ(manager_.LoadData("vfx/fire.vfx", 0, 0), 6000000u);  // the lowest free id again
}

TEST_F(VfxDataTest, LoadDataRefusesATakenIdAMissingFileAndAFullRange) {
  Start(4, 0, 10, 10);
  // An id given by the caller may lie outside the automatic range, here 5 against 10 to 10. Asking
  // again with the same path is no conflict.
  EXPECT_EQ(manager_.LoadData("vfx/fire.vfx", 5, 0), 5u);
  EXPECT_EQ(manager_.LoadData("vfx/fire.vfx", 5, 0), 5u);
  EXPECT_EQ(capture_.Debugger(), "");
  EXPECT_EQ(manager_.LoadData("vfx/smoke.vfx", 5, 0), 0u);
  EXPECT_NE(capture_.Debugger().find("既に同じIDが異なるVFXデータに割り当てられています(5)"), std::string::npos);
  EXPECT_EQ(manager_.LoadData("vfx/none.vfx", 0, 0), 0u);
  EXPECT_NE(capture_.Debugger().find("VFXのロードに失敗しました(vfx/none.vfx)"), std::string::npos);
  // Takes the only automatic id, which also shows that the failed load of the missing file did not
  // use it up.
  EXPECT_EQ(manager_.LoadData("vfx/smoke.vfx", 0, 0), 10u);
  EXPECT_EQ(manager_.LoadData("vfx/fire.vfx", 0, 0), 5u);  // shared by path
  std::string error;
  ASSERT_TRUE(tools::WriteVfx("vfx/ash.vfx", tools::kEmptyVfx, &error)) << error;
  // The file exists and its path is new, so the used-up range is the one reason left for the 0.
  EXPECT_EQ(manager_.LoadData("vfx/ash.vfx", 0, 0), 0u);
  EXPECT_NE(capture_.Debugger().find("VFXデータの自動ID割り当てに失敗しました"), std::string::npos);
}

// Two threads loading one path at once: whichever reads the file second finds the first record
// when it publishes, so one record holds both references.
TEST_F(VfxDataTest, ConcurrentLoadsOfOnePathShareOneRecord) {
  Start(4, 0, 1, 100);
  // The two releases at the end empty the registry, so each round runs the race from the start.
  for (int round = 0; round < 20; ++round) {
    uint32_t ids[2] = {};
    // Each thread writes its own array element, and the join comes before either is read.
    std::thread other([&] { ids[1] = manager_.LoadData("vfx/fire.vfx", 0, 0); });
    ids[0] = manager_.LoadData("vfx/fire.vfx", 0, 0);
    other.join();
    ASSERT_NE(ids[0], 0u);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(manager_.GetDataCount(), 1u);
    EXPECT_EQ(manager_.ReleaseData(ids[0]), Manager::kReleaseReferenced);
    EXPECT_EQ(manager_.ReleaseData(ids[0]), Manager::kReleaseFreed);
  }
}

// The data whose last reference goes leaves the registry at once but is freed only by the next
// render preparation, after the instances playing it were marked.
TEST_F(VfxDataTest, ReleasedDataWaitsForTheFlush) {
  Start(4, 0, 1, 100);
  const uint32_t id = manager_.LoadData("vfx/fire.vfx", 0, 0);
  EXPECT_EQ(manager_.ReleaseData(id), Manager::kReleaseFreed);
  EXPECT_EQ(manager_.GetDataCount(), 0u);
  EXPECT_EQ(manager_.GetReleasedDataCount(), 1u);
  // The data object still waits to be freed, but its id can no longer be used to start an
  // instance.
  EXPECT_EQ(manager_.CreateInstance(id), nullptr);
  manager_.Update(nullptr);
  EXPECT_EQ(manager_.GetReleasedDataCount(), 0u);
}

TEST_F(VfxDataTest, PersistentDataGoesOnlyWhenForced) {
  Start(4, 0, 1, 100);
  const uint32_t id = manager_.LoadData("vfx/fire.vfx", 0, Manager::kLoadPersistent);
  EXPECT_EQ(manager_.ReleaseData(id), Manager::kReleasePersistent);
  EXPECT_EQ(manager_.GetDataCount(), 1u);
  EXPECT_EQ(manager_.ReleaseData(id, true), Manager::kReleaseFreed);
  EXPECT_EQ(manager_.GetDataCount(), 0u);
}

TEST_F(VfxDataTest, TheInstancePoolRefusesThe301stAndReusesTheOldestFreeInstance) {
  Start(300, 64, 1, 100);
  const uint32_t id = manager_.LoadData("vfx/fire.vfx", 0, 0);
  Instance* instances[300] = {};
  for (Instance*& instance : instances) instance = manager_.CreateInstance(id);
  EXPECT_NE(instances[299], nullptr);
  EXPECT_EQ(capture_.Debugger(), "");
  EXPECT_EQ(manager_.CreateInstance(id), nullptr);
  EXPECT_NE(capture_.Debugger().find("インスタンスワークが確保できません"), std::string::npos);
  // Released in the order 7, then 3. Getting 7 back first rules out both a lowest-index and a
  // last-in-first-out choice.
  manager_.DestroyInstance(instances[7]);
  manager_.DestroyInstance(instances[3]);
  EXPECT_EQ(manager_.CreateInstance(id), instances[7]);
  EXPECT_EQ(manager_.CreateInstance(id), instances[3]);
}

TEST_F(VfxDataTest, InstancesComeFromAFirstInFirstOutPool) {
  Start(2, 0, 1, 100);
  const uint32_t id = manager_.LoadData("vfx/fire.vfx", 0, 0);
  // An id without data: no message, only the count a watcher reads (an empty pool is no such ask).
  EXPECT_EQ(manager_.CreateInstance(999), nullptr);
  EXPECT_EQ(capture_.Debugger(), "");
  EXPECT_EQ(manager_.GetMissingDataRequests(), 1u);
  EXPECT_EQ(manager_.GetLastMissingDataId(), 999u);
  Instance* a = manager_.CreateInstance(id);
  Instance* b = manager_.CreateInstance(id);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->GetDataId(), id);
  EXPECT_EQ(manager_.CreateInstance(id), nullptr);
  EXPECT_NE(capture_.Debugger().find("インスタンスワークが確保できません"), std::string::npos);
  EXPECT_EQ(manager_.GetMissingDataRequests(), 1u);
  ASSERT_EQ(manager_.GetInstances().GetCount(), 2u);
  EXPECT_EQ(manager_.GetInstances()[0], a);

  // Both fields leave their resting values here, so the checks below can see them put back:
  // farDistance by the destroy, alpha by the time the instance is handed out again.
  a->farDistance = 30.0f;
  a->alpha.Start(0.25f, 0.0f, vrx::kEasingLinear);
  manager_.DestroyInstance(a);
  EXPECT_EQ(a->farDistance, 0.0f);  // stopped
  manager_.DestroyInstance(a);      // no longer active: nothing
  manager_.DestroyInstance(nullptr);
  Instance added;  // an owner's instance on the live list is never taken into the pool
  ASSERT_TRUE(manager_.AddInstance(&added));
  manager_.DestroyInstance(&added);
  EXPECT_EQ(manager_.GetInstances()[manager_.GetInstanceCount() - 1], &added);
  manager_.RemoveInstance(&added);
  // With b still live in a pool of two, a is the only instance that can come back.
  Instance* again = manager_.CreateInstance(id);
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->alpha.current, 1.0f);  // reset
  // The data going marks its live instances.
  EXPECT_EQ(manager_.ReleaseData(id), Manager::kReleaseFreed);
  // One load and one release freed the data although two instances were playing it, so instances
  // do not count as references; this flag is how they learn of it.
  EXPECT_NE(b->stateFlags & vrx::vfx::kInstanceDataReleased, 0u);
}

TEST_F(VfxDataTest, PlayTakesTheSettingsAndCopiesTheUserData) {
  // 20 bytes hold the 19 characters of the test string and its terminator.
  Start(2, 20, 1, 100);
  const uint32_t id = manager_.LoadData("vfx/fire.vfx", 0, 0);
  Instance* instance = manager_.CreateInstance(id);
  ASSERT_NE(instance, nullptr);
  char user[20] = "nineteen characters";
  vrx::vfx::PlayParam param;
  param.flags = 0x40030;
  param.userData = user;
  param.playSpeed = 2.0f;
  param.startTime = 0.5f;
  param.farDistance = 12.0f;
  instance->Play(param);
  // Changing the source after Play shows that the instance reads its own copy, which still begins
  // with n.
  user[0] = 'X';
  EXPECT_EQ(instance->playFlags, 0x40030u);
  EXPECT_EQ(instance->playSpeed, 2.0f);
  EXPECT_EQ(instance->startTime, 0.5f);
  EXPECT_EQ(instance->farDistance, 12.0f);
  ASSERT_NE(instance->GetUserData(), nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(instance->GetUserData())), "nineteen characters");
  // Playing again without user data must not leave the earlier copy visible.
  param.userData = nullptr;
  instance->Play(param);
  EXPECT_EQ(instance->GetUserData(), nullptr);
  // Called with an instance live and the data still referenced; both lists must be empty
  // afterwards all the same.
  manager_.Finalize();
  EXPECT_EQ(manager_.GetInstances().GetCount(), 0u);
  EXPECT_EQ(manager_.GetDataCount(), 0u);
}

}  // namespace vfx_manager_data_test
