/*
 * Follows material records from slot to GPU over a Direct3D 11 test device: a slot is handed out,
 * a material's named parameters and switches become the record of a slot, and an upload copies the
 * records into a buffer whose bytes are read back. Each test starts with a newly initialized
 * manager, so slots, records and the dirty mark carry nothing over. Filling does not require that
 * the slot was allocated, and the tests fill slots directly. Fills mark the table dirty and an
 * upload clears the mark, also while other threads are filling, which the last test exercises.
 */
#include "graphics/scene/graphics_deferred_manager.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/mesh/material.h"
#include "core/text/vrx_hash.h"
#include "vrx/core/graphics/dx11_test_device.h"

namespace graphics_deferred_manager_test {
namespace {

using tenvo::graphics::DeferredManager;
using tenvo::graphics::DeferredMaterialParam;

// A material whose parameters and switches the test writes.
class TestMaterial : public vrx::Material {
 public:
  // The type is the number of floats less one: a single value gives 0, a colour of three gives 2.
  // The list must not be empty and must fit the parameter's value; the tests pass one to four
  // floats. Returning the material lets calls be chained.
  TestMaterial& Param(const char* name, std::initializer_list<float> values) {
    vrx::MaterialParam param;
    param.name = name;
    param.type = static_cast<int32_t>(values.size()) - 1;
    std::memcpy(param.value, values.begin(), values.size() * sizeof(float));
    params_.PushBack(std::move(param));
    return *this;
  }
  // The hash is stored beside the name, so the entry is complete for a lookup by either. The
  // default of -1 serves switches whose presence alone counts; SPECULARMODE is given a real value.
  TestMaterial& Switch(const char* name, int32_t value = -1) {
    vrx::MaterialSwitch entry;
    entry.name = name;
    entry.nameHash = vrx::ComputeNameHash(name);
    entry.value = value;
    switches_.PushBack(std::move(entry));
    return *this;
  }
};

class DeferredManagerTest : public test::DX11DeviceTest {
 protected:
  void SetUp() override {
    // The base creates the device first, as the manager's GPU buffer is made on it.
    DX11DeviceTest::SetUp();
    manager_ = std::make_unique<DeferredManager>();
    ASSERT_TRUE(manager_->Initialize());
  }
  void TearDown() override {
    // The manager goes before the device its buffer was created on.
    manager_.reset();
    DX11DeviceTest::TearDown();
  }
  // Reads the buffer's memory directly instead of mapping it through the context, whose Map
  // commands the tests count. The result is the start of the table; a slot is found at its index
  // times kRecordBytes.
  const uint8_t* GpuBytes() const {
    return static_cast<vrx::GPUBufferDX11*>(manager_->GetGPUBuffer())->GetObjects().buffer->GetSubresourceData(0);
  }

  std::unique_ptr<DeferredManager> manager_;
};

TEST_F(DeferredManagerTest, SlotsStartAfterTheCursorAndAFreedSlotIsTriedFirst) {
  // The cursor starts at 0 and the search begins one past it, so the first slot is 1 and slot 0
  // comes last.
  EXPECT_EQ(manager_->AllocateSlot(), 1);
  EXPECT_EQ(manager_->AllocateSlot(), 2);
  manager_->ReleaseSlot(1);
  EXPECT_FALSE(manager_->IsSlotInUse(1));
  EXPECT_EQ(manager_->AllocateSlot(), 1);
  // Slot 1 was just taken again and 2 was never freed, so the search moves on to 3.
  EXPECT_EQ(manager_->AllocateSlot(), 3);
  // Freeing slot 0 tries 1 first (taken here), then moves on.
  manager_->ReleaseSlot(0);
  // Slot 0 is free at this point, but the search starts after it, finds 1 to 3 taken and returns
  // 4.
  EXPECT_EQ(manager_->AllocateSlot(), 4);
}

TEST_F(DeferredManagerTest, TheSearchWrapsToSlotZeroAndFailsWhenAllAreTaken) {
  for (int32_t expected = 1; expected < DeferredManager::kSlotCount; ++expected) {
    ASSERT_EQ(manager_->AllocateSlot(), expected);
  }
  // Only after the highest slot does the search wrap to 0. With that one gone as well the result
  // is -1, which callers must not use as an index.
  EXPECT_EQ(manager_->AllocateSlot(), 0);
  EXPECT_EQ(manager_->AllocateSlot(), -1);
  // Initialize frees every slot again.
  ASSERT_TRUE(manager_->Initialize());
  EXPECT_EQ(manager_->AllocateSlot(), 1);
}

TEST_F(DeferredManagerTest, FillWritesTheRecordFromParametersAndSwitches) {
  TestMaterial material;
  material.Param("shadowColor_g", {0.1f, 0.2f, 0.3f})
      .Param("emissive_g", {4.0f})
      .Param("rimLightColor_g", {0.5f, 0.6f, 0.7f, 9.0f})
      .Param("fresnel2_g", {1.5f})
      .Param("materialFogIntensity_g", {0.25f})
      .Param("metalness_g", {0.8f})
      .Param("roughness_g", {0.3f})
      .Param("cryRoughness_g", {0.9f})
      .Param("glowIntensity_g", {2.0f})
      .Param("ssaoIntensity_g", {0.4f})
      .Switch("SWITCH_METAL")
      .Switch("SWITCH_CRYSTAL")
      .Switch("SWITCH_GLOW")
      .Switch("SWITCH_SSR")
      .Switch("SWITCH_SHADOWRECEIVE")
      .Switch("SPECULARMODE", 1)
      .Switch("SWITCH_MIRROR");
  // Metal and crystal are both switched on and both roughness parameters are given, so the record
  // shows which of them wins.
  manager_->Fill(7, material);
  const DeferredMaterialParam record = manager_->GetRecord(7);
  EXPECT_FLOAT_EQ(record.shadowColor[2], 0.3f);
  EXPECT_FLOAT_EQ(record.emissive, 4.0f);
  EXPECT_FLOAT_EQ(record.rimLightColor[2], 0.7f);
  EXPECT_FLOAT_EQ(record.rimIntensity, 0.0f);  // the fourth float of the colour does not spill over
  // The digit in the parameter's name selects the element: fresnel2_g fills the third.
  EXPECT_FLOAT_EQ(record.fresnel[2], 1.5f);
  EXPECT_FLOAT_EQ(record.materialFogIntensity, 0.25f);
  // Metal wins over crystal: none of the crystal's words is written.
  EXPECT_FLOAT_EQ(record.metalness, 0.8f);
  EXPECT_FLOAT_EQ(record.roughness, 0.3f);
  EXPECT_EQ(record.crystalRefractionIndex, 0.0f);
  EXPECT_FLOAT_EQ(record.glowIntensity, 2.0f);
  EXPECT_FLOAT_EQ(record.ssaoIntensity, 0.4f);
  // The reflection switch is on but its distance parameter is absent, so the default of 30 is
  // written.
  EXPECT_FLOAT_EQ(record.ssrRayDistance, 30.0f);
  // Compared as a whole, so extra bits would fail too: the crystal bit must be missing because
  // metal won, and the reflection switch sets no bit.
  EXPECT_EQ(record.flags, DeferredMaterialParam::kMetal | DeferredMaterialParam::kGlow |
                              DeferredMaterialParam::kShadowReceive | DeferredMaterialParam::kSpecularMode |
                              DeferredMaterialParam::kMirror);
  EXPECT_TRUE(manager_->IsDirty());
}

TEST_F(DeferredManagerTest, SwitchesDecideWhichWordsAFillWritesAndNothingOfAnEarlierOwnerStays) {
  struct Case {
    const char* label;
    const char* switchName;
    int32_t switchValue;
    float ssao;
    float roughness;
    float ssrDistance;
    uint32_t flags;
  };
  // Every row adds one switch to the same two parameters, ssaoIntensity_g 0.4 and cryRoughness_g
  // 0.9. The first is used only with the dudv map or glow and is otherwise 1; the second only with
  // crystal. Specular mode 2 sets no flag, while mode 1 does in the test above.
  const Case cases[] = {
      {"none", "SWITCH_OTHER", -1, 1.0f, 0.0f, 0.0f, 0},
      {"dudv map", "SWITCH_DUDVMAP", -1, 0.4f, 0.0f, 0.0f, 0},
      {"glow without its parameters", "SWITCH_GLOW", -1, 0.4f, 0.0f, 0.0f, DeferredMaterialParam::kGlow},
      {"crystal", "SWITCH_CRYSTAL", -1, 1.0f, 0.9f, 0.0f, DeferredMaterialParam::kCrystal},
      {"reflection without its parameter", "SWITCH_SSR", -1, 1.0f, 0.0f, 30.0f, 0},
      {"specular mode 2", "SPECULARMODE", 2, 1.0f, 0.0f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The slot's first owner leaves values that the second never sets: roughness 5, distance 12,
    // glow 3. A fill that wrote only its own words would let them show through, for example 12
    // instead of 30 in the reflection row.
    TestMaterial earlier;
    earlier.Param("roughness_g", {5.0f})
        .Param("ssrRayDistance_g", {12.0f})
        .Param("glowIntensity_g", {3.0f})
        .Param("unused", {1.0f})
        .Switch("SWITCH_METAL")
        .Switch("SWITCH_SSR")
        .Switch("SWITCH_GLOW");
    manager_->Fill(3, earlier);
    TestMaterial material;
    material.Param("ssaoIntensity_g", {0.4f}).Param("cryRoughness_g", {0.9f}).Switch(c.switchName, c.switchValue);
    manager_->Fill(3, material);
    const DeferredMaterialParam record = manager_->GetRecord(3);
    EXPECT_FLOAT_EQ(record.ssaoIntensity, c.ssao);
    EXPECT_FLOAT_EQ(record.roughness, c.roughness);
    EXPECT_FLOAT_EQ(record.ssrRayDistance, c.ssrDistance);
    EXPECT_FLOAT_EQ(record.glowIntensity, 0.0f);
    EXPECT_FLOAT_EQ(record.translucency, 0.0f);
    EXPECT_EQ(record.flags, c.flags);
    // A parameter called "unused" matches no word of the record, so the field of that name stays
    // zero.
    EXPECT_EQ(record.unused[0], 0u);
  }
}

TEST_F(DeferredManagerTest, TheUploadCopiesTheWholeTableOnceAfterAFillAndClearsTheMark) {
  // Drops the commands logged during set-up, so that the counts below are those of the uploads.
  context_->ClearLog();
  manager_->Upload(renderer_);
  EXPECT_TRUE(Logged(plat::d3d11::Command::Map).empty());  // nothing filled yet

  TestMaterial material;
  material.Param("emissive_g", {3.0f}).Param("translucency_g", {0.5f});
  // The last and the first slot are filled, in that order, so the copy has to span the whole table
  // and a later fill of a lower slot must not shorten it.
  manager_->Fill(DeferredManager::kSlotCount - 1, material);
  manager_->Fill(0, material);
  manager_->Upload(renderer_);
  EXPECT_FALSE(manager_->IsDirty());
  ASSERT_EQ(Logged(plat::d3d11::Command::Map).size(), 1u);
  const uint64_t bytes = static_cast<uint64_t>(DeferredManager::kSlotCount) * DeferredManager::kRecordBytes;
  EXPECT_EQ(bytes, 2880000u);
  const DeferredMaterialParam first = manager_->GetRecord(0);
  EXPECT_EQ(std::memcmp(GpuBytes(), &first, sizeof(first)), 0);
  DeferredMaterialParam last;
  std::memcpy(&last, GpuBytes() + bytes - DeferredManager::kRecordBytes, sizeof(last));
  EXPECT_FLOAT_EQ(last.emissive, 3.0f);
  EXPECT_FLOAT_EQ(last.translucency, 0.5f);

  // A frame without a fill copies nothing.
  manager_->Upload(renderer_);
  // The log was not cleared, so the count of 1 is still the earlier upload's.
  EXPECT_EQ(Logged(plat::d3d11::Command::Map).size(), 1u);
}

// The upload stops past the highest slot ever filled: a later fill further on still comes
// through, and the copy's pages past the filled slots are never touched (a map's few materials
// no longer write all 2.9 MB of it at every frame of a load).
TEST_F(DeferredManagerTest, TheUploadCarriesEveryFilledSlotAndLeavesTheUnfilledTailUntouched) {
  TestMaterial low, high;
  low.Param("emissive_g", {2.0f});
  high.Param("emissive_g", {5.0f});
  manager_->Fill(3, low);
  manager_->Upload(renderer_);
  // The first upload reached only as far as slot 3. This fill raises the limit to 500, and the
  // next upload must bring the new record while slot 3 keeps its own.
  manager_->Fill(500, high);
  manager_->Upload(renderer_);
  DeferredMaterialParam record;
  std::memcpy(&record, GpuBytes() + 3 * DeferredManager::kRecordBytes, sizeof(record));
  EXPECT_FLOAT_EQ(record.emissive, 2.0f);
  std::memcpy(&record, GpuBytes() + 500 * DeferredManager::kRecordBytes, sizeof(record));
  EXPECT_FLOAT_EQ(record.emissive, 5.0f);

  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uint64_t bytes = static_cast<uint64_t>(DeferredManager::kSlotCount) * DeferredManager::kRecordBytes;
  // The address of the table's last byte, rounded down to a page boundary, which mincore requires.
  // The mask works because a page size is a power of two.
  const uintptr_t lastPage = (reinterpret_cast<uintptr_t>(GpuBytes()) + bytes - 1) & ~(page - 1);
  // Starts as resident, so the check cannot pass on a value that was never written.
  unsigned char resident = 1;
  ASSERT_EQ(mincore(reinterpret_cast<void*>(lastPage), page, &resident), 0);
  // Only the lowest bit is defined. It is 0 as long as nothing has touched the page, so code that
  // cleared the whole buffer at creation would fail here just like an upload that copied too much.
  EXPECT_EQ(resident & 1, 0);
}

TEST_F(DeferredManagerTest, UploadsRacingFillsOnlyEverCopyWholeRecords) {
  // Each filling thread alternates between two materials of its own; every word they write holds
  // the material's value, so a record copied halfway through a fill would mix two values.
  constexpr int kThreads = 4;
  constexpr int kFillsPerThread = 3000;
  constexpr int32_t kSlots = 8;
  const char* const names[] = {"shadowColor_g", "emissive_g", "specularColor_g", "rimLightPower_g",
                               "rimLightColor_g", "rimIntensity_g", "fresnel0_g", "fresnel1_g", "fresnel2_g",
                               "specularShadowFadeRatio_g", "specularGlossiness0_g", "specularGlossiness1_g",
                               "specularGlossiness2_g", "dynamicLightIntensity_g", "materialFogIntensity_g",
                               "translucency_g"};
  std::vector<std::unique_ptr<TestMaterial>> materials;
  for (int i = 0; i < kThreads * 2; ++i) {
    const float value = static_cast<float>(i + 1);
    auto material = std::make_unique<TestMaterial>();
    // Three floats are given even for single-value parameters, since a fill takes no more than the
    // word holds. Materials are complete before the threads start and are only read afterwards.
    for (const char* name : names) material->Param(name, {value, value, value});
    materials.push_back(std::move(material));
  }
  // Words 0 to 20 and 31 carry the value; a record no fill reached is all zero.
  auto whole = [](const uint8_t* bytes) {
    float words[36];
    std::memcpy(words, bytes, sizeof(words));
    for (int w = 1; w <= 20; ++w) {
      if (words[w] != words[0]) return false;
    }
    // Word 30 is 1 in every filled record, whatever the material, so it also exposes a record
    // copied after it was cleared but before it was finished.
    return words[31] == words[0] && (words[0] == 0.0f || words[30] == 1.0f);
  };

  // Counts all threads before the first is started, so the upload loop cannot end while some are
  // still to come.
  std::atomic<int> running{kThreads};
  std::vector<std::thread> fillers;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while earlier threads
    // run.
    fillers.emplace_back([&, t] {
      for (int i = 0; i < kFillsPerThread; ++i) {
        // Threads move through the same eight slots and meet in them: thread 1 at step 3 fills
        // slot 4 with material 3, whose value is 4.
        manager_->Fill((t + i) % kSlots, *materials[static_cast<size_t>(t * 2 + i % 2)]);
      }
      --running;
    });
  }
  int uploads = 0;
  bool torn = false;
  // The count is read before the dirty mark. Once it is 0 no fill can follow, so a clean mark then
  // means that the last fills have been uploaded.
  while (running.load() > 0 || manager_->IsDirty()) {
    manager_->Upload(renderer_);
    ++uploads;
    for (int32_t slot = 0; slot < kSlots; ++slot) {
      // Only this thread uploads, so the GPU copy does not change while it is read. Once a torn
      // record is seen the result stays true.
      torn = torn || !whole(GpuBytes() + static_cast<size_t>(slot) * DeferredManager::kRecordBytes);
    }
  }
  // The threads must be joined before their vector is destroyed, as destroying a joinable
  // std::thread ends the program.
  for (std::thread& filler : fillers) filler.join();
  EXPECT_FALSE(torn);
  EXPECT_GT(uploads, 0);
  // After the last upload the GPU copy holds each slot's last fill.
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    const DeferredMaterialParam record = manager_->GetRecord(slot);
    EXPECT_EQ(std::memcmp(GpuBytes() + static_cast<size_t>(slot) * DeferredManager::kRecordBytes, &record,
                          sizeof(record)),
              0);
  }
}

}  // namespace
}  // namespace graphics_deferred_manager_test
